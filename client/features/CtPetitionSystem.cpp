/*
 * Runs the client's game-master features: server messages reach the handlers through the message
 * table, petitions and chat lines go out through the feature host's gamebase link, and
 * announcements are read from a file and issued through the chat. The constructor loads the
 * announcement file at once. Update then reloads it on one timer and, on another, adds the elapsed
 * seconds to each record and issues at most one due record per pass. ChatToGM sets m_bChatPending,
 * and only the chat result handler clears it, so one chat line is in flight at a time.
 */
#include "features/CtPetitionSystem.h"

#include "base/ClientUI.h"
#include "base/FeatureHost.h"
#include "features/ChatPanels.h"
#include "features/GMMsg.h"
#include "player/Player.h"

#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace Nx
{
namespace gm
{
namespace
{
const char* const kNoticeFile = "GongGao.txt";
const char* const kNoticeSeparator = ":::";
const char* const kIssueCommand = "#sy ";
const char* const kGMName = "GM";

// The number at the start of the text as atoi reads it (blanks, a sign,
// digits, anything after ignored); 0 when there is none or it does not fit
// 32 bits.
int NoticeNumber(const std::string& sText)
{
    // errno is cleared first because strtoll sets it only on failure; a stale ERANGE from earlier
    // would otherwise turn a good number into 0.
    errno = 0;
    char* pcEnd = nullptr;
    const long long llValue = std::strtoll(sText.c_str(), &pcEnd, 10);
    if (errno == ERANGE || llValue > INT_MAX || llValue < INT_MIN)
        return 0;
    return int(llValue);
}
} // namespace

// The line "Hello 30:::5 # note" is cut at '#' to "Hello 30:::5 ", which gives text "Hello",
// interval 30 from "30" and times 5 from "5 ". A '#' inside the text therefore ends the line. A
// line with no ":::" is rejected, and so is one whose first blank is at the start or after the
// separator.
bool ParseNoticeLine(const std::string& sRaw, std::string& rsText, int& riInterval, int& riTimes)
{
    std::string sLine = sRaw.substr(0, sRaw.find('#'));
    while (!sLine.empty() && (sLine.back() == '\r' || sLine.back() == '\n'))
        sLine.pop_back();
    const size_t uSeparator = sLine.find(kNoticeSeparator);
    if (uSeparator == std::string::npos)
        return false;
    // The text runs to the first blank, which must come before the interval.
    const size_t uBlank = sLine.find(' ');
    if (uBlank == std::string::npos || uBlank == 0 || uBlank > uSeparator)
        return false;
    rsText = sLine.substr(0, uBlank);
    riInterval = NoticeNumber(sLine.substr(uBlank + 1, uSeparator - uBlank - 1));
    riTimes = NoticeNumber(sLine.substr(uSeparator + 3));
    return true;
}

CtPetitionSystem::CtPetitionSystem(ChatSystem* pChat, std::string sRoot)
    : m_pChat(pChat), m_sRoot(std::move(sRoot))
{
    LoadAnnouncements();
}

CtPetitionSystem::~CtPetitionSystem() = default;

bool CtPetitionSystem::RegisterFactoryEntries()
{
    // Short-circuits: the GM entries are added only when the base class has registered its own.
    return VSvGMSystem::RegisterFactoryEntries() && InsertGMFactoryEntries(*this);
}

bool CtPetitionSystem::OnMessage(TDsMsg* pMsg, TDsStub* pStub)
{
    if (pMsg == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtPetitionSystem::OnMessage() Error!",
                  "pMsg != NULL");
        return false;
    }
    return m_kMsgFunctions.Dispatch(pMsg, pStub);
}

void CtPetitionSystem::RegisterMsgFunctions()
{
    NX_MSG_FUN(gm::ID_OF_SGMMSG_CLIENT_NEW_PETI_RESULT, On_GetSendPetitionResult);
    NX_MSG_FUN(gm::ID_OF_SGMMSG_CLIENT_CHAT_TO_GM_RESULT, On_GetSendChatContentResult);
    NX_MSG_FUN(gm::ID_OF_SGMMSG_GMTOOL_CHAT_TO_USR_RELAY, On_GetChatReplayFromGm);
    NX_MSG_FUN(gm::ID_OF_SGMMSG_GB2CT_PETI_RESOLVED, On_GetPetitionResolved);
    NX_MSG_FUN(gm::ID_OF_SGMMSG_GMCMD_ACK, On_GetGMNotice);
}

// ---------------------------------------------------------------- sending

bool CtPetitionSystem::SubmitMessage(TDsMsg& msg)
{
    FeatureHost* pHost = GetFeatureHost();
    if (pHost == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtPetitionSystem::SubmitMessage() Error",
                  "can not find region stage");
        return false;
    }
    if (!pHost->SendToGamebase(msg))
        return false;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "[Send content]", "send success!");
    return true;
}

bool CtPetitionSystem::SubmitPetition(int iKind, int iSubKind, const std::string& sFirst,
                                      const std::string& sSecond, const std::string& sThird)
{
    SGMMSG_CLIENT_NEW_PETI kMsg;
    // Kind and subkind are truncated to int8_t, so only values from -128 to 127 arrive unchanged.
    kMsg.m_cKind = int8_t(iKind);
    kMsg.m_cSubKind = int8_t(iSubKind);
    kMsg.m_strFirst = sFirst;
    kMsg.m_strSecond = sSecond;
    kMsg.m_strThird = sThird;
    return SubmitMessage(kMsg);
}

bool CtPetitionSystem::ChatToGM(int iValue, int iPartnerID, const std::string& sText)
{
    if (m_bChatPending)
        return false;
    SGMMSG_CLIENT_CHAT_TO_GM kMsg;
    kMsg.m_strText = sText;
    kMsg.m_uValue = uint32_t(iValue);
    kMsg.m_uPartnerID = uint32_t(iPartnerID);
    // The partner and the pending flag are recorded before the send is tried. Whatever
    // SubmitMessage returns, only On_GetSendChatContentResult clears the flag.
    m_iChatPartnerID = iPartnerID;
    m_bChatPending = true;
    return SubmitMessage(kMsg);
}

// ---------------------------------------------------------------- handlers

void CtPetitionSystem::On_GetSendPetitionResult(TDsMsg*, TDsStub*) {}

void CtPetitionSystem::On_GetSendChatContentResult(TDsMsg*, TDsStub*)
{
    // The server has the line: the next one may go.
    m_bChatPending = false;
}

void CtPetitionSystem::On_GetChatReplayFromGm(TDsMsg*, TDsStub*) {}

void CtPetitionSystem::On_GetPetitionResolved(TDsMsg*, TDsStub*) {}

void CtPetitionSystem::On_GetGMNotice(TDsMsg* pMsg, TDsStub*)
{
    // A message under this id that is not an SGMMSG_GMCMD_ACK is ignored.
    auto* pAck = dynamic_cast<SGMMSG_GMCMD_ACK*>(pMsg);
    if (pAck == nullptr)
        return;
    std::string sNotice;
    // When the ack's line list has any lines, they are joined with no separator and used in place
    // of m_strText.
    if (!pAck->m_kLines.empty())
    {
        for (const GMNoticeLine& kLine : pAck->m_kLines)
            sNotice += kLine.sText;
    }
    else
        sNotice = pAck->m_strText;
    RoomPanels* pPanels = GetRoomPanels();
    IChatPanel* pPanel = pPanels ? pPanels->GetUIChatPanel() : nullptr;
    if (pPanel == nullptr)
        return;
    // Each piece between '\n' characters becomes one "GM" chat line: "a\nb" gives "a" and "b", and
    // a trailing '\n' adds one empty line. On the last piece uEnd is npos, so substr takes the
    // rest.
    size_t uStart = 0;
    for (;;)
    {
        const size_t uEnd = sNotice.find('\n', uStart);
        pPanel->AddChatMsg(0, 0, kGMName, sNotice.substr(uStart, uEnd - uStart));
        if (uEnd == std::string::npos)
            break;
        uStart = uEnd + 1;
    }
}

// ---------------------------------------------------------------- announcements

void CtPetitionSystem::ReadNoticeLine(const std::string& sLine)
{
    std::string sText;
    int iInterval = 0;
    int iTimes = 0;
    if (!ParseNoticeLine(sLine, sText, iInterval, iTimes))
        return;
    // Records are matched by text, so a duplicate line in the file updates the record made by the
    // earlier line.
    for (NoticeRecord& kRecord : m_kNotices)
        if (kRecord.sText == sText)
        {
            // A changed count restarts the tally: times changed to 3 after 2 of 5 were issued
            // gives 3 more. An unchanged count keeps iIssued, so a reload does not repeat finished
            // records.
            if (kRecord.iTimes != iTimes)
            {
                kRecord.iTimes = iTimes;
                kRecord.iIssued = 0;
            }
            kRecord.iInterval = iInterval;
            kRecord.bStale = false;
            return;
        }
    NoticeRecord kNew;
    kNew.sText = sText;
    kNew.iTimes = iTimes;
    kNew.iInterval = iInterval;
    kNew.iSinceIssued = NEW_RECORD_SINCE;
    m_kNotices.push_back(kNew);
}

void CtPetitionSystem::LoadAnnouncements()
{
    TUtString sPath;
    // When the path cannot be resolved or the file cannot be opened, the method returns before
    // marking anything stale, so the current schedule stays.
    if (!TUtResolveUnderRoot(TUtString(m_sRoot.c_str()), std::string_view(kNoticeFile), sPath))
        return;
    std::ifstream kFile(sPath.GetBuffer(), std::ios::binary);
    if (!kFile)
        return;
    // Every record is marked stale, each line seen in the file clears its record's mark, and the
    // rest are dropped below; kept records keep their tallies.
    for (NoticeRecord& kRecord : m_kNotices)
        kRecord.bStale = true;
    std::string sLine;
    while (std::getline(kFile, sLine))
    {
        if (sLine.size() > MAX_NOTICE_LINE)
            continue;
        ReadNoticeLine(sLine);
    }
    std::vector<NoticeRecord> kKept;
    for (NoticeRecord& kRecord : m_kNotices)
        if (!kRecord.bStale)
            kKept.push_back(kRecord);
    m_kNotices.swap(kKept);
}

void CtPetitionSystem::Update(int, float)
{
    UpdateAnnouncements();
}

void CtPetitionSystem::UpdateAnnouncements()
{
    FeatureHost* pHost = GetFeatureHost();
    Player* pMain = pHost ? pHost->GetMainPlayer() : nullptr;
    // Players without a GM right of 1 or more neither reload nor issue, and their timers are not
    // reset here.
    if (pMain == nullptr || pMain->GetGMRight() < 1)
        return;
    if (m_kReloadTimer.IsTimeUp())
    {
        LoadAnnouncements();
        m_kReloadTimer.Reset(false);
    }
    if (!m_kPassTimer.IsTimeUp())
        return;
    // Elapsed seconds are rounded up, so a pass after 1.2 seconds adds 2 to each record.
    const int iElapsed = int(std::ceil(m_kPassTimer.Elapsed()));
    bool bIssued = false;
    for (NoticeRecord& kRecord : m_kNotices)
    {
        // Saturates: a record never issued keeps being due.
        kRecord.iSinceIssued =
            kRecord.iSinceIssued > INT_MAX - iElapsed ? INT_MAX : kRecord.iSinceIssued + iElapsed;
        // bIssued limits a pass to one announcement, the first due record in the list; later due
        // records still gather time and wait. With interval 30 and 1 added per pass, a record is
        // issued again on the 31st pass after its last issue.
        if (!bIssued && kRecord.iIssued < kRecord.iTimes && kRecord.iSinceIssued > kRecord.iInterval)
        {
            Issue(kRecord);
            kRecord.iSinceIssued = 0;
            ++kRecord.iIssued;
            bIssued = true;
        }
    }
    m_kPassTimer.Reset(false);
}

void CtPetitionSystem::Issue(const NoticeRecord& kRecord)
{
    // The text is run as the chat command "#sy <text>"; with no chat system nothing is issued.
    if (m_pChat)
        m_pChat->PreProcessCmd(kIssueCommand + kRecord.sText);
}
} // namespace gm
} // namespace Nx
