#pragma once

// The wire format between the trace link and a viewer, on the frames of platform/ipc
// (a 32-bit little-endian length, then the payload). Every request is one frame; the
// viewer answers each with one frame of 8 bytes, its answer as a signed 64-bit
// little-endian number.
//
//   window message:  u8 kind = 1, u64 message, u64 wparam, u64 lparam   (25 bytes)
//   copy data:       u8 kind = 2, u64 wparam, u64 data kind, data bytes (17 + n bytes)
//
// All numbers are little-endian; lparam and the answer are two's complement.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class ViewerRequestKind : uint8_t { kMessage = 1, kCopyData = 2 };

struct ViewerRequest {
    ViewerRequestKind kind = ViewerRequestKind::kMessage;
    uint64_t message = 0;  // window message number (Message only)
    uint64_t wparam = 0;
    int64_t lparam = 0;     // Message only
    uint64_t dataKind = 0;  // CopyData only
    std::string data;       // CopyData only
};

// Size of a copy-data request before its data bytes.
constexpr size_t kViewerCopyDataHeader = 1 + 2 * 8;

// Largest request a viewer takes; larger frames end the connection. A trace line is far
// shorter; a longer text is sent a character at a time instead (see ViewerSendCopyData).
constexpr size_t kViewerMaxFrame = 64u * 1024u;

std::string ViewerEncodeRequest(const ViewerRequest& request);
// False when the payload is no well-formed request.
bool ViewerDecodeRequest(std::string_view payload, ViewerRequest& request);
std::string ViewerEncodeAnswer(int64_t answer);
// False unless the payload is exactly 8 bytes.
bool ViewerDecodeAnswer(std::string_view payload, int64_t& answer);
