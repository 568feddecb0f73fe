// Buttons, check boxes and sliders on the UI bench: the state table, the
// documents, the faces they draw, their fades, and the slider's knob.
#include "UITestBench.h"

#include "ui/NxUIButton.h"
#include "ui/NxUISlider.h"

#include <gtest/gtest.h>

using namespace NxTest;
using Nx::UIButton;
using Nx::Vector2i;

namespace
{
// Tallies the callbacks bound to a button or slider; each handler only counts and returns true,
// and a test resets it by assigning a fresh Counts before the step it measures.
struct Counts
{
    int iKeys = 0, iChanges = 0;
    bool Key(Nx::UIArea*, const Vector2i*, uint16_t, bool)
    {
        ++iKeys;
        return true;
    }
    bool Change(Nx::UIArea*)
    {
        ++iChanges;
        return true;
    }
};

// A frame, a skin whose faces sit in distinct places of a 128 x 128 texture,
// the font, and the "button" sounds.
struct ButtonBench : UIBench
{
    // The four sounds are registered before the document that maps the "button" sound table's in,
    // out, down and up entries to them is loaded.
    ButtonBench()
    {
        for (const char* pc : {"s_in", "s_out", "s_down", "s_up"})
            audio.AddSound(pc);
        EXPECT_TRUE(LoadText("Root\n{\nSound = \"button\"\n{\nSource = \"button\"\n{\nin = \"s_in\"\n"
                             "out = \"s_out\"\ndown = \"s_down\"\nup = \"s_up\"\n}\n}\n}\n"));
        frame = Make<Nx::UIAnimatedFrame>("frame", 0, 0, 800, 600);
        skin = ui->GetSkin("skin");
        skin->mTexture = graphics.Texture("skin.png");
        // Eleven faces of 8 x 8 pixels fill x = 0 to 88 along the top of the 128-pixel texture, so
        // each one has its own left texture coordinate.
        const char* apcFaces[] = {"Button: Enabled",   "Button: Highlighted", "Button: Pressed",
                                  "Button: Disabled",  "Checkbox: Unchecked", "Checkbox: Highlighted",
                                  "Checkbox: Checked", "Checkbox: Disabled",  "Slider: Full",
                                  "Slider: Empty",     "Slider: Knob"};
        // Each face starts 8 pixels after the one before. "Button: Pressed" is the third, at x =
        // 16, so its quads carry u = 16 / 128 = 0.125.
        int16_t x = 0;
        for (const char* pc : apcFaces)
        {
            Nx::UIFace* f = skin->GetFace(pc, true);
            f->mPosition = Vector2i(x, 0);
            f->mSize = Vector2i(8, 8);
            x += 8;
        }
        // The font is registered as "Fixed 12", the name the Documents test uses in its layout.
        page = graphics.Texture("font page");
        font = FixedFont(page);
        graphics.AddFont("Fixed 12", &font);
    }
    // Builds an area of type T, roots it in the bench's UI, appends it to the frame, and only then
    // sets its rectangle in frame coordinates.
    template <typename T> T* Add(const char* pcName, float x, float y, float w, float h)
    {
        T* p = new T;
        p->mName = pcName;
        p->SetRoot(ui.get());
        frame->AppendChild(p);
        p->mRegion.SetRect(x, y, w, h, true);
        return p;
    }
    // Which face a quad shows, by its left texture coordinate.
    std::string FaceAt(const Nx::IUI::Vertex& v)
    {
        // Compares u with each face's x / 128. Faces lie 0.0625 apart in u, so the 1e-6 tolerance
        // matches at most one face; with no match the result is "?".
        for (uint32_t i = 0; i < skin->mFaces.Count(); ++i)
            if (std::fabs(v.u - skin->mFaces[i]->mPosition.x / 128.0f) < 1e-6f)
                return skin->mFaces[i]->mName.c_str();
        return "?";
    }
    std::vector<Nx::IUI::Vertex> Vertices(Nx::ITexture* p, uint32_t uLayer = 0)
    {
        // Returns the vertices of the first frame queue that uses the given texture on the given
        // layer and has a VBO with vertices. Layer 1 holds captions drawn above the faces, and the
        // result is empty when no queue matches.
        for (uint32_t i = 0; i < frame->GetQueueCount(); ++i)
        {
            auto* q = static_cast<Nx::UI::CustomQueue*>(frame->GetQueueAt(i));
            if (q->mTexture == p && q->mLayer == uLayer && q->mVBO && q->mVertexCount)
                return static_cast<UIVBO*>(q->mVBO)->Vertices();
        }
        return {};
    }
    // Keeps only the "sound.Play" entries of the log, in the order they were played.
    std::vector<std::string> Sounds() { return log.Only({"sound.Play"}); }

    Nx::UIFrame* frame;
    Nx::UISkin* skin;
    UITexture* page;
    // Replaced in the constructor by a FixedFont over the font page texture.
    FixedFont font{nullptr};
};

// The inputs the state table applies, either before the measured step or as that step.
enum Event
{
    POINTER_ENTERS,
    POINTER_LEAVES,
    DOWN_IN,
    UP_IN,
    UP_OUT,
    DISABLE
};

// Expected result of one step: the state GetState returns, the sounds played, whether the key
// callback fired exactly once, and how many state-change callbacks fired.
struct Outcome
{
    uint32_t uState;
    std::vector<std::string> sounds;
    bool bKey;
    int iChanges;
};

// Runs each row against a plain button, a sticky button and a check box. The expected states are 3
// after the pointer enters, 7 while pressed, 1 after leaving or releasing outside, and 0 once
// disabled.
TEST(UIButton, StateTable)
{
    struct Row
    {
        const char* pcWhat;
        std::vector<Event> prior;
        Event event;
        Outcome plain, sticky, checkbox;
    };
    // Entering plays s_in and fires one state change but no key callback.
    const Outcome in{3, {"sound.Play(s_in)"}, false, 1};
    const Outcome down{7, {"sound.Play(s_down)"}, true, 1};
    // A press on a latched sticky button or check box still plays s_down, but neither callback
    // fires and the state stays 7.
    const Outcome swallowedDown{7, {"sound.Play(s_down)"}, false, 0};
    const Outcome upReleases{3, {"sound.Play(s_up)"}, true, 1};
    // On a sticky button or check box, the first release inside keeps the pressed state, so only
    // the sound reports it.
    const Outcome upLatched{7, {"sound.Play(s_up)"}, false, 0};
    // A release outside drops the state to 1 silently, yet the key callback and one state change
    // still fire.
    const Outcome outside{1, {}, true, 1};
    const Outcome ignored{0, {}, false, 0};
    // Each row gives the events replayed first, then the one step whose effects are checked.
    const Row aRows[] = {
        {"pointer enters", {}, POINTER_ENTERS, in, in, in},
        {"pointer leaves",
         {POINTER_ENTERS},
         POINTER_LEAVES,
         {1, {"sound.Play(s_out)"}, false, 1},
         {1, {"sound.Play(s_out)"}, false, 1},
         {1, {"sound.Play(s_out)"}, false, 1}},
        {"pressed keeps its bit when the pointer leaves",
         {POINTER_ENTERS, DOWN_IN, UP_IN},
         POINTER_LEAVES,
         {1, {"sound.Play(s_out)"}, false, 1},
         {5, {"sound.Play(s_out)"}, false, 1},
         {5, {"sound.Play(s_out)"}, false, 1}},
        {"left button down", {POINTER_ENTERS}, DOWN_IN, down, down, down},
        {"left button up inside", {POINTER_ENTERS, DOWN_IN}, UP_IN, upReleases, upLatched, upLatched},
        {"second press while latched",
         {POINTER_ENTERS, DOWN_IN, UP_IN},
         DOWN_IN,
         down,
         swallowedDown,
         swallowedDown},
        {"second release",
         {POINTER_ENTERS, DOWN_IN, UP_IN, DOWN_IN},
         UP_IN,
         upReleases,
         upReleases,
         upReleases},
        {"left button up outside", {POINTER_ENTERS, DOWN_IN}, UP_OUT, outside, outside, outside},
        {"disabled: the pointer enters", {DISABLE}, POINTER_ENTERS, ignored, ignored, ignored},
        {"disabled: left button down", {DISABLE}, DOWN_IN, ignored, ignored, ignored},
    };
    // A fresh bench for every row and kind means no latch, sound or callback carries over from an
    // earlier case.
    for (const Row& row : aRows)
        for (int iKind = 0; iKind < 3; ++iKind)
        {
            SCOPED_TRACE(std::string(row.pcWhat) + (iKind == 0   ? " (plain)"
                                                    : iKind == 1 ? " (sticky)"
                                                                 : " (checkbox)"));
            ButtonBench t;
            // The check box is driven through UIButton's interface; the Documents test shows it is
            // of the UIButton class.
            UIButton* b = iKind == 2
                              ? static_cast<UIButton*>(t.Add<Nx::UIAnimatedCheckbox>("b", 10, 10, 100, 30))
                              : t.Add<Nx::UIAnimatedButton>("b", 10, 10, 100, 30);
            if (iKind == 1)
                b->SetSticky(true);
            b->SetSound(t.ui->GetSoundTable("button"));
            t.Frame();
            Counts counts;
            b->mOnKey.bind(&counts, &Counts::Key);
            b->mOnStateChange.bind(&counts, &Counts::Change);
            bool bAnswer = false;
            // The point (20, 20) lies inside the button, which spans 10 to 110 across and 10 to 40
            // down; (500, 500) lies outside it.
            auto apply = [&](Event e)
            {
                Vector2i inside(20, 20), out(500, 500), none;
                switch (e)
                {
                case POINTER_ENTERS:
                    bAnswer = b->OnMouseOver(true);
                    break;
                case POINTER_LEAVES:
                    bAnswer = b->OnMouseOver(false);
                    break;
                case DOWN_IN:
                    bAnswer = b->OnKey(&inside, 240, true);
                    break;
                case UP_IN:
                    bAnswer = b->OnKey(&inside, 240, false);
                    break;
                case UP_OUT:
                    bAnswer = b->OnKey(&out, 240, false);
                    break;
                case DISABLE:
                    b->SetEnabled(false);
                    break;
                }
            };
            // Replays the prior events, then clears the counts and the log, so only the measured
            // step is compared.
            for (Event e : row.prior)
                apply(e);
            counts = Counts();
            t.log.Clear();
            apply(row.event);
            const Outcome& k = iKind == 0 ? row.plain : iKind == 1 ? row.sticky : row.checkbox;
            EXPECT_EQ(k.uState, b->GetState());
            EXPECT_EQ(k.sounds, t.Sounds());
            // Comparing against `iKeys == 1` treats more than one key callback the same as none.
            EXPECT_EQ(k.bKey, counts.iKeys == 1);
            EXPECT_EQ(k.iChanges, counts.iChanges);
            if (row.event == DOWN_IN && &k == &ignored)
            {
                EXPECT_FALSE(bAnswer) << "a disabled button takes no key";
            }
        }
}

// A sticky button latches on its first press inside. Clearing the pressed bit drops the latch,
// while disabling keeps it.
TEST(UIButton, SetStateAndTheLatch)
{
    ButtonBench t;
    auto* b = t.Add<Nx::UIAnimatedButton>("b", 10, 10, 100, 30);
    b->SetSticky(true);
    t.Frame();
    Counts counts;
    b->mOnStateChange.bind(&counts, &Counts::Change);
    // A fresh button is already enabled, so setting that bit returns false and fires no change.
    EXPECT_FALSE(b->SetState(UIButton::STATE_ENABLED, true)) << "nothing changes";
    EXPECT_EQ(0, counts.iChanges);
    Vector2i inside(20, 20);
    b->OnKey(&inside, 240, true);
    EXPECT_TRUE(b->mLatched);
    EXPECT_TRUE(b->SetState(UIButton::STATE_PRESSED, false));
    EXPECT_FALSE(b->mLatched) << "clearing the pressed bit drops the latch";

    b->OnKey(&inside, 240, true);
    b->OnKey(&inside, 240, false);
    ASSERT_TRUE(b->mLatched);
    b->SetEnabled(false);
    EXPECT_TRUE(b->mLatched) << "disabling keeps the latch";
    EXPECT_EQ(0u, b->GetState());
    Vector2i move(1, 0);
    t.log.Clear();
    // While disabled the button still answers pointer entry and movement with true, but it takes
    // no key, gains no highlight and plays nothing.
    EXPECT_TRUE(b->OnMouseOver(true));
    EXPECT_TRUE(b->OnMouseMove(&inside, &move));
    EXPECT_FALSE(b->OnKey(&inside, 30, true));
    EXPECT_EQ(0u, b->GetState()) << "no highlight";
    EXPECT_TRUE(t.Sounds().empty());
    b->SetEnabled(true);
    // The latch kept through disabling swallows this press, and the earlier entry gave no
    // highlight, so only the enabled state remains.
    b->OnKey(&inside, 240, true);
    EXPECT_EQ(UIButton::STATE_ENABLED, b->GetState()) << "the first press after re-enabling is swallowed";
}

// The state names "Pressed" and "pressed" both give 5, so they match without regard to case. An
// unknown name leaves the default of 1, and the "Disabled" key disables even with the value false.
TEST(UIButton, Documents)
{
    ButtonBench t;
    ASSERT_TRUE(t.LoadText("Root\n{\nLayout\n{\nFrame = \"f\"\n{\n"
                           "Button = \"plain\"\n{\nState = \"Pressed\"\nText = \"OK\"\nFont = \"Fixed 12\"\n"
                           "Alignment = \"Right\"\nSkin = \"skin\"\nAnimation Time = 0.25\n}\n"
                           "Button = \"sticky\"\n{\nSticky = true\nState = \"pressed\"\n}\n"
                           "Button = \"odd\"\n{\nState = \"Sideways\"\n}\n"
                           "Button = \"off\"\n{\nDisabled = false\n}\n"
                           "Checkbox = \"box\"\n{\nState = \"Checked\"\nAnimation Time = 0.4\n}\n"
                           "Checkbox = \"offbox\"\n{\nState = \"Disabled\"\n}\n"
                           "}\n}\n}\n"));
    auto* f = t.ui->FindArea("f", false);
    auto* plain = f->GetTypedChild<UIButton>("plain");
    auto* sticky = f->GetTypedChild<UIButton>("sticky");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(5u, plain->GetState());
    EXPECT_STREQ("OK", plain->GetLabel().GetText().c_str()) << "label keys reach the caption";
    EXPECT_EQ(Nx::UILabel::ALIGN_RIGHT, plain->GetLabel().mAlignment);
    EXPECT_NE(nullptr, plain->GetLabel().GetFont());
    EXPECT_EQ(5u, sticky->GetState());
    EXPECT_EQ(1u, f->GetTypedChild<UIButton>("odd")->GetState()) << "an unknown state changes nothing";
    EXPECT_EQ(0u, f->GetTypedChild<UIButton>("off")->GetState())
        << "\"Disabled\" disables whatever its value";
    auto* box = f->FindChild("box", false);
    ASSERT_TRUE(box->IsOfClass(Nx::UICheckbox::TypeName()));
    EXPECT_TRUE(box->IsOfClass(UIButton::TypeName()));
    EXPECT_EQ(5u, static_cast<UIButton*>(box)->GetState());
    EXPECT_EQ(0u, f->GetTypedChild<UIButton>("offbox")->GetState());
    EXPECT_EQ(0u, plain->GetChildCount()) << "picture and caption are members, not children";

    // Saves one area under a node named "Root" and writes it as text, so the checks can search and
    // compare plain strings.
    auto saved = [](Nx::UIArea* a)
    {
        Nx::TreeNode n;
        n.Name() = "Root";
        a->Save(n);
        Nx::String s;
        n.WriteText(s, 0);
        return std::string(s.c_str());
    };
    // Although "plain" was loaded pressed, it is written out as "Enabled".
    EXPECT_NE(std::string::npos, saved(plain).find("State = \"Enabled\""))
        << "a plain button is saved enabled";
    EXPECT_NE(std::string::npos, saved(sticky).find("State = \"Pressed\""));
    EXPECT_NE(std::string::npos, saved(box).find("State = \"Checked\""));
    EXPECT_NE(std::string::npos, saved(plain).find("Animation Time = 0.25"));
    EXPECT_NE(std::string::npos, saved(box).find("Animation Time = 0.4"));

    // Saved and read again, an enabled button or check box is the same.
    Nx::TreeNode doc;
    // The whole UI is written into one document and loaded into a second bench. The sticky button,
    // the check box and the button with the unknown state must each save to the same text again.
    doc.Name() = "Root";
    t.ui->Save(doc);
    ButtonBench other;
    ASSERT_TRUE(other.ui->Load(doc));
    auto* f2 = other.ui->FindArea("f", false);
    EXPECT_EQ(saved(sticky), saved(f2->FindChild("sticky", false)));
    EXPECT_EQ(saved(box), saved(f2->FindChild("box", false)));
    EXPECT_EQ(saved(f->FindChild("odd", false)), saved(f2->FindChild("odd", false)));
}

// Three kinds of button are brought to the pressed bit alone and then written out and read back.
TEST(UIButton, TheWriterKeepsOneStateSoDisabledReadsBackAsItsOtherBit)
{
    // Disabled with the pressed (checked) bit: the writer keeps the pressed
    // text where there is one, which reads back enabled; a plain button
    // keeps "Disabled" and loses the bit.
    struct Row
    {
        const char* pcWhat;
        bool bCheckbox, bSticky;
        const char* pcSaved;
        uint32_t uReadBack;
    } aRows[] = {
        {"check box", true, false, "Checked", 5},
        {"sticky button", false, true, "Pressed", 5},
        {"plain button", false, false, "Disabled", 0},
    };
    for (const Row& row : aRows)
    {
        SCOPED_TRACE(row.pcWhat);
        auto make = [&row](ButtonBench& t)
        {
            UIButton* b = row.bCheckbox
                              ? static_cast<UIButton*>(t.Add<Nx::UIAnimatedCheckbox>("b", 10, 10, 100, 30))
                              : t.Add<Nx::UIAnimatedButton>("b", 10, 10, 100, 30);
            if (!row.bCheckbox)
                b->SetSticky(row.bSticky);
            return b;
        };
        ButtonBench t;
        UIButton* b = make(t);
        // Setting pressed and then clearing enabled leaves only the pressed bit, which the next
        // assertion confirms.
        ASSERT_TRUE(b->SetState(UIButton::STATE_PRESSED, true));
        ASSERT_TRUE(b->SetState(UIButton::STATE_ENABLED, false));
        ASSERT_EQ(UIButton::STATE_PRESSED, b->GetState());
        Nx::TreeNode doc;
        ASSERT_TRUE(b->Save(doc));
        // Saving the button adds exactly one child node to the document. Its "State" entries are
        // gathered without regard to case, so the expected one-element list shows that only one
        // state is written.
        ASSERT_EQ(1u, doc.Count());
        const Nx::TreeNode& saved = *doc.ElementAt(0);
        std::vector<std::string> states;
        for (uint32_t i = 0; i < saved.Count(); ++i)
            if (saved.ElementAt(i)->Name().IsEqualNoCase("State"))
            {
                Nx::String sValue;
                saved.ElementAt(i)->Value().ToString(sValue);
                states.push_back(sValue.c_str());
            }
        EXPECT_EQ(std::vector<std::string>{row.pcSaved}, states);

        ButtonBench other;
        UIButton* back = make(other);
        // The saved node is read into a fresh button of the same kind. Reading "Checked" or
        // "Pressed" gives 5, so the disabled bit is gone.
        ASSERT_TRUE(back->Load(saved));
        EXPECT_EQ(row.uReadBack, back->GetState());
    }
}

// A highlighted, pressed plain button draws three quads of four vertices in a fixed order: the
// enabled face, then the highlighted face, then the pressed face. The two-letter caption adds 8
// vertices on the font page, one layer up.
TEST(UIButton, PlainButtonDrawsItsFacesInOrderAndItsCaptionAbove)
{
    ButtonBench t;
    auto* b = t.Add<UIButton>("b", 10, 10, 100, 30);
    b->SetSkin(t.skin);
    b->GetLabel().SetFont(&t.font);
    b->SetText("Go");
    b->SetState(UIButton::STATE_HIGHLIGHTED | UIButton::STATE_PRESSED, true);
    t.Frame();
    auto v = t.Vertices(t.skin->mTexture);
    ASSERT_EQ(12u, v.size());
    EXPECT_EQ("Button: Enabled", t.FaceAt(v[0]));
    EXPECT_EQ("Button: Highlighted", t.FaceAt(v[4]));
    EXPECT_EQ("Button: Pressed", t.FaceAt(v[8]));
    EXPECT_EQ(8u, t.Vertices(t.page, 1).size()) << "the caption one layer up";
    EXPECT_TRUE(t.Vertices(t.page, 0).empty());
    // Once disabled, the button draws only the disabled face, as one quad.
    b->SetEnabled(false);
    t.Frame();
    v = t.Vertices(t.skin->mTexture);
    ASSERT_EQ(4u, v.size());
    EXPECT_EQ("Button: Disabled", t.FaceAt(v[0]));
}

// A border of 4 on the enabled face pulls the caption in from 10..110 to 14..106. The check box's
// label spans its full width, is aligned left, and the check box is sticky.
TEST(UIButton, CaptionInsideTheBorderCheckboxLabelOverTheBox)
{
    ButtonBench t;
    t.skin->GetFace("Button: Enabled", true)->mBorder = 4;
    auto* b = t.Add<Nx::UIAnimatedButton>("b", 10, 10, 100, 30);
    auto* c = t.Add<Nx::UIAnimatedCheckbox>("c", 10, 50, 100, 30);
    b->SetSkin(t.skin);
    c->SetSkin(t.skin);
    t.Frame();
    b->SetText("x"); // the picture's face is chosen by the first draw
    // Marking the region changed makes the next frame lay the label out again inside the face's
    // border.
    b->mRegion.mChanged = true;
    t.Frame();
    EXPECT_FLOAT_EQ(14, b->GetLabel().mRegion.GetLeft());
    EXPECT_FLOAT_EQ(106, b->GetLabel().mRegion.GetRight());
    EXPECT_FLOAT_EQ(10, c->GetLabel().mRegion.GetLeft());
    EXPECT_FLOAT_EQ(110, c->GetLabel().mRegion.GetRight());
    EXPECT_EQ(Nx::UILabel::ALIGN_LEFT, c->GetLabel().mAlignment);
    EXPECT_TRUE(c->IsSticky());
}

// At 0.075 s the highlighted face, the second quad, is drawn at about half alpha (128 of 255).
// After a further 0.1 s it is fully opaque and OnLayout returns false.
TEST(UIButton, HighlightFadesIn)
{
    ButtonBench t;
    auto* b = t.Add<Nx::UIAnimatedButton>("b", 10, 10, 100, 30);
    b->SetSkin(t.skin);
    t.Frame();
    b->OnMouseOver(true);
    t.Advance(0.075);
    t.Frame();
    auto v = t.Vertices(t.skin->mTexture);
    ASSERT_EQ(8u, v.size());
    EXPECT_EQ("Button: Highlighted", t.FaceAt(v[4]));
    EXPECT_NEAR(128, v[4].colour.a, 1);
    // OnLayout returns true while a fade is still running.
    EXPECT_TRUE(b->OnLayout(false)) << "the fade still runs";
    t.Advance(0.1);
    t.Frame();
    t.Frame();
    EXPECT_EQ(255, t.Vertices(t.skin->mTexture)[4].colour.a);
    EXPECT_FALSE(b->OnLayout(false)) << "both fades ended";

    // With no animation time, pressing shows the pressed face at full alpha at once, and releasing
    // removes its quad at once.
    b->mFades.mAnimationTime = 0;
    Vector2i inside(20, 20);
    b->OnKey(&inside, 240, true);
    t.Frame();
    v = t.Vertices(t.skin->mTexture);
    ASSERT_EQ(12u, v.size());
    EXPECT_EQ(255, v[8].colour.a) << "without a fade the pressed face shows at once";
    b->OnKey(&inside, 240, false);
    t.Frame();
    v = t.Vertices(t.skin->mTexture);
    ASSERT_EQ(8u, v.size()) << "and goes at once: the highlight stays, the pressed face is not drawn";
    EXPECT_EQ("Button: Highlighted", t.FaceAt(v[4]));
    EXPECT_EQ(255, v[4].colour.a);
}

// A vertical slider 20 x 200 with its top at 100 and a knob of 0.1.
struct SliderBench : ButtonBench
{
    template <typename T = Nx::UISlider> T* Slider(float x = 10, float y = 100, float w = 20, float h = 200)
    {
        T* s = Add<T>("s", x, y, w, h);
        Frame();
        s->SetSkin(skin);
        s->SetKnob(0.1f);
        return s;
    }
};

// The knob centre sits 200 · value above the bottom at 300 and is kept inside the track. A value
// of 0.5 puts the centre at 200, so the knob spans 190..210. A value of 1 would centre it at 100,
// so it is moved down to 100..120. Values outside 0..1 are stored clamped.
TEST(UISlider, KnobValueAndClicks)
{
    SliderBench t;
    auto* s = t.Slider();
    EXPECT_TRUE(s->SetValue(1)) << "a fresh slider changes for 1";
    struct
    {
        float fValue, fStored, fStart, fEnd;
    } aKnobs[] = {
        {0.5f, 0.5f, 190, 210}, {1, 1, 100, 120}, {0, 0, 280, 300}, {1.5f, 1, 100, 120}, {-2, 0, 280, 300}};
    for (const auto& k : aKnobs)
    {
        s->SetValue(k.fValue);
        EXPECT_FLOAT_EQ(k.fStart, s->mKnobStart) << k.fValue;
        EXPECT_FLOAT_EQ(k.fEnd, s->mKnobEnd) << k.fValue;
        EXPECT_EQ(k.fStored, s->GetValue()) << k.fValue;
    }
    // A click at 200 lands on the knob and changes nothing. A click at 150 gives (300 - 150) / 200
    // = 0.75, and clicks near the ends, at 105, 109 or 295, give exactly 1 or 0.
    struct
    {
        float fBefore;
        int16_t y;
        float fAfter;
    } aClicks[] = {{0.5f, 200, 0.5f}, {0.5f, 150, 0.75f}, {0.5f, 105, 1}, {0.5f, 295, 0}, {0.5f, 109, 1}};
    for (const auto& k : aClicks)
    {
        s->SetValue(k.fBefore);
        Vector2i p(20, k.y);
        s->OnKey(&p, 240, true);
        EXPECT_FLOAT_EQ(k.fAfter, s->GetValue()) << "click at " << k.y;
    }
}

// A press on the knob starts a drag without moving it. Ten moves of 30 pixels upward pass the top
// by far, yet the value stops at exactly 1. Ten moves of 40 pixels downward end at exactly 0.
TEST(UISlider, DragAgainstAnEndStopsThereExactly)
{
    SliderBench t;
    auto* s = t.Slider();
    s->SetValue(0.5f);
    t.Key(240, true, 20, 200); // on the knob: nothing changes
    EXPECT_FLOAT_EQ(0.5f, s->GetValue());
    Vector2i p(20, 200), m(0, -30);
    for (int i = 0; i < 10; ++i)
    {
        p.y = int16_t(p.y - 30);
        s->OnMouseMove(&p, &m);
    }
    EXPECT_EQ(1.0f, s->GetValue());
    EXPECT_FLOAT_EQ(100, s->mKnobStart);
    m.y = 40;
    for (int i = 0; i < 10; ++i)
    {
        p.y = int16_t(p.y + 40);
        s->OnMouseMove(&p, &m);
    }
    EXPECT_EQ(0.0f, s->GetValue());
    EXPECT_FLOAT_EQ(300, s->mKnobEnd);
}

// At 0.3 the full face fills 0.3 · 200 = 60 pixels up from the bottom (240..300), and its v
// coordinate is cut to the same fraction of the face. The second quad covers the rest of the
// track, 100..240.
TEST(UISlider, FullFaceCoversTheValueFromTheBottom)
{
    SliderBench t;
    auto* s = t.Slider();
    s->SetValue(0.3f);
    t.Frame();
    auto v = t.Vertices(t.skin->mTexture);
    ASSERT_EQ(12u, v.size());
    EXPECT_FLOAT_EQ(300 - 60, v[0].y) << "the full face over 60 pixels from the bottom";
    EXPECT_FLOAT_EQ(300, v[1].y);
    Nx::UIFace* full = t.skin->FindFace("Slider: Full");
    float uv[4];
    full->GetUV(Vector2i(128, 128), uv);
    EXPECT_FLOAT_EQ(uv[3] - (uv[3] - uv[2]) * 0.3f, v[0].v) << "its texture cut alike";
    EXPECT_FLOAT_EQ(100, v[4].y);
    EXPECT_FLOAT_EQ(240, v[5].y);

    // A slider with no skin adds no vertices, so the count stays at the first slider's 12.
    auto* bare = t.Add<Nx::UISlider>("bare", 100, 100, 20, 200);
    bare->SetValue(0.5f);
    t.Frame();
    EXPECT_EQ(12u, t.Vertices(t.skin->mTexture).size()) << "a slider without a skin draws nothing";
}

// Horizontally the knob centre sits 200 · 0.25 = 50 pixels from the left end at 100. That gives a
// centre of 150 and a knob of 140..160, and the fill runs from 100 to that centre. Clicks near the
// right and left ends give 1 and 0.
TEST(UISlider, HorizontalFillsFromTheLeftWithTheKnobAtItsEnd)
{
    SliderBench t;
    auto* s = t.Slider(100, 10, 200, 20);
    s->SetValue(0.25f);
    EXPECT_FLOAT_EQ(140, s->mKnobStart);
    EXPECT_FLOAT_EQ(160, s->mKnobEnd);
    t.Frame();
    auto v = t.Vertices(t.skin->mTexture);
    ASSERT_EQ(12u, v.size());
    EXPECT_FLOAT_EQ(100, v[0].x);
    EXPECT_FLOAT_EQ(150, v[2].x) << "the fill ends where the knob's centre is";
    Vector2i p(298, 20);
    s->OnKey(&p, 240, true);
    EXPECT_FLOAT_EQ(1, s->GetValue()) << "a click at the right end";
    p.x = 102;
    s->OnKey(&p, 240, true);
    EXPECT_FLOAT_EQ(0, s->GetValue());
}

// GetValue returns the target of 0.2 at once, while the change callback fires on each 0.1-second
// frame for the 0.5-second animation time. That makes five calls and none after.
TEST(UISlider, AnimatedValueFiresEveryPassForItsTime)
{
    SliderBench t;
    auto* s = t.Slider<Nx::UIAnimatedSlider>();
    s->mAnimationTime = 0.5f;
    Counts counts;
    s->mOnValueChange.bind(&counts, &Counts::Change);
    s->SetValue(0.2f);
    EXPECT_FLOAT_EQ(0.2f, s->GetValue()) << "the target at once";
    int iPasses = 0;
    for (int i = 0; i < 8; ++i)
    {
        t.Advance(0.1);
        t.Frame();
        ++iPasses;
        if (i < 5)
        {
            EXPECT_EQ(iPasses, counts.iChanges);
        }
    }
    EXPECT_EQ(5, counts.iChanges) << "no more after half a second";
    EXPECT_FLOAT_EQ(0.2f, s->mValue);

    counts = Counts();
    // Loading a document that sets the slider's value to 0.7 fires the change callback once.
    ASSERT_TRUE(
        t.LoadText("Root\n{\nLayout\n{\nFrame = \"frame\"\n{\nSlider = \"s\"\n{\nValue = 0.7\n}\n}\n}\n}\n"));
    EXPECT_EQ(1, counts.iChanges) << "a document's value fires at load";
}
} // namespace
