/*
 * Drives the debug editor's three windows (camera, light and object) from a UI layout, linking
 * each "Go" button and check box to a member action through a list of widget–action pairs. Keys
 * toggle the windows, switch the window mode, reread the layout or pick objects. Each window shows
 * values read from the scene in text inputs and writes back the numbers typed there through
 * ReadNumbers. The panel keeps raw pointers to the camera, the lights and the selected object, and
 * uses each only after checking that the scene still returns that same one. Which windows are
 * shown, and the window mode, live in file-level state that all panels share for the run.
 */
#include "lobbyui/CtDebugPanel.h"

#include "base/ClientUI.h"
#include "stages/CtControl.h"
#include "gamescene/CtScene.h"
#include "gamescene/GameObject.h"
#include "script/CtSfxSystem.h"

#include "audio/NxIAudio.h"
#include "basic/NxKeyCodes.h"
#include "render/NxIGraphics.h"
#include "render/NxIMaterial.h"
#include "render/NxITexture.h"
#include "scene/NxCamera.h"
#include "scene/NxLight.h"
#include "scene/NxModel.h"
#include "scene/NxModelInstance.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"
#include "window/NxIWindow.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Nx
{
// The layout that LoadLayout asks the client UI to read.
const char* const CtDebugPanel::LAYOUT = "ui/layout/deug_infor";
// Played on the object, and at four fixed points, after each object move.
const char* const CtDebugPanel::EFFECT = "sfx_win_Straight";

namespace
{
// Placeholder texts written into inputs when what a window shows is missing. The point-only text
// fills range and power when only a directional light is live.
const char* const NO_CAMERA = "no camera found";
const char* const NO_LIGHT = "no light found";
const char* const POINT_ONLY = "point light using only";
const char* const NO_OBJECT = "no object selected ";
const char* const NO_MODEL = "no modle found";
const char* const NO_TEXTURE = "no texture found";
const char* const NO_MATERIAL = "no material found";

// Indexed by Window, so the order must match the enum, because SetUpWindow looks each window up by
// the name at its index.
const char* const WINDOW_NAMES[CtDebugPanel::WINDOW_COUNT] = {"Camera_Setting_Window", "Light_Setting_Window",
                                                              "Object_Setting_Window"};
// Indexed by Input in enum order: SetUpWindow finds each input by the name at its index, and
// InputName returns it.
const char* const INPUT_NAMES[CtDebugPanel::INPUT_COUNT] = {
    "Camera_Position", "Camera_Rotation",  "Camera_Scale",    "Camera_Range",   "Camera_Dolly",
    "Camera_AnimTime", "Light_Ambient",    "Light_Diffuse",   "Light_Specular", "Light_Range",
    "Light_Power",     "Light_Brightness", "Light_Postion",   "Light_Rotation", "Light_Scale",
    "Object_ID",       "Object_Model",     "Object_Texture",  "Object_Diffuse", "Object_Specular",
    "Object_Glow",     "Object_Postion",   "Object_Rotation", "Object_Scale",   "Object_Animation_Time"};
// The window each input belongs to: the first input of the next window ends it.
const CtDebugPanel::Input WINDOW_FIRST_INPUT[CtDebugPanel::WINDOW_COUNT + 1] = {
    CtDebugPanel::CAMERA_POSITION, CtDebugPanel::LIGHT_AMBIENT, CtDebugPanel::OBJECT_ID,
    CtDebugPanel::INPUT_COUNT};

// What lasts for the whole run: the windows shown, and the window mode.
bool s_abShown[CtDebugPanel::WINDOW_COUNT] = {};
// s_bModeKnown stays false until the first F8, which then reads the window's style. s_windowSize
// is the size restored on going back to windowed.
bool s_bModeKnown = false;
bool s_bWindowed = false;
Vector2i s_windowSize;

// The windowed size used when the first F8 finds the window full screen, since no earlier windowed
// size has been seen.
const int16_t REMEMBERED_WIDTH = 900;
const int16_t REMEMBERED_HEIGHT = 600;

// Three numbers with two blanks between them (the camera and light windows).
String Spaced3(float a, float b, float c)
{
    char ac[256];
    // Each %f prints six decimals, so (1.5, 2, -3) gives "1.500000  2.000000  -3.000000".
    // ReadNumbers reads this back, because it skips the blanks before each number.
    std::snprintf(ac, sizeof ac, "%f  %f  %f", double(a), double(b), double(c));
    return String(ac);
}

// Three numbers with one blank between them (the object window).
String Plain3(float a, float b, float c)
{
    char ac[256];
    std::snprintf(ac, sizeof ac, "%f %f %f", double(a), double(b), double(c));
    return String(ac);
}

String Vector3Text(const Vector3f& v)
{
    return Spaced3(v.x, v.y, v.z);
}

String ColorText(const Color3f& c)
{
    return Spaced3(c.r, c.g, c.b);
}

String FloatText(float f)
{
    char ac[128];
    std::snprintf(ac, sizeof ac, "%f", double(f));
    return String(ac);
}

String MoveTimeText(float f)
{
    char ac[128];
    // Three decimals, so 1 gives "1.000".
    std::snprintf(ac, sizeof ac, "%3.3f", double(f));
    return String(ac);
}

String Color4Text(const ColorPair& c)
{
    char ac[256];
    // Four components, matching the four numbers that the object diffuse and specular actions read
    // back.
    std::snprintf(ac, sizeof ac, "%f %f %f %f", double(c.r), double(c.g), double(c.b), double(c.a));
    return String(ac);
}

Quaternion FromEuler(const float* pf)
{
    Quaternion q;
    // Reads pf[0] to pf[2], so every caller passes an array of at least three.
    q.SetFromEuler(pf[0], pf[1], pf[2]);
    return q;
}

Vector3f ToVector(const float* pf)
{
    return Vector3f(pf[0], pf[1], pf[2]);
}
} // namespace

CtDebugPanel::CtDebugPanel(CtControl& rOwner) : m_rOwner(rOwner) {}

const char* CtDebugPanel::InputName(Input eInput)
{
    // Out-of-range values give an empty name instead of indexing past the table.
    return eInput >= 0 && eInput < INPUT_COUNT ? INPUT_NAMES[eInput] : "";
}

bool CtDebugPanel::IsShown(Window eWindow)
{
    // Out-of-range windows count as hidden.
    return eWindow >= 0 && eWindow < WINDOW_COUNT && s_abShown[eWindow];
}

void CtDebugPanel::ResetRunState()
{
    // Restores the state a fresh run starts with, so the next F8 reads the window's style again.
    for (bool& b : s_abShown)
        b = false;
    s_bModeKnown = false;
    s_bWindowed = false;
    s_windowSize = Vector2i();
}

void CtDebugPanel::OnKeyDown(const Vector2i& position, uint16_t uKey)
{
    // F9 rereads the layout even when one is loaded, which replaces every widget pointer and
    // binding.
    switch (uKey)
    {
    case KEY_F1:
        ToggleWindow(WINDOW_CAMERA);
        break;
    case KEY_F2:
        ToggleWindow(WINDOW_LIGHT);
        break;
    case KEY_F3:
        ToggleWindow(WINDOW_OBJECT);
        break;
    case KEY_F8:
        SwitchWindowMode();
        break;
    case KEY_F9:
        LoadLayout();
        break;
    default:
        // Keys that IsButtonKey accepts pick an object at the cursor only while pick mode is on;
        // the object window's check box sets that mode.
        if (IsButtonKey(uKey) && m_bPickMode)
            Pick(position);
        break;
    }
}

void CtDebugPanel::ForgetLayout()
{
    // With every widget pointer null, SetText and ReadText do nothing and RunBinding matches
    // nothing until the layout is read again. The shown flags and the captured camera, lights and
    // selection stay.
    m_bLayoutLoaded = false;
    for (UIWindow*& p : m_apWindows)
        p = nullptr;
    for (UITextLine*& p : m_apInputs)
        p = nullptr;
    m_pPickLabel = nullptr;
    m_pActiveBox = nullptr;
    m_pPickBox = nullptr;
    m_vecBindings.clear();
}

bool CtDebugPanel::LoadLayout()
{
    // Forgetting first means a failed read leaves no widgets from an earlier read. m_bLayoutLoaded
    // then stays false, so EnsureLayout tries again at the next window action.
    ForgetLayout();
    ClientUI* pUI = m_rOwner.GetEngine().pUI;
    if (!pUI || !pUI->LoadLayout(LAYOUT))
        return false;
    m_bLayoutLoaded = true;
    // SetUpWindow dereferences the UI, so it is reached only after pUI has been checked here.
    for (int i = 0; i < WINDOW_COUNT; ++i)
        SetUpWindow(Window(i));
    return true;
}

bool CtDebugPanel::EnsureLayout()
{
    // Reads the layout only when none is loaded, and is false when that read fails.
    return m_bLayoutLoaded || LoadLayout();
}

void CtDebugPanel::SetUpWindow(Window eWindow)
{
    ClientUI& rUI = *m_rOwner.GetEngine().pUI;
    // A window missing from the layout stays null along with its inputs and bindings, and
    // ToggleWindow then ignores it.
    UIWindow* pWindow = rUI.FindWindow(nullptr, WINDOW_NAMES[eWindow]);
    m_apWindows[eWindow] = pWindow;
    if (!pWindow)
        return;
    // The panel writes and reads an input's text through its text line.
    for (int i = WINDOW_FIRST_INPUT[eWindow]; i < WINDOW_FIRST_INPUT[eWindow + 1]; ++i)
    {
        // WINDOW_FIRST_INPUT bounds each window's range; for example, the light window covers
        // LIGHT_AMBIENT up to, but not including, OBJECT_ID. An input that is not found leaves its
        // slot null.
        UIInput* pInput = rUI.FindInput(pWindow, INPUT_NAMES[i]);
        m_apInputs[i] = pInput ? &pInput->mLine : nullptr;
    }
    float fTime = 0;
    switch (eWindow)
    {
    case WINDOW_CAMERA:
        Bind(pWindow, "PositionGo", &CtDebugPanel::OnCameraPosition);
        Bind(pWindow, "RotationGo", &CtDebugPanel::OnCameraRotation);
        Bind(pWindow, "ScaleGo", &CtDebugPanel::OnCameraScale);
        Bind(pWindow, "RangeGo", &CtDebugPanel::OnCameraRange);
        Bind(pWindow, "DollyGo", &CtDebugPanel::OnCameraDolly);
        Bind(pWindow, "AnimTimeGo", &CtDebugPanel::OnCameraAnimTime);
        BindCheckbox(pWindow, "Active_Checkbox", &CtDebugPanel::OnCameraActive, &m_pActiveBox);
        // The move time starts as the number in the layout's text, and keeps its earlier value
        // when that text does not parse.
        if (ReadNumbers(CAMERA_ANIM_TIME, 1, &fTime))
            m_fCameraMoveTime = fTime;
        break;
    case WINDOW_LIGHT:
        Bind(pWindow, "AmbientGo", &CtDebugPanel::OnLightAmbient);
        Bind(pWindow, "DiffuseGo", &CtDebugPanel::OnLightDiffuse);
        Bind(pWindow, "SpecularGo", &CtDebugPanel::OnLightSpecular);
        Bind(pWindow, "RangeGo", &CtDebugPanel::OnLightRange);
        Bind(pWindow, "PowerGo", &CtDebugPanel::OnLightPower);
        Bind(pWindow, "BrightnessGo", &CtDebugPanel::OnLightBrightness);
        Bind(pWindow, "PostionGo", &CtDebugPanel::OnLightPosition);
        Bind(pWindow, "RotationGo", &CtDebugPanel::OnLightRotation);
        Bind(pWindow, "ScaleGo", &CtDebugPanel::OnLightScale);
        break;
    // The object window is the only other value SetUpWindow is called with.
    default:
        Bind(pWindow, "IDGo", &CtDebugPanel::OnObjectID);
        Bind(pWindow, "ModelGo", &CtDebugPanel::OnObjectModel);
        Bind(pWindow, "TextureGo", &CtDebugPanel::OnObjectTexture);
        Bind(pWindow, "DiffuseGo", &CtDebugPanel::OnObjectDiffuse);
        Bind(pWindow, "SpecularGo", &CtDebugPanel::OnObjectSpecular);
        Bind(pWindow, "GlowGo", &CtDebugPanel::OnObjectGlow);
        Bind(pWindow, "PosGo", &CtDebugPanel::OnObjectPosition);
        Bind(pWindow, "RotGo", &CtDebugPanel::OnObjectRotation);
        Bind(pWindow, "ScaleGo", &CtDebugPanel::OnObjectScale);
        Bind(pWindow, "AnimTimeGo", &CtDebugPanel::OnObjectAnimTime);
        BindCheckbox(pWindow, "Pick_Checkbox", &CtDebugPanel::OnPickBox, &m_pPickBox);
        // Filled by Pick with the clicked point's coordinates, and cleared by RefreshObject.
        m_pPickLabel = rUI.FindLabel(pWindow, "Object_Postion_Label");
        if (ReadNumbers(OBJECT_ANIM_TIME, 1, &fTime))
            m_fObjectMoveTime = fTime;
        break;
    }
}

void CtDebugPanel::Bind(UIWindow* pWindow, const char* pcButton, Action pfnAction)
{
    UIButton* pButton = m_rOwner.GetEngine().pUI->FindButton(pWindow, pcButton);
    // A button the window lacks gets no binding, so its action can never run.
    if (!pButton)
        return;
    // The button's key handler becomes the panel's, and RunBinding picks the action by the
    // button's address.
    pButton->mOnKey = fastdelegate::MakeDelegate(this, &CtDebugPanel::OnButtonKey);
    m_vecBindings.push_back(Binding{pButton, pfnAction});
}

void CtDebugPanel::BindCheckbox(UIWindow* pWindow, const char* pcBox, Action pfnAction, UICheckbox** ppBox)
{
    // The field is written even when the box is missing, so it never keeps a box from an earlier
    // layout.
    UICheckbox* pBox = m_rOwner.GetEngine().pUI->FindCheckbox(pWindow, pcBox);
    *ppBox = pBox;
    if (!pBox)
        return;
    pBox->mOnKey = fastdelegate::MakeDelegate(this, &CtDebugPanel::OnCheckboxKey);
    m_vecBindings.push_back(Binding{pBox, pfnAction});
}

// Buttons act on a left-button press inside them.
bool CtDebugPanel::OnButtonKey(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bDown)
{
    // Only left presses whose point lies inside the area run the action, and true reports that it
    // ran.
    if (uKey != KEY_MOUSE_LEFT || !bDown || !pArea || !pPosition || !pArea->Contains(*pPosition))
        return false;
    RunBinding(pArea);
    return true;
}

// Check boxes act on every left-button event inside them, press or release.
bool CtDebugPanel::OnCheckboxKey(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bDown)
{
    (void)bDown;
    // Because bDown is ignored, a press and its release each run the action.
    if (uKey != KEY_MOUSE_LEFT || !pArea || !pPosition || !pArea->Contains(*pPosition))
        return false;
    RunBinding(pArea);
    return true;
}

void CtDebugPanel::RunBinding(UIArea* pArea)
{
    // Only the widgets of the layout now read: one read before still carries
    // this handler, but is no longer the panel's.
    for (const Binding& b : m_vecBindings)
        if (b.pArea == pArea)
        {
            (this->*b.pfnAction)();
            // Stops at the first pair with this area.
            return;
        }
}

void CtDebugPanel::SetText(Input eInput, const char* pcText)
{
    // A missing input is skipped silently.
    if (UITextLine* pLine = m_apInputs[eInput])
        pLine->SetText(String(pcText));
}

bool CtDebugPanel::ReadText(Input eInput, const char*& rpcText) const
{
    const UITextLine* pLine = m_apInputs[eInput];
    if (!pLine)
        return false;
    rpcText = pLine->GetText().c_str();
    return true;
}

// As "%f %f ..." reads: blanks before each number, anything after the last
// ignored. A number that is not finite does not count as one.
bool CtDebugPanel::ReadNumbers(Input eInput, uint32_t uCount, float* pfOut) const
{
    const char* pcText = nullptr;
    if (!ReadText(eInput, pcText))
        return false;
    float af[4] = {};
    // The numbers are parsed into a local array first, so a failure part-way leaves pfOut
    // untouched. More than four numbers are refused.
    if (uCount > 4)
        return false;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        char* pcEnd = nullptr;
        errno = 0;
        // strtof skips leading blanks and stops where the number ends. So "1.5 2 x" gives 1.5 then
        // 2, and a third read fails because "x" yields nothing. Overflowing text such as "1e40"
        // gives infinity and fails.
        const float f = std::strtof(pcText, &pcEnd);
        if (pcEnd == pcText || !std::isfinite(f))
            return false;
        af[i] = f;
        pcText = pcEnd;
    }
    for (uint32_t i = 0; i < uCount; ++i)
        pfOut[i] = af[i];
    return true;
}

DebugCamera* CtDebugPanel::LiveCamera() const
{
    CtScene* pScene = m_rOwner.GetScene();
    // The stored camera is returned only while the scene's current camera is that same pointer, so
    // after a scene or camera change every camera action does nothing.
    return pScene && m_pCamera && pScene->GetCamera() == m_pCamera ? m_pCamera : nullptr;
}

PointLight* CtDebugPanel::LivePointLight() const
{
    CtScene* pScene = m_rOwner.GetScene();
    // Same rule as LiveCamera, applied to each light.
    return pScene && m_pPointLight && pScene->GetPointLight() == m_pPointLight ? m_pPointLight : nullptr;
}

DirectionalLight* CtDebugPanel::LiveDirectionalLight() const
{
    CtScene* pScene = m_rOwner.GetScene();
    return pScene && m_pDirectionalLight && pScene->GetDirectionalLight() == m_pDirectionalLight
               ? m_pDirectionalLight
               : nullptr;
}

GameObject* CtDebugPanel::GetSelected() const
{
    CtScene* pScene = m_rOwner.GetScene();
    // The scene must still find the selected id, and must find this very object under it;
    // otherwise nothing counts as selected.
    return pScene && m_pSelected && pScene->FindObject(m_iSelectedID) == m_pSelected ? m_pSelected : nullptr;
}

void CtDebugPanel::Select(GameObject* pObject)
{
    m_pSelected = pObject;
    // Id 0 goes with a null selection.
    m_iSelectedID = pObject ? pObject->GetID() : 0;
}

void CtDebugPanel::ToggleWindow(Window eWindow)
{
    if (!EnsureLayout())
        return;
    UIWindow* pWindow = m_apWindows[eWindow];
    if (!pWindow)
        return;
    // Shown state comes from the run-wide flags, not from this panel, so a window shown by an
    // earlier panel is hidden by this panel's first toggle.
    if (s_abShown[eWindow])
    {
        pWindow->Hide(FADE_SECONDS);
        s_abShown[eWindow] = false;
        // Hiding the object window also ends pick mode, so clicks stop selecting objects.
        if (eWindow == WINDOW_OBJECT)
            m_bPickMode = false;
        return;
    }
    CtScene* pScene = m_rOwner.GetScene();
    switch (eWindow)
    {
    case WINDOW_CAMERA:
        // The camera and lights are captured when the window opens. A later scene change makes the
        // live checks fail instead of following the new ones.
        m_pCamera = pScene ? pScene->GetCamera() : nullptr;
        RefreshCamera();
        break;
    case WINDOW_LIGHT:
        m_pPointLight = pScene ? pScene->GetPointLight() : nullptr;
        m_pDirectionalLight = pScene ? pScene->GetDirectionalLight() : nullptr;
        RefreshLight();
        break;
    default:
        // Pick mode resumes as the check box stands, and the selection is cleared, so the window
        // opens showing no object.
        m_bPickMode = m_pPickBox && (m_pPickBox->GetState() & UIButton::STATE_PRESSED);
        Select(nullptr);
        RefreshObject();
        break;
    }
    pWindow->Show(FADE_SECONDS);
    pWindow->BringToFront(nullptr);
    s_abShown[eWindow] = true;
}

void CtDebugPanel::RefreshCamera()
{
    DebugCamera* pCamera = LiveCamera();
    if (!pCamera)
    {
        // Every camera input except the move time shows the placeholder. The move-time text
        // becomes "1.0" while m_fCameraMoveTime keeps its value.
        for (int i = CAMERA_POSITION; i < CAMERA_ANIM_TIME; ++i)
            SetText(Input(i), NO_CAMERA);
        SetText(CAMERA_ANIM_TIME, "1.0");
        return;
    }
    SetText(CAMERA_POSITION, Vector3Text(pCamera->GetRelativePosition()).c_str());
    SetText(CAMERA_ROTATION, Vector3Text(pCamera->GetRelativeRotation().ToEuler()).c_str());
    SetText(CAMERA_SCALE, FloatText(pCamera->GetRelativeScale()).c_str());
    SetText(CAMERA_RANGE, Vector3Text(pCamera->GetRange()).c_str());
    SetText(CAMERA_DOLLY, Vector3Text(pCamera->GetDolly()).c_str());
    SetText(CAMERA_ANIM_TIME, MoveTimeText(m_fCameraMoveTime).c_str());
}

void CtDebugPanel::RefreshLight()
{
    PointLight* pPoint = LivePointLight();
    DirectionalLight* pDirectional = LiveDirectionalLight();
    // When both lights are live, the point light is shown, but changes still go to both through
    // ForEachLight.
    LightBase* pLight = pPoint ? static_cast<LightBase*>(pPoint) : pDirectional;
    if (!pLight)
    {
        for (int i = LIGHT_AMBIENT; i <= LIGHT_SCALE; ++i)
            SetText(Input(i), NO_LIGHT);
        return;
    }
    SetText(LIGHT_AMBIENT, ColorText(pLight->GetAmbient()).c_str());
    SetText(LIGHT_DIFFUSE, ColorText(pLight->GetDiffuse()).c_str());
    SetText(LIGHT_SPECULAR, ColorText(pLight->GetSpecular()).c_str());
    // Range and power are shown only for point lights.
    if (pPoint)
    {
        SetText(LIGHT_RANGE, FloatText(pPoint->GetRange()).c_str());
        SetText(LIGHT_POWER, FloatText(pPoint->GetPower()).c_str());
    }
    else
    {
        SetText(LIGHT_RANGE, POINT_ONLY);
        SetText(LIGHT_POWER, POINT_ONLY);
    }
    SetText(LIGHT_BRIGHTNESS, FloatText(pLight->GetBrightness()).c_str());
    SetText(LIGHT_POSITION, Vector3Text(pLight->GetRelativePosition()).c_str());
    SetText(LIGHT_ROTATION, Vector3Text(pLight->GetRelativeRotation().ToEuler()).c_str());
    SetText(LIGHT_SCALE, FloatText(pLight->GetRelativeScale()).c_str());
}

void CtDebugPanel::RefreshObject()
{
    // The pick coordinates are cleared on every refresh, and Pick writes them again after its own
    // refresh.
    if (m_pPickLabel)
        m_pPickLabel->SetText(String(""));
    GameObject* pObject = GetSelected();
    if (!pObject)
    {
        SetText(OBJECT_ID, NO_OBJECT);
        // With no selection, the model through scale inputs are emptied, and the move-time input
        // is left as it was.
        for (int i = OBJECT_MODEL; i <= OBJECT_SCALE; ++i)
            SetText(Input(i), "");
        return;
    }
    char ac[32];
    // Printed as a whole number, which OnObjectID reads back.
    std::snprintf(ac, sizeof ac, "%d", int(pObject->GetID()));
    SetText(OBJECT_ID, ac);

    ModelInstance* pInstance = pObject->GetObject().GetInstance();
    Model* pModel = pInstance ? pInstance->GetModel() : nullptr;
    SetText(OBJECT_MODEL, pModel ? pModel->GetName().c_str() : NO_MODEL);

    IMaterial* pMaterial = pObject->GetObject().GetMaterial();
    const ITexture* pTexture = nullptr;
    // The texture shown is the first texture of the first rendering method, by its source at index
    // 0. Any empty list gives the placeholder.
    if (pMaterial && pMaterial->GetRenderingMethods().Count() != 0 &&
        pMaterial->GetRenderingMethods()[0].textures.Count() != 0)
        pTexture = pMaterial->GetRenderingMethods()[0].textures[0];
    SetText(OBJECT_TEXTURE, pTexture ? pTexture->GetSource(0).c_str() : NO_TEXTURE);
    if (pMaterial)
    {
        SetText(OBJECT_DIFFUSE, Color4Text(pMaterial->GetDiffuse()).c_str());
        SetText(OBJECT_SPECULAR, Color4Text(pMaterial->GetSpecular()).c_str());
        SetText(OBJECT_GLOW, FloatText(pMaterial->GetGlow()).c_str());
    }
    else
    {
        SetText(OBJECT_DIFFUSE, NO_MATERIAL);
        SetText(OBJECT_SPECULAR, NO_MATERIAL);
        SetText(OBJECT_GLOW, NO_MATERIAL);
    }
    float x = 0, y = 0, z = 0;
    pObject->GetPosition(x, y, z);
    SetText(OBJECT_POSITION, Plain3(x, y, z).c_str());
    pObject->GetRotation(x, y, z);
    SetText(OBJECT_ROTATION, Plain3(x, y, z).c_str());
    SetText(OBJECT_SCALE, FloatText(pObject->GetScale()).c_str());
}

void CtDebugPanel::SwitchWindowMode()
{
    IWindow* pWindow = m_rOwner.GetEngine().pWindow;
    if (!pWindow)
        return;
    // The first F8 of the run reads the current style. A window found full screen then comes back
    // at the remembered 900 by 600.
    if (!s_bModeKnown)
    {
        s_bModeKnown = true;
        s_bWindowed = pWindow->GetStyle() == IWindow::STYLE_WINDOWED;
        s_windowSize = Vector2i(REMEMBERED_WIDTH, REMEMBERED_HEIGHT);
    }
    if (s_bWindowed)
    {
        // Going full screen remembers the current size for the next F8, so a 1024x768 window goes
        // full screen and returns at 1024x768.
        s_windowSize = pWindow->GetSize(true);
        pWindow->SetStyle(IWindow::STYLE_FULL_SCREEN);
        s_bWindowed = false;
    }
    else
    {
        pWindow->SetSize(s_windowSize, true);
        pWindow->SetStyle(IWindow::STYLE_WINDOWED);
        s_bWindowed = true;
    }
}

void CtDebugPanel::Pick(const Vector2i& position)
{
    if (!EnsureLayout())
        return;
    CtScene* pScene = m_rOwner.GetScene();
    // The pick's result replaces the selection, and a null result clears it.
    Select(pScene ? pScene->PickObject(position.x, position.y) : nullptr);
    RefreshObject();
    IGraphics* pGraphics = m_rOwner.GetEngine().pGraphics;
    // The depth (z) of the graphics' 3D point is used when the scene converts the same screen
    // point. Missing graphics or a missing scene give zero vectors.
    const Vector3f world = pGraphics ? pGraphics->ConvertTo3D(position) : Vector3f();
    const Vector3f onScene = pScene ? pScene->ConvertTo3D(position, world.z) : Vector3f();
    if (!m_pPickLabel)
        return;
    char ac[256];
    // Shows the screen point, then the graphics' 3D point, then the scene's 3D point, with two
    // decimals each.
    std::snprintf(ac, sizeof ac, "2D:[%d,%d]->3D:[%5.2f, %5.2f, %5.2f] (%5.2f, %5.2f, %5.2f)",
                  int(position.x), int(position.y), double(world.x), double(world.y), double(world.z),
                  double(onScene.x), double(onScene.y), double(onScene.z));
    m_pPickLabel->SetText(String(ac));
}

// Camera window.

void CtDebugPanel::OnCameraPosition()
{
    float af[3];
    DebugCamera* pCamera = LiveCamera();
    if (!pCamera || !ReadNumbers(CAMERA_POSITION, 3, af))
        return;
    // Stops the running animation, then animates to the typed position over the camera move time,
    // keeping the current rotation and the dolly's y component.
    pCamera->Stop(true);
    pCamera->AnimateTo(ToVector(af), pCamera->GetRelativeRotation(), pCamera->GetDolly().y,
                       m_fCameraMoveTime);
}

void CtDebugPanel::OnCameraRotation()
{
    float af[3];
    DebugCamera* pCamera = LiveCamera();
    if (!pCamera || !ReadNumbers(CAMERA_ROTATION, 3, af))
        return;
    pCamera->Stop(true);
    // Like the position action, but animates to the rotation built from the three typed Euler
    // angles.
    pCamera->AnimateTo(pCamera->GetRelativePosition(), FromEuler(af), pCamera->GetDolly().y,
                       m_fCameraMoveTime);
}

void CtDebugPanel::OnCameraScale()
{
    float f;
    DebugCamera* pCamera = LiveCamera();
    // Scale and range are applied at once, without animation.
    if (pCamera && ReadNumbers(CAMERA_SCALE, 1, &f))
        pCamera->SetRelativeScale(f);
}

void CtDebugPanel::OnCameraRange()
{
    float af[3];
    DebugCamera* pCamera = LiveCamera();
    if (pCamera && ReadNumbers(CAMERA_RANGE, 3, af))
        pCamera->SetRange(ToVector(af));
}

void CtDebugPanel::OnCameraDolly()
{
    float af[3];
    if (!ReadNumbers(CAMERA_DOLLY, 3, af))
        return;
    // The three numbers also set the volumes of audio layers 0, 1 and 2, even when no camera is
    // live.
    if (IAudio* pAudio = m_rOwner.GetEngine().pAudio)
        for (uint32_t i = 0; i < 3; ++i)
            pAudio->SetLayerVolume(i, af[i], VOLUME_FADE_SECONDS);
    if (DebugCamera* pCamera = LiveCamera())
        pCamera->SetDolly(ToVector(af));
}

void CtDebugPanel::OnCameraAnimTime()
{
    float f;
    // Used by the next camera position or rotation action.
    if (ReadNumbers(CAMERA_ANIM_TIME, 1, &f))
        m_fCameraMoveTime = f;
}

void CtDebugPanel::OnCameraActive()
{
    CtScene* pScene = m_rOwner.GetScene();
    // Refreshes the inputs only while the captured camera is live. When checked with a live
    // camera, the camera goes to the owner's SteerCamera; when unchecked, nullptr goes; when
    // checked with no live camera, nothing changes.
    if (pScene && m_pCamera && pScene->GetCamera() == m_pCamera)
        RefreshCamera();
    DebugCamera* pCamera = LiveCamera();
    const bool bChecked = m_pActiveBox && (m_pActiveBox->GetState() & UIButton::STATE_PRESSED);
    if (bChecked && pCamera)
        m_rOwner.SteerCamera(pCamera);
    else if (!bChecked)
        m_rOwner.SteerCamera(nullptr);
}

// Light window.

void CtDebugPanel::ForEachLight(const std::function<void(LightBase&)>& fnChange)
{
    // Both lights get the change when both are live, and neither when none is.
    if (PointLight* pPoint = LivePointLight())
        fnChange(*pPoint);
    if (DirectionalLight* pDirectional = LiveDirectionalLight())
        fnChange(*pDirectional);
}

void CtDebugPanel::OnLightAmbient()
{
    float af[3];
    if (ReadNumbers(LIGHT_AMBIENT, 3, af))
        ForEachLight([&](LightBase& rLight) { rLight.SetAmbient(Color3f(af[0], af[1], af[2])); });
}

void CtDebugPanel::OnLightDiffuse()
{
    float af[3];
    if (ReadNumbers(LIGHT_DIFFUSE, 3, af))
        ForEachLight([&](LightBase& rLight) { rLight.SetDiffuse(Color3f(af[0], af[1], af[2])); });
}

void CtDebugPanel::OnLightSpecular()
{
    float af[3];
    if (ReadNumbers(LIGHT_SPECULAR, 3, af))
        ForEachLight([&](LightBase& rLight) { rLight.SetSpecular(Color3f(af[0], af[1], af[2])); });
}

void CtDebugPanel::OnLightRange()
{
    float f;
    PointLight* pPoint = LivePointLight();
    // Range and power change only a live point light.
    if (pPoint && ReadNumbers(LIGHT_RANGE, 1, &f))
        pPoint->SetRange(f);
}

void CtDebugPanel::OnLightPower()
{
    float f;
    PointLight* pPoint = LivePointLight();
    if (pPoint && ReadNumbers(LIGHT_POWER, 1, &f))
        pPoint->SetPower(f);
}

void CtDebugPanel::OnLightBrightness()
{
    float f;
    if (!ReadNumbers(LIGHT_BRIGHTNESS, 1, &f))
        return;
    // Same order as ForEachLight, written out directly.
    if (PointLight* pPoint = LivePointLight())
        pPoint->SetBrightness(f);
    if (DirectionalLight* pDirectional = LiveDirectionalLight())
        pDirectional->SetBrightness(f);
}

void CtDebugPanel::OnLightPosition()
{
    float af[3];
    if (ReadNumbers(LIGHT_POSITION, 3, af))
        ForEachLight([&](LightBase& rLight) { rLight.SetRelativePosition(ToVector(af)); });
}

void CtDebugPanel::OnLightRotation()
{
    float af[3];
    if (ReadNumbers(LIGHT_ROTATION, 3, af))
        ForEachLight([&](LightBase& rLight) { rLight.SetRelativeRotation(FromEuler(af)); });
}

void CtDebugPanel::OnLightScale()
{
    float f;
    if (ReadNumbers(LIGHT_SCALE, 1, &f))
        ForEachLight([&](LightBase& rLight) { rLight.SetRelativeScale(f); });
}

// Object window.

void CtDebugPanel::OnObjectID()
{
    float f;
    CtScene* pScene = m_rOwner.GetScene();
    if (!pScene || !ReadNumbers(OBJECT_ID, 1, &f))
        return;
    // Truncated toward zero; a number no 32-bit id can hold selects nothing.
    const double dID = std::trunc(double(f));
    // For example, "12.9" selects id 12, "-3.7" selects id -3, and "5e9" selects nothing; the
    // window then shows the new selection or the no-object text.
    const bool bFits = dID >= double(INT32_MIN) && dID <= double(INT32_MAX);
    Select(bFits ? pScene->FindObject(int32_t(dID)) : nullptr);
    RefreshObject();
}

void CtDebugPanel::OnObjectModel()
{
    const char* pcText = nullptr;
    GameObject* pObject = GetSelected();
    // The model and texture inputs pass their text as typed, without parsing.
    if (pObject && ReadText(OBJECT_MODEL, pcText))
        pObject->SetRes(pcText);
}

void CtDebugPanel::OnObjectTexture()
{
    const char* pcText = nullptr;
    GameObject* pObject = GetSelected();
    if (pObject && ReadText(OBJECT_TEXTURE, pcText))
        pObject->SetTexture(pcText);
}

void CtDebugPanel::OnObjectDiffuse()
{
    float af[4];
    GameObject* pObject = GetSelected();
    // Diffuse goes through the object's SetColor, while specular and glow go straight to its
    // material.
    if (pObject && ReadNumbers(OBJECT_DIFFUSE, 4, af))
        pObject->SetColor(af[0], af[1], af[2], af[3]);
}

void CtDebugPanel::OnObjectSpecular()
{
    float af[4];
    GameObject* pObject = GetSelected();
    // Without a material, typed specular and glow values are ignored.
    IMaterial* pMaterial = pObject ? pObject->GetObject().GetMaterial() : nullptr;
    if (pMaterial && ReadNumbers(OBJECT_SPECULAR, 4, af))
        pMaterial->SetSpecular(ColorPair(Color4f(af[0], af[1], af[2], af[3])));
}

void CtDebugPanel::OnObjectGlow()
{
    float f;
    GameObject* pObject = GetSelected();
    IMaterial* pMaterial = pObject ? pObject->GetObject().GetMaterial() : nullptr;
    if (pMaterial && ReadNumbers(OBJECT_GLOW, 1, &f))
        pMaterial->SetGlow(f);
}

void CtDebugPanel::OnObjectPosition()
{
    float af[3];
    GameObject* pObject = GetSelected();
    if (!pObject || !ReadNumbers(OBJECT_POSITION, 3, af))
        return;
    float x = 0, y = 0, z = 0;
    // A zero-time move to the current position comes first, then the timed move to the typed one;
    // rotation and scale follow the same pattern.
    pObject->GetPosition(x, y, z);
    pObject->MoveTo(x, y, z, 0);
    pObject->MoveTo(af[0], af[1], af[2], m_fObjectMoveTime);
    CtSfxSystem* pEffects = m_rOwner.GetEffects();
    if (!pEffects)
        return;
    // With an effect system, the effect plays on the object and also at the origin and at three
    // fixed offsets from it.
    pEffects->PlaySfx(EFFECT, pObject);
    const Vector3f aAt[] = {Vector3f(0, 0, 0), Vector3f(50, 0, 0), Vector3f(-100, 0, 0), Vector3f(0, -50, 0)};
    for (const Vector3f& at : aAt)
        pEffects->PlaySfx(EFFECT, at);
}

void CtDebugPanel::OnObjectRotation()
{
    float af[3];
    GameObject* pObject = GetSelected();
    if (!pObject || !ReadNumbers(OBJECT_ROTATION, 3, af))
        return;
    float x = 0, y = 0, z = 0;
    pObject->GetRotation(x, y, z);
    pObject->RotationTo(x, y, z, 0);
    pObject->RotationTo(af[0], af[1], af[2], m_fObjectMoveTime);
}

void CtDebugPanel::OnObjectScale()
{
    float f;
    GameObject* pObject = GetSelected();
    if (!pObject || !ReadNumbers(OBJECT_SCALE, 1, &f))
        return;
    pObject->ScaleTo(pObject->GetScale(), 0);
    pObject->ScaleTo(f, m_fObjectMoveTime);
}

void CtDebugPanel::OnObjectAnimTime()
{
    float f;
    // Used by the next object position, rotation or scale action.
    if (ReadNumbers(OBJECT_ANIM_TIME, 1, &f))
        m_fObjectMoveTime = f;
}

void CtDebugPanel::OnPickBox()
{
    // Read from the box's pressed state after the click, so both the press and the release set
    // pick mode again.
    m_bPickMode = m_pPickBox && (m_pPickBox->GetState() & UIButton::STATE_PRESSED);
}

std::unique_ptr<DebugPanel> MakeDebugPanel(CtControl& rOwner)
{
    // Returned as a DebugPanel, owned by whoever calls the maker.
    return std::unique_ptr<DebugPanel>(new CtDebugPanel(rOwner));
}

void InstallDebugPanel()
{
    // Registers MakeDebugPanel, so debug editors made after this build this panel.
    SetDebugPanelMaker(&MakeDebugPanel);
}
} // namespace Nx
