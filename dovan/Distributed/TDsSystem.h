// A message-handling subsystem of an application, registered under a system
// id 1..127: the application hands it the messages whose key carries that id,
// initialises it in dependency order and tells it about stubs that connect and
// disconnect.
//
// Initialisation has two stages. The factory stage (RegisterFactoryEntries)
// runs once, when the application first initialises the system, never at
// registration: the entries go into the factory of the application the system
// is registered with. Then InitializeStep runs on every system-loop pass until
// it answers true.
//
//   class TMySystem : public TDsSystem
//   {
//   public:
//       TUtString GetName() const override { return "MySystem"; }
//       int GetSystemID() const override { return 42; }
//       bool RegisterFactoryEntries() override
//       {
//           return InsertMsgFactoryEntry(new TUtSerialFactEntryT<TMyMsg>);
//       }
//   };
#pragma once

#include "Distributed/TDsAppChild.h"
#include "Distributed/TDsMsgHandler.h"
#include "Utility/TUtContainer.h"
#include "Utility/TUtIntTypeIntID.h"
#include "Utility/TUtString.h"

class TDsSerializableFactory;
class TDsSerializableFactoryEntry;
class TDsStub;

#define TDS_MIN_SYSTEM_ID 1

class TDsSystem : public TDsMsgHandler, public TDsAppChild
{
public:
    TDsSystem();
    // Unregisters the system from its application, which drops its factory entries.
    ~TDsSystem() override;

    virtual TUtString GetName() const = 0;
    virtual int GetSystemID() const = 0;
    // A rank that derived bases may answer; nothing in the core reads it.
    virtual int GetSystemRank() const { return 0; }
    // Every stub whose hand-shake completes, and every connected stub that goes.
    virtual void OnStubConnected(TDsMsg* pMsg, TDsStub* pStub) {}
    virtual void OnStubDisconnected(TDsMsg* pMsg, TDsStub* pStub) {}
    // Registers the message classes the system receives (InsertMsgFactoryEntry).
    virtual bool RegisterFactoryEntries() = 0;
    // The system's own initialisation; false asks to be called again on a
    // later system-loop pass.
    virtual bool InitializeStep(int iCount, float fElapsed) { return true; }

    // The first initialisation: the factory stage (once), then InitializeStep
    // (0, 0.0). True at once when the factory stage is already done. A system
    // without an application is a programming error.
    bool Initialize();
    // The step the application calls on every pass until it answers true.
    bool _Initialize(int iCount, float fElapsed);
    bool IsInitialized() const { return m_bInitialized; }
    // Tells a failing factory stage (an error) from a step that asks to wait.
    bool IsFactoryStageDone() const { return m_bFactoryStageDone; }

    // The registered id: set by the application, 0 while unregistered.
    int GetRegisteredID() const { return m_iRegisteredSystemID; }
    void SetRegisteredID(int iSystemID) { m_iRegisteredSystemID = iSystemID; }

    // The systems that must be initialised before this one.
    void AddDependency(int iSystemID);
    void RemoveDependency(int iSystemID) { m_kDependencies.Remove(iSystemID); }
    TUtSafeList<int>& GetDependencies() { return m_kDependencies; }

    // The application's factory; null without an application.
    TDsSerializableFactory* GetMsgFactory() const;
    // Hands the entry to the application's factory, which takes it over.
    // Ids out of range or no application yet: programming errors.
    bool InsertMsgFactoryEntry(TDsSerializableFactoryEntry* pEntry);
    bool RemoveMsgFactoryEntry(int iKey);

    // The running stub (stub type, stub id) of the application or its
    // children; null when there is none.
    TDsStub* FindStub(const TUtIntTypeIntID& kStubPair) const;

private:
    int m_iRegisteredSystemID;
    bool m_bInitialized;
    bool m_bFactoryStageDone;
    TUtSafeList<int> m_kDependencies;
};
