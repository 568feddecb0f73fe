// 3D text over a fake font whose glyphs are 8 pixels wide and advance 10:
// the layout of the quads, the passes per glyph page, the rebuild after every
// change, the exact draw calls, culling and the properties of the object.
#include "testkit/engine/RecordingFakes.h"
#include "testkit/engine/GraphicsFakes.h"

#include "basic/NxBounds.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "core/NxCore.h"
#include "font/NxIFont.h"
#include "render/NxITexture.h"
#include "scene/NxScene.h"
#include "scene/NxText.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Nx::String;
using Nx::Vector2f;
using Nx::Vector2i;
using Nx::Vector3f;
using NxTest::CallLog;

// A glyph of the fake font: 8 x 12 pixels, its top 12 above the baseline.
class FakeGlyph : public Nx::IGlyph
{
public:
    // Every glyph shares these metrics; only the page and the left texture coordinate s differ, so
    // letters (s = 0.5) and digits (s = 0) can be told apart by their texture coordinates as well
    // as by their page.
    FakeGlyph(Nx::ITexture* pPage, float s) : m_pPage(pPage), m_s(s) {}
    Vector2i GetOffset() const override { return Vector2i(0, 12); }
    Vector2i GetSize() const override { return Vector2i(8, 12); }
    // The glyph's texture rectangle is 0.125 wide starting at s and runs from 0.25 to 0.75 in v;
    // the texture coordinates expected in the first test come straight from these values.
    Vector2f GetTexCoordMin() const override { return Vector2f(m_s, 0.25f); }
    Vector2f GetTexCoordMax() const override { return Vector2f(m_s + 0.125f, 0.75f); }
    Vector2f GetAdvance() const override { return Vector2f(10, 0); }
    Nx::ITexture* GetPage() const override { return m_pPage; }

private:
    Nx::ITexture* m_pPage;
    float m_s;
};

// 20 pixels; digits lie on a second page; '?' has no glyph.
class FakeFont : public Nx::IFont
{
public:
    // Letters sit on pFirst with s = 0.5 and digits on pSecond with s = 0; the glyphs keep only
    // the page pointers, so both pages must outlive the font.
    FakeFont(Nx::ITexture* pFirst, Nx::ITexture* pSecond)
        : m_letter(pFirst, 0.5f), m_digit(pSecond, 0.0f), m_sName("Fake 20")
    {
    }
    // Counts every GetGlyph call; the tests read it to tell whether the text was laid out again,
    // since each layout asks for every glyph afresh.
    uint32_t uGlyphRequests = 0;

    Nx::ClassID GetClassID() const override { return Nx::CLASS_FONT; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_FONT; }
    const String& GetName() const override { return m_sName; }
    uint32_t GetSize() const override { return 20; }
    uint32_t GetPages(Nx::ITexture** pp) const override
    {
        *pp = m_letter.GetPage();
        return 2;
    }
    Nx::ITexture* GetPage(uint32_t i) const override
    {
        return i == 0 ? m_letter.GetPage() : i == 1 ? m_digit.GetPage() : nullptr;
    }
    bool Load(const String&, uint32_t) override { return true; }
    // Adds 10 per character that has a glyph, so '?' adds nothing; with bSkipTags a colour tag is
    // passed over whole: i += 7 plus the loop's ++i steps over the 8 characters of "[FF0000]", so
    // "[FF0000]AB" measures W = 20.
    float GetWidth(const Nx::WString& s, uint32_t uFrom, uint32_t uTo, bool bSkipTags) override
    {
        float f = 0;
        for (uint32_t i = uFrom; i < std::min(uTo, s.Length()); ++i)
            if (bSkipTags && IsColorTag(s, i))
                i += 7;
            else if (s.CharAt(i) != '?')
                f += 10;
        return f;
    }
    uint32_t CountCharsInWidth(const Nx::WString&, uint32_t, uint32_t, uint32_t, bool, bool, bool) override
    {
        return 0;
    }
    // Returns null for '?', the digit glyph for '0' to '9' and the letter glyph for everything
    // else, including brackets and the letters of a tag.
    Nx::IGlyph* GetGlyph(char16_t c) override
    {
        ++uGlyphRequests;
        if (c == '?')
            return nullptr;
        return c >= '0' && c <= '9' ? &m_digit : &m_letter;
    }
    bool FindColorTag(const Nx::WString&, Nx::Color4ub&, uint32_t, uint32_t) const override { return false; }
    bool BuildQuads(Nx::Array<Nx::UIVertex>&, Nx::ITexture*, const Vector2f&, const Nx::Color4ub&,
                    const Nx::WString&, uint32_t, uint32_t, uint32_t, const Nx::ClipRect*) override
    {
        return false;
    }
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&, bool) override { return true; }
    bool Save(Nx::TreeNode&) override { return false; }

private:
    FakeGlyph m_letter, m_digit;
    String m_sName;
};

// A page texture known by its name in the call log.
class NamedPage : public NxTest::FakeTexture
{
public:
    // The name is what the draw log shows for a bound page, as in "SetTexture(page 0)".
    explicit NamedPage(const char* pc) : FakeTexture(1), m_sName(pc) {}
    const String& GetName() const override { return m_sName; }

private:
    String m_sName;
};

// The recording graphics with the draw calls logged too, and the fake font under its name.
class TextGraphics : public NxTest::DrawLogGraphics
{
public:
    TextGraphics(CallLog* pLog, Nx::IFont* pFont) : DrawLogGraphics(pLog), m_pFont(pFont) {}
    // Hands back the fake font only for its exact name "Fake 20"; any other name gives null, so
    // SetFont by name can fail.
    Nx::IFont* GetFont(const String& sName, bool) override
    {
        return sName == m_pFont->GetName() ? m_pFont : nullptr;
    }
    // Pointers are logged only as buffer/null and data/null, so the expected call list does not
    // depend on addresses.
    void SetVertexStream(uint32_t uAttribute, Nx::IVBO* pBuffer, const void* p, uint32_t uType,
                         uint32_t uSize, uint32_t uStride) override
    {
        m_pLog->Add("SetVertexStream(" + std::to_string(uAttribute) + "," + (pBuffer ? "buffer" : "null") +
                    "," + (p ? "data" : "null") + "," + std::to_string(uType) + "," + std::to_string(uSize) +
                    "," + std::to_string(uStride) + ")");
    }
    // Returns the vertex count over 4, the number of quads; in the draw test Render returns 3,
    // which is 8 / 4 for the letter page plus 4 / 4 for the digit page.
    uint32_t DrawArrays(uint32_t uPrimitive, uint32_t uCount) override
    {
        DrawLogGraphics::DrawArrays(uPrimitive, uCount);
        return uCount / 4;
    }

private:
    Nx::IFont* m_pFont;
};

class TextTest : public testing::Test
{
protected:
    // The text is made by the scene's factory and hung under the scene, so that UpdateScene
    // reaches it.
    TextTest()
        : m_first("page 0"), m_second("page 1"), m_font(&m_first, &m_second), m_graphics(&m_log, &m_font),
          m_core(nullptr, &m_graphics, nullptr, nullptr)
    {
        m_pText = static_cast<Nx::Text*>(m_core.GetScene()->CreateObject("Text"));
        m_pText->SetCore(&m_core);
        m_pText->SetParent(m_core.GetScene());
    }
    // One update pass over the scene.
    void Update() { m_core.GetScene()->UpdateScene(); }
    // The positions of the first pass, divided by k = scale / 10.
    std::vector<Vector3f> Positions(uint32_t uPass = 0, float fScale = 10)
    {
        std::vector<Vector3f> v;
        const Nx::Text::TexPass& pass = m_pText->GetPass(uPass);
        for (const Vector3f& p : pass.positions)
            v.push_back(p * (10 / fScale));
        return v;
    }
    bool Cull(const Nx::Frustum& frustum, bool bParentVisible, bool bEnqueue)
    {
        // The camera sits 30 units up +Z and looks down -Z at the origin.
        Vector3f camera(0, 0, 30), direction(0, 0, -1);
        Nx::CullContext context{&frustum, &camera, &direction, &m_queue, &m_lights};
        return m_pText->Cull(&context, bParentVisible, bEnqueue);
    }

    // Members are built in declaration order, so the log, the pages and the font exist before
    // m_graphics, which keeps pointers to them, and m_graphics exists before m_core.
    CallLog m_log;
    NamedPage m_first, m_second;
    FakeFont m_font;
    TextGraphics m_graphics;
    Nx::Core m_core;
    Nx::Text* m_pText = nullptr;
    Nx::Array<Nx::Object::Renderable> m_queue;
    Nx::Array<Nx::ILight::Entry> m_lights;
};

// Each component may differ by 1e-4, enough to absorb float error from scaling and the quarter
// turn.
void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f);
    EXPECT_NEAR(expected.y, actual.y, 1e-4f);
    EXPECT_NEAR(expected.z, actual.z, 1e-4f);
}

TEST_F(TextTest, TwoLettersAreCentredAndScaledToTheFontSize)
{
    ASSERT_NE(nullptr, m_pText);
    EXPECT_TRUE(m_pText->IsOfClass(Nx::CLASS_TEXT));
    EXPECT_TRUE(m_pText->IsOfClass(Nx::CLASS_OBJECT));
    m_pText->SetRelativeScale(10); // k = 10 / (20 / 2) = 1: font pixels
    m_pText->SetFont(&m_font);
    m_pText->SetText("AB");
    Update();
    // Both glyphs of "AB" are letters, so one pass on the first page holds both quads.
    ASSERT_EQ(1u, m_pText->GetPassCount());
    const Nx::Text::TexPass& pass = m_pText->GetPass(0);
    EXPECT_EQ(&m_first, pass.pTexture);
    // 8 = 2 glyphs × 4 corners; each quad lists top-left, bottom-left, bottom-right, top-right,
    // and at k = 1 every z is 0.1.
    ASSERT_EQ(8u, pass.positions.Count());
    // W = 20: the pen starts at -10; the top is -10 + 12, the bottom 12 below.
    const Vector3f aExpected[8] = {{-10, 2, 0.1f}, {-10, -10, 0.1f}, {-2, -10, 0.1f}, {-2, 2, 0.1f},
                                   {2, 2, 0.1f},   {2, -10, 0.1f},   {10, -10, 0.1f}, {10, 2, 0.1f}};
    std::vector<Vector3f> positions = Positions();
    for (int i = 0; i < 8; ++i)
        ExpectNear(aExpected[i], positions[size_t(i)]);
    // Texture space uses the same corner order: the top corners take v = 0.25, the bottom ones v =
    // 0.75, and u spans 0.5 to 0.625 of the letter glyph.
    const Vector2f aCoords[4] = {{0.5f, 0.25f}, {0.5f, 0.75f}, {0.625f, 0.75f}, {0.625f, 0.25f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(aCoords[i].x, pass.texCoords[uint32_t(i)].x);
        EXPECT_FLOAT_EQ(aCoords[i].y, pass.texCoords[uint32_t(i)].y);
    }
    // No colour yet: transparent black, which the alpha test drops.
    for (const Nx::Color4ub& c : pass.colours)
        EXPECT_EQ(Nx::Color4ub(0, 0, 0, 0), c);
}

TEST_F(TextTest, ScaleTurnAndPlaceFollowTheWorldTransform)
{
    m_pText->SetFont(&m_font);
    m_pText->SetText("A");
    m_pText->SetRelativeScale(5); // k = 0.5
    m_pText->SetRelativeRotation(Nx::Quaternion(Vector3f(0, 0, 1), Nx::NX_PI / 2));
    m_pText->SetRelativePosition(Vector3f(100, 0, 0));
    // Worked: "A" has W = 10, so its first corner is (-5, 2, 0.1); halved it is (-2.5, 1, 0.05),
    // the quarter turn maps (x, y) to (-y, x) and gives (-1, -2.5), and the move adds 100 to x.
    Update();
    // (-5, 2) in font pixels: halved, turned a quarter about +Z, moved.
    ExpectNear(Vector3f(100 - 1.0f, -2.5f, 0.05f), m_pText->GetPass(0).positions[0]);
    // The culling box encloses every corner.
    const Nx::BoundingBox& box = m_pText->GetBounds();
    // Only x and y are checked against the box, the plane the turned text lies in.
    for (const Vector3f& p : m_pText->GetPass(0).positions)
    {
        EXPECT_LE(box.GetMin().x, p.x);
        EXPECT_LE(box.GetMin().y, p.y);
        EXPECT_GE(box.GetMax().x, p.x);
        EXPECT_GE(box.GetMax().y, p.y);
    }
}

TEST_F(TextTest, ColourTagsAreLeftOutOfTheWidthButDrawnAsGlyphs)
{
    m_pText->SetRelativeScale(10);
    m_pText->SetFont(&m_font);
    m_pText->SetText("[FF0000]AB");
    Update();
    ASSERT_EQ(2u, m_pText->GetPassCount()); // the tag's digits are on the digit page
    // W is 20, so the first of ten glyphs starts at -10 and the text runs off to the right.
    ExpectNear(Vector3f(-10, 2, 0.1f), Positions()[0]);
    // "[", "F", "F", "]", "A", "B" on the first page and four "0" on the second.
    EXPECT_EQ(24u, m_pText->GetPass(0).positions.Count());
    // The first pass holds 6 glyphs × 4 = 24 corners; the second holds 4 glyphs × 4 = 16.
    EXPECT_EQ(16u, m_pText->GetPass(1).positions.Count());
}

TEST_F(TextTest, CharactersWithoutAGlyphAreSkippedWithoutAdvance)
{
    m_pText->SetRelativeScale(10);
    m_pText->SetFont(&m_font);
    m_pText->SetText("A?B");
    Update();
    // '?' gets no glyph and no width, so W stays 20 and only two quads, 8 corners, are built.
    ASSERT_EQ(8u, m_pText->GetPass(0).positions.Count());
    // Corner 4 is the top-left of "B", and it lands at (2, 2), the same place as the "B" of "AB"
    // in the first test: the '?' took no space.
    ExpectNear(Vector3f(2, 2, 0.1f), Positions()[4]);
}

TEST_F(TextTest, EverySetterAndAMoveRebuildAtTheNextUpdate)
{
    m_pText->SetFont(&m_font);
    m_pText->SetText("AB");
    Update();
    // Glyph requests stand in for layouts: the first update asks for glyphs, and a second update
    // with nothing changed must ask for none.
    const uint32_t uAfterFirst = m_font.uGlyphRequests;
    EXPECT_GT(uAfterFirst, 0u);
    Update();
    EXPECT_EQ(uAfterFirst, m_font.uGlyphRequests) << "no change, no rebuild";

    struct Case
    {
        const char* pcWhat;
        std::function<void()> change;
    } aCases[] = {
        {"the same text", [&] { m_pText->SetText("AB"); }},
        {"a colour", [&] { m_pText->SetColor(1, 0, 0, 1); }},
        {"the font", [&] { m_pText->SetFont(&m_font); }},
        {"a move", [&] { m_pText->SetRelativePosition(Vector3f(0, 3, 0)); }},
        {"a parent's move", [&] { m_core.GetScene()->SetRelativePosition(Vector3f(0, 0, 1)); }},
    };
    // Each change, even setting the same text or the same font again, must make the next update
    // ask the font again; moving the scene, which is the text's parent, counts too.
    for (const Case& k : aCases)
    {
        const uint32_t uBefore = m_font.uGlyphRequests;
        k.change();
        Update();
        EXPECT_GT(m_font.uGlyphRequests, uBefore) << k.pcWhat;
    }
    // The last move is in the quads: scale 1, k = 0.1, at (0, 3, 1).
    ExpectNear(Vector3f(-1.0f, 3.2f, 1.01f), m_pText->GetPass(0).positions[0]);
    // SetColor(1, 0, 0, 1) in floats reaches the vertices as the bytes 255, 0, 0, 255.
    EXPECT_EQ(Nx::Color4ub(255, 0, 0, 255), m_pText->GetPass(0).colours[0]);
}

TEST_F(TextTest, WithoutAFontNothingIsBuiltOrDrawn)
{
    m_pText->SetText("AB");
    Update();
    // With no font nothing is laid out, so there are no passes and no bounds to cull against.
    EXPECT_EQ(0u, m_pText->GetPassCount());
    Nx::Frustum all;
    EXPECT_FALSE(Cull(all, true, true)); // no box was ever built
    // Even the Particle technique draws nothing and returns 0 when there is no pass.
    EXPECT_EQ(0u, m_pText->Render(&m_graphics, m_graphics.Technique("Particle"), false));
}

TEST_F(TextTest, RenderSetsTheStatesAndDrawsEachPageOnce)
{
    m_pText->SetFont(&m_font);
    // '1' is a digit, so "A1B" is split across both pages: A and B on page 0 and 1 on page 1.
    m_pText->SetText("A1B");
    m_pText->SetColor(Nx::Color4f(0, 1, 0, 1));
    Update();
    ASSERT_EQ(2u, m_pText->GetPassCount());
    Nx::Frustum all;
    m_log.Clear();
    // An all-accepting frustum with enqueueing on puts one renderable in the queue and gives the
    // text the Particle technique.
    ASSERT_TRUE(Cull(all, true, true));
    Nx::ITechnique* pParticle = m_graphics.Technique("Particle");
    EXPECT_EQ(pParticle, m_pText->GetTechnique());
    ASSERT_EQ(1u, m_queue.Count());
    EXPECT_EQ(m_pText, m_queue[0].pObject);
    EXPECT_EQ(0, m_queue[0].iGroup);
    EXPECT_EQ(0u, m_queue[0].uBatch);
    // 900 is 30 squared, 30 being the camera's distance from the origin.
    EXPECT_FLOAT_EQ(900.0f, m_queue[0].fDistance);

    m_log.Clear();
    // A technique other than the text's own draws nothing and touches no state.
    EXPECT_EQ(0u, m_pText->Render(&m_graphics, m_graphics.Technique("Opaque"), false));
    EXPECT_TRUE(m_log.Calls().empty());
    EXPECT_EQ(3u, m_pText->Render(&m_graphics, pParticle, false));
    // The shared states are set once and streams 2, 1 and 9 are cleared; then each page binds its
    // texture and sends 2 floats per vertex (stride 8), 4 unsigned bytes (stride 4) and 3 floats
    // (stride 12) before one draw of its 8 or 4 vertices. 5126 and 5121 are the OpenGL codes for
    // float and unsigned byte.
    EXPECT_EQ(
        (std::vector<std::string>{
            "ResetWorldMatrix", "SetShader(null,0)", "SetADT(0.00392157)", "SetBlending(1)",
            "SetAlphaTest(1)", "SetVertexStream(2,null,null,0,0,0)", "SetVertexStream(1,null,null,0,0,0)",
            "SetVertexStream(9,null,null,0,0,0)", "SetTexture(page 0)",
            "SetVertexStream(8,null,data,5126,2,8)", "SetVertexStream(3,null,data,5121,4,4)",
            "SetVertexStream(0,null,data,5126,3,12)", "DrawArrays(5,8)", "SetTexture(page 1)",
            "SetVertexStream(8,null,data,5126,2,8)", "SetVertexStream(3,null,data,5121,4,4)",
            "SetVertexStream(0,null,data,5126,3,12)", "DrawArrays(5,4)"}),
        m_log.Calls());
}

TEST_F(TextTest, CullNeedsAVisibleParentAndABoxInView)
{
    m_pText->SetFont(&m_font);
    m_pText->SetText("AB");
    Update();
    Nx::Frustum all, none;
    none.SetPlane(0, 0, 0, 0, -1); // every point lies outside
    // A hidden parent hides the text whatever the frustum.
    EXPECT_FALSE(Cull(all, false, true));
    EXPECT_FALSE(Cull(none, true, true));
    // Without enqueueing the text still reports itself visible, but the queue stays empty and no
    // technique is picked.
    EXPECT_TRUE(Cull(all, true, false));
    EXPECT_EQ(0u, m_queue.Count());
    EXPECT_EQ(nullptr, m_pText->GetTechnique());
}

TEST_F(TextTest, ColourPropertyTakesColoursOnly)
{
    Nx::TreeNode entryRoot;
    Nx::TreeNode& entry = *entryRoot.AddChild("Color");
    entry.Value().SetFloat3(Vector3f(1, 0, 0));
    // A three-float colour is taken with alpha 1.
    EXPECT_TRUE(m_pText->ReadProperty(&entry));
    Nx::Color4f c = m_pText->GetColor();
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), (std::vector<float>{c.r, c.g, c.b, c.a}));
    Nx::TreeNode textRoot;
    Nx::TreeNode& text = *textRoot.AddChild("COLOR");
    text.Value().SetString("red");
    // The property name is matched regardless of case, and a colour name given as a string is
    // accepted too.
    EXPECT_TRUE(m_pText->ReadProperty(&text));
    c = m_pText->GetColor();
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), (std::vector<float>{c.r, c.g, c.b, c.a}));
    Nx::TreeNode otherRoot;
    Nx::TreeNode& other = *otherRoot.AddChild("Range");
    other.Value().SetFloat(3);
    // A property the text does not know is refused.
    EXPECT_FALSE(m_pText->ReadProperty(&other));
}

TEST_F(TextTest, WrittenAndReadBackATextLosesItsColour)
{
    m_pText->SetFont("Fake 20");
    EXPECT_EQ(&m_font, m_pText->GetFont());
    m_pText->SetText("Hi");
    m_pText->SetColor(1, 1, 1, 1);
    Nx::TreeNode entryRoot;
    Nx::TreeNode& entry = *entryRoot.AddChild("Text");
    // Only the font and the text are written, in that order; the colour is not written, so the
    // copy read back keeps a colour of all zeros.
    m_pText->WriteProperties(&entry);
    ASSERT_EQ(2u, entry.Count());
    EXPECT_STREQ("Font", entry.ElementAt(0)->Name().c_str());
    EXPECT_STREQ("Text", entry.ElementAt(1)->Name().c_str());

    Nx::Text* pCopy = static_cast<Nx::Text*>(m_core.GetScene()->CreateObject("Text"));
    // The copy is never given a parent; the unique_ptr deletes it when the test ends.
    std::unique_ptr<Nx::Text> owner(pCopy);
    pCopy->SetCore(&m_core);
    for (uint32_t i = 0; i < entry.Count(); ++i)
        EXPECT_TRUE(pCopy->ReadProperty(entry.ElementAt(i)));
    EXPECT_EQ(&m_font, pCopy->GetFont());
    EXPECT_STREQ("Hi", pCopy->GetText().c_str());
    float r, g, b, a;
    pCopy->GetColor(r, g, b, a);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), (std::vector<float>{r, g, b, a}));

    // The technique is written once the text has one, and read through the graphics object.
    Nx::Frustum all;
    // The text is taken off the scene and put back, then updated and culled; after that it has a
    // technique, which is written as a third entry after the font and the text.
    m_pText->SetParent(nullptr);
    m_pText->SetParent(m_core.GetScene());
    Update();
    Cull(all, true, true);
    Nx::TreeNode againRoot;
    Nx::TreeNode& again = *againRoot.AddChild("Text");
    m_pText->WriteProperties(&again);
    ASSERT_EQ(3u, again.Count());
    // Element 2 is the technique entry; the copy looks its name up through m_graphics, which it
    // reaches through the core given by SetCore.
    EXPECT_TRUE(pCopy->ReadProperty(again.ElementAt(2)));
    EXPECT_EQ(m_graphics.Technique("Particle"), pCopy->GetTechnique());
}

TEST(TextAlone, SettersThatNeedTheCoreDoNothingWithoutIt)
{
    // A Text built directly has no core, so nothing can be looked up by name through the graphics.
    Nx::Text text;
    text.SetFont("Fake 20");
    EXPECT_EQ(nullptr, text.GetFont());
    Nx::TreeNode techniqueRoot;
    Nx::TreeNode& technique = *techniqueRoot.AddChild("Technique");
    technique.Value().SetString("Particle");
    // The technique property is still accepted; it just resolves to nothing.
    EXPECT_TRUE(text.ReadProperty(&technique));
    EXPECT_EQ(nullptr, text.GetTechnique());
    text.SetText("\xd6\xd0"); // GBK in, UTF-16 for the layout
    EXPECT_EQ(1u, text.GetWideText().Length());
    EXPECT_EQ(char16_t(0x4E2D), text.GetWideText().CharAt(0));
}
} // namespace
