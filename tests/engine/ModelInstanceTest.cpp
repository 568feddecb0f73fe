// Model instances and facets in a core's scene: counting on their model,
// world boxes, culling and queuing, picking, drawing and their document keys.
#include "CoreLoadSupport.h"

#include "render/NxIMaterial.h"
#include "render/NxITechnique.h"
#include "scene/NxMesh.h"
#include "scene/NxModel.h"
#include "scene/NxModelInstance.h"
#include "scene/NxScene.h"

#include <gtest/gtest.h>

using Nx::BoundingBox;
using Nx::Facets;
using Nx::Model;
using Nx::ModelInstance;
using Nx::Vector3f;

namespace
{
// Each test gets a fresh core with a 640 by 480 viewport and a camera at (0, -10, 0); m_context
// points at that camera, the core's frustum and the fixture's own queue and light list, so
// whatever Cull queues lands in m_queue.
class Instances : public NxTest::CoreLoadFixture
{
protected:
    Instances()
    {
        MakeCore();
        // Looking along +y from 10 units back.
        m_graphics.SetViewport(Nx::Vector2i(640, 480));
        m_camera = Vector3f(0, -10, 0);
        m_pCore->SetCamera(m_camera, Nx::Quaternion(), Vector3f(1, 100, 60));
        // The context holds raw pointers to members of this fixture and to the core's frustum, so
        // it stays usable only while both live.
        m_context = Nx::CullContext{&m_pCore->GetFrustum(), &m_camera, &m_camera, &m_queue, &m_lights};
    }
    // The type string picks the class the scene creates; the cast assumes that class is a
    // ModelInstance or derives from one, as with "Model Instance" and "Facets" here.
    ModelInstance* Add(const char* pcType, const char* pcName, Model* pModel, const Vector3f& position)
    {
        auto* p = static_cast<ModelInstance*>(m_pCore->GetScene()->CreateChild(pcType, pcName));
        p->SetModel(pModel);
        p->SetRelativePosition(position);
        return p;
    }
    static BoundingBox Box(float fHalf)
    {
        BoundingBox box;
        box.Set(Vector3f(-fHalf, -fHalf, -fHalf), Vector3f(fHalf, fHalf, fHalf));
        return box;
    }
    // Offers one query to each instance in the given order, so each later one competes against the
    // best hit so far; pf, when given, receives the final value of f.
    Nx::Object* Picked(std::initializer_list<ModelInstance*> order, const Vector3f& point,
                       float* pf = nullptr)
    {
        // The ray points straight down the -z axis from the point.
        Nx::PickQuery query{point, Vector3f(0, 0, -1)};
        Nx::Object* pNearest = nullptr;
        // Starting value of the shared pick measure; the facet cases below expect the first hit to
        // replace it even when that hit is lower.
        float f = 65535.0f;
        for (ModelInstance* p : order)
            p->Pick(&query, &pNearest, &f);
        if (pf)
            *pf = f;
        return pNearest;
    }

    // One entry "key = value" with no children.
    static std::unique_ptr<Nx::TreeNode> Entry(const char* pcKey, const char* pcValue)
    {
        std::unique_ptr<Nx::TreeNode> p(new Nx::TreeNode);
        p->Name() = pcKey;
        p->Value().SetString(pcValue);
        return p;
    }

    // A model with one limb: the unit triangle at the origin, drawn in the technique.
    Model* TriangleModel(Nx::ITechnique* pTechnique)
    {
        // Fetched by name with creation allowed; the "Mesh" document gives three vertices and the
        // single triangle 0 1 2.
        Nx::Mesh* pMesh = m_pCore->GetMesh("tri", true);
        pMesh->Load(*Doc("Mesh\n{\n\tVertices = Float3[]\n\t{\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n"
                         "\tTriangles = UShort[]\n\t{\n\t\t0 1 2\n\t}\n}\n"),
                    false);
        Nx::IMaterial* pMaterial = m_graphics.GetMaterial("mat", true);
        pMaterial->SetDiffuse(Nx::ColorPair(Nx::Color4f(1, 1, 1, 1)));
        // Giving the material a rendering method for the technique is what lets the limb be drawn
        // in it.
        pMaterial->GetRenderingMethod(pTechnique, true);
        Model* pModel = m_pCore->GetModel("m", true);
        pModel->FindLimb("body", true)->Set(pMesh, pMaterial);
        return pModel;
    }

    // Kept as a member because m_context stores its address twice.
    Vector3f m_camera;
    Nx::Array<Nx::Object::Renderable> m_queue;
    Nx::Array<Nx::ILight::Entry> m_lights;
    Nx::CullContext m_context{};
};
} // namespace

// The model's layer, 3, sets the queue group of plain instances; two of the three instances use
// the model.
TEST_F(Instances, InstancesCountOnTheirModelAndQueueOnlyWithABox)
{
    Model* pModel = m_pCore->GetModel("m", true);
    pModel->SetLayer(3);
    ModelInstance* pBare = Add("Model Instance", "bare", nullptr, Vector3f());
    ModelInstance* pEmpty = Add("Model Instance", "empty", pModel, Vector3f());
    ModelInstance* pBoxed = Add("Model Instance", "boxed", pModel, Vector3f(0, 0, 2));
    pBare->SetCullingBounds(Box(1));
    pBoxed->SetCullingBounds(Box(1));
    // pBare has no model, so only pEmpty and pBoxed are counted.
    EXPECT_EQ(2, pModel->GetInstanceCount());
    m_pCore->GetScene()->UpdateScene();
    EXPECT_FALSE(pBoxed->IsDirty());
    // Setting the same model again must neither dirty the instance nor count it a second time.
    pBoxed->SetModel(pModel);
    EXPECT_FALSE(pBoxed->IsDirty());
    EXPECT_EQ(2, pModel->GetInstanceCount());

    // The cases below expect a false first flag to refuse the cull, and a false second flag to
    // still report visible but queue nothing.
    EXPECT_FALSE(pBare->Cull(&m_context, true, true));  // no model
    EXPECT_FALSE(pEmpty->Cull(&m_context, true, true)); // empty boxes
    EXPECT_FALSE(pBoxed->Cull(&m_context, false, true));
    EXPECT_TRUE(pBoxed->Cull(&m_context, true, false));
    EXPECT_EQ(0u, m_queue.Count());
    EXPECT_TRUE(pBoxed->Cull(&m_context, true, true));
    ASSERT_EQ(1u, m_queue.Count());
    EXPECT_EQ(pBoxed, m_queue[0].pObject);
    EXPECT_EQ(3, m_queue[0].iGroup);
    // The queued distance is the squared distance from camera to instance: (0, -10, 0) to (0, 0,
    // 2) gives 0 + 100 + 4 = 104.
    EXPECT_FLOAT_EQ(104.0f, m_queue[0].fDistance);
    // The world box is the culling box moved by the position: 2 + 1 = 3.
    EXPECT_FLOAT_EQ(3.0f, pBoxed->GetWorldBounds().GetMax().z);

    // A facet queues in group 0; without a model it is invisible.
    ModelInstance* pFacet = Add("Facets", "facet", pModel, Vector3f());
    pFacet->SetCullingBounds(Box(1));
    ModelInstance* pBareFacet = Add("Facets", "bare facet", nullptr, Vector3f());
    pBareFacet->SetCullingBounds(Box(1));
    m_pCore->GetScene()->UpdateScene();
    EXPECT_TRUE(pFacet->Cull(&m_context, true, true));
    // Index 1, because pBoxed already sits at index 0 from the earlier cull.
    EXPECT_EQ(0, m_queue[1].iGroup);
    EXPECT_FALSE(pBareFacet->Cull(&m_context, true, true));
    EXPECT_TRUE(pFacet->IsOfClass(Nx::CLASS_MODEL_INSTANCE));

    // Before these deletes the model counted three, as the facet uses it too; afterwards only
    // pEmpty remains.
    delete pBoxed;
    delete pFacet;
    EXPECT_EQ(1, pModel->GetInstanceCount());
}

TEST_F(Instances, PickingByNearestCentreOrByHeight)
{
    Model* pModel = m_pCore->GetModel("m", true);
    ModelInstance* pWide = Add("Model Instance", "wide", pModel, Vector3f());
    ModelInstance* pSmall = Add("Model Instance", "small", pModel, Vector3f(0.5f, 0, 0));
    pWide->SetCullingBounds(Box(1));
    pSmall->SetCullingBounds(Box(0.6f));
    m_pCore->GetScene()->UpdateScene();
    // Box(1) at the origin ends at x = 1, so a point exactly on its face does not count as inside.
    EXPECT_EQ(nullptr, Picked({pWide}, Vector3f(1, 0, 0))); // on a face
    // Both boxes hold x = 0.6 (the small one spans -0.1 to 1.1); pSmall's centre is 0.1 away
    // against 0.6 for pWide, so pSmall wins in either order.
    EXPECT_EQ(pSmall, Picked({pWide, pSmall}, Vector3f(0.6f, 0, 0)));
    EXPECT_EQ(pSmall, Picked({pSmall, pWide}, Vector3f(0.6f, 0, 0)));
    // x = -0.5 lies outside the small box, which starts at -0.1, so only pWide is hit.
    EXPECT_EQ(pWide, Picked({pSmall, pWide}, Vector3f(-0.5f, 0, 0)));

    Facets* pLow = static_cast<Facets*>(Add("Facets", "low", pModel, Vector3f(0, 0, 1)));
    Facets* pHigh = static_cast<Facets*>(Add("Facets", "high", pModel, Vector3f(0, 0, 3)));
    Facets* pDeep = static_cast<Facets*>(Add("Facets", "deep", pModel, Vector3f(0, 0, -5)));
    // Box(10) makes every facet box reach the point at z = 0.5 from all three positions.
    for (Facets* p : {pLow, pHigh, pDeep})
        p->SetCullingBounds(Box(10));
    m_pCore->GetScene()->UpdateScene();
    const Vector3f point(0, 0, 0.5f);
    // Facets are chosen by height, not by centre: high at z = 3 beats low at z = 1 in either
    // order.
    EXPECT_EQ(pHigh, Picked({pLow, pHigh}, point));
    EXPECT_EQ(pHigh, Picked({pHigh, pLow}, point));
    float fHeight = 0;
    EXPECT_EQ(pDeep, Picked({pDeep}, point, &fHeight)); // the first hit, however low
    // The returned value is the facet's z position.
    EXPECT_EQ(-5.0f, fHeight);
    // The offset adds to the height: -5 + 9 = 4, which beats pHigh's 3.
    pDeep->SetPickOffset(9);
    EXPECT_EQ(pDeep, Picked({pHigh, pDeep}, point, &fHeight));
    EXPECT_EQ(4.0f, fHeight);
    // The low box tops out at 1 + 10 = 11, so z = 12 misses it.
    EXPECT_EQ(nullptr, Picked({pLow}, Vector3f(0, 0, 11 + 1))); // outside
}

TEST_F(Instances, RenderingNormalisesOnlyForAScaleAwayFromOne)
{
    Nx::ITechnique* pOpaque = m_graphics.GetTechnique("Opaque", true);
    m_graphics.SetTechnique(pOpaque, false);
    Model* pModel = TriangleModel(pOpaque);
    ModelInstance* pInstance = Add("Model Instance", "one", pModel, Vector3f(2, 0, 0));
    EXPECT_EQ(0u, pInstance->Render(&m_graphics, pOpaque, false)); // the mask is still 0
    // Only after the model's bounds are updated does Render draw the one limb.
    pModel->UpdateBounds();
    // 1.0000001f rounds to the float just above 1, so the test expects that step still to count as
    // one and only 2.0 to switch normalisation on.
    for (float fScale : {1.0f, 1.0000001f, 2.0f})
    {
        pInstance->SetRelativeScale(fScale);
        m_pCore->GetScene()->UpdateScene();
        EXPECT_EQ(1u, pInstance->Render(&m_graphics, pOpaque, false)) << fScale;
        EXPECT_EQ(fScale == 2.0f, m_graphics.GetNormalize()) << fScale;
    }
    // Element 12 of the world matrix holds the x translation, the position 2.
    EXPECT_FLOAT_EQ(2.0f, pInstance->GetWorldMatrix().m[12]);
    // The triangle reaches x = 1; scaled by 2 it reaches 2, plus position 2 gives 4.
    EXPECT_FLOAT_EQ(2.0f + 2.0f, pInstance->GetWorldBounds().GetMax().x); // the mesh box, scaled
}

TEST_F(Instances, DocumentKeysNameTheModelAndTheCullingBox)
{
    ModelInstance* pInstance = Add("Model Instance", "doc", nullptr, Vector3f());
    Nx::TreeNode written;
    // An instance with no model and no culling box writes no keys at all.
    pInstance->WriteProperties(&written);
    EXPECT_EQ(0u, written.Count());

    // A model without a source takes the template of its name and is then not saved.
    ASSERT_TRUE(pInstance->ReadProperty(Entry("Model", "walker").get()));
    Model* pWalker = m_pCore->GetModel("walker", false);
    ASSERT_NE(nullptr, pWalker);
    EXPECT_EQ(m_pCore->GetModelTemplate("walker", false), pWalker->GetSource());
    EXPECT_FALSE(pWalker->IsSerializable());
    EXPECT_EQ(pWalker, pInstance->GetModel());
    pInstance->WriteProperties(&written);
    // The lambda names the node so that Text prints it under a "Root" heading.
    EXPECT_EQ("Root\n{\n\tModel = \"walker\"\n}\n",
              [&]
              {
                  written.Name() = "Root";
                  return Text(written);
              }());

    // One with a source keeps it and its flag.
    Model* pKept = m_pCore->GetModel("kept", true);
    pKept->SetSource(m_pCore->GetModelTemplate("other", true));
    ASSERT_TRUE(pKept->IsSerializable());
    ASSERT_TRUE(pInstance->ReadProperty(Entry("Model", "kept").get()));
    EXPECT_EQ(m_pCore->GetModelTemplate("other", false), pKept->GetSource());
    EXPECT_TRUE(pKept->IsSerializable());
    // Reading a new model moves the instance's count from walker to kept.
    EXPECT_EQ(0, pWalker->GetInstanceCount());
    EXPECT_EQ(1, pKept->GetInstanceCount());

    Nx::TreeNode bounds;
    bounds.Name() = "Culling Bounds";
    bounds.AddChild("Min")->Value().SetFloat3(Vector3f(-1, -2, -3));
    bounds.AddChild("Max")->Value().SetFloat3(Vector3f(1, 2, 3));
    // A "Culling Bounds" node is read through its Min and Max children as float triples.
    ASSERT_TRUE(pInstance->ReadProperty(&bounds));
    EXPECT_EQ(Vector3f(1, 2, 3), pInstance->GetCullingBounds().GetMax());
    // An unknown key is reported as not read.
    EXPECT_FALSE(pInstance->ReadProperty(Entry("Other", "1").get()));
    Nx::TreeNode again;
    pInstance->WriteProperties(&again);
    // The model key comes first and the culling box second.
    ASSERT_EQ(2u, again.Count());
    EXPECT_STREQ("Culling Bounds", again.ElementAt(1)->Name().c_str());
    Vector3f min;
    ASSERT_TRUE(again.ElementAt(1)->FindChild("Min")->Value().GetFloat3(min));
    EXPECT_EQ(Vector3f(-1, -2, -3), min);
}

TEST_F(Instances, AnInstanceWithoutACullingBoxFollowsItsModelsBoundsOnceKnown)
{
    Model* pModel = TriangleModel(m_graphics.GetTechnique("Opaque", true));
    ModelInstance* pInstance = Add("Model Instance", "bare", pModel, Vector3f(0, 0, 1));
    m_pCore->GetScene()->UpdateScene();
    // With no culling box the world box comes from the model, whose bounds are still empty before
    // UpdateBounds.
    EXPECT_FALSE(pInstance->Cull(&m_context, true, true)); // the model's bounds are not known yet
    pModel->UpdateBounds();
    m_pCore->GetScene()->UpdateScene(); // the instance has not moved
    EXPECT_TRUE(pInstance->Cull(&m_context, true, true));
    // The triangle's max x is 1 at position x 0; max z is mesh 0 plus position 1.
    EXPECT_FLOAT_EQ(1.0f, pInstance->GetWorldBounds().GetMax().x);
    EXPECT_FLOAT_EQ(1.0f, pInstance->GetWorldBounds().GetMax().z);

    // Bounds found again unchanged leave the box as it was built: a culling box
    // set meanwhile waits for the next move.
    pInstance->SetCullingBounds(Box(3));
    pModel->UpdateBounds();
    m_pCore->GetScene()->UpdateScene();
    EXPECT_FLOAT_EQ(1.0f, pInstance->GetWorldBounds().GetMax().x);
    pInstance->SetRelativePosition(Vector3f(0, 0, 2));
    m_pCore->GetScene()->UpdateScene();
    // After the move the box is rebuilt from the culling box: half size 3 at x 0 gives max x = 3.
    EXPECT_FLOAT_EQ(3.0f, pInstance->GetWorldBounds().GetMax().x);
}
