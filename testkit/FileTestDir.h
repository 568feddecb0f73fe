// The scratch-folder fixture for tests of the core libraries (the client's or
// the patcher's): a failed assertion of the core library, which ends the
// process at once (in a death test's child, say), still removes the folder.
#pragma once

#include "Utility/TUtAssert.h"
#include "testkit/ScratchTest.h"

class FileTestDir : public ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        // A test that installs a crash hook of its own keeps it.
        if (TUtGetAssertCrashHook() == nullptr)
            TUtSetAssertCrashHook(&RemoveOnAssert);
    }

    void TearDown() override
    {
        if (TUtGetAssertCrashHook() == &RemoveOnAssert)
            TUtSetAssertCrashHook(nullptr);
        ScratchTest::TearDown();
    }

private:
    static void RemoveOnAssert(const char*, const char*) { dvtest::RemoveScratchFolders(); }
};
