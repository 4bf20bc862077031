/*
 * Turns the trace link's requests and answers into frame payloads and back. The sender encodes a
 * request and decodes the answer, the viewer does the reverse, so each encoder and its decoder
 * must change together. The first byte of a request selects the layout of the rest.
 */
#include "platform/trace/viewerwire.h"

#include "platform/text/fields.h"

namespace {

constexpr size_t kMessageSize = 1 + 3 * 8;

}  // namespace

std::string ViewerEncodeRequest(const ViewerRequest& request) {
    std::string out;
    out += static_cast<char>(request.kind);
    if (request.kind == ViewerRequestKind::kMessage) {
        AppendLe<uint64_t>(out, request.message);
        AppendLe<uint64_t>(out, request.wparam);
        AppendLe<uint64_t>(out, static_cast<uint64_t>(request.lparam));
    } else {
        AppendLe<uint64_t>(out, request.wparam);
        AppendLe<uint64_t>(out, request.dataKind);
        out += request.data;
    }
    return out;
}

bool ViewerDecodeRequest(std::string_view payload, ViewerRequest& request) {
    if (payload.empty()) return false;
    // Clears what an earlier request left, so fields the kind does not carry read as their
    // defaults; request is overwritten even when the payload is then refused.
    request = ViewerRequest();
    switch (static_cast<uint8_t>(payload[0])) {
        case static_cast<uint8_t>(ViewerRequestKind::kMessage):
            if (payload.size() != kMessageSize) return false;
            request.kind = ViewerRequestKind::kMessage;
            request.message = ReadLe<uint64_t>(payload.data(), 1);
            request.wparam = ReadLe<uint64_t>(payload.data(), 9);
            // Undoes the encoder's cast: -1 travels as eight 0xFF bytes and comes back as -1.
            request.lparam = static_cast<int64_t>(ReadLe<uint64_t>(payload.data(), 17));
            return true;
        case static_cast<uint8_t>(ViewerRequestKind::kCopyData):
            // Exactly 17 bytes is copy data with empty text; anything shorter must stop here, as
            // substr throws when its start lies past the end.
            if (payload.size() < kViewerCopyDataHeader) return false;
            request.kind = ViewerRequestKind::kCopyData;
            request.wparam = ReadLe<uint64_t>(payload.data(), 1);
            request.dataKind = ReadLe<uint64_t>(payload.data(), 9);
            request.data.assign(payload.substr(kViewerCopyDataHeader));
            return true;
        default:
            return false;
    }
}

std::string ViewerEncodeAnswer(int64_t answer) {
    std::string out;
    AppendLe<uint64_t>(out, static_cast<uint64_t>(answer));
    return out;
}

bool ViewerDecodeAnswer(std::string_view payload, int64_t& answer) {
    if (payload.size() != 8) return false;
    answer = static_cast<int64_t>(ReadLe<uint64_t>(payload.data(), 0));
    return true;
}
