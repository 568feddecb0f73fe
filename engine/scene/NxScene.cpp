/*
 * Owns the scene root. It registers object creators by type name and builds objects for loaded
 * entries. In each frame, Cull fills a render queue and a light list, and Render then draws that
 * queue, so Cull must come first. SortLights reorders the lights by distance to a point, and Save
 * and Load write and read the root's children.
 */
#include "scene/NxScene.h"

#include "basic/NxBounds.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "render/NxIGraphics.h"
#include "render/NxITechnique.h"
#include "scene/NxAnimatable.h"
#include "scene/NxCamera.h"
#include "scene/NxGlow.h"
#include "scene/NxLight.h"
#include "scene/NxModelInstance.h"
#include "scene/NxText.h"

#include <algorithm>
#include <cmath>

namespace Nx
{
Scene::Scene(Core* pOwner)
{
    // The core is set first so that every object created through this scene can be handed it.
    m_pCore = pOwner;
    // In the order of the type table; the other types join as their classes arrive.
    RegisterType(CLASS_OBJECT, ObjectCreator(&Construct<Object>));
    RegisterType(CLASS_CAMERA, ObjectCreator(&Construct<Camera>));
    RegisterType(CLASS_DEBUG_CAMERA, ObjectCreator(&Construct<DebugCamera>));
    RegisterType(CLASS_ANIMATED_CAMERA, ObjectCreator(&Construct<AnimatedCamera>));
    RegisterType(CLASS_DIRECTIONAL_LIGHT, ObjectCreator(&Construct<DirectionalLight>));
    RegisterType(CLASS_POINT_LIGHT, ObjectCreator(&Construct<PointLight>));
    RegisterType(CLASS_GLOW, ObjectCreator(&Construct<Glow>));
    RegisterType(CLASS_TEXT, ObjectCreator(&Construct<Text>));
    RegisterType(CLASS_ANIMATABLE, ObjectCreator(&Construct<Animatable>));
    RegisterType(CLASS_MODEL_INSTANCE, ObjectCreator(&Construct<ModelInstance>));
    RegisterType(CLASS_FACETS, ObjectCreator(&Construct<Facets>));
}

Scene::~Scene()
{
    // The tree goes first: its objects may still point into the lists.
    ReleaseHierarchy();
}

void Scene::RegisterType(const String& sType, const ObjectCreator& creator)
{
    // Registering a name again replaces its creator.
    m_registry.Lock();
    *m_registry.InsertByName(sType.c_str()) = creator;
    m_registry.Unlock();
}

Object* Scene::CreateObject(const String& sType)
{
    // The creator is copied out under the lock and called after it is released, so the registry
    // lock is not held while the object is built.
    ObjectCreator creator;
    m_registry.Lock();
    if (ObjectCreator* pCreator = m_registry.FindByName(sType.c_str()))
        creator = *pCreator;
    m_registry.Unlock();
    Object* pObject = creator ? creator() : nullptr;
    // Objects get the scene's core, which is how their own CreateChild reaches this scene.
    if (pObject)
        pObject->SetCore(m_pCore);
    return pObject;
}

void Scene::UpdateScene()
{
    // The root passes its own world fields and a clean parent state, so only dirty objects derive.
    if (HasFlag(FLAG_ACTIVE))
        UpdateTree(m_worldPosition, m_worldRotation, m_fWorldScale, false);
}

void Scene::Cull(const Frustum& frustum)
{
    m_queue.Clear();
    m_lights.Clear();
    Vector3f cameraPosition, cameraDirection;
    IGraphics* pGraphics = m_pCore ? m_pCore->GetGraphics() : nullptr;
    // Without graphics, the camera vectors keep their default-constructed values.
    if (pGraphics)
    {
        cameraPosition = pGraphics->GetCameraPosition();
        cameraDirection = pGraphics->GetCameraDirection();
    }
    CullContext context = {&frustum, &cameraPosition, &cameraDirection, &m_queue, &m_lights};
    // The root starts visible and enqueuing.
    CullTree(&context, true, true);
    SortQueue(m_queue.Data(), m_queue.Count());
}

bool Scene::OrdersBefore(const Object::Renderable& a, const Object::Renderable& b)
{
    // Example: groups -1 and 0 put -1 first whatever the distances; with equal group and batch, a
    // distance of 2.0 comes before 5.0.
    if (a.iGroup != b.iGroup)
        return a.iGroup < b.iGroup;
    if (a.uBatch != b.uBatch)
        return a.uBatch < b.uBatch;
    // NaN sorts last so that the order stays a strict weak one.
    bool bNanA = std::isnan(a.fDistance), bNanB = std::isnan(b.fDistance);
    if (bNanA || bNanB)
        return !bNanA && bNanB;
    return a.fDistance < b.fDistance;
}

void Scene::SortQueue(Object::Renderable* pEntries, uint32_t uCount)
{
    // The sort is stable, so equal keys keep the order in which Cull appended them.
    if (uCount > 1)
        std::stable_sort(pEntries, pEntries + uCount, &OrdersBefore);
}

uint32_t Scene::Render(IGraphics* pGraphics, ITechnique* pTechnique, bool bFlipCulling)
{
    if (m_queue.IsEmpty() || !pTechnique || !pGraphics)
        return 0;
    pGraphics->SetTechnique(pTechnique, bFlipCulling);
    if (pTechnique->GetLighting() != ITechnique::LIGHTING_NONE)
    {
        // OpenGL places a light through the model-view loaded at the call: the
        // last object of an earlier pass may have left its world matrix there.
        pGraphics->ApplyViewMatrix();
        uint32_t uLights = m_lights.Count();
        for (uint32_t i = 0; i < uLights; ++i)
            pGraphics->SetLight(i, m_lights[i].pLight);
        // Slots from the light count up to 8 are switched off so that lights from an earlier pass
        // don't stay on.
        for (uint32_t i = uLights; i < 8; ++i)
            pGraphics->SetLight(i, nullptr);
    }
    uint32_t uDrawn = 0;
    const uint32_t n = m_queue.Count();
    // Other sortings draw in queue order: by group, then batch, then nearest first.
    if (pTechnique->GetSorting() != ITechnique::SORTING_BACK_TO_FRONT)
    {
        for (uint32_t i = 0; i < n; ++i)
            uDrawn += m_queue[i].pObject->Render(pGraphics, pTechnique, bFlipCulling);
        return uDrawn;
    }
    // Group by group in queue order, each group farthest first.
    for (uint32_t uRun = 0; uRun < n;)
    {
        uint32_t uEnd = uRun + 1;
        while (uEnd < n && m_queue[uEnd].iGroup == m_queue[uRun].iGroup)
            ++uEnd;
        // Walking a run backwards reverses its nearest-first order. Example: groups [0,0,1] draw
        // indices 1 and 0, then 2.
        for (uint32_t i = uEnd; i-- > uRun;)
            uDrawn += m_queue[i].pObject->Render(pGraphics, pTechnique, bFlipCulling);
        uRun = uEnd;
    }
    return uDrawn;
}

void Scene::SortLights(const Vector3f& point)
{
    const uint32_t n = m_lights.Count();
    if (n < 2)
        return;
    for (uint32_t i = 0; i < n; ++i)
    {
        ILight* pLight = m_lights[i].pLight;
        // Lights without attenuation get distance 0 and so sort first, keeping their relative
        // order.
        m_lights[i].fDistance =
            pLight->GetAttenuation() ? (*pLight->GetPosition() - point).MagnitudeSquared() : 0.0f;
    }
    std::stable_sort(m_lights.begin(), m_lights.end(),
                     [](const ILight::Entry& a, const ILight::Entry& b)
                     { return a.fDistance < b.fDistance; });
}

bool Scene::Save(TreeNode& node)
{
    if (!IsSerializable())
        return false;
    TreeNode* pEntry = node.AddChild(CLASS_SCENE);
    // The object lock, not only the array's: loaders append under it.
    SpinGuard guard(m_uLock);
    for (uint32_t i = 0; i < m_children.Count(); ++i)
        if (m_children[i])
            m_children[i]->Save(*pEntry);
    return true;
}

bool Scene::Load(const TreeNode& entry, bool bForce)
{
    bool bSerializable = IsSerializable();
    for (uint32_t i = 0; i < entry.Count(); ++i)
    {
        const TreeNode& key = *entry.ElementAt(i);
        if (key.Name().IsEqualNoCase("Serializable"))
        {
            // Once false, the flag is never read again, so a later Serializable key cannot turn it
            // back on; the scene's own flag is not changed.
            if (bSerializable)
                key.Value().GetBool(bSerializable);
            continue;
        }
        String sName;
        key.Value().ToString(sName);
        // Frames walk the scene's children under its lock; a loader on another
        // thread appends and loads under it too (the scene, then the object).
        SpinGuard guard(m_uLock);
        if (Object* pObject = CreateChild(key.Name(), sName))
        {
            pObject->Load(key, bForce);
            // Only objects read after a false Serializable key are marked; earlier ones keep the
            // flag they loaded.
            if (!bSerializable)
                pObject->SetSerializable(false);
        }
    }
    return true;
}
} // namespace Nx
