// The lobby's UI system on the panel bench: typed adds, the script
// listeners of the table "ui", message boxes from the install's common
// widgets, the room's container and the progress panel, and the panel base.
#include "BareLua.h"
#include "PanelBench.h"

#include "base/MsgBoxBindings.h"
#include "lobbyui/CtUIPanel.h"
#include "lobbyui/CtUIProgress.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/UIKinds.h"
#include "script/CLuaState.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIMovieClip.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUISlider.h"
#include "ui/NxUISkin.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

// The Lua C API is declared with C linkage, so its header goes inside an extern "C" block for the
// lua_* calls below to link from C++.
extern "C"
{
#include <lua.h>
}

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Nx::CtUIMsgBox;
using Nx::CtUIRoom;
using Nx::UIArea;
using Nx::Vector2i;
using PanelTest::PanelBench;

// A layout with the window "Top" holding the label "Note", the button "Go" and the area "Inner".
// "Inner" holds the label "Deep" and the slider "Volume", so those two sit one level below Top and
// are not its direct children, which the typed-add and find checks depend on.
const char* const kKindsLayout = "//NxA\nRoot\n{\n\tLayout\n\t{\n"
                                 "\t\tWindow = \"Top\"\n\t\t{\n"
                                 "\t\t\tLabel = \"Note\"\n\t\t\t{\n\t\t\t}\n"
                                 "\t\t\tButton = \"Go\"\n\t\t\t{\n\t\t\t}\n"
                                 "\t\t\tArea = \"Inner\"\n\t\t\t{\n"
                                 "\t\t\t\tLabel = \"Deep\"\n\t\t\t\t{\n\t\t\t\t}\n"
                                 "\t\t\t\tSlider = \"Volume\"\n\t\t\t\t{\n\t\t\t\t}\n"
                                 "\t\t\t}\n"
                                 "\t\t}\n\t}\n}\n";

// What the script's listeners handed to "Record", one line a call; a light
// userdata shows as "area" when it is the test's area.
std::vector<std::string> s_lobbyHeard;
// The listener test sets this to its pad so the recorder can write "area" for that pointer and
// "other" for any other light userdata.
void* s_pLobbyArea = nullptr;

// Joins every argument on the Lua stack into one comma-separated line. Light userdata is checked
// first and booleans second, because lua_tostring gives null for both; numbers and strings go
// through lua_tostring, and anything else, such as nil, becomes "?". Example: a key release at
// (120, 130) on the pad with key 240 records "area,120,130,240,false". It returns 0, so the script
// gets no results back.
int RecordLobbyListener(lua_State* L)
{
    std::string sLine;
    // Lua stack indices start at 1, and lua_gettop is the argument count, so an argument-less call
    // records an empty line.
    for (int i = 1; i <= lua_gettop(L); ++i)
    {
        if (i > 1)
            sLine += ",";
        if (lua_islightuserdata(L, i))
            sLine += lua_touserdata(L, i) == s_pLobbyArea ? "area" : "other";
        else if (lua_isboolean(L, i))
            sLine += lua_toboolean(L, i) ? "true" : "false";
        else if (const char* pc = lua_tostring(L, i))
            sLine += pc;
        else
            sLine += "?";
    }
    // The vector is static, so it outlives each call and is read by the test after the script
    // returns.
    s_lobbyHeard.push_back(sLine);
    return 0;
}

// The panel bench with its own Lua state, where "Record" is registered as a global C function for
// the scripts the tests run.
class LobbyUI : public PanelBench
{
protected:
    void SetUp() override
    {
        PanelBench::SetUp();
        // The record is static and shared by every test in the file, so it is emptied before each
        // one.
        s_lobbyHeard.clear();
        m_lua.RegisterFunction("Record", &RecordLobbyListener);
    }
    // Compiles and runs one chunk. A load failure or a runtime failure fails the test; a fatal
    // gtest assertion inside this void helper ends only the helper, not the calling test.
    void Run(const std::string& sText)
    {
        std::unique_ptr<Nx::CLuaFunction> pChunk(m_lua.LoadBuffer("test", sText.c_str()));
        ASSERT_NE(nullptr, pChunk);
        pChunk->CallNoArgs();
        ASSERT_FALSE(pChunk->Failed());
    }
    // Reads a global as a number and pops the value that GetGlobal pushed, so the stack stays
    // balanced across calls. The script test expects a global that was never set to read as 0.
    double Global(const char* pcName)
    {
        Nx::CLuaValue kValue;
        m_lua.GetGlobal(pcName, kValue);
        m_lua.Pop(1);
        return kValue.GetNumber();
    }
    // Boxes are counted from 0 in the common widgets, the same numbering that ShowMsgBox and
    // ShowScriptMsgBox return.
    Nx::CtUIMsgBox* Box(int i) { return m_pUI->GetCommonWidgets().GetMsgBox(size_t(i)); }
    // Builds a modal request with a fixed title and content and returns the index of the box it
    // was shown in. Bit i of uButtons shows button i, and iKey carries the countdown, with -1
    // meaning none. When a vector is given, every answer is pushed as (box index, bit of the
    // button clicked), so Cancel, button 1, arrives as bit 2.
    int Show(uint32_t uButtons, int iCountdown = -1, int iIcon = 2,
             std::vector<std::pair<int, int>>* pAnswers = nullptr)
    {
        Nx::MsgBoxRequest kBox;
        kBox.sContent = "text";
        kBox.sTitle = "title";
        kBox.bModal = true;
        kBox.iKey = iCountdown;
        kBox.iButtons = int(uButtons);
        kBox.iIcon = iIcon;
        if (pAnswers)
            kBox.fnCallback = [pAnswers](int iBox, int iBit) { pAnswers->push_back({iBox, iBit}); };
        return m_pUI->ShowMsgBox(kBox);
    }
    // A left click (press and release) at the centre of a box's button.
    void Click(int iBox, int iButton)
    {
        // A box index or button that does not exist stops the helper here, before Centre would use
        // a null button.
        Nx::UIButton* pButton = Box(iBox)->GetButton(iButton);
        ASSERT_NE(nullptr, pButton);
        const Vector2i at = Centre(pButton);
        // Code 240 is the key the tests use for the left button; a box answers only on the release
        // that follows the press.
        EXPECT_TRUE(Key(pButton, 240, true, at));
        EXPECT_TRUE(Key(pButton, 240, false, at));
    }

    // One Lua state per fixture, so globals a test defines never reach another test.
    Nx::CLuaState m_lua;
};

TEST_F(LobbyUI, TypedAddsTakeADirectChildOfTheKindOrMakeOne)
{
    PutDocument("ui/kinds.cs", kKindsLayout);
    ASSERT_TRUE(m_pUI->LoadLayout("ui/kinds"));
    Nx::UIWindow* pTop = m_pUI->FindWindow(nullptr, "Top");
    ASSERT_NE(nullptr, pTop);
    // The count is taken before any add, so it can show that an add which found or refused a child
    // made no new widget.
    const uint32_t uChildren = pTop->GetChildCount();

    // A direct label is taken; a button of the name is no label.
    EXPECT_EQ(m_pUI->FindLabel(pTop, "Note"), m_pUI->AddLabel(pTop, "Note"));
    // "Go" is a direct child, but a button; the label add refuses it and returns null rather than
    // making a second widget of that name.
    EXPECT_EQ(nullptr, m_pUI->AddLabel(pTop, "Go"));
    EXPECT_EQ(uChildren, pTop->GetChildCount());
    // A name found only deeper gets a second widget under the parent.
    Nx::UILabel* pDeep = m_pUI->FindLabel(pTop, "Deep");
    // "Deep" exists only under "Inner", so the add finds no direct child and makes a new label
    // directly under Top, and the child count grows by one.
    Nx::UILabel* pSecond = m_pUI->AddLabel(pTop, "Deep");
    ASSERT_NE(nullptr, pSecond);
    EXPECT_NE(pDeep, pSecond);
    EXPECT_EQ(pTop, pSecond->GetParent());
    EXPECT_EQ(uChildren + 1, pTop->GetChildCount());

    // Erases the typed return values of the adds to UIArea*, so one table can drive each kind
    // through the same checks.
    typedef std::function<UIArea*(UIArea*, const char*)> Add;
    Nx::CtUISystem& ui = *m_pUI;
    struct Case
    {
        Nx::ClassID pcKind;
        Add add;
        // A direct child of another kind, which the add refuses (null: none).
        const char* pcForeign;
    } aCases[] = {
        {Nx::UIArea::TypeName(), [&](UIArea* p, const char* n) { return ui.AddArea(p, n); }, nullptr},
        {Nx::UIFrame::TypeName(), [&](UIArea* p, const char* n) { return ui.AddFrame(p, n); }, "Go"},
        {Nx::UIWindow::TypeName(), [&](UIArea* p, const char* n) { return ui.AddWindow(p, n); }, "Go"},
        {Nx::UIButton::TypeName(), [&](UIArea* p, const char* n) { return ui.AddButton(p, n); }, "Note"},
        {Nx::UILabel::TypeName(), [&](UIArea* p, const char* n) { return ui.AddLabel(p, n); }, "Go"},
        {Nx::UIInput::TypeName(), [&](UIArea* p, const char* n) { return ui.AddInput(p, n); }, "Note"},
        {Nx::UITextArea::TypeName(), [&](UIArea* p, const char* n) { return ui.AddTextArea(p, n); }, "Go"},
        {Nx::UISubPicture::TypeName(), [&](UIArea* p, const char* n) { return ui.AddSubPicture(p, n); },
         "Go"},
        {Nx::UICheckbox::TypeName(), [&](UIArea* p, const char* n) { return ui.AddCheckbox(p, n); }, "Go"},
        {Nx::UIPicture::TypeName(), [&](UIArea* p, const char* n) { return ui.AddPicture(p, n); }, "Go"},
        {Nx::UIMovieClip::TypeName(), [&](UIArea* p, const char* n) { return ui.AddMovieClip(p, n); }, "Go"},
    };
    for (const Case& c : aCases)
    {
        // The name is built from the type name, so each kind gets its own child; UITextArea gives
        // "New Text Area", which the finds at the end of the test look up.
        const std::string sName = std::string("New ") + c.pcKind;
        UIArea* pMade = c.add(pTop, sName.c_str());
        ASSERT_NE(nullptr, pMade) << c.pcKind;
        EXPECT_TRUE(pMade->IsOfClass(c.pcKind)) << c.pcKind;
        EXPECT_EQ(pTop, pMade->GetParent()) << c.pcKind;
        const uint32_t uCount = pTop->GetChildCount();
        // A second add with the same name returns the widget already there and makes nothing.
        EXPECT_EQ(pMade, c.add(pTop, sName.c_str())) << c.pcKind;
        if (c.pcForeign)
        {
            // The foreign name is a direct child of another kind, so the add must refuse it.
            // UIArea has none, since every widget is an area.
            EXPECT_EQ(nullptr, c.add(pTop, c.pcForeign)) << c.pcKind;
        }
        // Neither the repeated add nor the refused one changed the child count.
        EXPECT_EQ(uCount, pTop->GetChildCount()) << c.pcKind;
        // Without a parent: the top-level areas.
        UIArea* pTopLevel = c.add(nullptr, sName.c_str());
        ASSERT_NE(nullptr, pTopLevel) << c.pcKind;
        EXPECT_EQ(nullptr, pTopLevel->GetParent()) << c.pcKind;
        EXPECT_EQ(pTopLevel, c.add(nullptr, sName.c_str())) << c.pcKind;
    }
    // Top is a top-level window, so the window add finds it, while the label add refuses it as a
    // widget of another kind.
    EXPECT_EQ(pTop, m_pUI->AddWindow(nullptr, "Top"));
    EXPECT_EQ(nullptr, m_pUI->AddLabel(nullptr, "Top"));

    // The finds of the other kinds, and the slider, which has no add.
    Nx::UISlider* pVolume = m_pUI->FindSlider(nullptr, "Volume");
    ASSERT_NE(nullptr, pVolume);
    // The finds search below the direct children: "Volume" sits under "Inner" and is still found
    // from both the root and Top.
    EXPECT_EQ(pVolume, m_pUI->FindSlider(pTop, "Volume"));
    // A find of one kind skips a widget of another kind with the matching name; "Deep" is a label,
    // not a slider.
    EXPECT_EQ(nullptr, m_pUI->FindSlider(pTop, "Deep"));
    EXPECT_EQ(pTop, m_pUI->FindFrame(nullptr, "Top"));
    EXPECT_NE(nullptr, m_pUI->FindArea(pTop, "Inner"));
    EXPECT_EQ(nullptr, m_pUI->FindTextArea(pTop, "Note"));
    EXPECT_NE(nullptr, m_pUI->FindTextArea(pTop, "New Text Area"));
    EXPECT_NE(nullptr, m_pUI->FindSubPicture(pTop, "New SubPicture"));
    EXPECT_NE(nullptr, m_pUI->FindPicture(pTop, "New Picture"));
    EXPECT_NE(nullptr, m_pUI->FindMovieClip(pTop, "New Movie Clip"));
    EXPECT_EQ(nullptr, m_pUI->FindMovieClip(pTop, "New Picture"));
}

TEST_F(LobbyUI, ListenersReachTheScriptAndAnswerOnlyABooleanTrue)
{
    // The script defines only three of the eight listeners, and its char listener raises an error,
    // so both the unset case and the failing case can be checked.
    Run("ui = {}\n"
        "function ui.KeyListener(a, x, y, k, p) Record(a, x, y, k, p) return answer end\n"
        "function ui.MouseOverListener(a, over) Record(a, over) return answer end\n"
        "function ui.CharListener(a, c) error('broken') end\n");
    m_pUI->SetScriptState(&m_lua);
    // Only three listeners are defined, so the UI does not report all of them present.
    EXPECT_FALSE(m_pUI->HasAllListeners());

    UIArea* pPad = m_pUI->AddArea(nullptr, "Pad");
    ASSERT_NE(nullptr, pPad);
    s_pLobbyArea = pPad;
    pPad->mRegion.SetRect(100, 100, 50, 50, true);
    Advance(0);
    // The action names are the lower-case ones. "scroll" binds even though the script has no
    // scroll listener; the handler then answers false when called.
    for (const char* pcAction : {"key", "mouseover", "scroll", "char"})
        m_pUI->ActionListener(pPad, pcAction);
    ASSERT_TRUE(pPad->mOnKey);

    // A left release inside: the listener's true is the answer.
    Run("answer = true");
    // The recorded line is the pad, the point, the key code and the pressed flag, in that order.
    EXPECT_TRUE(Key(pPad, 240, false, Vector2i(120, 130)));
    ASSERT_EQ(1u, s_lobbyHeard.size());
    EXPECT_EQ("area,120,130,240,false", s_lobbyHeard[0]);
    // Outside: no call.
    EXPECT_FALSE(Key(pPad, 240, false, Vector2i(10, 10)));
    EXPECT_EQ(1u, s_lobbyHeard.size());
    // Anything but a boolean true answers false.
    for (const char* pcAnswer : {"answer = 1", "answer = nil", "answer = 'yes'", "answer = false"})
    {
        Run(pcAnswer);
        EXPECT_FALSE(Key(pPad, 241, true, Vector2i(110, 110))) << pcAnswer;
    }
    EXPECT_EQ(5u, s_lobbyHeard.size());
    Run("answer = true");
    EXPECT_TRUE(pPad->mOnMouseOver(pPad, true));
    EXPECT_EQ("area,true", s_lobbyHeard.back());
    // Bound, but without a listener or with one that fails: false.
    Vector2i at(110, 110);
    // Scroll has no script listener and the char listener raises an error; both handlers answer
    // false and record nothing.
    EXPECT_FALSE(pPad->mOnScroll(pPad, &at, 1.0f));
    EXPECT_FALSE(pPad->mOnChar(pPad, 'a'));

    // A name of another case binds nothing.
    UIArea* pOther = m_pUI->AddArea(nullptr, "Other");
    m_kReports.Clear();
    // Action names are matched by exact case, so "MouseOver" binds nothing and leaves one report
    // with the title and text checked below.
    m_pUI->ActionListener(pOther, "MouseOver");
    EXPECT_FALSE(pOther->mOnMouseOver);
    ASSERT_EQ(1u, m_kReports.Count());
    EXPECT_EQ("CtUISystem::ActionListener", m_kReports.All()[0].sTitle);
    EXPECT_EQ("Unknown action: MouseOver", m_kReports.All()[0].sText);

    // All eight listeners; then none once the stage has left.
    Run("for _, n in ipairs({'MouseOver', 'MouseMove', 'Key', 'Scroll', 'Focus', 'Tooltip', 'ValueChange', "
        "'Char'}) do ui[n .. 'Listener'] = function(a, ...) Record(n, ...) return true end end");
    // The state is set again after the script changed "ui", and the check then reports all eight
    // listeners present.
    m_pUI->SetScriptState(&m_lua);
    EXPECT_TRUE(m_pUI->HasAllListeners());
    for (const char* pcAction :
         {"mouseover", "mousemove", "key", "scroll", "focus", "tooltip", "valuechange", "char"})
        m_pUI->ActionListener(pPad, pcAction);
    // The move is recorded after the point, so the mouse-move line reads "110,110,3,-4".
    Vector2i move(3, -4);
    const std::vector<std::function<bool()>> vecEvents = {
        [&] { return pPad->mOnMouseOver(pPad, false); },
        [&] { return pPad->mOnMouseMove(pPad, &at, &move); },
        [&] { return pPad->mOnKey(pPad, &at, 65, true); },
        [&] { return pPad->mOnScroll(pPad, &at, -2.0f); },
        [&] { return pPad->mOnFocus(pPad, true); },
        [&] { return pPad->mOnTooltip(pPad, true); },
        [&] { return pPad->mOnValueChange(pPad); },
        [&] { return pPad->mOnChar(pPad, 'z'); },
    };
    s_lobbyHeard.clear();
    for (const auto& fnEvent : vecEvents)
        EXPECT_TRUE(fnEvent());
    // Value change passes nothing beyond the area; char passes the character code, 122 for 'z';
    // and scroll passes its amount, -2.
    EXPECT_EQ(
        (std::vector<std::string>{"MouseOver,false", "MouseMove,110,110,3,-4", "Key,110,110,65,true",
                                  "Scroll,-2", "Focus,true", "Tooltip,true", "ValueChange", "Char,122"}),
        s_lobbyHeard);
    // Clearing the script state is the stage leave. The bound handlers stay set but answer false
    // and call no script, so the record stays at eight lines.
    m_pUI->SetScriptState(nullptr);
    EXPECT_FALSE(m_pUI->HasAllListeners());
    for (const auto& fnEvent : vecEvents)
        EXPECT_FALSE(fnEvent());
    EXPECT_EQ(8u, s_lobbyHeard.size());
}

// Copies the install's lobby UI files into the scratch folder, so the message-box templates in the
// common widgets can be loaded.
class LobbyMsgBox : public LobbyUI
{
protected:
    void SetUp() override
    {
        LobbyUI::SetUp();
        CopyLobbyUI();
    }
    // The absolute left edge of a button, used to measure the spacing from one button to the next.
    float ButtonLeft(int iBox, int iButton) { return Box(iBox)->GetButton(iButton)->mRegion.mLeft.mAbsolute; }
    std::string Caption(int iBox, int iButton)
    {
        return Box(iBox)->GetButton(iButton)->mLabel.GetText().c_str();
    }
};

TEST_F(LobbyMsgBox, BoxesAreNumberedClonedAndReusedOnceAnswered)
{
    std::vector<std::pair<int, int>> vecAnswers;
    // Boxes are numbered in the order shown while earlier ones stay open: the first request gets
    // 0, the second 1.
    EXPECT_EQ(0, Show(1 | 2, -1, 2, &vecAnswers));
    EXPECT_EQ(1, Show(1, -1, 2, &vecAnswers));
    // Each box clones its window and frame from the templates under names ending in its index.
    Nx::UIWindow* pWindow0 = m_pUI->FindWindow(nullptr, "Common_Widget_MsgBox_Window_0");
    Nx::UIWindow* pWindow1 = m_pUI->FindWindow(nullptr, "Common_Widget_MsgBox_Window_1");
    ASSERT_NE(nullptr, pWindow0);
    ASSERT_NE(nullptr, pWindow1);
    EXPECT_EQ(pWindow0, Box(0)->GetWindow());
    EXPECT_NE(nullptr, m_pUI->FindFrame(nullptr, "Common_Widget_MsgBox_Frame_1"));
    EXPECT_EQ(0u, m_kReports.Count()) << m_kReports.LastText();
    // Clones take the template's parts and the texts of their ids.
    EXPECT_EQ("T10602", Caption(0, 1));
    EXPECT_EQ("title", std::string(pWindow0->mTitle.GetText().c_str()));
    ASSERT_EQ(1u, Box(0)->GetContent()->GetParagraphCount());
    Advance(0.05);

    // A right release and a left press on a button do nothing.
    Nx::UIButton* pCancel = Box(0)->GetButton(1);
    const Vector2i at = Centre(pCancel);
    // Both calls report the event as handled but answer nothing: a right release (241) and a left
    // press (240) do not close the box.
    EXPECT_TRUE(Key(pCancel, 241, false, at));
    EXPECT_TRUE(Key(pCancel, 240, true, at));
    EXPECT_TRUE(vecAnswers.empty());
    EXPECT_TRUE(Box(0)->IsActive());
    // The left release answers box 0 with Cancel; box 1 stays.
    EXPECT_TRUE(Key(pCancel, 240, false, at));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}}), vecAnswers);
    EXPECT_FALSE(Box(0)->IsActive());
    EXPECT_TRUE(Box(1)->IsActive());
    Advance(0.05);
    // After the advance the answered box's window has faded to 0, while box 1's window stays at 1.
    EXPECT_FLOAT_EQ(0.0f, pWindow0->mRegion.mComputedAlpha);
    EXPECT_FLOAT_EQ(1.0f, pWindow1->mRegion.mComputedAlpha);

    // The next request takes box 0 again, with its windows.
    EXPECT_EQ(0, Show(1));
    EXPECT_EQ(pWindow0, Box(0)->GetWindow());
    EXPECT_EQ(2u, m_pUI->GetCommonWidgets().GetMsgBoxCount());

    // The stage leave hides and deletes every box; numbering starts again.
    m_pUI->DiscardMessageBoxes();
    EXPECT_EQ(0u, m_pUI->GetCommonWidgets().GetMsgBoxCount());
    Advance(0.05);
    EXPECT_FLOAT_EQ(0.0f, pWindow0->mRegion.mComputedAlpha);
    EXPECT_FLOAT_EQ(0.0f, pWindow1->mRegion.mComputedAlpha);
    EXPECT_EQ(0, Show(1));
    EXPECT_EQ(pWindow0, Box(0)->GetWindow());
}

TEST_F(LobbyMsgBox, ButtonsAreSpacedByTheirCount)
{
    struct Case
    {
        uint32_t uButtons;
        float fGap;
        int iFirst, iSecond;
    } aCases[] = {{1 | 2, 20, 0, 1}, {1 | 2 | 4 | 8, 5, 2, 3}, {255, 4, 6, 7}, {4 | 16 | 64, 10, 2, 4}};
    for (const Case& c : aCases)
    {
        // Each case starts from no boxes, so every show lands in box 0.
        m_pUI->DiscardMessageBoxes();
        ASSERT_EQ(0, Show(c.uButtons));
        Nx::UIButton* pOk = Box(0)->GetButton(0);
        // The width is taken from button 0 even when it is hidden, as in the last case, so the
        // check relies on all buttons sharing that width.
        const float fWidth = pOk->mRegion.mRight.mAbsolute - pOk->mRegion.mLeft.mAbsolute;
        EXPECT_FLOAT_EQ(fWidth + c.fGap, ButtonLeft(0, c.iSecond) - ButtonLeft(0, c.iFirst)) << c.uButtons;
        // A button is shown with alpha 1 only when its bit is set, and hidden with alpha 0
        // otherwise.
        for (int i = 0; i < CtUIMsgBox::BUTTON_COUNT; ++i)
            EXPECT_EQ((c.uButtons >> i) & 1 ? 1.0f : 0.0f, Box(0)->GetButton(i)->mRegion.mAlpha)
                << c.uButtons << " button " << i;
    }
}

TEST_F(LobbyMsgBox, ACountdownShowsInTheFirstCaptionAndClosesWithoutAnAnswer)
{
    std::vector<std::pair<int, int>> vecAnswers;
    // A countdown of 3 seconds goes in the request's key, and the first button's caption gets the
    // seconds left in brackets.
    ASSERT_EQ(0, Show(1, 3, 2, &vecAnswers));
    EXPECT_EQ("T10601(3)", Caption(0, 0));
    // Each advance of just over a second takes one off the caption: 3, then 2, then 1.
    Advance(1.01);
    EXPECT_EQ("T10601(2)", Caption(0, 0));
    Advance(1.01);
    EXPECT_EQ("T10601(1)", Caption(0, 0));
    EXPECT_TRUE(Box(0)->IsActive());
    // The third second closes the box without calling the callback, so no answer is recorded.
    Advance(1.01);
    EXPECT_FALSE(Box(0)->IsActive());
    EXPECT_TRUE(vecAnswers.empty());
}

TEST_F(LobbyMsgBox, IconsShowTheirStylesFaceAndNoOther)
{
    // Icon style 2 shows the icon with the face checked below; the loop after it shows styles 0, 7
    // and -1 hiding the icon.
    ASSERT_EQ(0, Show(1, -1, 2));
    Nx::UISubPicture* pIcon = Box(0)->GetIcon();
    ASSERT_NE(nullptr, pIcon);
    EXPECT_FLOAT_EQ(1.0f, pIcon->mRegion.mAlpha);
    ASSERT_NE(nullptr, pIcon->GetFace());
    EXPECT_EQ("Icon_Information", std::string(pIcon->GetFace()->mName.c_str()));
    for (int iStyle : {0, 7, -1})
    {
        m_pUI->DiscardMessageBoxes();
        ASSERT_EQ(0, Show(1, -1, iStyle));
        EXPECT_FLOAT_EQ(0.0f, Box(0)->GetIcon()->mRegion.mAlpha) << iStyle;
    }
}

TEST_F(LobbyMsgBox, ScriptCallbacksAreFoundByNameNeverCompiled)
{
    // OnAnswer encodes box and bit as i * 10 + b, so box 3 answered with bit 2 stores 32.
    // T.OnAnswer does the same into another global, to check a dotted name.
    Run("function OnAnswer(i, b) got = i * 10 + b end\n"
        "T = {}\n"
        "function T.OnAnswer(i, b) tgot = i * 10 + b end\n");
    Nx::MsgBoxParams kParams;
    kParams.uButtons = 1 | 2;
    kParams.sCallback = "OnAnswer";
    // Four boxes are opened, so box 3 exists for every later request to reuse.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(i, m_pUI->ShowScriptMsgBox(&m_lua, kParams));
    Advance(0.05);
    // Button 1's bit is 2, so box 3 answers (3, 2) and got becomes 32.
    Click(3, 1);
    EXPECT_EQ(32.0, Global("got"));
    EXPECT_FALSE(Box(3)->IsActive());

    kParams.sCallback = "T.OnAnswer";
    // Box 3 was freed by that answer, so it is reused. The dotted name is looked up through table
    // T, and button 0, bit 1, gives 31.
    ASSERT_EQ(3, m_pUI->ShowScriptMsgBox(&m_lua, kParams));
    Advance(0.05);
    Click(3, 0);
    EXPECT_EQ(31.0, Global("tgot"));

    // Texts that are no function's name run nothing; the box closes anyway.
    for (const char* pcName : {"Missing", "x = 1 --", "OnAnswer(9, 9) --", "T.Missing.OnAnswer", "got", ""})
    {
        kParams.sCallback = pcName;
        ASSERT_EQ(3, m_pUI->ShowScriptMsgBox(&m_lua, kParams)) << pcName;
        Advance(0.05);
        m_kReports.Clear();
        Click(3, 0);
        EXPECT_FALSE(Box(3)->IsActive()) << pcName;
        if (*pcName != 0)
        {
            ASSERT_EQ(1u, m_kReports.Count()) << pcName;
            EXPECT_EQ("_MsgBox::InvokeFunction Error!", m_kReports.All()[0].sTitle);
            EXPECT_EQ(std::string("lua: ") + pcName + "(3, 1) is not a function", m_kReports.All()[0].sText);
        }
    }
    // x stays unset and got stays 32, showing that no callback text was ever run as code.
    EXPECT_EQ(0.0, Global("x"));
    EXPECT_EQ(32.0, Global("got"));

    // Without a script state the box closes with a log line.
    kParams.sCallback = "OnAnswer";
    // The box is shown with no script state; answering it closes it and leaves one report instead
    // of calling anything.
    ASSERT_EQ(3, m_pUI->ShowScriptMsgBox(nullptr, kParams));
    Advance(0.05);
    m_kReports.Clear();
    Click(3, 0);
    EXPECT_FALSE(Box(3)->IsActive());
    ASSERT_EQ(1u, m_kReports.Count());
    EXPECT_NE(std::string::npos, m_kReports.LastText().find("m_pLuaState!=NULL"));
    EXPECT_EQ(32.0, Global("got"));
}

TEST_F(LobbyMsgBox, ACallbackMayShowTheNextBoxOrLeaveTheStage)
{
    // Answering frees the box first: the callback's box takes its place.
    std::vector<int> vecShown;
    Nx::MsgBoxRequest kBox;
    kBox.iButtons = 1;
    // The callback runs after its box was freed, so the box it shows takes index 0 and the vector
    // holds that index.
    kBox.fnCallback = [&](int, int) { vecShown.push_back(Show(1)); };
    ASSERT_EQ(0, m_pUI->ShowMsgBox(kBox));
    Advance(0.05);
    Click(0, 0);
    EXPECT_EQ(std::vector<int>{0}, vecShown);
    EXPECT_TRUE(Box(0)->IsActive());
    // A callback that leaves the stage deletes the box it was called from.
    kBox.fnCallback = [&](int, int) { m_pUI->DiscardMessageBoxes(); };
    m_pUI->DiscardMessageBoxes();
    ASSERT_EQ(0, m_pUI->ShowMsgBox(kBox));
    Advance(0.05);
    Click(0, 0);
    EXPECT_EQ(0u, m_pUI->GetCommonWidgets().GetMsgBoxCount());
}

TEST_F(LobbyMsgBox, WithoutTheTemplatesABoxIsLoggedAndShowsNothing)
{
    // Removing the template document makes the box setup fail: the show still returns 0 but logs
    // the error and leaves no box active.
    std::filesystem::remove(m_scratch / "ui/lobby_common_widgets.cs");
    EXPECT_EQ(0, Show(1));
    ASSERT_LE(1u, m_kReports.Count());
    EXPECT_EQ("Nx_MsgBox Error", m_kReports.All().back().sTitle);
    EXPECT_EQ("Initialize Msgbox failed", m_kReports.All().back().sText);
    EXPECT_FALSE(Box(0)->IsActive());
    EXPECT_EQ(0, Show(1));
}

// A room panel that records what the container asks of it.
class RecordingRoomPanel : public Nx::CtUIRoomPanel
{
public:
    // The log is held by reference and must outlive the panel, since the destructor writes to it.
    RecordingRoomPanel(std::vector<std::string>& rLog, std::string sName, bool bInitializes)
        : m_rLog(rLog), m_sName(std::move(sName)), m_bInitializes(bInitializes)
    {
        m_rLog.push_back("make " + m_sName);
    }
    ~RecordingRoomPanel() override { m_rLog.push_back("~" + m_sName); }
    // Returns the flag given at construction, so a test can make exactly one slot fail its
    // initialisation.
    bool Initialize() override
    {
        m_rLog.push_back("init " + m_sName);
        return m_bInitializes;
    }
    void Update() override { m_rLog.push_back("update " + m_sName); }

private:
    std::vector<std::string>& m_rLog;
    std::string m_sName;
    bool m_bInitializes;
};

class LobbyRoom : public LobbyUI
{
protected:
    // Registers a maker for the slot that InitRoomUI calls later. The name pointer is captured as
    // it is, so it must outlive that call, as the string literals passed here do.
    void Panel(CtUIRoom::Slot eSlot, const char* pcName, bool bInitializes = true)
    {
        std::vector<std::string>* pLog = &m_log;
        m_pUI->SetRoomPanelMaker(eSlot,
                                 [pLog, pcName, bInitializes](Nx::CtUISystem*) {
                                     return std::make_unique<RecordingRoomPanel>(*pLog, pcName, bInitializes);
                                 });
    }
    // Writes the room layout with a "Tool Frame" and, when asked, a "Chat Frame", then loads it,
    // so a test can choose whether the chat frame exists.
    void Frames(bool bChat)
    {
        std::string sText = "//NxA\nRoot\n{\n\tLayout\n\t{\n\t\tFrame = \"Tool Frame\"\n\t\t{\n\t\t}\n";
        if (bChat)
            sText += "\t\tFrame = \"Chat Frame\"\n\t\t{\n\t\t}\n";
        PutDocument("ui/room.cs", sText + "\t}\n}\n");
        ASSERT_TRUE(m_pUI->LoadLayout("ui/room"));
    }
    std::vector<std::string> m_log;
};

TEST_F(LobbyRoom, TypedAccessorsAnswerOnlyAPanelOfTheSlotsKind)
{
    for (int i = 0; i < CtUIRoom::SLOT_COUNT; ++i)
        Panel(CtUIRoom::Slot(i), "p");
    Frames(true);
    m_pUI->InitRoomUI();
    const CtUIRoom* pRoom = m_pUI->GetUIRoom();
    ASSERT_NE(nullptr, pRoom);
    // Each slot holds the recording panel made for it.
    for (int i = 0; i < CtUIRoom::SLOT_COUNT; ++i)
        EXPECT_NE(nullptr, pRoom->GetPanel(CtUIRoom::Slot(i))) << i;
    // Recording panels fill every slot: none is of a slot's own kind.
    const void* const apTyped[] = {
        pRoom->GetFriend(),  pRoom->GetSystemPrompt(), pRoom->GetMarket(),      pRoom->GetItemBag(),
        pRoom->GetReward(),  pRoom->GetMail(),         pRoom->GetBank(),        pRoom->GetPrivateChatDialog(),
        pRoom->GetToolTip(), pRoom->GetHorScrollMsg(), pRoom->GetUpperFadeMsg()};
    // The typed getters answer only a panel of their slot's own kind, so every one of them returns
    // null for recording panels.
    for (const void* pTyped : apTyped)
        EXPECT_EQ(nullptr, pTyped);
    EXPECT_EQ(nullptr, m_pUI->GetUIFriend());
    EXPECT_EQ(nullptr, m_pUI->GetUIMail());
    EXPECT_EQ(nullptr, m_pUI->GetUIMessageNotices());
    m_pUI->ReleaseRoomUI();
}

TEST_F(LobbyRoom, PanelsAreMadeInitialisedUpdatedAndDeletedInTheirOrders)
{
    const char* const apcNames[] = {"friend", "prompt", "market", "bag",     "reward", "mail",
                                    "bank",   "scroll", "fade",   "private", "tooltip"};
    // The names are given by slot index, so the logs below show the order in which the container
    // visits the slots.
    for (int i = 0; i < CtUIRoom::SLOT_COUNT; ++i)
        Panel(CtUIRoom::Slot(i), apcNames[i]);
    Frames(true);
    m_pUI->InitRoomUI();
    ASSERT_NE(nullptr, m_pUI->GetUIRoom());
    // All eleven panels are made in slot order, then initialised in an order of their own: tooltip
    // first, bag before market, and the scroll panel never initialised.
    EXPECT_EQ((std::vector<std::string>{
                  "make friend", "make prompt", "make market", "make bag",     "make reward",  "make mail",
                  "make bank",   "make scroll", "make fade",   "make private", "make tooltip", "init tooltip",
                  "init friend", "init prompt", "init bag",    "init market",  "init reward",  "init mail",
                  "init bank",   "init fade",   "init private"}),
              m_log);
    EXPECT_NE(nullptr, m_pUI->GetUIRoom()->GetChatFrame());
    m_log.clear();
    Advance(0.01);
    // Only three of the panels get per-frame updates: scroll, fade and tooltip.
    EXPECT_EQ((std::vector<std::string>{"update scroll", "update fade", "update tooltip"}), m_log);
    m_log.clear();
    m_pUI->ReleaseRoomUI();
    EXPECT_EQ(nullptr, m_pUI->GetUIRoom());
    // Release deletes all eleven panels in an order different from both the make order and the
    // init order, and leaves no report.
    EXPECT_EQ((std::vector<std::string>{"~bank", "~mail", "~reward", "~bag", "~market", "~scroll", "~fade",
                                        "~private", "~tooltip", "~friend", "~prompt"}),
              m_log);
    EXPECT_EQ(0u, m_kReports.Count());
}

TEST_F(LobbyRoom, ARoomWithoutTheChatFrameStopsAfterTheToolFrameSilently)
{
    // Only four slots get makers; the other slots are left without a panel.
    for (CtUIRoom::Slot eSlot : {CtUIRoom::TOOLTIP, CtUIRoom::MARKET, CtUIRoom::REWARD, CtUIRoom::MAIL})
        Panel(eSlot, eSlot == CtUIRoom::TOOLTIP  ? "tooltip"
                     : eSlot == CtUIRoom::MARKET ? "market"
                     : eSlot == CtUIRoom::REWARD ? "reward"
                                                 : "mail");
    Frames(false);
    m_pUI->InitRoomUI();
    // Only the four registered panels are made. With no chat frame, initialisation stops after
    // tooltip and market: reward and mail are never initialised, and nothing is reported.
    EXPECT_EQ((std::vector<std::string>{"make market", "make reward", "make mail", "make tooltip",
                                        "init tooltip", "init market"}),
              m_log);
    EXPECT_EQ(0u, m_kReports.Count());
    m_log.clear();
    Advance(0.01);
    // Of the panels made, only tooltip gets an update.
    EXPECT_EQ(std::vector<std::string>{"update tooltip"}, m_log);
}

TEST_F(LobbyRoom, FailingPanelsStopTheInitialisationWithTheirLines)
{
    struct Case
    {
        CtUIRoom::Slot eFailing;
        const char* pcTitle;
        const char* pcText;
    } aCases[] = {
        {CtUIRoom::TOOLTIP, "CtUIRoom::Initialize() Error!", "init tool tip failed"},
        {CtUIRoom::MAIL, "CtUIRoom::Initialize() Error", "load mail layout failed"},
        {CtUIRoom::BANK, "CtUIRoom::Initialize() Error!", "load bank layout failed"},
        {CtUIRoom::UPPER_FADE_MSG, "CtUIRoom::Initialize() Error", "upper fade msg initalize failed"},
        {CtUIRoom::PRIVATE_CHAT_DIALOG, "CtUIRoom::Initialize() Error!", "init private chat dialog failed!"},
        {CtUIRoom::FRIEND, nullptr, nullptr},
        {CtUIRoom::REWARD, nullptr, nullptr},
    };
    // The layout is loaded once and shared by every case; the panels are registered again in each
    // case with one slot set to fail.
    Frames(true);
    for (const Case& c : aCases)
    {
        for (int i = 0; i < CtUIRoom::SLOT_COUNT; ++i)
            Panel(CtUIRoom::Slot(i), "p", CtUIRoom::Slot(i) != c.eFailing);
        m_kReports.Clear();
        m_pUI->InitRoomUI();
        // Friend and reward fail with no report; each of the other failing slots leaves exactly
        // one report with its own title and text.
        if (c.pcTitle)
        {
            ASSERT_EQ(1u, m_kReports.Count()) << c.pcText;
            EXPECT_EQ(c.pcTitle, m_kReports.All()[0].sTitle);
            EXPECT_EQ(c.pcText, m_kReports.All()[0].sText);
        }
        else
        {
            EXPECT_EQ(0u, m_kReports.Count()) << c.eFailing;
        }
        // Releasing between cases lets each initialisation start from an empty room.
        m_pUI->ReleaseRoomUI();
    }
}

TEST_F(LobbyRoom, EachRoomEntryMakesANewChatPanelAndFreesTheOldOne)
{
    Panel(CtUIRoom::TOOLTIP, "tooltip");
    int iChats = 0;
    std::vector<std::string>* pLog = &m_log;
    // Every call of this maker numbers its chat panel, so the log shows which instance was made
    // and which was deleted.
    m_pUI->SetChatPanelMaker(
        [pLog, &iChats](Nx::CtUISystem*)
        { return std::make_unique<RecordingRoomPanel>(*pLog, "chat" + std::to_string(++iChats), true); });
    m_pUI->InitRoomUI();
    Nx::CtUIRoom* pRoom = m_pUI->GetUIRoom();
    // A second entry keeps the same room and does not remake the tooltip. It deletes chat1 before
    // making and initialising chat2; the chat panel is made before the tooltip on the first entry.
    m_pUI->InitRoomUI();
    // The room stays as it was; the first chat panel went before the second.
    EXPECT_EQ(pRoom, m_pUI->GetUIRoom());
    EXPECT_EQ((std::vector<std::string>{"make chat1", "init chat1", "make tooltip", "init tooltip", "~chat1",
                                        "make chat2", "init chat2"}),
              m_log);
}

class LobbyProgress : public LobbyUI
{
protected:
    void SetUp() override
    {
        LobbyUI::SetUp();
        CopyLobbyUI();
    }
    // Assumes the UI always has a progress panel; the reference is taken without a null check.
    Nx::CtUIProgress& Progress() { return *m_pUI->GetProgress(); }
};

TEST_F(LobbyProgress, TheLayoutIsReadOnceUntilTheWidgetsAreForgotten)
{
    // Opened with no path, the panel loads the default layout, "ui/progress", and shows the
    // caption for text id 2060.
    m_pUI->OpenProgress(2060, nullptr, 0);
    Nx::UIFrame* pFrame = Progress().GetFrame();
    ASSERT_NE(nullptr, pFrame);
    EXPECT_EQ("progress", std::string(pFrame->GetName().c_str()));
    EXPECT_EQ("ui/progress", Progress().GetLayoutPath());
    ASSERT_NE(nullptr, Progress().GetCaption());
    EXPECT_EQ("T2060", std::string(Progress().GetCaption()->GetText().c_str()));
    // The shipped layout has no animation: the panel runs without one.
    EXPECT_EQ(nullptr, Progress().GetAnimation());
    Advance(0.01);
    EXPECT_FLOAT_EQ(1.0f, pFrame->mRegion.mComputedAlpha);

    // Opened again with no path: no reading (the file is gone), a new caption.
    std::filesystem::remove(m_scratch / "ui/progress.cs");
    // The frame is kept, so opening again reads no file (the document is gone) and changes only
    // the caption.
    m_pUI->OpenProgress(2061, nullptr, 0);
    EXPECT_EQ(pFrame, Progress().GetFrame());
    EXPECT_EQ("T2061", std::string(Progress().GetCaption()->GetText().c_str()));
    // Update changes only the caption; close then fades the frame to alpha 0.
    m_pUI->UpdateProgress(2060);
    EXPECT_EQ("T2060", std::string(Progress().GetCaption()->GetText().c_str()));
    m_pUI->CloseProgress(0);
    Advance(0.01);
    EXPECT_FLOAT_EQ(0.0f, pFrame->mRegion.mComputedAlpha);

    // Forgotten (the stage leave): the next open reads the layout again.
    m_pUI->SetScriptState(nullptr);
    EXPECT_EQ(nullptr, Progress().GetFrame());
    EXPECT_EQ("ui/progress", Progress().GetLayoutPath());
    EXPECT_FALSE(Progress().Open(2060, nullptr, false));
    m_pUI->UpdateProgress(2061);
    m_pUI->CloseProgress(0);
}

TEST_F(LobbyProgress, AStageLeavingWithItsProgressOpenTakesItAway)
{
    // The login's wait shown, then its stage leaves: the frame must not
    // stay over the next stage's panels, taking their clicks.
    m_pUI->OpenProgress(2060, nullptr, 0);
    Nx::UIFrame* pFrame = Progress().GetFrame();
    ASSERT_NE(nullptr, pFrame);
    Advance(0.01);
    // A point inside the open frame, which the hit test finds while the frame is shown.
    const Vector2i at(400, 300);
    EXPECT_EQ(pFrame, m_pUI->HitTest(at));
    // Clearing the script state drops the frame and fades it to 0, so the hit test no longer finds
    // it and input reaches whatever is below.
    m_pUI->SetScriptState(nullptr);
    Advance(0.01);
    EXPECT_EQ(nullptr, Progress().GetFrame());
    EXPECT_FLOAT_EQ(0.0f, pFrame->mRegion.mComputedAlpha);
    EXPECT_NE(pFrame, m_pUI->HitTest(at));
}

TEST_F(LobbyProgress, APathNamesItsFrameAndPassThroughLetsInputGo)
{
    // A layout path names its frame: "ui/progress2" must hold a frame named "progress2".
    ASSERT_TRUE(Progress().Open(2061, "ui/progress2", false));
    Nx::UIFrame* pFrame = Progress().GetFrame();
    ASSERT_NE(nullptr, pFrame);
    EXPECT_EQ("progress2", std::string(pFrame->GetName().c_str()));
    Vector2i at(400, 300), move(1, 1);
    Advance(0.01);
    EXPECT_EQ(pFrame, m_pUI->HitTest(at));
    // Without pass-through the frame's handlers answer true, taking the click and the move.
    EXPECT_TRUE(pFrame->mOnKey(pFrame, &at, 240, true));
    EXPECT_TRUE(pFrame->mOnMouseMove(pFrame, &at, &move));
    // Opening again with pass-through makes the same handlers answer false, letting input go to
    // what lies below.
    EXPECT_TRUE(Progress().Open(2061, "ui/progress2", true));
    EXPECT_FALSE(pFrame->mOnKey(pFrame, &at, 240, true));
    EXPECT_FALSE(pFrame->mOnMouseMove(pFrame, &at, &move));

    // A layout whose frame is not named as its file: refused.
    PutDocument("ui/other.cs",
                "//NxA\nRoot\n{\n\tLayout\n\t{\n\t\tFrame = \"progress3\"\n\t\t{\n\t\t}\n\t}\n}\n");
    // The frame's name does not match the file's name, so the open fails and leaves no frame. A
    // missing file fails the same way.
    EXPECT_FALSE(Progress().Open(2061, "ui/other", false));
    EXPECT_EQ(nullptr, Progress().GetFrame());
    EXPECT_FALSE(Progress().Open(2061, "ui/missing", false));
}

// A panel that binds its own handler to a button of a layout.
class BindingPanel : public Nx::CtUIPanel
{
public:
    using CtUIPanel::CtUIPanel;
    bool Initialize() override
    {
        // Loading the layout and looking up "Top" and "Go" may run more than once; the panel-base
        // test expects the same button to be found each time.
        if (!m_pOwner->LoadLayout("ui/kinds"))
            return false;
        m_pWindow = m_pOwner->FindWindow(nullptr, "Top");
        m_pButton = m_pOwner->FindButton(m_pWindow, "Go");
        if (!m_pButton)
            return false;
        // Assigning replaces any handler already on the button, so a second Initialize leaves
        // exactly one binding.
        m_pButton->mOnKey = fastdelegate::MakeDelegate(this, &BindingPanel::OnGo);
        return true;
    }
    // Counts each key event passed to it and reports it handled.
    bool OnGo(UIArea*, const Vector2i*, uint16_t, bool)
    {
        ++iClicks;
        return true;
    }
    // Public fields, so the test can reach the bound button and the click count directly.
    Nx::UIButton* m_pButton = nullptr;
    int iClicks = 0;
};

TEST_F(LobbyUI, ThePanelBaseWorksOnlyWithAWindowAndRebindsOnce)
{
    BindingPanel kPanel(m_pUI.get());
    EXPECT_EQ(nullptr, kPanel.GetWindow());
    // Before Initialize there is no window: Show, Hide and SetRect do nothing, return no region
    // and make no areas.
    kPanel.Show();
    kPanel.Hide();
    kPanel.SetRect(1, 2, 3, 4);
    EXPECT_EQ(nullptr, kPanel.GetRegion());
    EXPECT_EQ(0u, m_pUI->GetAreaCount());

    PutDocument("ui/kinds.cs", kKindsLayout);
    ASSERT_TRUE(kPanel.Initialize());
    Nx::UIButton* pButton = kPanel.m_pButton;
    // A second Initialize finds the same button and binds it once more, so one key event adds
    // exactly one click.
    ASSERT_TRUE(kPanel.Initialize());
    EXPECT_EQ(pButton, kPanel.m_pButton);
    Vector2i at(0, 0);
    EXPECT_TRUE(pButton->mOnKey(pButton, &at, 240, false));
    EXPECT_EQ(1, kPanel.iClicks);

    // The rect is left, top, width and height: left 10 plus width 300 gives a right edge of 310.
    kPanel.SetRect(10, 20, 300, 200);
    Advance(0.01);
    EXPECT_FLOAT_EQ(310.0f, kPanel.GetRegion()->GetRight());
    kPanel.Hide();
    // Half the fade time leaves the window's alpha strictly between 0 and 1, and a further full
    // fade time brings it to 0.
    Advance(Nx::CtUIPanel::FADE_SECONDS / 2);
    const float fHalf = kPanel.GetWindow()->mRegion.mComputedAlpha;
    EXPECT_GT(fHalf, 0.0f);
    EXPECT_LT(fHalf, 1.0f);
    Advance(Nx::CtUIPanel::FADE_SECONDS);
    EXPECT_FLOAT_EQ(0.0f, kPanel.GetWindow()->mRegion.mComputedAlpha);
}

TEST_F(LobbyMsgBox, ScriptBoxesAnswerTheirCallbackInTheStagesState)
{
    lua_State* L = m_lua.GetLuaState();
    // Each opener is pushed and run as a protected call, where a result of 0 means it finished
    // without a Lua error, to register the message-box names into the state.
    for (lua_CFunction pfnOpen : {tolua_MsgBoxPackage_open, Nx::OpenMsgBoxFunction})
    {
        lua_pushcfunction(L, pfnOpen);
        ASSERT_EQ(0, lua_pcall(L, 0, 0, 0));
    }
    m_pUI->SetScriptState(&m_lua);
    // Both the script state and the script UI are set so that Nx_MsgBox can show boxes and call
    // back into this state; both are cleared at the end of the test.
    Nx::SetScriptUI(m_pUI.get());
    EXPECT_EQ("0 1 2",
              ClientTest::BareLua::RunIn(
                  L, "answers = '' T = {}\n"
                     "function T.OnAnswer(i, b) answers = answers .. i .. ':' .. b .. ' ' end\n"
                     "local ids = {} for i = 1, 3 do\n"
                     "  ids[i] = Nx_MsgBox('m', 't', true, -1, {btStyle_OK, btStyle_Cancel}, 'T.OnAnswer')\n"
                     "end return table.concat(ids, ' ')"));
    Advance(0.05);
    // Cancel is button 1, so box 2 answers with bit 2, recorded as "2:2 ", while box 1 stays open.
    Click(2, 1);
    EXPECT_EQ("2:2 ", ClientTest::BareLua::RunIn(L, "return answers"));
    EXPECT_FALSE(Box(2)->IsActive());
    EXPECT_TRUE(Box(1)->IsActive());
    // The closed box is the next one shown, under its id.
    EXPECT_EQ("2", ClientTest::BareLua::RunIn(L, "return Nx_MsgBox('again', 't', false, -1, {btStyle_Yes}, "
                                                 "'T.OnAnswer')"));
    Advance(0.05);
    // The freed box 2 is reused. The Yes button is button 2, so clicking it answers bit 4.
    Click(2, 2);
    EXPECT_EQ("2:2 2:4 ", ClientTest::BareLua::RunIn(L, "return answers"));
    // Without a callback a box answers nothing.
    EXPECT_EQ("2", ClientTest::BareLua::RunIn(L, "return Nx_MsgBox('plain')"));
    Advance(0.05);
    Click(2, 0);
    EXPECT_EQ("2:2 2:4 ", ClientTest::BareLua::RunIn(L, "return answers"));
    Nx::SetScriptUI(nullptr);
    m_pUI->SetScriptState(nullptr);
}
} // namespace
