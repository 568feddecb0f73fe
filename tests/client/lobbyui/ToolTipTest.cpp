// The room's tooltip bar on the panel bench over the install's "tooltip"
// document: the counters in digit faces, the private-chat notices the real
// private chat queues, the message and hint buttons, and the blinking clip.
#include "lobbyui/CtUIToolTip.h"

#include "features/PrivateChat.h"
#include "lobbyui/FriendPanelHost.h"

#include "ChatTestSupport.h"
#include "FriendPanelSupport.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIMovieClip.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUISkin.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using Nx::CtUIRoom;
using Nx::CtUIToolTip;

namespace
{
// A room panel the bar shows and hides, recording each swap.
class SwapRecorder : public Nx::CtUIRoomPanel, public Nx::SwappedPanel
{
public:
    // Holds a reference to the bench's call list and the name pointer itself, so both must outlive
    // the recorder; the tests pass string literals.
    SwapRecorder(std::vector<std::string>& rCalls, const char* pcName) : m_rCalls(rCalls), m_pcName(pcName) {}
    bool Initialize() override { return true; }
    // Writes "swap friend" or "swap prompt" into the same list that records chat openings, so one
    // vector shows the order of everything the bar's buttons trigger.
    void SwapShow() override { m_rCalls.push_back(std::string("swap ") + m_pcName); }

private:
    std::vector<std::string>& m_rCalls;
    const char* m_pcName;
};

class ToolTipBench : public FriendPanelTest::RoomPanelBench
{
protected:
    // The three slots get their makers before InitRoomUI, so Panel(TOOLTIP) afterwards is a real
    // CtUIToolTip and the friend and prompt slots are recorders whose swaps can be checked.
    void SetUp() override
    {
        RoomPanelBench::SetUp();
        m_pUI->SetRoomPanelMaker(CtUIRoom::TOOLTIP, [this](Nx::CtUISystem* pOwner)
                                 { return std::make_unique<CtUIToolTip>(pOwner, Host()); });
        m_pUI->SetRoomPanelMaker(CtUIRoom::FRIEND, [this](Nx::CtUISystem*)
                                 { return std::make_unique<SwapRecorder>(Calls(), "friend"); });
        m_pUI->SetRoomPanelMaker(CtUIRoom::SYSTEM_PROMPT, [this](Nx::CtUISystem*)
                                 { return std::make_unique<SwapRecorder>(Calls(), "prompt"); });
        m_pUI->InitRoomUI();
        // The dynamic_cast gives null if the TOOLTIP slot holds anything other than a CtUIToolTip;
        // the assert then stops the test.
        m_pBar = dynamic_cast<CtUIToolTip*>(Panel(CtUIRoom::TOOLTIP));
        ASSERT_NE(nullptr, m_pBar);
        ASSERT_NE(nullptr, m_pBar->GetWindow()) << "the bar initialised";
        // One short tick lets the bar update once before each test begins.
        Advance(0.01);
    }
    // The faces of the group's hundreds, tens and units ("" for none).
    std::array<std::string, 3> Digits(CtUIToolTip::Group eGroup)
    {
        std::array<std::string, 3> a;
        for (int i = 0; i < 3; ++i)
        {
            // Place(i) runs from hundreds at 0 to units at 2; a missing picture or one with no
            // face reads as "", so blank places compare equal to empty strings.
            Nx::UISubPicture* p = m_pBar->GetDigit(eGroup, CtUIToolTip::Place(i));
            a[size_t(i)] = p && p->GetFace() ? p->GetFace()->mName.c_str() : "";
        }
        return a;
    }
    // A press and a release of the left button at the button's centre.
    void Click(CtUIToolTip::Group eGroup)
    {
        Nx::UIButton* pButton = m_pBar->GetButton(eGroup);
        EXPECT_TRUE(Key(pButton, 240, true, Centre(pButton)));
        EXPECT_TRUE(Key(pButton, 240, false, Centre(pButton)));
    }

    CtUIToolTip* m_pBar = nullptr;
};

// Leading places stay blank: 40 shows only tens and units, while 100 fills all three. Counts past
// 999 keep only their units (1005 shows just "five"), and negative counts show nothing.
TEST_F(ToolTipBench, CountsShowTheirPlacesInDigitFaces)
{
    typedef std::array<std::string, 3> Faces;
    const struct
    {
        int iCount;
        Faces faces;
    } aCases[] = {
        {0, {"", "", ""}},          {7, {"", "", "seven"}},
        {40, {"", "four", "zero"}}, {305, {"three", "zero", "five"}},
        {1005, {"", "", "five"}},   {-1, {"", "", ""}},
        {99, {"", "nine", "nine"}}, {100, {"one", "zero", "zero"}},
    };
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(k.iCount);
        m_pBar->SetMailNum(k.iCount);
        m_pBar->SetHintNum(k.iCount);
        EXPECT_EQ(k.faces, Digits(CtUIToolTip::GROUP_MAIL));
        EXPECT_EQ(k.faces, Digits(CtUIToolTip::GROUP_HINT));
        // The stored count is kept as given, even when the faces cannot show it, such as 1005 or
        // -1.
        EXPECT_EQ(k.iCount, m_pBar->GetMailNum());
    }
    // The message group was never set, so all three of its places stay blank.
    EXPECT_EQ((Faces{"", "", ""}), Digits(CtUIToolTip::GROUP_MESSAGE));
    // Indexes outside 0 to 9 have no face name.
    EXPECT_STREQ("", CtUIToolTip::DigitFaceName(10));
    EXPECT_STREQ("", CtUIToolTip::DigitFaceName(-1));
    // None of these counts, including the odd ones, files an error report.
    EXPECT_EQ(0u, m_kReports.Count());
}

TEST_F(ToolTipBench, PrivateLinesQueueOneNoticePerPairAndTheButtonOpensTheNewestFirst)
{
    // Ann (id 5) is the main player, so every message below is a private line to or from her.
    ChatTest::ChatHost kHost;
    kHost.pUI = m_pUI.get();
    ChatTest::ChatPlayer kMain(5, "ann");
    kHost.pMain = &kMain;
    ChatTest::HostHolder kOwner;
    kOwner.SetFeatureHost(&kHost);
    Nx::chat::SCtPrivateChat kChat(&kOwner);
    kChat.SetRoomPanels(m_pUI.get());
    ASSERT_TRUE(kChat.Initialize(m_scratch.Path(), "ann"));
    // The bar registers itself as the UI's message-notice panel; this is how the private chat's
    // queued notices reach it.
    EXPECT_EQ(static_cast<Nx::IMessageNoticePanel*>(m_pBar), m_pUI->GetUIMessageNotices());

    // Bob to ann, ann to bob and bob again all belong to one pair, so together they yield a single
    // notice.
    kChat.OnRecvPrivateMsg("hi", 7, "bob", 5, "ann");
    kChat.OnRecvPrivateMsg("hello", 5, "ann", 7, "bob");
    kChat.OnRecvPrivateMsg("again", 7, "bob", 5, "ann");
    EXPECT_EQ(1u, m_pBar->GetMessageNotices().size()) << "one pair, either direction";
    kChat.OnRecvPrivateMsg("yo", 8, "carl", 5, "ann");
    kChat.OnRecvPrivateMsg("hey", 9, "dave", 5, "ann");
    EXPECT_EQ(3u, m_pBar->GetMessageNotices().size());
    // Three queued notices show as "three" in the units place of the message group.
    EXPECT_EQ((std::array<std::string, 3>{"", "", "three"}), Digits(CtUIToolTip::GROUP_MESSAGE));

    Nx::UIButton* pButton = m_pBar->GetButton(CtUIToolTip::GROUP_MESSAGE);
    // A point five pixels past the button's right edge, level with its top, lies outside the
    // button.
    const Nx::Vector2i outside(int16_t(pButton->mRegion.GetRight() + 5), int16_t(pButton->mRegion.GetTop()));
    EXPECT_TRUE(Key(pButton, 240, false, outside));
    EXPECT_TRUE(Key(pButton, 241, false, Centre(pButton)));
    EXPECT_TRUE(Key(pButton, 240, true, Centre(pButton)));
    // A release outside the button, a release of the right button (241) and a bare press each
    // record nothing.
    EXPECT_EQ(std::vector<std::string>{}, Calls()) << "outside, the right button and a press do nothing";

    // Four clicks on three notices: each of the first three opens the newest remaining pair, dave
    // (9), then carl (8), then bob (7). The fourth finds the queue empty and swaps the friend
    // panel.
    for (int i = 0; i < 4; ++i)
        Click(CtUIToolTip::GROUP_MESSAGE);
    EXPECT_EQ((std::vector<std::string>{"chat 9 dave 5 ann", "chat 8 carl 5 ann", "chat 7 bob 5 ann",
                                        "swap friend"}),
              Calls());
    EXPECT_TRUE(m_pBar->GetMessageNotices().empty());
    // Once the queue is empty, the message digits go blank again.
    EXPECT_EQ((std::array<std::string, 3>{"", "", ""}), Digits(CtUIToolTip::GROUP_MESSAGE));

    // The dialog opening a pair's page takes its notice, in either order.
    m_pBar->AddMessageNotice(7, "bob", 5, "ann");
    m_pBar->AddMessageNotice(8, "carl", 5, "ann");
    // The pair is given in the reverse order of the add, yet it still removes bob's notice and
    // leaves only carl's.
    m_pBar->RemoveMessageNotice(5, "ann", 7, "bob");
    ASSERT_EQ(1u, m_pBar->GetMessageNotices().size());
    EXPECT_EQ(8, m_pBar->GetMessageNotices().front().iFirstID);
}

TEST_F(ToolTipBench, TheHintButtonSwapsThePromptPanelAndTheMailButtonTheMailPanel)
{
    // A hint click swaps the prompt recorder; the mail click adds nothing to Calls because the
    // mail panel is not one of the recorders.
    Click(CtUIToolTip::GROUP_HINT);
    Click(CtUIToolTip::GROUP_MAIL);
    // A press alone, with no release, triggers no second swap.
    Key(m_pBar->GetButton(CtUIToolTip::GROUP_HINT), 240, true,
        Centre(m_pBar->GetButton(CtUIToolTip::GROUP_HINT)));
    EXPECT_EQ((std::vector<std::string>{"swap prompt"}), Calls());
    EXPECT_NE(nullptr, m_pBar->GetUserButton());
}

TEST_F(ToolTipBench, TheClipBlinksWhileTheCountLastsFinishesItsRunAndLoopsWhileHovered)
{
    Nx::UIMovieClip* pClip = m_pBar->GetAnimation(CtUIToolTip::GROUP_HINT);
    ASSERT_NE(nullptr, pClip);
    // With a hint count of 0 the clip is at rest.
    EXPECT_EQ(Nx::UIMovieClip::STOPPED, pClip->GetState());
    m_pBar->SetHintNum(1);
    Advance(0.01);
    ASSERT_EQ(Nx::UIMovieClip::PLAYING, pClip->GetState());
    EXPECT_FALSE(pClip->mLoop) << "one run at a time";
    // Several runs of four frames at 0.1 s: the frame a run ends in, the
    // bar starts the next.
    int iRests = 0;
    // 30 ticks of 0.05 s cover 1.5 s, or about three 0.4 s runs. A tick where the clip rests must
    // follow a playing tick, which shows the bar restarts the clip within one tick.
    for (int i = 0; i < 30; ++i)
    {
        const bool bWasPlaying = pClip->GetState() == Nx::UIMovieClip::PLAYING;
        Advance(0.05);
        if (pClip->GetState() != Nx::UIMovieClip::PLAYING)
        {
            ++iRests;
            EXPECT_TRUE(bWasPlaying) << "never at rest two frames running, frame " << i;
        }
    }
    EXPECT_GE(iRests, 2) << "one run at a time";
    // Dropping the count to 0 lets the current run finish instead of cutting it short; the loop
    // gives up after 100 ticks so it cannot hang.
    m_pBar->SetHintNum(0);
    int iFrames = 0;
    while (pClip->GetState() == Nx::UIMovieClip::PLAYING && iFrames < 100)
    {
        Advance(0.05);
        ++iFrames;
    }
    EXPECT_EQ(Nx::UIMovieClip::STOPPED, pClip->GetState());
    EXPECT_GE(iFrames, 1) << "the run under way goes on";
    // A run lasts 0.4 s, so it must end within 10 ticks of 0.05 s.
    EXPECT_LE(iFrames, 10) << "and ends";
    // Half a second later the clip is still at rest, which shows a count of 0 never restarts it.
    Advance(0.5);
    EXPECT_EQ(Nx::UIMovieClip::STOPPED, pClip->GetState()) << "a count of 0 starts no run";

    Nx::UIButton* pButton = m_pBar->GetButton(CtUIToolTip::GROUP_HINT);
    ASSERT_TRUE(pButton->mOnMouseOver);
    // Hovering sets the clip to loop, so it keeps playing across 1.5 s with a count of 0; moving
    // off stops it at once.
    EXPECT_TRUE(pButton->mOnMouseOver(pButton, true));
    EXPECT_TRUE(pClip->mLoop);
    for (int i = 0; i < 30; ++i)
        Advance(0.05);
    EXPECT_EQ(Nx::UIMovieClip::PLAYING, pClip->GetState()) << "hovering loops";
    EXPECT_TRUE(pButton->mOnMouseOver(pButton, false));
    EXPECT_EQ(Nx::UIMovieClip::STOPPED, pClip->GetState());
}

// The fixture adds nothing to the bench, so each test writes its own document first and then
// builds a bar over it.
class ToolTipDocument : public FriendPanelTest::RoomPanelBench
{
};

TEST_F(ToolTipDocument, ABarWithoutItsWindowFailsWithTheLine)
{
    // The layout holds only a window named "Other", so the bar cannot find its own window.
    PutDocument("ui/tooltip.cs",
                "//NxA\nRoot\n{\n\tLayout\n\t{\n\t\tWindow = \"Other\"\n\t\t{\n\t\t}\n\t}\n}\n");
    CtUIToolTip kBar(m_pUI.get(), Host());
    EXPECT_FALSE(kBar.Initialize());
    ASSERT_LE(1u, m_kReports.Count());
    // The last report carries the method name as its title and the missing window's name in its
    // text.
    EXPECT_EQ("CtUIToolTip::Initialize()", m_kReports.All().back().sTitle);
    EXPECT_EQ("can not find window<ToolTip_Window>", m_kReports.All().back().sText);
    // After the failed Initialize, the counters, the notice queue and Update still run without any
    // widgets.
    kBar.SetMailNum(5);
    kBar.AddMessageNotice(1, "a", 2, "b");
    kBar.Update();
    EXPECT_EQ(5, kBar.GetMailNum()) << "counters work without widgets";
}
} // namespace
