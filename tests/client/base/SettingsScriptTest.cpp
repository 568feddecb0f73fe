// The settings script against the live settings records: the compiled-in
// defaults, number and type rules of the generated usertypes, failures that
// keep what ran before, the scrambled form, and the state's restrictions.
#include "ScriptTestSupport.h"

#include "base/Settings.h"
#include "script/CLuaState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Each test starts with freshly reset settings records inside the scratch install. Pathes and
// Option are reached through Instance() and outlive a test, so a value left by one test would
// otherwise look like a default to the next.
class SettingsScript : public ClientTest::ScriptInstallTest
{
protected:
    void SetUp() override
    {
        ClientTest::ScriptInstallTest::SetUp();
        Pathes::Instance().Reset();
        Option::Instance().Reset();
    }
    void TearDown() override
    {
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        // The call budget is held statically by CLuaState, and several scripts here set it through
        // option.scriptbudget. Without this restore, later tests would run under a budget of 0.3
        // or 0 instead of the default.
        Nx::CLuaState::SetCallBudget(Nx::CLuaState::DEFAULT_CALL_BUDGET);
        ClientTest::ScriptInstallTest::TearDown();
    }
    // Writes the text as globals.es in the install, scrambled with the test keys when asked, then
    // runs the settings script from that path. It hides the base class's static Run(state, sink,
    // text) overload.
    void Run(const std::string& sText, bool bScrambled = false)
    {
        PutScript("globals.es", sText, bScrambled);
        RunSettingsScript(P("globals.es").c_str());
    }
};

// Checks what Reset leaves: every path empty and the listed option values. pcWhy labels each
// failure with the case that led here.
void ExpectDefaults(const char* pcWhy)
{
    const Pathes& kPathes = Pathes::Instance();
    for (const std::string* ps :
         {&kPathes.config, &kPathes.scene, &kPathes.table, &kPathes.script, &kPathes.ai, &kPathes.log,
          &kPathes.music, &kPathes.model, &kPathes.ui, &kPathes.font, &kPathes.accounts, &kPathes.games,
          &kPathes.update, &kPathes.marketScript, &kPathes.questScript, &kPathes.itemScript,
          &kPathes.rewardScript, &kPathes.gmScript})
        EXPECT_EQ("", *ps) << pcWhy;
    const Option& kOption = Option::Instance();
    EXPECT_FALSE(kOption.debug) << pcWhy;
    EXPECT_FALSE(kOption.console) << pcWhy;
    EXPECT_EQ(0, kOption.loglevel) << pcWhy;
    EXPECT_TRUE(kOption.forceupdate) << pcWhy;
    EXPECT_EQ(60.0f, kOption.fps) << pcWhy;
    EXPECT_TRUE(kOption.single) << pcWhy;
    EXPECT_EQ(0, kOption.spnumber) << pcWhy;
    EXPECT_EQ(5.0f, kOption.scriptbudget) << pcWhy;
}

TEST_F(SettingsScript, NoFileKeepsTheDefaults)
{
    // A missing file and an empty name both return without touching the records.
    RunSettingsScript(P("globals.es").c_str());
    ExpectDefaults("no file");
    RunSettingsScript("");
    ExpectDefaults("empty name");
}

TEST_F(SettingsScript, TableOfScripts)
{
    const Pathes& kPathes = Pathes::Instance();
    const Option& kOption = Option::Instance();
    struct Case
    {
        const char* pcScript;
        std::function<void()> fnCheck;
    };
    const Case akCases[] = {
        {"option.fps = 30.7", [&] { EXPECT_EQ(30.7f, kOption.fps); }},
        {"option.loglevel = 2.9 option.spnumber = -7.5",
         [&]
         {
             // Integer fields drop the fraction toward zero: 2.9 becomes 2 and -7.5 becomes -7.
             EXPECT_EQ(2, kOption.loglevel);
             EXPECT_EQ(-7, kOption.spnumber);
         }},
        // A number where a boolean belongs stops the script there.
        {"path.config = 'config/' option.console = 1 option.single = false",
         [&]
         {
             // config was assigned before the failing boolean assignment, so it stays. single
             // keeps its default true because the later option.single = false never ran.
             EXPECT_EQ("config/", kPathes.config);
             EXPECT_FALSE(kOption.console);
             EXPECT_TRUE(kOption.single);
         }},
        // The assignment error's text, caught by the script itself.
        {"local ok, e = pcall(function() option.console = 1 end) path.scene = e",
         [&]
         {
             // Only part of the error message is matched, since pcall's message may carry more
             // text around it.
             EXPECT_NE(std::string::npos, kPathes.scene.find("invalid type in variable assignment"))
                 << kPathes.scene;
             EXPECT_FALSE(kOption.console);
         }},
        {"local ok, e = pcall(function() path.table = {} end) path.scene = e",
         [&]
         {
             EXPECT_NE(std::string::npos, kPathes.scene.find("invalid type in variable assignment"));
             EXPECT_EQ("", kPathes.table);
         }},
        // A number is text to the script, as Lua converts it.
        {"path.table = 5", [&] { EXPECT_EQ("5", kPathes.table); }},
        {"local ok, e = pcall(function() option.fps = 'fast' end) path.scene = e",
         [&]
         {
             EXPECT_NE(std::string::npos, kPathes.scene.find("invalid type in variable assignment"));
             EXPECT_EQ(60.0f, kOption.fps);
         }},
        // Through something that is not the record.
        {"local get = getmetatable(path)['.get'].config\n"
         "local ok, e = pcall(get, nil) path.scene = e",
         [&] { EXPECT_EQ("invalid 'self' in accessing variable 'config'", kPathes.scene.substr(0, 45)); }},
        // A run-time error keeps what ran before it.
        {"path.ai = 'ai/' error('boom') path.ui = 'ui/'",
         [&]
         {
             // error('boom') ends the run between the two assignments, so path.ai keeps its value
             // and path.ui stays empty.
             EXPECT_EQ("ai/", kPathes.ai);
             EXPECT_EQ("", kPathes.ui);
         }},
        // A file that does not compile changes nothing.
        {"path.ai = 'ai/' +++ (", [&] { ExpectDefaults("does not compile"); }},
        {"option.debug = true option.forceupdate = false option.single = false path.update = '../Repair.exe'",
         [&]
         {
             EXPECT_TRUE(kOption.debug);
             EXPECT_FALSE(kOption.forceupdate);
             EXPECT_FALSE(kOption.single);
             EXPECT_EQ("../Repair.exe", kPathes.update);
         }},
        // Reads give the records' values.
        {"option.loglevel = 3 path.log = 'log/' path.gmScript = path.log .. option.loglevel .. "
         "tostring(option.single)",
         [&] { EXPECT_EQ("log/3true", kPathes.gmScript); }},
        // No shell in the settings state.
        {"path.music = tostring(os.execute) .. tostring(io.popen)",
         [&] { EXPECT_EQ("nilnil", kPathes.music); }},
        // File names stay under the install.
        {"path.model = tostring(io.open('../../../../../../etc/passwd'))",
         [&] { EXPECT_EQ("nil", kPathes.model); }},
    };
    // The records are reset before each case, so a check sees only the effects of its own script.
    for (const Case& kCase : akCases)
    {
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        SCOPED_TRACE(kCase.pcScript);
        Run(kCase.pcScript);
        kCase.fnCheck();
    }
}

TEST_F(SettingsScript, ScrambledFileEqualsItsPlainTwin)
{
    const std::string sText =
        "path.config = 'config/' path.table = '../table/' option.fps = 30 option.spnumber = 4";
    // The scrambled run goes first, and both records are copied by value before the reset. The
    // plain run's results can then be compared field by field with what the scrambled file
    // produced.
    Run(sText, true);
    const Pathes kScrambledPathes = Pathes::Instance();
    const Option kScrambledOption = Option::Instance();
    Pathes::Instance().Reset();
    Option::Instance().Reset();
    Run(sText, false);
    // This anchors the comparison to a known value, so two runs that both failed cannot pass by
    // matching each other.
    EXPECT_EQ("config/", Pathes::Instance().config);
    EXPECT_EQ(kScrambledPathes.config, Pathes::Instance().config);
    EXPECT_EQ(kScrambledPathes.table, Pathes::Instance().table);
    EXPECT_EQ(kScrambledOption.fps, Option::Instance().fps);
    EXPECT_EQ(kScrambledOption.spnumber, Option::Instance().spnumber);
}

TEST_F(SettingsScript, TheSampleSettings)
{
    // The sample install's own settings file is read straight from the source tree, not from the
    // scratch folder.
    RunSettingsScript(DV_SOURCE_DIR "/data/lobby/globals.es");
    const Pathes& kPathes = Pathes::Instance();
    EXPECT_EQ("config/", kPathes.config);
    EXPECT_EQ("../table/", kPathes.table);
    EXPECT_EQ("../Repair.exe", kPathes.update);
    EXPECT_TRUE(Option::Instance().forceupdate);
    EXPECT_TRUE(Option::Instance().single);
    EXPECT_EQ(5.0f, Option::Instance().scriptbudget);
}

// The settings script sets every script call's budget; a settings script that
// never returns is itself ended by the budget it found, keeping what it set.
TEST_F(SettingsScript, ScriptBudgetComesFromTheSettings)
{
    Run("option.scriptbudget = 2.5");
    EXPECT_EQ(2.5, Nx::CLuaState::GetCallBudget());
    // Zero is accepted and stored as is; the message marks it as the no-limit setting.
    Run("option.scriptbudget = 0");
    EXPECT_EQ(0.0, Nx::CLuaState::GetCallBudget()) << "no limit";
    // A short budget is put in force before the looping script runs, so the loop is cut off. fps
    // and the budget it sets ahead of the loop are then checked.
    Nx::CLuaState::SetCallBudget(0.2);
    Run("option.fps = 30 option.scriptbudget = 0.3 while true do end");
    EXPECT_EQ(30.0f, Option::Instance().fps);
    // The option holds a float, while GetCallBudget answers a double. 0.3f widened to a double is
    // about 0.30000001, not 0.3, so the values are compared at float precision.
    EXPECT_FLOAT_EQ(0.3f, float(Nx::CLuaState::GetCallBudget()));
    // Without a file the compiled-in budget holds.
    Option::Instance().Reset();
    // none.es is never written. With Option reset and no file to run, the budget returns to
    // DEFAULT_CALL_BUDGET instead of keeping the 0.3 left by the previous run.
    RunSettingsScript(P("none.es").c_str());
    EXPECT_EQ(Nx::CLuaState::DEFAULT_CALL_BUDGET, Nx::CLuaState::GetCallBudget());
}
} // namespace
