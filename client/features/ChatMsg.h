// The chat messages of system 105 between the client and the community and
// region servers (private lines, channel lines, speaker lines, their results
// and the unread private list), and the game-master command request of
// system 112 that chat lines starting with "#" become.
//
// Every body is untyped bits in the order of its field list; an
// 8-bit field's 0xFF travels as all ones. A message that ends before its
// last field is refused whole, and the unread list's 16-bit count is checked
// against the bits left before any record is made.
#pragma once

#include "base/FieldMsg.h"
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
    }

// Receiver first, then sender.
class SChatMsgPrivate : public FieldMsg<SChatMsgPrivate>
{
    NX_CHAT_MSG(SChatMsgPrivate)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iRecvID, 32) && io(m_iSendID, 32) && io(m_strText);
    }
    int m_iRecvID = 0;
    int m_iSendID = 0;
    std::string m_strText;
};

// The result layout of private and channel lines.
class SChatMsgPrivateResult : public FieldMsg<SChatMsgPrivateResult>
{
    NX_CHAT_MSG(SChatMsgPrivateResult)
public:
    template <class Io> bool Fields(Io& io) { return io(m_cResult, 8); }
    uint8_t m_cResult = 0xFF;
};

// A delivered private line: sender first.
class SChatMsgPrivateAsk : public FieldMsg<SChatMsgPrivateAsk>
{
    NX_CHAT_MSG(SChatMsgPrivateAsk)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iSendID, 32) && io(m_iRecvID, 32) && io(m_strSendName) && io(m_strRecvName) &&
               io(m_strText);
    }
    int m_iSendID = 0;
    int m_iRecvID = 0;
    std::string m_strSendName;
    std::string m_strRecvName;
    std::string m_strText;
};

// A channel line (every channel but the desk) to the community server.
class SChatMsgGroup : public FieldMsg<SChatMsgGroup>
{
    NX_CHAT_MSG(SChatMsgGroup)
public:
    template <class Io> bool Fields(Io& io) { return io(m_iID, 32) && io(m_cChannel, 8) && io(m_strText); }
    // 0 for the player's own lines, a robot's player id for robot talk.
    int m_iID = 0;
    uint8_t m_cChannel = 0xFF;
    std::string m_strText;
};

class SChatMsgGroupResult : public FieldMsg<SChatMsgGroupResult>
{
    NX_CHAT_MSG(SChatMsgGroupResult)
public:
    template <class Io> bool Fields(Io& io) { return io(m_cResult, 8); }
    uint8_t m_cResult = 0xFF;
};

class SChatMsgGroupAsk : public FieldMsg<SChatMsgGroupAsk>
{
    NX_CHAT_MSG(SChatMsgGroupAsk)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cChannel, 8) && io(m_iID, 32) && io(m_strName) && io(m_strText);
    }
    uint8_t m_cChannel = 0xFF;
    int m_iID = 0;
    std::string m_strName;
    std::string m_strText;
};

// A desk line to the region server.
class SChatCmRgMsgGroup : public FieldMsg<SChatCmRgMsgGroup>
{
    NX_CHAT_MSG(SChatCmRgMsgGroup)
public:
    template <class Io> bool Fields(Io& io) { return io(m_cChannel, 8) && io(m_iID, 32) && io(m_strText); }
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
class SChatClRgMsgBroadcast : public FieldMsg<SChatClRgMsgBroadcast>
{
    NX_CHAT_MSG(SChatClRgMsgBroadcast)
public:
    template <class Io> bool Fields(Io& io) { return io(m_iPlayerID, 32) && io(m_strText); }
    int m_iPlayerID = 0;
    std::string m_strText;
};

class SChatRgClMsgBroadcastResult : public FieldMsg<SChatRgClMsgBroadcastResult>
{
    NX_CHAT_MSG(SChatRgClMsgBroadcastResult)
public:
    template <class Io> bool Fields(Io& io) { return io(m_cResult, 8); }
    uint8_t m_cResult = 0;
};

// Kind 0 a player's speaker line, any other a system broadcast.
class SChatCmClMsgBroadcastAsk : public FieldMsg<SChatCmClMsgBroadcastAsk>
{
    NX_CHAT_MSG(SChatCmClMsgBroadcastAsk)
public:
    template <class Io> bool Fields(Io& io) { return io(m_cKind, 8) && io(m_strName) && io(m_strText); }
    uint8_t m_cKind = 0;
    std::string m_strName;
    std::string m_strText;
};

class SChatMsgGetUnreadPrivate : public FieldMsg<SChatMsgGetUnreadPrivate>
{
    NX_CHAT_MSG(SChatMsgGetUnreadPrivate)
public:
    template <class Io> bool Fields(Io& io) { return io(m_iIdentityID, 32); }
    int m_iIdentityID = 0;
};

// One unread private line as the server lists it; the client keeps it by
// id and reads nothing else of it.
struct SChatMsgUnreadPrivateListItem : public FieldRecord<SChatMsgUnreadPrivateListItem>
{
    // The id, two empty texts and the last number.
    static constexpr uint32_t MIN_BITS = 32 + 2 * (11 + 8) + 32;
    int m_iID = 0;
    std::string m_strFirst;
    std::string m_strSecond;
    int m_iValue = 0;

    template <class Io> bool Fields(Io& io)
    {
        return io(m_iID, 32) && io(m_strFirst) && io(m_strSecond) && io(m_iValue, 32);
    }
};

// u8 result, u16 count, the records. The records are the message's own; a
// copy copies them.
class SChatMsgUnreadPrivateList : public FieldMsg<SChatMsgUnreadPrivateList>
{
    NX_CHAT_MSG(SChatMsgUnreadPrivateList)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cResult, 8) && io.List(m_kItems, 16, SChatMsgUnreadPrivateListItem::MIN_BITS);
    }
    SChatMsgUnreadPrivateList() = default;
    SChatMsgUnreadPrivateList(const SChatMsgUnreadPrivateList& other)
        : FieldMsg<SChatMsgUnreadPrivateList>(other)
    {
        *this = other;
    }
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
class SGMMSG_GMCMD_REQ : public FieldMsg<SGMMSG_GMCMD_REQ>
{
    TDS_MSG_CLASS(SGMMSG_GMCMD_REQ, ID_OF_SGMMSG_GMCMD_REQ)
public:
    int GetType() const override { return GM_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io) { return io(m_uIndex, 32) && io(m_strArgs) && io(m_bFlag); }

    uint32_t m_uIndex = 0xFFFFFFFFu;
    std::string m_strArgs;
    bool m_bFlag = false;
};
} // namespace gm
} // namespace Nx
