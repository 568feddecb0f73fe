#include "Scene/VSvScMsg.h"

#include "Distributed/TUtSerialFactEntry.h"
#include "Entities/VSvEnEntity.h"
#include "Sync/TScInteger.h"
#include "Sync/TScSyncObj.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <initializer_list>

// The elements a received list creates belong to the object that read it.
class VSvScReceivedObj : public TScSyncObj
{
public:
    VSvScReceivedObj() : TScSyncObj(nullptr) {}
    ~VSvScReceivedObj() override
    {
        for (int i = 0; i < GetSyncElementCount(); ++i)
            delete GetSyncElement(i);
    }
};

namespace
{
TUtStream& PlainFields(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return stream;
}

TUtMemoryStream& Memory(TUtStream& stream)
{
    TUtStream* pStream = &stream;
    TUT_ASSERT(pStream->StreamType() == TUtStream::STREAM_MEMORY);
    return static_cast<TUtMemoryStream&>(stream);
}

// Every write is made, in order, even after one has failed.
bool All(std::initializer_list<bool> kResults)
{
    for (bool bOk : kResults)
        if (!bOk)
            return false;
    return true;
}

bool WriteTypeID(TUtStream& stream, int32_t iType, int32_t iID)
{
    return All({stream.WriteInt(iType, 8), stream.WriteInt(iID, 24)});
}

bool ReadTypeID(TUtStream& stream, int32_t& iType, int32_t& iID)
{
    return stream.ReadInt(iType, 8) && stream.ReadInt(iID, 24);
}

// Copies the received values into the entity without creating elements.
bool CopyInto(VSvEnObjEntity* pEntity, TScSyncObj* pFrom)
{
    return pEntity && pFrom && pEntity->CopySyncElementList(pFrom, false);
}
} // namespace

VSvScMsgCreateObject::VSvScMsgCreateObject() = default;
VSvScMsgCreateObject::~VSvScMsgCreateObject() = default;

VSvScMsgCreateObject::VSvScMsgCreateObject(const VSvScMsgCreateObject& other) : VSvScMsgBase(other)
{
    *this = other;
}

VSvScMsgCreateObject& VSvScMsgCreateObject::operator=(const VSvScMsgCreateObject& other)
{
    // The received object stays with the message that read it.
    TDsMsg::operator=(other);
    m_iObjType = other.m_iObjType;
    m_iObjID = other.m_iObjID;
    m_pSourceObj = other.m_pSourceObj;
    m_iChangeCount = other.m_iChangeCount;
    return *this;
}

bool VSvScMsgCreateObject::SerializeTo(TUtStream& stream)
{
    TUtMemoryStream& memory = Memory(PlainFields(stream));
    bool bOk = true;
    if (m_pSourceObj)
        bOk = memory.WriteInt(m_pSourceObj->GetChangeCount(), 32) &&
              m_pSourceObj->SerializeSyncElementList(memory, true, true);
    return WriteTypeID(memory, m_iObjType, m_iObjID) && bOk;
}

bool VSvScMsgCreateObject::SerializeFrom(TUtStream& stream)
{
    TUtMemoryStream& memory = Memory(PlainFields(stream));
    m_pReceivedObj = std::make_unique<VSvScReceivedObj>();
    if (!memory.ReadInt(m_iChangeCount, 32) || !m_pReceivedObj->UnSerializeSyncElementList(memory))
        return false;
    m_pReceivedObj->SetChangeCount(uint16_t(m_iChangeCount & 0xFFFF));
    return ReadTypeID(memory, m_iObjType, m_iObjID);
}

void VSvScMsgCreateObject::Reset()
{
    m_pReceivedObj.reset();
}

void VSvScMsgCreateObject::Fill(VSvEnObjEntity* pEntity)
{
    TUT_ASSERT(pEntity);
    m_pSourceObj = pEntity;
    m_iObjID = pEntity->GetEntityID();
    m_iObjType = pEntity->GetEntityType();
}

bool VSvScMsgCreateObject::UnPackage(VSvEnObjEntity* pEntity)
{
    if (CopyInto(pEntity, m_pReceivedObj.get()))
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "MsgCreateObject::UnPackage", "Fail");
    return false;
}

TScSyncObj* VSvScMsgCreateObject::GetReceivedObj() const
{
    return m_pReceivedObj.get();
}

bool VSvScMsgCreateMap::SerializeTo(TUtStream& stream)
{
    return WriteTypeID(PlainFields(stream), m_iMapType, m_iMapID);
}

bool VSvScMsgCreateMap::SerializeFrom(TUtStream& stream)
{
    return ReadTypeID(PlainFields(stream), m_iMapType, m_iMapID);
}

bool VSvScMsgCreateResult::SerializeTo(TUtStream& stream)
{
    return All({WriteTypeID(PlainFields(stream), m_iObjType, m_iObjID), stream.WriteInt(m_iThird, 32),
                stream.WriteInt(m_iResult, 32)});
}

bool VSvScMsgCreateResult::SerializeFrom(TUtStream& stream)
{
    return ReadTypeID(PlainFields(stream), m_iObjType, m_iObjID) && stream.ReadInt(m_iThird, 32) &&
           stream.ReadInt(m_iResult, 32);
}

bool VSvScMsgTranslateEntity::SerializeTo(TUtStream& stream)
{
    return All({PlainFields(stream).WriteInt(m_iFirst, 32), WriteTypeID(stream, m_iObjType, m_iObjID),
                stream.WriteInt(m_iLast, 4)});
}

bool VSvScMsgTranslateEntity::SerializeFrom(TUtStream& stream)
{
    return PlainFields(stream).ReadInt(m_iFirst, 32) && ReadTypeID(stream, m_iObjType, m_iObjID) &&
           stream.ReadInt(m_iLast, 4);
}

bool VSvScMsgTranslateFail::SerializeTo(TUtStream& stream)
{
    bool bOk = true;
    for (int32_t iValue : m_aiValues)
        bOk &= PlainFields(stream).WriteInt(iValue, 32);
    return bOk;
}

bool VSvScMsgTranslateFail::SerializeFrom(TUtStream& stream)
{
    for (int32_t& iValue : m_aiValues)
        if (!PlainFields(stream).ReadInt(iValue, 32))
            return false;
    return true;
}

bool VSvScMsgConnectObjEntity::SerializeTo(TUtStream& stream)
{
    return All({WriteTypeID(PlainFields(stream), m_iObjType, m_iObjID), stream.WriteInt(m_iThird, 4)});
}

bool VSvScMsgConnectObjEntity::SerializeFrom(TUtStream& stream)
{
    return ReadTypeID(PlainFields(stream), m_iObjType, m_iObjID) && stream.ReadInt(m_iThird, 4);
}

bool VSvScMsgRemoveObject::SerializeTo(TUtStream& stream)
{
    return WriteTypeID(PlainFields(stream), m_iObjType, m_iObjID);
}

bool VSvScMsgRemoveObject::SerializeFrom(TUtStream& stream)
{
    return ReadTypeID(PlainFields(stream), m_iObjType, m_iObjID);
}

VSvScMsgRemoveObjectResult::VSvScMsgRemoveObjectResult()
    : m_pEmbeddedObj(std::make_unique<VSvScReceivedObj>())
{
}

VSvScMsgRemoveObjectResult::~VSvScMsgRemoveObjectResult() = default;

VSvScMsgRemoveObjectResult& VSvScMsgRemoveObjectResult::operator=(const VSvScMsgRemoveObjectResult&)
{
    // The embedded object has no copy.
    TUtAssert("0");
}

bool VSvScMsgRemoveObjectResult::SerializeTo(TUtStream& stream)
{
    TUtMemoryStream& memory = Memory(PlainFields(stream));
    if (!m_pSourceObj)
        m_iResult = RESULT_NO_OBJECT;
    if (!memory.WriteInt(m_iResult, 32))
        return false;
    return !m_pSourceObj || m_pSourceObj->SerializeSyncElementList(memory, true, true);
}

bool VSvScMsgRemoveObjectResult::SerializeFrom(TUtStream& stream)
{
    TUtMemoryStream& memory = Memory(PlainFields(stream));
    m_pEmbeddedObj = std::make_unique<VSvScReceivedObj>();
    if (!memory.ReadInt(m_iResult, 32))
        return false;
    if (m_iResult == RESULT_NO_OBJECT || m_iResult == RESULT_NOT_APPLIED)
        return true;
    return m_pEmbeddedObj->UnSerializeSyncElementList(memory);
}

void VSvScMsgRemoveObjectResult::Apply(VSvEnObjEntity* pEntity)
{
    if (!CopyInto(pEntity, m_pEmbeddedObj.get()))
        m_iResult = RESULT_NOT_APPLIED;
}

int VSvScMsgRemoveObjectResult::GetTypeValue() const
{
    auto* pType = dynamic_cast<TScInteger*>(m_pEmbeddedObj->FindSyncElement(1));
    return pType ? pType->GetValue() : 0;
}

TScSyncObj* VSvScMsgRemoveObjectResult::GetEmbeddedObj() const
{
    return m_pEmbeddedObj.get();
}

bool VSvScMsgSwitchGhost::SerializeTo(TUtStream& stream)
{
    return All({PlainFields(stream).WriteInt(m_iValue1, 32), stream.WriteInt(m_iValue2, 32),
                stream.WriteInt(m_iValue3, 32), stream.WriteInt(m_iValue4, 16)});
}

bool VSvScMsgSwitchGhost::SerializeFrom(TUtStream& stream)
{
    return PlainFields(stream).ReadInt(m_iValue1, 32) && stream.ReadInt(m_iValue2, 32) &&
           stream.ReadInt(m_iValue3, 32) && stream.ReadInt(m_iValue4, 16);
}

bool VSvScMsgQueryAuthor::SerializeTo(TUtStream& stream)
{
    return All({PlainFields(stream).WriteInt(m_iEntityType, 32), stream.WriteInt(m_iEntityID, 32)});
}

bool VSvScMsgQueryAuthor::SerializeFrom(TUtStream& stream)
{
    return PlainFields(stream).ReadInt(m_iEntityType, 32) && stream.ReadInt(m_iEntityID, 32);
}

bool VSvInsertSceneMsgEntries(bool (*pfnInsert)(TDsSerializableFactoryEntry* pEntry, void* pContext),
                              void* pContext)
{
    TDsSerializableFactoryEntry* const apEntries[] = {
        new TUtSerialFactEntryT<VSvScMsgCreateMap>(),
        new TUtSerialFactEntryT<VSvScMsgCreateObject>(),
        new TUtSerialFactEntryT<VSvScMsgCreateResult>(),
        new TUtSerialFactEntryT<VSvScMsgTranslateEntity>(),
        new TUtSerialFactEntryT<VSvScMsgConnectObjEntity>(),
        new TUtSerialFactEntryT<VSvScMsgRemoveObject>(),
        new TUtSerialFactEntryT<VSvScMsgRemoveObjectResult>(),
        new TUtSerialFactEntryT<VSvScMsgTranslateFail>(),
        new TUtSerialFactEntryT<VSvScMsgTranslateEntityByRegion>(),
        new TUtSerialFactEntryT<VSvScMsgSwitchGhost>(),
        new TUtSerialFactEntryT<VSvScMsgQueryAuthor>(),
        new TUtSerialFactEntryT<VSvScMsgAuthor>(),
        new TUtSerialFactEntryT<VSvScMsgLostConnection>(),
    };
    bool bOk = true;
    // Every entry is handed over (or dropped) so that none leaks after a refusal.
    for (TDsSerializableFactoryEntry* pEntry : apEntries)
    {
        if (bOk)
            bOk = pfnInsert(pEntry, pContext);
        else
            delete pEntry;
    }
    return bOk;
}

VSvSceneMsgFactory::VSvSceneMsgFactory()
{
    SetRegistryRange(VSV_ENTITY_SYSTEM_ID, VSV_ENTITY_SYSTEM_ID, ID_OF_VSvScMsgCreateObject,
                     ID_OF_VSvScMsgLostConnection);
    VSvInsertSceneMsgEntries(
        [](TDsSerializableFactoryEntry* pEntry, void* pThis)
        { return static_cast<VSvSceneMsgFactory*>(pThis)->RegisterFactoryEntry(pEntry); },
        this);
}
