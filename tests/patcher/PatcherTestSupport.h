// Helpers of the patcher's tests: what a piece of code writes to the console
// output, and a scratch folder that is also the current folder.
#pragma once

#include "Utility/TUtPath.h"
#include "testkit/FileTestDir.h"

#include <gtest/gtest.h>

#include <string>

// Runs the code and returns what it wrote to standard output (g_Out).
template <typename Code> std::string ConsoleOf(Code code)
{
    testing::internal::CaptureStdout();
    code();
    return testing::internal::GetCapturedStdout();
}

// A scratch folder that the test runs in.
class PatcherDir : public FileTestDir
{
protected:
    void SetUp() override
    {
        FileTestDir::SetUp();
        m_sOldCwd = TUtGetCurrentDirectory();
        ASSERT_TRUE(TUtSetCurrentDirectory(m_sDir.c_str()));
    }
    void TearDown() override
    {
        TUtSetCurrentDirectory(m_sOldCwd);
        FileTestDir::TearDown();
    }
    TUtString m_sOldCwd;
};
