#pragma once

// Forwards vesk's lines to the systemd journal, one entry a line segment, under the
// identifier "morlec" with the priority the line makes evident (linepriority.h). A segment
// that continues a line ("\r\n\t", or a piece of an overlong line) becomes an entry of its
// own. Lines arrive from several connections at once; the journal takes them from any
// thread.

#include <atomic>
#include <functional>
#include <string>

class CJournalOutput {
public:
    // Sends one entry: its UTF-8 text and priority; 0, or a negative errno as sd_journal_send
    // answers.
    using Send = std::function<int(const std::string& text, int priority)>;

    static constexpr const char* kIdentifier = "morlec";
    // Where journald takes the entries of this system.
    static constexpr const char* kJournalSocket = "/run/systemd/journal/socket";

    // By default the entries go to the journal of this system.
    CJournalOutput();
    explicit CJournalOutput(Send send);

    // Sends through sd_journal_send while socketPath is a socket, and answers -ENOENT when it
    // is not: the library drops an entry silently where no journald runs, so without this
    // look a journal that takes nothing would never be reported.
    static Send JournalAt(std::string socketPath);

    // One segment of Latin-1 bytes, its line end included; newLine as the line builder says.
    void Write(const std::string& segment, bool newLine);

private:
    Send m_send;
    // A journal that does not take entries is reported once on standard error, and again
    // only after it has taken one.
    std::atomic<bool> m_failing{false};
};
