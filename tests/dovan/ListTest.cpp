/*
 * Exercises the intrusive list TUtLList through Item, a TUtListData whose key is its own value and
 * whose static counter tracks live items, so the fixture's TearDown can prove every list freed
 * what it owned. Small helpers read values by position, fill a list, and serve as the clone, file
 * and buffer factories that the copy and read calls take. The tests cover the position index
 * (built on demand or kept), the cursor that walks the list and keeps its item through inserts and
 * deletes, and range deletes with their warnings. They also cover stable sorting with
 * cursor-driven search, chains and ownership, and streaming to buffers and files.
 */
#include "Utility/TUtList.h"

#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// An item that counts the live ones and streams its value as its head.
struct Item : TUtListData
{
    // The key points at iValue, which is what CompareInt reads in Sort and FindFirst; every
    // construction counts toward s_iLive.
    explicit Item(int32_t v) : iValue(v)
    {
        m_pKey = &iValue;
        ++s_iLive;
    }
    ~Item() override { --s_iLive; }

    // File form: the head is the raw 4-byte value and the body a single 'b', so an item read from
    // a file can be told from one read from a buffer by cBody.
    void WriteHead(FILE* pFile) override { std::fwrite(&iValue, 4, 1, pFile); }
    void WriteBody(FILE* pFile) override { std::fputc('b', pFile); }
    void ReadBody(FILE* pFile) override { cBody = char(std::fgetc(pFile)); }
    // Called with null it only reports the byte count; WriteToBuffer relies on that to size the
    // whole buffer before writing.
    int WriteHead(uint8_t* pBuffer) override
    {
        if (pBuffer)
            std::memcpy(pBuffer, &iValue, 4);
        return 4;
    }
    // The buffer body is 'B', unlike the 'b' of the file form.
    int WriteBody(uint8_t* pBuffer) override
    {
        if (pBuffer)
            *pBuffer = 'B';
        return 1;
    }
    // Returns the bytes it consumed so the reader can step past this body.
    int ReadBody(const uint8_t* pBuffer) override
    {
        cBody = char(*pBuffer);
        return 1;
    }

    int32_t iValue;
    // Set by ReadBody and by the sort test to tag items; 0 until then.
    char cBody = 0;
    // Raised by each constructor and lowered by each destructor; the fixture expects 0 after each
    // test.
    static int s_iLive;
};
int Item::s_iLive = 0;

// A missing item becomes -999, so a null result shows up as a wrong value instead of a crash.
int ValueOf(TUtListData* p)
{
    return p ? static_cast<Item*>(p)->iValue : -999;
}

// Reads by position through GetAt, which builds or uses the index, unlike the GetFirst/GetNext
// walk.
std::vector<int> Values(TUtLList& list)
{
    std::vector<int> v;
    for (int i = 0; i < list.GetCount(); ++i)
        v.push_back(ValueOf(list.GetAt(i)));
    return v;
}

void Fill(TUtLList& list, std::initializer_list<int> values)
{
    for (int v : values)
        list.Append(new Item(v));
}

// Clone factory for AppendCopies: a fresh Item with the same value, owned by the list that
// receives it.
TUtListData* CloneItem(const TUtListData* p)
{
    return new Item(static_cast<const Item*>(p)->iValue);
}

// File factory for ReadFromFile: returns null once 4 bytes can no longer be read, which is how the
// damaged-count case ends.
TUtListData* ItemFromFile(FILE* pFile)
{
    int32_t v;
    return std::fread(&v, 4, 1, pFile) == 1 ? new Item(v) : nullptr;
}

// Buffer factory: always takes 4 bytes and reports them through iUsed so ReadFromBuffer can
// advance.
TUtListData* ItemFromBuffer(const uint8_t* pBuffer, int& iUsed)
{
    int32_t v;
    std::memcpy(&v, pBuffer, 4);
    iUsed = 4;
    return new Item(v);
}
} // namespace

class UtList : public testing::Test
{
protected:
    // Every Item built in a test must be gone by now, so a list that leaks its items fails here.
    void TearDown() override { EXPECT_EQ(Item::s_iLive, 0); }
};

TEST_F(UtList, AutoIndexIsBuiltOnFirstAccessByPosition)
{
    // On first build the capacity is the next multiple of 8 strictly above the count: 7 items give
    // 8, 8 give 16, 16 give 24.
    struct Case
    {
        int iItems, iCapacity;
    } cases[] = {{6, 8}, {7, 8}, {8, 16}, {15, 16}, {16, 24}};
    for (const Case& c : cases)
    {
        TUtLList list(false, true);
        for (int i = 0; i < c.iItems; ++i)
            list.Append(new Item(i));
        // An auto-index list starts without an index; the GetAt(5) call is what builds it.
        EXPECT_FALSE(list.HasIndex());
        EXPECT_EQ(ValueOf(list.GetAt(5)), 5);
        EXPECT_TRUE(list.HasIndex());
        EXPECT_EQ(list.GetIndexCapacity(), c.iCapacity) << c.iItems;
    }
}

TEST_F(UtList, HeldIndexGrowsInStepsOfEightAndFollowsEveryChange)
{
    // A held index starts at capacity 8 before any item and grows by 8 when the ninth item
    // arrives.
    TUtLList list(true, false);
    EXPECT_EQ(list.GetIndexCapacity(), 8);
    for (int i = 0; i < 8; ++i)
        list.Append(new Item(i));
    EXPECT_EQ(list.GetIndexCapacity(), 8);
    list.Append(new Item(8));
    EXPECT_EQ(list.GetIndexCapacity(), 16);

    // Trace: -1 goes in front; 50 goes to position 5, before 4; 100, asked for past the end, is
    // appended; DeleteAt(2) removes 1; DeleteList(6, 2) removes 5 and 6.
    list.InsertAt(0, new Item(-1));
    list.InsertAt(5, new Item(50));
    list.InsertAt(100, new Item(100));
    list.DeleteAt(2);
    EXPECT_TRUE(list.DeleteList(6, 2));
    const std::vector<int> expected = {-1, 0, 2, 3, 50, 4, 7, 8, 100};
    EXPECT_EQ(Values(list), expected);
    // The same walk without an index.
    std::vector<int> walked;
    for (TUtListData* p = list.GetFirst(); p; p = list.GetNext())
        walked.push_back(ValueOf(p));
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(ValueOf(list.GetLast()), 100);
}

TEST_F(UtList, OutsideIndexesGiveNull)
{
    TUtLList list;
    // An empty list reports cursor index -1 and null for every lookup.
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_EQ(list.GetCursorIndex(), -1);
    EXPECT_EQ(list.DetachAt(0), nullptr);
    Fill(list, {1, 2, 3});
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAtAndSetCursor(3), nullptr);
    EXPECT_EQ(list.GetCursorItem(), nullptr);
    EXPECT_FALSE(list.DeleteAt(3));
    // An item on the stack that was never appended: Detach and Delete must refuse it without
    // unlinking or freeing it.
    Item stranger(9);
    EXPECT_EQ(list.Detach(&stranger), nullptr);
    EXPECT_FALSE(list.Delete(&stranger));
}

TEST_F(UtList, DeletingTheCursorItemWhileWalkingVisitsEveryOtherItemOnce)
{
    for (bool bIndex : {false, true})
    {
        TUtLList list(bIndex, false);
        Fill(list, {1, 2, 3, 4, 5, 6});
        std::vector<int> seen;
        // Delete the odd ones as the walk meets them; the head goes first.
        for (TUtListData* p = list.GetFirst(); p; p = list.GetNext())
        {
            seen.push_back(ValueOf(p));
            if (ValueOf(p) % 2)
            {
                // Deleting the current item leaves GetNext on its successor, with or without the
                // index, so no item is skipped or repeated.
                EXPECT_TRUE(list.Delete(p));
            }
        }
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(Values(list), (std::vector<int>{2, 4, 6}));
    }
}

TEST_F(UtList, CursorKeepsItsItemWhenOthersComeAndGo)
{
    TUtLList list;
    Fill(list, {10, 11, 12, 13});
    // The cursor is on 12 at position 2; an insert before it raises its index, an insert after
    // leaves it, and a detach before it lowers it, while the item stays the same.
    TUtListData* pCursor = list.GetAtAndSetCursor(2);
    list.InsertAt(0, new Item(9));
    EXPECT_EQ(list.GetCursorIndex(), 3);
    EXPECT_EQ(list.GetCursorItem(), pCursor);
    list.InsertAt(100, new Item(14)); // after the cursor: unchanged
    EXPECT_EQ(list.GetCursorIndex(), 3);
    // DetachAt hands ownership back, so the test deletes the item itself.
    delete list.DetachAt(0);
    EXPECT_EQ(list.GetCursorIndex(), 2);
    EXPECT_EQ(ValueOf(list.GetNext()), 13);

    // A null cursor means past the end: its index equals the count.
    list.SetCursorTo(nullptr);
    EXPECT_EQ(list.GetCursorIndex(), list.GetCount());
    EXPECT_EQ(list.GetCursorItem(), nullptr);
}

TEST_F(UtList, DeleteListChecksItsRangeAndMovesTheCursor)
{
    // Collects the warnings DeleteList reports, so their title, text, mode and kind can be
    // checked.
    FileReports reports;
    TUtLList list;
    Fill(list, {0, 1, 2, 3});
    // 2 + 3 runs past the 4 items, so nothing is deleted and one warning is reported.
    EXPECT_FALSE(list.DeleteList(2, 3));
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.All()[0].sTitle, "TUtLList::DeleteList warning !");
    EXPECT_EQ(reports.All()[0].sText, "iIdx or iCount is out of bound(iIdx:2, iCount:3, listLen:4)");
    EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_SHOW);
    EXPECT_EQ(reports.All()[0].iKind, TUT_REPORT_KIND_WARNING);
    EXPECT_FALSE(list.DeleteList(-1, 1));
    EXPECT_EQ(reports.LastText(), "iIdx or iCount is illeagle(iIdx:-1, iCount:1)");
    EXPECT_EQ(list.GetCount(), 4);

    // A cursor inside the range goes to the item before it; GetNext then
    // returns the item after the range.
    Fill(list, {4, 5});
    // The list is 0..5 with the cursor on 2; deleting positions 1 to 3 leaves 0, 4, 5 with the
    // cursor on 0.
    list.GetAtAndSetCursor(2);
    EXPECT_TRUE(list.DeleteList(1, 3));
    EXPECT_EQ(list.GetCursorIndex(), 0);
    EXPECT_EQ(ValueOf(list.GetCursorItem()), 0);
    EXPECT_EQ(ValueOf(list.GetNext()), 4);
    // A cursor after the range drops by the count.
    list.GetAtAndSetCursor(2);
    EXPECT_TRUE(list.DeleteList(0, 1));
    EXPECT_EQ(list.GetCursorIndex(), 1);
    EXPECT_EQ(ValueOf(list.GetCursorItem()), 5);
    // Emptying the list puts the cursor back at -1, and an empty range on an empty list fails.
    EXPECT_TRUE(list.DeleteList(0, 2));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCursorIndex(), -1);
    EXPECT_EQ(list.GetLast(), nullptr);
    EXPECT_FALSE(list.DeleteList(0, 0));
}

TEST_F(UtList, SortIsStableAndFindWalksTheMatches)
{
    TUtLList list(true, false);
    Fill(list, {3, 1, 2, 1, 3});
    // The two 1s are tagged so stability shows: 'a' must stay before 'b' after sorting.
    static_cast<Item*>(list.GetAt(1))->cBody = 'a';
    static_cast<Item*>(list.GetAt(3))->cBody = 'b';
    list.Sort(&TUtLList::CompareInt);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 1, 2, 3, 3}));
    EXPECT_EQ(static_cast<Item*>(list.GetAt(0))->cBody, 'a');
    EXPECT_EQ(static_cast<Item*>(list.GetAt(1))->cBody, 'b');
    EXPECT_TRUE(list.HasIndex());
    EXPECT_EQ(ValueOf(list.GetLast()), 3);

    const int32_t iThree = 3;
    // FindFirst leaves the cursor on the match, and FindNext continues from there; after the last
    // match the cursor sits at the count, 5.
    EXPECT_EQ(list.FindFirst(&iThree, &TUtLList::CompareInt), list.GetAt(3));
    EXPECT_EQ(list.GetCursorIndex(), 3);
    EXPECT_EQ(list.FindNext(&iThree, &TUtLList::CompareInt), list.GetAt(4));
    EXPECT_EQ(list.GetCursorIndex(), 4);
    EXPECT_EQ(list.FindNext(&iThree, &TUtLList::CompareInt), nullptr);
    EXPECT_EQ(list.GetCursorIndex(), 5);

    const double a = 1.5, b = 2.5;
    const float f = 1.0f, g = 1.0f;
    // The comparers return 1, -1 or 0, not a difference.
    EXPECT_EQ(TUtLList::CompareDouble(&b, &a), 1);
    EXPECT_EQ(TUtLList::CompareDouble(&a, &b), -1);
    EXPECT_EQ(TUtLList::CompareFloat(&f, &g), 0);
}

TEST_F(UtList, ChainsCopiesAndOwnership)
{
    TUtLList list;
    Item* pA = new Item(1);
    // Items linked by hand through m_pNext; AppendChain takes the whole chain, giving a count of
    // 3.
    pA->m_pNext = new Item(2);
    pA->m_pNext->m_pNext = new Item(3);
    list.AppendChain(pA);
    EXPECT_EQ(list.GetCount(), 3);
    // Copying a list into itself copies only the three items it held when called.
    list.AppendCopies(list, &CloneItem);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 1, 2, 3}));

    // A list that does not own its items leaves them alive.
    Item kept(7);
    {
        TUtLList borrowed;
        // Without ownership, DeleteAt only unlinks and the list's destructor frees nothing, so
        // kept survives.
        borrowed.SetOwnsItems(false);
        borrowed.Append(&kept);
        EXPECT_TRUE(borrowed.DeleteAt(0));
        borrowed.Append(&kept);
    }
    EXPECT_EQ(kept.m_pNext, nullptr);

    // A long chain deleted through its head does not recurse item by item.
    Item* pHead = new Item(0);
    Item* pTail = pHead;
    for (int i = 1; i < 200000; ++i)
        pTail = static_cast<Item*>(pTail->m_pNext = new Item(i));
    delete pHead;
    // Seven remain: the six in list and kept; every item of the long chain is gone.
    EXPECT_EQ(Item::s_iLive, 7);
}

TEST_F(UtList, StreamsToBuffersAndFiles)
{
    TUtLList list;
    Fill(list, {5, 6, 7});
    // A null buffer gives only the size: a 4-byte count, three 4-byte heads, then three 1-byte
    // bodies, 19 in all.
    const int iSize = list.WriteToBuffer(nullptr);
    EXPECT_EQ(iSize, 4 + 3 * 4 + 3);
    std::vector<uint8_t> buffer(size_t(iSize), 0);
    EXPECT_EQ(list.WriteToBuffer(buffer.data()), iSize);
    const std::vector<uint8_t> expected = {3, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 'B', 'B', 'B'};
    EXPECT_EQ(buffer, expected);

    TUtLList back;
    // ReadFromBuffer returns the bytes consumed, all 19, and the bodies come back through ReadBody
    // as 'B'.
    EXPECT_EQ(back.ReadFromBuffer(&ItemFromBuffer, buffer.data()), iSize);
    EXPECT_EQ(Values(back), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(static_cast<Item*>(back.GetAt(2))->cBody, 'B');

    FILE* pFile = std::tmpfile();
    ASSERT_NE(pFile, nullptr);
    // The cursor is set first to show that writing the file does not move it.
    list.GetAtAndSetCursor(1);
    list.WriteToFile(pFile);
    EXPECT_EQ(list.GetCursorIndex(), 1);
    std::rewind(pFile);
    TUtLList fromFile;
    EXPECT_TRUE(fromFile.ReadFromFile(&ItemFromFile, pFile));
    EXPECT_EQ(Values(fromFile), (std::vector<int>{5, 6, 7}));
    // The file form's body is 'b', so this item came through the file path.
    EXPECT_EQ(static_cast<Item*>(fromFile.GetAt(0))->cBody, 'b');
    std::fclose(pFile);

    // A damaged count stops at the end of the file, not at the count.
    pFile = std::tmpfile();
    // The count in front claims far more items than follow; only one head is there, so reading
    // fails after one item.
    const uint8_t acHuge[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
    std::fwrite(acHuge, 1, sizeof acHuge, pFile);
    std::rewind(pFile);
    TUtLList damaged;
    EXPECT_FALSE(damaged.ReadFromFile(&ItemFromFile, pFile));
    EXPECT_EQ(damaged.GetCount(), 1);
    std::fclose(pFile);
}
