#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/tavrix/language.h"
#include "sim/tavrix/printable.h"

namespace {

// Parses a command that was written by the language's own builders; traps when it does not
// give back what went in.
void ExpectParsed(const std::string& command, TavrixRequest* request) {
    std::string error;
    if (!TavrixParseCommand(command, TavrixEncoding::kLatin1, request, &error)) {
        // Only the length limit may refuse a command the builders wrote.
        if (command.size() <= kTavrixMaxCommand) __builtin_trap();
        request->verb = TavrixVerb::kExit;
    }
}

}  // namespace

// Every input either parses or is rejected with a reason; a parsed command keeps its fields
// when written out again with the escapes and parsed a second time; the CallSigned event the
// simulator writes for its call id gives that id back to the pager's matcher.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TavrixRequest request;
    std::string error;
    if (!TavrixParseCommand(text, TavrixEncoding::kUtf8, &request, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (request.verb == TavrixVerb::kSend2) {
        const std::string again =
            "[send2(\"" + TavrixEscapeQuoted(request.recipient) + "\",\"" +
            TavrixEscapeQuoted(request.text) + "\",\"" + TavrixEscapeQuoted(request.extra) + "\"," +
            std::to_string(request.priority) + ",\"" + TavrixEscapeQuoted(request.source) +
            "\",\"" + TavrixEscapeQuoted(request.callId) + "\",)]";
        TavrixRequest reparsed;
        ExpectParsed(again, &reparsed);
        if (reparsed.verb == TavrixVerb::kSend2 &&
            (reparsed.recipient != request.recipient || reparsed.text != request.text ||
             reparsed.extra != request.extra || reparsed.priority != request.priority ||
             reparsed.source != request.source || reparsed.callId != request.callId)) {
            __builtin_trap();
        }
    }
    // A call id of a send2 may hold line ends and tabs, which an unquoted field refuses.
    const bool bareId = request.callId.find_first_of("\t\r\n") == std::string::npos;
    if (!request.callId.empty() && bareId) {
        TavrixRequest signCid;
        ExpectParsed(TavrixSignCidCommand(request.callId), &signCid);
        if (signCid.verb == TavrixVerb::kSignCid && signCid.callId != request.callId) {
            __builtin_trap();
        }
    }
    if (!request.callId.empty()) {
        std::string cliId;
        if (!TavrixMatchCallSigned(
                TavrixCallSignedEvent(request.recipient, request.text, request.callId), &cliId) ||
            cliId != request.callId) {
            __builtin_trap();
        }
    }
    (void)TavrixPrintable(text);
    return 0;
}
