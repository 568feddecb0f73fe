// The UI the program runs with until the lobby's UI system exists, and
// without a display: it logs every call, closes each message box at the next
// frame as if OK had been pressed, and asks the client to close when its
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
#pragma once

#include "base/ClientUI.h"

#include <functional>
#include <string>
#include <vector>

namespace Nx
{
class HeadlessUI : public ClientUI
{
public:
    // fnCloseRequest is called with true once the input has ended. iInput
    // is the descriptor watched (standard input; -1 watches nothing).
    explicit HeadlessUI(std::function<void(bool)> fnCloseRequest, int iInput = 0);

    IUI* GetEngineUI() override { return nullptr; }
    void OnFrame() override;

    void SetScriptState(CLuaState* pState) override;
    void InitLoginPanel() override;
    void ReleaseLoginPanel() override;
    void InitRoomUI() override;
    void ReleaseRoomUI() override;
    void OpenProgress(int iTextID, const char* pcLayout, int iFlag) override;
    void UpdateProgress(int iTextID) override;
    void CloseProgress(int iFlag) override;
    int ShowMsgBox(const MsgBoxRequest& kBox) override;
    void DiscardMessageBoxes() override;
    void ShowUpperFadeMsg(const char* pcText) override;
    void ShowHorScrollMsg(const char* pcText) override;
    void RefreshItemBagMoney() override;
    void RefreshMarketMoney() override;
    void RefreshBankMoney() override;
    bool IsKeyDown(uint16_t uKey) const override { return false; }
    Vector2i GetMousePos() const override;
    void ClearRoot() override;

    bool InputEnded() const { return m_bInputEnded; }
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

    std::function<void(bool)> m_fnCloseRequest;
    int m_iInput;
    bool m_bInputEnded = false;
    CLuaState* m_pScript = nullptr;
    std::vector<MsgBoxRequest> m_vecBoxes;
    bool m_bLoginPanel = false;
    std::string m_sLine;
    bool m_bLineTooLong = false;
    std::vector<std::string> m_vecLines;
    bool m_bLoggedIn = false;
    bool m_bRoomTaken = false;
    bool m_bRoomAsked = false;
    std::string m_sRoom;
};
} // namespace Nx
