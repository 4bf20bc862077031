/*
 * Walks the file's bytes from one "\r\n" to the next and puts the "key=value" lines found under
 * the wanted section header into a map.
 */
#include "tests/support/settingsreader.h"

#include <fstream>
#include <iterator>

std::map<std::string, std::string> ReadSettingsKeys(const std::string& configFile,
                                                    const std::string& section) {
    std::map<std::string, std::string> keys;
    std::ifstream in(configFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "[" + section + "]";
    bool inSection = false;
    size_t start = 0;
    while (start < bytes.size()) {
        // A last line without "\r\n" runs to the end of the bytes; start then lands past the size,
        // which ends the loop.
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        start = end + 2;
        if (!line.empty() && line[0] == '[') {
            inSection = line == header;
            continue;
        }
        const size_t equals = line.find('=');
        // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c"; a repeated key
        // keeps its last value.
        if (inSection && equals != std::string::npos) {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}
