// The UI the program runs with until the lobby's UI system exists, and
// without a display: it logs every call, closes each message box at the next
// frame as if its first shown button (OK when shown) had been pressed (the
// client's own boxes with OK, as they expect), and asks the client to close when its
// standard input ends (so a run is ended by closing that stream). The engine
// core gets no UI root from it.
//
// Its login panel reads the input as lines while the login stage shows it:
// each two lines are an account and a password, handed to the login stage as
// the panel's login button does (an empty account fails with 7, an empty
// password with 8). Lines at other times are dropped; the password is
// neither logged nor kept, and no account is saved.
//
// One more line names a room (its region id): a line left over when the
// login succeeds, or the first line after it. Once the lobby has the user's
// player, the client is asked to enter that room as the room panel does:
// the game is brought up to date first when it needs it.
//
// It talks to the user on standard output, in the character set of the
// user's locale (the system's texts are GBK): the scripts' print lines, each
// message box, and a failed login with its text from the text table and its
// code. On a terminal it prompts for the two lines and does not echo the
// password. When the input ends while a login or a room entry that it started
// is under way, the close is asked for once that step has settled (a failure
// or a refusal shown in its box, the login stage left, the room entered), so
// that piped input works.
#pragma once

#include "base/ClientUI.h"
#include "features/RoomPanels.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct termios;

namespace Nx
{
class HeadlessUI : public ClientUI, public RoomPanels
{
public:
    // fnCloseRequest is called with true once the input has ended. iInput
    // is the descriptor watched (standard input; -1 watches nothing).
    explicit HeadlessUI(std::function<void(bool)> fnCloseRequest, int iInput = 0);
    // Gives the terminal its echo back.
    ~HeadlessUI() override;

    IUI* GetEngineUI() override { return nullptr; }
    void OnFrame() override;

    void SetScriptState(CLuaState* pState) override;
    void InitLoginPanel(LoginPanelHost* pHost) override;
    void ReleaseLoginPanel() override;
    void ShowLoginFailure(int iCode) override;
    void InitRoomUI(std::weak_ptr<RoomHost> pRoom) override;
    void ReleaseRoomUI() override;
    void OpenProgress(int iTextID, const char* pcLayout, int iFlag) override;
    void UpdateProgress(int iTextID) override;
    void CloseProgress(int iFlag) override;
    int ShowMsgBox(const MsgBoxRequest& kBox) override;
    void DiscardMessageBoxes() override;
    void ShowUpperFadeMsg(const char* pcText) override;
    void ShowHorScrollMsg(const char* pcText) override;
    bool IsKeyDown(uint16_t uKey) const override { return false; }
    Vector2i GetMousePos() const override;
    void ClearRoot() override;

    // Nx::RoomPanels: no panels; the refreshes are noted.
    void RefreshItemBagMoney() override;
    void RefreshMarketMoney() override;
    void RefreshBankMoney() override;

    bool InputEnded() const { return m_bInputEnded; }
    // A login or room entry that the input started and that has not settled.
    bool StepPending() const;
    // The text-table id of a login failure code's text.
    static int LoginFailureTextID(int iCode) { return 2070 + iCode; }
    bool HasLoginPanel() const { return m_bLoginPanel; }
    size_t GetOpenBoxCount() const { return m_vecBoxes.size(); }

private:
    void _WatchInput();
    void _CloseBoxes();
    // Cuts the bytes into lines; with bEnd the rest is the last line.
    void _TakeInput(const char* pcBytes, size_t uCount, bool bEnd);
    void _OnInputLine(std::string& sLine);
    void _Login(std::string& sAccount, std::string& sPassword);
    // The room line, once the lobby has its player.
    void _AskForRoom();
    // The close request once the input has ended and no step is pending.
    void _CloseWhenSettled();
    // The line on standard output, converted for the terminal.
    static void _Say(const std::string& sGbkLine);
    // The text-table text of the id; empty without the table or the row.
    static std::string _Text(int iTextID);
    // Echo of a terminal input switched off (the password) or back on.
    void _SetEcho(bool bOn);

    std::function<void(bool)> m_fnCloseRequest;
    int m_iInput;
    bool m_bInputEnded = false;
    CLuaState* m_pScript = nullptr;
    std::vector<MsgBoxRequest> m_vecBoxes;
    bool m_bLoginPanel = false;
    // What the login lines reach, as the login stage handed it with the
    // panel; null without one (the lines are dropped).
    LoginPanelHost* m_pLoginHost = nullptr;
    std::string m_sLine;
    bool m_bLineTooLong = false;
    std::vector<std::string> m_vecLines;
    bool m_bLoggedIn = false;
    bool m_bRoomTaken = false;
    bool m_bRoomAsked = false;
    std::string m_sRoom;
    bool m_bTerminal = false;
    std::unique_ptr<termios> m_pSavedTerminal;
    bool m_bLoginPending = false;
    bool m_bRoomSettled = false;
    bool m_bCloseAsked = false;
};
} // namespace Nx
