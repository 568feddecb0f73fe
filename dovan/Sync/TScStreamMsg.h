// The five messages of the synchronisation system that carry a bit stream of
// their own (typed mode off, widths in bits):
//
//   3, 4   record count 6, then per record its length 18 (counting itself)
//          and its body: type-id 32, [3 only: full flag 1], content block
//   10     type-id 32, content block (forced)
//   104    map type-id 32, count 7, then per container id 32 and its block
//   105    map type-id 32, count 7, then per container id 32
//
// A sync stub fills 3 and 4 for one peer pass after pass; the map messages
// are built for one send. Within a pass the fills share one walk over the
// views: each goes on where the one before stopped, so a pass over n views
// costs O(n), not O(n^2 / 60). A fill that stops at a view that still has to
// go out starts the next fill with it. Readers skip a record they cannot place by its
// length and drop the rest of a message whose framing cannot be read.
#pragma once

#include "Distributed/TDsStreamMsg.h"
#include "Sync/TScMsg.h"
#include "Sync/TScSyncStub.h"

#include <cstdint>
#include <set>
#include <vector>

class TDsStub;
class TScConnectedSyncMap;
class TScConnectedSyncObj;
class TScSyncBase;
class TScSyncMap;
class TScSyncObj;
class TScSyncSystemIf;

// The per-peer object message (first full update or update-changed).
class TScMsgT : public TDsStreamMsgBase, public TScStreamingMsgIf
{
public:
    static constexpr int MAX_RECORDS = 60;
    static constexpr int COUNT_BITS = 6;
    // Room an object record leaves free behind the object's largest content.
    static constexpr uint32_t RESERVE_BITS = 16384;

    // Bits of a record length: enough for the buffer's bit size.
    int32_t MsgBufLen() const { return m_iLenBits; }

    TDsMsg* GetMsg() override { return this; }
    void BindViews(TScViewMap* pViews) override;
    void BindSendList(TScSendList* pList) override { m_pSendList = pList; }
    void UnbindViews() override;
    void ClearWrittenFlags(TScSyncStub* pSyncStub) override;
    void SetAllDone(bool bDone) override { m_bAllDone = bDone; }
    bool IsAllDone() const override { return m_bAllDone; }
    bool Serialize(TScSyncStub* pSyncStub) override;
    void ResetSendStream() override;
    void UndoSerializeTo(TScSyncStub* pSyncStub) override;

    // Reads every record of the receive stream from the sender.
    void UnSerialize(TDsStub* pStub, TScSyncSystemIf* pSyncSystem);

    virtual int GetStreamingMsgID() const = 0;

protected:
    // bGapChecks: the fill checks every view, written or not, for room in
    // the message (update-changed); a walk over a send list then looks at
    // the views between two listed ones once the room runs short.
    TScMsgT(int32_t iByteSize, bool bGapChecks);

    virtual bool _NeedSerializeTo(TScConnectedSyncObj* pView, TScSyncStub* pSyncStub) { return true; }
    virtual bool _ProcessBeforeSerializeTo(TScConnectedSyncObj* pView, TScSyncStub* pSyncStub,
                                           TScSyncObj* pSyncObj) = 0;
    bool _CheckBuffer(TUtMemoryStream& stream, TScSyncObj* pSyncObj) const;
    virtual bool _SerializeTo(TUtMemoryStream& stream, TScConnectedSyncObj* pView, TScSyncObj* pSyncObj,
                              TScSyncStub* pSyncStub) = 0;
    virtual bool _SerializeFrom(TUtMemoryStream& stream, TScSyncStub* pSyncStub,
                                TScSyncSystemIf* pSyncSystem) = 0;
    virtual void _UndoSerializeTo(TScConnectedSyncObj* pView, TScSyncSystemIf* pSyncSystem) = 0;
    // Where the record being read ends: its reader must not pass it.
    uint32_t RecordEnd() const { return m_uRecordEnd; }
    // The number of the pass under way (from 1; ClearWrittenFlags starts one).
    uint64_t Pass() const { return m_uPass; }
    // The peer stub of the fill under way, looked up once a fill (no send
    // happens within one).
    TDsStub* PeerStub() const { return m_pPeerStub; }

private:
    // The next view of the walk: the one the last fill stopped at, then the
    // cursor's (or the send list's).
    TScConnectedSyncBase* _NextView();
    // Over a send list: the next listed view, or a view of the map before it
    // when the room left might not hold that view's object (so that a fill
    // stops where a walk over every view would).
    TScConnectedSyncBase* _NextListedView();
    TScConnectedSyncBase* _NextGapView(const TScConnectedSyncBase* pListed);
    void _CloseCursor();

    TScViewMap* m_pViews = nullptr;
    TScSendList* m_pSendList = nullptr;
    // The pass's walk handle over m_pViews, -1 before its first fill.
    int m_iCursor = -1;
    // Over a send list: the next place on it, and whether a view was walked
    // yet (m_iResumeKey is then its key).
    size_t m_uListPos = 0;
    bool m_bWalked = false;
    // The view of the map the gap walk looks at next, and its key.
    TScConnectedSyncBase* m_pGapNext = nullptr;
    int32_t m_iGapNextKey = 0;
    bool m_bGapStarted = false;
    bool m_bGapChecks;
    // A view the last fill stopped at without writing it, and its key.
    TScConnectedSyncBase* m_pResume = nullptr;
    int32_t m_iResumeKey = 0;
    // What a record's write marks on its view, kept for the cut-back; reused.
    std::vector<uint16_t> m_Marks;
    uint32_t m_uRecordEnd = 0;
    uint64_t m_uPass = 0;
    TDsStub* m_pPeerStub = nullptr;
    int32_t m_iLenBits;
    bool m_bAllDone = false;
};

class TScMsgFirstTimeUpdateAll : public TScMsgT
{
    TDS_MSG_CLASS(TScMsgFirstTimeUpdateAll, ID_OF_TScMsgFirstTimeUpdateAll)
    static constexpr int32_t BYTE_SIZE = 30000;
    TScMsgFirstTimeUpdateAll() : TScMsgT(BYTE_SIZE, false) {}
    int GetStreamingMsgID() const override { return TScSyncStub::STREAM_FIRST_UPDATE; }

protected:
    bool _NeedSerializeTo(TScConnectedSyncObj* pView, TScSyncStub* pSyncStub) override;
    bool _ProcessBeforeSerializeTo(TScConnectedSyncObj* pView, TScSyncStub* pSyncStub,
                                   TScSyncObj* pSyncObj) override;
    bool _SerializeTo(TUtMemoryStream& stream, TScConnectedSyncObj* pView, TScSyncObj* pSyncObj,
                      TScSyncStub* pSyncStub) override;
    bool _SerializeFrom(TUtMemoryStream& stream, TScSyncStub* pSyncStub,
                        TScSyncSystemIf* pSyncSystem) override;
    void _UndoSerializeTo(TScConnectedSyncObj* pView, TScSyncSystemIf* pSyncSystem) override;
};

class TScMsgUpdateChanged : public TScMsgT
{
    TDS_MSG_CLASS(TScMsgUpdateChanged, ID_OF_TScMsgUpdateChanged)
    static constexpr int32_t BYTE_SIZE = 16384;
    TScMsgUpdateChanged() : TScMsgT(BYTE_SIZE, true) {}
    int GetStreamingMsgID() const override { return TScSyncStub::STREAM_UPDATE_CHANGED; }

protected:
    bool _ProcessBeforeSerializeTo(TScConnectedSyncObj* pView, TScSyncStub* pSyncStub,
                                   TScSyncObj* pSyncObj) override;
    bool _SerializeTo(TUtMemoryStream& stream, TScConnectedSyncObj* pView, TScSyncObj* pSyncObj,
                      TScSyncStub* pSyncStub) override;
    bool _SerializeFrom(TUtMemoryStream& stream, TScSyncStub* pSyncStub,
                        TScSyncSystemIf* pSyncSystem) override;
    void _UndoSerializeTo(TScConnectedSyncObj* pView, TScSyncSystemIf* pSyncSystem) override;
};

// The content of one object handed over in a role switch.
class TScMsgUpdateOneSyncObj : public TDsStreamMsgBase
{
    TDS_MSG_CLASS(TScMsgUpdateOneSyncObj, ID_OF_TScMsgUpdateOneSyncObj)
    static constexpr int32_t BYTE_SIZE = 16384;
    TScMsgUpdateOneSyncObj();

    bool Serialize(TScSyncObj* pSyncObj, TScConnectedSyncObj* pView);
    // The handler checks the object before its content is read.
    bool ReadTypeID(int32_t& iSyncTypeID);
    bool ReadContent(TScSyncObj* pSyncObj, TScConnectedSyncObj* pView);
};

// A map message for one peer view: the ids pending insertion or erasure.
class TScMapMsgT : public TDsStreamMsgBase
{
public:
    static constexpr int32_t BYTE_SIZE = 4096;
    static constexpr int MAX_CONTAINERS = 120;
    static constexpr int COUNT_BITS = 7;
    // A message is closed once it holds this many bits.
    static constexpr int32_t CLOSE_BITS = 16384;
    enum
    {
        WRITTEN = 0,
        WRITE_FAILED = 1,
        CONTAINER_GONE = 2,
    };

    int32_t MsgBufLen() const { return 16; }
    // Fills one message from the view's pending ids and sends it; the ids
    // written leave the set. False when nothing went out.
    bool Serialize(TDsStub* pStub, TScSyncSystemIf* pSyncSystem, TScConnectedSyncMap* pView);
    void UnSerialize(TDsStub* pStub, TScSyncSystemIf* pSyncSystem);

protected:
    TScMapMsgT();
    virtual std::set<int32_t>& _GetPendingContainerIDs(TScConnectedSyncMap* pView) = 0;
    virtual int _SerializeContainerTo(TUtMemoryStream& stream, int32_t iContainerID,
                                      TScSyncMap* pSyncMap) = 0;
    // False when the entry could not be read: the rest is dropped.
    virtual bool _SerializeFrom(TUtMemoryStream& stream, TScSyncMap* pSyncMap) = 0;
};

class TScMapMsgInsertContainers : public TScMapMsgT
{
    TDS_MSG_CLASS(TScMapMsgInsertContainers, ID_OF_TScMapMsgInsertContainers)

protected:
    std::set<int32_t>& _GetPendingContainerIDs(TScConnectedSyncMap* pView) override;
    int _SerializeContainerTo(TUtMemoryStream& stream, int32_t iContainerID, TScSyncMap* pSyncMap) override;
    bool _SerializeFrom(TUtMemoryStream& stream, TScSyncMap* pSyncMap) override;
};

class TScMapMsgEraseContainers : public TScMapMsgT
{
    TDS_MSG_CLASS(TScMapMsgEraseContainers, ID_OF_TScMapMsgEraseContainers)

protected:
    std::set<int32_t>& _GetPendingContainerIDs(TScConnectedSyncMap* pView) override;
    int _SerializeContainerTo(TUtMemoryStream& stream, int32_t iContainerID, TScSyncMap* pSyncMap) override;
    bool _SerializeFrom(TUtMemoryStream& stream, TScSyncMap* pSyncMap) override;
};
