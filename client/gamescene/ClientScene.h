// A stage's scene as the stages hold it: a scene file loaded into the
// engine, with its active flag, its camera and the stage's script state.
// The client scene (CtScene) is the program's; the stages make theirs
// through the installed maker, none until one is installed.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Nx
{
class Camera;
class CLuaState;
class CtStage;

class ClientScene
{
public:
    virtual ~ClientScene() {}
    // Loads the scene file; false when it cannot be loaded.
    virtual bool Load(const char* pcFileName) = 0;
    // The name it was loaded under.
    virtual const std::string& GetFileName() const = 0;
    virtual bool IsActive() const = 0;
    // Null when the scene has no camera.
    virtual Camera* GetCamera() const = 0;
    virtual void SetScriptState(CLuaState* pState) = 0;
    // Gives its engine objects back; the stage deletes it later.
    virtual void Release() = 0;
};

typedef std::function<std::unique_ptr<ClientScene>(CtStage& rStage)> SceneMaker;
// The maker every stage uses from now on (an empty one: no scenes).
void SetSceneMaker(SceneMaker fnMaker);
} // namespace Nx
