// The player's system prompts (the notice that another player asked to be a
// friend, and the like) in the window "SystemPrompt Window": one row a
// prompt, its text and the local time it arrived, oldest first. A press on
// a row removes that prompt for good (list, store and database) and lowers
// the tooltip bar's counter. The window belongs to the room layout; the
// tooltip bar's hint button shows and hides it.
#pragma once

#include "features/CtSysPrompt.h"
#include "features/FriendPanels.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/FriendPanelHost.h"

#include "basic/NxVector.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Nx
{
class CtUIListEx;
class CtUISystem;
class UIArea;
class UIButton;
class UIWindow;

class CtUISystemPrompt : public CtUIRoomPanel, public ISystemPromptPanel, public SwappedPanel
{
public:
    CtUISystemPrompt(CtUISystem* pOwner, std::unique_ptr<FriendPanelHost> pHost);
    ~CtUISystemPrompt() override;

    // Finds the window and its close button (logged when missing), makes
    // the list and the prompt store over the account's database, which
    // counts its stored prompts on the tooltip bar.
    bool Initialize() override;
    // Kept, stored and counted; the window shows it at its next refresh.
    void AddPrompt(const std::string& sSubject, const std::string& sContent) override;
    // Shows the window in front and fills a row per stored prompt.
    void Refresh();
    // Hides a shown window, else refreshes it.
    void SwapShow() override;
    void Show();
    void Hide();
    // The list's left button on a row: a press removes the prompt.
    void OnPromptClick(int iKey, bool bPressed);

    // "2009-3-5 8:7:6": local time, no leading zeros.
    static std::string FormatTime(uint32_t uTime);

    UIWindow* GetWindow() const { return m_pWindow; }
    UIButton* GetCloseButton() const { return m_pCloseButton; }
    CtUIListEx* GetList() const { return m_pList.get(); }
    CtSysPrompt* GetStore() const { return m_pStore.get(); }

private:
    bool OnCloseKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnWindowKey(UIArea*, const Vector2i*, uint16_t, bool) { return true; }
    bool OnWindowScroll(UIArea* pArea, const Vector2i* pPoint, float fAmount);
    // The tooltip bar's count; null without the bar.
    ICtPromptCounter* Counter() const;

    CtUISystem* m_pOwner;
    std::unique_ptr<FriendPanelHost> m_pHost;
    UIWindow* m_pWindow = nullptr;
    UIButton* m_pCloseButton = nullptr;
    std::unique_ptr<CtSysPrompt> m_pStore;
    std::unique_ptr<CtUIListEx> m_pList;
};
} // namespace Nx
