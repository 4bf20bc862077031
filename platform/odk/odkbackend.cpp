/*
 * Fills error records and copies UTF-8 answers from the station into fixed caller buffers as
 * Latin-1, all or nothing.
 */
#include "platform/odk/odkbackend.h"

#include <algorithm>
#include <cstring>

#include "platform/text/latin1.h"

void OdkSetError(CMN_ERROR* error, DWORD code, const std::string& text) {
    if (!error) return;
    error->dwError1 = code;
    const size_t n = std::min(text.size(), sizeof(error->szErrorText) - 1);
    std::memcpy(error->szErrorText, text.data(), n);
    error->szErrorText[n] = '\0';
}

namespace {

bool CopyText(const std::string& utf8, char* buffer, DWORD size, CMN_ERROR* error,
              const char* what) {
    // Needs a buffer of at least one byte; callers check null and zero size first.
    buffer[0] = '\0';
    const std::string latin1 = TextUtf8ToLatin1(utf8);
    // The size counts the closing zero: with size 4, "abc" fits and "abcd" fails, leaving the
    // buffer empty.
    if (latin1.size() >= size) {
        OdkSetError(error, kOdkErrBufferSmall, std::string(what) + " does not fit the buffer");
        return false;
    }
    std::memcpy(buffer, latin1.c_str(), latin1.size() + 1);
    return true;
}

}  // namespace

bool OdkCopyProjectPath(const std::string& utf8Path, char* buffer, DWORD size, CMN_ERROR* error) {
    return CopyText(utf8Path, buffer, size, error, "project path");
}

bool OdkCopyVersionText(const std::string& utf8Text, char* buffer, DWORD size, CMN_ERROR* error) {
    return CopyText(utf8Text, buffer, size, error, "version text");
}
