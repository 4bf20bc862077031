#pragma once

// What the drills expect of an alarm's road, worked out from the settings in force and the
// catalogue, independently of the program: which state change of which message becomes
// which command to the paging server, and which calls are open afterwards. The drills
// compare it with tavrix-sim's journal.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The settings of the forwarding rules, as the lines of section "Settings" carry them.
struct RoadSettings {
    bool sendAllMessages = true;
    int handleSigning = 2;
    int handleGoing = 2;
    bool signTavrixToCC = true;
    std::string txtComming;
    std::string txtSigned;
    std::string txtGoing;
    std::string defaultTarget = "Schulz";

    // The lines of section "Settings" for the project, with its header; priorities are off,
    // so every call goes out with priority 0.
    std::vector<std::string> Lines(const std::string& project) const;
};

// One message of the catalogue; texts in Latin-1.
struct RoadMessage {
    uint32_t number = 0;
    bool selected = true;
    std::string target;
    std::string text;
    std::string sendText;
};

// One state change that wincc-sim reports: the message and its new raw state.
struct RoadChange {
    uint32_t number = 0;
    uint32_t state = 0;
};

class RoadModel {
public:
    RoadModel(RoadSettings settings, std::vector<RoadMessage> catalogue);

    // The catalogue file's bytes: Latin-1, CR LF.
    std::string CatalogueFile() const;
    // A wincc-sim project file with the catalogue's messages (UTF-8, priorities off).
    std::string ProjectFile() const;

    // Takes the state changes in the order wincc-sim reports them.
    void Play(const std::vector<RoadChange>& changes);
    // The journal lines expected so far ("ACCEPT [send2(...)]", texts in UTF-8), by client
    // call id, in the order sent.
    const std::map<std::string, std::vector<std::string>>& Expected() const { return m_expected; }
    size_t ExpectedCount() const;
    // The client call ids that have an open call at the server now, in message order.
    std::vector<std::string> OpenCalls() const;
    // The message number behind a client call id of a local project (":1042").
    static uint32_t Number(const std::string& cliid);
    static std::string CliId(uint32_t number) { return ":" + std::to_string(number); }

private:
    void Send(const std::string& cliid, const std::string& command);
    void SendAlarm(const RoadMessage& message, int kind);

    RoadSettings m_settings;
    std::map<uint32_t, RoadMessage> m_catalogue;
    std::map<uint32_t, uint32_t> m_states;
    std::map<std::string, std::vector<std::string>> m_expected;
    std::map<std::string, int> m_open;
};

// tavrix-sim's journal split up: the lines about each client call id, in order, and every
// other line except the recipient table's reads.
struct JournalByCall {
    std::map<std::string, std::vector<std::string>> calls;
    std::vector<std::string> others;
    size_t commands = 0;
};
JournalByCall SplitJournal(const std::string& journal);
// Counts the journal's lines of commands about calls (send2, SignCid, abortcid, GoneCid)
// and other rejected or unknown lines: what the drills wait on.
size_t JournalCommandCount(const std::string& journal);

// The first differences between what was expected and what the journal holds, for a failing
// test's message; empty when they agree.
std::string CompareCalls(const std::map<std::string, std::vector<std::string>>& expected,
                         const std::map<std::string, std::vector<std::string>>& actual,
                         size_t limit = 10);

// Latin-1 to UTF-8, as texts travel to the server.
std::string Latin1ToUtf8(const std::string& text);
