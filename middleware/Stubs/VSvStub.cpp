/*
 * Holds the stub-role table and the disconnect reason texts, and implements the VSvStub mix-in.
 * The mix-in owns a map of related stubs keyed by (type, id) and the peer's status record, and it
 * walks relations into text. Disconnect and address requests go out through the core stub it is
 * mixed into. GetVSvStub leads from a core stub back to its mix-in, and the relation walk needs it
 * to follow each related stub's own relations.
 */
#include "Stubs/VSvStub.h"

#include "Messages/VSvSystemMsg.h"
#include "Status/VSvEnServerStatus.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <algorithm>

namespace
{
// Rows stay in ascending type order and VSvGetStubTypeName searches them linearly. A class kind of
// 0 marks a role with no class here.
const VSvStubTypeInfo s_akStubTypes[] = {
    {VSV_STD_STUB, "VSvStdStub", TDsStub::TDS_STUB_CLS_TYPE_STD},
    {VSV_VIR_STUB, "VSvVirStub", TDsStub::TDS_STUB_CLS_TYPE_VIR},
    {VSV_MONITOR_STUB, "VSvMonitorStub", 0},
    {VSV_SERVER_MANAGER_STUB, "VSvServerManagerStub", TDsStub::TDS_STUB_CLS_TYPE_STD},
    {VSV_LAUNCH_SERVER_STUB, "VSvLaunchServerStub", 0},
    {VSV_GAMEBASE_SERVER_STUB, "VSvGamebaseServerStub", 0},
    {VSV_SLAVE_LOGIN_SERVER_STUB, "VSvSlaveLoginServerStub", 0},
    {VSV_SYNC_SERVER_STUB, "VSvSyncServerStub", 0},
    {VSV_CELL_SERVER_STUB, "VSvCellServerStub", 0},
    {VSV_COMMUNITY_SERVER_STUB, "VSvCommunityServerStub", 0},
    {VSV_LOG_SERVER_STUB, "VSvLogServerStub", 0},
    {VSV_CLIENT_STUB, "VSvClientStub", TDsStub::TDS_STUB_CLS_TYPE_STD},
    {VSV_SYNCHRONIZED_STUB, "VSvSynchronizedStub", 0},
    {VSV_ANY_SERVER_STUB, "VSvAnyServerStub", 0},
    {VSV_REGION_STUB, "VSvRegionStub", 0},
    {VSV_MASTER_LOGIN_SERVER_STUB, "VSvMasterLoginServerStub", TDsStub::TDS_STUB_CLS_TYPE_STD},
    {VSV_VIR_GAMEBASE_SERVER_STUB, "VSvVirGamebaseServerStub", TDsStub::TDS_STUB_CLS_TYPE_VIR},
    {VSV_VIR_CLIENT_STUB, "VSvVirClientStub", TDsStub::TDS_STUB_CLS_TYPE_VIR},
    {VSV_VIR_REGION_STUB, "VSvVirRegionStub", TDsStub::TDS_STUB_CLS_TYPE_VIR},
    {VSV_VIR_REGION_STUB2, "VSvVirRegionStub2", 0},
    {VSV_VIR_COMMUNITY_SERVER_STUB, "VSvVirCommunityServerStub", TDsStub::TDS_STUB_CLS_TYPE_VIR},
    {VSV_VIR_LOG_SERVER_STUB, "VSvVirLogServerStub", 0},
    {VSV_VIR_SYNC_SERVER_STUB, "VSvVirSyncServerStub", 0},
    {VSV_VIR_MASTER_LOGIN_SERVER_STUB, "VSvVirMasterLoginServerStub", 0},
    {VSV_VIR_CELL_SERVER_STUB, "VSvVirCellServerStub", 0},
};

// Indexed by the reason code, so the text order is the code order: reason 4 reads "Server Busy".
const char* const s_apcDisconnectReasons[] = {
    "Disconnect..",         "ServerManager Not Found",
    "No Servive",           "Service Full",
    "Server Busy",          "Login Code Error",
    "Account not Found",    "Has Connect at Remote",
    "Duplicate Connection", "Entity Error",
    "Out of Billing",       "Service is Closed",
    "Out of Quota",         "Invalid Connection",
};
} // namespace

const VSvStubTypeInfo* VSvGetStubTypeTable(int& iCount)
{
    // The count comes from the array size, so adding a row needs no other change.
    iCount = int(sizeof(s_akStubTypes) / sizeof(s_akStubTypes[0]));
    return s_akStubTypes;
}

const char* VSvGetStubTypeName(int iStubType)
{
    for (const VSvStubTypeInfo& kInfo : s_akStubTypes)
        if (kInfo.iType == iStubType)
            return kInfo.pcName;
    return nullptr;
}

const char* VSvGetDisconnectReasonText(int iReason)
{
    const int iCount = int(sizeof(s_apcDisconnectReasons) / sizeof(s_apcDisconnectReasons[0]));
    // A negative or too large code, such as 14, reads "Undefined" instead of indexing past the
    // array.
    return iReason >= 0 && iReason < iCount ? s_apcDisconnectReasons[iReason] : "Undefined";
}

VSvStub::~VSvStub()
{
    // Deletes the map only; the stubs it points to are not deleted here.
    delete m_pRelatives;
    delete m_pProcessStatus;
}

VSvEnProcessStatus* VSvStub::CreateProcessStatus(VSvEnSyncSystem* pSyncSystem, int iProcessStubType,
                                                 int iProcessID)
{
    // The previous record is deleted and the pointer cleared before anything else, so the member
    // never points at freed memory during the creation below.
    delete m_pProcessStatus;
    m_pProcessStatus = nullptr;
    TUT_ASSERT(pSyncSystem);
    TUT_ASSERT(iProcessStubType <= 255);
    TUT_ASSERT(iProcessID <= 65535);
    m_pProcessStatus = new VSvEnProcessStatus();
    m_pProcessStatus->SetSyncSystem(pSyncSystem);
    // The type goes above the low 16 bits and the id into them: type 231 with id 7 gives 231 *
    // 65536 + 7 = 15138823.
    m_pProcessStatus->Register((iProcessStubType << 16) + iProcessID);
    return m_pProcessStatus;
}

VSvServerManagerStub::~VSvServerManagerStub()
{
    delete m_pServerStatus;
}

VSvEnServerStatus* VSvServerManagerStub::CreateServerStatus(VSvEnSyncSystem* pSyncSystem, int iEntityID)
{
    // Same replacement order as the process status; the entity id is registered as given.
    delete m_pServerStatus;
    m_pServerStatus = nullptr;
    TUT_ASSERT(pSyncSystem);
    m_pServerStatus = new VSvEnServerStatus();
    m_pServerStatus->SetSyncSystem(pSyncSystem);
    m_pServerStatus->Register(iEntityID);
    return m_pServerStatus;
}

VSvStub* VSvStub::GetVSvStub(TDsStub* pStub)
{
    TUT_ASSERT(pStub);
    const int iClsType = pStub->ClsType();
    if (iClsType != TDsStub::TDS_STUB_CLS_TYPE_STD && iClsType != TDsStub::TDS_STUB_CLS_TYPE_VIR)
        return nullptr;
    // A core stub without the mix-in answers null rather than a wrong cast.
    return dynamic_cast<VSvStub*>(pStub);
}

TUtIntTypeIntID VSvStub::GetStubKey(const TDsStub* pStub)
{
    return pStub ? TUtIntTypeIntID(pStub->GetStubType(), pStub->StubID()) : TUtIntTypeIntID();
}

void VSvStub::DumpRelations(TDsStub* pStub, int iDepth, TUtString& sText)
{
    std::vector<TDsStub*> kPath;
    _DumpRelations(pStub, iDepth, sText, kPath);
}

void VSvStub::_DumpRelations(TDsStub* pStub, int iDepth, TUtString& sText, std::vector<TDsStub*>& kPath)
{
    if (!pStub)
        return;
    const TUtIntTypeIntID kKey = GetStubKey(pStub);
    // "%*s" with an empty string pads to the width, so depth 2 gives four blanks and a negative
    // depth gets none.
    sText.AppendFormat("\n%*s%d:%d", 2 * std::max(iDepth, 0), "", kKey.m_iType, kKey.m_iID);
    // kPath holds only the chain from the root to this stub. A stub reached through two separate
    // branches is expanded under each; only a repeat on its own chain stops.
    if (std::find(kPath.begin(), kPath.end(), pStub) != kPath.end())
        return;
    VSvStub* pMixIn = GetVSvStub(pStub);
    // A stub of another class type, or one with no relations yet, ends its branch after its own
    // line.
    if (!pMixIn || !pMixIn->m_pRelatives)
        return;
    // Pushed before the children and popped after them, so kPath always matches the current chain.
    kPath.push_back(pStub);
    for (const auto& kEntry : pMixIn->m_pRelatives->GetStorage())
        _DumpRelations(kEntry.second, iDepth + 1, sText, kPath);
    kPath.pop_back();
}

void VSvStub::SendDisconnectReq(int iReason, float fDelay)
{
    TUT_ASSERT(m_pTheStub);
    VSvMsgDisconnectReq kMsg;
    kMsg.m_iReason = iReason;
    kMsg.m_iID = 0;
    // The request is handed to the stub before the disconnect call, so it is queued on the link
    // being closed.
    m_pTheStub->SendMsg(&kMsg, true);
    m_pTheStub->Disconnect(0, fDelay, true);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "VSvStub::SendDisconnectReq ",
              "Disconnect Stub(%d:%d) for %s", m_pTheStub->GetStubType(), m_pTheStub->StubID(),
              VSvGetDisconnectReasonText(iReason));
}

void VSvStub::QueryRemoteAddress()
{
    TUT_ASSERT(m_pTheStub);
    VSvMsgQueryRemoteAddress kMsg;
    m_pTheStub->SendMsg(&kMsg, true);
}

bool VSvStub::AddRelativeStub(TDsStub* pStub)
{
    TUT_ASSERT(pStub);
    // The map is made on the first addition, so a stub that never gains relatives carries no map.
    if (!m_pRelatives)
        m_pRelatives = new TUtSafePtrMap<TUtIntTypeIntID, TDsStub>(false);
    // The key comes from the stub's own type and id, so two stubs with the same pair share one
    // entry.
    return m_pRelatives->Insert(GetStubKey(pStub), pStub);
}

bool VSvStub::RemoveRelativeStub(TDsStub* pStub)
{
    // Returns false with no map or a null stub, touching nothing.
    return m_pRelatives && pStub && m_pRelatives->Remove(GetStubKey(pStub));
}

TDsStub* VSvStub::FindRelativeStub(int iStubType, int iStubID) const
{
    return FindRelativeStub(TUtIntTypeIntID(iStubType, iStubID));
}

TDsStub* VSvStub::FindRelativeStub(const TUtIntTypeIntID& kKey) const
{
    // Null until a first relative is added.
    return m_pRelatives ? m_pRelatives->Find(kKey) : nullptr;
}
