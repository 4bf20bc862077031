/*
 * Turns a line segment into one journal entry: it strips the line end, derives the priority,
 * converts the text to UTF-8 and hands both to a replaceable send function. Threads share the
 * failure flag, which is atomic so that an outage is reported once.
 */
#include "tools/vesk/journaloutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

// The entries carry the line, not the place in vesk's code that sent it.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

#include "platform/text/latin1.h"
#include "tools/vesk/linepriority.h"

// The socket is looked up at each send, so a journal that appears later is used without a restart.
CJournalOutput::Send CJournalOutput::JournalAt(std::string socketPath) {
    return [socketPath = std::move(socketPath)](const std::string& text, int priority) {
        std::error_code error;
        if (!std::filesystem::is_socket(socketPath, error)) return -ENOENT;
        return sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%i", priority,
                               "SYSLOG_IDENTIFIER=%s", CJournalOutput::kIdentifier, nullptr);
    };
}

CJournalOutput::CJournalOutput() : m_send(JournalAt(kJournalSocket)) {}

CJournalOutput::CJournalOutput(Send send) : m_send(std::move(send)) {}

void CJournalOutput::Write(const std::string& segment, bool /*newLine*/) {
    std::string line = segment;
    // Removes one line end at most: "abc\r\n" becomes "abc".
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The text ends at a zero byte, which a journal message cannot carry.
    line = line.substr(0, line.find('\0'));
    const VeskPrioritisedLine entry = VeskLinePriority(line);
    const int result = m_send(TextLatin1ToUtf8(entry.text), entry.priority);
    // exchange returns the previous value, so of several threads that fail together just one
    // prints the message.
    if (result >= 0) {
        m_failing.store(false);
    } else if (!m_failing.exchange(true)) {
        std::fprintf(stderr, "vesk: the journal does not take the lines: %s\n",
                     std::strerror(-result));
    }
}
