/*
 * Keeps TUtListData items in a singly linked chain through their m_pNext. An optional pointer
 * array (the index) gives direct access by position, and a cursor of index and item drives
 * GetFirst/GetNext, FindFirst/FindNext and the cursor setters. Every insertion and removal keeps
 * the chain, the index, m_iCount, m_pEndList and the cursor in step. Items are deleted on removal
 * only when m_bOwnsItems is set. Files and buffers hold the count, then every item's head, then
 * every body, and reading appends to the existing items in that same order.
 */
#include "Utility/TUtList.h"

#include "Utility/TUtFormat.h"
#include "Utility/TUtReport.h"

#include <climits>
#include <cstring>

TUtListData::~TUtListData()
{
    // The chain goes one item at a time, so a long chain cannot exhaust the stack.
    TUtListData* pItem = m_bDeleteChain ? m_pNext : nullptr;
    m_pNext = nullptr;
    while (pItem)
    {
        TUtListData* pNext = pItem->m_bDeleteChain ? pItem->m_pNext : nullptr;
        // Cleared before delete so the deleted item's own destructor finds no chain to walk again.
        pItem->m_pNext = nullptr;
        delete pItem;
        pItem = pNext;
    }
}

namespace
{
const int kIndexStep = 8;

// The index capacity for a list of count items: a multiple of 8 above it.
int IndexCapacityFor(int iCount)
{
    // Always strictly above the count: 0 and 7 give 8, 8 gives 16, 13 gives 16.
    return (iCount / kIndexStep) * kIndexStep + kIndexStep;
}

template <typename T> int Compare(const void* pA, const void* pB)
{
    const T a = *static_cast<const T*>(pA);
    const T b = *static_cast<const T*>(pB);
    // A NaN on either side gives -1, since both tests fail.
    return a > b ? 1 : (a == b ? 0 : -1);
}
} // namespace

TUtLList::TUtLList(bool bBuildIndex, bool bAutoIndex)
    : m_pHead(nullptr), m_pEndList(nullptr), m_ppIndex(nullptr), m_iCount(0), m_iIndexCapacity(0),
      m_bOwnsItems(true), m_bAutoIndex(bAutoIndex), m_iCursorIndex(-1), m_pCursorItem(nullptr)
{
    if (bBuildIndex)
        BuildIndex();
}

TUtLList::~TUtLList()
{
    DropIndex();
    TUtListData* pItem = m_pHead;
    m_pHead = m_pEndList = nullptr;
    while (pItem)
    {
        // The next item is saved because _DestroyItem clears m_pNext.
        TUtListData* pNext = pItem->m_pNext;
        _DestroyItem(pItem);
        pItem = pNext;
    }
}

void TUtLList::_DestroyItem(TUtListData* pItem)
{
    // Cleared so the item's own destructor, even with m_bDeleteChain, deletes nothing further of
    // this list.
    pItem->m_pNext = nullptr;
    if (m_bOwnsItems)
        delete pItem;
}

void TUtLList::DeleteAll(bool bRebuildIndex)
{
    DropIndex();
    TUtListData* pItem = m_pHead;
    // The list is emptied before any item is destroyed, so a destructor that looks at this list
    // sees it empty.
    m_pHead = m_pEndList = nullptr;
    m_iCount = 0;
    m_iCursorIndex = -1;
    m_pCursorItem = nullptr;
    while (pItem)
    {
        TUtListData* pNext = pItem->m_pNext;
        _DestroyItem(pItem);
        pItem = pNext;
    }
    if (bRebuildIndex)
        BuildIndex();
}

void TUtLList::BuildIndex()
{
    DropIndex();
    // The fill below trusts m_iCount to equal the chain's length.
    m_iIndexCapacity = IndexCapacityFor(m_iCount);
    m_ppIndex = new TUtListData*[m_iIndexCapacity];
    int i = 0;
    for (TUtListData* p = m_pHead; p; p = p->m_pNext)
        m_ppIndex[i++] = p;
}

void TUtLList::DropIndex()
{
    delete[] m_ppIndex;
    m_ppIndex = nullptr;
    m_iIndexCapacity = 0;
}

void TUtLList::_GrowIndexFor(int iCount)
{
    // Without an index there is nothing to grow. Only the first m_iCount slots are live and
    // copied.
    if (!m_ppIndex || iCount <= m_iIndexCapacity)
        return;
    const int iCapacity = IndexCapacityFor(iCount);
    TUtListData** ppIndex = new TUtListData*[iCapacity];
    std::memcpy(ppIndex, m_ppIndex, sizeof(TUtListData*) * m_iCount);
    delete[] m_ppIndex;
    m_ppIndex = ppIndex;
    m_iIndexCapacity = iCapacity;
}

TUtListData* TUtLList::_WalkTo(int iIndex) const
{
    TUtListData* p = m_pHead;
    for (int i = 0; p && i < iIndex; ++i)
        p = p->m_pNext;
    return p;
}

TUtListData* TUtLList::_Lookup(int iIndex)
{
    // The caller has checked the range; with no index this walks from the head.
    return m_ppIndex ? m_ppIndex[iIndex] : _WalkTo(iIndex);
}

int TUtLList::_PositionOf(const TUtListData* pItem) const
{
    if (!pItem)
        return -1;
    int i = 0;
    for (const TUtListData* p = m_pHead; p; p = p->m_pNext, ++i)
        if (p == pItem)
            return i;
    return -1;
}

void TUtLList::Append(TUtListData* pItem)
{
    if (!pItem)
        return;
    pItem->m_pNext = nullptr;
    if (m_pEndList)
        m_pEndList->m_pNext = pItem;
    else
        m_pHead = pItem;
    m_pEndList = pItem;
    if (m_ppIndex)
    {
        // Grows before writing slot m_iCount, which the capacity rule keeps free for at least one
        // more item.
        _GrowIndexFor(m_iCount + 1);
        m_ppIndex[m_iCount] = pItem;
    }
    ++m_iCount;
}

void TUtLList::AppendChain(TUtListData* pFirst)
{
    while (pFirst)
    {
        // Saved first: Append clears m_pNext.
        TUtListData* pNext = pFirst->m_pNext;
        Append(pFirst);
        pFirst = pNext;
    }
}

void TUtLList::InsertAt(int iIndex, TUtListData* pItem)
{
    if (!pItem)
        return;
    // Out-of-range indexes are clamped. With 3 items, -5 goes to 0, 2 stays 2 and 9 appends at 3.
    const int iPosition = iIndex < 1 ? 0 : (iIndex < m_iCount ? iIndex : m_iCount);
    TUtListData* pPrevious = iPosition == 0 ? nullptr : _Lookup(iPosition - 1);
    pItem->m_pNext = pPrevious ? pPrevious->m_pNext : m_pHead;
    if (pPrevious)
        pPrevious->m_pNext = pItem;
    else
        m_pHead = pItem;
    if (!pItem->m_pNext)
        m_pEndList = pItem;
    if (m_ppIndex)
    {
        _GrowIndexFor(m_iCount + 1);
        std::memmove(m_ppIndex + iPosition + 1, m_ppIndex + iPosition,
                     sizeof(TUtListData*) * (m_iCount - iPosition));
        m_ppIndex[iPosition] = pItem;
    }
    ++m_iCount;
    // An item inserted at or before the cursor pushes the cursor index up one. The cursor item
    // pointer still names the same item.
    if (m_iCursorIndex >= 0 && m_iCursorIndex >= iPosition)
        ++m_iCursorIndex;
}

// pPrevious must be the item just before iIndex, or null for the head; the index array and the
// cursor are shifted to match.
TUtListData* TUtLList::_Unlink(int iIndex, TUtListData* pPrevious)
{
    TUtListData* pItem = pPrevious ? pPrevious->m_pNext : m_pHead;
    if (pPrevious)
        pPrevious->m_pNext = pItem->m_pNext;
    else
        m_pHead = pItem->m_pNext;
    if (m_pEndList == pItem)
        m_pEndList = pPrevious;
    pItem->m_pNext = nullptr;
    if (m_ppIndex)
        std::memmove(m_ppIndex + iIndex, m_ppIndex + iIndex + 1,
                     sizeof(TUtListData*) * (m_iCount - iIndex - 1));
    --m_iCount;
    if (m_iCursorIndex >= 0 && m_iCursorIndex >= iIndex)
        --m_iCursorIndex;
    // The cursor falls back to the item before the removed one, so GetNext continues with what
    // followed it. At the head it becomes null and GetNext restarts at the new head.
    if (m_pCursorItem == pItem)
        m_pCursorItem = pPrevious;
    if (m_iCount == 0)
    {
        m_pHead = m_pEndList = nullptr;
        m_iCursorIndex = -1;
        m_pCursorItem = nullptr;
    }
    return pItem;
}

TUtListData* TUtLList::DetachAt(int iIndex)
{
    if (m_iCount == 0 || iIndex < 0 || iIndex >= m_iCount)
        return nullptr;
    // The item is only unlinked and is returned to the caller whatever m_bOwnsItems is.
    return _Unlink(iIndex, iIndex == 0 ? nullptr : _Lookup(iIndex - 1));
}

TUtListData* TUtLList::Detach(TUtListData* pItem)
{
    if (!pItem)
        return nullptr;
    TUtListData* pPrevious = nullptr;
    int i = 0;
    // One walk finds both the position and the previous item that _Unlink needs. An item not in
    // this list gives null.
    for (TUtListData* p = m_pHead; p; pPrevious = p, p = p->m_pNext, ++i)
        if (p == pItem)
            return _Unlink(i, pPrevious);
    return nullptr;
}

bool TUtLList::DeleteAt(int iIndex)
{
    TUtListData* pItem = DetachAt(iIndex);
    if (!pItem)
        return false;
    _DestroyItem(pItem);
    return true;
}

bool TUtLList::Delete(TUtListData* pItem)
{
    if (!Detach(pItem))
        return false;
    _DestroyItem(pItem);
    return true;
}

bool TUtLList::DeleteList(int iIndex, int iCount)
{
    if (m_iCount == 0)
        return false;
    if (iIndex < 0 || iCount < 0)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_WARNING, "TUtLList::DeleteList warning !",
                  "iIdx or iCount is illeagle(iIdx:%d, iCount:%d)", iIndex, iCount);
        return false;
    }
    // The sum is taken in 64 bits. With 5 items, index 3 and count 3 makes 6, which is refused.
    if (iIndex >= m_iCount || int64_t(iIndex) + iCount > m_iCount)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_WARNING, "TUtLList::DeleteList warning !",
                  "iIdx or iCount is out of bound(iIdx:%d, iCount:%d, listLen:%d)", iIndex, iCount, m_iCount);
        return false;
    }
    if (iCount == 0)
        return true;

    TUtListData* pPrevious = iIndex == 0 ? nullptr : _Lookup(iIndex - 1);
    TUtListData* pItem = pPrevious ? pPrevious->m_pNext : m_pHead;
    for (int k = 0; k < iCount; ++k)
    {
        TUtListData* pNext = pItem->m_pNext;
        _DestroyItem(pItem);
        pItem = pNext;
    }
    if (pPrevious)
        pPrevious->m_pNext = pItem;
    else
        m_pHead = pItem;
    if (!pItem)
        m_pEndList = pPrevious;
    if (m_ppIndex)
        std::memmove(m_ppIndex + iIndex, m_ppIndex + iIndex + iCount,
                     sizeof(TUtListData*) * (m_iCount - iIndex - iCount));
    m_iCount -= iCount;

    // A cursor inside the removed range moves to the item before it, as with a single removal. A
    // cursor after the range shifts down by the count.
    if (m_iCursorIndex >= iIndex && m_iCursorIndex < iIndex + iCount)
    {
        m_iCursorIndex = iIndex - 1 < -1 ? -1 : iIndex - 1;
        if (m_pCursorItem)
            m_pCursorItem = pPrevious;
    }
    else if (m_iCursorIndex >= iIndex + iCount)
        m_iCursorIndex -= iCount;
    if (m_iCount == 0)
    {
        m_pHead = m_pEndList = nullptr;
        m_iCursorIndex = -1;
        m_pCursorItem = nullptr;
    }
    return true;
}

TUtListData* TUtLList::GetAt(int iIndex)
{
    if (m_iCount == 0 || iIndex < 0 || iIndex >= m_iCount)
        return nullptr;
    // With auto index on, the first positional read builds the index, and later ones are direct.
    if (!m_ppIndex && m_bAutoIndex)
        BuildIndex();
    return _Lookup(iIndex);
}

TUtListData* TUtLList::GetAtAndSetCursor(int iIndex)
{
    TUtListData* pItem = GetAt(iIndex);
    m_iCursorIndex = pItem ? iIndex : -1;
    m_pCursorItem = pItem;
    return pItem;
}

TUtListData* TUtLList::GetLast()
{
    if (m_iCount == 0)
        return nullptr;
    // GetLast also builds the auto index, though the answer comes from m_pEndList.
    if (!m_ppIndex && m_bAutoIndex)
        BuildIndex();
    return m_pEndList;
}

TUtListData* TUtLList::GetLastAndSetCursor()
{
    TUtListData* pItem = GetLast();
    m_iCursorIndex = pItem ? m_iCount - 1 : -1;
    m_pCursorItem = pItem;
    return pItem;
}

TUtListData* TUtLList::GetFirst()
{
    m_iCursorIndex = m_pHead ? 0 : -1;
    m_pCursorItem = m_pHead;
    return m_pHead;
}

TUtListData* TUtLList::GetNext()
{
    if (!m_pHead)
    {
        m_iCursorIndex = -1;
        m_pCursorItem = nullptr;
        return nullptr;
    }
    if (!m_pCursorItem)
        return GetFirst();
    // Past the last item this returns null with the index at m_iCount. The following GetNext sees
    // no cursor item and starts again at the head.
    m_pCursorItem = m_pCursorItem->m_pNext;
    ++m_iCursorIndex;
    return m_pCursorItem;
}

void TUtLList::SetCursorTo(TUtListData* pItem)
{
    const int iPosition = _PositionOf(pItem);
    // An item not in the list leaves the cursor past the end with no item, so the next GetNext
    // starts at the head.
    m_iCursorIndex = iPosition >= 0 ? iPosition : m_iCount;
    m_pCursorItem = iPosition >= 0 ? pItem : nullptr;
}

// pfnCompare receives the item's key first and the searched key second; 0 means a match. Either
// way the cursor is left at the result.
TUtListData* TUtLList::_FindFrom(TUtListData* pItem, int iIndex, const void* pKey, TUtListCompare pfnCompare)
{
    for (; pItem; pItem = pItem->m_pNext, ++iIndex)
        if (pfnCompare(pItem->m_pKey, pKey) == 0)
        {
            m_iCursorIndex = iIndex;
            m_pCursorItem = pItem;
            return pItem;
        }
    m_iCursorIndex = m_iCount;
    m_pCursorItem = nullptr;
    return nullptr;
}

TUtListData* TUtLList::FindFirst(const void* pKey, TUtListCompare pfnCompare)
{
    return _FindFrom(m_pHead, 0, pKey, pfnCompare);
}

TUtListData* TUtLList::FindNext(const void* pKey, TUtListCompare pfnCompare)
{
    if (m_pCursorItem)
        return _FindFrom(m_pCursorItem->m_pNext, m_iCursorIndex + 1, pKey, pfnCompare);
    // With no cursor item the search begins at the second item, index 1.
    return _FindFrom(m_pHead ? m_pHead->m_pNext : nullptr, 1, pKey, pfnCompare);
}

void TUtLList::Sort(TUtListCompare pfnCompare)
{
    // Selection sort, quadratic in the count. The index is dropped during the relinking and
    // rebuilt afterwards if there was one.
    const bool bHadIndex = HasIndex();
    DropIndex();
    TUtListData* pSortedHead = nullptr;
    TUtListData* pSortedTail = nullptr;
    TUtListData* pRest = m_pHead;
    while (pRest)
    {
        // The smallest remaining item; the first of equal ones stays first.
        TUtListData* pBest = pRest;
        TUtListData* pBestPrevious = nullptr;
        for (TUtListData *pPrevious = pRest, *p = pRest->m_pNext; p; pPrevious = p, p = p->m_pNext)
            if (pfnCompare(pBest->m_pKey, p->m_pKey) == 1)
            {
                pBest = p;
                pBestPrevious = pPrevious;
            }
        if (pBestPrevious)
            pBestPrevious->m_pNext = pBest->m_pNext;
        else
            pRest = pBest->m_pNext;
        pBest->m_pNext = nullptr;
        if (pSortedTail)
            pSortedTail->m_pNext = pBest;
        else
            pSortedHead = pBest;
        pSortedTail = pBest;
    }
    m_pHead = pSortedHead;
    m_pEndList = pSortedTail;
    if (m_pCursorItem)
        m_iCursorIndex = _PositionOf(m_pCursorItem);
    if (bHadIndex)
        BuildIndex();
}

void TUtLList::AppendCopies(TUtLList& source, TUtListData* (*pfnClone)(const TUtListData* pItem))
{
    const bool bHadIndex = HasIndex();
    // The index is rebuilt once at the end rather than grown on each append.
    DropIndex();
    // Counted first: the source may be this very list.
    const int iCount = source.m_iCount;
    TUtListData* p = source.m_pHead;
    for (int i = 0; i < iCount && p; ++i, p = p->m_pNext)
        Append(pfnClone(p));
    if (bHadIndex)
        BuildIndex();
}

void TUtLList::WriteToFile(FILE* pFile)
{
    uint8_t acCount[4];
    // Count, then every head, then every body. The write results are not checked.
    TUtPutU32(acCount, uint32_t(m_iCount));
    std::fwrite(acCount, 1, 4, pFile);
    for (TUtListData* p = m_pHead; p; p = p->m_pNext)
        p->WriteHead(pFile);
    for (TUtListData* p = m_pHead; p; p = p->m_pNext)
        p->WriteBody(pFile);
}

bool TUtLList::ReadFromFile(TUtListFileFactory pfnFactory, FILE* pFile)
{
    uint8_t acCount[4];
    if (std::fread(acCount, 1, 4, pFile) != 4)
        return false;
    const uint32_t uCount = TUtGetU32(acCount);
    // Items are appended after those already present, and bodies are read only for the new ones.
    TUtListData* pLastBefore = m_pEndList;
    bool bComplete = true;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // Items come one by one from the file, so a damaged count cannot make
        // anything larger than what the file holds.
        TUtListData* pItem = pfnFactory(pFile);
        if (!pItem)
        {
            bComplete = false;
            break;
        }
        Append(pItem);
    }
    // Bodies follow all heads, as WriteToFile lays them out. If the factory stopped early, the
    // bodies of the items made so far are still read.
    for (TUtListData* p = pLastBefore ? pLastBefore->m_pNext : m_pHead; p; p = p->m_pNext)
        p->ReadBody(pFile);
    return bComplete;
}

// A null buffer only measures. With two items of 6-byte heads and 10-byte bodies, the total is 4 +
// 12 + 20 = 36.
int TUtLList::WriteToBuffer(uint8_t* pBuffer)
{
    if (pBuffer)
        TUtPutU32(pBuffer, uint32_t(m_iCount));
    int iTotal = 4;
    for (TUtListData* p = m_pHead; p; p = p->m_pNext)
        iTotal += p->WriteHead(pBuffer ? pBuffer + iTotal : nullptr);
    for (TUtListData* p = m_pHead; p; p = p->m_pNext)
        iTotal += p->WriteBody(pBuffer ? pBuffer + iTotal : nullptr);
    return iTotal;
}

int TUtLList::ReadFromBuffer(TUtListBufferFactory pfnFactory, const uint8_t* pBuffer)
{
    const uint32_t uCount = TUtGetU32(pBuffer);
    int iOffset = 4;
    TUtListData* pLastBefore = m_pEndList;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        int iUsed = 0;
        // The factory reports the bytes its head used through iUsed, which moves the offset on to
        // the next head.
        TUtListData* pItem = pfnFactory(pBuffer + iOffset, iUsed);
        if (!pItem)
            break;
        iOffset += iUsed;
        Append(pItem);
    }
    for (TUtListData* p = pLastBefore ? pLastBefore->m_pNext : m_pHead; p; p = p->m_pNext)
        iOffset += p->ReadBody(pBuffer + iOffset);
    // The bytes consumed from pBuffer: the count, the heads made and the bodies read.
    return iOffset;
}

// The keys must point at a double, a float or an int32_t, matching the function used.
int TUtLList::CompareDouble(const void* pA, const void* pB)
{
    return Compare<double>(pA, pB);
}

int TUtLList::CompareFloat(const void* pA, const void* pB)
{
    return Compare<float>(pA, pB);
}

int TUtLList::CompareInt(const void* pA, const void* pB)
{
    return Compare<int32_t>(pA, pB);
}
