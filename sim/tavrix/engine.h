#pragma once

#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "sim/tavrix/calls.h"

// What the paging server does with a command: parses it, keeps the calls, serves the
// recipient table and writes the journal. Thread safe.
class TavrixEngine {
public:
    TavrixEngine() = default;
    ~TavrixEngine();
    TavrixEngine(const TavrixEngine&) = delete;
    TavrixEngine& operator=(const TavrixEngine&) = delete;

    // Reads the recipient table (UTF-8, tab-separated fields, one recipient a line);
    // an empty file name serves an empty table. False and *error when it cannot be read,
    // and the table served so far stays.
    bool LoadTargets(const std::string& file, std::string* error);
    // Rereads the file given to LoadTargets.
    bool Reload(std::string* error);
    // Appends journal lines to file as well as keeping them in memory.
    bool OpenJournal(const std::string& file, std::string* error);

    struct Outcome {
        std::string result;
        bool exit = false;  // the command was [exit()]
    };
    // Runs one command text as it came from the wire (UTF-8).
    Outcome Execute(std::string_view command);

    // Acknowledges the open calls of callId as recipient. The CallSigned event text, or
    // nothing (and *error) when no call of that id is open.
    std::optional<std::string> Acknowledge(const std::string& callId, const std::string& recipient,
                                           const std::string& field, std::string* error);
    // Writes a journal line for a frame that was not a request at all.
    void RejectFrame(const std::string& reason, std::string_view frame);

    std::string CallList();
    std::string JournalText();

private:
    void Journal(const std::string& line);

    std::mutex m_mutex;
    TavrixCallTable m_calls;
    std::string m_targetsFile;
    std::string m_targets;
    std::FILE* m_journalFile = nullptr;
    std::deque<std::string> m_journal;
};
