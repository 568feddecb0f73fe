// A client stage that takes its region, as the client's region stage does,
// and a fixture on the sample tables, for the tests that run stages against
// the platform server.
#pragma once

#include "Scenario.h"
#include "Server.h"

#include "Client/VSvCtClient.h"
#include "Entities/VSvGameEntity.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "tables/TableCenter.h"

#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

// The stage logs in at the master login of 127.0.0.1 and the port.
inline void AimAtMasterLogin(VSvCtClient& kStage, int iMasterLoginPort)
{
    kStage.GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
    TUtString sPort;
    sPort.Format("%d", iMasterLoginPort);
    kStage.GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", sPort);
}

// The sample tables into a new folder, with a text table of "t<id>" for the ids.
inline bool SampleTablesWithTexts(const std::string& sFolder, const std::vector<int>& kTextIDs)
{
    if (::mkdir(sFolder.c_str(), 0700) != 0)
        return false;
    DIR* pDir = ::opendir(DV_SOURCE_DIR "/data/table");
    if (pDir == nullptr)
        return false;
    bool bOk = true;
    while (dirent* pEntry = ::readdir(pDir))
    {
        const std::string sName = pEntry->d_name;
        if (sName.size() > 4 && sName.compare(sName.size() - 4, 4, ".tab") == 0 && sName != "text.tab")
            bOk = bOk && dvtest::PutFile(sFolder + "/" + sName,
                                         dvtest::GetFile(std::string(DV_SOURCE_DIR "/data/table/") + sName));
    }
    ::closedir(pDir);
    std::string sTexts = "Table: 0\nDimension: 2," + std::to_string(kTextIDs.size()) + ",2\nRawData:\n";
    for (size_t i = 0; i < kTextIDs.size(); ++i)
        sTexts += "\"" + std::to_string(kTextIDs[i]) + "\",\"t" + std::to_string(kTextIDs[i]) + "\"" +
                  (i + 1 < kTextIDs.size() ? ",\n" : "\n");
    return bOk && dvtest::PutFile(sFolder + "/text.tab", sTexts);
}

// Makes a plain game entity of every type the scene lists.
class SceneMaker : public VSvCtEntityEvent
{
public:
    VSvGameObjEntity* CreateGameEntity(int iEntityType, int /*iContainerKey*/) override
    {
        auto* pEntity = new VSvGameObjEntity();
        pEntity->SetEntityTypeValue(iEntityType);
        return pEntity;
    }
    void OnMapEntityConnected(VSvGameMapEntity*) override { ++m_iMapsConnected; }

    int m_iMapsConnected = 0;
};

// A stage that takes its region, as the client's region stage does.
class RegionStage : public VSvCtClient
{
public:
    explicit RegionStage(int iMasterLoginPort)
    {
        GetEntitySystem()->SetListener(&m_kScene);
        AimAtMasterLogin(*this, iMasterLoginPort);
    }
    ~RegionStage() override { GetEntitySystem()->Clear(); }
    int OnRegionIdentified(int /*iRegionID*/) override { return 1; }
    void Step(int iCount, float fDt)
    {
        RunSystems(iCount, fDt);
        OnSyncTimer(GetSyncTimer(), 1, fDt);
    }
    // The scene's two objects are connected replicas.
    bool SceneConnected() const
    {
        for (int iID : {11, 12})
        {
            VSvGameObjEntity* pEntity =
                GetEntitySystem()->FindObjEntity(VSvGameObjEntity::DEFAULT_ENTITY_TYPE, iID);
            if (pEntity == nullptr || pEntity->GetConnectionState() != CON_STATE_CONNECTED)
                return false;
        }
        return m_kScene.m_iMapsConnected > 0;
    }

    SceneMaker m_kScene;
};

// A road fixture whose stages read the sample tables with texts "t<id>",
// loaded in m_kTables from m_sTables in the scratch folder.
class TextTablesRoad : public dvtest::RoadFixture<platformserver::Server, platformserver::Scenario>
{
protected:
    // The tables with texts for the ids of each range (first and last
    // included), then the server of the scenario, ready.
    void StartWithTexts(const std::vector<std::pair<int, int>>& kTextRanges, const std::string& sScenario,
                        const char* pcName)
    {
        m_sTables = m_kDir / "table";
        std::vector<int> kIDs;
        for (const std::pair<int, int>& kRange : kTextRanges)
            for (int i = kRange.first; i <= kRange.second; ++i)
                kIDs.push_back(i);
        ASSERT_TRUE(SampleTablesWithTexts(m_sTables, kIDs));
        ASSERT_TRUE(m_kTables.Load(m_sTables.c_str(), 0));
        std::string sError;
        ASSERT_TRUE(platformserver::ParseScenario(sScenario, pcName, m_kScenario, sError)) << sError;
        m_pServer = platformserver::Start(m_kScenario, sError);
        ASSERT_NE(nullptr, m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([&] { return m_pServer->IsReady(); }));
    }
    // A second for what is on its way to land.
    void Settle()
    {
        for (int i = 0; i < 20; ++i)
            Round();
    }

    dvtest::ScratchFolder m_kDir;
    std::string m_sTables;
    Nx::CtTableCenter m_kTables;
};
