/*
 * Implements the match messages' shared id check and the hand-built payload of SMCMSG_GAME_COMMON.
 * The up form carries a zero byte, the kind and the text; the down form has no zero byte. Each
 * Write and Read pair must keep the same order and widths.
 */
#include "features/MatchMsg.h"

#include "base/SubSystem.h"

#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

namespace Nx
{
// Only ids of 1 and above pass. bReceived changes only the wording of the log: dropped or not
// sent.
bool MatchIDValid(int iMatchID, const char* pcClass, bool bReceived)
{
    if (iMatchID > 0)
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "Match message warning",
              "m_iMatchID>0: %s %s of match id %d; %s", bReceived ? "a received" : "a", pcClass, iMatchID,
              bReceived ? "dropped" : "not sent");
    return false;
}

bool SMCMSG_GAME_COMMON::WriteUp(int iKind, const std::string& sText)
{
    TUtMemoryStream& kStream = *GetSendStream();
    BeginFields(kStream);
    // The && chain stops at the first field that fails, and the result is then false.
    return WriteField(kStream, 0, 8) && WriteField(kStream, iKind, 8) && WriteText(kStream, sText);
}

bool SMCMSG_GAME_COMMON::ReadUp(int& iZero, int& iKind, std::string& sText)
{
    TUtMemoryStream& kStream = *GetRecvStream();
    BeginFields(kStream);
    return ReadField(kStream, iZero, 8) && ReadField(kStream, iKind, 8) && ReadText(kStream, sText);
}

bool SMCMSG_GAME_COMMON::WriteDown(int iKind, const std::string& sText)
{
    TUtMemoryStream& kStream = *GetSendStream();
    BeginFields(kStream);
    return WriteField(kStream, iKind, 8) && WriteText(kStream, sText);
}

bool SMCMSG_GAME_COMMON::ReadDown(int& iKind, std::string& sText)
{
    TUtMemoryStream& kStream = *GetRecvStream();
    BeginFields(kStream);
    return ReadField(kStream, iKind, 8) && ReadText(kStream, sText);
}

void SMCMSG_MATCH_COMMON::SetMatchMessage(int iCode, const std::string& sText)
{
    // Sets only the kind, code and text. The caller sets the match id, desk id and value.
    m_iKind = MATCH_KIND_MATCH;
    m_iCode = iCode;
    m_sText = sText;
}

void SMCMSG_MATCH_COMMON::SetGameMessage(int iCode, const std::string& sText)
{
    m_iKind = MATCH_KIND_DESK;
    m_iCode = iCode;
    m_sText = sText;
}
} // namespace Nx
