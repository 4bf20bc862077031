/*
 * Asks whether a range of memory can be read or, with the last argument true, written. Ordinary
 * variables come first, then pages whose protection the test sets itself in order to hit the
 * borders exactly.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "lib/utils/utils.h"

namespace {

// A constant array at namespace scope lies in read-only memory, which the write check below
// depends on.
const char kConstant[] = "read-only data";

TEST(UtilsIsValidBlock, ReadableAndWritableMemory) {
    int local[16] = {};
    EXPECT_TRUE(UtilsIsValidBlock(local, sizeof local, true));
    EXPECT_TRUE(UtilsIsValidBlock(kConstant, sizeof kConstant, false));
    EXPECT_FALSE(UtilsIsValidBlock(kConstant, sizeof kConstant, true));
    EXPECT_FALSE(UtilsIsValidBlock(nullptr, 1, false));
    // Null is refused even for zero bytes, while a valid address with zero bytes is accepted.
    EXPECT_FALSE(UtilsIsValidBlock(nullptr, 0, false));
    EXPECT_TRUE(UtilsIsValidBlock(local, 0, true));
    // Start plus size wraps past the top of the address space, so a check that compares only the
    // computed end would be misled.
    EXPECT_FALSE(UtilsIsValidBlock(reinterpret_cast<const void*>(UINTPTR_MAX - 8), 64, false));
}

TEST(UtilsIsValidBlock, UnmappedAndProtectedPages) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto* base = static_cast<char*>(
        mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(base, MAP_FAILED);
    ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
    // The pages are now read-write, without access, and unmapped, in this order.
    ASSERT_EQ(munmap(base + 2 * page, page), 0);

    EXPECT_TRUE(UtilsIsValidBlock(base, page, true));
    EXPECT_FALSE(UtilsIsValidBlock(base, page + 1, false));  // into the protected page
    EXPECT_FALSE(UtilsIsValidBlock(base + page, 1, false));
    EXPECT_FALSE(UtilsIsValidBlock(base + 2 * page, 1, false));  // unmapped
    ASSERT_EQ(mprotect(base + page, page, PROT_READ), 0);
    // The range spans two pages with different protection and is readable only if both are; the
    // second one still forbids writing.
    EXPECT_TRUE(UtilsIsValidBlock(base, 2 * page, false));
    EXPECT_FALSE(UtilsIsValidBlock(base, 2 * page, true));
    EXPECT_FALSE(UtilsIsValidBlock(base, 2 * page + 1, false));
    munmap(base, 2 * page);
}

}  // namespace
