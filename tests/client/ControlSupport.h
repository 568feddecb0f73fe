// What the input listener's and debug editor's tests share: a window that
// records its size and style changes, a script state whose listeners record
// what they hear through the C function "Record", and a control over a real
// engine core with the client's callables bound to the test.
#pragma once

#include "ClientRecorders.h"
#include "LineSink.h"

#include "stages/CtControl.h"
#include "lobbyui/CtDebugPanel.h"
#include "script/CLuaState.h"

#include "audio/NxIAudio.h"
#include "core/NxCore.h"
#include "ui/NxUI.h"
#include "window/NxIWindow.h"

extern "C"
{
#include <lua.h>
}

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ClientTest
{
// A window that has a style and a client size and records every change.
class StyleWindow : public Nx::IWindow
{
public:
    Nx::ClassID GetClassID() const override { return Nx::CLASS_WINDOW; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_WINDOW; }
    bool Create(const Nx::String&, int16_t, int16_t, int16_t, int16_t, uint32_t, uint16_t, uint16_t,
                Nx::NativeWindowHandle) override
    {
        return true;
    }
    void SetTitle(const Nx::String&) override {}
    void SetEventReceiver(Nx::IEventReceiver*) override {}
    bool SetGraphics(Nx::IGraphics*) override { return true; }
    bool SetPosition(const Nx::Vector2i&) override { return true; }
    bool SetSize(const Nx::Vector2i& size, bool bClient) override
    {
        m_size = size;
        calls.push_back("size " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                        (bClient ? " client" : ""));
        return true;
    }
    bool SetStyle(uint32_t uStyle) override
    {
        m_uStyle = uStyle;
        calls.push_back("style " + std::to_string(uStyle));
        return true;
    }
    void SetFocus() override {}
    Nx::NativeWindowHandle GetHandle() const override { return nullptr; }
    Nx::String GetTitle() const override { return Nx::String(); }
    Nx::Vector2i GetPosition() const override { return Nx::Vector2i(); }
    Nx::Vector2i GetSize(bool) const override { return m_size; }
    uint32_t GetStyle() const override { return m_uStyle; }
    bool IsMinimized() const override { return false; }
    void ShowCursor(bool) override {}
    void Destroy() override {}
    bool ProcessMessages() override { return true; }
    void BeginFrame() override {}
    void EndFrame() override {}
    bool Load(const Nx::TreeNode&) override { return true; }
    bool Save(Nx::TreeNode&) override { return true; }

    Nx::Vector2i m_size{800, 600};
    uint32_t m_uStyle = STYLE_WINDOWED;
    std::vector<std::string> calls;
};

// The recording UI with a real UI root (no graphics, no audio).
class RootedUI : public RecordingUI
{
public:
    explicit RootedUI(Calls& rCalls) : RecordingUI(rCalls), m_root(nullptr, nullptr) {}
    Nx::IUI* GetEngineUI() override { return m_pEngineUI; }

    Nx::UI m_root;
    Nx::IUI* m_pEngineUI = &m_root;
};

// Audio that records its layer volumes and has no sounds.
class LayerAudio : public Nx::IAudio
{
public:
    Nx::ClassID GetClassID() const override { return Nx::CLASS_AUDIO; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_AUDIO; }
    void Release(Nx::ISound*) override {}
    void Release() override {}
    void Update() override {}
    const Nx::Vector3f& GetListenerPosition() const override { return m_listener; }
    void SetListener(const Nx::Vector3f&, const Nx::Vector3f&, const Nx::Vector3f&) override {}
    void SetLayerVolume(uint32_t uLayer, float fVolume, float fFade) override
    {
        char ac[96];
        std::snprintf(ac, sizeof ac, "layer %u %g over %g", unsigned(uLayer), double(fVolume), double(fFade));
        calls.push_back(ac);
    }
    float GetLayerVolume(uint32_t) const override { return 1.0f; }
    Nx::ISound* GetSound(const Nx::String&, bool) override { return nullptr; }
    void ReleaseInstance(Nx::ISoundInstance*) override {}
    Nx::ISoundInstance* Instance(Nx::ISound*, const Nx::Vector3f&, uint32_t, float, bool, bool) override
    {
        return nullptr;
    }
    Nx::ISoundInstance* Instance(Nx::ISound*, uint32_t, float, bool, bool) override { return nullptr; }

    std::vector<std::string> calls;

private:
    Nx::Vector3f m_listener;
};

// What the script's listeners handed to "Record", one line a call: its
// arguments joined by commas (numbers as Lua writes them).
inline std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_heard;
    return s_heard;
}

inline int RecordHeard(lua_State* L)
{
    std::string sLine;
    for (int i = 1; i <= lua_gettop(L); ++i)
    {
        if (i > 1)
            sLine += ",";
        if (lua_isboolean(L, i))
            sLine += lua_toboolean(L, i) ? "true" : "false";
        else if (const char* pc = lua_tostring(L, i))
            sLine += pc;
        else
            sLine += "?";
    }
    Heard().push_back(sLine);
    return 0;
}

// Listeners that record and answer the global "answer".
const char* const kControlListeners =
    "control = {}\n"
    "function control.KeyListener(x, y, k, d) Record('key', x, y, k, d) return answer end\n"
    "function control.MouseMoveListener(x, y, dx, dy) Record('move', x, y, dx, dy) return answer end\n"
    "function control.ScrollListener(x, y, s) Record('scroll', x, y, s) return answer end\n";

// A script state with "Record" and a sink of its own.
class ControlScript
{
public:
    ControlScript()
    {
        m_lua.SetMessageSink(&sink);
        m_lua.RegisterFunction("Record", &RecordHeard);
    }
    // Runs a chunk; false when it does not compile.
    bool Run(const std::string& sText)
    {
        std::unique_ptr<Nx::CLuaFunction> pChunk(m_lua.LoadBuffer("control.lua", sText.c_str()));
        if (!pChunk)
            return false;
        pChunk->CallNoArgs();
        return true;
    }
    Nx::CLuaState* State() { return &m_lua; }

    LineSink sink;

private:
    Nx::CLuaState m_lua;
};

// The client's side of a control as the tests see it.
struct ControlClient
{
    bool bDebug = false;
    int iCloseRequests = 0;
    Nx::CtScene* pScene = nullptr;
    Nx::CtSfxSystem* pEffects = nullptr;

    Nx::CtControl::Client Bind()
    {
        Nx::CtControl::Client kClient;
        kClient.fnDebug = [this] { return bDebug; };
        kClient.fnCloseRequest = [this] { ++iCloseRequests; };
        kClient.fnScene = [this] { return pScene; };
        kClient.fnEffects = [this] { return pEffects; };
        kClient.fnMakePanel = &Nx::MakeDebugPanel;
        return kClient;
    }
};

// Input as the window hands it to the engine core.
inline bool Key(Nx::Core& rCore, uint16_t uKey, bool bDown, int16_t x = 0, int16_t y = 0)
{
    Nx::Vector2i p(x, y);
    return rCore.OnKey(&p, uKey, bDown);
}
inline bool Move(Nx::Core& rCore, int16_t x, int16_t y, int16_t dx, int16_t dy)
{
    Nx::Vector2i p(x, y), m(dx, dy);
    return rCore.OnMouseMove(&p, &m);
}
inline bool Wheel(Nx::Core& rCore, int16_t x, int16_t y, float fSteps)
{
    Nx::Vector2i p(x, y);
    return rCore.OnMouseWheel(&p, fSteps);
}
} // namespace ClientTest
