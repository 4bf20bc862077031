// Fuzzes the decoding of trace-link requests: a request that decodes encodes back to the
// same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/trace/viewerwire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string payload(reinterpret_cast<const char*>(data), size);
    ViewerRequest request;
    if (ViewerDecodeRequest(payload, request) && ViewerEncodeRequest(request) != payload)
        std::abort();
    int64_t answer = 0;
    if (ViewerDecodeAnswer(payload, answer) && ViewerEncodeAnswer(answer) != payload) std::abort();
    return 0;
}
