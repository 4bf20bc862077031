/*
 * Drives two stations, a and b, through one timed run and turns what each left behind into
 * figures. Drive feeds both plants the same batches and, between batches, switches the roles or
 * restarts the Master's server. Batch books the comes on whichever station m_master points at, and
 * that ledger, m_comes, is what everything is later measured against. Once the stream ends, Run
 * lets both stations settle, then Count compares the ledger with the server journals and CountLog
 * compares it with the page logs. The first failure ends the drive, but the counting still takes
 * place.
 */
#include "tests/e2e/station/soakrun.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "platform/fs/posixfs.h"
#include "store/stationstore.h"
#include "tests/e2e/station/pairstations.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Values for SetRedundancy, not to be confused with m_master, which is an index (0 or 1) into
// m_stations.
constexpr int kMaster = 1;
constexpr int kStandby = 2;
// The stream rotates through this range, and Count and CountLog walk the same range, so a message
// outside it would go uncounted per message.
constexpr uint32_t kFirst = 1001;
constexpr uint32_t kLast = 1005;
// Five batches a second; each an even number of changes of one message, so that the
// message ends its batch as it began it, not raised.
constexpr auto kBatchPeriod = 200ms;
// How long the killed server stays away while the stream goes on.
constexpr auto kServerDowntime = 1s;

std::string Cliid(uint32_t number) {
    return ":" + std::to_string(number);
}

// One object makes one run: the ledger and the figures start empty and are not reset in between.
class Soak {
public:
    explicit Soak(const SoakPlan& plan) : m_plan(plan) {}

    SoakResult Run() {
        Drive();
        // Station b is waited for only if a settled, since one failure already decides the run.
        // After a failed drive neither is waited for, so the figures may then show as lost what
        // was still on its way.
        if (m_result.failure.empty() && Settle(*m_stations[0])) Settle(*m_stations[1]);
        for (int i = 0; i < 2; ++i) Count(i);
        for (int i = 0; i < 2; ++i) CountLog(i);
        if (!m_result.failure.empty()) m_result.report = m_a.Report() + m_b.Report();
        return m_result;
    }

private:
    // Keeps the first failure, as later ones are often its consequence, and returns false so that
    // a caller can report and leave in one statement.
    bool Fail(const std::string& what) {
        if (m_result.failure.empty()) m_result.failure = what;
        return false;
    }

    // Each station is given the other's program folder. The redundancy states are set before
    // either morlec starts, so that each program finds its role in place from the beginning;
    // station a has to be the Master here because m_master starts at 0.
    bool Start() {
        if (!m_a.WriteFiles(ShiftSettings(kPlantProject), m_b.Morlec().Folder()) ||
            !m_b.WriteFiles(ShiftSettings(kPlantProject), m_a.Morlec().Folder()))
            return Fail("the program folders could not be prepared");
        if (!m_a.StartPlant() || !m_b.StartPlant()) return Fail("a plant did not start");
        if (!m_a.SetRedundancy(kMaster) || !m_b.SetRedundancy(kStandby))
            return Fail("the redundancy states could not be set");
        if (!m_a.StartMorlec({"-DEBUG"}) || !m_b.StartMorlec({"-DEBUG"}))
            return Fail("morlec did not start");
        if (!m_a.WaitActive()) return Fail("station a did not become active");
        if (!m_b.WaitStandby()) return Fail("station b did not stay Standby");
        return true;
    }

    void Drive() {
        if (!Start()) return;
        const auto start = Clock::now();
        const auto end = start + m_plan.length;
        auto nextSwitch = start + m_plan.switchEvery;
        auto nextRestart = start + m_plan.restartEvery;
        auto memoryAt = start + m_plan.memoryAfter;
        auto nextBatch = start;
        // Rounded down to an even number, because every come needs its go: 50 a second gives 50 /
        // 5 = 10 per batch, 37 gives 7 and then 6. Rates below 10 would round to 0 and are raised
        // to one come and one go.
        const uint32_t perBatch = std::max<uint32_t>(2, m_plan.changesPerSecond / 5 / 2 * 2);
        uint32_t number = kFirst;
        bool memoryRead = false;
        while (Clock::now() < end) {
            if (!memoryRead && Clock::now() >= memoryAt) {
                for (int i = 0; i < 2; ++i)
                    m_result.stations[i].firstKiB = m_stations[i]->MorlecResidentKiB();
                memoryRead = true;
            }
            // Switchovers and restarts happen between two batches on this one thread, so m_master
            // cannot change while a batch is being booked. The next one is timed from the end of
            // the last, so a slow switchover moves the later ones back.
            if (Clock::now() >= nextSwitch) {
                if (!SwitchOver()) return;
                nextSwitch = Clock::now() + m_plan.switchEvery;
                // Without this the schedule would lie in the past and sleep_until would return at
                // once: after a switchover of 3 s, 15 batches would follow without a pause.
                nextBatch = Clock::now();
            }
            if (Clock::now() >= nextRestart) {
                if (!RestartMastersServer(number, perBatch)) return;
                nextRestart = Clock::now() + m_plan.restartEvery;
                nextBatch = Clock::now();
            }
            if (!Batch(number, perBatch)) return;
            number = number == kLast ? kFirst : number + 1;
            nextBatch += kBatchPeriod;
            std::this_thread::sleep_until(nextBatch);
        }
        // A run that ended before memoryAfter takes both readings here, one right after the other,
        // so its growth says little.
        for (int i = 0; i < 2; ++i) {
            if (!memoryRead) m_result.stations[i].firstKiB = m_stations[i]->MorlecResidentKiB();
            m_result.stations[i].lastKiB = m_stations[i]->MorlecResidentKiB();
        }
        // A program that has ended is named here as the cause, before Settle could wait its full
        // minute and report missing commands instead.
        for (PairStation* station : m_stations) {
            if (!StillRuns(station->Morlec().Process()))
                return static_cast<void>(Fail("morlec of station " + station->Name() + " ended"));
        }
    }

    // The same changes on both plants, as on the servers of a redundant pair.
    bool Batch(uint32_t number, uint32_t changes) {
        if (!m_stations[0]->Storm(number, changes) || !m_stations[1]->Storm(number, changes))
            return Fail("wincc-sim refused a storm");
        // Booked on the Master alone, although both plants saw the changes, because the Master is
        // the one that has to page them. A batch of 10 adds 5 comes, and the same 5 stand for the
        // goes.
        m_comes[m_master][number] += changes / 2;
        m_result.changes += changes;
        return true;
    }

    // The stream goes on while the Master's server is away for a moment.
    bool RestartMastersServer(uint32_t& number, uint32_t perBatch) {
        // The number is passed by reference so that Drive carries on the rotation where the
        // downtime left it. At most five batches fall into the second without a server; they are
        // booked as usual, since the outbox has to deliver them later.
        PairStation& master = *m_stations[m_master];
        master.GetPlant().TavrixProcess().Kill();
        const auto back = Clock::now() + kServerDowntime;
        while (Clock::now() < back) {
            if (!Batch(number, perBatch)) return false;
            number = number == kLast ? kFirst : number + 1;
            std::this_thread::sleep_for(kBatchPeriod);
        }
        master.Use();
        if (!master.GetPlant().StartTavrix()) return Fail("tavrix-sim did not start again");
        ++m_result.restarts;
        return true;
    }

    // Alarms that come during the switch itself would be paged by both stations or by
    // neither, depending on which has read the new state: the stream pauses until the
    // Master has dealt with everything, the roles change, and it goes on once the new
    // Master is active and the old one silent.
    bool SwitchOver() {
        if (!Settle(*m_stations[m_master])) return false;
        const int next = 1 - m_master;
        // The old Master steps down before the new one is named, so the two states never both say
        // Master. The index m_master moves only after both stations have confirmed their roles.
        if (!m_stations[m_master]->SetRedundancy(kStandby) ||
            !m_stations[next]->SetRedundancy(kMaster))
            return Fail("the redundancy states could not be switched");
        if (!m_stations[next]->WaitActive())
            return Fail("station " + m_stations[next]->Name() + " did not become active");
        if (!m_stations[m_master]->WaitStandby())
            return Fail("station " + m_stations[m_master]->Name() + " did not turn Standby");
        m_master = next;
        ++m_result.switchovers;
        return true;
    }

    // Sums the comes booked on one station over the whole run, across its turns as Master. The
    // number of goes is the same.
    size_t Expected(int station) const {
        size_t all = 0;
        for (const auto& [number, count] : m_comes[station]) all += count;
        return all;
    }

    // Waits until every command the station was asked for reached its server: those that
    // waited in the outbox while the server was away too.
    bool Settle(PairStation& station) {
        const int index = &station == m_stations[0] ? 0 : 1;
        const size_t comes = Expected(index);
        // The journal is compared with totals since the start, so it has to reach back across
        // server restarts. At least as many is enough, because a command sent again may stand
        // there twice; Count then looks message by message.
        const bool settled = PollUntil(
            [&] {
                const std::string journal = station.GetPlant().TavrixJournal();
                return CountOf(journal, "send2(") >= comes && CountOf(journal, "GoneCid(") >= comes;
            },
            60s);
        return settled || Fail("station " + station.Name() + " did not account for every command");
    }

    void Count(int index) {
        PairStation& station = *m_stations[index];
        SoakStationResult& out = m_result.stations[index];
        const std::string journal = station.GetPlant().TavrixJournal();
        const std::string lines = station.GetPlant().VeskOutput();
        out.comes = Expected(index);
        out.sends = CountOf(journal, "send2(");
        out.gones = CountOf(journal, "GoneCid(");
        out.failedSends = CountOf(lines, kSendFailed);
        out.failedGones = CountOf(lines, kGoneFailed);
        out.rejected = CountOf(journal, "REJECT");
        out.possibleDoubles = CountOf(lines, "Tavrix may have it twice");
        // Going message by message keeps a doubled command of one message from hiding a lost one
        // of another. With 10 comes, 9 send2 and 11 GoneCid, lost and doubled each grow by 1,
        // while excess looks at send2 alone.
        for (uint32_t number = kFirst; number <= kLast; ++number) {
            const auto it = m_comes[index].find(number);
            const size_t comes = it == m_comes[index].end() ? 0 : it->second;
            const size_t sends = CountOf(journal, CallEnd(Cliid(number)));
            const size_t gones = CountOf(journal, "GoneCid(" + Cliid(number) + ")");
            if (sends > comes) out.excess = std::max(out.excess, sends - comes);
            for (const size_t sent : {sends, gones}) {
                if (sent < comes) out.lost += comes - sent;
                if (sent > comes) out.doubled += sent - comes;
            }
        }
    }

    // Every change each plant's WinCC reported, whichever station was Master.
    size_t Changes(uint32_t number) const {
        size_t all = 0;
        for (const auto& comes : m_comes) {
            const auto it = comes.find(number);
            if (it != comes.end()) all += it->second;
        }
        return all;
    }

    // The station's page log, read beside the running program as sqlite3 would, once its
    // writer has caught up: a came and a gone row for every change, a queued send2 and GoneCid
    // for every come and go while it was Master.
    void CountLog(int index) {
        PairStation& station = *m_stations[index];
        SoakStationResult& out = m_result.stations[index];
        struct PerMessage {
            size_t came = 0, gone = 0, send2 = 0, goneCid = 0;
        };
        std::map<int64_t, PerMessage> rows;
        size_t changes = 0;
        for (uint32_t number = kFirst; number <= kLast; ++number) changes += Changes(number);
        // Every attempt opens the store afresh and starts again from empty rows, otherwise a
        // second poll would add the same entries twice. The tallies of the last attempt stay in
        // rows for the comparison below.
        const auto read = [&] {
            rows.clear();
            CPosixFs files;
            std::unique_ptr<CStationStore> store;
            if (!CStationStore::Open(files, station.Morlec().File("morlec.db"), "", store).usable)
                return false;
            PageLogQuery query;
            query.limit = 5000;
            // Reads the log in pages of up to 5000, each continuing before the last id of the
            // previous one, until an empty page marks the end.
            for (;;) {
                std::vector<PageLogEntry> page;
                if (!store->Query(query, page).ok) return false;
                if (page.empty()) break;
                for (const PageLogEntry& row : page) {
                    PerMessage& one = rows[row.messageNumber];
                    if (row.step == PageStep::kCame) ++one.came;
                    if (row.step == PageStep::kGone) ++one.gone;
                    if (row.step == PageStep::kQueued && row.command.rfind("[send2(", 0) == 0)
                        ++one.send2;
                    if (row.step == PageStep::kQueued && row.command.rfind("[GoneCid(", 0) == 0)
                        ++one.goneCid;
                }
                query.beforeId = page.back().id;
            }
            size_t came = 0;
            for (const auto& [number, one] : rows) came += one.came;
            return came >= changes;
        };
        (void)PollUntil(read, 10s);
        for (uint32_t number = kFirst; number <= kLast; ++number) {
            // A message without any row gets a zero entry here, so all its changes count as
            // missing.
            const PerMessage& one = rows[number];
            const size_t all = Changes(number);
            const auto it = m_comes[index].find(number);
            const size_t master = it == m_comes[index].end() ? 0 : it->second;
            out.loggedCame += one.came;
            out.loggedGone += one.gone;
            out.loggedQueued += one.send2 + one.goneCid;
            // Came and gone rows are held against the changes of both turns, since a Standby logs
            // them too; the queued commands below are held against this station's own turns as
            // Master.
            for (const size_t logged : {one.came, one.gone}) {
                if (logged < all) out.logMissing += all - logged;
                if (logged > all) out.logExtra += logged - all;
            }
            for (const size_t queued : {one.send2, one.goneCid}) {
                // The difference counts in either direction: 9 or 11 queued for 10 comes both add
                // 1.
                out.logQueuedOff += queued > master ? queued - master : master - queued;
            }
        }
    }

    SoakPlan m_plan;
    PairStation m_a{"a"};
    PairStation m_b{"b"};
    // Points into this same object, so a copied Soak would still drive the stations of the
    // original.
    PairStation* m_stations[2] = {&m_a, &m_b};
    int m_master = 0;
    std::map<uint32_t, size_t> m_comes[2];
    SoakResult m_result;
};

}  // namespace

SoakPlan LongSoak() {
    return {std::chrono::minutes(10), std::chrono::minutes(1), std::chrono::minutes(3),
            std::chrono::minutes(1)};
}

SoakPlan ShortSoak() {
    // The first switchover falls at about 15 s, a restart at about 20 s and the second switchover
    // soon after 30 s, which leaves room in 45 s for the two switchovers and one restart the drill
    // test asks for.
    SoakPlan plan{45s, 15s, 20s, 10s};
    if (const char* seconds = std::getenv("MORLEC_SOAK_SECONDS")) {
        // Text that is no number yields 0 and leaves the plan as it is. A positive value replaces
        // the length, even with a shorter one, while the intervals stay.
        const long length = std::strtol(seconds, nullptr, 10);
        if (length > 0) plan.length = std::chrono::seconds(length);
    }
    return plan;
}

// Doubles are tolerated up to the number the diagnostics announced, and so are deviations in the
// queued rows. Memory growth and the number of switchovers play no part in the verdict.
bool SoakPassed(const SoakResult& result) {
    bool ok = result.failure.empty();
    for (const SoakStationResult& s : result.stations) {
        ok = ok && s.lost == 0 && s.doubled <= s.possibleDoubles && s.rejected == 0 &&
             s.logMissing == 0 && s.logExtra == 0 && s.logQueuedOff <= s.possibleDoubles;
    }
    return ok;
}

SoakResult RunSoak(const SoakPlan& plan) {
    return Soak(plan).Run();
}

std::string SoakSummary(const SoakResult& result) {
    std::ostringstream out;
    out << "changes " << result.changes << ", switchovers " << result.switchovers
        << ", tavrix-sim restarts " << result.restarts << "\n";
    // The order has to match m_stations, where index 0 is station a.
    const char* names[2] = {"a", "b"};
    for (int i = 0; i < 2; ++i) {
        const SoakStationResult& s = result.stations[i];
        out << "station " << names[i] << ": comes and goes as Master " << s.comes << " each, send2 "
            << s.sends << " (+" << s.failedSends << " reported failed), GoneCid " << s.gones
            << " (+" << s.failedGones << " reported failed), rejected " << s.rejected << ", lost "
            << s.lost << ", doubled " << s.doubled << " (" << s.possibleDoubles
            << " announced), resident " << s.firstKiB << " KiB after the first reading, "
            << s.lastKiB << " KiB at the end; page log: came " << s.loggedCame << ", gone "
            << s.loggedGone << ", queued " << s.loggedQueued << ", changes without a row "
            << s.logMissing << ", rows beyond the changes " << s.logExtra
            << ", queued unlike the Master's comes and goes " << s.logQueuedOff << "\n";
    }
    if (!result.failure.empty()) out << "stopped: " << result.failure << "\n";
    return out.str();
}
