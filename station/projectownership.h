#pragma once

// One instance per project: the station takes its project's endpoint whenever the caption
// changes, forwards nothing while another instance runs the project, and tries again at every
// supervision tick until that instance has ended. A change of ownership is published to the
// alarm path and shown in the status line and the diagnostics.
//
// Thread: the window thread only; no lock. The claim is the application's, set before the
// opening.

#include <functional>
#include <string>

#include "pager/pagerlinks.h"
#include "station/diagnosticslines.h"
#include "station/pagerstatus.h"
#include "station/projectclaim.h"
#include "station/supervision.h"
#include "wincc/winccconnection.h"

class CProjectOwnership {
public:
    struct Links {
        CDiagnosticsLines& diagnostics;
        CPagerStatus& status;
        // Whether it connected, the state read, and how the state is shown.
        CSupervision& supervision;
        CWinCCConnection& connection;
        // Whether Tavrix was reached decides the status text once the project is ours.
        const CKeptTavrix& tavrix;
        std::function<void()> publish;
    };
    // Every part must outlive the ownership. Until a claim is set, every project is ours.
    explicit CProjectOwnership(Links links) : m_links(std::move(links)) {}

    CProjectOwnership(const CProjectOwnership&) = delete;
    CProjectOwnership& operator=(const CProjectOwnership&) = delete;

    // The claim on the project's endpoint, set before the opening and outliving the station.
    // Without one, every project is this instance's.
    void SetClaim(IProjectClaim* claim) { m_pClaim = claim; }
    // False while another instance runs the project: nothing is forwarded then.
    bool OwnsProject() const { return m_bOwned; }

    // Takes the endpoint of the caption's project.
    void ClaimProject(const std::string& caption);
    // A tick: while another instance runs the project, tries again, and the status line says
    // so.
    void SuperviseClaim();

private:
    void Claim();
    void ShowProjectServedElsewhere();
    // The status line and lamp as the supervision shows them, once the project is ours again.
    void ShowOwnStatus();

    Links m_links;
    IProjectClaim* m_pClaim = nullptr;
    // The caption of the project applied last, and whether this instance owns its endpoint.
    std::string m_strCaption;
    bool m_bOwned = true;
};
