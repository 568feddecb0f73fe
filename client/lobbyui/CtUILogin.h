// The login stage's panel: account and password inputs, the login button,
// the keep-password box, the button that opens the saved-account pop-up and
// the two network-line boxes ("Daraza" line 0, "Telecom" line 1). It checks
// that neither text is empty and hands both to the login stage; after a
// successful login the stage has it save the account (with the password
// only when the player asked for it to be kept).
//
// It loads no document: its widgets must be in the UI when it is made (the
// login script loads "login"; the program's maker reads it when the script
// did not). It owns the saved-account store and the pop-up.
//
// The password input is in password mode in the document; the panel never
// logs either text.
#pragma once

#include "base/LoginPanelHost.h"
#include "lobbyui/CtUIRoom.h"

#include "Utility/TUtString.h"
#include "basic/NxVector.h"

#include <cstdint>
#include <memory>

class CtLoadUsers;

namespace Nx
{
class CtUIAccounts;
class CtUISystem;
class UIArea;
class UIButton;
class UICheckbox;
class UIInput;

class CtUILogin : public CtUIRoomPanel
{
public:
    enum
    {
        // The progress text while the login runs.
        PROGRESS_TEXT = 2060,
        // CtLoginStage's codes for an empty account and an empty password.
        FAIL_NO_ACCOUNT = 7,
        FAIL_NO_PASSWORD = 8,
    };
    // The store lives under sStoreRoot/accounts/.
    CtUILogin(CtUISystem* pOwner, std::unique_ptr<LoginPanelHost> pHost, std::string sStoreRoot = ".");
    // The pop-up first, then the store, which writes its records back.
    ~CtUILogin() override;
    CtUILogin(const CtUILogin&) = delete;
    CtUILogin& operator=(const CtUILogin&) = delete;

    // False, with nothing bound, when "Login Frame" or one of its five main
    // widgets is missing; false with a log line when the pop-up cannot be
    // made. Otherwise the inputs show the first saved account and the line
    // boxes the saved line.
    bool Initialize() override;
    // After a successful login: the account becomes the store's first, with
    // the password only when keep-password is checked. Always true.
    bool SaveAccount(const TUtString& sAccount, const TUtString& sPassword);
    // A failed login: the password that failed leaves its field (Enter in
    // the field sends it without emptying it); the account stays.
    void OnLoginFailed();
    // The inputs take the account and its saved password (empty when none
    // is saved under exactly that name); keep-password shows whether one was.
    void SelectAccount(const TUtString& sAccount);
    void SetPopupButtonPressed(bool bOn);
    // Line 0 or 1 (another value: 0) on the boxes, the client and the
    // store; nothing unless both line boxes are there.
    void SetLine(int iLine);

    CtUISystem* GetOwner() const { return m_pOwner; }
    UIArea* GetLoginFrame() const { return m_pLoginFrame; }
    TUtString GetAccountText() const;
    TUtString GetPasswordText() const;
    CtLoadUsers* GetStore() const { return m_pStore.get(); }
    CtUIAccounts* GetAccountList() const { return m_pAccounts.get(); }
    UIInput* GetAccountInput() const { return m_pAccountInput; }
    UIInput* GetPasswordInput() const { return m_pPasswordInput; }
    UIButton* GetLoginButton() const { return m_pLoginButton; }
    UIButton* GetPopupButton() const { return m_pPopupButton; }
    UICheckbox* GetKeepPassword() const { return m_pKeepPassword; }
    UICheckbox* GetLineBox(int i) const { return i == 0 ? m_pLine0 : i == 1 ? m_pLine1 : nullptr; }

private:
    void LoadFirstAccount();
    void SetAccountText(const TUtString& s);
    void SetPasswordText(const TUtString& s);
    bool IsKeepPassword() const;
    void SelectAll(UIInput* pInput);

    bool OnFrameKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnLoginButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnKeepPasswordKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnPopupButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnAccountKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnPasswordKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnAccountChar(UIArea* pArea, uint16_t uChar);
    bool OnInputFocus(UIArea* pArea, bool bGained);
    bool OnLineCheckbox(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);

    CtUISystem* m_pOwner;
    std::unique_ptr<LoginPanelHost> m_pHost;
    std::string m_sStoreRoot;
    UIArea* m_pLoginFrame = nullptr;
    UIInput* m_pAccountInput = nullptr;
    UIInput* m_pPasswordInput = nullptr;
    UIButton* m_pLoginButton = nullptr;
    UIButton* m_pPopupButton = nullptr;
    UICheckbox* m_pKeepPassword = nullptr;
    UICheckbox* m_pLine0 = nullptr;
    UICheckbox* m_pLine1 = nullptr;
    std::unique_ptr<CtUIAccounts> m_pAccounts;
    std::unique_ptr<CtLoadUsers> m_pStore;
    bool m_bAccountJustFocused = true;
    bool m_bPasswordJustFocused = false;
};

// The panel's host over the one the login stage handed the UI (null: none).
std::unique_ptr<LoginPanelHost> MakeClientLoginPanelHost(LoginPanelHost* pStage);

// Gives the UI system the login panel's maker over the login stage's host; the
// UI folder's "login" document is read first when the login script has not
// put "Login Frame" into the UI.
void InstallLoginPanel(CtUISystem& kUI);
} // namespace Nx
