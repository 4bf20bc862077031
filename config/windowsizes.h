#pragma once

// The sizes of the program's resizable windows, as the operator left them: section
// "Windows" of the configuration file, its own section, beside the settings. One key a
// window, "<window>Size", holding "<width>,<height>" in pixels.

#include <optional>
#include <string>

struct WindowSize {
    int width = 0;
    int height = 0;
};

class CWindowSizes {
public:
    explicit CWindowSizes(std::string configFile);

    // The size last kept for the window; nothing when none was, or the value is no size.
    std::optional<WindowSize> Read(const std::string& window) const;
    // False when the file could not be written; GetLastWriteError then says why.
    bool Write(const std::string& window, const WindowSize& size);
    const std::string& GetLastWriteError() const { return m_strLastWriteError; }

private:
    std::string m_strConfigFile;
    std::string m_strLastWriteError;
};
