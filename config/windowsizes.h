#pragma once

// The sizes of the program's resizable windows, as the operator left them: section
// "Windows" of the configuration file, its own section, beside the settings. One key a
// window, "<window>Size", holding "<width>,<height>" in pixels.

#include <optional>
#include <string>

#include "config/writeresult.h"

class IFsBackend;

struct WindowSize {
    int width = 0;
    int height = 0;
};

class CWindowSizes {
public:
    // files must outlive the object.
    CWindowSizes(IFsBackend& files, std::string configFile);

    // The size last kept for the window; nothing when none was, or the value is no size.
    std::optional<WindowSize> Read(const std::string& window) const;
    // Not written when the file could not be written; the result then says why.
    ConfigWriteResult Write(const std::string& window, const WindowSize& size);

private:
    IFsBackend& m_files;
    std::string m_strConfigFile;
};
