/*
 * Runs the client's UI without a screen: each UI call becomes a log line under one title, and
 * standard input drives the login and the choice of room. While the login panel is up, input lines
 * are taken in pairs, account then password, with terminal echo off for the second. Once the panel
 * is released, the next line names the room, which is entered from the lobby when the player has
 * an ID. OnFrame drives the rest in a fixed order: queued message boxes are answered, input is
 * drained, the room is asked for, and once input has ended and no login or room entry is waiting,
 * the close callback is called. A message box counts as the answer to a pending login or room
 * entry.
 */
#include "stages/HeadlessUI.h"

#include "base/LoginPanelHost.h"
#include "tables/ClientTables.h"
#include "stages/CtClient.h"
#include "stages/CtLoginStage.h"
#include "tables/TableCenter.h"
#include "tables/TableRows.h"
#include "features/LoginMsg.h"

#include "Utility/TUtReport.h"
#include "basic/NxVector.h"
#include "script/CLuaState.h"
#include "script/TerminalText.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Nx
{
namespace
{
const char* const kTitle = "HeadlessUI:";

const char* OrEmpty(const char* pc)
{
    return pc ? pc : "";
}

// The lowest button bit of a box (the buttons' order, OK first); 0 for none.
int FirstShownButton(int iButtons)
{
    const uint32_t uButtons = uint32_t(iButtons);
    // Two's complement keeps only the lowest set bit: buttons 0b0110 give 0b0010, and 0 gives 0.
    return int(uButtons & (0u - uButtons));
}

// A line of the login panel: no account or password is longer.
const size_t kMaxLineBytes = 1024;
// The progress text the login button opens with.
const int kLoginProgressText = 2060;

} // namespace

// Every call is a log line under one title.
#define HEADLESS_NOTE(...) TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kTitle, __VA_ARGS__)

HeadlessUI::HeadlessUI(std::function<void(bool)> fnCloseRequest, int iInput)
    : m_fnCloseRequest(std::move(fnCloseRequest)), m_iInput(iInput)
{
    // m_bTerminal gates both the prompts and the echo changes, so input from a pipe or file gets
    // neither.
    m_bTerminal = m_iInput >= 0 && ::isatty(m_iInput) == 1;
}

HeadlessUI::~HeadlessUI()
{
    // Turns echo back on if the object goes away while a password is awaited; otherwise the
    // terminal would stay silent.
    _SetEcho(true);
}

void HeadlessUI::OnFrame()
{
    // Boxes queued during the last frame are answered before new input is read, and the close
    // check runs last so it sees what this frame settled.
    _CloseBoxes();
    _WatchInput();
    _AskForRoom();
    _CloseWhenSettled();
}

bool HeadlessUI::StepPending() const
{
    // The room part stays pending from the moment a room line is taken until InitRoomUI, a message
    // box after the request, or a rejected room line settles it.
    return m_bLoginPending || (m_bRoomTaken && !m_bRoomSettled);
}

void HeadlessUI::_CloseWhenSettled()
{
    if (!m_bInputEnded || m_bCloseAsked || StepPending())
        return;
    // The flag makes the close callback run once, although both OnFrame and _WatchInput reach this
    // point.
    m_bCloseAsked = true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kTitle, "standard input ended: close requested.");
    if (m_fnCloseRequest)
        m_fnCloseRequest(true);
}

void HeadlessUI::_Say(const std::string& sGbkLine)
{
    std::fputs((plat::TerminalText(sGbkLine) + "\n").c_str(), stdout);
}

std::string HeadlessUI::_Text(int iTextID)
{
    // Any missing link, from the client down to the text row, gives an empty string rather than a
    // failure.
    CtTableCenter* pTables = gClient ? gClient->GetTableCenter() : nullptr;
    CtTextTable* pTexts = pTables ? pTables->GetTextTable() : nullptr;
    const TUtTableEntry* pRow = pTexts ? pTexts->FindEntry(iTextID) : nullptr;
    return pRow ? static_cast<const CtTextTableEntry*>(pRow)->GetText().GetBuffer() : std::string();
}

void HeadlessUI::_SetEcho(bool bOn)
{
    if (!m_bTerminal)
        return;
    if (!bOn && !m_pSavedTerminal)
    {
        // The saved settings are kept only when tcsetattr succeeds, so turning echo back on
        // restores them only if echo was really turned off; ECHONL still echoes the newline, so
        // Enter moves the cursor on.
        std::unique_ptr<termios> pSaved(new termios);
        if (::tcgetattr(m_iInput, pSaved.get()) != 0)
            return;
        termios kQuiet = *pSaved;
        kQuiet.c_lflag &= ~tcflag_t(ECHO);
        kQuiet.c_lflag |= ECHONL;
        if (::tcsetattr(m_iInput, TCSAFLUSH, &kQuiet) == 0)
            m_pSavedTerminal = std::move(pSaved);
    }
    else if (bOn && m_pSavedTerminal)
    {
        ::tcsetattr(m_iInput, TCSAFLUSH, m_pSavedTerminal.get());
        m_pSavedTerminal.reset();
    }
}

void HeadlessUI::_AskForRoom()
{
    // The room is asked for once, and only after the lobby stage is current and the player has a
    // nonzero ID.
    if (!m_bRoomTaken || m_bRoomAsked || gClient == nullptr)
        return;
    CtStage* pStage = gClient->GetStage();
    if (pStage == nullptr || gClient->GetCurrentStageType() != STAGE_LOBBY || pStage->GetPlayerID() == 0)
        return;
    m_bRoomAsked = true;
    char* pcEnd = nullptr;
    const long lRoom = std::strtol(m_sRoom.c_str(), &pcEnd, 10);
    // strtol must use up the whole line: "12a" stops at 'a', while "0", "-3" and anything above
    // INT32_MAX are rejected too. The entry counts as settled, so a bad line does not hold back
    // the close.
    if (m_sRoom.empty() || *pcEnd != 0 || lRoom <= 0 || lRoom > INT32_MAX)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kTitle, "room line \"%s\" names no room.",
                  m_sRoom.c_str());
        _Say("room line \"" + m_sRoom + "\" names no room.");
        m_bRoomSettled = true;
        return;
    }
    const int iRoom = int(lRoom);
    // The lobby's list row of the room, as the room panel hands it over.
    CtTableCenter* pTables = gClient->GetTableCenter();
    CtWroldShowTable* pShows = pTables ? pTables->GetWorldShowTable() : nullptr;
    CtWroldShowTableEntry* pRow =
        pShows ? FirstRow<CtWroldShowTableEntry>(*pShows, [&](const CtWroldShowTableEntry& row)
                                                 { return row.GetRegionID() == iRoom; })
               : nullptr;
    HEADLESS_NOTE("room %d asked for%s.", iRoom, pRow ? "" : " (not in the world list: entered as it is)");
    // A room in the world list goes through UpdateToNewVersion, which may update its game first;
    // any other room is entered directly.
    if (pRow)
        gClient->UpdateToNewVersion(*pRow);
    else
        gClient->EnterRegion(iRoom);
}

void HeadlessUI::_WatchInput()
{
    if (m_iInput < 0 || m_bInputEnded)
        return;
    // Whatever arrives is read and dropped; only the end matters.
    for (;;)
    {
        pollfd kPoll = {m_iInput, POLLIN, 0};
        // A zero timeout keeps the frame from blocking; the loop reads until nothing more is
        // ready.
        const int iReady = ::poll(&kPoll, 1, 0);
        if (iReady < 0 && errno == EINTR)
            continue;
        if (iReady <= 0)
            return;
        char acBuffer[4096];
        const ssize_t iRead = ::read(m_iInput, acBuffer, sizeof(acBuffer));
        if (iRead > 0)
        {
            _TakeInput(acBuffer, size_t(iRead), false);
            continue;
        }
        // An interrupted or would-block read is tried again on the next frame. Any other error,
        // and a read of 0 bytes (end of file), counts as the end of input.
        if (iRead < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        // End of input, or an input that cannot be read any more: the close
        // waits for the step the input started.
        _TakeInput(nullptr, 0, true);
        m_bInputEnded = true;
        _SetEcho(true);
        _CloseWhenSettled();
        return;
    }
}

void HeadlessUI::_TakeInput(const char* pcBytes, size_t uCount, bool bEnd)
{
    for (size_t i = 0; i < uCount; ++i)
    {
        const char c = pcBytes[i];
        if (c == '\n')
        {
            // A Windows line end is trimmed: "abc\r\n" yields "abc".
            if (!m_sLine.empty() && m_sLine.back() == '\r')
                m_sLine.pop_back();
            if (m_bLineTooLong)
            {
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kTitle,
                          "an input line longer than %d bytes is dropped.", int(kMaxLineBytes));
                Login::WipeText(m_sLine);
                m_bLineTooLong = false;
                continue;
            }
            _OnInputLine(m_sLine);
            continue;
        }
        // Bytes past kMaxLineBytes are not kept; the flag makes the whole line be dropped when its
        // newline comes.
        if (m_sLine.size() < kMaxLineBytes)
            m_sLine.push_back(c);
        else
            m_bLineTooLong = true;
    }
    // At the end of input, an unfinished last line is handled as if it had ended with a newline,
    // unless it was too long.
    if (bEnd && (!m_sLine.empty() || m_bLineTooLong))
    {
        if (m_bLineTooLong)
            Login::WipeText(m_sLine);
        else
            _OnInputLine(m_sLine);
        m_bLineTooLong = false;
    }
}

void HeadlessUI::_OnInputLine(std::string& sLine)
{
    if (!m_bLoginPanel)
    {
        // Outside the login panel, only the first line after a successful login is kept, as the
        // room; every other line is wiped and ignored.
        if (m_bLoggedIn && !m_bRoomTaken)
        {
            m_sRoom = sLine;
            m_bRoomTaken = true;
        }
        Login::WipeText(sLine);
        return;
    }
    m_vecLines.push_back(sLine);
    Login::WipeText(sLine);
    // The first line of a pair is the account: the password prompt follows with echo off, and the
    // second line starts the login.
    if (m_vecLines.size() < 2)
    {
        if (m_bTerminal)
        {
            std::fputs("password: ", stdout);
            std::fflush(stdout);
        }
        _SetEcho(false);
        return;
    }
    _SetEcho(true);
    _Login(m_vecLines[0], m_vecLines[1]);
    for (std::string& s : m_vecLines)
        Login::WipeText(s);
    m_vecLines.clear();
}

void HeadlessUI::_Login(std::string& sAccount, std::string& sPassword)
{
    // The host is used only while it is still in the login stage; otherwise the pair is dropped.
    LoginPanelHost* pHost = m_pLoginHost && m_pLoginHost->InLoginStage() ? m_pLoginHost : nullptr;
    if (pHost == nullptr)
    {
        HEADLESS_NOTE("login panel: no login stage, the lines are dropped.");
        return;
    }
    if (sAccount.empty())
    {
        HEADLESS_NOTE("login panel: no account.");
        pHost->OnLoginFailed(CtLoginStage::FAIL_NO_ACCOUNT);
        return;
    }
    if (sPassword.empty())
    {
        HEADLESS_NOTE("login panel: no password.");
        pHost->OnLoginFailed(CtLoginStage::FAIL_NO_PASSWORD);
        return;
    }
    HEADLESS_NOTE("login panel: login of %s.", sAccount.c_str());
    // The login stays pending until ShowLoginFailure, ReleaseLoginPanel or a message box clears
    // it, so the close waits for its answer.
    m_bLoginPending = true;
    OpenProgress(kLoginProgressText, nullptr, 0);
    pHost->CallOnLogining();
    TUtString sPasswordText(sPassword.c_str());
    pHost->StartLogin(TUtString(sAccount.c_str()), sPasswordText);
    Login::WipeText(sPassword);
}

void HeadlessUI::_CloseBoxes()
{
    // A callback may open the next box: it waits for the next frame.
    std::vector<MsgBoxRequest> vecBoxes;
    // After the swap, boxes opened by callbacks go into the emptied queue and wait for the next
    // frame, and index i equals the number ShowMsgBox returned for that box.
    vecBoxes.swap(m_vecBoxes);
    // Boxes open at once are numbered in their order, as the UI system's.
    for (size_t i = 0; i < vecBoxes.size(); ++i)
    {
        const MsgBoxRequest& kBox = vecBoxes[i];
        // A box with a C++ callback is answered with OK, whatever its buttons are.
        if (kBox.fnCallback)
        {
            HEADLESS_NOTE("message box closed with OK: %s", kBox.sContent.c_str());
            kBox.fnCallback(int(i), MsgBoxRequest::BUTTON_OK);
            continue;
        }
        // Any other box gets its first shown button (OK first); one without
        // buttons closes unanswered, as a countdown's end closes it.
        const int iBit = FirstShownButton(kBox.iButtons);
        if (iBit == 0)
        {
            HEADLESS_NOTE("message box closed without a button: %s", kBox.sContent.c_str());
            continue;
        }
        if (iBit == MsgBoxRequest::BUTTON_OK)
            HEADLESS_NOTE("message box closed with OK: %s", kBox.sContent.c_str());
        else
            HEADLESS_NOTE("message box closed with button %d: %s", iBit, kBox.sContent.c_str());
        if (kBox.sScriptCallback.empty() || !m_pScript)
            continue;
        // A script callback is looked up by name and called with the box index and the chosen
        // button bit.
        std::unique_ptr<CLuaFunction> pCallback = FindScriptCallback(m_pScript, kBox.sScriptCallback.c_str());
        if (pCallback)
        {
            CLuaValueList kArgs;
            kArgs.push_back(CLuaValue(int(i)));
            kArgs.push_back(CLuaValue(iBit));
            pCallback->Call(kArgs);
        }
    }
}

void HeadlessUI::SetScriptState(CLuaState* pState)
{
    m_pScript = pState;
    if (pState)
        pState->RegisterFunction("print", TerminalPrint);
    HEADLESS_NOTE(pState ? "script state set." : "script state cleared.");
}

void HeadlessUI::InitLoginPanel(LoginPanelHost* pHost)
{
    m_pLoginHost = pHost;
    m_bLoginPanel = true;
    HEADLESS_NOTE("login panel: two lines of input, the account and the password.");
    if (m_bTerminal)
    {
        std::fputs("account: ", stdout);
        std::fflush(stdout);
    }
}

void HeadlessUI::ShowLoginFailure(int iCode)
{
    // Clearing the pending login lets the close go on; the account prompt is shown again only
    // while more input can still arrive.
    m_bLoginPending = false;
    const std::string sText = _Text(LoginFailureTextID(iCode));
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kTitle, "login failed (code %d): %s", iCode,
              sText.c_str());
    _Say("login failed (code " + std::to_string(iCode) + ")" + (sText.empty() ? "" : ": " + sText));
    if (m_bTerminal && m_bLoginPanel && !m_bInputEnded)
    {
        std::fputs("account: ", stdout);
        std::fflush(stdout);
    }
}

void HeadlessUI::ReleaseLoginPanel()
{
    m_bLoginPanel = false;
    m_pLoginHost = nullptr;
    // m_bLoggedIn lets _OnInputLine take the next line as the room.
    m_bLoggedIn = true;
    // The login has succeeded: the login stage leaves.
    m_bLoginPending = false;
    _SetEcho(true);
    // A line after the last pair stood where an account would: it names the room.
    if (m_vecLines.size() == 1 && !m_bRoomTaken)
    {
        m_sRoom = m_vecLines[0];
        m_bRoomTaken = true;
    }
    for (std::string& s : m_vecLines)
        Login::WipeText(s);
    m_vecLines.clear();
    HEADLESS_NOTE("login panel released.");
}

void HeadlessUI::InitRoomUI(std::weak_ptr<RoomHost>)
{
    // Reaching the room UI settles the room entry, which lets the close go ahead once input has
    // ended.
    m_bRoomSettled = true;
    HEADLESS_NOTE("room UI.");
}

void HeadlessUI::ReleaseRoomUI()
{
    HEADLESS_NOTE("room UI released.");
}

void HeadlessUI::OpenProgress(int iTextID, const char* pcLayout, int iFlag)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kTitle, "progress %d (%s, %d).", iTextID,
              OrEmpty(pcLayout), iFlag);
}

void HeadlessUI::UpdateProgress(int iTextID)
{
    HEADLESS_NOTE("progress text %d.", iTextID);
}

void HeadlessUI::CloseProgress(int iFlag)
{
    HEADLESS_NOTE("progress closed (%d).", iFlag);
}

int HeadlessUI::ShowMsgBox(const MsgBoxRequest& kBox)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kTitle, "message box %s: %s", kBox.sTitle.c_str(),
              kBox.sContent.c_str());
    _Say("message box " + kBox.sTitle + ": " + kBox.sContent);
    // A box while a login or a room entry is under way is its answer (a
    // refusal, a lost connection).
    m_bLoginPending = false;
    // Only a room that has already been asked for is settled here; a room line still waiting for
    // the lobby is not.
    if (m_bRoomAsked)
        m_bRoomSettled = true;
    m_vecBoxes.push_back(kBox);
    // The index is the box's place in the queue, the same number _CloseBoxes passes to its
    // callbacks.
    return int(m_vecBoxes.size()) - 1;
}

void HeadlessUI::DiscardMessageBoxes()
{
    HEADLESS_NOTE("%d message boxes discarded.", int(m_vecBoxes.size()));
    m_vecBoxes.clear();
}

void HeadlessUI::ShowUpperFadeMsg(const char* pcText)
{
    HEADLESS_NOTE("fading notice: %s", OrEmpty(pcText));
}

void HeadlessUI::ShowHorScrollMsg(const char* pcText)
{
    HEADLESS_NOTE("scrolling notice: %s", OrEmpty(pcText));
}

void HeadlessUI::RefreshItemBagMoney()
{
    HEADLESS_NOTE("item bag money refreshed.");
}

void HeadlessUI::RefreshMarketMoney()
{
    HEADLESS_NOTE("market money refreshed.");
}

void HeadlessUI::RefreshBankMoney()
{
    HEADLESS_NOTE("bank money refreshed.");
}

Vector2i HeadlessUI::GetMousePos() const
{
    return Vector2i();
}

void HeadlessUI::ClearRoot()
{
    HEADLESS_NOTE("root cleared.");
}
} // namespace Nx
