// The engine's window: creation from settings, placement and style, the
// message pump that feeds one event receiver, and the frame bracket around
// rendering. Styles: 0 no window, 2 and 3 captioned, 4 child, 5 full screen,
// others a borderless popup.
#pragma once

#include "basic/NxClass.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
class TreeNode;
class IEventReceiver;
class IGraphics;

NX_CLASS_NAME(CLASS_WINDOW, "Window");

// The native window behind the engine window (opaque to the engine).
typedef void* NativeWindowHandle;

class IWindow
{
public:
    enum : uint32_t
    {
        STYLE_NONE = 0,
        STYLE_WINDOWED = 2,
        STYLE_CHILD = 4,
        STYLE_FULL_SCREEN = 5,
    };

    virtual ClassID GetClassID() const = 0;
    virtual bool IsOfClass(ClassID id) const = 0;
    virtual ~IWindow() {}
    virtual bool Create(const String& sTitle, int16_t iX, int16_t iY, int16_t iWidth, int16_t iHeight,
                        uint32_t uStyle, uint16_t uIcon, uint16_t uCursor, NativeWindowHandle parent) = 0;
    virtual void SetTitle(const String& sTitle) = 0;
    // Null detaches.
    virtual void SetEventReceiver(IEventReceiver* pReceiver) = 0;
    // Attaches (creating the rendering context) or, with null, detaches.
    virtual bool SetGraphics(IGraphics* pGraphics) = 0;
    virtual bool SetPosition(const Vector2i& position) = 0;
    virtual bool SetSize(const Vector2i& size, bool bClientArea) = 0;
    virtual bool SetStyle(uint32_t uStyle) = 0;
    virtual void SetFocus() = 0;
    virtual NativeWindowHandle GetHandle() const = 0;
    // The desktop's number for the native window, as scripts see the handle;
    // 0 without a window.
    virtual uint32_t GetHandleNumber() const { return 0; }
    virtual String GetTitle() const = 0;
    virtual Vector2i GetPosition() const = 0;
    virtual Vector2i GetSize(bool bClientArea) const = 0;
    // The style, or the one before Destroy when there is no window.
    virtual uint32_t GetStyle() const = 0;
    virtual bool IsMinimized() const = 0;
    virtual void ShowCursor(bool bShow) = 0;
    virtual void Destroy() = 0;
    // Pumps the messages; false once the window is gone.
    virtual bool ProcessMessages() = 0;
    // Takes the window lock and makes the context current.
    virtual void BeginFrame() = 0;
    // Presents the frame and releases the window lock.
    virtual void EndFrame() = 0;
    virtual bool Load(const TreeNode& node) = 0;
    virtual bool Save(TreeNode& parent) = 0;
};
} // namespace Nx
