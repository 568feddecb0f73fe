// The base of the client's stages (login, lobby, region): a middleware
// client application with its own script state, scenes and feature
// systems. The client holds one stage at a time as its only child and
// switches at the start of a frame (CtClient::_StageTranslation): the new
// stage is attached, the old one leaves, the new one initialises and enters
// with the old one (taking its live connections over where it should), and
// the old one is deleted.
//
// A stage is the host of the feature systems it registers (RegisterFeature):
// they reach the client's UI, tables and main player and the stage's stubs
// through it.
//
// Stages are made by code through makers registered here: the login, lobby
// and region stages register codes 1, 3 and 4; a code without a maker has
// no stage and a switch to it is refused.
#pragma once

#include "base/FeatureHost.h"

#include "Client/VSvCtChatEvent.h"
#include "Client/VSvCtClient.h"
#include "Entities/VSvGameEntity.h"
#include "EntitySystem/VSvEsEntitySystem.h"

#include <functional>
#include <memory>
#include <vector>

class TDsSystem;

namespace Nx
{
class CLuaFunction;
class ClientScene;
class CtClient;
class CtScript;
class CtSfxSystem;
class Player;

// A feature system as its stage registers it: the system the messages reach
// and the host user the stage hands itself to. Made from any system that is
// both (SubSystem, or a middleware shell with FeatureHostUser).
class StageFeature
{
public:
    template <class System> StageFeature(System* pSystem) : m_pSystem(pSystem), m_pUser(pSystem) {}
    TDsSystem* GetSystem() const { return m_pSystem; }
    FeatureHostUser* GetUser() const { return m_pUser; }

private:
    TDsSystem* m_pSystem;
    FeatureHostUser* m_pUser;
};

class CtStage : public VSvCtClient, public VSvCtEntityEvent, public VSvCtChatEvent, public FeatureHost
{
public:
    explicit CtStage(int iStageCode);
    ~CtStage() override;

    TUtString GetAppName() override = 0;
    // Makes this stage's world clock the program's shared one (made on the
    // first call), then the middleware client's Initialize: it reads the
    // master-login address and connects nothing.
    bool Initialize() override;
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override;

    // The stage stops being current: message boxes go, the UI and the
    // debug editor lose the state, the scenes are released, "Finalize" runs.
    virtual void Leave();
    // Once per frame: the script's "Update" (ticks, elapsed seconds).
    virtual void Update(int iTicks, float fElapsed);
    // Runs the script file and looks its hooks up; "Initialize" is called
    // when it exists. True only when all four hooks exist.
    virtual bool LoadScript(const char* pcFileName);
    // The user's player in this stage; none but in the lobby and region.
    Player* GetMainPlayer() override { return nullptr; }
    // The user closes the window: true when the stage handled it (the
    // client then does nothing more).
    virtual bool OnCloseRequest(bool bQuit) { return false; }
    // The stage's effect system (the region stage has one); none by default.
    virtual CtSfxSystem* GetSfxSystem() const { return nullptr; }

    // With a name, the scene loaded under exactly that name (bytes compared);
    // without one (null), the first active scene. Null when none.
    ClientScene* GetScene(const char* pcName) const;
    // The scene of that name, loaded on the first request; null when it
    // cannot be loaded (nothing is kept then).
    ClientScene* LoadScene(const char* pcName);
    int GetSceneCount() const { return int(m_vecScenes.size()); }

    int GetStageCode() const { return m_iStageCode; }
    CtScript* GetScript() const { return m_pScript.get(); }
    bool HasHook(const char* pcName) const;

    // The feature systems' host: the client's UI and tables (null without
    // a client), the stage's region and community stubs.
    ClientUI* GetUI() override;
    CtTableCenter* GetTables() override;
    bool SendToRegion(TDsMsg& msg) override { return VSvCtClient::SendToRegion(&msg); }
    bool SendToCommunity(TDsMsg& msg) override { return VSvCtClient::SendToCommunity(&msg); }
    bool SendToGamebase(TDsMsg& msg) override { return VSvCtClient::SendToGamebase(&msg); }
    using VSvCtClient::SendToCommunity;
    using VSvCtClient::SendToGamebase;
    using VSvCtClient::SendToRegion;

protected:
    // Makes this stage the system's host, then registers it.
    void RegisterFeature(StageFeature kFeature);
    // The client that holds this stage (its parent), else gClient.
    CtClient* GetClient() const;

private:
    int m_iStageCode;
    std::unique_ptr<CtScript> m_pScript;
    std::vector<std::unique_ptr<ClientScene>> m_vecScenes;
    std::unique_ptr<CLuaFunction> m_pInitialize;
    std::unique_ptr<CLuaFunction> m_pFinalize;
    std::unique_ptr<CLuaFunction> m_pUpdate;
    std::unique_ptr<CLuaFunction> m_pOnMessage;
};

// Makes a new stage of one code.
typedef std::function<std::unique_ptr<CtStage>()> StageMaker;
// Replaces the maker of the code; an empty maker removes it.
void RegisterStageMaker(int iStageCode, StageMaker fnMaker);
bool HasStageMaker(int iStageCode);
// A new stage of the code, or null without a maker.
std::unique_ptr<CtStage> MakeStage(int iStageCode);
} // namespace Nx
