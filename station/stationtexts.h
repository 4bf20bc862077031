#pragma once

// The string table entries and the texts the station's jobs share.

// String table entries.
inline constexpr unsigned kTextNoWinCC = 102;
inline constexpr unsigned kTextImportFailed = 104;
inline constexpr unsigned kTextProjectFilter = 107;
inline constexpr unsigned kTextConnectFailed = 108;
inline constexpr unsigned kTextStates = 111;
inline constexpr unsigned kTextValueField = 113;
inline constexpr unsigned kTextNoTavrix = 114;
inline constexpr unsigned kTextNothingImported = 115;

// The status line while another instance runs the project.
inline constexpr char kTextProjectServedElsewhere[] =
    "Projekt l\xE4uft schon in einem anderen Morlec - keine Weiterleitung";
// The template's title of group box 1025, kept while no runtime has told its version.
inline constexpr const char* kCaptionConnection = "Anbindung";
// The status line and the lamp's words while a setting is not stored, followed by the
// refused write's reason in the status line; with several, their number comes first.
inline constexpr const char* kTextNotStored = "Einstellung nicht gespeichert";
inline constexpr const char* kTextNotStoredSeveral = "%zu Einstellungen nicht gespeichert";
// The store cannot be written: the pages wait in memory only.
inline constexpr const char* kTextStoreFailed =
    "Rufspeicher gest\xf6rt - Rufe nur im Arbeitsspeicher";
// No project chosen: every message is unknown to the catalogue.
inline constexpr const char* kTextNoProject = "Kein Projekt gew\xe4hlt - keine Weiterleitung";
// Faults of the page log not yet looked at.
inline constexpr const char* kTextFault = "1 Meldung nicht weitergeleitet - siehe Rufprotokoll";
inline constexpr const char* kTextFaults =
    "%zu Meldungen nicht weitergeleitet - siehe Rufprotokoll";
// The message box of a catalogue whose file would be too large to be read at the next start:
// the number of messages and the limit in words, then what stays.
inline constexpr const char* kTextCatalogueTooLarge =
    "Der Katalog mit %s Meldungen w\xE4re gr\xF6\xDF"
    "er als %s und k\xF6nnte beim "
    "n\xE4"
    "chsten Start nicht gelesen werden.";
inline constexpr const char* kTextCatalogueTooLargeImport =
    "\nDer Import wird nicht \xFC"
    "bernommen, der bisherige Katalog bleibt.";
inline constexpr const char* kTextCatalogueTooLargeChoice =
    "\nDie \xC4nderung ist nicht gespeichert.";
// The notes of the status line.
// Followed by the number of messages read.
inline constexpr const char* kNoteImported = " Meldungen aus WinCC gelesen.";

// A note in the status line (an import's outcome, a setting not stored) stays for this many
// supervision ticks, then the status it covered comes back.
inline constexpr int kNoteTicks = 5;
