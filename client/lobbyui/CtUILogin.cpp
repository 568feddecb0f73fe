/*
 * Builds the login panel and wires it into the UI system. The maker from InstallLoginPanel loads
 * the "login" layout when needed and creates a CtUILogin whose host forwards to the login stage's
 * host only when one exists. Initialize finds the frame and widgets, binds key, char and focus
 * handlers, creates the account store and pop-up, and fills the inputs from the first saved
 * account. Two just-focused flags are set by OnInputFocus and cleared by the next key event on an
 * input, so the first click or Tab into a field selects all of its text. Every login request goes
 * through the host.
 */
#include "lobbyui/CtUILogin.h"

#include "base/Settings.h"
#include "features/CtLoadUsers.h"
#include "lobbyui/CtUIAccounts.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/UIKinds.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"

namespace Nx
{
namespace
{
const char* const kLoginLayout = "login";

bool LoginLeftInside(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey)
{
    // True only for a left-button event whose point lies inside the area's region. A null area or
    // point counts as outside, so a delegate called without a point never acts.
    return uKey == KEY_MOUSE_LEFT && pArea && pPoint && pArea->mRegion.Contains(*pPoint);
}

TUtString LoginInputText(const UIInput* pInput)
{
    // A missing input reads as an empty string, so callers need not check the widget first.
    return pInput ? TUtString(pInput->GetText().c_str()) : TUtString();
}

// The panel owns its host; the stage's stays the stage's, and the panel
// goes before the stage does. Without one, nothing is sent and every answer
// is empty.
class ClientLoginPanelHost : public LoginPanelHost
{
public:
    explicit ClientLoginPanelHost(LoginPanelHost* pStage) : m_pStage(pStage) {}

    // False without a stage, so both login paths below skip StartLogin entirely.
    bool InLoginStage() override { return m_pStage && m_pStage->InLoginStage(); }
    void StartLogin(const TUtString& sAccount, const TUtString& sPassword) override
    {
        if (m_pStage)
            m_pStage->StartLogin(sAccount, sPassword);
    }
    void CallOnLogining() override
    {
        if (m_pStage)
            m_pStage->CallOnLogining();
    }
    void OnLoginFailed(int iCode) override
    {
        if (m_pStage)
            m_pStage->OnLoginFailed(iCode);
    }
    TUtString GetAccount() override { return m_pStage ? m_pStage->GetAccount() : TUtString(); }
    TUtString GetPassword() override { return m_pStage ? m_pStage->GetPassword() : TUtString(); }
    void SetNetLine(int iLine) override
    {
        if (m_pStage)
            m_pStage->SetNetLine(iLine);
    }

private:
    LoginPanelHost* m_pStage;
};
} // namespace

std::unique_ptr<LoginPanelHost> MakeClientLoginPanelHost(LoginPanelHost* pStage)
{
    return std::make_unique<ClientLoginPanelHost>(pStage);
}

void InstallLoginPanel(CtUISystem& kUI)
{
    kUI.SetLoginPanelMaker(
        [](CtUISystem* pOwner) -> std::unique_ptr<CtUIRoomPanel>
        {
            // The layout is read only when "Login Frame" is not already in the UI, so one a script
            // loaded is not loaded twice. With a null owner the panel is still made, over a host
            // with no stage.
            if (pOwner && !pOwner->FindFrame(nullptr, "Login Frame"))
                pOwner->LoadLayout((::Pathes::Instance().ui + kLoginLayout).c_str());
            return std::make_unique<CtUILogin>(
                pOwner, MakeClientLoginPanelHost(pOwner ? pOwner->GetLoginHost() : nullptr));
        });
}

CtUILogin::CtUILogin(CtUISystem* pOwner, std::unique_ptr<LoginPanelHost> pHost, std::string sStoreRoot)
    : m_pOwner(pOwner), m_pHost(std::move(pHost)), m_sStoreRoot(std::move(sStoreRoot))
{
}

CtUILogin::~CtUILogin()
{
    // The widgets outlive the panel: none may call it once it is gone, and
    // the login frame leaves the screen with its stage.
    for (UIArea* pArea : {static_cast<UIArea*>(m_pLoginFrame), static_cast<UIArea*>(m_pLoginButton),
                          static_cast<UIArea*>(m_pKeepPassword), static_cast<UIArea*>(m_pPopupButton),
                          static_cast<UIArea*>(m_pAccountInput), static_cast<UIArea*>(m_pPasswordInput),
                          static_cast<UIArea*>(m_pLine0), static_cast<UIArea*>(m_pLine1)})
        if (pArea && pArea->mOnKey.GetObject() == this)
        {
            pArea->mOnKey.clear();
            pArea->mOnChar.clear();
            pArea->mOnFocus.clear();
        }
    if (m_pLoginFrame)
        m_pLoginFrame->SetAlpha(0.0f, 0);
    m_pAccounts.reset();
    m_pStore.reset();
}

bool CtUILogin::Initialize()
{
    // The frame is searched on the whole UI system; the widgets are searched only among the
    // frame's children.
    m_pLoginFrame = FindAreaOfKind<UIFrame>(m_pOwner, "Login Frame");
    if (!m_pLoginFrame)
        return false;
    m_pLoginButton = FindChildOfKind<UIButton>(m_pLoginFrame, "Login Button");
    m_pKeepPassword = FindChildOfKind<UICheckbox>(m_pLoginFrame, "Keep Psw");
    m_pAccountInput = FindChildOfKind<UIInput>(m_pLoginFrame, "Account Input");
    m_pPasswordInput = FindChildOfKind<UIInput>(m_pLoginFrame, "Password Input");
    m_pPopupButton = FindChildOfKind<UIButton>(m_pLoginFrame, "AccountPopup Button");
    if (!m_pLoginButton || !m_pKeepPassword || !m_pAccountInput || !m_pPasswordInput || !m_pPopupButton)
        return false;
    // Shown for this stage: the panel of an earlier login stage hid it.
    m_pLoginFrame->SetAlpha(1.0f, 0);
    // Whatever the document says, the password is never shown.
    if (!m_pPasswordInput->GetLine().mEncrypt)
    {
        // Clearing the text as well drops anything the input held while it showed text plainly.
        m_pPasswordInput->GetLine().mEncrypt = true;
        m_pPasswordInput->SetText(String());
    }

    m_pLoginFrame->mOnKey = fastdelegate::MakeDelegate(this, &CtUILogin::OnFrameKey);
    m_pLoginButton->mOnKey = fastdelegate::MakeDelegate(this, &CtUILogin::OnLoginButton);
    m_pKeepPassword->mOnKey = fastdelegate::MakeDelegate(this, &CtUILogin::OnKeepPasswordKey);
    m_pPopupButton->mOnKey = fastdelegate::MakeDelegate(this, &CtUILogin::OnPopupButton);
    m_pAccountInput->mOnKey = fastdelegate::MakeDelegate(this, &CtUILogin::OnAccountKey);
    // Focus is given before the focus handlers below are bound, which is why the account's
    // just-focused flag starts true.
    m_pAccountInput->SetKeyboardFocus();
    m_pPasswordInput->mOnKey = fastdelegate::MakeDelegate(this, &CtUILogin::OnPasswordKey);
    m_pAccountInput->mOnChar = fastdelegate::MakeDelegate(this, &CtUILogin::OnAccountChar);
    m_pAccountInput->mOnFocus = fastdelegate::MakeDelegate(this, &CtUILogin::OnInputFocus);
    m_pPasswordInput->mOnFocus = fastdelegate::MakeDelegate(this, &CtUILogin::OnInputFocus);

    m_pLine0 = FindChildOfKind<UICheckbox>(m_pLoginFrame, "Daraza");
    m_pLine1 = FindChildOfKind<UICheckbox>(m_pLoginFrame, "Telecom");
    // The line boxes are optional. Without both, neither gets a handler and SetLine does nothing.
    if (m_pLine0 && m_pLine1)
    {
        m_pLine0->mOnKey = fastdelegate::MakeDelegate(this, &CtUILogin::OnLineCheckbox);
        m_pLine1->mOnKey = fastdelegate::MakeDelegate(this, &CtUILogin::OnLineCheckbox);
    }

    // This uses the stage's last account when the box is already checked. LoadFirstAccount below
    // then sets the texts and the box again from the store.
    if (IsKeepPassword() && m_pHost)
    {
        SetAccountText(m_pHost->GetAccount());
        SetPasswordText(m_pHost->GetPassword());
    }
    // Kept across repeated Initialize calls, so only the first call creates the store and pop-up;
    // the pop-up is initialized each time.
    if (!m_pStore)
    {
        m_pStore.reset(new CtLoadUsers(m_sStoreRoot));
        m_pStore->Initialize();
    }
    if (!m_pAccounts)
        m_pAccounts.reset(new CtUIAccounts(this));
    if (!m_pAccounts->Initialize())
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUILogin::Initialize() Error!",
                  "CtUIAccounts init failed");
        return false;
    }
    LoadFirstAccount();
    // The saved line goes back through SetLine, which also tells the host and writes it to the
    // store again.
    SetLine(m_pStore->GetLineID());
    return true;
}

TUtString CtUILogin::GetAccountText() const
{
    return LoginInputText(m_pAccountInput);
}

TUtString CtUILogin::GetPasswordText() const
{
    return LoginInputText(m_pPasswordInput);
}

void CtUILogin::SetAccountText(const TUtString& s)
{
    if (m_pAccountInput)
        m_pAccountInput->SetText(String(s.GetBuffer()));
}

void CtUILogin::SetPasswordText(const TUtString& s)
{
    if (m_pPasswordInput)
        m_pPasswordInput->SetText(String(s.GetBuffer()));
}

bool CtUILogin::IsKeepPassword() const
{
    // The checkbox's pressed bit is the checked state; with no checkbox, the password is not kept.
    return m_pKeepPassword && (m_pKeepPassword->GetState() & UIButton::STATE_PRESSED) != 0;
}

void CtUILogin::SelectAll(UIInput* pInput)
{
    // Selecting from 0 to the text length selects the whole text.
    if (pInput)
        pInput->SelectText(0, pInput->GetText().Length());
}

void CtUILogin::LoadFirstAccount()
{
    // Both start empty, so without a store the inputs are emptied and the box is unchecked.
    TUtString sAccount, sPassword;
    if (m_pStore)
        m_pStore->GetUserAt(0, sAccount, sPassword);
    SetAccountText(sAccount);
    SetPasswordText(sPassword);
    if (m_pAccountInput)
        m_pAccountInput->SelectText(m_pAccountInput->GetText().Length(), m_pAccountInput->GetText().Length());
    if (m_pKeepPassword)
        m_pKeepPassword->SetState(UIButton::STATE_PRESSED, !sPassword.IsEmpty());
}

void CtUILogin::SelectAccount(const TUtString& sAccount)
{
    const TUtString sPassword = m_pStore ? m_pStore->GetPassword(sAccount) : TUtString();
    SetAccountText(sAccount);
    SetPasswordText(sPassword);
    if (m_pKeepPassword)
        m_pKeepPassword->SetState(UIButton::STATE_PRESSED, !sPassword.IsEmpty());
}

void CtUILogin::SetPopupButtonPressed(bool bOn)
{
    if (m_pPopupButton)
        m_pPopupButton->SetState(UIButton::STATE_PRESSED, bOn);
}

void CtUILogin::SetLine(int iLine)
{
    if (!m_pLine0 || !m_pLine1)
        return;
    // Values above 1 become 0: 5 gives 0, while 1 stays 1. A negative value passes unchanged, so
    // -1 presses neither box but still goes to the host and the store.
    const int s = iLine > 1 ? 0 : iLine;
    m_pLine0->SetState(UIButton::STATE_PRESSED, s == 0);
    m_pLine1->SetState(UIButton::STATE_PRESSED, s == 1);
    if (m_pHost)
        m_pHost->SetNetLine(s);
    if (m_pStore)
        m_pStore->SetLineID(s);
}

bool CtUILogin::SaveAccount(const TUtString& sAccount, const TUtString& sPassword)
{
    // With keep-password unchecked, an empty password is stored, so the account is remembered
    // without it.
    if (m_pStore)
        m_pStore->AddUser(sAccount, IsKeepPassword() ? sPassword : TUtString(), true, -1);
    return true;
}

void CtUILogin::OnLoginFailed()
{
    SetPasswordText(TUtString());
}

bool CtUILogin::OnLoginButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // A Tab press on the button sends focus back to the account input, closing the account,
    // password, button cycle.
    if (uKey == KEY_TAB && bPressed)
    {
        if (m_pAccountInput)
            m_pAccountInput->SetFocus(true);
        return true;
    }
    // Only a release acts: a left release inside the button, or an Enter key released.
    const bool bActs = !bPressed && (LoginLeftInside(pArea, pPoint, uKey) || IsEnterKey(uKey));
    if (!bActs)
        return true;
    // Outside the login stage nothing is sent, but the inputs are still reset below.
    if (m_pHost && m_pHost->InLoginStage())
    {
        const TUtString sAccount = GetAccountText();
        const TUtString sPassword = GetPasswordText();
        // The empty-text refusals return early, so the typed texts stay in their fields.
        if (sAccount.IsEmpty())
        {
            m_pHost->OnLoginFailed(FAIL_NO_ACCOUNT);
            return true;
        }
        if (sPassword.IsEmpty())
        {
            m_pHost->OnLoginFailed(FAIL_NO_PASSWORD);
            return true;
        }
        // The progress box opens before the host is told, so it is up while CallOnLogining and
        // StartLogin run.
        if (m_pOwner)
            m_pOwner->OpenProgress(PROGRESS_TEXT, nullptr, 0);
        m_pHost->CallOnLogining();
        m_pHost->StartLogin(sAccount, sPassword);
    }
    // After a sent attempt, the fields show the stage's account and password when keep is checked,
    // and are emptied otherwise. For example, with the box unchecked both fields are blank right
    // after the click.
    if (IsKeepPassword() && m_pHost)
    {
        SetAccountText(m_pHost->GetAccount());
        SetPasswordText(m_pHost->GetPassword());
    }
    else
    {
        SetAccountText(TUtString());
        SetPasswordText(TUtString());
    }
    return true;
}

bool CtUILogin::OnPasswordKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (uKey == KEY_TAB && bPressed)
    {
        if (m_pLoginButton)
            m_pLoginButton->SetKeyboardFocus();
    }
    else if (uKey == KEY_TAB && !bPressed)
    {
        // On the Tab release that follows focus arriving, the whole password is selected.
        if (m_bPasswordJustFocused)
            SelectAll(m_pPasswordInput);
    }
    else if (IsEnterKey(uKey) && bPressed)
    {
        // Enter starts the login as typed: the button's checks and reset are
        // its own.
        if (m_pHost && m_pHost->InLoginStage())
        {
            // Unlike the button, this path opens the progress box after StartLogin and does not
            // call CallOnLogining.
            m_pHost->StartLogin(GetAccountText(), GetPasswordText());
            if (m_pOwner)
                m_pOwner->OpenProgress(PROGRESS_TEXT, nullptr, 0);
        }
    }
    else if (uKey == KEY_MOUSE_LEFT && bPressed && pArea && pPoint && pArea->mRegion.Contains(*pPoint))
    {
        if (m_bPasswordJustFocused)
            SelectAll(m_pPasswordInput);
    }
    // Every key event clears the flag, so only the first one after focus can select all.
    m_bPasswordJustFocused = false;
    return true;
}

bool CtUILogin::OnAccountKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // A Tab or Enter press moves focus to the password field.
    if ((uKey == KEY_TAB || IsEnterKey(uKey)) && bPressed)
    {
        if (m_pPasswordInput)
            m_pPasswordInput->SetFocus(true);
    }
    else if ((uKey == KEY_TAB && !bPressed) ||
             (uKey == KEY_MOUSE_LEFT && bPressed && pArea && pPoint && pArea->mRegion.Contains(*pPoint)))
    {
        // This closes the pop-up, then selects all in whichever input has just taken focus.
        if (m_pAccounts)
            m_pAccounts->ShowPopup(false);
        if (m_bAccountJustFocused)
            SelectAll(m_pAccountInput);
        if (m_bPasswordJustFocused)
            SelectAll(m_pPasswordInput);
    }
    else if (uKey == KEY_BACKSPACE && bPressed)
        SelectAccount(GetAccountText());
    m_bAccountJustFocused = false;
    return true;
}

bool CtUILogin::OnAccountChar(UIArea*, uint16_t)
{
    // Each typed character looks the account up again. The password fills in when the text matches
    // a saved name and empties when it stops matching.
    SelectAccount(GetAccountText());
    return true;
}

bool CtUILogin::OnInputFocus(UIArea* pArea, bool bGained)
{
    // This only sets flags; the next key event on that input consumes them.
    if (bGained && pArea == m_pAccountInput)
        m_bAccountJustFocused = true;
    if (bGained && pArea == m_pPasswordInput)
        m_bPasswordJustFocused = true;
    return true;
}

bool CtUILogin::OnPopupButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // The pop-up follows the event: shown on a left press inside, hidden on a left release inside,
    // and refreshed either time.
    if (LoginLeftInside(pArea, pPoint, uKey) && m_pAccounts)
    {
        m_pAccounts->ShowPopup(bPressed);
        m_pAccounts->Refresh();
    }
    return true;
}

bool CtUILogin::OnFrameKey(UIArea*, const Vector2i*, uint16_t uKey, bool)
{
    // Non-mouse keys return false, unhandled. Any mouse key on the frame closes the pop-up and
    // unpresses its button.
    if (!IsMouseKey(uKey))
        return false;
    if (m_pAccounts)
        m_pAccounts->ShowPopup(false);
    SetPopupButtonPressed(false);
    return true;
}

bool CtUILogin::OnKeepPasswordKey(UIArea*, const Vector2i*, uint16_t, bool)
{
    // Every event is reported handled; the box's checked state is read from the widget in
    // IsKeepPassword.
    return true;
}

bool CtUILogin::OnLineCheckbox(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool)
{
    if (LoginLeftInside(pArea, pPoint, uKey))
        SetLine(pArea == m_pLine0 ? 0 : 1);
    return true;
}
} // namespace Nx
