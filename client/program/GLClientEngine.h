// The program's engine objects (base/ClientEngine.h): OpenGL window and
// graphics, OpenAL audio, the engine core.
#pragma once

#include "base/ClientEngine.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace plat
{
class WindowSystem;
}

namespace Nx
{
// The program's engine objects. Without a window system (no display) no
// window is made and the core runs without one; the UI system is made by
// the given maker.
class GLClientEngine : public ClientEngine
{
public:
    struct Settings
    {
        plat::WindowSystem* pWindowSystem = nullptr;
        float fCapabilityLevel = 1.0f;
    };
    typedef std::unique_ptr<ClientUI> (*UIMaker)(void* pContext, GLClientEngine& rEngine);

    GLClientEngine(const Settings& kSettings, UIMaker pfnMakeUI, void* pUIContext);
    ~GLClientEngine() override;

    void CreateWindow() override;
    void CreateGraphics() override;
    void CreateAudio() override;
    std::unique_ptr<ClientUI> CreateUISystem() override;
    void CreateCore(ClientUI* pUI) override;
    std::unique_ptr<CtTableCenter> CreateTableCenter() override;
    bool Frame(Camera* pCamera) override;
    bool IsWindowGone() const override;
    void ReleaseSounds() override;
    void ReleaseGraphicsResources() override;
    void DeleteCore() override;
    void DeleteGraphics() override;
    void DeleteAudio() override;
    void DeleteWindow() override;
    IWindow* GetWindow() const override;
    IGraphics* GetGraphics() const override;
    IAudio* GetAudio() const override;
    Core* GetCore() const override { return m_pCore.get(); }
    bool IsKeyDown(uint16_t uKey) const override;
    Vector2i GetMousePos() const override;

    // Called in every frame once it is drawn and before it is shown, while
    // its pixels can be read back (the client driver's shots).
    void SetDrawnHook(std::function<void()> fnDrawn) { m_fnDrawn = std::move(fnDrawn); }
    bool HasDrawnHook() const { return bool(m_fnDrawn); }

private:
    struct Objects;
    // Hands the window system and the main window to the scripts' utilities.
    void ShareWindow();

    Settings m_kSettings;
    UIMaker m_pfnMakeUI;
    void* m_pUIContext;
    std::unique_ptr<Objects> m_pObjects;
    std::unique_ptr<Core> m_pCore;
    bool m_bWindowSeen = false;
    std::function<void()> m_fnDrawn;
};
} // namespace Nx
