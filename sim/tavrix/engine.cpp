/*
 * Executes paging commands against a call table, a recipient table and a journal, all guarded by
 * one mutex. Execute parses a command, journals it as accepted or rejected, then changes the calls
 * or returns the recipient table as the result text. Acknowledge closes calls on behalf of a
 * recipient and builds the event, which its caller has to send. The mutex is not recursive, so the
 * public methods lock it and the private Journal relies on it being held.
 */
#include "sim/tavrix/engine.h"

#include <fstream>
#include <sstream>

#include "platform/tavrix/language.h"
#include "platform/tavrix/wire.h"
#include "platform/text/latin1.h"
#include "sim/tavrix/printable.h"

namespace {

// The journal in memory keeps the newest lines only; the file keeps everything.
constexpr size_t kJournalLines = 100000;
// A journal line shows at most this much of a command.
constexpr size_t kJournalCommand = 1024;

// The cut is made before escaping, so the written line can be longer than the limit. A command of
// 3000 bytes shows its first 1024, then "... (3000 bytes)".
std::string JournalCommand(std::string_view command) {
    if (command.size() <= kJournalCommand) return TavrixPrintable(command);
    return TavrixPrintable(command.substr(0, kJournalCommand)) + "... (" +
           std::to_string(command.size()) + " bytes)";
}

// The numbers 3 and 5 become "3 5"; an empty list gives an empty text.
std::string JoinNumbers(const std::vector<unsigned>& numbers) {
    std::string text;
    for (unsigned number : numbers) text += (text.empty() ? "" : " ") + std::to_string(number);
    return text;
}

// Builds the table in the form it is sent: comments and blank lines dropped, every kept line
// ending in CR LF. An empty file name is a success with an empty table. The failure returns use
// the comma operator to set *error and yield false in one statement.
bool ReadTargets(const std::string& file, std::string* table, std::string* error) {
    table->clear();
    if (file.empty()) return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) return *error = "cannot read " + file, false;
    std::stringstream content;
    content << in.rdbuf();
    std::istringstream lines(content.str());
    std::string line;
    size_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Every line is checked, comments too: the file as a whole is UTF-8.
        if (!TextIsUtf8(line)) {
            return *error = file + ": line " + std::to_string(number) + " is not UTF-8", false;
        }
        // A CR from a CR LF file is removed before the blank test, so a line holding only CR
        // counts as blank and no kept line gets a second CR.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        *table += line + "\r\n";
    }
    // The table goes out as one result frame, which a client reads only up to its limit.
    if (table->size() > kTavrixMaxAnswer - kTavrixResult.size()) {
        *error = file + ": the recipient table is " + std::to_string(table->size()) +
                 " bytes, more than one answer carries (" +
                 std::to_string(kTavrixMaxAnswer - kTavrixResult.size()) + ")";
        table->clear();
        return false;
    }
    return true;
}

}  // namespace

TavrixEngine::~TavrixEngine() {
    if (m_journalFile) std::fclose(m_journalFile);
}

// The file is read into a local table without the lock, so commands are not held up by the disk.
// Name and table change together, and only after success, so a failed load leaves both as they
// were.
bool TavrixEngine::LoadTargets(const std::string& file, std::string* error) {
    std::string table;
    if (!ReadTargets(file, &table, error)) return false;
    std::lock_guard lock(m_mutex);
    m_targetsFile = file;
    m_targets = std::move(table);
    return true;
}

bool TavrixEngine::Reload(std::string* error) {
    std::string file;
    {
        // The name is copied and the lock released before LoadTargets, which takes the same mutex
        // and would otherwise deadlock.
        std::lock_guard lock(m_mutex);
        file = m_targetsFile;
    }
    return LoadTargets(file, error);
}

bool TavrixEngine::OpenJournal(const std::string& file, std::string* error) {
    // The new file is opened before the old one is closed, so a failure leaves the current journal
    // in use. Lines journaled earlier are not copied into the new file.
    std::FILE* opened = std::fopen(file.c_str(), "a");
    if (!opened) return *error = "cannot write " + file, false;
    std::lock_guard lock(m_mutex);
    if (m_journalFile) std::fclose(m_journalFile);
    m_journalFile = opened;
    return true;
}

TavrixEngine::Outcome TavrixEngine::Execute(std::string_view command) {
    TavrixRequest request;
    std::string reason;
    // Held until the result is built, so the journal order is the order in which commands took
    // effect, and the call reference returned by Raise is used under the lock.
    std::lock_guard lock(m_mutex);
    if (!TavrixParseCommand(command, TavrixEncoding::kUtf8, &request, &reason)) {
        Journal("REJECT " + reason + ": " + JournalCommand(command));
        return {"ERROR: " + reason};
    }
    Journal("ACCEPT " + JournalCommand(command));
    switch (request.verb) {
        case TavrixVerb::kSend2: {
            const TavrixCall& call = m_calls.Raise(request.callId, request.recipient, request.text,
                                                   request.source, request.priority);
            return {"OK " + std::to_string(call.number)};
        }
        case TavrixVerb::kSignCid:
        case TavrixVerb::kAbortCid:
        case TavrixVerb::kGoneCid: {
            const TavrixCall::State state =
                request.verb == TavrixVerb::kSignCid    ? TavrixCall::State::kAcknowledged
                : request.verb == TavrixVerb::kAbortCid ? TavrixCall::State::kAborted
                                                        : TavrixCall::State::kGone;
            // Only a signature records who closed the call, as "client"; the other two pass an
            // empty name. If Close reports calls 3 and 5, the result is "OK 3 5".
            const auto changed = m_calls.Close(
                request.callId, state, request.verb == TavrixVerb::kSignCid ? "client" : "");
            if (changed.empty()) return {"UNKNOWN " + request.callId};
            return {"OK " + JoinNumbers(changed)};
        }
        case TavrixVerb::kGetValue:
            return {m_targets};
        case TavrixVerb::kExit:
            // Only the flag is set here; ending the server is left to the caller, so the answer
            // can go out first.
            return {"OK", true};
    }
    return {"ERROR: internal"};
}

std::optional<std::string> TavrixEngine::Acknowledge(const std::string& callId,
                                                     const std::string& recipient,
                                                     const std::string& field, std::string* error) {
    // The recipient is recorded with the closed calls, while field goes only into the event text.
    // Nothing is journaled here.
    std::lock_guard lock(m_mutex);
    const auto changed = m_calls.Close(callId, TavrixCall::State::kAcknowledged, recipient);
    if (changed.empty()) {
        *error = "no open call for " + callId;
        return std::nullopt;
    }
    return TavrixCallSignedEvent(recipient, field, callId);
}

void TavrixEngine::RejectFrame(const std::string& reason, std::string_view frame) {
    std::lock_guard lock(m_mutex);
    // With at most 64 bytes passed on, the length note of JournalCommand does not appear.
    Journal("REJECT " + reason + ": " + JournalCommand(frame.substr(0, 64)));
}

std::string TavrixEngine::CallList() {
    std::lock_guard lock(m_mutex);
    return m_calls.List();
}

std::string TavrixEngine::JournalText() {
    std::lock_guard lock(m_mutex);
    std::string text;
    for (const std::string& line : m_journal) text += line + '\n';
    return text;
}

void TavrixEngine::Journal(const std::string& line) {
    m_journal.push_back(line);
    if (m_journal.size() > kJournalLines) m_journal.pop_front();
    if (m_journalFile) {
        std::fputs(line.c_str(), m_journalFile);
        std::fputc('\n', m_journalFile);
        std::fflush(m_journalFile);
    }
}
