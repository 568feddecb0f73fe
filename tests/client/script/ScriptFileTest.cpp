// Script files on disk: the reader's extension fallback, scrambled files and
// their descrambler, and the files it refuses (too large, too short for their
// header, not regular files, no words to read them with).
#include "ScriptTestSupport.h"

#include "script/ScriptEnvironment.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace
{
using ClientTest::ScriptInstallTest;
using ClientTest::TestScriptKeys;

class ScriptFileTest : public ScriptInstallTest
{
protected:
    // The script that ReadScriptFile gives for a path, or "(null)" with the errno value.
    std::string Read(const std::string& sPath, int* piError = nullptr)
    {
        const char* pcData = nullptr;
        size_t uSize = 0;
        int iError = 0;
        std::unique_ptr<char[]> pBuffer = Nx::ReadScriptFile(sPath.c_str(), pcData, uSize, &iError);
        if (piError)
            *piError = iError;
        if (!pBuffer)
            return "(null)";
        EXPECT_EQ('\0', pcData[uSize]); // a zero byte after the data
        return std::string(pcData, uSize);
    }
};

std::string Hex(const std::string& s)
{
    static const char* const DIGITS = "0123456789abcdef";
    std::string sOut;
    for (unsigned char c : s)
    {
        sOut += DIGITS[c >> 4];
        sOut += DIGITS[c & 15];
    }
    return sOut;
}

// Which file a name finds, by the files present.
TEST_F(ScriptFileTest, ExtensionFallback)
{
    struct Case
    {
        std::vector<const char*> files; // each holds its own name as text
        const char* pcAsked;
        const char* pcFound; // null: nothing read
    } aCases[] = {
        {{"x.es"}, "x.lua", "x.es"},
        {{"x.lua"}, "x.es", "x.lua"},
        {{"x.es", "x.lua"}, "x.lua", "x.lua"},
        {{"x.es", "x.lua"}, "x.es", "x.es"},
        {{"x.es"}, "x", "x.es"},      // a bare name: as given, then with ".es"
        {{"x", "x.es"}, "x", "x"},    // as given first
        {{"x.lua"}, "x", nullptr},    // only ".es" is tried for a bare name
        {{"x.es"}, "x.LUA", nullptr}, // exact case: no fallback
        {{"x.es"}, "x.txt", nullptr},
        {{"x.txt"}, "x.txt", "x.txt"},
        {{"sub/y.es"}, "sub\\y.lua", "sub/y.es"}, // data names: '\' and any letter case
        {{"sub/y.es"}, "SUB/Y.ES", "sub/y.es"},
        {{}, "x.es", nullptr},
    };
    for (const Case& c : aCases)
    {
        dvtest::ScratchFolder folder("dv_script_fallback");
        MkDir(folder / "sub");
        for (const char* pcFile : c.files)
            dvtest::PutFile(folder / pcFile, pcFile);
        int iError = 0;
        EXPECT_EQ(c.pcFound ? c.pcFound : "(null)", Read(folder / c.pcAsked, &iError)) << c.pcAsked;
        if (!c.pcFound)
        {
            EXPECT_EQ(ENOENT, iError) << c.pcAsked;
        }
    }
    EXPECT_EQ(0u, m_reports.Count()); // a missing file is the caller's to report
}

TEST_F(ScriptFileTest, ScrambledFilesReadAsTheirPlainText)
{
    const std::string sText = "value = 'plain or not'\n-- \x01\xff bytes of every kind\n";
    PutScript("plain.es", sText);
    PutScript("scrambled.es", sText, true);
    EXPECT_NE(sText, Get(P("scrambled.es")).substr(Nx::SCRIPT_HEADER_BYTES));
    EXPECT_EQ(sText, Read(P("plain.es")));
    EXPECT_EQ(sText, Read(P("scrambled.es")));

    // Header only: an empty script. One byte less: refused with a line.
    PutScript("empty.es", "", true);
    ASSERT_EQ(15u, Get(P("empty.es")).size());
    EXPECT_EQ("", Read(P("empty.es")));
    Put(P("short.es"), Get(P("empty.es")).substr(0, 14));
    int iError = 0;
    EXPECT_EQ("(null)", Read(P("short.es"), &iError));
    EXPECT_EQ(EINVAL, iError);
    ASSERT_EQ(1u, m_reports.Count());
    EXPECT_NE(std::string::npos, m_reports.LastText().find("shorter than its 15-byte header"));

    // Under four bytes nothing can carry the signature: plain.
    Put(P("tiny.es"), std::string("\x2b\x1a\x7e", 3));
    EXPECT_EQ(std::string("\x2b\x1a\x7e", 3), Read(P("tiny.es")));
    // A plain file that happens to begin with the signature is descrambled.
    Put(P("signed.es"), std::string("\x2b\x1a\x7e\x5c", 4) + std::string(11, 'h') + "abc");
    EXPECT_NE("abc", Read(P("signed.es")));
    EXPECT_EQ(3u, Read(P("signed.es")).size());
}

// A file scrambled once with the test words, kept as bytes: the descrambler
// must keep reading it as its text.
TEST_F(ScriptFileTest, FrozenScrambledFile)
{
    const std::string sText = "print('frozen')";
    const std::string sFrozen = "2b1a7e5c0000000000000000000000"
                                "36352f393d6f742035292d2c29746f";
    EXPECT_EQ(sFrozen, Hex(Nx::ScrambleScript(sText, TestScriptKeys())));
    std::string sBytes;
    for (size_t i = 0; i + 1 < sFrozen.size(); i += 2)
        sBytes += char(std::stoi(sFrozen.substr(i, 2), nullptr, 16));
    Put(P("frozen.es"), sBytes);
    EXPECT_EQ(sText, Read(P("frozen.es")));

    // The key is built anew for each seed; scrambling undoes itself.
    std::string sData = sText;
    Nx::DescrambleScript(reinterpret_cast<uint8_t*>(&sData[0]), sData.size(), 1, TestScriptKeys());
    EXPECT_NE(sText, sData);
    Nx::DescrambleScript(reinterpret_cast<uint8_t*>(&sData[0]), sData.size(), 1, TestScriptKeys());
    EXPECT_EQ(sText, sData);
    Nx::ScriptKeys noKey = TestScriptKeys();
    noKey.uKeyLength = 0;
    Nx::DescrambleScript(reinterpret_cast<uint8_t*>(&sData[0]), sData.size(), 1, noKey);
    Nx::DescrambleScript(nullptr, 5, 1, TestScriptKeys());
    EXPECT_EQ(sText, sData);
}

// Files that are refused before anything is read into memory, or that cannot
// be read at all; each gives a failure, never a hang or a crash.
TEST_F(ScriptFileTest, RefusedFiles)
{
    Nx::ScriptFileSettings settings;
    settings.uMaxFileBytes = 100;
    Nx::SetScriptFileSettings(settings);
    Put(P("limit.es"), std::string(100, ' '));
    Put(P("above.es"), std::string(101, ' '));
    ASSERT_TRUE(MkDir(P("folder.es")));
    ASSERT_EQ(0, mkfifo(P("pipe.es").c_str(), 0600));
    struct Case
    {
        const char* pcName;
        int iError;
        const char* pcLogged; // null: no line of the reader's own
    } aCases[] = {
        {"above.es", EFBIG, "above.es is 101 bytes, above the limit of 100"},
        {"folder.es", EISDIR, "Is a directory"},
        {"pipe.es", EINVAL, "Invalid argument"},
    };
    EXPECT_EQ(std::string(100, ' '), Read(P("limit.es")));
    for (const Case& c : aCases)
    {
        m_reports.Clear();
        int iError = 0;
        EXPECT_EQ("(null)", Read(P(c.pcName), &iError)) << c.pcName;
        EXPECT_EQ(c.iError, iError) << c.pcName;
        ASSERT_EQ(1u, m_reports.Count()) << c.pcName;
        EXPECT_EQ("ReadScriptFile", m_reports.All()[0].sTitle);
        EXPECT_NE(std::string::npos, m_reports.LastText().find(c.pcLogged)) << m_reports.LastText();
    }

    // The loader answers with the stock file-error status and message.
    lua_State* L = luaL_newstate();
    EXPECT_EQ(6, Nx::LoadScriptFile(L, P("above.es").c_str()));
    EXPECT_EQ("cannot open " + P("above.es") + ": File too large", lua_tostring(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(6, Nx::LoadScriptFile(L, P("none.es").c_str()));
    EXPECT_EQ("cannot open " + P("none.es") + ": No such file or directory", lua_tostring(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(6, Nx::LoadScriptFile(L, nullptr));
    lua_pop(L, 1);
    EXPECT_EQ(0, lua_gettop(L));
    lua_close(L);
}

// Without its words the reader cannot tell a scrambled file: it refuses every
// file that could carry a signature, naming the key file and the label.
TEST_F(ScriptFileTest, NoWordsNoScripts)
{
    Nx::ResetScriptKeys();
    PutScript("x.es", "a = 1");
    Put(P("ab.es"), "--");
    int iError = 0;
    EXPECT_EQ("(null)", Read(P("x.es"), &iError));
    EXPECT_EQ(ENOKEY, iError);
    ASSERT_EQ(1u, m_reports.Count());
    EXPECT_NE(std::string::npos, m_reports.LastText().find("config/keys.cfg")) << m_reports.LastText();
    EXPECT_NE(std::string::npos, m_reports.LastText().find("script.signature")) << m_reports.LastText();
    EXPECT_EQ("--", Read(P("ab.es")));

    // The install's own words are whole and valid.
    plat::KeyFile file;
    ASSERT_TRUE(file.Load(DV_SOURCE_DIR "/data/config/keys.cfg"));
    std::string sError;
    EXPECT_TRUE(Nx::SetScriptKeys(file, &sError)) << sError;
    Nx::ScriptKeys keys;
    ASSERT_TRUE(Nx::GetScriptKeys(keys));
    EXPECT_GE(keys.uKeyLength, 2u);
    EXPECT_EQ("a = 1", Read(P("x.es")));

    // Words that cannot build a key are refused.
    struct Case
    {
        const char* pcText;
        const char* pcLabel;
    } aCases[] = {
        {"script.signature = 1\nscript.key.length = 1\nscript.key.characters = 65, 90", "script.key.length"},
        {"script.signature = 1\nscript.key.length = 5000\nscript.key.characters = 65, 90",
         "script.key.length"},
        {"script.signature = 1\nscript.key.length = 8\nscript.key.characters = 90, 65",
         "script.key.characters"},
        {"script.signature = 1\nscript.key.length = 8\nscript.key.characters = 65", "script.key.characters"},
        {"script.signature = 1\nscript.key.length = 8\nscript.key.characters = 65, 256",
         "script.key.characters"},
        {"script.key.length = 8\nscript.key.characters = 65, 90", "script.signature"},
    };
    for (const Case& c : aCases)
    {
        plat::KeyFile bad;
        bad.LoadFromText(c.pcText, "bad.cfg");
        std::string sBad;
        EXPECT_FALSE(Nx::SetScriptKeys(bad, &sBad)) << c.pcText;
        EXPECT_NE(std::string::npos, sBad.find(c.pcLabel)) << sBad;
    }
}
} // namespace
