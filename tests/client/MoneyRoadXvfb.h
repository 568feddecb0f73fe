// The room of RoomRoadXvfb.h with the real market, and the install's lobby
// script (the lobby then shows the player's money): for the tests that read
// the money in the lobby, the bag and the market.
#pragma once

#include "RoomRoadXvfb.h"

#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/MarketPanelHost.h"

#include "ui/NxUIButton.h"
#include "ui/NxUILabel.h"

#include <string>

namespace ClientXvfbTest
{
class MoneyRoadXvfb : public RoomRoadXvfb
{
protected:
    void SetUp() override
    {
        m_bRealMarket = true;
        RoomRoadXvfb::SetUp();
    }
    void InstallPanels(Nx::CtUISystem& kUI) override
    {
        RoomRoadXvfb::InstallPanels(kUI);
        Nx::InstallMarketPanels(kUI);
    }
    void PrepareInstall() override
    {
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "lobby/ai/lobby.es",
                                    dvtest::GetFile(DV_INSTALL_DIR "/lobby/ai/lobby.es")));
    }

    Nx::CtUIItemBag* Bag() { return RoomPanel<Nx::CtUIItemBag>(Nx::CtUIRoom::ITEM_BAG); }
    Nx::CtUIMarket* Market() { return RoomPanel<Nx::CtUIMarket>(Nx::CtUIRoom::MARKET); }
    Nx::UIButton* ToolButton(const char* pcName)
    {
        return UI().FindButton(UI().FindFrame(nullptr, "Tool Frame"), pcName);
    }
    // The label's text; "(no NAME)" without the label.
    std::string Text(Nx::UIArea* pWindow, const char* pcLabel)
    {
        Nx::UILabel* pLabel = pWindow ? UI().FindLabel(pWindow, pcLabel) : nullptr;
        return pLabel ? pLabel->GetText().c_str() : std::string("(no ") + pcLabel + ")";
    }
    std::string LobbyMoney() { return Text(UI().FindFrame(nullptr, "Lobby Frame"), "Money Label"); }
    // A click on the widget, each step in a round of its own; the pointer
    // then rests where no window lies.
    void Click(Nx::UIArea* pButton, uint8_t uButton = SDL_BUTTON_LEFT)
    {
        ASSERT_NE(nullptr, pButton);
        PushMouse(Centre(pButton), 0);
        Rounds(2);
        PushMouse(Centre(pButton), SDL_MOUSEBUTTONDOWN, uButton);
        Rounds(2);
        PushMouse(Centre(pButton), SDL_MOUSEBUTTONUP, uButton);
        Rounds(2);
        PushMouse(Nx::Vector2i(4, 300), 0);
        Rounds(2);
    }
};
} // namespace ClientXvfbTest
