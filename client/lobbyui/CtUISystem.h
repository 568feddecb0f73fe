// The client's UI root: the engine's UI over the program's graphics and
// audio, which the engine core routes input to and draws, and the client's
// UI as the stages see it. On top of the engine root it owns the per-stage
// panels (login, chat, the room's container, progress), runs the message
// boxes and the room's timed widgets each frame before the root's own
// update, reads text ids from the client's text table, and carries widget
// events to the stage script's listeners in its table "ui".
//
// It never reads standard input: a windowed client runs on whatever its
// input does.
#pragma once

#include "base/ClientUI.h"
#include "features/RoomPanels.h"
#include "lobbyui/CtUICommonWidgets.h"
#include "lobbyui/CtUIRoom.h"
#include "ui/NxUI.h"

#include <functional>
#include <memory>

namespace Nx
{
class CLuaFunction;
class CtTextTable;
class CtUIChat;
class CtUIProgress;
class CtUIRoom;
class UIFrame;
class UIMovieClip;
class UIPicture;
class UISlider;
class UISubPicture;
class UITextArea;

class CtUISystem : public UI, public ClientUI, public RoomPanels
{
public:
    // Where the text table comes from: the client's table centre, read when a
    // text is asked for (the tables load after the UI is made).
    typedef std::function<const CtTextTable*()> TextSource;
    // The font message-box texts are written in.
    static const char* const MSGBOX_FONT;
    // Where the double-click time comes from: the client's engine settings.
    typedef std::function<uint32_t()> DoubleClickSource;
    static constexpr uint32_t DEFAULT_DOUBLE_CLICK_MS = 500;

    CtUISystem(IGraphics* pGraphics, IAudio* pAudio, TextSource fnTexts = TextSource());
    ~CtUISystem() override;
    CtUISystem(const CtUISystem&) = delete;
    CtUISystem& operator=(const CtUISystem&) = delete;

    // Nx::UI
    void Update() override;
    String GetText(uint32_t uTextId) override;

    // Nx::ClientUI
    IUI* GetEngineUI() override { return this; }
    // Takes the eight listeners of the script's table "ui" (or drops them
    // and lets the progress panel forget its widgets when null).
    void SetScriptState(CLuaState* pState) override;
    // The panel's maker reads the host while it makes the panel.
    void InitLoginPanel(LoginPanelHost* pHost) override;
    // A login panel over no stage: nothing is sent (tests give their makers
    // their own hosts).
    void InitLoginPanel() { InitLoginPanel(nullptr); }
    void ReleaseLoginPanel() override;
    // The login panel records the account.
    void SaveLoginAccount(const TUtString& sAccount, const TUtString& sPassword) override;
    // A notice with the failure's text, unless a message box is up already
    // (the login script's failure hook, heard first, showed its own).
    void ShowLoginFailure(int iCode) override;
    // The room's makers build their panels' hosts from the room while they
    // make them.
    void InitRoomUI(std::weak_ptr<RoomHost> pRoom) override;
    // A room UI over no room: its client hosts answer as outside a room
    // (tests give their makers their own hosts).
    void InitRoomUI() { InitRoomUI(std::weak_ptr<RoomHost>()); }
    void ReleaseRoomUI() override;
    // The progress panel: a flag other than 0 lets clicks pass through its
    // frame; closing with a flag other than 0 forgets its widgets.
    void OpenProgress(int iTextID, const char* pcLayout, int iFlag) override;
    void UpdateProgress(int iTextID) override;
    void CloseProgress(int iFlag) override;
    int ShowMsgBox(const MsgBoxRequest& kBox) override;
    void DiscardMessageBoxes() override;
    void ShowUpperFadeMsg(const char* pcText) override;
    void ShowHorScrollMsg(const char* pcText) override;
    bool IsKeyDown(uint16_t uKey) const override { return UIRoot::IsKeyDown(uKey); }
    Vector2i GetMousePos() const override { return GetMouse(); }
    // Message boxes, the progress panel, the room UI and the login panel let
    // their widgets go first.
    void ClearRoot() override;

    // Nx::RoomPanels: what the room UI holds at the call.
    // The room's bag and bank panels read the main player's money again.
    void RefreshItemBagMoney() override;
    // The room's market window reads the balances again.
    void RefreshMarketMoney() override;
    // The room's friend window, system prompt panel and tooltip bar; null
    // without them.
    IFriendPanel* GetUIFriend() override;
    ISystemPromptPanel* GetUISystemPrompt() override;
    IMessageNoticePanel* GetUIMessageNotices() override;
    void RefreshBankMoney() override;
    // The room's bank and reward panels; null without them.
    IBankWindow* GetUIBank() override;
    IRewardPanel* GetUIReward() override;
    // The room's mail panel: its write window addressed to the name (kind 0
    // hides it), its list window shown or hidden.
    IMailPanel* GetUIMail() override;
    void ShowWriteMailWindow(const char* pcName, int iKind) override;
    void SwapMailShow();
    IMarketWindow* GetUIMarket() override;
    // The chat panel and the room's private chat dialog, when their makers
    // made the real ones.
    IChatPanel* GetUIChatPanel() override;
    IPrivateChatDialog* GetUIPrivateChatDialog() override;

    // The client's text table; null before the tables load.
    const CtTextTable* GetTextTable() const { return m_fnTexts ? m_fnTexts() : nullptr; }
    // Whether the last script state gave all eight listeners.
    bool HasAllListeners() const { return m_bAllListeners; }

    // Each call makes a new chat panel; the one before goes first, so only
    // the newest hears the chat system.
    bool InitChatPanel();
    bool ReleaseChatPanel();
    CtUIRoom* GetUIRoom() const { return m_pRoom.get(); }
    // The chat panel; null before the first room or when its maker made
    // another kind of panel.
    CtUIChat* GetUIChat() const;
    CtUIRoomPanel* GetUILogin() const { return m_pLogin.get(); }
    // What the last login stage and room handed over; null, or expired,
    // without them.
    LoginPanelHost* GetLoginHost() const { return m_pLoginHost; }
    const std::weak_ptr<RoomHost>& GetRoomHost() const { return m_pRoomHost; }

    // The makers of the login and chat panels and of the room's panels; a
    // panel without one is not made.
    void SetLoginPanelMaker(const CtUIRoom::Maker& fnMaker) { m_fnLoginMaker = fnMaker; }
    void SetChatPanelMaker(const CtUIRoom::Maker& fnMaker) { m_fnChatMaker = fnMaker; }
    void SetRoomPanelMaker(CtUIRoom::Slot eSlot, const CtUIRoom::Maker& fnMaker);
    CtUIProgress* GetProgress() const { return m_pProgress.get(); }
    // Milliseconds within which a second release is a double click;
    // DEFAULT_DOUBLE_CLICK_MS without a source.
    uint32_t GetDoubleClickTime() const
    {
        return m_fnDoubleClick ? m_fnDoubleClick() : DEFAULT_DOUBLE_CLICK_MS;
    }
    void SetDoubleClickSource(const DoubleClickSource& fnSource) { m_fnDoubleClick = fnSource; }
    CtUICommonWidgets& GetCommonWidgets() { return m_kCommonWidgets; }

    // The script entry of a message box: its callback is the name of a
    // function of that state.
    int ShowScriptMsgBox(CLuaState* pState, const MsgBoxParams& kParams);

    // Typed finds (parent null: every top-level area and its subtree) and
    // adds (parent null: the top-level areas) of the other kinds; the finds
    // of windows, buttons, check boxes, inputs and labels are ClientUI's.
    UIArea* FindArea(UIArea* pParent, const char* pcName);
    UIFrame* FindFrame(UIArea* pParent, const char* pcName);
    UITextArea* FindTextArea(UIArea* pParent, const char* pcName);
    UISlider* FindSlider(UIArea* pParent, const char* pcName);
    UISubPicture* FindSubPicture(UIArea* pParent, const char* pcName);
    UIPicture* FindPicture(UIArea* pParent, const char* pcName);
    UIMovieClip* FindMovieClip(UIArea* pParent, const char* pcName);
    UIArea* AddArea(UIArea* pParent, const char* pcName);
    UIFrame* AddFrame(UIArea* pParent, const char* pcName);
    UIWindow* AddWindow(UIArea* pParent, const char* pcName);
    UIButton* AddButton(UIArea* pParent, const char* pcName);
    UILabel* AddLabel(UIArea* pParent, const char* pcName);
    UIInput* AddInput(UIArea* pParent, const char* pcName);
    UITextArea* AddTextArea(UIArea* pParent, const char* pcName);
    UISubPicture* AddSubPicture(UIArea* pParent, const char* pcName);
    UICheckbox* AddCheckbox(UIArea* pParent, const char* pcName);
    UIPicture* AddPicture(UIArea* pParent, const char* pcName);
    UIMovieClip* AddMovieClip(UIArea* pParent, const char* pcName);

    // The destination takes the source's layout (its region, properties and
    // children); it keeps its own name, kind and parent.
    static bool CopyUILayout(UIArea* pDestination, UIArea* pSource);

    // Binds one event of the area ("mouseover", "mousemove", "key",
    // "scroll", "focus", "tooltip", "valuechange", "char") to the script's
    // listener; another name is logged and binds nothing.
    void ActionListener(UIArea* pArea, const char* pcAction);

private:
    enum Listener
    {
        LISTENER_MOUSE_OVER,
        LISTENER_MOUSE_MOVE,
        LISTENER_KEY,
        LISTENER_SCROLL,
        LISTENER_FOCUS,
        LISTENER_TOOLTIP,
        LISTENER_VALUE_CHANGE,
        LISTENER_CHAR,
        LISTENER_COUNT,
    };
    template <typename T> T* Find(UIArea* pParent, const char* pcName);
    template <typename T> T* Add(UIArea* pParent, const char* pcName);
    void ReleaseListeners();

    bool OnMouseOverEvent(UIArea* pArea, bool bOver);
    bool OnMouseMoveEvent(UIArea* pArea, const Vector2i* pPosition, const Vector2i* pMovement);
    bool OnKeyEvent(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnScrollEvent(UIArea* pArea, const Vector2i* pPosition, float fSteps);
    bool OnFocusEvent(UIArea* pArea, bool bFocused);
    bool OnTooltipEvent(UIArea* pArea, bool bShow);
    bool OnValueChangeEvent(UIArea* pArea);
    bool OnCharEvent(UIArea* pArea, uint16_t uChar);

    TextSource m_fnTexts;
    DoubleClickSource m_fnDoubleClick;
    CtUIRoom::Maker m_fnLoginMaker;
    CtUIRoom::Maker m_fnChatMaker;
    CtUIRoom::Makers m_aRoomMakers;
    // Their panels and boxes point into the root: the destructor lets them
    // go, in its order, while the root stands.
    LoginPanelHost* m_pLoginHost = nullptr;
    std::weak_ptr<RoomHost> m_pRoomHost;
    std::unique_ptr<CtUIRoomPanel> m_pLogin;
    std::unique_ptr<CtUIRoomPanel> m_pChat;
    std::unique_ptr<CtUIRoom> m_pRoom;
    std::unique_ptr<CtUIProgress> m_pProgress;
    std::unique_ptr<CLuaFunction> m_apListeners[LISTENER_COUNT];
    CLuaState* m_pScript = nullptr;
    bool m_bAllListeners = false;
    // One per UI system (the program makes one): its boxes point into this
    // root, so they go with it.
    CtUICommonWidgets m_kCommonWidgets;
};
} // namespace Nx
