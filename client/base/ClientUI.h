// What the client core asks of its UI system: the operations the stages,
// the application and the features call (script state, login panel, room UI,
// progress panel, message boxes, fading and scrolling notices, the keys and
// mouse as the UI saw them, clearing the root), and the layout reading and
// typed finds over its UI root that the debug editor uses. The room's panels
// are not here: the room's systems reach them through features/RoomPanels.h.
// The program's UI system implements it; HeadlessUI stands in without a
// display and tests record the calls.
#pragma once

#include "Utility/TUtString.h"
#include "basic/NxVector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Nx
{
class CLuaFunction;
class CLuaState;
class IUI;
class LoginPanelHost;
class RoomHost;
class UIArea;
class UIButton;
class UICheckbox;
class UIInput;
class UILabel;
class UIWindow;

// One message box of the common widgets.
struct MsgBoxRequest
{
    enum
    {
        BUTTON_OK = 1,
        BUTTON_CANCEL = 2,
        ICON_INFORMATION = 2,
        ICON_QUESTION = 3,
    };
    std::string sContent;
    std::string sTitle;
    bool bModal = false;
    // Seconds the box counts down before it closes by itself (without its
    // callback); -1 for none.
    int iKey = 0;
    int iButtons = BUTTON_OK;
    // Called with (box number, pressed button bit) when the box is answered:
    // a script function of the state the UI holds, by a global name or a
    // dotted path through tables ("T.OnAnswer"), or a client function.
    std::string sScriptCallback;
    std::function<void(int, int)> fnCallback;
    int iIcon = ICON_INFORMATION;

    // The common notice: modal, key -1, OK, the information icon.
    static MsgBoxRequest Notice(const std::string& sContent, const std::string& sTitle)
    {
        MsgBoxRequest kBox;
        kBox.sContent = sContent;
        kBox.sTitle = sTitle;
        kBox.bModal = true;
        kBox.iKey = -1;
        return kBox;
    }
};

class ClientUI
{
public:
    virtual ~ClientUI() {}

    // The UI root the engine core routes input to and draws; null when the
    // UI draws nothing (the core then runs without one).
    virtual IUI* GetEngineUI() = 0;
    // Called once per client frame, before the engine's.
    virtual void OnFrame() {}

    // The stage's script state, or null when the stage leaves.
    virtual void SetScriptState(CLuaState* pState) = 0;
    // The login stage hands what its panel reaches (null: nothing); it
    // releases the panel before it goes.
    virtual void InitLoginPanel(LoginPanelHost* pHost) = 0;
    virtual void ReleaseLoginPanel() = 0;
    // A login succeeded: the login panel records the account (and the
    // password when the user asked for it to be remembered).
    virtual void SaveLoginAccount(const TUtString& sAccount, const TUtString& sPassword) {}
    // A login failed with that code (CtLoginStage's failure codes), after the
    // login script has heard it.
    virtual void ShowLoginFailure(int iCode) {}
    // The region stage hands its room (features/RoomHost.h), which the
    // room panels hold weakly: they may outlive it.
    virtual void InitRoomUI(std::weak_ptr<RoomHost> pRoom) = 0;
    virtual void ReleaseRoomUI() = 0;
    // Without a layout the progress panel's own in the UI folder.
    virtual void OpenProgress(int iTextID, const char* pcLayout, int iFlag) = 0;
    virtual void UpdateProgress(int iTextID) = 0;
    virtual void CloseProgress(int iFlag) = 0;
    // The box's number (its callback hears it first); -1 when none is shown.
    virtual int ShowMsgBox(const MsgBoxRequest& kBox) = 0;
    // Every open message box goes without its callback.
    virtual void DiscardMessageBoxes() = 0;
    virtual void ShowUpperFadeMsg(const char* pcText) = 0;
    virtual void ShowHorScrollMsg(const char* pcText) = 0;
    virtual bool IsKeyDown(uint16_t uKey) const = 0;
    virtual Vector2i GetMousePos() const = 0;
    // Top-level areas, skins and sound tables go.
    virtual void ClearRoot() = 0;
    // Reads a UI document (the name, then its ".bcs" and ".cs" forms, as the
    // UI root reads files) into the UI root; false, with one log line, when
    // there is no root or the document cannot be read.
    virtual bool LoadLayout(const char* pcPath);
    // The first area of that name under the parent (null: under every
    // top-level area), depth first, when it is of the kind; null otherwise.
    virtual UIWindow* FindWindow(UIArea* pParent, const char* pcName);
    virtual UIButton* FindButton(UIArea* pParent, const char* pcName);
    virtual UICheckbox* FindCheckbox(UIArea* pParent, const char* pcName);
    virtual UIInput* FindInput(UIArea* pParent, const char* pcName);
    virtual UILabel* FindLabel(UIArea* pParent, const char* pcName);

    // The function a message box's callback name leads to: a global, or a
    // path of names through tables ("T.OnAnswer"), read without running any
    // script code; a new handle, or null.
    static std::unique_ptr<CLuaFunction> FindScriptCallback(CLuaState* pState, const char* pcName);
};
} // namespace Nx
