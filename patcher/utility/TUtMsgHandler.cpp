/*
 * Routes a serialized message to a member-function handler chosen by the message's type id, then
 * falls back along a chain of handlers and finally to a default handler. It also keeps a registry
 * of creators that rebuild typed objects from a stream. HandleMsg scans the table returned by the
 * virtual GetMsgMap, so a derived handler supplies its own table, while the base table holds only
 * the end marker. TUtSerializableFactory owns each registered creator. ConstructMessage reads a
 * type id from the stream and hands the rest of the stream to the matching creator, while
 * ConstructByName matches on the creator's name instead.
 */
#include "Utility/TUtMsgHandler.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

namespace
{
// A lone entry with id 0 ends the table, so the base map matches no message.
const TUtMsgMapEntry kEmptyMap[] = {{0, nullptr}};

constexpr int kMaxTypeName = 32;
} // namespace

const TUtMsgMapEntry* TUtMsgHandler::GetMsgMap() const
{
    return kEmptyMap;
}

int TUtMsgHandler::HandleMsg(TUtSerializable* pMsg, intptr_t iParam)
{
    const TUtMsgMapEntry* pMsgMap = GetMsgMap();
    TUT_ASSERT(pMsgMap != NULL);
    TUT_ASSERT(pMsg != NULL);
    const uint32_t uID = static_cast<uint32_t>(pMsg->GetTypeID());
    // Id 0 is the end marker, so a message whose type id is 0 never matches any entry.
    for (const TUtMsgMapEntry* p = pMsgMap; p->uMsgID != 0; ++p)
    {
        if (p->uMsgID != uID)
            continue;
        if (!p->pfnHandler)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                      "##theClass::_M__HandleMsg(), Handler function is null for msg id %u", uID);
            TUtAssert("0");
        }
        (this->*(p->pfnHandler))(pMsg, iParam);
        return 1;
    }
    // A message that no entry claims goes to the next handler in the chain; DefaultHandler decides
    // only when that handler returns 0.
    if (m_pNext && m_pNext->HandleMsg(pMsg, iParam))
        return 1;
    return DefaultHandler(pMsg, iParam);
}

// ---------------------------------------------------------------------------

void TUtSerializableFactory::Register(TUtSerialCreator* pFactory, bool bAllowDuplicate)
{
    // Ownership passes to the factory on entry, so the caller must not delete pFactory afterwards.
    std::unique_ptr<TUtSerialCreator> pOwned(pFactory);
    if (!pOwned)
        return;
    if (!bAllowDuplicate)
        TUT_ASSERT(m_Registry.find(pFactory->GetTypeID()) == m_Registry.end());
    m_Registry.emplace(pOwned->GetTypeID(), std::move(pOwned));
}

void TUtSerializableFactory::Replace(TUtSerialCreator* pCreator)
{
    std::unique_ptr<TUtSerialCreator> pOwned(pCreator);
    auto it = m_Registry.find(pOwned->GetTypeID());
    TUT_ASSERT(it != m_Registry.end());
    // Assigning the owned pointer destroys the creator it held before.
    it->second = std::move(pOwned);
}

void TUtSerializableFactory::RemoveTypesOf(const TUtSerializableFactory& kOther)
{
    // Every type registered in kOther must also be present here, as the assertion in the loop
    // requires.
    for (const auto& kEntry : kOther.m_Registry)
    {
        auto itS = m_Registry.find(kEntry.first);
        TUT_ASSERT(itS != m_Registry.end());
        m_Registry.erase(itS);
    }
}

void TUtSerializableFactory::Merge(const TUtSerializableFactory& kOther, bool bAllowDuplicate)
{
    // Each creator is cloned, so both factories keep their own copies and kOther is left
    // unchanged.
    for (const auto& kEntry : kOther.m_Registry)
        Register(kEntry.second->Clone(), bAllowDuplicate);
}

TUtSerializable* TUtSerializableFactory::ConstructMessage(TUtStream* pStream, bool bFirst)
{
    if (!pStream)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "Fatal, TUtSerializableFactory::ConstructMessage(), pStream is null");
        return nullptr;
    }
    int iTypeID = 0;
    // The stream begins with the type id, and a failed read yields no object.
    if (!pStream->ReadInt(iTypeID, 16))
        return nullptr;
    auto it = m_Registry.find(iTypeID);
    if (it == m_Registry.end())
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "Fatal, TUtSerializableFactory::ConstructMessage(), factory %dnot found", iTypeID);
        return nullptr;
    }
    TUtSerialCreator* pMsgFactory = it->second.get();
    TUT_ASSERT(pMsgFactory != NULL);
    // bFirst selects Construct; otherwise the creator builds the object from its sample through
    // ConstructFromSample.
    return bFirst ? pMsgFactory->Construct(*pStream) : pMsgFactory->ConstructFromSample(*pStream);
}

TUtSerializable* TUtSerializableFactory::ConstructByName(TUtStream* pStream, bool bAllocObjWithNew)
{
    TUT_ASSERT(bAllocObjWithNew == false);
    if (!pStream)
        return nullptr;
    TUtString sName;
    // Names longer than kMaxTypeName (32) characters are rejected before the linear search by
    // name.
    if (!pStream->ReadString(sName, kMaxTypeName) || sName.GetLength() > kMaxTypeName)
        return nullptr;
    for (const auto& kEntry : m_Registry)
    {
        if (sName == kEntry.second->GetName())
            return kEntry.second->Construct(*pStream);
    }
    return nullptr;
}

TUtString TUtSerializableFactory::DescribeObject(const TUtSerializable& kObject)
{
    // Example: an object named Foo with type id 7, text t and command line c gives "{ Obj:
    // Foo(#7),[ t ], cmdline: c}\n".
    TUtString s("{ Obj: ");
    s += kObject.GetName();
    s += "(#";
    s += TUtString(kObject.GetTypeID());
    s += "),[ ";
    s += kObject.GetText();
    s += " ], cmdline: ";
    s += kObject.GetCmdLine();
    s += "}\n";
    return s;
}

void TUtSerializableFactory::ListTypes(std::vector<TUtString>& kList) const
{
    // Adds one description per registered creator, built from its sample object, and appends it to
    // kList without clearing the list first.
    for (const auto& kEntry : m_Registry)
        kList.push_back(DescribeObject(kEntry.second->GetSample()));
}
