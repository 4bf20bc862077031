#include "sim/wincc/control.h"

#include <charconv>

#include "platform/odk/odk.h"
#include "platform/text/hex.h"

namespace wsim {

namespace {

bool ToNumber(const std::string& word, uint32_t* value) {
    std::string_view text = word;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ToInt(const std::string& word, int32_t* value) {
    if (word.empty()) return false;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *value, 10);
    return ec == std::errc() && end == word.data() + word.size();
}

bool ToCode(const std::string& word, uint32_t* code) {
    struct Named {
        const char* name;
        uint32_t code;
    };
    static const Named kNames[] = {{"MSGADD", kOdkNotifyMsgAdd},       {"MSGDELETE", kOdkNotifyMsgDelete},
                                   {"MSGMODIFY", kOdkNotifyMsgModify}, {"ARCHIVADD", kOdkNotifyArchivAdd},
                                   {"SHUTDOWN", kOdkNotifyShutdown},   {"DEACTIVATE", kOdkDmNotifyDeactivate}};
    for (const Named& named : kNames) {
        if (word == named.name) {
            *code = named.code;
            return true;
        }
    }
    return ToNumber(word, code);
}

ControlResult Error(const std::string& text) { return ControlResult{false, text + "\n"}; }

const char* const kCommands[] = {"run",    "stop",       "raise",      "ack",  "clear",   "state",
                                 "notify", "dm-notify",  "redundancy", "fail", "storm",   "journal",
                                 "status", "clear-journal"};

}  // namespace

bool IsControlCommand(const std::string& word) {
    for (const char* command : kCommands) {
        if (word == command) return true;
    }
    return false;
}

std::string Usage() {
    return "usage: wincc-sim COMMAND ...\n"
           "  serve [--project FILE [--as PATH] [--run]] [--journal FILE]\n"
           "                             run the station; prints READY once it listens\n"
           "  generate N FILE            write a project file of N messages (no server needed)\n"
           "  --help                     this text\n"
           "control commands for the running station (also as `wincc-sim ctl COMMAND ...`):\n"
           "  run FILE [--as PATH]       run a project; the runtime answers PATH as its path\n"
           "  stop                       deactivate the project (data-manager code 0x17)\n"
           "  raise N                    message N comes (state 1, MSGADD)\n"
           "  ack N [STATE]              message N acknowledged (3, 16, 17 or 18; MSGMODIFY)\n"
           "  clear N                    message N goes (state 2, MSGMODIFY)\n"
           "  state N RAWSTATE           message N takes any raw state (MSGMODIFY)\n"
           "  notify CODE [STATE:NUMBER ...]\n"
           "                             one notification, CODE a number or MSGADD, MSGDELETE,\n"
           "                             MSGMODIFY, ARCHIVADD, SHUTDOWN (4)\n"
           "  dm-notify CODE             data-manager notification (0x17: deactivation)\n"
           "  redundancy VALUE|--text TEXT\n"
           "                             value of the tag @RedundantServerState\n"
           "  fail CALL CODE [--once] [--with-id] | fail CALL clear | fail clear\n"
           "                             make CALL fail with first error CODE\n"
           "  storm N [--number M]       N notifications alternating come and go\n"
           "  journal                    the acknowledgements asked for with MSRTResetMsg\n"
           "  clear-journal              empty the journal\n"
           "  status                     \"running PATH\" or \"stopped\"\n"
           "CALL is one of: DMIsConnected DMConnect DMDisconnect DMGetRuntimeProject DMReadTags\n"
           "  MSCSOpenProject MSCSCloseProject MSCSEnumClass MSCSEnumMessage MSRTStartMsgService\n"
           "  MSRTStartMsgServiceMC MSRTStopMsgService MSRTResetMsg\n";
}

ControlResult RunControl(Engine& engine, const std::vector<std::string>& args) {
    if (args.empty()) return Error("no command");
    const std::string& command = args[0];
    const size_t n = args.size();
    uint32_t number = 0, value = 0;

    if (command == "run") {
        if (n != 2 && !(n == 4 && args[2] == "--as")) return Error("usage: run FILE [--as PATH]");
        std::string error;
        if (!engine.RunFile(args[1], n == 4 ? args[3] : std::string(), &error)) return Error(error);
        return {true, "running " + engine.ProjectPath() + "\n"};
    }
    if (command == "stop") {
        if (n != 1) return Error("usage: stop");
        engine.Stop();
        return {true, "stopped\n"};
    }
    if (command == "status") {
        return {true, engine.Running() ? "running " + engine.ProjectPath() + "\n" : "stopped\n"};
    }
    if (command == "raise" || command == "clear") {
        if (n != 2 || !ToNumber(args[1], &number)) return Error("usage: " + command + " N");
        engine.SetState(number, command == "raise" ? 1 : 2);
        return {};
    }
    if (command == "ack") {
        value = 3;
        if ((n != 2 && n != 3) || !ToNumber(args[1], &number) || (n == 3 && !ToNumber(args[2], &value)))
            return Error("usage: ack N [STATE]");
        if (value != 3 && value != 16 && value != 17 && value != 18)
            return Error("ack: state must be 3, 16, 17 or 18 (use state N RAWSTATE for others)");
        engine.Acknowledge(number, value);
        return {};
    }
    if (command == "state") {
        if (n != 3 || !ToNumber(args[1], &number) || !ToNumber(args[2], &value))
            return Error("usage: state N RAWSTATE");
        engine.SetState(number, value);
        return {};
    }
    if (command == "notify") {
        uint32_t code = 0;
        if (n < 2 || !ToCode(args[1], &code)) return Error("usage: notify CODE [STATE:NUMBER ...]");
        std::vector<std::pair<uint32_t, uint32_t>> items;
        for (size_t i = 2; i < n; ++i) {
            const size_t colon = args[i].find(':');
            uint32_t state = 0;
            if (colon == std::string::npos || !ToNumber(args[i].substr(0, colon), &state) ||
                !ToNumber(args[i].substr(colon + 1), &number))
                return Error("notify: item \"" + args[i] + "\" is not STATE:NUMBER");
            items.emplace_back(state, number);
        }
        engine.Notify(code, items);
        return {};
    }
    if (command == "dm-notify") {
        uint32_t code = 0;
        if (n != 2 || !ToCode(args[1], &code)) return Error("usage: dm-notify CODE");
        engine.DmNotify(code);
        return {};
    }
    if (command == "redundancy") {
        int32_t integer = 0;
        if (n == 3 && args[1] == "--text") {
            engine.SetRedundancyText(args[2]);
        } else if (n == 2 && ToInt(args[1], &integer)) {
            engine.SetRedundancy(integer);
        } else if (n == 2) {
            engine.SetRedundancyText(args[1]);
        } else {
            return Error("usage: redundancy VALUE | redundancy --text TEXT");
        }
        return {};
    }
    if (command == "fail") {
        if (n == 2 && args[1] == "clear") {
            engine.ClearFailures();
            return {};
        }
        if (n < 3) return Error("usage: fail CALL CODE [--once] [--with-id] | fail CALL clear | fail clear");
        const auto call = SimCallFromName(args[1]);
        if (!call) return Error("fail: unknown call \"" + args[1] + "\"");
        if (n == 3 && args[2] == "clear") {
            engine.ClearFailure(*call);
            return {};
        }
        SimFailure failure;
        if (!ToNumber(args[2], &failure.code)) return Error("fail: bad error code \"" + args[2] + "\"");
        for (size_t i = 3; i < n; ++i) {
            if (args[i] == "--once") failure.once = true;
            else if (args[i] == "--with-id") failure.withId = true;
            else return Error("fail: unknown option \"" + args[i] + "\"");
        }
        engine.InjectFailure(*call, failure);
        return {};
    }
    if (command == "storm") {
        uint32_t count = 0;
        if (!((n == 2 || (n == 4 && args[2] == "--number")) && ToNumber(args[1], &count) &&
              (n == 2 || ToNumber(args[3], &number))))
            return Error("usage: storm N [--number M]");
        engine.Storm(count, number);
        return {};
    }
    if (command == "journal") {
        std::string text;
        for (const SimAck& ack : engine.Journal()) {
            text += "ack " + std::to_string(ack.number) + " service " + std::to_string(ack.serviceId) + ' ' +
                    (ack.error1 ? "failed " + TextHex(ack.error1) : std::string("ok")) + '\n';
        }
        return {true, text};
    }
    if (command == "clear-journal") {
        engine.ClearJournal();
        return {};
    }
    return Error("unknown command \"" + command + "\" (see wincc-sim --help)");
}

}  // namespace wsim
