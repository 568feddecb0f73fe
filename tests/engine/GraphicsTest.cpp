// The graphics object against the recording table: techniques, materials,
// the manager's lists, frame callbacks, clears, point conversions, settings,
// automatic uniforms, buffers and debug drawing. Level 2.0 runs against a
// driver scripted as Mesa answers.
#include "testkit/engine/GraphicsFakes.h"
#include "TestSupport.h"

#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "font/NxFTFont.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGLMaterial.h"
#include "gl/NxGLTechnique.h"
#include "gl/NxGLTexture.h"
#include "gl/NxGLVBO.h"
#include "render/NxTextureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <thread>

using namespace NxTest;
using Nx::Color4f;
using Nx::TreeNode;
using Nx::Vector2i;
using Nx::Vector3f;

namespace
{
const char* const s_pcMesaExtensions =
    "GL_ARB_depth_texture GL_EXT_framebuffer_object GL_ARB_vertex_buffer_object GL_ARB_draw_buffers "
    "GL_EXT_packed_depth_stencil GL_ARB_half_float_pixel GL_ARB_texture_float GL_ARB_occlusion_query "
    "GL_ARB_shader_objects GL_ARB_fragment_shader GL_ARB_vertex_shader GL_EXT_texture_filter_anisotropic";

// Deaths go to the GL log, so that their order against OpenGL shows.
void NoteDeath(const char* pcWhat)
{
    // With no active recorder the note is dropped. The expectations read each note back as the
    // text followed by "()", for example "Shader.delete()".
    if (Nx::GlRecorder::Active())
        Nx::GlRecorder::Active()->Note(pcWhat);
}

// A shader that keeps the providers it is given.
class UniformShader : public FakeShader
{
public:
    // The name is held here because GetName is overridden to return this copy.
    explicit UniformShader(const String& sName) : m_sOwnName(sName) {}
    ~UniformShader() override { NoteDeath("Shader.delete"); }
    const String& GetName() const override { return m_sOwnName; }
    // Each registration is appended to the three vectors together, so index i of names, providers
    // and ids describes one uniform. The automatic-uniform test relies on this when it calls
    // providers[i] with names[i].
    void AddUniform(const String& sName, const UniformProvider& provider, uint32_t uId) override
    {
        names.push_back(sName.c_str());
        providers.push_back(provider);
        ids.push_back(uId);
    }
    bool IsSerializable() const override { return bSerializable; }
    void SetSerializable(bool b) override { bSerializable = b; }
    // Writes a "Shader" child only while serializable, but reports success in both cases.
    bool Save(TreeNode& parent) override
    {
        if (bSerializable)
            parent.AddChild("Shader")->Value().SetString(m_sOwnName);
        return true;
    }
    // Uniform names in the order the graphics object registered them; the manager test expects
    // ten, from "Nx_timeFactor" to "Nx_worldRotationMatrix".
    std::vector<std::string> names;
    std::vector<UniformProvider> providers;
    std::vector<uint32_t> ids;
    // Starts false. Only SetSerializable changes it, and Save reads it.
    bool bSerializable = false;

private:
    String m_sOwnName;
};

// A font whose Load only counts calls and whose destructor is logged, so loading from settings and
// the release order can both be observed.
class NamedFont : public Nx::FTFont
{
public:
    explicit NamedFont(const String& sName) : Nx::FTFont(sName, nullptr), m_sName(sName) {}
    ~NamedFont() override { NoteDeath("Font.delete"); }
    Nx::ClassID GetClassID() const override { return Nx::CLASS_FONT; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_FONT; }
    const String& GetName() const override { return m_sName; }
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    // The settings test expects exactly one call for the single FTFont node it loads.
    bool Load(const TreeNode&, bool) override
    {
        ++iLoads;
        return true;
    }
    bool Save(TreeNode&) override { return true; }
    int iLoads = 0;

private:
    String m_sName;
};

// A 64 by 32 render target whose destruction is logged as "Target.delete".
class DyingTarget : public FakeRenderTarget
{
public:
    DyingTarget() : FakeRenderTarget(Vector2i(64, 32)) {}
    ~DyingTarget() override { NoteDeath("Target.delete"); }
};

// The graphics object with the shader, font and target kinds filled by fakes;
// fonts named "missing" cannot be made.
class Graphics : public Nx::GLGraphics
{
public:
    // Exposes the client-memory buffer list that CreateVBO fills when buffer objects are
    // unavailable. The manager test uses it to see that a released slot is reused.
    uint32_t ClientBufferCount() const { return m_clientBuffers.Count(); }
    Nx::IVBO* ClientBuffer(uint32_t i) const { return m_clientBuffers[i]; }

protected:
    // The three factories below supply the shader, font and render target kinds the graphics
    // object creates by name or on request.
    Nx::IShader* NewShader(const String& sName) override { return new UniformShader(sName); }
    Nx::IFont* NewFont(const String& sName) override
    {
        // Returning null for "missing" lets GetFont be checked on a failed creation: no entry is
        // added, and a second request asks the factory again.
        return sName == String("missing") ? nullptr : new NamedFont(sName);
    }
    Nx::IRenderTarget* NewRenderTarget() override { return new DyingTarget(); }
};

// The recording table at level 1.0 (plain OpenGL 1.1) or 2.0 (Mesa's answers).
struct Fixture
{
    // Capabilities are reset first so a level chosen by an earlier fixture cannot carry over. The
    // scripted strings and integers are set before Initialize runs, so everything it asks the
    // recorder is already answered. The recorder is cleared last, so each test's Take returns only
    // the calls made after setup.
    explicit Fixture(float fLevel = 1.0f)
    {
        Nx::ResetCapabilitiesForTests();
        rec.SetString(GL_VENDOR, "Mesa");
        rec.SetString(GL_RENDERER, "llvmpipe");
        rec.SetString(GL_VERSION, "4.5 (Compatibility Profile) Mesa 22.3.6");
        rec.SetString(GL_SHADING_LANGUAGE_VERSION, "4.50");
        rec.SetString(GL_EXTENSIONS, s_pcMesaExtensions);
        rec.SetInteger(GL_MAX_TEXTURE_UNITS, 8);
        rec.SetInteger(GL_MAX_TEXTURE_COORDS, 8);
        rec.SetInteger(GL_MAX_TEXTURE_SIZE, 16384);
        rec.SetInteger(GL_MAX_LIGHTS, 8);
        rec.SetInteger(GL_MAX_COLOR_ATTACHMENTS_EXT, 8);
        g.SetCapabilityLevel(fLevel);
        EXPECT_TRUE(g.Initialize());
        g.SetViewport(Vector2i(640, 480));
        g.Set3DMode(1);
        rec.Clear();
    }
    // Resetting again leaves defaults for the next test, including tests that build a graphics
    // object without a fixture.
    ~Fixture() { Nx::ResetCapabilitiesForTests(); }
    Calls Take() { return rec.Take(); }
    // Matches one whole recorded call text exactly, not a prefix.
    bool Has(const Calls& calls, const std::string& s)
    {
        return std::find(calls.begin(), calls.end(), s) != calls.end();
    }

    // Members are built in declaration order and destroyed in reverse. The recorder therefore
    // outlives the graphics object, and notes made in its destructor, or by objects it deletes,
    // still reach the log.
    Nx::GlRecorder rec;
    NxTest::LogCapture log;
    Graphics g;
};

// Writes the node at indent 0 and converts the result to std::string, so EXPECT_EQ can compare it
// against golden text.
std::string Text(const TreeNode& node)
{
    String s;
    node.WriteText(s, 0);
    return s.c_str();
}

// ---- techniques ----

TEST(GraphicsTechniques, PresetsStateByState)
{
    // Each state string holds one digit per getter, in the commented order. "Opaque" =
    // "1111001020" reads: fog 1, depth write 1, depth test 1, colour write 1, alpha test 0,
    // wireframe 0, lighting 1, blending 0, culling 2, sorting 0. "Anything Else" shows what an
    // unrecognised name is given.
    Fixture f;
    // fog, depth write, depth test, colour write, alpha test, wireframe, lighting, blending, culling, sorting
    const struct
    {
        const char* pcName;
        const char* pcStates;
    } aCases[] = {
        {"Opaque", "1111001020"},
        {"Transparent", "1111101122"},
        {"Glow", "0011000220"},
        {"Glare", "0001000220"},
        {"Particle", "1011100122"},
        {"Opaque Depth", "0110000020"},
        {"Transparent Depth", "0110100020"},
        {"Post Process", "0001000020"},
        {"Deferred", "0111100020"},
        {"Post-Deferred", "0111100020"},
        {"Wireframe", "0111110020"},
        {"Anything Else", "1111101120"},
    };
    // Preset techniques must not be serializable: Save returns false and adds no child to the
    // parent.
    for (const auto& c : aCases)
    {
        Nx::ITechnique* p = f.g.GetTechnique(c.pcName, true);
        ASSERT_NE(nullptr, p);
        std::string s;
        // Appending '0' + i only works while every state is a single digit, which all the table
        // rows assume.
        for (int i : {p->GetFog(), p->GetDepthWrite(), p->GetDepthTest(), p->GetColorWrite(),
                      p->GetAlphaTest(), p->GetWireframe()})
            s += char('0' + i);
        for (int i : {p->GetLighting(), p->GetBlending(), p->GetCulling(), p->GetSorting()})
            s += char('0' + i);
        EXPECT_EQ(c.pcStates, s) << c.pcName;
        EXPECT_FALSE(p->IsSerializable()) << c.pcName;
        TreeNode parent;
        EXPECT_FALSE(p->Save(parent));
        EXPECT_EQ(0u, parent.Count());
    }
    // Names are matched without regard to case, so a lookup with creation off finds the technique
    // made under another spelling.
    EXPECT_EQ(f.g.GetTechnique("opaque", true), f.g.GetTechnique("OPAQUE", false));
    // Twelve entries, one per table row; the two lookups above hit the existing "Opaque" and add
    // nothing.
    EXPECT_EQ(12u, f.g.GetTechniques().Count());
}

TEST(GraphicsTechniques, LoadAndSave)
{
    Fixture f;
    // A technique that is not a preset starts serializable, and blending 2 is saved under the name
    // "Add".
    Nx::ITechnique* p = f.g.GetTechnique("Mine", true);
    p->SetBlending(2);
    EXPECT_TRUE(p->IsSerializable());
    TreeNode saved;
    ASSERT_TRUE(p->Save(saved));
    EXPECT_EQ("Add", std::string(saved.ElementAt(0)->FindChild("Blending")->Value().GetString()->c_str()));

    TreeNode doc;
    // Each line exercises one load rule. "modulate" reads as blending 4. The integer Culling is
    // ignored, so the default 2 (the "Anything Else" row) stays. The integer Fog 0 becomes false.
    // The string "false" for Depth Test is ignored, keeping 1. The unknown sorting name becomes 0.
    ASSERT_TRUE(doc.ReadText(String("T\n{\n\tBlending = \"modulate\"\n\tCulling = 1\n\tFog = 0\n"
                                    "\tDepth Test = \"false\"\n\tSorting = \"sideways\"\n}\n")));
    Nx::ITechnique* q = f.g.GetTechnique("Loaded", true);
    q->Load(doc, false);
    EXPECT_EQ(4u, q->GetBlending());
    EXPECT_EQ(2u, q->GetCulling()); // a number is not a name
    EXPECT_FALSE(q->GetFog());      // Int 0 converts
    EXPECT_TRUE(q->GetDepthTest()); // a String does not
    EXPECT_EQ(0u, q->GetSorting()); // unknown names read as 0
    EXPECT_TRUE(q->IsSerializable());

    // An unknown blending name resets blending to 0, and a boolean Serializable child switches
    // serialization off.
    TreeNode unknownBlend;
    unknownBlend.AddChild("Blending")->Value().SetString("Screen");
    unknownBlend.AddChild("Serializable")->Value().SetBool(false);
    q->Load(unknownBlend, false);
    EXPECT_EQ(0u, q->GetBlending());
    EXPECT_FALSE(q->IsSerializable());

    // Lighting 3 has no name of its own: it is saved as "None", and loading that back gives 0, so
    // the value does not round-trip.
    p->SetLighting(3);
    TreeNode saved3;
    p->Save(saved3);
    EXPECT_EQ("None", std::string(saved3.ElementAt(0)->FindChild("Lighting")->Value().GetString()->c_str()));
    q->Load(*saved3.ElementAt(0), false);
    EXPECT_EQ(0u, q->GetLighting());

    // A preset made serializable saves under the given root as a "Technique" node named after it,
    // listing all ten states with names for the last four.
    Nx::ITechnique* pParticle = f.g.GetTechnique("Particle", true);
    pParticle->SetSerializable(true);
    TreeNode root;
    root.Name() = "Graphics";
    ASSERT_TRUE(pParticle->Save(root));
    EXPECT_EQ("Graphics\n{\n\tTechnique = \"Particle\"\n\t{\n\t\tFog = true\n\t\tDepth Write = false\n"
              "\t\tDepth Test = true\n\t\tColor Write = true\n\t\tAlpha Test = true\n\t\tWireframe = false\n"
              "\t\tLighting = \"None\"\n\t\tBlending = \"Normal\"\n\t\tCulling = \"Back\"\n"
              "\t\tSorting = \"Back to Front\"\n\t}\n}\n",
              Text(root));
}

// ---- materials ----

TEST(GraphicsMaterials, LoadRulesAndMethods)
{
    // GetRenderingMethod with creation on makes an entry, yet FindRenderingMethod still returns
    // null for this new material.
    Fixture f;
    Nx::IMaterial* m = f.g.GetMaterial("Stone", true);
    ASSERT_NE(nullptr, m);
    Nx::ITechnique* pOpaque = f.g.GetTechnique("Opaque", true);
    ASSERT_NE(nullptr, m->GetRenderingMethod(pOpaque, true));
    EXPECT_EQ(nullptr, m->FindRenderingMethod(pOpaque)); // diffuse byte alpha 0

    TreeNode doc;
    // Against this document the test expects specular alpha 0.5, not the listed 1.0, and glow
    // stays 0 because "bright" is a string. "Texture 3" fills unit 3, growing the list to four.
    // The plain and non-numeric "Texture" keys create no "none" texture. Unit 99 is refused with a
    // log line, and "far" is never created.
    ASSERT_TRUE(doc.ReadText(String("M\n{\n\tSpecular = 1.0 1.0 1.0 1.0\n\tShininess = 64.0\n"
                                    "\tDiffuse = 1.0 0.5 0.0 1.0\n\tGlow = \"bright\"\n"
                                    "\tTechnique = \"Transparent\"\n\t{\n\t\tTexture 3 = \"rock\"\n"
                                    "\t\tTexture = \"none\"\n\t\tTexture x = \"none\"\n"
                                    "\t\tTexture 99 = \"far\"\n\t}\n}\n")));
    Nx::IMaterial* n = f.g.GetMaterial("Rock", true);
    n->Load(doc, false);
    EXPECT_FLOAT_EQ(0.5f, n->GetSpecular().a);
    EXPECT_EQ(0.0f, n->GetGlow());
    Nx::ITechnique* pTransparent = f.g.GetTechnique("transparent", false);
    Nx::IMaterial::RenderingMethod* pMethod = n->FindRenderingMethod(pTransparent);
    ASSERT_NE(nullptr, pMethod);
    ASSERT_EQ(4u, pMethod->textures.Count());
    EXPECT_EQ(nullptr, pMethod->textures[0]);
    EXPECT_EQ(nullptr, pMethod->textures[2]);
    // The texture stored for unit 3 is the one registered as "rock", found here in another case.
    EXPECT_EQ(f.g.GetTexture("ROCK", false), pMethod->textures[3]);
    EXPECT_EQ(nullptr, f.g.GetTexture("none", false));
    EXPECT_EQ(nullptr, f.g.GetTexture("far", false));
    EXPECT_NE(std::string::npos, f.log.Text().find("texture unit 99 ignored"));

    // A second load changes nothing; with overwrite it refills (unit 3 kept).
    TreeNode again;
    // Without overwrite, a second load leaves the already loaded material unchanged, glow
    // included. With overwrite, the new glow and unit 1 are taken while the unit-3 texture from
    // the first load stays.
    again.AddChild("Glow")->Value().SetFloat(2.0f);
    TreeNode* pT = again.AddChild("Technique");
    pT->Value().SetString("Transparent");
    pT->AddChild("Texture 1")->Value().SetString("moss");
    n->Load(again, false);
    EXPECT_EQ(0.0f, n->GetGlow());
    n->Load(again, true);
    EXPECT_EQ(2.0f, n->GetGlow());
    pMethod = n->FindRenderingMethod(pTransparent);
    EXPECT_EQ(f.g.GetTexture("moss", false), pMethod->textures[1]);
    EXPECT_EQ(f.g.GetTexture("rock", false), pMethod->textures[3]);

    // Removing one method clears the mask; its entry is reused first.
    Nx::ITechnique* pGlow = f.g.GetTechnique("Glow", true);
    // The material now has methods for Transparent and Glow.
    n->GetRenderingMethod(pGlow, true);
    EXPECT_EQ(2u, n->GetRenderingMethods().Count());
    n->RemoveRenderingMethod(pTransparent);
    EXPECT_EQ(0u, n->GetTechniqueMask());
    // The freed first entry is handed out again with an empty texture list, and the mask reads 1
    // once only the Opaque method has been added back.
    Nx::IMaterial::RenderingMethod* pReused = n->GetRenderingMethod(pOpaque, true);
    EXPECT_EQ(n->GetRenderingMethods().ElementAt(0), pReused);
    EXPECT_EQ(0u, pReused->textures.Count());
    EXPECT_EQ(1u, n->GetTechniqueMask());
}

TEST(GraphicsMaterials, TextRoundTrip)
{
    Fixture f;
    Nx::IMaterial* m = f.g.GetMaterial("Brick", true);
    // Diffuse is set through a colour pair; the golden text shows it saved as four floats.
    m->SetDiffuse(Nx::ColorPair(Color4f(1, 0.5f, 0.25f, 1)));
    m->SetGlow(0.5f);
    Nx::IMaterial::RenderingMethod* p = m->GetRenderingMethod(f.g.GetTechnique("Opaque", true), true);
    p->pShader = f.g.GetShader("lit", true);
    // Unit 0 is left null and unit 1 holds the texture. Only non-null units are saved, which is
    // why the golden text lists "Texture 1" alone.
    p->textures.Push(nullptr);
    p->textures.Push(f.g.GetTexture("brick.png", true));
    TreeNode root;
    root.Name() = "Graphics";
    ASSERT_TRUE(m->Save(root));
    // The text form writes floats with six decimals and a blank line before a node with children.
    const std::string sGolden =
        "Graphics\n{\n\tMaterial = \"Brick\"\n\t{\n"
        "\t\tDiffuse = 1.000000 0.500000 0.250000 1.000000\n"
        "\t\tSpecular = 0.000000 0.000000 0.000000 0.200000\n\t\tGlow = 0.500000\n"
        "\t\tADT = 0.003922\n\n\t\tTechnique = \"Opaque\"\n\t\t{\n\t\t\tShader = \"lit\"\n"
        "\t\t\tTexture 1 = \"brick.png\"\n\t\t}\n\t}\n}\n";
    EXPECT_EQ(sGolden, Text(root));

    // Reading the saved text, loading it into another material and renaming that material to
    // "Brick" must give identical text. This shows load and save agree on every field, the shader
    // name and the texture unit included.
    TreeNode reread;
    ASSERT_TRUE(reread.ReadText(String(Text(root).c_str())));
    Nx::IMaterial* pCopy = f.g.GetMaterial("Copy", true);
    pCopy->Load(*reread.ElementAt(0), false);
    pCopy->SetName("Brick");
    TreeNode root2;
    root2.Name() = "Graphics";
    pCopy->Save(root2);
    EXPECT_EQ(sGolden, Text(root2));
}

// ---- the manager ----

TEST(GraphicsManager, NamesListsAndBuffers)
{
    // Empty names yield null even with creation on, and no list gains an entry; lookups with
    // creation off never create.
    Fixture f;
    EXPECT_EQ(nullptr, f.g.GetTexture("", true));
    EXPECT_EQ(nullptr, f.g.GetMaterial(String(), true));
    EXPECT_EQ(0u, f.g.GetTextures().Count());
    EXPECT_EQ(0u, f.g.GetMaterials().Count());
    EXPECT_EQ(nullptr, f.g.GetShader("s", false));
    EXPECT_EQ(0u, f.g.GetShaders().Count());

    // Textures are made by name and load at first use.
    Nx::ITexture* pTexture = f.g.GetTexture("Wall.png", true);
    ASSERT_NE(nullptr, pTexture);
    EXPECT_TRUE(pTexture->IsOfClass(Nx::CLASS_TEXTURE));
    EXPECT_EQ(pTexture, f.g.GetTexture("wall.PNG", true));
    EXPECT_EQ(1u, f.g.GetTextures().Count());

    // A new shader answers the ten automatic uniforms (id 0).
    auto* pShader = static_cast<UniformShader*>(f.g.GetShader("s", true));
    ASSERT_NE(nullptr, pShader);
    ASSERT_EQ(10u, pShader->names.size());
    EXPECT_EQ("Nx_timeFactor", pShader->names[0]);
    EXPECT_EQ("Nx_worldRotationMatrix", pShader->names[9]);
    EXPECT_EQ(std::vector<uint32_t>(10, 0), pShader->ids);

    EXPECT_EQ(nullptr, f.g.GetFont("missing", true));
    EXPECT_EQ(nullptr, f.g.GetFont("missing", true));
    EXPECT_EQ(0u, f.g.GetFonts().Count());

    // At level 1.0 there are no buffer objects and no render targets. CreateVBO then hands out
    // client-memory buffers with handle 0. The slot freed by releasing the first is reused by the
    // next creation, a null release is accepted, and none of this touches OpenGL.
    EXPECT_FALSE(f.g.SupportsVBO());
    EXPECT_EQ(nullptr, f.g.CreateRenderTarget());
    Nx::IVBO* a = f.g.CreateVBO();
    Nx::IVBO* b = f.g.CreateVBO();
    EXPECT_EQ(0u, a->GetHandle());
    f.g.ReleaseVBO(a);
    Nx::IVBO* c = f.g.CreateVBO();
    ASSERT_EQ(2u, f.g.ClientBufferCount());
    EXPECT_EQ(c, f.g.ClientBuffer(0)); // the hole the first one left
    EXPECT_EQ(b, f.g.ClientBuffer(1));
    f.g.ReleaseVBO(nullptr);
    EXPECT_EQ(Calls{}, f.Take());
}

TEST(GraphicsManager, FrameCallbackFromAnotherThreadRunsOnceAtTheNextScene)
{
    Fixture f;
    // A static vector because the callback is a plain function taking one integer and cannot
    // capture.
    static std::vector<uint32_t> s_calls;
    s_calls.clear();
    struct Sink
    {
        static void Call(uint32_t u) { s_calls.push_back(u); }
    };
    // The callback is queued from another thread and joined before checking. It does not run when
    // added: the first BeginScene runs it once with 7, and the second finds nothing left.
    std::thread t([&] { f.g.AddFrameCallback(Nx::IGraphicsManager::FrameCallback(&Sink::Call), 7); });
    t.join();
    EXPECT_TRUE(s_calls.empty());
    f.g.BeginScene();
    f.g.BeginScene();
    EXPECT_EQ(std::vector<uint32_t>{7}, s_calls);
}

TEST(GraphicsManager, ReleaseResourcesInOrder)
{
    // Level 2.0, so the texture and the buffer receive OpenGL names. The product below is nonzero
    // only if both names are nonzero.
    Fixture f(2.0f);
    f.g.GetFont("Sans", true);
    f.g.GetShader("s", true);
    Nx::ITexture* pTexture = f.g.GetTexture("t", true);
    const uint8_t aPixel[4] = {1, 2, 3, 4};
    pTexture->Create(aPixel, 1, 1, 1, 5, 5);
    uint32_t uTexture = pTexture->Prepare();
    f.g.GetMaterial("m", true);
    f.g.GetTechnique("Opaque", true);
    ASSERT_NE(nullptr, f.g.CreateRenderTarget());
    Nx::IVBO* pBuffer = f.g.CreateVBO();
    pBuffer->SetData(aPixel, 4, 1, false);
    uint32_t uBuffer = pBuffer->GetHandle();
    ASSERT_NE(0u, uTexture * uBuffer);
    struct Sink
    {
        static void Call(uint32_t) { NoteDeath("callback"); }
    };
    // The callback is left queued and unrun, so its note shows where the release places it.
    f.g.AddFrameCallback(Nx::IGraphicsManager::FrameCallback(&Sink::Call), 0);
    f.rec.Clear();
    f.g.ReleaseResources();
    Calls order;
    // Only deletions and the callback note are kept. The expected order is fonts, shaders, the
    // texture's OpenGL name, render targets, the buffer's name, then the queued callback.
    for (const std::string& s : f.Take())
        if (s.find("delete") != std::string::npos || s.find("Delete") != std::string::npos ||
            s == "callback()")
            order.push_back(s);
    EXPECT_EQ((Calls{"Font.delete()", "Shader.delete()",
                     GlCall("glDeleteTextures", 1, "[" + std::to_string(uTexture) + "]"), "Target.delete()",
                     GlCall("glDeleteBuffers", 1, "[" + std::to_string(uBuffer) + "]"), "callback()"}),
              order);
    // The texture, technique and material lists are emptied, and the object can be initialized
    // again afterwards.
    EXPECT_EQ(0u, f.g.GetTextures().Count() + f.g.GetTechniques().Count() + f.g.GetMaterials().Count());
    EXPECT_TRUE(f.g.Initialize());
}

// What the controller had bound is unbound before the release deletes it, and
// nothing current points at a deleted resource afterwards: selecting no
// shader, a depth write or a clear reach no deleted object (the sanitizers
// watch), and new resources bind from scratch.
TEST(GraphicsManager, ReleaseResourcesLeavesTheControllerNothingDeleted)
{
    // Every piece of controller state that points at a resource is set before the release: render
    // target, technique, material, shader and skybox.
    Fixture f(2.0f);
    Nx::IShader* pShader = f.g.GetShader("s", true);
    Nx::IRenderTarget* pTarget = f.g.CreateRenderTarget();
    ASSERT_NE(nullptr, pTarget);
    Nx::ITechnique* pTechnique = f.g.GetTechnique("Opaque", true);
    Nx::IMaterial* pMaterial = f.g.GetMaterial("m", true);
    Nx::ITexture* pSky = f.g.GetTexture("sky", true);
    f.g.SetRenderTarget(pTarget);
    f.g.SetTechnique(pTechnique, false);
    f.g.SetMaterial(pMaterial);
    f.g.SetShader(pShader, false);
    f.g.SetSkybox(pSky);
    f.rec.Clear();

    f.g.ReleaseResources();
    Calls calls = OnlyCalls(f.Take(), {"Shader.", "Target.", "glViewport"});
    // The target is unbound and the window's 640 by 480 viewport restored before the shader is
    // unbound, and both happen before either object is deleted.
    EXPECT_EQ((Calls{"Target.Unbind()", GlCall("glViewport", 0, 0, 640, 480), "Shader.Unbind()",
                     "Shader.delete()", "Target.delete()"}),
              calls);
    EXPECT_EQ(nullptr, f.g.GetCurrentShader());
    EXPECT_EQ(nullptr, f.g.GetRenderTarget());
    EXPECT_EQ(nullptr, f.g.GetCurrentTechnique());
    EXPECT_EQ(nullptr, f.g.GetSkybox());
    EXPECT_EQ(Vector2i(640, 480), f.g.GetTargetSize());

    // With nothing bound any more, these calls reach neither the shader nor the target.
    f.g.SetShader(nullptr, false);
    f.g.SetDepthWrite(false);
    f.g.SetDepthWrite(true);
    f.g.Clear(true, true, false);
    EXPECT_EQ(Calls{}, OnlyCalls(f.Take(), {"Shader.", "Target."}));
}

// Releasing the current render target unbinds it first (restoring the
// window's viewport) and leaves the controller without it.
TEST(GraphicsManager, ReleasingTheCurrentRenderTargetUnbindsItFirst)
{
    Fixture f(2.0f);
    Nx::IRenderTarget* pTarget = f.g.CreateRenderTarget();
    Nx::IRenderTarget* pOther = f.g.CreateRenderTarget();
    ASSERT_NE(nullptr, pOther);
    f.g.SetRenderTarget(pTarget);
    f.rec.Clear();

    // The first target is deleted without an unbind; the bound one is unbound, the viewport is
    // restored, and then it is deleted.
    f.g.ReleaseRenderTarget(pOther); // not bound: nothing to undo
    f.g.ReleaseRenderTarget(pTarget);
    EXPECT_EQ((Calls{"Target.delete()", "Target.Unbind()", GlCall("glViewport", 0, 0, 640, 480),
                     "Target.delete()"}),
              OnlyCalls(f.Take(), {"Target.", "glViewport"}));
    EXPECT_EQ(nullptr, f.g.GetRenderTarget());
    EXPECT_EQ(Vector2i(640, 480), f.g.GetTargetSize());
    // The depth mask calls go straight to OpenGL. Setting no target issues nothing, since none is
    // bound.
    f.g.SetDepthWrite(false);
    f.g.SetDepthWrite(true);
    f.g.SetRenderTarget(nullptr);
    EXPECT_EQ((Calls{GlCall("glDepthMask", 0), GlCall("glDepthMask", 1)}), f.Take());
}

// A cube map or plain texture with a name, for skyboxes.
class ListedTexture : public FakeTexture
{
public:
    // The first base argument is the OpenGL name the texture binds under, as the clear test's
    // expected glBindTexture with 9 shows.
    ListedTexture(const char* pcName, uint32_t uType) : FakeTexture(9, uType), m_sOwnName(pcName) {}
    const String& GetName() const override { return m_sOwnName; }

private:
    String m_sOwnName;
};

TEST(GraphicsManager, ClearWithAndWithoutTheSkybox)
{
    // A clear that asks for nothing issues no calls.
    Fixture f;
    f.g.Clear(false, false, false);
    EXPECT_EQ(Calls{}, f.Take());

    ListedTexture cube("sky", Nx::ITexture::TYPE_CUBE), flat("flat", Nx::ITexture::TYPE_2D);
    f.g.SetBackgroundColor(Color4f(0.25f, 0.5f, 0.75f, 1));
    f.g.Set3DMode(1);
    f.g.SetSkybox(&cube);
    f.rec.Clear();
    // With a cube-map skybox, colour comes from drawing the box (36 indices) rather than from
    // glClearColor; only the depth buffer is cleared. The second form matches the draw by prefix,
    // whatever index pointer was recorded.
    f.g.Clear(true, true, false);
    Calls calls = f.Take();
    EXPECT_TRUE(f.Has(calls, GlCall("glClear", GL_DEPTH_BUFFER_BIT)));
    EXPECT_TRUE(f.Has(calls, GlCall("glBindTexture", GL_TEXTURE_CUBE_MAP, 9)));
    EXPECT_TRUE(f.Has(calls, GlCall("glDrawElements", GL_TRIANGLES, 36, GL_UNSIGNED_SHORT,
                                    static_cast<const void*>(nullptr))) ||
                std::any_of(calls.begin(), calls.end(),
                            [](const std::string& s) { return s.rfind("glDrawElements(4,36,", 0) == 0; }));
    EXPECT_FALSE(std::any_of(calls.begin(), calls.end(),
                             [](const std::string& s) { return s.rfind("glClearColor", 0) == 0; }));
    // Depth was asked for: its states come back.
    EXPECT_TRUE(f.g.GetDepthTest());
    EXPECT_TRUE(f.g.GetDepthWrite());

    // Colour alone with the skybox leaves the skybox's depth states.
    f.g.Clear(true, false, false);
    EXPECT_FALSE(f.g.GetDepthTest());
    EXPECT_FALSE(f.g.GetDepthWrite());

    // A 2D texture is no skybox: colour and depth cleared with the background.
    f.g.SetSkybox(&flat);
    f.rec.Clear();
    f.g.Clear(true, true, false);
    calls = f.Take();
    EXPECT_TRUE(f.Has(calls, GlCall("glClearColor", 0.25f, 0.5f, 0.75f, 1.0f)));
    EXPECT_TRUE(f.Has(calls, GlCall("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)));

    // Colour alone while colour writes are off: cleared, and off again after.
    f.g.SetColorWrite(false);
    f.rec.Clear();
    f.g.Clear(true, false, false);
    EXPECT_EQ((Calls{GlCall("glColorMask", 1, 1, 1, 1), GlCall("glClearColor", 0.25f, 0.5f, 0.75f, 1.0f),
                     GlCall("glClear", GL_COLOR_BUFFER_BIT), GlCall("glColorMask", 0, 0, 0, 0)}),
              f.Take());
    EXPECT_FALSE(f.g.GetColorWrite());
    // The skybox is a local destroyed before the fixture, so the pointer is cleared while the
    // texture still exists.
    f.g.SetSkybox(nullptr);
}

TEST(GraphicsManager, PointConversions)
{
    Fixture f;
    // The camera sits at the origin looking along +Y with +Z up, on the fixture's 640 by 480
    // viewport.
    f.g.SetCameraOrientation(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    f.g.SetCameraRange(Vector3f(1, 100, 90));
    Vector2i p = f.g.ConvertTo2D(Vector3f(5, 0, 0)); // on the camera plane: w = 0
    EXPECT_EQ(320, p.x);
    EXPECT_EQ(240, p.y);
    Vector2i q = f.g.ConvertTo2D(Vector3f(0, 10, 0)); // straight ahead
    EXPECT_EQ(320, q.x);
    EXPECT_EQ(240, q.y);
    Vector2i r = f.g.ConvertTo2D(Vector3f(0, 10, 2)); // above: nearer the top row
    // A point above the view axis maps to a smaller row, so row 0 is the top of the screen.
    EXPECT_LT(r.y, 240);

    f.rec.Clear();
    // A point outside the viewport reads no depth and is unprojected at depth 0. The y axis is
    // flipped: row 10 becomes 480 - 10 = 470, and both coordinates are divided by the viewport
    // size, giving -5/640 and 470/480.
    Vector3f outside = f.g.ConvertTo3D(Vector2i(-5, 10));
    EXPECT_EQ(Calls{}, f.Take());
    Vector3f expected =
        f.g.GetInverseViewProjectionMatrix().Unproject(Nx::Vector2f(-5.0f / 640, 470.0f / 480), 0);
    EXPECT_FLOAT_EQ(expected.x, outside.x);
    EXPECT_FLOAT_EQ(expected.y, outside.y);
    EXPECT_FLOAT_EQ(expected.z, outside.z);
    // Inside the viewport, exactly one pixel is read, at (10, 460), because 480 - 20 = 460.
    f.g.ConvertTo3D(Vector2i(10, 20));
    Calls calls = f.Take();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0u, calls[0].rfind("glReadPixels(10,460,1,1,6402,5126,", 0));
}

TEST(GraphicsManager, SettingsLoadAndSave)
{
    {
        // A graphics object that was never initialized, given a node holding only a top-level
        // Thickness, reports failure and keeps thickness 1.0.
        Nx::GlRecorder rec;
        Graphics fresh;
        TreeNode node;
        node.AddChild("Thickness")->Value().SetFloat(3);
        EXPECT_FALSE(fresh.LoadSettings(node, false));
        EXPECT_EQ(1.0f, fresh.GetThickness());
    }
    Fixture f;
    TreeNode doc;
    // Under the outer node, the Background Color before the Graphics node is read, while the outer
    // Skybox makes no texture. Inside, the unknown key and the string Thickness are ignored.
    // Serializable false applies to the material and technique that follow it but not to "kept".
    // The font node is loaded once, and "sky" becomes the skybox.
    ASSERT_TRUE(doc.ReadText(String("Outer\n{\n\tSkybox = \"early\"\n\tBackground Color = 0.5 0.5 0.5 1.0\n"
                                    "\tGraphics\n\t{\n\t\tDefault AF = 4\n\t\tFog Range = 10.0 20.0\n"
                                    "\t\tUnknown = 1\n\t\tThickness = \"thick\"\n"
                                    "\t\tMaterial = \"kept\"\n\t\t{\n\t\t\tGlow = 1.0\n\t\t}\n"
                                    "\t\tSerializable = false\n"
                                    "\t\tMaterial = \"hidden\"\n\t\t{\n\t\t\tGlow = 1.0\n\t\t}\n"
                                    "\t\tTechnique = \"Glow\"\n\t\t{\n\t\t\tFog = true\n\t\t}\n"
                                    "\t\tFTFont = \"Sans\"\n\t\t{\n\t\t}\n"
                                    "\t\tSkybox = \"sky\"\n\t}\n\tThickness = 5.0\n}\n")));
    ASSERT_TRUE(f.g.LoadSettings(doc, false));
    EXPECT_EQ(4u, f.g.GetDefaultAF());
    EXPECT_EQ(20.0f, f.g.GetFogRange().y);
    EXPECT_EQ(0.5f, f.g.GetBackgroundColor().r);
    EXPECT_EQ(1.0f, f.g.GetThickness()); // after the nested node: not read
    EXPECT_EQ(nullptr, f.g.GetTexture("early", false));
    ASSERT_NE(nullptr, f.g.GetSkybox());
    EXPECT_EQ(std::string("sky"), f.g.GetSkybox()->GetName().c_str());
    auto* pFont = static_cast<NamedFont*>(f.g.GetFont("sans", false));
    ASSERT_NE(nullptr, pFont);
    EXPECT_EQ(1, pFont->iLoads);
    EXPECT_FALSE(f.g.GetMaterial("hidden", false)->IsSerializable());
    EXPECT_FALSE(f.g.GetTechnique("Glow", false)->IsSerializable());

    TreeNode saved;
    // Only serializable materials are saved, so "hidden" is dropped. No Technique is written, and
    // the 2D skybox is not written either.
    ASSERT_TRUE(f.g.SaveSettings(saved));
    const TreeNode* pGraphics = saved.FindChild("Graphics");
    ASSERT_NE(nullptr, pGraphics);
    EXPECT_EQ(nullptr, pGraphics->FindChild("Skybox")); // not a cube map
    std::vector<std::string> materials;
    for (uint32_t i = 0; i < pGraphics->Count(); ++i)
        if (pGraphics->ElementAt(i)->Name() == String("Material"))
            materials.push_back(pGraphics->ElementAt(i)->Value().GetString()->c_str());
    EXPECT_EQ(std::vector<std::string>{"kept"}, materials);
    EXPECT_EQ(nullptr, pGraphics->FindChild("Technique"));

    // With a cube-map skybox its name is saved. The golden text shows the settings order and a
    // blank line before the first node with children.
    ListedTexture cube("cube", Nx::ITexture::TYPE_CUBE);
    f.g.SetSkybox(&cube);
    TreeNode saved2;
    f.g.SaveSettings(saved2);
    EXPECT_EQ("Graphics\n{\n\tDefault AF = 4\n\tBackground Color = 0.500000 0.500000 0.500000 1.000000\n"
              "\tFog Range = 10.000000 20.000000\n\tSkybox = \"cube\"\n\n\tMaterial = \"kept\"\n\t{\n"
              "\t\tDiffuse = 0.000000 0.000000 0.000000 0.000000\n"
              "\t\tSpecular = 0.000000 0.000000 0.000000 0.200000\n\t\tGlow = 1.000000\n\t\tADT = 0.003922\n"
              "\t}\n}\n",
              Text(*saved2.ElementAt(0)));
    f.g.SetSkybox(nullptr);
}

TEST(GraphicsManager, AutomaticUniformsForASetCameraAndViewport)
{
    Fixture f;
    // The camera is at (1, 2, 3), looking along +Y with +Z up, with near 0.5 and far 50.
    f.g.SetCameraOrientation(Vector3f(1, 2, 3), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    f.g.SetCameraRange(Vector3f(0.5f, 50, 90));
    Nx::Matrix44 world;
    world.Translate(Vector3f(4, 5, 6));
    f.g.SetWorldMatrix(world);
    f.g.GetViewMatrix(); // the rotation uniforms read the stored matrix
    auto* pShader = static_cast<UniformShader*>(f.g.GetShader("s", true));
    // Calls provider i with its own name and keeps uType floats of the payload, uType serving as
    // the float count.
    auto value = [&](uint32_t i)
    {
        Nx::UniformValue v{};
        pShader->providers[i](String(pShader->names[i].c_str()), v);
        return std::vector<float>(v.afPayload, v.afPayload + v.uType);
    };
    // Entry 0 is a single float; entry 1 is the camera position.
    EXPECT_EQ(1u, value(0).size());
    EXPECT_EQ((std::vector<float>{1, 2, 3}), value(1));
    // Entry 2 holds the reciprocal viewport size; entry 3 holds near, far, half of far (25) and
    // far minus near (49.5).
    EXPECT_EQ((std::vector<float>{1.0f / 640, 1.0f / 480}), value(2));
    EXPECT_EQ((std::vector<float>{0.5f, 50, 25, 49.5f}), value(3));
    const float* pProjection = f.g.GetProjectionMatrix().m;
    EXPECT_EQ(std::vector<float>(pProjection, pProjection + 16), value(4));
    const float* pInverseView = f.g.GetInverseViewMatrix().m;
    EXPECT_EQ(std::vector<float>(pInverseView, pInverseView + 16), value(5));
    // The inverse view matrix carries the camera position in elements 12 to 14.
    std::vector<float> inverseView = value(5);
    EXPECT_EQ((std::vector<float>{1, 2, 3}),
              std::vector<float>(inverseView.begin() + 12, inverseView.begin() + 15));
    const float* pInverseProjection = f.g.GetInverseProjectionMatrix().m;
    EXPECT_EQ(std::vector<float>(pInverseProjection, pInverseProjection + 16), value(6));
    // Looking along +Y with +Z up: view x = world x, view y = world z, view z = -world y.
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 0, 1, 0, -1, 0}), value(7));
    // Entry 8 is the world matrix, with the translation (4, 5, 6) in elements 12 to 14. Entry 9 is
    // its rotation, the identity here because the world matrix was only translated.
    std::vector<float> transform = value(8);
    EXPECT_EQ((std::vector<float>{4, 5, 6}),
              std::vector<float>(transform.begin() + 12, transform.begin() + 15));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}), value(9));
}

// ---- buffers ----

TEST(GraphicsBuffers, BufferObjects)
{
    Fixture f(2.0f);
    ASSERT_TRUE(f.g.SupportsVBO());
    static uint8_t s_aBlock[1024];
    // Every glMapBuffer is answered with this static block, so Map can be compared against its
    // address.
    f.rec.SetAnswer("glMapBuffer", intptr_t(s_aBlock));
    const uint8_t aData[400] = {};
    Nx::IVBO* b = f.g.CreateVBO();
    b->Lock();
    EXPECT_TRUE(b->SetData(aData, 400, Nx::IVBO::KIND_VERTEX, false));
    b->Unlock();
    uint32_t uFirst = b->GetHandle();
    // The 400 bytes just uploaded are counted in this total; later steps are measured against it.
    uint32_t uBytes = Nx::GLState().caps.uBufferBytes;
    f.rec.Clear();
    b->Lock();
    // A second Map while mapped returns null, and Unlock unmaps once. The byte count is unchanged
    // because the size did not change.
    EXPECT_EQ(s_aBlock, b->Map(100, Nx::IVBO::KIND_VERTEX, false));
    EXPECT_EQ(nullptr, b->Map(100, Nx::IVBO::KIND_VERTEX, false)); // already mapped
    b->Unlock();
    EXPECT_EQ((Calls{GlCall("glMapBuffer", GL_ARRAY_BUFFER, GL_WRITE_ONLY),
                     GlCall("glUnmapBuffer", GL_ARRAY_BUFFER)}),
              f.Take());
    EXPECT_EQ(uBytes, Nx::GLState().caps.uBufferBytes);
    b->Lock();
    // Growing to 800 adds only the difference, 800 - 400 = 400, to the count.
    b->Map(800, Nx::IVBO::KIND_VERTEX, true);
    b->Unlock();
    EXPECT_EQ(uBytes + 400, Nx::GLState().caps.uBufferBytes);
    EXPECT_EQ(800u, b->GetSize());

    f.rec.Clear();
    // Changing a vertex buffer to an index buffer deletes the old name, generates a new one, binds
    // it as an element array and uploads.
    b->SetData(aData, 8, Nx::IVBO::KIND_INDEX, false);
    Calls calls = f.Take();
    uint32_t uSecond = b->GetHandle();
    EXPECT_EQ((Calls{GlCall("glDeleteBuffers", 1, "[" + std::to_string(uFirst) + "]"),
                     GlCall("glGenBuffers", 1), GlCall("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, uSecond),
                     GlCall("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 8, static_cast<const void*>(aData),
                            GL_STATIC_DRAW)}),
              calls);
    // Repeating the same kind logs nothing more, so the log must contain the message exactly once.
    b->SetData(aData, 8, Nx::IVBO::KIND_INDEX, false);
    std::string sLog = f.log.Text();
    EXPECT_EQ(1,
              [&]
              {
                  int n = 0;
                  for (size_t i = 0; (i = sLog.find("Buffer type changed", i)) != std::string::npos; ++i)
                      ++n;
                  return n;
              }());

    // Releasing the bound buffer forgets the binding; its name goes at the next scene.
    Nx::IVBO* v = f.g.CreateVBO();
    v->SetData(aData, 4, Nx::IVBO::KIND_VERTEX, false);
    uint32_t uName = v->GetHandle();
    // After the release, binding another object that has the same name issues glBindBuffer again,
    // so the controller no longer treats that name as bound. The name itself is deleted only at
    // the next BeginScene.
    v->Release();
    EXPECT_FALSE(v->IsValid());
    FakeVBO same(Nx::IVBO::KIND_VERTEX, uName);
    f.rec.Clear();
    f.g.BindBuffer(&same, Nx::IVBO::KIND_VERTEX);
    EXPECT_EQ(Calls{GlCall("glBindBuffer", GL_ARRAY_BUFFER, uName)}, f.Take());
    f.g.BeginScene();
    EXPECT_EQ(Calls{GlCall("glDeleteBuffers", 1, "[" + std::to_string(uName) + "]")}, f.Take());
}

// A stream keeps its buffer and offset so that a repeat is skipped; a buffer
// released and filled again is the same object under a new OpenGL name, and
// the stream must point OpenGL at the new name.
TEST(GraphicsBuffers, AStreamFollowsItsBufferToANewName)
{
    Fixture f(2.0f);
    const uint8_t aData[48] = {};
    Nx::IVBO* v = f.g.CreateVBO();
    ASSERT_TRUE(v->SetData(aData, sizeof aData, Nx::IVBO::KIND_VERTEX, false));
    uint32_t uFirst = v->GetHandle();
    // The first call binds and sets the pointer; the repeat must be skipped entirely.
    f.g.SetVertexStream(0, v, nullptr, GL_FLOAT, 3, 12);
    f.rec.Clear();
    f.g.SetVertexStream(0, v, nullptr, GL_FLOAT, 3, 12);
    EXPECT_EQ(Calls{}, f.Take()) << "a repeat issues nothing";

    v->Release();
    ASSERT_TRUE(v->SetData(aData, sizeof aData, Nx::IVBO::KIND_VERTEX, false));
    uint32_t uSecond = v->GetHandle();
    ASSERT_NE(uFirst, uSecond);
    // Resetting the buffer binding is done before clearing, so the expected bind below comes from
    // the stream following the new name.
    f.g.BindBuffer(nullptr, Nx::IVBO::KIND_VERTEX);
    f.rec.Clear();
    f.g.SetVertexStream(0, v, nullptr, GL_FLOAT, 3, 12);
    EXPECT_EQ((Calls{GlCall("glBindBuffer", GL_ARRAY_BUFFER, uSecond),
                     GlCall("glVertexPointer", 3, GL_FLOAT, 12, static_cast<const void*>(nullptr))}),
              f.Take());
}

// Without buffer objects a stream from a buffer always takes the buffer's
// current block: a block that moved when the buffer grew is never skipped.
TEST(GraphicsBuffers, AClientMemoryStreamFollowsItsBlockWhenItMoves)
{
    Fixture f;
    Nx::IVBO* v = f.g.CreateVBO();
    v->Lock();
    v->Map(16, Nx::IVBO::KIND_VERTEX, true);
    v->Unlock();
    // Without buffer objects, the stream's offset (4 here) is added to the buffer's block address.
    f.g.SetVertexStream(0, v, reinterpret_cast<const void*>(4), GL_FLOAT, 3, 12);
    v->Lock();
    // Growing to 4096 bytes may move the block. The repeated call must pass the new block plus 4,
    // not skip as a repeat.
    const uint8_t* pGrown = static_cast<const uint8_t*>(v->Map(4096, Nx::IVBO::KIND_VERTEX, true));
    v->Unlock();
    f.rec.Clear();
    f.g.SetVertexStream(0, v, reinterpret_cast<const void*>(4), GL_FLOAT, 3, 12);
    EXPECT_EQ((Calls{GlCall("glVertexPointer", 3, GL_FLOAT, 12, static_cast<const void*>(pGrown + 4))}),
              f.Take());
}

TEST(GraphicsBuffers, ClientMemoryMapsItsBlockAgain)
{
    Fixture f;
    Nx::IVBO* b = f.g.CreateVBO();
    b->Lock();
    uint8_t* p = static_cast<uint8_t*>(b->Map(16, Nx::IVBO::KIND_VERTEX, true));
    ASSERT_NE(nullptr, p);
    p[15] = 42;
    b->Unlock();
    // Mapping smaller returns the same block with its content, and the size stays 16; mapping
    // larger grows it and keeps the bytes written.
    uint8_t* q = static_cast<uint8_t*>(b->Map(8, Nx::IVBO::KIND_VERTEX, true)); // the same block
    EXPECT_EQ(42, q[15]);
    EXPECT_EQ(16u, b->GetSize());
    q = static_cast<uint8_t*>(b->Map(64, Nx::IVBO::KIND_VERTEX, true)); // grown, content kept
    EXPECT_EQ(42, q[15]);
    const void* pRead;
    uint32_t uSize, uKind = 0;
    // Reading back gives the grown size of 64 and the kind it was mapped with, which reads as 1.
    EXPECT_TRUE(b->MapForReading(pRead, uSize, uKind));
    EXPECT_EQ(64u, uSize);
    EXPECT_EQ(1u, uKind);
    // Once released the buffer is invalid and refuses SetData. Client memory never touches OpenGL,
    // as the empty call list confirms.
    b->Release();
    EXPECT_FALSE(b->IsValid());
    EXPECT_FALSE(b->SetData(nullptr, 4, 1, false));
    EXPECT_EQ(Calls{}, f.Take());
}

// ---- debug drawing and occlusion ----

TEST(GraphicsDebug, HelperCountsAndSkyboxBuffers)
{
    Fixture f(2.0f);
    f.g.SetCameraOrientation(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    // Without a skybox, helper 0 draws nothing and issues no calls.
    EXPECT_EQ(0u, f.g.DrawHelper(0));
    EXPECT_EQ(Calls{}, f.Take());
    ListedTexture cube("sky", Nx::ITexture::TYPE_CUBE);
    f.g.SetSkybox(&cube);
    // The expected return value of each helper kind, checked in order with a skybox set.
    const uint32_t auExpected[7] = {12, 2, 2, 2, 42, 3, 0};
    for (uint32_t k = 0; k < 7; ++k)
        EXPECT_EQ(auExpected[k], f.g.DrawHelper(k)) << k;
    auto generated = [&]
    {
        Calls calls = f.Take();
        return std::count(calls.begin(), calls.end(), GlCall("glGenBuffers", 1));
    };
    // The skybox's two buffers are generated at first use and reused after that. ReleaseResources
    // drops them, so the next use generates two again. Kind 6 issues no calls.
    EXPECT_EQ(2, generated());
    f.g.DrawHelper(0);
    EXPECT_EQ(0, generated());
    f.g.ReleaseResources();
    f.g.DrawHelper(0);
    EXPECT_EQ(2, generated());
    f.g.DrawHelper(6);
    EXPECT_EQ(Calls{}, f.Take());
    f.g.SetSkybox(nullptr);
}

TEST(GraphicsDebug, GridKeepsLightingAndScreenQuadSpansTheViewport)
{
    Fixture f;
    // A material set beforehand, so the check below can see the helper leave another material
    // current.
    FakeMaterial material(Color4f(1, 1, 1, 1), Color4f(), 0, 0);
    f.g.SetMaterial(&material);
    f.g.SetLighting(2);
    f.g.SetFog(false);
    f.g.SetDepthTest(false);
    // The grid returns 42 and emits two vertices for each, 84 glVertex3f calls. Afterwards
    // lighting is still 2, while fog and depth test, switched off beforehand, read on.
    EXPECT_EQ(42u, f.g.DrawHelper(4));
    EXPECT_EQ(2u, f.g.GetLighting());
    EXPECT_TRUE(f.g.GetFog());
    EXPECT_TRUE(f.g.GetDepthTest());
    EXPECT_NE(&material, f.g.GetCurrentMaterial());
    Calls calls = f.Take();
    EXPECT_EQ(84, std::count_if(calls.begin(), calls.end(),
                                [](const std::string& s) { return s.rfind("glVertex3f", 0) == 0; }));

    // The screen quad spans 0 to 640 by 0 to 480 in pixels, with texture row 0 at screen row 0.
    EXPECT_EQ(2u, f.g.DrawHelper(1));
    EXPECT_EQ((Calls{GlCall("glBegin", GL_QUADS), GlCall("glTexCoord2f", 0.0f, 0.0f),
                     GlCall("glVertex3f", 0.0f, 0.0f, 0.0f), GlCall("glTexCoord2f", 0.0f, 1.0f),
                     GlCall("glVertex3f", 0.0f, 480.0f, 0.0f), GlCall("glTexCoord2f", 1.0f, 1.0f),
                     GlCall("glVertex3f", 640.0f, 480.0f, 0.0f), GlCall("glTexCoord2f", 1.0f, 0.0f),
                     GlCall("glVertex3f", 640.0f, 0.0f, 0.0f), GlCall("glEnd")}),
              f.Take());
}

TEST(GraphicsDebug, IsVisible)
{
    {
        Fixture f; // no occlusion queries at level 1.0
        f.g.SetCameraOrientation(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        // The conversion runs before the recorder is cleared, so any calls it makes stay out of
        // the checked list.
        f.g.ConvertTo2D(Vector3f());
        f.rec.Clear();
        EXPECT_FALSE(f.g.IsVisible(Vector3f(0, 10, 0)));
        EXPECT_EQ(Calls{}, f.Take());
    }
    Fixture f(2.0f);
    f.g.SetCameraOrientation(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    f.g.ConvertTo2D(Vector3f());
    // Every query result reads 3 until the answer is changed to 0 below, which makes the same
    // point invisible.
    f.rec.SetAnswer("glGetQueryObjectuivARB", 3);
    f.rec.Clear();
    // A point that projects off screen is rejected before any query is made.
    EXPECT_FALSE(f.g.IsVisible(Vector3f(30, -10, 0))); // behind, projected off screen
    EXPECT_EQ(Calls{}, f.Take());
    f.g.SetDepthTest(false);
    f.rec.Clear();
    // With the depth test off, the query is wrapped in enabling and then disabling the depth test.
    // The stored state stays off, and the point itself is drawn as the fifth call.
    EXPECT_TRUE(f.g.IsVisible(Vector3f(0, 10, 0)));
    Calls calls = f.Take();
    ASSERT_EQ(9u, calls.size());
    EXPECT_EQ(GlCall("glGenQueriesARB", 1), calls[0]);
    EXPECT_EQ(GlCall("glEnable", GL_DEPTH_TEST), calls[1]);
    EXPECT_EQ(0u, calls[2].rfind("glBeginQueryARB(" + std::to_string(GL_SAMPLES_PASSED) + ",", 0));
    EXPECT_EQ(GlCall("glVertex3f", 0.0f, 10.0f, 0.0f), calls[4]);
    EXPECT_EQ(GlCall("glDisable", GL_DEPTH_TEST), calls[7]);
    EXPECT_FALSE(f.g.GetDepthTest());
    f.rec.SetAnswer("glGetQueryObjectuivARB", 0);
    EXPECT_FALSE(f.g.IsVisible(Vector3f(0, 10, 0)));
}
} // namespace

namespace
{
TEST(GraphicsManager, CapabilityLevelFromTheEngineSettingsFile)
{
    // With no file at all, the level is 1.0.
    NxTest::TempDir dir;
    NxTest::LogCapture log;
    const std::string sPath = dir / "engine.cfg";
    EXPECT_EQ(1.0f, Nx::GLGraphics::ReadCapabilityLevel(sPath)); // no file
    // The key is matched without regard to case and comment lines are skipped. Values that do not
    // parse fully or fall outside the accepted range give 1.0, and a non-numeric value is named in
    // the log.
    const struct
    {
        const char* pcText;
        float fLevel;
    } aCases[] = {{"# levels\nGraphicsLevel = 2.0\n", 2.0f},
                  {"graphicslevel = 1.5\n", 1.5f},
                  {"MessageBoxes = 1\n", 1.0f},
                  {"GraphicsLevel = fast\n", 1.0f},
                  {"GraphicsLevel = 2.0x\n", 1.0f},
                  {"GraphicsLevel = 9\n", 1.0f},
                  {"GraphicsLevel = nan\n", 1.0f}};
    for (const auto& c : aCases)
    {
        NxTest::WriteFile(sPath, c.pcText);
        EXPECT_EQ(c.fLevel, Nx::GLGraphics::ReadCapabilityLevel(sPath)) << c.pcText;
    }
    EXPECT_NE(std::string::npos, log.Text().find("GraphicsLevel 'fast' is not a level"));

    // The file last holds "nan", which reads as 1.0, so the fixture has no buffer objects.
    Fixture f(Nx::GLGraphics::ReadCapabilityLevel(sPath));
    EXPECT_FALSE(f.g.SupportsVBO());
}
} // namespace

// ---- texture bindings against the controller's cache ----

// The texture the calls leave bound on the 2D target, as OpenGL sees it.
uint32_t Last2DBinding(const Calls& calls, uint32_t uBefore)
{
    // Follows only 2D binds of names 0 to 8; the last one wins, and uBefore is kept if none
    // appears.
    uint32_t uBound = uBefore;
    for (const std::string& s : calls)
        for (uint32_t u : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
            if (s == GlCall("glBindTexture", GL_TEXTURE_2D, u))
                uBound = u;
    return uBound;
}

// Another texture's lazy upload or sampler change binds it on the active unit:
// the binding the controller made is put back at once, with no query of
// OpenGL and the active unit left alone, so that the controller, asked for
// its texture again, may skip the bind and still draw with that one.
TEST(GraphicsTextures, ALazyBindElsewhereLeavesTheControllersTextureDrawn)
{
    // Run at both levels, since the upload path differs with the capabilities.
    for (float fLevel : {1.0f, 2.0f})
    {
        SCOPED_TRACE(fLevel);
        Fixture f(fLevel);
        const uint8_t aPixel[4] = {1, 2, 3, 4};
        Nx::ITexture* pA = f.g.GetTexture("a", true);
        Nx::ITexture* pB = f.g.GetTexture("b", true);
        pA->Create(aPixel, 1, 1, 1, 5, 5);
        pB->Create(aPixel, 1, 1, 1, 5, 5);
        f.g.SetTexture(pA);
        uint32_t uA = pA->GetHandle();
        ASSERT_EQ(uA, Last2DBinding(f.Take(), 0));

        // Uploading B binds it. A must be the last 2D binding afterwards, restored without
        // switching units or querying OpenGL.
        pB->Prepare(); // first use: the upload
        Calls calls = f.Take();
        EXPECT_EQ(uA, Last2DBinding(calls, uA));
        EXPECT_TRUE(OnlyCalls(calls, {"glActiveTexture", "glGetInteger", "glGetFloat"}).empty());
        // The cache is true again: nothing to bind.
        f.g.SetTexture(pA);
        EXPECT_TRUE(OnlyCalls(f.Take(), {"glBindTexture"}).empty());

        // New filtering and wrap mode on B are sent at its next Prepare, which again leaves A
        // bound.
        pB->SetFiltering(Nx::TFILTER_NEAREST);
        pB->SetWrapMode(Nx::TWRAP_MIRROR);
        pB->Prepare(); // the sampler state goes out
        f.g.SetTexture(pA);
        calls = f.Take();
        EXPECT_TRUE(
            f.Has(calls, GlCall("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT)));
        EXPECT_EQ(uA, Last2DBinding(calls, uA));
        EXPECT_TRUE(OnlyCalls(calls, {"glActiveTexture", "glGetInteger", "glGetFloat"}).empty());
    }
}

// A texture or buffer made where a deleted one lived, under the same OpenGL
// name (as an allocator and a driver may both hand out again), is bound
// afresh after the release, as OpenGL dropped the deleted one's bindings: the
// controller keeps nothing deleted to mistake it for.
TEST(GraphicsManager, ResourcesMadeWhereReleasedOnesLivedAreBoundAfresh)
{
    Fixture f(2.0f);
    // Raw storage lets a texture and a buffer be rebuilt at the same address with the same OpenGL
    // names, 5 and 6.
    alignas(FakeTexture) unsigned char acTexture[sizeof(FakeTexture)];
    alignas(FakeVBO) unsigned char acBuffer[sizeof(FakeVBO)];
    auto use = [&]
    {
        // The graphics object does not own these placement-new objects, so the test destroys them
        // itself.
        FakeTexture* pTexture = new (acTexture) FakeTexture(5);
        FakeVBO* pBuffer = new (acBuffer) FakeVBO(Nx::IVBO::KIND_VERTEX, 6);
        EXPECT_TRUE(f.g.SetTexture(pTexture));
        f.g.SetVertexStream(0, pBuffer, nullptr, GL_FLOAT, 3, 12);
        // The buffer binding itself has its own cache, which a real buffer
        // clears when it is deleted: the array pointer is what must follow.
        return OnlyCalls(f.Take(), {"glBindTexture", "glVertexPointer"});
    };
    const Calls bound = {GlCall("glBindTexture", GL_TEXTURE_2D, 5),
                         GlCall("glVertexPointer", 3, GL_FLOAT, 12, static_cast<const void*>(nullptr))};
    // The first use binds the texture and sets the array pointer.
    EXPECT_EQ(bound, use());
    // The release runs while the objects still exist; they are destroyed only afterwards, before
    // new ones take their place.
    f.g.ReleaseResources();
    reinterpret_cast<FakeTexture*>(acTexture)->~FakeTexture();
    reinterpret_cast<FakeVBO*>(acBuffer)->~FakeVBO();
    f.rec.Clear();

    // The rebuilt objects must be bound again as if new, even though address and names match the
    // released ones.
    EXPECT_EQ(bound, use());
    // The texture and the stream are cleared before the storage's objects are destroyed, so the
    // controller holds neither.
    f.g.SetTexture(nullptr);
    f.g.SetVertexStream(0, nullptr, nullptr, 0, 0, 0);
    reinterpret_cast<FakeTexture*>(acTexture)->~FakeTexture();
    reinterpret_cast<FakeVBO*>(acBuffer)->~FakeVBO();
}
