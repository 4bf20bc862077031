/*
 * Plays the Tavrix server for tests: objects that take commands and event subscriptions, all
 * working on the state of one shared FakeTavrixServer. RegisterFakeTavrix makes the COM class
 * create such objects; a test sets the errors and answers in the server, fires events through it
 * and reads back what arrived. The server's mutex guards the exchange between them, and each
 * object holds the server by shared_ptr, so it can outlive the test's own pointer. Restart breaks
 * the objects that exist at that moment, while those created later work.
 */
#include "tests/support/faketavrix.h"

#include "platform/tavrix/language.h"
#include "platform/tavrix/tavrix.h"

namespace {

// One object is command interface, connection point container and connection point at once, with a
// single reference count, so a reference to one interface keeps the others valid too.
class FakeTavrixObject : public ITavrixCommand,
                         public IConnectionPointContainer,
                         public IConnectionPoint,
                         private ComRefCount {
public:
    explicit FakeTavrixObject(std::shared_ptr<FakeTavrixServer> server)
        : m_server(std::move(server)) {
        std::lock_guard lock(m_server->m_mutex);
        ++m_server->alive;
        ++m_server->created;
        // Ties the object to the server's present run: one that notes 3 here counts as broken once
        // Restart has moved the server to 4.
        m_generation = m_server->generation;
    }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        *object = nullptr;
        // IUnknown is answered through the ITavrixCommand base each time, because COM compares
        // objects by that pointer. With noCommandInterface set, it is still given while the
        // command interface is refused.
        if (iid == IID_IUnknown || (iid == IID_ITavrixCommand && !m_server->noCommandInterface)) {
            *object = static_cast<ITavrixCommand*>(this);
        } else if (iid == IID_IConnectionPointContainer) {
            *object = static_cast<IConnectionPointContainer*>(this);
        } else if (iid == IID_IConnectionPoint) {
            *object = static_cast<IConnectionPoint*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return AddRefImpl(); }
    ULONG Release() override {
        ULONG remaining = 0;
        // The destructor locks the server's mutex, so the last reference must not be released
        // while that mutex is held.
        if (ReleaseImpl(&remaining)) delete this;
        return remaining;
    }

    HRESULT Command(const std::string& command, std::string* result) override {
        std::lock_guard lock(m_server->m_mutex);
        if (IsBroken()) return RPC_E_DISCONNECTED;
        if (FAILED(m_server->commandError)) return m_server->commandError;
        // Recorded before it is parsed, so Commands() also lists commands that are then refused;
        // those stopped by the two checks above are missing from it.
        m_server->commands.push_back(command);
        // Read as the server reads it: a command it would refuse gets its error result.
        TavrixRequest request;
        std::string error;
        // A refusal is reported in the result text only: the call itself still returns S_OK.
        if (!TavrixParseCommand(command, TavrixEncoding::kLatin1, &request, &error)) {
            *result = "ERROR: " + error;
        } else {
            // Breaks this object for good, after the command was recorded; other objects of the
            // same generation go on working.
            if (request.verb == TavrixVerb::kGetValue && m_server->targetsBreakObject) {
                m_broken = true;
                return RPC_E_DISCONNECTED;
            }
            *result = request.verb == TavrixVerb::kGetValue ? m_server->targetTable : "OK";
        }
        return S_OK;
    }

    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override {
        *point = nullptr;
        if (!(iid == DIID_ITavrixEvents)) return CONNECT_E_NOCONNECTION;
        {
            std::lock_guard lock(m_server->m_mutex);
            if (IsBroken()) return RPC_E_DISCONNECTED;
        }
        *point = this;
        // The object is its own connection point, so the caller gets one more reference to it and
        // has to release it.
        AddRef();
        return S_OK;
    }

    HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
        std::lock_guard lock(m_server->m_mutex);
        if (IsBroken()) return RPC_E_DISCONNECTED;
        if (FAILED(m_server->adviseError)) return m_server->adviseError;
        ComPtr<IDispatchSink> events;
        if (FAILED(sink->QueryInterface(DIID_ITavrixEvents, events.ReceiveVoid())) || !events) {
            return CONNECT_E_CANNOTCONNECT;
        }
        *cookie = m_server->nextCookie++;
        m_server->sinks[*cookie] = events.Get();
        // Remembered so that the destructor can drop the subscription if Unadvise never does.
        m_cookies.push_back(*cookie);
        return S_OK;
    }

    HRESULT Unadvise(DWORD cookie) override {
        std::lock_guard lock(m_server->m_mutex);
        // Counted before anything can fail, so failed attempts count too. With unadviseError set
        // the subscription stays in the map and SinkCount() does not drop.
        ++m_server->unadviseCalls;
        if (FAILED(m_server->unadviseError)) return m_server->unadviseError;
        auto it = m_server->sinks.find(cookie);
        if (it == m_server->sinks.end()) return CONNECT_E_NOCONNECTION;
        m_server->sinks.erase(it);
        return S_OK;
    }

private:
    // The server's mutex is held.
    bool IsBroken() const { return m_broken || m_generation != m_server->generation; }

    // The lock is released at the end of the body, before the member m_server goes, so the mutex
    // still exists even when this object was the server's last owner.
    ~FakeTavrixObject() override {
        std::lock_guard lock(m_server->m_mutex);
        --m_server->alive;
        // Like the platform's class, a released object ends the subscriptions made through
        // it, also those it could no longer unsubscribe.
        for (DWORD cookie : m_cookies) m_server->sinks.erase(cookie);
    }

    std::shared_ptr<FakeTavrixServer> m_server;
    int m_generation = 0;          // guarded by the server's mutex
    bool m_broken = false;         // guarded by the server's mutex
    std::vector<DWORD> m_cookies;  // subscriptions made through this object, same guard
};

}  // namespace

std::vector<std::string> FakeTavrixServer::Commands() const {
    std::lock_guard lock(m_mutex);
    return commands;
}

int FakeTavrixServer::ObjectsAlive() const {
    std::lock_guard lock(m_mutex);
    return alive;
}

int FakeTavrixServer::ObjectsCreated() const {
    std::lock_guard lock(m_mutex);
    return created;
}

size_t FakeTavrixServer::SinkCount() const {
    std::lock_guard lock(m_mutex);
    return sinks.size();
}

int FakeTavrixServer::UnadviseCalls() const {
    std::lock_guard lock(m_mutex);
    return unadviseCalls;
}

void FakeTavrixServer::Fire(const std::string& event) {
    // The sinks are copied under the lock and called without it, so a handler may call back into
    // the server, for example to unsubscribe. The copies hold no reference: each sink must stay
    // alive until Fire returns.
    std::vector<IDispatchSink*> targets;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [cookie, sink] : sinks) targets.push_back(sink);
    }
    for (auto& sink : targets) {
        int32_t result = -1;
        sink->Invoke(1, event, &result);
    }
}

void FakeTavrixServer::Restart() {
    std::lock_guard lock(m_mutex);
    // The objects are not destroyed: ObjectsAlive() goes on counting the broken ones until their
    // holders release them. The sinks are dropped without being told.
    ++generation;
    sinks.clear();
}

void RegisterFakeTavrix(const std::shared_ptr<FakeTavrixServer>& server) {
    ComRegisterClass(CLSID_Tavrix, [server](const IID& iid, void** object) -> HRESULT {
        {
            // The lock must end before the object is created, since its constructor takes the same
            // mutex.
            std::lock_guard lock(server->m_mutex);
            if (FAILED(server->createError)) return server->createError;
        }
        ComPtr<IUnknown> created = NewFakeTavrixObject(server);
        // The caller's reference comes from QueryInterface. If that fails, the local pointer held
        // the only one and the object is gone on return, though ObjectsCreated() has counted it.
        return created->QueryInterface(iid, object);
    });
}

ComPtr<IUnknown> NewFakeTavrixObject(const std::shared_ptr<FakeTavrixServer>& server) {
    return ComPtr<IUnknown>::Attach(static_cast<ITavrixCommand*>(new FakeTavrixObject(server)));
}

ParsedCommand ParseTavrixCommand(const std::string& text) {
    ParsedCommand parsed;
    TavrixCommandText command;
    // Text that cannot be split returns before ok, name or fields are set.
    if (!TavrixSplitCommand(text, &command, nullptr)) return parsed;
    parsed.ok = true;
    parsed.name = command.name;
    for (TavrixField& field : command.fields) parsed.fields.push_back(std::move(field.value));
    return parsed;
}
