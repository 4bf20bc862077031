/*
 * Converts a project between its text form and a SimProject, and makes up sample projects of a
 * given size. LoadProjectFile reads the file through ReadProjectText and hands the bytes to
 * ParseProject, which cuts lines with NextWord and RestText and checks the pieces with ReadField
 * and CheckText. A message statement starts a record, and the priority, text and info lines after
 * it fill that latest record, so line order matters. FormatProject writes the statements in that
 * order, and WriteProjectFile stores its output.
 */
#include "sim/wincc/engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <system_error>

#include "platform/text/latin1.h"
#include "sim/common/wholenumber.h"

// The project file: one statement a line ("priorities", "class", "message", "priority", "text",
// "info";
// '#' starts a comment line). Texts are UTF-8 and run to the end of the line.

namespace wsim {

namespace {

// Reads one number field of a statement; false and *why naming the field, and for a number
// out of range the range it must lie in.
bool ReadField(std::string_view word, uint64_t min, uint64_t max, const std::string& what,
               uint64_t* value, std::string* why) {
    const SimNumber result = SimParseUnsigned(word, max, value);
    // A number that parses but lies below min falls through to the range message: priority 0 gives
    // "priority 0 is out of range (1 to 2147483647)".
    if (result == SimNumber::kOk && *value >= min) return true;
    if (result == SimNumber::kBad) {
        *why = "bad or missing " + what;
    } else {
        *why = what + " " + std::string(word) + " is out of range (" + std::to_string(min) +
               " to " + std::to_string(max) + ")";
    }
    return false;
}

// Splits off the next word (separated by one or more spaces or tabs).
std::string_view NextWord(std::string_view& rest) {
    size_t start = rest.find_first_not_of(" \t");
    // Only blanks are left, so the word comes back empty; callers take that as a missing field or
    // as the end of the statement.
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    size_t end = rest.find_first_of(" \t", start);
    std::string_view word =
        rest.substr(start, end == std::string_view::npos ? rest.size() - start : end - start);
    // The separator stays at the front of rest: "text 2 ab" gives "text" and leaves " 2 ab". The
    // next NextWord call skips it, while RestText expects it there.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    return word;
}

// The text after the keyword's (and block number's) single separating space, as written.
std::string_view RestText(std::string_view rest) {
    // Only one blank goes, so a text keeps its own leading blanks: with two spaces after the block
    // number, the block starts with the second one.
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
    return rest;
}

// The limit is held against the count from TextUtf8Length, not against the number of bytes, and an
// invalid text fails before its length is looked at.
bool CheckText(std::string_view text, size_t maxChars, const char* what, std::string* why) {
    size_t chars = 0;
    if (!TextUtf8Length(text, &chars)) {
        *why = std::string(what) + " is not valid UTF-8";
        return false;
    }
    if (chars > maxChars) {
        *why = std::string(what) + " is longer than " + std::to_string(maxChars) + " characters";
        return false;
    }
    return true;
}

// Reads the whole file into *text. Only a regular file is read, and only up to the limit:
// the file is opened without waiting (a pipe would block the open until a writer came) and
// checked on the open descriptor, so it cannot be swapped after the check; the read stops
// at the limit too, for a file that grows while it is read.
bool ReadProjectText(const std::string& path, std::string* text, std::string* why) {
    const auto tooLarge = [why] {
        *why = "is larger than " + std::to_string(kMaxProjectFileBytes >> 20) +
               " MiB, the largest project file wincc-sim reads";
        return false;
    };
    // Reads errno, so it must be called straight after the call that failed. The message is built
    // before the descriptor is closed on return, so close cannot change the reason.
    const auto failed = [why] {
        *why = "cannot read: " + std::generic_category().message(errno);
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failed();
    // Closes the descriptor however the function is left, also when growing the string throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failed();
    // Opening a folder read-only succeeds on POSIX systems, so it has to be turned away here to
    // get a clear reason.
    if (S_ISDIR(info.st_mode)) {
        *why = "is a folder, not a project file";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = "is not a regular file (a device, pipe or socket), not a project file";
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxProjectFileBytes) return tooLarge();
    text->clear();
    text->reserve(static_cast<size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed();
        if (n == 0) return true;
        // Tested before the append, so text never grows past the limit; a file of exactly the
        // limit still passes.
        if (text->size() + static_cast<size_t>(n) > kMaxProjectFileBytes) {
            text->clear();
            return tooLarge();
        }
        text->append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

// Builds into a local result and moves it to *project only after the last line, so a failure
// leaves the caller's project as it was. The first bad line ends the parse, and error may be null.
bool ParseProject(std::string_view text, SimProject* project, std::string* error) {
    SimProject result;
    std::set<uint32_t> messageNumbers;
    std::set<uint32_t> classNumbers;
    bool prioritiesGiven = false;
    size_t lineNumber = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (!text.empty()) {
        // Blank and comment lines count too, so the number in an error is the line's real place in
        // the text.
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a newline the whole remainder is the last line. A newline at the very end adds
        // no further line, because text is then empty and the loop stops.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // One carriage return at the end is dropped, so files with CRLF line ends parse the same
        // way.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) return fail("line holds a zero byte");
        // A carriage return inside a line could not be written back as it was read.
        if (line.find('\r') != std::string_view::npos) return fail("line holds a carriage return");
        std::string_view rest = line;
        const std::string_view keyword = NextWord(rest);
        if (keyword.empty() || keyword[0] == '#') continue;
        uint64_t value = 0;
        std::string why;
        if (keyword == "priorities") {
            const std::string_view setting = NextWord(rest);
            if (setting != "on" && setting != "off") return fail("priorities: must be on or off");
            if (!NextWord(rest).empty()) return fail("priorities: too many fields");
            if (prioritiesGiven) return fail("priorities is given twice");
            prioritiesGiven = true;
            result.msgPriority = setting == "on";
        } else if (keyword == "class") {
            if (!ReadField(NextWord(rest), 0, UINT32_MAX, "class number", &value, &why))
                return fail("class: " + why);
            const std::string_view name = RestText(rest);
            if (!CheckText(name, kOdkClassNameMax, "class name", &why)) return fail(why);
            if (!classNumbers.insert(static_cast<uint32_t>(value)).second)
                return fail("class " + std::to_string(value) + " is defined twice");
            result.classes.push_back(SimClass{static_cast<uint32_t>(value), std::string(name)});
        } else if (keyword == "message") {
            SimMessage message;
            // Zeroed, so values left out stay 0: "message 5 1 2" gives number 5, class 1, type 2
            // and zeros for the other four.
            uint64_t fields[7] = {};
            // The limits match the casts below, so no value is cut short: class 65536 is refused
            // instead of turning into 0.
            const uint64_t max[7] = {UINT32_MAX, UINT16_MAX, UINT16_MAX, UINT32_MAX,
                                     UINT16_MAX, UINT32_MAX, UINT16_MAX};
            const char* names[7] = {"message number", "class",  "type",   "param1",
                                    "wparam1",        "param2", "wparam2"};
            for (int i = 0; i < 7; ++i) {
                const std::string_view word = NextWord(rest);
                if (word.empty() && i >= 3) break;  // the four values are optional
                if (!ReadField(word, 0, max[i], names[i], &fields[i], &why))
                    return fail("message: " + why);
            }
            if (!NextWord(rest).empty()) return fail("message: too many fields");
            message.number = static_cast<uint32_t>(fields[0]);
            message.classNumber = static_cast<uint16_t>(fields[1]);
            message.type = static_cast<uint16_t>(fields[2]);
            message.param1 = static_cast<uint32_t>(fields[3]);
            message.wparam1 = static_cast<uint16_t>(fields[4]);
            message.param2 = static_cast<uint32_t>(fields[5]);
            message.wparam2 = static_cast<uint16_t>(fields[6]);
            if (!messageNumbers.insert(message.number).second)
                return fail("message " + std::to_string(message.number) + " is defined twice");
            result.messages.push_back(std::move(message));
        } else if (keyword == "priority") {
            if (result.messages.empty()) return fail("priority before the first message");
            if (!ReadField(NextWord(rest), 1, INT32_MAX, "priority", &value, &why))
                return fail("priority: " + why);
            if (!NextWord(rest).empty()) return fail("priority: too many fields");
            SimMessage& message = result.messages.back();
            // 0 marks a message without a priority; the minimum of 1 above keeps a given priority
            // from looking like that.
            if (message.priority != 0)
                return fail("priority of message " + std::to_string(message.number) +
                            " is given twice");
            message.priority = static_cast<uint32_t>(value);
        } else if (keyword == "text") {
            if (result.messages.empty()) return fail("text before the first message");
            if (!ReadField(NextWord(rest), 1, kOdkMsgTextBlockCount, "block number", &value, &why))
                return fail("text: " + why);
            const std::string_view block = RestText(rest);
            if (!CheckText(block, kOdkMsgTextBlockMax, "text block", &why)) return fail(why);
            // Block numbers count from 1, so "text 1" fills blocks[0], and the minimum of 1 keeps
            // value - 1 from wrapping round. A second line for the same block replaces the first.
            result.messages.back().blocks[value - 1] = std::string(block);
        } else if (keyword == "info") {
            if (result.messages.empty()) return fail("info before the first message");
            const std::string_view info = RestText(rest);
            if (!CheckText(info, kOdkMsgInfoMax, "info text", &why)) return fail(why);
            result.messages.back().info = std::string(info);
        } else {
            return fail("unknown statement \"" + std::string(keyword) + "\"");
        }
    }
    *project = std::move(result);
    return true;
}

bool LoadProjectFile(const std::string& path, SimProject* project, std::string* error) {
    std::string text, why;
    if (!ReadProjectText(path, &text, &why) || !ParseProject(text, project, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}

std::string FormatProject(const SimProject& project) {
    std::string out = "# wincc-sim project\n";
    if (!project.msgPriority) out += "priorities off\n";
    for (const SimClass& cls : project.classes)
        out += "class " + std::to_string(cls.number) + ' ' + cls.name + '\n';
    for (const SimMessage& m : project.messages) {
        out += "message " + std::to_string(m.number) + ' ' + std::to_string(m.classNumber) + ' ' +
               std::to_string(m.type) + ' ' + std::to_string(m.param1) + ' ' +
               std::to_string(m.wparam1) + ' ' + std::to_string(m.param2) + ' ' +
               std::to_string(m.wparam2) + '\n';
        // A priority of 0 means none and must be left out, since ParseProject refuses "priority
        // 0".
        if (m.priority != 0) out += "priority " + std::to_string(m.priority) + '\n';
        for (size_t i = 0; i < m.blocks.size(); ++i) {
            // Empty blocks are skipped but keep their number: if only blocks[2] is filled, the
            // line starts with "text 3".
            if (!m.blocks[i].empty())
                out += "text " + std::to_string(i + 1) + ' ' + m.blocks[i] + '\n';
        }
        if (!m.info.empty()) out += "info " + m.info + '\n';
    }
    return out;
}

bool WriteProjectFile(const std::string& path, const SimProject& project, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << FormatProject(project);
    // Closing flushes the buffer, so it has to come before the check for a late write error to be
    // seen. A failed open also leaves the stream in a failed state and is caught by the same
    // check.
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

SimProject GenerateProject(uint32_t messages) {
    static const char* const kUnits[] = {"Pumpe", "Ventil", "Motor", "Behälter", "Förderband"};
    static const char* const kFaults[] = {"Störung", "Übertemperatur", "Laufzeitfehler",
                                          "Füllstand @1%5.1f@ m zu hoch", "Druck @2%d@ bar"};
    SimProject project;
    project.classes = {{1, "Alarm"}, {2, "Warnung"}, {3, "Systemmeldung"}};
    project.messages.reserve(messages);
    for (uint32_t n = 1; n <= messages; ++n) {
        SimMessage m;
        m.number = n;
        // The fields follow from n alone, so the same count gives the same project. Message 7 gets
        // class and type 2 (1 + 7 % 3), the texts "Motor 7" and "Laufzeitfehler" (7 % 5 is 2) and,
        // being odd, "Meier;Schulz".
        m.classNumber = static_cast<uint16_t>(1 + n % 3);
        m.type = static_cast<uint16_t>(1 + n % 3);
        m.param1 = n;
        m.blocks[0] = std::string(kUnits[n % 5]) + ' ' + std::to_string(n);
        m.blocks[1] = kFaults[n % 5];
        m.blocks[2] = n % 2 ? "Meier;Schulz" : "Bereitschaft";
        m.info = "Meldung " + std::to_string(n) + ": bitte vor Ort prüfen";
        project.messages.push_back(std::move(m));
    }
    return project;
}

}  // namespace wsim
