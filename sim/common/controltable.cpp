/*
 * Builds the results of control commands and lays out their usage and help text. The templates of
 * the header call these functions, which need no knowledge of the context type. The texts come
 * back with their line ends in place, except for wrong arguments, where SimRunControl fills in the
 * text.
 */
#include "sim/common/controltable.h"

SimControlResult SimControlResult::Done(std::string output) {
    return {true, std::move(output)};
}

SimControlResult SimControlResult::Error(std::string_view reason) {
    std::string text(reason);
    // The empty test comes first because back() needs a character; an empty reason becomes a lone
    // line end.
    if (text.empty() || text.back() != '\n') text += '\n';
    return {false, std::move(text)};
}

SimControlResult SimControlResult::WrongArguments() {
    return {false, {}, true};
}

std::string SimControlUsageLine(const SimControlNaming& naming, std::string_view name,
                                std::string_view args) {
    std::string line = "usage: ";
    line += naming.prefix;
    line += name;
    if (!args.empty()) {
        line += ' ';
        line += args;
    }
    return line + '\n';
}

std::string SimControlHelpEntry(const SimControlNaming& naming, std::string_view name,
                                std::string_view args, std::string_view help, size_t column) {
    std::string entry = "  ";
    entry += naming.prefix;
    entry += name;
    if (!args.empty()) {
        entry += ' ';
        entry += args;
    }
    // At least two blanks between the command and its help, else the help starts below.
    if (entry.size() + 2 <= column) {
        // With column 35, an entry of 33 characters gets two blanks, while one of 34 takes the
        // other branch.
        entry.append(column - entry.size(), ' ');
    } else {
        entry += '\n';
        entry.append(column, ' ');
    }
    // Runs once even for an empty help, so the entry still gets its line end.
    for (size_t start = 0;;) {
        const size_t end = help.find('\n', start);
        entry += help.substr(start, end == std::string_view::npos ? end : end - start);
        entry += '\n';
        if (end == std::string_view::npos) break;
        entry.append(column, ' ');
        start = end + 1;
    }
    return entry;
}
