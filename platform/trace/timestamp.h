#pragma once

#include <string>

// The local time of now as "HH:MM:SS.mmm ", the stamp a trace viewer puts before each line.
std::string TimeStamp();
