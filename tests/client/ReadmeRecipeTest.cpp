// The README's by-hand recipes, run as written: the server line of its
// server block and the login and room blocks, each through bash from the
// tree's root, and their output held against the output the README quotes.
// The recipes name the test preset's build folder and the fixed port of the
// sample client settings.
#include "testkit/ChildProcess.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#ifndef DV_CLIENT_PATH
#define DV_CLIENT_PATH ""
#endif

namespace
{
// The lines of the fenced block that follows "<!-- recipe: NAME -->".
std::vector<std::string> RecipeBlock(const std::string& sReadme, const std::string& sName)
{
    std::vector<std::string> vecLines;
    const std::string sMarker = "<!-- recipe: " + sName + " -->\n";
    const size_t uAt = sReadme.find(sMarker);
    if (uAt == std::string::npos)
        return vecLines;
    std::istringstream in(sReadme.substr(uAt + sMarker.size()));
    std::string sLine;
    if (!std::getline(in, sLine) || sLine.rfind("```", 0) != 0)
        return vecLines;
    while (std::getline(in, sLine) && sLine.rfind("```", 0) != 0)
        vecLines.push_back(sLine);
    return vecLines;
}

std::string RecipeText(const std::vector<std::string>& vecLines)
{
    std::string s;
    for (const std::string& sLine : vecLines)
        s += sLine + "\n";
    return s;
}

class ReadmeRecipe : public testing::Test
{
protected:
    void SetUp() override
    {
        m_sReadme = dvtest::GetFile(DV_SOURCE_DIR "/README.md");
        ASSERT_FALSE(m_sReadme.empty());
        // The recipes name the test preset's programs by their place in the tree.
        ASSERT_EQ(std::string(DV_SOURCE_DIR "/build/test/client/program/client.exe"), DV_CLIENT_PATH)
            << "the recipes run the test preset's build under the tree";
        // Their scratch copies of the install go to the test's own folder.
        ASSERT_FALSE(m_kTemp.Path().empty());
        if (const char* pc = std::getenv("TMPDIR"))
            m_sOldTemp = pc;
        ::setenv("TMPDIR", m_kTemp.Path().c_str(), 1);

        const std::vector<std::string> vecServer = RecipeBlock(m_sReadme, "server");
        ASSERT_FALSE(vecServer.empty()) << "no server recipe";
        // The block builds first; the test runs after the build, so only the server line.
        const std::string sServer = vecServer.back();
        ASSERT_NE(std::string::npos, sServer.find("platformserver --scenario"));
        ASSERT_TRUE(m_kServer.Start("/bin/bash", {"-c", "exec " + sServer}, DV_SOURCE_DIR));
        ASSERT_LE(0,
                  m_kServer.WaitLine([](const std::string& s) { return s.rfind("READY ", 0) == 0; }, 60000))
            << "the server did not start:\n"
            << m_kServer.Output();
    }
    void TearDown() override
    {
        // The server ends at the end of its input.
        EXPECT_EQ(0, m_kServer.Finish());
        if (m_sOldTemp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_sOldTemp.c_str(), 1);
    }

    // Runs the block through bash from the tree's root: its exit code, the
    // lines it printed in vecOutput.
    int RunRecipe(const std::string& sName, std::vector<std::string>& vecOutput)
    {
        const std::vector<std::string> vecBlock = RecipeBlock(m_sReadme, sName);
        EXPECT_FALSE(vecBlock.empty()) << "no recipe " << sName;
        dvtest::ChildProcess kRun;
        EXPECT_TRUE(kRun.Start("/bin/bash", {"-e", "-c", RecipeText(vecBlock)}, DV_SOURCE_DIR));
        const int iExit = kRun.Finish(90000);
        vecOutput = kRun.Lines();
        return iExit;
    }

    std::string m_sReadme;
    dvtest::ScratchFolder m_kTemp{"readme_recipe"};
    std::string m_sOldTemp;
    dvtest::ChildProcess m_kServer;
};
} // namespace

// The login recipe stays in the lobby and prints exactly the quoted lines.
TEST_F(ReadmeRecipe, TheLoginRecipeReachesTheLobbyAndEndsWithZero)
{
    const std::vector<std::string> vecExpected = RecipeBlock(m_sReadme, "login output");
    ASSERT_FALSE(vecExpected.empty());
    std::vector<std::string> vecOutput;
    EXPECT_EQ(0, RunRecipe("login", vecOutput));
    EXPECT_EQ(RecipeText(vecExpected), RecipeText(vecOutput));
}

// The room recipe's output holds the quoted lines in their order; timeout
// ends the client the room keeps open.
TEST_F(ReadmeRecipe, TheRoomRecipeEntersRoom1001WithoutAnUpdateServer)
{
    const std::vector<std::string> vecExpected = RecipeBlock(m_sReadme, "room output");
    ASSERT_FALSE(vecExpected.empty());
    std::vector<std::string> vecOutput;
    EXPECT_EQ(124, RunRecipe("room", vecOutput)) << "timeout's status, the room keeping the client";
    size_t uNext = 0;
    for (const std::string& sLine : vecOutput)
        if (uNext < vecExpected.size() && sLine == vecExpected[uNext])
            ++uNext;
    EXPECT_EQ(vecExpected.size(), uNext) << "got:\n" << RecipeText(vecOutput);
}
