/*
 * Runs a wincc-sim process per test and checks what a client sees of it. The test thread starts
 * the station, connects the socket client and then changes the station from outside with short
 * control commands. Notifications travel back through the client to static callbacks, which record
 * them in a shared struct under its mutex, and the test waits on that struct's condition variable.
 * A control command may end before its notification arrives, so tests that look at notifications
 * wait first. The station must be up before the client connects, and the message service must be
 * started before a message is raised.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/odk/odk.h"
#include "platform/odk/socketclient.h"
#include "tests/support/tempfolder.h"
#include "tests/support/winccsimprocess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Given to the station with --as, so the project answers to this path and not to that of the
// example file. Tests open the project by it and compare reported paths with it.
constexpr const char* kNetworkPath = "\\\\SRV1\\Projekte\\Klaeranlage\\Klaeranlage.MCP";

// Needs MORLEC_SOURCE_DIR in the environment, the folder that holds examples/.
std::string ExampleProject() {
    return std::string(std::getenv("MORLEC_SOURCE_DIR")) + "/examples/wincc/klaeranlage.sim";
}

// What the callbacks saw, with a wait on a condition and a deadline.
struct Seen {
    // Guards service, dm and threads, which the callbacks append to while the test thread reads
    // them.
    std::mutex m_mutex;
    std::condition_variable cv;
    // One entry per service callback: the notification code and its (state, number) pairs. Raising
    // 1003 adds {kOdkNotifyMsgAdd, {{1, 1003}}}; a notification without items adds an empty list.
    std::vector<std::pair<DWORD, std::vector<std::pair<DWORD, DWORD>>>> service;
    std::vector<DWORD> dm;
    // The thread of each callback of either kind, to show that none ran on the test thread.
    std::vector<std::thread::id> threads;
    // Set by the test thread after the start, read by the callback thread.
    std::atomic<DWORD> serviceId{0};
    // Lets OnService acknowledge whatever arrives with state 1. The acknowledgement comes back
    // with state 3, which is not acknowledged again, so the exchange ends.
    std::atomic<bool> resetOnCome{false};
    // The client the callbacks call back into.
    IOdkBackend* backend = nullptr;

    // The condition runs with m_mutex held, so it may read the lists but must not lock the mutex
    // itself. Returns the condition's last value, hence false when the time runs out. The lock is
    // gone on return; tests take it again before they read the entries.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(m_mutex);
        return cv.wait_for(lock, timeout, done);
    }

    // Decodes the packed items by offset, acknowledges them if asked to, and records the whole
    // callback as one entry. Null items give an empty list but still an entry, so a wait on the
    // number of entries counts such callbacks too.
    static BOOL OnService(DWORD code, const void* items, DWORD count, void* user) {
        auto* self = static_cast<Seen*>(user);
        std::vector<std::pair<DWORD, DWORD>> list;
        for (DWORD i = 0; items && i < count; ++i) {
            const auto* item = static_cast<const unsigned char*>(items) + i * kOdkNotifyItemSize;
            DWORD state, number;
            // Copied bytewise because the item is a raw buffer with no promised alignment for a
            // DWORD.
            std::memcpy(&state, item + kOdkItemOffState, 4);
            std::memcpy(&number, item + kOdkItemOffNumber, 4);
            list.emplace_back(state, number);
            if (self->resetOnCome && state == 1) {
                CMN_ERROR error{};
                // Calls back into the client from inside its own callback, before m_mutex is
                // taken. With the mutex held, the test thread could not check its condition while
                // the station answers.
                MSRTResetMsg(*self->backend, self->serviceId, number, &error);
            }
        }
        std::lock_guard lock(self->m_mutex);
        self->service.emplace_back(code, std::move(list));
        self->threads.push_back(std::this_thread::get_id());
        self->cv.notify_all();
        return TRUE;
    }
    // Keeps the code alone; the data that comes with it is ignored.
    static BOOL OnDm(DWORD, DWORD code, const void*, DWORD, void* user) {
        auto* self = static_cast<Seen*>(user);
        std::lock_guard lock(self->m_mutex);
        self->dm.push_back(code);
        self->threads.push_back(std::this_thread::get_id());
        self->cv.notify_all();
        return TRUE;
    }
};

class WinccSimE2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.Valid());
        // Building the client needs no station: tests start the simulator later or not at all.
        // seen.backend is a plain pointer and holds until TearDown resets the client.
        client = std::make_unique<OdkSocketClient>();
        seen.backend = client.get();
    }
    void TearDown() override {
        // The client goes first because its callbacks write into seen. Left to the destructors,
        // seen would end before the client, as it is declared after it. This also runs when an
        // assertion ended the test early.
        client.reset();
        sim.Kill();
    }

    // Extra arguments go behind the fixed ones. With --run the project is already running when the
    // station is ready.
    bool StartExample(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--project", ExampleProject(), "--as", kNetworkPath, "--run"};
        args.insert(args.end(), extra.begin(), extra.end());
        return sim.Start(args);
    }

    // Registers both callbacks, OnDm with the connection and OnService with the message service.
    // Success of the service start is read from dwError1 and the id, not from the return value.
    // Failures are recorded without ending the test, so the returned id may be 0.
    DWORD ConnectAndStart() {
        CMN_ERROR error{};
        EXPECT_EQ(DMConnect(*client, "Morlec", &Seen::OnDm, &seen, &error), 1) << error.szErrorText;
        DWORD id = 0;
        error = {};
        MSRTStartMsgService(*client, &id, &Seen::OnService, 0, 0xFFFF0000, &seen, &error);
        EXPECT_EQ(error.dwError1, 0u) << error.szErrorText;
        EXPECT_NE(id, 0u);
        // Known only once the call has returned. A handler that acknowledges needs it, so messages
        // are raised after this method and not before.
        seen.serviceId = id;
        return id;
    }

    RuntimeFolder runtime{"wincc-sim-e2e"};  // first: client and simulator end before it goes
    std::unique_ptr<OdkSocketClient> client;
    WinccSimProcess sim;
    Seen seen;
};

TEST_F(WinccSimE2e, AnswersTheRunningProjectAndTheRedundancyTag) {
    ASSERT_TRUE(StartExample());
    CMN_ERROR error{};
    ASSERT_EQ(DMConnect(*client, "Morlec", nullptr, nullptr, &error), 1) << error.szErrorText;
    char path[260] = {};
    // Functions are fetched by ordinal and cast to their type; the client is passed as the first
    // argument.
    auto runtimeProject =
        reinterpret_cast<DM_RUNTIME_PROJECT_PROC>(DmClientProc(kDmOrdRuntimeProject));
    EXPECT_EQ(runtimeProject(*client, path, sizeof(path), &error), 1);
    EXPECT_EQ(error.dwError1, 0u);
    EXPECT_STREQ(path, kNetworkPath);

    ASSERT_EQ(RunWinccSim({"ctl", "redundancy", "Standby"}), 0);
    unsigned char key[kOdkVarKeySize] = {};
    unsigned char value[kOdkVarValueSize] = {};
    // The first byte says that the tag is addressed by name; the name follows at its own offset in
    // the zeroed key.
    key[0] = kOdkVarKeyByName;
    std::strcpy(reinterpret_cast<char*>(key + kOdkVarKeyOffName), "@RedundantServerState");
    auto readTags = reinterpret_cast<DM_READ_TAGS_PROC>(DmClientProc(kDmOrdReadTags));
    ASSERT_NE(readTags(*client, key, 1, value, &error), 0) << error.szErrorText;
    OdkVariant variant;
    std::memcpy(&variant, value + kOdkVarValueOffVariant, sizeof(variant));
    ASSERT_EQ(variant.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(variant.bstrVal), u"Standby");

    // The same tag can carry a number instead of a text. It is read through the conversion, so the
    // test does not fix the variant's integer type.
    ASSERT_EQ(RunWinccSim({"redundancy", "1"}), 0);
    ASSERT_NE(readTags(*client, key, 1, value, &error), 0);
    std::memcpy(&variant, value + kOdkVarValueOffVariant, sizeof(variant));
    int32_t state = 0;
    EXPECT_TRUE(OdkVariantToInt32(variant, &state));
    EXPECT_EQ(state, 1);

    ASSERT_EQ(RunWinccSim({"stop"}), 0);
    // The call itself still returns 1 because the connection stands; that no project runs shows in
    // dwError1 alone.
    EXPECT_EQ(runtimeProject(*client, path, sizeof(path), &error), 1);
    EXPECT_EQ(error.dwError1, kOdkErrNoProjectRuns);
}

TEST_F(WinccSimE2e, AnswersTheVersionTextAndTheProjectFlags) {
    // The two escaped bytes are U+03A9 in UTF-8. The blank after \xA9 also ends the escape; a hex
    // digit there would be read as part of it.
    ASSERT_TRUE(StartExample({"--version-text", "WinCC \xCE\xA9 7.5"}));
    CMN_ERROR error{};
    ASSERT_EQ(DMConnect(*client, "Morlec", nullptr, nullptr, &error), 1) << error.szErrorText;
    auto info = reinterpret_cast<DM_RUNTIME_INFO_PROC>(DmClientProc(kDmOrdRuntimeInfo));
    char version[64] = {};
    DWORD flags = 0;
    EXPECT_EQ(info(*client, version, sizeof(version), &flags, &error), 1);
    EXPECT_EQ(error.dwError1, 0u) << error.szErrorText;
    EXPECT_STREQ(version, "WinCC ? 7.5");  // no 8-bit form for U+03A9
    EXPECT_EQ(flags, kOdkProjectMsgPriority);

    DWORD project = 0;
    ASSERT_EQ(MSCSOpenProject(*client, &project, kNetworkPath, &error), TRUE) << error.szErrorText;
    flags = 0;
    EXPECT_EQ(MSCSGetProjectFlags(*client, project, &flags, &error), TRUE);
    EXPECT_EQ(flags, kOdkProjectMsgPriority);
    // A handle that was not given out: the call must fail with its own error rather than answer
    // for the open project.
    EXPECT_EQ(MSCSGetProjectFlags(*client, project + 100, &flags, &error), FALSE);
    EXPECT_EQ(error.dwError1, kOdkErrBadHandle);

    ASSERT_EQ(RunWinccSim({"stop"}), 0);
    error = {};
    EXPECT_EQ(info(*client, version, sizeof(version), &flags, &error), 1);
    EXPECT_EQ(flags, 0u);  // no project runs
}

TEST_F(WinccSimE2e, RefusesAVersionTextThatDoesNotFit) {
    std::string output;
    // 128 characters is the shortest text over the limit of 127. Exit status 2 sets this refusal
    // apart from the failures that end with 1.
    EXPECT_EQ(RunProgram("wincc-sim", {"serve", "--version-text", std::string(128, 'v')}, &output,
                         {.mergeStderr = true}),
              2);
    EXPECT_EQ(output, "wincc-sim: --version-text: version text is longer than 127 characters\n");
}

TEST_F(WinccSimE2e, NotificationsFromControlCommandsReachTheCallbackThread) {
    ASSERT_TRUE(StartExample());
    ConnectAndStart();
    ASSERT_EQ(RunWinccSim({"raise", "1003"}), 0);
    ASSERT_EQ(RunWinccSim({"ctl", "notify", "ARCHIVADD", "1:1004", "2:1005"}), 0);
    ASSERT_TRUE(seen.WaitFor([&] { return seen.service.size() == 2; }));
    std::lock_guard lock(seen.m_mutex);
    EXPECT_EQ(seen.service[0].first, kOdkNotifyMsgAdd);
    EXPECT_EQ(seen.service[0].second, (std::vector<std::pair<DWORD, DWORD>>{{1, 1003}}));
    EXPECT_EQ(seen.service[1].first, kOdkNotifyArchivAdd);
    EXPECT_EQ(seen.service[1].second.size(), 2u);
    for (auto id : seen.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(WinccSimE2e, AcknowledgementFromANotificationLandsInTheJournal) {
    const std::string journalFile = runtime.Path() + "/journal.txt";
    ASSERT_TRUE(StartExample({"--journal", journalFile}));
    // Set before the service starts, so the first notification already finds it. Raising 1019 then
    // gives {1, 1019}, the handler acknowledges it, and {3, 1019} follows as the second entry.
    seen.resetOnCome = true;
    const DWORD id = ConnectAndStart();
    ASSERT_EQ(RunWinccSim({"raise", "1019"}), 0);
    // The acknowledgement asked for inside the handler comes back as state 3.
    ASSERT_TRUE(seen.WaitFor([&] { return seen.service.size() == 2; }));
    {
        std::lock_guard lock(seen.m_mutex);
        EXPECT_EQ(seen.service[1].second, (std::vector<std::pair<DWORD, DWORD>>{{3, 1019}}));
    }
    std::string journal;
    ASSERT_EQ(RunWinccSim({"journal"}, &journal), 0);
    // The line carries the service id, which ties the acknowledgement to this client's service.
    // Command and file must show the same line; getline drops the line end, so it is added again
    // for the comparison.
    const std::string line = "ack 1019 service " + std::to_string(id) + " ok\n";
    EXPECT_EQ(journal, line);
    std::ifstream file(journalFile);
    std::string fileLine;
    std::getline(file, fileLine);
    EXPECT_EQ(fileLine + "\n", line);
}

TEST_F(WinccSimE2e, ShutdownAndDeactivationReachTheCallbacks) {
    ASSERT_TRUE(StartExample());
    ConnectAndStart();
    ASSERT_EQ(RunWinccSim({"notify", "4"}), 0);
    ASSERT_EQ(RunWinccSim({"dm-notify", "0x17"}), 0);
    // The two commands reach different callbacks, so the wait needs one entry in each list.
    ASSERT_TRUE(seen.WaitFor([&] { return seen.service.size() == 1 && seen.dm.size() == 1; }));
    std::lock_guard lock(seen.m_mutex);
    EXPECT_EQ(seen.service[0].first, kOdkNotifyShutdown);
    EXPECT_TRUE(seen.service[0].second.empty());
    EXPECT_EQ(seen.dm[0], kOdkDmNotifyDeactivate);
}

TEST_F(WinccSimE2e, NoSimulatorFailsAtOnce) {
    CMN_ERROR error{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DMConnect(*client, "Morlec", nullptr, nullptr, &error), FALSE);
    EXPECT_EQ(error.dwError1, kOdkErrNoRuntime);
    EXPECT_NE(error.szErrorText[0], '\0');
    // A missing station must be reported, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    DWORD project = 0;
    EXPECT_EQ(MSCSOpenProject(*client, &project, kNetworkPath, &error), FALSE);
}

TEST_F(WinccSimE2e, KilledAndRestartedSimulatorIsReachedByTheNextCall) {
    ASSERT_TRUE(StartExample());
    ConnectAndStart();
    sim.Kill();
    CMN_ERROR error{};
    EXPECT_EQ(DMConnect(*client, "Morlec", &Seen::OnDm, &seen, &error), FALSE);
    EXPECT_EQ(error.dwError1, kOdkErrNoRuntime);

    // The client object stays the same across the restart; connection and service belong to the
    // station that died and have to be set up again.
    ASSERT_TRUE(StartExample());
    auto isConnected = reinterpret_cast<DM_IS_CONNECTED_PROC>(DmClientProc(kDmOrdIsConnected));
    error = {};
    EXPECT_EQ(isConnected(*client, &error), 0);  // the new station knows no connection yet
    ConnectAndStart();
    ASSERT_EQ(RunWinccSim({"raise", "1001"}), 0);
    ASSERT_TRUE(seen.WaitFor([&] { return !seen.service.empty(); }));
}

TEST_F(WinccSimE2e, GeneratedProjectOfHundredThousandMessagesEnumerates) {
    const std::string file = runtime.Path() + "/big.sim";
    ASSERT_EQ(RunWinccSim({"generate", "100000", file}), 0);
    ASSERT_TRUE(sim.Start({"--project", file}));  // configured, not running
    CMN_ERROR error{};
    DWORD project = 0;
    // Started without --as, the project is opened by the absolute path of its file.
    ASSERT_EQ(MSCSOpenProject(*client, &project, fs::absolute(file).string().c_str(), &error), TRUE)
        << error.szErrorText;
    struct Count {
        size_t records = 0;
        size_t chunks = 0;
        DWORD last = 0;
    } count;
    ASSERT_EQ(MSCSEnumMessage(
                  *client, project,
                  [](const void* records, DWORD n, void* user) -> BOOL {
                      auto* c = static_cast<Count*>(user);
                      c->records += n;
                      ++c->chunks;
                      // Takes the number of the chunk's last record, at index n - 1. Each chunk
                      // overwrites it, so after the enumeration it holds the number of the final
                      // record, 100000.
                      std::memcpy(&c->last,
                                  static_cast<const unsigned char*>(records) +
                                      (n - 1) * kOdkMessageRecordSize + kOdkMsgOffNumber,
                                  4);
                      return TRUE;
                  },
                  &count, &error),
              TRUE)
        << error.szErrorText;
    EXPECT_EQ(count.records, 100000u);
    EXPECT_GT(count.chunks, 1u);
    EXPECT_EQ(count.last, 100000u);
    EXPECT_EQ(MSCSCloseProject(*client, &project, &error), TRUE);
}

TEST_F(WinccSimE2e, InjectedFailureThroughTheControlCommand) {
    ASSERT_TRUE(StartExample());
    CMN_ERROR error{};
    ASSERT_EQ(DMConnect(*client, "Morlec", nullptr, nullptr, &error), 1);
    // With --once the failure is used up by one call: the first open returns the given code, the
    // second succeeds.
    ASSERT_EQ(RunWinccSim({"fail", "MSCSOpenProject", "0x80040001", "--once"}), 0);
    DWORD project = 0;
    EXPECT_EQ(MSCSOpenProject(*client, &project, kNetworkPath, &error), FALSE);
    EXPECT_EQ(error.dwError1, 0x80040001u);
    error = {};
    EXPECT_EQ(MSCSOpenProject(*client, &project, kNetworkPath, &error), TRUE) << error.szErrorText;
    EXPECT_NE(RunWinccSim({"fail", "NoSuchCall", "1"}), 0);
}

TEST_F(WinccSimE2e, MalformedFrameClosesOnlyThatConnection) {
    ASSERT_TRUE(StartExample());
    CMN_ERROR error{};
    ASSERT_EQ(DMConnect(*client, "Morlec", nullptr, nullptr, &error), 1);
    IpcSocket raw = IpcConnect(IpcEndpointPath("wincc-sim"));
    ASSERT_TRUE(raw.IsValid());
    raw.SetReceiveTimeout(10000);
    // The explicit length keeps the zero bytes; without it the string would end after the first
    // byte. A head takes eight bytes, this frame has four.
    ASSERT_TRUE(raw.SendFrame(std::string("\x07\x00\x00\x00", 4)));  // too short for a head
    std::string reply;
    EXPECT_FALSE(raw.RecvFrame(reply));
    auto isConnected = reinterpret_cast<DM_IS_CONNECTED_PROC>(DmClientProc(kDmOrdIsConnected));
    EXPECT_EQ(isConnected(*client, &error), 1);
}

TEST_F(WinccSimE2e, RefusesAMalformedProjectFile) {
    const std::string file = runtime.Path() + "/bad.sim";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the simulator reads it.
    std::ofstream(file) << "class 1 Alarm\nmessage 1 1\n";
    EXPECT_FALSE(sim.Start({"--project", file}));
}

TEST_F(WinccSimE2e, RefusesAJournalItCannotWrite) {
    // The folder "missing" does not exist, so the journal cannot be created.
    const std::string journal = runtime.Path() + "/missing/journal.txt";
    EXPECT_FALSE(sim.Start({"--journal", journal}));
    EXPECT_EQ(sim.Wait(), 1);
    EXPECT_EQ(sim.Output().find("READY"), std::string::npos);
    std::string output;
    EXPECT_EQ(
        RunProgram("wincc-sim", {"serve", "--journal", journal}, &output, {.mergeStderr = true}),
        1);
    EXPECT_TRUE(output.starts_with("wincc-sim: cannot write " + journal + ": ")) << output;
}

TEST_F(WinccSimE2e, MessageCommandsNameWhatIsMissing) {
    ASSERT_TRUE(sim.Start({}));
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Without a project nothing can come or go; with one, only its own messages.
    const Case stopped[] = {
        {{"raise", "1003"}, "no project runs\n"},
        {{"clear", "1003"}, "no project runs\n"},
        {{"ack", "1003"}, "no project runs\n"},
    };
    for (const Case& c : stopped) {
        SCOPED_TRACE(c.args[0]);
        std::string output;
        EXPECT_EQ(RunProgram("wincc-sim", c.args, &output, {.mergeStderr = true}), 1);
        EXPECT_EQ(output, c.error);
    }
    // Loads the project into the station already running, so the cases below meet the same process
    // in a new state.
    ASSERT_EQ(RunWinccSim({"run", ExampleProject(), "--as", kNetworkPath}), 0);
    const std::string missing =
        std::string("message 4711 is not in the running project ") + kNetworkPath + "\n";
    // The same mistake reads differently by route: "frobnicate" alone is answered with the
    // program's name in front, behind ctl without it. Just the start of the output is compared,
    // and any status but 0 will do.
    const Case running[] = {
        {{"raise", "4711"}, missing},
        {{"ctl", "clear", "4711"}, missing},
        {{"ack", "4711", "17"}, missing},
        {{"raise", "x"}, "usage: raise N\n"},
        {{"raise"}, "usage: raise N\n"},
        {{"frobnicate"}, "wincc-sim: unknown command \"frobnicate\"\n"},
        {{"ctl", "frobnicate"}, "unknown command \"frobnicate\" (see wincc-sim --help)\n"},
    };
    for (const Case& c : running) {
        SCOPED_TRACE(c.args.back());
        std::string output;
        EXPECT_NE(RunProgram("wincc-sim", c.args, &output, {.mergeStderr = true}), 0);
        EXPECT_TRUE(output.starts_with(c.error)) << output;
    }
    std::string output;
    EXPECT_EQ(RunWinccSim({"raise", "1003"}, &output), 0);
    EXPECT_EQ(output, "");
}

TEST_F(WinccSimE2e, ARefusedRuntimeFolderIsNamedAsSuch) {
    ASSERT_TRUE(StartExample());
    ASSERT_EQ(chmod(runtime.Path().c_str(), 0755), 0);
    std::string output;
    EXPECT_EQ(RunProgram("wincc-sim", {"status"}, &output, {.mergeStderr = true}), 1);
    // Restored before the checks, since the last status call needs the folder accepted again.
    // Nothing between the two chmod calls can end the test early.
    ASSERT_EQ(chmod(runtime.Path().c_str(), 0700), 0);
    EXPECT_NE(output.find("mode must be 0700"), std::string::npos) << output;
    EXPECT_EQ(output.find("no station running"), std::string::npos) << output;
    EXPECT_EQ(RunWinccSim({"status"}, &output), 0);
    EXPECT_EQ(output, std::string("running ") + kNetworkPath + "\n");
}

TEST_F(WinccSimE2e, TerminationRemovesTheEndpoint) {
    ASSERT_TRUE(StartExample());
    const std::string endpoint = IpcEndpointPath("wincc-sim");
    ASSERT_TRUE(fs::exists(endpoint));
    const int status = sim.Terminate();
    // Terminate gives a wait status, not an exit code: the process must have ended by itself with
    // 0, not by the signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(endpoint));
}

}  // namespace
