// The registry of pointers that scripts may reach: entries by pointer and
// class, counted, and the scoped entry of one call.
#include "script/ScriptPointers.h"

#include <gtest/gtest.h>

namespace
{
using Nx::ScriptPointers;

TEST(ScriptPointers, EntriesAreCountedPerPointerAndClass)
{
    const size_t uBefore = ScriptPointers::Count();
    int a = 0, b = 0;
    ScriptPointers::Enter(&a, "GameObject");
    ScriptPointers::Enter(&a, "GameObject");
    ScriptPointers::Enter(&a, "Object"); // a base at the same address
    EXPECT_EQ(uBefore + 3, ScriptPointers::Count());

    struct Case
    {
        const void* p;
        const char* pcClass;
        bool bLive;
    } aCases[] = {
        {&a, "GameObject", true},       {&a, "Object", true},
        {&a, "gameobject", false}, // names compare exactly
        {&a, "DebugCamera", false},     {&b, "GameObject", false},
        {nullptr, "GameObject", false}, {&a, nullptr, false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.bLive, ScriptPointers::IsLive(c.p, c.pcClass)) << (c.p == &a   ? "a "
                                                                       : c.p == &b ? "b "
                                                                                   : "null ")
                                                                   << (c.pcClass ? c.pcClass : "(null)");
    EXPECT_TRUE(ScriptPointers::IsLive(&a));
    EXPECT_FALSE(ScriptPointers::IsLive(&b));
    EXPECT_FALSE(ScriptPointers::IsLive(nullptr));

    // Leaving a class it was not entered under, or a pointer never entered, changes nothing.
    ScriptPointers::Leave(&a, "DebugCamera");
    ScriptPointers::Leave(&b, "GameObject");
    ScriptPointers::Leave(nullptr, "GameObject");
    EXPECT_EQ(uBefore + 3, ScriptPointers::Count());

    ScriptPointers::Leave(&a, "GameObject");
    EXPECT_TRUE(ScriptPointers::IsLive(&a, "GameObject")); // entered twice
    ScriptPointers::Leave(&a, "GameObject");
    EXPECT_FALSE(ScriptPointers::IsLive(&a, "GameObject"));
    EXPECT_TRUE(ScriptPointers::IsLive(&a, "Object"));
    ScriptPointers::Leave(&a, "Object");
    EXPECT_FALSE(ScriptPointers::IsLive(&a));
    EXPECT_EQ(uBefore, ScriptPointers::Count());

    ScriptPointers::Enter(nullptr, "GameObject");
    ScriptPointers::Enter(&a, nullptr);
    EXPECT_EQ(uBefore, ScriptPointers::Count());
}

TEST(ScriptPointers, ScopedEntryLastsItsBlockAndKeepsAnOlderEntry)
{
    int a = 0;
    {
        Nx::ScopedScriptPointer scoped(&a, "Particle");
        EXPECT_TRUE(ScriptPointers::IsLive(&a, "Particle"));
    }
    EXPECT_FALSE(ScriptPointers::IsLive(&a));

    ScriptPointers::Enter(&a, "Particle");
    {
        Nx::ScopedScriptPointer scoped(&a, "Particle");
    }
    EXPECT_TRUE(ScriptPointers::IsLive(&a, "Particle"));
    ScriptPointers::Leave(&a, "Particle");
    EXPECT_FALSE(ScriptPointers::IsLive(&a));
}

// The generation grows with every entry that leaves and only then: bound
// calls keep their last live answer while it stands.
TEST(ScriptPointers, GenerationGrowsWhenAnEntryLeaves)
{
    int a = 0;
    const uint64_t uStart = ScriptPointers::Generation();
    ScriptPointers::Enter(&a, "GameObject");
    ScriptPointers::Enter(&a, "GameObject");
    EXPECT_EQ(uStart, ScriptPointers::Generation()) << "entering";
    ScriptPointers::Leave(&a, "Object");
    ScriptPointers::Leave(nullptr, "GameObject");
    EXPECT_EQ(uStart, ScriptPointers::Generation()) << "leaving without an entry";
    ScriptPointers::Leave(&a, "GameObject");
    EXPECT_EQ(uStart + 1, ScriptPointers::Generation()) << "one entry of two left";
    ScriptPointers::Leave(&a, "GameObject");
    EXPECT_EQ(uStart + 2, ScriptPointers::Generation());
}
} // namespace
