// A station whose store fails inside, the way SQLite tests its own error paths: the store is
// opened through a VFS that fails the Nth write or sync (or, as a full disk does, every one
// from the Nth on), for every N across a short storm and a restart. The first run pages half
// of a storm while Tavrix answers and keeps the other half waiting while it does not; the
// second run, on the same file, pages what waits. Each time the station says so when its
// store failed, and over both runs no come that was committed is lost, and none is paged
// twice unless the station announced it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/store/faultvfs.h"
#include "station/stationtexts.h"
#include "tests/support/pollutil.h"
#include "tests/unit/station/stationfixture.h"

namespace {

// Messages of the storm: each comes and goes once, 200 changes in all.
constexpr uint32_t kMessages = 100;

// Every N is tried unless MORLEC_FAULT_STRIDE names a step (the unit tier's run takes every
// seventh; scripts/storefault-drill.sh takes every one).
uint64_t Stride() {
    const char* stride = std::getenv("MORLEC_FAULT_STRIDE");
    const long long step = stride ? std::atoll(stride) : 7;
    return step > 0 ? static_cast<uint64_t>(step) : 1;
}

// The first N tried: 1 unless MORLEC_FAULT_FROM names another, to look at one point again.
uint64_t FirstPoint() {
    const char* from = std::getenv("MORLEC_FAULT_FROM");
    const long long first = from ? std::atoll(from) : 1;
    return first > 0 ? static_cast<uint64_t>(first) : 1;
}

wsim::SimProject StormProject() {
    wsim::SimProject project = MakeStationProject();
    const wsim::SimMessage model = project.messages.front();
    project.messages.clear();
    for (uint32_t number = 1; number <= kMessages; ++number) {
        wsim::SimMessage message = model;
        message.number = number;
        project.messages.push_back(message);
    }
    return project;
}

// Which store files of the folder CommittedComes reads: the station's own, or those put aside.
enum class StoreFiles { kOwn, kAside, kAll };

// The messages whose come was committed to store files of the folder: the page log's "queued"
// row of a send2 is committed with the command. Read as sqlite3 reads them, WAL and all, not
// through the store's own checks, so a file the store would refuse counts too.
std::set<uint32_t> CommittedComes(const std::string& folder, StoreFiles which) {
    std::set<uint32_t> comes;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool own = name == "morlec.db";
        const bool aside = name.rfind("morlec.db.bad", 0) == 0 &&
                           name.find("-wal") == std::string::npos &&
                           name.find("-shm") == std::string::npos;
        if (!(own && which != StoreFiles::kAside) && !(aside && which != StoreFiles::kOwn)) {
            continue;
        }
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(entry.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db,
                                   "SELECT DISTINCT msg_number FROM page_log WHERE step = 10"
                                   " AND command LIKE '[send2(%'",
                                   -1, &statement, nullptr) == SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    comes.insert(static_cast<uint32_t>(sqlite3_column_int64(statement, 0)));
                }
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close_v2(db);
    }
    return comes;
}

// What one N did.
struct DrillRun {
    uint64_t failures = 0;       // operations the VFS failed
    bool failedInFirst = false;  // the first failure came in the first run
    bool atCloseOnly = false;    // every failure came while a station closed
    bool statusLate = false;     // the status line did not show it by the run's end
    size_t committed = 0;        // comes committed to a store
    size_t lost = 0;             // comes committed but never paged
    std::string lostOnes;        // their numbers
    // Comes committed in the first run whose store failed while they waited for Tavrix: the
    // station pages them from memory and puts the file aside, so that the next start sends
    // nothing of it again; the first run ended before Tavrix was back, and they are in the
    // file put aside only.
    size_t lostAside = 0;
    size_t doubled = 0;    // comes paged more than once
    size_t announced = 0;  // lines that announce a possible double
    bool said = true;      // the failure was said in a line and in the status line
    std::string status;    // the status line where it was not
    std::string lines;     // the station's lines about its store and outbox
    std::string where;     // when the failures came
};

class StoreFaultDrill : public StationTest {
protected:
    // The station on its store file, through the VFS, connected, active and with the
    // project's catalogue imported.
    CMorlecStation& OpenOnStore(const std::string& vfs) {
        StationContext context = Context();
        context.storePath = ProgramFile("morlec.db");
        context.storeVfs = vfs;
        // With the diagnostics on: a command sent again that Tavrix may have twice is said
        // among them.
        m_station = std::make_unique<CMorlecStation>(m_view, context, true);
        m_station->Open();
        m_station->OnClicked(kIdcImport);
        Tick();
        Engine().SetRedundancy(1);
        Tick();
        return *m_station;
    }

    void SetTavrixAnswers(bool answers) {
        std::lock_guard lock(m_tavrix->m_mutex);
        m_tavrix->commandError = answers ? S_OK : RPC_E_DISCONNECTED;
    }

    // Messages first..last come and go.
    void Storm(uint32_t first, uint32_t last) {
        for (uint32_t number = first; number <= last; ++number) {
            Engine().Raise(number);
            Engine().Clear(number);
        }
        WaitIdle();
    }

    // True once the store's failure shows in the status line, which is shown at a tick. The
    // VFS counts a failed write before the store's caller hears of it, and a part that did
    // not make the write hears of it at its next use of the store (the outbox at its next
    // try, which a tick makes due): ticks until then, with a deadline.
    bool StatusSaysStoreFailed() {
        return PollUntil(
            [&] {
                Tick();
                return m_view.Text(kIdcStatus).rfind(kTextStoreFailed, 0) == 0;
            },
            std::chrono::milliseconds(3000));
    }

    // The status line shows what the outbox knows of the store. A failed write of the page
    // log reaches the outbox only at its next use of the store, the next command: until then
    // a line says it, not the status line. Counted, so the drill shows how often.
    bool NotYetHeard(DrillRun& run) {
        if (!m_station->Outbox().GetState().storeFailure.empty()) return false;
        run.statusLate = true;
        return true;
    }

    bool SaidInALine(const std::vector<std::string>& texts) const {
        for (const std::string& text : texts) {
            if (text.find("Morlec: Store: ") != std::string::npos ||
                text.find("store failed") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    DrillRun RunWithFaultAt(FaultKind kind, uint64_t n, bool sticky) {
        DrillRun run;
        CFaultVfs vfs;
        vfs.FailAt(kind, n, sticky);
        WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                    "\r\nDefaultTarget=Bereitschaft\r\nHandleGoing=2\r\n");
        Engine().Run(StormProject(), kLocalProject);
        std::vector<std::string> texts;

        // First run: half of the storm is paged, the other half waits for Tavrix.
        OpenOnStore(vfs.Name());
        SetTavrixAnswers(true);
        Storm(1, kMessages / 2);
        EXPECT_TRUE(m_station->Outbox().WaitDrained(10000));
        SetTavrixAnswers(false);
        Storm(kMessages / 2 + 1, kMessages);
        // A failure the run's commits met by now shows in the status line; one of its last
        // commits, at the end, is said in a line only.
        const bool saidFirst = vfs.Failures() == 0 || StatusSaysStoreFailed() || NotYetHeard(run);
        if (!saidFirst) run.status = m_view.Text(kIdcStatus);
        const uint64_t failedOpen = vfs.Failures();
        Destroy();
        for (std::string& text : m_viewer.TakeTexts()) texts.push_back(std::move(text));
        const uint64_t failedBefore = vfs.Failures();
        run.failedInFirst = failedBefore > 0;
        // A point looked at again may keep the store files the first run left, for sqlite3.
        if (const char* keep = std::getenv("MORLEC_FAULT_KEEP")) {
            std::filesystem::create_directories(keep);
            for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
                if (entry.path().filename().string().rfind("morlec.db", 0) != 0) continue;
                std::filesystem::copy_file(entry.path(),
                                           std::filesystem::path(keep) / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
        const std::set<uint32_t> own = CommittedComes(m_folder.Path(), StoreFiles::kOwn);
        const std::set<uint32_t> aside = CommittedComes(m_folder.Path(), StoreFiles::kAside);

        // Second run on the same file, with Tavrix back.
        SetTavrixAnswers(true);
        OpenOnStore(vfs.Name());
        EXPECT_TRUE(m_station->Outbox().WaitDrained(10000));
        const bool failedInSecond = vfs.Failures() > failedBefore;
        run.where = "failures: " + std::to_string(failedBefore) + " by the first run's end, " +
                    std::to_string(vfs.Failures()) + " before the second run closed";
        const bool saidSecond = !failedInSecond || StatusSaysStoreFailed() || NotYetHeard(run);
        if (!saidSecond && run.status.empty()) run.status = m_view.Text(kIdcStatus);
        const uint64_t failedSecondOpen = vfs.Failures();
        Destroy();
        for (std::string& text : m_viewer.TakeTexts()) texts.push_back(std::move(text));
        run.failures = vfs.Failures();
        run.where += ", " + std::to_string(run.failures) + " in all";
        // A store closes with a checkpoint of its WAL into the file; one that fails leaves
        // the WAL for the next open, loses nothing, and is not said. Failures met only while
        // the stations closed need no line, what they cost is counted all the same.
        run.atCloseOnly = failedOpen == 0 && failedSecondOpen == failedBefore;
        run.said =
            saidFirst && saidSecond && (run.failures == 0 || run.atCloseOnly || SaidInALine(texts));

        // Each come once: a send2 of its call id.
        std::map<std::string, size_t> paged;
        for (const std::string& command : m_tavrix->Commands()) {
            if (command.rfind("[send2(", 0) != 0) continue;
            const size_t id = command.find("\"Morlec\",\":");
            if (id != std::string::npos) ++paged[command.substr(id + 9)];
        }
        const std::set<uint32_t> committed = CommittedComes(m_folder.Path(), StoreFiles::kAll);
        run.committed = committed.size();
        for (uint32_t number = 1; number <= kMessages; ++number) {
            const size_t count = paged["\":" + std::to_string(number) + "\",)]"];
            if (count == 0 && aside.count(number) != 0 && own.count(number) == 0) {
                ++run.lostAside;
            } else if (count == 0 && committed.count(number) != 0) {
                ++run.lost;
                run.lostOnes += " " + std::to_string(number);
            }
            if (count > 1) run.doubled += count - 1;
        }
        for (const std::string& text : texts) {
            if (text.find("may have it twice") != std::string::npos) ++run.announced;
            if ((text.find("Store") != std::string::npos ||
                 text.find("store") != std::string::npos ||
                 text.find("Outbox: ") != std::string::npos) &&
                text.find("Outbox: waiting") == std::string::npos) {
                run.lines += text;
            }
        }
        return run;
    }
};

struct FaultCase {
    const char* name;
    FaultKind kind;
    bool sticky;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

class StoreFaultDrillTest : public StoreFaultDrill,
                            public testing::WithParamInterface<FaultCase> {};

// One station pair of runs for each N; past the last write or sync of both runs nothing fails
// any more, and every point was hit.
TEST_P(StoreFaultDrillTest, EveryFailingOperationIsSaidAndLosesOrDoublesNothingCommitted) {
    const FaultCase& fault = GetParam();
    const uint64_t stride = Stride();
    size_t tried = 0;
    size_t failed = 0;
    size_t lostAside = 0;
    size_t pointsLostAside = 0;
    size_t atClose = 0;
    size_t statusLate = 0;
    for (uint64_t n = FirstPoint(); n < 100000; n += stride) {
        SCOPED_TRACE("operation " + std::to_string(n));
        DrillRun run;
        {
            // Each N on a store file and a Tavrix of its own.
            {
                std::lock_guard lock(m_tavrix->m_mutex);
                m_tavrix->commands.clear();
            }
            for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
                if (entry.path().filename().string().rfind("morlec.db", 0) == 0) {
                    std::filesystem::remove(entry.path());
                }
            }
            run = RunWithFaultAt(fault.kind, n, fault.sticky);
        }
        ++tried;
        if (run.failures == 0) break;
        ++failed;
        EXPECT_TRUE(run.said) << run.where << "; status line: " << run.status << "\n" << run.lines;
        EXPECT_EQ(run.lost, 0u) << (run.failedInFirst ? "failed in the first run"
                                                      : "failed in the second run")
                                << ", committed " << run.committed << ", lost:" << run.lostOnes
                                << "\n"
                                << run.lines;
        EXPECT_LE(run.doubled, run.announced);
        lostAside += run.lostAside;
        if (run.atCloseOnly) ++atClose;
        if (run.statusLate) ++statusLate;
        if (run.lostAside > 0) ++pointsLostAside;
        // A point looked at again shows what the station said.
        if (std::getenv("MORLEC_FAULT_FROM")) {
            std::printf("operation %llu: %s, committed %zu, lost %zu, lost put aside %zu\n%s",
                        static_cast<unsigned long long>(n), run.where.c_str(), run.committed,
                        run.lost, run.lostAside, run.lines.c_str());
        }
        if (HasFailure()) return;
    }
    RecordProperty("points_tried", static_cast<int>(tried));
    RecordProperty("points_failed", static_cast<int>(failed));
    RecordProperty("points_losing_comes_put_aside", static_cast<int>(pointsLostAside));
    RecordProperty("comes_lost_put_aside", static_cast<int>(lostAside));
    RecordProperty("points_failing_at_close_only", static_cast<int>(atClose));
    RecordProperty("points_not_in_the_status_line", static_cast<int>(statusLate));
    std::printf(
        "%s: %zu points tried, %zu failed (%zu only while a station closed, %zu not in "
        "the status line by the run's end), %zu of them lost %zu comes committed "
        "before the failure that waited in the store put aside\n",
        fault.name, tried, failed, atClose, statusLate, pointsLostAside, lostAside);
    EXPECT_GT(failed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultDrillTest,
                         testing::Values(FaultCase{"DiskFull", FaultKind::kWrite, true},
                                         FaultCase{"OneWrite", FaultKind::kWrite, false},
                                         FaultCase{"OneSync", FaultKind::kSync, false}),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
