/*
 * Runs the simulated runtime inside the test process and checks it through the client calls a
 * program would use. The fixture starts a small project and connects to the data manager; tests
 * then steer the engine directly and look at return values, error records and notifications.
 * Notifications arrive on a separate callback thread and are gathered in a recorder under a mutex,
 * so a test waits for the backend to become idle before it reads them. Later tests inject
 * failures, drive the engine by control commands and call it from several threads at once.
 */
#include "sim/wincc/inprocess.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/odk/odk.h"
#include "platform/odk/socketclient.h"
#include "sim/wincc/control.h"
#include "tests/support/tempfolder.h"

namespace {

constexpr const char* kPath = "\\\\SRV1\\Projekte\\Linie1\\Linie1.MCP";

// Gives messages 101 to 105, the numbers used by the tests below. The class alternates with n: 101
// gets class 2, 102 class 1. The arrow in the second class name lies outside Latin-1, so the
// enumeration test can tell real UTF-16 conversion from mere widening of bytes.
wsim::SimProject SmallProject() {
    wsim::SimProject project;
    project.classes = {{1, "Alarm"}, {2, "Grenzwert \xE2\x86\x92"}};
    for (uint32_t n = 1; n <= 5; ++n) {
        wsim::SimMessage m;
        m.number = 100 + n;
        m.classNumber = static_cast<uint16_t>(1 + n % 2);
        m.blocks[0] = "Meldung " + std::to_string(n);
        m.blocks[2] = "Meier;Schulz";
        project.messages.push_back(m);
    }
    return project;
}

// One callback as it was received. nullItems keeps apart a null item pointer and an empty list,
// which would both leave items empty, and thread tells on which thread the callback ran.
struct Notification {
    DWORD code;
    std::vector<std::pair<DWORD, DWORD>> items;  // (state, number)
    bool nullItems;
    std::thread::id thread;
};

// Collects the notifications of a message service and of the data manager.
struct Recorder {
    // Guards service, dmCodes and resetError, which the callback writes while the test thread may
    // read. It must not be held during a call into the backend.
    std::mutex m_mutex;
    std::condition_variable cv;
    std::vector<Notification> service;
    std::vector<DWORD> dmCodes;
    // Set by StartService once the service has started. A callback that resets messages needs it,
    // so tests raise messages only after StartService has returned.
    DWORD serviceId = 0;
    // The backend the callbacks call back into.
    IOdkBackend* backend = nullptr;
    bool resetOnCome = false;
    // Starts at a value that is not success, so a later 0 proves that the reset in the callback
    // ran and succeeded.
    DWORD resetError = 0xFFFFFFFF;

    // Copies the raw item records into a Notification, since the test looks at them only after the
    // callback has returned. With resetOnCome set it also resets each message reported with state
    // 1, before the notification itself is stored.
    static BOOL OnService(DWORD code, const void* items, DWORD count, void* user) {
        auto* self = static_cast<Recorder*>(user);
        Notification n{code, {}, items == nullptr, std::this_thread::get_id()};
        // A notification without items passes a null pointer, so the pointer is tested before the
        // count is used. The fields are copied out by offset with memcpy, which works whatever the
        // alignment of the record.
        for (DWORD i = 0; items && i < count; ++i) {
            const auto* item = static_cast<const unsigned char*>(items) + i * kOdkNotifyItemSize;
            DWORD state, number;
            std::memcpy(&state, item + kOdkItemOffState, 4);
            std::memcpy(&number, item + kOdkItemOffNumber, 4);
            n.items.emplace_back(state, number);
            if (self->resetOnCome && state == 1) {
                // Acknowledging from inside the notification must not deadlock the client.
                CMN_ERROR error{};
                // Called without the lock. The reset causes a further notification with another
                // state, so the callback does not answer its own reset with a new one.
                MSRTResetMsg(*self->backend, self->serviceId, number, &error);
                std::lock_guard lock(self->m_mutex);
                self->resetError = error.dwError1;
            }
        }
        std::lock_guard lock(self->m_mutex);
        self->service.push_back(std::move(n));
        self->cv.notify_all();
        return TRUE;
    }

    static BOOL OnDm(DWORD, DWORD code, const void*, DWORD, void* user) {
        auto* self = static_cast<Recorder*>(user);
        std::lock_guard lock(self->m_mutex);
        self->dmCodes.push_back(code);
        self->cv.notify_all();
        return TRUE;
    }
};

class OdkInProcessTest : public ::testing::Test {
protected:
    // The project must run before the connection is made. A failed connect ends the test here,
    // before its body runs against an unconnected backend.
    void SetUp() override {
        rec.backend = &odk;
        odk.Engine().Run(SmallProject(), kPath);
        CMN_ERROR error{};
        ASSERT_EQ(DMConnect(odk, "Morlec", &Recorder::OnDm, &rec, &error), 1) << error.szErrorText;
    }

    // Uses EXPECT because the fatal ASSERT macros of googletest need a function returning void.
    // The start call has no return value that is looked at; success is read from dwError1 being 0
    // together with an id other than 0.
    DWORD StartService() {
        CMN_ERROR error{};
        DWORD id = 0;
        MSRTStartMsgService(odk, &id, &Recorder::OnService, 0, 0xFFFF0000, &rec, &error);
        EXPECT_EQ(error.dwError1, 0u) << error.szErrorText;
        EXPECT_NE(id, 0u);
        rec.serviceId = id;
        return id;
    }

    // Waits until the backend has delivered what is queued, then returns a copy, so callers can
    // inspect it without holding the lock. Reading at once would race with the callback thread.
    std::vector<Notification> Service() {
        EXPECT_TRUE(odk.WaitIdle());
        std::lock_guard lock(rec.m_mutex);
        return rec.service;
    }

    // The recorder outlives the backend, whose callback thread may still deliver to it
    // while the backend ends.
    Recorder rec;
    OdkInProcess odk;
};

TEST_F(OdkInProcessTest, DataManagerCallsByOrdinal) {
    auto isConnected = reinterpret_cast<DM_IS_CONNECTED_PROC>(DmClientProc(kDmOrdIsConnected));
    auto runtimeProject =
        reinterpret_cast<DM_RUNTIME_PROJECT_PROC>(DmClientProc(kDmOrdRuntimeProject));
    auto disconnect = reinterpret_cast<DM_DISCONNECT_PROC>(DmClientProc(kDmOrdDisconnect));
    ASSERT_TRUE(isConnected && runtimeProject && disconnect);
    EXPECT_EQ(DmClientProc(kDmOrdConnect), reinterpret_cast<void*>(&DMConnect));
    // An ordinal without a function gives null, so callers must test the pointer before the cast
    // result is called.
    EXPECT_EQ(DmClientProc(5), nullptr);

    CMN_ERROR error{};
    EXPECT_EQ(isConnected(odk, &error), 1);
    char path[260] = {};
    EXPECT_EQ(runtimeProject(odk, path, sizeof(path), &error), 1);
    EXPECT_EQ(error.dwError1, 0u);
    EXPECT_STREQ(path, kPath);

    EXPECT_EQ(disconnect(odk, &error), 1);
    EXPECT_EQ(isConnected(odk, &error), 0);
    // Cleared before the next call so that a code found afterwards can only come from that call.
    // The same is done before later failure checks.
    error = {};
    EXPECT_EQ(runtimeProject(odk, path, sizeof(path), &error), 0);
    EXPECT_EQ(error.dwError1, kOdkErrNotConnected);
    EXPECT_NE(error.szErrorText[0], '\0');
}

// Stopping the project does not cut the data-manager connection. The path query therefore still
// returns 1 and reports the missing project only through dwError1, so a caller has to look at
// both.
TEST_F(OdkInProcessTest, RuntimeProjectAfterStopAnswersCodeFourAndDeactivates) {
    DWORD id = StartService();
    odk.Engine().Stop();
    ASSERT_TRUE(odk.WaitIdle());
    {
        // The block ends the lock before the client calls that follow.
        std::lock_guard lock(rec.m_mutex);
        EXPECT_EQ(rec.dmCodes, std::vector<DWORD>{kOdkDmNotifyDeactivate});
    }
    CMN_ERROR error{};
    char path[260] = {};
    auto runtimeProject =
        reinterpret_cast<DM_RUNTIME_PROJECT_PROC>(DmClientProc(kDmOrdRuntimeProject));
    EXPECT_EQ(runtimeProject(odk, path, sizeof(path), &error), 1);
    EXPECT_EQ(error.dwError1, kOdkErrNoProjectRuns);
    error = {};
    EXPECT_EQ(MSRTStopMsgService(odk, id, &error), FALSE);  // the service ended with the project
    EXPECT_EQ(error.dwError1, kOdkErrBadService);
}

TEST_F(OdkInProcessTest, PathLongerThanTheBufferFailsWithoutOverrun) {
    // 300 characters cannot fit the 260-byte buffer. Running a second project replaces the one
    // from SetUp and keeps the connection, hence the error about the buffer and not about the
    // connection.
    odk.Engine().Run(SmallProject(), std::string(300, 'p'));
    char path[260];
    // The fill makes the last check meaningful: a zero first byte must have been written by the
    // failing call.
    std::memset(path, 'x', sizeof(path));
    CMN_ERROR error{};
    auto runtimeProject =
        reinterpret_cast<DM_RUNTIME_PROJECT_PROC>(DmClientProc(kDmOrdRuntimeProject));
    EXPECT_EQ(runtimeProject(odk, path, sizeof(path), &error), 0);
    EXPECT_EQ(error.dwError1, kOdkErrBufferSmall);
    EXPECT_EQ(path[0], '\0');
}

TEST_F(OdkInProcessTest, RuntimeInfoAnswersTheVersionAndTheRunningProjectsFlags) {
    auto info = reinterpret_cast<DM_RUNTIME_INFO_PROC>(DmClientProc(kDmOrdRuntimeInfo));
    ASSERT_NE(info, nullptr);
    std::string error;
    ASSERT_TRUE(odk.Engine().SetVersionText("WinCC V7.5 SP2", &error));
    struct Case {
        const char* name;
        std::function<void()> prepare;
        DWORD flags;
    };
    wsim::SimProject without = SmallProject();
    without.msgPriority = false;
    // The cases build on each other and must keep their order. Stopped leaves no project running,
    // so Disconnected starts one again before it drops the connection; its flag then shows that
    // the query still sees the running project.
    const Case cases[] = {
        {"Running", [] {}, kOdkProjectMsgPriority},
        {"RunningWithout", [&] { odk.Engine().Run(without, kPath); }, 0},
        {"Stopped", [&] { odk.Engine().Stop(); }, 0},
        // The query needs no data-manager connection.
        {"Disconnected",
         [&] {
             odk.Engine().Run(SmallProject(), kPath);
             CMN_ERROR e{};
             reinterpret_cast<DM_DISCONNECT_PROC>(DmClientProc(kDmOrdDisconnect))(odk, &e);
         },
         kOdkProjectMsgPriority},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        char version[64];
        std::memset(version, 'x', sizeof(version));
        // No case expects 0xFFFF, so the cases expecting 0 show that the call really writes the
        // flags, even when no project runs.
        DWORD flags = 0xFFFF;
        CMN_ERROR e{};
        EXPECT_EQ(info(odk, version, sizeof(version), &flags, &e), 1);
        EXPECT_EQ(e.dwError1, 0u) << e.szErrorText;
        EXPECT_STREQ(version, "WinCC V7.5 SP2");
        EXPECT_EQ(flags, c.flags);
    }

    // A text that does not fit is not cut, and nothing is left of it in the buffer.
    char small[14];
    // The version text has exactly 14 characters. It would fill this buffer without room for the
    // closing zero and is therefore refused: 15 bytes are needed.
    std::memset(small, 'x', sizeof(small));
    DWORD flags = 0;
    CMN_ERROR e{};
    EXPECT_EQ(info(odk, small, sizeof(small), &flags, &e), 0);
    EXPECT_EQ(e.dwError1, kOdkErrBufferSmall);
    EXPECT_EQ(small[0], '\0');
    e = {};
    EXPECT_EQ(info(odk, nullptr, 0, &flags, &e), 0);
    EXPECT_EQ(e.dwError1, kOdkErrBadArgument);
}

// The limit is 127 bytes of text, as 127 passes and 128 does not. A lone C3 is a lead byte without
// its continuation. Both refused texts leave the earlier version text in place, and an empty text
// is accepted.
TEST_F(OdkInProcessTest, VersionTextMustBeUtf8AndFitTheRecord) {
    std::string error;
    EXPECT_FALSE(odk.Engine().SetVersionText("WinCC \xC3", &error));
    EXPECT_EQ(error, "version text is not valid UTF-8");
    EXPECT_FALSE(odk.Engine().SetVersionText(std::string(128, 'v'), &error));
    EXPECT_EQ(error, "version text is longer than 127 characters");
    EXPECT_EQ(odk.Engine().VersionText(), wsim::DefaultVersionText());
    EXPECT_TRUE(odk.Engine().SetVersionText(std::string(127, 'v'), &error));
    EXPECT_TRUE(odk.Engine().SetVersionText("", &error));
}

// Flags belong to the project behind the handle, not to the one that runs. One handle is opened by
// the running project's path, the other from a project file written here without the flag, and
// both are queried side by side.
TEST_F(OdkInProcessTest, ProjectFlagsFollowTheOpenedProject) {
    TempFolder folder("odk-flags");
    ASSERT_TRUE(folder.Valid());
    wsim::SimProject without = SmallProject();
    without.msgPriority = false;
    const std::string file = folder.Write("ohne.sim", wsim::FormatProject(without));

    CMN_ERROR error{};
    DWORD running = 0, other = 0, flags = 0xFFFF;
    ASSERT_EQ(MSCSOpenProject(odk, &running, kPath, &error), TRUE);
    ASSERT_EQ(MSCSOpenProject(odk, &other, file.c_str(), &error), TRUE);
    EXPECT_EQ(MSCSGetProjectFlags(odk, running, &flags, &error), TRUE);
    EXPECT_EQ(flags, kOdkProjectMsgPriority);
    EXPECT_EQ(MSCSGetProjectFlags(odk, other, &flags, &error), TRUE);
    EXPECT_EQ(flags, 0u);

    // A failed query must overwrite the preset value with 0, so that a caller who misses the error
    // does not act on stale flags.
    flags = 0xFFFF;
    EXPECT_EQ(MSCSGetProjectFlags(odk, 4321, &flags, &error), FALSE);
    EXPECT_EQ(error.dwError1, kOdkErrBadHandle);
    EXPECT_EQ(flags, 0u);
    error = {};
    EXPECT_EQ(MSCSGetProjectFlags(odk, running, nullptr, &error), FALSE);
    EXPECT_EQ(error.dwError1, kOdkErrBadArgument);
}

TEST_F(OdkInProcessTest, RedundancyTagReadsIntegerAndText) {
    auto readTags = reinterpret_cast<DM_READ_TAGS_PROC>(DmClientProc(kDmOrdReadTags));
    // Builds one key record with the tag name and reads one value record. Both are zeroed first,
    // so the rest of the name field is zero after a shorter name. The variant is copied bitwise:
    // for a text, the caller's variant holds the same bstrVal pointer as the record.
    auto read = [&](const char* name, OdkVariant* variant, CMN_ERROR* error) {
        unsigned char key[kOdkVarKeySize] = {};
        unsigned char value[kOdkVarValueSize] = {};
        key[0] = kOdkVarKeyByName;
        std::strncpy(reinterpret_cast<char*>(key + kOdkVarKeyOffName), name, kOdkVarKeyNameMax);
        const BOOL ok = readTags(odk, key, 1, value, error);
        std::memcpy(variant, value + kOdkVarValueOffVariant, sizeof(*variant));
        return ok;
    };
    OdkVariant variant{};
    CMN_ERROR error{};
    // The same tag changes its type with the setter used last: SetRedundancy gives an integer,
    // SetRedundancyText a wide string. Readers must test vt before they touch lVal or bstrVal, and
    // a word such as Standby does not convert to a number.
    odk.Engine().SetRedundancy(2);
    ASSERT_NE(read("@RedundantServerState", &variant, &error), 0);
    EXPECT_EQ(variant.vt, VT_I4);
    EXPECT_EQ(variant.lVal, 2);

    odk.Engine().SetRedundancyText("Standby");
    ASSERT_NE(read("@RedundantServerState", &variant, &error), 0);
    ASSERT_EQ(variant.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(variant.bstrVal), u"Standby");
    int32_t number = 0;
    EXPECT_FALSE(OdkVariantToInt32(variant, &number));

    EXPECT_EQ(read("@NoSuchTag", &variant, &error), 0);
    EXPECT_EQ(error.dwError1, kOdkErrUnknownTag);
}

TEST_F(OdkInProcessTest, EnumerationsRunInChunksOnTheCallingThread) {
    // Five messages in chunks of two arrive as 2, 2 and 1, so a callback must go by the count it
    // is given and add up over several calls.
    odk.Engine().SetChunkSize(2);
    CMN_ERROR error{};
    DWORD project = 0;
    ASSERT_EQ(MSCSOpenProject(odk, &project, kPath, &error), TRUE) << error.szErrorText;
    ASSERT_NE(project, 0u);

    struct Seen {
        std::vector<DWORD> chunks;
        std::vector<DWORD> numbers;
        std::vector<std::string> firstBlocks;
        std::vector<std::u16string> classNames;
        std::thread::id thread;
    } seen;
    // The callback is a plain function pointer, so the lambda captures nothing and reaches its
    // results through the user pointer. No lock is needed, as the enumeration calls it on this
    // thread and returns only when it is done.
    ASSERT_EQ(MSCSEnumMessage(
                  odk, project,
                  [](const void* records, DWORD count, void* user) -> BOOL {
                      auto* s = static_cast<Seen*>(user);
                      s->chunks.push_back(count);
                      s->thread = std::this_thread::get_id();
                      for (DWORD i = 0; i < count; ++i) {
                          const auto* r = static_cast<const unsigned char*>(records) +
                                          i * kOdkMessageRecordSize;
                          DWORD number;
                          std::memcpy(&number, r + kOdkMsgOffNumber, 4);
                          s->numbers.push_back(number);
                          s->firstBlocks.emplace_back(
                              reinterpret_cast<const char*>(r + kOdkMsgOffTextBlocks));
                      }
                      return TRUE;
                  },
                  &seen, &error),
              TRUE);
    EXPECT_EQ(seen.chunks, (std::vector<DWORD>{2, 2, 1}));
    EXPECT_EQ(seen.numbers, (std::vector<DWORD>{101, 102, 103, 104, 105}));
    EXPECT_EQ(seen.firstBlocks.front(), "Meldung 1");
    EXPECT_EQ(seen.thread, std::this_thread::get_id());

    ASSERT_EQ(MSCSEnumClass(
                  odk, project,
                  [](const void* records, DWORD count, void* user) -> BOOL {
                      auto* s = static_cast<Seen*>(user);
                      for (DWORD i = 0; i < count; ++i) {
                          // The class name stands at the start of its record as zero-terminated
                          // UTF-16, while the text blocks of a message are read as char strings.
                          const auto* name = reinterpret_cast<const char16_t*>(
                              static_cast<const unsigned char*>(records) + i * kOdkClassRecordSize);
                          s->classNames.emplace_back(name);
                      }
                      return TRUE;
                  },
                  &seen, &error),
              TRUE);
    EXPECT_EQ(seen.classNames, (std::vector<std::u16string>{u"Alarm", u"Grenzwert \u2192"}));

    // Takes the address of the handle and sets it to 0, so the variable no longer names a closed
    // project.
    EXPECT_EQ(MSCSCloseProject(odk, &project, &error), TRUE);
    EXPECT_EQ(project, 0u);
    EXPECT_EQ(
        MSCSEnumMessage(
            odk, 1234, [](const void*, DWORD, void*) -> BOOL { return TRUE; }, nullptr, &error),
        FALSE);
    EXPECT_EQ(error.dwError1, kOdkErrBadHandle);
}

TEST_F(OdkInProcessTest, UnknownProjectFileFailsToOpen) {
    CMN_ERROR error{};
    // Preset to a nonzero value to show that a failed open writes 0 to the handle.
    DWORD project = 99;
    EXPECT_EQ(MSCSOpenProject(odk, &project, "C:\\Projekte\\Fehlt\\Fehlt.MCP", &error), FALSE);
    EXPECT_EQ(project, 0u);
    EXPECT_EQ(error.dwError1, kOdkErrNoFile);
    EXPECT_NE(std::strstr(error.szErrorText, "Fehlt.MCP"), nullptr);
}

// Five engine calls give five notifications in the same order. Raise reports state 1 and Clear
// state 2, while Acknowledge passes on the state it was given, here 17. Notify sends its code and
// items as they are, and an empty list reaches the callback as a null pointer.
TEST_F(OdkInProcessTest, NotificationsRunOnTheCallbackThread) {
    StartService();
    odk.Engine().Raise(101);
    odk.Engine().Acknowledge(101, 17);
    odk.Engine().Clear(101);
    odk.Engine().Notify(kOdkNotifyArchivAdd, {{1, 102}, {2, 103}});
    odk.Engine().Notify(kOdkNotifyShutdown, {});
    const auto seen = Service();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].code, kOdkNotifyMsgAdd);
    EXPECT_EQ(seen[0].items, (std::vector<std::pair<DWORD, DWORD>>{{1, 101}}));
    EXPECT_EQ(seen[1].code, kOdkNotifyMsgModify);
    EXPECT_EQ(seen[1].items, (std::vector<std::pair<DWORD, DWORD>>{{17, 101}}));
    EXPECT_EQ(seen[2].items, (std::vector<std::pair<DWORD, DWORD>>{{2, 101}}));
    EXPECT_EQ(seen[3].code, kOdkNotifyArchivAdd);
    EXPECT_EQ(seen[3].items.size(), 2u);
    EXPECT_EQ(seen[4].code, kOdkNotifyShutdown);
    EXPECT_TRUE(seen[4].nullItems);
    for (const Notification& n : seen) EXPECT_NE(n.thread, std::this_thread::get_id());
}

// Raising 104 calls the recorder with state 1, which resets the message from within the callback.
// That reset is journaled with the service id, moves the message to state 3 and queues the second
// notification. Waiting for idle covers both, although the second is queued only while the first
// is being delivered.
TEST_F(OdkInProcessTest, ResetFromInsideANotificationIsJournaledAndAnswered) {
    rec.resetOnCome = true;
    StartService();
    odk.Engine().Raise(104);
    const auto seen = Service();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].code, kOdkNotifyMsgModify);
    EXPECT_EQ(seen[1].items, (std::vector<std::pair<DWORD, DWORD>>{{3, 104}}));
    EXPECT_EQ(rec.resetError, 0u);
    const auto journal = odk.Engine().Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].number, 104u);
    EXPECT_EQ(journal[0].serviceId, rec.serviceId);
    EXPECT_EQ(odk.Engine().State(104), 3u);
}

// The journal also takes failed resets, together with their error code, but a failed reset sends
// no notification.
TEST_F(OdkInProcessTest, ResetOfAnUnknownMessageFailsAndIsJournaled) {
    DWORD id = StartService();
    CMN_ERROR error{};
    MSRTResetMsg(odk, id, 999, &error);
    EXPECT_EQ(error.dwError1, kOdkErrUnknownMsg);
    ASSERT_EQ(odk.Engine().Journal().size(), 1u);
    EXPECT_EQ(odk.Engine().Journal()[0].error1, kOdkErrUnknownMsg);
    EXPECT_TRUE(Service().empty());
}

TEST_F(OdkInProcessTest, InjectedFailuresOnceOrUntilCleared) {
    // Brings calls of different shape to one form: true on success, details in the error record.
    // The two service starts are judged by dwError1 being 0, as they offer no result to return.
    struct Case {
        wsim::SimCall call;
        std::function<BOOL(CMN_ERROR*)> invoke;
    };
    DWORD project = 0;
    const Case cases[] = {
        {wsim::SimCall::kDMConnect,
         [this](CMN_ERROR* e) { return DMConnect(odk, "Morlec", nullptr, nullptr, e); }},
        {wsim::SimCall::kMSCSOpenProject,
         [&](CMN_ERROR* e) { return MSCSOpenProject(odk, &project, kPath, e); }},
        {wsim::SimCall::kMSCSEnumClass,
         [&](CMN_ERROR* e) {
             return MSCSEnumClass(
                 odk, project, [](const void*, DWORD, void*) -> BOOL { return TRUE; }, nullptr, e);
         }},
        {wsim::SimCall::kMSCSEnumMessage,
         [&](CMN_ERROR* e) {
             return MSCSEnumMessage(
                 odk, project, [](const void*, DWORD, void*) -> BOOL { return TRUE; }, nullptr, e);
         }},
        {wsim::SimCall::kMSCSGetProjectFlags,
         [&](CMN_ERROR* e) {
             DWORD flags = 0;
             return MSCSGetProjectFlags(odk, project, &flags, e);
         }},
        {wsim::SimCall::kDMGetRuntimeInfo,
         [this](CMN_ERROR* e) {
             char version[128];
             DWORD flags = 0;
             return reinterpret_cast<DM_RUNTIME_INFO_PROC>(DmClientProc(kDmOrdRuntimeInfo))(
                 odk, version, sizeof(version), &flags, e);
         }},
        {wsim::SimCall::kMSRTStartMsgService,
         [this](CMN_ERROR* e) {
             DWORD id = 0;
             MSRTStartMsgService(odk, &id, nullptr, 0, 0xFFFF0000, nullptr, e);
             return e->dwError1 == 0;
         }},
        {wsim::SimCall::kMSRTStartMsgServiceMC,
         [this](CMN_ERROR* e) {
             DWORD id = 0;
             MSRTStartMsgServiceMC(odk, &id, nullptr, 0, 0xFFFF0000, nullptr, "SRV1", e);
             return e->dwError1 == 0;
         }},
    };
    CMN_ERROR error{};
    // The enumerations and the flag query need a valid handle when their turn comes. Each round
    // below ends with a successful call, so the open case also leaves a valid one behind.
    ASSERT_EQ(MSCSOpenProject(odk, &project, kPath, &error), TRUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(wsim::SimCallName(c.call));
        // The fields are the error code, whether the failure is used up by one call, and whether a
        // failed start still hands out an id. The error text must name the failing call.
        odk.Engine().InjectFailure(c.call, {0x8000ABCD, true, false});
        error = {};
        EXPECT_FALSE(c.invoke(&error));
        EXPECT_EQ(error.dwError1, 0x8000ABCDu);
        EXPECT_NE(std::strstr(error.szErrorText, wsim::SimCallName(c.call)), nullptr);
        error = {};
        EXPECT_TRUE(c.invoke(&error)) << error.szErrorText;  // only once

        // Without the once flag the failure stays: two calls in a row fail with the same code, and
        // only ClearFailure lets the third succeed.
        odk.Engine().InjectFailure(c.call, {0x42, false, false});
        for (int i = 0; i < 2; ++i) {
            error = {};
            EXPECT_FALSE(c.invoke(&error));
            EXPECT_EQ(error.dwError1, 0x42u);
        }
        odk.Engine().ClearFailure(c.call);
        error = {};
        EXPECT_TRUE(c.invoke(&error));
    }
}

// A caller cannot take an error from the start call as proof that no service exists. Here error 7
// comes with an id that can be stopped, so cleanup has to go by the id.
TEST_F(OdkInProcessTest, StartFailureMayStillHandOutAnId) {
    odk.Engine().InjectFailure(wsim::SimCall::kMSRTStartMsgService, {7, true, true});
    CMN_ERROR error{};
    DWORD id = 0;
    MSRTStartMsgService(odk, &id, nullptr, 0, 0xFFFF0000, nullptr, &error);
    EXPECT_EQ(error.dwError1, 7u);
    EXPECT_NE(id, 0u);
    error = {};
    EXPECT_EQ(MSRTStopMsgService(odk, id, &error), TRUE);  // the id is a running service
}

TEST_F(OdkInProcessTest, ControlCommandsDriveTheEngine) {
    StartService();
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // Refused commands must leave no trace in the notifications. Expected are one from raise, one
    // from the valid ack, one from the valid notify and four from storm, seven in all; redundancy
    // and fail send none. Items are written as state:number, and either part may be hexadecimal,
    // as the state 0x10001 here.
    const Case cases[] = {
        {{"raise", "101"}, true},
        {{"ack", "101", "16"}, true},
        {{"ack", "101", "4"}, false},
        {{"notify", "MSGDELETE", "2:101", "0x10001:102"}, true},
        {{"notify", "ARCHIVADD", "2-101"}, false},
        {{"redundancy", "Master"}, true},
        {{"fail", "MSCSEnumClass", "0x80001234", "--once"}, true},
        {{"fail", "NoSuchCall", "1"}, false},
        {{"storm", "4", "--number", "105"}, true},
        {{"storm"}, false},
        {{"frobnicate"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const SimControlResult result = wsim::RunControl(odk.Engine(), c.args);
        EXPECT_EQ(result.ok, c.ok) << result.text;
    }
    const auto seen = Service();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[2].code, kOdkNotifyMsgDelete);
    EXPECT_EQ(seen[2].items, (std::vector<std::pair<DWORD, DWORD>>{{2, 101}, {0x10001, 102}}));
    // The last of the four storm notifications carries state 2 for the message chosen by --number.
    EXPECT_EQ(seen[6].items, (std::vector<std::pair<DWORD, DWORD>>{{2, 105}}));
}

// Three threads mix queries and resets while a fourth runs a storm and the callback thread itself
// calls back into the backend. A deadlock would hang the test, and a lost or doubled notification
// would change the final count.
TEST_F(OdkInProcessTest, CallsFromSeveralThreadsWhileNotificationsFlow) {
    rec.resetOnCome = true;
    const DWORD id = StartService();
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([this, id, t] {
            for (int i = 0; i < 200; ++i) {
                CMN_ERROR error{};
                reinterpret_cast<DM_IS_CONNECTED_PROC>(DmClientProc(kDmOrdIsConnected))(odk,
                                                                                        &error);
                // The number stays within 101 to 105, since resetting an unknown message would
                // send no notification and spoil the count. For i = 199 and t = 2 it is 101 + 201
                // % 5 = 102.
                MSRTResetMsg(odk, id, 101 + (i + t) % 5, &error);
                char path[260];
                reinterpret_cast<DM_RUNTIME_PROJECT_PROC>(DmClientProc(kDmOrdRuntimeProject))(
                    odk, path, 260, &error);
            }
        });
    }
    threads.emplace_back([this] { odk.Engine().Storm(500); });
    // Joining comes before waiting for idle, so that no thread can queue more work after the
    // backend has reported idle.
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(odk.WaitIdle());
    std::lock_guard lock(rec.m_mutex);
    // Each of the 3 * 200 resets counts, even if the message was already reset by another thread.
    // Half of the 500 storm notifications carry state 1, and the handler answers each of those
    // with one reset, which gives the last 250.
    EXPECT_EQ(rec.service.size(), 500u + 600u + 250u);  // storm, resets, resets from handlers
}

}  // namespace
