/*
 * Keeps message factory entries in a key-ordered map that owns them. Registration checks type and
 * id bounds and turns down taken keys. Construct builds a message either as a new object or by
 * refilling the entry's prototype, and gives null on a stream error. Merge and unmerge copy in, or
 * take out, another factory's keys, and the command-line lookup scans entries in key order.
 */
#include "Distributed/TDsSerializableFactory.h"

#include "Distributed/TDsMsg.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtStream.h"

#include <vector>

namespace
{
// Heading for both kinds of bound error reported by _CheckBound.
const char kRegisterTitle[] = "TDsSerializableFactory::_RegisterFactoryEntry() error ! ";
// Longest command word that ConstructFromCmdLine looks up.
const int kMaxCmdLine = 32;
} // namespace

TDsSerializableFactory::~TDsSerializableFactory()
{
    // Releases the entries the factory took over when they were registered.
    RemoveAllFactoryEntries();
}

void TDsSerializableFactory::SetRegistryRange(int iMinType, int iMaxType, int iMinID, int iMaxID)
{
    m_iMinRegistryType = iMinType;
    m_iMaxRegistryType = iMaxType;
    m_iMinRegistryID = iMinID;
    m_iMaxRegistryID = iMaxID;
}

void TDsSerializableFactory::_CheckBound(int iValue, int iMin, int iMax, const char* pcWhat,
                                         const char* pcBoundName) const
{
    // Equal bounds, including the default 0 and 0, turn the check off. With a range of 100 to 200,
    // a value of 250 is reported as greater than the maximum.
    if (iMin == iMax)
        return;
    if (iValue > iMax)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kRegisterTitle,
                  "The %s you registering(%d) is greater than Max%s(%d)", pcWhat, iValue, pcBoundName, iMax);
        TUtAssert("0");
    }
    if (iValue < iMin)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kRegisterTitle,
                  "The %s you registering(%d) is smaller than Min%s(%d)", pcWhat, iValue, pcBoundName, iMin);
        TUtAssert("0");
    }
}

bool TDsSerializableFactory::_RegisterFactoryEntry(TDsSerializableFactoryEntry* pFactoryEntry, bool bMerge)
{
    TUT_ASSERT(pFactoryEntry);
    _CheckBound(pFactoryEntry->GetType(), m_iMinRegistryType, m_iMaxRegistryType, "Type", "RegistryType");
    _CheckBound(pFactoryEntry->GetID(), m_iMinRegistryID, m_iMaxRegistryID, "ID", "RegistryID");
    const int iKey = pFactoryEntry->GetKey();
    if (m_mapEntries.Find(iKey) == nullptr)
    {
        m_mapEntries.Insert(iKey, pFactoryEntry);
        return true;
    }
    // With bMerge a duplicate just answers false; MergeFactory then deletes its unused clone.
    if (!bMerge)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "Assertion Info.",
                  "\"Insert FactoryEntry Fail\"");
        TUT_ASSERT(bMerge);
    }
    return false;
}

bool TDsSerializableFactory::ReplaceFactoryEntry(TDsSerializableFactoryEntry* pFactoryEntry)
{
    TUT_ASSERT(pFactoryEntry);
    // Removing first means the registration that follows, with bMerge false, never meets a taken
    // key.
    m_mapEntries.Remove(pFactoryEntry->GetKey());
    return _RegisterFactoryEntry(pFactoryEntry, false);
}

bool TDsSerializableFactory::RemoveFactoryEntry(int iKey)
{
    return m_mapEntries.Remove(iKey);
}

void TDsSerializableFactory::RemoveFactoryEntriesOfType(int iType)
{
    // Keys are gathered in one pass and removed in a second, so the storage being walked is not
    // changed under the loop.
    std::vector<int> keys;
    for (const auto& entry : m_mapEntries.GetStorage())
        if (entry.second->GetType() == iType)
            keys.push_back(entry.first);
    for (int iKey : keys)
        m_mapEntries.Remove(iKey);
}

void TDsSerializableFactory::RemoveAllFactoryEntries()
{
    m_mapEntries.RemoveAll();
}

void TDsSerializableFactory::MergeFactory(const TDsSerializableFactory& other, bool bMerge)
{
    TUT_ASSERT(&other != this);
    for (const auto& entry : other.m_mapEntries.GetStorage())
    {
        TDsSerializableFactoryEntry* pClone = entry.second->CloneEntry();
        // A false answer means the clone was not taken over, so it is deleted here.
        if (!_RegisterFactoryEntry(pClone, bMerge))
            delete pClone;
    }
}

void TDsSerializableFactory::UnmergeFactory(const TDsSerializableFactory& other)
{
    // A factory unmerging itself is simply emptied, so the loop below never removes keys from the
    // map it is walking.
    if (&other == this)
    {
        RemoveAllFactoryEntries();
        return;
    }
    for (const auto& entry : other.m_mapEntries.GetStorage())
        m_mapEntries.Remove(entry.first);
}

TDsMsg* TDsSerializableFactory::Construct(int iKey, TUtStream* pStream, bool bAllocObjWithNew)
{
    TDsSerializableFactoryEntry* pEntry = m_mapEntries.Find(iKey);
    if (pEntry == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TDsSerializableFactory::Construct() error !",
                  "factory entry: 0x%x not found", unsigned(iKey));
        return nullptr;
    }
    // On the prototype path the returned object stays the entry's and is not deleted when the
    // stream fails.
    TDsMsg* pMsg = bAllocObjWithNew ? pEntry->Create(pStream) : pEntry->ReadPrototype(pStream);
    if (pStream != nullptr && pStream->GetErrorState(true) != 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsSerializableFactory::Construct()",
                  "Constructs msg-%s#%d fail!(stream issue)", pMsg->GetClassName(), iKey);
        if (bAllocObjWithNew)
            delete pMsg;
        return nullptr;
    }
    return pMsg;
}

TDsMsg* TDsSerializableFactory::ConstructCopy(const TDsMsg& msg) const
{
    TDsSerializableFactoryEntry* pEntry = m_mapEntries.Find(msg.GetKey());
    return pEntry ? pEntry->CreateCopy(msg) : nullptr;
}

TDsMsg* TDsSerializableFactory::ConstructFromCmdLine(TUtStream& stream, bool bAllocObjWithNew)
{
    TUT_ASSERT(bAllocObjWithNew == false);
    TUtString sCmd;
    // A failed read or a word longer than 32 characters gives null before any entry is looked at.
    if (!stream.ReadString(sCmd, kMaxCmdLine) || sCmd.GetLength() > kMaxCmdLine)
        return nullptr;
    // The scan runs in ascending key order, so when two entries share a command text, the lower
    // key wins.
    for (const auto& entry : m_mapEntries.GetStorage())
    {
        if (!(sCmd == entry.second->GetCmdLine()))
            continue;
        TDsMsg* pMsg = entry.second->Create(&stream);
        // Create has read the rest of the stream; on a stream error the new message is deleted and
        // null is returned.
        if (stream.GetErrorState(true) != 0)
        {
            delete pMsg;
            return nullptr;
        }
        return pMsg;
    }
    return nullptr;
}

void TDsSerializableFactory::DumpEntries(std::deque<TUtString>& lines)
{
    // Lines are appended, and whatever the deque already held is kept.
    for (const auto& entry : m_mapEntries.GetStorage())
        lines.push_back(entry.second->GetPrototype()->DumpText());
}
