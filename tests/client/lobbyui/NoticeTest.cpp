// The room's scrolling notices and fading message on the panel bench: the
// order and timing of the notices through the bar in 0.3-s steps, the bar's
// fades, reused items, the bounded queue, layouts that lack a piece, the
// three fading lines and their timer, and the install's common widgets.
#include "BareLua.h"
#include "PanelBench.h"

#include "base/MsgBoxBindings.h"
#include "lobbyui/CtUIHorScrollMsg.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/CtUIUpperFadeMsg.h"

#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"

#include <string>
#include <vector>

namespace
{
using Nx::_HorScrollMsg;
using Nx::CtUIHorScrollMsg;
using Nx::CtUIUpperFadeMsg;
using PanelTest::PanelBench;

// The bar 600 pixels wide at x 100; the template with its label.
std::string NoticeBarDocument(bool bTemplate = true, bool bLabel = true)
{
    // The bar spans x 100 to 700, so it is 600 pixels wide, and starts at Alpha 0, hidden until a
    // notice makes it fade in. The template inside it is a 50 by 20 shell that each scrolling item
    // is built from.
    std::string s = "\t\tFrame = \"Common_Widget_Hor_ScrollMsg_Frame\"\n\t\t{\n"
                    "\t\t\tLeft = 0 100\n\t\t\tTop = 0 10\n\t\t\tRight = 0 700\n\t\t\tBottom = 0 40\n"
                    "\t\t\tAlpha = 0\n";
    // Passing false leaves the bar with no template frame, which is the layout behind the "can not
    // find FrmScrollShell_Temp" case.
    if (bTemplate)
    {
        s += "\t\t\tFrame = \"FrmScrollShell_Temp\"\n\t\t\t{\n"
             "\t\t\t\tLeft = 0 0\n\t\t\t\tTop = 0 5\n\t\t\t\tRight = 0 50\n\t\t\t\tBottom = 0 25\n"
             "\t\t\t\tAlpha = 0\n";
        // With the template but no label, the item can find no LabContent, which is the third
        // failing layout.
        if (bLabel)
            s += "\t\t\t\tLabel = \"LabContent\"\n\t\t\t\t{\n\t\t\t\t\tFont = \"Notice\"\n\t\t\t\t}\n";
        s += "\t\t\t}\n";
    }
    // The bar's closing brace is appended last, so the template is nested inside the bar frame.
    return s + "\t\t}\n";
}

// The fading message's frame with the lines named (1 to 3 unless said).
std::string FadeDocument(const std::vector<int>& vecLines = {1, 2, 3})
{
    // Each requested line becomes a hidden frame named Frm_Content plus its number, holding a
    // LabContent label. Lines left out of the vector are absent from the layout.
    std::string s = "\t\tFrame = \"Common_Widget_Uppder_Fade_Msg_Frame\"\n\t\t{\n"
                    "\t\t\tLeft = 0 100\n\t\t\tTop = 0 60\n\t\t\tRight = 0 700\n\t\t\tBottom = 0 140\n";
    // A vector such as {1, 3} leaves out Frm_Content2, which the missing-line test relies on.
    for (int i : vecLines)
        s +=
            "\t\t\tFrame = \"Frm_Content" + std::to_string(i) +
            "\"\n\t\t\t{\n\t\t\t\tAlpha = 0\n\t\t\t\tLabel = \"LabContent\"\n\t\t\t\t{\n\t\t\t\t}\n\t\t\t}\n";
    return s + "\t\t}\n";
}

std::string Document(const std::string& sAreas)
{
    // The areas must already be indented by two tabs, because they are placed inside Root and
    // Layout under the "//NxA" header line.
    return "//NxA\nRoot\n{\n\tLayout\n\t{\n" + sAreas + "\t}\n}\n";
}

// These are two empty frames that the room looks for. Loading them through EnterRoom(true) is what
// lets the fading message initialise.
const char* const kRoomFrames =
    "\t\tFrame = \"Tool Frame\"\n\t\t{\n\t\t}\n\t\tFrame = \"Chat Frame\"\n\t\t{\n\t\t}\n";

class Notices : public PanelBench
{
protected:
    // The common widgets as the test gives them, read when first asked for.
    void Widgets(const std::string& sAreas) { PutDocument("ui/lobby_common_widgets.cs", Document(sAreas)); }
    // The room, with its frames when asked (then the fading message initialises).
    void EnterRoom(bool bFrames)
    {
        // Without the room frames only InitRoomUI runs. The bar still builds its items from the
        // common widgets.
        if (bFrames)
        {
            PutDocument("ui/roomframes.cs", Document(kRoomFrames));
            ASSERT_TRUE(m_pUI->LoadLayout("ui/roomframes"));
        }
        m_pUI->InitRoomUI();
        ASSERT_NE(nullptr, m_pUI->GetUIRoom());
        // Both pointers are fetched again on every call, so a test that releases the room must
        // enter it again before using them.
        m_pBar = m_pUI->GetUIRoom()->GetHorScrollMsg();
        m_pFade = m_pUI->GetUIRoom()->GetUpperFadeMsg();
        ASSERT_NE(nullptr, m_pBar);
        ASSERT_NE(nullptr, m_pFade);
    }
    // Past the next 0.3-s step of the bar.
    void Step() { Advance(0.31); }
    // Looks the bar up from the root by the class's BAR name on every call, so it always reflects
    // the currently loaded layout.
    Nx::UIFrame* BarFrame() { return m_pUI->FindFrame(nullptr, CtUIHorScrollMsg::BAR); }

    CtUIHorScrollMsg* m_pBar = nullptr;
    CtUIUpperFadeMsg* m_pFade = nullptr;
};

TEST_F(Notices, TextsRunOneAfterAnotherEachOnceTheOneBeforeHasEntered)
{
    Widgets(NoticeBarDocument());
    EnterRoom(false);
    // 25 characters of 8 pixels: 200 pixels.
    const std::string sFirst(25, 'A');
    m_pUI->ShowHorScrollMsg(sFirst.c_str());
    m_pUI->ShowHorScrollMsg("second");
    m_pUI->ShowHorScrollMsg("third");
    // 0.1 s is short of the first 0.3-s step, so nothing is taken from the queue yet.
    Advance(0.1);
    EXPECT_EQ(0u, m_pBar->GetItemCount()) << "nothing before the step";

    // One step takes only one text even with three queued, so two stay pending.
    Step();
    ASSERT_EQ(1u, m_pBar->GetItemCount());
    _HorScrollMsg* pFirst = m_pBar->GetItem(0);
    EXPECT_EQ(_HorScrollMsg::STATE_PREPARED, pFirst->GetState());
    EXPECT_EQ(sFirst, pFirst->GetLabel()->GetText().c_str());
    EXPECT_EQ("FrmScrollShell_0", std::string(pFirst->GetContent()->GetName().c_str()));
    // Waiting just right of the bar, as wide as the text + 1.
    EXPECT_FLOAT_EQ(600, pFirst->GetContent()->mRegion.mLeft.mAbsolute);
    // The left edge is 600, the bar's own width, and the right edge is 600 + 201 = 801.
    EXPECT_FLOAT_EQ(801, pFirst->GetContent()->mRegion.mRight.mAbsolute);
    EXPECT_FLOAT_EQ(1.0f, BarFrame()->mRegion.mAlpha) << "the bar fades in with the first notice";
    EXPECT_EQ(2u, m_pBar->GetPendingCount());

    // The duration is the distance covered at 40 pixels a second: (600 + 201) / 40 = 20.025 s.
    Step();
    EXPECT_EQ(_HorScrollMsg::STATE_SCROLLING, pFirst->GetState());
    EXPECT_FLOAT_EQ((600.0f + 201.0f) / 40.0f, pFirst->GetDuration());
    EXPECT_FLOAT_EQ(20.025f, pFirst->GetDuration());
    EXPECT_EQ(1u, m_pBar->GetRunningCount());

    // Each later text is taken exactly at the first step that finds the one
    // before wholly inside the bar; the bar stays shown while any runs.
    std::vector<std::string> vecTaken;
    // The 200-step cap, about 62 s, ends the loop if a text is never taken.
    for (int iStep = 0; iStep < 200 && m_pBar->GetPendingCount() > 0; ++iStep)
    {
        const size_t uItems = m_pBar->GetItemCount();
        _HorScrollMsg* pNewest = m_pBar->GetItem(uItems - 1);
        // Whether the newest item has fully entered is measured before the step. Its right edge
        // must be strictly left of the bar's right edge.
        const bool bEntered = pNewest->GetContent()->mRegion.GetRight() < BarFrame()->mRegion.GetRight();
        Step();
        EXPECT_EQ(bEntered, m_pBar->GetItemCount() > uItems) << "step " << iStep;
        if (m_pBar->GetItemCount() > uItems)
            vecTaken.push_back(m_pBar->GetItem(uItems)->GetText().c_str());
        EXPECT_FLOAT_EQ(1.0f, BarFrame()->mRegion.mAlpha);
    }
    EXPECT_EQ((std::vector<std::string>{"second", "third"}), vecTaken);

    // Each leaves at the first step past its time; the bar fades out at the
    // step after the last has gone, not before.
    bool bFirstSeenLeaving = false;
    // All three texts have been taken by now, so items 0 to 2 exist.
    for (int iStep = 0; iStep < 200 && m_pBar->GetRunningCount() > 0; ++iStep)
    {
        std::vector<bool> vecDue;
        // Only items that were scrolling before the step are checked. Each must turn idle exactly
        // when its run time passes its duration.
        for (size_t i = 0; i < 3; ++i)
        {
            _HorScrollMsg* p = m_pBar->GetItem(i);
            vecDue.push_back(p->GetState() == _HorScrollMsg::STATE_SCROLLING);
        }
        Step();
        for (size_t i = 0; i < 3; ++i)
        {
            _HorScrollMsg* p = m_pBar->GetItem(i);
            if (vecDue[i])
            {
                EXPECT_EQ(p->GetRunSeconds() > p->GetDuration(), p->GetState() == _HorScrollMsg::STATE_IDLE)
                    << "item " << i << " step " << iStep;
            }
        }
        if (!bFirstSeenLeaving && pFirst->GetState() == _HorScrollMsg::STATE_IDLE)
        {
            bFirstSeenLeaving = true;
            // Its right edge came to the bar's left edge (laid out a frame on).
            Advance(0.01);
            EXPECT_NEAR(100, pFirst->GetContent()->mRegion.GetRight(), 1.0f);
            EXPECT_FLOAT_EQ(0.0f, pFirst->GetContent()->mRegion.mAlpha) << "hidden as it leaves";
        }
        // The bar stays at alpha 1 while any item runs, and drops to 0 at the first step after
        // none do.
        EXPECT_FLOAT_EQ(m_pBar->GetRunningCount() > 0 ? 1.0f : 0.0f, BarFrame()->mRegion.mAlpha);
    }
    EXPECT_TRUE(bFirstSeenLeaving);
    EXPECT_EQ(0u, m_pBar->GetRunningCount());

    // Idle items are reused, the last one first, and run again.
    m_pUI->ShowHorScrollMsg("again");
    // No new item is made: the count stays 3, and the idle item at index 2 takes the text.
    Step();
    EXPECT_EQ(3u, m_pBar->GetItemCount());
    EXPECT_EQ("again", std::string(m_pBar->GetItem(2)->GetText().c_str()));
    EXPECT_EQ(_HorScrollMsg::STATE_PREPARED, m_pBar->GetItem(2)->GetState());
    EXPECT_FLOAT_EQ(1.0f, BarFrame()->mRegion.mAlpha);
    Step();
    Step();
    Step();
    // A waiting item sits at 600 + 100 = 700 on screen, so a left edge below 700 shows that the
    // reused item has moved.
    EXPECT_LT(m_pBar->GetItem(2)->GetContent()->mRegion.GetLeft(), 700) << "a reused item moves again";
    EXPECT_EQ(0u, m_kReports.Count()) << m_kReports.Dump();
}

TEST_F(Notices, TheQueueKeepsTheNewestHundredTexts)
{
    Widgets(NoticeBarDocument());
    EnterRoom(false);
    // 101 texts go into a queue that holds 100. The oldest, "0", is dropped and a single warning
    // is logged.
    for (int i = 0; i < 101; ++i)
        m_pUI->ShowHorScrollMsg(std::to_string(i).c_str());
    EXPECT_EQ(100u, m_pBar->GetPendingCount());
    ASSERT_EQ(1u, m_kReports.Count());
    EXPECT_EQ("CtUIHorScrollMsg::AddMsg() Warning!", m_kReports.All()[0].sTitle);
    Step();
    ASSERT_EQ(1u, m_pBar->GetItemCount());
    // The first step takes "1", the oldest text that survived.
    EXPECT_EQ("1", std::string(m_pBar->GetItem(0)->GetText().c_str())) << "the oldest went";
    EXPECT_EQ(99u, m_pBar->GetPendingCount());
}

TEST_F(Notices, ATextWaitsWhileTheLayoutLacksAPieceAndTheFailureIsLoggedOnce)
{
    struct Case
    {
        const char* pcDocument; // null: no document at all
        const char* pcText;
    };
    const std::string sNoTemplate = Document(NoticeBarDocument(false));
    const std::string sNoLabel = Document(NoticeBarDocument(true, false));
    const Case aCases[] = {
        {nullptr, "can not find Common_Widget_Hor_ScrollMsg_Frame in the layout file"},
        {sNoTemplate.c_str(), "can not find FrmScrollShell_Temp Frame in layout file"},
        {sNoLabel.c_str(), "can not find LabContent Frame in layout file"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcText);
        // Releasing, clearing and deleting the widget file before each case leaves no layout
        // behind from the previous case. The null case then finds no file at all.
        m_pUI->ReleaseRoomUI();
        m_pUI->Clear();
        std::filesystem::remove(m_scratch / "ui/lobby_common_widgets.cs");
        if (c.pcDocument)
            PutDocument("ui/lobby_common_widgets.cs", c.pcDocument);
        EnterRoom(false);
        // Reports are cleared after entering the room, so only what showing a text and stepping
        // produce is counted.
        m_kReports.Clear();
        m_pUI->ShowHorScrollMsg("waiting");
        Step();
        // The count is taken after the first step. Three more steps must add nothing, although the
        // item is tried again at each of them.
        const size_t uLines = m_kReports.Count();
        for (int i = 0; i < 3; ++i)
            Step();
        EXPECT_TRUE(m_kReports.Has("_HorScrollMsg::Initialize() Error!", c.pcText)) << m_kReports.Dump();
        EXPECT_EQ(uLines, m_kReports.Count()) << "logged once\n" << m_kReports.Dump();
        size_t uOwn = 0;
        // Exactly one report may carry the initialise error title.
        for (const FileReport& r : m_kReports.All())
            uOwn += r.sTitle == "_HorScrollMsg::Initialize() Error!";
        EXPECT_EQ(1u, uOwn);
        EXPECT_EQ(1u, m_pBar->GetPendingCount());
        EXPECT_EQ(0u, m_pBar->GetRunningCount());
        EXPECT_EQ(1u, m_pBar->GetItemCount()) << "the failed item is tried again, not another";

        // Another panel brings the whole bar: the text runs at the next step.
        PutDocument("ui/full.cs", Document(NoticeBarDocument()));
        // The full bar arrives from another layout file. The bar finds its frames by name, so the
        // waiting item runs at the next step.
        ASSERT_TRUE(m_pUI->LoadLayout("ui/full"));
        Step();
        EXPECT_EQ(0u, m_pBar->GetPendingCount());
        EXPECT_EQ(1u, m_pBar->GetRunningCount());
        EXPECT_EQ("waiting", std::string(m_pBar->GetItem(0)->GetLabel()->GetText().c_str()));
    }
}

TEST_F(Notices, FiveFadingTextsShowTheLastThreeAndOneLeavesEveryThreeSeconds)
{
    Widgets(NoticeBarDocument() + FadeDocument());
    EnterRoom(true);
    ASSERT_TRUE(m_pFade->IsInitialized()) << m_kReports.Dump();
    // "one" arrives at 0.5 s and "five" at 2.5 s. Only three lines exist, so the newest three are
    // the ones shown.
    Advance(0.5);
    for (const char* pc : {"one", "two", "three", "four", "five"})
    {
        m_pUI->ShowUpperFadeMsg(pc);
        Advance(0.5);
    }
    auto Lines = [this]
    {
        std::vector<std::string> vec;
        for (int i = 1; i <= 3; ++i)
        {
            Nx::UILabel* pLine = m_pFade->GetLine(i);
            if (pLine->GetParent()->mRegion.mAlpha > 0)
                vec.push_back(pLine->GetText().c_str());
        }
        return vec;
    };
    // 2.5 s after the first arrived.
    EXPECT_EQ((std::vector<std::string>{"three", "four", "five"}), Lines());
    // At 3.49 s, 2.99 s after "one" arrived, three lines still show. At 3.51 s "three" has gone.
    Advance(0.49);
    EXPECT_EQ(3u, Lines().size());
    Advance(0.02);
    EXPECT_EQ((std::vector<std::string>{"four", "five"}), Lines());
    // Removals are 3 s apart. At 6.41 s two lines remain, at 6.61 s only "five" is left, and at
    // 9.66 s the display is empty.
    Advance(2.9);
    EXPECT_EQ(2u, Lines().size());
    Advance(0.2);
    EXPECT_EQ(std::vector<std::string>{"five"}, Lines());
    Advance(3.05);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(0u, m_pFade->GetTextCount());
    EXPECT_EQ(0u, m_kReports.Count()) << m_kReports.Dump();
}

TEST_F(Notices, AFadingTextToAnEmptyDisplayStaysThreeSecondsFromItsArrival)
{
    Widgets(FadeDocument());
    EnterRoom(true);
    // The timer has run 2.5 of its 3 s with nothing to show.
    Advance(2.5);
    m_pUI->ShowUpperFadeMsg("late");
    Nx::UIFrame* pLine = m_pUI->FindFrame(m_pFade->GetFrame(), "Frm_Content1");
    ASSERT_NE(nullptr, pLine);
    EXPECT_FLOAT_EQ(1.0f, pLine->mRegion.mAlpha);
    // At 5.4 s, 2.9 s after "late" arrived, the line still shows. At 5.55 s it is gone, so the 3 s
    // are counted from its arrival.
    Advance(2.9);
    EXPECT_FLOAT_EQ(1.0f, pLine->mRegion.mAlpha);
    EXPECT_EQ(1u, m_pFade->GetTextCount());
    Advance(0.15);
    EXPECT_FLOAT_EQ(0.0f, pLine->mRegion.mAlpha);
    EXPECT_EQ(0u, m_pFade->GetTextCount());
}

TEST_F(Notices, AMissingLineIsLeftOutAndTheQueueStillAdvances)
{
    Widgets(FadeDocument({1, 3}));
    EnterRoom(true);
    EXPECT_NE(nullptr, m_pFade->GetLine(1));
    EXPECT_EQ(nullptr, m_pFade->GetLine(2));
    EXPECT_NE(nullptr, m_pFade->GetLine(3));
    for (const char* pc : {"a", "b", "c"})
        m_pUI->ShowUpperFadeMsg(pc);
    EXPECT_EQ("c", std::string(m_pFade->GetLine(3)->GetText().c_str()));
    Advance(3.1);
    EXPECT_EQ("b", std::string(m_pFade->GetLine(1)->GetText().c_str()));
    EXPECT_EQ(0.0f, m_pFade->GetLine(3)->GetParent()->mRegion.mAlpha);
    EXPECT_EQ(2u, m_pFade->GetTextCount());
}

TEST_F(Notices, WithoutARoomTheTextsAreDropped)
{
    Widgets(NoticeBarDocument() + FadeDocument());
    // The widgets are loaded without InitRoomUI, so there is no room to show texts in.
    ASSERT_TRUE(m_pUI->LoadLayout("ui/lobby_common_widgets"));
    m_pUI->ShowUpperFadeMsg("lobby");
    m_pUI->ShowHorScrollMsg("lobby");
    Advance(1.0);
    Nx::UIFrame* pFade = m_pUI->FindFrame(nullptr, CtUIUpperFadeMsg::FRAME);
    ASSERT_NE(nullptr, pFade);
    for (const char* pcLine : {"Frm_Content1", "Frm_Content2", "Frm_Content3"})
        EXPECT_FLOAT_EQ(0.0f, m_pUI->FindFrame(pFade, pcLine)->mRegion.mAlpha) << pcLine;
    EXPECT_FLOAT_EQ(0.0f, BarFrame()->mRegion.mAlpha);

    // A room that goes takes what it showed off the screen, and keeps
    // nothing for later.
    EnterRoom(true);
    m_pUI->ShowUpperFadeMsg("room");
    m_pUI->ShowHorScrollMsg("room");
    // The first step prepares the item and the second starts it, so its content becomes visible.
    Step();
    Step();
    Nx::UIFrame* pContent = m_pBar->GetItem(0)->GetContent();
    ASSERT_FLOAT_EQ(1.0f, pContent->mRegion.mAlpha);
    ASSERT_FLOAT_EQ(1.0f, m_pUI->FindFrame(pFade, "Frm_Content1")->mRegion.mAlpha);
    // Releasing the room hides the item, the bar and the fading line at once.
    m_pUI->ReleaseRoomUI();
    EXPECT_FLOAT_EQ(0.0f, pContent->mRegion.mAlpha);
    EXPECT_FLOAT_EQ(0.0f, BarFrame()->mRegion.mAlpha);
    EXPECT_FLOAT_EQ(0.0f, m_pUI->FindFrame(pFade, "Frm_Content1")->mRegion.mAlpha);
    // Texts sent after the release do not appear.
    m_pUI->ShowUpperFadeMsg("gone");
    m_pUI->ShowHorScrollMsg("gone");
    Advance(1.0);
    EXPECT_FLOAT_EQ(0.0f, m_pUI->FindFrame(pFade, "Frm_Content1")->mRegion.mAlpha);
    EXPECT_FLOAT_EQ(0.0f, BarFrame()->mRegion.mAlpha);
}

TEST_F(Notices, TheInstallsCommonWidgetsCarryBothDisplays)
{
    // Copies the install's own lobby UI files, instead of the test documents, into the scratch
    // folder.
    CopyLobbyUI();
    EnterRoom(true);
    ASSERT_TRUE(m_pFade->IsInitialized()) << m_kReports.Dump();
    m_pUI->ShowHorScrollMsg("notice");
    m_pUI->ShowUpperFadeMsg("fading");
    Step();
    Step();
    ASSERT_EQ(1u, m_pBar->GetRunningCount());
    EXPECT_EQ(_HorScrollMsg::STATE_SCROLLING, m_pBar->GetItem(0)->GetState());
    EXPECT_EQ("fading", std::string(m_pFade->GetLine(1)->GetText().c_str()));
    EXPECT_EQ(0u, m_kReports.Count()) << m_kReports.Dump();
}

TEST_F(Notices, ScriptsAddTextsToBothNotices)
{
    Widgets(NoticeBarDocument() + FadeDocument());
    EnterRoom(true);
    ClientTest::BareLua kLua;
    ASSERT_TRUE(kLua.Open(tolua_MsgBoxPackage_open));
    // Points the script bindings at this UI. It is cleared at the end, so the bindings do not keep
    // this test's UI after it is gone.
    Nx::SetScriptUI(m_pUI.get());
    EXPECT_EQ("",
              kLua.Run("Nx_HorScrollMsg(5) Nx_HorScrollMsg(nil) Nx_UpperFadeMsg(5) Nx_UpperFadeMsg(nil)"));
    EXPECT_EQ(2u, m_pBar->GetPendingCount());
    EXPECT_EQ(2u, m_pFade->GetTextCount());
    EXPECT_EQ("5", std::string(m_pFade->GetLine(1)->GetText().c_str()));
    for (const char* pcName : {"Nx_HorScrollMsg", "Nx_UpperFadeMsg"})
        EXPECT_NE(
            std::string::npos,
            kLua.Run(std::string(pcName) + "()").find(std::string("error in function '") + pcName + "'."));
    EXPECT_EQ(2u, m_pBar->GetPendingCount());
    EXPECT_EQ(2u, m_pFade->GetTextCount());
    // The first step takes "5" into item 0, leaving the nil text pending.
    Step();
    ASSERT_EQ(1u, m_pBar->GetItemCount());
    EXPECT_EQ("5", std::string(m_pBar->GetItem(0)->GetText().c_str()));
    EXPECT_EQ(1u, m_pBar->GetPendingCount());
    Nx::SetScriptUI(nullptr);
}
} // namespace
