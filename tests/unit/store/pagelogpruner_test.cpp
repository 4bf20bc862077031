#include "store/pagelogpruner.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/stationstore.h"
#include "tests/support/pollutil.h"

namespace {

using namespace std::chrono_literals;

constexpr int64_t kDay = 24LL * 60 * 60 * 1000;

PageLogEntry Entry(int64_t at, const std::string& text) {
    PageLogEntry entry;
    entry.at = at;
    entry.step = PageStep::kCame;
    entry.project = "Kl\xE4ranlage";
    entry.messageNumber = 17;
    entry.text = text;
    return entry;
}

// No pause between steps, and a next pass only when a test asks for one.
constexpr CPageLogPruner::Timings kNoPauses{0ms, 10min};

class PrunerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CStationStore::OpenMemory(m_store).usable); }

    // count rows, `age` milliseconds before the clock's time now.
    void WriteRows(int count, int64_t age, const std::string& text) {
        std::vector<PageLogEntry> entries;
        for (int i = 0; i < count; ++i) entries.push_back(Entry(m_now - age + i, text));
        ASSERT_TRUE(m_store->Write(entries).ok);
    }
    std::vector<std::string> Texts() {
        PageLogQuery all;
        all.limit = 100000;
        std::vector<PageLogEntry> page;
        EXPECT_TRUE(m_store->Query(all, page).ok);
        std::vector<std::string> texts;
        for (const PageLogEntry& entry : page) texts.push_back(entry.text);
        return texts;
    }
    size_t Rows() { return Texts().size(); }
    CPageLogPruner::WallClock Clock() {
        return [this] { return m_now.load(); };
    }

    std::unique_ptr<CStationStore> m_store;
    std::atomic<int64_t> m_now{400 * kDay};
};

TEST_F(PrunerTest, PassRemovesWhatIsTooOldInStepsAndKeepsTheRest) {
    WriteRows(250, 100 * kDay, "alt");
    WriteRows(20, kDay, "neu");
    PruneLimits limits;
    limits.rowsPerStep = 100;
    CPageLogPruner pruner(*m_store, limits, Clock(), kNoPauses);

    CPageLogPruner::Pass pass = pruner.RunPass();
    EXPECT_TRUE(pass.ok) << pass.text;
    EXPECT_EQ(pass.removed, 250);
    // 100, 100, 50 and the step that found nothing left.
    EXPECT_EQ(pass.steps, 4);
    EXPECT_EQ(Texts(), std::vector<std::string>(20, "neu"));

    // Nothing else is due until the clock moves past the age of the rows left.
    pass = pruner.RunPass();
    EXPECT_EQ(pass.removed, 0);
    EXPECT_EQ(pass.steps, 1);
    m_now += 90 * kDay;
    pass = pruner.RunPass();
    EXPECT_EQ(pass.removed, 20);
    EXPECT_EQ(Rows(), 0u);
}

TEST_F(PrunerTest, AgeLimitsAroundTheRowsTime) {
    struct Case {
        int64_t maxAgeMs;
        size_t kept;
    };
    // One row exactly ten days old: kept at an age limit of ten days, removed below it.
    for (const Case& c : {Case{10 * kDay + 1, 1}, Case{10 * kDay, 1}, Case{10 * kDay - 1, 0}}) {
        SCOPED_TRACE(c.maxAgeMs);
        ASSERT_TRUE(CStationStore::OpenMemory(m_store).usable);
        WriteRows(1, 10 * kDay, "Pumpe");
        PruneLimits limits;
        limits.maxAgeMs = c.maxAgeMs;
        CPageLogPruner pruner(*m_store, limits, Clock(), kNoPauses);
        EXPECT_TRUE(pruner.RunPass().ok);
        EXPECT_EQ(Rows(), c.kept);
    }
}

TEST_F(PrunerTest, PassRemovesTheOldestRowsUntilTheLogFitsItsSize) {
    WriteRows(2000, kDay, std::string(200, 'x'));
    int64_t before = 0;
    ASSERT_TRUE(m_store->UsedBytes(before).ok);
    PruneLimits limits;
    limits.rowsPerStep = 50;
    limits.maxBytes = before / 2;
    CPageLogPruner pruner(*m_store, limits, Clock(), kNoPauses);
    const CPageLogPruner::Pass pass = pruner.RunPass();
    EXPECT_TRUE(pass.ok) << pass.text;
    EXPECT_GT(pass.steps, 2);
    int64_t after = 0;
    ASSERT_TRUE(m_store->UsedBytes(after).ok);
    EXPECT_LE(after, limits.maxBytes);
    EXPECT_EQ(Rows(), 2000u - static_cast<size_t>(pass.removed));
    EXPECT_GT(Rows(), 500u);
}

// A log whose steps fail while `failing` is set, and otherwise remove `perStep` rows for
// `steps` steps; the pruner's pauses are seen as the time between steps.
class ScriptedLog : public IPageLog {
public:
    StoreResult Write(std::vector<PageLogEntry>&) override { return {}; }
    StoreResult Query(const PageLogQuery&, std::vector<PageLogEntry>&) override { return {}; }
    StoreResult PruneStep(int64_t now, const PruneLimits&, int64_t& removed) override {
        std::lock_guard lock(m_mutex);
        times.push_back(now);
        removed = 0;
        if (failing) return StoreResult::Failed("disk I/O error");
        if (left > 0) {
            --left;
            removed = perStep;
        }
        ++taken;
        return {};
    }

    std::mutex m_mutex;
    bool failing = false;
    int left = 0;
    int64_t perStep = 10;
    std::atomic<int> taken{0};
    std::vector<int64_t> times;
};

TEST_F(PrunerTest, FailingStoreEndsThePassWithOneLineUntilAPassSucceeds) {
    ScriptedLog log;
    log.failing = true;
    std::vector<std::string> lines;
    CPageLogPruner pruner(log, PruneLimits{}, Clock(), kNoPauses,
                          [&lines](const std::string& line) { lines.push_back(line); });
    CPageLogPruner::Pass pass = pruner.RunPass();
    EXPECT_FALSE(pass.ok);
    EXPECT_EQ(pass.steps, 1);
    EXPECT_EQ(pass.text, "disk I/O error");
    pruner.RunPass();
    EXPECT_EQ(lines, std::vector<std::string>{
                         "Morlec: the page log could not be pruned: disk I/O error\n"});
    log.failing = false;
    EXPECT_TRUE(pruner.RunPass().ok);
    log.failing = true;
    pruner.RunPass();
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(PrunerTest, EveryStepReadsTheClockAgain) {
    ScriptedLog log;
    log.left = 3;
    CPageLogPruner pruner(
        log, PruneLimits{}, [this] { return m_now.fetch_add(1000); }, kNoPauses);
    EXPECT_EQ(pruner.RunPass().removed, 30);
    const int64_t start = 400 * kDay;
    EXPECT_EQ(log.times, (std::vector<int64_t>{start, start + 1000, start + 2000, start + 3000}));
}

TEST_F(PrunerTest, ThreadPrunesAtItsStartThenWaitsAndStopsAtOnce) {
    WriteRows(300, 100 * kDay, "alt");
    WriteRows(5, kDay, "neu");
    PruneLimits limits;
    limits.rowsPerStep = 40;
    CPageLogPruner pruner(*m_store, limits, Clock(), kNoPauses);
    pruner.Start();
    ASSERT_TRUE(PollUntil([&] { return Rows() == 5; }));
    // The thread waits for its next pass, ten minutes away: Stop ends the wait.
    pruner.Stop();
    pruner.Join();
    EXPECT_TRUE(pruner.RunPass().stopped);
    EXPECT_EQ(Texts(), std::vector<std::string>(5, "neu"));
}

TEST_F(PrunerTest, ThreadTakesTheNextPassAfterItsInterval) {
    PruneLimits limits;
    limits.rowsPerStep = 40;
    CPageLogPruner pruner(*m_store, limits, Clock(), CPageLogPruner::Timings{0ms, 0ms});
    pruner.Start();
    // Rows written while the thread runs become old as the clock moves on: a later pass
    // removes them, the new ones stay.
    WriteRows(100, kDay, "alt");
    m_now += 100 * kDay;
    WriteRows(3, kDay, "neu");
    ASSERT_TRUE(PollUntil([&] { return Rows() == 3; }));
    pruner.Stop();
    pruner.Join();
    EXPECT_EQ(Texts(), std::vector<std::string>(3, "neu"));
}

TEST_F(PrunerTest, StopEndsAPassBetweenItsSteps) {
    ScriptedLog log;
    log.left = 1000000;
    // A pause between steps far longer than any test: only Stop ends it.
    CPageLogPruner pruner(log, PruneLimits{}, Clock(), CPageLogPruner::Timings{10min, 10min});
    pruner.Start();
    ASSERT_TRUE(PollUntil([&] { return log.taken.load() >= 1; }));
    pruner.Stop();
    pruner.Join();
    EXPECT_EQ(log.taken.load(), 1);
}

TEST_F(PrunerTest, StartAfterStopStartsNothing) {
    ScriptedLog log;
    log.left = 5;
    CPageLogPruner pruner(log, PruneLimits{}, Clock(), kNoPauses);
    pruner.Stop();
    pruner.Start();
    pruner.Join();
    EXPECT_EQ(log.taken.load(), 0);
}

}  // namespace
