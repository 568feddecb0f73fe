// Scene objects: transforms, the tree passes, children by name, picking,
// scripts, and the document form.
#include "SceneSupport.h"

#include "basic/NxTreeNode.h"

#include <gtest/gtest.h>

using namespace NxTest;
using Nx::Object;
using Nx::Quaternion;
using Nx::Vector3f;

namespace
{
// π/2 radians about z.
const Quaternion kQuarterTurnZ(Vector3f(0, 0, 1), 1.5707964f);

// Counts its hooks and can overwrite its world position behind the pass.
class Probe : public Object
{
public:
    // The tests read these counters to check that a pass reached an object.
    int iPre = 0, iUpdate = 0, iPost = 0;
    void PreUpdate() override { ++iPre; }
    void Update() override { ++iUpdate; }
    void PostUpdate() override { ++iPost; }
    // Overwrites the world position without marking anything dirty, so the value survives any pass
    // that does not rebuild this object.
    void Poke(const Vector3f& v) { m_worldPosition = v; }
};

class ObjectTest : public CoreFixture
{
protected:
    ObjectTest() { MakeCore(); }
    void UpdateAll() { GetScene().UpdateScene(); }
    // Culls the whole scene against a default-built frustum, position and direction. Renderables
    // go to queue; the light list is discarded.
    void CullAll(Nx::Array<Object::Renderable>& queue)
    {
        Nx::Frustum frustum;
        Vector3f position, direction;
        Nx::Array<Nx::ILight::Entry> lights;
        Nx::CullContext context = {&frustum, &position, &direction, &queue, &lights};
        GetScene().CullTree(&context, true, true);
    }
    // Sets the core before the parent and returns the pointer with its own type.
    template <typename T> T* Adopt(T* p, Object* pParent)
    {
        p->SetCore(m_pCore.get());
        p->SetParent(pParent);
        return p;
    }
};

// Binds the class id to "Test Script", the name later given to RegisterScript.
NX_CLASS_NAME(CLASS_TEST_SCRIPT, "Test Script");

class TestScript : public Nx::Script
{
public:
    // Counts scripts made through Make, so a test can see whether a load made a new one.
    static int s_iMade;
    int iLoads = 0;
    int32_t iValue = 0;
    Nx::ClassID GetTypeName() const override { return CLASS_TEST_SCRIPT; }
    bool Save(Nx::TreeNode& entry) override
    {
        entry.AddChild("Value")->Value().SetInt(iValue);
        return true;
    }
    // A missing Value child leaves iValue as it was.
    bool Load(const Nx::TreeNode& entry) override
    {
        ++iLoads;
        if (const Nx::TreeNode* p = entry.FindChild("Value"))
            p->Value().GetInt(iValue);
        return true;
    }
    static Nx::Script* Make()
    {
        ++s_iMade;
        return new TestScript;
    }
};
int TestScript::s_iMade = 0;
} // namespace

TEST_F(ObjectTest, WorldTransformsOfAThreeLevelTree)
{
    Probe* a = Adopt(new Probe, &GetScene());
    Probe* b = Adopt(new Probe, a);
    Probe* c = Adopt(new Probe, b);
    // b = (1,0,0) + turn(2·(1,0,0)) = (1,2,0). b's world scale is 2·0.5 = 1, so c = (1,2,0) +
    // turn(0,1,0) = (0,2,0).
    a->SetRelativePosition(Vector3f(1, 0, 0));
    a->SetRelativeRotation(kQuarterTurnZ);
    a->SetRelativeScale(2);
    b->SetRelativePosition(Vector3f(1, 0, 0));
    b->SetRelativeScale(0.5f);
    c->SetRelativePosition(Vector3f(0, 1, 0));
    UpdateAll();
    ExpectNear(Vector3f(1, 0, 0), a->GetAbsolutePosition());
    ExpectNear(Vector3f(1, 2, 0), b->GetAbsolutePosition());
    ExpectNear(Vector3f(0, 2, 0), c->GetAbsolutePosition());
    EXPECT_FLOAT_EQ(2.0f, a->GetAbsoluteScale());
    EXPECT_FLOAT_EQ(1.0f, c->GetAbsoluteScale());
    EXPECT_NEAR(kQuarterTurnZ.z, c->GetAbsoluteRotation().z, 1e-6f);
    EXPECT_FALSE(c->IsDirty());

    // Nothing dirty: no world transform is rebuilt.
    const Vector3f sentinel(9, 9, 9);
    // Both world positions are overwritten without a dirty mark.
    a->Poke(sentinel);
    c->Poke(sentinel);
    UpdateAll();
    ExpectNear(sentinel, a->GetAbsolutePosition());
    ExpectNear(sentinel, c->GetAbsolutePosition());
    // A dirty middle object rebuilds itself and its subtree, not its parent.
    b->SetRelativeScale(0.5f);
    // Setting b's scale to the value it already had still marks b dirty.
    UpdateAll();
    // b rebuilds from a's poked position: (9,9,9) + (0,2,0) = (9,11,9). c adds turn(0,1,0) =
    // (−1,0,0), giving (8,11,9).
    ExpectNear(sentinel, a->GetAbsolutePosition());
    // (the child of b sees b's rebuilt transform, b saw a's poked position)
    ExpectNear(Vector3f(8, 11, 9), c->GetAbsolutePosition());
    // A moved ancestor moves every descendant, though they are clean.
    a->SetRelativePosition(Vector3f(1, 0, 0));
    // a's rebuild pushes through b to c, which returns to (0,2,0).
    UpdateAll();
    ExpectNear(Vector3f(0, 2, 0), c->GetAbsolutePosition());
    // Four passes give four calls of each hook on c, dirty or not.
    EXPECT_EQ(4, c->iPre);
    EXPECT_EQ(4, c->iUpdate);
    EXPECT_EQ(4, c->iPost);
}

TEST_F(ObjectTest, AbsoluteSettersConvertThroughTheParent)
{
    // The parent is updated first, so its world transform is in place before the child converts
    // through it.
    Object* pParent = Adopt(new Object, &GetScene());
    pParent->SetRelativePosition(Vector3f(1, 0, 0));
    pParent->SetRelativeRotation(kQuarterTurnZ);
    pParent->SetRelativeScale(2);
    UpdateAll();
    Object* pChild = Adopt(new Object, pParent);
    // (1,4,0) − (1,0,0) = (0,4,0), divided by the scale 2, gives (0,2,0).
    pChild->SetAbsolutePosition(Vector3f(1, 4, 0));
    // The parent's rotation is not undone: the offset is only divided by its scale.
    ExpectNear(Vector3f(0, 2, 0), pChild->GetRelativePosition());
    UpdateAll();
    // The pass then applies the rotation: (1,0,0) + turn(2·(0,2,0)) = (1,0,0) + (−4,0,0) =
    // (−3,0,0).
    ExpectNear(Vector3f(-3, 0, 0), pChild->GetAbsolutePosition());

    pChild->SetAbsoluteScale(3);
    // World scale 3 over parent scale 2 gives 1.5.
    EXPECT_FLOAT_EQ(1.5f, pChild->GetRelativeScale());
    // Two quarter turns make a half turn, and unlike the position it reads back as set.
    Quaternion world = kQuarterTurnZ * kQuarterTurnZ;
    pChild->SetAbsoluteRotation(world);
    UpdateAll();
    EXPECT_NEAR(world.z, pChild->GetAbsoluteRotation().z, 1e-6f);
    EXPECT_NEAR(world.w, pChild->GetAbsoluteRotation().w, 1e-6f);
}

TEST_F(ObjectTest, ReparentingKeepsTheLocalTransformAndDerivesTheWorldAtOnce)
{
    Object* pParent = Adopt(new Object, &GetScene());
    pParent->SetRelativePosition(Vector3f(0, 0, 5));
    UpdateAll();
    Object* pChild = Adopt(new Object, &GetScene());
    pChild->SetRelativePosition(Vector3f(1, 0, 0));
    UpdateAll();
    // The relative (1,0,0) is kept, and the world position (0,0,5) + (1,0,0) is derived without an
    // update pass.
    pChild->SetParent(pParent);
    ExpectNear(Vector3f(1, 0, 0), pChild->GetRelativePosition());
    ExpectNear(Vector3f(1, 0, 5), pChild->GetAbsolutePosition());
    EXPECT_EQ(pParent, pChild->GetParent());
    EXPECT_EQ(1u, pParent->GetChildCount());
    // With no parent, the world position equals the relative one again; the detached child is then
    // deleted by hand.
    pChild->SetParent(nullptr);
    EXPECT_EQ(0u, pParent->GetChildCount());
    ExpectNear(Vector3f(1, 0, 0), pChild->GetAbsolutePosition());
    delete pChild;
}

TEST_F(ObjectTest, AnObjectWithoutCullIsInvisibleOnItsFirstPassOnly)
{
    Object* pGroup = Adopt(new Object, &GetScene());
    Drawable* pDrawable = AddDrawable("d", pGroup);
    Nx::Array<Object::Renderable> queue;
    // On the first pass the group, which has no cull of its own, is not marked visible, and
    // nothing below it is queued.
    CullAll(queue);
    EXPECT_FALSE(pGroup->HasFlag(Object::FLAG_VISIBLE));
    EXPECT_FALSE(pDrawable->HasFlag(Object::FLAG_VISIBLE));
    EXPECT_EQ(0u, queue.Count());
    pGroup->SetFlag(Object::FLAG_VISIBLE, true);
    CullAll(queue);
    // The flag stays as it is; the child sees the visibility handed down.
    EXPECT_TRUE(pGroup->HasFlag(Object::FLAG_VISIBLE));
    EXPECT_TRUE(pDrawable->HasFlag(Object::FLAG_VISIBLE));
    EXPECT_EQ(1u, queue.Count());
    EXPECT_TRUE(pGroup->GetAbsentHooks() & Object::ABSENT_CULL);
}

TEST_F(ObjectTest, ADeactivatedSubtreeIsNeitherUpdatedCulledNorPicked)
{
    Object* pGroup = Adopt(new Object, &GetScene());
    Drawable* pDrawable = AddDrawable("d", pGroup);
    PickTarget* pTarget = Adopt(new PickTarget(1.0f), pGroup);
    Nx::Array<Object::Renderable> queue;
    // Two passes, since an object without its own cull is left invisible on the first.
    CullAll(queue);
    CullAll(queue);
    queue.Clear();
    // Clearing FLAG_ACTIVE shuts off the whole subtree: the moved drawable gets no update, the
    // cull queues nothing and the pick finds nothing.
    pGroup->SetFlag(Object::FLAG_ACTIVE, false);
    uint32_t uUpdates = pDrawable->m_uUpdates;
    pDrawable->SetRelativePosition(Vector3f(1, 1, 1));
    UpdateAll();
    CullAll(queue);
    EXPECT_EQ(uUpdates, pDrawable->m_uUpdates);
    EXPECT_EQ(0u, queue.Count());
    EXPECT_EQ(nullptr, GetScene().Pick(Nx::PickQuery()));
    // Reactivating is enough for the pick to find the target again, without another cull pass.
    pGroup->SetFlag(Object::FLAG_ACTIVE, true);
    EXPECT_EQ(pTarget, GetScene().Pick(Nx::PickQuery()));
}

TEST_F(ObjectTest, EqualPickDistancesKeepTheFirstVisited)
{
    EXPECT_EQ(nullptr, GetScene().Pick(Nx::PickQuery()));
    PickTarget* pParent = Adopt(new PickTarget(5.0f), &GetScene());
    PickTarget* pChild = Adopt(new PickTarget(5.0f), pParent);
    PickTarget* pSibling = Adopt(new PickTarget(5.0f), &GetScene());
    Nx::Array<Object::Renderable> queue;
    CullAll(queue);
    CullAll(queue);
    // All three are at distance 5. The parent, met first, keeps the pick over its child and the
    // later sibling.
    EXPECT_EQ(pParent, GetScene().Pick(Nx::PickQuery()));
    // A nearer target wins wherever it sits in the tree.
    PickTarget* pNear = Adopt(new PickTarget(4.0f), pSibling);
    CullAll(queue);
    EXPECT_EQ(pNear, GetScene().Pick(Nx::PickQuery()));
    // Not pickable: skipped.
    pNear->SetFlag(Object::FLAG_PICKABLE, false);
    EXPECT_EQ(pParent, GetScene().Pick(Nx::PickQuery()));
    (void)pChild;
}

TEST_F(ObjectTest, ChildrenByNameWithoutCaseWhateverTheirType)
{
    Object* pCamera = GetScene().CreateChild("Camera", "Eye");
    ASSERT_NE(nullptr, pCamera);
    EXPECT_TRUE(pCamera->IsOfClass(Nx::CLASS_CAMERA));
    EXPECT_TRUE(pCamera->IsOfClass(Nx::CLASS_OBJECT));
    EXPECT_FALSE(pCamera->IsOfClass(Nx::CLASS_SCENE));
    // The same name in other case returns the existing child, whatever type is asked for, and adds
    // none.
    EXPECT_EQ(pCamera, GetScene().CreateChild("Object", "EYE"));
    EXPECT_EQ(1u, GetScene().GetChildCount());
    EXPECT_EQ(nullptr, GetScene().CreateChild("Unknown Type", "other"));
    Object* pDeep = pCamera->CreateChild("Object", "deep");
    // true searches the whole subtree; false looks only at direct children.
    EXPECT_EQ(pDeep, GetScene().FindChild("DEEP", true));
    EXPECT_EQ(nullptr, GetScene().FindChild("deep", false));
    EXPECT_EQ(m_pCore.get(), pDeep->GetCore());
}

TEST_F(ObjectTest, SaveAndLoadRoundTrip)
{
    // Registered under the class id's name, so scripts of this type can be made by name.
    Object::RegisterScript("Test Script", Nx::ScriptCreator(&TestScript::Make));
    Object* pRoot = GetScene().CreateChild("Object", "root");
    pRoot->SetRelativePosition(Vector3f(1, 2, 3));
    pRoot->SetRelativeRotation(kQuarterTurnZ);
    pRoot->SetRelativeScale(1.5f);
    Nx::Camera* pCamera = static_cast<Nx::Camera*>(pRoot->CreateChild("Camera", "eye"));
    pCamera->SetRange(Vector3f(1, 50, 60));
    // GetScript matches without case and yields a script for the root here, which the test writes
    // through.
    static_cast<TestScript*>(pRoot->GetScript("TEST SCRIPT"))->iValue = 7;
    // hidden is left out of the save, and its child with it.
    Object* pHidden = pRoot->CreateChild("Object", "hidden");
    pHidden->SetSerializable(false);
    pHidden->CreateChild("Object", "under hidden");

    Nx::TreeNode saved;
    // The scene writes its "Scene" section under this node, which is what is found after reading
    // back.
    saved.Name() = "Engine";
    ASSERT_TRUE(GetScene().Save(saved));
    Nx::String sText;
    ASSERT_TRUE(saved.WriteText(sText, 0));

    // Release empties the scene before the saved text is loaded back.
    m_pCore->Release();
    Nx::TreeNode reread;
    ASSERT_TRUE(reread.ReadText(sText));
    const Nx::TreeNode* pSection = reread.FindChild("Scene");
    ASSERT_NE(nullptr, pSection);
    ASSERT_TRUE(GetScene().Load(*pSection, false));
    Object* pLoaded = GetScene().FindChild("root", false);
    ASSERT_NE(nullptr, pLoaded);
    ExpectNear(Vector3f(1, 2, 3), pLoaded->GetRelativePosition());
    EXPECT_NEAR(kQuarterTurnZ.w, pLoaded->GetRelativeRotation().w, 1e-6f);
    EXPECT_FLOAT_EQ(1.5f, pLoaded->GetRelativeScale());
    Object* pEye = pLoaded->FindChild("eye", false);
    ASSERT_NE(nullptr, pEye);
    ASSERT_TRUE(pEye->IsOfClass(Nx::CLASS_CAMERA));
    ExpectNear(Vector3f(1, 50, 60), static_cast<Nx::Camera*>(pEye)->GetRange());
    EXPECT_EQ(nullptr, pLoaded->FindChild("hidden", true));
    EXPECT_EQ(nullptr, pLoaded->FindChild("under hidden", true));
    Nx::Script* pScript = pLoaded->FindScript(CLASS_TEST_SCRIPT);
    ASSERT_NE(nullptr, pScript);
    EXPECT_EQ(7, static_cast<TestScript*>(pScript)->iValue);

    // A second load reuses the script and the objects.
    int iMade = TestScript::s_iMade;
    // Loading over the loaded scene reuses its objects and script. No script is made, the same
    // script loads a second time, and the scene still holds one child.
    ASSERT_TRUE(GetScene().Load(*pSection, false));
    EXPECT_EQ(iMade, TestScript::s_iMade);
    EXPECT_EQ(2, static_cast<TestScript*>(pScript)->iLoads);
    EXPECT_EQ(1u, pLoaded->GetScriptCount());
    EXPECT_EQ(1u, GetScene().GetChildCount());
    Nx::TreeNode again;
    again.Name() = "Engine";
    ASSERT_TRUE(GetScene().Save(again));
    Nx::String sAgain;
    again.WriteText(sAgain, 0);
    // A second save gives the same text as the first.
    EXPECT_STREQ(sText.c_str(), sAgain.c_str());
}

TEST_F(ObjectTest, DocumentKeysThatSetRotationsAndCameraRanges)
{
    // position puts the eye at (0,0,5). RotTarget, Range and Script carry values that are not of
    // the kind each key expects.
    Nx::String sDoc("Scene\n{\n"
                    "  Camera = \"eye\"\n  {\n"
                    "    position = 0.0 0.0 5.0\n"
                    "    RotTarget = \"not a point\"\n"
                    "    Range = \"far away\"\n"
                    "    Script = \"No Such Script\"\n"
                    "  }\n"
                    "  Object = \"spun\"\n  {\n    RotEuler = 0.0 0.0 1.5707964\n  }\n"
                    "}\n");
    Nx::TreeNode doc;
    ASSERT_TRUE(doc.ReadText(sDoc));
    ASSERT_TRUE(GetScene().Load(doc, false));
    Nx::Camera* pEye = static_cast<Nx::Camera*>(GetScene().FindChild("eye", false));
    ASSERT_NE(nullptr, pEye);
    // Toward (0, 0, 0) from (0, 0, 5): the forward axis turns to -Z.
    ExpectNear(Vector3f(0, 0, -1), pEye->GetRelativeRotation().YAxis());
    // "Range" as a String is consumed: the range stays, and no child appears.
    ExpectNear(Vector3f(0.3f, 100, 90), pEye->GetRange());
    EXPECT_EQ(0u, pEye->GetChildCount());
    // The unknown script name makes no script.
    EXPECT_EQ(0u, pEye->GetScriptCount());
    Object* pSpun = GetScene().FindChild("spun", false);
    Quaternion euler;
    // The expected rotation comes from the same Euler angles.
    euler.SetFromEuler(Vector3f(0, 0, 1.5707964f));
    EXPECT_NEAR(euler.z, pSpun->GetRelativeRotation().z, 1e-6f);
    // The load leaves the object dirty until an update pass.
    EXPECT_TRUE(pSpun->IsDirty());
}
