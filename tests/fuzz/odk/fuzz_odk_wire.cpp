// Any frame as the simulator's answer: the chunk decoding and the record builders never
// read or write outside their buffers.

#include <string_view>
#include <vector>

#include "platform/odk/odkwire.h"

// Reads the head, then a 32-bit count and up to that many records, each decoded into a definition
// and built into a zeroed buffer; the first record that fails to decode ends the input without an
// error.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view frame(reinterpret_cast<const char*>(data), size);
    OdkWireKind kind{};
    uint32_t seq = 0;
    if (!OdkWireHead(frame, &kind, &seq)) return 0;
    // substr throws on a frame under 8 bytes, so the head has to be accepted first.
    OdkWireReader reader(frame.substr(8));
    uint32_t count = 0;
    if (!reader.U32(&count) || count > 64) return 0;
    std::vector<unsigned char> record(kOdkClassRecordSize);
    for (uint32_t i = 0; i < count; ++i) {
        if (kind == OdkWireKind::kMessageChunk) {
            OdkMessageDef def;
            if (!reader.Message(&def)) break;
            record.assign(kOdkMessageRecordSize, 0);
            OdkBuildMessageRecord(def, record.data());
        } else {
            OdkClassDef def;
            if (!reader.Class(&def)) break;
            record.assign(kOdkClassRecordSize, 0);
            OdkBuildClassRecord(def, record.data());
        }
    }
    return 0;
}
