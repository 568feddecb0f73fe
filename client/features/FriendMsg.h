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
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iDetail1, 32) && io(m_iDetail2, 32) && io(m_iDetail3, 32) && io(m_iDetail4, 32) &&
               io(m_cDetail5, 8) && io(m_bOnline) && io(m_iSex, 32) && io(m_iDetail8, 32) && io(m_bMark);
    }
};

// The layout of the add result, the delete result and the add
// confirmation.
class RelationResultMsg : public FieldMsg<RelationResultMsg>
{
public:
    int GetType() const override { return RELATION_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cResult, 8) && io(m_iID1, 32) && io(m_iID2, 32) && io(m_strName) && io(m_cRelation, 8);
    }

    int8_t m_cResult = -1;
    int m_iID1 = -1;
    int m_iID2 = -1;
    std::string m_strName;
    int8_t m_cRelation = -1;
};

class SFriendMsgAdd : public FieldMsg<SFriendMsgAdd>
{
    NX_RELATION_MSG(SFriendMsgAdd)
public:
    template <class Io> bool Fields(Io& io) { return io(m_iID, 32) && io(m_strName) && io(m_cRelation, 8); }

    int m_iID = 0; // the player id
    std::string m_strName;
    int8_t m_cRelation = -1;
};

// m_iID1 is the relation key (of a black-list entry when m_cRelation is 1).
class SFriendMsgAddResult : public RelationResultMsg
{
    TDS_MSG_CLASS(SFriendMsgAddResult, ID_OF_SFriendMsgAddResult)
};

class SFriendMsgDel : public FieldMsg<SFriendMsgDel>
{
    NX_RELATION_MSG(SFriendMsgDel)
public:
    template <class Io> bool Fields(Io& io) { return io(m_iID, 32) && io(m_strName); }

    int m_iID = 0;
    std::string m_strName;
};

// m_iID1 the relation key, m_iID2 the player id.
class SFriendMsgDelResult : public RelationResultMsg
{
    TDS_MSG_CLASS(SFriendMsgDelResult, ID_OF_SFriendMsgDelResult)
};

class SFriendMsgAsk : public FieldMsg<SFriendMsgAsk>
{
    NX_RELATION_MSG(SFriendMsgAsk)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iTargetID, 32) && io(m_iAskerID, 32) && io(m_strName) && io(m_iRequest, 32);
    }

    int m_iTargetID = -1;
    int m_iAskerID = -1;
    std::string m_strName;
    int m_iRequest = -1;
};

class SFriendMsgAskConfirm : public FieldMsg<SFriendMsgAskConfirm>
{
    NX_RELATION_MSG(SFriendMsgAskConfirm)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_bAccept) && io(m_iAskerUID, 32) && io(m_iRequest, 32);
    }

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

class EmptyRelationMsg : public FieldMsg<EmptyRelationMsg>
{
public:
    int GetType() const override { return RELATION_SYSTEM_ID; }
    template <class Io> bool Fields(Io&) { return true; }
};

class SFriendMsgGetFriendList : public EmptyRelationMsg
{
    TDS_MSG_CLASS(SFriendMsgGetFriendList, ID_OF_SFriendMsgGetFriendList)
};

class SFriendMsgGetBlackList : public EmptyRelationMsg
{
    TDS_MSG_CLASS(SFriendMsgGetBlackList, ID_OF_SFriendMsgGetBlackList)
};

struct SFriendMsgFriendListItem : public FieldRecord<SFriendMsgFriendListItem>
{
    // Two numbers and an empty name.
    static constexpr uint32_t MIN_BITS = 32 + 32 + 11 + 8;
    int m_iUID = -1;
    int m_iID = -1;
    std::string m_strName;
    template <class Io> bool Fields(Io& io) { return io(m_iUID, 32) && io(m_iID, 32) && io(m_strName); }
};

struct SFriendMsgFriendListDetailItem : public FriendDetail,
                                        public FieldRecord<SFriendMsgFriendListDetailItem>
{
    static constexpr uint32_t MIN_BITS = 32 + FriendDetail::BITS;
    SFriendMsgFriendListDetailItem() { SetUnset(); }
    int m_iUID = -1;
    template <class Io> bool Fields(Io& io) { return io(m_iUID, 32) && FriendDetail::Fields(io); }
};

struct SFriendMsgBlackListDetailItem : public FieldRecord<SFriendMsgBlackListDetailItem>
{
    static constexpr uint32_t MIN_BITS = 4 * 32 + 1;
    int m_iUID = -1;
    int m_iValue1 = -1;
    int m_iValue2 = -1;
    int m_iValue3 = -1;
    bool m_bFlag = false;
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iUID, 32) && io(m_iValue1, 32) && io(m_iValue2, 32) && io(m_iValue3, 32) && io(m_bFlag);
    }
};

// u8 result, u16 count, the items. The items are the message's own; a copy
// copies them.
template <class Item> class RelationListMsg : public FieldMsg<RelationListMsg<Item>>
{
public:
    RelationListMsg() = default;
    RelationListMsg(const RelationListMsg& other) : FieldMsg<RelationListMsg<Item>>(other) { *this = other; }
    RelationListMsg& operator=(const RelationListMsg& other);
    int GetType() const override { return RELATION_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cResult, 8) && io.List(m_kItems, 16, Item::MIN_BITS);
    }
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

class SFriendMsgFriendUpdate : public FieldMsg<SFriendMsgFriendUpdate>, public FriendDetail
{
    NX_RELATION_MSG(SFriendMsgFriendUpdate)
public:
    SFriendMsgFriendUpdate() { SetUnset(); }
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cKind, 8) && io(m_iUID, 32) && io(m_strName) && FriendDetail::Fields(io);
    }

    int8_t m_cKind = -1;
    int m_iUID = -1;
    std::string m_strName;
};

class SFriendMsgBlackUpdate : public FieldMsg<SFriendMsgBlackUpdate>
{
    NX_RELATION_MSG(SFriendMsgBlackUpdate)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cKind, 8) && io(m_iUID, 32) && io(m_strName) && io(m_iValue1, 32) && io(m_iValue2, 32) &&
               io(m_iValue3, 32) && io(m_bFlag);
    }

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
