#include "platform/resources/resources.h"

namespace {

struct StringEntry {
    unsigned id;
    const char* text;
};

// The string table. Texts are Latin-1; characters beyond ASCII are written as escapes so
// the bytes do not depend on the source file's encoding. Number 110 has no text.
constexpr StringEntry kStrings[] = {
    {101,
     "&Info \xfc"
     "ber Morlec..."},
    // The doubled "n" is the program's own text and is kept as it is.
    {102, "Keine Verbindung zu WinnCC."},
    {103, "&Morlec beenden"},
    {104, "Die Liste der Alarme konnte nicht von WinCC ausgelesen werden."},
    {105, "Nummer;Text;Klasse"},
    {106,
     "Nummer;WinCC-Text;Alternativ-Text;Empf\xe4"
     "nger"},
    {107, "WinCC-Projektdateien (*.MCP)|*.MCP|Alle Dateien (*.*)|*.*||"},
    {108, "Verbindungsaufbau fehlgeschlagen."},
    {109, "Morlec - %s"},
    {111, "Undefiniert;Master;Standby;Fehler;Einzelplatz;Client"},
    {112, " %ld von %ld Meldungen"},
    {113, "{Wert}"},
    {114, "Keine Verbindung zu Tavrix"},
    {115, "Es konnten keine Alarme von WinCC ausgelesen werden."},
};

}  // namespace

const char* ResourceString(unsigned id) {
    for (const StringEntry& entry : kStrings) {
        if (entry.id == id) return entry.text;
    }
    return nullptr;
}
