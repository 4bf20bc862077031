#include "sim/tavrix/controlclient.h"

#include "platform/ipc/runtimedir.h"
#include "platform/tavrix/link.h"
#include "platform/tavrix/tavrixclass.h"
#include "platform/tavrix/wire.h"

namespace {

std::string Line(std::string text) {
    if (text.empty() || text.back() != '\n') text += '\n';
    return text;
}

// Reads the answer to a control request: the pieces of a long output, then the final frame.
bool ReceiveAnswer(TavrixLink& link, std::string* pieces, std::string* answer) {
    for (;;) {
        if (link.Receive(answer, TavrixTimeout()) != TavrixLink::Status::kOk) return false;
        if (!answer->starts_with(kTavrixControlMore)) return true;
        pieces->append(*answer, kTavrixControlMore.size());
    }
}

}  // namespace

int TavrixControl(const std::vector<std::string>& args, std::string* output) {
    // A runtime folder that is refused is not the same as a server that does not run:
    // name what is wrong with the folder.
    std::string error;
    if (IpcEndpointPath(kTavrixEndpointName, &error).empty()) {
        *output = "tavrix-sim: " + Line(error);
        return 2;
    }
    TavrixLink link;
    if (link.Open(TavrixTimeout(), /*acceptRefusal=*/true) != TavrixLink::Status::kOk) {
        *output = "tavrix-sim is not running\n";
        return 2;
    }
    std::string frame(kTavrixControl);
    for (const std::string& arg : args) {
        frame += '\0';
        frame += arg;
    }
    std::string answer;
    std::string pieces;
    if (link.Send(frame) != TavrixLink::Status::kOk || !ReceiveAnswer(link, &pieces, &answer)) {
        *output = "tavrix-sim did not answer\n";
        return 2;
    }
    if (answer.starts_with(kTavrixControlOk)) {
        *output = pieces + answer.substr(kTavrixControlOk.size());
        return 0;
    }
    if (answer.starts_with(kTavrixControlError)) {
        *output = Line(answer.substr(kTavrixControlError.size()));
        return 1;
    }
    *output = "tavrix-sim gave an unexpected answer\n";
    return 2;
}
