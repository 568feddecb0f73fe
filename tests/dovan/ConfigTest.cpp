/*
 * Tests for how TUtConfiguration parses text, saves and loads files in its three kinds, and
 * reports failures. Contents flattens a configuration into a byte-ordered map by walking its entry
 * cursor. Xor and Piece rebuild the expected bytes of the enciphered form: every piece is a 4-byte
 * little-endian length followed by its bytes, and the whole stream is xored with a repeating key.
 * The UtConfig fixture points the install folder at the source data before each test. It resets
 * that folder and the global TUtConfigPath afterwards, so no test inherits another's search
 * folder.
 */
#include "Utility/TUtConfig.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtTable.h"
#include "platform/KeyFile.h"

#include "testkit/DebugOutCapture.h"
#include "testkit/FileReports.h"
#include "testkit/FileTestDir.h"

#include <map>
#include <string>
#include <vector>

namespace
{
// std::map orders labels by byte, so comparisons do not depend on the configuration's own walk
// order, and a label without values maps to an empty vector.
typedef std::map<std::string, std::vector<std::string>> PlainTable;

// Walks FirstEntry/NextEntry until null; each step writes the entry's label into sLabel and
// returns its values.
PlainTable Contents(TUtConfiguration& config)
{
    PlainTable out;
    TUtString sLabel;
    for (const TUtConfiguration::Values* p = config.FirstEntry(sLabel); p; p = config.NextEntry(sLabel))
    {
        // operator[] creates the entry even when *p holds no values, which is how "a = ,;" becomes
        // {"a", {}}.
        std::vector<std::string>& values = out[sLabel.GetBuffer()];
        for (const TUtString& s : *p)
            values.push_back(std::string(s.GetBuffer(), size_t(s.GetLength())));
    }
    return out;
}

// The key of the shipped keys.cfg.
const char* const kShippedKey = "Qm7Pz!rTw9Lk^bXe3Nh&Yc5Vd+Ga2Fu8Ss";

// Byte i is xored with key[i % key.size()], so a 3-byte key is applied as bytes 0,1,2,0,1,… and
// applying Xor twice with one key returns the input.
std::string Xor(const std::string& s, const std::string& key)
{
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ key[i % key.size()]);
    return out;
}

// Piece("ab") is the bytes 2,0,0,0 followed by 'a','b'; Piece("") is four zero bytes.
std::string Piece(const std::string& s)
{
    std::string out;
    for (int k = 0; k < 4; ++k)
        out += char(uint32_t(s.size()) >> (8 * k));
    return out + s;
}
} // namespace

class UtConfig : public FileTestDir
{
protected:
    // The base SetUp runs first so the test folder exists; enciphered saves and loads made without
    // a caller's key then take their key from the data folder.
    void SetUp() override
    {
        FileTestDir::SetUp();
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    }
    // The install folder and TUtConfigPath are restored before the base teardown removes the
    // folder they may point at.
    void TearDown() override
    {
        plat::SetInstallFolder(".");
        TUtConfigPath = TUtPath();
        FileTestDir::TearDown();
    }
};

// Each case parses into a fresh configuration and checks both the result and what was kept. Commas
// and blanks both separate values. A bare ';' gives one empty value, while ',' gives none. Quotes
// keep blanks and ';#,='. '#' comments out the rest of its line. A missing final ';' is accepted.
// A repeated label keeps its first values. A failing parse keeps the labels read before the error.
TEST_F(UtConfig, ParseTable)
{
    struct Case
    {
        const char* pcText;
        bool bOK;
        PlainTable expected;
    } cases[] = {
        {"a = 1;", true, {{"a", {"1"}}}},
        {"a = \"x y\", z ;", true, {{"a", {"x y", "z"}}}},
        {"a = ;", true, {{"a", {""}}}},
        {"a = \"\";", true, {{"a", {""}}}},
        {"a = ,;", true, {{"a", {}}}},
        {"a = 1, # note\n2;", true, {{"a", {"1", "2"}}}},
        {"# heading\na=1;b=2;", true, {{"a", {"1"}}, {"b", {"2"}}}},
        {"a =\t1\t2,3 4;", true, {{"a", {"1", "2", "3", "4"}}}},
        {"list = 1\n       2\n       3;", true, {{"list", {"1", "2", "3"}}}},
        {"a = \"q;#,=\";", true, {{"a", {"q;#,="}}}},
        {"a = 1 2", true, {{"a", {"1", "2"}}}}, // no final ';'
        {"\ta = \"长剑\", 盾;", true, {{"a", {"长剑", "盾"}}}},
        {"a = 1; a = 2;", true, {{"a", {"1"}}}},
        {"a = \"x\" y;", false, {}},
        {"a = 1; b 1;", false, {{"a", {"1"}}}},
        {"a =", false, {}},
        {"a = \"open", false, {}},
    };
    for (const Case& c : cases)
    {
        TUtConfiguration config;
        FileReports quiet;
        DebugOutCapture log;
        // Streaming c.pcText labels a failing expectation with the input that caused it.
        EXPECT_EQ(config.ParseText(c.pcText), c.bOK) << c.pcText;
        EXPECT_EQ(Contents(config), c.expected) << c.pcText;
    }
}

// Each text is written to dup.cfg and loaded by its bare name. A missing '=' or parameter goes
// only to debug output. A stray or unterminated quote raises a shown report titled "__Parse()
// error !". Every failed load then adds a last report naming the full path. A duplicate label is
// logged with its line number, yet the load succeeds.
TEST_F(UtConfig, ParseErrorsAndDuplicatesAreReported)
{
    struct Case
    {
        const char* pcText;
        std::string sLog;    // written to debug_out
        std::string sReport; // shown under the parse title
    } cases[] = {
        {"a 1;", "TUtConfiguration::__Parse(), parse error,missing '=' after label a\n", ""},
        {"a", "TUtConfiguration::__Parse(), parse error,missing '=' after label a\n", ""},
        {"a =", "TUtConfiguration::__Parse(), parse error,cannot find parameter after a = \n", ""},
        {"a = \t", "TUtConfiguration::__Parse(), parse error,cannot find parameter after a = \n", ""},
        {"a = \"x\" y;", "", "the parameter content can't have the symbol - '\"'(Label:a)"},
        {"a = \"x\"", "", "can't retrieve token after '\"'(Label:a)"},
        {"a = 1;\n\nb = 2;\na = 3;",
         "\n************************************ ERROR *************************************\n"
         "****** dup.cfg , line :3 ******\n"
         "****** Duplicate label: a****** Memory leak is expected ******\n",
         ""},
    };
    for (const Case& c : cases)
    {
        Put(P("dup.cfg"), c.pcText);
        // Pointing TUtConfigPath at the test folder lets _Parse resolve the bare name "dup.cfg"
        // there.
        TUtConfigPath.Split(TUtString(m_sDir.c_str()), false);
        TUtConfiguration config;
        FileReports reports;
        DebugOutCapture log;
        const bool bOK = config._Parse("dup.cfg");
        std::string sLog = log.Text();
        // The duplicate report names the file by its full path.
        const std::string sFull = P("dup.cfg");
        // Every occurrence is replaced so the expected log does not depend on the temporary
        // folder's path.
        for (size_t at; (at = sLog.find(sFull)) != std::string::npos;)
            sLog.replace(at, sFull.size(), "dup.cfg");
        EXPECT_EQ(sLog, c.sLog) << c.pcText;
        // A clean, successful load must raise no report at all; failed loads always raise at least
        // the final one.
        if (c.sReport.empty() && bOK)
        {
            EXPECT_EQ(reports.Count(), 0u) << c.pcText;
        }
        if (!c.sReport.empty())
        {
            ASSERT_GE(reports.Count(), 1u) << c.pcText;
            EXPECT_EQ(reports.All()[0].sTitle, "TUtConfiguration::__Parse() error !");
            EXPECT_EQ(reports.All()[0].sText, c.sReport);
            EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_SHOW);
        }
        if (!bOK)
        {
            // The _Parse failure comes after any report raised by the inner __Parse, so it is the
            // last one.
            EXPECT_EQ(reports.All().back().sTitle, "TUtConfiguration::_Parse() error !") << c.pcText;
            EXPECT_EQ(reports.All().back().sText, "load file - " + sFull + " fail !") << c.pcText;
        }
    }
}

// With the constructor flag true, labels are stored upper-cased and found in any case; "长a"
// becoming "长A" shows that only the ASCII letter changes. A default configuration matches labels
// exactly.
TEST_F(UtConfig, IgnoreCaseStoresLabelsUpperCased)
{
    TUtConfiguration config(true);
    ASSERT_TRUE(config.ParseText("abc = 1; 长a = 2;"));
    EXPECT_EQ(Contents(config), (PlainTable{{"ABC", {"1"}}, {"长A", {"2"}}}));
    for (const char* pcLabel : {"ABC", "abc", "Abc"})
        EXPECT_STREQ(config.GetValue(pcLabel)->GetBuffer(), "1") << pcLabel;

    TUtConfiguration exact;
    exact.ParseText("abc = 1;");
    EXPECT_NE(exact.GetValue("abc"), nullptr);
    EXPECT_EQ(exact.GetValue("ABC"), nullptr);
    EXPECT_EQ(exact.GetValue("Abc"), nullptr);
}

// KIND_PLAIN swaps the given extension for cfg, so x.txt is written as x.cfg. KIND_NAMED keeps the
// name and writes the same text. KIND_CRYPT with a key writes x.bcc. Plain text lists labels in
// byte order, with each value quoted and joined by ','.
TEST_F(UtConfig, SaveAsWritesTheFormItsKindSays)
{
    TUtConfiguration config;
    ASSERT_TRUE(config.ParseText("abc = 1; a = 1, 2; ab = \"x y\"; B = ,;"));
    ASSERT_TRUE(config.SaveAs(P("x.txt").c_str(), TUtConfiguration::KIND_PLAIN));
    EXPECT_FALSE(Exists(P("x.txt")));
    // Byte order: B before a, ab before abc; no values: ",;".
    EXPECT_EQ(Get(P("x.cfg")), "B = ,;\na = \"1\",\"2\";\nab = \"x y\";\nabc = \"1\";\n");

    ASSERT_TRUE(config.SaveAs(P("named.txt").c_str(), TUtConfiguration::KIND_NAMED));
    EXPECT_EQ(Get(P("named.txt")), Get(P("x.cfg")));

    const TUtString sKey("k3y");
    ASSERT_TRUE(config.SaveAs(P("x.txt").c_str(), TUtConfiguration::KIND_CRYPT, &sKey));
    ASSERT_TRUE(Exists(P("x.bcc")));

    {
        FileReports reports;
        // Kinds 3 and -1 are refused with one report each and no file under either name.
        EXPECT_FALSE(config.SaveAs(P("odd").c_str(), 3));
        EXPECT_FALSE(config.SaveAs(P("odd").c_str(), -1));
        EXPECT_FALSE(Exists(P("odd")));
        EXPECT_FALSE(Exists(P("odd.cfg")));
        EXPECT_EQ(reports.Count(), 2u);
    }
    EXPECT_FALSE(config.SaveAs("", TUtConfiguration::KIND_PLAIN));

    // Each file read back by its full path must equal the source, proving the text form
    // round-trips.
    for (const char* pcName : {"x.cfg", "named.txt"})
    {
        TUtConfiguration back;
        EXPECT_TRUE(back._Parse(P(pcName).c_str())) << pcName;
        EXPECT_EQ(Contents(back), Contents(config)) << pcName;
    }
    TUtConfiguration back;
    // The enciphered file reads back only with the key it was saved with, and loading records its
    // kind and full path.
    ASSERT_TRUE(back._Parse(P("x.bcc").c_str(), &sKey));
    EXPECT_EQ(Contents(back), Contents(config));
    EXPECT_EQ(back.GetKind(), TUtConfiguration::KIND_CRYPT);
    EXPECT_EQ(back.GetFileName(), P("x.bcc").c_str());
}

// An entry is written as pieces: label, " = ", each value wrapped in quote pieces with "," pieces
// between, then ";\n". Entries go in byte order, so a comes before b even though b was parsed
// first. With no key given, the key comes from the data folder.
TEST_F(UtConfig, EncipheredFileIsWrittenInPieces)
{
    TUtConfiguration config;
    ASSERT_TRUE(config.ParseText("b = 1, \"x y\"; a = ,;"));
    ASSERT_TRUE(config.SaveAs(P("p.bcc").c_str(), TUtConfiguration::KIND_CRYPT));
    // The label without values is written as three empty pieces where b has quote, value, quote.
    const std::string sPlain = Piece("a") + Piece(" = ") + Piece("") + Piece("") + Piece("") + Piece(";\n") +
                               Piece("b") + Piece(" = ") + Piece("\"") + Piece("1") + Piece("\"") +
                               Piece(",") + Piece("\"") + Piece("x y") + Piece("\"") + Piece(";\n");
    EXPECT_EQ(Get(P("p.bcc")), Xor(sPlain, kShippedKey));

    // Read back with the key of keys.cfg; the quote pieces are not checked.
    TUtConfiguration back;
    // A null key makes the reader use the key from keys.cfg, the same one SaveAs used.
    ASSERT_TRUE(back.ParseCryptFile(P("p.bcc").c_str(), nullptr));
    EXPECT_EQ(Contents(back), (PlainTable{{"a", {}}, {"b", {"1", "x y"}}}));

    // An empty file is an empty configuration.
    Put(P("empty.bcc"), "");
    TUtConfiguration empty;
    // A zero-byte .bcc file loads successfully and adds no labels.
    EXPECT_TRUE(empty._Parse(P("empty.bcc").c_str()));
    EXPECT_EQ(empty.LabelCount(), 0);

    // A value with a double quote is kept by the enciphered form, saved
    // unchanged as text, and refused when that text is read.
    TUtConfiguration quoted;
    quoted.SetValue("q", "say \"hi\"");
    ASSERT_TRUE(quoted.SaveAs(P("q.bcc").c_str(), TUtConfiguration::KIND_CRYPT));
    TUtConfiguration fromCrypt;
    ASSERT_TRUE(fromCrypt._Parse(P("q.bcc").c_str()));
    EXPECT_STREQ(fromCrypt.GetValue("q")->GetBuffer(), "say \"hi\"");
    ASSERT_TRUE(quoted.SaveAs(P("q.cfg").c_str(), TUtConfiguration::KIND_PLAIN));
    // The text form wraps the value in quotes without changing the inner ones, so reading it back
    // stops at the inner quote.
    EXPECT_EQ(Get(P("q.cfg")), "q = \"say \"hi\"\";\n");
    FileReports reports;
    TUtConfiguration fromText;
    EXPECT_FALSE(fromText._Parse(P("q.cfg").c_str()));
    EXPECT_EQ(reports.All()[0].sText, "the parameter content can't have the symbol - '\"'(Label:q)");
}

// Each damaged stream is xored with the right key, so only its structure is wrong. Every case must
// fail, keep no labels, and raise a report naming the file. The cases cover: a stream cut inside a
// length, a stream cut near its end, a stream without the closing ";\n" piece, a length field of
// 2147483647 with one byte after it, and a label with nothing after it.
TEST_F(UtConfig, DamagedEncipheredFilesFailWithAReport)
{
    const std::string sGood =
        Piece("a") + Piece(" = ") + Piece("\"") + Piece("1") + Piece("\"") + Piece(";\n");
    struct Case
    {
        const char* pcWhat;
        std::string sPlain;
    } cases[] = {
        {"cut in a length", sGood.substr(0, 2)},
        {"cut in a value", sGood.substr(0, sGood.size() - 3)},
        {"no end mark", sGood.substr(0, sGood.size() - 6)},
        {"inflated length", Piece("a") + std::string("\xff\xff\xff\x7f", 4) + "x"},
        {"label only", Piece("a")},
    };
    for (const Case& c : cases)
    {
        Put(P("bad.bcc"), Xor(c.sPlain, kShippedKey));
        FileReports reports;
        TUtConfiguration config;
        EXPECT_FALSE(config._Parse(P("bad.bcc").c_str())) << c.pcWhat;
        EXPECT_EQ(config.LabelCount(), 0) << c.pcWhat;
        bool bNamed = false;
        for (const FileReport& r : reports.All())
            bNamed =
                bNamed || r.sText == "file " + P("bad.bcc") + " is damaged or was written with another key";
        EXPECT_TRUE(bNamed) << c.pcWhat;
    }
    // Another key reads garbage lengths: refused, not followed.
    Put(P("other.bcc"), Xor(sGood, "another key"));
    FileReports reports;
    TUtConfiguration config;
    EXPECT_FALSE(config._Parse(P("other.bcc").c_str()));
}

// The install folder becomes the test folder, whose keys.cfg has no "config.bcc.key" label. An
// enciphered save without a caller's key then fails with one report naming the target file, the
// label and the key file. Loading fails the same way. A caller's key bypasses keys.cfg for both.
TEST_F(UtConfig, MissingKeyNamesTheFileAndTheLabel)
{
    plat::SetInstallFolder(m_sDir);
    MkDir(P("config"));
    Put(P("config/keys.cfg"), "network.cipher.tcp = 1, 2, 3, 4\n");
    // c.bcc exists and is empty, so the later check shows the failed save wrote nothing, and
    // _Parse finds a file to open.
    Put(P("c.bcc"), "");
    TUtConfiguration config;
    config.SetValue("a", "1");
    FileReports reports;
    EXPECT_FALSE(config.SaveAs(P("c").c_str(), TUtConfiguration::KIND_CRYPT));
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.All()[0].sTitle, "TUtConfiguration::SaveAs() error !");
    EXPECT_NE(reports.LastText().find(P("c.bcc")), std::string::npos) << reports.LastText();
    EXPECT_NE(reports.LastText().find("\"config.bcc.key\""), std::string::npos) << reports.LastText();
    EXPECT_NE(reports.LastText().find(P("config/keys.cfg")), std::string::npos) << reports.LastText();
    EXPECT_EQ(Get(P("c.bcc")), ""); // nothing written

    reports.Clear();
    EXPECT_FALSE(config._Parse(P("c.bcc").c_str()));
    EXPECT_EQ(reports.All()[0].sTitle, "TUtConfiguration::ParseCryptFile() error !");
    EXPECT_NE(reports.All()[0].sText.find("\"config.bcc.key\""), std::string::npos);

    // A caller's key needs no key file.
    const TUtString sKey("own");
    EXPECT_TRUE(config.SaveAs(P("c").c_str(), TUtConfiguration::KIND_CRYPT, &sKey));
    TUtConfiguration back;
    EXPECT_TRUE(back._Parse(P("c.bcc").c_str(), &sKey));
    EXPECT_STREQ(back.GetValue("a")->GetBuffer(), "1");
}

// Bare names are resolved in the TUtConfigPath folder. When both both.bcc and both.cfg exist,
// "both" loads the .bcc. A name with only a .cfg loads as plain. "both.CFG" is read as plain. Any
// other extension, or none, loads the file as named, under its given name. A missing or empty name
// fails.
TEST_F(UtConfig, NamesChooseTheirFormAndFolder)
{
    TUtConfigPath.Split(TUtString(m_sDir.c_str()), false);
    TUtConfiguration crypt;
    crypt.SetValue("from", "bcc");
    // A bare name with KIND_CRYPT is saved as both.bcc in the TUtConfigPath folder.
    ASSERT_TRUE(crypt.SaveAs("both", TUtConfiguration::KIND_CRYPT));
    Put(P("both.cfg"), "from = cfg;");
    Put(P("plain.cfg"), "from = cfg;");
    Put(P("other.ini"), "from = ini;");
    Put(P("bare"), "from = bare;");

    struct Case
    {
        const char* pcName;
        const char* pcFrom;
        int iKind;
        std::string sFileName;
    } cases[] = {
        {"both", "bcc", TUtConfiguration::KIND_CRYPT, P("both.bcc")},
        {"plain", "cfg", TUtConfiguration::KIND_PLAIN, P("plain.cfg")},
        {"both.CFG", "cfg", TUtConfiguration::KIND_PLAIN, P("both.CFG")},
        {"other.ini", "ini", TUtConfiguration::KIND_NAMED, P("other.ini")},
        {"bare", "bare", TUtConfiguration::KIND_NAMED, P("bare")},
    };
    for (const Case& c : cases)
    {
        TUtConfiguration config;
        EXPECT_TRUE(config._Parse(c.pcName)) << c.pcName;
        ASSERT_NE(config.GetValue("from"), nullptr) << c.pcName;
        EXPECT_STREQ(config.GetValue("from")->GetBuffer(), c.pcFrom) << c.pcName;
        EXPECT_EQ(config.GetKind(), c.iKind) << c.pcName;
        EXPECT_EQ(config.GetFileName(), c.sFileName.c_str()) << c.pcName;
    }
    TUtConfiguration missing;
    EXPECT_FALSE(missing._Parse("absent"));
    EXPECT_FALSE(missing._Parse(""));

    // The form given by the caller.
    TUtConfiguration given;
    // With the kind given, the recorded file name takes that kind's extension, and an unknown kind
    // such as 7 fails.
    EXPECT_TRUE(given._Parse("bare", TUtConfiguration::KIND_PLAIN, nullptr));
    EXPECT_EQ(given.GetFileName(), P("bare.cfg").c_str());
    EXPECT_FALSE(given._Parse("bare", 7, nullptr));
    EXPECT_FALSE(given._Parse("absent", TUtConfiguration::KIND_PLAIN, nullptr));
    TUtConfiguration givenCrypt;
    EXPECT_TRUE(givenCrypt._Parse("both.bcc", TUtConfiguration::KIND_CRYPT, nullptr));
    EXPECT_STREQ(givenCrypt.GetValue("from")->GetBuffer(), "bcc");

    // Loading adds to what is held; the first definition wins.
    DebugOutCapture log;
    // Loading into a configuration that already holds "from" logs the duplicate and keeps the
    // earlier value.
    EXPECT_TRUE(given._Parse("plain.cfg"));
    EXPECT_STREQ(given.GetValue("from")->GetBuffer(), "bare");
    EXPECT_TRUE(log.Contains("Duplicate label: from"));

    // Save writes the file last loaded, in its kind.
    given.SetValue("from", "saved");
    ASSERT_TRUE(given.Save());
    // Save rewrote plain.cfg, the file from the last load, in plain text.
    EXPECT_EQ(Get(P("plain.cfg")), "from = \"saved\";\n");
}

// Create empties any existing file of the resolved name and records its kind. A name without an
// extension gets .cfg and plain; .bcc gives crypt; any other extension gives named. Create fails
// when the folder does not exist.
TEST_F(UtConfig, CreateMakesAnEmptyFileOfTheForm)
{
    struct Case
    {
        const char* pcName;
        const char* pcFile;
        int iKind;
    } cases[] = {
        {"n", "n.cfg", TUtConfiguration::KIND_PLAIN},
        {"n.cfg", "n.cfg", TUtConfiguration::KIND_PLAIN},
        {"n.bcc", "n.bcc", TUtConfiguration::KIND_CRYPT},
        {"n.ini", "n.ini", TUtConfiguration::KIND_NAMED},
    };
    for (const Case& c : cases)
    {
        // "old" is written first so that the empty result proves Create truncated the file.
        Put(P(c.pcFile), "old");
        TUtConfiguration config;
        EXPECT_TRUE(config.Create(P(c.pcName).c_str())) << c.pcName;
        EXPECT_EQ(Get(P(c.pcFile)), "") << c.pcName;
        EXPECT_EQ(config.GetKind(), c.iKind) << c.pcName;
        EXPECT_EQ(config.GetFileName(), P(c.pcFile).c_str()) << c.pcName;
    }
    TUtConfiguration config;
    EXPECT_FALSE(config.Create(P("no/such/x").c_str()));
}

// ParseCells parses the statement in each cell as text, here cells 0 and 1, and joins the results
// into one configuration. A bad statement in any cell fails, and so does a table without
// dimensions set.
TEST_F(UtConfig, CellsOfATableParseAsText)
{
    TUtTableListData table;
    const int32_t aiSizes[] = {1, 2};
    table.SetDimensions(aiSizes, 2);
    table.SetCell(0, "a = 1;");
    table.SetCell(1, "b = \"2\", 3;");
    TUtConfiguration config;
    EXPECT_TRUE(config.ParseCells(&table));
    EXPECT_EQ(Contents(config), (PlainTable{{"a", {"1"}}, {"b", {"2", "3"}}}));
    table.SetCell(1, "c 1;");
    DebugOutCapture log;
    EXPECT_FALSE(config.ParseCells(&table));
    TUtTableListData empty;
    EXPECT_FALSE(config.ParseCells(&empty));
}
