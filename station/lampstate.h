#pragma once

// What the status lamp means, in words: the tray icon's tooltip and the lamp's description
// for those who cannot see it.

#include <string>

// The state a lamp bitmap (134, 135, 136) stands for; empty for another bitmap.
std::string LampStateText(int bitmap);

// The tray icon's tooltip: the window's caption, and below it the lamp's state.
std::string LampTip(const std::string& caption, int bitmap);
