#pragma once

// What a start of the program is asked for before anything else: the usual run, only its
// usage or version on standard output, the check of its files, or the running instance's
// state for monitoring. Only the words "--help" (or "-h"), "--version", "--check" and
// "--status" (with "--json" anywhere for the state as JSON), each in any letter case, ask for
// these; every other word is left to the start, which ignores all but "HIDE" and "DEBUG".

#include <string>
#include <vector>

enum class StartRequest { kRun, kHelp, kVersion, kCheck, kStatus, kStatusJson };

// The first word that is one of these, in any letter case, decides;
// "--json" counts only beside "--status".
StartRequest StartRequestOf(const std::vector<std::string>& args);
// The usage, naming the program folder of programPath (the program file as its files see
// it) and the files kept there, and the window's menu; UTF-8 but for the folder's bytes.
std::string StartHelpText(const std::string& programPath);
// "morlec <version>" and a line end.
std::string StartVersionText();
