// The client application: the root of the application tree, whose frame
// timer drives every frame. It makes and owns the engine objects (through a
// ClientEngine), the UI system and the game tables, holds the current stage
// and the pending stage code, keeps what the login produced (account,
// password, cookie number) and opens the account's own database. One per
// process, reachable through gClient.
#pragma once

#include "Main/TMnWinApp.h"
#include "Utility/TUtString.h"
#include "basic/NxVector.h"
#include "stages/CtUpdateManager.h"

#include "platform/UrlOpener.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CtUserDB;

namespace plat
{
class NamedLock;
}

namespace Nx
{
class ClientEngine;
class ClientScene;
class ClientUI;
class CtSfxSystem;
class CtStage;
class CtTableCenter;
class CtUpdateManager;
class IAudio;
class IGraphics;
class IWindow;
class Player;
class RoomPanels;
namespace market
{
class GoodsListMemo;
}

// The stage codes the scripts see.
enum StageCode
{
    STAGE_UNSPECIFIED = 0,
    STAGE_LOGIN = 1,
    STAGE_LOGINING = 2,
    STAGE_LOBBY = 3,
    STAGE_REGION = 4,
    STAGE_GAME = 5,
    STAGE_GAME_ENDING = 6,
    STAGE_QUIT = 7,
    STAGE_NUM = 8,
};

// The scene debug editor as the client reaches it (CtControl.h).
class ClientDebugEditor
{
public:
    virtual ~ClientDebugEditor() {}
    // The stage's script state, or null when the stage leaves; true when
    // the state holds all of the editor's listeners.
    virtual bool SetScriptState(class CLuaState* pState) = 0;
};

class CtClient : public TMnWinApp, public CtUpdateOwner
{
public:
    enum
    {
        FRAME_RATE = 60,
        FRAME_CATCH_UP = 3,
        SYSTEM_LOOP_RATE = 60,
    };

    // Takes the single-instance lock when the settings ask for one: when
    // another client holds it (or it cannot be had), standard error says so
    // and the run ends at once with -1.
    explicit CtClient(std::unique_ptr<ClientEngine> pEngine);
    ~CtClient() override;

    TUtString GetAppName() override { return "Nx Client"; }
    // Makes the engine objects, the UI system, the debug editor (bound to
    // the core's input and close events) and the tables, loads the
    // tables (false, logged, when they do not load: they are outside input),
    // schedules the login stage and starts the frame timer.
    bool Initialize() override;
    void OnTimer(int iTimerID, int iSteps, float fDt) override;

    // Ignored for the current stage's own code while that stage exists.
    // Any other code waits for the next frame's switch, which refuses one
    // without a stage.
    void SetNextStage(int iCode);
    // The current stage's main player; none by default.
    Player* GetMainPlayer() const;
    // The current stage's scenes (none without a stage).
    ClientScene* LoadScene(const char* pcName);
    ClientScene* GetScene(const char* pcName) const;
    // The shared world time in whole seconds as the scripts get it: its low
    // 32 bits, signed (0 before the first stage).
    int GetWorldTime() const;
    // A login's account: what the market kept of an earlier login goes.
    void SetAccount(const TUtString& sAccount, const TUtString& sPassword);
    // The server's goods list as this login keeps it, for each room's market.
    const std::shared_ptr<market::GoodsListMemo>& GetGoodsListMemo() const { return m_pGoodsListMemo; }
    // Opens the current account's database, closing an earlier account's.
    bool OpenUserDatabase();
    // The UI's close request: the current stage may handle it (the region's
    // exit); otherwise the quit flag becomes bQuit.
    void OnCloseRequest(bool bQuit);
    // Ends the main loop; the program exits with the code.
    void EndRun(int iExitCode);
    int GetExitCode() const { return m_iExitCode; }
    // md5("account_md5(password)_cookie"), 32 lowercase hex digits.
    TUtString GetCookie();
    // "Spnumber" of section "Section" in the configuration folder's
    // "client.ini"; Option.spnumber when that gives 0 or there is none.
    int GetSpnumber() const;

    int GetCurrentStageType() const { return m_iStageCode; }
    int GetNextStageType() const { return m_iPendingStageCode; }
    int GetPrevStageType() const { return m_iPreviousStageCode; }
    CtStage* GetStage() const { return m_pStage.get(); }
    int GetFrameTimer() const { return m_iFrameTimer; }
    int GetUpdateTimer() const { return m_iUpdateTimer; }
    const TUtString& Account() const { return m_sAccount; }
    const TUtString& Password() const { return m_sPassword; }
    int GetCookieNumber() const { return m_iCookie; }
    void SetCookieNumber(int iCookie) { m_iCookie = iCookie; }
    int GetAccountID() const { return m_iAccountID; }
    void SetAccountID(int iAccountID) { m_iAccountID = iAccountID; }
    int GetGamebaseValue() const { return m_iGamebaseValue; }
    // The network line the login panel chose (0 or 1).
    int GetNetLine() const { return m_iNetLine; }
    void SetNetLine(int iLine) { m_iNetLine = iLine; }

    ClientEngine* GetEngine() const { return m_pEngine.get(); }
    IWindow* GetWindow() const;
    IGraphics* GetGraphics() const;
    IAudio* GetAudio() const;
    ClientUI* GetUISystem() const { return m_pUI.get(); }
    // The room's panels when the UI system draws them (the region stage
    // hands them to its systems); null otherwise.
    RoomPanels* GetRoomPanels() const { return m_pRoomPanels; }
    CtTableCenter* GetTableCenter() const { return m_pTables.get(); }
    // Made in Initialize; it hears the update timer's ticks.
    CtUpdateManager* GetUpdateManager() const { return m_pUpdateManager.get(); }
    CtUserDB* GetUserDB() const { return m_pUserDB.get(); }
    ClientDebugEditor* GetDebugEditor() const { return m_pDebugEditor.get(); }
    // Another editor (tests): the engine core's input and close hooks are
    // cleared first, so none is left bound to the editor that goes.
    void SetDebugEditor(std::unique_ptr<ClientDebugEditor> pEditor);

    bool IsKeyDown(uint16_t uKey, bool bFromUI) const;
    Vector2i GetMousePos(bool bFromUI) const;

    // Values the scripts keep across stages.
    void SetGameSelectIndex(int i) { m_aiScriptIndex[0] = i; }
    int GetGameSelectIndex() const { return m_aiScriptIndex[0]; }
    void SetRegionSelectIndex(int i) { m_aiScriptIndex[1] = i; }
    int GetRegionSelectIndex() const { return m_aiScriptIndex[1]; }
    void SetGameStartRenderIndex(int i) { m_aiScriptIndex[2] = i; }
    int GetGameStartRenderIndex() const { return m_aiScriptIndex[2]; }
    void SetRegionStartRenderIndex(int i) { m_aiScriptIndex[3] = i; }
    int GetRegionStartRenderIndex() const { return m_aiScriptIndex[3]; }

    // Operations for scripts, panels and features (ClientOperations.cpp).
    // Each acts in the stage it names and answers a neutral value (null, 0,
    // false) in any other.
    bool PreLoader() const { return false; }
    CtSfxSystem* GetSfxSystem() const;
    int GetRegionID() const;
    Player* GetPlayer(int iPlayerID) const;
    Player* GetFirstPlayer();
    Player* GetNextPlayer();
    // Lobby: the entry request with its checks; elsewhere a warning.
    void EnterRegion(int iRegionID) override;
    void EnterMatch(int iMatchID);
    bool ChangeRegion(int iRegionID);
    void SendMessage(const char* pcText, int iCode);
    int FindRegionState(int iRegionID) const;
    // The game of a worldshow row through the world, match and app tables;
    // -1 (with a warning) when one of them lacks its row.
    int GetGameID(const CtWroldShowTableEntry& kEntry) override;
    int GetItemAmountByTID(int iTID) const;
    // Enters at once when the game is up to date, else starts its update
    // and, unless it runs, the update timer (10 a second, 3 ticks at most).
    void UpdateToNewVersion(const CtWroldShowTableEntry& kEntry);
    bool NeedUpdateGame(const CtWroldShowTableEntry& kEntry);
    bool IsRegionUpdateing(int iRegionID) const;
    bool IsGameUpdateing(int iGameID) const;
    bool IsUpdateing(const CtWroldShowTableEntry& kEntry);
    bool IsBusying() const;
    int GetDownLoadProcess(int iGameID) const;
    // Reaches the lobby script only.
    void UpdateDownloadProgress(int iGameID, int iPercent) override;
    void KillTimer(int iTimerIndex) override;
    void ShowMsgBox(const MsgBoxRequest& kBox) override;
    // Requests about another player of the room (nothing for an unknown id).
    void SendMail(int iPlayerID);
    void AddFriend(int iPlayerID);
    void SendPrivateMsg(int iPlayerID);
    void OnCopyNickName(int iPlayerID);
    void KickPlayerRequest(int iPlayerID);
    void PlayerNoentryRequest(int iPlayerID);
    void PlayerNospeakRequest(int iPlayerID);
    void PlayerPigRequest(int iPlayerID);
    void ActionRequest(int iAction, int iPlayerID);
    // "DoubleClickTime" of the engine settings, 500 without one.
    int GetDoubleClickTime() const;
    uint32_t GetCurTime() const;
    void ShowHorScrollMsg(const char* pcText);
    // The process's folder; "" (logged) when it needs 1000 bytes or more.
    TUtString GetCurrentDirectory() const;
    // An http or https address, or a page of the install; anything else
    // (another scheme, a file outside the install, a text starting with
    // '-') is refused with a log line. A page that cannot be opened (refused,
    // no opener, or an opener that ends with a failure, told by the frame
    // that collects it) is told to the player in a box as well.
    void OpenUrlInShell(const char* pcUrl);

    // The digest of a text as 32 lowercase hex digits.
    static TUtString Md5Hex(const TUtString& sText);

    // The switch to the pending stage, run at the start of every frame.
    void _StageTranslation();

    // The window's title for a stage: login, lobby, or the room by its
    // region id; empty for another stage.
    static std::string StageTitle(int iStageCode, int iRegionID);
    // Nothing without a window or for an empty title.
    void SetWindowTitle(const std::string& sTitle);

private:
    // The scene debug editor over the engine objects, bound to this client.
    std::unique_ptr<ClientDebugEditor> MakeDebugEditor();
    // Update and draw the current stage (none: nothing).
    void _StageFrame(int iSteps, float fDt);
    // Collects the ended page openers; those of OpenUrlInShell that failed
    // are told.
    void _CollectPageOpeners();
    // The log line and the player's box for a page not opened.
    void _TellPageNotOpened(const std::string& sUrl, const std::string& sWhy);

    std::unique_ptr<ClientEngine> m_pEngine;
    std::unique_ptr<ClientUI> m_pUI;
    RoomPanels* m_pRoomPanels = nullptr;
    int m_iCookie = 0;
    std::unique_ptr<ClientDebugEditor> m_pDebugEditor;
    int m_iFrameTimer = -1;
    int m_iUpdateTimer = -1;
    std::unique_ptr<CtUpdateManager> m_pUpdateManager;
    std::unique_ptr<CtTableCenter> m_pTables;
    // Deleted by the switch that replaces it, or with the client.
    std::unique_ptr<CtStage> m_pStage;
    // A stage detached by the quit code: never left, deleted with the client.
    std::unique_ptr<CtStage> m_pQuitStage;
    int m_iStageCode = STAGE_UNSPECIFIED;
    int m_iPendingStageCode = STAGE_UNSPECIFIED;
    int m_iPreviousStageCode = STAGE_UNSPECIFIED;
    TUtString m_sAccount;
    TUtString m_sPassword;
    int m_iGamebaseValue = 0;
    int m_iAccountID = 0;
    int m_iNetLine = 0;
    std::unique_ptr<CtUserDB> m_pUserDB;
    std::shared_ptr<market::GoodsListMemo> m_pGoodsListMemo;
    std::unique_ptr<plat::NamedLock> m_pInstanceLock;
    int m_aiScriptIndex[4] = {1, 1, 1, 1};
    int m_iExitCode = 0;
    // The openers of OpenUrlInShell still running.
    std::vector<plat::UrlOpenTicket> m_vecPageOpeners;
};
} // namespace Nx

// The one client application; null before it is made and after a failed
// initialisation.
extern Nx::CtClient* gClient;
