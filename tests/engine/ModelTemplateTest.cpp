// Model templates, limbs and props over a core with the real graphics object
// on the recording table: deriving, limb entries, saving, template files and
// drawing.
#include "CoreLoadSupport.h"

#include "render/NxIMaterial.h"
#include "render/NxITechnique.h"
#include "scene/NxMesh.h"
#include "scene/NxModelTemplate.h"
#include "scene/NxSkeleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

using namespace NxTest;
using Nx::Limb;
using Nx::ModelTemplate;
using Nx::String;
using Nx::TreeNode;

namespace
{
// Every test gets its own core; meshes, materials, templates and the skeleton are looked up by
// name and created on first request.
class Templates : public CoreLoadFixture
{
protected:
    Templates() { MakeCore(); }

    // A one-triangle mesh of the core, made and filled on first use.
    Nx::Mesh* Mesh(const char* pcName, float fSize = 1.0f)
    {
        Nx::Mesh* pMesh = m_pCore->GetMesh(pcName, true);
        // Only an empty mesh is filled, so fSize counts only on the first call for a name; later
        // calls return the mesh as it stands.
        if (!pMesh->HasGeometry())
        {
            TreeNode node;
            // Vertices (0,0,0), (fSize,0,0), (0,fSize,0) and the one triangle 0 1 2 give one
            // primitive whose box reaches fSize in x and y.
            Nx::Array<Nx::Vector3f>& v = node.AddChild("Vertices")->Value().Float3Array();
            v.Push(Nx::Vector3f(0, 0, 0));
            v.Push(Nx::Vector3f(fSize, 0, 0));
            v.Push(Nx::Vector3f(0, fSize, 0));
            Nx::Array<uint16_t>& i = node.AddChild("Triangles")->Value().UShortArray();
            for (uint16_t u : {0, 1, 2})
                i.Push(u);
            pMesh->Load(node, true);
        }
        return pMesh;
    }
    Nx::IMaterial* Material(const char* pcName) { return m_graphics.GetMaterial(pcName, true); }
    ModelTemplate* Template(const char* pcName) { return m_pCore->GetModelTemplate(pcName, true); }
    // A null mesh or material name leaves that part of the limb null, which makes an incomplete
    // limb.
    Limb* AddLimb(ModelTemplate* pTemplate, const char* pcName, const char* pcMesh, const char* pcMaterial)
    {
        Limb* pLimb = pTemplate->FindLimb(pcName, true);
        pLimb->Set(pcMesh ? Mesh(pcMesh) : nullptr, pcMaterial ? Material(pcMaterial) : nullptr);
        return pLimb;
    }
    // Flattens one level: each child becomes "Name=value", or just "Name" when its value prints as
    // an empty string.
    static std::vector<std::string> Keys(const TreeNode& node)
    {
        std::vector<std::string> v;
        for (uint32_t i = 0; i < node.Count(); ++i)
        {
            String sValue;
            node.ElementAt(i)->Value().ToString(sValue);
            v.push_back(std::string(node.ElementAt(i)->Name().c_str()) +
                        (sValue.IsEmpty() ? "" : "=" + std::string(sValue.c_str())));
        }
        return v;
    }
    // A trailing "*" marks a limb whose IsModified is true.
    std::vector<std::string> LimbNames(ModelTemplate* pTemplate)
    {
        std::vector<std::string> v;
        for (Limb* p : pTemplate->GetLimbs())
            v.push_back(std::string(p->GetName().c_str()) + (p->IsModified() ? "*" : ""));
        return v;
    }
    // A template with two complete limbs, a skeleton and a layer.
    ModelTemplate* Base()
    {
        // Meshes m1 and m2 each hold one triangle, so the template holds two primitives.
        ModelTemplate* pBase = Template("base");
        AddLimb(pBase, "body", "m1", "red");
        AddLimb(pBase, "head", "m2", "blue");
        Nx::Skeleton* pSkeleton = m_pCore->GetSkeleton("bones", true);
        pSkeleton->Load(*Doc("Skeleton\n{\n\tBone = 0\n\tBone = 1\n}\n"), false);
        pBase->SetSkeleton(pSkeleton);
        pBase->SetLayer(4);
        return pBase;
    }
};

// A null value adds no key, so a caller can leave a key out.
void AddKey(TreeNode& entry, const char* pcKey, const char* pcValue)
{
    if (pcValue)
        entry.AddChild(pcKey)->Value().SetString(pcValue);
}
} // namespace

TEST_F(Templates, LimbsAreModifiedOnlyWhenASetValueIsReplacedByAnother)
{
    Nx::Mesh* pA = Mesh("a");
    Nx::Mesh* pB = Mesh("b");
    Nx::IMaterial* pRed = Material("red");
    Nx::IMaterial* pBlue = Material("blue");
    struct Case
    {
        const char* pcWhat;
        std::function<void(Limb&)> change;
        bool bModified;
    } aCases[] = {
        {"first mesh", [&](Limb& l) { l.SetMesh(pA); }, false},
        {"same mesh", [&](Limb& l) { l.SetMesh(pA), l.SetMesh(pA); }, false},
        {"other mesh", [&](Limb& l) { l.SetMesh(pA), l.SetMesh(pB); }, true},
        {"first material", [&](Limb& l) { l.SetMaterial(pRed); }, false},
        {"same material", [&](Limb& l) { l.SetMaterial(pRed), l.SetMaterial(pRed); }, false},
        {"other material", [&](Limb& l) { l.SetMaterial(pRed), l.SetMaterial(pBlue); }, true},
        {"material removed", [&](Limb& l) { l.SetMaterial(pRed), l.SetMaterial(nullptr); }, true},
        {"name in other case", [&](Limb& l) { l.SetName("ARM"); }, false},
        {"other name", [&](Limb& l) { l.SetName("leg"); }, true},
    };
    // Each case starts from a fresh limb named "arm", so no case sees what an earlier one changed.
    for (const Case& c : aCases)
    {
        Limb limb("arm");
        c.change(limb);
        EXPECT_EQ(c.bModified, limb.IsModified()) << c.pcWhat;
    }
    // Naming an unnamed limb is a first set, not a change.
    Limb unnamed("");
    unnamed.SetName("arm");
    EXPECT_FALSE(unnamed.IsModified());
    Limb limb("l");
    // A limb counts as complete only with both a mesh and a material.
    EXPECT_FALSE(limb.IsComplete());
    limb.Set(pA, pRed);
    EXPECT_TRUE(limb.IsComplete());
}

TEST_F(Templates, SetSourceCopiesTheSourceAndNullEmpties)
{
    ModelTemplate* pBase = Base();
    // Saving gives the base a path, which the derived template is expected to copy.
    ASSERT_TRUE(pBase->SaveFile("base_file.cs"));
    ModelTemplate* pDerived = Template("derived");
    // The copy brings over limbs, skeleton, path, layer and the serializable flag; each limb keeps
    // the very same mesh object.
    pDerived->SetSource(pBase);
    EXPECT_EQ((std::vector<std::string>{"body", "head"}), LimbNames(pDerived));
    EXPECT_EQ(pBase->GetSkeleton(), pDerived->GetSkeleton());
    EXPECT_STREQ("base_file.cs", pDerived->GetPath().c_str());
    EXPECT_EQ(4, pDerived->GetLayer());
    EXPECT_TRUE(pDerived->IsSerializable());
    EXPECT_EQ(pBase->GetLimbs()[0]->GetMesh(), pDerived->GetLimbs()[0]->GetMesh());

    // The current source again changes nothing.
    pDerived->FindLimb("extra", true);
    // The source is unchanged, so nothing is copied again: the extra limb stays and the count is
    // 3.
    pDerived->SetSource(pBase);
    EXPECT_EQ(3u, pDerived->GetLimbs().Count());

    // Clearing the source empties the template: not loaded, no path, no skeleton, not
    // serializable.
    pDerived->SetSource(nullptr);
    EXPECT_FALSE(pDerived->IsLoaded());
    EXPECT_TRUE(pDerived->GetPath().IsEmpty());
    EXPECT_EQ(nullptr, pDerived->GetSkeleton());
    EXPECT_EQ(nullptr, pDerived->GetSource());
    EXPECT_FALSE(pDerived->IsSerializable());
}

TEST_F(Templates, LimbEntriesMatchByNameThenByMesh)
{
    ModelTemplate* pTemplate = Template("t");
    AddLimb(pTemplate, "old", "m", "red");
    TreeNode entry;
    entry.Value().SetString("new");
    AddKey(entry, "Mesh", "m");
    AddKey(entry, "Material", "blue");
    // No limb is named "new", so the entry falls back to the limb using mesh "m", renames it and
    // replaces its material; the rename marks it "*".
    EXPECT_TRUE(pTemplate->LoadLimb(entry, true));
    ASSERT_EQ((std::vector<std::string>{"new*"}), LimbNames(pTemplate));
    EXPECT_EQ(Material("blue"), pTemplate->GetLimbs()[0]->GetMaterial());

    // Only a mesh, or only a material: ignored. Without overwriting a found limb stays.
    TreeNode partial;
    partial.Value().SetString("other");
    AddKey(partial, "Mesh", "m2");
    // This entry has no material, so no limb is added, yet the call still reports success.
    EXPECT_TRUE(pTemplate->LoadLimb(partial, true));
    TreeNode keep;
    keep.Value().SetString("new");
    AddKey(keep, "Mesh", "m");
    AddKey(keep, "Material", "green");
    // With overwrite false the matched limb keeps blue and does not take green.
    EXPECT_TRUE(pTemplate->LoadLimb(keep, false));
    EXPECT_EQ((std::vector<std::string>{"new*"}), LimbNames(pTemplate));
    EXPECT_EQ(Material("blue"), pTemplate->GetLimbs()[0]->GetMaterial());

    // Without a graphics object there are no materials to give.
    ModelTemplate bare("bare");
    EXPECT_FALSE(bare.LoadLimb(entry, true));
}

TEST_F(Templates, SaveWritesOnlyWhatDiffersFromASavedSource)
{
    ModelTemplate* pBase = Base();
    // twin and sameName are plain objects made outside the core.
    ModelTemplate twin("base"); // a source with the template's own name
    ModelTemplate sameName("base");
    // Each make runs only when the loop reaches its case, so its setup happens just before that
    // Save.
    struct Case
    {
        const char* pcWhat;
        std::function<ModelTemplate*()> make;
        std::vector<std::string> expected;
    } aCases[] = {
        {"not serializable", [&] { return pBase; }, {}},
        {"pathless without source",
         [&]
         {
             ModelTemplate* p = Template("lone");
             p->SetSerializable(true);
             return p;
         },
         {}},
        {"source of its own name",
         [&]
         {
             sameName.SetSource(&twin);
             return &sameName;
         },
         {}},
        {"derived with one changed limb",
         [&]
         {
             ModelTemplate* p = Template("derived");
             p->SetSource(pBase);
             p->GetLimbs()[1]->SetMaterial(Material("gold"));
             p->SetLayer(6);
             return p;
         },
         {"Model Template=derived", "Source=base", "Layer=6", "Limb=head", "Mesh=m2", "Material=gold"}},
        {"with a path",
         [&]
         {
             ModelTemplate* p = Template("filed");
             EXPECT_TRUE(p->SaveFile("filed_file.cs"));
             p->SetSerializable(true);
             return p;
         },
         {"Model Template=filed", "Source=filed_file.cs", "Layer=0"}},
    };
    for (const Case& c : aCases)
    {
        TreeNode parent;
        // Save adds at most one entry under parent; the first three cases expect it to add
        // nothing.
        c.make()->Save(parent);
        // The entry, its children and the children of its limbs.
        std::vector<std::string> keys = Keys(parent);
        // Walks two levels below parent, listing each child key and then the keys of its children;
        // for the derived case this gives the entry, then Source, Layer, Limb=head, then Mesh=m2
        // and Material=gold, with body left out because it is unchanged from the source.
        for (uint32_t i = 0; i < parent.Count(); ++i)
            for (uint32_t j = 0; j < parent.ElementAt(i)->Count(); ++j)
            {
                const TreeNode& child = *parent.ElementAt(i)->ElementAt(j);
                keys.push_back(Keys(*parent.ElementAt(i))[j]);
                for (const std::string& s : Keys(child))
                    keys.push_back(s);
            }
        EXPECT_EQ(c.expected, keys) << c.pcWhat;
    }
}

TEST_F(Templates, BuildDocumentWritesCompleteLimbsAndWhatIncompleteOnesUse)
{
    ModelTemplate* pBase = Base();
    // Two incomplete limbs: one with only a mesh, one with only a material.
    AddLimb(pBase, "bare mesh", "m3", nullptr);
    AddLimb(pBase, "bare material", nullptr, "green");
    // The build is expected to hand back this flag unchanged afterwards.
    Material("red")->SetSerializable(false);
    TreeNode root;
    ASSERT_TRUE(pBase->BuildDocument(root));
    // Three sections in order: materials under Graphics, skeleton and meshes under Core, the
    // template itself last.
    EXPECT_EQ((std::vector<std::string>{"Graphics", "Core", "Template"}), Keys(root));
    // Materials of incomplete limbs are still written, so green appears; red is written although
    // its flag is off.
    EXPECT_EQ(
        (std::vector<std::string>{"Serializable=false", "Material=red", "Material=blue", "Material=green"}),
        Keys(*root.ElementAt(0)));
    EXPECT_EQ((std::vector<std::string>{"Skeleton=bones", "Mesh=m1", "Mesh=m2", "Mesh=m3"}),
              Keys(*root.ElementAt(1)));
    // Only the complete limbs, body and head, appear as Limb entries in the template section.
    EXPECT_EQ((std::vector<std::string>{"Serializable=false", "Skeleton=bones", "Limb=body", "Limb=head"}),
              Keys(*root.ElementAt(2)));
    EXPECT_FALSE(Material("red")->IsSerializable()); // the flag is restored
}

TEST_F(Templates, ATemplateFileLoadsAgainWithItsMaterialsMeshesAndSkeleton)
{
    ModelTemplate* pBase = Base();
    // A red diffuse with green 0 lets the reloaded material be told apart later.
    Material("red")->SetDiffuse(Nx::ColorPair(Nx::Color4f(1, 0, 0, 1)));
    ASSERT_TRUE(pBase->SaveFile("shape.cs"));
    EXPECT_STREQ("shape.cs", pBase->GetPath().c_str());
    // A failed save leaves the path from the last good one.
    EXPECT_FALSE(pBase->SaveFile("no/such/folder/shape.cs"));
    EXPECT_STREQ("shape.cs", pBase->GetPath().c_str());
    // Releasing the core drops what it made, so the next Template call has to read the file.
    m_pCore->Release();

    // Found by its name through the document lookup, and then not written back.
    ModelTemplate* pShape = Template("shape");
    ASSERT_TRUE(pShape->IsLoaded());
    EXPECT_FALSE(pShape->IsSerializable());
    EXPECT_EQ(m_pCore.get(), pShape->GetCore());
    EXPECT_EQ((std::vector<std::string>{"body", "head"}), LimbNames(pShape));
    EXPECT_EQ(m_pCore->GetMesh("m1", false), pShape->GetLimbs()[0]->GetMesh());
    EXPECT_EQ(1u, pShape->GetLimbs()[0]->GetMesh()->GetPrimitiveCount());
    EXPECT_EQ(m_graphics.GetMaterial("red", false), pShape->GetLimbs()[0]->GetMaterial());
    EXPECT_FLOAT_EQ(0.0f, pShape->GetLimbs()[0]->GetMaterial()->GetDiffuse().g);
    EXPECT_FALSE(pShape->GetLimbs()[0]->GetMaterial()->IsSerializable());
    ASSERT_NE(nullptr, pShape->GetSkeleton());
    EXPECT_EQ(2u, pShape->GetSkeleton()->GetBones().Count());
    // Two limbs of one triangle each.
    EXPECT_EQ(2u, pShape->GetPrimitiveCount());
    EXPECT_TRUE(pShape->UsesMaterial(m_graphics.GetMaterial("blue", false)));
    EXPECT_FALSE(pShape->UsesMaterial(nullptr));

    // Limbs already there: nothing is read unless forced.
    ModelTemplate* pOther = Template("other");
    pOther->FindLimb("own", true);
    // Limbs already exist and the load is not forced, so nothing is read and no path is set, yet
    // the call succeeds.
    EXPECT_TRUE(pOther->LoadFile("shape", false));
    EXPECT_EQ((std::vector<std::string>{"own"}), LimbNames(pOther));
    EXPECT_TRUE(pOther->GetPath().IsEmpty());
    // Forced, the file's limbs are appended after "own" and the template becomes serializable.
    EXPECT_TRUE(pOther->LoadFile("shape", true));
    EXPECT_EQ((std::vector<std::string>{"own", "body", "head"}), LimbNames(pOther));
    EXPECT_TRUE(pOther->IsSerializable());
    // A failing load keeps the path of the last successful one, "shape".
    EXPECT_FALSE(pOther->LoadFile("missing", true));
    EXPECT_STREQ("shape", pOther->GetPath().c_str());

    // The same bytes from memory leave path and flag alone.
    const std::string sBytes = ReadFile("shape.cs");
    ModelTemplate* pMemory = Template("memory");
    EXPECT_TRUE(pMemory->LoadFromMemory(sBytes.data(), uint32_t(sBytes.size()), false));
    EXPECT_EQ((std::vector<std::string>{"body", "head"}), LimbNames(pMemory));
    EXPECT_TRUE(pMemory->GetPath().IsEmpty());
    // Two bytes that are not a template document make the load fail.
    EXPECT_FALSE(pMemory->LoadFromMemory("xx", 2, false));
}

TEST_F(Templates, PropDrawSkipsALimbWhoseMaterialIsRefused)
{
    Nx::ITechnique* pOpaque = m_graphics.GetTechnique("Opaque", true);
    // The prop is a plain object outside the core, tied to it only through SetCore.
    Nx::Prop prop("prop");
    prop.SetCore(m_pCore.get());
    // Made first, so "big" is filled at size 5 before AddLimb asks for it; "small" gets the
    // default size 1.
    Mesh("big", 5.0f);
    AddLimb(&prop, "shown", "small", "plain");
    AddLimb(&prop, "refused", "big", "clear");
    Material("plain")->GetRenderingMethod(pOpaque, true);
    Material("plain")->SetDiffuse(Nx::ColorPair(Nx::Color4f(1, 1, 1, 1)));
    Material("clear")->GetRenderingMethod(pOpaque, true);
    // Diffuse alpha 0 on "clear" is what the test expects to make Draw skip that limb.
    Material("clear")->SetDiffuse(Nx::ColorPair(Nx::Color4f(1, 1, 1, 0)));
    m_graphics.SetTechnique(pOpaque, false);
    // Only "shown" is drawn, so the count is 1.
    EXPECT_EQ(1u, prop.Draw(&m_graphics, pOpaque));
    EXPECT_EQ(0u, prop.Draw(&m_graphics, nullptr));
    // Render draws nothing here, because the technique mask stays 0 until UpdateBounds.
    EXPECT_EQ(0u, prop.Render(&m_graphics, pOpaque));

    prop.UpdateBounds();
    EXPECT_EQ(pOpaque->GetMask(), prop.GetTechniqueMask());
    // The box covers both limbs, so the size-5 mesh sets max x = 5.
    EXPECT_EQ(5.0f, prop.GetBounds().GetMax().x);
    EXPECT_TRUE(prop.IsOfClass(Nx::CLASS_MODEL_TEMPLATE));
    EXPECT_STREQ("Prop", prop.GetClassID());
}

// ---- faults mended ----

TEST_F(Templates, ALimbAddedToADerivedTemplateSurvivesSaveAndLoad)
{
    Base();
    // The document adds a tail limb beside those copied from base; mesh m9 and material gold are
    // fetched by name.
    ASSERT_TRUE(m_pCore->Load(
        *Doc("Root\n{\n\tModel Template = \"derived\"\n\t{\n\t\tSource = \"base\"\n"
             "\t\tLimb = \"tail\"\n\t\t{\n\t\t\tMesh = \"m9\"\n\t\t\tMaterial = \"gold\"\n\t\t}\n"
             "\t}\n}\n"),
        false));
    EXPECT_EQ((std::vector<std::string>{"body", "head", "tail*"}), LimbNames(Template("derived")));
    TreeNode saved;
    saved.Name() = "Root";
    Template("derived")->Save(saved);

    // After the release base is rebuilt, and the saved entry alone must bring the tail limb back.
    m_pCore->Release();
    Base();
    ASSERT_TRUE(m_pCore->Load(saved, false));
    EXPECT_EQ((std::vector<std::string>{"body", "head", "tail*"}), LimbNames(Template("derived")));
}

TEST_F(Templates, ASourceLeadingBackToTheTemplateIsRefused)
{
    ModelTemplate* pA = Template("a");
    ModelTemplate* pB = Template("b");
    ModelTemplate* pC = Template("c");
    pA->FindLimb("kept", true);
    // A template set as its own source is refused and stays as it was, limb included.
    pA->SetSource(pA);
    EXPECT_EQ(nullptr, pA->GetSource());
    EXPECT_TRUE(pA->IsLoaded());
    pB->SetSource(pA);
    pC->SetSource(pB);
    // c leads back to a through b, so this link is refused as well and a keeps only its own limb.
    pA->SetSource(pC);
    EXPECT_EQ(nullptr, pA->GetSource());
    EXPECT_EQ((std::vector<std::string>{"kept"}), LimbNames(pA));
    // The same refusal holds when the loop is named in a document.
    ASSERT_TRUE(m_pCore->Load(
        *Doc("Root\n{\n\tModel Template = \"self\"\n\t{\n\t\tSource = \"self\"\n\t}\n}\n"), false));
    EXPECT_EQ(nullptr, Template("self")->GetSource());
    // Each refusal logs a line naming the refused source.
    const std::string sLog = m_capture.Text();
    EXPECT_NE(sLog.find("source \"a\" leads back to it, refused"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("source \"c\" leads back to it, refused"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("source \"self\" leads back to it, refused"), std::string::npos) << sLog;
}

// Two loader threads read entries of two templates that name each other as
// source, round after round: one link is made and the other refused, and
// neither thread waits for the other for good.
TEST_F(Templates, TwoTemplatesNamingEachOtherOnTwoThreads)
{
    ModelTemplate* pA = Template("a");
    ModelTemplate* pB = Template("b");
    pA->FindLimb("of a", true);
    pB->FindLimb("of b", true);
    const std::unique_ptr<TreeNode> pToB = Doc("Template\n{\n\tSource = \"b\"\n}\n");
    const std::unique_ptr<TreeNode> pToA = Doc("Template\n{\n\tSource = \"a\"\n}\n");
    const int iRounds = 200;
    // Round i may start once iStarted passes i; iLoaded counts the entries read.
    std::atomic<int> iStarted{0}, iLoaded{0};
    // Each thread loads its template's entry once per round after main opens that round; the inner
    // lambda copies the pointers and holds the counters by reference.
    auto loader = [&](ModelTemplate* pTemplate, const TreeNode* pEntry)
    {
        return std::thread(
            [&iStarted, &iLoaded, pTemplate, pEntry]
            {
                for (int i = 0; i < iRounds; ++i)
                {
                    // Round i opens when main sets iStarted to i + 1.
                    while (iStarted.load() <= i)
                        std::this_thread::yield();
                    // pA's entry names b as source and pB's names a, so accepting both loads would
                    // make a loop.
                    pTemplate->Load(*pEntry, true);
                    ++iLoaded;
                }
            });
    };
    std::thread one = loader(pA, pToB.get()), other = loader(pB, pToA.get());
    int iLinks = 0;
    for (int i = 0; i < iRounds; ++i)
    {
        // Opens round i for both threads at once so that their loads overlap.
        iStarted = i + 1;
        // Bounded, so that locks the two threads hold crosswise fail the
        // test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Both threads have read round i once iLoaded reaches 2 * (i + 1), for example 4 after
        // round 1.
        while (iLoaded.load() != 2 * (i + 1) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (iLoaded.load() != 2 * (i + 1))
        {
            std::fprintf(stderr, "round %d: the two loader threads wait for each other\n", i);
            std::fflush(stderr);
            // _Exit ends the process without running destructors, so the still joinable threads
            // are never joined and cannot hang the run.
            std::_Exit(1);
        }
        const bool bAToB = pA->GetSource() == pB, bBToA = pB->GetSource() == pA;
        EXPECT_FALSE(bAToB && bBToA) << "round " << i << ": a loop of sources";
        iLinks += int(bAToB) + int(bBToA);
        // Clearing both sources gives every round the same starting point.
        pA->SetSource(nullptr);
        pB->SetSource(nullptr);
    }
    one.join();
    other.join();
    // The check above allows at most one link per round, so a total of iRounds means every round
    // made exactly one: 200 links over 200 rounds.
    EXPECT_EQ(iRounds, iLinks) << "one link a round";
    EXPECT_NE(m_capture.Text().find("leads back to it, refused"), std::string::npos);
}

TEST_F(Templates, UnloadReleasesWhatItIsAskedTo)
{
    ModelTemplate* pBase = Base();
    Nx::Mesh* pMesh = pBase->GetLimbs()[0]->GetMesh();
    Nx::Skeleton* pSkeleton = pBase->GetSkeleton();
    pBase->SetSerializable(true);
    // The test expects the template unloaded, its mesh geometry and skeleton bones released, and
    // its skeleton and layer cleared, while its name and serializable flag stay.
    pBase->Unload(false, true, true);
    EXPECT_FALSE(pBase->IsLoaded());
    EXPECT_FALSE(pMesh->HasGeometry());
    EXPECT_EQ(0u, pSkeleton->GetBones().Count());
    EXPECT_EQ(nullptr, pBase->GetSkeleton());
    EXPECT_EQ(0, pBase->GetLayer());
    EXPECT_TRUE(pBase->IsSerializable());
    EXPECT_STREQ("base", pBase->GetName().c_str());
}
