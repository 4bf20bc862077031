/*
 * Predicts which command lines the tavrix journal must hold after a series of message state
 * changes, and compares the prediction with the real journal. Changes pass through Play, which
 * applies the settings, to Send, which files each expected line under its call id and keeps count
 * of open calls. The catalogue behind the prediction also produces the catalogue and project
 * files, so all of them describe the same messages. The journal is split by the same call ids, and
 * the comparison therefore checks the order of lines within a call but not between calls.
 */
#include "tests/e2e/station/roadmodel.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr uint32_t kCome = 1;
constexpr uint32_t kGone = 2;

enum AlarmKind { kKindCome = 0, kKindSigned = 1, kKindGone = 2 };

// Play remembers a state that is neither come, gone nor one of these, but expects no command for
// it.
bool IsSigned(uint32_t state) {
    return state == 3 || state == 16 || state == 17 || state == 18;
}

// The journal line's command of a call about a client call id: what comes after the
// keyword's parenthesis of SignCid, abortcid and GoneCid, or the sixth field of send2.
std::string CallOf(const std::string& command) {
    static const std::string kSend2 = "[send2(";
    if (command.rfind(kSend2, 0) == 0) {
        static const std::string kSource = "\"Morlec\",\"";
        static const std::string kEnd = "\",)]";
        // Searched from the end, because the message text ahead of it could hold the same
        // characters. A command ending in "Morlec",":1001",)] yields :1001.
        const size_t at = command.rfind(kSource);
        if (at == std::string::npos || command.size() < kEnd.size() ||
            command.compare(command.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
            return {};
        }
        const size_t begin = at + kSource.size();
        return command.substr(begin, command.size() - kEnd.size() - begin);
    }
    for (const char* keyword : {"[SignCid(", "[abortcid(", "[GoneCid("}) {
        const std::string key = keyword;
        // The length must exceed keyword plus ending, so an empty id is refused and the
        // subtraction below cannot wrap.
        if (command.rfind(key, 0) == 0 && command.size() > key.size() + 2 &&
            command.compare(command.size() - 2, 2, ")]") == 0) {
            return command.substr(key.size(), command.size() - 2 - key.size());
        }
    }
    return {};
}

}  // namespace

// Priorities are switched off here as in ProjectFile, since the model has no rule for them.
std::vector<std::string> RoadSettings::Lines(const std::string& project) const {
    return {"[Settings]",
            "Project=" + project,
            "SendAllMessages=" + std::to_string(sendAllMessages ? 1 : 0),
            "HandleSigning=" + std::to_string(handleSigning),
            "HandleGoing=" + std::to_string(handleGoing),
            "SignTavrixToCC=" + std::to_string(signTavrixToCC ? 1 : 0),
            "UseMessagePriority=0",
            "TxtComming=" + txtComming,
            "TxtSigned=" + txtSigned,
            "TxtGoing=" + txtGoing,
            "DefaultTarget=" + defaultTarget};
}

RoadModel::RoadModel(RoadSettings settings, std::vector<RoadMessage> catalogue)
    : m_settings(std::move(settings)) {
    // When a number occurs twice, the later entry replaces the earlier one.
    for (RoadMessage& message : catalogue) m_catalogue[message.number] = std::move(message);
}

std::string RoadModel::CatalogueFile() const {
    // Number, selected, recipient, class, text, alternative text, priority.
    std::string bytes;
    // Nothing is escaped, so a tab or line break in a text or recipient would shift the columns.
    // Texts stay in Latin-1 here, while ProjectFile converts them.
    for (const auto& [number, message] : m_catalogue) {
        bytes += std::to_string(number) + '\t' + (message.selected ? "1" : "0") + '\t' +
                 message.target + "\t1\t" + message.text + '\t' + message.sendText + "\t0\r\n";
    }
    return bytes;
}

std::string RoadModel::ProjectFile() const {
    std::string text = "# Drill plant\npriorities off\nclass 1 Alarm\n";
    for (const auto& [number, message] : m_catalogue) {
        text += "message " + std::to_string(number) + " 1 1\n";
        // Cut before the conversion, so that 64 counts characters and no two-byte sequence is
        // split.
        text += "text 1 " + Latin1ToUtf8(message.text.substr(0, 64)) + '\n';
    }
    return text;
}

void RoadModel::Send(const std::string& cliid, const std::string& command) {
    // Stored exactly as a journal line reads, in UTF-8 and accepted, because CompareCalls compares
    // whole strings.
    m_expected[cliid].push_back("ACCEPT " + Latin1ToUtf8(command));
    // Each send2 adds one open send to the call, and any other command closes them all: two sends
    // followed by one GoneCid leave 0.
    if (command.rfind("[send2(", 0) == 0)
        ++m_open[cliid];
    else
        m_open[cliid] = 0;
}

void RoadModel::SendAlarm(const RoadMessage& message, int kind) {
    // Selection holds back only send2; the SignCid, abortcid and GoneCid commands in Play go out
    // for unselected messages too.
    if (!m_settings.sendAllMessages && !message.selected) return;
    const std::string& prefix = kind == kKindCome     ? m_settings.txtComming
                                : kind == kKindSigned ? m_settings.txtSigned
                                                      : m_settings.txtGoing;
    // The alternative text wins over the message text, and the bare number stands in when both are
    // empty, so 1003 without texts is sent as "1003".
    std::string text = !message.sendText.empty() ? message.sendText
                       : !message.text.empty()   ? message.text
                                                 : std::to_string(message.number);
    if (!prefix.empty()) text = prefix + ' ' + text;
    const std::string& target = !message.target.empty() ? message.target : m_settings.defaultTarget;
    // With neither a recipient of its own nor a default one, the message sends nothing and opens
    // no call.
    if (target.empty()) return;
    const std::string cliid = CliId(message.number);
    Send(cliid,
         "[send2(\"" + target + "\",\"" + text + "\",\"\",0,\"Morlec\",\"" + cliid + "\",)]");
}

void RoadModel::Play(const std::vector<RoadChange>& changes) {
    for (const RoadChange& change : changes) {
        const auto found = m_catalogue.find(change.number);
        if (found == m_catalogue.end()) continue;
        // A message seen for the first time starts at state 0, so a first change to 0 has no
        // effect.
        uint32_t& state = m_states[change.number];
        // Only a real change counts: the states 1, 1, 2 give one come and one go.
        if (state == change.state) continue;
        state = change.state;
        const RoadMessage& message = found->second;
        const std::string cliid = CliId(message.number);
        if (change.state == kCome) {
            SendAlarm(message, kKindCome);
        } else if (change.state == kGone) {
            // Value 1 sends a further alarm under the same call id, which leaves the call open;
            // value 2 closes it. With any other value a going message sends nothing.
            if (m_settings.handleGoing == 1) SendAlarm(message, kKindGone);
            if (m_settings.handleGoing == 2) Send(cliid, "[GoneCid(" + cliid + ")]");
        } else if (IsSigned(change.state)) {
            // The three values exclude each other, and any other value leaves a signed message
            // without a command.
            if (m_settings.handleSigning == 1) SendAlarm(message, kKindSigned);
            if (m_settings.handleSigning == 2) Send(cliid, "[SignCid(" + cliid + ")]");
            if (m_settings.handleSigning == 3) Send(cliid, "[abortcid(" + cliid + ")]");
        }
    }
}

size_t RoadModel::ExpectedCount() const {
    size_t count = 0;
    for (const auto& [cliid, lines] : m_expected) count += lines.size();
    return count;
}

std::vector<std::string> RoadModel::OpenCalls() const {
    std::vector<std::string> open;
    for (const auto& [number, message] : m_catalogue) {
        // Looked up with find, since a message that never sent anything has no entry.
        const auto it = m_open.find(CliId(number));
        if (it != m_open.end() && it->second > 0) open.push_back(it->first);
    }
    return open;
}

uint32_t RoadModel::Number(const std::string& cliid) {
    // Takes the digits after the first colon, ":1003" giving 1003. Without a colon find returns
    // npos, which wraps to 0 when 1 is added, so the whole string is read; stoul throws if no
    // number follows.
    return static_cast<uint32_t>(std::stoul(cliid.substr(cliid.find(':') + 1)));
}

JournalByCall SplitJournal(const std::string& journal) {
    JournalByCall split;
    std::istringstream lines(journal);
    // getline also returns a last line without its line break, so a journal still being written
    // can leave a partial line among the others.
    for (std::string line; std::getline(lines, line);) {
        static const std::string kAccept = "ACCEPT ";
        // Reading the recipient list belongs to no message, so the model does not expect it.
        if (line == "ACCEPT [GetValue(Setup.Targets)]") continue;
        const std::string cliid =
            line.rfind(kAccept, 0) == 0 ? CallOf(line.substr(kAccept.size())) : std::string();
        // Rejected lines and accepted ones without a recognisable call id are kept apart and left
        // out of the command count.
        if (cliid.empty()) {
            split.others.push_back(line);
        } else {
            split.calls[cliid].push_back(line);
            ++split.commands;
        }
    }
    return split;
}

// Counts without splitting, which makes it cheap to repeat on a growing journal. Unlike
// SplitJournal's count, this one includes rejected and unrecognised lines.
size_t JournalCommandCount(const std::string& journal) {
    size_t count = 0;
    size_t begin = 0;
    while (begin < journal.size()) {
        size_t end = journal.find('\n', begin);
        if (end == std::string::npos) break;  // A line still being written.
        if (journal.compare(begin, end - begin, "ACCEPT [GetValue(Setup.Targets)]") != 0) ++count;
        begin = end + 1;
    }
    return count;
}

// Returns an empty string when both sides agree. Ids are gathered from both, so a call that nobody
// expected is reported as well as one that is absent.
std::string CompareCalls(const std::map<std::string, std::vector<std::string>>& expected,
                         const std::map<std::string, std::vector<std::string>>& actual,
                         size_t limit) {
    std::ostringstream out;
    size_t shown = 0;
    std::set<std::string> ids;
    for (const auto& entry : expected) ids.insert(entry.first);
    for (const auto& entry : actual) ids.insert(entry.first);
    for (const std::string& id : ids) {
        const auto e = expected.find(id);
        const auto a = actual.find(id);
        // Being const like the map's values, it lets the conditionals below bind references
        // without copying a vector.
        const std::vector<std::string> none;
        const auto& want = e == expected.end() ? none : e->second;
        const auto& got = a == actual.end() ? none : a->second;
        if (want == got) continue;
        // With a limit of 2, the third differing call prints only the closing note; even a limit
        // of 0 gives a non-empty result for a difference.
        if (++shown > limit) {
            out << "... and more\n";
            break;
        }
        out << "call " << id << ": expected " << want.size() << ", journal has " << got.size()
            << '\n';
        // Runs to the longer side, with "-" marking the lines the shorter one lacks.
        for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
            out << "  want " << (i < want.size() ? want[i] : "-") << "\n   got "
                << (i < got.size() ? got[i] : "-") << '\n';
        }
    }
    return out.str();
}

std::string Latin1ToUtf8(const std::string& text) {
    std::string utf8;
    // Must be unsigned: as a negative char, a byte from 0x80 up would pass the ASCII test.
    for (unsigned char c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // The upper two bits go into the first byte and the lower six into the second: 0xFC
            // becomes 0xC3 0xBC. Text that is already UTF-8 would be encoded twice.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}
