/*
 * Gives each numbered game object an engine node and a drawn model instance or facets, and lets
 * scripts move, turn, scale, colour, texture and label them. GameObject forwards its calls either
 * to the CtSceneNode (placement, tracks, visibility, texts) or to the CtSceneObject (model,
 * material, pick offset). SetRes gives the object its own numbered copy of a model and of that
 * model's first material, so SetTexture and SetColor change only this object. After
 * ForgetEngineObjects the wrappers hold null pointers, and every call then falls back to its empty
 * result.
 */
#include "gamescene/GameObject.h"

#include "Utility/TUtReport.h"
#include "basic/NxFile.h"
#include "basic/NxMath.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "render/NxIGraphics.h"
#include "render/NxIMaterial.h"
#include "scene/NxAnimatable.h"
#include "scene/NxMesh.h"
#include "scene/NxModel.h"
#include "scene/NxModelInstance.h"
#include "scene/NxSkeleton.h"
#include "scene/NxText.h"
#include "script/ScriptPointers.h"

#include <atomic>

namespace Nx
{
namespace
{
// Copies of models are numbered for the whole process: no two scene objects
// ever share a copy, or the material made for it.
std::atomic<int32_t> s_iCopyNumber{0};

// The source's limbs, skeleton and layer as a template entry.
void DescribeModel(Model& source, TreeNode& entry)
{
    source.SaveLimbs(entry, true);
    if (source.GetSkeleton())
        entry.AddChild("Skeleton")->Value().SetString(source.GetSkeleton()->GetName());
    entry.AddChild("Layer")->Value().SetInt(source.GetLayer());
}

// The first limb's material, copied into one of the copy's name, which then
// replaces it in that limb.
IMaterial* CopyFirstMaterial(Model& copy, IGraphics* pGraphics)
{
    if (!pGraphics)
        return nullptr;
    // The copy's lock is held while its limb list is read and the first limb's material is
    // swapped.
    copy.Lock();
    Limb* pFirst = copy.GetLimbs().Count() != 0 ? copy.GetLimbs()[0] : nullptr;
    IMaterial* pSource = pFirst ? pFirst->GetMaterial() : nullptr;
    IMaterial* pOwn = pSource ? pGraphics->GetMaterial(copy.GetName(), true) : nullptr;
    if (pOwn && pOwn != pSource)
    {
        TreeNode description;
        // Save is done with the source's serializable flag set to true, then the flag is put back,
        // so the source keeps its earlier setting.
        const bool bWas = pSource->IsSerializable();
        pSource->SetSerializable(true);
        pSource->Save(description);
        pSource->SetSerializable(bWas);
        // Only the first saved element is loaded into the object's own material.
        if (description.Count() != 0)
            pOwn->Load(*description.ElementAt(0), true);
        pFirst->SetMaterial(pOwn);
    }
    copy.Unlock();
    return pOwn;
}
} // namespace

CtSceneNode::~CtSceneNode()
{
    // The engine object's own end leaves the parent and deletes what is under it.
    delete m_pNode;
}

CtSceneObject::~CtSceneObject()
{
    delete m_pInstance;
}

Core* CtSceneObject::GetCore() const
{
    return m_pInstance ? m_pInstance->GetCore() : nullptr;
}

// False without an instance, a core or a model path, or for a path outside the data folder, which
// is also logged.
bool CtSceneObject::SetRes(const char* pcModel)
{
    Core* pCore = GetCore();
    if (!m_pInstance || !pCore || !pcModel || !*pcModel)
        return false;
    if (!PathStaysInDataFolder(pcModel))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtSceneObject::SetRes Error !",
                  "%s lies outside the data folder", pcModel);
        return false;
    }
    const String sModel(pcModel);
    String sCopy;
    // Each call takes the next process-wide number: with the counter at 2, "board.mdl" gives the
    // copy name "board.mdl-3".
    sCopy.Format("%s-%d", pcModel, int(++s_iCopyNumber));
    Model* pCopy = pCore->GetModel(sCopy, true);
    if (!pCopy)
        return false;
    // When the core already holds the source model, the copy is built from its description;
    // otherwise the copy reads the file itself.
    if (Model* pSource = pCore->GetModel(sModel, false))
    {
        TreeNode entry;
        DescribeModel(*pSource, entry);
        pCopy->Load(entry, false);
    }
    else if (!pCopy->LoadFile(pcModel, false))
        return false;
    // m_pMaterial changes only when a material came back, so a failed copy keeps any earlier one.
    if (IMaterial* pOwn = CopyFirstMaterial(*pCopy, pCore->GetGraphics()))
        m_pMaterial = pOwn;
    pCopy->UpdateBounds();
    m_pInstance->SetModel(pCopy);
    return true;
}

// Needs the material that SetRes gave. A texture that the graphics can't supply is logged and
// gives false.
bool CtSceneObject::SetTexture(const char* pcTexture)
{
    if (!m_pMaterial)
        return false;
    Core* pCore = GetCore();
    IGraphics* pGraphics = pCore ? pCore->GetGraphics() : nullptr;
    ITexture* pTexture =
        pGraphics ? pGraphics->GetTexture(String(pcTexture ? pcTexture : ""), true) : nullptr;
    if (!pTexture)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtSceneObject::SetTexture error",
                  "Create Textrue %s error", pcTexture ? pcTexture : "");
        return false;
    }
    Array<IMaterial::RenderingMethod>& methods = m_pMaterial->GetRenderingMethods();
    if (methods.Count() == 0)
        return true;
    // Only the first texture unit of the first rendering method is set, pushed when that method
    // has none yet.
    Array<ITexture const*>& units = methods[0].textures;
    if (units.Count() == 0)
        units.Push(pTexture);
    else
        units[0] = pTexture;
    return true;
}

void CtSceneObject::SetColor(float r, float g, float b, float a)
{
    if (!m_pMaterial)
        return;
    // Both forms are written: the float channels as given, and a packed four-byte colour made from
    // the same channels through UnitToByte.
    ColorPair colour;
    colour.r = r;
    colour.g = g;
    colour.b = b;
    colour.a = a;
    colour.packed = Color4ub(UnitToByte(r), UnitToByte(g), UnitToByte(b), UnitToByte(a));
    m_pMaterial->SetDiffuse(colour);
}

void CtSceneObject::GetColor(float& r, float& g, float& b, float& a) const
{
    // The outputs are zeroed first, so a caller with no material reads (0, 0, 0, 0).
    r = g = b = a = 0;
    if (!m_pMaterial)
        return;
    const ColorPair& colour = m_pMaterial->GetDiffuse();
    r = colour.r;
    g = colour.g;
    b = colour.b;
    a = colour.a;
}

void CtSceneObject::SetPickOffset(float fOffset)
{
    // Acts only when the object was built as facets and its instance is still of the facets class.
    if (m_bFacets && m_pInstance && m_pInstance->IsOfClass(CLASS_FACETS))
        static_cast<Facets*>(m_pInstance)->SetPickOffset(fOffset);
}
} // namespace Nx

using Nx::Animatable;

GameObject::GameObject(int32_t iID, int32_t iType, Nx::Animatable* pNode, Nx::ModelInstance* pInstance)
    : m_iID(iID), m_iType(iType), m_node(pNode),
      m_object(pNode, pInstance, pInstance && pInstance->IsOfClass(Nx::CLASS_FACETS))
{
    Nx::ScriptPointers::Enter(this, Nx::SCRIPT_CLASS_GAME_OBJECT);
}

GameObject::~GameObject()
{
    // After the registry entry goes, members are destroyed in reverse order, m_object before
    // m_node.
    Nx::ScriptPointers::Leave(this, Nx::SCRIPT_CLASS_GAME_OBJECT);
}

void GameObject::ForgetEngineObjects()
{
    // Only nulls the pointers, so the wrappers' deletes later do nothing.
    m_object.Forget();
    m_node.Forget();
}

void GameObject::SetOffset(float fOffset)
{
    // The offset is kept for every kind, but only objects of kind OBJECT_GAME pass it on to their
    // facets.
    m_fOffset = fOffset;
    if (m_iType == Nx::OBJECT_GAME)
        m_object.SetPickOffset(fOffset);
}

bool GameObject::SetRes(const char* pcModel)
{
    return m_object.SetRes(pcModel);
}

bool GameObject::SetTexture(const char* pcTexture)
{
    return m_object.SetTexture(pcTexture);
}

bool GameObject::IsVisable() const
{
    const Animatable* pNode = m_node.GetNode();
    return pNode && pNode->HasFlag(Nx::Object::FLAG_ACTIVE);
}

void GameObject::SetVisable(bool bVisible)
{
    if (Animatable* pNode = m_node.GetNode())
        pNode->SetFlag(Nx::Object::FLAG_ACTIVE, bVisible);
}

void GameObject::SetColor(float r, float g, float b, float a)
{
    m_object.SetColor(r, g, b, a);
}

void GameObject::GetColor(float& r, float& g, float& b, float& a) const
{
    m_object.GetColor(r, g, b, a);
}

void GameObject::SetPosition(float x, float y, float z)
{
    // Sets the position relative to the parent, while GetPosition reads the absolute one, so the
    // two agree only when the parent adds no transform.
    if (Animatable* pNode = m_node.GetNode())
        pNode->SetRelativePosition(Nx::Vector3f(x, y, z));
}

void GameObject::GetPosition(float& x, float& y, float& z) const
{
    x = y = z = 0;
    if (const Animatable* pNode = m_node.GetNode())
    {
        const Nx::Vector3f& p = pNode->GetAbsolutePosition();
        x = p.x;
        y = p.y;
        z = p.z;
    }
}

void GameObject::SetRotation(float x, float y, float z)
{
    if (Animatable* pNode = m_node.GetNode())
    {
        Nx::Quaternion rotation;
        rotation.SetFromEuler(x, y, z);
        pNode->SetRelativeRotation(rotation);
    }
}

void GameObject::GetRotation(float& x, float& y, float& z) const
{
    x = y = z = 0;
    if (const Animatable* pNode = m_node.GetNode())
    {
        const Nx::Vector3f e = pNode->GetRelativeRotation().ToEuler();
        x = e.x;
        y = e.y;
        z = e.z;
    }
}

void GameObject::SetScale(float fScale)
{
    if (Animatable* pNode = m_node.GetNode())
        pNode->SetRelativeScale(fScale);
}

float GameObject::GetScale() const
{
    const Animatable* pNode = m_node.GetNode();
    return pNode ? pNode->GetRelativeScale() : 0.0f;
}

// The key's time is the elapsed seconds plus fTime: at 10 s with fTime 0.5, the point lands at
// 10.5. The result is 1 even with no node.
int GameObject::MoveTo(float x, float y, float z, float fTime)
{
    if (Animatable* pNode = m_node.GetNode())
        pNode->GetPositionTrack().AddPoint(Nx::GetElapsedSeconds() + fTime, Nx::Vector3f(x, y, z));
    return 1;
}

int GameObject::RotationTo(float x, float y, float z, float fTime)
{
    if (Animatable* pNode = m_node.GetNode())
    {
        Nx::Quaternion rotation;
        rotation.SetFromEuler(x, y, z);
        pNode->GetRotationTrack().AddPoint(Nx::GetElapsedSeconds() + fTime, rotation);
    }
    return 1;
}

int GameObject::ScaleTo(float fScale, float fTime)
{
    if (Animatable* pNode = m_node.GetNode())
        pNode->GetScaleTrack().AddPoint(Nx::GetElapsedSeconds() + fTime, fScale);
    return 1;
}

void GameObject::Stop(bool bPosition, bool bRotation, bool bScale)
{
    if (Animatable* pNode = m_node.GetNode())
        pNode->StopTracks(bPosition, bRotation, bScale);
}

// A track with one point counts as still, not as animated.
bool GameObject::IsAnimated() const
{
    Animatable* pNode = m_node.GetNode();
    return pNode && (pNode->GetPositionTrack().Count() > 1 || pNode->GetRotationTrack().Count() > 1 ||
                     pNode->GetScaleTrack().Count() > 1);
}

// This method and GetSceneObject return the same node, typed differently.
Nx::Animatable* GameObject::GetNativeObject() const
{
    return m_node.GetNode();
}

Nx::Object* GameObject::GetSceneObject() const
{
    return m_node.GetNode();
}

Nx::Text* GameObject::GetText(const char* pcName, bool bCreate)
{
    Animatable* pNode = m_node.GetNode();
    if (!pNode || !pcName)
        return nullptr;
    const Nx::String sName(pcName);
    // The node's lock covers the child lookup or creation. The result is checked for the Text
    // class, so a child of another class of that name gives null.
    pNode->Lock();
    Nx::Object* pHit =
        bCreate ? pNode->CreateChild(Nx::String(Nx::CLASS_TEXT), sName) : pNode->FindChild(sName, true);
    pNode->Unlock();
    return pHit && pHit->IsOfClass(Nx::CLASS_TEXT) ? static_cast<Nx::Text*>(pHit) : nullptr;
}

bool GameObject::SetText(const char* pcName, const char* pcText)
{
    // Only finds an existing Text and never creates one; a null text is set as empty.
    Nx::Text* pText = GetText(pcName, false);
    if (!pText)
        return false;
    pText->SetText(pcText ? pcText : "");
    return true;
}
