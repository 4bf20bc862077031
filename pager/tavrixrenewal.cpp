#include "pager/tavrixrenewal.h"

#include <exception>
#include <utility>

#include "pager/targetlist.h"
#include "platform/tavrix/tavrix.h"

bool PagerKeptObjectLost(IUnknown* tavrix) {
    if (!tavrix) return true;
    ComPtr<IConnectionPointContainer> container;
    if (FAILED(tavrix->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid())) ||
        !container) {
        return true;
    }
    ComPtr<IConnectionPoint> point;
    return FAILED(container->FindConnectionPoint(DIID_ITavrixEvents, point.Receive())) || !point;
}

ComPtr<IUnknown> PagerCreateKeptObject(HRESULT* error) {
    ComPtr<IUnknown> tavrix;
    HRESULT hr = E_FAIL;
    try {
        hr =
            CoCreateInstance(CLSID_Tavrix, nullptr, CLSCTX_ALL, IID_IUnknown, tavrix.ReceiveVoid());
        if (SUCCEEDED(hr) && !tavrix) hr = E_POINTER;
        if (SUCCEEDED(hr)) hr = OleRun(tavrix.Get());
    } catch (const std::exception&) {
        hr = E_FAIL;
    }
    if (FAILED(hr)) tavrix.Reset();
    if (error) *error = hr;
    return tavrix;
}

bool PagerKeepObject(const PagerLinks& links, CStringArray& targets, HRESULT* error) {
    links.tavrix.Set(PagerCreateKeptObject(error));
    if (!links.tavrix.Get()) return false;
    UpdateTargetList(links, targets);
    // A recipient table too big or broken for the connection leaves the object unusable;
    // the sink needs a working one.
    if (PagerKeptObjectLost(links.tavrix.Get().Get())) {
        links.tavrix.Set(PagerCreateKeptObject(error));
        if (!links.tavrix.Get()) return false;
    }
    return true;
}

bool CTavrixRenewal::NeedsRenewal(const ComPtr<CTavrixEvSink>& sink) const {
    if (!sink || !sink->IsSubscribed()) return true;
    return PagerKeptObjectLost(m_links.tavrix.Get().Get());
}

bool CTavrixRenewal::Supervise(ComPtr<CTavrixEvSink>& sink, CStringArray& targets) {
    if (!NeedsRenewal(sink)) return false;

    // The old sink is released only after the old object: an object whose server went
    // away may still end a subscription that the sink could not unsubscribe itself.
    ComPtr<CTavrixEvSink> oldSink = std::move(sink);
    if (oldSink) oldSink->Exit();

    HRESULT error = S_OK;
    bool renewed = PagerKeepObject(m_links, targets, &error);
    if (renewed) {
        sink = CTavrixEvSink::Create();
        renewed = sink->Init(&m_links);
        if (!renewed) {
            sink->Exit();
            error = CONNECT_E_CANNOTCONNECT;
        }
    }
    if (!renewed) {
        // Without a subscription the object is of no use; the next tick starts afresh.
        m_links.tavrix.Set({});
        oldSink.Reset();
        sink.Reset();
        if (!m_bFailing) {
            m_links.diagnostics.WriteDiagnostics(
                "Morlec: Tavrix-Verbindung verloren, Neuaufbau fehlgeschlagen: " +
                ComErrorText(error) + "\n");
        }
        m_bFailing = true;
        return false;
    }
    oldSink.Reset();
    m_bFailing = false;
    m_links.diagnostics.WriteDiagnostics(
        "Morlec: Tavrix-Verbindung neu aufgebaut, Ereignisse abonniert, Empf\xE4ngerliste "
        "gelesen\n");
    return true;
}
