#pragma once

// The small projects that the in-process SCADA runtime runs in the tests: the station's
// plant, which the station and its window import and forward, and the link's plant, whose
// texts carry value fields and every text block.

#include "sim/wincc/engine.h"

// Messages 1, 2 and 3 in classes 1 "Alarm" and 2 "Warnung"; text blocks 1 and 2 make the
// text ("Kessel 1", "Druck hoch"), block 3 holds the recipients ("Meier", "Schulz"); message
// 3 has none. With or without message priorities.
wsim::SimProject MakeStationProject(bool priorities = true);

// Messages 1, 2 and 3 in classes 1 and 2, whose texts carry value fields ("@1%d@"); message 1
// fills text block 10 and has an info text.
wsim::SimProject MakeTestProject();
