// The README's by-hand recipes, run as written: the server line of its
// server block and the login and room blocks, each through bash from the
// tree's root, and their output held against the output the README quotes.
// They run here in the configured tree, so the server block's own lines are
// read instead: they configure before they build, and build every program the
// recipes run (scripts/readme-recipes.sh runs them all in a fresh clone).
// The recipes name the test preset's build folder and the fixed port of the
// sample client settings; the test runs them on a port the system hands out,
// so that whatever else holds that fixed port on the machine cannot fail it.
#include "testkit/ChildProcess.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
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

// Every sFrom in s replaced by sTo; the count in uCount.
std::string ReplaceAll(std::string s, const std::string& sFrom, const std::string& sTo, size_t& uCount)
{
    uCount = 0;
    for (size_t uAt = s.find(sFrom); uAt != std::string::npos; uAt = s.find(sFrom, uAt + sTo.size()))
    {
        s.replace(uAt, sFrom.size(), sTo);
        ++uCount;
    }
    return s;
}

const char* const kRecipeInstall = "build/test/install";
const char* const kRecipeScenario = "tools/platformserver/recipe.cfg";
const char* const kRecipePort = "MASTERLOGINPORT = 9100;";
const char* const kClientPort = "MasterLoginServerConnectPort = 9100;";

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

        // The recipes' install and scenario, copied with the fixed port left
        // for the server to choose.
        std::error_code kError;
        std::filesystem::copy(DV_SOURCE_DIR "/" + std::string(kRecipeInstall), m_sInstall,
                              std::filesystem::copy_options::recursive, kError);
        ASSERT_FALSE(kError) << "cannot copy the install: " << kError.message();
        size_t uCount = 0;
        const std::string sScenario =
            ReplaceAll(dvtest::GetFile(DV_SOURCE_DIR "/" + std::string(kRecipeScenario)), kRecipePort,
                       "MASTERLOGINPORT = 0;", uCount);
        ASSERT_EQ(1u, uCount) << kRecipeScenario << " names no fixed port";
        ASSERT_TRUE(dvtest::PutFile(m_sScenario, sScenario));

        const std::vector<std::string> vecServer = RecipeBlock(m_sReadme, "server");
        ASSERT_FALSE(vecServer.empty()) << "no server recipe";
        // The block builds first; the test runs after the build, so only the server line.
        const std::string sServer = Local(vecServer.back());
        ASSERT_NE(std::string::npos, sServer.find("platformserver --scenario " + m_sScenario));
        ASSERT_TRUE(m_kServer.Start("/bin/bash", {"-c", "exec " + sServer}, DV_SOURCE_DIR));
        const int iReady =
            m_kServer.WaitLine([](const std::string& s) { return s.rfind("READY ", 0) == 0; }, 60000);
        ASSERT_LE(0, iReady) << "the server did not start:\n" << m_kServer.Output();
        int iPort = 0;
        ASSERT_EQ(1, std::sscanf(m_kServer.Lines()[size_t(iReady)].c_str(), "READY master-login=%d", &iPort));
        ASSERT_LT(0, iPort);

        // The install's client settings name the port the server took.
        const std::string sConfig = m_sInstall + "/lobby/config/client.cfg";
        const std::string sClient =
            ReplaceAll(dvtest::GetFile(sConfig), kClientPort,
                       "MasterLoginServerConnectPort = " + std::to_string(iPort) + ";", uCount);
        ASSERT_EQ(1u, uCount) << "the sample client settings name no fixed port";
        ASSERT_TRUE(dvtest::PutFile(sConfig, sClient));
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
        const std::string sRecipe = Local(RecipeText(vecBlock));
        EXPECT_NE(std::string::npos, sRecipe.find(m_sInstall)) << "the recipe copies no install";
        dvtest::ChildProcess kRun;
        EXPECT_TRUE(kRun.Start("/bin/bash", {"-e", "-c", sRecipe}, DV_SOURCE_DIR));
        const int iExit = kRun.Finish(90000);
        vecOutput = kRun.Lines();
        return iExit;
    }

    // The recipe's text on the test's own install and scenario.
    std::string Local(const std::string& sText) const
    {
        size_t uCount = 0;
        return ReplaceAll(ReplaceAll(sText, kRecipeInstall, m_sInstall, uCount), kRecipeScenario, m_sScenario,
                          uCount);
    }

    std::string m_sReadme;
    dvtest::ScratchFolder m_kTemp{"readme_recipe"};
    const std::string m_sInstall = m_kTemp / "install";
    const std::string m_sScenario = m_kTemp / "recipe.cfg";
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
// ends the client, which the room's exit leaves in the lobby.
TEST_F(ReadmeRecipe, TheRoomRecipeEntersRoom1001WithoutAnUpdateServer)
{
    const std::vector<std::string> vecExpected = RecipeBlock(m_sReadme, "room output");
    ASSERT_FALSE(vecExpected.empty());
    std::vector<std::string> vecOutput;
    EXPECT_EQ(124, RunRecipe("room", vecOutput)) << "timeout's status, the lobby keeping the client";
    size_t uNext = 0;
    for (const std::string& sLine : vecOutput)
        if (uNext < vecExpected.size() && sLine == vecExpected[uNext])
            ++uNext;
    EXPECT_EQ(vecExpected.size(), uNext) << "got:\n" << RecipeText(vecOutput);
}

// The by-hand recipes, from the server block to the end of their section, as
// a fresh clone meets them: the server block configures the test preset
// before it builds, and its build line names the target of every program (and
// the install) the recipes and their text run from the build folder.
TEST(ReadmeRecipeLines, TheServerBlockConfiguresAndBuildsWhatTheRecipesRun)
{
    const std::string sReadme = dvtest::GetFile(DV_SOURCE_DIR "/README.md");
    ASSERT_FALSE(sReadme.empty());
    const std::vector<std::string> vecServer = RecipeBlock(sReadme, "server");
    ASSERT_FALSE(vecServer.empty()) << "no server recipe";
    size_t uConfigure = vecServer.size(), uBuild = vecServer.size();
    std::set<std::string> kBuilt;
    for (size_t u = 0; u < vecServer.size(); ++u)
    {
        if (vecServer[u] == "cmake --preset test" && uConfigure == vecServer.size())
            uConfigure = u;
        if (vecServer[u].rfind("cmake --build --preset test ", 0) == 0 && uBuild == vecServer.size())
        {
            uBuild = u;
            const size_t uTargets = vecServer[u].find(" --target ");
            ASSERT_NE(std::string::npos, uTargets) << vecServer[u];
            std::istringstream in(vecServer[u].substr(uTargets + 10));
            for (std::string sTarget; in >> sTarget;)
                kBuilt.insert(sTarget);
        }
    }
    ASSERT_LT(uBuild, vecServer.size()) << "the server recipe builds nothing";
    EXPECT_LT(uConfigure, uBuild) << "the server recipe builds before anything configured the test preset";

    const size_t uFrom = sReadme.find("<!-- recipe: server -->");
    const size_t uTo = sReadme.find("\n## ", uFrom);
    const std::string sRecipes =
        sReadme.substr(uFrom, uTo == std::string::npos ? std::string::npos : uTo - uFrom);
    // What the recipes may run from the build folder, and its target.
    struct Made
    {
        const char* pcPath;
        const char* pcTarget;
    };
    const Made kMade[] = {
        {"build/test/client/program/client.exe", "client_program"},
        {"build/test/tools/platformserver/platformserver", "platformserver"},
        {"build/test/tools/screenshot/screenshot", "screenshot"},
        {"build/test/install", "install_folder"},
    };
    EXPECT_EQ(std::string(DV_SOURCE_DIR "/") + kMade[0].pcPath, DV_CLIENT_PATH);
    const std::regex kUse("build/test/[A-Za-z0-9_./-]*[A-Za-z0-9_]");
    std::set<std::string> kUsed;
    for (std::sregex_iterator it(sRecipes.begin(), sRecipes.end(), kUse), end; it != end; ++it)
        kUsed.insert(it->str());
    EXPECT_FALSE(kUsed.empty());
    for (const std::string& sUsed : kUsed)
    {
        SCOPED_TRACE(sUsed);
        const Made* pMade = nullptr;
        for (const Made& k : kMade)
            if (sUsed == k.pcPath)
                pMade = &k;
        ASSERT_NE(nullptr, pMade) << "a recipe runs a file of the build this test does not know";
        EXPECT_EQ(1u, kBuilt.count(pMade->pcTarget))
            << "the server recipe does not build " << pMade->pcTarget;
    }
}

// Every shell block of the section on building and running one thing builds
// each test program it runs (from the build folder or through CTest) before it
// runs it, in the same block: a block copied alone into a configured tree
// runs as written.
TEST(ReadmeRecipeLines, EachBlockBuildsTheTestProgramsItRuns)
{
    const std::string sReadme = dvtest::GetFile(DV_SOURCE_DIR "/README.md");
    ASSERT_FALSE(sReadme.empty());
    const size_t uFrom = sReadme.find("\n## Building and running one thing\n");
    ASSERT_NE(std::string::npos, uFrom);
    const size_t uTo = sReadme.find("\n## ", uFrom + 1);
    std::istringstream in(sReadme.substr(uFrom, uTo == std::string::npos ? std::string::npos : uTo - uFrom));
    // A test program's file, or its name in a CTest test's pattern.
    const std::regex kRun(
        "build/test/tests/(test_[a-z]+)|ctest --preset (?:test|suites) .*-R '?\\^?(test_[a-z]+)");
    std::set<std::string> kBuilt;
    size_t uRuns = 0;
    bool bInBlock = false;
    for (std::string sLine; std::getline(in, sLine);)
    {
        if (sLine.rfind("```", 0) == 0)
        {
            bInBlock = !bInBlock && sLine == "```sh";
            kBuilt.clear();
            continue;
        }
        if (!bInBlock)
            continue;
        SCOPED_TRACE(sLine);
        std::smatch kMatch;
        if (std::regex_search(sLine, kMatch, kRun))
        {
            const std::string sProgram = kMatch[1].matched ? kMatch[1].str() : kMatch[2].str();
            EXPECT_EQ(1u, kBuilt.count(sProgram)) << "the block runs " << sProgram << " before it builds it";
            ++uRuns;
        }
        const size_t uTargets = sLine.find(" --target ");
        if (sLine.rfind("cmake --build --preset test ", 0) == 0 && uTargets != std::string::npos)
        {
            std::istringstream targets(sLine.substr(uTargets + 10));
            for (std::string sTarget; targets >> sTarget && sTarget[0] != '#';)
                kBuilt.insert(sTarget);
        }
    }
    // The one-test-program block and the suite's block run some.
    EXPECT_LE(4u, uRuns);
}
