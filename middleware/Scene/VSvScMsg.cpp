/*
 * Serializes the entity system's messages that carry sync element lists, and registers all
 * thirteen message types with a factory. An outgoing create-object or remove-object-result message
 * writes its source object's element list. An incoming one reads that list into a new
 * VSvScReceivedObj, which the message owns until Reset or the next read. UnPackage and Apply then
 * copy those values into an existing entity.
 */
#include "Scene/VSvScMsg.h"

#include "Distributed/TUtSerialFactEntry.h"
#include "Entities/VSvEnEntity.h"
#include "Sync/TScInteger.h"
#include "Sync/TScSyncObj.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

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
// All serializers here take memory streams only, and the assertion checks the stream type before
// the static_cast relies on it.
TUtMemoryStream& Memory(TUtStream& stream)
{
    TUtStream* pStream = &stream;
    TUT_ASSERT(pStream->StreamType() == TUtStream::STREAM_MEMORY);
    return static_cast<TUtMemoryStream&>(stream);
}

// Copies the received values into the entity without creating elements.
bool CopyInto(VSvEnObjEntity* pEntity, TScSyncObj* pFrom)
{
    // Null on either side answers false without attempting a copy; for example, UnPackage called
    // before any read has no received object.
    return pEntity && pFrom && pEntity->CopySyncElementList(pFrom, false);
}
} // namespace

VSvScMsgCreateObject::VSvScMsgCreateObject() = default;
VSvScMsgCreateObject::~VSvScMsgCreateObject() = default;

// The base copy runs first, then operator= assigns the TDsMsg part and the four plain fields
// again, so a new field must be added to operator= to be copied.
VSvScMsgCreateObject::VSvScMsgCreateObject(const VSvScMsgCreateObject& other)
    : VSvScFieldMsg<VSvScMsgCreateObject>(other)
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

bool VSvScMsgCreateObject::Elements::SerializeTo(TUtStream& stream)
{
    TUtMemoryStream& memory = Memory(stream);
    TScSyncObj* pSource = m_Msg.m_pSourceObj;
    // Without a source nothing is written and the call succeeds; otherwise the 32-bit change count
    // goes before the list, the order in which SerializeFrom reads them.
    return !pSource || (memory.WriteInt(pSource->GetChangeCount(), 32) &&
                        pSource->SerializeSyncElementList(memory, true, true));
}

bool VSvScMsgCreateObject::Elements::SerializeFrom(TUtStream& stream)
{
    TUtMemoryStream& memory = Memory(stream);
    // A fresh object replaces any earlier one, so a failed read leaves a partly filled object
    // rather than old data.
    m_Msg.m_pReceivedObj = std::make_unique<VSvScReceivedObj>();
    if (!memory.ReadInt(m_Msg.m_iChangeCount, 32) ||
        !m_Msg.m_pReceivedObj->UnSerializeSyncElementList(memory))
        return false;
    // m_iChangeCount keeps all 32 bits while the object keeps only the low 16; for example,
    // 0x12345 becomes 0x2345.
    m_Msg.m_pReceivedObj->SetChangeCount(uint16_t(m_Msg.m_iChangeCount & 0xFFFF));
    return true;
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
    Memory(stream);
    // Result 1 tells the reader that no list follows, which matches Elements, since it writes
    // nothing when there is no source.
    if (!m_pSourceObj)
        m_iResult = RESULT_NO_OBJECT;
    return VSvScFieldMsg<VSvScMsgRemoveObjectResult>::SerializeTo(stream);
}

bool VSvScMsgRemoveObjectResult::SerializeFrom(TUtStream& stream)
{
    Memory(stream);
    m_pEmbeddedObj = std::make_unique<VSvScReceivedObj>();
    return VSvScFieldMsg<VSvScMsgRemoveObjectResult>::SerializeFrom(stream);
}

bool VSvScMsgRemoveObjectResult::Elements::SerializeTo(TUtStream& stream)
{
    return !m_Msg.m_pSourceObj || m_Msg.m_pSourceObj->SerializeSyncElementList(Memory(stream), true, true);
}

bool VSvScMsgRemoveObjectResult::Elements::SerializeFrom(TUtStream& stream)
{
    // Fields has already read m_iResult by this point, so results 1 and 2 skip the list and leave
    // the embedded object empty.
    if (m_Msg.m_iResult == RESULT_NO_OBJECT || m_Msg.m_iResult == RESULT_NOT_APPLIED)
        return true;
    return m_Msg.m_pEmbeddedObj->UnSerializeSyncElementList(Memory(stream));
}

void VSvScMsgRemoveObjectResult::Apply(VSvEnObjEntity* pEntity)
{
    if (!CopyInto(pEntity, m_pEmbeddedObj.get()))
        m_iResult = RESULT_NOT_APPLIED;
}

int VSvScMsgRemoveObjectResult::GetTypeValue() const
{
    // If element 1 is missing, or is not a TScInteger, the cast yields null and the answer is 0.
    auto* pType = dynamic_cast<TScInteger*>(m_pEmbeddedObj->FindSyncElement(1));
    return pType ? pType->GetValue() : 0;
}

TScSyncObj* VSvScMsgRemoveObjectResult::GetEmbeddedObj() const
{
    return m_pEmbeddedObj.get();
}

bool VSvInsertSceneMsgEntries(bool (*pfnInsert)(TDsSerializableFactoryEntry* pEntry, void* pContext),
                              void* pContext)
{
    // The entries are not in id order; CreateMap, id 2, comes first.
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
        // After the first refusal, every later entry is deleted without being offered; the refused
        // entry itself is not deleted here.
        if (bOk)
            bOk = pfnInsert(pEntry, pContext);
        else
            delete pEntry;
    }
    return bOk;
}

VSvSceneMsgFactory::VSvSceneMsgFactory()
{
    // Passes system 104 as both bounds and ids 1 (CreateObject) to 13 (LostConnection), before any
    // entry is registered.
    SetRegistryRange(VSV_ENTITY_SYSTEM_ID, VSV_ENTITY_SYSTEM_ID, ID_OF_VSvScMsgCreateObject,
                     ID_OF_VSvScMsgLostConnection);
    // The lambda captures nothing, so it converts to the helper's function pointer, and the
    // context carries this back to RegisterFactoryEntry.
    VSvInsertSceneMsgEntries(
        [](TDsSerializableFactoryEntry* pEntry, void* pThis)
        { return static_cast<VSvSceneMsgFactory*>(pThis)->RegisterFactoryEntry(pEntry); },
        this);
}
