#pragma once

// The station simulator's engine: the project model, the runtime state and the answers to
// every call of the runtime client contract, with no sockets. The wincc-sim server and the
// in-process test backend both drive it. It is thread safe. Notification callbacks are
// called in order while the engine holds its lock: they must only queue the notification
// (and never call back into the engine).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/odk/odkrecords.h"

namespace wsim {

using SimClass = OdkClassDef;
using SimMessage = OdkMessageDef;

struct SimProject {
    std::vector<SimClass> classes;
    std::vector<SimMessage> messages;
    // The messages carry priorities (project flag kOdkProjectMsgPriority); the project file
    // switches them off with "priorities off".
    bool msgPriority = true;

    const SimMessage* FindMessage(uint32_t number) const;
};

// Reads a project file (format in docs/wincc-sim.md). False with *error naming the line.
bool ParseProject(std::string_view text, SimProject* project, std::string* error);
// The largest project file read: about twenty times a generated project of 100,000
// messages, and more than 100,000 messages with every text at its longest. A bigger file (or
// a device or pipe that never ends) would only fill the memory.
constexpr uint64_t kMaxProjectFileBytes = 256u << 20;
// Reads a project file: a regular file (a symbolic link is followed) of at most
// kMaxProjectFileBytes. False with *error naming the file and why.
bool LoadProjectFile(const std::string& path, SimProject* project, std::string* error);
std::string FormatProject(const SimProject& project);
bool WriteProjectFile(const std::string& path, const SimProject& project, std::string* error);
// A plausible project of n messages (numbers 1..n) in a few classes.
SimProject GenerateProject(uint32_t messages);

// The outcome of one call: the call's return value, the first error code and its text.
struct SimResult {
    int ret = 1;
    uint32_t error1 = 0;
    std::string text;
    bool Ok() const { return ret != 0 && error1 == 0; }
};

// The calls whose failure can be injected, by their contract names.
enum class SimCall {
    kDMIsConnected,
    kDMConnect,
    kDMDisconnect,
    kDMGetRuntimeProject,
    kDMReadTags,
    kMSCSOpenProject,
    kMSCSCloseProject,
    kMSCSEnumClass,
    kMSCSEnumMessage,
    kMSRTStartMsgService,
    kMSRTStartMsgServiceMC,
    kMSRTStopMsgService,
    kMSRTResetMsg,
    kDMGetRuntimeInfo,
    kMSCSGetProjectFlags,
};
std::optional<SimCall> SimCallFromName(std::string_view name);
const char* SimCallName(SimCall call);
std::vector<std::string> SimCallNames();

// An injected failure: the call fails (returns FALSE) with this first error code. withId:
// a message-service start still hands out a service id along with the error.
struct SimFailure {
    uint32_t code = 0;
    bool once = false;
    bool withId = false;
};

// The redundancy tag's value: an integer, or a text (which need not hold a number).
struct SimTagValue {
    bool isText = false;
    int32_t number = 0;
    std::string text;  // UTF-8
};

// One acknowledgement asked for with MSRTResetMsg.
struct SimAck {
    uint32_t number = 0;
    uint32_t serviceId = 0;
    uint32_t error1 = 0;  // 0: accepted
};

// (notification code, items of 450 bytes back to back, item count)
using SimServiceNotify =
    std::function<void(uint32_t code, const std::string& items, uint32_t count)>;
// (notification class, code, data, item count)
using SimDmNotify =
    std::function<void(uint32_t cls, uint32_t code, const std::string& data, uint32_t count)>;

// "wincc-sim VERSION" with this build's version: the version text a new engine answers.
std::string DefaultVersionText();

class Engine {
public:
    static constexpr const char* kRedundancyTag = "@RedundantServerState";
    static constexpr size_t kDefaultChunk = 500;
    // Longest version text, in characters.
    static constexpr size_t kVersionTextMax = 127;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Control --------------------------------------------------------------------------
    // Runs a project: path is what the runtime project query answers (a project file path,
    // a Windows or network path such as \\SRV1\Projekte\Linie1.MCP). Message states start
    // at 0. A project already running is stopped first (without notifications).
    void Run(const SimProject& project, const std::string& path);
    bool RunFile(const std::string& file, const std::string& asPath, std::string* error);
    // Configures a project without running it, so that it can be opened by its path.
    void SetProject(const SimProject& project, const std::string& path);
    // Deactivates the running project: every data-manager connection gets code 0x17, then
    // every message service ends.
    void Stop();
    bool Running() const;
    std::string ProjectPath() const;

    // Message states, each delivered to every running service as one MSGADD (state 1) or
    // MSGMODIFY (any other state) notification with one item.
    void Raise(uint32_t number) { SetState(number, 1); }
    void Acknowledge(uint32_t number, uint32_t state = 3) { SetState(number, state); }
    void Clear(uint32_t number) { SetState(number, 2); }
    void SetState(uint32_t number, uint32_t state);
    // SetState for a message of the running project only: false and *error when no project
    // runs or the project has no message of that number.
    bool SetMessageState(uint32_t number, uint32_t state, std::string* error);
    uint32_t State(uint32_t number) const;
    // Any notification code with any (state, number) items; no items sends a null array.
    void Notify(uint32_t code, const std::vector<std::pair<uint32_t, uint32_t>>& items);
    // Raw items (count * 450 bytes) as given.
    void NotifyRaw(uint32_t code, const std::string& items, uint32_t count);
    // A data-manager notification (0x17: project deactivation) to every connection.
    void DmNotify(uint32_t code, uint32_t cls = 0);
    // n notifications alternating come and go: of message `number`, or round robin over the
    // running project's messages when number is 0.
    void Storm(uint32_t n, uint32_t number = 0);

    void SetRedundancy(const SimTagValue& value);
    void SetRedundancy(int32_t value) { SetRedundancy(SimTagValue{false, value, {}}); }
    void SetRedundancyText(const std::string& text) { SetRedundancy(SimTagValue{true, 0, text}); }

    // The runtime's version text that data-manager ordinal 24 answers; "wincc-sim VERSION"
    // by default. False and *error when it is not UTF-8 or longer than kVersionTextMax.
    bool SetVersionText(const std::string& text, std::string* error);
    std::string VersionText() const;

    void InjectFailure(SimCall call, const SimFailure& failure);
    void ClearFailure(SimCall call);
    void ClearFailures();

    std::vector<SimAck> Journal() const;
    void ClearJournal();
    // Also appends every acknowledgement as one line to this file (empty: none). False and
    // *error when the file cannot be opened for appending; the journal file is then not
    // changed.
    bool SetJournalFile(const std::string& path, std::string* error);
    // Records per enumeration chunk.
    void SetChunkSize(size_t records);

    // ---- Clients --------------------------------------------------------------------------
    // Every connected client has an id; detaching drops its connection, services, handles.
    uint32_t Attach();
    void Detach(uint32_t client);

    // ---- The calls of the contract, for one client ------------------------------------------
    SimResult DmIsConnected(uint32_t client);
    SimResult DmConnect(uint32_t client, const std::string& clientName, SimDmNotify notify);
    SimResult DmDisconnect(uint32_t client);
    SimResult DmRuntimeProject(uint32_t client, std::string* path);
    SimResult DmReadTag(uint32_t client, uint32_t keyType, const std::string& name,
                        SimTagValue* value);
    // The version text and the running project's flags (0 while none runs); needs no
    // data-manager connection.
    SimResult DmRuntimeInfo(uint32_t client, std::string* version, uint32_t* flags);
    SimResult OpenProject(uint32_t client, const std::string& file, uint32_t* handle);
    // The flags of the project an open handle holds.
    SimResult GetProjectFlags(uint32_t client, uint32_t handle, uint32_t* flags);
    SimResult CloseProject(uint32_t client, uint32_t handle);
    // Chunks of records, called on the calling thread without the engine's lock.
    SimResult EnumClasses(uint32_t client, uint32_t handle,
                          const std::function<void(const SimClass* records, size_t count)>& chunk);
    SimResult EnumMessages(
        uint32_t client, uint32_t handle,
        const std::function<void(const SimMessage* records, size_t count)>& chunk);
    // server empty: the plain start; otherwise the start with a server name.
    SimResult StartMsgService(uint32_t client, const std::string& server, SimServiceNotify notify,
                              uint32_t* serviceId);
    SimResult StopMsgService(uint32_t client, uint32_t serviceId);
    SimResult ResetMsg(uint32_t client, uint32_t serviceId, uint32_t number);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace wsim
