// An intrusive singly linked list with an optional index array for access by
// position, one cursor for walking, and removal (by position, by item or by
// range) that keeps the cursor valid: after the cursor's own item is removed,
// the next GetNext returns the item that followed it.
//
// The table reader keeps its tables in one; synchronised values are list items.
#pragma once

#include <cstdint>
#include <cstdio>

class TUtListData
{
public:
    TUtListData() : m_pKey(nullptr), m_bDeleteChain(true), m_pNext(nullptr) {}
    // With the delete-chain flag set, the items that follow through m_pNext go
    // too (a list clears m_pNext first, so it deletes one item at a time).
    virtual ~TUtListData();

    virtual void WriteHead(FILE* pFile) {}
    virtual void WriteBody(FILE* pFile) {}
    virtual void ReadBody(FILE* pFile) {}
    // Bytes written or read at the buffer; with a null buffer, the bytes that
    // would be written.
    virtual int WriteHead(uint8_t* pBuffer) { return 0; }
    virtual int WriteBody(uint8_t* pBuffer) { return 0; }
    virtual int ReadBody(const uint8_t* pBuffer) { return 0; }

    // What Sort and the find operations hand to the comparison function: a
    // pointer to the value the item is ordered by (an int, a float, a double).
    const void* m_pKey;
    bool m_bDeleteChain;
    TUtListData* m_pNext;
};

// Returns 1 when the first value is greater, 0 when equal, -1 otherwise.
typedef int (*TUtListCompare)(const void* pA, const void* pB);
// Creates an item from its head in the file.
typedef TUtListData* (*TUtListFileFactory)(FILE* pFile);
// Creates an item from its head at the buffer and reports the bytes it used.
typedef TUtListData* (*TUtListBufferFactory)(const uint8_t* pBuffer, int& iUsed);

class TUtLList
{
public:
    // With buildIndex an empty index of 8 slots is made at once; with autoIndex
    // the first access by position builds it.
    explicit TUtLList(bool bBuildIndex = false, bool bAutoIndex = false);
    virtual ~TUtLList();
    TUtLList(const TUtLList&) = delete;
    TUtLList& operator=(const TUtLList&) = delete;

    // Drops the index, deletes (when owned) and unlinks every item, clears the
    // cursor; rebuildIndex makes an empty index of 8 slots.
    virtual void DeleteAll(bool bRebuildIndex = false);
    // Below 1: at the head; 1..count-1: after the item at index-1; else appended.
    virtual void InsertAt(int iIndex, TUtListData* pItem);
    // Unlinked, not deleted; null when not in the list.
    virtual TUtListData* Detach(TUtListData* pItem);
    virtual TUtListData* DetachAt(int iIndex);
    // count items from index; a negative or out-of-bound range is reported and
    // deletes nothing.
    virtual bool DeleteList(int iIndex, int iCount);
    virtual bool Delete(TUtListData* pItem);
    virtual bool DeleteAt(int iIndex);

    // A null item is ignored; the item's m_pNext is cleared.
    void Append(TUtListData* pItem);
    // The chain linked through m_pNext from first, appended whole.
    void AppendChain(TUtListData* pFirst);

    int GetCount() const { return m_iCount; }
    bool IsEmpty() const { return m_iCount == 0; }
    bool GetOwnsItems() const { return m_bOwnsItems; }
    void SetOwnsItems(bool bOwns) { m_bOwnsItems = bOwns; }

    // Null outside 0..count-1; the cursor does not move.
    TUtListData* GetAt(int iIndex);
    TUtListData* GetAtAndSetCursor(int iIndex);
    TUtListData* GetLast();
    TUtListData* GetLastAndSetCursor();
    // The head, with the cursor on it.
    TUtListData* GetFirst();
    // The item after the cursor's (the head when there is no cursor item).
    TUtListData* GetNext();
    // An item not in the list leaves no cursor item and the cursor index at count.
    void SetCursorTo(TUtListData* pItem);
    int GetCursorIndex() const { return m_iCursorIndex; }
    TUtListData* GetCursorItem() const { return m_pCursorItem; }

    // The first item whose key compares equal to key, with the cursor on it.
    TUtListData* FindFirst(const void* pKey, TUtListCompare pfnCompare);
    // The next one after the cursor item (after the head without a cursor item).
    TUtListData* FindNext(const void* pKey, TUtListCompare pfnCompare);
    // Ascending by key, stable.
    void Sort(TUtListCompare pfnCompare);
    // Appends a copy of every item of source, made by clone.
    void AppendCopies(TUtLList& source, TUtListData* (*pfnClone)(const TUtListData* pItem));

    void BuildIndex();
    void DropIndex();
    bool HasIndex() const { return m_ppIndex != nullptr; }
    int GetIndexCapacity() const { return m_iIndexCapacity; }

    // The count as 4 bytes, every item's head, then every item's body.
    void WriteToFile(FILE* pFile);
    // Reads as many items as the count says, stopping early when the factory
    // gives none; then every body. False when the count or an item is missing.
    bool ReadFromFile(TUtListFileFactory pfnFactory, FILE* pFile);
    // Returns the total bytes; with a null buffer only counts them.
    int WriteToBuffer(uint8_t* pBuffer);
    // The buffer comes from WriteToBuffer of this program; returns the bytes used.
    int ReadFromBuffer(TUtListBufferFactory pfnFactory, const uint8_t* pBuffer);

    static int CompareDouble(const void* pA, const void* pB);
    static int CompareFloat(const void* pA, const void* pB);
    static int CompareInt(const void* pA, const void* pB);

private:
    // The item before position index (index >= 1), walking from the head.
    TUtListData* _WalkTo(int iIndex) const;
    int _PositionOf(const TUtListData* pItem) const;
    // Unlinks the item at position index (prev is the item before it or null).
    TUtListData* _Unlink(int iIndex, TUtListData* pPrevious);
    void _DestroyItem(TUtListData* pItem);
    void _GrowIndexFor(int iCount);
    TUtListData* _Lookup(int iIndex);
    // The first match from item (at position index) on, with the cursor on it.
    TUtListData* _FindFrom(TUtListData* pItem, int iIndex, const void* pKey, TUtListCompare pfnCompare);

    TUtListData* m_pHead;
    TUtListData* m_pEndList;
    TUtListData** m_ppIndex;
    int m_iCount;
    int m_iIndexCapacity;
    bool m_bOwnsItems;
    bool m_bAutoIndex;
    int m_iCursorIndex;
    TUtListData* m_pCursorItem;
};
