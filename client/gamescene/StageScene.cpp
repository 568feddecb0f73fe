/*
 * Wraps a CtScene as a ClientScene for the stages, and registers a maker that builds one over the
 * engine's core, graphics and window each time a stage needs a scene.
 */
#include "gamescene/StageScene.h"

#include "base/ClientEngine.h"
#include "scene/NxCamera.h"

namespace Nx
{
bool StageScene::Load(const char* pcFileName)
{
    // A null name is stored as empty and fails the load without reaching the scene.
    m_sFileName = pcFileName ? pcFileName : "";
    return pcFileName && m_kScene.Load(pcFileName);
}

Camera* StageScene::GetCamera() const
{
    return m_kScene.GetCamera();
}

void InstallStageScenes(std::function<ClientEngine*()> fnEngine)
{
    SetSceneMaker(
        [fnEngine](CtStage&) -> std::unique_ptr<ClientScene>
        {
            ClientEngine* pEngine = fnEngine ? fnEngine() : nullptr;
            if (!pEngine)
                return nullptr;
            return std::unique_ptr<ClientScene>(
                new StageScene(pEngine->GetCore(), pEngine->GetGraphics(), pEngine->GetWindow()));
        });
}
} // namespace Nx
