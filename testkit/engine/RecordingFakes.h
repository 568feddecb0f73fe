// Recording fakes of the interfaces that the engine core and the scene call:
// every call appends one line to a log shared by all fakes, so a test can
// compare the exact order of a frame across window, graphics, UI and audio.
// The graphics fake makes its techniques as the built-in passes have them.
#pragma once

#include "testkit/engine/GraphicsFakes.h"

#include "audio/NxIAudio.h"
#include "basic/NxTreeNode.h"
#include "render/NxIGraphics.h"
#include "render/NxILight.h"
#include "render/NxITechnique.h"
#include "render/NxITexture.h"
#include "ui/NxIUI.h"
#include "window/NxIWindow.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NxTest
{
// Every fake appends to one of these through a pointer it does not own, so its entries follow the
// exact order of calls across all of them; window, audio and UI entries carry the prefixes
// "window.", "audio." and "ui.", and graphics entries carry none.
class CallLog
{
public:
    // Duplicates are kept and nothing is ever dropped until Clear, so a test that reuses a log
    // across frames must clear it between them.
    void Add(const std::string& s) { m_calls.push_back(s); }
    void Clear() { m_calls.clear(); }
    const std::vector<std::string>& Calls() const { return m_calls; }
    // The calls that start with one of the prefixes, in order.
    std::vector<std::string> Only(const std::vector<std::string>& prefixes) const
    {
        // Each call is added at most once even when several prefixes match, because of the break.
        // An empty prefix matches every call, and a call shorter than a prefix never matches. For
        // example, prefixes {"window.", "SetTechnique"} on {"window.BeginFrame", "SetFog(1)",
        // "SetTechnique(Opaque,0)"} give the first and third entries.
        std::vector<std::string> out;
        for (const std::string& s : m_calls)
            for (const std::string& p : prefixes)
                if (s.compare(0, p.size(), p) == 0)
                {
                    out.push_back(s);
                    break;
                }
        return out;
    }
    // Only whole-string matches count, so "SetFog(1)" does not count "SetFog(0)" or "SetFog(1)x".
    size_t Count(const std::string& sExact) const
    {
        size_t n = 0;
        for (const std::string& s : m_calls)
            n += s == sExact;
        return n;
    }

private:
    std::vector<std::string> m_calls;
};

// "%g" keeps six significant digits and drops trailing zeros: 90.0f gives "90", 0.5f gives "0.5"
// and 1e7f gives "1e+07". Expected strings in tests must be written in this form.
inline std::string Fmt(float f)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%g", double(f));
    return ac;
}
inline std::string Fmt(const Nx::Vector3f& v)
{
    // No spaces between the parts, so (1, 0.5, 0) is written as "(1,0.5,0)".
    return "(" + Fmt(v.x) + "," + Fmt(v.y) + "," + Fmt(v.z) + ")";
}
inline std::string Fmt(const Nx::Vector2i& v)
{
    // Written in the same way, with integers: "(640,480)".
    return "(" + std::to_string(v.x) + "," + std::to_string(v.y) + ")";
}

// Records the calls the core and the scene make; the getters give plain
// values; what it neither records nor keeps does nothing, as the null
// graphics does. Techniques are made on request and kept by name (lighting
// and sorting of the core's passes as the built-in techniques have them).
class FakeGraphics : public NullGraphics
{
public:
    // A null log is allowed, since Log checks it; the graphics then records nothing. The
    // view-projection starts as a copy of this projection and stays so until SetViewProjection
    // replaces it.
    explicit FakeGraphics(CallLog* pLog) : m_pLog(pLog)
    {
        m_projection.SetPerspective(90.0f, 1.0f, 0.3f, 100.0f);
        m_viewProjection = m_projection;
    }
    ~FakeGraphics() override {}

    // On a new name, map operator[] inserts an empty pointer that is then filled, so the first
    // request makes the technique and later ones return the same one. It is owned by the map for
    // the graphics' lifetime. Lighting and sorting for some names: "Transparent" gives (1,2),
    // "Opaque" gives (1,0), "Particle" gives (0,2), and any other name gives (0,0).
    FakeTechnique* Technique(const char* pcName)
    {
        std::unique_ptr<FakeTechnique>& p = m_techniques[pcName];
        if (!p)
        {
            std::string s(pcName);
            uint8_t uLighting = (s == "Opaque" || s == "Transparent") ? 1 : 0;
            uint8_t uSorting = (s == "Transparent" || s == "Particle") ? 2 : 0;
            p.reset(new FakeTechnique(pcName, uLighting, uSorting));
        }
        return p.get();
    }
    // Makes GetTechnique give null for that name.
    void Refuse(const char* pcName) { m_refused.push_back(pcName); }
    // This is not logged, so a test can place the matrix without adding an entry.
    void SetViewProjection(const Nx::Matrix44& m) { m_viewProjection = m; }

    // Controller.
    void SetFog(bool b) override { Log("SetFog", b); }
    // The boolean switches are logged as name plus "(1)" or "(0)", for example "SetDepthWrite(0)".
    void SetDepthWrite(bool b) override { Log("SetDepthWrite", b); }
    void SetDepthTest(bool b) override { Log("SetDepthTest", b); }
    void SetColorWrite(bool b) override { Log("SetColorWrite", b); }
    void SetAlphaTest(bool b) override { Log("SetAlphaTest", b); }
    void SetStencilTest(bool b) override { Log("SetStencilTest", b); }
    void SetWireframe(bool b) override { Log("SetWireframe", b); }
    // Integer switches are logged in decimal, for example "SetBlending(2)".
    void SetLighting(uint32_t u) override { Log("SetLighting(" + std::to_string(u) + ")"); }
    void SetBlending(uint32_t u) override { Log("SetBlending(" + std::to_string(u) + ")"); }
    void SetCulling(uint32_t u) override { Log("SetCulling(" + std::to_string(u) + ")"); }
    void SetADT(float f) override { Log("SetADT(" + Fmt(f) + ")"); }
    void SetThickness(float f) override { Log("SetThickness(" + Fmt(f) + ")"); }
    void SetNormalize(bool b) override { Log("SetNormalize", b); }
    void SetDepthOffset(bool b) override { Log("SetDepthOffset", b); }
    void SetViewport(const Nx::Vector2i& v) override
    {
        // Kept so that both GetViewport and GetTargetSize return it.
        m_viewport = v;
        Log("SetViewport" + Fmt(v));
    }
    // Fog range and background are kept for the getters but are not logged.
    void SetFogRange(const Nx::Vector2f& v) override { m_fogRange = v; }
    void SetBackgroundColor(const Nx::Color4f& c) override { m_background = c; }
    void SetCameraOrientation(const Nx::Vector3f& p, const Nx::Vector3f& d, const Nx::Vector3f& u) override
    {
        m_cameraPosition = p;
        m_cameraDirection = d;
        m_cameraUp = u;
        // The three vectors are joined with no separator, for example
        // "SetCameraOrientation(0,0,0)(0,0,1)(0,1,0)".
        Log("SetCameraOrientation" + Fmt(p) + Fmt(d) + Fmt(u));
    }
    void SetCameraRange(const Nx::Vector3f& r) override
    {
        // The vector is split: x and y go to GetCameraRange and z to GetFieldOfView.
        m_cameraRange.Set(r.x, r.y);
        m_fFieldOfView = r.z;
        Log("SetCameraRange" + Fmt(r));
    }
    // This is always 1, whatever SetThickness was given.
    float GetThickness() const override { return 1; }
    Nx::Vector2i GetViewport() const override { return m_viewport; }
    const Nx::Vector2f& GetFogRange() const override { return m_fogRange; }
    const Nx::Color4f& GetBackgroundColor() const override { return m_background; }
    Nx::ITechnique* GetCurrentTechnique() const override { return m_pCurrent; }
    Nx::Vector2i GetTargetSize() const override { return m_viewport; }
    const Nx::Vector3f& GetCameraPosition() const override { return m_cameraPosition; }
    const Nx::Vector3f& GetCameraDirection() const override { return m_cameraDirection; }
    const Nx::Vector3f& GetCameraUp() const override { return m_cameraUp; }
    const Nx::Vector2f& GetCameraRange() const override { return m_cameraRange; }
    float GetFieldOfView() const override { return m_fFieldOfView; }
    // SetWorldMatrix is not logged, while ResetWorldMatrix is, so only resets show in the log.
    const Nx::Matrix44& GetWorldMatrix() override { return m_world; }
    const Nx::Matrix44& GetViewMatrix() override { return m_identity; }
    const Nx::Matrix44& GetProjectionMatrix() override { return m_projection; }
    const Nx::Matrix44& GetViewProjectionMatrix() override
    {
        // This is the only matrix getter that logs, which lets a test see when the view-projection
        // is read within a frame.
        Log("GetViewProjectionMatrix");
        return m_viewProjection;
    }
    const Nx::Matrix44& GetInverseViewMatrix() override { return m_identity; }
    const Nx::Matrix44& GetInverseProjectionMatrix() override { return m_identity; }
    const Nx::Matrix44& GetInverseViewProjectionMatrix() override { return m_identity; }
    void SetWorldMatrix(const Nx::Matrix44& m) override { m_world = m; }
    void ResetWorldMatrix() override
    {
        m_world.SetIdentity();
        Log("ResetWorldMatrix");
    }
    void SetRenderTarget(Nx::IRenderTarget* p) override
    {
        // Only whether a target was given is recorded.
        Log(p ? "SetRenderTarget(target)" : "SetRenderTarget(null)");
    }
    void SetTechnique(Nx::ITechnique* p, bool bFlip) override
    {
        // Kept so that GetCurrentTechnique returns the last technique set, null included. The
        // entry uses the technique's name, for example "SetTechnique(Opaque,1)".
        m_pCurrent = p;
        Log(std::string("SetTechnique(") + (p ? p->GetName().c_str() : "null") + "," + (bFlip ? "1" : "0") +
            ")");
    }
    void Set3DMode(uint32_t u) override { Log("Set3DMode(" + std::to_string(u) + ")"); }
    void SetLight(uint32_t u, Nx::ILight* p) override
    {
        Log("SetLight(" + std::to_string(u) + (p ? ",light)" : ",null)"));
        // Every call is logged, but only slots 0 to 7 are stored. For example, SetLight(9, p) adds
        // "SetLight(9,light)" and leaves m_apLights unchanged.
        if (u < 8)
            m_apLights[u] = p;
    }

    // Manager.
    void ReleaseResources() override { Log("ReleaseResources"); }
    void Clear(bool c, bool d, bool s) override
    {
        // The three flags are written as adjacent digits: color and depth without stencil gives
        // "Clear(110)".
        Log(std::string("Clear(") + (c ? "1" : "0") + (d ? "1" : "0") + (s ? "1" : "0") + ")");
    }
    void BeginScene() override { Log("BeginScene"); }
    void EndScene() override { Log("EndScene"); }
    Nx::ITechnique* GetTechnique(const Nx::String& sName, bool bCreate) override
    {
        // The request is logged before the refusal check, so refused names still appear. bCreate
        // does not change the outcome: any name that is not refused is made on demand.
        Log(std::string("GetTechnique(") + sName.c_str() + "," + (bCreate ? "1" : "0") + ")");
        for (const std::string& s : m_refused)
            if (s == sName.c_str())
                return nullptr;
        return Technique(sName.c_str());
    }

    // Public so that a test can read which light the core placed in each slot.
    Nx::ILight* m_apLights[8] = {};

private:
    void Log(const std::string& s)
    {
        if (m_pLog)
            m_pLog->Add(s);
    }
    // Formats a switch as "Name(1)" or "Name(0)" before logging.
    void Log(const char* pcName, bool b) { Log(std::string(pcName) + (b ? "(1)" : "(0)")); }

    CallLog* m_pLog;
    // Owns the techniques that Technique hands out as raw pointers.
    std::map<std::string, std::unique_ptr<FakeTechnique>> m_techniques;
    std::vector<std::string> m_refused;
    Nx::ITechnique* m_pCurrent = nullptr;
    Nx::Vector2i m_viewport;
    Nx::Vector2f m_fogRange;
    Nx::Color4f m_background;
    Nx::Vector3f m_cameraPosition, m_cameraDirection, m_cameraUp;
    Nx::Vector2f m_cameraRange;
    float m_fFieldOfView = 0;
    Nx::Matrix44 m_world, m_identity, m_projection, m_viewProjection;
};

// The recording graphics with the texture, shader and draw calls logged too.
class DrawLogGraphics : public FakeGraphics
{
public:
    // Keeps its own copy of the log pointer. Its three calls add to it without a null check, so
    // this graphics needs a log.
    explicit DrawLogGraphics(CallLog* pLog) : FakeGraphics(pLog), m_pLog(pLog) {}
    bool SetTexture(Nx::ITexture* p) override
    {
        // Logs the texture's name, for example "SetTexture(stone)", and always reports success.
        m_pLog->Add(std::string("SetTexture(") + (p ? p->GetName().c_str() : "null") + ")");
        return true;
    }
    uint32_t SetShader(Nx::IShader* p, bool b) override
    {
        m_pLog->Add(std::string("SetShader(") + (p ? "shader" : "null") + (b ? ",1)" : ",0)"));
        return 0;
    }
    uint32_t DrawArrays(uint32_t uPrimitive, uint32_t uCount) override
    {
        // Logs the primitive code and count, for example "DrawArrays(4,36)", and always returns 1.
        m_pLog->Add("DrawArrays(" + std::to_string(uPrimitive) + "," + std::to_string(uCount) + ")");
        return 1;
    }

protected:
    CallLog* m_pLog;
};

class FakeWindow : public Nx::IWindow
{
public:
    explicit FakeWindow(CallLog* pLog) : m_pLog(pLog) {}

    // These fields are public so a test can steer the window. ProcessMessages returns m_bAlive and
    // Destroy clears it, so a loop driven by it stops on the next pass after Destroy.
    bool m_bAlive = true;
    bool m_bMinimized = false;
    uint32_t m_uStyle = STYLE_WINDOWED;
    // Stored so a test can reach what the core attached, for example to feed events to the
    // receiver.
    Nx::IEventReceiver* m_pReceiver = nullptr;
    Nx::IGraphics* m_pGraphics = nullptr;

    Nx::ClassID GetClassID() const override { return Nx::CLASS_WINDOW; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_WINDOW; }
    // Creation always succeeds and is not logged.
    bool Create(const Nx::String&, int16_t, int16_t, int16_t, int16_t, uint32_t, uint16_t, uint16_t,
                Nx::NativeWindowHandle) override
    {
        return true;
    }
    void SetTitle(const Nx::String&) override {}
    void SetEventReceiver(Nx::IEventReceiver* p) override
    {
        m_pReceiver = p;
        Log(p ? "SetEventReceiver(receiver)" : "SetEventReceiver(null)");
    }
    bool SetGraphics(Nx::IGraphics* p) override
    {
        m_pGraphics = p;
        Log(p ? "SetGraphics(graphics)" : "SetGraphics(null)");
        return true;
    }
    bool SetPosition(const Nx::Vector2i& v) override
    {
        Log("SetPosition" + Fmt(v));
        return true;
    }
    bool SetSize(const Nx::Vector2i& v, bool b) override
    {
        // The flag digit follows the vector directly, for example "window.SetSize(800,600)1".
        Log("SetSize" + Fmt(v) + (b ? "1" : "0"));
        return true;
    }
    bool SetStyle(uint32_t u) override
    {
        m_uStyle = u;
        Log("SetStyle(" + std::to_string(u) + ")");
        return true;
    }
    void SetFocus() override {}
    Nx::NativeWindowHandle GetHandle() const override { return nullptr; }
    Nx::String GetTitle() const override { return Nx::String(); }
    // Position and size are always zero, whatever was set.
    Nx::Vector2i GetPosition() const override { return Nx::Vector2i(); }
    Nx::Vector2i GetSize(bool) const override { return Nx::Vector2i(); }
    uint32_t GetStyle() const override { return m_uStyle; }
    bool IsMinimized() const override { return m_bMinimized; }
    void ShowCursor(bool) override {}
    void Destroy() override
    {
        m_bAlive = false;
        Log("Destroy");
    }
    bool ProcessMessages() override
    {
        // The call is logged before the liveness result, so the last pass after Destroy still
        // shows in the log.
        Log("ProcessMessages");
        return m_bAlive;
    }
    void BeginFrame() override { Log("BeginFrame"); }
    void EndFrame() override { Log("EndFrame"); }
    bool Load(const Nx::TreeNode&) override { return true; }
    bool Save(Nx::TreeNode&) override { return true; }

private:
    void Log(const std::string& s)
    {
        if (m_pLog)
            m_pLog->Add("window." + s);
    }
    CallLog* m_pLog;
};

// Of its calls, only Release() and Update() are logged. The listener keeps only the position from
// SetListener.
class FakeAudio : public Nx::IAudio
{
public:
    explicit FakeAudio(CallLog* pLog) : m_pLog(pLog) {}
    Nx::ClassID GetClassID() const override { return Nx::CLASS_AUDIO; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_AUDIO; }
    void Release(Nx::ISound*) override {}
    void Release() override { Log("Release"); }
    void Update() override { Log("Update"); }
    const Nx::Vector3f& GetListenerPosition() const override { return m_listener; }
    void SetListener(const Nx::Vector3f& p, const Nx::Vector3f&, const Nx::Vector3f&) override
    {
        m_listener = p;
    }
    void SetLayerVolume(uint32_t, float, float) override {}
    float GetLayerVolume(uint32_t) const override { return 1.0f; }
    // There are no sounds, so every instance request gives null.
    Nx::ISound* GetSound(const Nx::String&, bool) override { return nullptr; }
    void ReleaseInstance(Nx::ISoundInstance*) override {}
    Nx::ISoundInstance* Instance(Nx::ISound*, const Nx::Vector3f&, uint32_t, float, bool, bool) override
    {
        return nullptr;
    }
    Nx::ISoundInstance* Instance(Nx::ISound*, uint32_t, float, bool, bool) override { return nullptr; }

private:
    void Log(const std::string& s)
    {
        if (m_pLog)
            m_pLog->Add("audio." + s);
    }
    CallLog* m_pLog;
    Nx::Vector3f m_listener;
};

// A UI that takes the events its switches say it takes.
class FakeUI : public Nx::IUI
{
public:
    explicit FakeUI(CallLog* pLog) : m_pLog(pLog) {}

    // All switches start false, so every event passes the UI until a test sets one.
    bool m_bTakeChar = false, m_bTakeKey = false, m_bTakeMove = false, m_bTakeWheel = false;
    uint32_t m_uRendered = 0;

    bool OnChar(uint16_t u) override
    {
        Log("OnChar(" + std::to_string(u) + ")");
        return m_bTakeChar;
    }
    bool OnKey(const Nx::Vector2i* p, uint16_t u, bool b) override
    {
        Log("OnKey(" + std::to_string(u) + (b ? ",1)" : ",0)"));
        return m_bTakeKey;
    }
    bool OnMouseMove(const Nx::Vector2i* p, const Nx::Vector2i* m) override
    {
        // Both pointers are dereferenced, so callers must pass non-null positions.
        Log("OnMouseMove" + Fmt(*p) + Fmt(*m));
        return m_bTakeMove;
    }
    bool OnMouseWheel(const Nx::Vector2i*, float f) override
    {
        Log("OnMouseWheel(" + Fmt(f) + ")");
        return m_bTakeWheel;
    }
    void OnResize(const Nx::Vector2i* p) override { Log("OnResize" + Fmt(*p)); }
    // This is neither logged nor ever accepted.
    bool OnClose() override { return false; }
    Nx::ClassID GetClassID() const override { return Nx::CLASS_UI; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_UI; }
    void Update() override { Log("Update"); }
    uint32_t Render() override
    {
        Log("Render");
        // The count is whatever the test put in m_uRendered.
        return m_uRendered;
    }
    void Clear() override { Log("Clear"); }
    bool IsSerializable() const override { return true; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&) override { return true; }
    bool Save(Nx::TreeNode&) override { return true; }

private:
    void Log(const std::string& s)
    {
        if (m_pLog)
            m_pLog->Add("ui." + s);
    }
    CallLog* m_pLog;
};
} // namespace NxTest
