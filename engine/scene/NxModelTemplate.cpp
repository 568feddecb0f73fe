/*
 * Keeps each template's limbs, skeleton, source and path behind that template's spin lock, and
 * every source link behind one process-wide mutex. SetSource copies the source's limbs as fresh
 * Limb objects that share its meshes and materials, and takes its skeleton, path and layer, so a
 * derived template starts equal to its source. Loading then overlays limbs and marks those that
 * differ as modified, so Save writes only the differences. LoadFile and LoadFromMemory pass a
 * parsed tree to the core loader first and then to Load, and BuildDocument writes a self-contained
 * file. Prop gathers bounds and technique masks from the complete limbs and draws them.
 */
#include "scene/NxModelTemplate.h"

#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "render/NxIGraphics.h"
#include "render/NxIMaterial.h"
#include "render/NxITechnique.h"
#include "scene/NxMesh.h"
#include "scene/NxSkeleton.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Nx
{
namespace
{
// Source chains are short; a longer walk means the chain is broken.
constexpr uint32_t MAX_SOURCE_DEPTH = 1024;

// Gives a node's value as text; names of meshes, materials, skeletons and sources are read this
// way.
String TemplateValueText(const TreeNode& node)
{
    String s;
    node.Value().ToString(s);
    return s;
}

// A linear search keeps first-seen order and skips null, so a mesh or material that several limbs
// share is noted once.
template <typename T> void NoteOnce(std::vector<T*>& list, T* p)
{
    if (p && std::find(list.begin(), list.end(), p) == list.end())
        list.push_back(p);
}
} // namespace

// ---------------------------------------------------------------- limbs

void Limb::SetName(const String& sName)
{
    // Only renaming a limb that already has a name marks it; giving a nameless limb its first name
    // does not.
    if (m_sName.IsNotEmpty() && !(m_sName == sName))
        m_bModified = true;
    m_sName = sName;
}

void Limb::SetMesh(Mesh* pMesh)
{
    // Example: null to mesh A leaves the limb unmodified, while A to B marks it.
    if (m_pMesh && m_pMesh != pMesh)
        m_bModified = true;
    m_pMesh = pMesh;
}

void Limb::SetMaterial(IMaterial* pMaterial)
{
    if (m_pMaterial && m_pMaterial != pMaterial)
        m_bModified = true;
    m_pMaterial = pMaterial;
}

bool Limb::DrawsIn(uint32_t uTechniqueMask) const
{
    // IsComplete is tested first, so the material is non-null when its mask is read.
    return IsComplete() && (m_pMaterial->GetTechniqueMask() & uTechniqueMask) != 0;
}

// ---------------------------------------------------------------- templates

namespace
{
std::mutex& SourceLinkLock()
{
    // A function-local static, built on first use and shared by every template.
    static std::mutex s_lock;
    return s_lock;
}
} // namespace

ModelTemplate::ModelTemplate(const String& sName) : m_sName(sName) {}

ModelTemplate::~ModelTemplate() = default;

bool ModelTemplate::DerivesFrom(const ModelTemplate* pTemplate)
{
    // Each template's own lock is held only while its link is read, so no two template locks are
    // held at once. The walk returns true when pTemplate turns up and false at the chain's end. It
    // also returns true after MAX_SOURCE_DEPTH steps without an end, so a looped chain counts as
    // deriving.
    ModelTemplate* p = this;
    for (uint32_t u = 0; p && u < MAX_SOURCE_DEPTH; ++u)
    {
        p->Lock();
        ModelTemplate* pNext = p->m_pSource;
        p->Unlock();
        if (pNext == pTemplate)
            return true;
        p = pNext;
    }
    return p != nullptr;
}

void ModelTemplate::SetSource(ModelTemplate* pSource)
{
    // Every link is tested and made under one process-wide hold: two
    // templates naming each other on two loader threads would otherwise both
    // pass the test (neither has its source yet) and then each wait for the
    // other's lock to copy its limbs.
    std::lock_guard<std::mutex> link(SourceLinkLock());
    // The test and the change under one hold: two loader threads naming the
    // same source must not both start afresh, or the second drops the limbs
    // the first added since. The walk below never takes this lock (it stops
    // here) and takes the sources' after it, derived before source.
    SpinGuard guard(m_uLock);
    // The same source means nothing to redo, and limbs loaded on top of it are kept.
    if (pSource == m_pSource)
        return;
    // Its own lock would be taken twice, or the derived-before-source order broken.
    if (pSource && (pSource == this || pSource->DerivesFrom(this)))
    {
        LogPrintf("[WARNING] Model template \"%s\": source \"%s\" leads back to it, refused\n",
                  m_sName.c_str(), pSource->GetName().c_str());
        return;
    }
    // Reset runs before the limbs are deleted, so subclass state built from them is dropped first.
    Reset();
    m_limbs.DeleteAll();
    m_sPath.Clear();
    m_pSkeleton = nullptr;
    m_pSource = pSource;
    // A derived template has a source name for Save to write; one without a source waits for a
    // file path (LoadFile) before it can be saved.
    m_bSerializable = pSource != nullptr;
    if (!pSource)
        return;
    // The source's lock is taken after this template's, the derived-before-source order that
    // refusing cycles keeps deadlock-free.
    SpinGuard sourceGuard(pSource->m_uLock);
    for (Limb* pFrom : pSource->m_limbs)
    {
        if (!pFrom)
            continue;
        // Set on a bare limb leaves it unmodified, so Save leaves these out as inherited.
        Limb* pLimb = new Limb(pFrom->GetName());
        pLimb->Set(pFrom->GetMesh(), pFrom->GetMaterial());
        m_limbs.Push(pLimb);
    }
    m_pSkeleton = pSource->m_pSkeleton;
    m_sPath = pSource->m_sPath;
    m_iLayer = pSource->m_iLayer.load();
    // Rebuild runs while both locks are held.
    Rebuild();
}

void ModelTemplate::SetSkeleton(Skeleton* pSkeleton)
{
    // Compared before the lock is taken: the same skeleton skips Rebuild.
    if (pSkeleton == m_pSkeleton)
        return;
    SpinGuard guard(m_uLock);
    m_pSkeleton = pSkeleton;
    Rebuild();
}

void ModelTemplate::SetSkeletonByName(const String& sName)
{
    // With no core the skeleton is cleared.
    SetSkeleton(m_pCore ? m_pCore->GetSkeleton(sName, true) : nullptr);
}

void ModelTemplate::Unload(bool bReleaseMaterials, bool bReleaseMeshes, bool bReleaseSkeleton)
{
    SpinGuard guard(m_uLock);
    Reset();
    // Meshes and materials are only reset or cleared in place, never deleted: the template owns
    // just its limbs.
    if (bReleaseMaterials || bReleaseMeshes)
        for (Limb* pLimb : m_limbs)
        {
            if (bReleaseMaterials && pLimb && pLimb->GetMaterial())
                pLimb->GetMaterial()->Reset();
            if (bReleaseMeshes && pLimb && pLimb->GetMesh())
                pLimb->GetMesh()->Clear();
        }
    m_limbs.DeleteAll();
    // Only the bones go; the Skeleton object stays, since SetSource shares the pointer with
    // derived templates.
    if (bReleaseSkeleton && m_pSkeleton)
        m_pSkeleton->ClearBones();
    m_pSkeleton = nullptr;
    m_pSource = nullptr;
    m_iLayer = 0;
}

Limb* ModelTemplate::FindLimb(const String& sName, bool bCreate)
{
    // The lock every other change of the limbs takes.
    SpinGuard guard(m_uLock);
    // Linear search in which the first match wins, so of two limbs with one name the earlier is
    // found.
    for (Limb* pLimb : m_limbs)
        if (pLimb && pLimb->GetName() == sName)
            return pLimb;
    if (!bCreate)
        return nullptr;
    Limb* pLimb = new Limb(sName);
    m_limbs.Push(pLimb);
    return pLimb;
}

bool ModelTemplate::LoadLimb(const TreeNode& entry, bool bOverwrite)
{
    // Materials come from the graphics object, so without one nothing is read and false is
    // returned.
    IGraphics* pGraphics = m_pCore ? m_pCore->GetGraphics() : nullptr;
    if (!pGraphics)
        return false;
    Mesh* pMesh = nullptr;
    IMaterial* pMaterial = nullptr;
    for (uint32_t i = 0; i < entry.Count(); ++i)
    {
        const TreeNode& child = *entry.ElementAt(i);
        if (child.Name().IsEqualNoCase("Mesh"))
            pMesh = m_pCore->GetMesh(TemplateValueText(child), true);
        else if (child.Name().IsEqualNoCase("Material"))
            pMaterial = pGraphics->GetMaterial(TemplateValueText(child), true);
    }
    // An entry lacking a mesh or a material is skipped but still reports success.
    if (!pMesh || !pMaterial)
        return true;
    // The lookups above, which create missing meshes and materials, ran before the lock, so only
    // the list search holds it.
    const String sName = TemplateValueText(entry);
    SpinGuard guard(m_uLock);
    Limb* pLimb = nullptr;
    // Searches by name first, then by mesh. Example: a source limb "body" with mesh M and an entry
    // "torso" with M; with overwrite the limb is renamed and marked modified.
    for (Limb* p : m_limbs)
        if (p && p->GetName() == sName)
        {
            pLimb = p;
            break;
        }
    for (uint32_t i = 0; !pLimb && i < m_limbs.Count(); ++i)
        if (m_limbs[i] && m_limbs[i]->GetMesh() == pMesh)
            pLimb = m_limbs[i];
    if (!pLimb)
    {
        pLimb = new Limb(sName);
        pLimb->Set(pMesh, pMaterial);
        // It did not come from the source: Save must keep it.
        pLimb->SetModified(m_pSource != nullptr);
        m_limbs.Push(pLimb);
    }
    else if (bOverwrite)
    {
        // Both calls mark the limb only when they change a value it already had, so re-reading
        // identical entries leaves inherited limbs unmodified.
        pLimb->SetName(sName);
        pLimb->Set(pMesh, pMaterial);
    }
    return true;
}

bool ModelTemplate::Load(const TreeNode& entry, bool)
{
    for (uint32_t i = 0; i < entry.Count(); ++i)
    {
        const TreeNode& child = *entry.ElementAt(i);
        const String& sKey = child.Name();
        // Entries apply in file order. A "Source" after some "Limb" entries replaces those limbs
        // with the source's copies, and limbs read after it overlay the copies.
        if (sKey.IsEqualNoCase("Limb"))
            LoadLimb(child, true);
        else if (sKey.IsEqualNoCase("Skeleton"))
            SetSkeletonByName(TemplateValueText(child));
        else if (sKey.IsEqualNoCase("Source"))
        {
            if (m_pCore)
                SetSource(m_pCore->GetModelTemplate(TemplateValueText(child), true));
        }
        else if (sKey.IsEqualNoCase("Layer"))
        {
            // The layer stays as it is when the value is not an integer.
            int32_t iLayer;
            if (child.Value().GetInt(iLayer))
                m_iLayer = iLayer;
        }
    }
    return true;
}

void ModelTemplate::Save(TreeNode& parent)
{
    // Read under the lock: a loader thread may be setting the source.
    String sSource;
    {
        SpinGuard guard(m_uLock);
        if (!m_bSerializable)
            return;
        // Skipped when there is no file path and either no source or a source bearing this
        // template's own name.
        if (m_sPath.IsEmpty() && (!m_pSource || m_pSource->GetName() == m_sName))
            return;
        // The source name is preferred to the path, and it is copied out so the tree is built
        // after the lock is dropped.
        sSource = m_pSource ? m_pSource->GetName() : m_sPath;
    }
    TreeNode* pEntry = parent.AddChild(GetClassID());
    pEntry->Value().SetString(m_sName);
    if (sSource.IsNotEmpty())
        pEntry->AddChild("Source")->Value().SetString(sSource);
    // The layer is always written, 0 included.
    pEntry->AddChild("Layer")->Value().SetInt(m_iLayer);
    // Only modified limbs; inherited ones come back through the source.
    SaveLimbs(*pEntry, false);
}

void ModelTemplate::SaveLimbs(TreeNode& entry, bool bAll)
{
    SpinGuard guard(m_uLock);
    for (Limb* pLimb : m_limbs)
    {
        if (!pLimb || (!bAll && !pLimb->IsModified()) || !pLimb->IsComplete())
            continue;
        TreeNode* pEntry = entry.AddChild("Limb");
        pEntry->Value().SetString(pLimb->GetName());
        pEntry->AddChild("Mesh")->Value().SetString(pLimb->GetMesh()->GetName());
        pEntry->AddChild("Material")->Value().SetString(pLimb->GetMaterial()->GetName());
    }
}

void ModelTemplate::LoadDocument(const TreeNode& document, bool bForce)
{
    // The core sections load before the "Template" entries look up skeletons and meshes by name.
    if (m_pCore)
        m_pCore->Load(document, bForce);
    for (uint32_t i = 0; i < document.Count(); ++i)
        if (document.ElementAt(i)->Name().IsEqualNoCase("Template"))
            Load(*document.ElementAt(i), bForce);
}

bool ModelTemplate::LoadFile(const char* pcPath, bool bForce)
{
    // A template that already has limbs counts as loaded: true is returned without reading the
    // file unless forced.
    if (!bForce && IsLoaded())
        return true;
    TreeNode document;
    if (!pcPath || !document.Load(pcPath))
        return false;
    {
        SpinGuard guard(m_uLock);
        // Recorded only once the file has parsed.
        m_sPath = pcPath;
        m_bSerializable = true;
    }
    LoadDocument(document, bForce);
    return true;
}

bool ModelTemplate::LoadFromMemory(const void* pData, uint32_t uSize, bool bForce)
{
    if (!pData)
        return false;
    // The reader descrambles in place.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(pData),
                               static_cast<const uint8_t*>(pData) + uSize);
    TreeNode document;
    if (!document.LoadDocument(bytes.data(), uSize, m_sName.c_str()))
        return false;
    LoadDocument(document, bForce);
    return true;
}

bool ModelTemplate::BuildDocument(TreeNode& root)
{
    TreeNode* pGraphics = root.AddChild(CLASS_GRAPHICS);
    pGraphics->AddChild("Serializable")->Value().SetBool(false);
    TreeNode* pCoreNode = root.AddChild("Core");
    TreeNode* pTemplate = root.AddChild("Template");
    pTemplate->AddChild("Serializable")->Value().SetBool(false);

    SpinGuard guard(m_uLock);
    if (m_pSkeleton)
    {
        m_pSkeleton->Save(*pCoreNode);
        pTemplate->AddChild("Skeleton")->Value().SetString(m_pSkeleton->GetName());
    }
    // A first pass so that shared materials and meshes are written once; an incomplete limb still
    // adds whichever one it has.
    std::vector<IMaterial*> materials;
    std::vector<Mesh*> meshes;
    for (Limb* pLimb : m_limbs)
    {
        if (!pLimb)
            continue;
        NoteOnce(materials, pLimb->GetMaterial());
        NoteOnce(meshes, pLimb->GetMesh());
    }
    for (Limb* pLimb : m_limbs)
        if (pLimb && pLimb->IsComplete())
        {
            TreeNode* pEntry = pTemplate->AddChild("Limb");
            pEntry->Value().SetString(pLimb->GetName());
            pEntry->AddChild("Mesh")->Value().SetString(pLimb->GetMesh()->GetName());
            pEntry->AddChild("Material")->Value().SetString(pLimb->GetMaterial()->GetName());
        }
    for (IMaterial* pMaterial : materials)
    {
        // Serialisable is forced on just for this save and then restored, so the material's own
        // setting survives.
        const bool bWas = pMaterial->IsSerializable();
        pMaterial->SetSerializable(true);
        pMaterial->Save(*pGraphics);
        pMaterial->SetSerializable(bWas);
    }
    for (Mesh* pMesh : meshes)
        pMesh->Save(*pCoreNode);
    return true;
}

bool ModelTemplate::SaveFile(const char* pcPath)
{
    if (!pcPath)
        return false;
    TreeNode root;
    root.Name() = "Root";
    if (!BuildDocument(root) || !root.SaveByExtension(pcPath))
        return false;
    // Kept only after a successful write.
    m_sPath = pcPath;
    return true;
}

uint32_t ModelTemplate::GetPrimitiveCount()
{
    SpinGuard guard(m_uLock);
    uint32_t uCount = 0;
    for (Limb* pLimb : m_limbs)
        if (pLimb && pLimb->IsComplete())
            uCount += pLimb->GetMesh()->GetPrimitiveCount();
    return uCount;
}

bool ModelTemplate::UsesMaterial(const IMaterial* pMaterial)
{
    SpinGuard guard(m_uLock);
    for (Limb* pLimb : m_limbs)
        if (pLimb && pLimb->GetMaterial() == pMaterial)
            return true;
    return false;
}

bool ModelTemplate::UsesTexture(const ITexture* pTexture)
{
    SpinGuard guard(m_uLock);
    for (Limb* pLimb : m_limbs)
    {
        IMaterial* pMaterial = pLimb ? pLimb->GetMaterial() : nullptr;
        if (!pMaterial)
            continue;
        Array<IMaterial::RenderingMethod>& methods = pMaterial->GetRenderingMethods();
        // The method list has its own lock, taken while the template's is held.
        SpinGuard methodsGuard(methods.LockWordRef());
        for (const IMaterial::RenderingMethod& method : methods)
            for (const ITexture* p : method.textures)
                if (p && p == pTexture)
                    return true;
    }
    return false;
}

// ---------------------------------------------------------------- props

void Prop::UpdateBounds()
{
    // Kept for comparison: the revision moves only when the validity or a corner changes, and
    // ModelInstance::Update rebuilds only then.
    const BoundingBox previous = m_bounds;
    m_uTechniqueMask = 0;
    m_bounds.Clear();
    if (m_limbs.IsNotEmpty())
    {
        SpinGuard guard(m_uLock);
        // Walks from the last limb to the first; the OR and the box union come out the same in any
        // order.
        for (uint32_t i = m_limbs.Count(); i-- > 0;)
        {
            Limb* pLimb = m_limbs[i];
            if (!pLimb || !pLimb->IsComplete())
                continue;
            m_uTechniqueMask |= pLimb->GetMaterial()->GetTechniqueMask();
            m_bounds.Merge(pLimb->GetMesh()->GetBounds());
        }
    }
    // Example: recomputed bounds equal to the old ones leave the revision unchanged; a limb
    // gaining a mesh that grows the box adds 1.
    if (m_bounds.IsValid() != previous.IsValid() ||
        (m_bounds.IsValid() &&
         (m_bounds.GetMin() != previous.GetMin() || m_bounds.GetMax() != previous.GetMax())))
        ++m_uBoundsRevision;
}

uint32_t Prop::Draw(IGraphics* pGraphics, ITechnique* pTechnique)
{
    if (!pGraphics || !pTechnique)
        return 0;
    const uint32_t uMask = pTechnique->GetMask();
    SpinGuard guard(m_uLock);
    uint32_t uDrawn = 0;
    for (Limb* pLimb : m_limbs)
        if (pLimb && pLimb->DrawsIn(uMask) && pGraphics->SetMaterial(pLimb->GetMaterial()))
            uDrawn += pLimb->GetMesh()->Draw(pGraphics);
    return uDrawn;
}
} // namespace Nx
