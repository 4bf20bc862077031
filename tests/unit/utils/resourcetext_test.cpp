#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "lib/utils/utils.h"
#include "platform/resources/resources.h"

namespace {

// The string table holds the numbers 101 to 115 except 110.
bool InStringTable(unsigned id) {
    return id >= 101 && id <= 115 && id != 110;
}

std::vector<unsigned> SomeNumbers() {
    std::vector<unsigned> ids;
    for (unsigned id = 0; id <= 1000; ++id) ids.push_back(id);
    for (unsigned id : {0x10000u, 0x7FFFFFFFu, UINT_MAX}) ids.push_back(id);
    return ids;
}

TEST(UtilsLoadText, EveryNumberOfTheTableLoadsItsTextUnchangedAndNoOtherLoadsAny) {
    for (unsigned id : SomeNumbers()) {
        SCOPED_TRACE(id);
        const std::string text = UtilsLoadText(id);
        if (InStringTable(id)) {
            ASSERT_NE(ResourceString(id), nullptr);
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(text, std::string(ResourceString(id)));
        } else {
            EXPECT_EQ(ResourceString(id), nullptr);
            EXPECT_EQ(text, "");
            EXPECT_EQ(UtilsFormatResource(id, 1L, 2L), "");
        }
    }
}

// Texts inside the program are Latin-1, one byte a character: no control characters, and
// no two-byte UTF-8 sequence of a Latin-1 letter (as "\xC3\xBC" would be for the u umlaut).
TEST(UtilsLoadText, TextsAreLatin1) {
    for (unsigned id = 101; id <= 115; ++id) {
        SCOPED_TRACE(id);
        const std::string text = UtilsLoadText(id);
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c >= 0xA0) << "byte " << i;
            if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
                const auto next = static_cast<unsigned char>(text[i + 1]);
                EXPECT_FALSE(next >= 0x80 && next <= 0xBF) << "UTF-8 at byte " << i;
            }
        }
    }
}

// The texts that the windows split into fields: the column headers of the two lists and
// the redundancy states that the main window indexes from 0 to 5.
struct FieldCase {
    const char* use;
    unsigned id;
    int fields;
};

const FieldCase kFieldCases[] = {
    {"PreselectionColumns", 105, 3},
    {"AssignmentColumns", 106, 4},
    {"RedundancyStates", 111, 6},
};

class StringTableFields : public testing::TestWithParam<FieldCase> {};

TEST_P(StringTableFields, SplitIntoTheFieldsTheirUserReads) {
    CStringArray fields;
    EXPECT_EQ(UtilsSplit(UtilsLoadText(GetParam().id), fields, ';', false), GetParam().fields);
    for (const std::string& field : fields) EXPECT_FALSE(field.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, StringTableFields, testing::ValuesIn(kFieldCases),
                         [](const testing::TestParamInfo<FieldCase>& info) {
                             return info.param.use;
                         });

}  // namespace
