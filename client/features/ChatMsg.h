// The chat messages of system 105 between the client and the community and
// region servers (private lines, channel lines, speaker lines, their results
// and the unread private list), and the game-master command request of
// system 112 that chat lines starting with "#" become.
//
// Every body is untyped bits in the order the members are declared; an
// 8-bit field's 0xFF travels as all ones. A message that ends before its
// last field is refused whole, and the unread list's 16-bit count is checked
// against the bits left before any record is made.
#pragma once

#include "base/SubSystem.h"

#include "Distributed/TDsMsg.h"
#include "Utility/TUtContainer.h"

#include <cstdint>
#include <string>
#include <vector>

class TDsSystem;

namespace Nx
{
namespace chat
{
enum
{
    CHAT_SYSTEM_ID = 105,
    // Desk lines carry the speaker id plus this.
    DESK_SPEAKER_BASE = 0x1000000,
};

// The chat channels.
enum
{
    CHANNEL_GENERAL = 0,
    CHANNEL_SPEAKER = 1,
    CHANNEL_DESK = 2,
    CHANNEL_REGION = 5,
};

enum
{
    ID_OF_SChatMsgPrivate = 1,
    ID_OF_SChatMsgPrivateResult = 2,
    ID_OF_SChatMsgPrivateAsk = 3,
    ID_OF_SChatMsgGroup = 4,
    ID_OF_SChatMsgGroupResult = 5,
    ID_OF_SChatMsgGroupAsk = 6,
    ID_OF_SChatCmRgMsgGroup = 7,
    ID_OF_SChatClRgMsgBroadcast = 9,
    ID_OF_SChatRgClMsgBroadcastResult = 10,
    ID_OF_SChatCmClMsgBroadcastAsk = 12,
    ID_OF_SChatMsgGetUnreadPrivate = 15,
    ID_OF_SChatMsgUnreadPrivateList = 16,
};

#define NX_CHAT_MSG(ClassName)                                                                               \
    TDS_MSG_CLASS(ClassName, ID_OF_##ClassName)                                                              \
    int GetType() const override                                                                             \
    {                                                                                                        \
        return CHAT_SYSTEM_ID;                                                                               \
    }                                                                                                        \
    bool SerializeTo(TUtStream& stream) override;                                                            \
    bool SerializeFrom(TUtStream& stream) override;

// Receiver first, then sender.
class SChatMsgPrivate : public TDsMsg
{
    NX_CHAT_MSG(SChatMsgPrivate)
public:
    int m_iRecvID = 0;
    int m_iSendID = 0;
    std::string m_strText;
};

// The result layout of private and channel lines.
class SChatMsgPrivateResult : public TDsMsg
{
    NX_CHAT_MSG(SChatMsgPrivateResult)
public:
    uint8_t m_cResult = 0xFF;
};

// A delivered private line: sender first.
class SChatMsgPrivateAsk : public TDsMsg
{
    NX_CHAT_MSG(SChatMsgPrivateAsk)
public:
    int m_iSendID = 0;
    int m_iRecvID = 0;
    std::string m_strSendName;
    std::string m_strRecvName;
    std::string m_strText;
};

// A channel line (every channel but the desk) to the community server.
class SChatMsgGroup : public TDsMsg
{
    NX_CHAT_MSG(SChatMsgGroup)
public:
    // 0 for the player's own lines, a robot's player id for robot talk.
    int m_iID = 0;
    uint8_t m_cChannel = 0xFF;
    std::string m_strText;
};

class SChatMsgGroupResult : public TDsMsg
{
    NX_CHAT_MSG(SChatMsgGroupResult)
public:
    uint8_t m_cResult = 0xFF;
};

class SChatMsgGroupAsk : public TDsMsg
{
    NX_CHAT_MSG(SChatMsgGroupAsk)
public:
    uint8_t m_cChannel = 0xFF;
    int m_iID = 0;
    std::string m_strName;
    std::string m_strText;
};

// A desk line to the region server.
class SChatCmRgMsgGroup : public TDsMsg
{
    NX_CHAT_MSG(SChatCmRgMsgGroup)
public:
    SChatCmRgMsgGroup() = default;
    SChatCmRgMsgGroup(uint8_t cChannel, int iID, const std::string& sText)
        : m_cChannel(cChannel), m_iID(iID), m_strText(sText)
    {
    }

    uint8_t m_cChannel = 0xFF;
    int m_iID = 0;
    std::string m_strText;
};

// A speaker line to the region server.
class SChatClRgMsgBroadcast : public TDsMsg
{
    NX_CHAT_MSG(SChatClRgMsgBroadcast)
public:
    int m_iPlayerID = 0;
    std::string m_strText;
};

class SChatRgClMsgBroadcastResult : public TDsMsg
{
    NX_CHAT_MSG(SChatRgClMsgBroadcastResult)
public:
    uint8_t m_cResult = 0;
};

// Kind 0 a player's speaker line, any other a system broadcast.
class SChatCmClMsgBroadcastAsk : public TDsMsg
{
    NX_CHAT_MSG(SChatCmClMsgBroadcastAsk)
public:
    uint8_t m_cKind = 0;
    std::string m_strName;
    std::string m_strText;
};

class SChatMsgGetUnreadPrivate : public TDsMsg
{
    NX_CHAT_MSG(SChatMsgGetUnreadPrivate)
public:
    int m_iIdentityID = 0;
};

// One unread private line as the server lists it; the client keeps it by
// id and reads nothing else of it.
struct SChatMsgUnreadPrivateListItem
{
    // The id, two empty texts and the last number.
    static constexpr uint32_t MIN_BITS = 32 + 2 * (11 + 8) + 32;
    int m_iID = 0;
    std::string m_strFirst;
    std::string m_strSecond;
    int m_iValue = 0;

    bool Write(TUtStream& stream) const;
    bool Read(TUtStream& stream);
};

// u8 result, u16 count, the records. The records are the message's own; a
// copy copies them.
class SChatMsgUnreadPrivateList : public TDsMsg
{
    NX_CHAT_MSG(SChatMsgUnreadPrivateList)
public:
    SChatMsgUnreadPrivateList() = default;
    SChatMsgUnreadPrivateList(const SChatMsgUnreadPrivateList& other) : TDsMsg(other) { *this = other; }
    SChatMsgUnreadPrivateList& operator=(const SChatMsgUnreadPrivateList& other);
    // The records in order (the list's own cursor walks them).
    std::vector<SChatMsgUnreadPrivateListItem*> Items();

    uint8_t m_cResult = 0xFF;
    TUtSTLPtrList<SChatMsgUnreadPrivateListItem> m_kItems;
};

// The seven kinds the client receives, in the order the chat system
// registers them.
bool InsertChatFactoryEntries(TDsSystem& system);
// The five kinds a server receives (the local test server's side).
bool InsertChatRequestEntries(TDsSystem& system);
} // namespace chat

namespace gm
{
enum
{
    GM_SYSTEM_ID = 112,
    ID_OF_SGMMSG_GMCMD_REQ = 1,
};

// A game-master command: the 1-based index of its word in the command
// table, the text after the first blank, and a flag the client always sets.
class SGMMSG_GMCMD_REQ : public TDsMsg
{
    TDS_MSG_CLASS(SGMMSG_GMCMD_REQ, ID_OF_SGMMSG_GMCMD_REQ)
public:
    int GetType() const override { return GM_SYSTEM_ID; }
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    uint32_t m_uIndex = 0xFFFFFFFFu;
    std::string m_strArgs;
    bool m_bFlag = false;
};
} // namespace gm
} // namespace Nx
