// The Utility script library: machine facts, file and folder tests, the
// opener and the web panels as scripts call them.
#include "BareLua.h"

#include "script/CtWebBrowser.h"
#include "script/ScriptUtility.h"

#include "gl/NxGLGraphics.h"
#include "gl/NxGlRecorder.h"
#include "platform/KeyFile.h"
#include "platform/SystemFacts.h"
#include "platform/UrlOpener.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using ClientTest::BareLua;

// Each test opens the Utility library on a bare state, with the install folder pointed at a
// scratch folder and web pages sent to a recording opener instead of a browser.
class ScriptUtility : public testing::Test
{
protected:
    void SetUp() override
    {
        // An empty path would mean the scratch folder could not be made, and every file case below
        // would test the wrong place.
        ASSERT_FALSE(m_dir.Path().empty());
        m_lua.Open(Nx::OpenUtilityLibrary);
        // The install folder and the web page opener are process-wide settings, so TearDown puts
        // them back for later tests.
        plat::SetInstallFolder(m_dir.Path());
        Nx::SetWebPageOpener(
            [this](const std::string& sUrl)
            {
                // Every URL handed to the opener is recorded, and true is returned as if the page
                // had opened.
                m_opened.push_back(sUrl);
                return true;
            });
    }
    void TearDown() override
    {
        Nx::ResetWebPageOpener();
        // SetUrlOpenerProgram is changed by the opener test, so it is cleared here whatever the
        // test did.
        plat::SetUrlOpenerProgram("");
        plat::SetInstallFolder(".");
    }

    dvtest::ScratchFolder m_dir{"dv_utility"};
    BareLua m_lua;
    std::vector<std::string> m_opened;
};

TEST_F(ScriptUtility, ElevenFunctionsAlsoAsTheLoadedModule)
{
    // The library table holds eleven functions, and opening it also registers the same table in
    // package.loaded, so require('Utility') gives it back.
    EXPECT_EQ("11, true", m_lua.Run("local n = 0 for k, v in pairs(Utility) do "
                                    "if type(v) == 'function' then n = n + 1 end end "
                                    "return n, package.loaded.Utility == Utility"));
    EXPECT_EQ("true", m_lua.Run("return require('Utility') == Utility"));
}

// Counts the cpuid calls made through the replaced system source; GetCPUQueriesOnce resets it to
// zero.
int s_iCpuIdCalls = 0;
bool CountingCpuId(uint32_t uLeaf, uint32_t auRegs[4])
{
    ++s_iCpuIdCalls;
    // The call goes through to the default source, so GetCPU still builds its real text; only the
    // number of queries is observed.
    return plat::DefaultSystemSource().cpuid(uLeaf, auRegs);
}

TEST_F(ScriptUtility, GetCPUQueriesOnce)
{
    plat::SystemSource source = plat::DefaultSystemSource();
    source.cpuid = CountingCpuId;
    plat::ScopedSystemSource scoped(source);
    // The cached CPU text is reset first, so the first GetCPU must query cpuid even if an earlier
    // test already filled it. The counter is zeroed after the reset, so only GetCPU's own queries
    // count.
    Nx::ResetUtilityCpuText();
    s_iCpuIdCalls = 0;
    const std::string sFirst = m_lua.Run("return Utility.GetCPU()");
    const int iAfterFirst = s_iCpuIdCalls;
    EXPECT_GT(iAfterFirst, 0);
    EXPECT_EQ(0u, sFirst.find("CPU Vendor: ")) << sFirst;
    // A second call, even with an argument, must return the same text and make no further cpuid
    // queries.
    EXPECT_EQ(sFirst, m_lua.Run("return Utility.GetCPU('ignored')"));
    EXPECT_EQ(iAfterFirst, s_iCpuIdCalls);
}

// The release text FakeOs reports. Each case sets it before calling GetPlatform.
const char* s_pcRelease = "";
bool FakeOs(plat::OsFacts& out)
{
    // The struct is zeroed first, so the strncpy below, which copies at most sizeof - 1 bytes,
    // always leaves a terminator.
    std::memset(&out, 0, sizeof(out));
    std::strcpy(out.system, "Linux");
    std::strncpy(out.release, s_pcRelease, sizeof(out.release) - 1);
    return true;
}

// The numbers are read from the front of the release text. "6.1.0-18-amd64" gives 6, 1, 0 and
// stops at the dash. "5.10" has no third part, so it is 0. "rc1" starts with no digit, so all
// three are 0. The last two results are the same in every case.
TEST_F(ScriptUtility, GetPlatformFromTheKernelRelease)
{
    plat::SystemSource source = plat::DefaultSystemSource();
    source.readOs = FakeOs;
    plat::ScopedSystemSource scoped(source);
    struct Case
    {
        const char* pcRelease;
        const char* pcResult;
    } aCases[] = {
        {"6.1.0-18-amd64", "6, 1, 0, -1, "},
        {"5.10", "5, 10, 0, -1, "},
        {"4.19.260", "4, 19, 260, -1, "},
        {"rc1", "0, 0, 0, -1, "},
    };
    for (const Case& c : aCases)
    {
        s_pcRelease = c.pcRelease;
        EXPECT_EQ(c.pcResult, m_lua.Run("return Utility.GetPlatform()")) << c.pcRelease;
    }
}

TEST_F(ScriptUtility, HeadlessScreenAndNoAdapter)
{
    // A default UtilityHost has no window and no graphics, so the screen and the work area both
    // report 0 by 0.
    Nx::SetUtilityHost(Nx::UtilityHost());
    EXPECT_EQ("0, 0", m_lua.Run("return Utility.GetScreenDots()"));
    EXPECT_EQ("0, 0", m_lua.Run("return Utility.GetWorkAreaDots()"));
    // No OpenGL context: no values, not an error.
    EXPECT_EQ("0", m_lua.Run("return select('#', Utility.GetVGACard())"));
}

TEST_F(ScriptUtility, AdapterIsTheGraphicsRendererInCapitals)
{
    // The recorder answers the GL queries the graphics object makes, so GL_RENDERER can be set by
    // the test.
    Nx::GlRecorder recorder;
    Nx::GLGraphics graphics;
    Nx::SetUtilityHost(Nx::UtilityHost{nullptr, nullptr, &graphics});
    // A driver that names no renderer gives no values.
    EXPECT_EQ("0", m_lua.Run("return select('#', Utility.GetVGACard())"));
    // With the renderer named, GetVGACard returns it in capitals, digits and punctuation
    // unchanged.
    recorder.SetString(GL_RENDERER, "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ("LLVMPIPE (LLVM 15.0.6, 256 BITS)", m_lua.Run("return Utility.GetVGACard()"));
    // With the default host back, the adapter query again gives no values.
    Nx::SetUtilityHost(Nx::UtilityHost());
    EXPECT_EQ("0", m_lua.Run("return select('#', Utility.GetVGACard())"));
}

TEST_F(ScriptUtility, CurrentDirectory)
{
    char acDir[4096];
    ASSERT_NE(nullptr, ::getcwd(acDir, sizeof(acDir)));
    // GetCurDirectory must match getcwd exactly; SetUp changes the install folder, not the working
    // directory.
    EXPECT_EQ(acDir, m_lua.Run("return Utility.GetCurDirectory()"));
}

// IsFileExist answers false for a folder. IsDirExist is expected to answer true for both the file
// and the folder, with a trailing backslash or slash, and false for a path under the folder that
// does not exist.
TEST_F(ScriptUtility, FileAndFolderTests)
{
    ASSERT_TRUE(dvtest::PutFile(m_dir / "a.txt", "x"));
    ASSERT_EQ(0, ::mkdir((m_dir / "sub").c_str(), 0755));
    const std::string sFile = m_dir / "a.txt";
    const std::string sFolder = m_dir / "sub";
    struct Case
    {
        std::string sCall;
        const char* pcResult;
    } aCases[] = {
        {"IsFileExist('" + sFile + "')", "true"},       {"IsFileExist('" + sFolder + "')", "false"},
        {"IsFileExist('" + sFile + ".none')", "false"}, {"IsDirExist('" + sFile + "')", "true"},
        {"IsDirExist('" + sFolder + "')", "true"},      {"IsDirExist('" + sFolder + "\\\\')", "true"},
        {"IsDirExist('" + sFolder + "/')", "true"},     {"IsDirExist('" + sFolder + "/none')", "false"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.pcResult, m_lua.Run("return Utility." + c.sCall)) << c.sCall;
    // The argument checks raise the standard Lua bad-argument texts, which name the function and
    // what was given.
    EXPECT_EQ("error: [string \"test\"]:1: bad argument #1 to 'IsFileExist' (string expected, got no value)",
              m_lua.Run("return Utility.IsFileExist()"));
    EXPECT_EQ("error: [string \"test\"]:1: bad argument #1 to 'IsDirExist' (string expected, got table)",
              m_lua.Run("return Utility.IsDirExist({})"));
}

TEST_F(ScriptUtility, OpenersAnswerAsTheyAlwaysDid)
{
    // With the opener program set to true, the URL is handed to a command that exits without
    // opening anything, so a real browser never starts.
    plat::SetUrlOpenerProgram("true");
    FileReports reports;
    EXPECT_EQ("true", m_lua.Run("return Utility.OpenExplorer('http://www.example.com/')"));
    EXPECT_EQ(0u, reports.Count());
    // Refused, with a log line, and still true.
    EXPECT_EQ("true", m_lua.Run("return Utility.OpenExplorer('javascript:alert(1)')"));
    ASSERT_EQ(1u, reports.Count());
    EXPECT_NE(std::string::npos, reports.LastText().find("javascript:alert(1)")) << reports.LastText();
    // Opening and closing a named panel both answer false, and so does closing a panel that was
    // never opened.
    EXPECT_EQ("false", m_lua.Run("return Utility.OpenExplorerEx('UtilityPanel', 1, 2, 30, 40, "
                                 "'http://www.example.com/a')"));
    EXPECT_EQ("false", m_lua.Run("return Utility.CloseExplorerEx('UtilityPanel')"));
    EXPECT_EQ("false", m_lua.Run("return Utility.CloseExplorerEx('NeverOpened')"));
    // Only the start of the text is checked: with the size and URL missing, the call raises an
    // error instead of answering.
    EXPECT_EQ(0u, m_lua.Run("return Utility.OpenExplorerEx('UtilityPanel', 1, 2, 30)").find("error: "));
}

TEST_F(ScriptUtility, NumericStringPassesAsX)
{
    // The string '10' is accepted as a number for x, and the 30.9 width is cut to 30. The host
    // rect is therefore {10, 20, 10 + 30, 20 + 40}, that is {10, 20, 40, 60}.
    EXPECT_EQ("false", m_lua.Run("return Utility.OpenExplorerEx('NumericX', '10', 20, 30.9, 40, "
                                 "'http://www.example.com/n')"));
    const Nx::CtWebForm* pForm = Nx::WebFormRegistry::Instance().Find("NumericX");
    ASSERT_NE(nullptr, pForm);
    ASSERT_NE(nullptr, pForm->GetHostWindow());
    EXPECT_EQ((Nx::WebRect{10, 20, 40, 60}), pForm->GetHostWindow()->rect);
    // A string that is not a number is refused as argument #2.
    EXPECT_EQ(0u,
              m_lua.Run("return Utility.OpenExplorerEx('NumericX', 'ten', 20, 30, 40, 'http://a/')")
                  .find("error: [string \"test\"]:1: bad argument #2 to 'OpenExplorerEx' (number expected"));
}
} // namespace
