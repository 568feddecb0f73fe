// A game's scene as its script sees it: a property document loaded into the
// engine core whose "GameScene" object holds numbered game objects, with the
// document's "GameCamera" for converting window points into the scene, its
// lights, picking under the mouse and two script listeners (the table
// "scene": "ObjectListener" and "CameraListener") told of finished moves.
//
// Engine objects can go away under the scene (a core release by another
// scene, the core's own end): the scene watches its root object and camera
// and forgets them, and its game objects' engine objects, when they go.
// Animation ends are reported to the listeners after the engine's scene
// update, never inside it, where the objects' locks are held.
#pragma once

#include "gamescene/GameObject.h"

#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Nx
{
class Animatable;
class CLuaFunction;
class CLuaState;
class Core;
class DebugCamera;
class DirectionalLight;
class IGraphics;
class IWindow;
class Object;
class PointLight;
struct ScenePump;

class CtScene
{
public:
    // The engine objects of the client (tests make their own); any may be null.
    CtScene(Core* pCore, IGraphics* pGraphics, IWindow* pWindow);
    CtScene(const CtScene&) = delete;
    CtScene& operator=(const CtScene&) = delete;
    // Deletes the game objects, the scene object and the camera (when they
    // still live) and drops the listeners.
    virtual ~CtScene();

    // True at once when the scene object already carries that path (any case).
    bool Load(const char* pcPath);
    // The game objects go, then the core releases everything it loaded.
    void Release();
    bool IsLoaded() const { return m_bLoaded; }
    void Activate();
    void Inactivate();
    bool IsActivate() const;
    // Null without a scene object.
    const char* GetSceneFile() const;
    DebugCamera* GetCamera() const;
    PointLight* GetPointLight() const;
    DirectionalLight* GetDirectionalLight() const;
    Object* FindNativeObject(const char* pcName) const;

    // The existing object when the id is taken (its kind unchanged).
    GameObject* AddObject(int32_t iID, int32_t iType);
    GameObject* FindObject(int32_t iID) const;
    void RemoveObject(int32_t iID);
    // Does nothing: game objects go one by one, or with the scene.
    void RemoveAllObject() {}

    // The game object under a window pixel, through the depth buffer.
    GameObject* PickObject(int16_t iX, int16_t iY);
    // The point of the camera's view ray through the pixel whose world z is
    // the depth; (0, 0, 0) without a camera.
    Vector3f ConvertTo3D(const Vector2i& point, float fDepth) const;

    // The object's finished tracks go to "ObjectListener" (object, track).
    void ActionListener(GameObject* pObject);
    // The scene's own camera's finished flights go to "CameraListener" (camera).
    void ActionListener(DebugCamera* pCamera);

    // Drops both listeners, then takes them from the state's table "scene".
    void SetScriptState(CLuaState* pState);

    const std::map<int32_t, std::unique_ptr<GameObject>>& GetObjects() const { return m_objects; }
    Object* GetSceneObject() const { return m_pSceneObject; }
    Core* GetCore() const { return m_pCore; }
    // Reports waiting for the end of the scene update; delivered by the core
    // after it (or by this call).
    uint32_t GetPendingReports() const { return uint32_t(m_reports.size()); }
    void DeliverReports();

private:
    struct Report
    {
        bool bCamera;
        int32_t iID;
        uint32_t uTrack;
    };

    // Finds a child of that name anywhere under the object, under its lock.
    static Object* FindUnder(Object* pRoot, const String& sName);
    void SetSceneObject(Object* pObject);
    void SetCamera(DebugCamera* pCamera);
    void DeleteObjects();
    void OnWatchedGone(Object* pObject);
    void OnTrackEnd(Animatable* pNode, uint32_t uTrack);
    void OnCameraStop(DebugCamera* pCamera);
    void Queue(const Report& report);
    void DropListeners();

    Core* m_pCore;
    IGraphics* m_pGraphics;
    IWindow* m_pWindow;
    Object* m_pSceneObject = nullptr;
    DebugCamera* m_pCamera = nullptr;
    // The camera's stop hook is this scene's.
    bool m_bCameraHooked = false;
    bool m_bLoaded = false;
    std::map<int32_t, std::unique_ptr<GameObject>> m_objects;
    std::unique_ptr<CLuaFunction> m_pCameraListener;
    std::unique_ptr<CLuaFunction> m_pObjectListener;
    std::vector<Report> m_reports;
    ScenePump* m_pPump = nullptr;
    // Set while reports are delivered: tells the delivery that a listener
    // ended the scene.
    bool* m_pbGone = nullptr;
};
} // namespace Nx
