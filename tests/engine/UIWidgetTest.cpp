// Skins and faces, pictures and sub-pictures, labels, highlights and the
// tooltip's content, on the UI bench with the fixed-advance font.
#include "UITestBench.h"

#include "ui/NxUIHighlight.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"

#include <gtest/gtest.h>

using namespace NxTest;
using Nx::UIArea;
using Nx::Vector2i;

namespace
{
// A frame with one widget of T in it, and the vertices its queue of the
// texture got at the last build.
struct WidgetBench : UIBench
{
    // An 800 × 600 screen with a full-screen frame. The skin named "skin" draws from skinTexture,
    // and the fixed font is registered by name but stays on a null page until a test rebuilds it
    // on the page.
    WidgetBench() : UIBench(800, 600)
    {
        frame = Make<Nx::UIAnimatedFrame>("frame", 0, 0, 800, 600);
        skin = ui->GetSkin("skin");
        skinTexture = graphics.Texture("skin.png");
        skin->mTexture = skinTexture;
        page = graphics.Texture("font page");
        graphics.AddFont("Fixed 12", &font);
    }
    // Works as in the text area bench, but for any texture: it returns the queue bound to pTexture
    // that has a buffer, or an empty list if there is none or it holds no vertices. Passing
    // nullptr finds the untextured queue the highlight's quad lands in.
    std::vector<Nx::IUI::Vertex> Vertices(Nx::ITexture* pTexture)
    {
        for (uint32_t i = 0; i < frame->GetQueueCount(); ++i)
        {
            auto* q = static_cast<Nx::UI::CustomQueue*>(frame->GetQueueAt(i));
            if (q->mTexture == pTexture && q->mVBO)
                return q->mVertexCount ? static_cast<UIVBO*>(q->mVBO)->Vertices()
                                       : std::vector<Nx::IUI::Vertex>();
        }
        return {};
    }
    // Creates the face if the skin lacks it, then sets its texel rectangle and border. A negative
    // border is accepted, as NineParts uses.
    Nx::UIFace* Face(const char* pcName, int16_t x, int16_t y, int16_t w, int16_t h, int16_t border = 0)
    {
        Nx::UIFace* f = skin->GetFace(pcName, true);
        f->mPosition = Vector2i(x, y);
        f->mSize = Vector2i(w, h);
        f->mBorder = border;
        return f;
    }
    Nx::UIFrame* frame;
    Nx::UISkin* skin;
    UITexture* skinTexture;
    UITexture* page;
    FixedFont font{nullptr};
};

TEST(UISkin, FaceCoordinatesAndSaving)
{
    WidgetBench t;
    Nx::UIFace* f = t.Face("Button", 32, 64, 16, 8);
    float uv[4];
    // On a 128 × 128 texture, the face at (32, 64) of 16 × 8 gives u from 32/128 = 0.25 to 48/128
    // = 0.375. v is negated: -64/128 = -0.5 to -72/128 = -0.5625.
    f->GetUV(Vector2i(128, 128), uv);
    EXPECT_FLOAT_EQ(0.25f, uv[0]);
    EXPECT_FLOAT_EQ(0.375f, uv[1]);
    EXPECT_FLOAT_EQ(-0.5f, uv[2]);
    EXPECT_FLOAT_EQ(-0.5625f, uv[3]);
    // An empty name finds no face and no skin.
    EXPECT_EQ(nullptr, t.skin->FindFace(""));
    EXPECT_EQ(nullptr, t.ui->GetSkin(""));
    // GetFace with true makes the face even with no size set, and such a face is left out when the
    // skin is saved.
    Nx::UIFace* tip = t.skin->GetFace("Tooltip", true);
    ASSERT_NE(nullptr, tip);
    EXPECT_FALSE(tip->HasSize());
    Nx::TreeNode node;
    node.Name() = "Root";
    t.skin->Save(node);
    Nx::String text;
    node.WriteText(text, 0);
    EXPECT_NE(nullptr, std::strstr(text.c_str(), "Button"));
    EXPECT_EQ(nullptr, std::strstr(text.c_str(), "Tooltip")) << "an empty face is not written";
}

TEST(UIPicture, CutToTheClipRectangle)
{
    WidgetBench t;
    // The clipper starts at x 125 and culls its children. The picture at -25 inside it spans 100
    // to 200, so its left quarter is cut: the quad starts at 125 and u at 25/100 = 0.25.
    UIArea* clipper = t.Make("clipper", 125, 0, 400, 400, t.frame);
    clipper->mCulling = true;
    auto* p = t.Make<Nx::UIPicture>("p", -25, 10, 100, 50, clipper);
    p->SetTexture(t.graphics.Texture("tex"));
    t.Frame();
    auto v = t.Vertices(t.graphics.Texture("tex"));
    ASSERT_EQ(4u, v.size());
    EXPECT_FLOAT_EQ(125, v[0].x);
    EXPECT_FLOAT_EQ(0.25f, v[0].u);
    EXPECT_FLOAT_EQ(1.0f, v[2].u);

    // A face half the texture's width: the cut is scaled to the face.
    p->mSkin = t.skin;
    // A face 64 wide on the 128-wide texture: the same quarter cut now moves u by only 0.25 ×
    // 64/128 = 0.125.
    p->mFace = t.Face("half", 0, 0, 64, 128);
    t.skin->mTexture = t.graphics.Texture("tex");
    p->SetDirty();
    t.Frame();
    v = t.Vertices(t.graphics.Texture("tex"));
    ASSERT_EQ(4u, v.size());
    EXPECT_FLOAT_EQ(0.125f, v[0].u);

    // Rotated: not cut.
    p->RotationTo(0.5f, true);
    t.Frame();
    v = t.Vertices(t.graphics.Texture("tex"));
    ASSERT_EQ(4u, v.size());
    EXPECT_FLOAT_EQ(0.0f, v[0].u);
    EXPECT_LT(v[0].x, 125.0f);
    // A rotation of 1e-7 leaves the stored angle exactly as it was.
    const float fAngle = p->mAngle;
    p->Rotation(0.0000001f, true);
    EXPECT_EQ(fAngle, p->mAngle);
}

TEST(UIPicture, NineParts)
{
    // A 64 × 64 face with a border of 8 or -8 on a 200 × 100 sub-picture. Both draw nine quads (36
    // vertices), and the centre quad is the fifth.
    for (int16_t border : {8, -8})
    {
        SCOPED_TRACE(border);
        WidgetBench t;
        auto* s = t.Make<Nx::UISubPicture>("s", 100, 100, 200, 100, t.frame);
        s->Set(t.skin, "Panel", true);
        t.Face("Panel", 0, 0, 64, 64, border);
        s->SetDirty();
        t.Frame();
        auto v = t.Vertices(t.skinTexture);
        ASSERT_EQ(36u, v.size());
        const auto* centre = &v[4 * 4];
        if (border > 0)
        {
            // With border 8, the centre is 200 - 16 = 184 wide and 100 - 16 = 84 tall.
            EXPECT_FLOAT_EQ(184, centre[2].x - centre[0].x);
            EXPECT_FLOAT_EQ(84, centre[2].y - centre[0].y);
        }
        else
        {
            // With border -8, the corners sit outside the rectangle: the top-left quad runs from
            // 100 - 8 = 92 to 100, and the centre covers the full 200.
            EXPECT_FLOAT_EQ(92, v[0].x) << "the top-left corner quad lies outside";
            EXPECT_FLOAT_EQ(100, v[2].x);
            EXPECT_FLOAT_EQ(200, centre[2].x - centre[0].x);
        }
    }
}

TEST(UIPicture, SubPictureChildrenLieInsideItsBorder)
{
    WidgetBench t;
    auto* s = t.Make<Nx::UISubPicture>("s", 100, 100, 200, 100, t.frame);
    t.Face("Panel", 0, 0, 64, 64, 6);
    s->Set(t.skin, "Panel", true);
    UIArea* child = t.Make("child", 0, 0, 0, 0, s);
    // A rectangle from 0 to 1 on each side, which the expected edges show fills the parent's
    // inside.
    child->mRegion.SetRect(0, 0, 1, 1, false);
    t.Frame();
    t.Frame();
    // The border of 6 insets the child: 100 + 6 = 106, 300 - 6 = 294 and 200 - 6 = 194.
    EXPECT_FLOAT_EQ(106, child->mRegion.GetLeft());
    EXPECT_FLOAT_EQ(294, child->mRegion.GetRight());
    EXPECT_FLOAT_EQ(194, child->mRegion.GetBottom());
}

TEST(UIPicture, IgnoreAlphaAndSaving)
{
    WidgetBench t;
    auto* p = t.Make<Nx::UIPicture>("p", 0, 0, 10, 10, t.frame);
    p->SetTexture(t.graphics.Texture("tex"));
    p->IgnoreAlpha(true);
    // The log is cleared so only this draw's SetBlending calls are compared: one, with 0, for the
    // picture that ignores alpha.
    t.log.Clear();
    t.Frame();
    EXPECT_EQ(std::vector<std::string>{"SetBlending(0)"}, t.log.Only({"SetBlending"}));
    auto* s = t.Make<Nx::UISubPicture>("s", 0, 0, 10, 10, t.frame);
    Nx::TreeNode a, b;
    a.Name() = b.Name() = "Root";
    s->Save(a);
    p->Save(b);
    Nx::String sa, sb;
    a.WriteText(sa, 0);
    b.WriteText(sb, 0);
    // Only the plain picture writes HotPoint; the sub-picture's save leaves it out.
    EXPECT_EQ(nullptr, std::strstr(sa.c_str(), "HotPoint"));
    EXPECT_NE(nullptr, std::strstr(sb.c_str(), "HotPoint"));
    EXPECT_NE(nullptr, std::strstr(sb.c_str(), "Ignore Alpha = true"));
}

TEST(UILabel, PenAlignmentAndFitting)
{
    WidgetBench t;
    t.font = FixedFont(t.page);
    auto* l = t.Make<Nx::UILabel>("l", 10, 100, 80, 20, t.frame);
    l->SetFont(&t.font);
    l->SetText("abc");
    t.Frame();
    auto v = t.Vertices(t.page);
    // Three glyphs make 12 vertices. Left-aligned, the first glyph starts at the label's left, 10.
    ASSERT_EQ(12u, v.size());
    EXPECT_FLOAT_EQ(10, v[0].x);
    EXPECT_FLOAT_EQ(115 - 10, v[0].y) << "the baseline at 115";
    l->SetAlignment(Nx::UILabel::ALIGN_CENTER);
    t.Frame();
    v = t.Vertices(t.page);
    // Centred, "abc" is 24 wide in 80, so it starts at 10 + (80 - 24) / 2 = 38.
    EXPECT_FLOAT_EQ(38, v[0].x);
    l->SetAlignment(Nx::UILabel::ALIGN_RIGHT);
    l->SetText("abcdefghijkl");
    t.Frame();
    v = t.Vertices(t.page);
    // Twelve characters are 96 pixels in 80. Right alignment drops the first two and keeps ten (40
    // vertices), so the first drawn glyph lands on the left edge.
    ASSERT_EQ(40u, v.size()) << "the last 10 of 12";
    EXPECT_EQ(2u, l->mFirstVisible);
    EXPECT_FLOAT_EQ(10, v[0].x);
}

// With the font's glyphs known, the ink (12 tall, 2 of it below the
// baseline) is centred in the label's 20 rows: 4 clear above and below.
TEST(UILabel, PenCentresTheInkOfTheFontsGlyphs)
{
    WidgetBench t;
    t.font = FixedFont(t.page);
    t.font.SetInk(true);
    auto* l = t.Make<Nx::UILabel>("l", 10, 100, 80, 20, t.frame);
    l->SetFont(&t.font);
    l->SetText("abc");
    t.Frame();
    const auto v = t.Vertices(t.page);
    ASSERT_EQ(12u, v.size());
    EXPECT_FLOAT_EQ(104, v[0].y) << "the ink's top";
    EXPECT_FLOAT_EQ(116, v[1].y) << "the ink's bottom";
}

TEST(UILabel, SetTextChangesAndQueues)
{
    WidgetBench t;
    t.font = FixedFont(t.page);
    auto* l = t.Make<Nx::UILabel>("l", 10, 100, 80, 20, t.frame);
    l->SetFont(&t.font);
    l->SetText("Hello");
    t.Frame();
    // Text that differs only in ASCII letter case is taken as unchanged: the stored text stays
    // "Hello" and no draw is requested.
    l->SetText("HELLO");
    EXPECT_STREQ("Hello", l->GetText().c_str()) << "a change of letter case only changes nothing";
    EXPECT_FALSE(t.ui->mNeedsRender);
    l->SetText("\xE9\x54"); // 門
    t.Frame();
    l->SetText("\xE9\x74"); // 閠: the trail byte differs by the case bit only
    // Inside a two-byte character the same bit is a real change, so the text is replaced and a
    // draw requested.
    EXPECT_STREQ("\xE9\x74", l->GetText().c_str());
    EXPECT_TRUE(t.ui->mNeedsRender);
    t.Frame();
    // With alpha 0 the label is invisible. SetText still stores the new text but requests no draw.
    l->mRegion.SetAlpha(0);
    t.Frame();
    l->SetText("hidden");
    EXPECT_STREQ("hidden", l->GetText().c_str());
    EXPECT_FALSE(t.ui->mNeedsRender) << "an invisible label requests no queue";
}

TEST(UILabel, TagsAndShadow)
{
    WidgetBench t;
    t.font = FixedFont(t.page);
    auto* l = t.Make<Nx::UILabel>("l", 10, 100, 200, 20, t.frame);
    l->SetFont(&t.font);
    // Tags mode 0 draws the tag as text: "[FF0000]ab" is 10 glyphs, 40 vertices.
    l->SetTags(0);
    l->SetText("[FF0000]ab");
    t.Frame();
    EXPECT_EQ(40u, t.Vertices(t.page).size()) << "the tag drawn as eight glyphs";
    // Mode 2 hides and applies the tag, and the shadow doubles the two glyphs to 16 vertices. The
    // black shadow pair comes first, one pixel right at x 11, then the red text at x 10 from v[8].
    l->SetTags(2);
    l->SetShadow(true);
    t.Frame();
    auto v = t.Vertices(t.page);
    ASSERT_EQ(16u, v.size());
    EXPECT_EQ(Nx::Color4ub(0, 0, 0, 255), v[0].colour) << "the shadow stays black";
    EXPECT_FLOAT_EQ(11, v[0].x);
    EXPECT_EQ(Nx::Color4ub(255, 0, 0, 255), v[8].colour) << "the tag colours what follows";
    EXPECT_FLOAT_EQ(10, v[8].x);
}

TEST(UILabel, NumericTextIsWrittenBackAsItsId)
{
    WidgetBench t;
    // Text = 42 is read as a text id rather than the text "42", and the alignment is read by name.
    ASSERT_TRUE(
        t.LoadText("Root\n{\nLayout\n{\nLabel = \"l\"\n{\nText = 42\nAlignment = \"Right\"\n}\n}\n}\n"));
    auto* l = t.ui->GetTypedArea<Nx::UILabel>("l");
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(42u, l->mTextID);
    EXPECT_EQ(Nx::UILabel::ALIGN_RIGHT, l->mAlignment);
    // After SetText the save still writes the id 42, not "changed".
    l->SetText("changed");
    Nx::TreeNode node;
    node.Name() = "Root";
    l->Save(node);
    Nx::String s;
    node.WriteText(s, 0);
    EXPECT_NE(nullptr, std::strstr(s.c_str(), "Text = 42"));
}

TEST(UIHighlight, TopCornersCarryTheColoursAlpha)
{
    WidgetBench t;
    auto* h = t.Make<Nx::UIHighlight>("h", 0, 0, 10, 10, t.frame);
    // The colour's alpha is 0 and the region's is 0.5. So v[0] and v[3] take the colour's 0, while
    // v[1] and v[2] take 0.5 of 255, rounded to 128. Red stays 255.
    h->SetColor(Nx::Color4f(1, 0, 0, 0));
    h->mRegion.SetAlpha(0.5f);
    t.Frame();
    auto v = t.Vertices(nullptr);
    ASSERT_EQ(4u, v.size());
    EXPECT_EQ(0, v[0].colour.a);
    EXPECT_EQ(0, v[3].colour.a);
    EXPECT_EQ(128, v[1].colour.a);
    EXPECT_EQ(128, v[2].colour.a);
    EXPECT_EQ(255, v[1].colour.r);
}

struct TooltipCase
{
    // x and y are the pointer; fx, fy, fw and fh are the tooltip frame's expected left, top, width
    // and height.
    const char* pcWhat;
    int16_t x, y;
    bool bSkin;
    float fx, fy, fw, fh;
};

TEST(UITooltip, ContentAndPlace)
{
    // "Hello" is 5 × 8 = 40 wide and 12 tall. Below the pointer at (400, 300), the frame starts at
    // 400 - 20 = 380 and 300 + 25 = 325. The face's border of 4 makes it 48 × 20 at 376. At x 790
    // the frame is pushed back to end at 800 (left 760), at x 5 it is clamped to 0, and near the
    // bottom it moves up to 573.
    const TooltipCase aCases[] = {
        {"backdrop, centred below the pointer", 400, 300, false, 380, 325, 40, 12},
        {"skin face of border 4", 400, 300, true, 376, 325, 48, 20},
        {"near the right edge", 790, 300, false, 760, 325, 40, 12},
        {"near the bottom edge", 400, 590, false, 380, 573, 40, 12},
        {"near the left edge", 5, 300, false, 0, 325, 40, 12},
    };
    for (const TooltipCase& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        WidgetBench t;
        t.font = FixedFont(t.page);
        t.ui->SetDefaultFont(&t.font);
        if (k.bSkin)
        {
            // With a default skin, the tooltip uses that skin's Tooltip face instead of the plain
            // backdrop.
            ASSERT_TRUE(t.LoadText("Root\n{\nDefault Skin = \"skin\"\n}\n"));
            t.Face("Tooltip", 0, 0, 32, 32, 4);
        }
        UIArea* a = t.Make("a", 0, 0, 800, 600);
        a->mTooltip = "Hello";
        t.Frame();
        t.Move(k.x, k.y);
        // After 1.5 seconds of bench time with the pointer at rest, a draw shows the tooltip, and
        // one more draw follows before its region is read.
        t.Advance(1.5);
        t.Frame();
        ASSERT_TRUE(t.ui->IsTooltipShown());
        t.Frame();
        const Nx::UIRegion& r = t.ui->GetTooltipFrame().mRegion;
        EXPECT_FLOAT_EQ(k.fx, r.GetLeft());
        EXPECT_FLOAT_EQ(k.fy, r.GetTop());
        EXPECT_FLOAT_EQ(k.fw, r.GetWidth());
        EXPECT_FLOAT_EQ(k.fh, r.GetHeight());
        UIArea* part = t.ui->GetTooltipFrame().GetChildAt(0);
        ASSERT_NE(nullptr, part);
        EXPECT_STREQ(k.bSkin ? "Tooltip Background" : "Tooltip Backdrop", part->mName.c_str());
        if (!k.bSkin)
        {
            EXPECT_FLOAT_EQ(k.fw + 6, part->mRegion.GetWidth());
        }
        ASSERT_NE(nullptr, part->FindChild("Tooltip Label", false));
    }
}

TEST(UITooltip, NothingWithoutFontOrText)
{
    // Case 0 has text but no default font, and case 1 a font but empty text; neither shows a
    // tooltip.
    for (int i = 0; i < 2; ++i)
    {
        WidgetBench t;
        t.font = FixedFont(t.page);
        if (i == 1)
            t.ui->SetDefaultFont(&t.font);
        UIArea* a = t.Make("a", 0, 0, 800, 600);
        a->mTooltip = i == 0 ? "Hello" : "";
        t.Frame();
        t.Move(10, 10);
        t.Advance(1.5);
        t.Frame();
        EXPECT_FALSE(t.ui->IsTooltipShown()) << i;
    }
}
} // namespace

namespace
{
TEST(UIPicture, NoSkinDropsTheFaceKeepingItsNameForTheNext)
{
    WidgetBench t;
    auto* s = t.Make<Nx::UISubPicture>("s", 0, 0, 10, 10, t.frame);
    t.Face("Panel", 0, 0, 16, 16);
    s->Set(t.skin, "Panel", true);
    ASSERT_NE(nullptr, s->GetFace());
    // Dropping the skin clears the face pointer but keeps the face name "Panel".
    s->SetSkin(nullptr, true);
    EXPECT_EQ(nullptr, s->GetFace());
    t.Frame();
    EXPECT_EQ(0u, t.Vertices(t.skinTexture).size()) << "nothing drawn without a skin";
    Nx::UISkin* other = t.ui->GetSkin("other");
    // The new skin gets a face of the kept name on demand. FindFace("panel") finds that same face,
    // so face names are looked up without regard to case.
    s->SetSkin(other, true);
    ASSERT_NE(nullptr, s->GetFace());
    EXPECT_STREQ("Panel", s->GetFace()->mName.c_str()) << "the next skin's face of the kept name";
    EXPECT_EQ(s->GetFace(), other->FindFace("panel"));
}
} // namespace
