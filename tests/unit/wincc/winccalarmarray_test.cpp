/*
 * Checks the look-up by number in the alarm array while records are added, copied, moved, swapped
 * and renumbered. Find gives the first record with the number, or null. Callers can renumber a
 * record through a reference or pointer they got earlier, so the index has to follow such changes.
 * Most checks compare addresses with &array[i], which proves the position as well as the number.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "wincc/winccalarmarray.h"

namespace {

CWinCCAlarm Alarm(int32_t number, const char* text) {
    CWinCCAlarm alarm;
    alarm.SetNumber(number);
    alarm.m_strText = text;
    return alarm;
}

// The elements of an initializer list are const, so each alarm is copied into the array.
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
    // The const reference selects the const form of Find, which must give the same answers.
    const CWinCCAlarmArray& constant = array;
    EXPECT_EQ(constant.Find(8)->m_strText, "b");
    EXPECT_EQ(array.Find(9), nullptr);
}

TEST(AlarmArrayFind, ChangesThroughTheFoundRecordStayInTheArray) {
    CWinCCAlarmArray array = Array({Alarm(1, "a")});
    array.Find(1)->m_dwState = 0x101;
    EXPECT_EQ(array[0].m_dwState, 0x101u);
}

TEST(AlarmArrayFind, FindsAfterAssignmentAndCopy) {
    CWinCCAlarmArray source = Array({Alarm(1, "a"), Alarm(2, "b")});
    // Number 2 sits at place 0 here but at place 1 in the source, so an index left over from
    // before the assignment would give the wrong record.
    CWinCCAlarmArray target = Array({Alarm(2, "old"), Alarm(3, "gone")});
    target = source;
    ASSERT_EQ(target.GetSize(), 2);
    EXPECT_EQ(target.Find(2), &target[1]);
    EXPECT_EQ(target.Find(2)->m_strText, "b");
    EXPECT_EQ(target.Find(3), nullptr);
    CWinCCAlarmArray copy(source);
    EXPECT_EQ(copy.Find(1), &copy[0]);
}

TEST(AlarmArrayFind, SelfAssignmentLeavesTheArrayUnchanged) {
    CWinCCAlarmArray array = Array({Alarm(1, "a"), Alarm(2, "b")});
    // The reference lets the array be assigned to itself without naming it on both sides. An
    // assignment that cleared the target first would lose the records.
    CWinCCAlarmArray& same = array;
    array = same;
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array.Find(2)->m_strText, "b");
}

// Both move forms are covered. The target must forget its old number 3, and the emptied source
// must not find records through a leftover index.
TEST(AlarmArrayFind, FindsAfterAMove) {
    CWinCCAlarmArray source = Array({Alarm(1, "a"), Alarm(2, "b")});
    CWinCCAlarmArray target = Array({Alarm(3, "c")});
    target = std::move(source);
    EXPECT_EQ(target.Find(2), &target[1]);
    EXPECT_EQ(target.Find(3), nullptr);
    EXPECT_TRUE(source.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_EQ(source.Find(1), nullptr);
    CWinCCAlarmArray moved(std::move(target));
    EXPECT_EQ(moved.Find(1), &moved[0]);
}

// Each case starts from the numbers 1, 3, 1. Giving place 0 the number 3 makes it come before
// place 1 in a search for 3; giving it the number 2 leaves place 2 as the first record with 1.
TEST(AlarmArrayFind, SeesNumbersChangedThroughTheIndexOperator) {
    struct Case {
        const char* name;
        int changed;
        int32_t newNumber;
        int32_t sought;
        int expected;  // index, or -1 for none
    };
    const Case cases[] = {
        {"old number is gone", 1, 10, 3, -1},
        {"new number is found", 1, 10, 10, 1},
        {"an earlier record taking a later number comes first", 0, 3, 3, 0},
        {"a later duplicate takes over when the first is renumbered", 0, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWinCCAlarmArray array = Array({Alarm(1, "a"), Alarm(3, "b"), Alarm(1, "c")});
        array[c.changed].SetNumber(c.newNumber);
        const CWinCCAlarm* found = array.Find(c.sought);
        if (c.expected < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            EXPECT_EQ(found, &array[c.expected]);
        }
    }
}

// The look-up of 1 comes after the pointer was taken. It must not make the array treat its index
// as final, because the kept pointer can still change record 2.
TEST(AlarmArrayFind, SeesANumberChangedThroughAKeptPointer) {
    CWinCCAlarmArray array = Array({Alarm(1, "a"), Alarm(2, "b")});
    CWinCCAlarm* kept = array.Find(2);
    ASSERT_NE(array.Find(1), nullptr);  // a later look-up between taking and using the pointer
    kept->SetNumber(5);
    EXPECT_EQ(array.Find(2), nullptr);
    EXPECT_EQ(array.Find(5), &array[1]);
}

// Here the changed record lies before the one looked up last, and the unchanged 7 must still be
// found at its place.
TEST(AlarmArrayFind, FindsTheNewNumberOfARecordKeptFromAnEarlierFind) {
    CWinCCAlarmArray array = Array({Alarm(5, "a"), Alarm(7, "b")});
    CWinCCAlarm& first = *array.Find(5);
    ASSERT_NE(array.Find(7), nullptr);
    first.SetNumber(9);
    EXPECT_EQ(array.Find(9), &array[0]);
    EXPECT_EQ(array.Find(5), nullptr);
    EXPECT_EQ(array.Find(7), &array[1]);
}

TEST(AlarmArrayFind, EveryWayOfChangingAKeptRecordKeepsTheIndexRight) {
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas below capture nothing.
        void (*change)(CWinCCAlarm& kept);
    };
    const Case cases[] = {
        {"SetNumber", [](CWinCCAlarm& kept) { kept.SetNumber(9); }},
        {"copy assignment",
         [](CWinCCAlarm& kept) {
             const CWinCCAlarm other = Alarm(9, "neu");
             kept = other;
         }},
        {"move assignment",
         [](CWinCCAlarm& kept) {
             CWinCCAlarm other = Alarm(9, "neu");
             kept = std::move(other);
         }},
        {"swap with a record of no array",
         [](CWinCCAlarm& kept) {
             // After the swap this local alarm holds number 5 and is destroyed at the end of the
             // lambda. Neither may affect the array, whose 5 is then the record at place 2.
             CWinCCAlarm other = Alarm(9, "neu");
             std::swap(kept, other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first record's number also appears later, so the index must move to that one.
        CWinCCAlarmArray array = Array({Alarm(5, "a"), Alarm(7, "b"), Alarm(5, "c")});
        CWinCCAlarm* kept = array.Find(5);
        ASSERT_NE(array.Find(7), nullptr);
        c.change(*kept);
        EXPECT_EQ(array.Find(9), &array[0]);
        EXPECT_EQ(array.Find(5), &array[2]);
        EXPECT_EQ(array.Find(7), &array[1]);
    }
}

TEST(AlarmArrayFind, SwappingTwoRecordsOfTheArraySwapsTheirPlacesInTheIndex) {
    CWinCCAlarmArray array = Array({Alarm(5, "a"), Alarm(7, "b")});
    // The swap moves whole records, so the numbers and texts change places while the addresses
    // stay.
    std::swap(array[0], array[1]);
    EXPECT_EQ(array.Find(7), &array[0]);
    EXPECT_EQ(array.Find(5), &array[1]);
    EXPECT_EQ(array[0].m_strText, "b");
}

// A copied record carries the number but no tie to the array it came from. A copied array follows
// its own records only, and an array built by a move follows the records it took over.
TEST(AlarmArrayFind, RenumberingACopyChangesOnlyTheCopy) {
    CWinCCAlarmArray array = Array({Alarm(5, "a"), Alarm(7, "b")});
    CWinCCAlarm record = *array.Find(5);
    record.SetNumber(9);
    EXPECT_EQ(array.Find(9), nullptr);
    EXPECT_EQ(array.Find(5), &array[0]);

    CWinCCAlarmArray copy(array);
    copy[0].SetNumber(9);
    EXPECT_EQ(copy.Find(9), &copy[0]);
    EXPECT_EQ(array.Find(9), nullptr);
    EXPECT_EQ(array.Find(5), &array[0]);

    CWinCCAlarmArray moved(std::move(copy));
    moved[1].SetNumber(11);
    EXPECT_EQ(moved.Find(11), &moved[1]);
    EXPECT_EQ(moved.Find(7), nullptr);
}

// Each non-const access hands out a reference that could renumber a record. After 300 of them the
// array must still notice the one real change, from 99 to 1000.
TEST(AlarmArrayFind, WalkingTheWholeArrayManyTimesStaysRight) {
    CWinCCAlarmArray array;
    for (int i = 0; i < 100; ++i) array.Add(Alarm(i, ""));
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < array.GetSize(); ++i) array[i].m_bActive = true;
    array[99].SetNumber(1000);
    EXPECT_EQ(array.Find(1000), &array[99]);
    EXPECT_EQ(array.Find(99), nullptr);
}

// Number 1 was at place 0 before the removal and is at place 1 afterwards, so an entry kept from
// the first filling would show.
TEST(AlarmArrayFind, RemoveAllThenAddStartsAFreshIndex) {
    CWinCCAlarmArray array = Array({Alarm(1, "a")});
    array.RemoveAll();
    EXPECT_EQ(array.Find(1), nullptr);
    array.Add(Alarm(2, "b"));
    array.Add(Alarm(1, "c"));
    EXPECT_EQ(array.Find(1), &array[1]);
}

}  // namespace
