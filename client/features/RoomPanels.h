// The room UI's panels as the room's systems reach them, and the refreshes
// the client asks of them. The program's UI system answers each panel by
// what its room UI holds at the call (null without one: a panel comes and
// goes with the room UI), so a system asks each time and keeps none. The
// client takes it from its UI system; the region stage hands it to each of
// its systems through their SetRoomPanels. Tests hand their recorders.
#pragma once

namespace Nx
{
class IBankWindow;
class IChatPanel;
class IFriendPanel;
class IMailPanel;
class IMarketWindow;
class IMessageNoticePanel;
class IPrivateChatDialog;
class IRewardPanel;
class ISystemPromptPanel;

class RoomPanels
{
public:
    virtual ~RoomPanels() = default;

    // The friend and system-prompt panels (features/FriendPanels.h).
    virtual IFriendPanel* GetUIFriend() { return nullptr; }
    virtual ISystemPromptPanel* GetUISystemPrompt() { return nullptr; }
    // The bank window (features/BankWindow.h).
    virtual IBankWindow* GetUIBank() { return nullptr; }
    // The chat panel (it outlives the room UI), the private chat dialog and
    // the tooltip's pending private chats (features/ChatPanels.h).
    virtual IChatPanel* GetUIChatPanel() { return nullptr; }
    virtual IPrivateChatDialog* GetUIPrivateChatDialog() { return nullptr; }
    virtual IMessageNoticePanel* GetUIMessageNotices() { return nullptr; }
    // The mail panel (features/MailPanels.h), and its write window addressed
    // to the name (kind 0 closes it).
    virtual IMailPanel* GetUIMail() { return nullptr; }
    virtual void ShowWriteMailWindow(const char* pcName, int iKind) {}
    // The market window and the reward panel (features/MarketPanels.h).
    virtual IMarketWindow* GetUIMarket() { return nullptr; }
    virtual IRewardPanel* GetUIReward() { return nullptr; }
    // The money labels of one panel (item bag, market, bank) read the main
    // player again; nothing without the panel.
    virtual void RefreshItemBagMoney() {}
    virtual void RefreshMarketMoney() {}
    virtual void RefreshBankMoney() {}
};

// A room system's hold on the panels: null (no panel) until the stage hands
// them, and again after.
class RoomPanelsUser
{
public:
    virtual ~RoomPanelsUser() = default;
    virtual void SetRoomPanels(RoomPanels* pPanels) { m_pRoomPanels = pPanels; }
    RoomPanels* GetRoomPanels() const { return m_pRoomPanels; }

private:
    RoomPanels* m_pRoomPanels = nullptr;
};
} // namespace Nx
