/*
 * Checks TUtTasker, a table of task slots addressed by id. AddTask takes an id, a start, an end,
 * an enabled flag and a kind, and Tick advances the enabled tasks. Each test reads a slot's fields
 * through the reference GetTask returns. The tests cover the withheld first tick, wrapping and
 * stopping at the end, id and slot checks, owned payloads, and the four keys that walks over due
 * tasks share.
 */
#include "Utility/TUtTasker.h"

#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PatcherTasker, AFirstTickCountsNothingAndLaterTicksCountInFull)
{
    TUtTasker tasker;
    ASSERT_TRUE(tasker.AddTask(0, 0, 10, true, TUtTask::KIND_ONCE));
    TUtTask& task = *tasker.GetTask(0);
    EXPECT_TRUE(task.m_bDue);
    // After a first Tick(1), elapsed is 0 and carry is -1; the second Tick(1) counts in full,
    // giving elapsed 1.
    tasker.Tick(1);
    EXPECT_EQ(task.m_iElapsed, 0);
    EXPECT_EQ(task.m_iCarry, -1);
    tasker.Tick(1);
    EXPECT_EQ(task.m_iElapsed, 1);
    EXPECT_EQ(tasker.GetDueCount(), 1);

    // Steps held back by a first tick of 3 come in with the next one.
    ASSERT_TRUE(tasker.AddTask(1, 4, 10, true, TUtTask::KIND_ONCE));
    // This is task 1's first tick, leaving elapsed 0 and carry 2; Tick(2) then gives 2 + 2 = 4,
    // which is its start, so it turns due.
    tasker.Tick(3);
    EXPECT_EQ(tasker.GetTask(1)->m_iElapsed, 0);
    EXPECT_EQ(tasker.GetTask(1)->m_iCarry, 2);
    EXPECT_FALSE(tasker.GetTask(1)->m_bDue);
    tasker.Tick(2);
    EXPECT_EQ(tasker.GetTask(1)->m_iElapsed, 4);
    EXPECT_TRUE(tasker.GetTask(1)->m_bDue);
}

TEST(PatcherTasker, RepeatingTasksWrapAndOnceTasksStopAtTheirEnd)
{
    TUtTasker tasker;
    ASSERT_TRUE(tasker.AddTask(0, 0, 4, true, TUtTask::KIND_REPEAT));
    ASSERT_TRUE(tasker.AddTask(1, 0, 5, true, TUtTask::KIND_ONCE));
    ASSERT_TRUE(tasker.AddTask(2, 0, 5, false, TUtTask::KIND_ONCE));
    tasker.Tick(1); // the first tick counts nothing
    // The results fit a window of end + 1 = 5 positions: a step of 7 wraps once and leaves 2.
    tasker.Tick(7);
    const TUtTask& repeat = *tasker.GetTask(0);
    EXPECT_EQ(repeat.m_iCycles, 1);
    EXPECT_EQ(repeat.m_iElapsed, 2);
    EXPECT_TRUE(repeat.m_bDue);
    EXPECT_FALSE(repeat.m_bDone);

    tasker.Tick(2);
    const TUtTask& once = *tasker.GetTask(1);
    EXPECT_EQ(once.m_iElapsed, 5); // 9 held at the end
    EXPECT_TRUE(once.m_bDone);
    EXPECT_TRUE(once.m_bDue);

    // Disabled tasks keep what they had.
    const TUtTask& off = *tasker.GetTask(2);
    EXPECT_EQ(off.m_iElapsed, 0);
    EXPECT_EQ(off.m_iCarry, 0);
    EXPECT_FALSE(off.m_bDue);
    EXPECT_EQ(tasker.GetDueCount(), 2);

    // A repeating task whose end is 0: its window is tick 0; a cycle a tick.
    TUtTasker zero;
    ASSERT_TRUE(zero.AddTask(0, 0, 0, true, TUtTask::KIND_REPEAT));
    zero.Tick(1);
    zero.Tick(3);
    // The window has one position, so each of the 3 steps is a full cycle.
    EXPECT_EQ(zero.GetTask(0)->m_iCycles, 3);
    EXPECT_EQ(zero.GetTask(0)->m_iElapsed, 0);
}

TEST(PatcherTasker, SlotsIdsAndCapacity)
{
    TUtTasker small(1);
    // Built with 1, the tasker reports capacity 2, so the valid ids are 0 and 1.
    EXPECT_EQ(small.GetCapacity(), 2);
    EXPECT_FALSE(small.AddTask(2, 0, 1, true, 1)); // id equal to the capacity
    EXPECT_FALSE(small.AddTask(-1, 0, 1, true, 1));
    EXPECT_FALSE(small.AddTask(0, 2, 1, true, 1)); // start after end
    EXPECT_EQ(small.FindFreeSlot(), 0);
    EXPECT_TRUE(small.AddTask(0, 0, 1, true, 1));
    EXPECT_FALSE(small.AddTask(0, 0, 1, true, 1)); // in use
    EXPECT_EQ(small.FindFreeSlot(), 1);
    EXPECT_TRUE(small.AddTask(1, 0, 1, true, 1));
    EXPECT_EQ(small.FindFreeSlot(), -1);

    EXPECT_TRUE(small.ResetTask(1, 0, 9, false, 3));
    EXPECT_EQ(small.GetTask(1)->m_iEnd, 9);
    small.ResetSlot(1);
    EXPECT_FALSE(small.ResetTask(1, 0, 9, false, 3)); // the slot no longer holds it
    EXPECT_EQ(small.GetTask(1)->m_uKind, TUtTask::KIND_ONCE);

    // With false, FinishTask only marks the task done; with true it frees the slot, leaving id -1.
    small.FinishTask(0, false);
    EXPECT_TRUE(small.GetTask(0)->m_bDone);
    small.FinishTask(0, true);
    EXPECT_EQ(small.GetTask(0)->m_iId, -1);
    EXPECT_EQ(small.GetTask(5), nullptr);
}

TEST(PatcherTasker, OwnedPayloadsAreDestroyedOnceAndOthersLeftAlone)
{
    struct Payload : TUtTaskPayload
    {
        explicit Payload(int& rCount) : m_rCount(rCount) {}
        ~Payload() override { ++m_rCount; }
        int& m_rCount;
    };
    int iGone = 0;
    Payload kept(iGone);
    {
        TUtTasker tasker;
        ASSERT_TRUE(tasker.AddTask(0, 0, 1, true, 1));
        // Replacing an owned payload deletes the old one.
        tasker.SetPayload(0, new Payload(iGone), true);
        tasker.SetPayload(0, new Payload(iGone), true); // the first one goes
        EXPECT_EQ(iGone, 1);
        // Not owned, so the tasker never deletes it, even though slot 1 holds no task.
        tasker.SetPayload(1, &kept, false);
        tasker.ResetSlot(0);
        EXPECT_EQ(iGone, 2);
        tasker.SetPayload(0, new Payload(iGone), true);
    } // the tasker's end takes the last owned one, not the kept one
    EXPECT_EQ(iGone, 3);
}

TEST(PatcherTasker, WalksVisitTheDueTasksAndAFifthWalkIsRefused)
{
    TUtTasker tasker;
    for (int32_t id : {1, 4, 6})
        ASSERT_TRUE(tasker.AddTask(id, 0, 5, true, 1));
    // With start 3 and no tick yet, id 2 is not due, so the walks skip it.
    ASSERT_TRUE(tasker.AddTask(2, 3, 5, true, 1)); // not due yet

    int32_t aiKey[4];
    std::vector<int32_t> seen;
    for (int32_t i = tasker.BeginTraverse(aiKey[0]); i != -1; i = tasker.NextTraverse(aiKey[0]))
        seen.push_back(i);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 4, 6}));
    // Reaching the end keeps the key held, so keys 1 to 3 go to the next three walks.
    EXPECT_EQ(aiKey[0], 0);
    EXPECT_EQ(tasker.NextTraverse(aiKey[0]), -1);
    for (int k = 1; k < 4; ++k)
    {
        EXPECT_EQ(tasker.BeginTraverse(aiKey[k]), 1);
        EXPECT_EQ(aiKey[k], k);
    }
    FileReports reports;
    int32_t iFifth = 7;
    // All four keys are held, so the fifth walk gets key -1 and the failed check's text is
    // reported.
    EXPECT_EQ(tasker.BeginTraverse(iFifth), -1);
    EXPECT_EQ(iFifth, -1);
    EXPECT_EQ(reports.LastText(), "i < TASKER_MAX_TRAVERSE_KEY");
    EXPECT_EQ(tasker.NextTraverse(-1), -1);
    EXPECT_EQ(tasker.NextTraverse(4), -1);

    // The walks are independent; a freed key is taken again.
    EXPECT_EQ(tasker.NextTraverse(aiKey[2]), 4);
    EXPECT_EQ(tasker.NextTraverse(aiKey[1]), 4);
    // Freeing key 2 ends its walk, and as the lowest free key it goes to the next walk.
    tasker.EndTraverse(aiKey[2]);
    EXPECT_EQ(tasker.NextTraverse(aiKey[2]), -1);
    int32_t iAgain = -1;
    EXPECT_EQ(tasker.BeginTraverse(iAgain), 1);
    EXPECT_EQ(iAgain, 2);
}
