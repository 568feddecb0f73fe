// The debug editor's panel (owned by CtControl): the camera, light and object
// windows of the layout "ui/layout/deug_infor", their inputs, buttons and
// check boxes, pick mode and the window-mode switch. It keeps what it shows
// (camera, lights, selected game object) but uses each only while the scene
// still holds it, and its widgets only while the layout it read stands.
#pragma once

#include "stages/CtControl.h"

#include "basic/NxVector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GameObject;

namespace Nx
{
class CtControl;
class DebugCamera;
class DirectionalLight;
class LightBase;
class PointLight;
class UIArea;
class UICheckbox;
class UILabel;
class UITextLine;
class UIWindow;

class CtDebugPanel : public DebugPanel
{
public:
    enum Window
    {
        WINDOW_CAMERA = 0,
        WINDOW_LIGHT = 1,
        WINDOW_OBJECT = 2,
        WINDOW_COUNT = 3,
    };
    enum Input
    {
        CAMERA_POSITION,
        CAMERA_ROTATION,
        CAMERA_SCALE,
        CAMERA_RANGE,
        CAMERA_DOLLY,
        CAMERA_ANIM_TIME,
        LIGHT_AMBIENT,
        LIGHT_DIFFUSE,
        LIGHT_SPECULAR,
        LIGHT_RANGE,
        LIGHT_POWER,
        LIGHT_BRIGHTNESS,
        LIGHT_POSITION,
        LIGHT_ROTATION,
        LIGHT_SCALE,
        OBJECT_ID,
        OBJECT_MODEL,
        OBJECT_TEXTURE,
        OBJECT_DIFFUSE,
        OBJECT_SPECULAR,
        OBJECT_GLOW,
        OBJECT_POSITION,
        OBJECT_ROTATION,
        OBJECT_SCALE,
        OBJECT_ANIM_TIME,
        INPUT_COUNT,
    };

    static const char* const LAYOUT;
    // Seconds a window takes to fade in or out.
    static constexpr float FADE_SECONDS = 0.15f;
    // Seconds the audio layers take to reach the volumes of "DollyGo".
    static constexpr float VOLUME_FADE_SECONDS = 0.25f;
    static const char* const EFFECT;

    explicit CtDebugPanel(CtControl& rOwner);
    CtDebugPanel(const CtDebugPanel&) = delete;
    CtDebugPanel& operator=(const CtDebugPanel&) = delete;

    // The actions of a key going down (F1, F2, F3, F8, F9, mouse buttons).
    void OnKeyDown(const Vector2i& position, uint16_t uKey) override;
    // The layout counts as unread: its widgets are forgotten and the next
    // window action reads it again.
    void ForgetLayout() override;
    // Reads the layout and sets the three windows up; false when it cannot
    // be read (the panel then has no windows).
    bool LoadLayout();
    bool IsLayoutLoaded() const { return m_bLayoutLoaded; }

    void ToggleWindow(Window eWindow);
    void SwitchWindowMode();
    void Pick(const Vector2i& position);

    bool IsPickMode() const { return m_bPickMode; }
    float GetCameraMoveTime() const { return m_fCameraMoveTime; }
    float GetObjectMoveTime() const { return m_fObjectMoveTime; }
    // The selected game object while the scene still holds it.
    GameObject* GetSelected() const;
    UIWindow* GetWindow(Window eWindow) const { return m_apWindows[eWindow]; }
    UITextLine* GetInput(Input eInput) const { return m_apInputs[eInput]; }

    // What lasts for the whole run, shared by every panel.
    static bool IsShown(Window eWindow);
    // Tests start a run afresh.
    static void ResetRunState();

    static const char* InputName(Input eInput);

private:
    typedef void (CtDebugPanel::*Action)();
    struct Binding
    {
        UIArea* pArea;
        Action pfnAction;
    };

    bool EnsureLayout();
    void SetUpWindow(Window eWindow);
    void Bind(UIWindow* pWindow, const char* pcButton, Action pfnAction);
    void BindCheckbox(UIWindow* pWindow, const char* pcBox, Action pfnAction, UICheckbox** ppBox);
    bool OnButtonKey(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bDown);
    bool OnCheckboxKey(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bDown);
    void RunBinding(UIArea* pArea);

    void SetText(Input eInput, const char* pcText);
    // Parses the input's text as uCount numbers; false leaves the output.
    bool ReadNumbers(Input eInput, uint32_t uCount, float* pfOut) const;
    bool ReadText(Input eInput, const char*& rpcText) const;

    DebugCamera* LiveCamera() const;
    PointLight* LivePointLight() const;
    DirectionalLight* LiveDirectionalLight() const;
    // The change on the point light, then on the directional light.
    void ForEachLight(const std::function<void(LightBase&)>& fnChange);

    void RefreshCamera();
    void RefreshLight();
    void RefreshObject();
    void Select(GameObject* pObject);

    void OnCameraPosition();
    void OnCameraRotation();
    void OnCameraScale();
    void OnCameraRange();
    void OnCameraDolly();
    void OnCameraAnimTime();
    void OnCameraActive();
    void OnLightAmbient();
    void OnLightDiffuse();
    void OnLightSpecular();
    void OnLightRange();
    void OnLightPower();
    void OnLightBrightness();
    void OnLightPosition();
    void OnLightRotation();
    void OnLightScale();
    void OnObjectID();
    void OnObjectModel();
    void OnObjectTexture();
    void OnObjectDiffuse();
    void OnObjectSpecular();
    void OnObjectGlow();
    void OnObjectPosition();
    void OnObjectRotation();
    void OnObjectScale();
    void OnObjectAnimTime();
    void OnPickBox();

    CtControl& m_rOwner;
    bool m_bLayoutLoaded = false;
    UIWindow* m_apWindows[WINDOW_COUNT] = {};
    UITextLine* m_apInputs[INPUT_COUNT] = {};
    UILabel* m_pPickLabel = nullptr;
    UICheckbox* m_pActiveBox = nullptr;
    UICheckbox* m_pPickBox = nullptr;
    std::vector<Binding> m_vecBindings;
    float m_fCameraMoveTime = 1.0f;
    float m_fObjectMoveTime = 1.0f;
    bool m_bPickMode = false;
    DebugCamera* m_pCamera = nullptr;
    PointLight* m_pPointLight = nullptr;
    DirectionalLight* m_pDirectionalLight = nullptr;
    GameObject* m_pSelected = nullptr;
    int32_t m_iSelectedID = 0;
};

// A CtDebugPanel of the control, as its DebugPanelMaker.
std::unique_ptr<DebugPanel> MakeDebugPanel(CtControl& rOwner);
// The client's debug editors get this panel from now on.
void InstallDebugPanel();
} // namespace Nx
