// The relation messages of system 106 between the client and the community
// server: adds and deletes of friends and black-list entries, the lists,
// another player's friend request and its answer, and the server's change
// notices.
//
// Every body is untyped bits in the order the members are declared; an
// 8-bit field's -1 travels as 0xFF. A message that ends before its last
// field is refused whole, and a list's 16-bit count is checked against the
// bits left before any item is made.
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
namespace relation
{
enum
{
    RELATION_SYSTEM_ID = 106,
    // A player's key in the relation service: its player id plus this.
    RELATION_KEY_BASE = 1 << 24,
    RELATION_FRIEND = 0,
    RELATION_BLACK = 1,
};

enum
{
    ID_OF_SFriendMsgAdd = 1,
    ID_OF_SFriendMsgAddResult = 2,
    ID_OF_SFriendMsgDel = 3,
    ID_OF_SFriendMsgDelResult = 4,
    ID_OF_SFriendMsgAsk = 5,
    ID_OF_SFriendMsgAskConfirm = 6,
    ID_OF_SFriendMsgAddConfirm = 7,
    ID_OF_SFriendMsgGetFriendList = 8,
    ID_OF_SFriendMsgFriendList = 9,
    ID_OF_SFriendMsgFriendListDetail = 10,
    ID_OF_SFriendMsgGetBlackList = 11,
    ID_OF_SFriendMsgBlackListDetail = 13,
    ID_OF_SFriendMsgFriendUpdate = 14,
    ID_OF_SFriendMsgBlackUpdate = 15,
};

#define NX_RELATION_MSG(ClassName)                                                                           \
    TDS_MSG_CLASS(ClassName, ID_OF_##ClassName)                                                              \
    int GetType() const override                                                                             \
    {                                                                                                        \
        return RELATION_SYSTEM_ID;                                                                           \
    }

// The nine detail values of a friend, as the detail list, the friend
// update and the client's friend record hold them.
struct FriendDetail
{
    enum
    {
        BITS = 4 * 32 + 8 + 1 + 2 * 32 + 1,
    };
    int m_iDetail1 = 0;
    int m_iDetail2 = 0;
    int m_iDetail3 = 0;
    // Shown beside an online friend's name.
    int m_iDetail4 = 0;
    int8_t m_cDetail5 = 0;
    bool m_bOnline = false;
    // 1 male, anything else female.
    int m_iSex = 0;
    int m_iDetail8 = 0;
    bool m_bMark = false;

    // The defaults of a detail that came from no message: 2 to 5 unset.
    void SetUnset();
    void CopyDetail(const FriendDetail& other) { *this = other; }
    bool WriteDetail(TUtStream& stream) const;
    bool ReadDetail(TUtStream& stream);
};

// The layout of the add result, the delete result and the add
// confirmation.
class RelationResultMsg : public TDsMsg
{
public:
    int GetType() const override { return RELATION_SYSTEM_ID; }
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    int8_t m_cResult = -1;
    int m_iID1 = -1;
    int m_iID2 = -1;
    std::string m_strName;
    int8_t m_cRelation = -1;
};

class SFriendMsgAdd : public TDsMsg
{
    NX_RELATION_MSG(SFriendMsgAdd)
public:
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    int m_iID = 0; // the player id
    std::string m_strName;
    int8_t m_cRelation = -1;
};

// m_iID1 is the relation key (of a black-list entry when m_cRelation is 1).
class SFriendMsgAddResult : public RelationResultMsg
{
    TDS_MSG_CLASS(SFriendMsgAddResult, ID_OF_SFriendMsgAddResult)
};

class SFriendMsgDel : public TDsMsg
{
    NX_RELATION_MSG(SFriendMsgDel)
public:
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    int m_iID = 0;
    std::string m_strName;
};

// m_iID1 the relation key, m_iID2 the player id.
class SFriendMsgDelResult : public RelationResultMsg
{
    TDS_MSG_CLASS(SFriendMsgDelResult, ID_OF_SFriendMsgDelResult)
};

class SFriendMsgAsk : public TDsMsg
{
    NX_RELATION_MSG(SFriendMsgAsk)
public:
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    int m_iTargetID = -1;
    int m_iAskerID = -1;
    std::string m_strName;
    int m_iRequest = -1;
};

class SFriendMsgAskConfirm : public TDsMsg
{
    NX_RELATION_MSG(SFriendMsgAskConfirm)
public:
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    bool m_bAccept = false;
    int m_iAskerUID = 0;
    int m_iRequest = 0;
};

// m_iID1 the player id, m_iID2 the relation key.
class SFriendMsgAddConfirm : public RelationResultMsg
{
    TDS_MSG_CLASS(SFriendMsgAddConfirm, ID_OF_SFriendMsgAddConfirm)
public:
    SFriendMsgAddConfirm()
    {
        m_cResult = 0;
        m_cRelation = 0;
    }
};

class EmptyRelationMsg : public TDsMsg
{
public:
    int GetType() const override { return RELATION_SYSTEM_ID; }
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;
};

class SFriendMsgGetFriendList : public EmptyRelationMsg
{
    TDS_MSG_CLASS(SFriendMsgGetFriendList, ID_OF_SFriendMsgGetFriendList)
};

class SFriendMsgGetBlackList : public EmptyRelationMsg
{
    TDS_MSG_CLASS(SFriendMsgGetBlackList, ID_OF_SFriendMsgGetBlackList)
};

struct SFriendMsgFriendListItem
{
    // Two numbers and an empty name.
    static constexpr uint32_t MIN_BITS = 32 + 32 + 11 + 8;
    int m_iUID = -1;
    int m_iID = -1;
    std::string m_strName;
    bool Write(TUtStream& stream) const;
    bool Read(TUtStream& stream);
};

struct SFriendMsgFriendListDetailItem : public FriendDetail
{
    static constexpr uint32_t MIN_BITS = 32 + FriendDetail::BITS;
    SFriendMsgFriendListDetailItem() { SetUnset(); }
    int m_iUID = -1;
    bool Write(TUtStream& stream) const;
    bool Read(TUtStream& stream);
};

struct SFriendMsgBlackListDetailItem
{
    static constexpr uint32_t MIN_BITS = 4 * 32 + 1;
    int m_iUID = -1;
    int m_iValue1 = -1;
    int m_iValue2 = -1;
    int m_iValue3 = -1;
    bool m_bFlag = false;
    bool Write(TUtStream& stream) const;
    bool Read(TUtStream& stream);
};

// u8 result, u16 count, the items. The items are the message's own; a copy
// copies them.
template <class Item> class RelationListMsg : public TDsMsg
{
public:
    RelationListMsg() = default;
    RelationListMsg(const RelationListMsg& other) : TDsMsg(other) { *this = other; }
    RelationListMsg& operator=(const RelationListMsg& other);
    int GetType() const override { return RELATION_SYSTEM_ID; }
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;
    // The items in order (the list's own cursor walks them).
    std::vector<Item*> Items();

    int8_t m_cResult = -1;
    TUtSTLPtrList<Item> m_kItems;
};

class SFriendMsgFriendList : public RelationListMsg<SFriendMsgFriendListItem>
{
    TDS_MSG_CLASS(SFriendMsgFriendList, ID_OF_SFriendMsgFriendList)
};

class SFriendMsgFriendListDetail : public RelationListMsg<SFriendMsgFriendListDetailItem>
{
    TDS_MSG_CLASS(SFriendMsgFriendListDetail, ID_OF_SFriendMsgFriendListDetail)
};

class SFriendMsgBlackListDetail : public RelationListMsg<SFriendMsgBlackListDetailItem>
{
    TDS_MSG_CLASS(SFriendMsgBlackListDetail, ID_OF_SFriendMsgBlackListDetail)
};

class SFriendMsgFriendUpdate : public TDsMsg, public FriendDetail
{
    NX_RELATION_MSG(SFriendMsgFriendUpdate)
public:
    SFriendMsgFriendUpdate() { SetUnset(); }
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    int8_t m_cKind = -1;
    int m_iUID = -1;
    std::string m_strName;
};

class SFriendMsgBlackUpdate : public TDsMsg
{
    NX_RELATION_MSG(SFriendMsgBlackUpdate)
public:
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    int8_t m_cKind = -1;
    int m_iUID = -1;
    std::string m_strName;
    int m_iValue1 = -1;
    int m_iValue2 = -1;
    int m_iValue3 = -1;
    bool m_bFlag = false;
};

// The factory entries of the nine messages the client receives, in the
// friend system's order.
bool InsertFriendFactoryEntries(TDsSystem& system);
// The entries of the five requests, for the server's side.
bool InsertFriendRequestEntries(TDsSystem& system);
} // namespace relation
} // namespace Nx
