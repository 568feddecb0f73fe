// A table keyed by 32-bit words, with one bucket table of entry indices. The
// engine's name registries key it on HashString of a name and keep the name
// with the entry: names are compared without regard to ASCII case, so two
// names with the same hash stay two entries. No entry is ever dropped.
//
// Collisions first grow the bucket table until the competing keys separate
// (up to a bound that keeps the table proportionate to its entries); keys that
// still share a bucket are chained in insertion order.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxString.h"

#include <cstdint>

namespace Nx
{
// The name hash: only the low five bits of each byte count, so upper- and
// lower-case letters hash alike. 0 for a null or empty text. Its start word is
// compiled in, so registries work before any settings are read; hashes are
// never stored.
uint32_t HashString(const char* pcText);

template <typename V> class PointerHash
{
public:
    static constexpr uint32_t FIRST_BUCKETS = 32;
    // Bucket counts tried when keys collide stay below this.
    static constexpr uint32_t BUCKET_LIMIT = 1u << 24;
    static constexpr uint32_t NO_INDEX = 0xFFFFFFFFu;

    uint32_t Count() const { return m_keys.Count(); }
    uint32_t BucketCount() const { return m_buckets.Count(); }
    uint32_t KeyAt(uint32_t i) const { return m_keys[i]; }
    V& ValueAt(uint32_t i) { return m_values[i]; }
    const V& ValueAt(uint32_t i) const { return m_values[i]; }
    const String& NameAt(uint32_t i) const { return m_names[i]; }

    uint32_t BucketOf(uint32_t uKey) const { return m_buckets.Count() ? uKey & (m_buckets.Count() - 1) : 0; }
    // The first entry in the key's bucket, or NO_INDEX.
    uint32_t FirstIndex(uint32_t uKey) const
    {
        if (m_buckets.Count() == 0)
            return NO_INDEX;
        return m_buckets[BucketOf(uKey)] - 1;
    }

    // The value of the first entry with this key, or null.
    V* Find(uint32_t uKey) { return Lookup(uKey, nullptr); }
    V* FindByName(const char* pcName) { return Lookup(HashString(pcName), pcName ? pcName : ""); }

    // The value of the key, creating the entry when it is new. A new value slot
    // is left for the caller to fill.
    V* Insert(uint32_t uKey) { return Enter(uKey, nullptr); }
    V* InsertByName(const char* pcName) { return Enter(HashString(pcName), pcName ? pcName : ""); }

    // Forgets every entry; the values are the caller's to delete first.
    void Free()
    {
        m_keys.Free();
        m_values.Free();
        m_names.Free();
        m_next.Free();
        m_buckets.Free();
    }

    void Lock() { SpinLock(m_uLock); }
    void Unlock() { SpinUnlock(m_uLock); }

private:
    bool Matches(uint32_t i, uint32_t uKey, const char* pcName) const
    {
        return m_keys[i] == uKey && (!pcName || m_names[i].IsEqualNoCase(pcName));
    }

    V* Lookup(uint32_t uKey, const char* pcName)
    {
        for (uint32_t i = FirstIndex(uKey); i != NO_INDEX && i < Count(); i = m_next[i] - 1)
            if (Matches(i, uKey, pcName))
                return &m_values[i];
        return nullptr;
    }

    V* Enter(uint32_t uKey, const char* pcName)
    {
        if (m_buckets.Count() == 0)
            m_buckets.Resize(FIRST_BUCKETS);
        uint32_t uHead = FirstIndex(uKey);
        if (uHead != NO_INDEX)
        {
            if (V* pFound = Lookup(uKey, pcName))
                return pFound;
            // Another key holds the bucket: grow until the two separate, within
            // a size proportionate to the entries.
            uint32_t uOther = m_keys[uHead];
            if (uOther != uKey)
            {
                uint64_t uCap = 64ull * (Count() + 1);
                if (uCap < 1024)
                    uCap = 1024;
                for (uint64_t m = uint64_t(m_buckets.Count()) * 2; m < BUCKET_LIMIT && m <= uCap; m *= 2)
                {
                    if ((uKey & (m - 1)) != (uOther & (m - 1)))
                    {
                        Rehash(uint32_t(m));
                        break;
                    }
                }
            }
        }
        uint32_t uIndex = Count();
        m_keys.Push(uKey);
        *m_names.Append() = pcName ? pcName : "";
        m_next.Push(0);
        Link(uIndex);
        return m_values.Append();
    }

    void Link(uint32_t uIndex)
    {
        uint32_t& uBucket = m_buckets[BucketOf(m_keys[uIndex])];
        if (uBucket == 0)
        {
            uBucket = uIndex + 1;
            return;
        }
        uint32_t i = uBucket - 1;
        while (m_next[i] != 0)
            i = m_next[i] - 1;
        m_next[i] = uIndex + 1;
    }

    void Rehash(uint32_t uBuckets)
    {
        m_buckets.Free();
        m_buckets.Resize(uBuckets);
        for (uint32_t i = 0; i < Count(); ++i)
            m_next[i] = 0;
        for (uint32_t i = 0; i < Count(); ++i)
            Link(i);
    }

    Array<uint32_t> m_keys;
    Array<V> m_values;
    Array<String> m_names;
    Array<uint32_t> m_next; // index + 1 of the next entry in the same bucket
    Array<uint32_t> m_buckets;
    LockWord m_uLock = 0;
};
} // namespace Nx
