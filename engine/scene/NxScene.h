// The root object of the scene tree: the registry of creatable object types,
// the render queue and light list that each cull rebuilds, the render of one
// technique's pass over that queue, and the "Scene" section of engine documents.
#pragma once

#include "basic/NxPointerHash.h"
#include "scene/NxObject.h"

namespace Nx
{
NX_CLASS_NAME(CLASS_SCENE, "Scene");

typedef fastdelegate::FastDelegate<Object*()> ObjectCreator;

class Scene : public Object
{
public:
    explicit Scene(Core* pOwner);
    ~Scene() override;

    ClassID GetClassID() const override { return CLASS_SCENE; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_SCENE || Object::IsOfClass(id); }

    // A second registration of a name replaces the first.
    void RegisterType(const String& sType, const ObjectCreator& creator);
    // A new, unnamed and unattached object of the type, or null.
    Object* CreateObject(const String& sType);

    // The update pass over the whole tree, when the scene is active. (Update
    // itself is the object hook, which the scene leaves as it is.)
    void UpdateScene();
    // Rebuilds the render queue and the light list against the frustum.
    void Cull(const Frustum& frustum);
    using Object::Cull;
    // Draws the queue for one technique; the number of objects drawn. The
    // scene never queues itself, so this is never called as its own draw.
    uint32_t Render(IGraphics* pGraphics, ITechnique* pTechnique, bool bFlipCulling) override;
    Array<ILight::Entry>& GetLights() { return m_lights; }
    // Forgets the last cull (for when the objects it queued are gone).
    void ClearRenderLists()
    {
        m_queue.Clear();
        m_lights.Clear();
    }
    const Array<Object::Renderable>& GetRenderQueue() const { return m_queue; }
    // Orders the lights by squared distance from the point (directional ones count 0).
    void SortLights(const Vector3f& point);

    // Appends the "Scene" section; false when the scene is not serializable.
    bool Save(TreeNode& node);
    // Reads a "Scene" section: each entry finds or creates a top-level object.
    bool Load(const TreeNode& entry, bool bForce);

    // Orders a render queue by group, batch key and distance, keeping the
    // order of equal entries.
    static void SortQueue(Object::Renderable* pEntries, uint32_t uCount);
    // The order of two queue entries: a NaN distance counts as the farthest.
    static bool OrdersBefore(const Object::Renderable& a, const Object::Renderable& b);

    template <typename T> static Object* Construct() { return new T; }

private:
    PointerHash<ObjectCreator> m_registry;
    Array<Object::Renderable> m_queue;
    Array<ILight::Entry> m_lights;
};
} // namespace Nx
