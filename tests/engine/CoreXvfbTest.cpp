// An engine document read from a file by the core for real (Mesa's software
// renderer under Xvfb): its window opens with a context, its graphics
// settings and resources fill the graphics object's lists, its core section
// the registries, and the first frame clears to its background colour.
// Without a display these skip.
#include "testkit/engine/TestWindow.h"
#include "testkit/engine/RecordingFakes.h"
#include "TestSupport.h"
#include "XvfbSupport.h"

#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlApi.h"
#include "platform/Window.h"
#include "render/NxIMaterial.h"
#include "scene/NxMesh.h"
#include "scene/NxModelTemplate.h"
#include "scene/NxSkeleton.h"
#include "window/NxGLWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Nx::TreeNode;
using Nx::Vector2i;
using Nx::Vector3f;

// Fixture that builds a Core over the test window, the OpenGL graphics object m_gl and the fake
// UI, with nullptr as its third argument; when the base class skips for want of a display, none of
// the pointers below is set.
class CoreXvfb : public NxTest::XvfbTest
{
protected:
    void SetUp() override
    {
        NxTest::XvfbTest::SetUp();
        // After a skip the test body does not run, and TearDown checks m_pCore first, so it never
        // touches the unset window.
        if (IsSkipped())
            return;
        // Capability state is reset here and again in TearDown, so values probed under one context
        // do not reach the next test.
        Nx::ResetCapabilitiesForTests();
        // The sample is written and loaded by a bare relative name, so this scope over the
        // temporary folder has to exist before the core loads anything.
        m_pFolder.reset(new NxTest::InDataFolder(m_dir.Path()));
        m_pWindow.reset(new NxTest::TestWindow(m_pSystem.get()));
        m_pCore.reset(new Nx::Core(m_pWindow.get(), &m_gl, nullptr, &m_ui));
    }
    void TearDown() override
    {
        // Release runs only while the window still has a context; the && stops at a null core, so
        // a skipped test never reaches m_pWindow.
        if (m_pCore && m_pWindow->HasContext())
            m_pCore->Release(); // GL names go while the context lives
        // The core goes before the window it was given a pointer to, and the window goes before
        // m_pSystem, which it was built from.
        m_pCore.reset();
        m_pWindow.reset();
        m_pSystem.reset();
        m_pFolder.reset();
        // The global GL table goes back to the inert one, so no later test calls through entry
        // points of the context torn down above.
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
    }

    // The sample: a window, graphics with a technique, a material and a
    // texture, and a core section with a mesh, a skeleton and a template.
    static void WriteSample(const char* pcPath)
    {
        TreeNode root;
        root.Name() = "Root";
        TreeNode* pWindow = root.AddChild("Window");
        pWindow->AddChild("Title")->Value().SetString("Core sample");
        pWindow->AddChild("Size")->Value().SetShort2(Vector2i(320, 240));
        pWindow->AddChild("Position")->Value().SetShort2(Vector2i(20, 20));
        pWindow->AddChild("Full Screen")->Value().SetBool(false);
        TreeNode* pGraphics = root.AddChild("Graphics");
        pGraphics->AddChild("Background Color")->Value().SetFloat4(Nx::Color4f(0.2f, 0.4f, 0.6f, 1));
        pGraphics->AddChild("Technique")->Value().SetString("Opaque");
        pGraphics->AddChild("Texture")->Value().SetString("stone");
        pGraphics->AddChild("Material")->Value().SetString("rock");
        TreeNode* pCore = root.AddChild("Core");
        TreeNode* pMesh = pCore->AddChild("Mesh");
        pMesh->Value().SetString("tri");
        // Float3Array and UShortArray return references into the node's value, so the pushes below
        // fill the document itself.
        Nx::Array<Vector3f>& vertices = pMesh->AddChild("Vertices")->Value().Float3Array();
        for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)})
            vertices.Push(v);
        // Three indices make the one triangle that the test expects GetPrimitiveCount to report.
        Nx::Array<uint16_t>& indices = pMesh->AddChild("Triangles")->Value().UShortArray();
        for (uint16_t u : {0, 1, 2})
            indices.Push(u);
        TreeNode* pSkeleton = pCore->AddChild("Skeleton");
        pSkeleton->Value().SetString("bones");
        pSkeleton->AddChild("Bone")->Value().SetUInt(0);
        TreeNode* pTemplate = pCore->AddChild("Model Template");
        pTemplate->Value().SetString("shape");
        // The template, its limb and the graphics lists are tied only by these names; the test
        // checks that "bones", "tri" and "rock" resolve to the very objects loaded from the other
        // sections.
        pTemplate->AddChild("Skeleton")->Value().SetString("bones");
        TreeNode* pLimb = pTemplate->AddChild("Limb");
        pLimb->Value().SetString("body");
        pLimb->AddChild("Mesh")->Value().SetString("tri");
        pLimb->AddChild("Material")->Value().SetString("rock");
        // An ASSERT in a helper only returns from the helper, so a failed save lets the test go on
        // and fail at LoadFile.
        ASSERT_TRUE(root.SaveByExtension(pcPath));
    }
    // Reads one pixel in top-left coordinates: glReadPixels counts rows from the bottom, so y is
    // flipped against the window height (y 120 in a 240-high window reads row 119); alpha is
    // dropped.
    std::vector<int> Pixel(int x, int y)
    {
        uint8_t au[4] = {};
        Nx::gl.glReadPixels(x, m_pWindow->GetSize(true).y - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
        return {au[0], au[1], au[2]};
    }

    NxTest::TempDir m_dir;
    std::unique_ptr<NxTest::InDataFolder> m_pFolder;
    NxTest::LogCapture m_log;
    std::unique_ptr<NxTest::TestWindow> m_pWindow;
    Nx::GLGraphics m_gl;
    NxTest::FakeUI m_ui{nullptr};
    std::unique_ptr<Nx::Core> m_pCore;
};
} // namespace

TEST_F(CoreXvfb, SampleDocumentOpensTheWindowAndFillsTheRegistriesAndLists)
{
    WriteSample("sample.cs");
    // The document is written as sample.cs but loaded by its name without the extension.
    ASSERT_TRUE(m_pCore->LoadFile("sample"));

    EXPECT_TRUE(m_pWindow->HasContext());
    EXPECT_EQ(Vector2i(320, 240), m_pWindow->GetSize(true));
    EXPECT_TRUE(m_gl.IsInitialized());
    EXPECT_NE(nullptr, m_gl.GetTechnique("Opaque", false));
    EXPECT_NE(nullptr, m_gl.GetTexture("stone", false));
    Nx::IMaterial* pRock = m_gl.GetMaterial("rock", false);
    ASSERT_NE(nullptr, pRock);

    Nx::Mesh* pMesh = m_pCore->GetMesh("tri", false);
    ASSERT_NE(nullptr, pMesh);
    EXPECT_EQ(1u, pMesh->GetPrimitiveCount());
    Nx::Skeleton* pSkeleton = m_pCore->GetSkeleton("bones", false);
    ASSERT_NE(nullptr, pSkeleton);
    EXPECT_EQ(1u, pSkeleton->GetBones().Count());
    Nx::ModelTemplate* pShape = m_pCore->GetModelTemplate("shape", false);
    ASSERT_NE(nullptr, pShape);
    ASSERT_EQ(1u, pShape->GetLimbs().Count());
    EXPECT_EQ(pMesh, pShape->GetLimbs()[0]->GetMesh());
    EXPECT_EQ(pRock, pShape->GetLimbs()[0]->GetMaterial());
    EXPECT_EQ(pSkeleton, pShape->GetSkeleton());

    // The loaded background colour is what the window's frame clears to.
    ASSERT_TRUE(m_pCore->Update());
    m_pCore->BeginFrame();
    m_pCore->Clear(nullptr);
    // The background 0.2, 0.4, 0.6 times 255 gives 51, 102, 153, and (160, 120) is the centre of
    // the 320 x 240 window.
    EXPECT_EQ((std::vector<int>{51, 102, 153}), Pixel(160, 120));
    m_pCore->EndFrame();
}
