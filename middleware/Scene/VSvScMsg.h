// The entity system's messages (system 104): a region server announces its
// scene map, creates, removes and translates entities and hands the
// authority over an entity from peer to peer. Every class switches the
// stream's typed mode off and writes plain bit fields; an object's type and
// id travel as u8 and u24, the split of a sync type-id.
#pragma once

#include "Messages/VSvFieldMsg.h"

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsSerializableFactory.h"

#include <cstdint>
#include <memory>

class TScSyncObj;
class VSvEnObjEntity;

enum
{
    VSV_ENTITY_SYSTEM_ID = 104,
};

enum
{
    ID_OF_VSvScMsgCreateObject = 1,
    ID_OF_VSvScMsgCreateMap = 2,
    ID_OF_VSvScMsgCreateResult = 3,
    ID_OF_VSvScMsgTranslateEntity = 4,
    ID_OF_VSvScMsgTranslateEntityByRegion = 5,
    ID_OF_VSvScMsgTranslateFail = 6,
    ID_OF_VSvScMsgConnectObjEntity = 7,
    ID_OF_VSvScMsgRemoveObject = 8,
    ID_OF_VSvScMsgRemoveObjectResult = 9,
    ID_OF_VSvScMsgSwitchGhost = 10,
    ID_OF_VSvScMsgQueryAuthor = 11,
    ID_OF_VSvScMsgAuthor = 12,
    ID_OF_VSvScMsgLostConnection = 13,
};

// A message of system 104.
class VSvScMsgBase : public TDsMsg
{
public:
    VSvScMsgBase() { SetBaseType(VSV_ENTITY_SYSTEM_ID); }
};

// A message of system 104 with its field list.
template <class Msg> using VSvScFieldMsg = VSvFieldMsg<Msg, VSvScMsgBase>;

// A sync object made from a received element list; it owns those elements.
class VSvScReceivedObj;

// u32 change count, the element list (definitions and values), u8 type, u24
// id. Only a message with a source object can be read back; a copy takes the
// header, type, id and source, never the received object.
class VSvScMsgCreateObject : public VSvScFieldMsg<VSvScMsgCreateObject>
{
    TDS_MSG_CLASS(VSvScMsgCreateObject, ID_OF_VSvScMsgCreateObject)
    VSvScMsgCreateObject();
    ~VSvScMsgCreateObject() override;
    VSvScMsgCreateObject(const VSvScMsgCreateObject& other);
    VSvScMsgCreateObject& operator=(const VSvScMsgCreateObject& other);
    // A memory stream only (asserted).
    template <class Io> bool Fields(Io& io)
    {
        return io.Part(Elements{*this}) && io(m_iObjType, 8) && io(m_iObjID, 24);
    }
    // Drops the received object.
    void Reset() override;

    // Source, id and type from the entity.
    void Fill(VSvEnObjEntity* pEntity);
    // The received values into the entity, whose element list must have the
    // same count; a failure is logged ("Fail") and answers false.
    bool UnPackage(VSvEnObjEntity* pEntity);
    TScSyncObj* GetReceivedObj() const;

    int32_t m_iObjType = 0;
    int32_t m_iObjID = 0;
    TScSyncObj* m_pSourceObj = nullptr;
    int32_t m_iChangeCount = 0;

private:
    // The change count and the element list: out of the source object when
    // there is one, into a new received object.
    struct Elements
    {
        VSvScMsgCreateObject& m_Msg;
        bool SerializeTo(TUtStream& stream);
        bool SerializeFrom(TUtStream& stream);
    };

    std::unique_ptr<VSvScReceivedObj> m_pReceivedObj;
};

// u8 map type, u24 map id.
class VSvScMsgCreateMap : public VSvScFieldMsg<VSvScMsgCreateMap>
{
    TDS_MSG_CLASS(VSvScMsgCreateMap, ID_OF_VSvScMsgCreateMap)
    template <class Io> bool Fields(Io& io) { return io(m_iMapType, 8) && io(m_iMapID, 24); }

    int32_t m_iMapType = 0;
    int32_t m_iMapID = 0;
};

// u8 type, u24 id, u32 third field, u32 result (0 success).
class VSvScMsgCreateResult : public VSvScFieldMsg<VSvScMsgCreateResult>
{
    TDS_MSG_CLASS(VSvScMsgCreateResult, ID_OF_VSvScMsgCreateResult)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iObjType, 8) && io(m_iObjID, 24) && io(m_iThird, 32) && io(m_iResult, 32);
    }

    int32_t m_iObjType = 0;
    int32_t m_iObjID = 0;
    int32_t m_iThird = 0;
    int32_t m_iResult = 0;
};

// u32 first field, u8 type, u24 id, u4 last field.
class VSvScMsgTranslateEntity : public VSvScFieldMsg<VSvScMsgTranslateEntity>
{
    TDS_MSG_CLASS(VSvScMsgTranslateEntity, ID_OF_VSvScMsgTranslateEntity)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iFirst, 32) && io(m_iObjType, 8) && io(m_iObjID, 24) && io(m_iLast, 4);
    }

    int32_t m_iFirst = 0;
    int32_t m_iObjType = 0;
    int32_t m_iObjID = 0;
    int32_t m_iLast = 0;
};

// The same body as VSvScMsgTranslateEntity under another key.
class VSvScMsgTranslateEntityByRegion : public VSvScMsgTranslateEntity
{
    TDS_MSG_CLASS(VSvScMsgTranslateEntityByRegion, ID_OF_VSvScMsgTranslateEntityByRegion)
};

// Six u32 fields.
class VSvScMsgTranslateFail : public VSvScFieldMsg<VSvScMsgTranslateFail>
{
    TDS_MSG_CLASS(VSvScMsgTranslateFail, ID_OF_VSvScMsgTranslateFail)
    template <class Io> bool Fields(Io& io)
    {
        for (int32_t& iValue : m_aiValues)
            if (!io(iValue, 32))
                return false;
        return true;
    }

    int32_t m_aiValues[6] = {};
};

// u8 type, u24 id, u4 third field.
class VSvScMsgConnectObjEntity : public VSvScFieldMsg<VSvScMsgConnectObjEntity>
{
    TDS_MSG_CLASS(VSvScMsgConnectObjEntity, ID_OF_VSvScMsgConnectObjEntity)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iObjType, 8) && io(m_iObjID, 24) && io(m_iThird, 4);
    }

    int32_t m_iObjType = 0;
    int32_t m_iObjID = 0;
    int32_t m_iThird = 0;
};

// u8 type, u24 id.
class VSvScMsgRemoveObject : public VSvScFieldMsg<VSvScMsgRemoveObject>
{
    TDS_MSG_CLASS(VSvScMsgRemoveObject, ID_OF_VSvScMsgRemoveObject)
    template <class Io> bool Fields(Io& io) { return io(m_iObjType, 8) && io(m_iObjID, 24); }

    int32_t m_iObjType = 0;
    int32_t m_iObjID = 0;
};

// u32 result; unless it is 1 or 2, the removed object's element list.
// Cannot be copied.
class VSvScMsgRemoveObjectResult : public VSvScFieldMsg<VSvScMsgRemoveObjectResult>
{
    TDS_MSG_CLASS(VSvScMsgRemoveObjectResult, ID_OF_VSvScMsgRemoveObjectResult)
    enum
    {
        RESULT_CONTENT = 0,
        RESULT_NO_OBJECT = 1,
        RESULT_NOT_APPLIED = 2,
    };
    VSvScMsgRemoveObjectResult();
    ~VSvScMsgRemoveObjectResult() override;
    VSvScMsgRemoveObjectResult(const VSvScMsgRemoveObjectResult&) = delete;
    // Fails the assertion "0".
    VSvScMsgRemoveObjectResult& operator=(const VSvScMsgRemoveObjectResult&);
    // The element list follows a result that was written.
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iResult, 32) && io.Ok() && io.Part(Elements{*this});
    }
    // A memory stream only (asserted). Without a source the result becomes 1.
    bool SerializeTo(TUtStream& stream) override;
    // Each read starts from an empty embedded object.
    bool SerializeFrom(TUtStream& stream) override;

    // The embedded values into the entity; no entity or a failed copy sets
    // the result to 2.
    void Apply(VSvEnObjEntity* pEntity);
    // The value of the embedded integer element of id 1, else 0.
    int GetTypeValue() const;
    TScSyncObj* GetEmbeddedObj() const;

    int32_t m_iResult = 0;
    TScSyncObj* m_pSourceObj = nullptr;

private:
    // The source object's element list going out; coming in, the embedded
    // object's unless the result says there is none.
    struct Elements
    {
        VSvScMsgRemoveObjectResult& m_Msg;
        bool SerializeTo(TUtStream& stream);
        bool SerializeFrom(TUtStream& stream);
    };

    std::unique_ptr<VSvScReceivedObj> m_pEmbeddedObj;
};

// u32, u32, u32, u16.
class VSvScMsgSwitchGhost : public VSvScFieldMsg<VSvScMsgSwitchGhost>
{
    TDS_MSG_CLASS(VSvScMsgSwitchGhost, ID_OF_VSvScMsgSwitchGhost)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iValue1, 32) && io(m_iValue2, 32) && io(m_iValue3, 32) && io(m_iValue4, 16);
    }

    int32_t m_iValue1 = 0;
    int32_t m_iValue2 = 0;
    int32_t m_iValue3 = 0;
    int32_t m_iValue4 = 0;
};

// u32 entity type, u32 entity id: asks a peer for the authority over an entity.
class VSvScMsgQueryAuthor : public VSvScFieldMsg<VSvScMsgQueryAuthor>
{
    TDS_MSG_CLASS(VSvScMsgQueryAuthor, ID_OF_VSvScMsgQueryAuthor)
    template <class Io> bool Fields(Io& io) { return io(m_iEntityType, 32) && io(m_iEntityID, 32); }

    int32_t m_iEntityType = 0;
    int32_t m_iEntityID = 0;
};

// The same fields: hands the authority over an entity to a peer.
class VSvScMsgAuthor : public VSvScMsgQueryAuthor
{
    TDS_MSG_CLASS(VSvScMsgAuthor, ID_OF_VSvScMsgAuthor)
};

// u32, u32, the layout of VSvScMsgAuthor.
class VSvScMsgLostConnection : public VSvScMsgQueryAuthor
{
    TDS_MSG_CLASS(VSvScMsgLostConnection, ID_OF_VSvScMsgLostConnection)
};

// Hands a new factory entry of each of the 13 messages to pfnInsert, in the
// order the entity system registers them; false as soon as one is refused.
bool VSvInsertSceneMsgEntries(bool (*pfnInsert)(TDsSerializableFactoryEntry* pEntry, void* pContext),
                              void* pContext);

// The 13 messages.
class VSvSceneMsgFactory : public TDsSerializableFactory
{
public:
    VSvSceneMsgFactory();
};
