/*
 * Turns the words of a control command into calls on an Engine and gives back the text or error to
 * show. Each command is a row of kCommands that ties its name, help and argument limits to one
 * handler; RunControl, IsControlCommand and Usage all work from that table. A handler gets the
 * words after the command name, checks them before it changes the engine, and answers with
 * WrongArguments, an Error with a reason, or Done. No state is kept here: it lives in the engine,
 * which does its own locking.
 */
#include "sim/wincc/control.h"

#include <cstdio>

#include "platform/odk/odk.h"
#include "platform/text/hex.h"
#include "sim/common/wholenumber.h"

namespace wsim {

namespace {

using Command = SimControlCommand<Engine>;
using Result = SimControlResult;

constexpr SimControlNaming kNaming{"wincc-sim", ""};
// The column where the help of a command starts in `wincc-sim --help`.
constexpr size_t kHelpColumn = 29;

// Looks for an exact, case-sensitive name first and falls back to reading the word as a number.
// Message codes and the data-manager code DEACTIVATE share one table, so `notify` and `dm-notify`
// accept the same six names.
bool ToCode(const std::string& word, uint32_t* code) {
    struct Named {
        const char* name;
        uint32_t code;
    };
    static const Named kNames[] = {
        {"MSGADD", kOdkNotifyMsgAdd},       {"MSGDELETE", kOdkNotifyMsgDelete},
        {"MSGMODIFY", kOdkNotifyMsgModify}, {"ARCHIVADD", kOdkNotifyArchivAdd},
        {"SHUTDOWN", kOdkNotifyShutdown},   {"DEACTIVATE", kOdkDmNotifyDeactivate}};
    for (const Named& named : kNames) {
        if (word == named.name) {
            *code = named.code;
            return true;
        }
    }
    return SimToUint32(word, code);
}

// A state of a message of the running project; an error names why there is none.
Result MessageState(Engine& engine, uint32_t number, uint32_t state) {
    std::string error;
    if (!engine.SetMessageState(number, state, &error)) return Result::Error(error);
    return Result::Done();
}

// One or three words are valid: FILE alone, or FILE --as PATH. Two words would be an --as without
// its path, so that count is refused here although it lies within the table's limits of 1 to 3.
Result Run(Engine& engine, const SimControlArgs& args) {
    if (args.size() == 2 || (args.size() == 3 && args[1] != "--as")) {
        return Result::WrongArguments();
    }
    std::string error;
    if (!engine.RunFile(args[0], args.size() == 3 ? args[2] : std::string(), &error)) {
        return Result::Error(error);
    }
    // The path is read back from the engine, so the answer shows PATH when --as was given and FILE
    // otherwise.
    return Result::Done("running " + engine.ProjectPath() + "\n");
}

// Answers "stopped" also when nothing was running; Engine::Stop does nothing in that case.
Result Stop(Engine& engine, const SimControlArgs&) {
    engine.Stop();
    return Result::Done("stopped\n");
}

// State 1 makes the engine send the message as an add notification; the states sent by Ack and
// Clear go out as modifications.
Result Raise(Engine& engine, const SimControlArgs& args) {
    uint32_t number = 0;
    if (!SimToUint32(args[0], &number)) return Result::WrongArguments();
    return MessageState(engine, number, 1);
}

// Without a second word the state stays at its preset 3, so `ack 7` and `ack 7 3` do the same.
Result Ack(Engine& engine, const SimControlArgs& args) {
    uint32_t number = 0;
    uint32_t state = 3;
    if (!SimToUint32(args[0], &number) || (args.size() == 2 && !SimToUint32(args[1], &state))) {
        return Result::WrongArguments();
    }
    // States 1 and 2 are refused as well: they belong to `raise` and `clear`, and an
    // acknowledgement must not be able to send them by a slip.
    if (state != 3 && state != 16 && state != 17 && state != 18) {
        return Result::Error(
            "ack: state must be 3, 16, 17 or 18 (use state N RAWSTATE for others)");
    }
    return MessageState(engine, number, state);
}

// The message need not have come before: SetMessageState checks that a project runs and knows the
// number, not which state the message had.
Result Clear(Engine& engine, const SimControlArgs& args) {
    uint32_t number = 0;
    if (!SimToUint32(args[0], &number)) return Result::WrongArguments();
    return MessageState(engine, number, 2);
}

Result State(Engine& engine, const SimControlArgs& args) {
    uint32_t number = 0;
    uint32_t state = 0;
    if (!SimToUint32(args[0], &number) || !SimToUint32(args[1], &state)) {
        return Result::WrongArguments();
    }
    // Any number and any state on purpose: this is how a test sends what no project has.
    engine.SetState(number, state);
    return Result::Done();
}

// Parses all items before anything is sent, so one bad item means no notification at all. The item
// "2:7" is state 2 of message 7. With CODE alone the notification goes out with no items and a
// count of 0.
Result Notify(Engine& engine, const SimControlArgs& args) {
    uint32_t code = 0;
    if (!ToCode(args[0], &code)) return Result::WrongArguments();
    std::vector<std::pair<uint32_t, uint32_t>> items;
    for (size_t i = 1; i < args.size(); ++i) {
        const size_t colon = args[i].find(':');
        uint32_t state = 0;
        uint32_t number = 0;
        if (colon == std::string::npos || !SimToUint32(args[i].substr(0, colon), &state) ||
            !SimToUint32(args[i].substr(colon + 1), &number)) {
            return Result::Error("notify: item \"" + args[i] + "\" is not STATE:NUMBER");
        }
        items.emplace_back(state, number);
    }
    // This passes the notification on without recording states: after `notify MSGADD 1:7` the
    // engine still holds the earlier state of message 7.
    engine.Notify(code, items);
    return Result::Done();
}

// Reaches the clients connected to the data manager, not the message services. The engine merely
// passes the code on, so sending DEACTIVATE this way leaves the project running.
Result DmNotify(Engine& engine, const SimControlArgs& args) {
    uint32_t code = 0;
    if (!ToCode(args[0], &code)) return Result::WrongArguments();
    engine.DmNotify(code);
    return Result::Done();
}

// A lone word that reads as a number is set as a number, other words as text. The option --text
// forces text, so `redundancy 1` sets the number 1 and `redundancy --text 1` the text "1".
Result Redundancy(Engine& engine, const SimControlArgs& args) {
    int32_t value = 0;
    if (args.size() == 2) {
        if (args[0] != "--text") return Result::WrongArguments();
        engine.SetRedundancyText(args[1]);
    } else if (SimToInt32(args[0], &value)) {
        engine.SetRedundancy(value);
    } else {
        engine.SetRedundancyText(args[0]);
    }
    return Result::Done();
}

// Takes three forms, told apart by the number of words: `fail clear` drops all injected failures,
// `fail CALL clear` drops that of one call, and the rest sets a failure.
Result Fail(Engine& engine, const SimControlArgs& args) {
    if (args.size() == 1) {
        if (args[0] != "clear") return Result::WrongArguments();
        engine.ClearFailures();
        return Result::Done();
    }
    const auto call = SimCallFromName(args[0]);
    if (!call) return Result::Error("fail: unknown call \"" + args[0] + "\"");
    // Must come before the code is parsed, since "clear" would otherwise be reported as a bad
    // error code.
    if (args.size() == 2 && args[1] == "clear") {
        engine.ClearFailure(*call);
        return Result::Done();
    }
    SimFailure failure;
    if (!SimToUint32(args[1], &failure.code)) {
        return Result::Error("fail: bad error code \"" + args[1] + "\"");
    }
    // The options may stand in either order, and an unknown one ends the command before a failure
    // is set.
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--once") {
            failure.once = true;
        } else if (args[i] == "--with-id") {
            failure.withId = true;
        } else {
            return Result::Error("fail: unknown option \"" + args[i] + "\"");
        }
    }
    // Replaces an earlier failure of the same call. Of the engine's calls, the two that start a
    // message service are the ones that look at withId.
    engine.InjectFailure(*call, failure);
    return Result::Done();
}

// Needs one or three words, like Run. A number of 0, which is also the value without --number,
// lets the engine go through the messages of its project in turn.
Result Storm(Engine& engine, const SimControlArgs& args) {
    uint32_t count = 0;
    uint32_t number = 0;
    if (args.size() == 2 || (args.size() == 3 && args[1] != "--number") ||
        !SimToUint32(args[0], &count) || (args.size() == 3 && !SimToUint32(args[2], &number))) {
        return Result::WrongArguments();
    }
    engine.Storm(count, number);
    return Result::Done();
}

// Writes one line for each acknowledgement, in the form the engine also uses for its journal file:
// "ack 7 service 1 ok", or "failed" with the error in hex. An empty journal gives an empty text.
Result Journal(Engine& engine, const SimControlArgs&) {
    std::string text;
    for (const SimAck& ack : engine.Journal()) {
        text += "ack " + std::to_string(ack.number) + " service " + std::to_string(ack.serviceId) +
                ' ' + (ack.error1 ? "failed " + TextHex(ack.error1) : std::string("ok")) + '\n';
    }
    return Result::Done(text);
}

Result ClearJournal(Engine& engine, const SimControlArgs&) {
    engine.ClearJournal();
    return Result::Done();
}

// Running() has to decide here, because the engine keeps the last project path after a stop.
Result Status(Engine& engine, const SimControlArgs&) {
    return Result::Done(engine.Running() ? "running " + engine.ProjectPath() + "\n" : "stopped\n");
}

// The two numbers of a row are the least and the greatest count of words after the command name.
// Handlers read args up to the least count without looking at the size, so lowering a minimum
// needs a check in the handler.
constexpr Command kCommands[] = {
    {"run", "FILE [--as PATH]", "run a project; the runtime answers PATH as its path", 1, 3, Run},
    {"stop", "", "deactivate the project (data-manager code 0x17)", 0, 0, Stop},
    {"raise", "N", "message N of the running project comes (state 1, MSGADD)", 1, 1, Raise},
    {"ack", "N [STATE]", "message N acknowledged (3, 16, 17 or 18; MSGMODIFY)", 1, 2, Ack},
    {"clear", "N", "message N goes (state 2, MSGMODIFY)", 1, 1, Clear},
    {"state", "N RAWSTATE", "message N takes any raw state (MSGMODIFY)", 2, 2, State},
    {"notify", "CODE [STATE:NUMBER ...]",
     "one notification, CODE a number or MSGADD, MSGDELETE,\nMSGMODIFY, ARCHIVADD, SHUTDOWN (4)", 1,
     kSimAnyCount, Notify},
    {"dm-notify", "CODE", "data-manager notification (0x17: deactivation)", 1, 1, DmNotify},
    {"redundancy", "VALUE|--text TEXT", "value of the tag @RedundantServerState", 1, 2, Redundancy},
    {"fail", "CALL CODE [--once] [--with-id] | fail CALL clear | fail clear",
     "make CALL fail with first error CODE", 1, 4, Fail},
    {"storm", "N [--number M]", "N notifications alternating come and go", 1, 3, Storm},
    {"journal", "", "the acknowledgements asked for with MSRTResetMsg", 0, 0, Journal},
    {"clear-journal", "", "empty the journal", 0, 0, ClearJournal},
    {"status", "", "\"running PATH\" or \"stopped\"", 0, 0, Status},
};

}  // namespace

SimControlResult RunControl(Engine& engine, const std::vector<std::string>& words) {
    return SimRunControl<Engine>(kCommands, kNaming, engine, words);
}

// Looks in the same table that RunControl uses, so a new row is recognised without the "ctl" word
// at once.
bool IsControlCommand(const std::string& word) {
    return SimFindControl<Engine>(kCommands, word) != nullptr;
}

// The help of the control commands is built from kCommands, but the list after "CALL is one of" is
// written by hand and has to be kept in step with kCallNames in the engine.
std::string Usage() {
    return "usage: wincc-sim COMMAND ...\n"
           "  serve [--project FILE [--as PATH] [--run]] [--journal FILE] [--version-text TEXT]\n"
           "                             run the station; prints READY once it listens;\n"
           "                             TEXT is the runtime's version text (default \"" +
           DefaultVersionText() +
           "\")\n"
           "  generate N FILE            write a project file of N messages (no server needed)\n"
           "  --help                     this text\n"
           "  --version                  the version\n"
           "control commands for the running station (also as `wincc-sim ctl COMMAND ...`):\n" +
           SimControlHelp<Engine>(kCommands, kNaming, kHelpColumn) +
           "CALL is one of: DMIsConnected DMConnect DMDisconnect DMGetRuntimeProject DMReadTags\n"
           "  DMGetRuntimeInfo MSCSOpenProject MSCSCloseProject MSCSEnumClass MSCSEnumMessage\n"
           "  MSCSGetProjectFlags MSRTStartMsgService MSRTStartMsgServiceMC MSRTStopMsgService\n"
           "  MSRTResetMsg\n"
           "A project file line \"priorities off\" makes its messages carry no priorities;\n"
           "a line \"priority N\" (1 to 2147483647) after a message gives it its priority.\n";
}

}  // namespace wsim
