#pragma once

// The control commands of a simulator as one table: each command's name, its arguments as
// the usage shows them, what it does, how many arguments it takes and its handler. The
// table gives both the dispatch and the help text, so the two cannot disagree, and the
// dispatcher checks the name and the number of arguments for every handler alike.

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The outcome of one control command, as the control client prints it.
struct SimControlResult {
    bool ok = true;
    std::string text;             // the output, or the error; every line ends in '\n'
    bool wrongArguments = false;  // the dispatcher replaces text by the command's usage

    static SimControlResult Done(std::string output = {});
    // An error; a line end is added when the text has none.
    static SimControlResult Error(std::string_view reason);
    // The arguments do not fit the command: its usage line is the error.
    static SimControlResult WrongArguments();
};

// The words of a command after its name.
using SimControlArgs = std::vector<std::string>;

inline constexpr size_t kSimAnyCount = std::numeric_limits<size_t>::max();

template <class Context>
struct SimControlCommand {
    std::string_view name;
    std::string_view args;  // as the usage shows them, e.g. "N [STATE]"
    std::string_view help;  // what the command does; '\n' starts another line
    size_t minArgs;
    size_t maxArgs;
    SimControlResult (*run)(Context& context, const SimControlArgs& args);
};

// How a simulator names its commands in messages: the program and the words before a
// command ("ctl " when the commands are given after ctl).
struct SimControlNaming {
    std::string_view program;
    std::string_view prefix;
};

// "usage: <prefix><name> <args>\n"
std::string SimControlUsageLine(const SimControlNaming& naming, std::string_view name,
                                std::string_view args);
// One help entry: two blanks, prefix, name and arguments, then the help text from column
// on (on a line of its own when the command does not leave room for it).
std::string SimControlHelpEntry(const SimControlNaming& naming, std::string_view name,
                                std::string_view args, std::string_view help, size_t column);

template <class Context>
const SimControlCommand<Context>* SimFindControl(std::span<const SimControlCommand<Context>> table,
                                                 std::string_view name) {
    for (const SimControlCommand<Context>& command : table) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

// Runs words[0] of the table with the rest of words as its arguments.
template <class Context>
SimControlResult SimRunControl(std::span<const SimControlCommand<Context>> table,
                               const SimControlNaming& naming, Context& context,
                               const std::vector<std::string>& words) {
    if (words.empty()) return SimControlResult::Error("no command");
    const SimControlCommand<Context>* command = SimFindControl(table, words[0]);
    if (!command) {
        return SimControlResult::Error("unknown command \"" + words[0] + "\" (see " +
                                       std::string(naming.program) + " --help)");
    }
    const SimControlArgs args(words.begin() + 1, words.end());
    SimControlResult result = args.size() < command->minArgs || args.size() > command->maxArgs
                                  ? SimControlResult::WrongArguments()
                                  : command->run(context, args);
    if (result.wrongArguments)
        result.text = SimControlUsageLine(naming, command->name, command->args);
    return result;
}

// The help entries of every command of the table, in its order.
template <class Context>
std::string SimControlHelp(std::span<const SimControlCommand<Context>> table,
                           const SimControlNaming& naming, size_t column) {
    std::string help;
    for (const SimControlCommand<Context>& command : table) {
        help += SimControlHelpEntry(naming, command.name, command.args, command.help, column);
    }
    return help;
}
