/*
 * Keeps handlers in a chain joined by child and parent pointers in both directions, and walks that
 * chain upward to handle a message. HandleMsg builds the class's function table on the first
 * message, tries DispatchMsg, then passes the message to the parent. SetParent and the destructor
 * both go through _Unlink, so both directions of each link stay consistent.
 */
#include "Distributed/TDsMsgHandler.h"

#include "Utility/TUtReport.h"

void TDsReportMsgFunctionFail(const char* pcMsgName, const char* pcFunName)
{
    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "TDS_MSG_FUN() error !!",
              "Insert msg. function FAIL(Msg:%s, Fun:%s)", pcMsgName, pcFunName);
}

TDsMsgHandler::~TDsMsgHandler()
{
    _Unlink();
}

void TDsMsgHandler::_Unlink()
{
    // Joins the neighbours to each other, e.g. C -> X -> P becomes C -> P, then clears both of
    // this handler's own pointers.
    if (m_pParentMsgHandler)
        m_pParentMsgHandler->m_pChildMsgHandler = m_pChildMsgHandler;
    if (m_pChildMsgHandler)
        m_pChildMsgHandler->m_pParentMsgHandler = m_pParentMsgHandler;
    m_pParentMsgHandler = nullptr;
    m_pChildMsgHandler = nullptr;
}

bool TDsMsgHandler::HandleMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    // Registration waits for the first message, when the object is fully built, so the most
    // derived RegisterMsgFunctions is the one that runs.
    if (!m_bFunctionsRegistered)
    {
        RegisterMsgFunctions();
        m_bFunctionsRegistered = true;
    }
    if (DispatchMsg(pMsg, pStub))
        return true;
    // Unhandled messages climb the chain by recursion; the answer is false only when no handler up
    // to the top took the message.
    return m_pParentMsgHandler ? m_pParentMsgHandler->HandleMsg(pMsg, pStub) : false;
}

void TDsMsgHandler::SetParent(TDsMsgHandler* pHandler)
{
    if (pHandler == nullptr || pHandler == m_pParentMsgHandler)
        return;
    // A handler is never its own parent.
    if (pHandler == this)
        TUtAssert("m_pParentMsgHandler != this");
    // pHandler leaves its old chain first, closing the gap there. For X -> P this ends as P.child
    // = H, H.parent = P, H.child = X, X.parent = H.
    pHandler->_Unlink();
    TDsMsgHandler* pOldParent = m_pParentMsgHandler;
    pHandler->m_pParentMsgHandler = pOldParent;
    if (pOldParent)
        pOldParent->m_pChildMsgHandler = pHandler;
    pHandler->m_pChildMsgHandler = this;
    m_pParentMsgHandler = pHandler;
}
