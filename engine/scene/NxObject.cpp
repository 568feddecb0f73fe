/*
 * Implements the scene-tree node. Transform setters mark the object dirty, and the update pass
 * later rebuilds its world fields from the parent's through DeriveWorld, passing the dirty state
 * down so that a moved ancestor re-derives its whole subtree. SetParent, AddChild and RemoveChild
 * keep the parent and child links on both sides. Scripts come from a process-wide table that maps
 * a type name to a creator, and they run beside the object's own hooks in the update pass. The
 * cull and pick passes walk the active subtree, and Save and Load map the subtree to nested
 * document entries, turning unknown keys into children.
 */
#include "scene/NxObject.h"

#include "basic/NxPointerHash.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "scene/NxScene.h"

namespace Nx
{
namespace
{
// The process-wide script factory: type name to creator, under its own lock.
struct ScriptFactory
{
    // Keyed by the script type name text; the hash's own Lock and Unlock surround every read and
    // write of it.
    PointerHash<ScriptCreator> creators;
};

// A function-local static, built at the first call, whether that call comes from a registration or
// from a lookup.
ScriptFactory& Factory()
{
    static ScriptFactory s_factory;
    return s_factory;
}

// The rotation that takes a to b when applied after a's parent: conj(a) x b.
Quaternion RelativeRotation(const Quaternion& parent, const Quaternion& world)
{
    // Negating x, y and z gives the inverse only for a unit quaternion, so the parent's world
    // rotation is taken to be normalised.
    Quaternion conj(-parent.x, -parent.y, -parent.z, parent.w);
    return conj * world;
}
} // namespace

Object::Object() {}

Object::~Object()
{
    ReleaseHierarchy();
}

void Object::SetRelativePosition(const Vector3f& position)
{
    m_localPosition = position;
    // Only marks the object; its world fields change at the next update pass that reaches it.
    m_bDirty = 1;
}

void Object::SetRelativeRotation(const Quaternion& rotation)
{
    m_localRotation = rotation;
    m_bDirty = 1;
}

void Object::SetRelativeScale(float fScale)
{
    m_fLocalScale = fScale;
    m_bDirty = 1;
}

void Object::SetAbsolutePosition(const Vector3f& position)
{
    m_bDirty = 1;
    m_worldPosition = position;
    if (m_pParent)
    {
        // Divides by the parent's world scale, which must be non-zero. Example: a parent at
        // (10,0,0) with scale 2 and a target of (14,0,0) give local (2,0,0).
        float fInverse = 1.0f / m_pParent->m_fWorldScale;
        m_localPosition = (position - m_pParent->m_worldPosition) * fInverse;
    }
    else
        m_localPosition = position;
}

void Object::SetAbsoluteRotation(const Quaternion& rotation)
{
    m_bDirty = 1;
    m_worldRotation = rotation;
    if (m_pParent)
    {
        m_localRotation = RelativeRotation(m_pParent->m_worldRotation, rotation);
        // q and -q are the same rotation; the stored local quaternion's sign is flipped when the
        // parent's rotation and the target have a negative dot product.
        if (m_pParent->m_worldRotation.Dot(rotation) < 0)
            m_localRotation.Negate();
    }
    else
        m_localRotation = rotation;
}

void Object::SetAbsoluteScale(float fScale)
{
    m_bDirty = 1;
    m_fWorldScale = fScale;
    // Example: a target scale of 6 under a parent of world scale 3 gives a local scale of 2.
    m_fLocalScale = m_pParent ? fScale / m_pParent->m_fWorldScale : fScale;
}

void Object::SetParent(Object* pParent)
{
    // Setting the same parent does nothing, so repeated calls don't move this object within the
    // parent's child list.
    if (pParent == m_pParent)
        return;
    SpinGuard guard(m_uLock);
    // Leaving the old parent first resets this object's world fields to its local ones, and the
    // new parent's AddChild then derives them again.
    if (m_pParent)
        m_pParent->RemoveChild(this);
    m_pParent = pParent;
    if (pParent)
        pParent->AddChild(this);
}

void Object::AddChild(Object* pChild)
{
    if (!pChild)
        return;
    m_children.Push(pChild);
    // World fields follow at once, so the child reads a correct absolute transform before the next
    // update pass.
    pChild->DeriveWorld(m_worldPosition, m_worldRotation, m_fWorldScale);
}

void Object::RemoveChild(Object* pChild)
{
    if (!pChild || !m_children.Remove(pChild))
        return;
    // Once detached, local and world coincide, so the object sits where its local fields place it
    // as a root.
    pChild->m_worldPosition = pChild->m_localPosition;
    pChild->m_worldRotation = pChild->m_localRotation;
    pChild->m_fWorldScale = pChild->m_fLocalScale;
}

Object* Object::FindChild(const String& sName, bool bRecursive) const
{
    uint32_t n = m_children.Count();
    if (n == 0)
        return nullptr;
    // Direct children are checked first, newest first, so the last-added child wins among
    // duplicate names. With three children the order is 2, 1, 0.
    for (uint32_t i = n; i-- > 0;)
        if (m_children[i] && m_children[i]->m_sName == sName)
            return m_children[i];
    if (!bRecursive)
        return nullptr;
    // Each branch is then searched whole, from the first child on, so a deep match in an early
    // branch beats a shallower one in a later branch.
    for (uint32_t i = 0; i < n; ++i)
        if (Object* pHit = m_children[i] ? m_children[i]->FindChild(sName, true) : nullptr)
            return pHit;
    return nullptr;
}

Object* Object::CreateChild(const String& sType, const String& sName)
{
    // Only direct children count and the type is not compared, so an existing object of another
    // type with that name is returned.
    if (Object* pExisting = FindChild(sName, false))
        return pExisting;
    Scene* pScene = m_pCore ? m_pCore->GetScene() : nullptr;
    Object* pChild = pScene ? pScene->CreateObject(sType) : nullptr;
    if (!pChild)
        return nullptr;
    pChild->m_sName = sName;
    // Linked directly rather than through AddChild, so no world derivation happens here.
    pChild->m_pParent = this;
    m_children.Push(pChild);
    return pChild;
}

void Object::ReleaseHierarchy()
{
    // The parent link is cut first, so the parent's list no longer holds this object during
    // teardown.
    SpinGuard guard(m_uLock);
    if (m_pParent)
    {
        m_pParent->RemoveChild(this);
        m_pParent = nullptr;
    }
    // Scripts lose their owner before the array is released, so none still points back at this
    // object.
    for (uint32_t i = m_scripts.Count(); i-- > 0;)
        m_scripts[i]->SetOwner(nullptr);
    m_scripts.Release();
    // Children become roots and keep their own subtrees.
    for (uint32_t i = m_children.Count(); i-- > 0;)
        if (m_children[i])
            m_children[i]->m_pParent = nullptr;
    m_children.Release();
}

void Object::DeriveWorld(const Vector3f& parentPosition, const Quaternion& parentRotation, float fParentScale)
{
    // The local offset is scaled, then rotated, then added to the parent position. Example: local
    // (1,0,0) under a parent at (5,0,0) with scale 2 and identity rotation gives world (7,0,0).
    m_worldPosition = parentPosition + (m_localPosition * fParentScale) * parentRotation;
    m_fWorldScale = m_fLocalScale * fParentScale;
    m_worldRotation = parentRotation * m_localRotation;
}

// ---------------------------------------------------------------- scripts

void Object::RegisterScript(const String& sType, const ScriptCreator& creator)
{
    ScriptFactory& factory = Factory();
    // Inserting an existing name overwrites the stored creator.
    factory.creators.Lock();
    *factory.creators.InsertByName(sType.c_str()) = creator;
    factory.creators.Unlock();
}

Script* Object::AttachNewScript(const char* pcType)
{
    ScriptCreator creator;
    {
        ScriptFactory& factory = Factory();
        factory.creators.Lock();
        if (ScriptCreator* pCreator = factory.creators.FindByName(pcType))
            creator = *pCreator;
        factory.creators.Unlock();
    }
    if (!creator)
        return nullptr;
    // Called after the factory lock is released, so the lock is not held while the script is
    // built. A null result leaves the object unchanged.
    Script* pScript = creator();
    if (!pScript)
        return nullptr;
    pScript->SetOwner(this);
    m_scripts.Push(pScript);
    return pScript;
}

Script* Object::GetScript(const String& sType)
{
    // Newest-attached first, comparing type names without case.
    for (uint32_t i = m_scripts.Count(); i-- > 0;)
        if (sType.IsEqualNoCase(m_scripts[i]->GetTypeName()))
            return m_scripts[i];
    return AttachNewScript(sType.c_str());
}

Script* Object::GetScriptByID(ClassID id)
{
    if (Script* pFound = FindScript(id))
        return pFound;
    // A zero identity never attaches a script.
    return id ? AttachNewScript(id) : nullptr;
}

Script* Object::FindScript(ClassID id) const
{
    for (uint32_t i = m_scripts.Count(); i-- > 0;)
        if (m_scripts[i]->GetTypeName() == id)
            return m_scripts[i];
    return nullptr;
}

// ---------------------------------------------------------------- passes

void Object::UpdateTree(const Vector3f& parentPosition, const Quaternion& parentRotation, float fParentScale,
                        bool bParentDirty)
{
    // An inactive object stops the pass for its whole subtree.
    if (!HasFlag(FLAG_ACTIVE))
        return;
    SpinGuard guard(m_uLock);
    // An ancestor's derivation forces this one, since its world fields are built on the parent's.
    if (bParentDirty)
        m_bDirty = 1;
    // The base hooks set their absent bit at the first call, so from then on the virtual call is
    // skipped.
    if (!IsHookAbsent(ABSENT_PRE_UPDATE))
        PreUpdate();
    for (uint32_t i = m_scripts.Count(); i-- > 0;)
        if (!m_scripts[i]->IsAbsent(Script::ABSENT_PRE_UPDATE))
            m_scripts[i]->PreUpdate();
    // Pre-update hooks run before derivation, so changes made through the setters there are
    // derived in the same frame.
    if (m_bDirty)
        DeriveWorld(parentPosition, parentRotation, fParentScale);
    if (!IsHookAbsent(ABSENT_UPDATE))
        Update();
    for (uint32_t i = m_scripts.Count(); i-- > 0;)
        if (!m_scripts[i]->IsAbsent(Script::ABSENT_UPDATE))
            m_scripts[i]->Update();
    for (uint32_t i = 0; i < m_children.Count(); ++i)
    {
        Object* pChild = m_children[i];
        // Children get this object's freshly derived world fields and its dirty state, which is
        // still set at this point.
        if (pChild && pChild->HasFlag(FLAG_ACTIVE))
            pChild->UpdateTree(m_worldPosition, m_worldRotation, m_fWorldScale, m_bDirty != 0);
    }
    if (!IsHookAbsent(ABSENT_POST_UPDATE))
        PostUpdate();
    for (uint32_t i = m_scripts.Count(); i-- > 0;)
        if (!m_scripts[i]->IsAbsent(Script::ABSENT_POST_UPDATE))
            m_scripts[i]->PostUpdate();
    // Cleared only after the children and the post hooks have run, so the state passed down is the
    // one this frame used.
    m_bDirty = 0;
}

void Object::CullTree(CullContext* pContext, bool bParentVisible, bool bEnqueue)
{
    if (!HasFlag(FLAG_ACTIVE))
        return;
    SpinGuard guard(m_uLock);
    bool bVisible = bParentVisible;
    // Without a Cull override, visibility is inherited from the parent and FLAG_VISIBLE keeps its
    // old value.
    if (!IsHookAbsent(ABSENT_CULL))
    {
        bVisible = Cull(pContext, bParentVisible, bEnqueue);
        SetFlag(FLAG_VISIBLE, bVisible);
    }
    // Children are visited even when this object is not visible; their own Cull decides, receiving
    // bParentVisible as false.
    for (uint32_t i = 0; i < m_children.Count(); ++i)
        if (m_children[i])
            m_children[i]->CullTree(pContext, bVisible, bEnqueue);
}

Object* Object::Pick(const PickQuery& query)
{
    Object* pNearest = nullptr;
    // A hit must be nearer than this starting distance to be recorded.
    float fNearest = 65535.0f;
    PickTree(query, &pNearest, &fNearest);
    return pNearest;
}

void Object::PickTree(const PickQuery& query, Object** ppNearest, float* pfNearest)
{
    if (!HasFlag(FLAG_ACTIVE))
        return;
    SpinGuard guard(m_uLock);
    // Only this object's own test depends on visibility and pickability; its children are walked
    // either way.
    if (HasFlag(FLAG_VISIBLE) && HasFlag(FLAG_PICKABLE) && !IsHookAbsent(ABSENT_PICK))
        Pick(&query, ppNearest, pfNearest);
    for (uint32_t i = 0; i < m_children.Count(); ++i)
        if (m_children[i])
            m_children[i]->PickTree(query, ppNearest, pfNearest);
}

// ---------------------------------------------------------------- documents

bool Object::Save(TreeNode& parent)
{
    // A non-serializable object writes nothing, neither for itself nor for any descendant.
    if (!m_bSerializable)
        return false;
    SpinGuard guard(m_uLock);
    // Entry layout: a node named by class identity whose value is the name, followed by the local
    // transform, the properties, one Script node per script and the nested children.
    TreeNode* pEntry = parent.AddChild(GetClassID());
    pEntry->Value().SetString(m_sName);
    pEntry->AddChild("Position")->Value().SetFloat3(m_localPosition);
    pEntry->AddChild("Rotation")->Value().SetFloat4(m_localRotation);
    pEntry->AddChild("Scale")->Value().SetFloat(m_fLocalScale);
    if (!IsHookAbsent(ABSENT_WRITE_PROPERTIES))
        WriteProperties(pEntry);
    for (uint32_t i = 0; i < m_scripts.Count(); ++i)
    {
        TreeNode* pScript = pEntry->AddChild("Script");
        // This stored type name is what Load passes to GetScript to find or make the script.
        pScript->Value().SetString(m_scripts[i]->GetTypeName());
        m_scripts[i]->Save(*pScript);
    }
    for (uint32_t i = 0; i < m_children.Count(); ++i)
        if (m_children[i])
            m_children[i]->Save(*pEntry);
    return true;
}

bool Object::Load(const TreeNode& entry, bool bForce)
{
    SpinGuard guard(m_uLock);
    // Keys are matched without case and read in document order.
    for (uint32_t i = 0; i < entry.Count(); ++i)
    {
        const TreeNode& key = *entry.ElementAt(i);
        const String& sKey = key.Name();
        const TreeValue& value = key.Value();
        if (sKey.IsEqualNoCase("Serializable"))
        {
            bool b;
            if (value.GetBool(b))
                m_bSerializable = b ? 1 : 0;
        }
        else if (sKey.IsEqualNoCase("Position"))
        {
            // GetFloat3 is tried only on three floats, and a failed read does not mark the object
            // dirty.
            if (value.IsFloat3() && value.GetFloat3(m_localPosition))
                m_bDirty = 1;
        }
        else if (sKey.IsEqualNoCase("Rotation"))
        {
            if (value.IsFloat4() && value.GetFloat4(m_localRotation))
                m_bDirty = 1;
        }
        else if (sKey.IsEqualNoCase("Scale"))
        {
            if (value.GetFloat(m_fLocalScale))
                m_bDirty = 1;
        }
        else if (sKey.IsEqualNoCase("RotTarget"))
        {
            Vector3f target;
            // When the value is not three floats, target keeps whatever Vector3f's default
            // construction gives it.
            if (value.IsFloat3())
                value.GetFloat3(target);
            // Uses the local position as read so far, so a Position key placed after RotTarget
            // does not affect this rotation.
            m_localRotation.SetFromDirection(target - m_localPosition);
            m_bDirty = 1;
        }
        else if (sKey.IsEqualNoCase("RotEuler"))
        {
            Vector3f euler;
            if (value.IsFloat3())
                value.GetFloat3(euler);
            m_localRotation.SetFromEuler(euler);
            m_bDirty = 1;
        }
        else if (sKey.IsEqualNoCase("Script"))
        {
            String sType;
            value.ToString(sType);
            // GetScript reuses an attached script of that type name or attaches a new one, so a
            // reload updates the existing script.
            if (Script* pScript = GetScript(sType))
                pScript->Load(key);
        }
        else if (IsHookAbsent(ABSENT_READ_PROPERTY) || !ReadProperty(&key))
        {
            // Reached only for keys that ReadProperty doesn't claim: the key name is taken as an
            // object type and the value as the object's name.
            String sName;
            value.ToString(sName);
            // CreateChild returns an existing child of that name, so loading twice updates that
            // child instead of adding a duplicate.
            if (Object* pChild = CreateChild(sKey, sName))
                pChild->Load(key, bForce);
        }
    }
    return true;
}
} // namespace Nx
