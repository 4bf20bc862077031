/*
 * Answers the runtime client calls by passing them to a simulator engine held in the same process,
 * under one client id. The calls reject missing pointers they cannot do without, convert between
 * the C records and the engine's own types, and turn the engine's result into a return value plus
 * CMN_ERROR. Notifications travel the other way: the engine calls a small closure, the closure
 * posts a copy of the data to the callback queue, and the queue's thread calls the client's
 * function. Enumerations bypass the queue and call back directly.
 */
#include "sim/wincc/inprocess.h"

#include <cstring>
#include <vector>

#include "platform/odk/callbackqueue.h"
#include "platform/text/latin1.h"

struct OdkInProcess::Impl {
    wsim::Engine engine;
    // Attaching in this initializer needs a finished engine, so engine has to stay declared above
    // client.
    uint32_t client = engine.Attach();
    OdkCallbackQueue queue;  // destroyed first: it runs what is left before the engine goes
};

namespace {

// Fills pError when there is a code, a failed return or a text; a plain success leaves it
// untouched. The return value comes from ret alone: a result with ret 1 and error1 5 returns 1 and
// still reports code 5, so a caller has to look at both.
BOOL Report(const wsim::SimResult& result, CMN_ERROR* pError) {
    if (result.error1 != 0 || result.ret == 0 || !result.text.empty())
        OdkSetError(pError, result.error1, result.text);
    return result.ret;
}

}  // namespace

OdkInProcess::OdkInProcess() : m_impl(std::make_unique<Impl>()) {}

OdkInProcess::~OdkInProcess() {
    // Detaching comes first because it drops this client's connection and services, which are what
    // feed the queue. The notification closures hold a plain pointer to the queue, so they must be
    // out of use before it is destroyed. The wait then gives callbacks already queued up to ten
    // seconds to finish.
    m_impl->engine.Detach(m_impl->client);
    m_impl->queue.WaitIdle(10000);
}

wsim::Engine& OdkInProcess::Engine() {
    return m_impl->engine;
}

void OdkInProcess::ForgetCallbacks(const void* user) {
    m_impl->queue.Forget(user);
}

bool OdkInProcess::GetCallbackBacklog(OdkCallbackBacklog* backlog) {
    *backlog = m_impl->queue.Backlog();
    return true;
}

bool OdkInProcess::WaitIdle(int timeoutMs) {
    return m_impl->queue.WaitIdle(timeoutMs);
}

bool OdkInProcess::OnCallbackThread() const {
    return m_impl->queue.OnThread();
}

BOOL OdkInProcess::DmIsConnected(CMN_ERROR* pError) {
    return Report(m_impl->engine.DmIsConnected(m_impl->client), pError);
}

BOOL OdkInProcess::DmConnect(const char* lpszClient, DM_NOTIFY_PROC lpfnNotify, void* lpvUser,
                             CMN_ERROR* pError) {
    OdkCallbackQueue* queue = &m_impl->queue;
    wsim::SimDmNotify notify;
    // A null callback leaves notify an empty std::function, and the engine is handed just that.
    if (lpfnNotify) {
        notify = [queue, lpfnNotify, lpvUser](uint32_t cls, uint32_t code, const std::string& data,
                                              uint32_t count) {
            // The engine may hold its lock here, so the closure only posts. The inner lambda
            // captures by value: it owns a copy of data that outlives the engine's string. lpvUser
            // is passed a second time as the queue's key, so that ForgetCallbacks can name these
            // callbacks.
            queue->Post(
                [=] {
                    // The pointer leads into the queued copy and is good only until the callback
                    // returns; empty data arrives as null.
                    lpfnNotify(cls, code, data.empty() ? nullptr : data.data(), count, lpvUser);
                },
                lpvUser);
        };
    }
    return Report(
        m_impl->engine.DmConnect(m_impl->client, lpszClient ? lpszClient : "", std::move(notify)),
        pError);
}

BOOL OdkInProcess::DmDisconnect(CMN_ERROR* pError) {
    return Report(m_impl->engine.DmDisconnect(m_impl->client), pError);
}

BOOL OdkInProcess::DmRuntimeProject(char* lpszPath, DWORD dwSize, CMN_ERROR* pError) {
    if (!lpszPath || dwSize == 0) {
        OdkSetError(pError, kOdkErrBadArgument, "no buffer for the project path");
        return FALSE;
    }
    std::string path;
    const wsim::SimResult result = m_impl->engine.DmRuntimeProject(m_impl->client, &path);
    // A failed call returns before the caller's buffer is written. A result with a nonzero ret but
    // an error code still delivers the path, and the code is reported afterwards.
    if (result.ret == 0) return Report(result, pError);
    if (!OdkCopyProjectPath(path, lpszPath, dwSize, pError)) return FALSE;
    return Report(result, pError);
}

BOOL OdkInProcess::DmReadTags(const void* lpKeys, DWORD dwCount, void* lpValues,
                              CMN_ERROR* pError) {
    if (!lpKeys || !lpValues) {
        OdkSetError(pError, kOdkErrBadArgument, "no tag keys or values");
        return FALSE;
    }
    // Keys and values are packed arrays with different strides: for i = 2 the key starts at 2 *
    // kOdkVarKeySize and its value at 2 * kOdkVarValueSize. The first tag that fails ends the
    // call, with the values before it already written and the later ones untouched. A count of 0
    // succeeds without asking the engine.
    for (DWORD i = 0; i < dwCount; ++i) {
        DWORD type = 0;
        std::string name;
        OdkReadTagKey(static_cast<const unsigned char*>(lpKeys) + i * kOdkVarKeySize, &type, &name);
        wsim::SimTagValue value;
        const wsim::SimResult result =
            m_impl->engine.DmReadTag(m_impl->client, type, TextLatin1ToUtf8(name), &value);
        if (!result.Ok()) return Report(result, pError);
        OdkBuildTagValue(value.isText, value.number, value.text,
                         static_cast<unsigned char*>(lpValues) + i * kOdkVarValueSize);
    }
    return TRUE;
}

BOOL OdkInProcess::DmRuntimeInfo(char* lpszVersion, DWORD dwSize, DWORD* pdwProjectFlags,
                                 CMN_ERROR* pError) {
    if (!lpszVersion || dwSize == 0 || !pdwProjectFlags) {
        OdkSetError(pError, kOdkErrBadArgument, "no buffer for the version text or no flags");
        return FALSE;
    }
    // Ends the text at once, so the buffer holds a valid string whatever happens next.
    lpszVersion[0] = '\0';
    std::string version;
    uint32_t flags = 0;
    // The flags go out as 0 first and get their real value only once the version text is copied,
    // so a failed copy never leaves flags without their text.
    const wsim::SimResult result = m_impl->engine.DmRuntimeInfo(m_impl->client, &version, &flags);
    *pdwProjectFlags = 0;
    if (!OdkCopyVersionText(version, lpszVersion, dwSize, pError)) return FALSE;
    *pdwProjectFlags = flags;
    return Report(result, pError);
}

BOOL OdkInProcess::OpenProject(DWORD* phProject, const char* lpszProjectFile, CMN_ERROR* pError) {
    if (!phProject || !lpszProjectFile) {
        OdkSetError(pError, kOdkErrBadArgument, "no handle or project file");
        return FALSE;
    }
    // The handle is written whatever the outcome, so a failed open gives the caller 0 unless the
    // engine set one.
    uint32_t handle = 0;
    const wsim::SimResult result =
        m_impl->engine.OpenProject(m_impl->client, TextLatin1ToUtf8(lpszProjectFile), &handle);
    *phProject = handle;
    return Report(result, pError);
}

BOOL OdkInProcess::CloseProject(DWORD* phProject, CMN_ERROR* pError) {
    if (!phProject) {
        OdkSetError(pError, kOdkErrBadArgument, "no handle");
        return FALSE;
    }
    const wsim::SimResult result = m_impl->engine.CloseProject(m_impl->client, *phProject);
    // The caller's handle is cleared only on full success; after a failure it keeps its value and
    // can be used again.
    if (result.Ok()) *phProject = 0;
    return Report(result, pError);
}

BOOL OdkInProcess::GetProjectFlags(DWORD hProject, DWORD* pdwFlags, CMN_ERROR* pError) {
    if (!pdwFlags) {
        OdkSetError(pError, kOdkErrBadArgument, "no flags");
        return FALSE;
    }
    uint32_t flags = 0;
    const wsim::SimResult result = m_impl->engine.GetProjectFlags(m_impl->client, hProject, &flags);
    *pdwFlags = flags;
    return Report(result, pError);
}

BOOL OdkInProcess::EnumClass(DWORD hProject, MSG_ENUMCLASSES_PROC lpfnEnum, void* lpvUser,
                             CMN_ERROR* pError) {
    if (!lpfnEnum) {
        OdkSetError(pError, kOdkErrBadArgument, "no enumeration callback");
        return FALSE;
    }
    // One buffer serves all chunks of the call. It is refilled for the next chunk, so the callback
    // must copy what it wants to keep.
    std::vector<unsigned char> records;
    return Report(
        m_impl->engine.EnumClasses(m_impl->client, hProject,
                                   [&](const wsim::SimClass* defs, size_t count) {
                                       // Sizes the buffer for this chunk and zeroes it, so no byte
                                       // of an earlier chunk shows through where a record is not
                                       // filled.
                                       records.assign(count * kOdkClassRecordSize, 0);
                                       for (size_t i = 0; i < count; ++i)
                                           OdkBuildClassRecord(
                                               defs[i], records.data() + i * kOdkClassRecordSize);
                                       // Runs on the caller's thread inside EnumClass, without the
                                       // engine's lock, so the callback may call this backend
                                       // again.
                                       lpfnEnum(records.data(), static_cast<DWORD>(count), lpvUser);
                                   }),
        pError);
}

BOOL OdkInProcess::EnumMessage(DWORD hProject, MSG_ENUMMESSAGES_PROC lpfnEnum, void* lpvUser,
                               CMN_ERROR* pError) {
    if (!lpfnEnum) {
        OdkSetError(pError, kOdkErrBadArgument, "no enumeration callback");
        return FALSE;
    }
    std::vector<unsigned char> records;
    return Report(m_impl->engine.EnumMessages(
                      m_impl->client, hProject,
                      [&](const wsim::SimMessage* defs, size_t count) {
                          // As for classes, record i starts at i * kOdkMessageRecordSize in a
                          // freshly zeroed buffer: three messages take three record sizes, the
                          // last one starting at twice that size.
                          records.assign(count * kOdkMessageRecordSize, 0);
                          for (size_t i = 0; i < count; ++i)
                              OdkBuildMessageRecord(defs[i],
                                                    records.data() + i * kOdkMessageRecordSize);
                          lpfnEnum(records.data(), static_cast<DWORD>(count), lpvUser);
                      }),
                  pError);
}

BOOL OdkInProcess::StartMsgService(DWORD* pdwServiceID, MSG_SERVICE_NOTIFY_PROC lpfnNotify, DWORD,
                                   DWORD, void* lpvUser, const char* lpszServer,
                                   CMN_ERROR* pError) {
    if (!pdwServiceID) {
        OdkSetError(pError, kOdkErrBadArgument, "no service id");
        return FALSE;
    }
    OdkCallbackQueue* queue = &m_impl->queue;
    wsim::SimServiceNotify notify;
    if (lpfnNotify) {
        notify = [queue, lpfnNotify, lpvUser](uint32_t code, const std::string& items,
                                              uint32_t count) {
            // Copies the items into the queued callback, as for the data manager. Here the count
            // decides about null: a notification of 0 items passes a null array.
            queue->Post([=] { lpfnNotify(code, count ? items.data() : nullptr, count, lpvUser); },
                        lpvUser);
        };
    }
    uint32_t id = 0;
    // The id is handed out even when the start fails, because an injected failure with withId set
    // returns an error together with a service id.
    const wsim::SimResult result = m_impl->engine.StartMsgService(
        m_impl->client, lpszServer ? TextLatin1ToUtf8(lpszServer) : std::string(),
        std::move(notify), &id);
    *pdwServiceID = id;
    return Report(result, pError);
}

BOOL OdkInProcess::StopMsgService(DWORD dwServiceID, CMN_ERROR* pError) {
    return Report(m_impl->engine.StopMsgService(m_impl->client, dwServiceID), pError);
}

BOOL OdkInProcess::ResetMsg(DWORD dwServiceID, DWORD dwMsgNumber, CMN_ERROR* pError) {
    return Report(m_impl->engine.ResetMsg(m_impl->client, dwServiceID, dwMsgNumber), pError);
}
