/*
 * Runs a simulator process for each fixture test and drives it from three sides: the COM-style
 * client objects, the ctl command line and raw socket frames. A command goes from a client object
 * over a socket to the simulator, which answers and writes a journal line; the tests compare the
 * answer, what ctl prints and what the journal holds. Events go the other way, from ctl through
 * the simulator to sinks called on a client thread. The runtime folder and recipient table must
 * exist before the simulator starts, and the folder must outlive it. Text is Latin-1 at the client
 * objects and UTF-8 everywhere else, so many expectations spell the same name in two ways.
 */
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/tavrix/tavrix.h"
#include "platform/tavrix/tavrixclass.h"
#include "tests/support/descriptors.h"
#include "tests/support/tavrixsimprocess.h"
#include "tests/support/tempfolder.h"

namespace {

// An event sink that records every event text and the thread it came on.
class RecordingSink final : public IDispatchSink {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        // With m_answers off only the event interface is refused. IUnknown is still granted, so a
        // failing Advise is due to the missing event interface and not to a sink that answers
        // nothing.
        if (iid == IID_IUnknown || (iid == DIID_ITavrixEvents && m_answers)) {
            // A successful query hands out a counted reference, which the caller has to release;
            // otherwise m_refs would not come back to 1.
            AddRef();
            *object = static_cast<IDispatchSink*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack; the count only shows that no extra reference is kept.
    ULONG AddRef() override { return ++m_refs; }
    // Reaching zero deletes nothing, because the tests own their sinks as local variables.
    ULONG Release() override { return --m_refs; }
    // The hook runs before the event is recorded. A test whose WaitForEvents(1) has succeeded
    // therefore knows that the hook for that event has finished too, and may read what it stored.
    HRESULT Invoke(DISPID dispid, const std::string& text, int32_t* result) override {
        // Called without the lock, as a sink that unsubscribes itself would do it.
        if (m_onEvent) m_onEvent();
        std::lock_guard lock(m_mutex);
        m_events.push_back({dispid, text, std::this_thread::get_id()});
        *result = 0;
        m_changed.notify_all();
        return S_OK;
    }

    struct Event {
        DISPID dispid;
        std::string text;
        std::thread::id thread;
    };
    // Waits for the total since the sink was made, not for new events: after one event,
    // WaitForEvents(2) waits for one more. Gives false after ten seconds, so a lost event fails
    // the test instead of hanging it.
    bool WaitForEvents(size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_events.size() >= count; });
    }
    // Returns a copy made under the lock, so a test can index it while the event thread goes on
    // appending.
    std::vector<Event> Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    // Set to false before Advise to play an object that is no event sink.
    bool m_answers = true;
    // Starts at 1 for the test's own reference, so 1 after Advise means that each reference taken
    // during the call was given back.
    std::atomic<ULONG> m_refs{1};
    std::function<void()> m_onEvent;  // set before Advise

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// True when the peer closes the connection before the deadline, with no other client
// coming along to wake the server.
bool PeerCloses(IpcSocket& socket) {
    socket.SetReceiveTimeout(static_cast<unsigned>(kTestDeadline.count()));
    char byte = 0;
    // Only an orderly end of the stream gives 0. A timeout or an error gives -1 and a waiting byte
    // gives 1, and both count as not closed.
    return ::recv(socket.Fd(), &byte, 1, 0) == 0;
}

class TavrixSimTest : public ::testing::Test {
protected:
    // Order matters: the table has to be on disk and the runtime folder valid before the simulator
    // is started with paths into it.
    void SetUp() override {
        ASSERT_TRUE(m_runtime.Valid());
        m_journal = m_runtime.Path() + "/journal.txt";
        m_targets = m_runtime.Path() + "/targets.tsv";
        // The temporary stream is closed at the end of this statement, so the whole table is
        // written before Start. The second recipient has a UTF-8 umlaut to exercise the conversion
        // to Latin-1.
        std::ofstream(m_targets)
            << "# recipients\nMeier.1\tA\tB\tC\tD\nM\xC3\xBCller\t1\t2\t3\t4\n";
        TavrixRegisterClass();
        // Set anew for every test, so the short timeout of SlowAnswersTimeOut does not carry over
        // to the next one in the same process.
        TavrixSetTimeout(5000);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_TRUE(m_sim.Start({"--targets", m_targets, "--journal", m_journal}));
    }
    void TearDown() override {
        // Tests that end the simulator themselves have already waited for it. In the others it
        // must still end with exit code 0 when terminated.
        if (m_sim.Running()) {
            EXPECT_EQ(m_sim.Terminate(), 0);
        }
        CoUninitialize();
    }

    // Stops at the first step that fails and returns its code, so the caller's pointer is only
    // filled by the final QueryInterface.
    HRESULT Create(ComPtr<ITavrixCommand>* command) {
        // As the pager does it: created as IUnknown, run, then asked for the command.
        ComPtr<IUnknown> unknown;
        HRESULT hr = CoCreateInstance(CLSID_Tavrix, nullptr, CLSCTX_ALL, IID_IUnknown,
                                      unknown.ReceiveVoid());
        if (FAILED(hr)) return hr;
        hr = OleRun(unknown.Get());
        if (FAILED(hr)) return hr;
        return unknown->QueryInterface(IID_ITavrixCommand, command->ReceiveVoid());
    }
    // Makes a new object for each call and releases it on return. Whatever carries over from one
    // call to the next, such as a raised call, is therefore kept by the simulator. Returns an
    // empty text when creation fails.
    std::string Command(const std::string& text) {
        ComPtr<ITavrixCommand> tavrix;
        EXPECT_EQ(Create(&tavrix), S_OK);
        std::string result;
        if (tavrix) {
            EXPECT_EQ(tavrix->Command(text, &result), S_OK);
        }
        return result;
    }
    // Polls because another process writes the file. The newline ties the match to the end of a
    // line, but not to its start, so text in front of it does not matter.
    bool JournalHas(const std::string& line) {
        return PollUntil(
            [&] { return ReadWholeFile(m_journal).find(line + "\n") != std::string::npos; });
    }
    // Runs the control command as a separate process and returns its exit code. The output goes to
    // a throwaway string when the caller passes none.
    int Ctl(const std::vector<std::string>& args, std::string* output = nullptr) {
        std::string ignored;
        std::vector<std::string> full{"ctl"};
        full.insert(full.end(), args.begin(), args.end());
        return RunTavrixSim(full, output ? output : &ignored);
    }

    RuntimeFolder m_runtime{
        "morlec-tavrix-e2e"};  // first: the simulator ends before its folder goes
    std::string m_journal;
    std::string m_targets;
    TavrixSimProcess m_sim;
};

TEST_F(TavrixSimTest, Send2ThroughTheClassLandsInTheJournal) {
    // Latin-1 in the program, UTF-8 on the wire and in the journal.
    EXPECT_EQ(
        Command(
            "[send2(\"Meier\",\"Pumpe \\\"3\\\" St\xF6rung\",\"\",2,\"Morlec\",\"SRV_A:1042\",)]"),
        "OK 1");
    EXPECT_TRUE(
        JournalHas("ACCEPT [send2(\"Meier\",\"Pumpe \\\"3\\\" "
                   "St\xC3\xB6rung\",\"\",2,\"Morlec\",\"SRV_A:1042\",)]"));
    std::string calls;
    EXPECT_EQ(Ctl({"calls"}, &calls), 0);
    // Every column stays, empty ones too: acknowledged by and notes.
    EXPECT_EQ(calls, "1\traised\tSRV_A:1042\tMeier\t2\tPumpe \"3\" St\xC3\xB6rung\t\t\n");
    // The id given to send2 is the key for signing: one call carries it, hence OK 1. An id that no
    // call has gives UNKNOWN, as other tests here show.
    EXPECT_EQ(Command("[SignCid(SRV_A:1042)]"), "OK 1");
    // The comment line of the file is left out, each LF comes back as CRLF, and the two UTF-8
    // bytes of the umlaut arrive as the single byte FC.
    EXPECT_EQ(Command("[GetValue(Setup.Targets)]"),
              "Meier.1\tA\tB\tC\tD\r\nM\xFCller\t1\t2\t3\t4\r\n");
}

TEST_F(TavrixSimTest, KeptObjectServesManyCommandsAndReloadsTheTable) {
    ComPtr<ITavrixCommand> tavrix;
    ASSERT_EQ(Create(&tavrix), S_OK);
    std::string result;
    ASSERT_EQ(tavrix->Command("[GetValue(Setup.Targets)]", &result), S_OK);
    // Opening the stream truncates the file, so the new table replaces both old recipients. The
    // same object has to see it after the reload, without being created again.
    std::ofstream(m_targets) << "Team.Nord.3\t1\t2\t3\t4\n";
    EXPECT_EQ(Ctl({"reload"}), 0);
    ASSERT_EQ(tavrix->Command("[GetValue(Setup.Targets)]", &result), S_OK);
    EXPECT_EQ(result, "Team.Nord.3\t1\t2\t3\t4\r\n");
    EXPECT_EQ(tavrix->Command("[GetValue(Setup.Targets)]", nullptr), E_POINTER);
}

TEST_F(TavrixSimTest, ServesTheExampleRecipientTable) {
    const char* source = std::getenv("MORLEC_SOURCE_DIR");
    // Without the variable there is no table to copy, so the test fails here rather than building
    // a string from a null pointer.
    ASSERT_NE(source, nullptr);
    std::filesystem::copy_file(std::string(source) + "/examples/tavrix/targets.tsv", m_targets,
                               std::filesystem::copy_options::overwrite_existing);
    // The simulator was started with the small table from SetUp, so the copied file only counts
    // after a reload.
    ASSERT_EQ(Ctl({"reload"}), 0);
    const std::string table = Command("[GetValue(Setup.Targets)]");
    // The loop below only takes lines that end in CRLF; a last row without one would be skipped
    // silently.
    ASSERT_TRUE(table.ends_with("\r\n"));
    std::vector<std::string> names;
    size_t start = 0;
    // Steps over both end characters: for "a\r\nb\r\n" the lines start at 0 and 3, and the search
    // from 6 finds nothing and ends the loop.
    for (size_t end; (end = table.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = table.substr(start, end - start);
        SCOPED_TRACE(line);
        // Four tabs separate five columns, the name and four more; further columns are allowed.
        EXPECT_GE(std::count(line.begin(), line.end(), '\t'), 4);
        names.push_back(line.substr(0, line.find('\t')));
    }
    // The umlaut is one byte here because the table came through Command, which returns Latin-1.
    for (const char* name : {"Meier.1", "Meier.2", "Meier", "M\xFCller.1", "Team.Nord.3"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

TEST_F(TavrixSimTest, AcknowledgementFiresCallSignedOnAClientThread) {
    ComPtr<ITavrixCommand> tavrix;
    ASSERT_EQ(Create(&tavrix), S_OK);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(tavrix->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_ITavrixEvents, point.Receive()), S_OK);
    ComPtr<IConnectionPoint> none;
    // The container offers the event interface but has no connection point for the command
    // interface, although the object itself implements that one.
    EXPECT_EQ(container->FindConnectionPoint(IID_ITavrixCommand, none.Receive()),
              CONNECT_E_NOCONNECTION);

    RecordingSink sink;
    RecordingSink other;
    DWORD cookie = 0;
    DWORD otherCookie = 0;
    // Two subscriptions on one connection point must get different cookies that are not zero, so
    // that one can be ended without touching the other.
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    ASSERT_EQ(point->Advise(&other, &otherCookie), S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_NE(cookie, otherCookie);
    EXPECT_EQ(sink.m_refs, 1u) << "the subscription must hold no reference on the sink";

    std::string result;
    ASSERT_EQ(tavrix->Command("[send2(\"Meier\",\"t\",\"\",0,\"Morlec\",\"SRV_A:7\",)]", &result),
              S_OK);
    std::string output;
    ASSERT_EQ(Ctl({"ack", "SRV_A:7", "M\xC3\xBCller \"Hans\"", "SMS"}, &output), 0) << output;
    ASSERT_TRUE(sink.WaitForEvents(1));
    const auto events = sink.Events();
    EXPECT_EQ(events[0].dispid, kTavrixDispIdHandleEvent);
    // ctl takes id, name and device, while the event carries name, device and id. The quotes in
    // the name arrive escaped with a backslash, and the umlaut has become one byte.
    EXPECT_EQ(events[0].text, "[CallSigned(\"M\xFCller \\\"Hans\\\"\",\"SMS\",\"SRV_A:7\")]");
    EXPECT_NE(events[0].thread, std::this_thread::get_id());
    ASSERT_TRUE(other.WaitForEvents(1));

    // After Unadvise no event reaches the sink, while the other subscription still gets them.
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    // A cookie is good for one Unadvise; the second try finds no such subscription.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(Ctl({"event", "[Other(\"x\")]"}), 0);
    // The other sink's second event shows that the event went out, so the count of the first sink
    // is only looked at after that.
    ASSERT_TRUE(other.WaitForEvents(2));
    EXPECT_EQ(other.Events()[1].text, "[Other(\"x\")]");
    EXPECT_EQ(sink.Events().size(), 1u);
    // Releasing the object ends the remaining subscription and its thread.
    point.Reset();
    container.Reset();
    tavrix.Reset();
}

TEST_F(TavrixSimTest, SinkMayUnsubscribeAndReleaseFromItsOwnEvent) {
    ComPtr<ITavrixCommand> tavrix;
    ASSERT_EQ(Create(&tavrix), S_OK);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(tavrix->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_ITavrixEvents, point.Receive()), S_OK);
    RecordingSink sink;
    RecordingSink witness;
    DWORD cookie = 0;
    DWORD witnessCookie = 0;
    // Written on the event thread and read on the test thread. E_FAIL as the start value shows up
    // if the hook never ran.
    std::atomic<HRESULT> unadvised{E_FAIL};
    // The first event unsubscribes the sink and drops the last reference to the object
    // from the event thread: neither may wait for that thread itself.
    ComPtr<IConnectionPoint> held = point;
    sink.m_onEvent = [&] {
        // Doubles as a run-once guard: the hook empties `held`, so a further event would find
        // nothing to do.
        if (held) {
            unadvised = held->Unadvise(cookie);
            held.Reset();
        }
    };
    // The hook was set before this call and holds `cookie` by reference, so it reads the value
    // that Advise fills in here.
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    ASSERT_EQ(point->Advise(&witness, &witnessCookie), S_OK);
    point.Reset();
    container.Reset();
    tavrix.Reset();  // the event thread now holds the last reference through `held`

    ASSERT_EQ(Ctl({"event", "first"}), 0);
    ASSERT_TRUE(sink.WaitForEvents(1));
    // Safe to compare now, as the sink records an event only after its hook has returned.
    EXPECT_EQ(unadvised.load(), S_OK);
    // Releasing the object ended the witness's subscription as well.
    ASSERT_TRUE(PollUntil([&] {
        // Tried again and again because the witness's connection ends on its own time. Early tries
        // may still reach the witness, so only the first sink's event count is checked afterwards.
        std::string output;
        Ctl({"event", "second"}, &output);
        return output == "sent to 0 subscriber(s)\n";
    }));
    EXPECT_EQ(sink.Events().size(), 1u);
}

TEST_F(TavrixSimTest, AdviseRefusesASinkWithoutTheEventInterface) {
    ComPtr<ITavrixCommand> tavrix;
    ASSERT_EQ(Create(&tavrix), S_OK);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(tavrix->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_ITavrixEvents, point.Receive()), S_OK);
    RecordingSink sink;
    sink.m_answers = false;
    // Starts at a value other than 0 so that the check below proves Advise cleared it on failure.
    DWORD cookie = 7;
    EXPECT_EQ(point->Advise(&sink, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    // A number that was never handed out is refused in the same way as one already used up.
    EXPECT_EQ(point->Unadvise(12345), CONNECT_E_NOCONNECTION);
}

TEST_F(TavrixSimTest, CreationFailsWhenTheServerRefusesOrIsStopped) {
    // Created before the refusal and kept to the end, to show what an existing object reports once
    // its server is gone.
    ComPtr<ITavrixCommand> kept;
    ASSERT_EQ(Create(&kept), S_OK);
    ASSERT_EQ(Ctl({"refuse", "on"}), 0);
    ComPtr<ITavrixCommand> tavrix;
    // A server that runs but refuses is told apart from one that is not there, which gives
    // CO_E_SERVER_EXEC_FAILURE below.
    EXPECT_EQ(Create(&tavrix), RPC_E_SERVER_UNAVAILABLE);
    EXPECT_FALSE(tavrix);
    ASSERT_EQ(Ctl({"refuse", "off"}), 0);
    EXPECT_EQ(Create(&tavrix), S_OK);

    ASSERT_EQ(Ctl({"stop"}), 0);
    // The process must have ended before the next Create, or the attempt could still meet a server
    // that is shutting down.
    EXPECT_EQ(m_sim.Wait(std::chrono::seconds(10)), 0);
    EXPECT_EQ(Create(&tavrix), CO_E_SERVER_EXEC_FAILURE);
    std::string result;
    EXPECT_EQ(kept->Command("[GetValue(Setup.Targets)]", &result), RPC_E_DISCONNECTED);
    // Exit code 2 means that ctl could not reach a simulator; wrong arguments give 1.
    EXPECT_EQ(Ctl({"calls"}), 2);
}

TEST_F(TavrixSimTest, SlowAnswersTimeOut) {
    TavrixSetTimeout(300);
    // The delay is ten times the number set as the client's timeout, so the answer is sure to come
    // too late. Creating the object must still succeed with it in force.
    ASSERT_EQ(Ctl({"slow", "3000"}), 0);
    ComPtr<ITavrixCommand> tavrix;
    ASSERT_EQ(Create(&tavrix), S_OK);
    std::string result;
    EXPECT_EQ(tavrix->Command("[GetValue(Setup.Targets)]", &result), RPC_E_TIMEOUT);
    // The late answer must not be taken for the next command's: the connection is given up.
    EXPECT_EQ(tavrix->Command("[GetValue(Setup.Targets)]", &result), RPC_E_DISCONNECTED);
    // The short client timeout is still in force, so the delay has to go before a new object can
    // get its answer in time.
    ASSERT_EQ(Ctl({"slow", "0"}), 0);
    EXPECT_EQ(Command("[exit()]"), "OK");
}

TEST_F(TavrixSimTest, ExitEndsTheSimulator) {
    // Declared before the object and the connection point, so it is destroyed after them: the
    // subscription holds no reference that would keep the sink alive.
    RecordingSink sink;
    ComPtr<ITavrixCommand> tavrix;
    ASSERT_EQ(Create(&tavrix), S_OK);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(tavrix->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_ITavrixEvents, point.Receive()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);

    std::string result;
    // The answer to exit has to arrive before the server goes, so the caller sees success and not
    // a lost connection.
    EXPECT_EQ(tavrix->Command("[exit()]", &result), S_OK);
    EXPECT_EQ(result, "OK");
    EXPECT_EQ(m_sim.Wait(std::chrono::seconds(10)), 0);
    // stat has to fail here, as the simulator removes its own socket file when it ends.
    struct stat st {};
    EXPECT_NE(stat(IpcEndpointPath("tavrix-sim").c_str(), &st), 0) << "endpoint left behind";
    EXPECT_TRUE(JournalHas("ACCEPT [exit()]"));
    // The subscription saw its connection end; unsubscribing still works and returns at once.
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

// One rejected command; `name` becomes part of the test's name, so it has to be unique and made of
// letters, digits or underscores.
struct BadCommand {
    const char* name;
    std::string command;  // Latin-1, as the program would send it
    std::string reason;
};

class BadCommandTest : public TavrixSimTest, public ::testing::WithParamInterface<BadCommand> {};

// Each case checks the answer, the journal and a second command, so a rejection is reported twice
// and changes nothing else.
TEST_P(BadCommandTest, IsRejectedAndTheServerStaysUp) {
    const BadCommand& c = GetParam();
    EXPECT_EQ(Command(c.command), "ERROR: " + c.reason);
    // Position 0 means that the rejection opens the journal: nothing was accepted or logged ahead
    // of it.
    EXPECT_TRUE(
        PollUntil([&] { return ReadWholeFile(m_journal).find("REJECT " + c.reason + ": ") == 0; }));
    // Some cases contain exit, so an answer here also proves that none of that text was carried
    // out.
    EXPECT_EQ(Command("[SignCid(x)]"), "UNKNOWN x");
}

// The binary case gives its length, 3 bytes plus the 8 of "[exit()]", because a plain literal
// would end at the leading zero byte. TwoCommands would stop the server if its first half were run
// before the rest was looked at.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandTest,
    ::testing::Values(
        BadCommand{"Malformed", "[send2(oops)]", "send2 expects 7 fields, got 1"},
        BadCommand{"Truncated", "[send2(\"Meier\",\"Pumpe", "unterminated quoted field"},
        BadCommand{"Oversized", "[SignCid(" + std::string(100000, 'x') + ")]", "command too long"},
        BadCommand{"Binary", std::string("\x00\x01\xFF[exit()]", 11), "control character"},
        BadCommand{"TwoCommands", "[exit()][exit()]", "text after ']'"}),
    [](const auto& info) { return info.param.name; });

// Bypasses the client classes and writes raw bytes, as those classes would only send well-formed
// frames.
TEST_F(TavrixSimTest, MalformedFramesCloseOnlyTheirConnection) {
    const std::string path = IpcEndpointPath("tavrix-sim");
    struct Junk {
        const char* name;
        std::string bytes;
    };
    // A frame is a four-byte length, low byte first, and then the text. The first entry announces
    // 5 bytes and sends HELLO, the second announces about two billion, and the third announces 100
    // but sends only 11.
    const Junk junk[] = {
        {"UnknownFrame", std::string("\x05\x00\x00\x00HELLO", 9)},
        {"HugeLength", std::string("\x00\x00\x00\x7F", 4) + "CMD "},
        {"TruncatedFrame", std::string("\x64\x00\x00\x00", 4) + "CMD [exit()"},
    };
    for (const Junk& j : junk) {
        SCOPED_TRACE(j.name);
        IpcSocket socket = IpcConnect(path);
        ASSERT_TRUE(socket.IsValid());
        std::string greeting;
        // The server speaks first on each connection, so the greeting is read before anything is
        // sent.
        ASSERT_TRUE(socket.RecvFrame(greeting));
        ASSERT_TRUE(socket.SendAll(j.bytes.data(), j.bytes.size()));
        socket.Shutdown();
        // A separate client is served while the bad connection is still in scope, so the damage
        // stays with that connection.
        EXPECT_EQ(Command("[SignCid(x)]"), "UNKNOWN x");
    }
    // Text that is not UTF-8 on the wire gets an error result on a working connection.
    IpcSocket socket = IpcConnect(path);
    std::string frame;
    ASSERT_TRUE(socket.RecvFrame(frame));
    // The frame itself is well formed and only its text is wrong, which is why the connection
    // survives and answers the next command.
    ASSERT_TRUE(socket.SendFrame("CMD [SignCid(\xFF)]"));
    ASSERT_TRUE(socket.RecvFrame(frame));
    EXPECT_EQ(frame, "RES ERROR: command is not UTF-8");
    ASSERT_TRUE(socket.SendFrame("CMD [SignCid(y)]"));
    ASSERT_TRUE(socket.RecvFrame(frame));
    EXPECT_EQ(frame, "RES UNKNOWN y");
    EXPECT_TRUE(JournalHas("REJECT malformed frame: HELLO"));
}

TEST_F(TavrixSimTest, ForeignFramesAndEndedClientsAreClosedAtOnce) {
    const std::string path = IpcEndpointPath("tavrix-sim");
    // Taken before the first client connects, as the baseline that the count has to return to at
    // the end.
    const size_t idle = IdleDescriptors(m_sim.Pid());
    EXPECT_EQ(Command("[SignCid(x)]"), "UNKNOWN x");
    std::vector<IpcSocket> clients;
    for (int i = 0; i < 4; ++i) {
        IpcSocket socket = IpcConnect(path);
        std::string greeting;
        // Having the greeting proves that the server has accepted this connection, so all four are
        // really open on its side.
        ASSERT_TRUE(socket.RecvFrame(greeting));
        clients.push_back(std::move(socket));
    }
    // A foreign frame ends its connection now, not when the next client connects.
    ASSERT_TRUE(clients[0].SendFrame("HELLO"));
    EXPECT_TRUE(PeerCloses(clients[0]));
    // The neighbour of the closed connection still gets its answer.
    ASSERT_TRUE(clients[1].SendFrame("CMD [SignCid(y)]"));
    std::string frame;
    ASSERT_TRUE(clients[1].RecvFrame(frame));
    EXPECT_EQ(frame, "RES UNKNOWN y");
    // Clients that went away leave nothing open behind them.
    clients.clear();
    // Polled, since the server notices the closed sockets in its own time. The count must be
    // exactly the baseline; one descriptor left over would fail the test.
    EXPECT_TRUE(PollUntil([&] { return OpenDescriptors(m_sim.Pid()) == idle; }))
        << OpenDescriptors(m_sim.Pid()) << " descriptors open, " << idle << " when idle";
    EXPECT_TRUE(JournalHas("REJECT malformed frame: HELLO"));
}

// ctl send prints the answer and a newline, and its exit code tells whether the answer was an
// error.
TEST_F(TavrixSimTest, SendCommandGoesThroughAsAClientsCommand) {
    std::string output;
    EXPECT_EQ(
        Ctl({"send", "[send2(\"M\xC3\xBCller\",\"Test\",\"\",1,\"Morlec\",\":9\",)]"}, &output), 0);
    EXPECT_EQ(output, "OK 1\n");
    EXPECT_TRUE(JournalHas("ACCEPT [send2(\"M\xC3\xBCller\",\"Test\",\"\",1,\"Morlec\",\":9\",)]"));
    EXPECT_EQ(Ctl({"send", "[GetValue(Setup.Targets)]"}, &output), 0);
    // Printed as UTF-8, unlike the Latin-1 that a client object returns. The last newline is the
    // one ctl adds after the answer's own CRLF.
    EXPECT_EQ(output, "Meier.1\tA\tB\tC\tD\r\nM\xC3\xBCller\t1\t2\t3\t4\r\n\n");
    EXPECT_EQ(Ctl({"send", "[SignCid(:9)]"}, &output), 0);
    EXPECT_EQ(output, "OK 1\n");
    // An ERROR answer from the server becomes exit code 1, the same as the missing argument below,
    // which gets a usage line instead.
    EXPECT_EQ(Ctl({"send", "[bogus()]"}, &output), 1);
    EXPECT_EQ(output, "ERROR: unknown keyword bogus\n");
    EXPECT_EQ(Ctl({"send"}, &output), 1);
    EXPECT_EQ(output, "usage: ctl send COMMAND\n");
    EXPECT_EQ(Ctl({"send", "[exit()]"}, &output), 0);
    EXPECT_EQ(output, "OK\n");
    EXPECT_EQ(m_sim.Wait(std::chrono::seconds(10)), 0);
}

TEST_F(TavrixSimTest, ErrorsNameTheirCause) {
    std::string output;
    // A recipient table that is not UTF-8: the line that is not.
    std::ofstream(m_targets) << "# recipients\nMeier.1\tA\tB\tC\tD\nM\xFCller\t1\t2\t3\t4\n";
    EXPECT_EQ(Ctl({"reload"}, &output), 1);
    EXPECT_EQ(output, m_targets + ": line 3 is not UTF-8\n");
    // A runtime folder that others may enter: what is wrong with it, not "not running".
    ASSERT_EQ(chmod(m_runtime.Path().c_str(), 0755), 0);
    EXPECT_EQ(Ctl({"calls"}, &output), 2);
    EXPECT_NE(output.find("mode must be 0700"), std::string::npos) << output;
    EXPECT_EQ(output.find("not running"), std::string::npos) << output;
    // Put back before the next ctl calls, which would otherwise report the folder again instead of
    // their own mistakes.
    ASSERT_EQ(chmod(m_runtime.Path().c_str(), 0700), 0);
    // Unknown commands and wrong arguments.
    EXPECT_EQ(Ctl({"bogus"}, &output), 1);
    EXPECT_EQ(output, "unknown command \"bogus\" (see tavrix-sim --help)\n");
    EXPECT_EQ(Ctl({"refuse", "maybe"}, &output), 1);
    EXPECT_EQ(output, "usage: ctl refuse on|off\n");
    EXPECT_EQ(Ctl({"calls", "all"}, &output), 1);
    EXPECT_EQ(output, "usage: ctl calls\n");
}

// Needs no fixture, because help and unknown commands are answered without a running simulator.
TEST(TavrixSimHelpTest, NamesEveryCommand) {
    std::string output;
    ASSERT_EQ(RunTavrixSim({"--help"}, &output), 0);
    for (const char* command :
         {"serve", "--targets", "--journal", "ctl ack", "ctl event", "ctl send", "ctl calls",
          "ctl journal", "ctl reload", "ctl refuse", "ctl slow", "ctl stop"}) {
        EXPECT_NE(output.find(command), std::string::npos) << command;
    }
    // An unknown command at the top level exits with 2, while one after ctl exits with 1.
    EXPECT_EQ(RunTavrixSim({"bogus"}, &output), 2);
    EXPECT_TRUE(output.starts_with("tavrix-sim: unknown command \"bogus\"\n")) << output;
    // A control command without ctl is named as unknown, with the way to give it.
    EXPECT_EQ(RunTavrixSim({"calls"}, &output), 2);
    EXPECT_TRUE(
        output.starts_with("tavrix-sim: unknown command \"calls\" (did you mean: "
                           "tavrix-sim ctl calls)\n"))
        << output;
}

}  // namespace
