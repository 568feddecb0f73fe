// Scene objects that show models: a model instance places its model (shared
// with any other instance of it) at the object's place, keeps a world box
// for culling and picking and queues itself by its model's layer. Facets
// queue in group 0 and are picked by height instead of by distance.
#pragma once

#include "basic/NxBounds.h"
#include "basic/NxMatrix.h"
#include "scene/NxObject.h"

namespace Nx
{
class Model;

NX_CLASS_NAME(CLASS_MODEL_INSTANCE, "Model Instance");
NX_CLASS_NAME(CLASS_FACETS, "Facets");

class ModelInstance : public Object
{
public:
    ModelInstance() {}
    ~ModelInstance() override;

    ClassID GetClassID() const override { return CLASS_MODEL_INSTANCE; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_MODEL_INSTANCE || Object::IsOfClass(id); }
    // While dirty, or once the model's bounds changed: the world matrix and
    // the world box (culling box and model bounds).
    void Update() override;
    bool Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue) override;
    uint32_t Render(IGraphics* pGraphics, ITechnique* pTechnique, bool bFlipCulling) override;
    // Inside the world box (strictly), the nearest box centre wins.
    void Pick(const PickQuery* pQuery, Object** ppNearest, float* pfNearest) override;
    void WriteProperties(TreeNode* pEntry) override;
    bool ReadProperty(const TreeNode* pEntry) override;

    // Counts the instance on the new model and off the old one.
    void SetModel(Model* pModel);
    Model* GetModel() const { return m_pModel; }
    const BoundingBox& GetCullingBounds() const { return m_cullingBounds; }
    void SetCullingBounds(const BoundingBox& bounds) { m_cullingBounds = bounds; }
    const BoundingBox& GetWorldBounds() const { return m_worldBounds; }
    const Matrix44& GetWorldMatrix() const { return m_worldMatrix; }

protected:
    // Appends the render entry in the group given.
    void Enqueue(CullContext* pContext, int32_t iGroup);

    Model* m_pModel = nullptr;
    BoundingBox m_cullingBounds;
    BoundingBox m_worldBounds;
    Matrix44 m_worldMatrix;
    uint32_t m_uBoundsRevision = 0; // of the model's bounds in the world box
};

class Facets : public ModelInstance
{
public:
    ClassID GetClassID() const override { return CLASS_FACETS; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_FACETS || ModelInstance::IsOfClass(id); }
    bool Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue) override;
    // Inside the world box (strictly), the highest world z plus offset wins;
    // the first hit always replaces the pick pass's start value.
    void Pick(const PickQuery* pQuery, Object** ppNearest, float* pfNearest) override;

    float GetPickOffset() const { return m_fPickOffset; }
    void SetPickOffset(float fOffset) { m_fPickOffset = fOffset; }

private:
    float m_fPickOffset = 0;
};
} // namespace Nx
