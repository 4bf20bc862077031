/*
 * Acknowledges messages in WinCC and keeps those it could not hand over until they are taken,
 * refused or too old. Acknowledge asks the link at once; when the link is down, KeepLocked puts
 * the request into the store and into m_kept. Supervise goes over a copy of that list and ends
 * entries through Finish, while ReadEarlierRun fills the list from the store at construction.
 * m_mutex guards the list and the project; the link, the recorder and the diagnostics are called
 * without it.
 */
#include "wincc/winccackkeeper.h"

#include <string_view>
#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>
#include <vector>

#include "lib/utils/utils.h"
#include "platform/odk/odkbackend.h"

namespace {

// How long an acknowledgement was kept, as its line says it: in whole minutes where it is
// (the ten minutes a station keeps one), else in milliseconds.
std::string KeptTimeText(uint32_t ms) {
    constexpr uint32_t kMinute = 60 * 1000;
    // 600000 ms gives "10 Minuten", while 90000 ms is no whole number of minutes and gives "90000
    // ms".
    if (ms % kMinute == 0) return UtilsFormatText("%u Minuten", ms / kMinute);
    return UtilsFormatText("%u ms", ms);
}

// The same for the page log, whose words are those of its lookup tables.
std::string KeptTimeWords(uint32_t ms) {
    constexpr uint32_t kMinute = 60 * 1000;
    if (ms % kMinute == 0) return UtilsFormatText("%u minutes", ms / kMinute);
    return UtilsFormatText("%u ms", ms);
}

// The link gives WinCC's error as "%08X <text>": its code, or 0 when there is none.
int64_t ReasonCode(const std::string& reason) {
    uint32_t code = 0;
    // At most the first eight characters are parsed, and all of them must be hexadecimal digits:
    // "0000274C No access" gives 0x274C, that is 10060. A reason that starts with a word stops the
    // parse early and gives 0, and so does an empty one.
    const char* end = reason.data() + std::min<size_t>(reason.size(), 8);
    const auto parsed = std::from_chars(reason.data(), end, code, 16);
    return parsed.ptr == end && end != reason.data() ? code : 0;
}

// The text after the code.
std::string ReasonText(const std::string& reason) {
    // Everything behind the first blank: "0000274C No access" gives "No access". A reason without
    // a blank has no text.
    const size_t blank = reason.find(' ');
    return blank == std::string::npos ? std::string() : reason.substr(blank + 1);
}

// The link found down while WinCC had the request already but gave no answer in time: it may
// have been made.
bool NoAnswer(const std::string& reason) {
    return ReasonCode(reason) == kOdkErrProtocol;
}

}  // namespace

CWinCCAckKeeper::CWinCCAckKeeper(IWinCCAckLink& link, IAckStore& store, IPageRecorder& recorder,
                                 IDiagnostics& diagnostics, IClock& clock, uint32_t keepForMs)
    : m_link(link),
      m_store(store),
      m_recorder(recorder),
      m_diagnostics(diagnostics),
      m_clock(clock),
      m_keepFor(keepForMs) {
    // Runs before any other method can be called, so the entries of the earlier run come first in
    // the list and get the lowest keys.
    ReadEarlierRun();
}

CWinCCAckKeeper::~CWinCCAckKeeper() {
    Stop();
    Join();
}

// Acknowledge, KeepUntilActive and Supervise each ask this gate for a pass first and return
// without any effect when they get none.
void CWinCCAckKeeper::Stop() {
    m_gate.Stop();
}

void CWinCCAckKeeper::Join() {
    m_gate.Join();
}

// Entries kept before this call hold on to the project they were kept for; only later ones get the
// new name.
void CWinCCAckKeeper::SetProject(const std::string& project) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_project = project;
}

// Builds the list under the lock, but gathers the store marks, the rows and the lines and deals
// with them after its release. When the store cannot be read, the keeper starts with an empty list
// and says so.
void CWinCCAckKeeper::ReadEarlierRun() {
    std::vector<KeptAck> acks;
    const StoreResult read = m_store.ReadKept(acks);
    if (!read.ok) {
        Write(StoreFailureLine(read));
        return;
    }
    if (acks.empty()) return;
    const int64_t wallNow = m_clock.NowMs();
    const uint32_t now = m_clock.TickCount();
    std::vector<std::string> lines;
    std::vector<PageLogEntry> rows;
    std::vector<int64_t> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const KeptAck& ack : acks) {
            WinCCAckRequest request;
            request.callId = ack.callId;
            request.recipient = ack.recipient;
            // The store's number is wider than the int32_t the link takes. Cutting it down could
            // acknowledge a different message, so a number out of range is dropped, and its row
            // shows the full value.
            const bool isNumber = ack.messageNumber >= std::numeric_limits<int32_t>::min() &&
                                  ack.messageNumber <= std::numeric_limits<int32_t>::max();
            request.number = isNumber ? static_cast<int32_t>(ack.messageNumber) : 0;
            // The project counts here besides the number, because the store may hold the same
            // number for two projects. KeepLocked compares the number alone.
            const bool twice = std::any_of(m_kept.begin(), m_kept.end(), [&](const Kept& kept) {
                return kept.request.number == request.number && kept.project == ack.project;
            });
            if (!isNumber || twice || m_kept.size() >= kMaxKept) {
                // Not a message number, the same message once more, or beyond the cap: it
                // cannot be made, and the row says why.
                dropped.push_back(ack.id);
                // A duplicate is marked as dropped in the store but gets no row, since the entry
                // already in the list stands for the same acknowledgement.
                if (twice) continue;
                PageLogEntry row = Row(PageStep::kAckRefused, request, ack.project);
                row.messageNumber = ack.messageNumber;
                row.detail = isNumber ? "dropped: too many acknowledgements wait for WinCC"
                                      : "dropped: no message number";
                rows.push_back(std::move(row));
                continue;
            }
            // Its time runs from its first failure in the earlier run; a time of day ahead
            // of now (the clock set back) counts as kept just now.
            const int64_t age =
                std::clamp<int64_t>(wallNow - ack.keptAt, 0, static_cast<int64_t>(m_keepFor) + 1);
            Kept kept;
            kept.key = m_nextKey++;
            kept.storeId = ack.id;
            kept.request = std::move(request);
            kept.project = ack.project;
            // The subtraction may wrap below zero, which does no harm: with now at 1000 and an age
            // of 5000, now - since still gives 5000.
            kept.since = now - static_cast<uint32_t>(age);
            // Whether this station is still the active one is known only once it is connected.
            kept.untilActive = true;
            // Makes Supervise compare the project before it asks WinCC, as the station may run
            // another one since the restart.
            kept.earlierRun = true;
            m_kept.push_back(std::move(kept));
        }
        if (m_kept.size() == 1) {
            lines.push_back("Morlec: 1 Quittierung aus dem letzten Lauf vorgemerkt\n");
        } else if (!m_kept.empty()) {
            lines.push_back(
                UtilsFormatText("Morlec: %lu Quittierungen aus dem letzten Lauf vorgemerkt\n",
                                static_cast<unsigned long>(m_kept.size())));
        }
    }
    for (int64_t id : dropped) {
        const StoreResult marked = m_store.MarkDropped(id, wallNow);
        if (!marked.ok) lines.push_back(StoreFailureLine(marked));
    }
    for (PageLogEntry& row : rows) m_recorder.Record(std::move(row));
    for (const std::string& line : lines) Write(line);
}

bool CWinCCAckKeeper::AcknowledgeInWinCC(int32_t number) {
    WinCCAckRequest request;
    request.number = number;
    return Acknowledge(request);
}

bool CWinCCAckKeeper::AcknowledgeSigned(const WinCCAckRequest& request) {
    return Acknowledge(request);
}

void CWinCCAckKeeper::AcknowledgeOnceActive(int32_t number) {
    WinCCAckRequest request;
    request.number = number;
    KeepUntilActive(request);
}

void CWinCCAckKeeper::AcknowledgeSignedOnceActive(const WinCCAckRequest& request) {
    KeepUntilActive(request);
}

// Returns true only when WinCC took the acknowledgement now. False covers a refusal, an unknown
// message and also a request that was kept and may still succeed later.
bool CWinCCAckKeeper::Acknowledge(const WinCCAckRequest& request) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return false;
    std::string reason;
    // Asked without the lock, so a slow answer from WinCC does not hold up other threads that need
    // the list.
    const WinCCAckResult result = m_link.TryAcknowledge(request.number, &reason);
    const int32_t number = request.number;
    std::vector<std::string> lines;
    std::vector<int64_t> taken;
    PageLogEntry row;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        switch (result) {
            case WinCCAckResult::kLinkDown: {
                Kept kept;
                kept.request = request;
                kept.project = m_project;
                kept.since = m_clock.TickCount();
                // Both steps lead to the same keeping; the row only tells whether WinCC may have
                // had the request already. KeepLocked may still change the step when it does not
                // add the entry.
                row = Row(NoAnswer(reason) ? PageStep::kAckHandedOver : PageStep::kAckKept, request,
                          m_project);
                row.code = ReasonCode(reason);
                row.detail = NoAnswer(reason) ? "no answer from WinCC; asked again"
                                              : "no connection to WinCC";
                KeepLocked(std::move(kept), row, lines);
                break;
            }
            case WinCCAckResult::kAcknowledged:
                // A kept one of the same message is done with it.
                for (const Kept& kept : m_kept) {
                    // A storeId of 0 marks an entry that is in memory only, so there is nothing to
                    // mark in the store.
                    if (kept.request.number == number && kept.storeId != 0) {
                        taken.push_back(kept.storeId);
                    }
                }
                std::erase_if(m_kept,
                              [number](const Kept& kept) { return kept.request.number == number; });
                row = Row(PageStep::kAckDone, request, m_project);
                break;
            case WinCCAckResult::kRefused:
                row = Row(PageStep::kAckRefused, request, m_project);
                row.code = ReasonCode(reason);
                row.detail = ReasonText(reason);
                lines.push_back(UtilsFormatText(
                    "Morlec: Quittierung von Meldung #%ld von WinCC abgelehnt: %s\n",
                    static_cast<long>(number), reason.c_str()));
                break;
            case WinCCAckResult::kNotInCatalogue:
                // WinCC was not asked; the feedback leaves it without a line.
                row = Row(PageStep::kNotForwarded, request, m_project);
                row.reason = NotForwardedReason::kNotInCatalogue;
                break;
        }
    }
    // Taken out before the row is moved to the recorder, so that the store and the page log carry
    // the same time.
    const int64_t at = row.at;
    for (int64_t id : taken) {
        const StoreResult marked = m_store.MarkTaken(id, at);
        if (!marked.ok) lines.push_back(StoreFailureLine(marked));
    }
    m_recorder.Record(std::move(row));
    for (const std::string& line : lines) Write(line);
    return result == WinCCAckResult::kAcknowledged;
}

// Does not ask the link at all: whether this station should acknowledge is not known yet.
// Supervise decides once there is a connection, and either asks WinCC or drops the entry as
// standby.
void CWinCCAckKeeper::KeepUntilActive(const WinCCAckRequest& request) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    std::vector<std::string> lines;
    PageLogEntry row;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Kept kept;
        kept.request = request;
        kept.project = m_project;
        kept.since = m_clock.TickCount();
        kept.untilActive = true;
        row = Row(PageStep::kAckKept, request, m_project);
        row.detail = "station state not read yet";
        KeepLocked(std::move(kept), row, lines);
    }
    m_recorder.Record(std::move(row));
    for (const std::string& line : lines) Write(line);
}

// The caller holds m_mutex and has filled the row as if the entry will be kept. This method
// corrects the row when it is not, and adds its lines to the list that the caller writes after the
// release.
void CWinCCAckKeeper::KeepLocked(Kept kept, PageLogEntry& row, std::vector<std::string>& lines) {
    const int32_t number = kept.request.number;
    // The first entry stays as it is, with its start time and its untilActive flag. Asking again
    // after eight minutes therefore does not prolong a limit of ten.
    if (std::any_of(m_kept.begin(), m_kept.end(),
                    [number](const Kept& other) { return other.request.number == number; })) {
        row.step = PageStep::kAckKept;
        row.detail = "already kept";
        return;
    }
    // A full list refuses the newcomer and leaves the older entries alone. The code is cleared
    // because the refusal is the keeper's own and not an error of WinCC.
    if (m_kept.size() >= kMaxKept) {
        row.step = PageStep::kAckRefused;
        row.code = 0;
        row.detail = "dropped: too many acknowledgements wait for WinCC";
        lines.push_back(UtilsFormatText(
            "Morlec: Quittierung von Meldung #%ld verworfen: zu viele Quittierungen warten auf "
            "die Verbindung zu WinCC\n",
            static_cast<long>(number)));
        return;
    }
    // Committed before it is said to be kept: once the line is out, a restart keeps it too.
    KeptAck ack;
    ack.keptAt = row.at;
    ack.project = kept.project;
    ack.messageNumber = number;
    ack.callId = kept.request.callId;
    ack.recipient = kept.request.recipient;
    const StoreResult stored = m_store.Keep(ack);
    // A failing store does not stop the keeping: storeId keeps its initial value, the row says
    // that a restart would lose the entry, and Supervise treats it like the others.
    if (stored.ok) {
        kept.storeId = ack.id;
    } else {
        row.detail += "; in memory only";
        const std::string line = StoreFailureLine(stored);
        if (!line.empty()) lines.push_back(line);
    }
    // Read before the entry is moved into the list, as the line below still needs it.
    const bool untilActive = kept.untilActive;
    const bool noAnswer = row.step == PageStep::kAckHandedOver;
    // The key is given under the same lock that covers the push_back, so keys and list order rise
    // together. The binary search in FindLocked depends on that.
    kept.key = m_nextKey++;
    m_kept.push_back(std::move(kept));
    lines.push_back(UtilsFormatText(untilActive ? "Morlec: Quittierung von Meldung #%ld "
                                                  "vorgemerkt, Zustand der Station noch nicht "
                                                  "gelesen\n"
                                    : noAnswer  ? "Morlec: Quittierung von Meldung #%ld "
                                                  "vorgemerkt, keine Antwort von WinCC\n"
                                                : "Morlec: Quittierung von Meldung #%ld "
                                                  "vorgemerkt, keine Verbindung zu WinCC\n",
                                    static_cast<long>(number)));
}

// One pass over the kept entries. For each, the age is checked first, then the connection, the
// station's state and the project, and only an entry that passes them all is put to WinCC.
void CWinCCAckKeeper::Supervise(bool connected, bool active) {
    CStopGate::Pass pass(m_gate);
    if (!pass) return;
    // The kept ones stay in the list while they are asked, so that an event thread finds a
    // message kept already and ends its kept one when WinCC takes it at once.
    std::vector<Kept> due;
    std::string project;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_kept.empty()) return;
        due.assign(m_kept.begin(), m_kept.end());
        project = m_project;
    }
    // Read after the copy was made, so no entry in it starts later than now. The other way round,
    // now - since could wrap to some four billion and drop an entry just kept.
    const uint32_t now = m_clock.TickCount();
    // Once set, the loop goes on only to drop entries that are too old; nothing more is asked in
    // this pass.
    bool down = !connected;
    for (const Kept& kept : due) {
        const long number = static_cast<long>(kept.request.number);
        // The tick count wraps; the difference does not.
        if (now - kept.since > m_keepFor) {
            PageLogEntry row = Row(PageStep::kAckRefused, kept.request, kept.project);
            row.detail =
                "dropped after " + KeptTimeWords(m_keepFor) + " without a connection to WinCC";
            Finish(kept, {AckState::kDropped, std::move(row),
                          UtilsFormatText("Morlec: Quittierung von Meldung #%ld nach %s ohne "
                                          "Verbindung zu WinCC verworfen\n",
                                          number, KeptTimeText(m_keepFor).c_str())});
            continue;
        }
        if (down) continue;
        // Concerns entries kept before the state of the station was known, and those of an earlier
        // run. The check comes after the one for the connection, so the state is not judged while
        // the link is down.
        if (kept.untilActive && !active) {
            // The partner station, which is active, answers the call.
            PageLogEntry row = Row(PageStep::kNotForwarded, kept.request, kept.project);
            row.reason = NotForwardedReason::kStandby;
            row.detail = "Standby";
            Finish(kept, {AckState::kDropped, std::move(row),
                          UtilsFormatText("Morlec: Vorgemerkte Quittierung von Meldung #%ld "
                                          "verworfen: Station nicht aktiv\n",
                                          number)});
            continue;
        }
        // Both names must be known for the comparison to count; with either of them empty the
        // entry is put to WinCC.
        if (kept.earlierRun && !kept.project.empty() && !project.empty() &&
            kept.project != project) {
            // Its number names a message of a project the station no longer runs.
            PageLogEntry row = Row(PageStep::kAckRefused, kept.request, kept.project);
            row.detail = "dropped: kept for another project";
            Finish(kept, {AckState::kDropped, std::move(row),
                          UtilsFormatText("Morlec: Vorgemerkte Quittierung von Meldung #%ld "
                                          "verworfen: vorgemerkt f\xFCr das Projekt %s\n",
                                          number, kept.project.c_str())});
            continue;
        }
        // An event thread may have had it taken meanwhile.
        if (!IsStillKept(kept.key)) continue;
        std::string reason;
        switch (m_link.TryAcknowledge(kept.request.number, &reason)) {
            case WinCCAckResult::kAcknowledged:
                Finish(kept, {AckState::kTaken, Row(PageStep::kAckDone, kept.request, kept.project),
                              UtilsFormatText("Morlec: Vorgemerkte Quittierung von Meldung #%ld "
                                              "an WinCC \xFC"
                                              "bergeben\n",
                                              number)});
                break;
            case WinCCAckResult::kLinkDown:
                // The rest would find the link down as well; they wait for the next tick.
                down = true;
                // The entry is not ended here and its start time is not renewed, so it is asked
                // again in a later pass until its limit is reached.
                if (NoAnswer(reason)) {
                    PageLogEntry row = Row(PageStep::kAckHandedOver, kept.request, kept.project);
                    row.code = ReasonCode(reason);
                    row.detail = "no answer from WinCC; asked again";
                    m_recorder.Record(std::move(row));
                }
                break;
            // A refusal is final: the entry leaves the list and is not asked again, unlike one
            // that found the link down.
            case WinCCAckResult::kRefused: {
                PageLogEntry row = Row(PageStep::kAckRefused, kept.request, kept.project);
                row.code = ReasonCode(reason);
                row.detail = ReasonText(reason);
                Finish(kept, {AckState::kDropped, std::move(row),
                              UtilsFormatText("Morlec: Vorgemerkte Quittierung von Meldung #%ld "
                                              "von WinCC abgelehnt: %s\n",
                                              number, reason.c_str())});
                break;
            }
            case WinCCAckResult::kNotInCatalogue: {
                PageLogEntry row = Row(PageStep::kNotForwarded, kept.request, kept.project);
                row.reason = NotForwardedReason::kNotInCatalogue;
                Finish(kept, {AckState::kDropped, std::move(row),
                              UtilsFormatText("Morlec: Vorgemerkte Quittierung von Meldung #%ld "
                                              "verworfen: Meldung nicht konfiguriert\n",
                                              number)});
                break;
            }
        }
    }
}

// Ends one entry with its store mark, its row and its lines. kept has to be a copy outside m_kept,
// as Supervise passes it, because it is still read after the erase.
void CWinCCAckKeeper::Finish(const Kept& kept, End end) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = FindLocked(kept.key);
        // Whoever removes the entry reports its end. When an event thread was quicker, its own row
        // stands and nothing is marked or written twice.
        if (it == m_kept.end()) return;
        m_kept.erase(it);
    }
    std::string storeLine;
    if (kept.storeId != 0) {
        // end.row.at is needed here, so the row is handed to the recorder only afterwards.
        const StoreResult marked = end.state == AckState::kTaken
                                       ? m_store.MarkTaken(kept.storeId, end.row.at)
                                       : m_store.MarkDropped(kept.storeId, end.row.at);
        if (!marked.ok) storeLine = StoreFailureLine(marked);
    }
    m_recorder.Record(std::move(end.row));
    Write(end.line);
    Write(storeLine);
}

// Takes the lock itself, so it must not be called with m_mutex held; the mutex is not recursive.
bool CWinCCAckKeeper::IsStillKept(uint64_t key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindLocked(key) != m_kept.end();
}

// The caller holds m_mutex and uses the iterator only while it does, since adding or erasing
// entries can invalidate it. An unknown key gives end().
std::deque<CWinCCAckKeeper::Kept>::const_iterator CWinCCAckKeeper::FindLocked(uint64_t key) const {
    // The keys rise in the order of keeping, which is the list's order, so a tick over ten
    // thousand kept ones does not search the list once for each of them.
    const auto it = std::lower_bound(m_kept.begin(), m_kept.end(), key,
                                     [](const Kept& kept, uint64_t k) { return kept.key < k; });
    return it != m_kept.end() && it->key == key ? it : m_kept.end();
}

// Fills what all rows have in common, stamped with the time of day. It does not take m_mutex, so
// it can be called with or without the lock.
PageLogEntry CWinCCAckKeeper::Row(PageStep step, const WinCCAckRequest& request,
                                  const std::string& project) {
    PageLogEntry row;
    row.at = m_clock.NowMs();
    row.step = step;
    row.project = project;
    row.messageNumber = request.number;
    row.callId = request.callId;
    row.recipient = request.recipient;
    return row;
}

size_t CWinCCAckKeeper::KeptCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_kept.size();
}

namespace {

// This text is also the mark by which Write recognises the line, so each line about a failing
// store has to begin with it.
constexpr std::string_view kStoreFailed =
    "Morlec: Quittierungen werden nur im Arbeitsspeicher vorgemerkt, der Speicher der "
    "Station versagt: ";

}  // namespace

std::string CWinCCAckKeeper::StoreFailureLine(const StoreResult& result) {
    // The first failure sets the flag and gets the line, and every later one gets an empty string,
    // so a store that keeps failing does not flood the diagnostics.
    if (m_bStoreFailureSaid.exchange(true)) return {};
    return std::string(kStoreFailed) + result.text + "\n";
}

void CWinCCAckKeeper::Write(const std::string& line) {
    // Lets callers pass on the result of StoreFailureLine without checking whether it is empty.
    if (line.empty()) return;
    // The store's failure is said whatever the diagnostics switch says: a restart would lose
    // what is kept now.
    if (line.compare(0, kStoreFailed.size(), kStoreFailed) == 0) {
        m_diagnostics.WriteAlways(line);
    } else {
        m_diagnostics.WriteDiagnostics(line);
    }
}
