// The map of a sync stub's views, by type-id. Its nodes come from a pool of
// its own, side by side in blocks: the update pass walks every view in key
// order, and tree nodes scattered over the heap among the objects' own data
// would cost a cache miss or two each at every step of the walk.
#pragma once

#include "Utility/TUtContainer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class TScConnectedSyncBase;

// Blocks of one size (the size of the first single-element request), handed
// out from chunks and taken back onto a free list; other requests go to the
// heap. The chunks go when the last block is given back.
class TScNodeArena
{
public:
    TScNodeArena() = default;
    TScNodeArena(const TScNodeArena&) = delete;
    TScNodeArena& operator=(const TScNodeArena&) = delete;
    ~TScNodeArena() { _Release(); }

    void* Allocate(size_t uSize)
    {
        if (m_uBlockSize == 0)
            m_uBlockSize = RoundUp(uSize);
        if (RoundUp(uSize) != m_uBlockSize)
            return ::operator new(uSize);
        if (m_pFree == nullptr)
            _Grow();
        Free* p = m_pFree;
        m_pFree = p->pNext;
        ++m_uLive;
        return p;
    }
    void Deallocate(void* p, size_t uSize)
    {
        if (RoundUp(uSize) != m_uBlockSize)
        {
            ::operator delete(p);
            return;
        }
        Free* pFree = static_cast<Free*>(p);
        pFree->pNext = m_pFree;
        m_pFree = pFree;
        if (--m_uLive == 0)
            _Release();
    }

private:
    struct Free
    {
        Free* pNext;
    };
    static constexpr size_t kBlocksPerChunk = 256;

    static size_t RoundUp(size_t uSize)
    {
        const size_t uAlign = alignof(std::max_align_t);
        return (std::max(uSize, sizeof(Free)) + uAlign - 1) / uAlign * uAlign;
    }
    void _Grow()
    {
        // Blocks go onto the free list from the back, so that they are handed
        // out in address order.
        std::unique_ptr<char[]> chunk(new char[m_uBlockSize * kBlocksPerChunk]);
        for (size_t i = kBlocksPerChunk; i-- > 0;)
        {
            Free* p = reinterpret_cast<Free*>(chunk.get() + i * m_uBlockSize);
            p->pNext = m_pFree;
            m_pFree = p;
        }
        m_Chunks.push_back(std::move(chunk));
    }
    void _Release()
    {
        m_Chunks.clear();
        m_pFree = nullptr;
    }

    std::vector<std::unique_ptr<char[]>> m_Chunks;
    Free* m_pFree = nullptr;
    size_t m_uBlockSize = 0;
    size_t m_uLive = 0;
};

// A map allocator over one arena, shared by its copies; each allocator made
// anew has an arena of its own.
template <class T> class TScNodeAllocator
{
public:
    typedef T value_type;
    typedef std::true_type propagate_on_container_copy_assignment;
    typedef std::true_type propagate_on_container_move_assignment;
    typedef std::true_type propagate_on_container_swap;

    TScNodeAllocator() : m_pArena(std::make_shared<TScNodeArena>()) {}
    template <class U> TScNodeAllocator(const TScNodeAllocator<U>& other) : m_pArena(other.m_pArena) {}

    T* allocate(size_t n)
    {
        if (n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(m_pArena->Allocate(sizeof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (n != 1)
            ::operator delete(p);
        else
            m_pArena->Deallocate(p, sizeof(T));
    }

    template <class U> bool operator==(const TScNodeAllocator<U>& other) const
    {
        return m_pArena == other.m_pArena;
    }
    template <class U> bool operator!=(const TScNodeAllocator<U>& other) const
    {
        return m_pArena != other.m_pArena;
    }

private:
    template <class U> friend class TScNodeAllocator;
    std::shared_ptr<TScNodeArena> m_pArena;
};

typedef TUtSafePtrMap<int32_t, TScConnectedSyncBase,
                      TScNodeAllocator<std::pair<const int32_t, TScConnectedSyncBase*>>>
    TScViewMap;
