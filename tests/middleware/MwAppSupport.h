// A middleware application for the tests: a name, and a record of what
// reached its hooks.
#pragma once

#include "App/VSvApp.h"
#include "Distributed/TDsStub.h"
#include "Messages/VSvSystemMsg.h"
#include "Network/TDsAddress.h"

#include <string>
#include <vector>

// Each override records what reached it and, where the base class has work to do, passes the call
// on, so the application behaves as a VSvApp while the test reads the record.
class MwTestApp : public VSvApp
{
public:
    explicit MwTestApp(const char* pcName = "MwTestApp") : VSvApp(30.0f), m_sName(pcName) {}
    TUtString GetAppName() override { return m_sName; }

    // Each word's buffer is copied into a std::string, so the record outlives the caller's array;
    // each call adds one entry.
    void OnConsoleCommand(const TUtString* pWords, int iCount) override
    {
        std::vector<std::string> kWords;
        for (int i = 0; i < iCount; ++i)
            kWords.push_back(pWords[i].GetBuffer());
        m_kCommands.push_back(kWords);
    }
    void OnShutdownProcess(bool bExit) override { m_kShutdowns.push_back(bExit); }
    void OnEchoReply(TDsStub* pStub, int iEchoMs) override { m_kEchoes.push_back(iEchoMs); }
    void OnRemoteAddress(TDsStub* pStub) override { ++m_iRemoteAddresses; }
    void OnSyncTimer(int iTimerID, int iCount, float fDt) override
    {
        ++m_iSyncTimers;
        // Forwarding after counting keeps the base class's timer work running.
        VSvApp::OnSyncTimer(iTimerID, iCount, fDt);
    }
    void OnStatusTimer(int iTimerID, int iCount, float fDt) override
    {
        ++m_iStatusTimers;
        VSvApp::OnStatusTimer(iTimerID, iCount, fDt);
    }
    bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub) override
    {
        // Every message id is recorded before the base handles it; a remote-address answer also
        // keeps the address it carried.
        m_kMsgIDs.push_back(pMsg->GetID());
        if (auto* pAnswer = dynamic_cast<VSvMsgRemoteAddress*>(pMsg))
            m_kAnsweredAddresses.push_back(pAnswer->m_Address);
        return VSvApp::HandleMsg(pMsg, pStub);
    }
    void RunSystems(int iCount, float fElapsed) override
    {
        ++m_iSystemRuns;
        // Counts each system step and still runs the base's systems.
        VSvApp::RunSystems(iCount, fElapsed);
    }

    TUtString m_sName;
    std::vector<std::vector<std::string>> m_kCommands;
    std::vector<bool> m_kShutdowns;
    std::vector<int> m_kEchoes;
    std::vector<int> m_kMsgIDs;
    std::vector<TDsAddress> m_kAnsweredAddresses;
    int m_iRemoteAddresses = 0;
    int m_iSyncTimers = 0;
    int m_iStatusTimers = 0;
    int m_iSystemRuns = 0;
};
