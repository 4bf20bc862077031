#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/tavrix/command.h"

// Every input either parses or is rejected with a reason; a parsed send2 keeps its fields
// when written out again with the escapes and parsed a second time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TavrixRequest request;
    std::string error;
    if (!TavrixParseCommand(text, &request, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (request.verb == TavrixVerb::Send2) {
        const std::string again =
            "[send2(\"" + TavrixQuoteField(request.recipient) + "\",\"" +
            TavrixQuoteField(request.text) + "\",\"" + TavrixQuoteField(request.extra) + "\"," +
            std::to_string(request.priority) + ",\"" + TavrixQuoteField(request.source) + "\",\"" +
            TavrixQuoteField(request.callId) + "\",)]";
        TavrixRequest reparsed;
        if (!TavrixParseCommand(again, &reparsed, &error)) {
            // Only the length limit may refuse the rewritten command.
            if (again.size() <= kTavrixMaxCommand) __builtin_trap();
            return 0;
        }
        if (reparsed.recipient != request.recipient || reparsed.text != request.text ||
            reparsed.extra != request.extra || reparsed.priority != request.priority ||
            reparsed.source != request.source || reparsed.callId != request.callId) {
            __builtin_trap();
        }
    }
    (void)TavrixPrintable(text);
    return 0;
}
