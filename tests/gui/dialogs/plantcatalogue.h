#pragma once

// A catalogue as a sewage plant's project gives it: German message texts of the plant's
// sections and devices, five message classes, some messages selected for forwarding with
// alternative texts and recipients, and the recipients of the example recipient table. For
// the screenshots of the selection dialogs and their benchmarks.

#include <string>

#include "lib/utils/utils.h"
#include "wincc/winccalarmarray.h"
#include "wincc/winccclass.h"

// Program text (Latin-1) of a UTF-8 literal.
std::string Latin1(const char* utf8);

// "Alarm", "Warnung", "Störung", "Systemmeldung" and "Grenzwert", numbers 1 to 5.
CWinCCClassArray MakePlantClasses();

// count messages numbered from 1001 on: each section with each of its faults, then the
// same again for further lines of the plant ("Straße 2", ...). Every third message is
// selected; of those, every other one has an alternative text and a recipient.
CWinCCAlarmArray MakePlantCatalogue(int count);

// The recipient names of the example recipient table, in its order.
CStringArray MakePlantRecipients();
