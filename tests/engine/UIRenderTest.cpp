// The UI's render path and its frames: the exact calls that draw a queue,
// when queues are rebuilt, kept and dropped, and the animated frame's fades,
// delays and moves.
#include "UITestBench.h"
#include "TestSupport.h"

#include "ui/NxUIFrame.h"

#include <gtest/gtest.h>

using namespace NxTest;
using Nx::UIArea;
using Nx::Vector2i;

namespace
{
// These are the state calls a render logs, in this order, before it draws the first queue.
const std::vector<std::string> BEGIN_RENDER = {
    "SetFog(0)",
    "SetDepthTest(0)",
    "SetDepthWrite(0)",
    "SetColorWrite(1)",
    "SetAlphaTest(0)",
    "SetStencilTest(0)",
    "SetWireframe(0)",
    "SetLighting(0)",
    "SetCulling(2)",
    "SetMaterial(null)",
    "SetVertexStream(9,off)",
    "SetVertexStream(1,off)",
    "SetVertexStream(2,off)",
    "SetVertexStream(7,off)",
    "SetVertexStream(6,off)",
    "Set3DMode(0)",
};
// These reset calls follow the last queue's draw.
const std::vector<std::string> END_RENDER = {
    "SetTexture(0,null)",     "SetShader(null,0)",      "SetVertexStream(8,off)",
    "SetVertexStream(3,off)", "SetVertexStream(0,off)", "SetShader(null,0)",
};

// These are the calls that draw one queue. Its three vertex streams share a 20-byte stride at
// offsets 8, 16 and 0, which is the vertex layout checked in OneQueueExactCalls.
std::vector<std::string> DrawOf(const char* pcTexture, int iBlending, uint32_t uVertices)
{
    return {
        "SetBlending(" + std::to_string(iBlending) + ")",
        std::string("SetTexture(0,") + pcTexture + ")",
        "SetVertexStream(8,vbo,8,5126,2,20)",
        "SetVertexStream(3,vbo,16,5121,4,20)",
        "SetVertexStream(0,vbo,0,5126,2,20)",
        "DrawArrays(5," + std::to_string(uVertices) + ")",
    };
}

// Concatenates expected call lists in order, so a whole render can be compared in one check.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Defines the class ID that TypeName returns for this widget.
NX_CLASS_NAME(CLASS_SHADER_WIDGET, "Shader Widget");

// Draws one quad into a queue of its own, bracketing the draw with its shader.
class ShaderWidget : public TestWidget
{
public:
    static Nx::ClassID TypeName() { return CLASS_SHADER_WIDGET; }
    CallLog* pLog = nullptr;
    // Asks for a queue keyed by its texture, layer and itself. The widget therefore gets a queue
    // of its own, and becomes that queue's shader owner.
    void SetDirty() override { GetQueue(m_pTexture, mLayer, this); }
    void DrawSelf(Nx::UIQueue* pQueue) override
    {
        // Adds the quad only to the queue carrying its own key, and leaves every other queue
        // alone.
        if (pQueue->Matches(m_pTexture, mLayer, this))
            pQueue->AddRect(0, 0, 1, 1, 0, 0, 1, 1, Nx::Color4ub());
    }
    void BeginShader(Nx::IGraphics* g) override
    {
        // Logs whether a graphics object was passed, so the expected sequence can tell the two
        // cases apart.
        pLog->Add(g ? "BeginShader(graphics)" : "BeginShader(null)");
    }
    void EndShader(Nx::IGraphics* g) override { pLog->Add(g ? "EndShader(graphics)" : "EndShader(null)"); }
};

// With no areas at all, a render returns zero triangles and logs nothing, not even the state calls
// in BEGIN_RENDER.
TEST(UIRender, NoAreasDrawNothingAndSetNoState)
{
    UIBench bench;
    bench.ui->Update();
    bench.log.Clear();
    EXPECT_EQ(0u, bench.ui->Render());
    EXPECT_TRUE(bench.log.Calls().empty());
}

TEST(UIRender, OneQueueExactCalls)
{
    UIBench bench;
    Nx::UIFrame* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 400, 300);
    auto* w = bench.Make<TestWidget>("w", 10, 20, 30, 40, frame);
    w->m_pTexture = bench.graphics.Texture("a");
    bench.ui->Update();
    bench.log.Clear();
    // The first render creates the buffer and uploads 80 bytes, which is 4 vertices of 20 bytes
    // each.
    EXPECT_EQ(2u, bench.ui->Render()) << "a quad counts two triangles";
    EXPECT_EQ(Join({BEGIN_RENDER,
                    {"CreateVBO", "vbo.Release", "vbo.Lock", "vbo.SetData(80,1,0)", "vbo.Unlock"},
                    DrawOf("a", 1, 4),
                    END_RENDER}),
              bench.log.Calls());

    // The uploaded bytes: position, texture coordinate and colour at 0, 8 and 16.
    ASSERT_EQ(1u, bench.graphics.Buffers().size());
    // These are the bytes of the only buffer created.
    const std::vector<unsigned char>& bytes = bench.graphics.Buffers()[0]->m_data;
    ASSERT_EQ(80u, bytes.size());
    // The first vertex is the widget's top-left corner (10, 20), with texture coordinate (0, 1).
    float afFirst[4];
    std::memcpy(afFirst, bytes.data(), 16);
    EXPECT_EQ(10.0f, afFirst[0]);
    EXPECT_EQ(20.0f, afFirst[1]);
    EXPECT_EQ(0.0f, afFirst[2]);
    EXPECT_EQ(1.0f, afFirst[3]);
    EXPECT_EQ(NxTest::Hex(bytes.data() + 16, 4), "ff ff ff ff");
    float afThird[2];
    // The third vertex, at byte 40, is the bottom-right corner: 10 + 30 = 40 and 20 + 40 = 60.
    std::memcpy(afThird, bytes.data() + 40, 8);
    EXPECT_EQ(40.0f, afThird[0]);
    EXPECT_EQ(60.0f, afThird[1]);

    // Opaque queues draw without blending.
    static_cast<Nx::UI::CustomQueue*>(frame->GetQueueAt(0))->mOpaque = true;
    bench.log.Clear();
    // Nothing changed since the last render, so there is no upload. The only difference is
    // blending 0 in place of 1.
    bench.ui->Render();
    EXPECT_EQ(Join({BEGIN_RENDER, DrawOf("a", 0, 4), END_RENDER}), bench.log.Calls());
}

TEST(UIRender, ShaderOwnerBracketsItsDraw)
{
    UIBench bench;
    bench.ui->RegisterWidget<ShaderWidget>();
    Nx::UIFrame* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 400, 300);
    auto* w = bench.Make<ShaderWidget>("w", 0, 0, 10, 10, frame);
    w->pLog = &bench.log;
    w->m_pTexture = bench.graphics.Texture("s");
    bench.ui->Update();
    bench.log.Clear();
    bench.ui->Render();
    std::vector<std::string> draw = DrawOf("s", 1, 4);
    // BeginShader comes after the three streams and just before DrawArrays. EndShader follows the
    // draw.
    draw.insert(draw.end() - 1, "BeginShader(graphics)");
    draw.push_back("EndShader(graphics)");
    EXPECT_EQ(draw, bench.log.Only({"SetBlending", "SetTexture(0,s", "SetVertexStream(8,vbo",
                                    "SetVertexStream(3,vbo", "SetVertexStream(0,vbo", "BeginShader",
                                    "DrawArrays", "EndShader"}));
    EXPECT_EQ(w, frame->GetQueueAt(0)->mShaderOwner);
}

TEST(UIRender, UnchangedUIUploadsNothingAndDrawsOncePerQueue)
{
    UIBench bench;
    Nx::UIFrame* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 400, 300);
    // Three widgets use textures a, b, a. The two a quads share one queue, which gives two queues
    // in total.
    for (int i = 0; i < 3; ++i)
        bench.Make<TestWidget>(("w" + std::to_string(i)).c_str(), 10.0f * i, 0, 5, 5, frame)->m_pTexture =
            bench.graphics.Texture(i == 1 ? "b" : "a");
    bench.Frame();
    ASSERT_EQ(2u, frame->GetQueueCount());
    bench.log.Clear();
    // The six triangles come from the a queue's 8 vertices plus the b queue's 4. An unchanged
    // frame creates and uploads no buffer.
    EXPECT_EQ(6u, bench.Frame());
    EXPECT_EQ(0u, bench.log.Only({"vbo.", "CreateVBO"}).size());
    EXPECT_EQ((std::vector<std::string>{"DrawArrays(5,8)", "DrawArrays(5,4)"}),
              bench.log.Only({"DrawArrays"}));
    EXPECT_FALSE(bench.ui->mNeedsRender);
}

TEST(UIRender, QueuesDrawByLayerThenRequestOrder)
{
    UIBench bench;
    Nx::UIFrame* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 400, 300);
    struct
    {
        const char* pcTexture;
        uint32_t uLayer;
    } aRequests[] = {{"A", 1}, {"A", 0}, {"B", 0}};
    // The requests are A on layer 1, then A and B on layer 0. Queues come out ordered by layer
    // first and request order second, so A on layer 1 gets a queue of its own, last.
    int i = 0;
    for (const auto& r : aRequests)
    {
        auto* w = bench.Make<TestWidget>(("w" + std::to_string(i++)).c_str(), 0, 0, 5, 5, frame);
        w->m_pTexture = bench.graphics.Texture(r.pcTexture);
        w->SetLayer(r.uLayer, false);
    }
    bench.Frame();
    ASSERT_EQ(3u, frame->GetQueueCount());
    EXPECT_EQ((std::vector<std::string>{"SetTexture(0,A)", "SetTexture(0,B)", "SetTexture(0,A)"}),
              bench.log.Only({"SetTexture(0,A", "SetTexture(0,B"}));
    EXPECT_EQ(0u, frame->GetQueueAt(0)->mLayer);
    EXPECT_EQ(0u, frame->GetQueueAt(1)->mLayer);
    EXPECT_EQ(1u, frame->GetQueueAt(2)->mLayer);
}

TEST(UIRender, EmptiedQueueGoesUnlessFirst)
{
    UIBench bench;
    Nx::UIFrame* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 400, 300);
    auto* a = bench.Make<TestWidget>("a", 0, 0, 5, 5, frame);
    auto* b = bench.Make<TestWidget>("b", 10, 0, 5, 5, frame);
    a->m_pTexture = bench.graphics.Texture("a");
    b->m_pTexture = bench.graphics.Texture("b");
    bench.Frame();
    ASSERT_EQ(2u, frame->GetQueueCount());
    // At the next rebuild, b's queue holds nothing, so it is removed and its buffer released.
    b->mRegion.SetAlpha(0); // invisible: draws nothing at the rebuild
    bench.log.Clear();
    bench.Frame();
    EXPECT_EQ(1u, frame->GetQueueCount());
    EXPECT_EQ((std::vector<std::string>{"ReleaseVBO"}), bench.log.Only({"ReleaseVBO"}))
        << "the dropped queue hands its buffer back";
    // Once a is invisible too, the only queue is emptied but kept. Being the first queue, it stays
    // in place, draws nothing, and the frame counts zero triangles.
    a->mRegion.SetAlpha(0);
    bench.Frame();
    ASSERT_EQ(1u, frame->GetQueueCount()) << "the first queue stays";
    EXPECT_FALSE(frame->GetQueueAt(0)->HasContent());
    bench.log.Clear();
    EXPECT_EQ(0u, bench.Frame());
    EXPECT_TRUE(bench.log.Only({"DrawArrays"}).empty());
}

TEST(UIRender, QueueWithTextureNotYetValidStaysDirtyUndrawn)
{
    UIBench bench;
    Nx::UIFrame* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 400, 300);
    auto* w = bench.Make<TestWidget>("w", 0, 0, 5, 5, frame);
    // While its texture is not valid, the queue stays dirty over two frames. The widget is never
    // drawn, and no texture is bound and no buffer created for it.
    UITexture* pTexture = bench.graphics.Texture("loading");
    pTexture->m_bValid = false;
    w->m_pTexture = pTexture;
    bench.Frame();
    bench.Frame();
    ASSERT_EQ(1u, frame->GetQueueCount());
    EXPECT_TRUE(frame->GetQueueAt(0)->mDirty);
    EXPECT_EQ(0u, w->m_uDraws);
    EXPECT_TRUE(bench.log.Only({"SetTexture(0,loading", "CreateVBO"}).empty());
    pTexture->m_bValid = true;
    // Once the texture is valid, the next frame draws the quad and clears the dirty flag.
    EXPECT_EQ(2u, bench.Frame());
    EXPECT_FALSE(frame->GetQueueAt(0)->mDirty);
}

TEST(UIRender, WidgetsOutsideAFrameDrawNothing)
{
    UIBench bench;
    // An area made without a type is a plain UIArea. A widget inside it draws nothing, yet the
    // render still logs the begin and end state calls.
    UIArea* plain = bench.Make("plain", 0, 0, 400, 300);
    auto* w = bench.Make<TestWidget>("w", 0, 0, 5, 5, plain);
    w->m_pTexture = bench.graphics.Texture("a");
    bench.log.Clear();
    EXPECT_EQ(0u, bench.Frame());
    EXPECT_EQ(0u, w->m_uDraws);
    EXPECT_EQ(Join({BEGIN_RENDER, END_RENDER}), bench.log.Calls());
}

TEST(UIFrame, ShowFadesLinearlyInTime)
{
    UIBench bench;
    auto* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 400, 300);
    bench.Frame();
    EXPECT_FLOAT_EQ(1.0f, frame->mRegion.GetAlpha()) << "a new frame's fade is long over";
    // Hide(0) hides at once, and a hidden frame is skipped by HitTest.
    frame->Hide(0);
    bench.Frame();
    EXPECT_FALSE(frame->mRegion.IsVisible());
    EXPECT_EQ(nullptr, bench.ui->HitTest(Vector2i(10, 10))) << "a hidden frame is not hit";
    frame->Show(0.5f);
    EXPECT_FALSE(frame->ReceivesEvents()) << "no events during a fade";
    // A quarter second into the half-second fade, the faded alpha is 0.5. GetAlpha meanwhile still
    // reports the target, 1. Events stay blocked until the fade ends.
    bench.Advance(0.25);
    bench.Frame();
    EXPECT_NEAR(0.5f, frame->mFadeAlpha, 1e-5);
    EXPECT_NEAR(0.5f, frame->mRegion.GetAlpha(), 1e-5);
    EXPECT_FLOAT_EQ(1.0f, frame->GetAlpha()) << "the alpha faded to";
    EXPECT_FALSE(frame->ReceivesEvents());
    bench.Advance(0.25);
    bench.Frame();
    EXPECT_FLOAT_EQ(1.0f, frame->mRegion.GetAlpha());
    EXPECT_TRUE(frame->ReceivesEvents());
    frame->Show(0.5f);
    EXPECT_TRUE(frame->ReceivesEvents()) << "showing a shown frame starts no fade";
}

TEST(UIFrame, DelayHideStartsJustAfterItsDelay)
{
    UIBench bench;
    auto* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 400, 300);
    bench.Frame();
    // DelayHide(2, 0.15) keeps the target alpha at 1 until 2 seconds have passed. At 2.001 s the
    // target becomes 0, while the shown alpha has barely moved from 1.
    frame->DelayHide(2, 0.15f);
    bench.Advance(1.999);
    bench.Frame();
    EXPECT_TRUE(frame->mDelayHide);
    EXPECT_FLOAT_EQ(1.0f, frame->mRegion.mAlpha);
    bench.Advance(0.002);
    bench.Frame();
    EXPECT_FALSE(frame->mDelayHide);
    EXPECT_FLOAT_EQ(0.0f, frame->mRegion.mAlpha) << "fading to 0";
    EXPECT_GT(frame->mRegion.GetAlpha(), 0.9f);
    // Another 0.15 s completes the fade, and the frame is then invisible.
    bench.Advance(0.15);
    bench.Frame();
    EXPECT_FALSE(frame->mRegion.IsVisible());

    frame->Show(0);
    bench.Frame();
    // A zero delay clears the pending flag and sets the target alpha to 0 straight away.
    frame->DelayHide(0, 0.15f);
    EXPECT_FALSE(frame->mDelayHide) << "no delay: at once";
    EXPECT_FLOAT_EQ(0.0f, frame->mRegion.mAlpha);
}

TEST(UIFrame, MoveToFractionsOfTheScreen)
{
    UIBench bench(1024, 768);
    auto* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 10, 10, 100, 50);
    bench.Frame();
    // With false as the last argument, the target is read as fractions of the 1024x768 screen, so
    // 0.5 gives 512 and 384. A zero time moves the frame at once, keeping its size and starting no
    // animation.
    frame->MoveTo(0.5f, 0.5f, 0, false);
    bench.Frame();
    EXPECT_FLOAT_EQ(512, frame->mRegion.GetLeft());
    EXPECT_FLOAT_EQ(384, frame->mRegion.GetTop());
    EXPECT_FLOAT_EQ(100, frame->mRegion.GetWidth());
    EXPECT_FLOAT_EQ(50, frame->mRegion.GetHeight());
    EXPECT_FALSE(frame->mAnimating);

    // The frame moves from 512 to 612 over one second and is at 562 after half of it. Each check
    // needs two frames, because anchors set in one pass are laid out in the next.
    frame->MoveTo(612, 384, 1.0f, true);
    EXPECT_TRUE(frame->mAnimating);
    EXPECT_FALSE(frame->ReceivesEvents()) << "no events during a move";
    bench.Advance(0.5);
    bench.Frame();
    bench.Frame(); // the anchors set in a pass are laid out in the next
    EXPECT_FLOAT_EQ(562, frame->mRegion.GetLeft());
    // Past the full second, the frame sits at 612 and the animation has ended.
    bench.Advance(0.6);
    bench.Frame();
    bench.Frame();
    EXPECT_FLOAT_EQ(612, frame->mRegion.GetLeft());
    EXPECT_FALSE(frame->mAnimating);

    // Sending the frame to the point it already occupies starts no animation.
    frame->Move(0, 0, 1.0f, true);
    frame->MoveTo(612, 384, 1.0f, true);
    EXPECT_FALSE(frame->mAnimating) << "moving to where it is does not animate";
}

TEST(UIFrame, AFrameInsideAnotherMovesToTheScreenPointItIsSent)
{
    // A strip away from the screen's corner holding a frame: both the
    // immediate and the timed move land on the screen point, with no jump
    // by the strip's offset on the way.
    UIBench bench(1024, 768);
    // The strip sits at 200, 100, so the inner frame placed at 600, 5 inside it lands at screen
    // 800, 105.
    auto* strip = bench.Make<Nx::UIAnimatedFrame>("strip", 200, 100, 600, 30);
    auto* inner = bench.Make<Nx::UIAnimatedFrame>("inner", 600, 5, 100, 20, strip);
    bench.Frame();
    ASSERT_FLOAT_EQ(800, inner->mRegion.GetLeft());
    // The immediate move lands at screen 300. The stored left anchor is 300 - 200 = 100, counted
    // from the strip.
    inner->MoveTo(300, 105, 0, true);
    bench.Frame();
    EXPECT_FLOAT_EQ(300, inner->mRegion.GetLeft());
    EXPECT_FLOAT_EQ(105, inner->mRegion.GetTop());
    EXPECT_FLOAT_EQ(100, inner->mRegion.mLeft.mAbsolute) << "counted from the strip";

    // The timed move runs from 300 to 100 over two seconds, so a quarter of the way in it is at
    // 250. Top and width are unchanged.
    inner->MoveTo(100, 105, 2.0f, true);
    bench.Advance(0.5);
    bench.Frame();
    bench.Frame();
    EXPECT_NEAR(250, inner->mRegion.GetLeft(), 0.01);
    EXPECT_FLOAT_EQ(105, inner->mRegion.GetTop());
    EXPECT_FLOAT_EQ(100, inner->mRegion.GetWidth());
    // Once the time is over, the frame rests at screen 100 and is no longer animating.
    bench.Advance(2.0);
    bench.Frame();
    bench.Frame();
    EXPECT_FLOAT_EQ(100, inner->mRegion.GetLeft());
    EXPECT_FALSE(inner->mAnimating);
}

TEST(UIFrame, PlainFrameIgnoresDelaysAndMoves)
{
    UIBench bench;
    // A plain frame is attached to the bench's UI. Its delayed show and both moves leave the left
    // anchor at 0, and Hide(1) drops the target alpha to 0 at once.
    Nx::UIFrame plain;
    plain.SetRoot(bench.ui.get());
    plain.DelayShow(1, 1);
    plain.MoveTo(5, 5, 0, true);
    plain.Move(5, 5, 0, true);
    plain.Hide(1);
    EXPECT_FLOAT_EQ(0.0f, plain.mRegion.mAlpha) << "a plain frame hides at once";
    EXPECT_FLOAT_EQ(0.0f, plain.mRegion.mLeft.mAbsolute);
}
} // namespace
