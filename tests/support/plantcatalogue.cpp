/*
 * Builds alarm records, classes and recipient names from fixed tables, the same on each call.
 * MakePlantCatalogue walks kSections, their devices and kFaults in nested loops and repeats the
 * walk until it has as many records as asked. The class numbers in kFaults refer to those that
 * MakePlantClasses gives out, and the recipients that the catalogue assigns also stand in
 * kRecipients, so a change in one place has to be matched in the other. The tables hold UTF-8 and
 * pass through Latin1 on their way into a result.
 */
#include "tests/support/plantcatalogue.h"

#include <cstddef>
#include <cstdint>

#include "platform/text/latin1.h"

namespace {

// Each row has to fill all three device places: MakePlantCatalogue hands every one to Latin1, and
// a place left out would be a null pointer.
struct Section {
    const char* name;
    const char* devices[3];
};

// The plant's sections from the inlet to the sludge treatment, each with its devices.
const Section kSections[] = {
    {"Zulaufpumpwerk", {"Pumpe 1", "Pumpe 2", "Pumpe 3"}},
    {"Rechenanlage", {"Rechen 1", "Rechen 2", "Rechengutpresse"}},
    {"Sandfang", {"Räumer", "Sandklassierer", "Belüftung"}},
    {"Vorklärung", {"Räumerbrücke", "Schlammpumpe", "Schwimmschlammräumer"}},
    {"Belebung 1", {"Gebläse 1", "Rührwerk 1", "Rücklaufschlammpumpe"}},
    {"Belebung 2", {"Gebläse 2", "Rührwerk 2", "Rezirkulationspumpe"}},
    {"Nachklärung", {"Räumerbrücke", "Überschussschlammpumpe", "Ablaufmessung"}},
    {"Fällmitteldosierung", {"Dosierpumpe 1", "Dosierpumpe 2", "Tank"}},
    {"Schlammeindickung", {"Zentrifuge", "Polymerstation", "Dickschlammpumpe"}},
    {"Faulturm", {"Umwälzpumpe", "Wärmetauscher", "Gasdom"}},
    {"BHKW", {"Modul 1", "Modul 2", "Gasverdichter"}},
    {"Elektro", {"Einspeisung", "USV", "Unterstation"}},
};

struct Fault {
    const char* text;
    uint16_t classNumber;
};

const Fault kFaults[] = {
    {"Motorschutz ausgelöst", 1},
    {"Frequenzumrichter Sammelstörung", 3},
    {"Übertemperatur", 1},
    {"Laufzeitüberwachung angesprochen", 2},
    {"Endlage nicht erreicht", 2},
    {"Drehzahl zu niedrig", 5},
    {"Störung", 3},
    {"Wartungsintervall überschritten", 4},
};

const char* const kRecipients[] = {"Meier.1",     "Meier.2",   "Meier", "Müller.1",
                                   "Team.Nord.3", "Team.Nord", "Schulz"};

}  // namespace

std::string Latin1(const char* utf8) {
    return TextUtf8ToLatin1(utf8);
}

CWinCCAlarm MakeAlarm(int32_t number, uint16_t classNumber, const std::string& text, bool active,
                      const std::string& sendText, const std::string& target) {
    CWinCCAlarm alarm;
    alarm.SetNumber(number);
    alarm.m_wClass = classNumber;
    alarm.m_strText = text;
    alarm.m_bActive = active;
    alarm.m_strSendText = sendText;
    alarm.m_strTarget = target;
    alarm.m_nPrio = 5;
    return alarm;
}

// Compares field by field, so a field added to CWinCCAlarm has to be added here too, or records
// that differ only in it count as equal.
bool SameRecord(const CWinCCAlarm& a, const CWinCCAlarm& b) {
    return a.GetNumber() == b.GetNumber() && a.m_wClass == b.m_wClass && a.m_wType == b.m_wType &&
           a.m_dwParam1 == b.m_dwParam1 && a.m_wParam1 == b.m_wParam1 &&
           a.m_dwParam2 == b.m_dwParam2 && a.m_wParam2 == b.m_wParam2 &&
           a.m_strText == b.m_strText && a.m_strInfo == b.m_strInfo && a.m_nPrio == b.m_nPrio &&
           a.m_bActive == b.m_bActive && a.m_strSendText == b.m_strSendText &&
           a.m_strTarget == b.m_strTarget && a.m_wNotifyGroup == b.m_wNotifyGroup &&
           a.m_dwState == b.m_dwState;
}

// Numbers follow the order of the names: a name put in front of "Störung" would move it from 3 to
// 4 and leave the class 3 entries of kFaults with another class.
CWinCCClassArray MakePlantClasses() {
    CWinCCClassArray classes;
    const char* const names[] = {"Alarm", "Warnung", "Störung", "Systemmeldung", "Grenzwert"};
    uint32_t number = 1;
    for (const char* name : names) {
        CWinCCClass cls;
        cls.m_nNumber = number++;
        cls.m_strName = Latin1(name);
        classes.Add(cls);
    }
    return classes;
}

// One walk over the tables gives 12 * 3 * 8 = 288 messages, so number 1289 (i = 288) is the first
// with "Straße 2" in front. A count of zero or less gives an empty array.
CWinCCAlarmArray MakePlantCatalogue(int count) {
    CWinCCAlarmArray alarms;
    const std::string recipients[] = {"Meier.1", "Schulz", Latin1("Müller.1"), "Team.Nord"};
    int line = 1;
    int i = 0;
    while (i < count) {
        const std::string lineName =
            line == 1 ? "" : Latin1("Straße ") + std::to_string(line) + " ";
        for (const Section& section : kSections) {
            for (const char* device : section.devices) {
                for (const Fault& fault : kFaults) {
                    // Leaves only the innermost loop; the loops around it run out without adding
                    // anything, because i stays at count, and then the while ends.
                    if (i == count) break;
                    CWinCCAlarm alarm;
                    alarm.SetNumber(1001 + i);
                    alarm.m_wClass = fault.classNumber;
                    alarm.m_nPrio = fault.classNumber == 1 ? 1 : 5;
                    alarm.m_strText = lineName + Latin1(section.name) + " " + Latin1(device) + " " +
                                      Latin1(fault.text);
                    alarm.m_bActive = i % 3 == 0 ? 1 : 0;
                    // Active and even together mean that i is a multiple of 6, so i / 6 counts
                    // these messages and takes the recipients in turn: i = 0 gets Meier.1, 6
                    // Schulz, 12 Müller.1, 18 Team.Nord and 24 Meier.1 again. i = 3 is active but
                    // gets neither text nor recipient here.
                    if (alarm.m_bActive && i % 2 == 0) {
                        alarm.m_strSendText =
                            Latin1(section.name) + ": " + Latin1(device) + Latin1(" gestört");
                        alarm.m_strTarget = recipients[static_cast<size_t>(i / 6) % 4];
                    }
                    alarms.Add(alarm);
                    ++i;
                }
            }
        }
        ++line;
    }
    return alarms;
}

CStringArray MakePlantRecipients() {
    CStringArray names;
    for (const char* name : kRecipients) names.push_back(Latin1(name));
    return names;
}
