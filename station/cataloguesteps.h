#pragma once

// The catalogue steps of the window: the import (button 1031), the preselection (1019) and the
// assignment (1020), each with the link's catalogue and the catalogue file. The station
// settles the partner mirroring before each step, so no pass swaps over what a step changes.
//
// Thread: the window thread only; no lock. The catalogue serialises itself for the alarm
// handlers, which read it on the client's callback thread.

#include "station/pagerstatus.h"
#include "station/settingspage.h"
#include "station/stationview.h"
#include "station/tavrixkeeping.h"
#include "wincc/wincccatalogue.h"
#include "wincc/winccconnection.h"
#include "wincc/winccif.h"

class CCatalogueSteps {
public:
    struct Links {
        IStationView& view;
        // The import from WinCC and the catalogue file.
        CWinCCInterface& link;
        CWinCCConnection& connection;
        CWinCCCatalogue& catalogue;
        // The project, the import's blocks, and the preselection's filters.
        CSettingsPage& settings;
        CPagerStatus& status;
        // The recipients the assignment offers.
        CTavrixKeeping& keeping;
        // The files of the catalogues.
        IFsBackend& files;
    };
    // Every part must outlive the steps.
    explicit CCatalogueSteps(const Links& links) : m_links(links) {}

    CCatalogueSteps(const CCatalogueSteps&) = delete;
    CCatalogueSteps& operator=(const CCatalogueSteps&) = delete;

    // Stores the import's blocks, then imports with its message boxes.
    void OnImport();
    // Opens the preselection over copies of the catalogue; an empty catalogue is imported
    // first. OK hands the records back and saves the file.
    void OnPreselect();
    // Reads the recipients again, then opens the assignment; OK hands the records back and
    // saves the file.
    void OnAssign();

private:
    // The import with its message boxes; false when WinCC could not be read or its catalogue
    // is too large to be stored.
    bool RunImport();
    // Saves the catalogue file; a catalogue too large to be read back is not written, and a
    // message box says so, followed by what stays (after). False then.
    bool SaveCatalogue(const std::string& project, const char* after);

    Links m_links;
};
