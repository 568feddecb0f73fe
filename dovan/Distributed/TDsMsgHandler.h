// Anything that receives messages. A handler answers a message through its
// own table (DispatchMsg) and passes what it does not handle to its parent
// handler; handlers form chains.
//
// Tables map a message id to a member function, per class level:
//   class TMySystem : public TDsMsgHandler
//   {
//       TDS_DECLARE_MSG_MAP(TMySystem, TDsMsgHandler)
//   protected:
//       void RegisterMsgFunctions() override { TDS_MSG_FUN(ID_OF_TDsMsgPingMsg, OnPing); }
//       virtual bool OnPing(TDsMsg* pMsg, TDsStub* pStub);
//   };
// A virtual member function is called through its slot, so a derived class
// overrides it to receive the message; the most derived table is tried first.
#pragma once

#include "Distributed/TDsMsg.h"
#include "Utility/TUtAssert.h"

#include <cstddef>
#include <map>

class TDsStub;

class TDsMsgHandler
{
public:
    TDsMsgHandler() = default;
    // Unlinks itself: the chain closes over the removed handler.
    virtual ~TDsMsgHandler();
    TDsMsgHandler(const TDsMsgHandler&) = delete;
    TDsMsgHandler& operator=(const TDsMsgHandler&) = delete;

    // Registers the table on the first message, then the own table, then the parent.
    virtual bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub);
    virtual bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) { return false; }

    // Puts pHandler between this handler and its parent: X -> P becomes
    // X -> H -> P. A handler already in a chain leaves it first. Null changes nothing.
    void SetParent(TDsMsgHandler* pHandler);
    TDsMsgHandler* GetParent() const { return m_pParentMsgHandler; }
    TDsMsgHandler* GetChild() const { return m_pChildMsgHandler; }

protected:
    virtual void RegisterMsgFunctions() {}

private:
    void _Unlink();

    TDsMsgHandler* m_pChildMsgHandler = nullptr;
    TDsMsgHandler* m_pParentMsgHandler = nullptr;
    bool m_bFunctionsRegistered = false;
};

// "TDS_MSG_FUN() error !!" / "Insert msg. function FAIL(Msg:%s, Fun:%s)".
void TDsReportMsgFunctionFail(const char* pcMsgName, const char* pcFunName);

// One class level's table from message id to member function.
template <class Class> class TDsMsgFunctionMap
{
public:
    typedef bool (Class::*BoolFunction)(TDsMsg*, TDsStub*);
    typedef void (Class::*VoidFunction)(TDsMsg*, TDsStub*);

    struct TDsMsgFunctionEntry
    {
        int iMsgID;
        BoolFunction pfnBool;
        VoidFunction pfnVoid;
    };

    // A taken id keeps its first function; the second is reported.
    bool Insert(int iMsgID, BoolFunction pfn, const char* pcMsgName, const char* pcFunName)
    {
        return _Insert({iMsgID, pfn, nullptr}, pcMsgName, pcFunName);
    }
    bool Insert(int iMsgID, VoidFunction pfn, const char* pcMsgName, const char* pcFunName)
    {
        return _Insert({iMsgID, nullptr, pfn}, pcMsgName, pcFunName);
    }

    // True when the message's id is in the table (whatever the function answers).
    bool Dispatch(Class* pObject, TDsMsg* pMsg, TDsStub* pStub) const
    {
        typename std::map<int, TDsMsgFunctionEntry>::const_iterator it = m_mapFunctions.find(pMsg->GetID());
        if (it == m_mapFunctions.end())
            return false;
        if (it->second.pfnBool)
            (pObject->*it->second.pfnBool)(pMsg, pStub);
        else
            (pObject->*it->second.pfnVoid)(pMsg, pStub);
        return true;
    }

    int Count() const { return int(m_mapFunctions.size()); }

private:
    bool _Insert(const TDsMsgFunctionEntry& entry, const char* pcMsgName, const char* pcFunName)
    {
        if (m_mapFunctions.emplace(entry.iMsgID, entry).second)
            return true;
        TDsReportMsgFunctionFail(pcMsgName, pcFunName);
        return false;
    }

    std::map<int, TDsMsgFunctionEntry> m_mapFunctions;
};

// Declares the class level's table and its DispatchMsg, which tries the table
// and then the base class's DispatchMsg.
#define TDS_DECLARE_MSG_MAP(ThisClass, BaseClass)                                                            \
public:                                                                                                      \
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override                                                  \
    {                                                                                                        \
        TUT_ASSERT(pMsg != NULL);                                                                            \
        if (m_TDsMsgFunctions.Dispatch(this, pMsg, pStub))                                                   \
            return true;                                                                                     \
        return BaseClass::DispatchMsg(pMsg, pStub);                                                          \
    }                                                                                                        \
                                                                                                             \
protected:                                                                                                   \
    typedef ThisClass TDsMsgMapClass;                                                                        \
    TDsMsgFunctionMap<ThisClass> m_TDsMsgFunctions;                                                          \
                                                                                                             \
private:

// Inside RegisterMsgFunctions: id constant (ID_OF_<message class>) and member function.
#define TDS_MSG_FUN(MsgIdConstant, Function)                                                                 \
    m_TDsMsgFunctions.Insert((MsgIdConstant), &TDsMsgMapClass::Function, #MsgIdConstant, #Function)
