/*
 * Checks the engine containers and helpers as the tests expect them to behave. Array is checked
 * for doubling growth, order-keeping removal, and Clear and Resize that reuse constructed slots.
 * PointerArray deletes the objects it holds, and a lock lets threads share an array. The
 * case-insensitive name hash and PointerHash are checked for growth, colliding keys and names.
 * FastDelegate binds objects, members and functions and is stored in both containers, and Flags
 * sets and tests bit masks.
 */
#include "basic/FastDelegate.h"
#include "basic/NxArray.h"
#include "basic/NxPointerHash.h"
#include "basic/NxString.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using Nx::Array;
using Nx::PointerArray;
using Nx::PointerHash;
using Nx::String;

TEST(Array, GrowthCountAndCapacity)
{
    Array<int> a;
    EXPECT_EQ(a.Capacity(), 0u);
    EXPECT_EQ(a.Data(), nullptr);
    std::vector<uint32_t> capacities;
    // Entry i of capacities is the capacity after i+1 appends: eight fit in 8, the ninth doubles
    // it to 16 and the seventeenth to 32.
    for (int i = 0; i < 17; ++i)
    {
        *a.Append() = i;
        capacities.push_back(a.Capacity());
    }
    EXPECT_EQ(capacities[7], 8u);
    EXPECT_EQ(capacities[8], 16u);
    EXPECT_EQ(capacities[16], 32u);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(a[uint32_t(i)], i);

    Array<int> b;
    b.Resize(5);
    // A smaller Resize is expected to leave the count at 5.
    b.Resize(3);
    EXPECT_EQ(b.Count(), 5u);

    Array<int> c;
    // Setting past the end grows to exactly index + 1 slots, zero-filling the gap.
    c.SetAt(10, 7);
    EXPECT_EQ(c.Count(), 11u);
    EXPECT_EQ(c.Capacity(), 11u);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(c[i], 0) << "new plain storage is zeroed";
    EXPECT_EQ(c[10], 7);
}

TEST(Array, RemoveKeepsOrderAndZeroesTheFreedSlot)
{
    Array<int> a;
    for (int v : {1, 2, 3})
        a.Push(v);
    // RemoveAt shifts later elements down and zeroes the vacated slot 2, and index 3 is not below
    // the count, so it fails.
    EXPECT_TRUE(a.RemoveAt(1));
    EXPECT_EQ(a.Count(), 2u);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 3);
    EXPECT_EQ(*a.ElementAt(2), 0);
    EXPECT_FALSE(a.RemoveAt(3));
    // RemoveLast only lowers the count.
    a.RemoveLast();
    EXPECT_EQ(a.Count(), 1u);
    EXPECT_EQ(*a.ElementAt(1), 3) << "removing the last element leaves its slot";

    Array<int*> p;
    int x = 0, y = 0;
    for (int* v : {&x, &y, &x})
        p.Push(v);
    // Only the first match goes: {x, y, x} becomes {y, x}.
    EXPECT_TRUE(p.Remove(&x));
    ASSERT_EQ(p.Count(), 2u);
    EXPECT_EQ(p[0], &y);
    EXPECT_EQ(p[1], &x);
    EXPECT_FALSE(p.Remove(nullptr));
}

TEST(Array, StringsMoveBitwiseAndClearKeepsElements)
{
    Array<String> a;
    for (int i = 0; i < 40; ++i)
        *a.Append() = String(0, "%s-%d", "a long enough name to live on the heap", i);
    EXPECT_EQ(a.Count(), 40u);
    // Forty elements grown in doubling steps leave a capacity of 64.
    EXPECT_EQ(a.Capacity(), 64u);
    EXPECT_STREQ(a[0].c_str(), "a long enough name to live on the heap-0");
    EXPECT_STREQ(a[39].c_str(), "a long enough name to live on the heap-39");
    // Slots beyond the count hold constructed, empty strings.
    EXPECT_TRUE(a.ElementAt(39)->IsNotEmpty());

    // Clear lowers the count without destroying the strings, so the next Append hands back the
    // slot still holding "-0".
    a.Clear();
    EXPECT_EQ(a.Count(), 0u);
    String* pSlot = a.Append();
    EXPECT_STREQ(pSlot->c_str(), "a long enough name to live on the heap-0");

    // Removing from the middle releases the removed string (no leak under ASan).
    a.Resize(5);
    EXPECT_TRUE(a.RemoveAt(1));
    EXPECT_STREQ(a[1].c_str(), "a long enough name to live on the heap-2");
    EXPECT_TRUE(a.ElementAt(4)->IsEmpty());
    a.Free();
    EXPECT_EQ(a.Capacity(), 0u);
}

namespace
{
struct Counted
{
    static int s_iLive;
    Counted() { ++s_iLive; }
    // The virtual destructor lets deleting a Derived through Counted* run both destructors and
    // free its payload.
    virtual ~Counted() { --s_iLive; }
};
int Counted::s_iLive = 0;
struct Derived : Counted
{
    std::vector<int> payload = std::vector<int>(10);
};
} // namespace

TEST(PointerArray, OwnsItsObjects)
{
    {
        PointerArray<Counted> a;
        a.Push(new Counted);
        a.Push(nullptr);
        a.Push(new Derived);
        EXPECT_EQ(Counted::s_iLive, 2);
        // DeleteAll deletes each non-null pointer, skipping the null one, and empties the count
        // while keeping the storage.
        a.DeleteAll();
        EXPECT_EQ(Counted::s_iLive, 0);
        EXPECT_EQ(a.Count(), 0u);
        EXPECT_NE(a.Data(), nullptr);
        a.Push(new Counted);
        a.Release();
        EXPECT_EQ(a.Data(), nullptr);
        a.Push(new Derived);
    }
    // Release and the array's destructor between them deleted both objects pushed after DeleteAll.
    EXPECT_EQ(Counted::s_iLive, 0);
}

TEST(Array, LockWordSharedBetweenThreads)
{
    Array<int> a;
    std::vector<std::thread> threads;
    // Four threads each push 2000 times with Lock and Unlock around every Push, so all 8000
    // arrive.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&a, t]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    a.Lock();
                    a.Push(t);
                    a.Unlock();
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(a.Count(), 8000u);
}

TEST(HashString, Values)
{
    // Null and empty both hash to 0, case is ignored, and order changes the result.
    EXPECT_EQ(Nx::HashString(nullptr), 0u);
    EXPECT_EQ(Nx::HashString(""), 0u);
    EXPECT_EQ(Nx::HashString("Bool"), Nx::HashString("bool"));
    EXPECT_EQ(Nx::HashString("A"), Nx::HashString("!")); // only five bits of each byte count
    EXPECT_NE(Nx::HashString("ab"), Nx::HashString("ba"));
}

TEST(PointerHash, BucketGrowthSeparatesKeys)
{
    PointerHash<int> h;
    EXPECT_EQ(h.FirstIndex(5), PointerHash<int>::NO_INDEX);
    EXPECT_EQ(h.Find(5), nullptr);
    *h.Insert(0x00) = 1;
    // The first insert allocates 32 buckets.
    EXPECT_EQ(h.BucketCount(), 32u);
    *h.Insert(0x40) = 2;
    // 0x00 and 0x40 first differ at bit 6, and 128 is the first doubling of 32 that reaches that
    // bit.
    EXPECT_EQ(h.BucketCount(), 128u);
    ASSERT_NE(h.Find(0x00), nullptr);
    EXPECT_EQ(*h.Find(0x00), 1);
    EXPECT_EQ(*h.Find(0x40), 2);
    EXPECT_EQ(h.Insert(0x40), h.Find(0x40)) << "an existing key gives its slot";
    EXPECT_EQ(h.Count(), 2u);
    EXPECT_EQ(h.Find(0x80), nullptr);
}

TEST(PointerHash, KeysThatNeverSeparateAreBothKept)
{
    PointerHash<int> h;
    *h.Insert(0x00000001) = 1;
    *h.Insert(0x00800001) = 2; // agrees in the low 23 bits
    *h.Insert(0x01000001) = 3;
    // The three keys agree in their low 23 bits, so growth must stop and keep all three in shared
    // buckets.
    EXPECT_LE(h.BucketCount(), 1024u) << "the bucket table stays proportionate to its entries";
    ASSERT_NE(h.Find(0x00000001), nullptr);
    EXPECT_EQ(*h.Find(0x00000001), 1);
    EXPECT_EQ(*h.Find(0x00800001), 2);
    EXPECT_EQ(*h.Find(0x01000001), 3);
}

TEST(PointerHash, NamesWithTheSameHashStayApart)
{
    // Only the low five bits of each byte count: "btn2" and "btnr" hash alike.
    ASSERT_EQ(Nx::HashString("btn2"), Nx::HashString("btnr"));
    PointerHash<int> h;
    *h.InsertByName("bool") = 1;
    *h.InsertByName("btn2") = 2;
    *h.InsertByName("btnr") = 3;
    // Names are matched whole and without case, not only by hash, so btn2 and btnr stay distinct.
    ASSERT_NE(h.FindByName("Bool"), nullptr);
    EXPECT_EQ(*h.FindByName("Bool"), 1);
    EXPECT_EQ(*h.FindByName("BTN2"), 2);
    EXPECT_EQ(*h.FindByName("btnR"), 3);
    EXPECT_EQ(h.FindByName("btn"), nullptr);
    EXPECT_EQ(h.InsertByName("BOOL"), h.FindByName("bool"));
    EXPECT_EQ(h.Count(), 3u);
    // NameAt returns the name as first inserted, by insertion index.
    EXPECT_STREQ(h.NameAt(1).c_str(), "btn2");

    // Many names: each one is found again.
    PointerHash<uint32_t> big;
    for (uint32_t i = 0; i < 2000; ++i)
        *big.InsertByName(String(0, "name%u", i).c_str()) = i;
    for (uint32_t i = 0; i < 2000; ++i)
    {
        uint32_t* p = big.FindByName(String(0, "NAME%u", i).c_str());
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(*p, i);
    }
}

namespace
{
struct Base
{
    int iBase = 1;
    virtual ~Base() = default;
    virtual int Value(int i) { return iBase + i; }
};
struct Other
{
    int iOther = 100;
    int OtherValue(int i) const { return iOther + i; }
};
// Other comes first, so the Base subobject sits at a non-zero offset inside Both.
struct Both : Other, Base
{
    int iBoth = 10;
    // A delegate to Base::Value on a Both reaches this override: 10 + 1 gives 11.
    int Value(int i) override { return iBoth + i; }
    int Own(int i) { return iBoth * i; }
};
int Twice(int i)
{
    return 2 * i;
}
} // namespace

TEST(FastDelegate, BindsObjectsMembersAndFunctions)
{
    typedef fastdelegate::FastDelegate<int(int)> Delegate;
    // Array moves its elements bitwise, which is sound only for a trivially copyable type.
    static_assert(std::is_trivially_copyable<Delegate>::value, "delegates move bitwise");
    Delegate d;
    EXPECT_TRUE(d.empty());
    EXPECT_FALSE(bool(d));

    Both both;
    d.bind(&both, &Both::Own);
    EXPECT_EQ(d(3), 30);
    // A base-class member through a derived object at a non-zero offset.
    d = fastdelegate::MakeDelegate(&both, &Base::Value);
    EXPECT_EQ(d(1), 11) << "virtual call through the bound member";
    d = fastdelegate::MakeDelegate(static_cast<const Both*>(&both), &Other::OtherValue);
    EXPECT_EQ(d(1), 101);
    d.bind(&Twice);
    EXPECT_EQ(d(21), 42);
    EXPECT_EQ(d.GetObject(), nullptr);

    int (*pfnNull)(int) = nullptr;
    // Binding a null function pointer leaves the delegate empty.
    d.bind(pfnNull);
    EXPECT_TRUE(d.empty());
    d.bind(&both, &Both::Own);
    d.clear();
    EXPECT_TRUE(!d);

    // Equality: same object and member.
    Delegate a(&both, &Both::Own), b(&both, &Both::Own), c(&both, &Base::Value);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);

    // Stored in an engine array and a name registry, as creators are.
    Array<Delegate> delegates;
    delegates.Push(a);
    delegates.Push(Delegate(&Twice));
    EXPECT_EQ(delegates[1](4), 8);
    // Remove finds the element with ==, so the copy of a matches.
    EXPECT_TRUE(delegates.Remove(a));
    PointerHash<Delegate> creators;
    *creators.InsertByName("Object") = Delegate(&Twice);
    // The registry lookup ignores case, so "object" finds "Object".
    EXPECT_EQ((*creators.FindByName("object"))(5), 10);
}

TEST(Flags, SetAndTest)
{
    Nx::Flags f;
    f.Set(0x2 | 0x8, true);
    EXPECT_TRUE(f.Test(0x2));
    // Test is true when any of the given bits is set: 0x1 is clear but 0x8 is set.
    EXPECT_TRUE(f.Test(0x1 | 0x8));
    EXPECT_FALSE(f.Test(0x4));
    f.Set(0x2, false);
    EXPECT_FALSE(f.Test(0x2));
    EXPECT_EQ(f.m_uBits, 0x8u);
}
