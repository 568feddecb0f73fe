// Model templates: named lists of limbs (one mesh drawn with one material),
// an optional skeleton, a layer and the template they were derived from.
// The core owns them by name; a template can also live in a file of its own
// that carries its materials, meshes and skeleton. A Prop adds what a static
// model needs to be drawn: its bounds and the techniques it draws in.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxBounds.h"
#include "basic/NxClass.h"
#include "basic/NxLock.h"
#include "basic/NxString.h"

#include <atomic>
#include <cstdint>

namespace Nx
{
class Core;
class IGraphics;
class IMaterial;
class ITechnique;
class ITexture;
class Mesh;
class Skeleton;
class TreeNode;

NX_CLASS_NAME(CLASS_MODEL_TEMPLATE, "Model Template");
NX_CLASS_NAME(CLASS_PROP, "Prop");

class Limb
{
public:
    explicit Limb(const String& sName) : m_sName(sName) {}

    const String& GetName() const { return m_sName; }
    Mesh* GetMesh() const { return m_pMesh; }
    IMaterial* GetMaterial() const { return m_pMaterial; }
    // Differs from what the template's source gave it.
    bool IsModified() const { return m_bModified; }
    void SetModified(bool bModified) { m_bModified = bModified; }

    // Each marks the limb modified when it replaces a set value by another.
    void SetName(const String& sName);
    void SetMesh(Mesh* pMesh);
    void SetMaterial(IMaterial* pMaterial);
    void Set(Mesh* pMesh, IMaterial* pMaterial)
    {
        SetMesh(pMesh);
        SetMaterial(pMaterial);
    }
    bool IsComplete() const { return m_pMesh && m_pMaterial; }
    // Complete, and its material takes part in a technique of the mask.
    bool DrawsIn(uint32_t uTechniqueMask) const;

private:
    String m_sName;
    Mesh* m_pMesh = nullptr;
    IMaterial* m_pMaterial = nullptr;
    bool m_bModified = false;
};

class ModelTemplate
{
public:
    explicit ModelTemplate(const String& sName);
    ModelTemplate(const ModelTemplate&) = delete;
    ModelTemplate& operator=(const ModelTemplate&) = delete;
    // Deletes the limbs; source, skeleton, meshes and materials belong to others.
    virtual ~ModelTemplate();

    virtual ClassID GetClassID() const { return CLASS_MODEL_TEMPLATE; }
    virtual bool IsOfClass(ClassID id) const { return id == CLASS_MODEL_TEMPLATE; }
    // Reads "Limb", "Skeleton", "Source" and "Layer" of a template entry; always true.
    virtual bool Load(const TreeNode& entry, bool bForce);
    // Appends the template entry: source or path, layer and the modified limbs.
    virtual void Save(TreeNode& parent);
    // Run after the skeleton or the source changed, and before the limbs go.
    virtual void Rebuild() {}
    virtual void Reset() {}

    // Derives this template from another (null: none). A source that is this
    // template or derives from it is refused with a log line.
    void SetSource(ModelTemplate* pSource);
    void SetSkeleton(Skeleton* pSkeleton);
    void SetSkeletonByName(const String& sName);
    void Unload(bool bReleaseMaterials, bool bReleaseMeshes, bool bReleaseSkeleton);
    // By name under the template's lock; a new limb is bare and not modified.
    Limb* FindLimb(const String& sName, bool bCreate);
    bool IsLoaded() const
    {
        SpinGuard guard(m_uLock);
        return m_limbs.IsNotEmpty();
    }

    // False only when there is no graphics object to give materials.
    bool LoadLimb(const TreeNode& entry, bool bOverwrite);
    // "Limb" entries of the complete limbs (only the modified ones unless all).
    void SaveLimbs(TreeNode& entry, bool bAll);

    // The template file: its "Graphics" and "Core" sections go through the
    // core's loader, then every "Template" entry is read. Nothing is read when
    // the template has limbs, unless forced.
    bool LoadFile(const char* pcPath, bool bForce);
    bool LoadFromMemory(const void* pData, uint32_t uSize, bool bForce);
    bool BuildDocument(TreeNode& root);
    // Text for ".cs" and ".txt", else binary; the path is kept on success.
    bool SaveFile(const char* pcPath);

    uint32_t GetPrimitiveCount();
    bool UsesMaterial(const IMaterial* pMaterial);
    bool UsesTexture(const ITexture* pTexture);

    const String& GetName() const { return m_sName; }
    const String& GetPath() const { return m_sPath; }
    ModelTemplate* GetSource() const { return m_pSource; }
    Skeleton* GetSkeleton() const { return m_pSkeleton; }
    ResourceArray<Limb>& GetLimbs() { return m_limbs; }
    bool IsSerializable() const { return m_bSerializable; }
    void SetSerializable(bool bSerializable) { m_bSerializable = bSerializable; }
    Core* GetCore() const { return m_pCore; }
    void SetCore(Core* pCore) { m_pCore = pCore; }
    int32_t GetLayer() const { return m_iLayer; }
    void SetLayer(int32_t iLayer) { m_iLayer = iLayer; }

    void Lock() { SpinLock(m_uLock); }
    void Unlock() { SpinUnlock(m_uLock); }

protected:
    // Runs a read document through the core loader and reads its "Template" entries.
    void LoadDocument(const TreeNode& document, bool bForce);
    bool DerivesFrom(const ModelTemplate* pTemplate);

    String m_sName;
    String m_sPath;
    ResourceArray<Limb> m_limbs;
    ModelTemplate* m_pSource = nullptr;
    Skeleton* m_pSkeleton = nullptr;
    // Guards the limbs, the source, the skeleton and the path: loader threads
    // may load one template while the core's thread saves or draws it.
    mutable LockWord m_uLock = 0;
    std::atomic<bool> m_bSerializable{false};
    Core* m_pCore = nullptr;
    // Loader threads may load one template at once.
    std::atomic<int32_t> m_iLayer{0};
};

class Prop : public ModelTemplate
{
public:
    explicit Prop(const String& sName) : ModelTemplate(sName) {}

    ClassID GetClassID() const override { return CLASS_PROP; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_PROP || ModelTemplate::IsOfClass(id); }
    // The primitives drawn by the limbs that draw in the technique and whose
    // material the graphics object accepts.
    virtual uint32_t Draw(IGraphics* pGraphics, ITechnique* pTechnique);
    virtual uint32_t Render(IGraphics*, ITechnique*) { return 0; }
    // Technique mask and bounds of the complete limbs.
    void UpdateBounds();

    uint32_t GetTechniqueMask() const { return m_uTechniqueMask; }
    const BoundingBox& GetBounds() const { return m_bounds; }
    // Counts the changes of the bounds: users of them see when to rebuild.
    uint32_t GetBoundsRevision() const { return m_uBoundsRevision; }

protected:
    uint32_t m_uTechniqueMask = 0;
    BoundingBox m_bounds;
    uint32_t m_uBoundsRevision = 0;
};
} // namespace Nx
