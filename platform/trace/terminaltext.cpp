#include "platform/trace/terminaltext.h"

#include <langinfo.h>
#include <locale.h>

#include "platform/text/latin1.h"

namespace {

// Whether codeset names UTF-8, ignoring letter case and a hyphen: "UTF-8", "utf8".
bool IsUtf8(std::string_view codeset) {
    std::string plain;
    for (char c : codeset) {
        if (c == '-' || c == '_') continue;
        plain += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return plain == "UTF8";
}

}  // namespace

std::string TraceLocaleCodeset() {
    // newlocale reads the environment as setlocale(LC_CTYPE, "") would, but leaves the
    // process's locale as it is, so a line written before Qt sets the locale and one written
    // after go out alike.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
    const char* codeset = nl_langinfo_l(CODESET, locale);
    std::string result = codeset ? codeset : "ANSI_X3.4-1968";
    freelocale(locale);
    return result;
}

std::string TraceTerminalText(std::string_view latin1, std::string_view codeset) {
    if (IsUtf8(codeset)) return TextLatin1ToUtf8(latin1);
    return std::string(latin1);
}
