// The game-master messages of system 112 beside the command request
// (ChatMsg.h): petitions and chat lines to a game master going up, their
// results, a game master's replies, resolved petitions and the answers to
// commands coming down. All travel as bare bit fields.
#pragma once

#include "base/FieldMsg.h"
#include "features/ChatMsg.h"

#include <cstdint>
#include <string>
#include <vector>

class TDsSystem;

namespace Nx
{
namespace gm
{
enum
{
    ID_OF_SGMMSG_GMCMD_ACK = 4,
    ID_OF_SGMMSG_CLIENT_NEW_PETI = 11,
    ID_OF_SGMMSG_CLIENT_NEW_PETI_RESULT = 12,
    ID_OF_SGMMSG_GB2CT_PETI_RESOLVED = 19,
    ID_OF_SGMMSG_GMTOOL_CHAT_TO_USR_RELAY = 30,
    ID_OF_SGMMSG_CLIENT_CHAT_TO_GM = 31,
    ID_OF_SGMMSG_CLIENT_CHAT_TO_GM_RESULT = 32,
};

#define NX_GM_MSG(ClassName)                                                                                 \
    TDS_MSG_CLASS(ClassName, ID_OF_##ClassName)                                                              \
public:                                                                                                      \
    int GetType() const override                                                                             \
    {                                                                                                        \
        return GM_SYSTEM_ID;                                                                                 \
    }

// One line of a command's answer.
struct GMNoticeLine
{
    // An 11-bit length, at most 7 bits to the byte, the NUL.
    static constexpr uint32_t MIN_BITS = 11 + 8;
    std::string sText;
    template <class Io> bool Fields(Io& io) { return io(sText); }
};

// Down: the answer to a command: i8, u32, the text, a 32-bit count of lines
// and the lines, a flag. A count the arrived bits cannot hold is refused
// before any line is made.
class SGMMSG_GMCMD_ACK : public FieldMsg<SGMMSG_GMCMD_ACK>
{
    NX_GM_MSG(SGMMSG_GMCMD_ACK)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cResult, 8) && io(m_uValue, 32) && io(m_strText) &&
               io.List(m_kLines, 32, GMNoticeLine::MIN_BITS) && io(m_bFlag);
    }

    int8_t m_cResult = -1;
    uint32_t m_uValue = 0xFFFFFFFFu;
    std::string m_strText;
    std::vector<GMNoticeLine> m_kLines;
    bool m_bFlag = false;
};

// Up: a new petition: kind, sub-kind, three texts.
class SGMMSG_CLIENT_NEW_PETI : public FieldMsg<SGMMSG_CLIENT_NEW_PETI>
{
    NX_GM_MSG(SGMMSG_CLIENT_NEW_PETI)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cKind, 8) && io(m_cSubKind, 8) && io(m_strFirst) && io(m_strSecond) && io(m_strThird);
    }

    int8_t m_cKind = -1;
    int8_t m_cSubKind = -1;
    std::string m_strFirst;
    std::string m_strSecond;
    std::string m_strThird;
};

// Down: i8 result.
class SGMMSG_CLIENT_NEW_PETI_RESULT : public FieldMsg<SGMMSG_CLIENT_NEW_PETI_RESULT>
{
    NX_GM_MSG(SGMMSG_CLIENT_NEW_PETI_RESULT)
    template <class Io> bool Fields(Io& io) { return io(m_cResult, 8); }

    int8_t m_cResult = -1;
};

// Down: the id of a petition a game master resolved.
class SGMMSG_GB2CT_PETI_RESOLVED : public FieldMsg<SGMMSG_GB2CT_PETI_RESOLVED>
{
    NX_GM_MSG(SGMMSG_GB2CT_PETI_RESOLVED)
    template <class Io> bool Fields(Io& io) { return io(m_uPetitionID, 32); }

    uint32_t m_uPetitionID = 0;
};

// Down: a game master's reply: text, u32, text, u32, u32.
class SGMMSG_GMTOOL_CHAT_TO_USR_RELAY : public FieldMsg<SGMMSG_GMTOOL_CHAT_TO_USR_RELAY>
{
    NX_GM_MSG(SGMMSG_GMTOOL_CHAT_TO_USR_RELAY)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_strFirst) && io(m_uFirst, 32) && io(m_strSecond) && io(m_uSecond, 32) && io(m_uThird, 32);
    }

    std::string m_strFirst;
    uint32_t m_uFirst = 0xFFFFFFFFu;
    std::string m_strSecond;
    uint32_t m_uSecond = 0xFFFFFFFFu;
    uint32_t m_uThird = 0xFFFFFFFFu;
};

// Up: a chat line to a game master: the text, a value, the partner's id.
class SGMMSG_CLIENT_CHAT_TO_GM : public FieldMsg<SGMMSG_CLIENT_CHAT_TO_GM>
{
    NX_GM_MSG(SGMMSG_CLIENT_CHAT_TO_GM)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_strText) && io(m_uValue, 32) && io(m_uPartnerID, 32);
    }

    std::string m_strText;
    uint32_t m_uValue = 0;
    uint32_t m_uPartnerID = 0;
};

// Down: i8 result.
class SGMMSG_CLIENT_CHAT_TO_GM_RESULT : public FieldMsg<SGMMSG_CLIENT_CHAT_TO_GM_RESULT>
{
    NX_GM_MSG(SGMMSG_CLIENT_CHAT_TO_GM_RESULT)
    template <class Io> bool Fields(Io& io) { return io(m_cResult, 8); }

    int8_t m_cResult = -1;
};

#undef NX_GM_MSG

// The five kinds the client receives, in the order the petition system
// registers them.
bool InsertGMFactoryEntries(TDsSystem& system);
// The three kinds a server receives: the command request, a petition and
// a chat line (the local test server's side).
bool InsertGMRequestEntries(TDsSystem& system);
} // namespace gm
} // namespace Nx
