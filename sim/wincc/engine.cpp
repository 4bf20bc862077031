/*
 * Simulates a station in memory: one project with its message states, the clients attached to it,
 * and the services and project handles they own. The control side runs or stops a project, sets
 * states and injects failures; clients go through Attach and then use the calls that return a
 * SimResult. Such a call first looks for an injected failure, then checks its client, handle or
 * service. All shared state sits in Impl behind one mutex. Notification callbacks run while that
 * mutex is held, so they must not call back into the engine; the enumeration callbacks run without
 * it.
 */
#include "sim/wincc/engine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/odk/odkbackend.h"
#include "platform/text/hex.h"
#include "platform/text/latin1.h"

namespace wsim {

// Searches in file order and returns the first match if a number occurs twice. The pointer leads
// into this project's own vector, so it is valid only as long as the project is.
const SimMessage* SimProject::FindMessage(uint32_t number) const {
    for (const SimMessage& message : messages) {
        if (message.number == number) return &message;
    }
    return nullptr;
}

namespace {

// The position of a name is the value of its SimCall, and both lookups below cast between the two.
// A new call must stand at the same place here and in the enum.
constexpr const char* kCallNames[] = {
    "DMIsConnected",   "DMConnect",           "DMDisconnect",          "DMGetRuntimeProject",
    "DMReadTags",      "MSCSOpenProject",     "MSCSCloseProject",      "MSCSEnumClass",
    "MSCSEnumMessage", "MSRTStartMsgService", "MSRTStartMsgServiceMC", "MSRTStopMsgService",
    "MSRTResetMsg",    "DMGetRuntimeInfo",    "MSCSGetProjectFlags",
};
constexpr size_t kCallCount = sizeof(kCallNames) / sizeof(kCallNames[0]);
// Compares counts only: 15 names need a last value of 14. Two swapped names would still pass, so
// the order has to be kept by hand.
static_assert(kCallCount == static_cast<size_t>(SimCall::kMSCSGetProjectFlags) + 1);

// Serves both DmRuntimeInfo and GetProjectFlags, so the running project and an opened one report
// their flags alike.
uint32_t ProjectFlags(const SimProject& project) {
    return project.msgPriority ? kOdkProjectMsgPriority : 0;
}

// The leading 0 is the return value of a failed call; the error code travels beside it.
SimResult Fail(uint32_t code, const std::string& text) {
    return SimResult{0, code, text};
}

}  // namespace

std::string DefaultVersionText() {
    return std::string("wincc-sim ") + MORLEC_VERSION;
}

// The spelling must match exactly, including case. An unknown name gives nullopt, which the `fail`
// command reports to its user.
std::optional<SimCall> SimCallFromName(std::string_view name) {
    for (size_t i = 0; i < kCallCount; ++i) {
        if (name == kCallNames[i]) return static_cast<SimCall>(i);
    }
    return std::nullopt;
}

// Indexes without a range check, so the value must be a real SimCall.
const char* SimCallName(SimCall call) {
    return kCallNames[static_cast<size_t>(call)];
}

std::vector<std::string> SimCallNames() {
    return {std::begin(kCallNames), std::end(kCallNames)};
}

// The state of the station, guarded by m_mutex. Services and handles refer to their client by id
// instead of by pointer, so Detach has to remove them together with the client. The helpers do not
// lock: their callers hold the mutex already.
struct Engine::Impl {
    struct Client {
        // False after Attach: a client may exist, and even own services and handles, without a
        // data-manager connection.
        bool dmConnected = false;
        SimDmNotify dmNotify;
    };
    struct Service {
        uint32_t client = 0;
        SimServiceNotify notify;
    };
    struct Handle {
        uint32_t client = 0;
        // Shares the project as it was when opened, so a handle keeps showing the old content
        // after another project is run.
        std::shared_ptr<const SimProject> project;
    };

    mutable std::mutex m_mutex;
    // Starts as an empty project and is replaced but never reset, so the code below uses it
    // without a null check.
    std::shared_ptr<const SimProject> project = std::make_shared<SimProject>();
    // Outlives a stop, which lets OpenProject still find the project in memory.
    std::string projectPath;
    bool running = false;
    // The last state sent for each message number; a number without an entry counts as state 0.
    std::map<uint32_t, uint32_t> states;
    std::map<uint32_t, Client> clients;
    std::map<uint32_t, Service> services;
    std::map<uint32_t, Handle> handles;
    // Holds at most one failure for each call.
    std::map<SimCall, SimFailure> failures;
    SimTagValue redundancy;
    std::string versionText = DefaultVersionText();
    // Grows until ClearJournal; stopping or changing the project leaves it alone.
    std::vector<SimAck> journal;
    std::string journalFile;
    size_t chunk = kDefaultChunk;
    // The ids begin at 1, because 0 is what OpenProject and StartMsgService hand out when they
    // fail.
    uint32_t nextClient = 1;
    uint32_t nextService = 1;
    uint32_t nextHandle = 1;

    // An injected failure of this call, used up when it was meant once. Lock held.
    std::optional<SimFailure> TakeFailure(SimCall call) {
        auto it = failures.find(call);
        if (it == failures.end()) return std::nullopt;
        // Copied before the erase, which would leave the iterator dangling.
        SimFailure failure = it->second;
        if (failure.once) failures.erase(it);
        return failure;
    }

    static SimResult Injected(SimCall call, const SimFailure& failure) {
        return Fail(failure.code, std::string("injected failure of ") + SimCallName(call));
    }

    // Delivers one notification to every running service. Lock held.
    void Deliver(uint32_t code, const std::string& items, uint32_t count) {
        // Goes through the services by ascending id, so the one started first hears first. The
        // callback runs under m_mutex, which is not recursive: a call back into the engine would
        // block on its own lock.
        for (auto& [id, service] : services) {
            if (service.notify) service.notify(code, items, count);
        }
    }

    // Records the state and then tells the services. State 1 goes out as an add, every other one
    // as a modification, so state 2 (gone) is not sent as a deletion. Lock held.
    void DeliverState(uint32_t number, uint32_t state) {
        states[number] = state;
        std::string item(kOdkNotifyItemSize, '\0');
        OdkBuildNotifyItem(state, number, reinterpret_cast<unsigned char*>(item.data()));
        Deliver(state == 1 ? kOdkNotifyMsgAdd : kOdkNotifyMsgModify, item, 1);
    }

    // Ends the running project. With notify, connected clients first get the deactivation code;
    // services are dropped without a word of their own. Clients, handles, the project and its path
    // stay, while the states are cleared so that the next project starts from 0. Lock held.
    void StopLocked(bool notify) {
        if (notify) {
            for (auto& [id, client] : clients) {
                if (client.dmConnected && client.dmNotify) {
                    client.dmNotify(0, kOdkDmNotifyDeactivate, std::string(), 0);
                }
            }
        }
        services.clear();
        running = false;
        states.clear();
    }

    // Gives null both for an unknown id and for a client that is attached but not connected. Lock
    // held, also while the pointer is used.
    Client* ConnectedClient(uint32_t id) {
        auto it = clients.find(id);
        return it != clients.end() && it->second.dmConnected ? &it->second : nullptr;
    }
};

Engine::Engine() : m_impl(std::make_unique<Impl>()) {}
Engine::~Engine() = default;

// Takes its own copy of the project. Replacing a running one drops all message services without a
// deactivation notice, so clients have to start their services again.
void Engine::Run(const SimProject& project, const std::string& path) {
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->StopLocked(false);
    m_impl->project = std::make_shared<const SimProject>(project);
    m_impl->projectPath = path;
    m_impl->running = true;
}

// Loads the file before it takes the lock or stops anything, so a file that fails to load leaves
// the current project running.
bool Engine::RunFile(const std::string& file, const std::string& asPath, std::string* error) {
    SimProject project;
    if (!LoadProjectFile(file, &project, error)) return false;
    Run(project, asPath.empty() ? file : asPath);
    return true;
}

// Like Run, but leaves the station stopped: OpenProject can serve the project from memory, while
// StartMsgService still refuses because no project runs.
void Engine::SetProject(const SimProject& project, const std::string& path) {
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->StopLocked(false);
    m_impl->project = std::make_shared<const SimProject>(project);
    m_impl->projectPath = path;
}

void Engine::Stop() {
    std::lock_guard lock(m_impl->m_mutex);
    // The check keeps a second stop from sending the deactivation again.
    if (m_impl->running) m_impl->StopLocked(true);
}

bool Engine::Running() const {
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->running;
}

std::string Engine::ProjectPath() const {
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->projectPath;
}

// Checks neither the project nor the number. While stopped there are no services to tell, so the
// state is merely recorded, until the next Run clears it.
void Engine::SetState(uint32_t number, uint32_t state) {
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->DeliverState(number, state);
}

// Checks and delivers under one lock, so the project cannot be stopped or replaced between finding
// the message and sending its state.
bool Engine::SetMessageState(uint32_t number, uint32_t state, std::string* error) {
    std::lock_guard lock(m_impl->m_mutex);
    if (!m_impl->running) {
        *error = "no project runs";
        return false;
    }
    if (!m_impl->project->FindMessage(number)) {
        *error = "message " + std::to_string(number) + " is not in the running project " +
                 m_impl->projectPath;
        return false;
    }
    m_impl->DeliverState(number, state);
    return true;
}

uint32_t Engine::State(uint32_t number) const {
    std::lock_guard lock(m_impl->m_mutex);
    auto it = m_impl->states.find(number);
    return it == m_impl->states.end() ? 0 : it->second;
}

// Packs the items back to back as records of fixed size, item i starting at i *
// kOdkNotifyItemSize. The lock is left to NotifyRaw, since taking it here too would lock the mutex
// twice.
void Engine::Notify(uint32_t code, const std::vector<std::pair<uint32_t, uint32_t>>& items) {
    std::string data(items.size() * kOdkNotifyItemSize, '\0');
    for (size_t i = 0; i < items.size(); ++i) {
        OdkBuildNotifyItem(items[i].first, items[i].second,
                           reinterpret_cast<unsigned char*>(data.data()) + i * kOdkNotifyItemSize);
    }
    NotifyRaw(code, data, static_cast<uint32_t>(items.size()));
}

// Passes bytes and count on as given. They are not compared with each other, and the recorded
// states do not change.
void Engine::NotifyRaw(uint32_t code, const std::string& items, uint32_t count) {
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->Deliver(code, items, count);
}

// Works without a running project as well; clients that are not connected or gave no callback are
// skipped.
void Engine::DmNotify(uint32_t code, uint32_t cls) {
    std::lock_guard lock(m_impl->m_mutex);
    for (auto& [id, client] : m_impl->clients) {
        if (client.dmConnected && client.dmNotify) client.dmNotify(cls, code, std::string(), 0);
    }
}

// Sends n notifications, each turning its message from state 1 to 2 and from anything else to 1.
// With messages 7 and 9, no states yet, n = 4 and number = 0, it sends 7 come, 9 come, 7 goes, 9
// goes. The lock is held throughout, so other calls wait until the storm is over.
void Engine::Storm(uint32_t n, uint32_t number) {
    std::lock_guard lock(m_impl->m_mutex);
    const auto& messages = m_impl->project->messages;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t target = number;
        // An empty project falls back to message 1, which also avoids a division by zero in the
        // modulo.
        if (target == 0) target = messages.empty() ? 1 : messages[i % messages.size()].number;
        auto it = m_impl->states.find(target);
        const uint32_t next = (it != m_impl->states.end() && it->second == 1) ? 2 : 1;
        m_impl->DeliverState(target, next);
    }
}

void Engine::SetRedundancy(const SimTagValue& value) {
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->redundancy = value;
}

// The limit counts characters, not bytes, so a text with umlauts may take more bytes than
// kVersionTextMax. A refused text leaves the old one in place.
bool Engine::SetVersionText(const std::string& text, std::string* error) {
    size_t chars = 0;
    if (!TextUtf8Length(text, &chars)) {
        *error = "version text is not valid UTF-8";
        return false;
    }
    if (chars > kVersionTextMax) {
        *error = "version text is longer than " + std::to_string(kVersionTextMax) + " characters";
        return false;
    }
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->versionText = text;
    return true;
}

std::string Engine::VersionText() const {
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->versionText;
}

void Engine::InjectFailure(SimCall call, const SimFailure& failure) {
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->failures[call] = failure;
}

void Engine::ClearFailure(SimCall call) {
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->failures.erase(call);
}

void Engine::ClearFailures() {
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->failures.clear();
}

// Returns a copy, so the caller can read it while new acknowledgements come in.
std::vector<SimAck> Engine::Journal() const {
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->journal;
}

void Engine::ClearJournal() {
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->journal.clear();
}

bool Engine::SetJournalFile(const std::string& path, std::string* error) {
    // Opened once here, so that a file that cannot be written is known before the first
    // acknowledgement would be lost.
    if (!path.empty()) {
        // Append mode creates a missing file and keeps what an existing one holds.
        std::FILE* file = std::fopen(path.c_str(), "a");
        if (!file) {
            *error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        std::fclose(file);
    }
    // Reached only when the file could be opened or the path is empty; an empty path turns the
    // file off. After an error the former path stays in use.
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->journalFile = path;
    return true;
}

void Engine::SetChunkSize(size_t records) {
    std::lock_guard lock(m_impl->m_mutex);
    // A size of 0 would keep the enumeration loops from ever advancing, so it becomes 1.
    m_impl->chunk = records ? records : 1;
}

uint32_t Engine::Attach() {
    std::lock_guard lock(m_impl->m_mutex);
    const uint32_t id = m_impl->nextClient++;
    // The access alone creates the entry, with no data-manager connection yet.
    m_impl->clients[id];
    return id;
}

// Removes the client with all it owns. Notifications are sent under the same lock, so once this
// returns none of the client's callbacks is called any more.
void Engine::Detach(uint32_t client) {
    std::lock_guard lock(m_impl->m_mutex);
    m_impl->clients.erase(client);
    std::erase_if(m_impl->services,
                  [client](const auto& entry) { return entry.second.client == client; });
    std::erase_if(m_impl->handles,
                  [client](const auto& entry) { return entry.second.client == client; });
}

SimResult Engine::DmIsConnected(uint32_t client) {
    std::lock_guard lock(m_impl->m_mutex);
    if (auto failure = m_impl->TakeFailure(SimCall::kDMIsConnected))
        return Impl::Injected(SimCall::kDMIsConnected, *failure);
    // Not being connected is an answer here, not an error: the call returns 0 with error code 0.
    if (!m_impl->ConnectedClient(client)) return Fail(0, "");
    return {};
}

// Needs an attached client and a name that is not empty; the name is checked but not stored.
// Connecting again simply replaces the callback.
SimResult Engine::DmConnect(uint32_t client, const std::string& clientName, SimDmNotify notify) {
    std::lock_guard lock(m_impl->m_mutex);
    if (auto failure = m_impl->TakeFailure(SimCall::kDMConnect))
        return Impl::Injected(SimCall::kDMConnect, *failure);
    auto it = m_impl->clients.find(client);
    if (it == m_impl->clients.end()) return Fail(kOdkErrNotConnected, "unknown client");
    if (clientName.empty()) return Fail(kOdkErrBadArgument, "DMConnect: no client name");
    it->second.dmConnected = true;
    it->second.dmNotify = std::move(notify);
    return {};
}

// Ends only the data-manager connection. The client stays attached, and its services and handles
// go on working.
SimResult Engine::DmDisconnect(uint32_t client) {
    std::lock_guard lock(m_impl->m_mutex);
    if (auto failure = m_impl->TakeFailure(SimCall::kDMDisconnect))
        return Impl::Injected(SimCall::kDMDisconnect, *failure);
    Impl::Client* connected = m_impl->ConnectedClient(client);
    if (!connected) return Fail(kOdkErrNotConnected, "not connected to the data manager");
    connected->dmConnected = false;
    connected->dmNotify = nullptr;
    return {};
}

SimResult Engine::DmRuntimeProject(uint32_t client, std::string* path) {
    std::lock_guard lock(m_impl->m_mutex);
    if (auto failure = m_impl->TakeFailure(SimCall::kDMGetRuntimeProject))
        return Impl::Injected(SimCall::kDMGetRuntimeProject, *failure);
    if (!m_impl->ConnectedClient(client))
        return Fail(kOdkErrNotConnected, "not connected to the data manager");
    if (!m_impl->running) {
        path->clear();
        // Returns 1 together with an error code, so a caller has to look at the code, or at the
        // empty path, to see that nothing runs.
        return SimResult{1, kOdkErrNoProjectRuns, "no project runs"};
    }
    *path = m_impl->projectPath;
    return {};
}

SimResult Engine::DmReadTag(uint32_t client, uint32_t keyType, const std::string& name,
                            SimTagValue* value) {
    std::lock_guard lock(m_impl->m_mutex);
    if (auto failure = m_impl->TakeFailure(SimCall::kDMReadTags))
        return Impl::Injected(SimCall::kDMReadTags, *failure);
    if (!m_impl->ConnectedClient(client))
        return Fail(kOdkErrNotConnected, "not connected to the data manager");
    // One key type and one tag are known. On each refusal *value keeps what the caller had in it.
    if (keyType != kOdkVarKeyByName) return Fail(kOdkErrBadArgument, "unsupported key type");
    if (name != kRedundancyTag) return Fail(kOdkErrUnknownTag, "unknown tag " + name);
    *value = m_impl->redundancy;
    return {};
}

SimResult Engine::DmRuntimeInfo(uint32_t client, std::string* version, uint32_t* flags) {
    // Both outputs are reset before any check, so a failed call leaves no old values behind.
    version->clear();
    *flags = 0;
    std::lock_guard lock(m_impl->m_mutex);
    if (auto failure = m_impl->TakeFailure(SimCall::kDMGetRuntimeInfo))
        return Impl::Injected(SimCall::kDMGetRuntimeInfo, *failure);
    // Like the message service, the query needs only the client, not a data-manager
    // connection: a link that restarts its service has dropped that connection just before.
    if (m_impl->clients.find(client) == m_impl->clients.end())
        return Fail(kOdkErrNotConnected, "unknown client");
    *version = m_impl->versionText;
    // A stopped station still reports its version, but with flags of 0.
    if (m_impl->running) *flags = ProjectFlags(*m_impl->project);
    return {};
}

// Works in three steps: look for the project in memory under the lock, read the disk without it,
// then lock again to add the handle. A slow file therefore does not hold up the other clients.
SimResult Engine::OpenProject(uint32_t client, const std::string& file, uint32_t* handle) {
    *handle = 0;
    std::shared_ptr<const SimProject> project;
    {
        std::lock_guard lock(m_impl->m_mutex);
        if (auto failure = m_impl->TakeFailure(SimCall::kMSCSOpenProject))
            return Impl::Injected(SimCall::kMSCSOpenProject, *failure);
        if (m_impl->clients.find(client) == m_impl->clients.end())
            return Fail(kOdkErrNotConnected, "unknown client");
        // Compares the text of the paths exactly. This must come before the disk is tried, because
        // a path set with --as need not exist there.
        if (file == m_impl->projectPath && !file.empty()) project = m_impl->project;
    }
    if (!project) {
        // A project file the station does not run is read from disk.
        auto loaded = std::make_shared<SimProject>();
        std::string error;
        if (file.empty() || !LoadProjectFile(file, loaded.get(), &error))
            return Fail(kOdkErrNoFile,
                        "cannot open project " + file + (error.empty() ? "" : ": " + error));
        project = std::move(loaded);
    }
    std::lock_guard lock(m_impl->m_mutex);
    const uint32_t id = m_impl->nextHandle++;
    m_impl->handles[id] = Impl::Handle{client, std::move(project)};
    *handle = id;
    return {};
}

SimResult Engine::CloseProject(uint32_t client, uint32_t handle) {
    std::lock_guard lock(m_impl->m_mutex);
    if (auto failure = m_impl->TakeFailure(SimCall::kMSCSCloseProject))
        return Impl::Injected(SimCall::kMSCSCloseProject, *failure);
    auto it = m_impl->handles.find(handle);
    // A handle of another client is reported just like one that does not exist.
    if (it == m_impl->handles.end() || it->second.client != client)
        return Fail(kOdkErrBadHandle, "unknown project handle " + TextHex(handle));
    m_impl->handles.erase(it);
    return {};
}

SimResult Engine::GetProjectFlags(uint32_t client, uint32_t handle, uint32_t* flags) {
    *flags = 0;
    std::lock_guard lock(m_impl->m_mutex);
    if (auto failure = m_impl->TakeFailure(SimCall::kMSCSGetProjectFlags))
        return Impl::Injected(SimCall::kMSCSGetProjectFlags, *failure);
    auto it = m_impl->handles.find(handle);
    if (it == m_impl->handles.end() || it->second.client != client)
        return Fail(kOdkErrBadHandle, "unknown project handle " + TextHex(handle));
    *flags = ProjectFlags(*it->second.project);
    return {};
}

// Takes the project and the chunk size under the lock and calls back without it. The shared
// pointer keeps the classes alive even if the project is replaced or the handle closed meanwhile,
// and the callback may use the engine.
SimResult Engine::EnumClasses(uint32_t client, uint32_t handle,
                              const std::function<void(const SimClass*, size_t)>& chunk) {
    std::shared_ptr<const SimProject> project;
    size_t size = 0;
    {
        std::lock_guard lock(m_impl->m_mutex);
        if (auto failure = m_impl->TakeFailure(SimCall::kMSCSEnumClass))
            return Impl::Injected(SimCall::kMSCSEnumClass, *failure);
        auto it = m_impl->handles.find(handle);
        if (it == m_impl->handles.end() || it->second.client != client)
            return Fail(kOdkErrBadHandle, "unknown project handle " + TextHex(handle));
        project = it->second.project;
        size = m_impl->chunk;
    }
    const auto& classes = project->classes;
    // Five classes with a size of 2 arrive as 2, 2 and 1. An empty list succeeds without a single
    // callback.
    for (size_t at = 0; at < classes.size(); at += size)
        chunk(classes.data() + at, std::min(size, classes.size() - at));
    return {};
}

// Follows the same pattern as EnumClasses; a chunk size changed during the enumeration takes
// effect with the next one.
SimResult Engine::EnumMessages(uint32_t client, uint32_t handle,
                               const std::function<void(const SimMessage*, size_t)>& chunk) {
    std::shared_ptr<const SimProject> project;
    size_t size = 0;
    {
        std::lock_guard lock(m_impl->m_mutex);
        if (auto failure = m_impl->TakeFailure(SimCall::kMSCSEnumMessage))
            return Impl::Injected(SimCall::kMSCSEnumMessage, *failure);
        auto it = m_impl->handles.find(handle);
        if (it == m_impl->handles.end() || it->second.client != client)
            return Fail(kOdkErrBadHandle, "unknown project handle " + TextHex(handle));
        project = it->second.project;
        size = m_impl->chunk;
    }
    const auto& messages = project->messages;
    for (size_t at = 0; at < messages.size(); at += size)
        chunk(messages.data() + at, std::min(size, messages.size() - at));
    return {};
}

SimResult Engine::StartMsgService(uint32_t client, const std::string& server,
                                  SimServiceNotify notify, uint32_t* serviceId) {
    *serviceId = 0;
    std::lock_guard lock(m_impl->m_mutex);
    // The server name only selects which of the two calls an injected failure applies to; the
    // service itself is the same.
    const SimCall call =
        server.empty() ? SimCall::kMSRTStartMsgService : SimCall::kMSRTStartMsgServiceMC;
    auto failure = m_impl->TakeFailure(call);
    // A failure with withId is held back until the service exists, so that the caller gets an
    // error and a valid service id together.
    if (failure && !failure->withId) return Impl::Injected(call, *failure);
    if (m_impl->clients.find(client) == m_impl->clients.end())
        return Fail(kOdkErrNotConnected, "unknown client");
    if (!m_impl->running) return Fail(kOdkErrNotRunning, "no project runs");
    const uint32_t id = m_impl->nextService++;
    m_impl->services[id] = Impl::Service{client, std::move(notify)};
    *serviceId = id;
    if (failure) return Impl::Injected(call, *failure);
    return {};
}

SimResult Engine::StopMsgService(uint32_t client, uint32_t serviceId) {
    std::lock_guard lock(m_impl->m_mutex);
    if (auto failure = m_impl->TakeFailure(SimCall::kMSRTStopMsgService))
        return Impl::Injected(SimCall::kMSRTStopMsgService, *failure);
    auto it = m_impl->services.find(serviceId);
    // Stopping the project has already removed its services, so a later stop of such an id ends
    // here.
    if (it == m_impl->services.end() || it->second.client != client)
        return Fail(kOdkErrBadService, "unknown message service " + TextHex(serviceId));
    m_impl->services.erase(it);
    return {};
}

// Checks the request, writes it to the journal and only then sends the new state. Refused and
// injected failures are journalled too, with their error code.
SimResult Engine::ResetMsg(uint32_t client, uint32_t serviceId, uint32_t number) {
    std::lock_guard lock(m_impl->m_mutex);
    SimResult result;
    if (auto failure = m_impl->TakeFailure(SimCall::kMSRTResetMsg)) {
        result = Impl::Injected(SimCall::kMSRTResetMsg, *failure);
    } else {
        auto it = m_impl->services.find(serviceId);
        if (it == m_impl->services.end() || it->second.client != client)
            result = Fail(kOdkErrBadService, "unknown message service " + TextHex(serviceId));
        else if (!m_impl->project->FindMessage(number))
            result =
                Fail(kOdkErrUnknownMsg, "message " + std::to_string(number) + " is not configured");
    }
    m_impl->journal.push_back(SimAck{number, serviceId, result.error1});
    if (!m_impl->journalFile.empty()) {
        // Opened anew for each line and closed at the end of the block, so the line is written
        // before the services hear of the acknowledgement.
        std::ofstream out(m_impl->journalFile, std::ios::app);
        out << "ack " << number << " service " << serviceId << ' '
            << (result.error1 ? "failed " + TextHex(result.error1) : std::string("ok")) << '\n';
    }
    // State 3 goes to all services, not just to the one that asked.
    if (result.error1 == 0) m_impl->DeliverState(number, 3);
    return result;
}

}  // namespace wsim
