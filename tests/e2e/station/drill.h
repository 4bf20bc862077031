#pragma once

// What the whole-station drills share: their size, and waiting on a count that grows while
// the program works through a storm.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// True when the drill runs at full size: `--long` on its command line, or the environment
// variable MORLEC_DRILL_LONG set to anything but "0". Under the sanitizer run the drills are
// sized down to stay within a minute.
bool DrillLong();

// Waits until count() reaches target. A storm takes as long as it takes on a loaded
// machine, so the limit is on a stall: false once the count has not grown for `stall`.
bool WaitForCount(const std::function<size_t()>& count, size_t target,
                  std::chrono::milliseconds stall = std::chrono::seconds(30));

// One control request to the running tavrix-sim, as `tavrix-sim ctl ARGS...` sends it but
// without starting a process for it: a storm of requests then measures the server and the
// program, not process starts. True when it succeeded; *output has the answer or the reason.
bool TavrixRequest(const std::vector<std::string>& args, std::string* output = nullptr);
// The same for the running wincc-sim (`wincc-sim ctl ARGS...`).
bool WinCCRequest(const std::vector<std::string>& args, std::string* output = nullptr);

// Lines of text that contain needle.
size_t LinesWith(const std::string& text, const std::string& needle);
