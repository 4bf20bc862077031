#pragma once

// The sizes and places of the program's windows, as the operator left them: section
// "Windows" of the configuration file, its own section, beside the settings. Two keys a
// window: "<window>Size", holding "<width>,<height>" in pixels, for the windows that can be
// resized, and "<window>Pos", holding "<x>,<y>" of the frame's top left corner in the
// desktop's pixels (negative left of or above the first screen). A file written before
// places were kept has sizes only; its windows open where the program puts them.

#include <memory>
#include <optional>
#include <string>

#include "config/writeresult.h"

class CTooLargeReports;
class IFsBackend;

struct WindowSize {
    int width = 0;
    int height = 0;
};

struct WindowPos {
    int x = 0;
    int y = 0;
};

class CWindowSizes {
public:
    // files must outlive the object. Without tooLarge the object remembers the reports of a
    // too-large file itself; a given one must outlive it.
    CWindowSizes(IFsBackend& files, std::string configFile);
    CWindowSizes(IFsBackend& files, std::string configFile, CTooLargeReports& tooLarge);
    ~CWindowSizes();

    // The size last kept for the window; nothing when none was, or the value is no size.
    std::optional<WindowSize> Read(const std::string& window) const;
    // Not written when the file could not be written; the result then says why.
    ConfigWriteResult Write(const std::string& window, const WindowSize& size);
    // The place last kept for the window; nothing when none was, or the value is no place.
    std::optional<WindowPos> ReadPos(const std::string& window) const;
    ConfigWriteResult WritePos(const std::string& window, const WindowPos& pos);

private:
    std::unique_ptr<CTooLargeReports> m_ownTooLarge;  // only when none was handed in
    IFsBackend& m_files;
    CTooLargeReports& m_tooLarge;
    std::string m_strConfigFile;
};
