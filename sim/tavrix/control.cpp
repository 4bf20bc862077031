/*
 * Carries out the control requests that reach the running server. TavrixRunControl screens the
 * words and hands them, with the table kCommands, to the shared control code; the same table feeds
 * the help text and the name lookup. The handlers act through the context, on the server or on its
 * engine, and return a result that the session sends as the answer. To end the server a handler
 * only sets stopAfterAnswer, which the session acts on after sending.
 */
#include "sim/tavrix/control.h"

#include <cstdint>

#include "platform/text/latin1.h"
#include "sim/common/wholenumber.h"
#include "sim/tavrix/server.h"

namespace {

using Command = SimControlCommand<TavrixControlContext>;
using Result = SimControlResult;

constexpr SimControlNaming kNaming{"tavrix-sim", "ctl "};
// The column where the help of a command starts in `tavrix-sim --help`.
constexpr size_t kHelpColumn = 35;

std::string Reached(size_t subscribers) {
    return "sent to " + std::to_string(subscribers) + " subscriber(s)\n";
}

// Closes the calls first and fires second, so an id without an open call gives an error and no
// event. The answer is the event text followed by, for example, "sent to 2 subscriber(s)". The
// third argument is optional and becomes an empty field.
Result Ack(TavrixControlContext& context, const SimControlArgs& args) {
    std::string error;
    const auto event = context.server.Engine().Acknowledge(args[0], args[1],
                                                           args.size() == 3 ? args[2] : "", &error);
    if (!event) return Result::Error(error);
    return Result::Done(*event + " " + Reached(context.server.Fire(*event)));
}

// Bypasses the engine: no call changes state and no journal line is written, even when the text
// looks like an acknowledgement.
Result Event(TavrixControlContext& context, const SimControlArgs& args) {
    return Result::Done(Reached(context.server.Fire(args[0])));
}

Result Send(TavrixControlContext& context, const SimControlArgs& args) {
    const TavrixEngine::Outcome outcome = context.server.RunClientCommand(args[0]);
    // An [exit()] sent this way ends the server as it would from a client. A result such as
    // "UNKNOWN 7" lacks the error prefix below, so it is printed as a success.
    context.stopAfterAnswer = outcome.exit;
    // The result is printed as the client got it; an error result is the command's failure.
    if (outcome.result.starts_with("ERROR: ")) return Result::Error(outcome.result);
    return Result::Done(outcome.result + "\n");
}

Result Calls(TavrixControlContext& context, const SimControlArgs&) {
    return Result::Done(context.server.Engine().CallList());
}

Result Journal(TavrixControlContext& context, const SimControlArgs&) {
    return Result::Done(context.server.Engine().JournalText());
}

// On failure the engine goes on serving the table it had.
Result Reload(TavrixControlContext& context, const SimControlArgs&) {
    std::string error;
    if (!context.server.Engine().Reload(&error)) return Result::Error(error);
    return Result::Done("recipient table reread\n");
}

Result Refuse(TavrixControlContext& context, const SimControlArgs& args) {
    if (args[0] != "on" && args[0] != "off") return Result::WrongArguments();
    // The flag is read when a connection is made, so clients already connected keep their state.
    context.server.SetRefusing(args[0] == "on");
    return Result::Done("refusing " + args[0] + "\n");
}

Result Slow(TavrixControlContext& context, const SimControlArgs& args) {
    uint64_t ms = 0;
    // The upper bound keeps the value within 32 bits, so the cast to unsigned below does not cut
    // it.
    if (SimParseUnsigned(args[0], UINT32_MAX, &ms, SimBase::kDecimal) != SimNumber::kOk) {
        return Result::Error("slow expects milliseconds");
    }
    context.server.SetSlow(static_cast<unsigned>(ms));
    return Result::Done("answers after " + std::to_string(ms) + " ms\n");
}

Result Stop(TavrixControlContext& context, const SimControlArgs&) {
    context.stopAfterAnswer = true;
    return Result::Done("stopping\n");
}

// The two numbers in a row are the least and the most arguments, 2 and 3 for ack. Handlers index
// args without checking, so a handler that reads more must have its minimum raised here.
constexpr Command kCommands[] = {
    {"ack", "CLIID RECIPIENT [FIELD]",
     "acknowledge the open calls of CLIID as RECIPIENT\nand send CallSigned to every subscriber", 2,
     3, Ack},
    {"event", "TEXT", "send the bytes of TEXT as they are, as one event,\nto every subscriber", 1,
     1, Event},
    {"send", "COMMAND", "run COMMAND as a client's command, print the result", 1, 1, Send},
    {"calls", "", "list the calls", 0, 0, Calls},
    {"journal", "", "print the journal of commands", 0, 0, Journal},
    {"reload", "", "reread the recipient table", 0, 0, Reload},
    {"refuse", "on|off", "refuse new clients, or take them again", 1, 1, Refuse},
    {"slow", "MS", "answer commands after MS milliseconds (0 off)", 1, 1, Slow},
    {"stop", "", "end the server", 0, 0, Stop},
};

}  // namespace

SimControlResult TavrixRunControl(TavrixControlContext& context,
                                  const std::vector<std::string>& words) {
    // The arguments come from the shell and go into UTF-8 texts (journal lines, commands).
    // An event is the exception: it goes out byte for byte, so a client can be tried with
    // any event, broken ones included.
    const bool raw = !words.empty() && words[0] == "event";
    for (const std::string& word : words) {
        if (!raw && !TextIsUtf8(word)) return Result::Error("arguments must be UTF-8");
    }
    return SimRunControl<TavrixControlContext>(kCommands, kNaming, context, words);
}

std::string TavrixControlHelp() {
    return SimControlHelp<TavrixControlContext>(kCommands, kNaming, kHelpColumn);
}

bool TavrixIsControlCommand(const std::string& word) {
    return SimFindControl<TavrixControlContext>(kCommands, word) != nullptr;
}
