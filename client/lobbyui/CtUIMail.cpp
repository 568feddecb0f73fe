/*
 * Runs the mail panel: it binds the list, write, read and item-count windows from one layout, then
 * shows mails, reads them and composes new ones, sending every server request through the host.
 * Copies of the mails live in m_kMails, and m_kMailList holds pointers into those copies in the
 * order they are shown. A fixed set of row frames, copied from a template, shows a window of that
 * ordered list, which the slider and the wheel move. Each row, and the attachment slot, keeps its
 * state in hidden labels (mail id, item id, bag slot index, count), and handlers read these labels
 * back. Initialize must succeed before any other method has widgets to work on.
 */
#include "lobbyui/CtUIMail.h"

#include "base/Settings.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIItemDescPannel.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/CtUIToolTip.h"
#include "lobbyui/MailPanelHost.h"
#include "lobbyui/PanelKeys.h"
#include "lobbyui/PanelLayout.h"
#include "lobbyui/SliderKnob.h"
#include "lobbyui/UIKinds.h"
#include "lobbyui/UITextFormat.h"
#include "tables/ItemInfo.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "basic/NxString.h"
#include "font/NxIFont.h"
#include "render/NxIGraphics.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace Nx
{
// Face names passed to SetFace on the row background, attachment and read-state pictures; the
// empty name is the plain face.
const char* const CtUIMail::FACE_EVEN = "MailItemBackground: Even";
const char* const CtUIMail::FACE_HOVER = "MailItemBackground: Hover";
const char* const CtUIMail::FACE_ATTACHED = "Text:IsAttach";
const char* const CtUIMail::FACE_READ = "Text:IsRead";
const char* const CtUIMail::FACE_UNREAD = "Text:UnRead";

namespace
{
// Title for every report raised while Initialize and the layout binding run.
const char* const kMailInitTitle = "CtUIMail::Initialize() Error!";
// Fade time for showing and hiding the three windows; rows and the count frame switch at once with
// 0.
const float kMailFade = 0.15f;

// The list's order: unread before read, then higher ids first.
bool ShownBefore(const mail::CMailDetails* pA, const mail::CMailDetails* pB)
{
    // Casting the flag to 0 or 1 puts unread before read; inside each group a larger id comes
    // first, so unread 9, unread 5, read 12 is the order. Equal flags and equal ids compare as
    // neither before, which keeps the ordering strict.
    if (uint8_t(pA->m_bRead) != uint8_t(pB->m_bRead))
        return uint8_t(pA->m_bRead) < uint8_t(pB->m_bRead);
    return pA->m_iMailID > pB->m_iMailID;
}

// Logs under the Initialize title and returns false, so a caller can return its result directly.
bool MailInitFailed(const char* pcText)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kMailInitTitle, "%s", pcText);
    return false;
}

// Height from the absolute offsets of the two anchors only: an offset top of 10 and bottom of 50
// give 40, whatever the relative parts are.
float AnchorSpan(const UIRegion& r)
{
    return r.GetRelativeBottom().mAbsolute - r.GetRelativeTop().mAbsolute;
}

// A missing picture is skipped without a report.
void MailFaceOf(UIArea* pIn, const char* pcName, const char* pcFace)
{
    if (UISubPicture* pPicture = FindChildOfKind<UISubPicture>(pIn, pcName))
        pPicture->SetFace(String(pcFace), true);
}

// The face a row's background rests in: even rows are shaded.
const char* RestingFace(size_t uRow)
{
    // Rows 0, 2, 4 and so on get the shaded face and odd rows the plain one; set-up and
    // hover-leave both use this, so a row always returns to the same face.
    return uRow % 2 == 0 ? CtUIMail::FACE_EVEN : "";
}

bool IsMouseClick(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // A click is any release that is not the right mouse button and that has a point inside the
    // area; presses, and key events without a point, never count.
    return uKey != KEY_MOUSE_RIGHT && !bPressed && pPoint && pArea->mRegion.Contains(*pPoint);
}

// Clears both the enabled look and event delivery, so the button neither looks nor acts clickable;
// null is ignored.
void Disable(UIButton* pButton)
{
    if (!pButton)
        return;
    pButton->SetState(UIButton::STATE_ENABLED, false);
    pButton->SetReceivesEvents(false);
}

// Counts wide characters rather than bytes, because caret positions in an input are given in
// characters; a multi-byte character counts once.
uint32_t WideLength(const String& sText)
{
    WString sWide;
    ConvertToWide(sText.c_str(), sText.Length(), sWide);
    return sWide.Length();
}
} // namespace

// The host is owned from here on; the owner is only pointed at.
CtUIMail::CtUIMail(CtUISystem* pOwner, std::unique_ptr<MailPanelHost> pHost)
    : m_pOwner(pOwner), m_pHost(std::move(pHost))
{
}

CtUIMail::~CtUIMail() = default;

// Without an owner every text comes back empty.
std::string CtUIMail::Text(int iTextID) const
{
    return m_pOwner ? std::string(m_pOwner->GetText(uint32_t(iTextID)).c_str()) : std::string();
}

// Icons are looked up under "ui/icon/"; with no owner or graphics the result is null, which clears
// a picture.
ITexture* CtUIMail::IconTexture(const std::string& sIcon) const
{
    IGraphics* pGraphics = m_pOwner ? m_pOwner->GetGraphics() : nullptr;
    return pGraphics ? pGraphics->GetTexture(String(("ui/icon/" + sIcon).c_str()), true) : nullptr;
}

// Walks owner, room and bag, giving null as soon as any link is missing.
CtUIItemBag* CtUIMail::Bag() const
{
    CtUIRoom* pRoom = m_pOwner ? m_pOwner->GetUIRoom() : nullptr;
    return pRoom ? pRoom->GetItemBag() : nullptr;
}

// Accepts leading spaces or tabs and one sign, then needs a digit, so "", "-" and "x1" fail; text
// after the digits is ignored, so "12abc" gives 12. On failure iOut keeps its old value.
bool CtUIMail::ReadNumber(const char* pcText, int32_t& iOut)
{
    if (!pcText)
        return false;
    while (*pcText == ' ' || *pcText == '\t')
        ++pcText;
    const char* pcDigits = pcText + ((*pcText == '-' || *pcText == '+') ? 1 : 0);
    if (!std::isdigit(static_cast<unsigned char>(*pcDigits)))
        return false;
    // strtoll only sets errno on error, so a stale ERANGE must be cleared first.
    errno = 0;
    const long long llValue = std::strtoll(pcText, nullptr, 10);
    // A value such as 3000000000 fits a long long but not int32_t, so the range check is needed
    // beside ERANGE.
    if (errno == ERANGE || llValue < INT32_MIN || llValue > INT32_MAX)
        return false;
    iOut = int32_t(llValue);
    return true;
}

// Rows hold only widgets, so the mail a row shows is known only through the id written into this
// label by FillMailItem.
bool CtUIMail::RowMailID(UIArea* pRow, int32_t& iID)
{
    UILabel* pLabel = FindChildOfKind<UILabel>(pRow, "RecvMailID_Label");
    return pLabel && ReadNumber(pLabel->GetText().c_str(), iID);
}

std::string CtUIMail::Format(int32_t iValue)
{
    return std::to_string(iValue);
}

void CtUIMail::SetLabel(UIArea* pIn, const char* pcName, const std::string& sText)
{
    if (UILabel* pLabel = FindChildOfKind<UILabel>(pIn, pcName))
        pLabel->SetText(String(sText.c_str()));
}

// Gives iOtherwise when the label is missing or its text is no number; LabelNumber(p, "x", -1) on
// "abc" gives -1.
int32_t CtUIMail::LabelNumber(UIArea* pIn, const char* pcName, int32_t iOtherwise)
{
    UILabel* pLabel = FindChildOfKind<UILabel>(pIn, pcName);
    int32_t iValue = iOtherwise;
    if (!pLabel || !ReadNumber(pLabel->GetText().c_str(), iValue))
        return iOtherwise;
    return iValue;
}

// ---------------------------------------------------------------- set-up

bool CtUIMail::Initialize()
{
    // The layout is loaded and bound through the owner, so nothing can be set up without one.
    if (!m_pOwner)
        return false;
    // The layout file is looked up in the UI folder from the settings paths.
    if (!m_pOwner->LoadLayout((::Pathes::Instance().ui + "mail_layout").c_str()))
        return false;
    typedef LayoutRow<CtUIMail> Row;
    // Bound, not kept.
    UIButton* pSlotClose = nullptr;
    // The four count-window buttons are bound only so their handlers are attached.
    UIButton* apCount[4] = {};
    // Each entry gives the parent member, the member to fill, the child's name, whether it is
    // required, its key handler and the error text; each parent is a member filled by an earlier
    // entry, and the several "close_bt" children are told apart by their parents.
    const Row aLayout[] = {
        {{},
         &m_pListWindow,
         "Mail_List_Window",
         WIDGET_REQUIRED,
         &panelkey::Swallow,
         "find Mail_List_Window window failed"},
        {&m_pListWindow, &m_pListClose, "close_bt", WIDGET_OPTIONAL, &CtUIMail::OnListClose},
        {&m_pListWindow, &m_pButtonFrame, "OperatemailBt Frame", WIDGET_REQUIRED, &panelkey::Swallow,
         "find OperatemailBt Frame failed"},
        {&m_pButtonFrame, &m_pWriteButton, "writemail_bt", WIDGET_OPTIONAL, &CtUIMail::OnWriteButton},
        {&m_pButtonFrame, &m_pSelectAllButton, "allselected_bt", WIDGET_OPTIONAL, &CtUIMail::OnSelectAll},
        {&m_pButtonFrame, &m_pReceiveAllButton, "invert_bt", WIDGET_OPTIONAL, &CtUIMail::OnReceiveAll},
        {&m_pButtonFrame, &m_pDeleteButton, "deletemail_bt", WIDGET_OPTIONAL, &CtUIMail::OnDelete},
        {&m_pListWindow, &m_pReceiveFrame, "Receive Frame", WIDGET_REQUIRED, &panelkey::Swallow,
         "find Receive Frame failed"},
        {&m_pReceiveFrame, &m_pListSlider, "list_slider", WIDGET_OPTIONAL},
        // The write window, its attachment slot and its count window.
        {{}, &m_pWriteWindow, "Write_Mail_Window", WIDGET_REQUIRED, nullptr, "find Write_Mail_Window failed"},
        {&m_pWriteWindow, &m_pReceiverInput, "Receiver Input", WIDGET_OPTIONAL, &CtUIMail::OnReceiverKey},
        {&m_pWriteWindow, &m_pSubjectInput, "Title Input", WIDGET_OPTIONAL, &CtUIMail::OnSubjectKey},
        {&m_pWriteWindow, &m_pMoneyInput, "Money Input", WIDGET_OPTIONAL},
        {&m_pWriteWindow, &m_pMessageFrame, "Message Frame", WIDGET_REQUIRED, nullptr,
         "find Message Frame failed"},
        {&m_pWriteWindow, &m_pAttachmentSlot, "scene_bt1", WIDGET_OPTIONAL, &panelkey::Swallow},
        {&m_pAttachmentSlot, &pSlotClose, "close_bt", WIDGET_OPTIONAL, &CtUIMail::OnSlotClose},
        {&m_pWriteWindow, &m_pPostageNotice, "Lab_Notify", WIDGET_OPTIONAL},
        {&m_pWriteWindow, &m_pTextNotice, "Lab_Notify_Content_Input", WIDGET_OPTIONAL},
        {{},
         &m_pCountFrame,
         "Write_Mail_Set_Item_Num_Frame",
         WIDGET_REQUIRED,
         &panelkey::Swallow,
         "find Write_Mail_Set_Item_Num_Frame failed"},
        {&m_pCountFrame, &m_pCountWindow, "Write_Mail_Set_Item_Num_Window", WIDGET_OPTIONAL,
         &panelkey::Swallow},
        {&m_pCountWindow, &apCount[0], "set_item_close_bt", WIDGET_OPTIONAL, &CtUIMail::OnCountClose},
        {&m_pCountWindow, &apCount[1], "set_item_ok_bt", WIDGET_OPTIONAL, &CtUIMail::OnCountOk},
        {&m_pCountWindow, &apCount[2], "set_item_left_bt", WIDGET_OPTIONAL, &CtUIMail::OnCountMinus},
        {&m_pCountWindow, &apCount[3], "set_item_right_bt", WIDGET_OPTIONAL, &CtUIMail::OnCountPlus},
        {&m_pCountWindow, &m_pCountInput, "Set_Item_Num", WIDGET_OPTIONAL},
        {&m_pWriteWindow, &m_pWriteClose, "close_bt", WIDGET_OPTIONAL, &CtUIMail::OnWriteClose},
        {&m_pWriteWindow, &m_pWriteCancel, "cancel_bt", WIDGET_OPTIONAL, &CtUIMail::OnWriteClose},
        {&m_pWriteWindow, &m_pSendButton, "send_bt", WIDGET_OPTIONAL, &CtUIMail::OnSendButton},
        // The read window.
        {{}, &m_pReadWindow, "Read_Mail_Window", WIDGET_REQUIRED, nullptr, "find Read_Mail_Window failed"},
        {&m_pReadWindow, &m_pReadClose, "close_bt", WIDGET_OPTIONAL, &CtUIMail::OnReadClose},
        {&m_pReadWindow, &m_pReadCancel, "cancel_bt", WIDGET_OPTIONAL, &CtUIMail::OnReadClose},
        {&m_pReadWindow, &m_pReceiveButton, "receiveattach_bt", WIDGET_OPTIONAL, &CtUIMail::OnReceive},
        {&m_pReadWindow, &m_pReplyButton, "answer_bt", WIDGET_OPTIONAL, &CtUIMail::OnReply},
        {&m_pReadWindow, &m_pExpiryNotice, "Txt_ExpressExpiredNotify", WIDGET_OPTIONAL},
        {&m_pReadWindow, &m_pReadSlot, "scene_bt1", WIDGET_OPTIONAL, &panelkey::Swallow},
        {&m_pReadWindow, &m_pReadMessage, "Message Frame", WIDGET_OPTIONAL},
        {&m_pReadMessage, &m_pReadText, "Message Region", WIDGET_OPTIONAL, &CtUIMail::OnReadKey},
        {&m_pReadMessage, &m_pReadSlider, "list_slider", WIDGET_OPTIONAL, &CtUIMail::OnReadKey},
    };
    // Any required widget that is missing ends Initialize here with false.
    if (!BindLayout(m_pOwner, this, aLayout, kMailInitTitle))
        return false;
    // The receive frame is a required widget, so after a successful bind it needs no null check.
    m_pReceiveFrame->mOnScroll = fastdelegate::MakeDelegate(this, &CtUIMail::OnWheel);
    if (m_pListSlider)
    {
        m_pListSlider->mOnValueChange = fastdelegate::MakeDelegate(this, &CtUIMail::OnSlider);
        // A value of 1 is the top of the list, as OnSlider maps the value to a first row.
        m_pListSlider->SetValue(1.0f);
    }
    if (m_pSubjectInput)
        m_pSubjectInput->mOnChar = fastdelegate::MakeDelegate(this, &CtUIMail::OnSubjectChar);
    // Message lines are named "Content Input1" upward; a missing one leaves a null entry, which
    // every loop over m_apLines skips.
    for (int i = 0; i < LINES; ++i)
    {
        const std::string sName = "Content Input" + Format(i + 1);
        m_apLines[i] = FindChildOfKind<UIInput>(m_pMessageFrame, sName.c_str());
        if (!m_apLines[i])
            continue;
        // Keys on a message line are swallowed; characters and focus changes go to the line
        // handlers that enforce width and the total limit.
        m_apLines[i]->mOnKey = fastdelegate::MakeDelegate(&panelkey::Swallow);
        m_apLines[i]->mOnChar = fastdelegate::MakeDelegate(this, &CtUIMail::OnLineChar);
        m_apLines[i]->mOnFocus = fastdelegate::MakeDelegate(this, &CtUIMail::OnLineFocus);
    }
    if (m_pCountInput)
        m_pCountInput->mOnChar = fastdelegate::MakeDelegate(this, &CtUIMail::OnCountChar);
    // Hovering the read slot shows the item description panel.
    if (m_pReadSlot)
        m_pReadSlot->mOnTooltip = fastdelegate::MakeDelegate(this, &CtUIMail::OnReadSlotTooltip);
    // The wheel over the text, and over the slider through their frame.
    if (m_pReadText)
        m_pReadText->mOnScroll = fastdelegate::MakeDelegate(this, &CtUIMail::OnReadWheel);
    if (m_pReadMessage)
        m_pReadMessage->mOnScroll = fastdelegate::MakeDelegate(this, &CtUIMail::OnReadWheel);
    if (m_pReadSlider)
        m_pReadSlider->mOnValueChange = fastdelegate::MakeDelegate(this, &CtUIMail::OnReadSlider);
    // Puts the read slider into its no-text state before any mail is shown.
    ScrollReadText(0);
    // The rows are built last because they are placed inside the receive frame bound above.
    if (!InitMailListFace())
        return MailInitFailed("InitMailListFace() failed");
    return true;
}

bool CtUIMail::InitMailListFace()
{
    if (!m_pReceiveFrame)
        return false;
    static const char* const s_pcTitle = "CtUIMail::InitMailListFace() Error";
    // The rows are copies of this template frame, and their height comes from its height.
    UIFrame* pTemplate = FindChildOfKind<UIFrame>(m_pReceiveFrame, "MailTemplate Frame");
    if (!pTemplate)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, s_pcTitle,
                  "can not find frame MailTemplate Frame");
        return false;
    }
    m_kRows.clear();
    // With a frame 300 high and a row 40 high, 7 rows are made; the leftover 20 stays empty
    // because the count is truncated.
    const float fRow = AnchorSpan(pTemplate->mRegion);
    const float fRoom = AnchorSpan(m_pReceiveFrame->mRegion);
    // A template of no height fits no row rather than dividing by zero.
    const int iRows = fRow > 0 ? int(fRoom / fRow) : 0;
    for (int i = 0; i < iRows; ++i)
    {
        const std::string sName = "MailItem_" + Format(i);
        UIFrame* pRow = GetChildOfKind<UIFrame>(m_pReceiveFrame, sName.c_str());
        if (!pRow)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, s_pcTitle, "add widget %d failed", i);
            return false;
        }
        // Rows copy a template that shows, whatever an earlier run left.
        pTemplate->SetAlpha(1, 0);
        // The template's alpha is set to 1 around the copy and back to 0 after it, whether or not
        // the copy worked.
        const bool bCopied = CtUISystem::CopyUILayout(pRow, pTemplate);
        pTemplate->SetAlpha(0, 0);
        if (!bCopied)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, s_pcTitle, "copy ui layout<%d> failed", i);
            return false;
        }
        UIRegion& r = pRow->mRegion;
        // Keeps each anchor's relative part and stacks rows by absolute offset: with rows 40 high,
        // row 2 spans 80 to 120.
        r.SetTop(r.GetRelativeTop().mRelative, float(i) * fRow);
        r.SetBottom(r.GetRelativeBottom().mRelative, float(i + 1) * fRow);
        pRow->mOnKey = fastdelegate::MakeDelegate(this, &CtUIMail::OnRowClick);
        pRow->mOnMouseOver = fastdelegate::MakeDelegate(this, &CtUIMail::OnRowHover);
        if (UICheckbox* pTick = FindChildOfKind<UICheckbox>(pRow, "Recv_Checkbox"))
            pTick->mOnKey = fastdelegate::MakeDelegate(&panelkey::Swallow);
        // Each row starts in its resting face so shading alternates from the first draw.
        MailFaceOf(pRow, "background", RestingFace(size_t(i)));
        m_kRows.push_back(pRow);
    }
    // Only the copies are seen; the template stays hidden.
    pTemplate->Hide(0);
    return true;
}

// ---------------------------------------------------------------- list

void CtUIMail::SwapMailShow()
{
    if (!m_pListWindow)
        return;
    // An alpha under 0.1 counts as hidden; only showing the list tells the host the mailbox was
    // opened.
    if (m_pListWindow->GetAlpha() < 0.1f)
    {
        m_pListWindow->Show(kMailFade);
        m_pListWindow->BringToFront(nullptr);
        if (m_pHost)
            m_pHost->OpenMailBox();
    }
    else
        m_pListWindow->Hide(kMailFade);
}

void CtUIMail::HideMailWindow()
{
    if (!m_pListWindow)
        return;
    // Closing the write window first gives back any bag slot its attachment held.
    ShowWriteMailWindow(false, std::string());
    m_pListWindow->Hide(kMailFade);
}

void CtUIMail::SetMailList(const MailList& kMails)
{
    // The pointers are dropped before the copies are replaced, and rebuilt from the new entries;
    // the list is sorted but the rows are not redrawn here.
    m_kMailList.clear();
    m_kMails = kMails;
    for (const auto& kEntry : m_kMails)
        m_kMailList.push_back(&kEntry.second);
    // stable_sort with ShownBefore orders unread first and then by falling id.
    std::stable_sort(m_kMailList.begin(), m_kMailList.end(), &ShownBefore);
}

bool CtUIMail::FillMailItem(UIFrame* pRow, const mail::CMailDetails* pMail)
{
    if (!pRow || !pMail)
        return false;
    // Mail types 1 and 2 get the system-sender text put before the sender's name.
    const bool bSystem = pMail->m_cMailType == 1 || pMail->m_cMailType == 2;
    const std::string sPrefix = bSystem ? Text(TEXT_SYSTEM_SENDER) : std::string();
    // The id label is what RowMailID later reads, so every other handler finds this row's mail
    // through it.
    SetLabel(pRow, "RecvMailID_Label", Format(pMail->m_iMailID));
    SetLabel(pRow, "RecvSender_Label", sPrefix + pMail->m_strSenderName);
    SetLabel(pRow, "RecvTheme_Label", pMail->m_strSubject);
    SetLabel(pRow, "RecvInTime_Label", Format(pMail->m_iDaysLeft) + "天");
    if (UICheckbox* pTick = FindChildOfKind<UICheckbox>(pRow, "Recv_Checkbox"))
        pTick->SetState(UIButton::STATE_PRESSED, false);
    MailFaceOf(pRow, "attach", pMail->m_iMoney > 0 || pMail->m_iItemCount > 0 ? FACE_ATTACHED : "");
    MailFaceOf(pRow, "read", pMail->m_bRead ? FACE_READ : FACE_UNREAD);
    // Parses "year-month-day hour:minute:second"; any field sscanf cannot read stays 0 and prints
    // as 00.
    int aiWhen[6] = {};
    std::sscanf(pMail->m_strSendTime.c_str(), "%d-%d-%d %d:%d:%d", &aiWhen[0], &aiWhen[1], &aiWhen[2],
                &aiWhen[3], &aiWhen[4], &aiWhen[5]);
    char acWhen[64];
    // Shown as hour:minute then year-month-day, and % 100 keeps only the last two digits of the
    // year.
    std::snprintf(acWhen, sizeof acWhen, "%02d:%02d %02d-%02d-%02d", aiWhen[3], aiWhen[4], aiWhen[0] % 100,
                  aiWhen[1], aiWhen[2]);
    SetLabel(pRow, "RecvTime_Label", acWhen);
    return true;
}

void CtUIMail::UpdateRecvedMailListScroll(uint32_t uFirst)
{
    // uFirst is an index into the ordered list: with 9 mails, 7 rows and uFirst 5, rows 0 to 3
    // show mails 5 to 8 and rows 4 to 6 are hidden.
    size_t uAt = uFirst;
    for (size_t i = 0; i < m_kRows.size(); ++i)
    {
        UIFrame* pRow = m_kRows[i];
        if (!pRow)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                      "CtUIMail::UpdateRecvedMailListScroll() Error!", "can not find item<%d> frame", int(i));
            // A null row ends the pass, leaving later rows and the knob as they were.
            return;
        }
        if (uAt >= m_kMailList.size())
        {
            pRow->Hide(0);
            continue;
        }
        FillMailItem(pRow, m_kMailList[uAt]);
        pRow->Show(0);
        ++uAt;
    }
    // The knob is sized from the rows shown against all mails.
    SizeKnob(m_pListSlider, m_kRows.size(), m_kMailList.size());
}

void CtUIMail::UpdateMailListItem(const mail::CMailDetails& kMail)
{
    // The copy the list points at takes the news; the order waits for the
    // next list.
    auto it = m_kMails.find(kMail.m_iMailID);
    // Assigning into an existing entry keeps its address, so the pointers in m_kMailList stay
    // valid; an id not held is not added.
    if (it != m_kMails.end())
        it->second = kMail;
    for (UIFrame* pRow : m_kRows)
    {
        int32_t iID = 0;
        // Only rows that show this id are refilled; ids of 0 or less never match, and a mail not
        // held is shown from the argument itself.
        if (pRow && RowMailID(pRow, iID) && iID > 0 && iID == kMail.m_iMailID)
            FillMailItem(pRow, it != m_kMails.end() ? &it->second : &kMail);
    }
}

void CtUIMail::UpdateUnreadMailNum(int iUnread)
{
    // The unread count goes to the room's tooltip bar; without owner, room or bar it is dropped.
    CtUIRoom* pRoom = m_pOwner ? m_pOwner->GetUIRoom() : nullptr;
    if (CtUIToolTip* pBar = pRoom ? pRoom->GetToolTip() : nullptr)
        pBar->SetMailNum(iUnread);
}

bool CtUIMail::OnSlider(UIArea*)
{
    if (!m_pListSlider)
        return true;
    // With 12 mails, 7 rows and a value of 0.4 the first row is 5 * 0.6 = 3; a value of 1 gives 0,
    // and fewer mails than rows gives a negative first row, clamped to 0.
    const float fFirst =
        float(int64_t(m_kMailList.size()) - int64_t(m_kRows.size())) * (1.0f - m_pListSlider->GetValue());
    const int64_t iFirst = int64_t(fFirst);
    UpdateRecvedMailListScroll(iFirst < 0 ? 0u : uint32_t(iFirst));
    return true;
}

bool CtUIMail::OnWheel(UIArea*, const Vector2i*, float fStep)
{
    // No mails, no step: the share of one would divide by zero.
    if (m_pListSlider && !m_kMailList.empty())
        m_pListSlider->SetValue(m_pListSlider->GetValue() + fStep / float(m_kMailList.size()));
    return true;
}

bool CtUIMail::OnRowClick(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    int32_t iID = 0;
    // Rows whose id label cannot be read do not open the read window.
    if (!IsMouseClick(pArea, pPoint, uKey, bPressed) || !RowMailID(pArea, iID))
        return true;
    if (m_pReadWindow)
    {
        // The old mail is cleared before the host is asked for the new one, so no earlier content
        // stays in view.
        ClearReadMailWindow();
        if (m_pReadWindow->GetAlpha() < 0.1f)
            m_pReadWindow->Show(kMailFade);
        m_pReadWindow->BringToFront(nullptr);
    }
    if (m_pHost)
        m_pHost->ReadMail(iID);
    return true;
}

bool CtUIMail::OnRowHover(UIArea* pArea, bool bEntering)
{
    if (bEntering)
    {
        // Only the row entered takes the hover face.
        MailFaceOf(pArea, "background", FACE_HOVER);
        return true;
    }
    // Leaving resets every row still in the hover face, not just the one left, so no row stays
    // highlighted after a missed enter.
    for (size_t i = 0; i < m_kRows.size(); ++i)
    {
        UISubPicture* pBack = FindChildOfKind<UISubPicture>(m_kRows[i], "background");
        if (pBack && pBack->GetFace() && pBack->GetFace()->mName == String(FACE_HOVER))
            pBack->SetFace(String(RestingFace(i)), true);
    }
    return true;
}

bool CtUIMail::OnListClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsMouseClick(pArea, pPoint, uKey, bPressed))
        return true;
    if (m_pListWindow)
        m_pListWindow->Hide(kMailFade);
    // Closing the list also closes the write window, which gives back its bag slot, and hides the
    // read window.
    ShowWriteMailWindow(false, std::string());
    if (m_pReadWindow)
        m_pReadWindow->Hide(kMailFade);
    return true;
}

bool CtUIMail::OnWriteButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (IsMouseClick(pArea, pPoint, uKey, bPressed))
        ShowWriteMailWindow(true, std::string());
    return true;
}

bool CtUIMail::OnSelectAll(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsMouseClick(pArea, pPoint, uKey, bPressed))
        return true;
    // Only rows with nonzero alpha are ticked, since hidden rows still hold the data of mails
    // scrolled out.
    for (UIFrame* pRow : m_kRows)
        if (pRow && pRow->GetAlpha() != 0)
            if (UICheckbox* pTick = FindChildOfKind<UICheckbox>(pRow, "Recv_Checkbox"))
                pTick->SetState(UIButton::STATE_PRESSED, true);
    return true;
}

bool CtUIMail::OnReceiveAll(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsMouseClick(pArea, pPoint, uKey, bPressed) || !m_pHost)
        return true;
    for (UIFrame* pRow : m_kRows)
    {
        int32_t iID = 0;
        // Every shown row with a readable nonzero id is marked read and has its attachments
        // claimed, ticked or not.
        if (!pRow || pRow->GetAlpha() == 0 || !RowMailID(pRow, iID) || iID == 0)
            continue;
        m_pHost->ReadMail(iID);
        m_pHost->GainAttachedPackage(iID);
    }
    return true;
}

bool CtUIMail::OnDelete(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsMouseClick(pArea, pPoint, uKey, bPressed) || !m_pHost)
        return true;
    for (UIFrame* pRow : m_kRows)
    {
        if (!pRow || pRow->GetAlpha() == 0)
            continue;
        // Only ticked, shown rows are deleted; the id is taken from each row's label.
        int32_t iID = 0;
        if (!RowMailID(pRow, iID))
            iID = 0;
        UICheckbox* pTick = FindChildOfKind<UICheckbox>(pRow, "Recv_Checkbox");
        if (pTick && (pTick->GetState() & UIButton::STATE_PRESSED))
            m_pHost->DeleteMail(iID);
    }
    return true;
}

// ---------------------------------------------------------------- reading

void CtUIMail::ClearReadMailWindow()
{
    if (!m_pReadWindow)
        return;
    if (m_pReadSlot)
    {
        if (UIPicture* pImage = FindChildOfKind<UIPicture>(m_pReadSlot, "Item_Image"))
            pImage->SetTexture(nullptr);
        // An item id of -1 and a hidden count of 0 mark the slot empty.
        SetLabel(m_pReadSlot, "Lab_ItemID", "-1");
        if (UILabel* pCount = FindChildOfKind<UILabel>(m_pReadSlot, "Item_Num"))
        {
            pCount->SetText(String("0"));
            pCount->SetAlpha(0, 0);
        }
    }
    if (m_pReceiveButton)
    {
        m_pReceiveButton->SetText(String(Text(TEXT_RECEIVE).c_str()));
        // The receive button stays disabled until a mail with money or an item enables it.
        Disable(m_pReceiveButton);
    }
    if (m_pReadSlot)
        m_pReadSlot->SetReceivesEvents(false);
    // The id label reads -1 until a mail is shown.
    SetLabel(m_pReadWindow, "MailID_Label", Format(-1));
    SetLabel(m_pReadWindow, "Sender Label", "");
    SetLabel(m_pReadWindow, "Title Label", "");
    if (m_pReadText)
        m_pReadText->Clear();
    ScrollReadText(0);
    SetLabel(m_pReadWindow, "Money Label", "");
    if (m_pExpiryNotice)
        m_pExpiryNotice->Clear();
}

void CtUIMail::InitReadMailWindowContent(const mail::CMailDetails& kMail)
{
    if (!m_pReadWindow)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIMail::InitReadMailWindowContent() Error!",
                  "can not find read mail window");
        return;
    }
    ClearReadMailWindow();
    // Same system-sender rule as in the list rows.
    const bool bSystem = kMail.m_cMailType == 1 || kMail.m_cMailType == 2;
    const std::string sPrefix = bSystem ? Text(TEXT_SYSTEM_SENDER) : std::string();
    SetLabel(m_pReadWindow, "MailID_Label", Format(kMail.m_iMailID));
    SetLabel(m_pReadWindow, "Sender Label", sPrefix + kMail.m_strSenderName);
    // The bare name, without the prefix, is what OnReply puts in the receiver input.
    SetLabel(m_pReadWindow, "Real_Sender Label", kMail.m_strSenderName);
    SetLabel(m_pReadWindow, "Title Label", kMail.m_strSubject);
    if (m_pReadText)
    {
        m_pReadText->Clear();
        // The whole text is added as one white paragraph, which the text area wraps into lines.
        m_pReadText->AddParagraph(String(kMail.m_strText.c_str()), nullptr, Vector3f(1.0f, 1.0f, 1.0f),
                                  false);
    }
    // From the top, the slider at 1.
    ScrollReadText(0);
    SetLabel(m_pReadWindow, "Money Label", Format(kMail.m_iMoney));
    if (kMail.m_iItemCount > 0)
    {
        // An item id with no item info returns here, before the attachment is shown or the receive
        // button is enabled.
        const item::ItemDetailInfo* pInfo =
            m_pHost ? m_pHost->GetItemInfo().GetItemInfo(uint32_t(kMail.m_iItemID)) : nullptr;
        if (!pInfo)
            return;
        if (m_pReadSlot)
        {
            if (UIPicture* pImage = FindChildOfKind<UIPicture>(m_pReadSlot, "Item_Image"))
            {
                pImage->SetTexture(IconTexture(pInfo->Icon));
                pImage->SetAlpha(1, 0);
            }
            // The item id and count are both written and made visible; the id is what the tooltip
            // reads.
            for (const auto& kLabel : {std::make_pair("Lab_ItemID", kMail.m_iItemID),
                                       std::make_pair("Item_Num", kMail.m_iItemCount)})
                if (UILabel* pLabel = FindChildOfKind<UILabel>(m_pReadSlot, kLabel.first))
                {
                    pLabel->SetText(String(Format(kLabel.second).c_str()));
                    pLabel->SetAlpha(1, 0);
                }
        }
    }
    // Money alone is enough to enable receiving; only an item makes the slot respond to hover.
    if (kMail.m_iItemCount > 0 || kMail.m_iMoney > 0)
        EnableReceiveAttachButton();
    if (kMail.m_iItemCount > 0 && m_pReadSlot)
        m_pReadSlot->SetReceivesEvents(true);
}

void CtUIMail::EnableReceiveAttachButton()
{
    if (m_pReceiveButton)
    {
        // Restores the receive text that OnReceive replaced and clears any pressed look.
        m_pReceiveButton->SetText(String(Text(TEXT_RECEIVE).c_str()));
        m_pReceiveButton->SetState(UIButton::STATE_PRESSED, false);
        m_pReceiveButton->SetState(UIButton::STATE_ENABLED, true);
        m_pReceiveButton->SetReceivesEvents(true);
    }
    // Adds the expiry notice as a red paragraph; ClearReadMailWindow empties this area before each
    // mail.
    if (m_pExpiryNotice)
        m_pExpiryNotice->AddParagraph(String(Text(TEXT_EXPIRY).c_str()), nullptr, Vector3f(1.0f, 0.0f, 0.0f),
                                      false);
}

void CtUIMail::ScrollReadText(int64_t iLine)
{
    if (!m_pReadText)
        return;
    // Lines are updated first so new or rewrapped text is counted.
    m_pReadText->UpdateLines();
    const uint32_t uLast = m_pReadText->GetLastFirstLine();
    // The request is clamped between 0 and the last first line: with 30 lines and 10 in view the
    // last first line is 20, so 25 gives 20 and -3 gives 0.
    const uint32_t uLine = uint32_t(std::min<int64_t>(std::max<int64_t>(iLine, 0), uLast));
    m_pReadText->ScrollToLine(uLine);
    if (!m_pReadSlider)
        return;
    // When everything fits the last first line is 0 and the slider is hidden and takes no events.
    const bool bLonger = uLast > 0;
    m_pReadSlider->SetAlpha(bLonger ? 1.0f : 0.0f, 0);
    m_pReadSlider->SetReceivesEvents(bLonger);
    const uint32_t uLines = m_pReadText->GetLineCount();
    // The knob is sized from the lines in view, here 30 - 20 = 10, against all lines.
    SizeKnob(m_pReadSlider, uLines - uLast, uLines);
    m_pReadSlider->SetValue(bLonger ? 1.0f - float(uLine) / float(uLast) : 1.0f);
}

bool CtUIMail::OnReadWheel(UIArea*, const Vector2i*, float fStep)
{
    if (m_pReadText)
        ScrollReadText(int64_t(m_pReadText->GetFirstLine()) - std::lround(fStep));
    return true;
}

bool CtUIMail::OnReadKey(UIArea*, const Vector2i*, uint16_t uKey, bool bPressed)
{
    // Other keys go on as they went before the text had a handler.
    static const uint16_t s_auScroll[] = {KEY_UP, KEY_DOWN, KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_HOME, KEY_END};
    if (std::find(std::begin(s_auScroll), std::end(s_auScroll), uKey) == std::end(s_auScroll))
        return false;
    // The release of a scroll key is consumed with no action.
    if (!bPressed || !m_pReadText)
        return true;
    const int64_t iFirst = m_pReadText->GetFirstLine();
    const int64_t iLast = m_pReadText->GetLastFirstLine();
    // A page keeps one line of the last in view.
    const int64_t iPage = std::max<int64_t>(1, int64_t(m_pReadText->GetLineCount()) - iLast - 1);
    switch (uKey)
    {
    case KEY_UP:
        ScrollReadText(iFirst - 1);
        break;
    case KEY_DOWN:
        ScrollReadText(iFirst + 1);
        break;
    case KEY_PAGE_UP:
        ScrollReadText(iFirst - iPage);
        break;
    case KEY_PAGE_DOWN:
        ScrollReadText(iFirst + iPage);
        break;
    case KEY_HOME:
        ScrollReadText(0);
        break;
    case KEY_END:
        // End jumps to the last first line, so the final line sits at the bottom.
        ScrollReadText(iLast);
        break;
    default:
        break;
    }
    return true;
}

bool CtUIMail::OnReadSlider(UIArea*)
{
    // The text follows a dragged knob; the knob is left where the pointer put it.
    if (m_pReadText && m_pReadSlider)
        m_pReadText->ScrollToLine(uint32_t(
            std::lround((1.0f - m_pReadSlider->GetValue()) * float(m_pReadText->GetLastFirstLine()))));
    return true;
}

bool CtUIMail::OnReadClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (IsMouseClick(pArea, pPoint, uKey, bPressed) && m_pReadWindow)
        m_pReadWindow->Hide(kMailFade);
    return true;
}

bool CtUIMail::OnReceive(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsMouseClick(pArea, pPoint, uKey, bPressed) || !m_pReadWindow)
        return true;
    // The mail comes from the read window's id label, and 0 from an unreadable label is skipped.
    const int32_t iID = LabelNumber(m_pReadWindow, "MailID_Label", 0);
    // The button is disabled and shows the receiving text only when the host takes the request;
    // EnableReceiveAttachButton restores it.
    if (iID != 0 && m_pHost && m_pHost->GainAttachedPackage(iID) && m_pReceiveButton)
    {
        Disable(m_pReceiveButton);
        m_pReceiveButton->SetText(String(Text(TEXT_RECEIVING).c_str()));
    }
    return true;
}

bool CtUIMail::OnReply(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsMouseClick(pArea, pPoint, uKey, bPressed) || !m_pReadWindow)
        return true;
    UILabel* pSender = FindChildOfKind<UILabel>(m_pReadWindow, "Real_Sender Label");
    // Replying needs a sender; an empty name opens nothing.
    if (pSender && !pSender->GetText().IsEmpty())
        ShowWriteMailWindow(true, pSender->GetText().c_str());
    return true;
}

bool CtUIMail::OnReadSlotTooltip(UIArea* pArea, bool bShow)
{
    CtUIItemBag* pBag = Bag();
    CtUIItemDescPannel* pDesc = pBag ? pBag->GetDescPanel() : nullptr;
    if (!pDesc)
        return true;
    if (!bShow)
    {
        pDesc->Hide();
        return true;
    }
    // An id label that is missing or not a number gives 0 and no panel.
    const int32_t iTID = LabelNumber(pArea, "Lab_ItemID", 0);
    if (iTID == 0)
        return true;
    pDesc->SetItemData(uint32_t(iTID));
    float fWidth = 0, fHeight = 0;
    if (UIWindow* pWindow = pDesc->GetDescWindow())
    {
        const UIRegion& r = pWindow->mRegion;
        fWidth = r.GetRelativeRight().mAbsolute - r.GetRelativeLeft().mAbsolute;
        fHeight = AnchorSpan(r);
    }
    const UIRegion& kSlot = pArea->mRegion;
    const Vector2i& kScreen = m_pOwner->GetScreenSize();
    // The panel opens below the slot's centre and flips left when its right edge would come within
    // 10 of the screen's: at x 900, width 200 and a screen 1024 wide, 1100 >= 1014, so x becomes
    // 700.
    float x = (kSlot.GetLeft() + kSlot.GetRight()) * 0.5f;
    if (x + fWidth >= float(kScreen.x) - 10)
        x -= fWidth;
    float y = kSlot.GetBottom();
    // It flips above the slot when its bottom would come within 10 of the screen's bottom.
    if (y + fHeight >= float(kScreen.y) - 10)
        y = kSlot.GetTop() - fHeight;
    pDesc->ShowAt(x, y);
    return true;
}

// ---------------------------------------------------------------- writing

void CtUIMail::ShowWriteMailWindow(bool bShow, const std::string& sReceiver)
{
    if (!m_pWriteWindow)
        return;
    if (bShow)
    {
        // The form is reset before the receiver is filled in, so a reply keeps its receiver.
        ResetWriteMailWindow();
        if (!sReceiver.empty() && m_pReceiverInput)
            m_pReceiverInput->SetText(String(sReceiver.c_str()));
        m_pWriteWindow->Show(kMailFade);
        m_pWriteWindow->BringToFront(nullptr);
        return;
    }
    m_pWriteWindow->Hide(kMailFade);
    std::vector<int> kSlots;
    // On hiding, the bag slot held by the attachment, if any, is unlocked; a slot index of -1
    // means none.
    const int32_t iSlot = m_pAttachmentSlot ? LabelNumber(m_pAttachmentSlot, "Lab_SlotIndex", -1) : -1;
    if (iSlot >= 0)
        kSlots.push_back(iSlot);
    if (!kSlots.empty())
        if (CtUIItemBag* pBag = Bag())
            pBag->UnlockSlots(kSlots);
}

// Labels of -1 mark the slot empty, and the count and close button are hidden.
void CtUIMail::EmptyAttachmentSlot()
{
    if (!m_pAttachmentSlot)
        return;
    if (UIPicture* pImage = FindChildOfKind<UIPicture>(m_pAttachmentSlot, "Item_Image"))
        pImage->SetTexture(nullptr);
    SetLabel(m_pAttachmentSlot, "Lab_ItemID", "-1");
    SetLabel(m_pAttachmentSlot, "Lab_SlotIndex", "-1");
    if (UILabel* pCount = FindChildOfKind<UILabel>(m_pAttachmentSlot, "Item_Num"))
    {
        pCount->SetText(String("0"));
        pCount->SetAlpha(0, 0);
    }
    if (UIButton* pClose = FindChildOfKind<UIButton>(m_pAttachmentSlot, "close_bt"))
        pClose->SetAlpha(0, 0);
}

void CtUIMail::ResetWriteMailWindow()
{
    // Receiver, subject, money and every message line are emptied.
    for (UIInput* pInput : {m_pReceiverInput, m_pSubjectInput, m_pMoneyInput})
        if (pInput)
            pInput->SetText(String(""));
    for (UIInput* pLine : m_apLines)
        if (pLine)
            pLine->SetText(String(""));
    // The attachment a new form drops gives its bag slot back.
    if (m_pAttachmentSlot)
    {
        const int32_t iHeld = LabelNumber(m_pAttachmentSlot, "Lab_SlotIndex", -1);
        CtUIItemBag* pBag = iHeld >= 0 ? Bag() : nullptr;
        if (pBag)
            pBag->UnlockSlot(iHeld);
    }
    EmptyAttachmentSlot();
    // The postage text is filled with the host's attachment postage, 0 without a host.
    const std::vector<std::string> kPostage = {std::to_string(m_pHost ? m_pHost->GetAttachmentPostage() : 0)};
    if (m_pPostageNotice)
        m_pPostageNotice->SetText(
            String(FormatUITextOrRaw(Text(TEXT_POSTAGE), kPostage,
                                     "CtUIMail::ResetWriteMailWindow() Warning!", TEXT_POSTAGE)
                       .c_str()));
    // The length notice is filled with TEXT_LIMIT.
    if (m_pTextNotice)
        m_pTextNotice->SetText(
            String(FormatUITextOrRaw(Text(TEXT_TEXT_LIMIT), {std::to_string(int(TEXT_LIMIT))},
                                     "CtUIMail::ResetWriteMailWindow() Warning!", TEXT_TEXT_LIMIT)
                       .c_str()));
    // A new form always starts with sending enabled, undoing the state OnSendKey leaves.
    EnableSendButton();
}

void CtUIMail::EnableSendButton()
{
    if (!m_pSendButton)
        return;
    m_pSendButton->SetText(String(Text(TEXT_SEND).c_str()));
    m_pSendButton->SetState(UIButton::STATE_ENABLED, true);
    // Clears any pressed or highlighted look left from the last click.
    m_pSendButton->SetState(UIButton::STATE_PRESSED | UIButton::STATE_HIGHLIGHTED, false);
    m_pSendButton->SetReceivesEvents(true);
}

void CtUIMail::OnSendKey()
{
    if (!m_pHost)
        return;
    const std::string sReceiver = m_pReceiverInput ? m_pReceiverInput->GetText().c_str() : "";
    const std::string sSubject = m_pSubjectInput ? m_pSubjectInput->GetText().c_str() : "";
    std::string sText;
    // Lines are joined in order with nothing between them.
    for (UIInput* pLine : m_apLines)
        if (pLine)
            sText += pLine->GetText().c_str();
    int32_t iMoney = 0;
    // Money that is empty or not a number is sent as 0.
    if (!m_pMoneyInput || !ReadNumber(m_pMoneyInput->GetText().c_str(), iMoney))
        iMoney = 0;
    // Without a slot the item is -1 with a count of 0; an empty slot's labels give -1 and 0.
    int32_t iItemID = -1, iItemCount = 0;
    if (m_pAttachmentSlot)
    {
        iItemID = LabelNumber(m_pAttachmentSlot, "Lab_ItemID", 0);
        iItemCount = LabelNumber(m_pAttachmentSlot, "Item_Num", 0);
    }
    // The button is disabled and shows the sending text only when the host accepts the send.
    if (m_pHost->SendMail(sReceiver, sSubject, sText, iMoney, iItemID, iItemCount) && m_pSendButton)
    {
        Disable(m_pSendButton);
        m_pSendButton->SetText(String(Text(TEXT_SENDING).c_str()));
    }
}

bool CtUIMail::OnSendButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (IsMouseClick(pArea, pPoint, uKey, bPressed))
        OnSendKey();
    return true;
}

bool CtUIMail::OnWriteClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (IsMouseClick(pArea, pPoint, uKey, bPressed))
        ShowWriteMailWindow(false, std::string());
    return true;
}

bool CtUIMail::OnReceiverKey(UIArea*, const Vector2i*, uint16_t uKey, bool bPressed)
{
    // Tab moves from receiver to subject, and from subject to the first message line.
    if (uKey == KEY_TAB && bPressed && m_pSubjectInput)
        m_pSubjectInput->SetFocus(true);
    return true;
}

bool CtUIMail::OnSubjectKey(UIArea*, const Vector2i*, uint16_t uKey, bool bPressed)
{
    if (uKey == KEY_TAB && bPressed && m_apLines[0])
    {
        m_apLines[0]->SetFocus(true);
        m_apLines[0]->SelectText(1, 1);
    }
    return true;
}

bool CtUIMail::OnSubjectChar(UIArea* pArea, uint16_t)
{
    // Returning false rejects the character, so no character is taken once the subject holds
    // SUBJECT_LIMIT.
    return static_cast<UIInput*>(pArea)->GetText().Length() < uint32_t(SUBJECT_LIMIT);
}

void CtUIMail::SetLineFocus(int iIndex, bool bAtEnd)
{
    UIInput* pLine = GetLine(iIndex);
    if (!pLine)
        return;
    // Focus is set only when the line does not already have it.
    if (m_pOwner && m_pOwner->GetKeyboardFocus() != pLine)
        pLine->SetFocus(true);
    // After the last character: a caret past the text has nothing to stand on.
    const uint32_t uCaret = bAtEnd ? WideLength(pLine->GetText()) : 0;
    pLine->SelectText(uCaret, uCaret);
}

bool CtUIMail::OnLineChar(UIArea* pArea, uint16_t)
{
    UIInput* pLine = static_cast<UIInput*>(pArea);
    int n = 0;
    // The number in the name counts from 1, so line n has index n - 1 and the next line index n.
    if (std::sscanf(pLine->GetName().c_str(), "Content Input%d", &n) == 1)
    {
        // The usable width is the input's width less LINE_MARGIN, and the text is measured in its
        // own font.
        const float fWidth = pLine->mRegion.GetRight() - pLine->mRegion.GetLeft() - float(LINE_MARGIN);
        WString sWide;
        ConvertToWide(pLine->GetText().c_str(), pLine->GetText().Length(), sWide);
        if (IFont* pFont = pLine->GetLine().GetFont())
        {
            const uint32_t uFit = pFont->CountCharsInWidth(sWide, fWidth > 0 ? uint32_t(fWidth) : 0u, 0,
                                                           sWide.Length(), false, false, false);
            if (sWide.Length() > uFit)
            {
                m_iCurrentLine = std::min(n, LINES - 1);
                // The last line has no next one: it keeps its caret and takes
                // no more (a caret sent back to its start would put the rest
                // there in reverse order).
                if (n >= LINES)
                {
                    if (m_pOwner && m_pOwner->GetKeyboardFocus() != pLine)
                        pLine->SetFocus(true);
                    return false;
                }
                SetLineFocus(m_iCurrentLine, false);
            }
        }
    }
    // Whatever the width, the character is rejected once all lines together hold TEXT_LIMIT.
    uint32_t uTotal = 0;
    for (UIInput* p : m_apLines)
        if (p)
            uTotal += p->GetText().Length();
    return uTotal < uint32_t(TEXT_LIMIT);
}

bool CtUIMail::OnLineFocus(UIArea* pArea, bool bGained)
{
    int n = 0;
    if (!bGained || std::sscanf(pArea->GetName().c_str(), "Content Input%d", &n) != 1)
        return true;
    // A line before the current one keeps the focus it was given.
    if (n - 1 < m_iCurrentLine)
        return true;
    SetLineFocus(m_iCurrentLine, true);
    return true;
}

int CtUIMail::GetAttachmentSlotAt(float x, float y)
{
    if (!m_pWriteWindow || m_pWriteWindow->GetAlpha() == 0 || !m_pAttachmentSlot)
        return -1;
    // The only target is slot 1, returned when the write window shows and the point is inside the
    // slot; -1 otherwise.
    const Vector2i at{int16_t(x), int16_t(y)};
    return m_pAttachmentSlot->mRegion.Contains(at) ? 1 : -1;
}

bool CtUIMail::SetAttachment(int iSlot, const item::ItemData* pItem)
{
    // Only slot 1 exists; an unknown item or a missing picture attaches nothing.
    if (!pItem || iSlot != 1 || !m_pAttachmentSlot || !m_pHost)
        return false;
    UIPicture* pImage = FindChildOfKind<UIPicture>(m_pAttachmentSlot, "Item_Image");
    const item::ItemDetailInfo* pInfo = m_pHost->GetItemInfo().GetItemInfo(pItem->TID);
    if (!pImage || !pInfo)
        return false;
    pImage->SetTexture(IconTexture(pInfo->Icon));
    pImage->SetAlpha(1, 0);
    for (const auto& kLabel : {std::make_pair("Lab_ItemID", int32_t(pItem->TID)),
                               std::make_pair("Item_Num", int32_t(pItem->Count))})
        if (UILabel* pLabel = FindChildOfKind<UILabel>(m_pAttachmentSlot, kLabel.first))
        {
            pLabel->SetText(String(Format(kLabel.second).c_str()));
            pLabel->SetAlpha(1, 0);
        }
    UILabel* pSlotIndex = FindChildOfKind<UILabel>(m_pAttachmentSlot, "Lab_SlotIndex");
    if (!pSlotIndex)
        return false;
    // The earlier slot index is read before it is overwritten so that its lock can be given back.
    int32_t iPrevious = -1;
    if (!ReadNumber(pSlotIndex->GetText().c_str(), iPrevious))
        iPrevious = -1;
    pSlotIndex->SetText(String(Format(int32_t(pItem->Slot)).c_str()));
    if (UIButton* pClose = FindChildOfKind<UIButton>(m_pAttachmentSlot, "close_bt"))
        pClose->SetAlpha(1, 0);
    if (CtUIItemBag* pBag = Bag())
    {
        // The new bag slot is locked before the earlier one is unlocked.
        pBag->LockSlot(int(pItem->Slot));
        // The slot attached again stays locked.
        if (iPrevious != int32_t(pItem->Slot))
            pBag->UnlockSlot(iPrevious);
    }
    // The count window opens with the item's full count as both limit and choice.
    ShowSetItemNumWindow(true, int32_t(pItem->Count));
    return true;
}

bool CtUIMail::ClearAttachment(int iSlot)
{
    if (iSlot != 1 || !m_pAttachmentSlot)
        return false;
    // Gives back the held bag slot before the labels are reset to -1.
    const int32_t iPrevious = LabelNumber(m_pAttachmentSlot, "Lab_SlotIndex", -1);
    if (CtUIItemBag* pBag = Bag())
        pBag->UnlockSlot(iPrevious);
    EmptyAttachmentSlot();
    return true;
}

bool CtUIMail::OnSlotClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsMouseClick(pArea, pPoint, uKey, bPressed) || !pArea->GetParent())
        return true;
    int n = 0;
    // The slot number is read from the parent's "scene_btN" name.
    if (std::sscanf(pArea->GetParent()->GetName().c_str(), "scene_bt%d", &n) == 1 && n >= 1 && n <= 3)
        ClearAttachment(n);
    return true;
}

void CtUIMail::ShowSetItemNumWindow(bool bShow, int32_t iCount)
{
    if (!m_pCountFrame)
        return;
    if (!bShow)
    {
        // Hiding sets the limit and the choice back to 0.
        m_pCountFrame->Hide(0);
        m_iItemCountLimit = 0;
        m_iChosenItemCount = 0;
        return;
    }
    m_pCountFrame->Show(0);
    m_pCountFrame->BringToFront(nullptr);
    m_iItemCountLimit = iCount;
    m_iChosenItemCount = iCount;
    if (m_pCountInput)
        m_pCountInput->SetText(String(Format(iCount).c_str()));
}

void CtUIMail::ApplyItemNum()
{
    // The choice is clamped to 1 to the limit: with a limit of 5, 9 becomes 5 and 0 becomes 1; the
    // slot count and the input then show the clamped value.
    if (m_iChosenItemCount < 1)
        m_iChosenItemCount = 1;
    if (m_iChosenItemCount > m_iItemCountLimit)
        m_iChosenItemCount = m_iItemCountLimit;
    const String sCount(Format(m_iChosenItemCount).c_str());
    if (m_pAttachmentSlot)
        if (UILabel* pCount = FindChildOfKind<UILabel>(m_pAttachmentSlot, "Item_Num"))
            pCount->SetText(sCount);
    if (m_pCountInput)
        m_pCountInput->SetText(sCount);
}

void CtUIMail::StepCount(int iStep)
{
    int32_t iValue = 0;
    if (!m_pCountInput || !ReadNumber(m_pCountInput->GetText().c_str(), iValue) || iValue < 0)
        return;
    // Stepping up from INT32_MAX stays at INT32_MAX instead of wrapping.
    m_iChosenItemCount = int32_t(int64_t(iValue) + iStep > INT32_MAX ? INT32_MAX : iValue + iStep);
    ApplyItemNum();
}

bool CtUIMail::OnCountMinus(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (IsMouseClick(pArea, pPoint, uKey, bPressed))
        StepCount(-1);
    return true;
}

bool CtUIMail::OnCountPlus(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (IsMouseClick(pArea, pPoint, uKey, bPressed))
        StepCount(1);
    return true;
}

bool CtUIMail::OnCountChar(UIArea* pArea, uint16_t uChar)
{
    // Only digits are accepted.
    if (uChar < '0' || uChar > '9')
        return false;
    int32_t iValue = 0;
    // A readable, non-negative value becomes the choice, and ApplyItemNum rewrites the input with
    // its clamped value.
    if (ReadNumber(static_cast<UIInput*>(pArea)->GetText().c_str(), iValue) && iValue >= 0)
    {
        m_iChosenItemCount = iValue;
        ApplyItemNum();
    }
    return true;
}

bool CtUIMail::OnCountOk(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsMouseClick(pArea, pPoint, uKey, bPressed))
        return true;
    int32_t iValue = 0;
    // A missing, unreadable or below-1 count drops the attachment and gives its bag slot back.
    if (!m_pCountInput || !ReadNumber(m_pCountInput->GetText().c_str(), iValue) || iValue < 1)
        ClearAttachment(1);
    else
    {
        m_iChosenItemCount = iValue;
        ApplyItemNum();
    }
    ShowSetItemNumWindow(false, 0);
    return true;
}

bool CtUIMail::OnCountClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsMouseClick(pArea, pPoint, uKey, bPressed))
        return true;
    ShowSetItemNumWindow(false, 0);
    // Closing without OK drops the attachment and gives its bag slot back.
    ClearAttachment(1);
    return true;
}
} // namespace Nx
