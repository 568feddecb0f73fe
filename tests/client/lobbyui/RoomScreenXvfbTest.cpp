// A whole client in a window (Mesa under Xvfb) against the local platform
// server over 127.0.0.1, as a player finds its screens: the window's title
// names each stage (login, lobby, the room), the room's chat buttons carry
// their captions and glyphs, and the chat's channel selector shows the
// current channel and opens a list of the channels to pick from, each
// entry inside the list's border. The frames are saved as
// roomscreen_chat.png and roomscreen_channels.png in the folder the test
// program started in.
#include "RoomRoadPeer.h"

#include "lobbyui/CtUIChat.h"
#include "stages/CtLoginStage.h"

#include "ui/NxUIButton.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIMenu.h"
#include "ui/NxUIWindow.h"

#include <array>
#include <string>
#include <vector>

namespace
{
class RoomScreenXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    const char* Scenario() const override { return m_sScenario.c_str(); }
    const char* ScenarioName() const override { return "roomscreen.cfg"; }

    std::string Title() { return SDL_GetWindowTitle(SDL_GetWindowFromID(WindowID())); }
    Nx::CtUIChat* Chat() { return UI().GetUIChat(); }
    Nx::UIContext* OpenList()
    {
        Nx::UIContext* p = UI().GetContextMenu(false);
        return p && p->mRegion.GetRelativeAlpha() > 0 ? p : nullptr;
    }
    // The channel names of the text table, as the client holds them.
    std::string ChannelText(int iID) { return UI().GetText(uint32_t(iID)).c_str(); }
    static int Brightness(const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; }
    // The open list above the selector: every row inside the list's border,
    // and the last row's writing ends clear of the dark bottom edge (two
    // rows) that the selector meets.
    void ExpectEntriesInsideTheList(Nx::UIContext* pOpen)
    {
        const Nx::UIRegion& kInner = *pOpen->GetEntryLabel(0)->GetParent()->GetRegion();
        for (uint32_t i = 0; i < pOpen->GetEntryCount(); ++i)
        {
            const Nx::UIRegion& r = pOpen->GetEntryLabel(i)->mRegion;
            EXPECT_GE(r.GetTop(), kInner.GetTop()) << "entry " << i;
            EXPECT_LE(r.GetBottom(), kInner.GetBottom()) << "entry " << i;
        }
        const Nx::UIRegion& kLast = pOpen->GetEntryLabel(pOpen->GetEntryCount() - 1)->mRegion;
        const int iEdge = int(pOpen->mRegion.GetBottom()) - 2;
        OpenFrame();
        EXPECT_TRUE(SaveFrameAs("roomscreen_channels.png"));
        int iLowest = -1;
        for (int y = int(kLast.GetTop()); y < iEdge; ++y)
            for (int x = int(kLast.GetLeft()) + 1; x < int(kLast.GetRight()) - 1; ++x)
                if (Brightness(PixelAt(x, y)) < 150)
                    iLowest = y;
        CloseFrame();
        ASSERT_GT(iLowest, int(kLast.GetTop())) << "the last entry's writing is drawn";
        EXPECT_LT(iLowest, iEdge - 1)
            << "the last entry's writing runs into the list's bottom edge at " << iEdge;
    }

    const std::string m_sScenario = ClientXvfbTest::TwoPlayerRoomScenario("");
};
} // namespace

TEST_F(RoomScreenXvfb, TheTitleNamesEachStageAndTheChatsControlsShowWhatTheyDo)
{
    EXPECT_EQ("Casual Games - Login", Title());
    ASSERT_NO_FATAL_FAILURE(LogInAndEnter("alice", 5, 1001));
    ASSERT_TRUE(RoundsUntil([this] { return Region() && Chat() && Chat()->GetFrame(); }, 600)) << Dump();
    EXPECT_EQ("Casual Games - Room 8", Title());
    Rounds(5);

    // The selector names the general channel before any pick.
    Nx::UIList* pList = Chat()->GetChannelList();
    ASSERT_NE(nullptr, pList);
    EXPECT_EQ(ChannelText(2010), pList->GetText().c_str());
    EXPECT_FALSE(ChannelText(2010).empty());

    // Send, scroll and close carry captions, drawn dark on their light faces.
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("roomscreen_chat.png"));
    const struct
    {
        const char* pcWhat;
        Nx::UIButton* pButton;
    } aButtons[] = {
        {"send", Chat()->GetSendButton()},
        {"scroll up", Chat()->GetScrollUpButton()},
        {"scroll down", Chat()->GetScrollDownButton()},
        {"close", Chat()->GetCloseButton()},
        {"channel selector", pList},
    };
    for (const auto& k : aButtons)
    {
        ASSERT_NE(nullptr, k.pButton) << k.pcWhat;
        EXPECT_FALSE(k.pButton->mLabel.GetText().IsEmpty()) << k.pcWhat;
        const Nx::UIRegion& r = k.pButton->mRegion;
        int iDark = 0;
        for (int y = int(r.GetTop()) + 2; y < int(r.GetBottom()) - 2; ++y)
            for (int x = int(r.GetLeft()) + 2; x < int(r.GetRight()) - 2; ++x)
                iDark += Brightness(PixelAt(x, y)) < 250 ? 1 : 0;
        EXPECT_GT(iDark, 6) << k.pcWhat << ": no caption drawn";
    }
    CloseFrame();

    // A click opens the list of the four channels; a pick takes the
    // channel and names it, and the next click opens the list again.
    const struct
    {
        int iEntry;
        int iText;
        int iChannel;
    } aPicks[] = {{1, 2011, 5}, {3, 2013, 1}, {0, 2010, 0}};
    for (const auto& k : aPicks)
    {
        SCOPED_TRACE(k.iText);
        PushClick(Centre(pList));
        Rounds(20);
        Nx::UIContext* pOpen = OpenList();
        ASSERT_NE(nullptr, pOpen) << "the click opens no list";
        ASSERT_EQ(4u, pOpen->GetEntryCount());
        std::vector<std::string> kNames;
        for (uint32_t i = 0; i < 4; ++i)
            kNames.push_back(pOpen->GetEntryLabel(i)->GetText().c_str());
        EXPECT_EQ((std::vector<std::string>{ChannelText(2010), ChannelText(2011), ChannelText(2012),
                                            ChannelText(2013)}),
                  kNames);
        if (k.iEntry == aPicks[0].iEntry)
            ExpectEntriesInsideTheList(pOpen);
        PushClick(Centre(pOpen->GetEntryLabel(uint32_t(k.iEntry))));
        Rounds(20);
        EXPECT_EQ(nullptr, OpenList());
        EXPECT_EQ(k.iChannel, Chat()->GetChatChannel());
        EXPECT_EQ(ChannelText(k.iText), pList->GetText().c_str());
    }
}

// The lobby names itself in the title too.
TEST_F(RoomScreenXvfb, TheLobbyNamesItselfInTheTitle)
{
    auto* pLogin = dynamic_cast<Nx::CtLoginStage*>(m_pClient->GetStage());
    ASSERT_NE(nullptr, pLogin);
    pLogin->StartLogin("alice", "x");
    ASSERT_TRUE(RoundsUntil([&] { return Lobby() && Lobby()->GetPlayerID() == 5; }, 600)) << Dump();
    EXPECT_EQ("Casual Games - Lobby", Title());
}
