// Fuzzes the matcher with patterns and texts: the first line of the input is the pattern,
// the rest the text. Every pattern either compiles or is refused with a trace line, and a
// match is always a part of the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/regexp/regexp.h"
#include "platform/trace/devtrace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        DevTraceSetSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find('\n');
    std::string pattern = input.substr(0, cut);
    std::string text = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    CRegExp re;
    bool compiled = re.Compile(pattern);
    if (compiled != re.IsCompiled()) std::abort();
    if (re.Search(text)) {
        if (!compiled) std::abort();
        if (text.find(re.GetGroup(0)) == std::string::npos) std::abort();
        for (int group = 1; group <= 9; ++group) {
            if (text.find(re.GetGroup(group)) == std::string::npos) std::abort();
        }
    }
    return 0;
}
