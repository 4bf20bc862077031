#pragma once

// The catalogue records of a plant, as the link imports them and the selection dialogs show
// them: single records with the fields a test names, and a sewage plant's catalogue of any
// size with German message texts of the plant's sections and devices, five message classes,
// some messages selected for forwarding with alternative texts and recipients, and the
// recipients of the example recipient table (for the dialogs' screenshots and benchmarks).

#include <cstdint>
#include <string>

#include "lib/utils/utils.h"
#include "wincc/winccalarm.h"
#include "wincc/winccalarmarray.h"
#include "wincc/winccclass.h"

// Program text (Latin-1) of a UTF-8 literal.
std::string Latin1(const char* utf8);

// A message record with the fields that the selection and the assignment read; texts are
// program texts (Latin-1). Priority 5, as the import gives every message.
CWinCCAlarm MakeAlarm(int32_t number, uint16_t classNumber, const std::string& text,
                      bool active = false, const std::string& sendText = "",
                      const std::string& target = "");

// Every field, so that a record given back unchanged compares equal.
bool SameRecord(const CWinCCAlarm& a, const CWinCCAlarm& b);

// "Alarm", "Warnung", "Störung", "Systemmeldung" and "Grenzwert", numbers 1 to 5.
CWinCCClassArray MakePlantClasses();

// count messages numbered from 1001 on: each section with each of its faults, then the
// same again for further lines of the plant ("Straße 2", ...). Every third message is
// selected; of those, every other one has an alternative text and a recipient.
CWinCCAlarmArray MakePlantCatalogue(int count);

// The recipient names of the example recipient table, in its order.
CStringArray MakePlantRecipients();
