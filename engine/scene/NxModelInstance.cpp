/*
 * Places a model, which other instances may share, in the scene. SetModel keeps the model's
 * instance count. Update rebuilds the world matrix and world box whenever the object is dirty or
 * the model's bounds revision has moved. Cull tests that box against the frustum, and Enqueue then
 * pushes a render entry keyed by the model and the squared camera distance. Render sets
 * normalisation and the world matrix and lets the model draw its limbs. Pick keeps the nearest box
 * centre, or for Facets the highest world z plus offset. The properties hold the model's name
 * under the model class name and an optional culling box.
 */
#include "scene/NxModelInstance.h"

#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "render/NxIGraphics.h"
#include "render/NxITechnique.h"
#include "scene/NxModel.h"

#include <cmath>
#include <cstdint>

namespace Nx
{
namespace
{
// The pick pass starts from this value: nothing hit yet.
constexpr float PICK_START = 65535.0f;

// Squared, so no square root is taken: Pick only compares these values against each other.
float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.Dot(d);
}
} // namespace

ModelInstance::~ModelInstance()
{
    // Gives back the count this instance holds on its model before the instance goes.
    SetModel(nullptr);
}

void ModelInstance::SetModel(Model* pModel)
{
    // Same model: returning early keeps the count from dropping and rising again and leaves the
    // object clean.
    if (pModel == m_pModel)
        return;
    // Dirty makes the next Update rebuild the world box from the new model's bounds.
    SetDirty();
    if (m_pModel)
        m_pModel->RemoveInstance();
    m_pModel = pModel;
    if (m_pModel)
        m_pModel->AddInstance();
}

void ModelInstance::Update()
{
    // The model's bounds may become known (or change) after the instance
    // last moved: its revision tells, so a still instance is not rebuilt.
    const uint32_t uRevision = m_pModel ? m_pModel->GetBoundsRevision() : 0;
    if (!IsDirty() && uRevision == m_uBoundsRevision)
        return;
    // Recorded first, so later calls skip until the model's revision moves again.
    m_uBoundsRevision = uRevision;
    m_worldMatrix.Compose(GetAbsolutePosition(), GetAbsoluteRotation(), GetAbsoluteScale());
    // The culling box and the model's bounds are merged in model space and moved to world space
    // together in one step.
    m_worldBounds = m_cullingBounds;
    if (m_pModel)
        m_worldBounds.Merge(m_pModel->GetBounds());
    m_worldBounds.Transform(GetAbsolutePosition(), GetAbsoluteRotation(), GetAbsoluteScale());
}

void ModelInstance::Enqueue(CullContext* pContext, int32_t iGroup)
{
    // The batch key only groups equal models: the low word of the address does.
    const uint32_t uBatch = uint32_t(reinterpret_cast<uintptr_t>(m_pModel));
    // Measured from the camera to the object's position, not to the box centre.
    const float fDistance = SquaredDistance(*pContext->pCameraPosition, GetAbsolutePosition());
    pContext->pRenderables->Push(Renderable{this, iGroup, uBatch, fDistance});
}

bool ModelInstance::Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue)
{
    // A hidden parent or a missing model culls the instance, and returning false reports it as not
    // visible.
    if (!bParentVisible || !m_pModel || !pContext->pFrustum->TestBounds(m_worldBounds))
        return false;
    if (bEnqueue)
        Enqueue(pContext, m_pModel->GetLayer());
    return true;
}

uint32_t ModelInstance::Render(IGraphics* pGraphics, ITechnique* pTechnique, bool)
{
    if (!m_pModel || !pGraphics || !pTechnique)
        return 0;
    // The model's mask is the OR of its complete limbs' material masks, kept by
    // Prop::UpdateBounds; no shared bit means nothing would draw.
    if ((m_pModel->GetTechniqueMask() & pTechnique->GetMask()) == 0)
        return 0;
    // A scale within 1e-6 of 1 needs no renormalising; any other scale changes the length of
    // normals, so the device renormalises them.
    pGraphics->SetNormalize(std::fabs(GetAbsoluteScale() - 1.0f) > 1e-6f);
    pGraphics->SetWorldMatrix(m_worldMatrix);
    return m_pModel->Draw(pGraphics, pTechnique);
}

void ModelInstance::Pick(const PickQuery* pQuery, Object** ppNearest, float* pfNearest)
{
    if (!m_worldBounds.Contains(pQuery->point))
        return;
    const float d = SquaredDistance(m_worldBounds.GetCenter(), pQuery->point);
    // Strictly less: of two equal distances, the one tested first stays.
    if (d < *pfNearest)
    {
        *pfNearest = d;
        *ppNearest = this;
    }
}

void ModelInstance::WriteProperties(TreeNode* pEntry)
{
    if (!m_pModel)
        return;
    pEntry->AddChild(m_pModel->GetClassID())->Value().SetString(m_pModel->GetName());
    if (!m_cullingBounds.IsValid())
        return;
    TreeNode* pBounds = pEntry->AddChild("Culling Bounds");
    pBounds->AddChild("Min")->Value().SetFloat3(m_cullingBounds.GetMin());
    pBounds->AddChild("Max")->Value().SetFloat3(m_cullingBounds.GetMax());
}

bool ModelInstance::ReadProperty(const TreeNode* pEntry)
{
    const String& sKey = pEntry->Name();
    if (sKey.IsEqualNoCase(CLASS_MODEL))
    {
        String sName;
        pEntry->Value().ToString(sName);
        // The core creates a missing model; with no core the pointer is null and SetModel(nullptr)
        // drops the current model.
        Model* pModel = GetCore() ? GetCore()->GetModel(sName, true) : nullptr;
        if (pModel && !pModel->GetSource())
        {
            // Described by the template file of its name.
            pModel->SetSource(GetCore()->GetModelTemplate(sName, true));
            // Its Save then writes nothing, and the template file stays its only description.
            pModel->SetSerializable(false);
        }
        SetModel(pModel);
        return true;
    }
    if (sKey.IsEqualNoCase("Culling Bounds"))
    {
        Vector3f min, max;
        for (uint32_t i = 0; i < pEntry->Count(); ++i)
        {
            const TreeNode& child = *pEntry->ElementAt(i);
            if (child.Name().IsEqualNoCase("Min"))
                child.Value().GetFloat3(min);
            else if (child.Name().IsEqualNoCase("Max"))
                child.Value().GetFloat3(max);
        }
        // Set even when "Min" or "Max" is absent; that corner then keeps the default Vector3f
        // value.
        m_cullingBounds.Set(min, max);
        return true;
    }
    return false;
}

bool Facets::Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue)
{
    if (!bParentVisible || !m_pModel || !pContext->pFrustum->TestBounds(m_worldBounds))
        return false;
    if (bEnqueue)
        Enqueue(pContext, 0);
    return true;
}

void Facets::Pick(const PickQuery* pQuery, Object** ppNearest, float* pfNearest)
{
    if (!m_worldBounds.Contains(pQuery->point))
        return;
    // Compared as it is, not squared, and larger wins here, unlike ModelInstance::Pick.
    const float h = GetAbsolutePosition().z + m_fPickOffset;
    if (*pfNearest < h || std::fabs(*pfNearest - PICK_START) <= 1e-6f)
    {
        *pfNearest = h;
        *ppNearest = this;
    }
}
} // namespace Nx
