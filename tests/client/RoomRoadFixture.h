// The room client (RoomClientFixture.h) against the local platform server in
// this process, over 127.0.0.1: the server runs a scenario, the client's
// login stage talks to its master login, and both are stepped in rounds.
#pragma once

#include "RoomClientFixture.h"

#include "stages/CtLoginStage.h"

#include "Server.h"

#include "testkit/RoadFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace ClientTest
{
// A scenario's server ids and login exchange with one gamebase, then
// alice's account with the password, then the lines given.
inline std::string RoomRoadScenario(const std::string& sPassword, const std::string& sRest)
{
    return "SERVERMANAGERID = 3;\n"
           "GAMEBASEID = 9;\n"
           "COMMUNITYID = 4;\n"
           "LOGINEXCHANGE = 1;\n"
           "GAMEBASES = 3, 0;\n"
           "ACCOUNTS = alice, 1001, \"" +
           sPassword + "\", 1" + sRest;
}

typedef RoomClientOn<dvtest::RoadFixture<platformserver::Server, platformserver::Scenario>> RoomRoadBase;

class RoomRoad : public RoomRoadBase
{
protected:
    void DropPeers() override { DropClient(); }
    void StepPeers(float fDt) override { StepClient(fDt); }

    // The server runs the scenario (named for its errors); once it is ready,
    // the client's login stage logs in there with "VERSION" 12.
    void StartServerAndLoginStage(const std::string& sScenario, const char* pcName)
    {
        std::string sError;
        ASSERT_TRUE(platformserver::ParseScenario(sScenario, pcName, m_kScenario, sError)) << sError;
        m_pServer = platformserver::Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
        LoginAt(m_pServer->GetMasterLoginPort(), "12");
    }
    // Logged in; the lobby has the player of that id.
    void LogIntoLobby(const char* pcAccount, const char* pcPassword, int iPlayerID)
    {
        auto* pLogin = dynamic_cast<Nx::CtLoginStage*>(m_pClient->GetStage());
        ASSERT_NE(nullptr, pLogin);
        pLogin->StartLogin(pcAccount, pcPassword);
        ASSERT_TRUE(
            RoundsUntil([this, iPlayerID] { return Lobby() && Lobby()->GetPlayerID() == iPlayerID; }, 600))
            << Dump();
    }
};
} // namespace ClientTest
