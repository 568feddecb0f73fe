/*
 * Runs the game's UI calls without a window: each call becomes a log line under one title. Message
 * boxes are queued and answered OK on the next frame. The given input descriptor is watched for
 * its end. OnFrame drives both, in this order: it first closes the queued boxes, calling either
 * the box's C++ callback or a named script function. It then drains the input without blocking.
 * When the input ends or fails, the close callback runs once with true.
 */
#include "core/HeadlessUI.h"

#include "Utility/TUtReport.h"
#include "basic/NxVector.h"
#include "script/CLuaState.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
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

} // namespace

// Every call is a log line under one title.
#define HEADLESS_NOTE(...) TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kTitle, __VA_ARGS__)

// A negative input descriptor turns input watching off, and the close callback may be empty.
HeadlessUI::HeadlessUI(std::function<void(bool)> fnCloseRequest, int iInput)
    : m_fnCloseRequest(std::move(fnCloseRequest)), m_iInput(iInput)
{
}

void HeadlessUI::OnFrame()
{
    _CloseBoxes();
    _WatchInput();
}

void HeadlessUI::_WatchInput()
{
    // Once the end has been reported, the descriptor is never polled again, so the close request
    // happens only once.
    if (m_iInput < 0 || m_bInputEnded)
        return;
    // Whatever arrives is read and dropped; only the end matters.
    for (;;)
    {
        pollfd kPoll = {m_iInput, POLLIN, 0};
        // A zero timeout makes the poll a check only, so a frame never waits for input.
        const int iReady = ::poll(&kPoll, 1, 0);
        if (iReady < 0 && errno == EINTR)
            continue;
        if (iReady <= 0)
            return;
        char acBuffer[4096];
        const ssize_t iRead = ::read(m_iInput, acBuffer, sizeof(acBuffer));
        // Data was read, so the loop goes round again to drain what else is ready, in 4096-byte
        // chunks.
        if (iRead > 0)
            continue;
        // An interrupted or would-block read leaves the input open for the next frame.
        if (iRead < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        // End of input, or an input that cannot be read any more.
        m_bInputEnded = true;
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kTitle,
                  "standard input ended: close requested.");
        if (m_fnCloseRequest)
            m_fnCloseRequest(true);
        return;
    }
}

void HeadlessUI::_CloseBoxes()
{
    // A callback may open the next box: it waits for the next frame.
    std::vector<MsgBoxRequest> vecBoxes;
    // After the swap, the loop's own vector stays unchanged while callbacks push new boxes onto
    // m_vecBoxes.
    vecBoxes.swap(m_vecBoxes);
    for (const MsgBoxRequest& kBox : vecBoxes)
    {
        HEADLESS_NOTE("message box closed with OK: %s", kBox.sContent.c_str());
        if (kBox.fnCallback)
            kBox.fnCallback(kBox.iKey, MsgBoxRequest::BUTTON_OK);
        else if (!kBox.sScriptCallback.empty() && m_pScript)
        {
            // The function is looked up by name for each box, and the returned object is freed
            // after the call. A name with no function is skipped without a log line.
            std::unique_ptr<CLuaFunction> pCallback(m_pScript->GetFunction(kBox.sScriptCallback.c_str()));
            if (pCallback)
            {
                CLuaValueList kArgs;
                kArgs.push_back(CLuaValue(kBox.iKey));
                // The script receives the box key and the OK button id, the same two values the
                // C++ callback gets.
                kArgs.push_back(CLuaValue(int(MsgBoxRequest::BUTTON_OK)));
                pCallback->Call(kArgs);
            }
        }
    }
}

void HeadlessUI::SetScriptState(CLuaState* pState)
{
    m_pScript = pState;
    HEADLESS_NOTE(pState ? "script state set." : "script state cleared.");
}

void HeadlessUI::InitLoginPanel()
{
    HEADLESS_NOTE("login panel.");
}

void HeadlessUI::ReleaseLoginPanel()
{
    HEADLESS_NOTE("login panel released.");
}

void HeadlessUI::InitRoomUI()
{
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

void HeadlessUI::ShowMsgBox(const MsgBoxRequest& kBox)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kTitle, "message box %s: %s", kBox.sTitle.c_str(),
              kBox.sContent.c_str());
    // A copy of the box is queued and answered on the next OnFrame.
    m_vecBoxes.push_back(kBox);
}

void HeadlessUI::DiscardMessageBoxes()
{
    HEADLESS_NOTE("%d message boxes discarded.", int(m_vecBoxes.size()));
    // Discarded boxes never reach their callbacks.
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

void HeadlessUI::RefreshRoomMoney()
{
    HEADLESS_NOTE("room panels refreshed.");
}

Vector2i HeadlessUI::GetMousePos() const
{
    // There is no pointer, so the position is a default-constructed vector.
    return Vector2i();
}

void HeadlessUI::ClearRoot()
{
    HEADLESS_NOTE("root cleared.");
}
} // namespace Nx
