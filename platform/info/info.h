#pragma once

// The info component: a COM class outside the program's core that shows the About box and
// a window with the live diagnostic lines. The program creates a new instance for each use,
// calls one method and releases it; it ignores every result and every COM error.

#include <string>

#include "platform/com/com.h"

// {6223D337-5AEA-498D-AE07-94794D864052}
inline constexpr CLSID CLSID_MorlecInfo = {
    0x6223D337, 0x5AEA, 0x498D, {0xAE, 0x07, 0x94, 0x79, 0x4D, 0x86, 0x40, 0x52}};
// {1B775BE7-FE40-4459-BA61-3089B987CC27}
inline constexpr IID IID_IMorlecInfo = {
    0x1B775BE7, 0xFE40, 0x4459, {0xBA, 0x61, 0x30, 0x89, 0xB9, 0x87, 0xCC, 0x27}};

// The component's interface, its own methods in slot order. Texts are Latin-1.
struct IMorlecInfo : IUnknown {
    // Slot 1: the About box. appPath is the program file's path without its extension
    // followed by ".EXE"; altImagePath names another image to show, empty for the program's.
    virtual HRESULT ShowAbout(const std::string& appPath, const std::string& altImagePath) = 0;
    // Slots 2 to 4 are reserved; the program never calls them.
    virtual HRESULT Reserved2() { return E_NOTIMPL; }
    virtual HRESULT Reserved3() { return E_NOTIMPL; }
    virtual HRESULT Reserved4() { return E_NOTIMPL; }
    // Slot 5: the diagnostics window; params is empty.
    virtual HRESULT ShowDiagnostics(const std::string& params) = 0;
};
