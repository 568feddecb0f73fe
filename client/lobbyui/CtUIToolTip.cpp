/*
 * Loads the tooltip layout and, for each of the mail, hint and message groups, binds a button, its
 * clip and three digit pictures. The bar keeps the mail and hint counts and a deque of message
 * notices whose size is the message count. Every change to a count or to the notices goes through
 * RefreshNums, which redraws all three counters. Update, called each frame, restarts the clip of
 * any group whose count is positive. The key hook sends a left release on a button to the mail
 * panel, the system prompt panel or the message handling; the hover hook loops a clip while the
 * pointer rests on its button.
 */
#include "lobbyui/CtUIToolTip.h"

#include "base/Settings.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/FriendPanelHost.h"
#include "lobbyui/UIKinds.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIMovieClip.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIWindow.h"

namespace Nx
{
namespace
{
// Indexed by Group, so the order must stay mail, hint, message.
const char* const kToolTipButtons[CtUIToolTip::GROUP_COUNT] = {"mail_bt", "hint_bt", "message_bt"};
// Indexed by Place: hundreds, tens, units.
const char* const kToolTipPlaces[CtUIToolTip::PLACE_COUNT] = {"Hundreds", "Tens", "Units"};
} // namespace

CtUIToolTip::CtUIToolTip(CtUISystem* pOwner, std::unique_ptr<FriendPanelHost> pHost)
    : m_pOwner(pOwner), m_pHost(std::move(pHost))
{
}

CtUIToolTip::~CtUIToolTip()
{
    // The widgets stay in the UI: none may call back into a bar that went.
    for (Widgets& k : m_aGroups)
        if (k.pButton)
        {
            k.pButton->mOnKey.clear();
            k.pButton->mOnMouseOver.clear();
        }
}

bool CtUIToolTip::Initialize()
{
    if (!m_pOwner || !m_pOwner->LoadLayout((Pathes::Instance().ui + "tooltip").c_str()))
        return false;
    m_pWindow = m_pOwner->FindWindow(nullptr, "ToolTip_Window");
    if (!m_pWindow)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIToolTip::Initialize()",
                  "can not find window<ToolTip_Window>");
        return false;
    }
    for (int i = 0; i < GROUP_COUNT; ++i)
    {
        Widgets& k = m_aGroups[i];
        k.pButton = m_pOwner->FindButton(m_pWindow, kToolTipButtons[i]);
        // Failing here still leaves the buttons bound before this one with their hooks; the
        // destructor clears them.
        if (!k.pButton)
            return false;
        k.pButton->mOnKey = fastdelegate::MakeDelegate(this, &CtUIToolTip::OnButtonKey);
        k.pButton->mOnMouseOver = fastdelegate::MakeDelegate(this, &CtUIToolTip::OnButtonOver);
        k.pAnimation = m_pOwner->FindMovieClip(k.pButton, "animation");
        UIFrame* pNum = m_pOwner->FindFrame(k.pButton, "Num");
        for (int j = 0; j < PLACE_COUNT; ++j)
            k.apDigits[j] = pNum ? m_pOwner->FindSubPicture(pNum, kToolTipPlaces[j]) : nullptr;
    }
    // The user button is only looked up; it gets no hook.
    m_pUserButton = m_pOwner->FindButton(m_pWindow, "user_bt");
    // Both counts and the notice list start empty, so this first draw leaves every digit blank.
    RefreshNums();
    return true;
}

int CtUIToolTip::GetCount(Group eGroup) const
{
    switch (eGroup)
    {
    case GROUP_MAIL:
        return m_iMailNum;
    case GROUP_HINT:
        return m_iHintNum;
    default:
        // The message group counts queued notices.
        return int(m_kNotices.size());
    }
}

void CtUIToolTip::Update()
{
    for (int i = 0; i < GROUP_COUNT; ++i)
    {
        UIMovieClip* pClip = m_aGroups[i].pAnimation;
        // A clip that is already playing, including one looping under the pointer, is left alone.
        // Setting mLoop to false here undoes the hover's looping once the pointer has left.
        if (pClip && GetCount(Group(i)) > 0 && pClip->GetState() != UIMovieClip::PLAYING)
        {
            pClip->mLoop = false;
            pClip->Start(1);
        }
    }
}

void CtUIToolTip::SetMailNum(int iNum)
{
    m_iMailNum = iNum;
    RefreshNums();
}

void CtUIToolTip::SetHintNum(int iNum)
{
    m_iHintNum = iNum;
    RefreshNums();
}

void CtUIToolTip::AddMessageNotice(int iFirstID, const std::string& sFirstName, int iSecondID,
                                   const std::string& sSecondName)
{
    // Because the pair is matched in either order, a notice for (9, 5) is dropped when (5, 9)
    // waits; the earlier notice keeps its names and its place in the queue.
    for (const MessageNotice& k : m_kNotices)
        if (k.IsOfPair(iFirstID, iSecondID))
            return;
    MessageNotice kNotice;
    kNotice.iFirstID = iFirstID;
    kNotice.sFirstName = sFirstName;
    kNotice.iSecondID = iSecondID;
    kNotice.sSecondName = sSecondName;
    // Pushed to the front, so the message button always opens the newest notice.
    m_kNotices.push_front(kNotice);
    RefreshNums();
}

void CtUIToolTip::RemoveMessageNotice(int iFirstID, const std::string&, int iSecondID, const std::string&)
{
    // The names are ignored: matching uses the two ids only.
    for (auto it = m_kNotices.begin(); it != m_kNotices.end(); ++it)
        if (it->IsOfPair(iFirstID, iSecondID))
        {
            // Erasing invalidates the iterator, so the loop ends at once.
            m_kNotices.erase(it);
            RefreshNums();
            return;
        }
}

void CtUIToolTip::RefreshNums()
{
    ShowMailNum(m_iMailNum);
    ShowMessageNum(int(m_kNotices.size()));
    ShowHintNum(m_iHintNum);
}

const char* CtUIToolTip::DigitFaceName(int iDigit)
{
    static const char* const s_apNames[10] = {"zero", "one", "two",   "three", "four",
                                              "five", "six", "seven", "eight", "nine"};
    return iDigit >= 0 && iDigit <= 9 ? s_apNames[iDigit] : "";
}

void CtUIToolTip::ShowNum(Group eGroup, int iNum)
{
    UISubPicture* const* apDigits = m_aGroups[eGroup].apDigits;
    // The group is drawn only when all three digit pictures exist; otherwise it is left as it was.
    for (int j = 0; j < PLACE_COUNT; ++j)
        if (!apDigits[j])
            return;
    const char* apFaces[PLACE_COUNT] = {"", "", ""};
    // A zero count blanks every place rather than showing "zero".
    if (iNum != 0)
    {
        // The hundreds place shows the count modulo 1000; a negative count
        // gives no digit a face.
        const int h = (iNum % 1000) / 100, t = (iNum % 100) / 10, u = iNum % 10;
        apFaces[HUNDREDS] = h >= 1 ? DigitFaceName(h) : "";
        // A zero tens digit is still drawn when hundreds are shown, so 105 keeps its middle zero.
        apFaces[TENS] = t > 0 || h >= 1 ? DigitFaceName(t) : "";
        apFaces[UNITS] = DigitFaceName(u);
    }
    for (int j = 0; j < PLACE_COUNT; ++j)
        apDigits[j]->SetFace(String(apFaces[j]), true);
}

CtUIToolTip::Group CtUIToolTip::GroupOf(UIArea* pArea) const
{
    for (int i = 0; i < GROUP_COUNT; ++i)
        if (pArea && m_aGroups[i].pButton == pArea)
            return Group(i);
    return GROUP_COUNT;
}

bool CtUIToolTip::OnButtonKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (uKey != KEY_MOUSE_LEFT || bPressed || !pArea || !pPoint || !pArea->mRegion.Contains(*pPoint))
        return true;
    switch (GroupOf(pArea))
    {
    case GROUP_MAIL:
        m_pOwner->SwapMailShow();
        break;
    case GROUP_HINT:
        // The hint button toggles the system prompt panel.
        SwapRoomPanel(CtUIRoom::SYSTEM_PROMPT);
        break;
    case GROUP_MESSAGE:
        OnMessageButton();
        break;
    default:
        break;
    }
    return true;
}

bool CtUIToolTip::OnButtonOver(UIArea* pArea, bool bOver)
{
    const Group eGroup = GroupOf(pArea);
    // GROUP_COUNT, meaning an area that is not a counter button, is kept from indexing the array.
    UIMovieClip* pClip = eGroup < GROUP_COUNT ? m_aGroups[eGroup].pAnimation : nullptr;
    if (!pClip)
        return true;
    if (bOver)
    {
        pClip->mLoop = true;
        pClip->Start(1);
    }
    else
        pClip->Stop();
    return true;
}

void CtUIToolTip::OnMessageButton()
{
    if (m_kNotices.empty())
    {
        // With no notice waiting, the message button toggles the friend window instead.
        SwapRoomPanel(CtUIRoom::FRIEND);
        return;
    }
    // A copy: opening the chat may reach this bar again.
    const MessageNotice kNotice = m_kNotices.front();
    // Without a host no chat opens, but the notice is still removed and the count goes down.
    if (m_pHost)
        m_pHost->OpenChat(kNotice.iFirstID, kNotice.sFirstName, kNotice.iSecondID, kNotice.sSecondName);
    RemoveMessageNotice(kNotice.iFirstID, kNotice.sFirstName, kNotice.iSecondID, kNotice.sSecondName);
    RefreshNums();
}

void CtUIToolTip::SwapRoomPanel(CtUIRoom::Slot eSlot)
{
    CtUIRoom* pRoom = m_pOwner ? m_pOwner->GetUIRoom() : nullptr;
    // An empty slot, or a panel that is not a SwappedPanel, makes the click do nothing.
    if (SwappedPanel* pPanel = pRoom ? dynamic_cast<SwappedPanel*>(pRoom->GetPanel(eSlot)) : nullptr)
        pPanel->SwapShow();
}
} // namespace Nx
