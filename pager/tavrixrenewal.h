#pragma once

// The kept Tavrix object and the event sink subscribed at it live as long as the server
// process that served them. When that process ends (a restart, a crash) or an answer leaves
// the object broken, no acknowledgement comes back and the recipient list cannot be read
// until both are made again. The supervision tick asks this class to do that.

#include "lib/utils/utils.h"
#include "pager/pagerlinks.h"
#include "pager/tavrixevsink.h"
#include "platform/com/com.h"

// Whether the kept object can no longer serve: it is absent, or it shows that it lost its
// server (its connection point is no longer found). Asks the object only, not the server.
bool PagerKeptObjectLost(IUnknown* tavrix);

// Creates an object to keep (created, put into the running state); empty with the HRESULT
// in *error when there is no server. Throws nothing.
ComPtr<IUnknown> PagerCreateKeptObject(HRESULT* error);

// Creates the kept object of the links and reads the recipient list through it. When the
// answer left the object broken, the object is created once more, so that the sink can
// subscribe at a working one; the list then stays as it was. False when no object could be
// created (the kept object is then empty), with the HRESULT in *error.
bool PagerKeepObject(const PagerLinks& links, CStringArray& targets, HRESULT* error);

class CTavrixRenewal {
public:
    explicit CTavrixRenewal(const PagerLinks& links) : m_links(links) {}

    // Whether the kept object or the sink's subscription has to be made again.
    bool NeedsRenewal(const ComPtr<CTavrixEvSink>& sink) const;

    // One supervision step: when NeedsRenewal, the old sink unsubscribes, a new kept object
    // is created, the recipient list is read again and a new sink subscribes. Writes one
    // diagnostics line when it renewed, and one when an attempt failed after the last
    // success (later failures are tried again at every tick without a line). True when it
    // renewed, so the caller shows the new list.
    bool Supervise(ComPtr<CTavrixEvSink>& sink, CStringArray& targets);
    // The first attempt failed already where it was made (the station's opening, which
    // says so in its status): the failures that follow write no line until one succeeds.
    void StartFailing() { m_bFailing = true; }

private:
    PagerLinks m_links;
    bool m_bFailing = false;  // the last attempt failed and its line was written
};
