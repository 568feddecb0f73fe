// The assertion line and the console output's limits, as they reach debug_out.
#include "testkit/FileTestDir.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
class AssertLogTest : public FileTestDir
{
protected:
    void SetUp() override
    {
        FileTestDir::SetUp();
        m_sOldName = debug_out.GetName();
        debug_out.SetName(TUtString(P("debug").c_str()), false, false, false);
    }
    void TearDown() override
    {
        debug_out.SetName(m_sOldName, false, false, false);
        FileTestDir::TearDown();
    }
    // The kind's files ("Er", "Wr") of the log in this folder, whatever their
    // number: the log numbers them on from those of earlier tests.
    std::vector<std::string> KindLogs(const char* pcKind) const
    {
        std::vector<std::string> v;
        const std::string sStart = std::string("debug") + pcKind;
        for (const auto& entry : std::filesystem::directory_iterator(m_sDir))
        {
            const std::string sName = entry.path().filename().string();
            if (sName.compare(0, sStart.size(), sStart) == 0 && sName.size() > sStart.size() + 4 &&
                sName.compare(sName.size() - 4, 4, ".log") == 0)
                v.push_back(entry.path().string());
        }
        return v;
    }
    TUtString m_sOldName;
};
} // namespace

TEST_F(AssertLogTest, FailedAssertionWritesItsLineToTheLogAndExitsWithOne)
{
    EXPECT_EXIT(
        {
            debug_out.SetConsoleOutput(false);
            TUT_ASSERT(1 + 1 == 3);
        },
        testing::ExitedWithCode(1), "Assertion failed, exp: \"1 \\+ 1 == 3\"");
    // The line exactly, and nothing else: an assertion is no titled message.
    EXPECT_EQ(Get(P("debug.log")),
              "Assertion failed, exp: \"1 + 1 == 3\" in .\\Utility\\TUtAssert at line 18\n");
    EXPECT_EQ(std::vector<std::string>(), KindLogs("Er"));
}

TEST_F(AssertLogTest, ConsoleOutputCutsAtItsLimitsAndWarns)
{
    testing::internal::CaptureStdout();
    TUtOut out;
    // 254 bytes and a double-byte character that would end at 256.
    out.DisplayMsg(false, "T", "%s", (std::string(254, 'a') + "\xd6\xd0z").c_str());
    out << 1e300; // "%f" of it takes 308 bytes
    const std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(sOut.find("T " + std::string(254, 'a') + "\n"), std::string::npos);
    EXPECT_EQ(sOut.find("\xd6"), std::string::npos);

    const std::vector<std::string> vecWarnings = KindLogs("Wr");
    ASSERT_EQ(1u, vecWarnings.size());
    const std::string sWarnings = Get(vecWarnings[0]);
    EXPECT_NE(sWarnings.find("TUtOut::DisplayMsg() text of 257 bytes cut to 254\n"), std::string::npos)
        << sWarnings;
    EXPECT_NE(sWarnings.find("TUtOut::operator<< text of 308 bytes cut to 255\n"), std::string::npos)
        << sWarnings;
}
