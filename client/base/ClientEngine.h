// The engine objects the client application makes and owns: window,
// graphics, audio and the engine core, with the UI system and the table
// centre made through the same object, so that the order in which the
// client makes and releases them is one place (CtClient) and tests can
// record it. The program's, GLClientEngine, is in program/.
#pragma once

#include "basic/NxVector.h"

#include <cstdint>
#include <memory>

namespace Nx
{
class Camera;
class ClientUI;
class Core;
class CtTableCenter;
class IAudio;
class IGraphics;
class IWindow;

class ClientEngine
{
public:
    virtual ~ClientEngine() {}

    // Made by the client's Initialize, in this order.
    virtual void CreateWindow() = 0;
    virtual void CreateGraphics() = 0;
    virtual void CreateAudio() = 0;
    // Given the graphics and the audio object; never null.
    virtual std::unique_ptr<ClientUI> CreateUISystem() = 0;
    virtual void CreateCore(ClientUI* pUI) = 0;
    virtual std::unique_ptr<CtTableCenter> CreateTableCenter() = 0;

    // One engine frame seen through the camera; false when nothing could be
    // drawn (no window made yet, or the window is gone).
    virtual bool Frame(Camera* pCamera) = 0;
    // True once a window that existed has been destroyed.
    virtual bool IsWindowGone() const = 0;

    // Released by the client's destructor, in this order.
    virtual void ReleaseSounds() = 0;
    virtual void ReleaseGraphicsResources() = 0;
    virtual void DeleteCore() = 0;
    virtual void DeleteGraphics() = 0;
    virtual void DeleteAudio() = 0;
    virtual void DeleteWindow() = 0;

    virtual IWindow* GetWindow() const = 0;
    virtual IGraphics* GetGraphics() const = 0;
    virtual IAudio* GetAudio() const = 0;
    virtual Core* GetCore() const = 0;
    // The key's state and the pointer as the engine core saw them.
    virtual bool IsKeyDown(uint16_t uKey) const = 0;
    virtual Vector2i GetMousePos() const = 0;
};
} // namespace Nx
