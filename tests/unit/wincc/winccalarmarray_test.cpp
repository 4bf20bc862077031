/*
 * Checks that CWinCCAlarmArray::Find gives a pointer to the first record in array order with the
 * wanted number, or null. Most checks compare that pointer with the address of the indexed
 * element, which also proves that Find answers from this array's own storage and not from a copy
 * or a source array. The tests change an array by adding, assigning, copying, moving and clearing,
 * and look up numbers afterwards. Compile-time checks add that a held record cannot change its
 * number, on which the lookup rests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "wincc/winccalarmarray.h"

namespace {

// The text tells apart records that share a number.
CWinCCAlarm Alarm(int32_t number, const char* text) {
    CWinCCAlarm alarm;
    alarm.SetNumber(number);
    alarm.m_strText = text;
    return alarm;
}

// Adds in list order, so the position in the braces is the array index the tests compare with.
CWinCCAlarmArray Array(std::initializer_list<CWinCCAlarm> alarms) {
    CWinCCAlarmArray array;
    for (const CWinCCAlarm& alarm : alarms) array.Add(alarm);
    return array;
}

TEST(AlarmArrayFind, EmptyArrayFindsNothing) {
    CWinCCAlarmArray array;
    EXPECT_EQ(array.Find(0), nullptr);
    EXPECT_TRUE(array.IsEmpty());
}

TEST(AlarmArrayFind, DuplicatesFindTheFirst) {
    CWinCCAlarmArray array = Array({Alarm(7, "a"), Alarm(8, "b"), Alarm(7, "c")});
    ASSERT_NE(array.Find(7), nullptr);
    EXPECT_EQ(array.Find(7), &array[0]);
    const CWinCCAlarmArray& constant = array;
    // Goes through the const form of Find, which must give the same answers.
    EXPECT_EQ(constant.Find(8)->m_strText, "b");
    EXPECT_EQ(array.Find(9), nullptr);
}

// A held record cannot be renumbered, loaded again or overwritten in place: whatever Find or
// the index operator give, the record keeps the number the array finds it by.
template <class Record>
constexpr bool kRenumberable = requires(Record& record) {
    // Inside a requires expression a call that does not compile makes the result false instead of
    // stopping the build. Nothing is run either, so the null pointer given to Load below is never
    // read.
    record.SetNumber(6);
}
|| requires(Record& record) {
    record.Load(nullptr, uint16_t{0}, 0, false);
}
|| requires(Record& record, const CWinCCAlarm& other) {
    record = other;
};
// Guards the two checks below: a trait that was false for every type would let them pass without
// proving anything.
static_assert(kRenumberable<CWinCCAlarm>, "a record being made takes its number");
// The index operator gives a reference, which is stripped to get at the record type with its
// constness. declval stands for an array without building one.
static_assert(
    !kRenumberable<std::remove_reference_t<decltype(std::declval<CWinCCAlarmArray&>()[0])>>,
    "a record the array holds keeps its number");
static_assert(
    !kRenumberable<std::remove_pointer_t<decltype(std::declval<CWinCCAlarmArray&>().Find(0))>>,
    "a record Find gives keeps its number");

TEST(AlarmArrayFind, AHeldRecordKeepsItsNumberAndFindTheFirstInArrayOrder) {
    CWinCCAlarmArray catalogue = Array({Alarm(5, "first"), Alarm(7, "b"), Alarm(5, "second")});
    // Every other field changes in place, through the index and through Find.
    catalogue[0].m_strText = "first, changed";
    catalogue.Find(5)->m_dwState = 1;
    catalogue.Find(7)->m_bActive = true;
    ASSERT_NE(catalogue.Find(5), nullptr);
    EXPECT_EQ(catalogue.Find(5), &catalogue[0]);
    EXPECT_EQ(catalogue.Find(5)->m_strText, "first, changed");
    EXPECT_EQ(catalogue[0].m_dwState, 1u);
    EXPECT_TRUE(catalogue[1].m_bActive);
    EXPECT_EQ(catalogue.Find(6), nullptr);
    // A copy of a held record is a record of its own, which may be renumbered and added.
    CWinCCAlarm renumbered = catalogue[0];
    // Only the copy changes its number; catalogue[0] stays 5. Once added, the copy is the fourth
    // record and is found at index 3.
    renumbered.SetNumber(6);
    catalogue.Add(renumbered);
    EXPECT_EQ(catalogue.Find(6), &catalogue[3]);
    EXPECT_EQ(catalogue.Find(5), &catalogue[0]);
    EXPECT_EQ(catalogue[2].GetNumber(), 5);
    // The copied array must find records at its own addresses; a lookup that still pointed into
    // catalogue would fail the address comparison.
    const CWinCCAlarmArray copy = catalogue;
    EXPECT_EQ(copy.Find(5), &copy[0]);
    EXPECT_EQ(copy.Find(6)->m_strText, "first, changed");
}

TEST(AlarmArrayFind, ChangesThroughTheFoundRecordStayInTheArray) {
    CWinCCAlarmArray array = Array({Alarm(1, "a")});
    array.Find(1)->m_dwState = 0x101;
    EXPECT_EQ(array[0].m_dwState, 0x101u);
}

TEST(AlarmArrayFind, FindsAfterAssignmentAndCopy) {
    CWinCCAlarmArray source = Array({Alarm(1, "a"), Alarm(2, "b")});
    // Assigned over fewer, as many and more records than the source has.
    const std::vector<CWinCCAlarmArray> targets = {
        Array({}), Array({Alarm(2, "old")}), Array({Alarm(2, "old"), Alarm(3, "gone")}),
        Array({Alarm(3, "gone"), Alarm(2, "old"), Alarm(4, "more")})};
    for (const CWinCCAlarmArray& before : targets) {
        SCOPED_TRACE(before.GetSize());
        // Each round works on a fresh copy, because the elements of targets are const.
        CWinCCAlarmArray target = before;
        target = source;
        ASSERT_EQ(target.GetSize(), 2);
        EXPECT_EQ(target.Find(1), &target[0]);
        EXPECT_EQ(target.Find(2), &target[1]);
        EXPECT_EQ(target.Find(2)->m_strText, "b");
        // Numbers 3 and 4 existed only in the overwritten targets, so finding one would mean that
        // the lookup kept entries from before the assignment.
        EXPECT_EQ(target.Find(3), nullptr);
        EXPECT_EQ(target.Find(4), nullptr);
    }
    CWinCCAlarmArray copy(source);
    EXPECT_EQ(copy.Find(1), &copy[0]);
}

TEST(AlarmArrayFind, SelfAssignmentLeavesTheArrayUnchanged) {
    CWinCCAlarmArray array = Array({Alarm(1, "a"), Alarm(2, "b")});
    // The reference hides the self-assignment from compilers that warn about a plain array =
    // array.
    CWinCCAlarmArray& same = array;
    array = same;
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array.Find(2)->m_strText, "b");
}

TEST(AlarmArrayFind, FindsAfterAMove) {
    CWinCCAlarmArray source = Array({Alarm(1, "a"), Alarm(2, "b")});
    CWinCCAlarmArray target = Array({Alarm(3, "c")});
    target = std::move(source);
    // Number 2 sat at index 1 of the source and must be found at the same index of the target,
    // while the target's former number 3 is gone.
    EXPECT_EQ(target.Find(2), &target[1]);
    EXPECT_EQ(target.Find(3), nullptr);
    EXPECT_TRUE(source.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_EQ(source.Find(1), nullptr);
    CWinCCAlarmArray moved(std::move(target));
    EXPECT_EQ(moved.Find(1), &moved[0]);
}

TEST(AlarmArrayFind, TheArrayHoldsCopiesOfWhatWasAdded) {
    CWinCCAlarm record = Alarm(5, "a");
    CWinCCAlarmArray array;
    array.Add(record);
    // Renumbering the original after Add must not reach the array: 9 stays unknown and 5 is still
    // found with its old text.
    record.SetNumber(9);
    record.m_strText = "b";
    EXPECT_EQ(array.Find(9), nullptr);
    ASSERT_NE(array.Find(5), nullptr);
    EXPECT_EQ(array.Find(5)->m_strText, "a");

    CWinCCAlarm found = *array.Find(5);
    found.SetNumber(9);
    EXPECT_EQ(array.Find(9), nullptr);
    EXPECT_EQ(array.Find(5), &array[0]);
}

TEST(AlarmArrayFind, ACopiedArrayChangesApartFromItsSource) {
    CWinCCAlarmArray array = Array({Alarm(5, "a"), Alarm(7, "b")});
    CWinCCAlarmArray copy(array);
    copy.Add(Alarm(9, "c"));
    copy.Find(5)->m_strText = "changed";
    EXPECT_EQ(copy.Find(9), &copy[2]);
    EXPECT_EQ(array.Find(9), nullptr);
    EXPECT_EQ(array.Find(5)->m_strText, "a");

    // The moved-to array must stay usable for adding: it takes over three records, so number 11
    // lands at index 3, while the first array still holds two.
    CWinCCAlarmArray moved(std::move(copy));
    moved.Add(Alarm(11, "d"));
    EXPECT_EQ(moved.Find(11), &moved[3]);
    EXPECT_EQ(moved.Find(7), &moved[1]);
    EXPECT_EQ(array.Find(11), nullptr);
}

// Writes through the index operator on 300 accesses, then looks up every number. Index and number
// are equal here, so Find(i) must give the address of element i.
TEST(AlarmArrayFind, WalkingTheWholeArrayManyTimesStaysRight) {
    CWinCCAlarmArray array;
    for (int i = 0; i < 100; ++i) array.Add(Alarm(i, ""));
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < array.GetSize(); ++i) array[i].m_bActive = round % 2 == 0;
    for (int i = 0; i < array.GetSize(); ++i) ASSERT_EQ(array.Find(i), &array[i]);
    EXPECT_EQ(array.Find(100), nullptr);
}

TEST(AlarmArrayFind, RemoveAllThenAddStartsAFreshIndex) {
    CWinCCAlarmArray array = Array({Alarm(1, "a")});
    array.RemoveAll();
    EXPECT_EQ(array.Find(1), nullptr);
    array.Add(Alarm(2, "b"));
    array.Add(Alarm(1, "c"));
    // Number 1 was at index 0 before RemoveAll and is at index 1 now; an entry left over from the
    // first filling would give the wrong record.
    EXPECT_EQ(array.Find(1), &array[1]);
}

}  // namespace
