/*
 * Exercises the safe containers, their walks by handle, the map ID allocator, the STL wrappers and
 * the singleton. A walk takes a handle with GetFirst (or BeginIterate, or an iterator's First),
 * steps with GetNext and frees the handle with CloseGet. A container lends at most four handles at
 * once, and a refused walk gets -1. A removal during a walk moves every walk standing on the
 * removed element to the one after it. Value counts its live instances, and the fixture checks
 * after each test that owning containers have deleted everything.
 */
#include "Utility/TUtContainer.h"
#include "Utility/TUtSingleton.h"

#include "testkit/DebugOutCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Counts live instances so tests can see which containers deleted their values.
struct Value
{
    explicit Value(int v) : iValue(v) { ++s_iLive; }
    ~Value() { --s_iLive; }
    int iValue;
    static int s_iLive;
};
int Value::s_iLive = 0;

int Of(const Value* p)
{
    // Maps null to -1 so a missing value compares like a number.
    return p ? p->iValue : -1;
}

typedef TUtSafePtrMap<int, Value> Map;

Map* MakeMap(std::initializer_list<int> keys)
{
    // The map is made owning, so it deletes its values; each key k holds k * 10, so key 3 holds
    // 30.
    Map* pMap = new Map(true);
    for (int k : keys)
        pMap->Insert(k, new Value(k * 10));
    return pMap;
}
} // namespace

class UtContainer : public testing::Test
{
protected:
    // Any Value left alive means a container kept or leaked one.
    void TearDown() override { EXPECT_EQ(Value::s_iLive, 0); }
};

TEST_F(UtContainer, MapWalksSurviveRemovalWithEachOfTheFourHandles)
{
    // For each handle in turn: four walks open, the one under test has returned
    // key 2; removing 3 (the element it is about to return) makes it return 4,
    // removing 1 (behind it) changes nothing for it.
    for (int iWalk = 0; iWalk < 4; ++iWalk)
    {
        std::unique_ptr<Map> pMap(MakeMap({1, 2, 3, 4, 5}));
        int aiHandle[4];
        // Handles are lent from 0 upward, so the four walks get 0 to 3, and each first returns key
        // 1's value 10.
        for (int h = 0; h < 4; ++h)
        {
            EXPECT_EQ(Of(pMap->GetFirst(aiHandle[h])), 10);
            EXPECT_EQ(aiHandle[h], h);
        }
        EXPECT_EQ(Of(pMap->GetNext(aiHandle[iWalk])), 20);
        int iKey = 0;
        EXPECT_TRUE(pMap->GetCurrentKey(aiHandle[iWalk], iKey));
        EXPECT_EQ(iKey, 2);
        // Key 3 is the element the tested walk stands on, so removing it moves that walk to 4. Key
        // 1 is already behind the walk.
        EXPECT_TRUE(pMap->Remove(3));
        EXPECT_TRUE(pMap->Remove(1));
        EXPECT_EQ(Of(pMap->GetNext(aiHandle[iWalk])), 40);
        EXPECT_EQ(Of(pMap->GetNext(aiHandle[iWalk])), 50);
        EXPECT_EQ(pMap->GetNext(aiHandle[iWalk]), nullptr);
        // The other walks stood on key 2 (after returning 1) and go on from there.
        for (int h = 0; h < 4; ++h)
            EXPECT_EQ(Of(pMap->GetNext(aiHandle[h])), h == iWalk ? -1 : 20);
        for (int h = 0; h < 4; ++h)
            EXPECT_TRUE(pMap->CloseGet(aiHandle[h]));
    }
}

TEST_F(UtContainer, FifthWalkIsRefusedAndTheOthersGoOn)
{
    std::unique_ptr<Map> pMap(MakeMap({1, 2}));
    int aiHandle[5];
    for (int h = 0; h < 4; ++h)
        pMap->GetFirst(aiHandle[h]);
    // A fifth walk is refused: it gets null and handle -1, and -1 or 4 is accepted by neither
    // GetNext nor CloseGet.
    EXPECT_EQ(pMap->GetFirst(aiHandle[4]), nullptr);
    EXPECT_EQ(aiHandle[4], -1);
    EXPECT_EQ(pMap->GetNext(-1), nullptr);
    EXPECT_FALSE(pMap->CloseGet(-1));
    EXPECT_FALSE(pMap->CloseGet(4));
    for (int h = 0; h < 4; ++h)
        EXPECT_EQ(Of(pMap->GetNext(aiHandle[h])), 20);
    // A freed handle is the one taken next.
    EXPECT_TRUE(pMap->CloseGet(2));
    EXPECT_FALSE(pMap->CloseGet(2));
    int iHandle = -1;
    EXPECT_EQ(Of(pMap->BeginIterate(iHandle)), 10);
    EXPECT_EQ(iHandle, 2);
    EXPECT_TRUE(pMap->EndIterate(iHandle));

    // Handles 1 and 3 stay taken; the iterators take 0 and 2.
    pMap->CloseGet(0);
    {
        TUtSafePtrMapIterator<int, Value> it(pMap.get());
        EXPECT_EQ(Of(it.First()), 10);
        EXPECT_EQ(it.GetHandle(), 0);
        EXPECT_EQ(Of(it.Next()), 20);
        EXPECT_EQ(it.Next(), nullptr);
        TUtSafePtrMapIterator<int, Value> third(pMap.get());
        EXPECT_EQ(Of(third.First()), 10);
        TUtSafePtrMapIterator<int, Value> refused(pMap.get());
        EXPECT_EQ(refused.First(), nullptr);
        EXPECT_EQ(refused.GetHandle(), -1);
    }
    // Leaving the block freed the iterators' handles, so GetFirst takes 0 again.
    int iAgain = -1;
    pMap->GetFirst(iAgain);
    EXPECT_EQ(iAgain, 0);
}

TEST_F(UtContainer, EmptyWalksRewindAndCurrentKeys)
{
    Map map(true);
    int iHandle = -1;
    EXPECT_EQ(map.GetFirst(iHandle), nullptr);
    // The handle is taken even though the empty map returns nothing, so it must still be closed.
    EXPECT_EQ(iHandle, 0); // taken all the same
    int iKey = -7;
    EXPECT_FALSE(map.GetCurrentKey(iHandle, iKey));
    EXPECT_TRUE(map.CloseGet(iHandle));

    map.Insert(1, new Value(1));
    map.Insert(2, new Value(2));
    map.GetFirst(iHandle);
    map.GetNext(iHandle);
    EXPECT_TRUE(map.GetCurrentKey(iHandle, iKey));
    EXPECT_EQ(iKey, 2);
    // Passing true rewinds the walk and returns null; until the next step there is no current key,
    // and the next step returns key 1.
    EXPECT_EQ(map.GetNext(iHandle, true), nullptr);
    EXPECT_FALSE(map.GetCurrentKey(iHandle, iKey)); // back on the first element
    EXPECT_EQ(Of(map.GetNext(iHandle)), 1);
    // Handle 3 was never opened here, so it has no current key.
    EXPECT_FALSE(map.GetCurrentKey(3, iKey));

    // Take removes the value without deleting it, so the test must delete it; a second Take or
    // Remove finds nothing.
    Value* pTaken = map.Take(1);
    EXPECT_EQ(Of(pTaken), 1);
    EXPECT_EQ(map.Take(1), nullptr);
    EXPECT_FALSE(map.Remove(1));
    delete pTaken;
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetNext(iHandle), nullptr);
    // RemoveAll also frees open handles, so the old handle returns null and GetFirst takes 0
    // again.
    EXPECT_EQ(map.GetFirst(iHandle), nullptr); // RemoveAll freed the handles
    EXPECT_EQ(iHandle, 0);
}

TEST_F(UtContainer, DuplicateKeyReplacesTheOldValueWithAWarningLine)
{
    DebugOutCapture log;
    const std::string sLine = "Warning: TUtSafePtrMap<Index,Type>::Insert() inserting an obj with duplicated "
                              "key, the old one has been deleted\n";
    std::unique_ptr<Map> pMap(MakeMap({1, 2, 3}));
    int iHandle;
    pMap->GetFirst(iHandle);
    // After GetFirst returned 1 and GetNext returned 2, the walk stands on 3.
    pMap->GetNext(iHandle); // now standing on 3
    pMap->Insert(3, new Value(33));
    EXPECT_EQ(log.Text(), sLine);
    // Three live values: 10, 20 and the new 33, since the owning map deleted the old 30.
    EXPECT_EQ(Value::s_iLive, 3);
    EXPECT_EQ(Of(pMap->Find(3)), 33);
    // The walk stepped past the old element; the new one sits behind it.
    EXPECT_EQ(pMap->GetNext(iHandle), nullptr);

    // A map that does not own its values reports the same and deletes nothing.
    Value kept(5);
    // A non-owning map warns the same way but deletes neither the old nor the new value.
    TUtSafePtrMap<int, Value> borrowed(false);
    borrowed.Insert(1, &kept);
    borrowed.Insert(1, &kept);
    EXPECT_EQ(log.Text(), sLine + sLine);
    borrowed.RemoveAll();
    EXPECT_EQ(kept.iValue, 5);
}

TEST_F(UtContainer, ListsWalkAndRemoveLikeTheMap)
{
    // An owning list walked by handle like the map, with the same four-handle limit.
    TUtSafePtrList<Value> list(true);
    for (int i = 1; i <= 4; ++i)
        list.PushBack(new Value(i));
    Value* pThird = nullptr;
    int aiHandle[4];
    for (int h = 0; h < 4; ++h)
        EXPECT_EQ(Of(list.GetFirst(aiHandle[h])), 1);
    int iFifth = 0;
    EXPECT_EQ(list.GetFirst(iFifth), nullptr);
    EXPECT_EQ(iFifth, -1);
    for (int h = 0; h < 4; ++h)
    {
        Value* p = list.GetNext(aiHandle[h]);
        EXPECT_EQ(Of(p), 2);
        // Only handle 0 steps again and returns 3, so it stands on 4 while the other three stand
        // on 3.
        if (h == 0)
            pThird = list.GetNext(aiHandle[h]);
    }
    // Handle 0 has returned 3 and stands on 4; the others stand on 3.
    EXPECT_TRUE(list.Remove(pThird));
    EXPECT_FALSE(list.Contains(pThird));
    for (int h = 0; h < 4; ++h)
        EXPECT_EQ(Of(list.GetNext(aiHandle[h])), 4);
    for (int h = 0; h < 4; ++h)
        list.CloseGet(h);
    Value* pFront = list.PopFront();
    EXPECT_EQ(Of(pFront), 1);
    delete pFront;
    // Two are left, 2 and 4: 3 was removed and 1 was popped.
    EXPECT_EQ(list.Count(), 2);

    // A list of plain ints returns pointers to its elements.
    TUtSafeList<int> values;
    for (int i = 1; i <= 3; ++i)
        values.PushBack(i);
    int iHandle;
    EXPECT_EQ(*values.GetFirst(iHandle), 1);
    // Removing 2, where the walk stands, moves it on to 3; GetNext with true then rewinds to 1.
    EXPECT_TRUE(values.Remove(2));
    EXPECT_EQ(*values.GetNext(iHandle), 3);
    EXPECT_EQ(values.GetNext(iHandle, true), nullptr);
    EXPECT_EQ(*values.GetNext(iHandle), 1);
    values.CloseGet(iHandle);
    {
        TUtSafePtrListIterator<int, TUtSafeList<int>> it(&values);
        EXPECT_EQ(*it.First(), 1);
        EXPECT_EQ(*it.Next(), 3);
        EXPECT_EQ(it.Next(), nullptr);
    }
    // The list now starts at 2, since 1 was popped.
    TUtSafePtrListIterator<Value> it(&list);
    EXPECT_EQ(Of(it.First()), 2);
}

TEST_F(UtContainer, VectorWalksKeepTheirNextElement)
{
    // An owning vector keeps each walk's next element even when an element in front of it is
    // removed.
    TUtSafePtrVector<Value> vector(true);
    for (int i = 1; i <= 4; ++i)
        vector.PushBack(new Value(i));
    int iA, iB;
    vector.GetFirst(iA);
    vector.GetNext(iA);  // returned 2, next 3
    vector.GetFirst(iB); // returned 1, next 2
    // At(1) holds value 2: walk A's next was already 3, and walk B's next was the removed 2, so it
    // moves on to 3.
    EXPECT_TRUE(vector.Remove(vector.At(1)));
    EXPECT_EQ(Of(vector.GetNext(iA)), 3);
    EXPECT_EQ(Of(vector.GetNext(iB)), 3);
    // An index past the end gives null.
    EXPECT_EQ(vector.At(5), nullptr);
    EXPECT_TRUE(vector.CloseGet(iA));
    EXPECT_FALSE(vector.CloseGet(iA));
}

TEST_F(UtContainer, IdAllocatorWrapsOnceThroughItsRange)
{
    Map map(true);
    // Ids from 1 to 3, with 0 as the invalid id; an id is free when the map holds no such key.
    TUtSafeMapIDAllocator<int, Value> ids(&map, 1, 3, 0);
    map.Insert(1, new Value(1));
    map.Insert(3, new Value(3));
    ids.SetCurrent(1);
    // Searching upward from the current 1, the first free id is 2, which becomes the current id.
    EXPECT_EQ(ids.Allocate(), 2);
    EXPECT_EQ(ids.GetCurrent(), 2);
    map.Insert(2, new Value(2));
    // With 1, 2 and 3 all held, the invalid id 0 is returned.
    EXPECT_EQ(ids.Allocate(), 0); // full
    map.Remove(1);
    // From 2 upward: 3 is held, then the range wraps to 1.
    EXPECT_EQ(ids.Allocate(), 1);
    map.Insert(1, new Value(1));
    map.Remove(3);
    ids.SetCurrent(0); // the invalid id: the search starts at the lowest
    EXPECT_EQ(ids.Allocate(), 3);

    // A range reaching the largest value does not overflow.
    Map wide(true);
    // The range runs from INT_MAX - 1 to INT_MAX with -1 as invalid; starting at INT_MAX, the
    // search wraps to INT_MAX - 1 instead of overflowing. Nothing is inserted, so the ids
    // alternate.
    TUtSafeMapIDAllocator<int, Value> top(&wide, INT_MAX - 1, INT_MAX, -1);
    top.SetCurrent(INT_MAX);
    EXPECT_EQ(top.Allocate(), INT_MAX - 1);
    EXPECT_EQ(top.Allocate(), INT_MAX);
    EXPECT_EQ(top.Allocate(), INT_MAX - 1);

    // Without a map there is nothing to allocate against, so the invalid id comes back.
    TUtSafeMapIDAllocator<int, Value> none(nullptr, 1, 3, 0);
    EXPECT_EQ(none.Allocate(), 0);
}

TEST_F(UtContainer, StlWrappersOwnTheirElements)
{
    TUtSTLPtrList<Value> list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_TRUE(list.PushBack(new Value(1)));
    Value* pSecond = new Value(2);
    list.PushBack(pSecond);
    list.PushBack(new Value(3));
    EXPECT_EQ(Of(list.GetFirst()), 1);
    // The list owns pSecond and deletes it on removal; its cursor moves on to 3.
    EXPECT_TRUE(list.Remove(pSecond)); // the cursor stood on it
    EXPECT_EQ(Of(list.GetNext()), 3);
    EXPECT_EQ(list.GetNext(), nullptr);

    TUtSTLPtrMap<int, Value> map;
    map.Insert(2, new Value(2));
    map.Insert(1, new Value(1));
    map.Insert(1, new Value(11)); // the old value is deleted
    // Four live: 1 and 3 in the list, 2 and 11 in the map, since inserting 11 deleted the old 1.
    EXPECT_EQ(Value::s_iLive, 4);
    // The walk starts at key 1, the smallest, even though key 2 was inserted first.
    EXPECT_EQ(Of(map.GetFirst()), 11);
    EXPECT_TRUE(map.Remove(2)); // the cursor stood on it
    EXPECT_EQ(map.GetNext(), nullptr);
    map.Clear();
    // Clear deletes the map's two values; the list's two remain until it is destroyed.
    EXPECT_EQ(Value::s_iLive, 2);
}

namespace
{
// Counts constructions and destructions to show when the singleton makes and deletes its instance.
struct Shared
{
    Shared() { ++s_iMade; }
    ~Shared() { ++s_iDeleted; }
    static int s_iMade, s_iDeleted;
};
int Shared::s_iMade = 0;
int Shared::s_iDeleted = 0;
} // namespace

// The instance is made once and shared by every holder; it is deleted only when the last holder
// goes, after which the holder count is 0.
TEST(UtSingleton, LastHolderDeletesTheInstance)
{
    EXPECT_FALSE(TUtSingleton<Shared>::HasInstance());
    {
        TUtSingleton<Shared> first;
        {
            TUtSingleton<Shared> second;
            EXPECT_EQ(TUtSingleton<Shared>::HolderCount(), 2);
            Shared* p = TUtSingleton<Shared>::Instance();
            EXPECT_EQ(TUtSingleton<Shared>::Instance(), p);
            EXPECT_EQ(Shared::s_iMade, 1);
        }
        EXPECT_EQ(Shared::s_iDeleted, 0);
        EXPECT_TRUE(TUtSingleton<Shared>::HasInstance());
    }
    EXPECT_EQ(Shared::s_iDeleted, 1);
    EXPECT_FALSE(TUtSingleton<Shared>::HasInstance());
    EXPECT_EQ(TUtSingleton<Shared>::HolderCount(), 0);
}
