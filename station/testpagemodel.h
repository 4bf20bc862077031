#pragma once

// What the test page dialog does: it offers the recipients of the server's list and a text
// naming the station and the time, sends the page when a recipient is chosen and the text is
// not empty, and says in its note why it cannot when the server or its list is not there or
// the station is Standby. Whether a page goes is decided once more when it is sent, by the
// station's state then.
//
// Thread: the window thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pager/testpage.h"
#include "station/testpageview.h"

// What the station tells the dialog when it opens.
struct TestPageStation {
    bool tavrixThere = false;             // the kept server object exists
    std::vector<std::string> recipients;  // the server's list as the station read it
    int32_t state = -1;                   // the redundancy state, a WinCCRedundancyState
};

// Sends one test page to the recipient with the text; the station's door to its sender.
using TestPageSend =
    std::function<TestPageResult(const std::string& recipient, const std::string& text)>;

// The note's texts.
inline constexpr const char* kTestPageNoTavrix =
    "Tavrix ist nicht erreichbar: kein Testruf m\xF6glich.";
inline constexpr const char* kTestPageNoRecipients =
    "Tavrix nennt keine Empf\xE4nger: kein Testruf m\xF6glich.";
inline constexpr const char* kTestPageStandby =
    "Diese Station ist Standby: Rufe sendet die Partnerstation, kein Testruf von hier.";
inline constexpr const char* kTestPageNotActive =
    "Diese Station ist nicht aktiv (Redundanzzustand %d): kein Testruf von hier.";
inline constexpr const char* kTestPageChoose =
    "Empf\xE4nger w\xE4hlen und Text pr\xFC"
    "fen, dann senden.";
inline constexpr const char* kTestPageNoText = "Der Text ist leer: kein Testruf.";
inline constexpr const char* kTestPageOutboxFull =
    "Die Warteschlange der Rufe ist voll: Testruf nicht gesendet.";
inline constexpr const char* kTestPageQueued =
    "Testruf eingereiht. Seine Quittung steht im Rufprotokoll.";
// The text the page is prefilled with: the host's name, then the time.
inline constexpr const char* kTestPageText = "Testruf von Morlec auf %s, %s";

class CTestPageModel {
public:
    // host is the computer's name, time the local time as the operator reads it; the view
    // must outlive the model.
    CTestPageModel(ITestPageView& view, TestPageStation station, const std::string& host,
                   const std::string& time, TestPageSend send);

    // Fills the view, with the note that says why nothing can be sent when that is so.
    void Open();
    void OnRecipientChanged();
    void OnTextChanged();
    // Sends the page to the chosen recipient and says what came of it.
    void OnSend();

    // Whether the station lets a test page go at all (server, list, state).
    bool CanSend() const { return m_strBlocked.empty(); }

private:
    // Why the station lets no page go, empty when it does.
    static std::string Blocked(const TestPageStation& station);
    // The note of a station whose state is known and not active.
    static std::string NotActiveNote(int32_t state);
    void UpdateSend();

    ITestPageView& m_view;
    const TestPageStation m_station;
    const std::string m_strText;
    const TestPageSend m_send;
    const std::string m_strBlocked;
};
