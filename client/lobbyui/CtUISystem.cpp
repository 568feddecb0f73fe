/*
 * Implements the lobby UI system on top of the base UI. It owns the login, chat and room panels,
 * the progress panel and the shared message boxes, and it routes feature calls to the room's
 * panels, answering null or doing nothing while no room exists. A stage hands over its script
 * state through SetScriptState, which fetches the listener functions from the script's "ui" table.
 * ActionListener then hooks an area's event to a native handler that forwards it to the matching
 * listener. Teardown runs in a fixed order: listeners, progress, message boxes, room, chat, login.
 */
#include "lobbyui/CtUISystem.h"

#include "features/ChatPanels.h"
#include "features/FriendPanels.h"
#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIChat.h"
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUIHorScrollMsg.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUILogin.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIPrivateChat.h"
#include "lobbyui/CtUIProgress.h"
#include "lobbyui/CtUIReward.h"
#include "lobbyui/CtUISystemPrompt.h"
#include "lobbyui/CtUIToolTip.h"
#include "lobbyui/CtUIUpperFadeMsg.h"
#include "lobbyui/UIKinds.h"
#include "script/CLuaState.h"
#include "script/TerminalText.h"
#include "stages/HeadlessUI.h"
#include "tables/ClientTables.h"

#include "Utility/TUtReport.h"
#include "basic/NxTreeNode.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIMovieClip.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <cstring>

namespace Nx
{
namespace
{
// Title of the notice box that ShowLoginFailure raises.
const char* const kLoginFailureTitle = "提示";
const char* const kListenerTable = "ui";
// In the order of the listener slots.
const char* const kListenerNames[] = {"MouseOverListener",   "MouseMoveListener", "KeyListener",
                                      "ScrollListener",      "FocusListener",     "TooltipListener",
                                      "ValueChangeListener", "CharListener"};
// Matched by position: the index found for a name is used as the listener slot, so "key" at index
// 2 pairs with "KeyListener".
const char* const kActionNames[] = {"mouseover", "mousemove", "key",         "scroll",
                                    "focus",     "tooltip",   "valuechange", "char"};

// A script value of the native type (the value's own assignments pick it).
template <typename T> CLuaValue Value(T value)
{
    CLuaValue kValue;
    kValue = value;
    return kValue;
}

// The first result when it is a boolean; false after an error, without a
// result or with one of another type.
bool CallUIListener(CLuaFunction* pListener, const CLuaValueList& kArgs)
{
    if (!pListener || pListener->Call(kArgs) < 1 || pListener->Failed())
        return false;
    bool bResult = false;
    return pListener->GetResults()[0].GetBool(bResult) && bResult;
}
} // namespace

const char* const CtUISystem::MSGBOX_FONT = "Global 15";

CtUISystem::CtUISystem(IGraphics* pGraphics, IAudio* pAudio, TextSource fnTexts)
    : UI(pGraphics, pAudio), m_fnTexts(std::move(fnTexts)), m_pProgress(std::make_unique<CtUIProgress>(this))
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "CtUISystem:", "the lobby UI is running.");
}

CtUISystem::~CtUISystem()
{
    // With the listeners dropped first, any event raised during the rest of the teardown finds a
    // null listener and reads as unhandled.
    ReleaseListeners();
    // The progress panel, the boxes and the panels point into this root:
    // they go while it stands, the progress panel first.
    m_pProgress.reset();
    m_kCommonWidgets.ClearMsgBoxes();
    ReleaseRoomUI();
    ReleaseChatPanel();
    ReleaseLoginPanel();
}

void CtUISystem::Update()
{
    // The shared widgets update first, then the room's timed panels, then the base UI.
    m_kCommonWidgets.Update();
    if (m_pRoom)
        m_pRoom->Update();
    UI::Update();
}

String CtUISystem::GetText(uint32_t uTextId)
{
    // Without a text source, or when the source gives no table, every text reads as an empty
    // string.
    const CtTextTable* pTexts = m_fnTexts ? m_fnTexts() : nullptr;
    if (!pTexts)
        return String();
    return String(pTexts->GetText(int(uTextId)).GetBuffer());
}

void CtUISystem::ReleaseListeners()
{
    for (std::unique_ptr<CLuaFunction>& pListener : m_apListeners)
        pListener.reset();
}

void CtUISystem::SetScriptState(CLuaState* pState)
{
    ReleaseListeners();
    // The flag is cleared before the state check, so a null state always leaves it false.
    m_bAllListeners = false;
    m_pScript = pState;
    if (!pState)
    {
        // The leaving stage's progress goes with it: hidden, then forgotten.
        // Forgotten alone, its frame stayed over the next stage and took
        // the clicks meant for what lay under it.
        m_pProgress->Close(false);
        m_pProgress->Close(true);
        return;
    }
    // Scripts print for the user's terminal, as the headless UI's do.
    pState->RegisterFunction("print", TerminalPrint);
    // bAll turns false at the first missing listener, but every slot is still fetched, so the
    // listeners that exist still answer their events.
    bool bAll = true;
    for (int i = 0; i < LISTENER_COUNT; ++i)
    {
        m_apListeners[i] = pState->GetTableFunction(kListenerTable, kListenerNames[i]);
        bAll = bAll && m_apListeners[i];
    }
    m_bAllListeners = bAll;
}

void CtUISystem::InitLoginPanel(LoginPanelHost* pHost)
{
    m_pLoginHost = pHost;
    // The maker runs only once: a login panel that already exists is kept and initialised again
    // with the new host.
    if (!m_pLogin && m_fnLoginMaker)
        m_pLogin = m_fnLoginMaker(this);
    if (m_pLogin)
        m_pLogin->Initialize();
}

void CtUISystem::SaveLoginAccount(const TUtString& sAccount, const TUtString& sPassword)
{
    // A login panel of another kind is skipped without a word.
    if (CtUILogin* pLogin = dynamic_cast<CtUILogin*>(m_pLogin.get()))
        pLogin->SaveAccount(sAccount, sPassword);
}

void CtUISystem::ShowLoginFailure(int iCode)
{
    if (CtUILogin* pLogin = dynamic_cast<CtUILogin*>(m_pLogin.get()))
        pLogin->OnLoginFailed();
    // Every stage script can call Nx_MsgBox, so that tells nothing: what
    // counts is whether its hook put a box up.
    for (size_t i = 0; i < m_kCommonWidgets.GetMsgBoxCount(); ++i)
        if (m_kCommonWidgets.GetMsgBox(i)->IsActive())
            return;
    // The text id comes from the failure code; a code whose text is empty raises no notice.
    const String sText = GetText(uint32_t(HeadlessUI::LoginFailureTextID(iCode)));
    if (sText.IsEmpty())
        return;
    ShowMsgBox(MsgBoxRequest::Notice(sText.c_str(), kLoginFailureTitle));
}

void CtUISystem::ReleaseLoginPanel()
{
    m_pLogin.reset();
    m_pLoginHost = nullptr;
}

bool CtUISystem::InitChatPanel()
{
    // Each call drops the old chat panel and makes a new one; the result is true even when no
    // maker is set.
    ReleaseChatPanel();
    if (m_fnChatMaker)
        m_pChat = m_fnChatMaker(this);
    if (m_pChat)
        m_pChat->Initialize();
    return true;
}

bool CtUISystem::ReleaseChatPanel()
{
    m_pChat.reset();
    return true;
}

IFriendPanel* CtUISystem::GetUIFriend()
{
    return m_pRoom ? m_pRoom->GetFriend() : nullptr;
}

ISystemPromptPanel* CtUISystem::GetUISystemPrompt()
{
    return m_pRoom ? m_pRoom->GetSystemPrompt() : nullptr;
}

IMessageNoticePanel* CtUISystem::GetUIMessageNotices()
{
    return m_pRoom ? m_pRoom->GetToolTip() : nullptr;
}

void CtUISystem::RefreshItemBagMoney()
{
    if (CtUIItemBag* pBag = m_pRoom ? m_pRoom->GetItemBag() : nullptr)
        pBag->ShowMoney();
}

void CtUISystem::RefreshBankMoney()
{
    if (CtUIBank* pBank = m_pRoom ? m_pRoom->GetBank() : nullptr)
        pBank->UpdateCarriedMoney();
}

IBankWindow* CtUISystem::GetUIBank()
{
    return m_pRoom ? m_pRoom->GetBank() : nullptr;
}

IRewardPanel* CtUISystem::GetUIReward()
{
    return m_pRoom ? m_pRoom->GetReward() : nullptr;
}

IMailPanel* CtUISystem::GetUIMail()
{
    return m_pRoom ? m_pRoom->GetMail() : nullptr;
}

void CtUISystem::ShowWriteMailWindow(const char* pcName, int iKind)
{
    if (CtUIMail* pMail = m_pRoom ? m_pRoom->GetMail() : nullptr)
        pMail->ShowWriteMailWindow(iKind != 0, pcName ? pcName : "");
}

void CtUISystem::SwapMailShow()
{
    if (CtUIMail* pMail = m_pRoom ? m_pRoom->GetMail() : nullptr)
        pMail->SwapMailShow();
}

IMarketWindow* CtUISystem::GetUIMarket()
{
    return m_pRoom ? m_pRoom->GetMarket() : nullptr;
}

void CtUISystem::RefreshMarketMoney()
{
    if (CtUIMarket* pMarket = m_pRoom ? m_pRoom->GetMarket() : nullptr)
        pMarket->RefreshMoney();
}

IChatPanel* CtUISystem::GetUIChatPanel()
{
    // Null when no chat panel exists or when the panel does not implement the interface.
    return dynamic_cast<IChatPanel*>(m_pChat.get());
}

CtUIChat* CtUISystem::GetUIChat() const
{
    return dynamic_cast<CtUIChat*>(m_pChat.get());
}

IPrivateChatDialog* CtUISystem::GetUIPrivateChatDialog()
{
    return m_pRoom ? m_pRoom->GetPrivateChatDialog() : nullptr;
}

void CtUISystem::SetRoomPanelMaker(CtUIRoom::Slot eSlot, const CtUIRoom::Maker& fnMaker)
{
    // A slot at or past SLOT_COUNT is ignored.
    if (eSlot < CtUIRoom::SLOT_COUNT)
        m_aRoomMakers[size_t(eSlot)] = fnMaker;
}

void CtUISystem::InitRoomUI(std::weak_ptr<RoomHost> pRoom)
{
    // The host is replaced and the chat panel remade at every call, but a room that already exists
    // is kept and is not initialised again.
    m_pRoomHost = std::move(pRoom);
    InitChatPanel();
    if (m_pRoom)
        return;
    // The room calls the makers only in its constructor, so a maker set later reaches only a room
    // made after ReleaseRoomUI.
    m_pRoom = std::make_unique<CtUIRoom>(this, m_aRoomMakers);
    m_pRoom->Initialize();
}

void CtUISystem::ReleaseRoomUI()
{
    m_pRoom.reset();
    m_pRoomHost.reset();
    // The chat panel is the room's too: a script of the next room must not
    // reach it before that room's UI is made.
    ReleaseChatPanel();
}

void CtUISystem::OpenProgress(int iTextID, const char* pcLayout, int iFlag)
{
    // Any nonzero flag means pass-through; whether Open succeeded is not passed back.
    m_pProgress->Open(uint32_t(iTextID), pcLayout, iFlag != 0);
}

void CtUISystem::UpdateProgress(int iTextID)
{
    m_pProgress->Update(uint32_t(iTextID));
}

void CtUISystem::CloseProgress(int iFlag)
{
    // A nonzero flag forgets the widgets; zero hides the frame.
    m_pProgress->Close(iFlag != 0);
}

int CtUISystem::ShowMsgBox(const MsgBoxRequest& kBox)
{
    // A script's box answers in the stage's state (its boxes go with it).
    if (!kBox.sScriptCallback.empty())
    {
        MsgBoxParams kParams;
        kParams.sText = kBox.sContent;
        kParams.sTitle = kBox.sTitle;
        kParams.bModal = kBox.bModal;
        kParams.iCountdown = kBox.iKey;
        kParams.uButtons = uint32_t(kBox.iButtons);
        kParams.sCallback = kBox.sScriptCallback;
        kParams.iIconStyle = kBox.iIcon;
        return m_kCommonWidgets.ShowScriptMsgBox(this, m_pScript, kParams);
    }
    return m_kCommonWidgets.ShowMsgBox(this, String(kBox.sContent.c_str()), String(kBox.sTitle.c_str()),
                                       kBox.bModal, kBox.iKey, uint32_t(kBox.iButtons), kBox.fnCallback,
                                       kBox.iIcon);
}

int CtUISystem::ShowScriptMsgBox(CLuaState* pState, const MsgBoxParams& kParams)
{
    return m_kCommonWidgets.ShowScriptMsgBox(this, pState, kParams);
}

void CtUISystem::DiscardMessageBoxes()
{
    m_kCommonWidgets.ClearMsgBoxes();
}

void CtUISystem::ShowUpperFadeMsg(const char* pcText)
{
    // The fading message is a room panel; without a room the text is dropped.
    if (m_pRoom && m_pRoom->GetUpperFadeMsg() && pcText)
        m_pRoom->GetUpperFadeMsg()->AddMsg(String(pcText));
}

void CtUISystem::ShowHorScrollMsg(const char* pcText)
{
    if (m_pRoom && m_pRoom->GetHorScrollMsg() && pcText)
        m_pRoom->GetHorScrollMsg()->AddMsg(String(pcText));
}

void CtUISystem::ClearRoot()
{
    // Boxes and progress widgets go before the room and login panels, and only then does the base
    // UI's Clear run.
    m_kCommonWidgets.ClearMsgBoxes();
    m_pProgress->Close(true);
    ReleaseRoomUI();
    // The login panel's widgets go too.
    ReleaseLoginPanel();
    Clear();
}

template <typename T> T* CtUISystem::Find(UIArea* pParent, const char* pcName)
{
    // A null parent searches from the root of this UI system.
    return pParent ? FindChildOfKind<T>(pParent, pcName, true) : FindAreaOfKind<T>(this, pcName, true);
}

template <typename T> T* CtUISystem::Add(UIArea* pParent, const char* pcName)
{
    return pParent ? GetChildOfKind<T>(pParent, pcName) : GetAreaOfKind<T>(this, pcName);
}

UIArea* CtUISystem::FindArea(UIArea* pParent, const char* pcName)
{
    return Find<UIArea>(pParent, pcName);
}
UIFrame* CtUISystem::FindFrame(UIArea* pParent, const char* pcName)
{
    return Find<UIFrame>(pParent, pcName);
}
UITextArea* CtUISystem::FindTextArea(UIArea* pParent, const char* pcName)
{
    return Find<UITextArea>(pParent, pcName);
}
UISlider* CtUISystem::FindSlider(UIArea* pParent, const char* pcName)
{
    return Find<UISlider>(pParent, pcName);
}
UISubPicture* CtUISystem::FindSubPicture(UIArea* pParent, const char* pcName)
{
    return Find<UISubPicture>(pParent, pcName);
}
UIPicture* CtUISystem::FindPicture(UIArea* pParent, const char* pcName)
{
    return Find<UIPicture>(pParent, pcName);
}
UIMovieClip* CtUISystem::FindMovieClip(UIArea* pParent, const char* pcName)
{
    return Find<UIMovieClip>(pParent, pcName);
}
UIArea* CtUISystem::AddArea(UIArea* pParent, const char* pcName)
{
    return Add<UIArea>(pParent, pcName);
}
UIFrame* CtUISystem::AddFrame(UIArea* pParent, const char* pcName)
{
    // Documents make "Frame" as the animated frame, which can fade.
    return Add<UIAnimatedFrame>(pParent, pcName);
}
UIWindow* CtUISystem::AddWindow(UIArea* pParent, const char* pcName)
{
    return Add<UIWindow>(pParent, pcName);
}
UIButton* CtUISystem::AddButton(UIArea* pParent, const char* pcName)
{
    return Add<UIButton>(pParent, pcName);
}
UILabel* CtUISystem::AddLabel(UIArea* pParent, const char* pcName)
{
    return Add<UILabel>(pParent, pcName);
}
UIInput* CtUISystem::AddInput(UIArea* pParent, const char* pcName)
{
    return Add<UIInput>(pParent, pcName);
}
UITextArea* CtUISystem::AddTextArea(UIArea* pParent, const char* pcName)
{
    return Add<UITextArea>(pParent, pcName);
}
UISubPicture* CtUISystem::AddSubPicture(UIArea* pParent, const char* pcName)
{
    return Add<UISubPicture>(pParent, pcName);
}
UICheckbox* CtUISystem::AddCheckbox(UIArea* pParent, const char* pcName)
{
    return Add<UICheckbox>(pParent, pcName);
}
UIPicture* CtUISystem::AddPicture(UIArea* pParent, const char* pcName)
{
    return Add<UIPicture>(pParent, pcName);
}
UIMovieClip* CtUISystem::AddMovieClip(UIArea* pParent, const char* pcName)
{
    return Add<UIMovieClip>(pParent, pcName);
}

bool CtUISystem::CopyUILayout(UIArea* pDestination, UIArea* pSource)
{
    if (!pDestination || !pSource)
        return false;
    TreeNode kNode;
    // A source that saves nothing counts as a failure.
    if (!pSource->Save(kNode) || kNode.Count() == 0)
        return false;
    // The destination keeps its name: the saved node carries the source's.
    const String sName = pDestination->mName;
    // Only the first saved element is loaded into the destination.
    const bool bLoaded = pDestination->Load(*kNode.ElementAt(0));
    pDestination->mName = sName;
    return bLoaded;
}

void CtUISystem::ActionListener(UIArea* pArea, const char* pcAction)
{
    int iAction = -1;
    // For example, "focus" stops the loop at index 4. A null action skips the loop and is logged
    // as "(null)".
    for (int i = 0; pcAction && i < LISTENER_COUNT; ++i)
        if (std::strcmp(pcAction, kActionNames[i]) == 0)
        {
            iAction = i;
            break;
        }
    if (iAction < 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUISystem::ActionListener",
                  "Unknown action: %s", pcAction ? pcAction : "(null)");
        return;
    }
    // An unknown action is logged even for a null area; a known action with a null area is ignored
    // without a word.
    if (!pArea)
        return;
    switch (iAction)
    {
    case LISTENER_MOUSE_OVER:
        pArea->mOnMouseOver = fastdelegate::MakeDelegate(this, &CtUISystem::OnMouseOverEvent);
        break;
    case LISTENER_MOUSE_MOVE:
        pArea->mOnMouseMove = fastdelegate::MakeDelegate(this, &CtUISystem::OnMouseMoveEvent);
        break;
    case LISTENER_KEY:
        pArea->mOnKey = fastdelegate::MakeDelegate(this, &CtUISystem::OnKeyEvent);
        break;
    case LISTENER_SCROLL:
        pArea->mOnScroll = fastdelegate::MakeDelegate(this, &CtUISystem::OnScrollEvent);
        break;
    case LISTENER_FOCUS:
        pArea->mOnFocus = fastdelegate::MakeDelegate(this, &CtUISystem::OnFocusEvent);
        break;
    case LISTENER_TOOLTIP:
        pArea->mOnTooltip = fastdelegate::MakeDelegate(this, &CtUISystem::OnTooltipEvent);
        break;
    case LISTENER_VALUE_CHANGE:
        pArea->mOnValueChange = fastdelegate::MakeDelegate(this, &CtUISystem::OnValueChangeEvent);
        break;
    // The last action, "char", falls to the default branch.
    default:
        pArea->mOnChar = fastdelegate::MakeDelegate(this, &CtUISystem::OnCharEvent);
        break;
    }
}

bool CtUISystem::OnMouseOverEvent(UIArea* pArea, bool bOver)
{
    return CallUIListener(m_apListeners[LISTENER_MOUSE_OVER].get(),
                          {Value(static_cast<void*>(pArea)), Value(bOver)});
}

bool CtUISystem::OnMouseMoveEvent(UIArea* pArea, const Vector2i* pPosition, const Vector2i* pMovement)
{
    // A missing point is sent as (0,0), and every coordinate is narrowed to int16_t for the
    // script.
    const Vector2i position = pPosition ? *pPosition : Vector2i();
    const Vector2i movement = pMovement ? *pMovement : Vector2i();
    return CallUIListener(m_apListeners[LISTENER_MOUSE_MOVE].get(),
                          {Value(static_cast<void*>(pArea)), Value(int16_t(position.x)),
                           Value(int16_t(position.y)), Value(int16_t(movement.x)),
                           Value(int16_t(movement.y))});
}

bool CtUISystem::OnKeyEvent(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    // Only a key whose point lies in the area reaches the script.
    const Vector2i position = pPosition ? *pPosition : Vector2i();
    // A null position counts as (0,0), so it passes only when the area's region contains the
    // origin.
    if (!m_apListeners[LISTENER_KEY] || !pArea || !pArea->mRegion.Contains(position))
        return false;
    return CallUIListener(m_apListeners[LISTENER_KEY].get(),
                          {Value(static_cast<void*>(pArea)), Value(int16_t(position.x)),
                           Value(int16_t(position.y)), Value(uKey), Value(bPressed)});
}

bool CtUISystem::OnScrollEvent(UIArea* pArea, const Vector2i*, float fSteps)
{
    return CallUIListener(m_apListeners[LISTENER_SCROLL].get(),
                          {Value(static_cast<void*>(pArea)), Value(fSteps)});
}

bool CtUISystem::OnFocusEvent(UIArea* pArea, bool bFocused)
{
    return CallUIListener(m_apListeners[LISTENER_FOCUS].get(),
                          {Value(static_cast<void*>(pArea)), Value(bFocused)});
}

bool CtUISystem::OnTooltipEvent(UIArea* pArea, bool bShow)
{
    return CallUIListener(m_apListeners[LISTENER_TOOLTIP].get(),
                          {Value(static_cast<void*>(pArea)), Value(bShow)});
}

bool CtUISystem::OnValueChangeEvent(UIArea* pArea)
{
    // The value-change listener gets only the area; it reads the new value itself.
    return CallUIListener(m_apListeners[LISTENER_VALUE_CHANGE].get(), {Value(static_cast<void*>(pArea))});
}

bool CtUISystem::OnCharEvent(UIArea* pArea, uint16_t uChar)
{
    return CallUIListener(m_apListeners[LISTENER_CHAR].get(),
                          {Value(static_cast<void*>(pArea)), Value(uChar)});
}
} // namespace Nx
