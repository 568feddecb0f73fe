// The engine's growable arrays: values (Array), owned objects (PointerArray) and
// named resources (ResourceArray). Each carries a lock word for the engine spin
// lock, taken by code that shares the array between threads.
//
// Elements move between storages as bytes and the old bytes are zeroed (see
// NxArrayTraits.h). Types with constructors have every slot of the capacity
// constructed while the storage lives; plain types get zero-filled storage.
// Shrinking the count destroys nothing: a slot used again still holds its old
// element until the caller overwrites it.
#pragma once

#include "basic/NxArrayTraits.h"
#include "basic/NxLock.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace Nx
{
namespace Unfinished
{
template <typename T> class BaseArray
{
public:
    // Types with constructors or destructors keep live objects in every slot.
    // (Checked where used, so that a type may hold an array of itself.)
    static constexpr bool Constructed()
    {
        static_assert(
            IsBitwiseMovable<T>::value,
            "engine arrays move elements as bytes: the element type must hold no pointer into itself "
            "(declare it with NX_BITWISE_MOVABLE)");
        return !(std::is_trivially_default_constructible<T>::value &&
                 std::is_trivially_destructible<T>::value);
    }

    BaseArray() {}
    ~BaseArray() { Free(); }
    BaseArray(const BaseArray&) = delete;
    BaseArray& operator=(const BaseArray&) = delete;

    uint32_t Count() const { return m_uCount; }
    uint32_t Capacity() const { return m_uCapacity; }
    bool IsEmpty() const { return m_uCount == 0; }
    bool IsNotEmpty() const { return m_uCount != 0; }
    T* ElementAt(uint32_t i) { return m_pData + i; }
    const T* ElementAt(uint32_t i) const { return m_pData + i; }
    T& operator[](uint32_t i) { return m_pData[i]; }
    const T& operator[](uint32_t i) const { return m_pData[i]; }
    T* Data() { return m_pData; }
    const T* Data() const { return m_pData; }
    T* begin() { return m_pData; }
    T* end() { return m_pData + m_uCount; }
    const T* begin() const { return m_pData; }
    const T* end() const { return m_pData + m_uCount; }

    // Capacity at least n: twice the old capacity, or n when that is larger.
    void Reserve(uint32_t n)
    {
        if (n <= m_uCapacity)
            return;
        uint64_t uNew = uint64_t(m_uCapacity) * 2;
        if (uNew < n)
            uNew = n;
        if (uNew > 0xFFFFFFFFu)
            uNew = 0xFFFFFFFFu;
        T* pNew = Allocate(uint32_t(uNew));
        if (m_pData)
        {
            std::memcpy(static_cast<void*>(pNew), static_cast<const void*>(m_pData), sizeof(T) * m_uCount);
            std::memset(static_cast<void*>(m_pData), 0, sizeof(T) * m_uCount);
            Deallocate(m_pData, m_uCapacity);
        }
        m_pData = pNew;
        m_uCapacity = uint32_t(uNew);
    }

    // A slot at the end; grows by 8 slots when full. The slot is not reset.
    T* Append()
    {
        if (m_uCount == m_uCapacity)
            Reserve(m_uCount + 8);
        return m_pData + m_uCount++;
    }
    // Appends a copy of the value.
    T* Push(const T& value)
    {
        T* pSlot = Append();
        *pSlot = value;
        return pSlot;
    }
    // Never lowers the count.
    T* Resize(uint32_t n)
    {
        Reserve(n);
        if (m_uCount < n)
            m_uCount = n;
        return m_pData;
    }
    void SetAt(uint32_t i, const T& value)
    {
        Reserve(i + 1);
        if (m_uCount < i + 1)
            m_uCount = i + 1;
        m_pData[i] = value;
    }
    void Clear()
    {
        if (m_pData)
            m_uCount = 0;
    }
    void RemoveLast()
    {
        if (m_uCount > 0)
            --m_uCount;
    }
    // Removes element i keeping the order; the freed last slot is zeroed.
    bool RemoveAt(uint32_t i)
    {
        if (i >= m_uCount)
            return false;
        --m_uCount;
        if (i == m_uCount)
            return true;
        // The removed element is released before the others move over it, or
        // what it owns would be lost.
        if constexpr (Constructed())
            m_pData[i].~T();
        std::memmove(static_cast<void*>(m_pData + i), static_cast<const void*>(m_pData + i + 1),
                     sizeof(T) * (m_uCount - i));
        std::memset(static_cast<void*>(m_pData + m_uCount), 0, sizeof(T));
        return true;
    }
    // Index of the first element equal to the value, or -1.
    int32_t IndexOf(const T& value) const
    {
        for (uint32_t i = 0; i < m_uCount; ++i)
            if (m_pData[i] == value)
                return int32_t(i);
        return -1;
    }
    bool Remove(const T& value)
    {
        int32_t i = IndexOf(value);
        return i >= 0 && RemoveAt(uint32_t(i));
    }
    void Free()
    {
        if (m_pData)
            Deallocate(m_pData, m_uCapacity);
        m_pData = nullptr;
        m_uCount = 0;
        m_uCapacity = 0;
    }
    // Zero-fills the whole capacity (bucket tables).
    void ZeroStorage()
    {
        if (m_pData)
            std::memset(static_cast<void*>(m_pData), 0, sizeof(T) * m_uCapacity);
    }

    void Lock() { SpinLock(m_uLock); }
    void Unlock() { SpinUnlock(m_uLock); }
    LockWord& LockWordRef() { return m_uLock; }

protected:
    static T* Allocate(uint32_t uCapacity)
    {
        T* p = static_cast<T*>(::operator new(sizeof(T) * size_t(uCapacity), std::align_val_t(alignof(T))));
        if constexpr (Constructed())
        {
            for (uint32_t i = 0; i < uCapacity; ++i)
                new (p + i) T();
        }
        else
            std::memset(static_cast<void*>(p), 0, sizeof(T) * size_t(uCapacity));
        return p;
    }
    static void Deallocate(T* p, uint32_t uCapacity)
    {
        if constexpr (Constructed())
            for (uint32_t i = 0; i < uCapacity; ++i)
                p[i].~T();
        ::operator delete(static_cast<void*>(p), std::align_val_t(alignof(T)));
    }

    T* m_pData = nullptr;
    uint32_t m_uCount = 0;
    uint32_t m_uCapacity = 0;
    LockWord m_uLock = 0;
};
} // namespace Unfinished

template <typename T> class Array : public Unfinished::BaseArray<T>
{
public:
    // Replaces the contents with copies of the other array's elements.
    void CopyFrom(const Array& other)
    {
        this->Clear();
        this->Reserve(other.Count());
        for (uint32_t i = 0; i < other.Count(); ++i)
            this->Push(other[i]);
    }
};

// An array of pointers to objects it owns.
template <typename T> class PointerArray : public Unfinished::BaseArray<T*>
{
public:
    ~PointerArray() { DeleteAll(); }

    // Deletes every object below the count and empties the array; the storage stays.
    void DeleteAll()
    {
        // Deleting through an incomplete type skips the destructor.
        static_assert(sizeof(T) > 0, "PointerArray needs the complete type to delete it");
        for (uint32_t i = 0; i < this->m_uCount; ++i)
        {
            delete this->m_pData[i];
            this->m_pData[i] = nullptr;
        }
        this->m_uCount = 0;
    }
    // Deletes the objects and frees the storage.
    void Release()
    {
        if (!this->m_pData)
            return;
        DeleteAll();
        this->Free();
    }
};

// The registries of named resources; their lookups by name belong to their owners.
template <typename T> class ResourceArray : public PointerArray<T>
{
};

// A 32-bit flag word.
struct Flags
{
    uint32_t m_uBits = 0;

    void Set(uint32_t uBits, bool bOn)
    {
        if (bOn)
            m_uBits |= uBits;
        else
            m_uBits &= ~uBits;
    }
    bool Test(uint32_t uBits) const { return (m_uBits & uBits) != 0; }
};
} // namespace Nx
