// The match messages (system 5) between the client and the region server:
// the room's game message (SMCMSG_GAME_COMMON, its payload a stream of its
// own written as plain bits), the match and desk messages, the entry and
// desk requests, the player actions, and the server's rule information,
// ranks and rank lists.
//
// SMCMSG_ENTER_REQUEST, SMCMSG_ENTER_RESULT, SMCMSG_ENTERGAME_REQUEST and
// SMCMSG_EXITGAME_REQUEST keep the transport's typed framing (a type tag
// and an end mark around each field); the others switch it off and travel
// as plain bits. Each class lists its fields once (Fields, base/FieldMsg.h),
// in wire order.
// A message that ends before its last field is refused whole; a rank
// list's count is checked against the bits left before any record is made.
#pragma once

#include "base/FieldMsg.h"

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStreamMsg.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Nx
{
enum
{
    MATCH_SYSTEM_ID = 5,
    ID_OF_SMCMSG_ENTER_REQUEST = 1,
    ID_OF_SMCMSG_ENTER_RESULT = 2,
    ID_OF_SMCMSG_GAME_COMMON = 3,
    ID_OF_SMCMSG_MATCH_COMMON = 4,
    ID_OF_SMCMSG_ENTERGAME_REQUEST = 9,
    ID_OF_SMCMSG_EXITGAME_REQUEST = 12,
    ID_OF_SMCMSG_MATCH_ACTION = 15,
    ID_OF_SMCMSG_MATCH_RULEINFO = 16,
    ID_OF_SMCMSG_MATCH_RANK = 17,
    ID_OF_SMCMSG_MATCH_RANKLIST = 18,
    ID_OF_SMCMSG_MATCH_RANKLIST_SIMPLE = 19,
};

// The match's application states (the rule information's m_iAppStatus).
enum
{
    APPSTATUS_DEFAULT = 0,
    APPSTATUS_REGISTER = 1,
    APPSTATUS_RUNNING = 2,
    APPSTATUS_COMPLETED = 3,
};

// The kinds of SMCMSG_MATCH_COMMON.
enum
{
    MATCH_KIND_MATCH = 1,
    MATCH_KIND_DESK = 2,
};

// The longest text a string field carries: a writer refuses a longer one
// instead of letting the stream cut it.
enum
{
    MATCH_MAX_TEXT = 1023,
};
template <class Io> bool MatchText(Io& io, std::string& sText)
{
    return (Io::READING || (sText.size() <= MATCH_MAX_TEXT && sText.find('\0') == std::string::npos)) &&
           io(sText);
}
// A match id below 1 names no match: a writer refuses it, and a received
// one is dropped with a warning (bReceived) instead of reaching a script.
bool MatchIDValid(int iMatchID, const char* pcClass, bool bReceived);
// The fields of a message naming a match: the id checked before a write and
// after a read.
template <class Io, class Walk>
bool MatchIDFields(Io&, const int32_t& iMatchID, const char* pcClass, Walk walk)
{
    if (!Io::READING && !MatchIDValid(iMatchID, pcClass, false))
        return false;
    return walk() && (!Io::READING || MatchIDValid(iMatchID, pcClass, true));
}

#define NX_MATCH_MSG(ClassName)                                                                              \
    TDS_MSG_CLASS(ClassName, ID_OF_##ClassName)                                                              \
    int GetType() const override                                                                             \
    {                                                                                                        \
        return MATCH_SYSTEM_ID;                                                                              \
    }

// A float field, 32 bits, as the stream writes one.
struct MatchFloat
{
    float& fValue;
    bool SerializeTo(TUtStream& stream) { return stream.WriteFloat(fValue, 32); }
    bool SerializeFrom(TUtStream& stream) { return stream.ReadFloat(fValue, 32); }
};

// One entry of a match's rank list. iRank travels twice (places 3 and 8);
// the second is the one kept.
struct RankInfo
{
    enum
    {
        // Eleven 32-bit fields, the float, the shortest text (its length and
        // the NUL) and the two flags.
        MIN_BITS = 11 * 32 + 32 + 11 + 8 + 2,
    };
    int32_t iID = 0;
    std::string sName;
    int32_t iAllTurn = 0;
    int32_t iWinTurn = 0;
    int32_t iScore = 0;
    float fRankScore = 0;
    int32_t iRank = 0;
    int32_t iGroupID = 0;
    int32_t iRegTime = 0;
    int32_t iUserAppStatus = 0;
    int32_t iLevel = 0;
    int32_t iReserved = 0; // carried, not handed to scripts
    bool bVIP = false;
    bool bReserved = false; // carried, not handed to scripts

    template <class Io> bool Fields(Io& io)
    {
        // iRank in places 3 and 8: a reader keeps the second.
        int32_t iFirstRank = iRank;
        MatchFloat kRankScore{fRankScore};
        return io(iID, 32) && MatchText(io, sName) && io(iFirstRank, 32) && io(iAllTurn, 32) &&
               io(iWinTurn, 32) && io(iScore, 32) && io.Part(kRankScore) && io(iRank, 32) &&
               io(iGroupID, 32) && io(iRegTime, 32) && io(iUserAppStatus, 32) && io(iLevel, 32) &&
               io(iReserved, 32) && io(bVIP) && io(bReserved);
    }
};

// The entry of a simple rank list: four fields of a record.
struct SimpleRankInfo
{
    enum
    {
        BITS = 32 + 16 + 32 + 8,
    };
    int32_t iID = 0;
    int32_t iRank = 0;
    int32_t iScore = 0;
    int32_t iUserAppStatus = 0;

    template <class Io> bool Fields(Io& io)
    {
        return io(iID, 32) && io(iRank, 16) && io(iScore, 32) && io(iUserAppStatus, 8);
    }
};

// Up: a match id to enter.
class SMCMSG_ENTER_REQUEST : public TypedFieldMsg<SMCMSG_ENTER_REQUEST>
{
    NX_MATCH_MSG(SMCMSG_ENTER_REQUEST)
    template <class Io> bool Fields(Io& io) { return io(m_iMatchID, 32); }

    int32_t m_iMatchID = 0;
};

// Down: the answer to an entry request (a middleware entry result code).
class SMCMSG_ENTER_RESULT : public TypedFieldMsg<SMCMSG_ENTER_RESULT>
{
    NX_MATCH_MSG(SMCMSG_ENTER_RESULT)
    template <class Io> bool Fields(Io& io) { return io(m_iResult, 32); }

    int32_t m_iResult = 0;
};

// Up: 0 in 8 bits, the kind in 8 bits, the text; down: the kind, the text.
class SMCMSG_GAME_COMMON : public FieldMsg<SMCMSG_GAME_COMMON, TDsStreamMsgT<8192>>
{
    NX_MATCH_MSG(SMCMSG_GAME_COMMON)
    template <class Io> bool Fields(Io& io) { return io.Payload(*this); }

    // The client's payload into the send stream; false when it did not fit.
    bool WriteUp(int iKind, const std::string& sText);
    // The client's payload from the receive stream (the test server's side).
    bool ReadUp(int& iZero, int& iKind, std::string& sText);
    // The server's payload into the send stream (the test server's side).
    bool WriteDown(int iKind, const std::string& sText);
    // The server's payload from the receive stream.
    bool ReadDown(int& iKind, std::string& sText);
};

// Both ways: a message to a match (kind 1, desk 0) or to one of its desks
// (kind 2). The match id is above 0: a writer refuses any other, and a
// received one is dropped with a warning.
class SMCMSG_MATCH_COMMON : public FieldMsg<SMCMSG_MATCH_COMMON>
{
    NX_MATCH_MSG(SMCMSG_MATCH_COMMON)
    template <class Io> bool Fields(Io& io)
    {
        return MatchIDFields(io, m_iMatchID, GetClassName(),
                             [&]
                             {
                                 return io(m_iKind, 8) && io(m_iCode, 16) && io(m_iMatchID, 32) &&
                                        io(m_iDeskID, 16) && io(m_iValue, 32) && MatchText(io, m_sText);
                             });
    }

    void SetMatchMessage(int iCode, const std::string& sText);
    void SetGameMessage(int iCode, const std::string& sText);

    int32_t m_iKind = MATCH_KIND_MATCH;
    int32_t m_iCode = 0;
    int32_t m_iMatchID = 0;
    int32_t m_iDeskID = 0;
    int32_t m_iValue = 0;
    std::string m_sText;
};

// Up: a seat at a desk of a match.
class SMCMSG_ENTERGAME_REQUEST : public TypedFieldMsg<SMCMSG_ENTERGAME_REQUEST>
{
    NX_MATCH_MSG(SMCMSG_ENTERGAME_REQUEST)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iMatchID, 32) && io(m_iDeskID, 16) && io(m_iSeatID, 16) && io(m_bFlag) &&
               io(m_iReserved, 32);
    }

    int32_t m_iMatchID = 0;
    int32_t m_iDeskID = 0;
    int32_t m_iSeatID = 0;
    bool m_bFlag = false;
    int32_t m_iReserved = 0; // the client sends 0
};

// Up: leaving the desk.
class SMCMSG_EXITGAME_REQUEST : public TypedFieldMsg<SMCMSG_EXITGAME_REQUEST>
{
    NX_MATCH_MSG(SMCMSG_EXITGAME_REQUEST)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iMatchID, 32) && io(m_iFlag, 16) && MatchText(io, m_sText);
    }

    int32_t m_iMatchID = 0;
    int32_t m_iFlag = 0;
    std::string m_sText; // the client leaves it empty
};

// Both ways: an action on a player (kick, props). The match id is above 0
// as for SMCMSG_MATCH_COMMON.
class SMCMSG_MATCH_ACTION : public FieldMsg<SMCMSG_MATCH_ACTION>
{
    NX_MATCH_MSG(SMCMSG_MATCH_ACTION)
    template <class Io> bool Fields(Io& io)
    {
        return MatchIDFields(io, m_iMatchID, GetClassName(),
                             [&]
                             {
                                 return io(m_iZero, 32) && io(m_iTargetID, 32) && io(m_iAction, 32) &&
                                        io(m_iValue, 32) && io(m_iMatchID, 32) && io(m_iDeskID, 16) &&
                                        io(m_iSeatID, 16);
                             });
    }

    int32_t m_iZero = 0;
    int32_t m_iTargetID = 0;
    int32_t m_iAction = 0;
    int32_t m_iValue = 0;
    int32_t m_iMatchID = 0;
    int32_t m_iDeskID = 0;
    int32_t m_iSeatID = 0;
};

// Down: the state of a match as the server sees it.
class SMCMSG_MATCH_RULEINFO : public FieldMsg<SMCMSG_MATCH_RULEINFO>
{
    NX_MATCH_MSG(SMCMSG_MATCH_RULEINFO)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iMatchID, 32) && io(m_bValid) && io(m_bCanRegister) && io(m_iAppStatus, 8) &&
               io(m_bPause) && io(m_iCurStage, 8) && io(m_iCurRound, 8) && io(m_iGroupID, 32) &&
               io(m_iValidPlayerCount, 32) && MatchText(io, mContent);
    }

    int32_t m_iMatchID = 0;
    bool m_bValid = false;
    bool m_bCanRegister = false;
    int32_t m_iAppStatus = APPSTATUS_DEFAULT;
    bool m_bPause = false;
    int32_t m_iCurStage = 0;
    int32_t m_iCurRound = 0;
    int32_t m_iGroupID = 0;
    int32_t m_iValidPlayerCount = 0;
    std::string mContent;
};

// Down: the user's own rank record. bValid is not on the wire: a writer
// refuses a record nobody marked valid; a record read whole is valid.
class SMCMSG_MATCH_RANK : public FieldMsg<SMCMSG_MATCH_RANK>
{
    NX_MATCH_MSG(SMCMSG_MATCH_RANK)
    template <class Io> bool Fields(Io& io)
    {
        if (!Io::READING)
            return bValid && io(m_kInfo);
        bValid = io(m_kInfo);
        return bValid;
    }

    RankInfo m_kInfo;
    bool bValid = false;
};

// Down: a 16-bit count, then the records.
class SMCMSG_MATCH_RANKLIST : public FieldMsg<SMCMSG_MATCH_RANKLIST>
{
    NX_MATCH_MSG(SMCMSG_MATCH_RANKLIST)
    template <class Io> bool Fields(Io& io)
    {
        return (Io::READING || m_kList.size() <= 0xFFFF) && io.List(m_kList, 16, RankInfo::MIN_BITS);
    }

    std::vector<RankInfo> m_kList;
};

class SMCMSG_MATCH_RANKLIST_SIMPLE : public FieldMsg<SMCMSG_MATCH_RANKLIST_SIMPLE>
{
    NX_MATCH_MSG(SMCMSG_MATCH_RANKLIST_SIMPLE)
    template <class Io> bool Fields(Io& io)
    {
        return (Io::READING || m_kList.size() <= 0xFFFF) && io.List(m_kList, 16, SimpleRankInfo::BITS);
    }

    std::vector<SimpleRankInfo> m_kList;
};
} // namespace Nx
