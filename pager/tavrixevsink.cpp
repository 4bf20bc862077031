#include "pager/tavrixevsink.h"

#include <utility>

#include "lib/utils/utils.h"
#include "pager/servername.h"
#include "pager/testcallid.h"
#include "platform/tavrix/language.h"
#include "platform/tavrix/tavrix.h"
#include "platform/trace/devtrace.h"
#include "store/pagelog.h"

namespace {

// Finds the connection point of the event interface at the server object.
HRESULT FindEventPoint(IUnknown* tavrix, ComPtr<IConnectionPoint>& point) {
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = tavrix->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid());
    if (FAILED(hr)) return hr;
    if (!container) return E_NOINTERFACE;
    hr = container->FindConnectionPoint(DIID_ITavrixEvents, point.Receive());
    if (FAILED(hr)) return hr;
    return point ? S_OK : E_NOINTERFACE;
}

}  // namespace

ComPtr<CTavrixEvSink> CTavrixEvSink::Create() {
    return ComPtr<CTavrixEvSink>::Attach(new CTavrixEvSink);
}

bool CTavrixEvSink::Init(const PagerLinks* links) {
    DevTrace("CTavrixEvSink::Init\n");
    CStopGate::Pass pass(m_gate);
    if (!pass) {
        DevTrace("AfxConnectionAdvise failed !\n");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pLinks = links;
    }
    ComPtr<IUnknown> tavrix = links ? links->tavrix.Get() : ComPtr<IUnknown>();
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    bool subscribed = false;
    if (tavrix && SUCCEEDED(FindEventPoint(tavrix.Get(), point))) {
        subscribed = SUCCEEDED(point->Advise(static_cast<IDispatchSink*>(this), &cookie));
    }
    if (!subscribed) {
        DevTrace("AfxConnectionAdvise failed !\n");
        return false;
    }
    // The connection point of this platform keeps no reference on the sink, so the
    // station's reference stays the only one and ends the sink.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dwCookie = cookie;
    return true;
}

void CTavrixEvSink::Stop() {
    m_gate.Stop();
}

void CTavrixEvSink::Join() {
    m_gate.Join();
}

void CTavrixEvSink::Exit() {
    DevTrace("CTavrixEvSink::Exit\n");
    // An event already running may still use the links; they may go away as soon as Exit
    // returns, so it is waited for, unless Exit runs within it.
    Stop();
    Join();
    const PagerLinks* links = nullptr;
    DWORD cookie = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        links = m_pLinks;
        m_pLinks = nullptr;
        cookie = m_dwCookie;
    }
    if (!links) return;
    ComPtr<IUnknown> tavrix = links->tavrix.Get();
    if (!tavrix || cookie == 0) return;

    ComPtr<IConnectionPoint> point;
    bool unsubscribed = false;
    if (SUCCEEDED(FindEventPoint(tavrix.Get(), point))) {
        unsubscribed = SUCCEEDED(point->Unadvise(cookie));
    }
    if (!unsubscribed) {
        DevTrace("AfxConnectionUnadvise failed !\n");
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dwCookie = 0;
}

bool CTavrixEvSink::IsSubscribed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dwCookie != 0;
}

int32_t CTavrixEvSink::HandleEvent(const std::string& text) {
    std::string clientCallId;
    std::string recipient;
    if (!TavrixMatchCallSigned(text, &clientCallId, &recipient)) return 0;

    // The pass is held while the links are used, so that Exit waits for this event.
    CStopGate::Pass pass(m_gate);
    if (!pass) return 0;
    const PagerLinks* links = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        links = m_pLinks;
    }
    if (!links) return 0;
    HandleSigned(*links, clientCallId, recipient);
    return 0;
}

void CTavrixEvSink::HandleSigned(const PagerLinks& links, const std::string& clientCallId,
                                 const std::string& recipient) {
    const auto snapshot = links.settings.Get();
    const PagerSnapshot& settings = *snapshot;
    // Every CallSigned is on record, with what the sink made of it when it does not hand it
    // on; what becomes of one handed on the acknowledgement keeper records.
    PageLogEntry row;
    row.step = PageStep::kCallSigned;
    row.project = settings.m_strProject;
    row.recipient = recipient;
    row.callId = clientCallId;
    auto record = [&links, &row](std::string detail) {
        row.detail = std::move(detail);
        links.recorder.Record(std::move(row));
    };
    // A test page's call id names no message: its CallSigned is the test's acknowledgement,
    // recorded whatever the feedback to WinCC is set to, and goes no further.
    if (PagerIsTestCallId(settings.m_strServerName, clientCallId)) {
        row.test = true;
        if (links.diagnostics.IsDiagnosticsOn()) {
            links.diagnostics.WriteDiagnostics("Morlec: Test page signed by " + recipient +
                                               "\r\n\t" + clientCallId + "\n");
        }
        return record("test page acknowledged");
    }
    if (!settings.m_bSignTavrixToCC) return record("feedback to WinCC off");
    if (!settings.m_bProjectOwned) return record("project run by another instance");
    // Between the start of a connection and the reading of the state that follows it the
    // state is not known: the acknowledgement waits for it instead of being lost.
    const bool stateUnknown = settings.m_nState == kRedundancyNotRead;
    if (!stateUnknown && !IsActiveStation(settings.m_nState)) {
        return record(UtilsFormatText("station not active (redundancy state %d)",
                                      static_cast<int>(settings.m_nState)));
    }
    // A call of another station (another server name, or no form of ours at all) is its
    // business: the partner of a pair that shares one Tavrix hears every acknowledgement of
    // the other, so these go to the page log only, not to the diagnostics.
    std::string serverId = settings.m_strServerName + ":";
    if (clientCallId.compare(0, serverId.size(), serverId) != 0)
        return record("call of another station");
    // Tavrix echoes the id it was given, so only the form send2 writes names a message; any
    // other number text (hexadecimal, signs, blanks, trailing characters) acknowledges nothing
    // and is said, as it looks like a call of this station.
    int32_t number = 0;
    if (!PagerCallIdNumber(clientCallId.substr(serverId.size()), &number)) {
        if (links.diagnostics.IsDiagnosticsOn()) {
            links.diagnostics.WriteDiagnostics(
                "Morlec: Sign ID ignored, not a call id of this station\r\n\t" + clientCallId +
                "\n");
        }
        return record("Sign ID ignored, not a call id of this station");
    }
    if (links.diagnostics.IsDiagnosticsOn()) {
        links.diagnostics.WriteDiagnostics(
            UtilsFormatText("Morlec: Sign ID=%ld\n", static_cast<long>(number)));
    }
    row.messageNumber = number;
    if (stateUnknown) {
        record("waits for the redundancy state");
        links.ackKeeper.AcknowledgeSignedOnceActive({number, clientCallId, recipient});
    } else {
        record("");
        links.ackKeeper.AcknowledgeSigned({number, clientCallId, recipient});
    }
}

HRESULT CTavrixEvSink::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == DIID_ITavrixEvents) {
        *object = static_cast<IDispatchSink*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CTavrixEvSink::AddRef() {
    return AddRefImpl();
}

ULONG CTavrixEvSink::Release() {
    ULONG remaining = 0;
    if (ReleaseImpl(&remaining)) delete this;
    return remaining;
}

HRESULT CTavrixEvSink::Invoke(DISPID dispid, const std::string& argument, int32_t* result) {
    if (dispid != kTavrixDispIdHandleEvent) return DISP_E_MEMBERNOTFOUND;
    int32_t value = HandleEvent(argument);
    if (result) *result = value;
    return S_OK;
}
