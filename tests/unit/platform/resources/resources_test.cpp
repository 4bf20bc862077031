#include "platform/resources/resources.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Entry {
    unsigned id;
    const char* bytes;
};

// The exact bytes of every entry; non-ASCII characters are Latin-1.
constexpr Entry kEntries[] = {
    {101,
     "&Info \xfc"
     "ber Morlec..."},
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

TEST(ResourceString, EveryEntryHasItsExactBytes) {
    for (const Entry& entry : kEntries) {
        SCOPED_TRACE(entry.id);
        const char* text = ResourceString(entry.id);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), std::string(entry.bytes));
    }
}

TEST(ResourceString, NumbersWithoutTextGiveNull) {
    for (unsigned id : {0u, 100u, 110u, 116u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ResourceString(id), nullptr);
    }
}

}  // namespace
