#pragma once

// Reads what the program wrote into its configuration file, independently of the program's
// own profile code, so a test sees the file's bytes as another reader would.

#include <map>
#include <string>

// The keys of a section ("Settings" unless named) with their values, as the file holds
// them; empty without the file. Lines end with "\r\n" as the program writes them: a line
// that ends otherwise is not split, so a wrong line end shows as a key that is missing.
std::map<std::string, std::string> ReadSettingsKeys(const std::string& configFile,
                                                    const std::string& section = "Settings");
