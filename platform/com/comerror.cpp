/*
 * Only negative HRESULTs become exceptions here: S_FALSE, which is 1, passes ComCheck like S_OK.
 */
#include "platform/com/com.h"

#include "platform/text/hex.h"

std::string ComErrorText(HRESULT hr) {
    return "COM error " + TextHex(static_cast<uint32_t>(hr));
}

ComError::ComError(HRESULT hr) : std::runtime_error(ComErrorText(hr)), m_hr(hr) {}

void ComCheck(HRESULT hr) {
    if (FAILED(hr)) throw ComError(hr);
}
