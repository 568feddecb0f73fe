// The private chats' windows: one page per open session, cloned from the
// template window "Private_Chat_Dialog_Window" of the layout
// "private_chat_dialog" and named "Private_Chat_Dialog_Window_<index>". A
// page whose session was closed is reused (emptied) by the next session
// that needs one, so the pages only grow to the most chats open at once.
//
// A page shows the lines that arrive from the server, oldest first, each
// under a header with the sender and the time (the clock alone for a line
// of today); the player's own sent line shows when the server hands it
// back. Names and texts come neutralised for the area's markup.
#pragma once

#include "features/ChatPanels.h"
#include "lobbyui/CtUIChat.h"
#include "lobbyui/CtUIRoom.h"

#include "basic/NxVector.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
class CtUIPrivateChatDialog;
class CtUISystem;
class UIArea;
class UIButton;
class UIInput;
class UILabel;
class UISlider;
class UITextArea;
class UIWindow;

class CtUIPrivateChatChildDialog : public IPrivateChatPage
{
public:
    enum
    {
        TEXT_TITLE_OWN = 11101,
        TEXT_TITLE = 11102,
        TEXT_HEADER_OWN = 11103,
        TEXT_BODY_TODAY = 11104,
        TEXT_BODY = 11106,
        TEXT_CHAT_WITH_SELF = 11110,
        TEXT_HEADER = 11114,
    };

    CtUIPrivateChatChildDialog(int iIndex, CtUIPrivateChatDialog* pParent, CtUISystem* pOwner);
    ~CtUIPrivateChatChildDialog() override;
    CtUIPrivateChatChildDialog(const CtUIPrivateChatChildDialog&) = delete;
    CtUIPrivateChatChildDialog& operator=(const CtUIPrivateChatChildDialog&) = delete;

    // Makes the page's window from the template; false (logged) when the
    // name is taken or the copy fails.
    bool Initialize();
    // Null frees the page; a session also sets the title.
    void Bind(chat::SCtPrivateChatSession* pSession);
    // IPrivateChatPage
    void ShowUnshownLines() override;
    void ShowAndRaise();
    // The input's line to the peer; false when nothing was sent.
    bool Send();
    void EmptyArea();

    int GetIndex() const { return m_iIndex; }
    chat::SCtPrivateChatSession* GetSession() const { return m_pSession; }
    UIWindow* GetWindow() const { return m_pWindow; }
    UILabel* GetTitle() const { return m_pTitle; }
    UIInput* GetInput() const { return m_pInput; }
    UITextArea* GetArea() const { return m_pArea; }
    UIButton* GetSendButton() const { return m_pSend; }
    UIButton* GetCloseButton() const { return m_pClose; }
    UIButton* GetWindowCloseButton() const { return m_pWindowClose; }
    UISlider* GetSlider() const { return m_pSlider; }

private:
    std::string Text(int iTextID) const;
    bool Clicked(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed) const;
    bool OnClose(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnSend(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnInputKey(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnSlider(UIArea* pArea);
    bool OnAreaKey(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnAreaScroll(UIArea* pArea, const Vector2i* pPosition, float fSteps);

    int m_iIndex;
    CtUIPrivateChatDialog* m_pParent;
    chat::SCtPrivateChatSession* m_pSession = nullptr;
    CtUISystem* m_pOwner;
    UIWindow* m_pWindow = nullptr;
    UILabel* m_pTitle = nullptr;
    UIButton* m_pWindowClose = nullptr;
    UIButton* m_pClose = nullptr;
    UIButton* m_pSend = nullptr;
    UISlider* m_pSlider = nullptr;
    UIInput* m_pInput = nullptr;
    UITextArea* m_pArea = nullptr;
};

class CtUIPrivateChatDialog : public CtUIRoomPanel, public IPrivateChatDialog
{
public:
    // "YYYY-MM-DD" of the day a header is measured against.
    typedef std::function<std::string()> TodaySource;

    CtUIPrivateChatDialog(CtUISystem* pOwner, std::unique_ptr<ChatPanelRoom> pRoom);
    // Pages still bound let their sessions go first, so none points here.
    ~CtUIPrivateChatDialog() override;
    CtUIPrivateChatDialog(const CtUIPrivateChatDialog&) = delete;
    CtUIPrivateChatDialog& operator=(const CtUIPrivateChatDialog&) = delete;

    // Reads the layout and finds the template window; false (logged) when
    // either is missing.
    bool Initialize() override;

    // IPrivateChatDialog
    // An owner before lets go of the pages first.
    void SetOwner(chat::SCtPrivateChat* pOwner) override;
    void ShowSession(chat::SCtPrivateChatSession* pSession) override;
    IPrivateChatPage* FindPage(chat::SCtPrivateChatSession* pSession) override { return PageOf(pSession); }
    void CloseChatDialog(chat::SCtPrivateChatSession* pSession) override;

    CtUIPrivateChatChildDialog* PageOf(chat::SCtPrivateChatSession* pSession) const;
    // A page's close button: through the private chat, which comes back to
    // CloseChatDialog.
    void ClosePage(CtUIPrivateChatChildDialog& kPage);

    int GetPageCount() const { return int(m_kPages.size()); }
    CtUIPrivateChatChildDialog* GetPage(int iIndex) const
    {
        return iIndex >= 0 && iIndex < GetPageCount() ? m_kPages[size_t(iIndex)].get() : nullptr;
    }
    UIWindow* GetTemplate() const { return m_pTemplate; }
    ChatPanelRoom* GetRoom() const { return m_pRoom.get(); }
    chat::SCtPrivateChat* GetOwnerChat() const { return m_pChat; }
    std::string Today() const { return m_fnToday ? m_fnToday() : std::string(); }
    void SetTodaySource(TodaySource fnToday) { m_fnToday = std::move(fnToday); }

private:
    CtUIPrivateChatChildDialog* FreePage();

    CtUISystem* m_pOwner;
    std::unique_ptr<ChatPanelRoom> m_pRoom;
    UIWindow* m_pTemplate = nullptr;
    chat::SCtPrivateChat* m_pChat = nullptr;
    std::vector<std::unique_ptr<CtUIPrivateChatChildDialog>> m_kPages;
    TodaySource m_fnToday;
};

// The maker the UI system is given: a dialog over its room.
std::unique_ptr<CtUIRoomPanel> MakePrivateChatDialog(CtUISystem* pOwner);

// Gives the UI system the makers of the chat panel and the private chat
// dialog over its room. A room whose script has not read a layout
// with the chat frame gets the UI folder's "room" layout first.
void InstallChatPanels(CtUISystem& kUI);
} // namespace Nx
