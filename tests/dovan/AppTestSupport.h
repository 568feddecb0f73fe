// Shared by the application and system tests: a recording system, a fake stub
// manager, messages of any system id, and a fixture with a hand-driven clock
// and a recorder of the reports.
#pragma once

#include "Distributed/TDsApp.h"
#include "Distributed/TDsStubManager.h"
#include "Distributed/TDsSystem.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Network/TDsTransportLayer.h"
#include "TimerTestClock.h"
#include "Utility/TUtTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// What the fakes did, in order ("init 3", "run 5", "connected 2"...).
inline std::vector<std::string>& Trace()
{
    static std::vector<std::string> s_kTrace;
    return s_kTrace;
}

// Neither serializer reads or writes anything and both report success, so a KeyMsg carries no
// payload; the base type and the id are fixed by the template arguments.
template <int iType, int iID> class KeyMsg : public TDsMsg
{
public:
    KeyMsg() { SetBaseType(iType); }
    int GetID() const override { return iID; }
    const char* GetClassName() const override { return "KeyMsg"; }
    bool SerializeTo(TUtStream&) override { return true; }
    bool SerializeFrom(TUtStream&) override { return true; }
};

class FakeSystem : public TDsSystem
{
public:
    typedef TDsSerializableFactoryEntry* (*EntryMaker)();
    // Builds a new entry on every call; a pointer to one instantiation fits EntryMaker and is what
    // tests store in m_kEntries.
    template <class Msg> static TDsSerializableFactoryEntry* Entry() { return new TUtSerialFactEntryT<Msg>; }

    FakeSystem(int iID, const char* pcName = "Fake") : m_iID(iID), m_sName(pcName) {}

    TUtString GetName() const override { return m_sName.c_str(); }
    int GetSystemID() const override { return m_iID; }
    bool RegisterFactoryEntries() override
    {
        // Counted before the check, so failing calls are counted too.
        ++m_iFactoryCalls;
        // When set to fail, it returns before inserting any entry.
        if (!m_bFactoryOK)
            return false;
        for (EntryMaker pfnMake : m_kEntries)
            InsertMsgFactoryEntry(pfnMake());
        return true;
    }
    // Records every step, then returns false m_iWaits times before returning true: with m_iWaits =
    // 2, the first two calls return false, the third returns true, and m_kSteps holds three pairs.
    bool InitializeStep(int iCount, float fElapsed) override
    {
        m_kSteps.emplace_back(iCount, fElapsed);
        Trace().push_back("init " + std::to_string(m_iID));
        if (m_iWaits > 0)
        {
            --m_iWaits;
            return false;
        }
        return true;
    }
    bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub) override
    {
        Trace().push_back("system " + std::to_string(m_iID) + " msg " + std::to_string(pMsg->GetKey()));
        // The returned value is whatever the test set, so one fake can claim or decline every
        // message.
        return m_bHandles;
    }
    void OnStubConnected(TDsMsg*, TDsStub* pStub) override
    {
        Trace().push_back("connected " + std::to_string(m_iID));
        m_pLastStub = pStub;
        // Lets a test unregister another system from inside the connect callback; the pointer is
        // not cleared, so every later connection repeats the call.
        if (m_pUnregisterOnConnect)
            GetParentApp()->UnregisterSystem(m_pUnregisterOnConnect);
    }
    void OnStubDisconnected(TDsMsg*, TDsStub* pStub) override
    {
        Trace().push_back("disconnected " + std::to_string(m_iID));
        m_pLastStub = pStub;
    }

    int m_iID;
    std::string m_sName;
    // The entries RegisterFactoryEntries hands to the application.
    std::vector<EntryMaker> m_kEntries;
    bool m_bFactoryOK = true;
    bool m_bHandles = false;
    int m_iWaits = 0;
    int m_iFactoryCalls = 0;
    std::vector<std::pair<int, float>> m_kSteps;
    TDsStub* m_pLastStub = nullptr;
    TDsSystem* m_pUnregisterOnConnect = nullptr;
};

class FakeStubManager : public TDsStubManager
{
public:
    // The factory and the receiver default to null; the stub type is kept apart from the base so
    // GetStubType reports it.
    explicit FakeStubManager(int iStubType, int iClsType = TDS_SM_CLS_TYPE_STD,
                             TDsSerializableFactory* pFactory = nullptr, TDsMsgHandler* pReceiver = nullptr)
        : TDsStubManager(pFactory, pReceiver, 1, TDS_SM_TYPE_CONNECTOR, iClsType), m_iStubType(iStubType)
    {
    }

    int GetStubType() const override { return m_iStubType; }
    void Run(int iTime, float fElapsed) override
    {
        Trace().push_back("run " + std::to_string(m_iStubType));
        m_kRuns.emplace_back(iTime, fElapsed);
    }
    // Knows a single stub: only m_iStubID maps to m_pStub. Both default to 0 and null, so a lookup
    // of id 0 returns null until a test sets m_pStub.
    TDsStub* FindStub(int iStubID) override { return iStubID == m_iStubID ? m_pStub : nullptr; }
    int GetStubCount() const override { return m_iStubCount; }
    void NotifyHostedVirStubManagers(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind) override
    {
        // Forwards the change to each hosted fake, where it is recorded rather than acted on.
        for (FakeStubManager* pHosted : m_kHosted)
            pHosted->_OnRoutableStubChanged(kIdentity, iChangeKind);
    }
    void _OnRoutableStubChanged(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind) override
    {
        // Keeps the identity's address, not a copy, so a test can check that the very object
        // passed in reached the hosted manager.
        m_kNotices.emplace_back(&kIdentity, iChangeKind);
    }

    int m_iStubType;
    int m_iStubID = 0;
    TDsStub* m_pStub = nullptr;
    int m_iStubCount = 0;
    std::vector<std::pair<int, float>> m_kRuns;
    std::vector<FakeStubManager*> m_kHosted;
    std::vector<std::pair<const TDsRouteIdentifyInfo*, int>> m_kNotices;
};

// A stand-in object whose address plays a stub: the tests only compare it.
inline TDsStub* StubAt(int& riStorage)
{
    return reinterpret_cast<TDsStub*>(&riStorage);
}

// A misuse that must end in a failed assertion whose report matches the pattern.
struct Misuse
{
    void (*pfnRun)();
    const char* pcPattern;
};

inline void ExpectAssertions(std::initializer_list<Misuse> kCases)
{
    // The misuses start no thread: each child is forked from the test as it
    // stands, rather than started again as a whole test program.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Runs in the parent before any fork, so every child starts with the timer already calibrated.
    TUtFastTimer::Calibrate(1.0f, false);
    for (const Misuse& c : kCases)
    {
        SCOPED_TRACE(c.pcPattern);
        // Each misuse must end the child with exit code 1 and stderr matching its pattern;
        // clearing the report hook happens only in the child, so the parent's hook is untouched.
        EXPECT_EXIT(
            {
                TUtSetReportHook(nullptr);
                c.pfnRun();
            },
            testing::ExitedWithCode(1), c.pcPattern);
    }
}

class AppFixture : public ManualClockTest
{
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        // Trace is shared by all tests, so it is emptied after the base setup to start each test
        // with no entries.
        Trace().clear();
    }
    void TearDown() override
    {
        // Resets the message pump before the base teardown so that a pump installed by one test
        // does not reach the next.
        TUtRun::SetMessagePump(nullptr, nullptr);
        ManualClockTest::TearDown();
    }

    static int CountReports(const std::string& sTitle, const std::string& sText)
    {
        // Counts only reports whose title and text both match exactly.
        return int(std::count_if(Reports().begin(), Reports().end(),
                                 [&](const ReportLine& r)
                                 { return r.sTitle == sTitle && r.sText == sText; }));
    }
    // A negative mode or kind means any value; both default to -1.
    static bool HasReport(const std::string& sTitle, const std::string& sText, int iMode = -1, int iKind = -1)
    {
        for (const ReportLine& r : Reports())
            if (r.sTitle == sTitle && r.sText == sText && (iMode < 0 || r.iMode == iMode) &&
                (iKind < 0 || r.iKind == iKind))
                return true;
        return false;
    }
    // The title starts with a newline and the text ends with one, and both must match exactly.
    static int AllSystemsGoCount() { return CountReports("\nTDsApp:", "All systems go...!\n"); }
    static std::string ReportText()
    {
        std::string s;
        // One line per report, for failure messages: mode 0, kind 2, title "T" and text "x" give
        // "[0,2] T | x" and a newline.
        for (const ReportLine& r : Reports())
            s += "[" + std::to_string(r.iMode) + "," + std::to_string(r.iKind) + "] " + r.sTitle + " | " +
                 r.sText + "\n";
        return s;
    }
};
