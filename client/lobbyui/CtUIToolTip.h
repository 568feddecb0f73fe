// The room's notification bar "ToolTip_Window": three buttons with a
// counter drawn in digit faces and a blinking clip while the counter is
// above zero (unread mails, stored system prompts, private chats whose page
// is closed), and a fourth that is only found. The mail button shows or
// hides the mail panel, the hint button the system prompt panel; the message
// button opens the most recently announced private chat, or shows or hides
// the friend window when none waits.
//
// It is the prompt store's counter and the private chat's notice list. The
// room UI makes it, initialises it first, updates it every frame and
// deletes it, so counters and notices start again on each region entry.
#pragma once

#include "features/ChatPanels.h"
#include "features/CtSysPrompt.h"
#include "lobbyui/CtUIRoom.h"

#include "basic/NxVector.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace Nx
{
class CtUISystem;
class FriendPanelHost;
class UIArea;
class UIButton;
class UIMovieClip;
class UISubPicture;
class UIWindow;

// A private chat waiting to be opened: its two participants as the private
// chat gave them.
struct MessageNotice
{
    int iFirstID = 0;
    std::string sFirstName;
    int iSecondID = 0;
    std::string sSecondName;

    // The same two players, in either order.
    bool IsOfPair(int iID1, int iID2) const
    {
        return (iFirstID == iID1 && iSecondID == iID2) || (iFirstID == iID2 && iSecondID == iID1);
    }
};

class CtUIToolTip : public CtUIRoomPanel, public ICtPromptCounter, public IMessageNoticePanel
{
public:
    enum Group
    {
        GROUP_MAIL,
        GROUP_HINT,
        GROUP_MESSAGE,
        GROUP_COUNT,
    };
    // The three digit places of a group.
    enum Place
    {
        HUNDREDS,
        TENS,
        UNITS,
        PLACE_COUNT,
    };

    CtUIToolTip(CtUISystem* pOwner, std::unique_ptr<FriendPanelHost> pHost);
    ~CtUIToolTip() override;

    // Loads the UI folder's "tooltip" layout and binds the buttons; false
    // without the layout, the window (logged) or a counter button.
    bool Initialize() override;
    // A group whose count is above 0 and whose clip rests runs the clip once
    // more, so it blinks while the count lasts and finishes its run after.
    void Update() override;

    void SetMailNum(int iNum);
    void SetHintNum(int iNum);
    int GetMailNum() const { return m_iMailNum; }
    int GetHintNum() const { return m_iHintNum; }

    // ICtPromptCounter: the hint counter.
    int GetPromptCount() const override { return m_iHintNum; }
    void SetPromptCount(int iCount) override { SetHintNum(iCount); }

    // IMessageNoticePanel: queued at the front unless the pair waits already.
    void AddMessageNotice(int iFirstID, const std::string& sFirstName, int iSecondID,
                          const std::string& sSecondName) override;
    // The first notice of the pair goes.
    void RemoveMessageNotice(int iFirstID, const std::string& sFirstName, int iSecondID,
                             const std::string& sSecondName) override;
    const std::deque<MessageNotice>& GetMessageNotices() const { return m_kNotices; }

    void RefreshNums();
    void ShowMailNum(int iNum) { ShowNum(GROUP_MAIL, iNum); }
    void ShowHintNum(int iNum) { ShowNum(GROUP_HINT, iNum); }
    void ShowMessageNum(int iNum) { ShowNum(GROUP_MESSAGE, iNum); }

    // "zero" to "nine"; empty for anything else.
    static const char* DigitFaceName(int iDigit);

    UIWindow* GetWindow() const { return m_pWindow; }
    UIButton* GetButton(Group eGroup) const { return m_aGroups[eGroup].pButton; }
    UIMovieClip* GetAnimation(Group eGroup) const { return m_aGroups[eGroup].pAnimation; }
    UISubPicture* GetDigit(Group eGroup, Place ePlace) const { return m_aGroups[eGroup].apDigits[ePlace]; }
    UIButton* GetUserButton() const { return m_pUserButton; }

private:
    struct Widgets
    {
        UIButton* pButton = nullptr;
        UIMovieClip* pAnimation = nullptr;
        UISubPicture* apDigits[PLACE_COUNT] = {};
    };

    void ShowNum(Group eGroup, int iNum);
    int GetCount(Group eGroup) const;
    // The group of a bound button; GROUP_COUNT for another area.
    Group GroupOf(UIArea* pArea) const;
    bool OnButtonKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnButtonOver(UIArea* pArea, bool bOver);
    void OnMessageButton();
    // The room panel of the slot as one the bar shows and hides; null without it.
    void SwapRoomPanel(CtUIRoom::Slot eSlot);

    CtUISystem* m_pOwner;
    std::unique_ptr<FriendPanelHost> m_pHost;
    UIWindow* m_pWindow = nullptr;
    Widgets m_aGroups[GROUP_COUNT];
    UIButton* m_pUserButton = nullptr;
    std::deque<MessageNotice> m_kNotices;
    int m_iMailNum = 0;
    int m_iHintNum = 0;
};
} // namespace Nx
