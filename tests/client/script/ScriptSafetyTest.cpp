// What a stage script can reach: no shell, no end of the client, no file
// outside the install, no precompiled chunk. Every function that takes a file
// name is tried with names that leave the install and with good ones.
#include "ScriptTestSupport.h"

#include "script/CtScript.h"

namespace
{
using ClientTest::LineSink;
using ClientTest::ScriptInstallTest;

// Each test gets a stage script state whose messages go to its own sink. The installation helpers
// come from ScriptInstallTest.
class ScriptSafetyTest : public ScriptInstallTest
{
protected:
    // The sink is set in the constructor, so the state's messages reach m_sink from the first
    // chunk on.
    ScriptSafetyTest() { m_script.SetMessageSink(&m_sink); }

    LineSink m_sink;
    Nx::CtScript m_script;
};

// The cases share one state and one install folder and run in order. The writing cases depend on
// this: sub/new.txt is made, then renamed, then removed.
TEST_F(ScriptSafetyTest, StageStateFunctions)
{
    // P gives a path inside the install. good.txt has two lines, which is why the io.lines case
    // counts 2.
    Put(P("good.txt"), "first line\nsecond line\n");
    // good.es counts its own runs in a global and returns 'ran', so dofile, loadfile and require
    // can each be checked by their result.
    PutScript("good.es", "loaded = (loaded or 0) + 1 return 'ran'");
    // sub is the folder for the writing, renaming and removal cases, and the base of the
    // 'sub/../../x' escape.
    ASSERT_TRUE(MkDir(P("sub")));
    // A refused name is answered with the same text a missing file gives. io.open and os.remove
    // also return the errno, which is 2 for a missing file.
    const std::string sMissing = ": No such file or directory";
    struct Case
    {
        // Run gives the first result as text, with numbers formatted as "%f" (2 shows as
        // "2.000000").
        const char* pcCode; // its first result, as text, is compared
        std::string sResult;
        // The refusal must be logged for names that leave the install, and must not be logged for
        // names that stay inside it.
        bool bRefused; // a refused name is logged
    } aCases[] = {
        // No shell, and the client does not end.
        {"return tostring(os.execute)", "nil", false},
        {"return tostring(io.popen)", "nil", false},
        {"local ok, e = pcall(os.exit, 0) return e", "os.exit is not available to stage scripts", false},
        {"return tostring(debug.getregistry)", "nil", false},
        {"return type(debug.traceback)", "function", false},
        // io.open
        {"local f, e, n = io.open('../x') return tostring(f) .. '|' .. e .. '|' .. n",
         "nil|../x" + sMissing + "|2", true},
        {"local f, e = io.open('/etc/passwd') return tostring(f) .. '|' .. e", "nil|/etc/passwd" + sMissing,
         true},
        {"local f, e = io.open('sub/../../x') return e", "sub/../../x" + sMissing, true},
        {"local f, e = io.open('c:\\\\x') return e", "c:\\x" + sMissing, true},
        {"local f = assert(io.open('good.txt')) local l = f:read('*l') f:close() return l", "first line",
         false},
        {"local f = assert(io.open('.\\\\good.txt')) local l = f:read('*l') f:close() return l", "first line",
         false},
        {"local f = assert(io.open('./sub/new.txt', 'w')) f:write('made') f:close() return 'ok'", "ok",
         false},
        // io.lines, io.input, io.output
        {"local ok, e = pcall(io.lines, '../x') return e", "bad argument #1 to '?' (../x" + sMissing + ")",
         true},
        {"local n = 0 for l in io.lines('good.txt') do n = n + 1 end return n", "2.000000", false},
        {"local ok, e = pcall(io.input, '/etc/passwd') return e",
         "bad argument #1 to '?' (/etc/passwd" + sMissing + ")", true},
        {"local ok, e = pcall(io.output, '../out.txt') return e",
         "bad argument #1 to '?' (../out.txt" + sMissing + ")", true},
        {"io.input('good.txt') local l = io.read('*l') io.input(io.stdin) return l", "first line", false},
        // os.remove, os.rename
        {"local ok, e, n = os.remove('/etc/passwd') return tostring(ok) .. '|' .. e .. '|' .. n",
         "nil|/etc/passwd" + sMissing + "|2", true},
        {"local ok, e = os.rename('good.txt', '../moved.txt') return tostring(ok) .. '|' .. e",
         "nil|../moved.txt" + sMissing, true},
        {"local ok, e = os.rename('../x', 'moved.txt') return tostring(ok) .. '|' .. e",
         "nil|../x" + sMissing, true},
        {"return tostring(os.rename('sub/new.txt', 'sub/renamed.txt'))", "true", false},
        {"return tostring(os.remove('sub/renamed.txt'))", "true", false},
        // Script files
        {"local ok, e = pcall(dofile, '../x.es') return e", "cannot open ../x.es" + sMissing, true},
        {"local ok, e = pcall(dofile, '/etc/passwd') return e", "cannot open /etc/passwd" + sMissing, true},
        {"return dofile('good.es')", "ran", false},
        {"local f, e = loadfile('/etc/passwd') return tostring(f) .. '|' .. e",
         "nil|cannot open /etc/passwd" + sMissing, true},
        {"return assert(loadfile('./good.es'))()", "ran", false},
        {"local ok, e = pcall(require, '/etc/passwd') return tostring(ok)", "false", true},
        {"return require('good')", "ran", false},
        // Precompiled chunks
        {"local f, e = loadstring(string.dump(function() end)) return tostring(f) .. '|' .. e",
         "nil|precompiled chunks are not allowed", false},
        {"local s = string.dump(function() end)\n"
         "local f, e = load(function() local p = s s = nil return p end) return tostring(f) .. '|' .. e",
         "nil|precompiled chunks are not allowed", false},
        {"return assert(loadstring('return 5'))()", "5.000000", false},
        {"local parts = { 'return ', '6' }\n"
         "return assert(load(function() return table.remove(parts, 1) end))()",
         "6.000000", false},
    };
    // The cases run in order on the same state; later file cases depend on what earlier ones made.
    for (const Case& c : aCases)
    {
        // Reports are cleared before each case, so the count below covers this case alone.
        m_reports.Clear();
        EXPECT_EQ(c.sResult, Run(m_script, m_sink, c.pcCode)) << c.pcCode;
        // The log line counted here is the one that marks a refused file name.
        const size_t uRefusals = CountReports("TUtResolveUnderRoot() error !");
        EXPECT_EQ(c.bRefused, uRefusals > 0) << c.pcCode;
    }
    // After the loop the new file has been renamed and removed, good.txt is unchanged because its
    // rename out of the install was refused, and nothing was made beside the install.
    EXPECT_FALSE(Exists(P("sub/new.txt")));
    EXPECT_FALSE(Exists(P("sub/renamed.txt")));
    EXPECT_EQ("first line\nsecond line\n", Get(P("good.txt")));
    EXPECT_FALSE(Exists(m_sDir + "/../moved.txt"));
}

// The state that is not a stage's keeps the stock os and io functions, but
// script files still load only from the install.
TEST_F(ScriptSafetyTest, OtherStatesLoadOnlyInstallFiles)
{
    // CLuaScript is the state that is not a stage's. It keeps the stock os.execute, but dofile of
    // a name outside the install is still refused with the missing-file text.
    Nx::CLuaScript settings;
    LineSink sink;
    settings.SetMessageSink(&sink);
    EXPECT_EQ("function", Run(settings, sink, "return type(os.execute)"));
    EXPECT_EQ("cannot open /etc/passwd: No such file or directory",
              Run(settings, sink, "local ok, e = pcall(dofile, '/etc/passwd') return e"));
    // The refused dofile gives exactly one refusal line; reading os.execute gives none.
    EXPECT_EQ(1u, CountReports("TUtResolveUnderRoot() error !"));
}
} // namespace
