// A client stage that takes its region, as the client's region stage does,
// for the tests that run stages against the platform server.
#pragma once

#include "Client/VSvCtClient.h"
#include "Entities/VSvGameEntity.h"
#include "EntitySystem/VSvEsEntitySystem.h"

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
        GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
        TUtString sPort;
        sPort.Format("%d", iMasterLoginPort);
        GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", sPort);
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
