// The room's game-master system ("GMSystem", 112): it shows the answers to
// game-master commands as "GM" lines of the general channel, sends
// petitions and chat lines to a game master through the gamebase, and, for
// a player with a GM right, issues the install's announcements
// ("GongGao.txt") on their schedule as "#sy" commands through the chat.
//
// The announcement file is data: a line over 512 characters is skipped, a
// number that does not fit 32 bits reads as 0; a missing file leaves the
// schedule as it was. Received sizes are the server's: a line count the
// arrived bits cannot hold drops the answer before any line is made, and
// the answer's text is built and split as a growing string.
#pragma once

#include "base/RoomSystems.h"
#include "base/SubSystem.h"
#include "features/RoomPanels.h"

#include "Utility/TUtTimer.h"

#include <string>
#include <vector>

class TDsMsg;
class TDsStub;

namespace Nx
{
class ChatSystem;

namespace gm
{
// One announcement: issued up to iTimes times, one pass after more than
// iInterval seconds have gathered since the last.
struct NoticeRecord
{
    std::string sText;
    int iTimes = 0;
    int iIssued = 0;
    int iInterval = 0;
    int iSinceIssued = 0;
    bool bStale = false;
};

class CtPetitionSystem : public PetitionSystem, public RoomPanelsUser
{
public:
    enum
    {
        RELOAD_SECONDS = 60,
        PASS_SECONDS = 1,
        // Longer announcement lines are skipped.
        MAX_NOTICE_LINE = 512,
        // A new record is due at the first pass.
        NEW_RECORD_SINCE = 1000000,
    };

    // The chat system issues the announcements (null: none issued); the
    // announcement file is read from sRoot's "GongGao.txt" now and every
    // reload.
    CtPetitionSystem(ChatSystem* pChat, std::string sRoot);
    ~CtPetitionSystem() override;

    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override { return OnMessage(pMsg, pStub); }
    bool OnMessage(TDsMsg* pMsg, TDsStub* pStub);

    // Each stage update: the announcements.
    void Update(int iTicks, float fElapsed) override;
    void UpdateAnnouncements();
    void LoadAnnouncements();

    // Through the gamebase stub, guaranteed. False without a stage (logged)
    // or a stub; a message handed to the stub logs "send success!".
    bool SubmitMessage(TDsMsg& msg);
    bool SubmitPetition(int iKind, int iSubKind, const std::string& sFirst, const std::string& sSecond,
                        const std::string& sThird);
    // Nothing while a line is pending: the server's result ends the wait.
    bool ChatToGM(int iValue, int iPartnerID, const std::string& sText);

    const std::vector<NoticeRecord>& GetNotices() const { return m_kNotices; }
    bool IsChatPending() const { return m_bChatPending; }
    int GetChatPartnerID() const { return m_iChatPartnerID; }
    const MsgFunctionTable& GetMsgFunctions() const { return m_kMsgFunctions; }

protected:
    void RegisterMsgFunctions() override;
    void On_GetSendPetitionResult(TDsMsg* pMsg, TDsStub* pStub);
    void On_GetSendChatContentResult(TDsMsg* pMsg, TDsStub* pStub);
    void On_GetChatReplayFromGm(TDsMsg* pMsg, TDsStub* pStub);
    void On_GetPetitionResolved(TDsMsg* pMsg, TDsStub* pStub);
    void On_GetGMNotice(TDsMsg* pMsg, TDsStub* pStub);

private:
    void ReadNoticeLine(const std::string& sLine);
    void Issue(const NoticeRecord& kRecord);

    ChatSystem* m_pChat;
    std::string m_sRoot;
    TUtTimer m_kReloadTimer{float(RELOAD_SECONDS)};
    TUtTimer m_kPassTimer{float(PASS_SECONDS)};
    std::vector<NoticeRecord> m_kNotices;
    MsgFunctionTable m_kMsgFunctions;
    int m_iChatPartnerID = 0;
    bool m_bChatPending = false;
};

// Splits an announcement line: text, interval, times; false for a line
// that holds none. Exposed for the tests of the format.
bool ParseNoticeLine(const std::string& sLine, std::string& rsText, int& riInterval, int& riTimes);
} // namespace gm
} // namespace Nx
