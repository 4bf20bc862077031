/*
 * Holds the state of a main window in maps keyed by control id, so that a station can run without
 * a real one. Calls from the station change that state and in many cases add a log line, while
 * Type, Tick and Select change it silently, as the operator would. One mutex guards the state,
 * since calls may come from other threads; scripted dialogs and posted calls run outside the lock
 * because they may call back into the view.
 */
#include "tests/unit/station/fakeview.h"

#include <utility>

namespace {

// Gives eleven items in which the index equals the number shown: index 0 is the given text and
// index 3 is "3".
std::vector<std::string> Numbered(const char* first) {
    std::vector<std::string> items{first};
    for (int n = 1; n <= 10; ++n) items.push_back(std::to_string(n));
    return items;
}

// Combo boxes whose edit shows the selected item's text and can be typed into.
bool IsEditableCombo(int id) {
    // For these two ids Select() also copies the item's text and Type() clears the selection; the
    // other combo boxes keep both apart.
    return id == kIdcDefaultTarget || id == kIdcTextBlock;
}

}  // namespace

FakeView::FakeView() {
    // The items and the disabled buttons of the template.
    m_items[kIdcHandleGoing] = {"nein", "als Meldung", "als Gehend Ereignis"};
    m_items[kIdcHandleSigning] = {"nein", "als Meldung", "als Quittung", "als Abbruch"};
    m_items[kIdcOnCloseAction] = {"Fenster verstecken", "Fenster minimieren", "Programm beenden"};
    m_items[kIdcTextBlock] = Numbered("<automatisch>");
    m_items[kIdcTargetBlock] = Numbered("<keiner>");
    // Starts without items, so no index is valid here until SetItems() fills the list.
    m_items[kIdcDefaultTarget] = {};
    // Enabled() answers true for an id without an entry, so just the buttons that start disabled
    // need one.
    m_enabled[kIdcPreselect] = false;
    m_enabled[kIdcImport] = false;
}

// Takes no lock itself: callers must already hold m_mutex, and locking it again on the same thread
// is not allowed for a std::mutex.
void FakeView::Record(const std::string& entry) {
    m_log.push_back(entry);
}

void FakeView::SetText(int id, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_texts[id] = text;
    Record("SetText " + std::to_string(id) + " " + text);
}

std::string FakeView::GetText(int id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_texts.find(id);
    return it == m_texts.end() ? std::string() : it->second;
}

void FakeView::SetCheck(int id, bool checked) {
    std::lock_guard lock(m_mutex);
    m_checks[id] = checked;
    Record("SetCheck " + std::to_string(id) + " " + (checked ? "1" : "0"));
}

bool FakeView::GetCheck(int id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_checks.find(id);
    return it != m_checks.end() && it->second;
}

void FakeView::SetSelection(int id, int index) {
    std::lock_guard lock(m_mutex);
    // An id without items gets an empty list here, which makes any index invalid.
    const std::vector<std::string>& items = m_items[id];
    const bool valid = index >= 0 && index < static_cast<int>(items.size());
    // An index out of range, such as 3 with three items, clears the selection to -1 and leaves the
    // text as it was.
    m_selections[id] = valid ? index : -1;
    if (valid) m_texts[id] = items[static_cast<size_t>(index)];
    // Logs the index that was asked for, even where -1 was stored instead.
    Record("SetSelection " + std::to_string(id) + " " + std::to_string(index));
}

int FakeView::GetSelection(int id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_selections.find(id);
    return it == m_selections.end() ? -1 : it->second;
}

void FakeView::EnableControl(int id, bool enabled) {
    std::lock_guard lock(m_mutex);
    m_enabled[id] = enabled;
    Record("Enable " + std::to_string(id) + " " + (enabled ? "1" : "0"));
}

void FakeView::SetItems(int id, const std::vector<std::string>& items) {
    std::lock_guard lock(m_mutex);
    m_items[id] = items;
    // The old index means nothing in the new list, so the selection is dropped; the text of the
    // control stays.
    m_selections[id] = -1;
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : "|") + item;
    Record("SetItems " + std::to_string(id) + " " + joined);
}

void FakeView::ShowLamp(int bitmap) {
    std::lock_guard lock(m_mutex);
    m_lamp = bitmap;
    Record("ShowLamp " + std::to_string(bitmap));
}

void FakeView::SetCaption(const std::string& caption) {
    std::lock_guard lock(m_mutex);
    m_caption = caption;
    Record("SetCaption " + caption);
}

void FakeView::SetListNote(int id, const std::string& note) {
    std::lock_guard lock(m_mutex);
    m_listNotes[id] = note;
}

void FakeView::ShowTrayState(int bitmap, const std::string& tip) {
    // Kept apart from the log: the tray repeats the lamp and the caption.
    std::lock_guard lock(m_mutex);
    m_trayBitmap = bitmap;
    m_trayTip = tip;
}

void FakeView::ShowMessageBox(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_messageBoxes.push_back(text);
    Record("MessageBox " + text);
}

std::optional<std::string> FakeView::ChooseProjectFile(const std::string& filter,
                                                       const std::string& defaultExtension) {
    std::lock_guard lock(m_mutex);
    Record("ChooseProjectFile " + filter + " " + defaultExtension);
    // Without a file set by the test this is empty, as after a cancelled dialog. The answer is not
    // used up and serves later calls too.
    return chosenFile;
}

bool FakeView::RunPreselection(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                               IPreselectFilterStore& filters) {
    {
        // The lock ends with this block, because the script below may use the view's own methods
        // and would otherwise deadlock.
        std::lock_guard lock(m_mutex);
        Record("RunPreselection");
    }
    preselectionFilters = &filters;
    // With no script set, the dialog counts as cancelled. The filter pointer is reset afterwards,
    // as the store is lent for the length of this call.
    const bool accepted = preselection ? preselection(classes, alarms) : false;
    preselectionFilters = nullptr;
    return accepted;
}

bool FakeView::RunAssignment(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                             const std::vector<std::string>& targets) {
    {
        std::lock_guard lock(m_mutex);
        Record("RunAssignment");
    }
    return assignment ? assignment(classes, alarms, targets) : false;
}

void FakeView::SetWaitCursor(bool on) {
    std::lock_guard lock(m_mutex);
    // Counts nesting, so matching on and off calls bring it back to 0; any other value at the end
    // shows an unbalanced pair.
    m_waitDepth += on ? 1 : -1;
    Record(std::string("WaitCursor ") + (on ? "1" : "0"));
}

void FakeView::Post(std::function<void()> call) {
    std::lock_guard lock(m_mutex);
    // Stored and not run, so a test can look at the state before the call takes effect.
    m_posted.push_back(std::move(call));
    Record("Post");
}

void FakeView::StartTimer(uint32_t milliseconds) {
    std::lock_guard lock(m_mutex);
    m_timers.push_back(milliseconds);
    Record("StartTimer " + std::to_string(milliseconds));
}

void FakeView::HideWindow() {
    std::lock_guard lock(m_mutex);
    // Window actions have a list of their own beside the log, which TakeLog() does not empty, so
    // they can be compared without the other calls in between.
    m_windowActions.push_back("hide");
    Record("Hide");
}

void FakeView::MinimizeWindow() {
    std::lock_guard lock(m_mutex);
    m_windowActions.push_back("minimise");
    Record("Minimise");
}

void FakeView::EndProgram() {
    std::lock_guard lock(m_mutex);
    m_windowActions.push_back("end");
    Record("End");
}

bool FakeView::Enabled(int id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_enabled.find(id);
    return it == m_enabled.end() || it->second;
}

std::vector<std::string> FakeView::Items(int id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_items.find(id);
    return it == m_items.end() ? std::vector<std::string>() : it->second;
}

int FakeView::TrayBitmap() const {
    std::lock_guard lock(m_mutex);
    return m_trayBitmap;
}

std::string FakeView::ListNote(int id) const {
    std::lock_guard lock(m_mutex);
    auto it = m_listNotes.find(id);
    return it == m_listNotes.end() ? std::string() : it->second;
}

std::string FakeView::TrayTip() const {
    std::lock_guard lock(m_mutex);
    return m_trayTip;
}

void FakeView::MarkUnstored(const std::vector<int>& ids, const std::string& reason) {
    std::lock_guard lock(m_mutex);
    // Replaces the earlier marks instead of adding to them, so an empty list clears them all.
    m_unstored = ids;
    m_unstoredReason = reason;
}

std::vector<int> FakeView::Unstored() const {
    std::lock_guard lock(m_mutex);
    return m_unstored;
}

std::string FakeView::UnstoredReason() const {
    std::lock_guard lock(m_mutex);
    return m_unstoredReason;
}

int FakeView::Lamp() const {
    std::lock_guard lock(m_mutex);
    return m_lamp;
}

std::string FakeView::Caption() const {
    std::lock_guard lock(m_mutex);
    return m_caption;
}

std::vector<std::string> FakeView::MessageBoxes() const {
    std::lock_guard lock(m_mutex);
    return m_messageBoxes;
}

std::vector<uint32_t> FakeView::Timers() const {
    std::lock_guard lock(m_mutex);
    return m_timers;
}

int FakeView::WaitDepth() const {
    std::lock_guard lock(m_mutex);
    return m_waitDepth;
}

std::vector<std::string> FakeView::WindowActions() const {
    std::lock_guard lock(m_mutex);
    return m_windowActions;
}

std::vector<std::string> FakeView::Log() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::vector<std::string> FakeView::TakeLog() {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> log;
    // Takes the lines and empties the log under one lock, so a line recorded meanwhile by another
    // thread is neither lost nor returned twice.
    log.swap(m_log);
    return log;
}

size_t FakeView::PostedCount() const {
    std::lock_guard lock(m_mutex);
    return m_posted.size();
}

void FakeView::RunPosted() {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(m_mutex);
        // Moved out first so that the calls run unlocked. One that posts again does not deadlock,
        // and its new call waits for the next RunPosted().
        calls.swap(m_posted);
    }
    for (auto& call : calls) call();
}

void FakeView::Type(int id, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_texts[id] = text;
    // Typing into an editable combo box leaves no item selected.
    if (IsEditableCombo(id)) m_selections[id] = -1;
}

void FakeView::Tick(int id, bool checked) {
    std::lock_guard lock(m_mutex);
    m_checks[id] = checked;
}

void FakeView::Select(int id, int index) {
    std::lock_guard lock(m_mutex);
    const std::vector<std::string>& items = m_items[id];
    const bool valid = index >= 0 && index < static_cast<int>(items.size());
    m_selections[id] = valid ? index : -1;
    // Unlike SetSelection(), this leaves the stored text of a plain combo box unchanged.
    if (valid && IsEditableCombo(id)) m_texts[id] = items[static_cast<size_t>(index)];
}
