/*
 * Provides the private-chat dialog and registers the makers that the UI system uses to build chat
 * panels. CtUIPrivateChatDialog loads a layout holding one template window and clones it into
 * pages, creating a page only when no unbound page can be reused. Each page is bound to one chat
 * session, and the session holds a pointer back to it; binding and unbinding always change both
 * sides together. A page formats the session's unshown lines into its text area, keeps the slider
 * and the text's scroll in step, and sends its input through the room's chat system. Closing goes
 * through the owning SCtPrivateChat when one is set, and otherwise straight to CloseChatDialog.
 */
#include "lobbyui/CtUIPrivateChat.h"

#include "base/Settings.h"
#include "features/ChatMarkup.h"
#include "features/CtChatSystem.h"
#include "features/PrivateChat.h"
#include "lobbyui/CtUIPanel.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/SliderKnob.h"
#include "lobbyui/UIKinds.h"
#include "lobbyui/UITextFormat.h"
#include "player/Player.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <algorithm>
#include <cstdio>

namespace Nx
{
namespace
{
// Pages are cloned from this window and named "<template>_<index>".
const char* const kPrivatePageTemplate = "Private_Chat_Dialog_Window";
const char* const kPrivateChatLayout = "private_chat_dialog";
const char* const kRoomChatLayout = "room";
// The first argument of the own-title text, used in place of the main player's name.
const char* const kPrivateOwnName = "我";
// A window at or below this alpha is hidden.
const float kPrivatePageHiddenAlpha = 0.1f;

// The date part of a line's time text, now.
std::string PrivateChatToday()
{
    // The first ten characters of the current time text, the same slice that ShowUnshownLines
    // takes from each line's time.
    return chat::PrivateChatTimeNow().substr(0, 10);
}
} // namespace

std::unique_ptr<CtUIRoomPanel> MakePrivateChatDialog(CtUISystem* pOwner)
{
    // Each dialog owns its own ChatPanelRoom, which gives it the main player and the chat system.
    return std::make_unique<CtUIPrivateChatDialog>(pOwner, MakeClientChatPanelRoom(pOwner));
}

void InstallChatPanels(CtUISystem& kUI)
{
    kUI.SetChatPanelMaker(
        [](CtUISystem* pOwner) -> std::unique_ptr<CtUIRoomPanel>
        {
            // The room layout is loaded only while no "Chat Frame" exists, so repeated calls don't
            // load it twice.
            if (pOwner && !pOwner->FindFrame(nullptr, "Chat Frame"))
                pOwner->LoadLayout((::Pathes::Instance().ui + kRoomChatLayout).c_str());
            return MakeChatPanel(pOwner);
        });
    kUI.SetRoomPanelMaker(CtUIRoom::PRIVATE_CHAT_DIALOG, &MakePrivateChatDialog);
}

// ---------------------------------------------------------------- page

CtUIPrivateChatChildDialog::CtUIPrivateChatChildDialog(int iIndex, CtUIPrivateChatDialog* pParent,
                                                       CtUISystem* pOwner)
    : m_iIndex(iIndex), m_pParent(pParent), m_pOwner(pOwner)
{
}

CtUIPrivateChatChildDialog::~CtUIPrivateChatChildDialog() = default;

std::string CtUIPrivateChatChildDialog::Text(int iTextID) const
{
    // Returns an empty string without an owner.
    return m_pOwner ? std::string(m_pOwner->GetText(uint32_t(iTextID)).c_str()) : std::string();
}

bool CtUIPrivateChatChildDialog::Initialize()
{
    char acName[64];
    // The name is "<template>_<index>", truncated to 63 characters.
    snprintf(acName, sizeof(acName), "%s_%d", kPrivatePageTemplate, m_iIndex);
    if (!m_pOwner)
        return false;
    // A window that already has this name makes the page fail, so each index yields at most one
    // page window.
    if (static_cast<UIRoot*>(m_pOwner)->FindArea(String(acName), false))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "CtUIPrivateChatChildDialog::Initialize() Error!", "the child dialog<%d> has been existed",
                  m_iIndex);
        return false;
    }
    m_pWindow = m_pOwner->AddWindow(nullptr, acName);
    // A window that was added but failed to copy stays in m_pWindow.
    if (!m_pWindow || !CtUISystem::CopyUILayout(m_pWindow, m_pParent->GetTemplate()))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "CtUIPrivateChatChildDialog::Initialize() Error!",
                  "copy child dialog<%d> ui from tempate failed", m_iIndex);
        return false;
    }
    // Any of these controls may be missing; each later use checks for null.
    m_pTitle = FindChildOfKind<UILabel>(m_pWindow, "Title_Label");
    m_pWindowClose = FindChildOfKind<UIButton>(m_pWindow, "window_close_bt");
    m_pClose = FindChildOfKind<UIButton>(m_pWindow, "close_bt");
    m_pSend = FindChildOfKind<UIButton>(m_pWindow, "send_bt");
    m_pSlider = FindChildOfKind<UISlider>(m_pWindow, "list_slider");
    m_pInput = FindChildOfKind<UIInput>(m_pWindow, "Message Input");
    m_pArea = FindChildOfKind<UITextArea>(m_pWindow, "Chat_area");
    // Both close buttons lead to OnClose.
    for (UIButton* pButton : {m_pWindowClose, m_pClose})
        if (pButton)
            pButton->mOnKey = fastdelegate::MakeDelegate(this, &CtUIPrivateChatChildDialog::OnClose);
    if (m_pSend)
        m_pSend->mOnKey = fastdelegate::MakeDelegate(this, &CtUIPrivateChatChildDialog::OnSend);
    if (m_pSlider)
    {
        m_pSlider->mOnValueChange = fastdelegate::MakeDelegate(this, &CtUIPrivateChatChildDialog::OnSlider);
        // Nothing to scroll yet: the thumb fills its track.
        SizeKnob(m_pSlider, 0, 0);
    }
    if (m_pInput)
        m_pInput->mOnKey = fastdelegate::MakeDelegate(this, &CtUIPrivateChatChildDialog::OnInputKey);
    if (m_pArea)
    {
        m_pArea->mOnKey = fastdelegate::MakeDelegate(this, &CtUIPrivateChatChildDialog::OnAreaKey);
        m_pArea->mOnScroll = fastdelegate::MakeDelegate(this, &CtUIPrivateChatChildDialog::OnAreaScroll);
    }
    return true;
}

void CtUIPrivateChatChildDialog::EmptyArea()
{
    if (m_pArea)
        m_pArea->Clear();
}

void CtUIPrivateChatChildDialog::Bind(chat::SCtPrivateChatSession* pSession)
{
    m_pSession = pSession;
    // Unbinding leaves the title text as it was.
    if (!pSession)
        return;
    int iFirstID = 0, iSecondID = 0;
    std::string sFirst, sSecond, sMain;
    pSession->GetSender(&iFirstID, &sFirst);
    pSession->GetReceiver(&iSecondID, &sSecond);
    ChatPanelRoom* pRoom = m_pParent->GetRoom();
    if (Player* pMain = pRoom ? pRoom->GetMainPlayer() : nullptr)
        pMain->GetPlayerName(sMain);
    // The names are the players' own: shown, never read as markup.
    std::string sTitle;
    // When the receiver is the main player, the title is the own form with the sender's name.
    // Otherwise it pairs the receiver with the sender.
    if (sSecond == sMain)
        sTitle = FormatUITextOrRaw(Text(TEXT_TITLE_OWN), {kPrivateOwnName, NeutraliseMarkup(sFirst)},
                                   "CtUIPrivateChatChildDialog::Bind() Warning!", TEXT_TITLE_OWN);
    else
        sTitle = FormatUITextOrRaw(Text(TEXT_TITLE), {NeutraliseMarkup(sSecond), NeutraliseMarkup(sFirst)},
                                   "CtUIPrivateChatChildDialog::Bind() Warning!", TEXT_TITLE);
    if (m_pTitle)
        m_pTitle->SetText(String(sTitle.c_str()));
}

void CtUIPrivateChatChildDialog::ShowUnshownLines()
{
    if (!m_pSession)
        return;
    const std::string sToday = m_pParent->Today();
    // Lines whose sender id equals the session's second id get the own header.
    const int iOwnID = m_pSession->GetSecondID();
    const char* const pcTitle = "CtUIPrivateChatChildDialog::ShowUnshownLines() Warning!";
    for (const chat::PrivateChatLog& kLog : m_pSession->TakeUnshownLines())
    {
        const std::string sDate = kLog.sTime.substr(0, 10);
        // For a 19-character time, the date is characters 0 to 9 and the clock is characters 11 to
        // 18; character 10 is skipped. A time of 11 characters or fewer has no clock.
        const std::string sClock = kLog.sTime.size() > 11 ? kLog.sTime.substr(11) : std::string();
        const int iHeader = kLog.iSendID == iOwnID ? TEXT_HEADER_OWN : TEXT_HEADER;
        // Today's lines show only the clock in the header and use TEXT_BODY_TODAY. Older lines
        // show the whole time.
        const bool bToday = sDate == sToday;
        const std::string sHeader = FormatUITextOrRaw(
            Text(iHeader), {kLog.sSendName, bToday ? sClock : kLog.sTime}, pcTitle, iHeader);
        const int iBody = bToday ? TEXT_BODY_TODAY : TEXT_BODY;
        const std::string sBody = FormatUITextOrRaw(Text(iBody), {kLog.sText}, pcTitle, iBody);
        if (m_pArea)
        {
            // The header is red and the body is black. A null font leaves the area's own font
            // choice to AddParagraph.
            m_pArea->AddParagraph(String(sHeader.c_str()), nullptr, Vector3f(1, 0, 0), false);
            m_pArea->AddParagraph(String(sBody.c_str()), nullptr, Vector3f(0, 0, 0), false);
        }
    }
    if (m_pArea)
        m_pArea->SetScroll(0.0f);
    // The newest lines in view: the slider at their end.
    if (m_pSlider)
        m_pSlider->SetValue(0.0f);
    // The thumb is resized after the new lines change the text's length.
    SizeKnobToText(m_pSlider, m_pArea);
}

void CtUIPrivateChatChildDialog::ShowAndRaise()
{
    // New lines are added even when the page is already visible.
    ShowUnshownLines();
    if (!m_pWindow)
        return;
    // Only a page treated as hidden has its input cleared and fades in. A visible page keeps its
    // draft and is only raised.
    if (m_pWindow->GetAlpha() < kPrivatePageHiddenAlpha)
    {
        if (m_pInput)
            m_pInput->SetText(String());
        m_pWindow->Show(CtUIPanel::FADE_SECONDS);
    }
    m_pWindow->BringToFront(nullptr);
    // The pair's notice on the tooltip goes with the page opened.
    IMessageNoticePanel* pNotices = m_pOwner ? m_pOwner->GetUIMessageNotices() : nullptr;
    if (m_pSession && pNotices)
    {
        int iFirstID = 0, iSecondID = 0;
        std::string sFirst, sSecond;
        m_pSession->GetSender(&iFirstID, &sFirst);
        m_pSession->GetReceiver(&iSecondID, &sSecond);
        // Arguments are the receiver's id and name, then the sender's, with both names
        // neutralised.
        pNotices->RemoveMessageNotice(iSecondID, NeutraliseMarkup(sSecond), iFirstID,
                                      NeutraliseMarkup(sFirst));
    }
}

bool CtUIPrivateChatChildDialog::Send()
{
    // Empty text, or a missing input or session, returns false and leaves the input as it was.
    if (!m_pInput || !m_pSession)
        return false;
    const std::string sText = m_pInput->GetText().c_str();
    if (sText.empty())
        return false;
    int iFirstID = 0, iSecondID = 0;
    std::string sFirst, sSecond;
    m_pSession->GetSender(&iFirstID, &sFirst);
    m_pSession->GetReceiver(&iSecondID, &sSecond);
    ChatPanelRoom* pRoom = m_pParent->GetRoom();
    Player* pMain = pRoom ? pRoom->GetMainPlayer() : nullptr;
    bool bSent = false;
    // When the session's first id is the main player's own id, a fade message is shown and nothing
    // is sent.
    if (pMain && iFirstID == pMain->GetPlayerID())
    {
        if (m_pOwner)
            m_pOwner->ShowUpperFadeMsg(Text(TEXT_CHAT_WITH_SELF).c_str());
    }
    else if (chat::SCtChatSystem* pChat = pRoom ? pRoom->GetChatSystem() : nullptr)
    {
        pChat->SendPrivateMsg(sText, iFirstID, sFirst, iSecondID, sSecond);
        bSent = true;
    }
    // The input is cleared and refocused whether or not the message went out; the result is true
    // only when SendPrivateMsg was called.
    m_pInput->SetText(String());
    m_pInput->SetFocus(true);
    return bSent;
}

bool CtUIPrivateChatChildDialog::Clicked(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey,
                                         bool bPressed) const
{
    // A click is a release, not a press, of any key but the right mouse button, at a position
    // inside the area.
    return !bPressed && uKey != KEY_MOUSE_RIGHT && pArea && pPosition && pArea->mRegion.Contains(*pPosition);
}

bool CtUIPrivateChatChildDialog::OnClose(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey,
                                         bool bPressed)
{
    // Every handler here returns true, so each event counts as handled even when it is ignored.
    if (!Clicked(pArea, pPosition, uKey, bPressed))
        return true;
    if (!m_pSession)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "CtUIPrivateChatChildDialog::_OnBtnClose() Error!",
                  "the chat session is null of dialog<%d>", m_iIndex);
        return true;
    }
    // ClosePage closes through the owner when one is set.
    m_pParent->ClosePage(*this);
    return true;
}

bool CtUIPrivateChatChildDialog::OnSend(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey,
                                        bool bPressed)
{
    if (Clicked(pArea, pPosition, uKey, bPressed))
        Send();
    return true;
}

bool CtUIPrivateChatChildDialog::OnInputKey(UIArea*, const Vector2i*, uint16_t uKey, bool bPressed)
{
    // Enter sends on press; release is ignored.
    if (bPressed && IsEnterKey(uKey))
        Send();
    return true;
}

bool CtUIPrivateChatChildDialog::OnSlider(UIArea* pArea)
{
    if (m_pArea && pArea && pArea->IsOfClass(UISlider::TypeName()))
        m_pArea->SetScroll(static_cast<UISlider*>(pArea)->GetValue());
    return true;
}

bool CtUIPrivateChatChildDialog::OnAreaKey(UIArea*, const Vector2i*, uint16_t, bool)
{
    // Keys on the text area are consumed and do nothing.
    return true;
}

bool CtUIPrivateChatChildDialog::OnAreaScroll(UIArea*, const Vector2i*, float fSteps)
{
    if (m_pSlider && m_pArea && m_pArea->GetLineCount() > 0)
    {
        // Each step moves the value by one line's share. Example: 20 lines and 2 steps add 0.1.
        // The line-count check avoids dividing by zero.
        m_pSlider->SetValue(m_pSlider->GetValue() + fSteps / float(m_pArea->GetLineCount()));
        // Setting the value fires nothing: the area follows here.
        m_pArea->SetScroll(m_pSlider->GetValue());
        SizeKnobToText(m_pSlider, m_pArea);
    }
    return true;
}

// ---------------------------------------------------------------- dialog

CtUIPrivateChatDialog::CtUIPrivateChatDialog(CtUISystem* pOwner, std::unique_ptr<ChatPanelRoom> pRoom)
    : m_pOwner(pOwner), m_pRoom(std::move(pRoom)), m_fnToday(&PrivateChatToday)
{
}

CtUIPrivateChatDialog::~CtUIPrivateChatDialog()
{
    // Each page and its session are unbound before the pages are destroyed, so no session keeps a
    // pointer to a freed page.
    for (const auto& pPage : m_kPages)
        if (chat::SCtPrivateChatSession* pSession = pPage->GetSession())
        {
            pPage->Bind(nullptr);
            pSession->SetPage(nullptr);
        }
    m_kPages.clear();
    if (chat::SCtPrivateChat* pChat = m_pChat)
    {
        // m_pChat is cleared before LetDialogGo runs, so a SetOwner call made during it finds no
        // owner and releases nothing a second time.
        m_pChat = nullptr;
        pChat->LetDialogGo(this);
    }
}

void CtUIPrivateChatDialog::SetOwner(chat::SCtPrivateChat* pOwner)
{
    // The owner before lets go of these pages first.
    if (m_pChat && m_pChat != pOwner)
    {
        chat::SCtPrivateChat* pBefore = m_pChat;
        m_pChat = nullptr;
        pBefore->LetDialogGo(this);
    }
    m_pChat = pOwner;
}

bool CtUIPrivateChatDialog::Initialize()
{
    if (!m_pOwner || !m_pOwner->LoadLayout((::Pathes::Instance().ui + kPrivateChatLayout).c_str()))
        return false;
    // Every page is a clone of this window, so FreePage creates no new page while it is missing.
    m_pTemplate = m_pOwner->FindWindow(nullptr, kPrivatePageTemplate);
    if (!m_pTemplate)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIPrivateChatDialog::Initialize() Error!",
                  "can not find the window<%s>", kPrivatePageTemplate);
        return false;
    }
    return true;
}

CtUIPrivateChatChildDialog* CtUIPrivateChatDialog::PageOf(chat::SCtPrivateChatSession* pSession) const
{
    // A null session matches no page, even an unbound one.
    for (const auto& pPage : m_kPages)
        if (pSession && pPage->GetSession() == pSession)
            return pPage.get();
    return nullptr;
}

CtUIPrivateChatChildDialog* CtUIPrivateChatDialog::FreePage()
{
    // An unbound page is reused before a new one is made, and its old text is emptied first.
    for (const auto& pPage : m_kPages)
        if (!pPage->GetSession())
        {
            pPage->EmptyArea();
            return pPage.get();
        }
    // Without a template there is nothing to clone: no page.
    if (!m_pTemplate)
        return nullptr;
    // The page's index is GetPageCount() read before the push.
    m_kPages.push_back(std::make_unique<CtUIPrivateChatChildDialog>(GetPageCount(), this, m_pOwner));
    CtUIPrivateChatChildDialog* pPage = m_kPages.back().get();
    // A page that failed stays (its number is taken) and shows nothing.
    pPage->Initialize();
    pPage->EmptyArea();
    return pPage;
}

void CtUIPrivateChatDialog::ShowSession(chat::SCtPrivateChatSession* pSession)
{
    if (!pSession)
        return;
    // A session that already has a page just shows it again. Otherwise a free page is bound in
    // both directions first.
    CtUIPrivateChatChildDialog* pPage = PageOf(pSession);
    if (!pPage)
    {
        pPage = FreePage();
        if (!pPage)
            return;
        pPage->Bind(pSession);
        pSession->SetPage(pPage);
    }
    pPage->ShowAndRaise();
}

void CtUIPrivateChatDialog::CloseChatDialog(chat::SCtPrivateChatSession* pSession)
{
    if (!pSession)
        return;
    CtUIPrivateChatChildDialog* pPage = PageOf(pSession);
    // A session with no page still has its page pointer cleared.
    if (!pPage)
    {
        int iFirstID = 0, iSecondID = 0;
        std::string sFirst, sSecond;
        pSession->GetSender(&iFirstID, &sFirst);
        pSession->GetReceiver(&iSecondID, &sSecond);
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "CtUIPrivateChatDialog::CloseChatDialog() Error",
                  "did not find the dialog by session! peerPlayer<%d, %s> localPlayer<%d, %s>", iFirstID,
                  sFirst.c_str(), iSecondID, sSecond.c_str());
        pSession->SetPage(nullptr);
        return;
    }
    if (UIWindow* pWindow = pPage->GetWindow())
        pWindow->Hide(CtUIPanel::FADE_SECONDS);
    pPage->Bind(nullptr);
    pSession->SetPage(nullptr);
}

void CtUIPrivateChatDialog::ClosePage(CtUIPrivateChatChildDialog& kPage)
{
    chat::SCtPrivateChatSession* pSession = kPage.GetSession();
    // A page with no session has nothing to close.
    if (!pSession)
        return;
    if (m_pChat)
        m_pChat->CloseChat(pSession->GetFirstID(), pSession->GetSecondID());
    else
        CloseChatDialog(pSession);
}
} // namespace Nx
