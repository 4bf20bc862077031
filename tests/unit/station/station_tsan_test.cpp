#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fakeclock.h"
#include "station/preselectmodel.h"
#include "station/stationstatus.h"
#include "station/statusboard.h"
#include "tests/unit/station/stationfixture.h"

namespace {

// A station of the local project, imported and Master, with the given lines of "Settings".
class StationThreadsTest : public StationTest {
protected:
    CMorlecStation& OpenMaster(const std::string& settings) {
        WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n" + settings);
        RunProject();
        CMorlecStation& station = Open();
        station.OnClicked(kIdcImport);
        Tick();
        Engine().SetRedundancy(1);
        Tick();
        EXPECT_EQ(station.GetState(), 1);
        return station;
    }

    // Runs window on this thread while the callback thread forwards a storm in small
    // bursts. The window begins only once the storm runs, so a quick window thread cannot
    // end the storm before its first burst.
    template <class Window>
    void DuringAStorm(Window window) {
        std::atomic<bool> windowDone{false};
        std::atomic<bool> stormRuns{false};
        std::thread storm([&] {
            stormRuns = true;
            int burst = 0;
            do {
                Engine().Storm(20, 0);
            } while (++burst < 200 && !windowDone);
        });
        while (!stormRuns) std::this_thread::yield();
        window();
        windowDone = true;
        storm.join();
    }

    // The texts of every send2 the server took, each checked to be a whole command.
    std::vector<ParsedCommand> Sends() {
        EXPECT_TRUE(m_station->Outbox().WaitDrained(20000));
        std::vector<ParsedCommand> sends;
        for (const std::string& command : m_tavrix->Commands()) {
            ParsedCommand parsed = ParseTavrixCommand(command);
            if (parsed.name != "send2") continue;
            EXPECT_TRUE(parsed.ok) << command;
            if (parsed.ok) sends.push_back(std::move(parsed));
        }
        return sends;
    }
};

// The link's callback thread forwards a storm of alarms while the window thread changes
// the settings the handlers read, ticks and reapplies the project: every call must be made
// from one consistent snapshot, and nothing may race.
TEST_F(StationThreadsTest, AlarmHandlersReadConsistentSettingsWhileTheWindowChangesThem) {
    CMorlecStation& station =
        OpenMaster("DefaultTarget=Bereitschaft\r\nTxtComming=A\r\nHandleGoing=1\r\nTxtGoing=A\r\n");
    ASSERT_EQ(station.GetState(), 1);

    DuringAStorm([&] {
        for (int round = 0; round < 10; ++round) {
            // Every text a handler sends begins with one of the prefixes as a whole.
            const std::string prefix = (round % 2 == 0) ? "B" : "A";
            m_view.Type(kIdcTxtComming, prefix);
            station.OnTextChanged(kIdcTxtComming);
            m_view.Type(kIdcTxtGoing, prefix);
            station.OnTextChanged(kIdcTxtGoing);
            m_view.Tick(kIdcSendAllMessages, round % 3 != 0);
            station.OnClicked(kIdcSendAllMessages);
            m_view.Select(kIdcHandleSigning, round % 4);
            station.OnSelectionChanged(kIdcHandleSigning);
            m_view.Tick(kIdcUseMessagePriority, round % 2 == 0);
            station.OnClicked(kIdcUseMessagePriority);
            if (round % 5 == 0) station.SetProject(kLocalProject);
            station.OnTimer();
        }
    });
    // A last burst under settings that forward every message, so the check below never
    // depends on how the bursts fell between the rounds.
    m_view.Tick(kIdcSendAllMessages, true);
    station.OnClicked(kIdcSendAllMessages);
    Engine().Storm(20, 0);
    WaitIdle();

    const std::vector<ParsedCommand> sends = Sends();
    for (const ParsedCommand& send : sends) {
        const std::string& text = send.fields[1];
        EXPECT_TRUE(text.rfind("A ", 0) == 0 || text.rfind("B ", 0) == 0) << text;
        // The message's priority or none, never anything torn in between.
        EXPECT_TRUE(send.fields[3] == "5" || send.fields[3] == "0") << send.fields[3];
    }
    EXPECT_FALSE(sends.empty());
}

// A preselection runs on the window thread, its filters written through the station, and
// the settings page changes the handling, while the callback thread forwards a storm: the
// alarm path reads only published snapshots, so nothing the dialog or the page writes may
// race with it, and every command still comes from one whole snapshot.
TEST_F(StationThreadsTest, PreselectionAndSettingsChangesRaceWithNoAlarm) {
    CMorlecStation& station =
        OpenMaster("DefaultTarget=Bereitschaft\r\nTxtComming=A\r\nSendAllMessages=1\r\n");
    ASSERT_EQ(station.GetState(), 1);

    int round = 0;
    m_view.preselection = [&](const CWinCCClassArray& classes, CWinCCAlarmArray& alarms) {
        CPreselectModel model(classes, alarms, *m_view.preselectionFilters);
        model.Open();
        for (int step = 0; step < 5; ++step) {
            model.Apply(step % 2 == 0 ? "1*" : "*", step % 2 == 0 ? "*" : "P*");
            model.SelectClass(step % 2);
            // The page changes the prefix between the dialog's writes.
            m_view.Type(kIdcTxtComming, (round + step) % 2 == 0 ? "B" : "A");
            station.OnTextChanged(kIdcTxtComming);
        }
        model.Ok();
        return true;
    };
    DuringAStorm([&] {
        for (; round < 6; ++round) {
            station.OnClicked(kIdcPreselect);
            m_view.Tick(kIdcUseMessagePriority, round % 2 == 0);
            station.OnClicked(kIdcUseMessagePriority);
        }
    });
    WaitIdle();

    const std::vector<ParsedCommand> sends = Sends();
    for (const ParsedCommand& send : sends) {
        const std::string& text = send.fields[1];
        EXPECT_TRUE(text.rfind("A ", 0) == 0 || text.rfind("B ", 0) == 0) << text;
    }
    EXPECT_FALSE(sends.empty());
    // The dialog's last filters reached the file through the station.
    EXPECT_NE(ReadFile(ConfigFile()).find("FilterNumber=1*"), std::string::npos);
}

// The end comes while the callback thread forwards a storm: the link stops first, so no
// handler appends to the outbox any more, then the sink, the outbox (which waits for a
// command in delivery), the kept object and the mirroring. Nothing reaches Tavrix after the
// end, and nothing races with it.
TEST_F(StationThreadsTest, CloseDuringAStormStopsThePartsInOrder) {
    CMorlecStation& station = OpenMaster("DefaultTarget=Bereitschaft\r\nSendAllMessages=1\r\n");
    ASSERT_EQ(station.GetState(), 1);

    size_t sentAtTheEnd = 0;
    DuringAStorm([&] {
        for (int tick = 0; tick < 3; ++tick) station.OnTimer();
        station.Close();
        sentAtTheEnd = m_tavrix->Commands().size();
    });
    WaitIdle();

    EXPECT_EQ(m_tavrix->Commands().size(), sentAtTheEnd);
    EXPECT_FALSE(station.Link().Connection().IsConnected());
    EXPECT_EQ(m_tavrix->SinkCount(), 0u);
    EXPECT_EQ(m_tavrix->ObjectsAlive(), 0);
    // A tick still on its way after the end does nothing.
    m_view.TakeLog();
    station.OnTimer();
    EXPECT_TRUE(m_view.Log().empty());
}

// A mirroring pass copies and reads the partner's files on its worker while the window
// thread changes settings, ticks and then destroys the station: the worker shares nothing
// with the station but what it was handed, and the station's end waits for it.
// The single-instance endpoint's threads read the status board while the window thread ticks
// during a storm and the station ends: each read is one whole record of a tick.
TEST_F(StationThreadsTest, StatusRequestsReadTheBoardWhileTheStationTicksAndEnds) {
    CStationStatusBoard board(m_clock);
    m_statusBoard = &board;
    OpenMaster("SendAllMessages=1\r\nDefaultTarget=Meier\r\n");
    std::atomic<bool> done{false};
    std::atomic<size_t> reads{0};
    std::vector<std::thread> requests;
    for (int i = 0; i < 3; ++i) {
        requests.emplace_back([&] {
            while (!done) {
                const StationStatus status = board.Read();
                const std::string text = StationStatusEncode(status);
                EXPECT_TRUE(StationStatusDecode(text)) << text;
                if (status.phase == StationPhase::kRunning) {
                    EXPECT_EQ(status.role, "Master");
                }
                ++reads;
            }
        });
    }
    DuringAStorm([&] {
        for (int tick = 0; tick < 20; ++tick) Tick();
    });
    Destroy();
    EXPECT_EQ(board.Read().phase, StationPhase::kEnding);
    while (reads < 100) std::this_thread::yield();
    done = true;
    for (std::thread& request : requests) request.join();
}

TEST_F(StationTest, MirroringPassRacesWithSettingsChangesAndTheStationsEnd) {
    const std::string partner = ProgramFile("partner");
    std::filesystem::create_directory(partner);
    {
        std::ofstream(ProgramFile("morlec.cfg2"), std::ios::binary)
            << "[Redundancy]\r\nCfgPath2=" << partner << "\r\n";
        std::ofstream(partner + "/morlec.cfg", std::ios::binary)
            << "[Settings]\r\nProject=" << kLocalProject << "\r\nTxtComming=Partner\r\n";
    }
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    // The partner's files are newer than any the station writes during the test.
    const auto later = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
    std::filesystem::last_write_time(partner + "/morlec.cfg", later);
    std::string lines;
    for (int number = 1; number <= 2000; ++number) {
        lines += std::to_string(number) + "\t1\tMeier\t1\tKessel\tText\t0\r\n";
    }
    const std::time_t laterSeconds = std::chrono::system_clock::to_time_t(
        std::chrono::system_clock::now() + std::chrono::hours(1));
    HeldBackFile catalogue(m_files, partner + "/Linie1.MLX", laterSeconds);
    ASSERT_TRUE(catalogue.Valid());
    CMorlecStation& station = Open();

    m_now += 31000;
    m_clock.Set(m_now);
    station.OnTimer();
    for (int round = 0; round < 10; ++round) {
        m_view.Type(kIdcTxtComming, round % 2 == 0 ? "A" : "B");
        station.OnTextChanged(kIdcTxtComming);
        m_now += 1000;
        m_clock.Set(m_now);
        station.OnTimer();
    }
    // The bytes come on another thread while the station ends: its end waits for the pass.
    std::thread feeder([&] { catalogue.Release(lines); });
    Destroy();
    feeder.join();
    EXPECT_EQ(ReadFile(ProgramFile("Linie1.MLX")), lines);
}

}  // namespace
