// Fonts on FreeType with the installed faces: the lookup of a font's file
// (the program's "font" folder, the font folders, "Config/Font.ini", the
// default), glyph pages, widths, colour tags and quads, over the recording
// OpenGL table so that the pages are real textures of the graphics object.
#include "testkit/engine/GraphicsFakes.h"
#include "TestSupport.h"

#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "font/NxFTFont.h"
#include "font/NxFontFiles.h"
#include "gl/NxGLGraphics.h"
#include "render/NxITexture.h"
#include "render/NxUIVertex.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace
{
using Nx::String;
using Nx::WString;

const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const ZENHEI = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// A scratch working folder holding "fonts/a/DejaVuSans.ttf" and
// "fonts/b/wqy-zenhei.ttc" (links to the installed faces) as the only font
// folder, and a graphics object over the recording table.
class Fonts : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!NxTest::FileExists(DEJAVU) || !NxTest::FileExists(ZENHEI))
            GTEST_SKIP() << "DejaVu Sans or WenQuanYi Zen Hei is not installed";
        char acOld[4096];
        ASSERT_NE(nullptr, getcwd(acOld, sizeof acOld));
        m_sOldFolder = acOld;
        ASSERT_EQ(0, chdir(m_dir.Path().c_str()));
        for (const char* pc : {"fonts", "fonts/a", "fonts/b", "empty", "font", "Config"})
            mkdir((m_dir / pc).c_str(), 0755);
        ASSERT_EQ(0, symlink(DEJAVU, (m_dir / "fonts/a/DejaVuSans.ttf").c_str()));
        ASSERT_EQ(0, symlink(ZENHEI, (m_dir / "fonts/b/wqy-zenhei.ttc").c_str()));
        Nx::SetFontFolders({m_dir / "fonts"});
        m_gl.rec.SetRecording(false);
    }
    void TearDown() override
    {
        Nx::SetFontFolders(Nx::ReadFontFolders(""));
        if (!m_sOldFolder.empty())
        {
            EXPECT_EQ(0, chdir(m_sOldFolder.c_str()));
        }
    }
    Nx::FTFont* Font(const char* pcName)
    {
        return static_cast<Nx::FTFont*>(m_graphics.GetFont(String(pcName), true));
    }
    static std::string FileOf(const String& sPath) { return Nx::GetFileName(sPath).c_str(); }

    NxTest::TempDir m_dir;
    std::string m_sOldFolder;
    NxTest::GlFixture m_gl;
    Nx::GLGraphics m_graphics;
};

TEST_F(Fonts, NamesFindTheirFileAndPixelSize)
{
    NxTest::WriteFile(m_dir / "font/Own", NxTest::ReadFile(DEJAVU));
    struct Case
    {
        const char* pcName;
        const char* pcFile;
        uint32_t uSize;
    } aCases[] = {
        {"global 20", "DejaVuSans.ttf", 20}, // no Font.ini: the first font file of the folders
        {"GLOBAL", "DejaVuSans.ttf", 15},
        {"dejavusans", "DejaVuSans.ttf", 15}, // letter case aside
        {"DejaVuSans x", "DejaVuSans.ttf", 15},
        {"DejaVuSans 12", "DejaVuSans.ttf", 12},
        {"wqy-zenhei 16", "wqy-zenhei.ttc", 16}, // no ".ttf": the ".ttc"
        {"Own 18", "Own", 18},                   // the program's own folder first
        {"NoSuchFace 13", "DejaVuSans.ttf", 13}, // the default
    };
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.pcName);
        String sFace;
        String(k.pcName).NextWord(sFace, 0);
        EXPECT_EQ(k.pcFile, FileOf(Nx::FindFontFile(sFace)));
        Nx::IFont* pFont = Font(k.pcName);
        ASSERT_NE(nullptr, pFont);
        EXPECT_STREQ(k.pcName, pFont->GetName().c_str());
        EXPECT_EQ(k.uSize, pFont->GetSize());
    }
    EXPECT_EQ(String("font\\Own"), Nx::FindFontFile("Own"));
    // The graphics object keeps one font per name, letter case aside.
    EXPECT_EQ(Font("DejaVuSans 12"), Font("dejavusans 12"));
}

TEST_F(Fonts, AGbkFaceNameKeepsItsSize)
{
    // Bytes from 0x80 up are word characters: the size is the second word.
    String sName("\xcb\xce\xcc\xe5 17");
    Nx::IFont* pFont = m_graphics.GetFont(sName, true);
    ASSERT_NE(nullptr, pFont);
    EXPECT_EQ(17u, pFont->GetSize());
}

TEST_F(Fonts, FontListNamesTheDefaultSkippingCommentsAndTabIndentedLines)
{
    struct Case
    {
        const char* pcList;
        const char* pcDefault;
    } aCases[] = {
        {"; fonts\n   wqy-zenhei.ttc\nDejaVuSans.ttf\n", "wqy-zenhei.ttc"},
        {"\twqy-zenhei.ttc\nDejaVuSans.ttf\n", "DejaVuSans.ttf"},
        {"Missing.ttf\r\n  b/wqy-zenhei.ttc\r\n", "wqy-zenhei.ttc"}, // a path below a folder
        {"1font.ttf\n../fonts/a/DejaVuSans.ttf\n", ""},              // no letter; leaves the folder
        {"", ""},
    };
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.pcList);
        NxTest::WriteFile(m_dir / "Config/Font.ini", k.pcList);
        EXPECT_EQ(k.pcDefault, FileOf(Nx::ReadFontList()));
    }
    NxTest::WriteFile(m_dir / "Config/Font.ini", "  wqy-zenhei.ttc\n");
    Nx::SetFontFolders({m_dir / "fonts"}); // the default is found again
    EXPECT_EQ("wqy-zenhei.ttc", FileOf(Nx::DefaultFontFile()));
    EXPECT_EQ("wqy-zenhei.ttc", FileOf(Nx::FindFontFile("Global")));
    // A line too long for the reader ends the list.
    NxTest::WriteFile(m_dir / "Config/Font.ini", std::string(300, 'a') + "\nDejaVuSans.ttf\n");
    EXPECT_EQ("", FileOf(Nx::ReadFontList()));
}

TEST_F(Fonts, WithoutAnyFontFileGetFontGivesNullAndTheListStays)
{
    Nx::SetFontFolders({m_dir / "empty"});
    EXPECT_TRUE(Nx::DefaultFontFile().IsEmpty());
    EXPECT_EQ(nullptr, Font("Anything 12"));
    EXPECT_EQ(nullptr, Font("global"));
    EXPECT_EQ(0u, m_graphics.GetFonts().Count());
}

TEST_F(Fonts, BadFilesAndNamesAreRefusedWithALogLine)
{
    NxTest::LogCapture log;
    NxTest::WriteFile(m_dir / "fonts/b/Broken.ttf", "not a font at all");
    EXPECT_EQ(nullptr, Font("Broken 12"));
    // A face name never reaches outside the program's font folder.
    mkdir((m_dir / "outside").c_str(), 0755);
    NxTest::WriteFile(m_dir / "outside/Evil", NxTest::ReadFile(DEJAVU));
    EXPECT_EQ("DejaVuSans.ttf", FileOf(Nx::FindFontFile("../outside/Evil")));
    // A cell that no page of the largest texture size can take.
    Nx::GLState().caps.uMaxTextureSize = 64;
    EXPECT_EQ(nullptr, Font("DejaVuSans 100"));
    Nx::GLState().caps.uMaxTextureSize = 2048;
    EXPECT_EQ(0u, m_graphics.GetFonts().Count());
    std::string sLog = log.Text();
    EXPECT_NE(std::string::npos, sLog.find("Broken.ttf")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("\"../outside/Evil\" is not a file name")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("does not fit a page of 64")) << sLog;
}

namespace
{
// Big-endian words of a TrueType file.
void Put16(std::string& s, uint32_t u)
{
    s += char(u >> 8);
    s += char(u);
}
void Put32(std::string& s, uint32_t u)
{
    Put16(s, u >> 16);
    Put16(s, u & 0xFFFF);
}

// The smallest TrueType face FreeType opens: one empty glyph, a Unicode map
// that maps nothing, and the given font box in units of 1000 to the em.
std::string CraftedFace(int16_t iXMin, int16_t iYMin, int16_t iXMax, int16_t iYMax)
{
    std::string head;
    Put32(head, 0x00010000); // version
    Put32(head, 0x00010000); // revision
    Put32(head, 0);          // checksum adjustment
    Put32(head, 0x5F0F3CF5); // magic
    Put16(head, 0);          // flags
    Put16(head, 1000);       // units per em
    head.append(16, '\0');   // created, modified
    for (int16_t i : {iXMin, iYMin, iXMax, iYMax})
        Put16(head, uint16_t(i));
    for (uint32_t u : {0u, 8u, 2u, 0u, 0u}) // style, smallest size, direction, short offsets, format
        Put16(head, u);

    std::string hhea;
    Put32(hhea, 0x00010000);
    for (uint32_t u : {800u, uint32_t(uint16_t(-200)), 0u, 500u}) // ascender, descender, gap, widest
        Put16(hhea, u);
    hhea.append(24, '\0'); // bearings, extent, caret, reserved, metric format
    Put16(hhea, 1);        // one horizontal metric

    std::string maxp;
    Put32(maxp, 0x00010000);
    Put16(maxp, 1); // one glyph
    maxp.append(26, '\0');

    std::string hmtx;
    Put16(hmtx, 500);
    Put16(hmtx, 0);

    std::string glyf(12, '\0'); // no contours, an empty box
    std::string loca;
    Put16(loca, 0);
    Put16(loca, 6); // in words

    std::string cmap;
    Put16(cmap, 0);
    Put16(cmap, 1);
    Put16(cmap, 3); // Windows Unicode
    Put16(cmap, 1);
    Put32(cmap, 12);
    for (uint32_t u : {4u, 24u, 0u, 2u, 2u, 0u, 0u, 0xFFFFu, 0u, 0xFFFFu, 1u, 0u}) // one closing segment
        Put16(cmap, u);

    const std::pair<const char*, std::string*> tables[] = {{"cmap", &cmap}, {"glyf", &glyf}, {"head", &head},
                                                           {"hhea", &hhea}, {"hmtx", &hmtx}, {"loca", &loca},
                                                           {"maxp", &maxp}};
    const uint32_t uCount = sizeof tables / sizeof tables[0];
    std::string file;
    Put32(file, 0x00010000);
    for (uint32_t u : {uCount, 64u, 2u, uCount * 16 - 64})
        Put16(file, u);
    std::string body;
    uint32_t uOffset = 12 + 16 * uCount;
    for (const auto& table : tables)
    {
        std::string& data = *table.second;
        file += table.first;
        Put32(file, 0); // FreeType does not check the sums
        Put32(file, uOffset);
        Put32(file, uint32_t(data.size()));
        data.resize((data.size() + 3) & ~size_t(3), '\0');
        body += data;
        uOffset += uint32_t(data.size());
    }
    return file + body;
}
} // namespace

// A face whose font box is empty on either axis gives a glyph cell of 0,
// which the page rule cannot divide by: refused with a log line. The same
// face with a box loads, so it is the cell that is refused, not the file.
TEST_F(Fonts, AFaceWithAnEmptyGlyphCellIsRefused)
{
    const struct
    {
        const char* pcName;
        int16_t aiBox[4];
        bool bLoads;
    } cases[] = {
        {"Boxed", {0, -200, 500, 800}, true},
        {"Flat", {0, 0, 0, 0}, false},
        {"Thin", {100, -200, 100, 800}, false},
        {"Low", {0, 300, 500, 300}, false},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.pcName);
        NxTest::LogCapture log;
        const std::string sFile = std::string(k.pcName) + ".ttf";
        NxTest::WriteFile(m_dir / ("fonts/b/" + sFile),
                          CraftedFace(k.aiBox[0], k.aiBox[1], k.aiBox[2], k.aiBox[3]));
        Nx::FTFont* pFont = Font((std::string(k.pcName) + " 12").c_str());
        EXPECT_EQ(k.bLoads, pFont != nullptr);
        if (k.bLoads && pFont)
        {
            EXPECT_GT(pFont->GetCellWidth(), 0u);
        }
        const std::string sLine = sFile + "\" has an empty glyph cell at 12 pixels";
        EXPECT_EQ(!k.bLoads, log.Text().find(sLine) != std::string::npos) << log.Text();
    }
}

TEST(FontPages, SizeFollowsTheGlyphsStillToComeAndTheLargestTexture)
{
    struct Case
    {
        float fLeft, fTotal;
        uint32_t uCellWidth, uCellHeight, uMax, uWidth, uHeight;
    } aCases[] = {
        {200, 200, 12, 15, 2048, 2048, 32},
        {10, 200, 12, 15, 2048, 128, 512},        // 126 / 12 = 10 columns, 21 rows
        {40000, 40000, 20, 20, 2048, 2048, 2048}, // a large face: pages of the largest size
        {0, 500, 12, 15, 2048, 32, 2048},         // all used up: still a column
        {-5, 500, 12, 15, 2048, 32, 2048},
    };
    for (const Case& k : aCases)
    {
        uint32_t w = 0, h = 0;
        Nx::FTFont::PageSize(k.fLeft, k.fTotal, k.uCellWidth, k.uCellHeight, k.uMax, w, h);
        EXPECT_EQ(k.uWidth, w) << k.fLeft;
        EXPECT_EQ(k.uHeight, h) << k.fLeft;
    }
}

TEST_F(Fonts, FirstPageIsNamedAfterTheFontAndSizedByTheRule)
{
    Nx::FTFont* pFont = Font("DejaVuSans 15");
    ASSERT_NE(nullptr, pFont);
    Nx::ITexture* pFirst = nullptr;
    ASSERT_EQ(1u, pFont->GetPages(&pFirst));
    EXPECT_STREQ("DejaVuSans 15 0", pFirst->GetName().c_str());
    EXPECT_EQ(pFirst, m_graphics.GetTexture("DejaVuSans 15 0", false));
    EXPECT_EQ(1u, pFirst->GetFormat()); // alpha
    EXPECT_FALSE(pFirst->IsSerializable());
    uint32_t w = 0, h = 0;
    // Load rendered "0" already, after the page was sized for every glyph.
    EXPECT_EQ(1u, pFont->GetGlyphEntryCount());
    Nx::FTFont::PageSize(pFont->GetGlyphEntryCount() + 5999.0f, 0, pFont->GetCellWidth(),
                         pFont->GetCellHeight(), 2048, w, h);
    EXPECT_EQ(Nx::Vector2i(int16_t(w), pFirst->GetSize().y), pFirst->GetSize());
    EXPECT_GT(pFont->GetCellWidth(), 0u);
    EXPECT_GT(pFont->GetCellHeight(), 0u);

    Nx::IGlyph* pA = pFont->GetGlyph(u'A');
    ASSERT_NE(nullptr, pA);
    EXPECT_EQ(pA, pFont->GetGlyph(u'A'));
    EXPECT_EQ(pFirst, pA->GetPage());
    EXPECT_GT(pA->GetSize().x, 0);
    EXPECT_GT(pA->GetAdvance().x, 0);
    Nx::IGlyph* pSpace = pFont->GetGlyph(u' ');
    ASSERT_NE(nullptr, pSpace);
    EXPECT_EQ(Nx::Vector2i(), pSpace->GetSize()); // no pixels, an advance all the same
    EXPECT_GT(pSpace->GetAdvance().x, 0);
    EXPECT_EQ(3u, pFont->GetGlyphEntryCount());
}

TEST_F(Fonts, ACharacterThatCannotBeMadeKeepsOneEntry)
{
    // Without a graphics object no page can be made, so no glyph either.
    Nx::FTFont font("DejaVuSans 15", nullptr);
    ASSERT_TRUE(font.Load(Nx::FindFontFile("DejaVuSans"), 15));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(nullptr, font.GetGlyph(u'x'));
    EXPECT_EQ(2u, font.GetGlyphEntryCount()); // "0" from Load and "x"
    EXPECT_EQ(0.0f, font.GetWidth(WString(u"xxx"), 0, WString::END, true));
}

// DejaVu Sans at 15 pixels over the recording table.
class Dejavu : public Fonts
{
protected:
    void SetUp() override
    {
        Fonts::SetUp();
        if (IsSkipped())
            return;
        m_pFont = Font("DejaVuSans 15");
        ASSERT_NE(nullptr, m_pFont);
    }
    float Advance(char16_t c) { return m_pFont->GetGlyph(c)->GetAdvance().x; }
    Nx::FTFont* m_pFont = nullptr;
};

TEST_F(Dejavu, ColourTagsHaveNoWidthWhenSkippedAndMustBeUpperCase)
{
    const WString ab(u"ab"), tagged(u"[FF0000]ab"), lower(u"[ff0000]ab");
    const float fAb = m_pFont->GetWidth(ab, 0, 99, false);
    EXPECT_FLOAT_EQ(Advance('a') + Advance('b'), fAb);
    EXPECT_FLOAT_EQ(fAb, m_pFont->GetWidth(tagged, 0, 99, true));
    float fTagGlyphs = 0;
    for (char16_t c : std::u16string(u"[FF0000]"))
        fTagGlyphs += Advance(c);
    EXPECT_FLOAT_EQ(fAb + fTagGlyphs, m_pFont->GetWidth(tagged, 0, 99, false));
    // A tag that does not lie wholly inside the range is measured as text.
    EXPECT_FLOAT_EQ(fTagGlyphs - Advance(']'), m_pFont->GetWidth(tagged, 0, 7, true));
    EXPECT_FLOAT_EQ(m_pFont->GetWidth(lower, 0, 99, false), m_pFont->GetWidth(lower, 0, 99, true));
    Nx::Color4ub colour(1, 2, 3, 4);
    EXPECT_FALSE(m_pFont->FindColorTag(lower, colour, 0, 99));
    EXPECT_EQ(Nx::Color4ub(1, 2, 3, 4), colour);
}

TEST_F(Dejavu, TagAtTheStartIsFoundAndSkippedBothWays)
{
    const WString text(u"[00FF00]abc");
    for (uint32_t uTo : {8u, 9u, 11u, 50u})
    {
        Nx::Color4ub colour(9, 9, 9, 77);
        EXPECT_TRUE(m_pFont->FindColorTag(text, colour, 0, uTo)) << uTo;
        EXPECT_EQ(Nx::Color4ub(0, 255, 0, 77), colour);
    }
    Nx::Color4ub colour;
    EXPECT_TRUE(m_pFont->FindColorTag(text, colour, 7, 8)); // the '[' before 'from'
    EXPECT_FALSE(m_pFont->FindColorTag(text, colour, 0, 7));
    EXPECT_FALSE(m_pFont->FindColorTag(text, colour, 8, 11));

    const uint32_t uAll = uint32_t(Advance('a') + Advance('b') + Advance('c'));
    EXPECT_EQ(11u, m_pFont->CountCharsInWidth(text, uAll, 0, 99, false, false, true));
    EXPECT_EQ(11u, m_pFont->CountCharsInWidth(text, uAll, 0, 99, true, false, true));
    EXPECT_EQ(9u, m_pFont->CountCharsInWidth(text, uint32_t(Advance('a')), 0, 99, false, false, true));
    EXPECT_EQ(1u, m_pFont->CountCharsInWidth(text, uint32_t(Advance('c')), 0, 99, true, false, true));
    // Without skipping, the tag's characters take their width.
    EXPECT_LT(m_pFont->CountCharsInWidth(text, uAll, 0, 99, false, false, false), 11u);
}

TEST_F(Dejavu, CountHalfTakesACharacterWhoseFirstHalfFits)
{
    const WString text(u"WWW");
    const float fAdvance = Advance('W');
    ASSERT_GE(fAdvance, 4.0f);
    // 5 over an advance of 8: the half fits, the whole does not.
    const uint32_t uWidth = uint32_t(fAdvance * 0.625f);
    EXPECT_EQ(0u, m_pFont->CountCharsInWidth(text, uWidth, 0, 99, false, false, false));
    EXPECT_EQ(1u, m_pFont->CountCharsInWidth(text, uWidth, 0, 99, false, true, false));
    EXPECT_EQ(1u, m_pFont->CountCharsInWidth(text, uWidth, 0, 99, true, true, false));
    EXPECT_EQ(3u, m_pFont->CountCharsInWidth(text, uint32_t(3 * fAdvance), 0, 99, false, false, false));
    EXPECT_EQ(0u, m_pFont->CountCharsInWidth(text, 1000, 2, 2, false, false, false));
}

TEST_F(Dejavu, BuildQuadsTakesTheTagColourOnlyInModeTwo)
{
    const WString text(u"[00FF00]ab");
    Nx::ITexture* pPage = m_pFont->GetPage(0);
    const Nx::Color4ub given(10, 20, 30, 200);
    struct Case
    {
        uint32_t uMode;
        uint32_t uQuads;
        Nx::Color4ub first, last;
    } aCases[] = {
        {Nx::IFont::TAGS_SKIP, 2, given, given},
        {Nx::IFont::TAGS_APPLY, 2, Nx::Color4ub(0, 255, 0, 200), Nx::Color4ub(0, 255, 0, 200)},
        {Nx::IFont::TAGS_AS_TEXT, 10, given, given},
    };
    for (const Case& k : aCases)
    {
        Nx::Array<Nx::UIVertex> v;
        EXPECT_TRUE(m_pFont->BuildQuads(v, pPage, Nx::Vector2f(5, 40), given, text, 0, 99, k.uMode, nullptr));
        ASSERT_EQ(4 * k.uQuads, v.Count()) << k.uMode;
        EXPECT_EQ(k.first, v[0].colour);
        EXPECT_EQ(k.last, v[v.Count() - 1].colour);
    }
    Nx::Array<Nx::UIVertex> v;
    EXPECT_FALSE(m_pFont->BuildQuads(v, pPage, Nx::Vector2f(), given, text, 4, 4, 0, nullptr));
    EXPECT_FALSE(m_pFont->BuildQuads(v, pPage, Nx::Vector2f(), given, text, 10, 99, 0, nullptr));
    // Another page takes none of them, but the call still succeeds.
    NxTest::FakeTexture other(7);
    EXPECT_TRUE(m_pFont->BuildQuads(v, &other, Nx::Vector2f(), given, text, 0, 99, 0, nullptr));
    EXPECT_EQ(0u, v.Count());
}

TEST_F(Dejavu, QuadsLieOnTheBaselineWithTheGlyphCorners)
{
    Nx::Array<Nx::UIVertex> v;
    const WString text(u"A\tA");
    ASSERT_TRUE(m_pFont->BuildQuads(v, m_pFont->GetPage(0), Nx::Vector2f(5, 40), Nx::Color4ub(1, 1, 1, 1),
                                    text, 0, 99, 0, nullptr));
    ASSERT_EQ(8u, v.Count()); // the tab is passed over without effect
    Nx::IGlyph* pA = m_pFont->GetGlyph('A');
    const float x0 = 5.0f + pA->GetOffset().x, y0 = 40.0f - pA->GetOffset().y;
    const float x1 = x0 + pA->GetSize().x, y1 = y0 + pA->GetSize().y;
    const Nx::Vector2f t0 = pA->GetTexCoordMin(), t1 = pA->GetTexCoordMax();
    const float afExpected[4][4] = {
        {x0, y0, t0.x, t0.y}, {x0, y1, t0.x, t1.y}, {x1, y1, t1.x, t1.y}, {x1, y0, t1.x, t0.y}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(afExpected[i][0], v[i].x);
        EXPECT_FLOAT_EQ(afExpected[i][1], v[i].y);
        EXPECT_FLOAT_EQ(afExpected[i][2], v[i].u);
        EXPECT_FLOAT_EQ(afExpected[i][3], v[i].v);
    }
    EXPECT_FLOAT_EQ(v[0].x + pA->GetAdvance().x, v[4].x);
}

TEST_F(Dejavu, ClipKeepsAQuadWithACornerInside)
{
    const WString text(u"M");
    Nx::IGlyph* pM = m_pFont->GetGlyph('M');
    const Nx::Vector2f pen(100, 100);
    const float x0 = pen.x + pM->GetOffset().x, y0 = pen.y - pM->GetOffset().y;
    const float x1 = x0 + pM->GetSize().x, y1 = y0 + pM->GetSize().y;
    struct Case
    {
        const char* pcWhat;
        float afRect[4]; // left, right, top, bottom
        bool bKept;
    } aCases[] = {
        {"top-left corner on the edges", {x0, x0 + 1, y0, y0 + 1}, true},
        {"bottom-right corner on the edges", {x1 - 1, x1, y1 - 1, y1}, true},
        {"inside, touching no corner", {x0 + 1, x1 - 1, y0 + 1, y1 - 1}, false},
        {"around everything", {0, 500, 0, 500}, true},
        {"left of the glyph", {0, x0 - 1, 0, 500}, false},
    };
    for (const Case& k : aCases)
    {
        Nx::ClipRect clip;
        clip.fLeft = k.afRect[0];
        clip.fRight = k.afRect[1];
        clip.fTop = k.afRect[2];
        clip.fBottom = k.afRect[3];
        Nx::Array<Nx::UIVertex> v;
        m_pFont->BuildQuads(v, m_pFont->GetPage(0), pen, Nx::Color4ub(), text, 0, 1, 0, &clip);
        EXPECT_EQ(k.bKept ? 4u : 0u, v.Count()) << k.pcWhat;
    }
}

TEST_F(Fonts, ChineseTextGetsGlyphsOfTheGbkFace)
{
    Nx::FTFont* pFont = Font("wqy-zenhei 16");
    ASSERT_NE(nullptr, pFont);
    WString text;
    const char acGbk[] = "\xd6\xd0\xce\xc4"; // two Chinese characters in GBK
    Nx::ConvertToWide(acGbk, 4, text);
    ASSERT_EQ(2u, text.Length());
    for (uint32_t i = 0; i < 2; ++i)
    {
        Nx::IGlyph* pGlyph = pFont->GetGlyph(text.CharAt(i));
        ASSERT_NE(nullptr, pGlyph);
        EXPECT_GT(pGlyph->GetSize().x, 4);
        EXPECT_GT(pGlyph->GetSize().y, 4);
        EXPECT_STREQ("wqy-zenhei 16 0", pGlyph->GetPage()->GetName().c_str());
    }
    EXPECT_GT(pFont->GetWidth(text, 0, 2, true), 20.0f);
}

TEST_F(Fonts, SaveWritesNameAndSizeAndANodeSetsSerializable)
{
    Nx::FTFont* pFont = Font("DejaVuSans 14");
    ASSERT_NE(nullptr, pFont);
    Nx::TreeNode saved;
    ASSERT_TRUE(pFont->Save(saved));
    const Nx::TreeNode* pNode = saved.FindChild("FTFont");
    ASSERT_NE(nullptr, pNode);
    uint32_t uSize = 0;
    EXPECT_TRUE(pNode->FindChild("Size")->Value().GetUInt(uSize));
    EXPECT_EQ(14u, uSize);
    Nx::TreeNode node;
    node.AddChild("Serializable")->Value().SetBool(false);
    EXPECT_TRUE(pFont->Load(node, true));
    EXPECT_FALSE(pFont->Save(saved));
    Nx::FTFont empty("Nothing", nullptr);
    EXPECT_FALSE(empty.Save(saved)); // no size yet
}

TEST(FontFolders, SettingsListFoldersSeparatedBySemicolons)
{
    NxTest::TempDir dir;
    NxTest::WriteFile(dir / "engine.cfg", "GraphicsLevel = 1.0\nFontFolders = /a/fonts ; /b ;;\n");
    EXPECT_EQ((std::vector<std::string>{"/a/fonts", "/b"}), Nx::ReadFontFolders(dir / "engine.cfg"));
    NxTest::WriteFile(dir / "other.cfg", "GraphicsLevel = 1.0\n");
    EXPECT_EQ((std::vector<std::string>{"/usr/share/fonts"}), Nx::ReadFontFolders(dir / "other.cfg"));
}
} // namespace
