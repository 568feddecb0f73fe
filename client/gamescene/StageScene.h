// The client scene (CtScene) as the stages hold it, made over the client's
// engine objects; InstallStageScenes makes it the stages' scene maker.
#pragma once

#include "gamescene/ClientScene.h"
#include "gamescene/CtScene.h"

#include <functional>
#include <string>

namespace Nx
{
class StageScene : public ClientScene
{
public:
    StageScene(Core* pCore, IGraphics* pGraphics, IWindow* pWindow) : m_kScene(pCore, pGraphics, pWindow) {}

    bool Load(const char* pcFileName) override;
    const std::string& GetFileName() const override { return m_sFileName; }
    bool IsActive() const override { return m_kScene.IsActivate(); }
    Camera* GetCamera() const override;
    void SetScriptState(CLuaState* pState) override { m_kScene.SetScriptState(pState); }
    void Release() override { m_kScene.Release(); }

    CtScene& GetScene() { return m_kScene; }

private:
    CtScene m_kScene;
    // The name the stage asked for, compared byte for byte.
    std::string m_sFileName;
};

class ClientEngine;

// Stages make their scenes over the engine objects fnEngine gives at each
// scene's making (none: no scene).
void InstallStageScenes(std::function<ClientEngine*()> fnEngine);
} // namespace Nx
