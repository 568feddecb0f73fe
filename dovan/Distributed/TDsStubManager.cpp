#include "Distributed/TDsStubManager.h"

#include "Distributed/TDsApp.h"
#include "Utility/TUtAssert.h"

TDsStubManager::TDsStubManager(TDsSerializableFactory* pMsgFactory, TDsMsgHandler* pMsgReceiver,
                               int iLinkProtocol, int iStubManagerType, int iStubManagerClsType)
    : _m_eStubManagerType(iStubManagerType), _m_eStubManagerClsType(iStubManagerClsType),
      m_pMsgFactory(pMsgFactory), m_pMsgReceiver(pMsgReceiver), m_iLinkProtocol(iLinkProtocol),
      m_iRegisteredStubType(0), m_iConnectionType(0), m_bRun(true)
{
    TUT_ASSERT(_m_eStubManagerType != TDS_SM_TYPE_INVALID);
    TUT_ASSERT(_m_eStubManagerClsType != TDS_SM_CLS_TYPE_INVALID);
}

TDsStubManager::~TDsStubManager()
{
    if (GetParentApp())
        GetParentApp()->UnregisterStubManager(this);
}

bool TDsStubManager::HandleMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    if (m_pMsgReceiver && m_pMsgReceiver->HandleMsg(pMsg, pStub))
        return true;
    return TDsMsgHandler::HandleMsg(pMsg, pStub);
}

void TDsStubManager::SetMsgReceiver(TDsMsgHandler* pReceiver, bool bChain)
{
    // The same receiver again would become its own parent.
    if (pReceiver == m_pMsgReceiver)
        return;
    if (bChain && pReceiver && m_pMsgReceiver)
        pReceiver->SetParent(m_pMsgReceiver);
    m_pMsgReceiver = pReceiver;
}
