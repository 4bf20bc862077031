/*
 * Puts a simulator process under load over raw sockets: many events, long answers, termination
 * signals and events with arbitrary bytes. Helper functions open a connection, check its greeting
 * and, for subscribers, wait for the confirmation, so a test starts from a known state. Events
 * enter through a control request or the ctl command line and come out as EVT frames at the
 * subscribers. The simulator's error output goes to a file, where the tests look for the lines
 * about dropped subscribers.
 */
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/tavrix/tavrix.h"
#include "platform/tavrix/tavrixclass.h"
#include "platform/tavrix/wire.h"
#include "tests/support/childprocess.h"
#include "tests/support/tavrixsimprocess.h"
#include "tests/support/tempfolder.h"

// tavrix-sim under load: subscribers that do not read, answers beyond a MiB, signals after
// the endpoint is gone, and raw events for trying clients with bad input.

namespace {

using Clock = std::chrono::steady_clock;

// A connection to the simulator that has had its greeting; invalid when it did not come.
IpcSocket Connect() {
    IpcSocket socket = IpcConnect(IpcEndpointPath(kTavrixEndpointName));
    if (!socket.IsValid()) return socket;
    // Set before the first read, so a server that stays silent gives an invalid socket instead of
    // a test that hangs.
    socket.SetReceiveTimeout(static_cast<unsigned>(kTestDeadline.count()));
    std::string greeting;
    if (!socket.RecvFrame(greeting, kTavrixMaxAnswer) || greeting != kTavrixGreeting) {
        return IpcSocket();
    }
    return socket;
}

// Returns only after the server has confirmed the subscription, so an event sent afterwards must
// reach this socket.
IpcSocket Subscriber() {
    IpcSocket socket = Connect();
    std::string answer;
    if (!socket.IsValid() || !socket.SendFrame(kTavrixSubscribe) ||
        !socket.RecvFrame(answer, kTavrixMaxAnswer) || answer != kTavrixSubscribed) {
        return IpcSocket();
    }
    return socket;
}

// One control request on an open connection; the final answer frame ("CTL-OK ..."), or
// an empty text when none came.
std::string Control(IpcSocket& socket, const std::vector<std::string>& args) {
    // A zero byte goes in front of each argument, so arguments may hold spaces or be empty:
    // {"event", "0 pp"} becomes the control word, zero, event, zero, 0 pp.
    std::string frame(kTavrixControl);
    for (const std::string& arg : args) frame += '\0' + arg;
    std::string answer;
    if (!socket.SendFrame(frame)) return "";
    // Partial answers are read and thrown away, as only the closing frame tells the outcome. They
    // must be read all the same, or the next request would take them for its own answer.
    do {
        if (!socket.RecvFrame(answer, kTavrixMaxAnswer)) return "";
    } while (answer.starts_with(kTavrixControlMore));
    return answer;
}

// The search goes on one character after each hit, so overlapping hits count: "aa" is found twice
// in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++count;
    return count;
}

// Takes only lines that end in a newline: "a\nb" gives just "a", so a cut-off last line shows up
// as a wrong count.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

class TavrixSimLoadTest : public ::testing::Test {
protected:
    // The simulator must be ready before a test connects, since Connect tries only once.
    void SetUp() override {
        ASSERT_TRUE(m_runtime.Valid());
        m_targets = m_runtime.Write("targets.tsv", "Meier.1\tA\tB\tC\tD\n");
        m_stderr = m_runtime.File("stderr.txt");
        ASSERT_TRUE(
            m_sim.Start("tavrix-sim", {"serve", "--targets", m_targets}, {.stderrPath = m_stderr}));
        ASSERT_TRUE(m_sim.WaitForReady());
    }
    void TearDown() override {
        // The signal tests stop the simulator themselves, so there is nothing left to terminate.
        if (m_sim.Running()) {
            EXPECT_EQ(m_sim.Terminate(), 0);
        }
    }
    int Ctl(const std::vector<std::string>& args, std::string* output) {
        std::vector<std::string> full{"ctl"};
        full.insert(full.end(), args.begin(), args.end());
        return RunTavrixSim(full, output);
    }

    RuntimeFolder m_runtime{"morlec-tavrix-load"};  // first: the simulator ends before it goes
    std::string m_targets;
    std::string m_stderr;
    ChildProcess m_sim;
};

// Three parties run at once: a thread sending events, a thread reading them, and this thread
// opening new clients. The idle subscribers never read, and none of the three may be slowed or
// lose data because of them.
TEST_F(TavrixSimLoadTest, SubscribersThatDoNotReadHoldUpNobody) {
    constexpr size_t kIdle = 5;
    // Enough events of this size to fill what the idle subscribers may have waiting.
    constexpr int kEvents = 400;
    // 400 events of 16 KiB come to 6.25 MiB for each subscriber.
    const std::string padding(16 * 1024, 'p');

    std::vector<IpcSocket> idle;
    for (size_t i = 0; i < kIdle; ++i) {
        idle.push_back(Subscriber());
        ASSERT_TRUE(idle.back().IsValid());
    }
    IpcSocket reader = Subscriber();
    ASSERT_TRUE(reader.IsValid());
    std::vector<std::string> received;
    // The sending thread reads only this counter. The vector belongs to the reader thread until it
    // is joined.
    std::atomic<size_t> receivedCount{0};
    std::thread readerThread([&] {
        std::string frame;
        // Ends after the last event or when a read fails or times out, so the join below comes
        // back even if events are missing.
        while (received.size() < kEvents && reader.RecvFrame(frame, kTavrixMaxAnswer)) {
            received.push_back(frame);
            ++receivedCount;
        }
    });

    std::atomic<bool> flowing{true};
    std::string lastAnswer;
    std::thread flow([&] {
        IpcSocket control = Connect();
        // Event i is sent once more than i - 64 events have arrived: the first 64 go out freely,
        // and number 64 waits for the first to be read. At most 64 events, about 1 MiB, are thus
        // on their way to the reader.
        for (int i = 0; i < kEvents && control.IsValid(); ++i) {
            // The reader is never let fall far behind, however busy the machine: only
            // those that do not read at all are to be given up.
            if (!PollUntil([&] { return receivedCount + 64 > static_cast<size_t>(i); })) break;
            lastAnswer = Control(control, {"event", std::to_string(i) + " " + padding});
            if (!lastAnswer.starts_with(kTavrixControlOk)) break;
        }
        // Set after a failure as well, or the loop below would go on for ever.
        flowing = false;
    });

    // While the events flow, a new client gets its greeting and its result at once.
    Clock::duration slowest{};
    int clients = 0;
    // At least three clients are measured, even if the events are through before the first one has
    // connected.
    while (flowing || clients < 3) {
        const auto start = Clock::now();
        IpcSocket client = Connect();
        ASSERT_TRUE(client.IsValid());
        std::string result;
        ASSERT_TRUE(client.SendFrame("CMD [SignCid(x)]"));
        ASSERT_TRUE(client.RecvFrame(result, kTavrixMaxAnswer));
        EXPECT_EQ(result, "RES UNKNOWN x");
        // Covers connecting, greeting and answer together; the worst round is kept, as a mean
        // would hide a single stall.
        slowest = std::max(slowest, Clock::now() - start);
        ++clients;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // lastAnswer is a plain string written by that thread, so it may only be read after the join.
    flow.join();
    EXPECT_LT(slowest, std::chrono::seconds(1));

    readerThread.join();
    ASSERT_EQ(received.size(), static_cast<size_t>(kEvents));
    for (int i = 0; i < kEvents; ++i) {
        // Compares number and padding, so a lost, repeated, reordered or damaged event is caught
        // at its position.
        ASSERT_EQ(received[i], "EVT " + std::to_string(i) + " " + padding) << "event " << i;
    }
    // The idle subscribers were given up, each with a line, and only the reader is left.
    EXPECT_EQ(lastAnswer, "CTL-OK sent to 1 subscriber(s)\n");
    // Exactly one line for each idle subscriber is expected; a second line for the same one would
    // fail too.
    EXPECT_TRUE(PollUntil([&] {
        return Count(ReadWholeFile(m_stderr), "dropped a subscriber that does not read") == kIdle;
    })) << ReadWholeFile(m_stderr);
}

TEST_F(TavrixSimLoadTest, AnswersBeyondAMebibyteArriveWhole) {
    // Calls with long texts, so the journal and the call list are well beyond 1 MiB.
    constexpr int kCalls = 1500;
    const std::string text(1000, 't');
    IpcSocket client = Connect();
    ASSERT_TRUE(client.IsValid());
    // Sent in batches, so the run does not wait for a round trip per command.
    constexpr int kBatch = 100;
    // A whole batch is sent before its answers are read. Not more than 100 short answers can pile
    // up unread, so the server is not kept waiting on this client.
    for (int first = 0; first < kCalls; first += kBatch) {
        for (int i = first; i < first + kBatch; ++i) {
            ASSERT_TRUE(client.SendFrame("CMD [send2(\"Meier\",\"" + text +
                                         "\",\"\",1,\"Morlec\",\"SRV:" + std::to_string(i) +
                                         "\",)]"));
        }
        for (int i = first; i < first + kBatch; ++i) {
            std::string result;
            ASSERT_TRUE(client.RecvFrame(result, kTavrixMaxAnswer));
            // The answer counts calls from 1 while i starts at 0, so the first must be OK 1. This
            // also proves that answers keep the order of the commands.
            ASSERT_EQ(result, "RES OK " + std::to_string(i + 1));
        }
    }
    std::string output;
    ASSERT_EQ(Ctl({"calls"}, &output), 0) << output.substr(0, 200);
    // 1500 texts of 1000 characters are 1.5 million bytes, above the 1,048,576 of a MiB, so the
    // answer really is of the size under test.
    EXPECT_GT(output.size(), 1024u * 1024u);
    const auto calls = Lines(output);
    ASSERT_EQ(calls.size(), static_cast<size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i) {
        // Call i = 41 must read 42, raised, SRV:41, Meier, 1 and the whole text. The closing tab
        // shows that the text was not cut.
        ASSERT_TRUE(calls[i].starts_with(std::to_string(i + 1) + "\traised\tSRV:" +
                                         std::to_string(i) + "\tMeier\t1\t" + text + "\t"))
            << calls[i].substr(0, 80);
    }
    ASSERT_EQ(Ctl({"journal"}, &output), 0) << output.substr(0, 200);
    EXPECT_GT(output.size(), 1024u * 1024u);
    EXPECT_EQ(Count(output, "ACCEPT [send2(\"Meier\""), static_cast<size_t>(kCalls));

    // A recipient table of 14,000 lines, read through a kept object that keeps working.
    std::string file;
    std::string table;
    // Builds the table twice: with LF as the file has it, and with CRLF as the command returns it.
    for (int i = 0; i < 14000; ++i) {
        const std::string line = "Empfaenger." + std::to_string(i) + "\t+49 170 " +
                                 std::to_string(1000000 + i) +
                                 "\tSMS\tBereitschaft Nord\tSchicht 1\tLeitwarte West";
        file += line + "\n";
        table += line + "\r\n";
    }
    ASSERT_GT(table.size(), 1024u * 1024u);
    m_runtime.Write("targets.tsv", file);
    ASSERT_EQ(Ctl({"reload"}, &output), 0) << output;

    // The fixture works with raw sockets only, so this test sets up the client class and COM
    // itself.
    TavrixRegisterClass();
    TavrixSetTimeout(static_cast<unsigned>(kTestDeadline.count()));
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // The inner block releases the object before CoUninitialize is called.
        ComPtr<ITavrixCommand> tavrix;
        ASSERT_EQ(CoCreateInstance(CLSID_Tavrix, nullptr, CLSCTX_ALL, IID_ITavrixCommand,
                                   tavrix.ReceiveVoid()),
                  S_OK);
        std::string result;
        ASSERT_EQ(tavrix->Command("[GetValue(Setup.Targets)]", &result), S_OK);
        // Compared inside EXPECT_TRUE so that a failure prints two sizes and not two texts of more
        // than a MiB.
        EXPECT_TRUE(result == table) << result.size() << " bytes, " << table.size() << " expected";
        // A short command on the same object shows that the long answer was read to its end and
        // left nothing behind in the connection.
        ASSERT_EQ(tavrix->Command("[SignCid(SRV:0)]", &result), S_OK);
        EXPECT_EQ(result, "OK 1");
    }
    CoUninitialize();
}

class TavrixSimSignalTest : public TavrixSimLoadTest, public ::testing::WithParamInterface<int> {};

TEST_P(TavrixSimSignalTest, EndsTheServerAfterItsEndpointWasRemoved) {
    IpcSocket subscriber = Subscriber();
    ASSERT_TRUE(subscriber.IsValid());
    // Connections already open outlive the removed socket file, but no new client can get in, so
    // ctl stop would not work and the signal has to do it.
    ASSERT_EQ(::unlink(IpcEndpointPath(kTavrixEndpointName).c_str()), 0);
    // Both signals must lead to an orderly end with exit code 0, not to death by the signal.
    EXPECT_EQ(m_sim.Stop(GetParam()), 0);
    // Its clients see the end.
    std::string frame;
    EXPECT_FALSE(subscriber.RecvFrame(frame, kTavrixMaxAnswer));
}

INSTANTIATE_TEST_SUITE_P(Signals, TavrixSimSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });

// Text for one event, sent as it stands; `name` becomes part of the test's name.
struct RawEvent {
    const char* name;
    std::string text;
};

class TavrixSimRawEventTest : public TavrixSimLoadTest,
                              public ::testing::WithParamInterface<RawEvent> {};

TEST_P(TavrixSimRawEventTest, ReachesEverySubscriberByteForByte) {
    const RawEvent& c = GetParam();
    IpcSocket first = Subscriber();
    IpcSocket second = Subscriber();
    // Both must be subscribed before the event is sent, or the count of 2 below would not hold.
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    std::string output;
    ASSERT_EQ(Ctl({"event", c.text}, &output), 0) << output;
    EXPECT_EQ(output, "sent to 2 subscriber(s)\n");
    for (IpcSocket* socket : {&first, &second}) {
        std::string frame;
        ASSERT_TRUE(socket->RecvFrame(frame, kTavrixMaxAnswer));
        // The frame is the prefix and the unchanged text, so nothing may be converted, escaped or
        // cut. Only the size is printed on failure, as the text may be long or unprintable.
        EXPECT_TRUE(frame == "EVT " + c.text) << frame.size() << " bytes";
    }
}

TEST_F(TavrixSimLoadTest, OnlyAnEventMayHoldBytesThatAreNotUtf8) {
    // Every other argument goes into a command or a journal line, which are UTF-8.
    std::string output;
    // The bad byte is caught in any argument, here the id, and the exit code is 1 as for other
    // wrong arguments.
    EXPECT_EQ(Ctl({"ack", "SRV:\xFF", "Meier"}, &output), 1);
    EXPECT_EQ(output, "arguments must be UTF-8\n");
    EXPECT_EQ(Ctl({"send", "[SignCid(\xFF)]"}, &output), 1);
    EXPECT_EQ(output, "arguments must be UTF-8\n");
    EXPECT_EQ(Ctl({"event", "\xFF"}, &output), 0);
    // An event without subscribers still counts as sent, so the exit code is 0.
    EXPECT_EQ(output, "sent to 0 subscriber(s)\n");
}

// Repeats A to Z, so Pattern(28) ends in YZAB. A lost or shifted piece changes the text unless its
// length is a multiple of 26, where the size would still differ.
std::string Pattern(size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += static_cast<char>('A' + i % 26);
    return text;
}

// The cases cover bytes that are not UTF-8, control characters, a text without its closing
// brackets, 65,536 bytes, and no text at all, where the frame is just the EVT prefix.
INSTANTIATE_TEST_SUITE_P(
    Events, TavrixSimRawEventTest,
    ::testing::Values(RawEvent{"InvalidBytes", "[CallSigned(\"M\xFCller\",\"\xC3\",\"\xFF\xFE\")]"},
                      RawEvent{"ControlCharacters", "a\x01\tb\r\nc\x7F\x1B[2J"},
                      RawEvent{"Malformed", "[CallSigned(\"Meier\",\"SMS\""},
                      RawEvent{"Oversized", Pattern(64 * 1024)}, RawEvent{"Empty", ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
