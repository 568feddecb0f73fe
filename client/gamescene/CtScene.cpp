/*
 * Runs a client scene on the engine core. Load reads a scene document, takes its GameScene object
 * and GameCamera debug camera, and renames both after the path. AddObject makes each game object
 * an Animatable child named by its decimal id, so picks and animation callbacks find it again
 * through ReadID. A SceneWatch script on the scene object and on the camera calls OnWatchedGone
 * when the engine deletes them, which drops the stored pointers. Track ends and camera stops
 * hooked by ActionListener become queued reports; a ScenePump listed in the core's post-scene
 * updates delivers them to the Lua listeners that SetScriptState took, and m_pbGone lets a
 * delivery notice that a listener destroyed the scene.
 */
#include "gamescene/CtScene.h"

#include "Utility/TUtReport.h"
#include "basic/NxFile.h"
#include "basic/NxMath.h"
#include "basic/NxMatrix.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "render/NxIGraphics.h"
#include "scene/NxAnimatable.h"
#include "scene/NxCamera.h"
#include "scene/NxLight.h"
#include "scene/NxModelInstance.h"
#include "scene/NxScene.h"
#include "script/CLuaState.h"
#include "script/ScriptPointers.h"
#include "window/NxIWindow.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace Nx
{
namespace
{
// SetScriptState reads both listener functions from this Lua table.
const char* const SCENE_SCRIPT_TABLE = "scene";

NX_CLASS_NAME(CLASS_SCENE_WATCH, "Scene Watch");

// Attached to an engine object that a scene keeps a pointer to: the engine
// deletes an object's scripts when the object leaves its tree or dies, and
// the watch then tells its listeners. (Such an object written to a document
// carries the watch's type name; read back, the watch is bare and silent.)
class SceneWatch : public Script
{
public:
    typedef fastdelegate::FastDelegate<void(Object*)> Listener;

    // The listeners are swapped out before the calls, so a listener that adds or removes one does
    // not alter the vector being walked; each one receives the watched object.
    ~SceneWatch() override
    {
        std::vector<Listener> listeners;
        listeners.swap(m_listeners);
        for (const Listener& listener : listeners)
            listener(m_pWatched);
    }
    ClassID GetTypeName() const override { return CLASS_SCENE_WATCH; }

    // A listener added twice is kept once, so one Remove clears it; m_pWatched is whatever object
    // the last Add named.
    void Add(Object* pWatched, const Listener& listener)
    {
        m_pWatched = pWatched;
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            m_listeners.push_back(listener);
    }
    void Remove(const Listener& listener)
    {
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    }

    static SceneWatch* Of(Object* pObject, bool bCreate)
    {
        static std::once_flag s_registered;
        // The creator is registered on first use, before any lookup by this script id.
        std::call_once(s_registered,
                       []() { Object::RegisterScript(String(CLASS_SCENE_WATCH), ScriptCreator(&Make)); });
        Script* pScript =
            bCreate ? pObject->GetScriptByID(CLASS_SCENE_WATCH) : pObject->FindScript(CLASS_SCENE_WATCH);
        // The type check guards the cast: a script with this id but of another type yields null.
        return pScript && pScript->GetTypeName() == CLASS_SCENE_WATCH ? static_cast<SceneWatch*>(pScript)
                                                                      : nullptr;
    }

private:
    static Script* Make() { return new SceneWatch; }

    Object* m_pWatched = nullptr;
    std::vector<Listener> m_listeners;
};

// A decimal id: an optional minus sign and digits, within 32 bits.
bool ReadID(const String& sName, int32_t& iID)
{
    // IsInteger screens the text, and strtoll with the range check then rejects anything beyond 32
    // bits: "3000000000" exceeds INT32_MAX (2147483647) and fails, while "-5" gives -5.
    if (!sName.IsInteger())
        return false;
    errno = 0;
    char* pcEnd = nullptr;
    const long long ll = std::strtoll(sName.c_str(), &pcEnd, 10);
    if (errno != 0 || !pcEnd || *pcEnd != '\0' || ll < INT32_MIN || ll > INT32_MAX)
        return false;
    iID = int32_t(ll);
    return true;
}

// Set while listeners run: the engine's scene update is over then, so a
// report that comes up meanwhile (a script stopping the camera) goes at once.
int s_iDelivering = 0;
} // namespace

// The scene's entry in the core's list run after each scene update. The list
// has no removal: a pump outlives its scene, leaves the list at its next run,
// and is reused after that. Pumps of a core that ended stay unused.
struct ScenePump
{
    CtScene* pScene = nullptr;
    bool bListed = false;

    // While its scene lives, each run delivers reports and returns 0; once pScene is cleared it
    // returns -1 and marks itself unlisted, which lets TakePump hand it out again.
    float Run()
    {
        if (!pScene)
        {
            bListed = false;
            return -1.0f;
        }
        pScene->DeliverReports();
        return 0.0f;
    }
};

namespace
{
ScenePump* TakePump()
{
    // The vector is created on the heap and never destroyed, so no pump whose address a core's
    // list may hold ever goes away.
    static std::vector<std::unique_ptr<ScenePump>>* s_pPumps = new std::vector<std::unique_ptr<ScenePump>>;
    // A pump is reused only when it has no scene and has left the list.
    for (const std::unique_ptr<ScenePump>& p : *s_pPumps)
        if (!p->pScene && !p->bListed)
            return p.get();
    s_pPumps->emplace_back(new ScenePump);
    return s_pPumps->back().get();
}
} // namespace

CtScene::CtScene(Core* pCore, IGraphics* pGraphics, IWindow* pWindow)
    : m_pCore(pCore), m_pGraphics(pGraphics), m_pWindow(pWindow)
{
}

CtScene::~CtScene()
{
    // A DeliverReports further up the stack sees its flag set and stops using this scene.
    if (m_pbGone)
        *m_pbGone = true;
    // The pump stays listed; its next run finds no scene and unlists itself.
    if (m_pPump)
        m_pPump->pScene = nullptr;
    DropListeners();
    DeleteObjects();
    // The camera first: it may live under the scene object.
    DebugCamera* pCamera = m_pCamera;
    Object* pSceneObject = m_pSceneObject;
    // Unsetting removes this scene's watch listeners, so the deletes below do not call
    // OnWatchedGone on a scene being destroyed.
    SetCamera(nullptr);
    SetSceneObject(nullptr);
    delete pCamera;
    delete pSceneObject;
    m_bLoaded = false;
}

// A name is read by whoever searches the parent's children (a loader thread
// too): it changes under the parent's lock.
static void Rename(Object* pObject, const String& sName)
{
    Object* pParent = pObject->GetParent();
    if (pParent)
        pParent->Lock();
    pObject->SetName(sName);
    if (pParent)
        pParent->Unlock();
}

Object* CtScene::FindUnder(Object* pRoot, const String& sName)
{
    if (!pRoot)
        return nullptr;
    pRoot->Lock();
    Object* pHit = pRoot->FindChild(sName, true);
    pRoot->Unlock();
    return pHit;
}

void CtScene::SetSceneObject(Object* pObject)
{
    // Setting the same object again keeps its game objects; any change deletes them first.
    if (pObject == m_pSceneObject)
        return;
    // The same listener value is used for Add and for the matching Remove.
    const SceneWatch::Listener listener(this, &CtScene::OnWatchedGone);
    if (m_pSceneObject)
    {
        // Game objects live under the scene object they were made in.
        DeleteObjects();
        if (SceneWatch* pWatch = SceneWatch::Of(m_pSceneObject, false))
            pWatch->Remove(listener);
    }
    m_pSceneObject = pObject;
    if (pObject)
        if (SceneWatch* pWatch = SceneWatch::Of(pObject, true))
            pWatch->Add(pObject, listener);
}

void CtScene::SetCamera(DebugCamera* pCamera)
{
    if (pCamera == m_pCamera)
        return;
    const SceneWatch::Listener listener(this, &CtScene::OnWatchedGone);
    if (m_pCamera)
    {
        // The stop hook is cleared only when ActionListener set it; the flag is then reset so that
        // a new camera starts unhooked.
        ScriptPointers::Leave(m_pCamera, SCRIPT_CLASS_DEBUG_CAMERA);
        if (m_bCameraHooked)
            m_pCamera->SetStopHook(DebugCamera::StopHook());
        if (SceneWatch* pWatch = SceneWatch::Of(m_pCamera, false))
            pWatch->Remove(listener);
    }
    m_bCameraHooked = false;
    m_pCamera = pCamera;
    if (pCamera)
    {
        ScriptPointers::Enter(pCamera, SCRIPT_CLASS_DEBUG_CAMERA);
        if (SceneWatch* pWatch = SceneWatch::Of(pCamera, true))
            pWatch->Add(pCamera, listener);
    }
}

void CtScene::OnWatchedGone(Object* pObject)
{
    // The object is on its way out: no call into it but forgetting it.
    if (pObject && pObject == m_pCamera)
    {
        ScriptPointers::Leave(m_pCamera, SCRIPT_CLASS_DEBUG_CAMERA);
        m_pCamera = nullptr;
        m_bCameraHooked = false;
    }
    if (pObject && pObject == m_pSceneObject)
    {
        // Its children, the game objects' nodes among them, go with it.
        for (auto& entry : m_objects)
        {
            // ForgetEngineObjects comes before reset because the nodes are going with the scene
            // object, so the GameObject must not reach them.
            entry.second->ForgetEngineObjects();
            entry.second.reset();
        }
        m_objects.clear();
        m_pSceneObject = nullptr;
    }
}

void CtScene::DeleteObjects()
{
    // The map is empty before any object is destroyed, so lookups made during a destructor find
    // nothing.
    std::map<int32_t, std::unique_ptr<GameObject>> objects;
    objects.swap(m_objects);
    // In the order of their ids.
    for (auto& entry : objects)
        entry.second.reset();
}

bool CtScene::Load(const char* pcPath)
{
    if (!pcPath)
        return false;
    const String sPath(pcPath);
    // Load renames GameScene to the path, so a scene object with this name means the file is
    // already loaded and nothing is read.
    if (m_pSceneObject && m_pSceneObject->GetName() == sPath)
        return true;
    bool bRead = false;
    if (!PathStaysInDataFolder(pcPath))
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtScene::Load Error !",
                  "%s lies outside the data folder", pcPath);
    else
    {
        TreeNode document;
        // The document is read only for a path inside the data folder; a path outside is logged
        // and counts as a failed read.
        bRead = m_pCore && document.Load(pcPath) && m_pCore->Load(document, false);
    }
    Object* pFound = bRead ? FindUnder(m_pCore->GetScene(), String("GameScene")) : nullptr;
    if (!pFound)
    {
        // Any failure clears the camera and the scene object, which also deletes the previous game
        // objects.
        SetCamera(nullptr);
        SetSceneObject(nullptr);
        // Only a read that lacked GameScene is logged here.
        if (bRead)
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtScene::Load Error !",
                      "Load scene<%s> Error", pcPath);
        return false;
    }
    SetSceneObject(pFound);
    // After renaming, this object no longer answers to GameScene, and GetSceneFile returns the
    // path.
    Rename(pFound, sPath);
    Object* pCamera = FindUnder(m_pCore->GetScene(), String("GameCamera"));
    // Anything named GameCamera that is not a debug camera leaves the scene without a camera.
    if (pCamera && pCamera->IsOfClass(CLASS_DEBUG_CAMERA))
    {
        Rename(pCamera, String(sPath, "c"));
        SetCamera(static_cast<DebugCamera*>(pCamera));
    }
    else
        SetCamera(nullptr);
    m_bLoaded = true;
    return true;
}

void CtScene::Release()
{
    // Objects and pending reports go before the core releases its engine objects.
    DeleteObjects();
    m_reports.clear();
    if (m_pCore)
        m_pCore->Release();
    SetCamera(nullptr);
    SetSceneObject(nullptr);
    m_bLoaded = false;
}

void CtScene::Activate()
{
    if (m_pSceneObject)
        m_pSceneObject->SetFlag(Object::FLAG_ACTIVE, true);
}

void CtScene::Inactivate()
{
    if (m_pSceneObject)
        m_pSceneObject->SetFlag(Object::FLAG_ACTIVE, false);
}

bool CtScene::IsActivate() const
{
    return m_pSceneObject && m_pSceneObject->HasFlag(Object::FLAG_ACTIVE);
}

const char* CtScene::GetSceneFile() const
{
    return m_pSceneObject ? m_pSceneObject->GetName().c_str() : nullptr;
}

DebugCamera* CtScene::GetCamera() const
{
    // Null whenever there is no scene object, even when m_pCamera is still set.
    return m_pSceneObject ? m_pCamera : nullptr;
}

PointLight* CtScene::GetPointLight() const
{
    Object* pHit = FindUnder(m_pSceneObject, String("PLight"));
    return pHit && pHit->IsOfClass(CLASS_POINT_LIGHT) ? static_cast<PointLight*>(pHit) : nullptr;
}

DirectionalLight* CtScene::GetDirectionalLight() const
{
    Object* pHit = FindUnder(m_pSceneObject, String("DLight"));
    return pHit && pHit->IsOfClass(CLASS_DIRECTIONAL_LIGHT) ? static_cast<DirectionalLight*>(pHit) : nullptr;
}

Object* CtScene::FindNativeObject(const char* pcName) const
{
    return pcName ? FindUnder(m_pSceneObject, String(pcName)) : nullptr;
}

GameObject* CtScene::AddObject(int32_t iID, int32_t iType)
{
    if (!m_pSceneObject)
        return nullptr;
    // An existing id returns its object unchanged, and iType is ignored.
    auto it = m_objects.find(iID);
    if (it != m_objects.end())
        return it->second.get();
    String sName;
    // The child is named by its id, so 42 becomes "42", which ReadID turns back into the id in
    // PickObject and OnTrackEnd.
    sName.Format("%d", int(iID));
    m_pSceneObject->Lock();
    Object* pChild = m_pSceneObject->CreateChild(String(CLASS_ANIMATABLE), sName);
    m_pSceneObject->Unlock();
    // A child that was not created, or is not an Animatable, adds nothing.
    if (!pChild || !pChild->IsOfClass(CLASS_ANIMATABLE))
        return nullptr;
    Animatable* pNode = static_cast<Animatable*>(pChild);
    pNode->Lock();
    // OBJECT_GAME asks for a facets child and any other type for a model instance; only a model
    // instance is kept and made pickable.
    Object* pShown =
        pNode->CreateChild(String(iType == OBJECT_GAME ? CLASS_FACETS : CLASS_MODEL_INSTANCE), sName);
    pNode->Unlock();
    // A child of that name that shows no model (from the document) is not taken.
    ModelInstance* pInstance =
        pShown && pShown->IsOfClass(CLASS_MODEL_INSTANCE) ? static_cast<ModelInstance*>(pShown) : nullptr;
    if (pInstance)
        pInstance->SetFlag(Object::FLAG_PICKABLE, true);
    std::unique_ptr<GameObject> pObject(new GameObject(iID, iType, pNode, pInstance));
    GameObject* pAdded = pObject.get();
    m_objects[iID] = std::move(pObject);
    return pAdded;
}

GameObject* CtScene::FindObject(int32_t iID) const
{
    if (!m_pSceneObject)
        return nullptr;
    auto it = m_objects.find(iID);
    return it == m_objects.end() ? nullptr : it->second.get();
}

void CtScene::RemoveObject(int32_t iID)
{
    if (!m_pSceneObject)
        return;
    auto it = m_objects.find(iID);
    if (it == m_objects.end())
        return;
    // Out of the map before it goes.
    std::unique_ptr<GameObject> pObject = std::move(it->second);
    m_objects.erase(it);
    pObject.reset();
}

GameObject* CtScene::PickObject(int16_t iX, int16_t iY)
{
    if (!m_pSceneObject || !m_pGraphics)
        return nullptr;
    PickQuery query;
    // The ray starts at the screen point's 3D position and points away from the camera.
    query.point = m_pGraphics->ConvertTo3D(Vector2i(iX, iY));
    query.direction = query.point - m_pGraphics->GetCameraPosition();
    query.direction.Normalize();
    Object* pHit = m_pSceneObject->Pick(query);
    int32_t iID = 0;
    // The hit's name must read as the id of one of this scene's objects; any other hit gives null.
    return pHit && ReadID(pHit->GetName(), iID) ? FindObject(iID) : nullptr;
}

Vector3f CtScene::ConvertTo3D(const Vector2i& point, float fDepth) const
{
    if (!m_pSceneObject || !m_pCamera || !m_pWindow)
        return Vector3f();
    const Vector2i size = m_pWindow->GetSize(true);
    // A zero-size window would divide by zero below, so the origin is returned instead.
    if (size.x <= 0 || size.y <= 0)
        return Vector3f();
    // x runs from 0 to 1 leftward to right and y is flipped to run upward: in an 800 by 600
    // window, (400, 150) becomes (0.5, 0.75).
    const Vector2f normalised(float(point.x) / float(size.x), float(size.y - point.y) / float(size.y));
    // Range z is the field of view, kept within 1 to 180; range x and y are the near and far
    // distances.
    const float fFieldOfView = ClampFloat(m_pCamera->GetRange().z, 1.0f, 180.0f);
    // The eye as the frame places it: a debug camera's position is its
    // target, and it looks from "dolly" units behind.
    const Quaternion& rotation = m_pCamera->GetRelativeRotation();
    const Vector3f forward = rotation.YAxis();
    const Vector3f eye = m_pCamera->GetRelativePosition() - forward * m_pCamera->GetDolly().y;
    Matrix44 view, projection, inverse;
    view.SetLookAt(eye, forward, rotation.ZAxis());
    projection.SetPerspective(fFieldOfView, float(size.x) / float(size.y), m_pCamera->GetRange().x,
                              m_pCamera->GetRange().y);
    view.Multiply(projection, inverse);
    inverse.Invert();
    const Vector3f a = inverse.Unproject(normalised, 0.0f);
    const Vector3f b = inverse.Unproject(normalised, 1.0f);
    // A level ray never reaches another height: the near point then.
    const float fSpan = FloatAbs(b.z - a.z);
    if (fSpan < 1e-6f)
        return a;
    // t places fDepth by height: a.z 10, b.z -90 and fDepth 0 give a span of 100 and t 0.1, so the
    // result's z is 10*0.9 - 90*0.1 = 0.
    const float t = FloatAbs(a.z - fDepth) / fSpan;
    return a * (1.0f - t) + b * t;
}

void CtScene::ActionListener(GameObject* pObject)
{
    if (!m_pSceneObject || !pObject)
        return;
    // Only one of this scene's own objects, found by address.
    for (const auto& entry : m_objects)
        if (entry.second.get() == pObject)
        {
            // Only an address held in m_objects gets the hook; any other object is ignored.
            if (Animatable* pNode = pObject->GetNativeObject())
                pNode->SetTrackEndHook(Animatable::TrackEndHook(this, &CtScene::OnTrackEnd));
            return;
        }
}

void CtScene::ActionListener(DebugCamera*)
{
    if (!m_pSceneObject || !m_pCamera)
        return;
    // The argument is unused, and the scene's own camera is hooked; m_bCameraHooked lets SetCamera
    // remove the hook later.
    m_pCamera->SetStopHook(DebugCamera::StopHook(this, &CtScene::OnCameraStop));
    m_bCameraHooked = true;
}

void CtScene::OnTrackEnd(Animatable* pNode, uint32_t uTrack)
{
    int32_t iID = 0;
    // Nodes whose names are not ids produce no report.
    if (pNode && ReadID(pNode->GetName(), iID))
        Queue(Report{false, iID, uTrack});
}

void CtScene::OnCameraStop(DebugCamera*)
{
    Queue(Report{true, 0, 0});
}

void CtScene::Queue(const Report& report)
{
    m_reports.push_back(report);
    // s_iDelivering counts deliveries of any scene, so a report queued during one is delivered at
    // once, this scene's or another's.
    if (s_iDelivering > 0)
    {
        DeliverReports();
        return;
    }
    // A scene holds one pump; once held it stays listed and runs after every scene update, so
    // later reports only need the push above.
    if (m_pPump || !m_pCore)
        return;
    m_pPump = TakePump();
    m_pPump->pScene = this;
    m_pPump->bListed = true;
    m_pCore->m_postSceneUpdates.Add(UpdateList::Callable(m_pPump, &ScenePump::Run), 0.0f);
}

void CtScene::DeliverReports()
{
    // The destructor sets bGone through m_pbGone. A nested delivery keeps the outer flag in
    // pbOuter and sets it when the scene went.
    bool bGone = false;
    bool* pbOuter = m_pbGone;
    m_pbGone = &bGone;
    ++s_iDelivering;
    while (!bGone && !m_reports.empty())
    {
        const Report report = m_reports.front();
        // The report is removed before its call, so a nested delivery started by a listener does
        // not repeat it.
        m_reports.erase(m_reports.begin());
        if (report.bCamera)
        {
            // A camera report without a listener or a camera is dropped, not kept.
            if (!m_pCameraListener || !m_pCamera)
                continue;
            CLuaValueList arguments(1);
            arguments[0] = static_cast<void*>(m_pCamera);
            m_pCameraListener->Call(arguments);
            continue;
        }
        // The object is looked up now, so one removed since the report was queued is skipped.
        GameObject* pObject = FindObject(report.iID);
        if (!m_pObjectListener || !pObject)
            continue;
        CLuaValueList arguments(2);
        arguments[0] = static_cast<void*>(pObject);
        arguments[1] = int(report.uTrack);
        m_pObjectListener->Call(arguments);
    }
    --s_iDelivering;
    // Once the scene is destroyed none of its members may be touched, so m_pbGone is left alone
    // and only the outer flag is set.
    if (bGone)
    {
        if (pbOuter)
            *pbOuter = true;
        return;
    }
    m_pbGone = pbOuter;
}

void CtScene::DropListeners()
{
    m_pCameraListener.reset();
    m_pObjectListener.reset();
}

void CtScene::SetScriptState(CLuaState* pState)
{
    // The old listeners are dropped first, so with a null state none remain and reports are
    // discarded at delivery.
    DropListeners();
    if (!pState)
        return;
    // The camera listener is later called with the camera and the object listener with the object
    // and its track number.
    m_pCameraListener =
        std::unique_ptr<CLuaFunction>(pState->GetTableFunction(SCENE_SCRIPT_TABLE, "CameraListener"));
    m_pObjectListener =
        std::unique_ptr<CLuaFunction>(pState->GetTableFunction(SCENE_SCRIPT_TABLE, "ObjectListener"));
}
} // namespace Nx
