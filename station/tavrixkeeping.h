#pragma once

// Tavrix keeping: the kept Tavrix object, the event sink subscribed at it and the recipient
// list in combo 1027. The opening makes the object, reads the list and subscribes the sink;
// a station that found no server or no subscription waits for them tick by tick before it
// connects to WinCC; the renewal makes object and sink again when their server went away.
// The kept object and the sink slot are the station's parts, handed in; this class makes and
// replaces what they hold.
//
// Thread: the window thread only; no lock of its own. The kept object serialises itself for
// the sink's threads, which read it.

#include "pager/outbox.h"
#include "pager/pagerlinks.h"
#include "pager/tavrixevsink.h"
#include "pager/tavrixrenewal.h"
#include "platform/com/com.h"
#include "station/pagerstatus.h"
#include "station/settingspage.h"
#include "station/stationview.h"

class CTavrixKeeping {
public:
    struct Links {
        IStationView& view;
        // What the pager's parts are wired to; its kept object is the one kept here.
        const PagerLinks& pager;
        // The station's sink slot: empty until a sink subscribed.
        ComPtr<CTavrixEvSink>& sink;
        CPagerOutbox& outbox;
        CPagerStatus& status;
        // "DefaultTarget" and "ExitTavrixOnClose".
        const CSettingsPage& settings;
    };
    // Every part must outlive the keeping; nothing is made yet.
    explicit CTavrixKeeping(const Links& links) : m_links(links), m_Renewal(links.pager) {}

    CTavrixKeeping(const CTavrixKeeping&) = delete;
    CTavrixKeeping& operator=(const CTavrixKeeping&) = delete;

    // The kept object; empty while none exists.
    ComPtr<IUnknown> Tavrix() const { return m_links.pager.tavrix.Get(); }
    // The recipients as the server listed them, and combo 1027's items in the order shown.
    const CStringArray& Targets() const { return m_arrTargets; }
    const CStringArray& TargetItems() const { return m_arrTargetItems; }

    // Makes the kept object and reads the recipient list; true when the object exists.
    bool KeepTavrix();
    // The opening's subscription: without a kept object or a subscribed sink no
    // acknowledgement would come back, so the station waits for them (IsWaiting) and
    // connects to WinCC only once they exist.
    void SubscribeAtOpening();
    bool IsWaiting() const { return m_bWaiting; }
    // A tick while waiting: makes the kept object, the recipient list and the sink; true when
    // they exist now and the supervision may connect.
    bool WaitForTavrix();
    // A tick: makes object and sink again when their server went away; the outbox is told
    // whenever the server answers, so a command waiting for its retry need not wait out the
    // back-off.
    void SuperviseRenewal();
    // Reads the recipient list again and shows it (the assignment's start).
    void ReadTargets();
    // Fills combo 1027 from the list and shows "DefaultTarget" in its edit.
    void RefillTargets();

    // Sends "[exit()]" through the kept object; every COM error is dropped.
    void SendTavrixExit();
    // The end's last Tavrix step, once sink and outbox have stopped: "[exit()]" when
    // "ExitTavrixOnClose" says so, then the kept object is dropped, then the sink. The sink
    // goes only after the object: when the server went away the sink cannot unsubscribe,
    // and releasing the object is what ends its subscription then.
    void ReleaseTavrix();

private:
    // Subscribes a new sink at the kept object; true when it subscribed.
    bool SubscribeSink();

    Links m_links;
    CTavrixRenewal m_Renewal;
    CStringArray m_arrTargets;
    CStringArray m_arrTargetItems;
    bool m_bWaiting = false;
};
