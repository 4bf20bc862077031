#include "platform/trace/viewerwire.h"

namespace {

void PutU64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetU64(std::string_view in, size_t offset) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>(static_cast<uint8_t>(in[offset + i])) << (8 * i);
    return value;
}

constexpr size_t kMessageSize = 1 + 3 * 8;

}  // namespace

std::string ViewerEncodeRequest(const ViewerRequest& request) {
    std::string out;
    out += static_cast<char>(request.kind);
    if (request.kind == ViewerRequestKind::Message) {
        PutU64(out, request.message);
        PutU64(out, request.wparam);
        PutU64(out, static_cast<uint64_t>(request.lparam));
    } else {
        PutU64(out, request.wparam);
        PutU64(out, request.dataKind);
        out += request.data;
    }
    return out;
}

bool ViewerDecodeRequest(std::string_view payload, ViewerRequest& request) {
    if (payload.empty()) return false;
    request = ViewerRequest();
    switch (static_cast<uint8_t>(payload[0])) {
        case static_cast<uint8_t>(ViewerRequestKind::Message):
            if (payload.size() != kMessageSize) return false;
            request.kind = ViewerRequestKind::Message;
            request.message = GetU64(payload, 1);
            request.wparam = GetU64(payload, 9);
            request.lparam = static_cast<int64_t>(GetU64(payload, 17));
            return true;
        case static_cast<uint8_t>(ViewerRequestKind::CopyData):
            if (payload.size() < kViewerCopyDataHeader) return false;
            request.kind = ViewerRequestKind::CopyData;
            request.wparam = GetU64(payload, 1);
            request.dataKind = GetU64(payload, 9);
            request.data.assign(payload.substr(kViewerCopyDataHeader));
            return true;
        default:
            return false;
    }
}

std::string ViewerEncodeAnswer(int64_t answer) {
    std::string out;
    PutU64(out, static_cast<uint64_t>(answer));
    return out;
}

bool ViewerDecodeAnswer(std::string_view payload, int64_t& answer) {
    if (payload.size() != 8) return false;
    answer = static_cast<int64_t>(GetU64(payload, 0));
    return true;
}
