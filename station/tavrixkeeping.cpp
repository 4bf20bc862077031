#include "station/tavrixkeeping.h"

#include <exception>
#include <utility>

#include "pager/targetlist.h"
#include "pager/tavrixsend.h"
#include "platform/tavrix/language.h"
#include "station/boxentries.h"
#include "station/stationtexts.h"
#include "station/targetlistnote.h"

bool CTavrixKeeping::KeepTavrix() {
    // A recipient table that breaks the object makes it be created once more, so the sink
    // can subscribe and the supervision starts.
    return PagerKeepObject(m_links.pager, m_arrTargets, nullptr);
}

bool CTavrixKeeping::SubscribeSink() {
    m_links.sink = CTavrixEvSink::Create();
    return m_links.sink->Init(&m_links.pager);
}

void CTavrixKeeping::SubscribeAtOpening() {
    m_bWaiting = !(Tavrix() && SubscribeSink());
    if (m_bWaiting) m_Renewal.StartFailing();
}

bool CTavrixKeeping::WaitForTavrix() {
    if (!m_Renewal.Supervise(m_links.sink, m_arrTargets)) return false;
    m_bWaiting = false;
    RefillTargets();
    // The status the opening would have shown with a server; this tick goes on to connect.
    m_links.status.ShowStatus(UtilsLoadText(kTextNoWinCC));
    return true;
}

void CTavrixKeeping::SuperviseRenewal() {
    // After a restart of the Tavrix server the old subscription is dead: without a new one
    // no acknowledgement would come back.
    if (m_Renewal.Supervise(m_links.sink, m_arrTargets)) {
        RefillTargets();
        m_links.outbox.ServerBack();
    } else if (Tavrix() && !m_Renewal.NeedsRenewal(m_links.sink)) {
        // The server answers: a command waiting for its retry need not wait out the back-off.
        m_links.outbox.ServerBack();
    }
}

void CTavrixKeeping::ReadTargets() {
    UpdateTargetList(m_links.pager, m_arrTargets);
    RefillTargets();
}

void CTavrixKeeping::RefillTargets() {
    m_arrTargetItems = SortComboItems(m_arrTargets);
    m_links.view.SetItems(kIdcDefaultTarget, m_arrTargetItems);
    const ComPtr<IUnknown> tavrix = Tavrix();
    m_links.view.SetListNote(
        kIdcDefaultTarget,
        TargetListNote(tavrix && !PagerKeptObjectLost(tavrix.Get()), m_arrTargetItems.size()));
    m_links.view.SetText(kIdcDefaultTarget, m_links.settings.Settings().m_strDefaultTarget);
}

void CTavrixKeeping::SendTavrixExit() {
    try {
        ComPtr<IUnknown> tavrix = Tavrix();
        PagerCommandResult(tavrix.Get(), kTavrixExit);
    } catch (const std::exception&) {
        // The server may already be gone; the program ends all the same.
    }
}

void CTavrixKeeping::ReleaseTavrix() {
    // The sink, which has exited before, goes only after the kept object: when the server
    // went away the sink could not unsubscribe, and releasing the object is what ends its
    // subscription then.
    ComPtr<CTavrixEvSink> sink = std::move(m_links.sink);
    if (m_links.settings.Settings().m_bExitTavrixOnClose) SendTavrixExit();
    m_links.pager.tavrix.Set({});
    sink.Reset();
}
