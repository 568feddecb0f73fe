// The UI script package on a stage's full script state over the panel bench's
// UI system: layout records, the widgets' own functions, the UI system's
// finds, adds, listeners and progress window, and widgets a script keeps
// past their end.
#include "BareLua.h"
#include "PanelBench.h"

#include "lobbyui/CtUIProgress.h"
#include "lobbyui/UIBindings.h"
#include "script/CtScript.h"
#include "script/ScriptPointers.h"

#include "ui/NxUIQueue.h"

#include <gtest/gtest.h>

#include <tolua++.h>

#include <memory>
#include <string>

namespace
{
using Nx::Vector2i;

const std::string kUIRaised = "error: [string \"test\"]:1: ";

// Window Top holds label Note, button Go and area Inner, and Inner holds button Deep. Frame Plain
// is a sibling of Top and holds button Away. The find tests rely on Deep being a grandchild of Top
// and on Away lying outside it.
const char* const kUIBindingsLayout = "//NxA\nRoot\n{\n\tLayout\n\t{\n"
                                      "\t\tWindow = \"Top\"\n\t\t{\n"
                                      "\t\t\tLabel = \"Note\"\n\t\t\t{\n\t\t\t}\n"
                                      "\t\t\tButton = \"Go\"\n\t\t\t{\n\t\t\t}\n"
                                      "\t\t\tArea = \"Inner\"\n\t\t\t{\n"
                                      "\t\t\t\tButton = \"Deep\"\n\t\t\t\t{\n\t\t\t\t}\n"
                                      "\t\t\t}\n"
                                      "\t\t}\n"
                                      "\t\tFrame = \"Plain\"\n\t\t{\n"
                                      "\t\t\tButton = \"Away\"\n\t\t\t{\n\t\t\t}\n"
                                      "\t\t}\n\t}\n}\n";

// A font that keeps the size it was last asked to load.
class SizeKeepingFont : public PanelTest::FixedAdvanceFont
{
public:
    SizeKeepingFont() : FixedAdvanceFont("kept") {}
    // Records the path and size it is given and always reports success, so a test can see what the
    // binding passed down.
    bool Load(const Nx::String& sPath, uint32_t uSize) override
    {
        m_sPath = sPath.c_str();
        m_uSize = uSize;
        return true;
    }
    using FixedAdvanceFont::Load;
    std::string m_sPath;
    uint32_t m_uSize = 0;
};

// Each test gets a fresh script state with the panel bench's UI system published as the global
// uis. Further objects are published with Push under the tolua class name given.
class UIBindings : public PanelTest::PanelBench
{
protected:
    void SetUp() override
    {
        PanelBench::SetUp();
        m_pScript.reset(new Nx::CtScript);
        Push(m_pUI.get(), "CtUISystem", "uis");
    }
    void TearDown() override
    {
        // The listener test hands this script state to the UI system, so the UI system is detached
        // from it before the state is destroyed.
        m_pUI->SetScriptState(nullptr);
        m_pScript.reset();
        PanelBench::TearDown();
    }
    lua_State* L() const { return m_pScript->GetLuaState(); }
    void Push(void* p, const char* pcClass, const char* pcGlobal)
    {
        // Nothing here ties the object's lifetime to the script, so p must stay alive as long as
        // scripts use the global.
        tolua_pushusertype(L(), p, pcClass);
        lua_setglobal(L(), pcGlobal);
    }
    // Returns what the tests compare against: an empty string for a chunk that returns nothing,
    // the results joined by ", ", or error text that starts with "error: ".
    std::string Run(const std::string& sChunk) { return ClientTest::BareLua::RunIn(L(), sChunk); }
    // The layout above, laid out.
    Nx::UIWindow* LoadTop()
    {
        // The layout is written with the .cs suffix and loaded by the path without it.
        PutDocument("ui/bindings.cs", kUIBindingsLayout);
        EXPECT_EQ("true", Run("return uis:LoadLayout('ui/bindings')"));
        Nx::UIWindow* pTop = m_pUI->FindWindow(nullptr, "Top");
        EXPECT_NE(nullptr, pTop);
        if (pTop)
            pTop->mRegion.SetRect(100, 100, 200, 100, true);
        Advance(0);
        return pTop;
    }

    std::unique_ptr<Nx::CtScript> m_pScript;
};

TEST_F(UIBindings, RegionSettersAndReads)
{
    Nx::UIArea* pPad = m_pUI->AddArea(nullptr, "Pad");
    ASSERT_NE(nullptr, pPad);
    // Names match regardless of case: 'pad' finds the area added as "Pad".
    ASSERT_EQ("UIRegion", Run("pad = uis:FindArea(nil, 'pad') r = pad:GetRegion() return tolua.type(r)"));
    const Nx::UIRegion& r = pPad->mRegion;

    // Pixels by default, fractions with false.
    EXPECT_EQ("", Run("r:SetRect(10, 20, 30, 40)"));
    // The third and fourth numbers are width and height: bottom is top 20 plus height 40, which
    // gives 60.
    EXPECT_EQ(0, r.mLeft.mRelative);
    EXPECT_EQ(10, r.mLeft.mAbsolute);
    EXPECT_EQ(60, r.mBottom.mAbsolute);
    EXPECT_EQ("", Run("r:SetRect(0.25, 0.5, 0.5, 0.25, false)"));
    // With false the same rule holds for the fractions. Right is 0.25 + 0.5 and bottom is 0.5 +
    // 0.25, both 0.75, and the pixel parts are zero.
    EXPECT_EQ(0.75f, r.mRight.mRelative);
    EXPECT_EQ(0, r.mRight.mAbsolute);
    EXPECT_EQ(0.75f, r.mBottom.mRelative);

    // Laid out on the 800 x 600 screen; the area's numbers are left, top,
    // width and height, whatever numbers are passed.
    EXPECT_EQ("", Run("r:SetRect(100, 100, 50, 40)"));
    // Advance(0) computes the laid-out rectangle that GetRegion and the getters read.
    Advance(0);
    // The four arguments only stand in for the results. Whatever is passed, the laid-out left,
    // top, width and height come back.
    EXPECT_EQ("100, 100, 50, 40", Run("return pad:GetRegion(0, 0, 0, 0)"));
    EXPECT_EQ("100, 100, 50, 40", Run("return pad:GetRegion(7, 7, 7, 7)"));
    // Right is left plus width, 100 + 50 = 150, and bottom is top plus height, 100 + 40 = 140.
    EXPECT_EQ(
        "100, 150, 100, 140, 50, 40",
        Run("return r:GetLeft(), r:GetRight(), r:GetTop(), r:GetBottom(), r:GetWidth(), r:GetHeight()"));
    // Three arguments match no form of GetRegion, so the call raises.
    EXPECT_EQ(0u, Run("return pad:GetRegion(0, 0, 0)").find(kUIRaised + "error in function 'GetRegion'."));

    // Edges are inside.
    EXPECT_EQ("true, true, false, false",
              Run("return r:Contains(Vector2i(100, 100)), r:Contains(Vector2i(150, 140)), "
                  "r:Contains(Vector2i(151, 140)), r:Contains(Vector2i(100, 99))"));

    // The own alpha leaves the changed mark clear; an edge sets it.
    ASSERT_FALSE(r.mChanged);
    // Alpha is not an edge, so the changed mark stays clear.
    EXPECT_EQ("0.5", Run("r:SetAlpha(0.5) return r:GetRelativeAlpha()"));
    EXPECT_FALSE(r.mChanged);
    EXPECT_EQ("", Run("r:SetLeft(0, 90)"));
    EXPECT_TRUE(r.mChanged);

    // Adjust adds to the pixel parts.
    EXPECT_EQ("", Run("r:SetRect(10, 10, 10, 10) r:Adjust(1, 2, 3, 4)"));
    // SetRect makes right and bottom 20. Adjust then adds 1 and 2 to left and top and 3 and 4 to
    // right and bottom, giving 11, 12, 23 and 24.
    EXPECT_EQ(11, r.mLeft.mAbsolute);
    EXPECT_EQ(12, r.mTop.mAbsolute);
    EXPECT_EQ(23, r.mRight.mAbsolute);
    EXPECT_EQ(24, r.mBottom.mAbsolute);
}

TEST_F(UIBindings, AnchorsComeBackConstAndRefuseSet)
{
    Nx::UIArea* pPad = m_pUI->AddArea(nullptr, "Pad");
    ASSERT_NE(nullptr, pPad);
    Push(pPad, "UIArea", "pad");
    // A fresh area's right anchor has relative part 1 and pixel part 0. Both anchors come back
    // typed const.
    EXPECT_EQ("const UIAnchor, const UIAnchor, 1, 0",
              Run("a = pad:GetRegion():GetRelativeLeft() local b = pad:GetRegion():GetRelativeRight() "
                  "return tolua.type(a), tolua.type(b), b.mRelative, b.mAbsolute"));
    // Fields write through into the region.
    EXPECT_EQ("0.5, 7", Run("a.mRelative = 0.5 a.mAbsolute = 7 return a.mRelative, a.mAbsolute"));
    // The writes through the const anchor reached the area's own left edge, so the getter hands
    // out the region's anchor itself.
    EXPECT_EQ(0.5f, pPad->mRegion.mLeft.mRelative);
    EXPECT_EQ(7, pPad->mRegion.mLeft.mAbsolute);
    // A string in a number field raises, and nothing is stored.
    EXPECT_EQ(0u, Run("a.mRelative = 'x'").find("error: invalid type in variable assignment."));
    // Set wants a changeable anchor.
    EXPECT_EQ(0u, Run("a:Set(1, 2)").find(kUIRaised + "error in function 'Set'."));
    // The refused Set left the 0.5 written earlier untouched.
    EXPECT_EQ(0.5f, pPad->mRegion.mLeft.mRelative);
}

TEST_F(UIBindings, LabelColoursFromNumbersBytesAndTriples)
{
    Nx::UILabel* pLabel = m_pUI->AddLabel(nullptr, "Caption");
    ASSERT_NE(nullptr, pLabel);
    Push(pLabel, "UILabel", "label");
    // Each case is one SetColor call plus the red, green and blue the label should end with.
    struct Case
    {
        const char* pcSet;
        float r, g, b;
    } aCases[] = {
        {"label:SetColor(255)", 1, 0, 0},
        {"label:SetColor(65280)", 0, 1, 0},
        {"label:SetColor(16711680.9)", 0, 0, 1},
        {"label:SetColor(Color4ub(0, 255, 0, 9))", 0, 1, 0},
        {"label:SetColor(Color3f(0.25, 0.5, 0.75))", 0.25f, 0.5f, 0.75f},
    };
    // The colour is reset before each case, so a call that sets nothing would fail the check. In
    // these cases a plain number holds red in its lowest byte, green in the next and blue in the
    // one above: 255, 65280 (255 × 256) and 16711680 (255 × 65536). 16711680.9 still gives pure
    // blue, so the fraction is dropped. A Color4ub is scaled from bytes, and its fourth value does
    // not touch the three channels.
    for (const Case& c : aCases)
    {
        pLabel->mColor = Nx::Vector3f(0.1f, 0.1f, 0.1f);
        EXPECT_EQ("", Run(c.pcSet)) << c.pcSet;
        EXPECT_FLOAT_EQ(c.r, pLabel->mColor.x) << c.pcSet;
        EXPECT_FLOAT_EQ(c.g, pLabel->mColor.y) << c.pcSet;
        EXPECT_FLOAT_EQ(c.b, pLabel->mColor.z) << c.pcSet;
    }
    // A string, nil or a Vector2i matches no form of SetColor, so each raises.
    for (const char* pcBad :
         {"label:SetColor('red')", "label:SetColor(nil)", "label:SetColor(Vector2i(1, 2))"})
        EXPECT_EQ(0u, Run(pcBad).find(kUIRaised + "error in function 'SetColor'.")) << pcBad;
    // SetText(nil) leaves the text empty, and an alignment of 258 is stored as 2.
    EXPECT_EQ("", Run("label:SetText('hello') label:SetAlignment(258) label:SetText(nil)"));
    EXPECT_EQ("", std::string(pLabel->GetText().c_str()));
    EXPECT_EQ(2, pLabel->mAlignment);
}

TEST_F(UIBindings, FontsButtonsInputsAndTextAreas)
{
    // A local font, so it must outlive the script's use of the global font, which ends with this
    // test.
    SizeKeepingFont font;
    Push(&font, "IFont", "font");
    // The script asks for size 300, yet the font's Load receives 44. The path reaches Load
    // unchanged.
    EXPECT_EQ("true, kept", Run("return font:Load('fonts/a.ttf', 300), font:GetName()"));
    EXPECT_EQ(44u, font.m_uSize);
    EXPECT_EQ("fonts/a.ttf", font.m_sPath);

    // Enabling clears the highlight and the press.
    Nx::UIButton* pButton = m_pUI->AddButton(nullptr, "Press");
    ASSERT_NE(nullptr, pButton);
    Push(pButton, "UIButton", "button");
    // SetState(6, true) reads back as 7, enabling turns it into 1, and disabling turns it into 0.
    EXPECT_EQ("7, 1", Run("button:SetState(6, true) local s = button:GetState() button:SetEnabled(true) "
                          "return s, button:GetState()"));
    EXPECT_EQ("0", Run("button:SetEnabled(false) return button:GetState()"));
    // The text, colour and font all go to the button's inner label.
    EXPECT_EQ("", Run("button:SetText('go') button:SetColor(Color3f(0, 0, 1)) button:SetFont(font)"));
    EXPECT_EQ("go", std::string(pButton->mLabel.GetText().c_str()));
    EXPECT_EQ(&font, pButton->mLabel.GetFont());
    EXPECT_FLOAT_EQ(1, pButton->mLabel.mColor.z);

    // A smaller history limit empties it, a larger keeps it, 0 stores nothing.
    Nx::UIInput* pInput = m_pUI->AddInput(nullptr, "Line");
    ASSERT_NE(nullptr, pInput);
    Push(pInput, "UIInput", "input");
    // With limit 3, two entries are kept, and raising the limit to 5 keeps both. Lowering it to 2
    // empties the history even though two entries would fit. With limit 0 a new entry is not
    // stored.
    EXPECT_EQ("", Run("input:SetMaxHistorySize(3) input:AddToHistory('a') input:AddToHistory('b')"));
    EXPECT_EQ(2u, pInput->GetHistoryCount());
    EXPECT_EQ("", Run("input:SetMaxHistorySize(5)"));
    EXPECT_EQ(2u, pInput->GetHistoryCount());
    EXPECT_EQ("", Run("input:SetMaxHistorySize(2)"));
    EXPECT_EQ(0u, pInput->GetHistoryCount());
    EXPECT_EQ("", Run("input:AddToHistory('c') input:SetMaxHistorySize(0) input:AddToHistory('d')"));
    EXPECT_EQ(0u, pInput->GetHistoryCount());
    EXPECT_EQ("typed", Run("input:SetText('typed') return input:GetText()"));

    // The scroll is clamped; a smaller limit waits for the next paragraph.
    Nx::UITextArea* pArea = m_pUI->AddTextArea(nullptr, "Text");
    ASSERT_NE(nullptr, pArea);
    Push(pArea, "UITextArea", "area");
    // The area is laid out before any paragraphs are added to it.
    Advance(0);
    // The area takes the UI system's "plain" font, which the last check reads back.
    EXPECT_EQ("", Run("area:SetFont(uis:GetFont('plain')) for i = 1, 4 do "
                      "area:AddParagraph('line ' .. i, nil, Color3f(1, 1, 1), false) end"));
    EXPECT_EQ(4u, pArea->GetParagraphCount());
    // Lines are made as a frame draws the area; a scroll needs them.
    Nx::UIQueue kQueue;
    // Drawing into a throwaway queue builds the lines, one per short paragraph here.
    pArea->DrawSelf(&kQueue);
    ASSERT_EQ(4u, pArea->GetLineCount());
    // With four lines, a scroll of 2 is clamped to 1 and a scroll of -1 is clamped to 0.
    EXPECT_EQ("1, 0", Run("area:SetScroll(2) local a = area:GetScroll() area:SetScroll(-1) "
                          "return a, area:GetScroll()"));
    // Lowering the limit to 2 trims nothing yet. Adding one more paragraph then leaves 3.
    EXPECT_EQ("2", Run("area:SetMaxParagraphs(2) return area:GetMaxParagraphs()"));
    EXPECT_EQ(4u, pArea->GetParagraphCount());
    EXPECT_EQ("", Run("area:AddParagraph('last', font, Color3f(1, 0, 0), true)"));
    EXPECT_EQ(3u, pArea->GetParagraphCount());
    // The font given with a paragraph does not replace the area's own font.
    EXPECT_EQ("plain", Run("return area:GetFont():GetName()"));
}

TEST_F(UIBindings, AreaOrderHitsAndClips)
{
    Nx::UIWindow* pTop = LoadTop();
    ASSERT_NE(nullptr, pTop);
    Push(pTop, "UIWindow", "top");
    Nx::UIArea* pFirst = pTop->GetChildAt(0);
    ASSERT_NE(nullptr, pFirst);

    // With "Receives Bound" off nothing moves, not even the window itself.
    Nx::UIArea* pOtherTop = m_pUI->GetAreaAt(m_pUI->GetAreaCount() - 1);
    // The label is found under top, so BringToFront gets one of the window's own children.
    EXPECT_EQ("", Run("top:SetReceivesBound(false) top:BringToFront(uis:FindLabel(top, 'Note'))"));
    EXPECT_EQ(pFirst, pTop->GetChildAt(0));
    EXPECT_EQ(pOtherTop, m_pUI->GetAreaAt(m_pUI->GetAreaCount() - 1));
    EXPECT_EQ("", Run("top:SetReceivesBound(true) top:BringToFront(uis:FindLabel(top, 'Note'))"));
    // Once allowed, the label leaves index 0 and the window becomes the system's last area.
    EXPECT_NE(pFirst, pTop->GetChildAt(0));
    EXPECT_EQ(pTop, m_pUI->GetAreaAt(m_pUI->GetAreaCount() - 1));

    // A window counts as its own child. Nil is neither a parent nor an intersection.
    EXPECT_EQ("false, true, false",
              Run("return top:HasInterection(nil), top:IsChildOf(top), top:IsChildOf(nil)"));
    // The deepest area that takes events: the label brought to the front.
    EXPECT_EQ("UILabel, nil", Run("return tolua.type(top:_FindChild(Vector2i(101, 101))), "
                                  "top:_FindChild(Vector2i(5, 5))"));
    // Layers may be negative.
    EXPECT_EQ("-3", Run("top:SetLayer(-3) return top:GetLayer()"));
}

TEST_F(UIBindings, MovieClipRunsAndRefusesScriptStrings)
{
    Nx::UIMovieClip* pClip = m_pUI->AddMovieClip(nullptr, "Spin");
    ASSERT_NE(nullptr, pClip);
    Push(pClip, "UIMovieClip", "clip");
    EXPECT_EQ("", Run("clip:SetDimension(Vector2i(2, 3)) clip:SetFrame(6) clip:SetInterval(0.5) "
                      "clip:SetReverse(true) clip:SetLooping(true) clip:SetSource('spin.png')"));
    // d:Get(0, 0) returns x and y, and the dimension comes back as a const Vector2i.
    EXPECT_EQ(
        "2, 3, 6, 0.5, true, true, spin.png, const Vector2i",
        Run("local d = clip:GetDimension() local x, y = d:Get(0, 0) return x, y, clip:GetFrame(), "
            "clip:GetInterval(), clip:GetLooping(), clip:GetReverse(), clip:GetSource(), tolua.type(d)"));

    // In reverse the first frame is the last.
    EXPECT_EQ("1", Run("clip:Start() return clip:GetState()"));
    // Started in reverse after SetFrame(6), the clip shows frame 5 and its state reads 1.
    EXPECT_EQ(5u, pClip->mShownFrame);
    EXPECT_EQ("", Run("clip:SetReverse(false) clip:Start(2)"));
    // Running forward, Start(2) shows frame 1.
    EXPECT_EQ(1u, pClip->mShownFrame);
    // Each step is a call plus the state it should leave, starting from the playing state 1.
    // Restart does nothing, Pause gives 2, and a second Pause keeps 2. Stop while paused keeps 2,
    // Restart from the pause gives 1, and Stop gives 3. Once in 3, neither Pause nor Restart
    // changes it.
    struct Step
    {
        const char* pcCall;
        const char* pcState;
    } aSteps[] = {
        {"clip:Restart()", "1"},                                              // only while paused
        {"clip:Pause()", "2"},   {"clip:Pause()", "2"}, {"clip:Stop()", "2"}, // only while playing
        {"clip:Restart()", "1"}, {"clip:Stop()", "3"},  {"clip:Pause()", "3"}, {"clip:Restart()", "3"},
    };
    for (const Step& s : aSteps)
        EXPECT_EQ(s.pcState, Run(std::string(s.pcCall) + " return clip:GetState()")) << s.pcCall;

    // No script function makes an engine string.
    EXPECT_EQ(
        0u, Run("clip:Set('spin.png', Vector2i(1, 1), 1, 0.1)").find(kUIRaised + "error in function 'Set'."));
    // Neither a string nor nil is taken as the source, so Set raises either way.
    EXPECT_EQ(0u, Run("clip:Set(nil, Vector2i(1, 1), 1, 0.1)").find(kUIRaised + "error in function 'Set'."));
}

TEST_F(UIBindings, FindsTakeTheirKindAndKeepAHeldWindow)
{
    Nx::UIWindow* pTop = LoadTop();
    ASSERT_NE(nullptr, pTop);
    // Found as a frame, a window is a frame.
    EXPECT_EQ("UIFrame, nil",
              Run("local f = uis:FindFrame(nil, 'top') return tolua.type(f), f.SetResizeable"));
    // Held as a window first, it stays one.
    EXPECT_EQ("UIWindow, true, UIWindow",
              Run("w = uis:AddWindow(nil, 'Top') local f = uis:FindFrame(nil, 'TOP') "
                  "f:SetResizeable(false) return tolua.type(w), rawequal(w, f), tolua.type(f)"));
    // rawequal showed the find returns the userdata AddWindow made, still typed UIWindow. So
    // SetResizeable through f reached Top, and AddWindow with an existing name returned that
    // window.
    EXPECT_FALSE(pTop->mResizeable);
    // Plain is a frame but not a window, so FindWindow gives nil.
    EXPECT_EQ("UIFrame, nil",
              Run("return tolua.type(uis:FindFrame(nil, 'Plain')), uis:FindWindow(nil, 'Plain')"));

    // A parent bounds the search; nil searches everything.
    EXPECT_EQ("nil, UIButton, UIButton, Deep",
              Run("local b = uis:FindButton(w, 'Deep') return uis:FindButton(w, 'Away'), "
                  "tolua.type(uis:FindButton(nil, 'Away')), tolua.type(b), "
                  "uis:FindArea(w, 'Inner') and 'Deep'"));
    // A search from nil reaches the same Deep as a search from Inner. A nil-parent area find
    // returns Inner typed UIArea.
    EXPECT_EQ("true, UIArea", Run("return uis:FindButton(nil, 'Deep') == uis:FindButton(uis:FindArea(w, "
                                  "'Inner'), 'Deep'), tolua.type(uis:FindArea(nil, 'Inner'))"));
    // A find checks the kind: Go is a button, not a label, and Note is a label, not a slider. A
    // nil name finds nothing.
    EXPECT_EQ("nil, nil, nil", Run("return uis:FindLabel(w, 'Go'), uis:FindSlider(nil, 'Note'), "
                                   "uis:FindArea(nil, nil)"));

    // An add takes the direct child of its kind, makes one when missing,
    // and refuses a name of another kind.
    const uint32_t uChildren = pTop->GetChildCount();
    // 'go' and 'Go' give the same button, and it is the one a find returns.
    EXPECT_EQ("true, true", Run("local a = uis:AddButton(w, 'Go') return a == uis:AddButton(w, 'go'), "
                                "a == uis:FindButton(w, 'Go')"));
    // Note is a label, so the add returns nil instead of making a button, and the child count
    // stays the same.
    EXPECT_EQ("nil", Run("return uis:AddButton(w, 'Note')"));
    EXPECT_EQ(uChildren, pTop->GetChildCount());
    EXPECT_EQ("UIButton, true", Run("local b = uis:AddButton(w, 'Fresh') "
                                    "return tolua.type(b), b:GetParent() == w"));
    EXPECT_EQ(uChildren + 1, pTop->GetChildCount());
    // Neither a nil path nor a missing file loads.
    EXPECT_EQ("false, false", Run("return uis:LoadLayout(nil), uis:LoadLayout('ui/missing')"));
    // Copying into nil fails. Copying Inner into a new area succeeds and gives that area Deep,
    // which the next line checks.
    EXPECT_EQ("false, true",
              Run("return uis:CopyUILayout(nil, w), uis:CopyUILayout(uis:AddArea(nil, 'Copy'), "
                  "uis:FindArea(w, 'Inner'))"));
    EXPECT_NE(nullptr, m_pUI->FindButton(m_pUI->FindArea(nullptr, "Copy"), "Deep"));
}

TEST_F(UIBindings, ListenersGetCastableWidgets)
{
    Nx::UIWindow* pTop = LoadTop();
    ASSERT_NE(nullptr, pTop);
    Nx::UIButton* pGo = m_pUI->FindButton(pTop, "Go");
    ASSERT_NE(nullptr, pGo);
    Push(pTop, "UIWindow", "top");
    // ui.KeyListener is what the 'key' action calls. It casts the widget to a button, records
    // whether a window cast fails and whether it got the same userdata a find returns, then
    // returns true.
    EXPECT_EQ("", Run("ui = {} function ui.KeyListener(w, x, y, key, down) "
                      "local b = tolua.cast(w, 'UIButton') b:SetSticky(true) "
                      "cast = tostring(pcall(tolua.cast, w, 'UIWindow')) "
                      "found = rawequal(b, uis:FindButton(nil, 'Go')) return true end"));
    // The UI system gets this script state before any listener is bound.
    m_pUI->SetScriptState(m_pScript.get());

    // A name of another case binds nothing and says so.
    m_kReports.Clear();
    // Action names are matched by case, unlike widget names. 'Key' is reported and binds nothing.
    EXPECT_EQ("", Run("uis:ActionListener(uis:FindButton(top, 'Go'), 'Key')"));
    EXPECT_FALSE(pGo->mOnKey);
    ASSERT_EQ(1u, m_kReports.Count());
    EXPECT_EQ("CtUISystem::ActionListener", m_kReports.All()[0].sTitle);
    EXPECT_EQ("Unknown action: Key", m_kReports.All()[0].sText);
    // Nil for either binds nothing, silently.
    EXPECT_EQ("", Run("uis:ActionListener(nil, 'key') uis:ActionListener(top, nil)"));
    EXPECT_EQ(1u, m_kReports.Count());
    EXPECT_FALSE(pTop->mOnKey);

    // Lower case binds the button's key handler.
    EXPECT_EQ("", Run("uis:ActionListener(uis:FindButton(top, 'Go'), 'key')"));
    ASSERT_TRUE(pGo->mOnKey);
    // A key press at the button's centre runs the listener, and the press is reported as handled.
    EXPECT_TRUE(Key(pGo, 240, true, Centre(pGo)));
    EXPECT_TRUE(pGo->IsSticky());
    // cast is "false" because the window cast failed under pcall. found is true because the
    // listener got the same userdata FindButton returns.
    EXPECT_EQ("false, true", Run("return cast, found"));
}

TEST_F(UIBindings, MousePositionFollowsTheMouse)
{
    // The vector from GetMousePos is kept in the global m and read again after the move.
    EXPECT_EQ("0, 0", Run("m = uis:GetMousePos() return m:Get(0, 0)"));
    Vector2i at(320, 200), move(4, 4);
    m_pUI->OnMouseMove(&at, &move);
    // Read after the move, the same m shows the new position, so it follows the mouse and does not
    // hold a copy.
    EXPECT_EQ("320, 200", Run("return m:Get(0, 0)"));
}

TEST_F(UIBindings, ProgressWindowHoldsInputUnlessPassedThrough)
{
    CopyLobbyUI();
    // This bench has no room or chat UI, so both getters return nil.
    EXPECT_EQ("nil, nil", Run("return uis:GetUIRoom(), uis:GetUIChat()"));
    EXPECT_EQ("true", Run("return uis:OpenProgress(2060)"));
    Nx::CtUIProgress* pProgress = m_pUI->GetProgress();
    ASSERT_NE(nullptr, pProgress->GetFrame());
    EXPECT_EQ("ui/progress", pProgress->GetLayoutPath());
    // The caption is "T" followed by the number given.
    EXPECT_EQ("T2060", std::string(pProgress->GetCaption()->GetText().c_str()));
    // Half a second lets the window fade fully in.
    Advance(0.5);
    Nx::UIFrame* pFrame = pProgress->GetFrame();
    EXPECT_FLOAT_EQ(1, pFrame->GetAlpha());
    Vector2i at = Centre(pFrame);
    // Opened plainly, the window takes a key press at its centre.
    EXPECT_TRUE(Key(pFrame, 240, true, at));
    // Opened again with true as the third argument, the same window lets the press through.
    EXPECT_EQ("true", Run("return uis:OpenProgress(2061, nil, true)"));
    EXPECT_FALSE(Key(pFrame, 240, true, at));

    EXPECT_EQ("", Run("uis:CloseProgress()"));
    Advance(0.5);
    // Closing fades the frame out over the next half second.
    EXPECT_FLOAT_EQ(0, pFrame->GetAlpha());
    // A missing layout makes OpenProgress return false.
    EXPECT_EQ("false", Run("return uis:OpenProgress(2060, 'ui/none')"));
}

TEST_F(UIBindings, WidgetsGoneRaiseInsteadOfTouchingFreedMemory)
{
    Nx::UIWindow* pTop = LoadTop();
    ASSERT_NE(nullptr, pTop);
    ASSERT_EQ("", Run("top = uis:FindWindow(nil, 'Top') go = uis:FindButton(top, 'Go') "
                      "inner = uis:FindArea(top, 'Inner')"));
    // While the window exists, the live table knows it under the UI area class.
    EXPECT_TRUE(Nx::ScriptPointers::IsLive(pTop, Nx::SCRIPT_CLASS_UI_AREA));
    Nx::UIButton* pGo = m_pUI->FindButton(pTop, "Go");
    // As a listener gets it: a light userdata takes the classes of its kind.
    lua_pushlightuserdata(L(), pGo);
    // handed is the button's bare address, the form in which a listener receives a widget.
    lua_setglobal(L(), "handed");
    // The cast looks the address up and gives back the same userdata go holds. A window or
    // Vector3f cast fails, and the parentheses keep only pcall's status.
    EXPECT_EQ(
        "true, false, false",
        Run("return rawequal(tolua.cast(handed, 'UIButton'), go), pcall(tolua.cast, handed, 'UIWindow'), "
            "(pcall(tolua.cast, handed, 'Vector3f'))"));
    // Deletes Go and Inner with everything under them while the script still holds go and inner.
    EXPECT_EQ("", Run("top:DeleteAllChildren()"));
    // Once gone, under no class at all (the address is only looked up).
    EXPECT_EQ("false, false",
              Run("return pcall(tolua.cast, handed, 'UIButton'), (pcall(tolua.cast, handed, 'UIArea'))"));
    // The deleted button is no longer live, so the casts above fail.
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(pGo, Nx::SCRIPT_CLASS_UI_AREA));
    // Each call on a dead widget the script still holds raises invalid 'self' instead of running.
    EXPECT_EQ(kUIRaised + "invalid 'self' in function 'SetSticky'", Run("go:SetSticky(true)"));
    EXPECT_EQ(kUIRaised + "invalid 'self' in function 'GetParent'", Run("return inner:GetParent()"));
    EXPECT_EQ(kUIRaised + "invalid 'self' in function 'SetText'", Run("go:SetText('x')"));
    // The window itself lives on.
    EXPECT_EQ("0", Run("return top:GetLayer()"));
}
} // namespace
