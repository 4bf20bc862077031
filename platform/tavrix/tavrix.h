#pragma once

// The Tavrix paging server as a COM class: its class id, its command interface and its
// event interface. The program registers the class that talks to tavrix-sim
// (tavrixclass.h); tests register fakes under the same class id.

#include <string>

#include "platform/com/com.h"

// {92AA2166-A5D9-4E13-AA2B-1C04BA7D157A}
inline constexpr CLSID CLSID_Tavrix = {
    0x92AA2166, 0xA5D9, 0x4E13, {0xAA, 0x2B, 0x1C, 0x04, 0xBA, 0x7D, 0x15, 0x7A}};
// {D914E93B-6876-4A71-99B9-DB7C4B873F04}
inline constexpr IID IID_ITavrixCommand = {
    0xD914E93B, 0x6876, 0x4A71, {0x99, 0xB9, 0xDB, 0x7C, 0x4B, 0x87, 0x3F, 0x04}};
// {39CF4C94-8D32-4D8C-BDE7-6F869F9A8305}
inline constexpr IID DIID_ITavrixEvents = {
    0x39CF4C94, 0x8D32, 0x4D8C, {0xBD, 0xE7, 0x6F, 0x86, 0x9F, 0x9A, 0x83, 0x05}};

// DISPID of the event method "HandleEvent" (one text, result long).
constexpr DISPID kTavrixDispIdHandleEvent = 1;

// The command interface: one command text in, the server's result text out.
struct ITavrixCommand : IUnknown {
    virtual HRESULT Command(const std::string& command, std::string* result) = 0;
};
