#include "platform/resources/resources.h"

#include <gtest/gtest.h>

namespace {

// What each text says is checked where it is used: through UtilsLoadText and by the code
// that formats or splits it.
TEST(ResourceString, NumbersWithoutTextGiveNull) {
    for (unsigned id : {0u, 100u, 110u, 116u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ResourceString(id), nullptr);
    }
}

}  // namespace
