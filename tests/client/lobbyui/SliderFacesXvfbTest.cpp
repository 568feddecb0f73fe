// The sliders of the room's scrolling lists and texts drawn for real (Mesa
// under Xvfb) from the install's layouts, each with more than it shows: the
// friend list and the system prompts (many rows), the room's chat and a
// private chat page (many lines). Read back: a track unlike the window's
// ground under it, a thumb unlike its track and shorter than it, marks on
// the arrows, and the thumb drawn further down once the content is scrolled
// (arrows or wheel, as the window offers). The frames are saved as
// slider_<case>_drawn.png and slider_<case>_scrolled.png in the folder the
// test program started in.
#include "ChatTestSupport.h"
#include "ClientXvfb.h"
#include "FriendPanelSupport.h"

#include "features/CtChatSystem.h"
#include "features/CtFriendSystem.h"
#include "features/CtUserDB.h"
#include "features/PrivateChat.h"
#include "lobbyui/CtUIChat.h"
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUIListEx.h"
#include "lobbyui/CtUIPrivateChat.h"
#include "lobbyui/CtUISystemPrompt.h"
#include "lobbyui/UIKinds.h"

#include "ui/NxUIButton.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A room where only the main player is known and every match chats.
class SliderChatRoom : public Nx::ChatPanelRoom
{
public:
    SliderChatRoom(Nx::chat::SCtChatSystem& rChat, Nx::Player& rMain) : m_rChat(rChat), m_rMain(rMain) {}
    Nx::chat::SCtChatSystem* GetChatSystem() override { return &m_rChat; }
    Nx::Player* GetMainPlayer() override { return &m_rMain; }
    Nx::Player* GetPlayer(int) override { return nullptr; }
    bool MatchAllowsChat(int) override { return true; }
    void CallOnPlayerTalkInDesk(int, const char*) override {}

private:
    Nx::chat::SCtChatSystem& m_rChat;
    Nx::Player& m_rMain;
};

// A slider as a window shows it: the track, its arrows when it has them,
// and what scrolls the content by some rows.
struct ShownSlider
{
    Nx::UISlider* pSlider = nullptr;
    Nx::UIButton* pUp = nullptr;
    Nx::UIButton* pDown = nullptr;
    // The rows on view and all of them, for the thumb's length; 0 rows for
    // a text whose lines are only counted by its area.
    size_t uVisible = 0, uTotal = 0;
    std::function<void()> fnScroll;
};

class SliderFacesXvfb : public ClientXvfbTest::ClientXvfb, public testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        ClientXvfb::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The private page's header and body formats.
        std::vector<ClientTest::TableRow> kRows = {{"11101", "%1% with %2%"}, {"11102", "%1% and %2%"},
                                                   {"11103", "me %1% %2%"},   {"11104", "%1%"},
                                                   {"11106", "%1%"},          {"11114", "%1% at %2%"}};
        ASSERT_TRUE(m_texts.LoadTable(
            ClientTest::PutTable(m_scratch, "slidertext.tab", ClientTest::TableText(kRows)).c_str(), 0));
    }
    void BeforeRelease() override
    {
        if (m_pUI)
            UI().ReleaseRoomUI();
        m_pSession.reset();
        m_pChat.reset();
        m_pPrompts.reset();
    }
    std::unique_ptr<Nx::FriendPanelHost> Host()
    {
        return std::make_unique<FriendPanelTest::RecordingFriendHost>(m_pShared);
    }
    void OpenDB()
    {
        if (m_pDB)
            return;
        std::filesystem::create_directories(m_scratch / "db");
        m_pDB.reset(new CtUserDB(m_scratch / "db"));
        ASSERT_TRUE(m_pDB->Initialize("ann"));
        m_pShared->pUserDB = m_pDB.get();
        m_pShared->iMainID = 5;
    }
    static void Raise(Nx::UIArea* pWindow)
    {
        pWindow->SetAlpha(1.0f, 0);
        pWindow->BringToFront(nullptr);
    }

public:
    // The friend window with twenty friends; the down arrow pressed five
    // times.
    ShownSlider FriendList()
    {
        OpenDB();
        UI().SetRoomPanelMaker(Nx::CtUIRoom::FRIEND, [this](Nx::CtUISystem* pOwner)
                               { return std::make_unique<Nx::CtUIFriend>(pOwner, Host()); });
        EXPECT_TRUE(UI().LoadLayout("ui/friends"));
        UI().InitRoomUI();
        auto* pFriends = dynamic_cast<Nx::CtUIFriend*>(UI().GetUIRoom()->GetPanel(Nx::CtUIRoom::FRIEND));
        if (!pFriends || !pFriends->GetWindow())
            return {};
        m_kFriends.resize(20);
        for (size_t i = 0; i < m_kFriends.size(); ++i)
        {
            Nx::CtFriend& k = m_kFriends[i];
            k.m_iID = int(10 + i);
            k.m_iUID = int(1010 + i);
            k.m_strName = "friend" + std::to_string(i);
            k.m_bOnline = true;
            k.m_iDetail4 = 30;
            k.m_iSex = 1;
            pFriends->AddFriendItem(&k);
        }
        pFriends->Show();
        return ListSlider(pFriends->GetList(), m_kFriends.size());
    }
    // The system prompts with fifteen requests.
    ShownSlider PromptList()
    {
        OpenDB();
        EXPECT_TRUE(UI().LoadLayout("ui/friends"));
        m_pPrompts.reset(new Nx::CtUISystemPrompt(&UI(), Host()));
        if (!m_pPrompts->Initialize())
            return {};
        for (int i = 0; i < 15; ++i)
            m_pPrompts->AddPrompt("request " + std::to_string(i), "request " + std::to_string(i));
        m_pPrompts->Refresh();
        Raise(m_pPrompts->GetWindow());
        return ListSlider(m_pPrompts->GetList(), 15);
    }
    ShownSlider ListSlider(Nx::CtUIListEx* pList, size_t uTotal)
    {
        ShownSlider k;
        k.pSlider = pList->GetSlider();
        k.pUp = pList->GetUpArrow();
        k.pDown = pList->GetDownArrow();
        k.uVisible = size_t(pList->GetRows());
        k.uTotal = uTotal;
        k.fnScroll = [this, pDown = k.pDown]
        {
            for (int i = 0; i < 5; ++i)
            {
                Click(Centre(pDown));
                Frames(1);
            }
        };
        return k;
    }
    // The room's chat with forty lines on its general channel; the up arrow
    // pressed twelve times.
    ShownSlider RoomChat()
    {
        EXPECT_TRUE(UI().LoadLayout("ui/room"));
        m_pChat.reset(new Nx::CtUIChat(&UI(), std::make_unique<SliderChatRoom>(m_kChatSystem, m_kMain)));
        if (!m_pChat->Initialize())
            return {};
        Raise(m_pChat->GetFrame());
        Nx::UITextArea* pArea = m_pChat->GetArea(Nx::CtUIChat::CHANNEL_GENERAL);
        pArea->SetAlpha(1.0f, 0);
        Frames(2);
        for (int i = 0; i < 40; ++i)
            m_pChat->AddGeneralParagraph(("line " + std::to_string(i)).c_str(), nullptr, 0xFFFFFF);
        ShownSlider k;
        k.pSlider = m_pChat->GetSlider();
        k.pUp = Nx::FindChildOfKind<Nx::UIButton>(m_pChat->GetFrame(), "SCrollUp Button");
        k.pDown = Nx::FindChildOfKind<Nx::UIButton>(m_pChat->GetFrame(), "SCrollDown Button");
        k.fnScroll = [this, pUp = k.pUp]
        {
            for (int i = 0; i < 12; ++i)
            {
                Click(Centre(pUp));
                Frames(1);
            }
        };
        return k;
    }
    // A private chat page with thirty lines from the peer; the wheel over
    // its text, ten steps back.
    ShownSlider PrivateChat()
    {
        UI().SetRoomPanelMaker(Nx::CtUIRoom::PRIVATE_CHAT_DIALOG,
                               [this](Nx::CtUISystem* pOwner)
                               {
                                   auto pDialog = std::make_unique<Nx::CtUIPrivateChatDialog>(
                                       pOwner, std::make_unique<SliderChatRoom>(m_kChatSystem, m_kMain));
                                   pDialog->SetTodaySource([] { return std::string("2026-12-16"); });
                                   return pDialog;
                               });
        EXPECT_TRUE(UI().LoadLayout("ui/room"));
        UI().InitRoomUI();
        auto* pDialog = dynamic_cast<Nx::CtUIPrivateChatDialog*>(
            UI().GetUIRoom()->GetPanel(Nx::CtUIRoom::PRIVATE_CHAT_DIALOG));
        EXPECT_NE(nullptr, pDialog);
        if (!pDialog)
            return {};
        m_pSession.reset(new Nx::chat::SCtPrivateChatSession(m_kChatSystem.GetPrivateChat()));
        m_pSession->Init(6, "Amy", 5, "Bee");
        pDialog->ShowSession(m_pSession.get());
        Nx::CtUIPrivateChatChildDialog* pPage = pDialog->PageOf(m_pSession.get());
        EXPECT_NE(nullptr, pPage);
        if (!pPage)
            return {};
        Frames(2);
        for (int i = 0; i < 15; ++i)
        {
            Nx::chat::PrivateChatLog kLog;
            kLog.iSendID = 6;
            kLog.iRecvID = 5;
            kLog.sSendName = "Amy";
            kLog.sRecvName = "Bee";
            kLog.sTime = "2026-12-16 10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            kLog.sText = "private line " + std::to_string(i);
            m_pSession->InsertLog(kLog);
        }
        ShownSlider k;
        k.pSlider = pPage->GetSlider();
        k.fnScroll = [this, pArea = pPage->GetArea()]
        {
            Nx::Vector2i at = Centre(pArea);
            Core().OnMouseWheel(&at, 10.0f);
            Frames(1);
        };
        return k;
    }

protected:
    static Nx::Vector2i Centre(const Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        return Nx::Vector2i(int16_t((r.GetLeft() + r.GetRight()) / 2),
                            int16_t((r.GetTop() + r.GetBottom()) / 2));
    }
    // Pixels inside the area's two-pixel rim darker than its light face: the
    // mark drawn on it, in the open frame.
    int MarkPixels(const Nx::UIArea* pArea)
    {
        const Nx::UIRegion& m = pArea->mRegion;
        int iMark = 0;
        for (int y = int(m.GetTop()) + 2; y < int(m.GetBottom()) - 2; ++y)
            for (int x = int(m.GetLeft()) + 2; x < int(m.GetRight()) - 2; ++x)
            {
                const Nx::Color4ub c = Pixel(x, y);
                iMark += c.r + c.g + c.b < 450 ? 1 : 0;
            }
        return iMark;
    }
    // The mean colour across the slider (a pixel in from each side) between
    // two heights, in the open frame.
    std::array<int, 3> MeanAcross(const Nx::UISlider* pSlider, float fTop, float fBottom)
    {
        const Nx::UIRegion& r = pSlider->mRegion;
        std::array<int, 3> kSum = {0, 0, 0};
        int iCount = 0;
        for (int y = int(fTop) + 1; y < int(fBottom) - 1; ++y)
            for (int x = int(r.GetLeft()) + 1; x < int(r.GetRight()) - 1; ++x, ++iCount)
            {
                const Nx::Color4ub c = Pixel(x, y);
                kSum[0] += c.r, kSum[1] += c.g, kSum[2] += c.b;
            }
        for (int& i : kSum)
            i /= std::max(iCount, 1);
        return kSum;
    }
    static int Distance(const std::array<int, 3>& a, const std::array<int, 3>& b)
    {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }
    void Shoot(const std::string& sName)
    {
        EXPECT_TRUE(SaveScreenshot(StartFolder() + "/" + sName));
        if (const char* pcShots = std::getenv("DV_SLIDER_SHOTS"))
        {
            EXPECT_TRUE(SaveScreenshot(std::string(pcShots) + "/" + sName));
        }
    }

    Nx::chat::SCtChatSystem m_kChatSystem{Nx::chat::ChatRoomAccess()};
    ChatTest::ChatPlayer m_kMain{5, "Bee"};
    std::unique_ptr<Nx::CtUIChat> m_pChat;
    std::unique_ptr<Nx::chat::SCtPrivateChatSession> m_pSession;
    // Outlive the room's panels, which the tear-down releases.
    std::unique_ptr<CtUserDB> m_pDB;
    std::shared_ptr<FriendPanelTest::RecordingFriendHost::Shared> m_pShared =
        std::make_shared<FriendPanelTest::RecordingFriendHost::Shared>();
    std::unique_ptr<Nx::CtUISystemPrompt> m_pPrompts;
    std::deque<Nx::CtFriend> m_kFriends;
};

struct SliderCase
{
    const char* pcName;
    ShownSlider (SliderFacesXvfb::*pfnOpen)();
};
// Friend list and prompts: rows; room chat and private page: lines.
const SliderCase kSliderCases[] = {
    {"friends", &SliderFacesXvfb::FriendList},
    {"prompts", &SliderFacesXvfb::PromptList},
    {"room_chat", &SliderFacesXvfb::RoomChat},
    {"private_chat", &SliderFacesXvfb::PrivateChat},
};
} // namespace

TEST_P(SliderFacesXvfb, TrackThumbAndArrowsAreDrawnAndTheThumbFollows)
{
    const SliderCase* pCase = nullptr;
    for (const SliderCase& c : kSliderCases)
        if (std::string(c.pcName) == GetParam())
            pCase = &c;
    ASSERT_NE(nullptr, pCase);
    const ShownSlider k = (this->*pCase->pfnOpen)();
    ASSERT_NE(nullptr, k.pSlider);
    Nx::UISlider* pSlider = k.pSlider;
    Frames(3);
    ASSERT_GT(pSlider->mRegion.GetRelativeAlpha(), 0.0f) << "the slider is shown";
    const Nx::UIRegion& kBar = pSlider->mRegion;
    const float fTop = kBar.GetTop(), fBottom = kBar.GetBottom(), fLength = fBottom - fTop;
    const float fKnobStart = pSlider->mKnobStart, fKnobEnd = pSlider->mKnobEnd;
    // The thumb: some length, shorter than the track, as long as the share
    // of the rows on view where they are counted.
    EXPECT_GE(fKnobEnd - fKnobStart, kBar.GetWidth() - 0.5f) << "no shorter than the track is wide";
    EXPECT_LT(fKnobEnd - fKnobStart, 0.9f * fLength) << "shorter than the track";
    if (k.uTotal > 0)
    {
        EXPECT_NEAR(float(k.uVisible) / float(k.uTotal) * fLength, fKnobEnd - fKnobStart, 1.0f);
    }
    // The track where the thumb is not: the longer side of it.
    const bool bBelow = fBottom - fKnobEnd >= fKnobStart - fTop;
    const float fTrackTop = bBelow ? fKnobEnd : fTop, fTrackBottom = bBelow ? fBottom : fKnobStart;
    ASSERT_GT(fTrackBottom - fTrackTop, 6.0f);

    pSlider->SetAlpha(0.0f, 0);
    Frames(2);
    OpenFrame();
    const std::array<int, 3> kGround = MeanAcross(pSlider, fTrackTop, fTrackBottom);
    CloseFrame();
    pSlider->SetAlpha(1.0f, 0);
    Frames(2);

    OpenFrame();
    Shoot(std::string("slider_") + pCase->pcName + "_drawn.png");
    const std::array<int, 3> kThumb = MeanAcross(pSlider, fKnobStart, fKnobEnd);
    const std::array<int, 3> kTrack = MeanAcross(pSlider, fTrackTop, fTrackBottom);
    for (Nx::UIButton* pArrow : {k.pUp, k.pDown})
        if (pArrow)
        {
            EXPECT_GT(MarkPixels(pArrow), 3) << pArrow->mName.c_str() << " shows no mark";
        }
    CloseFrame();
    EXPECT_GT(Distance(kTrack, kGround), 90) << "the track is drawn over the window's ground";
    EXPECT_GT(Distance(kThumb, kTrack), 90) << "the thumb stands out of its track";

    // Scrolled: the thumb elsewhere, of the same length, drawn there.
    k.fnScroll();
    Frames(3);
    const float fMovedStart = pSlider->mKnobStart, fMovedEnd = pSlider->mKnobEnd;
    EXPECT_GT(std::abs(fMovedStart - fKnobStart), 3.0f)
        << "the thumb moved from " << fKnobStart << " (now " << fMovedStart << ")";
    EXPECT_NEAR(fKnobEnd - fKnobStart, fMovedEnd - fMovedStart, 1.0f) << "and kept its length";
    OpenFrame();
    Shoot(std::string("slider_") + pCase->pcName + "_scrolled.png");
    const std::array<int, 3> kMoved = MeanAcross(pSlider, fMovedStart, fMovedEnd);
    CloseFrame();
    EXPECT_LT(Distance(kMoved, kThumb), 30) << "the thumb is drawn where it went";
}

INSTANTIATE_TEST_SUITE_P(Windows, SliderFacesXvfb,
                         testing::Values("friends", "prompts", "room_chat", "private_chat"),
                         [](const testing::TestParamInfo<const char*>& k) { return std::string(k.param); });
