// Owning containers. The "safe" map, lists and vector let up to four walks run
// over one container at once, and let elements be removed in the middle of
// them: a walk standing on the removed element moves on to the one after it.
// A walk takes one of four handles with GetFirst and keeps it (also after its
// last element) until CloseGet; when all four are taken GetFirst gives null and
// the handle -1. The STL wrappers own their elements and keep one cursor.
//
// None of them locks: the handles allow nested walks on one thread.
#pragma once

#include "Utility/TUtAssert.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

// Writes a line of the containers to the program's log.
void TUtContainerLogLine(const char* pcText);

// The four walk handles of a container whose elements sit in Storage.
template <class Storage> class TUtWalkHandles
{
public:
    enum
    {
        HANDLE_COUNT = 4,
    };
    typedef typename Storage::iterator Position;

    TUtWalkHandles() { FreeAll(nullptr); }

    void FreeAll(Storage* pStorage)
    {
        for (int i = 0; i < HANDLE_COUNT; ++i)
        {
            m_abInUse[i] = false;
            if (pStorage)
                m_aPositions[i] = pStorage->end();
        }
    }
    bool IsTaken(int iHandle) const { return iHandle >= 0 && iHandle < HANDLE_COUNT && m_abInUse[iHandle]; }
    // The lowest free handle, or -1.
    int Take()
    {
        for (int i = 0; i < HANDLE_COUNT; ++i)
            if (!m_abInUse[i])
            {
                m_abInUse[i] = true;
                return i;
            }
        return -1;
    }
    bool Free(int iHandle, Storage& storage)
    {
        if (!IsTaken(iHandle))
            return false;
        m_abInUse[iHandle] = false;
        m_aPositions[iHandle] = storage.end();
        return true;
    }
    // Every taken handle standing on the element moves on to the next one.
    void StepOver(Position position)
    {
        for (int i = 0; i < HANDLE_COUNT; ++i)
            if (m_abInUse[i] && m_aPositions[i] == position)
                ++m_aPositions[i];
    }
    Position& At(int iHandle) { return m_aPositions[iHandle]; }
    const Position& At(int iHandle) const { return m_aPositions[iHandle]; }

private:
    Position m_aPositions[HANDLE_COUNT];
    bool m_abInUse[HANDLE_COUNT];
};

// Index to Type*, ascending by key. Alloc places the map's nodes.
template <class Index, class Type, class Alloc = std::allocator<std::pair<const Index, Type*>>>
class TUtSafePtrMap
{
public:
    typedef std::map<Index, Type*, std::less<Index>, Alloc> Storage;

    explicit TUtSafePtrMap(bool bOwns = true) : m_bOwns(bOwns) { m_Handles.FreeAll(&m_mapStorage); }
    virtual ~TUtSafePtrMap() { RemoveAll(); }
    TUtSafePtrMap(const TUtSafePtrMap&) = delete;
    TUtSafePtrMap& operator=(const TUtSafePtrMap&) = delete;

    // Always true. A key already present loses its element first (as Remove
    // does), and the warning line is written.
    bool Insert(const Index& key, Type* pValue)
    {
        if (m_mapStorage.find(key) != m_mapStorage.end())
        {
            Remove(key);
            TUtContainerLogLine(
                "Warning: TUtSafePtrMap<Index,Type>::Insert() inserting an obj with duplicated key, "
                "the old one has been deleted\n");
        }
        m_mapStorage.emplace(key, pValue);
        return true;
    }
    Type* Find(const Index& key) const
    {
        typename Storage::const_iterator it = m_mapStorage.find(key);
        return it == m_mapStorage.end() ? nullptr : it->second;
    }
    bool Remove(const Index& key)
    {
        Type* pValue = nullptr;
        if (!_Erase(key, pValue))
            return false;
        if (m_bOwns)
            delete pValue;
        return true;
    }
    // Like Remove, but the value is handed back and never deleted.
    Type* Take(const Index& key)
    {
        Type* pValue = nullptr;
        _Erase(key, pValue);
        return pValue;
    }
    void RemoveAll()
    {
        Storage old(m_mapStorage.get_allocator());
        old.swap(m_mapStorage);
        m_Handles.FreeAll(&m_mapStorage);
        if (m_bOwns)
            for (typename Storage::value_type& entry : old)
                delete entry.second;
    }
    int Count() const { return int(m_mapStorage.size()); }
    bool IsEmpty() const { return m_mapStorage.empty(); }
    bool GetOwns() const { return m_bOwns; }

    Type* GetFirst(int& iHandle)
    {
        iHandle = m_Handles.Take();
        if (iHandle < 0)
            return nullptr;
        typename Storage::iterator& position = m_Handles.At(iHandle);
        position = m_mapStorage.begin();
        if (position == m_mapStorage.end())
            return nullptr;
        return (position++)->second;
    }
    // At the end null; with rewind the walk then starts again at the first element.
    Type* GetNext(int iHandle, bool bRewind = false)
    {
        if (m_mapStorage.empty() || !m_Handles.IsTaken(iHandle))
            return nullptr;
        typename Storage::iterator& position = m_Handles.At(iHandle);
        if (position == m_mapStorage.end())
        {
            if (bRewind)
                position = m_mapStorage.begin();
            return nullptr;
        }
        return (position++)->second;
    }
    bool CloseGet(int iHandle) { return m_Handles.Free(iHandle, m_mapStorage); }
    Type* BeginIterate(int& iHandle) { return GetFirst(iHandle); }
    bool EndIterate(int iHandle) { return CloseGet(iHandle); }

    // The key of the element last returned on the handle.
    bool GetCurrentKey(int iHandle, Index& key) const
    {
        if (!m_Handles.IsTaken(iHandle) || m_mapStorage.empty())
            return false;
        typename Storage::const_iterator position = m_Handles.At(iHandle);
        if (position == m_mapStorage.begin())
            return false;
        key = std::prev(position)->first;
        return true;
    }

    // Read-only access for callers that walk without handles (no removal meanwhile).
    const Storage& GetStorage() const { return m_mapStorage; }

private:
    bool _Erase(const Index& key, Type*& pValue)
    {
        typename Storage::iterator it = m_mapStorage.find(key);
        if (it == m_mapStorage.end())
            return false;
        m_Handles.StepOver(it);
        pValue = it->second;
        // Erased before the value is deleted: its destructor may use the map.
        m_mapStorage.erase(it);
        return true;
    }

    Storage m_mapStorage;
    TUtWalkHandles<Storage> m_Handles;
    bool m_bOwns;
};

// A walk over a container's handles that closes its handle when it ends.
template <class Container, class Type> class TUtSafeWalk
{
public:
    explicit TUtSafeWalk(Container* pSource) : m_iKey(-1), m_pSrc(pSource) {}
    ~TUtSafeWalk() { _Close(); }
    TUtSafeWalk(const TUtSafeWalk&) = delete;
    TUtSafeWalk& operator=(const TUtSafeWalk&) = delete;

    // A handle still open is closed first.
    Type* First()
    {
        _Close();
        return m_pSrc ? m_pSrc->GetFirst(m_iKey) : nullptr;
    }
    Type* Next(bool bRewind = false)
    {
        TUT_ASSERT(m_iKey != -1);
        TUT_ASSERT(m_pSrc);
        return m_pSrc->GetNext(m_iKey, bRewind);
    }
    int GetHandle() const { return m_iKey; }

private:
    void _Close()
    {
        if (m_iKey != -1 && m_pSrc)
            m_pSrc->CloseGet(m_iKey);
        m_iKey = -1;
    }

    int m_iKey;
    Container* m_pSrc;
};

template <class Index, class Type>
class TUtSafePtrMapIterator : public TUtSafeWalk<TUtSafePtrMap<Index, Type>, Type>
{
public:
    using TUtSafeWalk<TUtSafePtrMap<Index, Type>, Type>::TUtSafeWalk;
};

// The walk operations of the lists and the vector over their element storage.
// Value is what a walk hands out for an element.
template <class Storage, class Value> class TUtSafeSequence
{
public:
    TUtSafeSequence() { m_Handles.FreeAll(&m_Storage); }
    virtual ~TUtSafeSequence() {}
    TUtSafeSequence(const TUtSafeSequence&) = delete;
    TUtSafeSequence& operator=(const TUtSafeSequence&) = delete;

    int Count() const { return int(m_Storage.size()); }
    bool IsEmpty() const { return m_Storage.empty(); }

    Value* GetFirst(int& iHandle)
    {
        iHandle = m_Handles.Take();
        if (iHandle < 0)
            return nullptr;
        typename Storage::iterator& position = m_Handles.At(iHandle);
        position = m_Storage.begin();
        if (position == m_Storage.end())
            return nullptr;
        return _Value(*position++);
    }
    Value* GetNext(int iHandle, bool bRewind = false)
    {
        if (m_Storage.empty() || !m_Handles.IsTaken(iHandle))
            return nullptr;
        typename Storage::iterator& position = m_Handles.At(iHandle);
        if (position == m_Storage.end())
        {
            if (bRewind)
                position = m_Storage.begin();
            return nullptr;
        }
        return _Value(*position++);
    }
    bool CloseGet(int iHandle) { return m_Handles.Free(iHandle, m_Storage); }
    Value* BeginIterate(int& iHandle) { return GetFirst(iHandle); }
    bool EndIterate(int iHandle) { return CloseGet(iHandle); }

protected:
    // A list of pointers hands out the pointer, a list of values the value's address.
    static Value* _Value(typename Storage::value_type& element)
    {
        if constexpr (std::is_pointer<typename Storage::value_type>::value)
            return element;
        else
            return &element;
    }

    Storage m_Storage;
    TUtWalkHandles<Storage> m_Handles;
};

// Type* in insertion order.
template <class Type> class TUtSafePtrList : public TUtSafeSequence<std::list<Type*>, Type>
{
    typedef TUtSafeSequence<std::list<Type*>, Type> Base;

public:
    explicit TUtSafePtrList(bool bOwns = true) : m_bOwns(bOwns) {}
    ~TUtSafePtrList() override { RemoveAll(); }

    void PushBack(Type* pElement) { this->m_Storage.push_back(pElement); }
    void PushFront(Type* pElement) { this->m_Storage.push_front(pElement); }
    bool Contains(const Type* pElement) const
    {
        for (Type* p : this->m_Storage)
            if (p == pElement)
                return true;
        return false;
    }
    // Walks standing on the element move on; deleted when owned.
    bool Remove(Type* pElement)
    {
        for (typename std::list<Type*>::iterator it = this->m_Storage.begin(); it != this->m_Storage.end();
             ++it)
            if (*it == pElement)
            {
                this->m_Handles.StepOver(it);
                this->m_Storage.erase(it);
                if (m_bOwns)
                    delete pElement;
                return true;
            }
        return false;
    }
    void RemoveAll()
    {
        std::list<Type*> old;
        old.swap(this->m_Storage);
        this->m_Handles.FreeAll(&this->m_Storage);
        if (m_bOwns)
            for (Type* p : old)
                delete p;
    }
    // The first element, handed back undeleted; only while no walk is open.
    Type* PopFront()
    {
        if (this->m_Storage.empty())
            return nullptr;
        Type* p = this->m_Storage.front();
        this->m_Storage.pop_front();
        return p;
    }
    bool GetOwns() const { return m_bOwns; }

private:
    bool m_bOwns;
};

// Type held by value, in insertion order; nothing is deleted.
template <class Type> class TUtSafeList : public TUtSafeSequence<std::list<Type>, Type>
{
public:
    TUtSafeList() {}

    void PushBack(const Type& value) { this->m_Storage.push_back(value); }
    void PushFront(const Type& value) { this->m_Storage.push_front(value); }
    // The first element equal to value; walks standing on it move on.
    bool Remove(const Type& value)
    {
        for (typename std::list<Type>::iterator it = this->m_Storage.begin(); it != this->m_Storage.end();
             ++it)
            if (*it == value)
            {
                this->m_Handles.StepOver(it);
                this->m_Storage.erase(it);
                return true;
            }
        return false;
    }
    void RemoveAll()
    {
        this->m_Storage.clear();
        this->m_Handles.FreeAll(&this->m_Storage);
    }
};

// A walk over a TUtSafePtrList or a TUtSafeList that closes its handle when it ends.
template <class Type, class List = TUtSafePtrList<Type>>
class TUtSafePtrListIterator : public TUtSafeWalk<List, Type>
{
public:
    using TUtSafeWalk<List, Type>::TUtSafeWalk;
};

// Type* by position. Its walks keep element positions, so removal is by
// element and moves the walks that stand on or after it.
template <class Type> class TUtSafePtrVector
{
public:
    enum
    {
        HANDLE_COUNT = 4,
    };

    explicit TUtSafePtrVector(bool bOwns = true) : m_bOwns(bOwns)
    {
        for (int i = 0; i < HANDLE_COUNT; ++i)
        {
            m_aiPositions[i] = 0;
            m_abInUse[i] = false;
        }
    }
    virtual ~TUtSafePtrVector() { RemoveAll(); }
    TUtSafePtrVector(const TUtSafePtrVector&) = delete;
    TUtSafePtrVector& operator=(const TUtSafePtrVector&) = delete;

    void PushBack(Type* pElement) { m_vecStorage.push_back(pElement); }
    int Count() const { return int(m_vecStorage.size()); }
    bool IsEmpty() const { return m_vecStorage.empty(); }
    // Null outside 0..count-1.
    Type* At(int iIndex) const
    {
        return iIndex >= 0 && iIndex < Count() ? m_vecStorage[size_t(iIndex)] : nullptr;
    }
    bool Remove(Type* pElement)
    {
        for (size_t i = 0; i < m_vecStorage.size(); ++i)
            if (m_vecStorage[i] == pElement)
            {
                m_vecStorage.erase(m_vecStorage.begin() + std::ptrdiff_t(i));
                // A walk past the removed element keeps its next element.
                for (int h = 0; h < HANDLE_COUNT; ++h)
                    if (m_abInUse[h] && m_aiPositions[h] > i)
                        --m_aiPositions[h];
                if (m_bOwns)
                    delete pElement;
                return true;
            }
        return false;
    }
    void RemoveAll()
    {
        std::vector<Type*> old;
        old.swap(m_vecStorage);
        for (int h = 0; h < HANDLE_COUNT; ++h)
        {
            m_abInUse[h] = false;
            m_aiPositions[h] = 0;
        }
        if (m_bOwns)
            for (Type* p : old)
                delete p;
    }

    Type* GetFirst(int& iHandle)
    {
        iHandle = -1;
        for (int h = 0; h < HANDLE_COUNT && iHandle < 0; ++h)
            if (!m_abInUse[h])
                iHandle = h;
        if (iHandle < 0)
            return nullptr;
        m_abInUse[iHandle] = true;
        m_aiPositions[iHandle] = 0;
        return GetNext(iHandle);
    }
    Type* GetNext(int iHandle, bool bRewind = false)
    {
        if (m_vecStorage.empty() || iHandle < 0 || iHandle >= HANDLE_COUNT || !m_abInUse[iHandle])
            return nullptr;
        size_t& position = m_aiPositions[iHandle];
        if (position >= m_vecStorage.size())
        {
            if (bRewind)
                position = 0;
            return nullptr;
        }
        return m_vecStorage[position++];
    }
    bool CloseGet(int iHandle)
    {
        if (iHandle < 0 || iHandle >= HANDLE_COUNT || !m_abInUse[iHandle])
            return false;
        m_abInUse[iHandle] = false;
        m_aiPositions[iHandle] = m_vecStorage.size();
        return true;
    }

private:
    std::vector<Type*> m_vecStorage;
    size_t m_aiPositions[HANDLE_COUNT];
    bool m_abInUse[HANDLE_COUNT];
    bool m_bOwns;
};

// Hands out the ids of a range that a map does not hold yet, going upward from
// the last one handed out and wrapping once from the highest to the lowest.
template <class Index, class Type> class TUtSafeMapIDAllocator
{
public:
    TUtSafeMapIDAllocator(TUtSafePtrMap<Index, Type>* pMap, Index lowest, Index highest, Index invalid)
        : m_pMap(pMap), m_Current(invalid), m_Lowest(lowest), m_Highest(highest), m_Invalid(invalid)
    {
    }
    virtual ~TUtSafeMapIDAllocator() {}

    void SetCurrent(Index id) { m_Current = id; }
    Index GetCurrent() const { return m_Current; }

    // The invalid id without a map, or when every id of the range is held.
    Index Allocate()
    {
        if (!m_pMap || m_Highest < m_Lowest)
            return m_Invalid;
        Index id = m_Lowest;
        if (m_Current != m_Invalid && m_Current >= m_Lowest && m_Current < m_Highest)
            id = m_Current + 1;
        // Every id of the range is tried once at most.
        for (uint64_t uTried = 0, uRange = uint64_t(m_Highest - m_Lowest) + 1; uTried < uRange; ++uTried)
        {
            if (id != m_Invalid && !m_pMap->Find(id))
            {
                m_Current = id;
                return id;
            }
            id = id >= m_Highest ? m_Lowest : id + 1;
        }
        return m_Invalid;
    }

private:
    TUtSafePtrMap<Index, Type>* m_pMap;
    Index m_Current;
    Index m_Lowest;
    Index m_Highest;
    Index m_Invalid;
};

// A standard list of Type* that owns its elements, with one cursor.
template <class Type> class TUtSTLPtrList
{
public:
    TUtSTLPtrList() : m_Cursor(m_Storage.end()) {}
    virtual ~TUtSTLPtrList() { Clear(); }
    TUtSTLPtrList(const TUtSTLPtrList&) = delete;
    TUtSTLPtrList& operator=(const TUtSTLPtrList&) = delete;

    bool PushBack(Type* pElement)
    {
        m_Storage.push_back(pElement);
        return true;
    }
    // The first element; the cursor goes past it.
    Type* GetFirst()
    {
        m_Cursor = m_Storage.begin();
        return GetNext();
    }
    Type* GetNext()
    {
        if (m_Cursor == m_Storage.end())
            return nullptr;
        return *m_Cursor++;
    }
    // Deleted; a cursor on it moves on.
    bool Remove(Type* pElement)
    {
        for (typename std::list<Type*>::iterator it = m_Storage.begin(); it != m_Storage.end(); ++it)
            if (*it == pElement)
            {
                if (m_Cursor == it)
                    ++m_Cursor;
                m_Storage.erase(it);
                delete pElement;
                return true;
            }
        return false;
    }
    void Clear()
    {
        std::list<Type*> old;
        old.swap(m_Storage);
        m_Cursor = m_Storage.end();
        for (Type* p : old)
            delete p;
    }
    int Count() const { return int(m_Storage.size()); }
    bool IsEmpty() const { return m_Storage.empty(); }

private:
    std::list<Type*> m_Storage;
    typename std::list<Type*>::iterator m_Cursor;
};

// A standard map of Index to Type* that owns its values, with one cursor.
template <class Index, class Type> class TUtSTLPtrMap
{
public:
    typedef std::map<Index, Type*> Storage;

    TUtSTLPtrMap() : m_Cursor(m_Storage.end()) {}
    virtual ~TUtSTLPtrMap() { Clear(); }
    TUtSTLPtrMap(const TUtSTLPtrMap&) = delete;
    TUtSTLPtrMap& operator=(const TUtSTLPtrMap&) = delete;

    // A value already held under the key is deleted and replaced.
    bool Insert(const Index& key, Type* pValue)
    {
        typename Storage::iterator it = m_Storage.find(key);
        if (it == m_Storage.end())
        {
            m_Storage.emplace(key, pValue);
            return true;
        }
        Type* pOld = it->second;
        it->second = pValue;
        if (pOld != pValue)
            delete pOld;
        return true;
    }
    Type* Find(const Index& key) const
    {
        typename Storage::const_iterator it = m_Storage.find(key);
        return it == m_Storage.end() ? nullptr : it->second;
    }
    bool Remove(const Index& key)
    {
        typename Storage::iterator it = m_Storage.find(key);
        if (it == m_Storage.end())
            return false;
        if (m_Cursor == it)
            ++m_Cursor;
        Type* pValue = it->second;
        m_Storage.erase(it);
        delete pValue;
        return true;
    }
    Type* GetFirst()
    {
        m_Cursor = m_Storage.begin();
        return GetNext();
    }
    Type* GetNext()
    {
        if (m_Cursor == m_Storage.end())
            return nullptr;
        return (m_Cursor++)->second;
    }
    void Clear()
    {
        Storage old;
        old.swap(m_Storage);
        m_Cursor = m_Storage.end();
        for (typename Storage::value_type& entry : old)
            delete entry.second;
    }
    int Count() const { return int(m_Storage.size()); }
    bool IsEmpty() const { return m_Storage.empty(); }

private:
    Storage m_Storage;
    typename Storage::iterator m_Cursor;
};
