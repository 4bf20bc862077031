// The kept Tavrix object, its event sink and the recipient list in combo 1027.

#include <exception>
#include <utility>

#include "pager/tavrixsend.h"
#include "platform/tavrix/language.h"
#include "station/boxentries.h"
#include "station/morlecstation.h"
#include "station/stationtexts.h"

bool CMorlecStation::KeepTavrix() {
    // A recipient table that breaks the object makes it be created once more, so the sink
    // can subscribe and the supervision starts.
    return PagerKeepObject(m_PagerLinks, m_arrTargets, nullptr);
}

bool CMorlecStation::SubscribeSink() {
    m_pEvSink = CTavrixEvSink::Create();
    return m_pEvSink->Init(&m_PagerLinks);
}

bool CMorlecStation::WaitForTavrix() {
    if (!m_TavrixRenewal.Supervise(m_pEvSink, m_arrTargets)) return false;
    m_bWaitingForTavrix = false;
    RefillTargets();
    // The status the opening would have shown with a server; this tick goes on to connect.
    ShowStatus(UtilsLoadText(kTextNoWinCC));
    return true;
}

void CMorlecStation::RefillTargets() {
    m_arrTargetItems = SortComboItems(m_arrTargets);
    m_view.SetItems(kIdcDefaultTarget, m_arrTargetItems);
    m_view.SetText(kIdcDefaultTarget, m_Settings.m_strDefaultTarget);
}

void CMorlecStation::SendTavrixExit() {
    try {
        ComPtr<IUnknown> tavrix = GetTavrix();
        PagerCommandResult(tavrix.Get(), kTavrixExit);
    } catch (const std::exception&) {
        // The server may already be gone; the program ends all the same.
    }
}

void CMorlecStation::ReleaseTavrix() {
    // The sink, which has exited before, goes only after the kept object: when the server
    // went away the sink could not unsubscribe, and releasing the object is what ends its
    // subscription then.
    ComPtr<CTavrixEvSink> sink = std::move(m_pEvSink);
    if (m_Settings.m_bExitTavrixOnClose) SendTavrixExit();
    m_Tavrix.Set({});
    sink.Reset();
}
