/*
 * Sizes the drills from the environment or the command line, passes storm waits to the shared
 * polling helper, sends control requests to the two simulators from within the test process, and
 * counts matching lines in their output.
 */
#include "tests/e2e/station/drill.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "sim/tavrix/controlclient.h"
#include "sim/wincc/controlclient.h"
#include "tests/support/pollutil.h"

bool DrillLong() {
    const char* long_run = std::getenv("MORLEC_DRILL_LONG");
    // "0" does not force a short run: it only falls through to the command line, where --long
    // still counts.
    if (long_run && std::string(long_run) != "0") return true;
    // The test's main belongs to GoogleTest, which passes unknown arguments by; the command
    // line is read where the kernel keeps it.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string words((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The explicit lengths keep the NULs that separate arguments; built from a plain C string, the
    // needle would end at the first one.
    return words.find(std::string("\0--long\0", 8)) != std::string::npos ||
           (words.size() >= 7 &&
            words.compare(words.size() - 7, 7, std::string("--long\0", 7)) == 0);
}

bool WaitForCount(const std::function<size_t()>& count, size_t target,
                  std::chrono::milliseconds stall) {
    return PollWhileProgressing(count, target, stall);
}

bool TavrixRequest(const std::vector<std::string>& args, std::string* output) {
    std::string answer;
    // Zero means success; the answer is handed over on failure too, so a caller can print the
    // reason.
    const bool ok = TavrixControl(args, &answer) == 0;
    if (output) *output = answer;
    return ok;
}

bool WinCCRequest(const std::vector<std::string>& args, std::string* output) {
    std::string answer;
    const bool ok = wsim::SendControl(args, &answer) == 0;
    if (output) *output = answer;
    return ok;
}

size_t LinesWith(const std::string& text, const std::string& needle) {
    size_t count = 0;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        // The search may run past this line, so a hit counts only before its end: in "a\nb b", "b"
        // is found at 2 from the first line (end 1) and rejected, then counted once for the
        // second.
        const size_t at = text.find(needle, begin);
        if (at != std::string::npos && at < end) ++count;
        begin = end + 1;
    }
    return count;
}
