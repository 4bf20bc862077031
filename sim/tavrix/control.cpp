#include "sim/tavrix/control.h"

#include "platform/tavrix/link.h"
#include "platform/tavrix/tavrix.h"
#include "platform/tavrix/wire.h"

int TavrixControl(const std::vector<std::string>& args, std::string* output) {
    TavrixLink link;
    if (link.Open(TavrixTimeout(), /*acceptRefusal=*/true) != TavrixLink::Status::Ok) {
        *output = "tavrix-sim is not running\n";
        return 2;
    }
    std::string frame(kTavrixControl);
    for (const std::string& arg : args) {
        frame += '\0';
        frame += arg;
    }
    std::string answer;
    if (link.Send(frame) != TavrixLink::Status::Ok ||
        link.Receive(&answer, TavrixTimeout()) != TavrixLink::Status::Ok) {
        *output = "tavrix-sim did not answer\n";
        return 2;
    }
    if (answer.starts_with(kTavrixControlOk)) {
        *output = answer.substr(kTavrixControlOk.size());
        return 0;
    }
    if (answer.starts_with(kTavrixControlError)) {
        *output = answer.substr(kTavrixControlError.size()) + "\n";
        return 1;
    }
    *output = "tavrix-sim gave an unexpected answer\n";
    return 2;
}
