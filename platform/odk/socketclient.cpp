#include "platform/odk/socketclient.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/odk/callbackqueue.h"
#include "platform/odk/odkwire.h"
#include "platform/text/latin1.h"
#include "platform/trace/devtrace.h"

namespace {

// How long a call waits for the next frame of its answer before it gives up.
constexpr auto kAnswerTimeout = std::chrono::seconds(30);
// The calls of the window's supervision tick and of the program's end wait less: a runtime
// that hangs (stopped, or stuck) must not hold the window or the end. Such a call that goes
// unanswered leaves the connection as it is, as a late answer still comes for it, and the
// short calls after it give up at once for kQuietPause, until any frame of the runtime
// arrives: a tick against a hung runtime takes one short wait, not one for each call.
constexpr auto kShortAnswerTimeout = std::chrono::milliseconds(1500);
constexpr auto kQuietPause = std::chrono::milliseconds(1000);

static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
// How often a waiting call looks whether it was abandoned.
constexpr auto kAbandonCheck = std::chrono::milliseconds(100);

bool IsShortCall(OdkWireKind kind) {
    switch (kind) {
        case OdkWireKind::kDmIsConnected:
        case OdkWireKind::kDmConnect:
        case OdkWireKind::kDmDisconnect:
        case OdkWireKind::kDmRuntimeProject:
        case OdkWireKind::kDmReadTags:
        case OdkWireKind::kDmRuntimeInfo:
        case OdkWireKind::kCloseProject:
        case OdkWireKind::kStopMsgService:
            return true;
        default:
            return false;
    }
}

// One request waiting for its answer: the reader thread hands it every frame with its
// sequence number (chunks, then the reply).
struct Pending {
    std::mutex m_mutex;
    std::condition_variable cv;
    std::deque<std::string> frames;
    // Set when the connection ends; frames queued before that are still served first.
    bool lost = false;
};

struct Connection {
    IpcSocket socket;
    pid_t peer = 0;  // the runtime's process, 0 when unknown
    std::mutex m_sendMutex;
    std::mutex m_mutex;  // pending and dead
    std::map<uint32_t, std::shared_ptr<Pending>> pending;
    bool dead = false;
    // Set before this process ends the connection itself, so its end is no loss to report.
    std::atomic<bool> closing{false};
    // Set by the reader when the connection ended without this process ending it, before the
    // reader ends: whoever joins the reader may read it.
    bool lost = false;
    // Made to the process that ended the connection before: that runtime dropped this client,
    // unless it is only dying and took the connection into its backlog. Whether it answers
    // tells; the reader alone reads and writes these after the start.
    bool sameRuntime = false;
    bool heard = false;
    std::thread reader;

    void MarkDead() {
        std::lock_guard lock(m_mutex);
        dead = true;
        for (auto& [seq, waiter] : pending) {
            std::lock_guard waiterLock(waiter->m_mutex);
            waiter->lost = true;
            waiter->cv.notify_all();
        }
    }
    bool IsDead() {
        std::lock_guard lock(m_mutex);
        return dead;
    }
};

struct Answer {
    int ret = 0;
    uint32_t error1 = 0;
    std::string text;
    std::string data;  // what follows the common fields
};

pid_t PeerProcess(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return 0;
    return cred.pid;
}

// A reply can carry a code or text along with a nonzero result, so the record is filled then too.
// A plain success leaves the record untouched, and the simulator's result is returned as it came.
BOOL Report(const Answer& answer, CMN_ERROR* pError) {
    if (answer.error1 != 0 || answer.ret == 0 || !answer.text.empty())
        OdkSetError(pError, answer.error1, answer.text);
    return answer.ret;
}

}  // namespace

struct OdkSocketClient::Impl {
    struct ServiceProc {
        MSG_SERVICE_NOTIFY_PROC proc = nullptr;
        void* user = nullptr;
    };

    std::string endpoint;
    std::mutex m_mutex;  // the connection and the sequence counter
    std::shared_ptr<Connection> connection;
    uint32_t nextSeq = 1;

    std::mutex m_callbackMutex;  // what the reader thread looks up
    DM_NOTIFY_PROC dmProc = nullptr;
    void* dmUser = nullptr;
    std::map<uint32_t, ServiceProc> services;  // by token
    std::map<uint32_t, uint32_t> tokenOfService;
    uint32_t nextToken = 1;

    OdkCallbackQueue queue;
    // Counted up when the program ends: every call waiting then gives up. Set once the
    // program ends: every later call waits as a short one, so the end's own calls still reach
    // a runtime that answers, and one that hangs holds the end for one short wait. Lock-free,
    // so a signal handler may change them.
    std::atomic<unsigned> abandonedGeneration{0};
    std::atomic<bool> ending{false};
    // How often the runtime dropped this client: it ended a connection and still ran at the
    // next one.
    std::atomic<uint64_t> runtimeDrops{0};
    // Notifications read and not yet offered to the queue: the reader hands them over
    // together, one lock for many, when it has read what had come or the batch is full. Only
    // the reader thread of the connection touches it, and a connection's reader is joined
    // before the next starts.
    std::vector<OdkCallbackQueue::Offered> batch;
    // ForgetCallbacks so far (guarded by m_callbackMutex), and their count when the batch's
    // first notification was read (the reader's own).
    uint64_t forgets = 0;
    uint64_t batchForgets = 0;

    explicit Impl(size_t boundBytes) : queue(boundBytes) {}

    // Frames received on any connection, and what a short call that went unanswered left.
    std::atomic<uint64_t> framesSeen{0};
    std::mutex m_quietMutex;
    std::chrono::steady_clock::time_point quietUntil{};  // guarded by m_quietMutex
    uint64_t framesAtTimeout = 0;                        // guarded by m_quietMutex

    // True while short calls give up at once: one went unanswered a moment ago and the
    // runtime has sent nothing since.
    bool Quiet() {
        std::lock_guard lock(m_quietMutex);
        return std::chrono::steady_clock::now() < quietUntil &&
               framesSeen.load() == framesAtTimeout;
    }
    void BeginQuiet() {
        std::lock_guard lock(m_quietMutex);
        quietUntil = std::chrono::steady_clock::now() + kQuietPause;
        framesAtTimeout = framesSeen.load();
    }

    ~Impl() {
        std::shared_ptr<Connection> last;
        {
            std::lock_guard lock(m_mutex);
            last = std::move(connection);
        }
        if (last) {
            last->closing = true;
            last->socket.Shutdown();
            if (last->reader.joinable()) last->reader.join();
        }
    }

    // The live connection, made anew when there is none or the simulator went away.
    std::shared_ptr<Connection> Connect(std::string* error) {
        std::lock_guard lock(m_mutex);
        if (connection && !connection->IsDead()) return connection;
        pid_t lostPeer = 0;
        if (connection) {
            connection->socket.Shutdown();
            if (connection->reader.joinable()) connection->reader.join();
            if (connection->lost) lostPeer = connection->peer;
            connection.reset();
        }
        std::string path = endpoint.empty() ? IpcEndpointPath("wincc-sim", error) : endpoint;
        if (path.empty()) return nullptr;
        IpcSocket socket = IpcConnect(path, error);
        if (!socket.IsValid()) return nullptr;
        const pid_t peer = PeerProcess(socket.Fd());
        {
            // A new simulator knows none of the earlier connections and services.
            std::lock_guard callbackLock(m_callbackMutex);
            dmProc = nullptr;
            dmUser = nullptr;
            services.clear();
            tokenOfService.clear();
        }
        auto fresh = std::make_shared<Connection>();
        fresh->socket = std::move(socket);
        fresh->peer = peer;
        fresh->sameRuntime = lostPeer != 0 && peer == lostPeer;
        fresh->reader = std::thread([this, raw = fresh.get()] { Read(*raw); });
        connection = fresh;
        return fresh;
    }

    void Read(Connection& conn) {
        // The socket reads ahead through a buffer of its own, so a storm of small
        // notifications costs one read for many frames.
        std::string frame;
        uint64_t notifications = 0;
        while (conn.socket.RecvFrame(frame)) {
            framesSeen.fetch_add(1);
            if (!conn.heard && conn.sameRuntime) {
                // The runtime that ended the last connection answers: it dropped this
                // client, as it drops one that leaves its notifications unread. Said
                // whatever the diagnostics switch says, as the changes of that time are lost.
                ++runtimeDrops;
                DevTrace(
                    "OdkSocketClient: wincc-sim (process %d) had dropped this client and takes "
                    "it back now; its notifications between the two connections are lost\n",
                    static_cast<int>(conn.peer));
            }
            conn.heard = true;
            OdkWireKind kind{};
            uint32_t seq = 0;
            if (!OdkWireHead(frame, &kind, &seq)) break;
            if (kind == OdkWireKind::kServiceNotify || kind == OdkWireKind::kDmNotify) {
                ++notifications;
                if (!Dispatch(kind, frame)) break;
                // What has come is handed over before the reader waits for more.
                if (conn.socket.BufferedBytes() == 0) Flush();
                continue;
            }
            // The notifications sent before an answer are queued before the caller has it.
            Flush();
            std::shared_ptr<Pending> waiter;
            {
                std::lock_guard lock(conn.m_mutex);
                auto it = conn.pending.find(seq);
                if (it != conn.pending.end()) waiter = it->second;
            }
            if (!waiter) continue;  // an answer nobody waits for any more
            std::lock_guard lock(waiter->m_mutex);
            waiter->frames.push_back(std::move(frame));
            waiter->cv.notify_all();
        }
        Flush();
        conn.MarkDead();
        if (conn.closing) return;
        // The runtime ended, or dropped this client: either way the changes until the link
        // connects again are lost, which is said whatever the diagnostics switch says.
        conn.lost = true;
        // A dying runtime that took the connection and never answered: the loss was said.
        if (conn.sameRuntime && !conn.heard) return;
        DevTrace(
            "OdkSocketClient: connection to wincc-sim (process %d) lost after %llu "
            "notifications; its notifications until the link connects again are lost\n",
            static_cast<int>(conn.peer), static_cast<unsigned long long>(notifications));
        ReportLostRuntime();
    }

    // The simulator went away without a word (killed, crashed): the data-manager client
    // hears what a runtime that ends tells it, that the project is deactivated, so its user
    // lets go of services a new simulator will not know.
    void ReportLostRuntime() {
        // Queued under the lock, so that a ForgetCallbacks of its user either comes first and
        // leaves nothing to call, or comes after and drops it from the queue.
        std::lock_guard lock(m_callbackMutex);
        DM_NOTIFY_PROC proc = dmProc;
        void* user = dmUser;
        if (!proc) return;
        queue.Post([proc, user] { proc(0, kOdkDmNotifyDeactivate, nullptr, 0, user); }, user);
    }

    // True when a callback of user is still registered. Caller holds m_callbackMutex.
    bool RegisteredLocked(const void* user) const {
        if (user == dmUser && dmProc) return true;
        for (const auto& [token, service] : services) {
            if (service.user == user) return true;
        }
        return false;
    }

    // How many notifications the reader hands to the queue together at most.
    static constexpr size_t kBatch = 256;

    // Hands the notifications read so far to the callback thread's queue. The reader never
    // waits for room: a runtime that is made to hold its notifications drops its client, so
    // holding back would only move the loss there and take the connection, the answers behind
    // the notifications and every change until the reconnect with it. A queue at its bound
    // drops the notification instead, and the connection, its answers and the changes after
    // the handlers caught up go on. Both the start and the end of such a run of drops are
    // said whatever the diagnostics switch says, as the changes dropped are lost.
    void Flush() {
        if (batch.empty()) return;
        OdkCallbackQueue::OfferResult result;
        {
            // A user forgotten since its notifications were read gets none of them: under the
            // lock a ForgetCallbacks either came first and they are left out here, or comes
            // after they are queued and drops them from the queue.
            std::lock_guard lock(m_callbackMutex);
            if (forgets != batchForgets) {
                std::erase_if(batch, [this](const OdkCallbackQueue::Offered& job) {
                    return !RegisteredLocked(job.owner);
                });
            }
            result = queue.Offer(batch);
        }
        if (result.runEnded > 0) {
            DevTrace(
                "OdkSocketClient: the handlers caught up; %llu notifications of wincc-sim were "
                "dropped\n",
                static_cast<unsigned long long>(result.runEnded));
        }
        if (result.runBegan) {
            const OdkCallbackBacklog backlog = queue.Backlog();
            DevTrace(
                "OdkSocketClient: %zu notifications (%zu bytes) wait for the handlers, the bound "
                "of %zu bytes is reached: notifications of wincc-sim are dropped until the "
                "handlers have worked the queue down to half of it\n",
                backlog.queued, backlog.queuedBytes, backlog.boundBytes);
        }
    }

    // Queues a notification (the whole frame, head included) for the callback thread; false
    // on a malformed frame. The job keeps the frame, so the items are not copied.
    bool Dispatch(OdkWireKind kind, std::string& frame) {
        constexpr size_t kHead = 8;
        OdkWireReader reader(std::string_view(frame).substr(kHead));
        if (kind == OdkWireKind::kServiceNotify) {
            uint32_t token = 0, code = 0, count = 0;
            if (!reader.U32(&token) || !reader.U32(&code) || !reader.U32(&count) ||
                reader.Remaining() / kOdkNotifyItemSize < count)
                return false;
            const size_t offset = frame.size() - reader.Remaining();
            ServiceProc target;
            {
                std::lock_guard lock(m_callbackMutex);
                auto it = services.find(token);
                if (it == services.end()) return true;
                target = it->second;
                if (batch.empty()) batchForgets = forgets;
            }
            if (!target.proc) return true;
            const size_t bytes = frame.size();
            batch.push_back(OdkCallbackQueue::Offered{
                [target, code, count, offset, frame = std::move(frame)] {
                    target.proc(code, count ? frame.data() + offset : nullptr, count, target.user);
                },
                target.user, bytes});
            if (batch.size() >= kBatch) Flush();
            return true;
        }
        uint32_t cls = 0, code = 0, count = 0;
        std::string data;
        if (!reader.U32(&cls) || !reader.U32(&code) || !reader.U32(&count) || !reader.Str(&data))
            return false;
        // The data manager's notifications are few and tell of the runtime's own state (a
        // deactivation): they are never dropped, and never overtake what came before them.
        Flush();
        // Queued under the lock, as in ReportLostRuntime.
        std::lock_guard lock(m_callbackMutex);
        DM_NOTIFY_PROC proc = dmProc;
        void* user = dmUser;
        if (!proc) return true;
        queue.Post(
            [proc, user, cls, code, count, data = std::move(data)] {
                proc(cls, code, data.empty() ? nullptr : data.data(), count, user);
            },
            user);
        return true;
    }

    // Sends one request and waits for its reply; frames of other kinds before the reply
    // (enumeration chunks) go to onChunk on this thread. False with *pError set when the
    // simulator cannot be reached or does not answer.
    bool Call(OdkWireKind kind, const std::string& body, Answer* answer, CMN_ERROR* pError,
              const std::function<void(OdkWireKind, std::string_view)>& onChunk = {}) {
        const unsigned generation = abandonedGeneration.load();
        const bool shortCall = IsShortCall(kind) || ending.load();
        if (shortCall && Quiet()) {
            OdkSetError(pError, kOdkErrNoAnswer, "wincc-sim did not answer in time");
            return false;
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string error;
            std::shared_ptr<Connection> conn = Connect(&error);
            if (!conn) {
                OdkSetError(pError, kOdkErrNoRuntime,
                            "no runtime: wincc-sim not reachable (" + error + ")");
                return false;
            }
            uint32_t seq;
            {
                std::lock_guard lock(m_mutex);
                seq = nextSeq++;
                if (nextSeq == 0) nextSeq = 1;
            }
            auto waiter = std::make_shared<Pending>();
            {
                std::lock_guard lock(conn->m_mutex);
                if (conn->dead) continue;
                conn->pending[seq] = waiter;
            }
            std::string frame = OdkWireWriter(kind, seq).Bytes(body).Take();
            bool sent;
            {
                std::lock_guard lock(conn->m_sendMutex);
                sent = conn->socket.SendFrame(frame);
            }
            if (!sent) {
                // The request never reached a simulator: a restarted one gets it again.
                Forget(*conn, seq);
                conn->socket.Shutdown();
                continue;
            }
            const bool ok = Await(*conn, shortCall, generation, *waiter, answer, pError, onChunk);
            Forget(*conn, seq);
            return ok;
        }
        OdkSetError(pError, kOdkErrNoRuntime, "no runtime: connection to wincc-sim lost");
        return false;
    }

    static void Forget(Connection& conn, uint32_t seq) {
        std::lock_guard lock(conn.m_mutex);
        conn.pending.erase(seq);
    }

    bool Await(Connection& conn, bool shortCall, unsigned generation, Pending& waiter,
               Answer* answer, CMN_ERROR* pError,
               const std::function<void(OdkWireKind, std::string_view)>& onChunk) {
        auto abandoned = [this, generation] { return abandonedGeneration.load() != generation; };
        for (;;) {
            std::string frame;
            {
                std::unique_lock lock(waiter.m_mutex);
                // Waits in short steps, so that a call abandoned meanwhile gives up soon.
                const auto deadline =
                    std::chrono::steady_clock::now() +
                    (shortCall ? kShortAnswerTimeout : std::chrono::milliseconds(kAnswerTimeout));
                bool arrived = false;
                while (!abandoned() && !arrived) {
                    const auto now = std::chrono::steady_clock::now();
                    if (now >= deadline) break;
                    arrived =
                        waiter.cv.wait_for(lock,
                                           std::min<std::chrono::steady_clock::duration>(
                                               deadline - now, kAbandonCheck),
                                           [&] { return !waiter.frames.empty() || waiter.lost; });
                }
                if (!arrived) {
                    if (shortCall || abandoned()) {
                        OdkSetError(pError, kOdkErrNoAnswer, "wincc-sim did not answer in time");
                        BeginQuiet();
                        return false;
                    }
                    OdkSetError(pError, kOdkErrProtocol, "wincc-sim did not answer in time");
                    conn.socket.Shutdown();
                    return false;
                }
                if (waiter.frames.empty()) {
                    OdkSetError(pError, kOdkErrNoRuntime,
                                "no runtime: connection to wincc-sim lost");
                    return false;
                }
                frame = std::move(waiter.frames.front());
                waiter.frames.pop_front();
            }
            OdkWireKind kind{};
            uint32_t seq = 0;
            OdkWireHead(frame, &kind, &seq);
            const std::string_view body = std::string_view(frame).substr(8);
            if (kind != OdkWireKind::kReply) {
                if (onChunk) onChunk(kind, body);
                continue;
            }
            OdkWireReader reader(body);
            uint32_t ret = 0;
            if (!reader.U32(&ret) || !reader.U32(&answer->error1) || !reader.Str(&answer->text)) {
                OdkSetError(pError, kOdkErrProtocol, "malformed answer of wincc-sim");
                return false;
            }
            answer->ret = static_cast<int>(ret);
            answer->data.assign(body.substr(body.size() - reader.Remaining()));
            return true;
        }
    }
};

void OdkSocketClient::AbandonCalls() {
    m_impl->ending.store(true);
    m_impl->abandonedGeneration.fetch_add(1);
}

void OdkSocketClient::AbandonCallsOf(void* client) {
    static_cast<OdkSocketClient*>(client)->AbandonCalls();
}

OdkSocketClient::OdkSocketClient(std::string endpoint, size_t callbackBoundBytes)
    : m_impl(std::make_unique<Impl>(callbackBoundBytes)) {
    m_impl->endpoint = std::move(endpoint);
}

bool OdkSocketClient::GetCallbackBacklog(OdkCallbackBacklog* backlog) {
    *backlog = m_impl->queue.Backlog();
    backlog->overflows = m_impl->runtimeDrops;
    return true;
}

OdkSocketClient::~OdkSocketClient() = default;

bool OdkSocketClient::WaitIdle(int timeoutMs) {
    return m_impl->queue.WaitIdle(timeoutMs);
}

BOOL OdkSocketClient::DmIsConnected(CMN_ERROR* pError) {
    Answer answer;
    if (!m_impl->Call(OdkWireKind::kDmIsConnected, {}, &answer, pError)) return FALSE;
    return Report(answer, pError);
}

BOOL OdkSocketClient::DmConnect(const char* lpszClient, DM_NOTIFY_PROC lpfnNotify, void* lpvUser,
                                CMN_ERROR* pError) {
    {
        std::lock_guard lock(m_impl->m_callbackMutex);
        m_impl->dmProc = lpfnNotify;
        m_impl->dmUser = lpvUser;
    }
    Answer answer;
    if (!m_impl->Call(OdkWireKind::kDmConnect,
                      OdkWireWriter().Str(lpszClient ? lpszClient : "").Take(), &answer, pError))
        return FALSE;
    // A reconnect during the call has cleared the procedure; a connected client has it again.
    if (answer.ret && answer.error1 == 0) {
        std::lock_guard lock(m_impl->m_callbackMutex);
        m_impl->dmProc = lpfnNotify;
        m_impl->dmUser = lpvUser;
    }
    return Report(answer, pError);
}

void OdkSocketClient::ForgetCallbacks(const void* user) {
    {
        std::lock_guard lock(m_impl->m_callbackMutex);
        if (m_impl->dmUser == user) {
            m_impl->dmProc = nullptr;
            m_impl->dmUser = nullptr;
        }
        std::erase_if(m_impl->services,
                      [user](const auto& entry) { return entry.second.user == user; });
        ++m_impl->forgets;
    }
    m_impl->queue.Forget(user);
}

BOOL OdkSocketClient::DmDisconnect(CMN_ERROR* pError) {
    Answer answer;
    if (!m_impl->Call(OdkWireKind::kDmDisconnect, {}, &answer, pError)) return FALSE;
    if (answer.ret && answer.error1 == 0) {
        std::lock_guard lock(m_impl->m_callbackMutex);
        m_impl->dmProc = nullptr;
        m_impl->dmUser = nullptr;
    }
    return Report(answer, pError);
}

BOOL OdkSocketClient::DmRuntimeProject(char* lpszPath, DWORD dwSize, CMN_ERROR* pError) {
    if (!lpszPath || dwSize == 0) {
        OdkSetError(pError, kOdkErrBadArgument, "no buffer for the project path");
        return FALSE;
    }
    lpszPath[0] = '\0';
    Answer answer;
    if (!m_impl->Call(OdkWireKind::kDmRuntimeProject, {}, &answer, pError)) return FALSE;
    std::string path;
    OdkWireReader reader(answer.data);
    if (!reader.Str(&path)) {
        OdkSetError(pError, kOdkErrProtocol, "malformed answer of wincc-sim");
        return FALSE;
    }
    if (!OdkCopyProjectPath(path, lpszPath, dwSize, pError)) return FALSE;
    return Report(answer, pError);
}

BOOL OdkSocketClient::DmReadTags(const void* lpKeys, DWORD dwCount, void* lpValues,
                                 CMN_ERROR* pError) {
    if (!lpKeys || !lpValues) {
        OdkSetError(pError, kOdkErrBadArgument, "no tag keys or values");
        return FALSE;
    }
    OdkWireWriter body;
    body.U32(dwCount);
    for (DWORD i = 0; i < dwCount; ++i) {
        DWORD type = 0;
        std::string name;
        OdkReadTagKey(static_cast<const unsigned char*>(lpKeys) + i * kOdkVarKeySize, &type, &name);
        body.U32(type).Str(TextLatin1ToUtf8(name));
    }
    Answer answer;
    if (!m_impl->Call(OdkWireKind::kDmReadTags, body.Take(), &answer, pError)) return FALSE;
    if (answer.ret && answer.error1 == 0) {
        OdkWireReader reader(answer.data);
        for (DWORD i = 0; i < dwCount; ++i) {
            uint32_t isText = 0, number = 0;
            std::string text;
            if (!reader.U32(&isText) || !reader.U32(&number) || !reader.Str(&text)) {
                OdkSetError(pError, kOdkErrProtocol, "malformed answer of wincc-sim");
                return FALSE;
            }
            OdkBuildTagValue(isText != 0, static_cast<int32_t>(number), text,
                             static_cast<unsigned char*>(lpValues) + i * kOdkVarValueSize);
        }
    }
    return Report(answer, pError);
}

BOOL OdkSocketClient::DmRuntimeInfo(char* lpszVersion, DWORD dwSize, DWORD* pdwProjectFlags,
                                    CMN_ERROR* pError) {
    if (!lpszVersion || dwSize == 0 || !pdwProjectFlags) {
        OdkSetError(pError, kOdkErrBadArgument, "no buffer for the version text or no flags");
        return FALSE;
    }
    lpszVersion[0] = '\0';
    *pdwProjectFlags = 0;
    Answer answer;
    if (!m_impl->Call(OdkWireKind::kDmRuntimeInfo, {}, &answer, pError)) return FALSE;
    std::string version;
    uint32_t flags = 0;
    OdkWireReader reader(answer.data);
    if (!reader.Str(&version) || !reader.U32(&flags)) {
        OdkSetError(pError, kOdkErrProtocol, "malformed answer of wincc-sim");
        return FALSE;
    }
    if (!OdkCopyVersionText(version, lpszVersion, dwSize, pError)) return FALSE;
    *pdwProjectFlags = flags;
    return Report(answer, pError);
}

BOOL OdkSocketClient::OpenProject(DWORD* phProject, const char* lpszProjectFile,
                                  CMN_ERROR* pError) {
    if (!phProject || !lpszProjectFile) {
        OdkSetError(pError, kOdkErrBadArgument, "no handle or project file");
        return FALSE;
    }
    *phProject = 0;
    Answer answer;
    if (!m_impl->Call(OdkWireKind::kOpenProject,
                      OdkWireWriter().Str(TextLatin1ToUtf8(lpszProjectFile)).Take(), &answer,
                      pError))
        return FALSE;
    uint32_t handle = 0;
    OdkWireReader(answer.data).U32(&handle);
    *phProject = handle;
    return Report(answer, pError);
}

BOOL OdkSocketClient::CloseProject(DWORD* phProject, CMN_ERROR* pError) {
    if (!phProject) {
        OdkSetError(pError, kOdkErrBadArgument, "no handle");
        return FALSE;
    }
    Answer answer;
    if (!m_impl->Call(OdkWireKind::kCloseProject, OdkWireWriter().U32(*phProject).Take(), &answer,
                      pError))
        return FALSE;
    if (answer.ret && answer.error1 == 0) *phProject = 0;
    return Report(answer, pError);
}

BOOL OdkSocketClient::EnumClass(DWORD hProject, MSG_ENUMCLASSES_PROC lpfnEnum, void* lpvUser,
                                CMN_ERROR* pError) {
    if (!lpfnEnum) {
        OdkSetError(pError, kOdkErrBadArgument, "no enumeration callback");
        return FALSE;
    }
    std::vector<unsigned char> records;
    bool malformed = false;
    Answer answer;
    const bool called =
        m_impl->Call(OdkWireKind::kEnumClass, OdkWireWriter().U32(hProject).Take(), &answer, pError,
                     [&](OdkWireKind kind, std::string_view body) {
                         OdkWireReader reader(body);
                         uint32_t count = 0;
                         if (malformed || kind != OdkWireKind::kClassChunk || !reader.U32(&count) ||
                             count > reader.Remaining() / 8) {
                             malformed = true;
                             return;
                         }
                         records.assign(size_t(count) * kOdkClassRecordSize, 0);
                         for (uint32_t i = 0; i < count; ++i) {
                             OdkClassDef def;
                             if (!reader.Class(&def)) {
                                 malformed = true;
                                 return;
                             }
                             OdkBuildClassRecord(def, records.data() + i * kOdkClassRecordSize);
                         }
                         if (count) lpfnEnum(records.data(), count, lpvUser);
                     });
    if (!called) return FALSE;
    if (malformed) {
        OdkSetError(pError, kOdkErrProtocol, "malformed class list from wincc-sim");
        return FALSE;
    }
    return Report(answer, pError);
}

BOOL OdkSocketClient::EnumMessage(DWORD hProject, MSG_ENUMMESSAGES_PROC lpfnEnum, void* lpvUser,
                                  CMN_ERROR* pError) {
    if (!lpfnEnum) {
        OdkSetError(pError, kOdkErrBadArgument, "no enumeration callback");
        return FALSE;
    }
    // Smallest message on the wire: seven numbers and eleven empty texts.
    constexpr size_t kMinMessage = 18 * 4;
    std::vector<unsigned char> records;
    bool malformed = false;
    Answer answer;
    const bool called =
        m_impl->Call(OdkWireKind::kEnumMessage, OdkWireWriter().U32(hProject).Take(), &answer,
                     pError, [&](OdkWireKind kind, std::string_view body) {
                         OdkWireReader reader(body);
                         uint32_t count = 0;
                         if (malformed || kind != OdkWireKind::kMessageChunk ||
                             !reader.U32(&count) || count > reader.Remaining() / kMinMessage) {
                             malformed = true;
                             return;
                         }
                         records.assign(size_t(count) * kOdkMessageRecordSize, 0);
                         OdkMessageDef def;
                         for (uint32_t i = 0; i < count; ++i) {
                             if (!reader.Message(&def)) {
                                 malformed = true;
                                 return;
                             }
                             OdkBuildMessageRecord(def, records.data() + i * kOdkMessageRecordSize);
                         }
                         if (count) lpfnEnum(records.data(), count, lpvUser);
                     });
    if (!called) return FALSE;
    if (malformed) {
        OdkSetError(pError, kOdkErrProtocol, "malformed message list from wincc-sim");
        return FALSE;
    }
    return Report(answer, pError);
}

BOOL OdkSocketClient::GetProjectFlags(DWORD hProject, DWORD* pdwFlags, CMN_ERROR* pError) {
    if (!pdwFlags) {
        OdkSetError(pError, kOdkErrBadArgument, "no flags");
        return FALSE;
    }
    *pdwFlags = 0;
    Answer answer;
    if (!m_impl->Call(OdkWireKind::kGetProjectFlags, OdkWireWriter().U32(hProject).Take(), &answer,
                      pError))
        return FALSE;
    uint32_t flags = 0;
    if (!OdkWireReader(answer.data).U32(&flags)) {
        OdkSetError(pError, kOdkErrProtocol, "malformed answer of wincc-sim");
        return FALSE;
    }
    *pdwFlags = flags;
    return Report(answer, pError);
}

BOOL OdkSocketClient::StartMsgService(DWORD* pdwServiceID, MSG_SERVICE_NOTIFY_PROC lpfnNotify,
                                      DWORD, DWORD, void* lpvUser, const char* lpszServer,
                                      CMN_ERROR* pError) {
    if (!pdwServiceID) {
        OdkSetError(pError, kOdkErrBadArgument, "no service id");
        return FALSE;
    }
    *pdwServiceID = 0;
    uint32_t token;
    {
        // The procedure is known before the request goes out, so that no notification that
        // follows the start can find it missing.
        std::lock_guard lock(m_impl->m_callbackMutex);
        token = m_impl->nextToken++;
        m_impl->services[token] = Impl::ServiceProc{lpfnNotify, lpvUser};
    }
    OdkWireWriter body;
    body.U32(lpszServer ? 1 : 0)
        .Str(lpszServer ? TextLatin1ToUtf8(lpszServer) : std::string())
        .U32(token);
    Answer answer;
    const bool called = m_impl->Call(OdkWireKind::kStartMsgService, body.Take(), &answer, pError);
    uint32_t id = 0;
    if (called) OdkWireReader(answer.data).U32(&id);
    {
        std::lock_guard lock(m_impl->m_callbackMutex);
        if (id == 0) {
            m_impl->services.erase(token);
        } else {
            m_impl->services[token] = Impl::ServiceProc{lpfnNotify, lpvUser};
            m_impl->tokenOfService[id] = token;
        }
    }
    if (!called) return FALSE;
    *pdwServiceID = id;
    return Report(answer, pError);
}

BOOL OdkSocketClient::StopMsgService(DWORD dwServiceID, CMN_ERROR* pError) {
    Answer answer;
    if (!m_impl->Call(OdkWireKind::kStopMsgService, OdkWireWriter().U32(dwServiceID).Take(),
                      &answer, pError))
        return FALSE;
    if (answer.ret && answer.error1 == 0) {
        std::lock_guard lock(m_impl->m_callbackMutex);
        auto it = m_impl->tokenOfService.find(dwServiceID);
        if (it != m_impl->tokenOfService.end()) {
            m_impl->services.erase(it->second);
            m_impl->tokenOfService.erase(it);
        }
    }
    return Report(answer, pError);
}

BOOL OdkSocketClient::ResetMsg(DWORD dwServiceID, DWORD dwMsgNumber, CMN_ERROR* pError) {
    Answer answer;
    if (!m_impl->Call(OdkWireKind::kResetMsg,
                      OdkWireWriter().U32(dwServiceID).U32(dwMsgNumber).Take(), &answer, pError))
        return FALSE;
    return Report(answer, pError);
}
