#include "platform/com/com.h"

#include <cstdio>

namespace {

std::string ErrorText(HRESULT hr) {
    char text[32];
    std::snprintf(text, sizeof text, "COM error %08X", static_cast<unsigned>(hr));
    return text;
}

}  // namespace

ComError::ComError(HRESULT hr) : std::runtime_error(ErrorText(hr)), m_hr(hr) {}

void ComCheck(HRESULT hr) {
    if (FAILED(hr)) throw ComError(hr);
}
