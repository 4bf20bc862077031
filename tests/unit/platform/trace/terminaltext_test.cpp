/*
 * Checks how a Latin-1 trace line is turned into bytes for the terminal, and how the name of the
 * terminal's encoding is found. The conversion takes the codeset name as an argument, so its cases
 * need no locale; the look-up is tested apart, by changing LC_ALL around each call. A UTF-8
 * codeset converts the line, while the other names tried here leave its bytes as they are.
 */
#include "platform/trace/terminaltext.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

struct TerminalCase {
    const char* name;
    std::string codeset;
    std::string shown;
};

class TraceTerminal : public ::testing::TestWithParam<TerminalCase> {};

// The literals are split after each \x escape because a hex escape swallows every hex digit that
// follows: "\xFCb" would be read as one number. In UTF-8, FC becomes C3 BC and B0 becomes C2 B0.
TEST_P(TraceTerminal, ALatin1LineGoesOutInTheLocalesEncoding) {
    EXPECT_EQ(TraceTerminalText("Regen\xFC"
                                "berlaufbecken \xB0"
                                "C\n",
                                GetParam().codeset),
              GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceTerminal,
                         ::testing::Values(TerminalCase{"Utf8", "UTF-8",
                                                        "Regen\xC3\xBC"
                                                        "berlaufbecken \xC2\xB0"
                                                        "C\n"},
                                           TerminalCase{"Utf8WithoutHyphen", "utf8",
                                                        "Regen\xC3\xBC"
                                                        "berlaufbecken \xC2\xB0"
                                                        "C\n"},
                                           TerminalCase{"Latin1", "ISO-8859-1",
                                                        "Regen\xFC"
                                                        "berlaufbecken \xB0"
                                                        "C\n"},
                                           TerminalCase{"Ascii", "ANSI_X3.4-1968",
                                                        "Regen\xFC"
                                                        "berlaufbecken \xB0"
                                                        "C\n"},
                                           TerminalCase{"Utf16IsNoUtf8", "UTF-16",
                                                        "Regen\xFC"
                                                        "berlaufbecken \xB0"
                                                        "C\n"}),
                         [](const ::testing::TestParamInfo<TerminalCase>& info) {
                             // Test names may hold letters, digits and underscores, so the cases
                             // have names of their own instead of the codeset's, which contains
                             // hyphens and dots.
                             return std::string(info.param.name);
                         });

// Sets LC_ALL for one test and puts back what was there.
class ScopedLcAll {
public:
    explicit ScopedLcAll(const char* value) {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("LC_ALL")) m_old = old;
        setenv("LC_ALL", value, 1);
    }
    ~ScopedLcAll() {
        if (m_old)
            setenv("LC_ALL", m_old->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    // Empty when LC_ALL was not set at all, which differs from set to "": the destructor then
    // unsets it.
    std::optional<std::string> m_old;
};

TEST(TraceLocale, TheEnvironmentNamesTheEncoding) {
    {
        // LC_ALL overrides LC_CTYPE and LANG, so the result does not depend on the environment the
        // tests are started in. The codeset must be read anew on each call, as the three blocks
        // run in one process.
        ScopedLcAll utf8("C.UTF-8");
        EXPECT_EQ(TraceLocaleCodeset(), "UTF-8");
    }
    {
        ScopedLcAll plain("C");
        EXPECT_EQ(TraceLocaleCodeset(), "ANSI_X3.4-1968");
    }
    {
        // A locale the system does not have is no encoding the terminal could use either.
        ScopedLcAll missing("xx_YY.NOSUCH");
        EXPECT_EQ(TraceLocaleCodeset(), "ANSI_X3.4-1968");
    }
}

}  // namespace
