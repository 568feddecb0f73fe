// The base of everything in the engine's scene tree: a name, a place among a
// parent and owned children, a local and a derived world transform, state
// flags, attached scripts, a spin lock, and the hooks that the update, cull
// and pick passes call. An object and its subtree read and write themselves as
// entries of a property document.
#pragma once

#include "basic/FastDelegate.h"
#include "basic/NxArray.h"
#include "basic/NxClass.h"
#include "basic/NxLock.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"
#include "render/NxILight.h"

#include <cstdint>

namespace Nx
{
class Core;
class Frustum;
class IGraphics;
class ITechnique;
class Object;
class Scene;
class TreeNode;
struct CullContext;

NX_CLASS_NAME(CLASS_OBJECT, "Object");

// A behaviour attached to an object. The object calls its hooks during the
// update pass and its Save and Load with its own "Script" entry. A hook left
// as it is marks itself absent at its first call and is skipped afterwards.
class Script
{
public:
    enum : uint32_t
    {
        ABSENT_PRE_UPDATE = 0x2,
        ABSENT_UPDATE = 0x4,
        ABSENT_POST_UPDATE = 0x8,
    };

    virtual ~Script() {}
    // The type name text, also the script type's identity.
    virtual ClassID GetTypeName() const = 0;
    virtual void PreUpdate() { m_uAbsent |= ABSENT_PRE_UPDATE; }
    virtual void Update() { m_uAbsent |= ABSENT_UPDATE; }
    virtual void PostUpdate() { m_uAbsent |= ABSENT_POST_UPDATE; }
    virtual bool Save(TreeNode& entry) { return true; }
    virtual bool Load(const TreeNode& entry) { return true; }

    Object* GetOwner() const { return m_pOwner; }
    void SetOwner(Object* pOwner) { m_pOwner = pOwner; }
    bool IsAbsent(uint32_t uHook) const { return (m_uAbsent & uHook) != 0; }

private:
    Object* m_pOwner = nullptr;
    uint32_t m_uAbsent = 0;
};

typedef fastdelegate::FastDelegate<Script*()> ScriptCreator;

// A world-space point and a unit viewing direction.
struct PickQuery
{
    Vector3f point;
    Vector3f direction;
};

class Object
{
public:
    enum : uint32_t
    {
        FLAG_ACTIVE = 0x2,
        FLAG_VISIBLE = 0x4,
        FLAG_PICKABLE = 0x8,
    };
    // One bit per hook that the object leaves as the base has it.
    enum : uint32_t
    {
        ABSENT_CULL = 0x2,
        ABSENT_PRE_UPDATE = 0x4,
        ABSENT_UPDATE = 0x8,
        ABSENT_POST_UPDATE = 0x10,
        ABSENT_PICK = 0x20,
        ABSENT_READ_PROPERTY = 0x40,
        ABSENT_WRITE_PROPERTIES = 0x80,
    };

    // A render-queue entry, ordered by group (signed), then batch key, then
    // squared camera distance, nearest first.
    struct Renderable
    {
        Object* pObject;
        int32_t iGroup;
        uint32_t uBatch;
        float fDistance;
    };

    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Releases the subtree and the scripts (leaving the parent first).
    virtual ~Object();

    virtual ClassID GetClassID() const { return CLASS_OBJECT; }
    virtual bool IsOfClass(ClassID id) const { return id == CLASS_OBJECT; }
    virtual void PreUpdate() { m_uAbsent |= ABSENT_PRE_UPDATE; }
    virtual void Update() { m_uAbsent |= ABSENT_UPDATE; }
    virtual void PostUpdate() { m_uAbsent |= ABSENT_POST_UPDATE; }
    // Decides the object's visibility and, when visible and asked to enqueue,
    // appends its render entry or its light to the context's lists.
    virtual bool Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue)
    {
        m_uAbsent |= ABSENT_CULL;
        return false;
    }
    // The number of objects drawn for the technique.
    virtual uint32_t Render(IGraphics* pGraphics, ITechnique* pTechnique, bool bFlipCulling) { return 0; }
    // A hit strictly nearer than *pfNearest replaces both outputs.
    virtual void Pick(const PickQuery* pQuery, Object** ppNearest, float* pfNearest)
    {
        m_uAbsent |= ABSENT_PICK;
    }
    virtual void WriteProperties(TreeNode* pEntry) { m_uAbsent |= ABSENT_WRITE_PROPERTIES; }
    // True when the entry was the object's own property.
    virtual bool ReadProperty(const TreeNode* pEntry)
    {
        m_uAbsent |= ABSENT_READ_PROPERTY;
        return false;
    }

    const String& GetName() const { return m_sName; }
    void SetName(const String& sName) { m_sName = sName; }
    Object* GetParent() const { return m_pParent; }
    Core* GetCore() const { return m_pCore; }
    void SetCore(Core* pCore) { m_pCore = pCore; }
    uint32_t GetFlags() const { return m_uFlags; }
    bool HasFlag(uint32_t uBits) const { return (m_uFlags & uBits) != 0; }
    void SetFlag(uint32_t uBits, bool bOn) { m_uFlags = bOn ? (m_uFlags | uBits) : (m_uFlags & ~uBits); }
    bool IsDirty() const { return m_bDirty != 0; }
    void SetDirty() { m_bDirty = 1; }
    bool IsSerializable() const { return m_bSerializable != 0; }
    void SetSerializable(bool b) { m_bSerializable = b ? 1 : 0; }
    uint32_t GetAbsentHooks() const { return m_uAbsent; }
    uint32_t GetChildCount() const { return m_children.Count(); }
    Object* GetChild(uint32_t i) const { return m_children[i]; }
    uint32_t GetScriptCount() const { return m_scripts.Count(); }
    Script* GetScriptAt(uint32_t i) const { return m_scripts[i]; }

    const Vector3f& GetRelativePosition() const { return m_localPosition; }
    const Quaternion& GetRelativeRotation() const { return m_localRotation; }
    float GetRelativeScale() const { return m_fLocalScale; }
    const Vector3f& GetAbsolutePosition() const { return m_worldPosition; }
    const Quaternion& GetAbsoluteRotation() const { return m_worldRotation; }
    float GetAbsoluteScale() const { return m_fWorldScale; }
    void SetRelativePosition(const Vector3f& position);
    void SetRelativeRotation(const Quaternion& rotation);
    void SetRelativeScale(float fScale);
    // The parent's rotation is not undone: the local position is the world
    // offset from the parent divided by the parent's scale.
    void SetAbsolutePosition(const Vector3f& position);
    void SetAbsoluteRotation(const Quaternion& rotation);
    void SetAbsoluteScale(float fScale);

    void SetParent(Object* pParent);
    // Appends the child; its local transform now counts from this object and
    // its world fields are derived from this object's at once.
    void AddChild(Object* pChild);
    // Removes the first occurrence; the child's world fields become its local ones.
    void RemoveChild(Object* pChild);
    // An existing child of that name (whatever its type), or a new object of
    // the type made by the scene; null when the type is not registered.
    Object* CreateChild(const String& sType, const String& sName);
    Object* FindChild(const String& sName, bool bRecursive) const;
    // Deletes every script and every child and leaves the parent.
    void ReleaseHierarchy();

    // The script of that type name (no case), made through the factory when
    // the object has none; null when the type is not registered.
    Script* GetScript(const String& sType);
    // By identity: an attached script of that identity, else one made through
    // the factory under the text's name.
    Script* GetScriptByID(ClassID id);
    // By identity only; never creates.
    Script* FindScript(ClassID id) const;
    // A second registration of a name replaces the first.
    static void RegisterScript(const String& sType, const ScriptCreator& creator);

    void Lock() { SpinLock(m_uLock); }
    void Unlock() { SpinUnlock(m_uLock); }

    // The update pass over the active subtree: transforms rebuilt where the
    // object or an ancestor is dirty, hooks and scripts called.
    void UpdateTree(const Vector3f& parentPosition, const Quaternion& parentRotation, float fParentScale,
                    bool bParentDirty);
    void CullTree(CullContext* pContext, bool bParentVisible, bool bEnqueue);
    // The nearest visible, pickable hit, or null.
    Object* Pick(const PickQuery& query);
    // Appends this object's entry to the parent node; false when not serializable.
    bool Save(TreeNode& parent);
    // Reads an entry of this object: transform keys, scripts, own properties,
    // and every other key as a child object. Always true.
    bool Load(const TreeNode& entry, bool bForce);

protected:
    bool IsHookAbsent(uint32_t uHook) const { return (m_uAbsent & uHook) != 0; }
    void PickTree(const PickQuery& query, Object** ppNearest, float* pfNearest);
    void DeriveWorld(const Vector3f& parentPosition, const Quaternion& parentRotation, float fParentScale);
    Script* AttachNewScript(const char* pcType);

    String m_sName;
    uint32_t m_uFlags = FLAG_ACTIVE;
    Object* m_pParent = nullptr;
    Core* m_pCore = nullptr;
    Vector3f m_localPosition;
    Quaternion m_localRotation;
    float m_fLocalScale = 1.0f;
    Vector3f m_worldPosition;
    Quaternion m_worldRotation;
    float m_fWorldScale = 1.0f;
    uint8_t m_bDirty = 0;
    uint8_t m_bSerializable = 1;
    LockWord m_uLock = 0;
    PointerArray<Object> m_children;
    PointerArray<Script> m_scripts;
    uint32_t m_uAbsent = 0;
};

// What every Cull receives from the scene.
struct CullContext
{
    const Frustum* pFrustum;
    const Vector3f* pCameraPosition;
    const Vector3f* pCameraDirection;
    Array<Object::Renderable>* pRenderables;
    Array<ILight::Entry>* pLights;
};
} // namespace Nx
