// What the road tests share: the network on a hand-driven clock, the server
// stepped in rounds of 50 ms with its peers, and a bounded wait for a state.
// The local platform server is a tool above this kit, so the suites name its
// classes: dvtest::RoadFixture<platformserver::Server, platformserver::Scenario>.
#pragma once

#include "Network/TDsTransportLayer.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwTCPSocket.h"
#include "Utility/TUtTimer.h"
#include "platform/Clock.h"
#include "platform/KeyFile.h"

#include "testkit/LoopbackSettle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <poll.h>

namespace dvtest
{
template <class Server, class Scenario> class RoadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        TNwNetwork::Initialize();
        m_clock.SetAdvancePerRead(10000);
        TUtFastTimer::Calibrate(1.0f, true);
        m_clock.SetAdvancePerRead(0);
        TDsTransportLayer::Instance()->SetRunInterval(0.0f);
    }
    void TearDown() override
    {
        DropPeers();
        for (int i = 0; i < 3 && m_pServer; ++i)
            Round();
        m_pServer.reset();
        while (TNwTCPSocket::GetInitCount() > 0)
            TNwTCPSocket::End();
        plat::SetInstallFolder(".");
    }

    // The peers go before the server so that it sees them leave.
    virtual void DropPeers() = 0;
    virtual void StepPeers(float fDt) = 0;

    void Round()
    {
        m_clock.AdvanceSeconds(0.05);
        ++m_iCount;
        if (m_pServer)
            m_pServer->Step(0.05f);
        StepPeers(0.05f);
        // What a peer of this process wrote this round is readable at the next.
        dvtest::WaitLoopbackDelivered();
    }
    // Bounded: false after iRounds rounds. A server in another process runs
    // on its own clock: then each round waits iWaitMs for its answers.
    bool RoundsUntil(const std::function<bool()>& done, int iRounds = 3000, int iWaitMs = 0)
    {
        for (int i = 0; i < iRounds; ++i)
        {
            Round();
            if (done())
                return true;
            if (iWaitMs > 0)
                ::poll(nullptr, 0, iWaitMs);
        }
        return false;
    }

    plat::ManualClock m_clock;
    plat::ScopedClockSource m_scope{m_clock};
    Scenario m_kScenario;
    std::unique_ptr<Server> m_pServer;
    int m_iCount = 0;
};
} // namespace dvtest
