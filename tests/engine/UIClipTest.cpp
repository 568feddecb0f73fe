// Skins' textures and sounds, movie clips and shaded areas on the UI bench.
#include "UITestBench.h"
#include "TestSupport.h"

#include "ui/NxUIMovieClip.h"
#include "ui/NxUIPicture.h"

#include <gtest/gtest.h>

using namespace NxTest;
using Nx::Vector2i;

namespace
{
// A bench with an 800 x 600 frame, a 256 x 256 texture named "sheet" and a 64 x 64 movie clip at
// (10, 10) inside the frame; each case builds a new one, so no clip state carries over.
struct ClipBench : UIBench
{
    ClipBench()
    {
        frame = Make<Nx::UIAnimatedFrame>("frame", 0, 0, 800, 600);
        sheet = graphics.Texture("sheet");
        // The clip cuts its grid from this size; tests set it to 0 x 0 when the clip must find no
        // usable texture.
        sheet->m_size = Vector2i(256, 256);
        clip = Make<Nx::UIMovieClip>("clip", 10, 10, 64, 64, frame);
    }
    // The clip's frame from its texture rectangle, or -1.
    int Shown() const { return clip->mHasFrameRect ? int(clip->mShownFrame) : -1; }
    // Plays passes until the clip stops or n frames were seen.
    std::vector<int> Play(int n)
    {
        std::vector<int> seen;
        // Each entry is taken before the 0.01 s step and the pass, so the first is what Start
        // left; a clip that stops ends the loop early, giving fewer than n entries.
        for (int i = 0; i < n && clip->GetState() == Nx::UIMovieClip::PLAYING; ++i)
        {
            seen.push_back(Shown());
            Advance(0.01);
            Frame();
        }
        return seen;
    }
    Nx::UIFrame* frame;
    UITexture* sheet;
    Nx::UIMovieClip* clip;
};

// A delegate target that counts how often the clip's value-change event fires.
struct Counter
{
    int n = 0;
    bool Count(Nx::UIArea*)
    {
        ++n;
        return true;
    }
};

TEST(UISound, SourcesMakeUnstartedInstancesAndPlayByName)
{
    UIBench bench;
    bench.audio.AddSound("click");
    // Event "in" names the sound the audio knows and "out" names one it never got, so the one
    // instance logged is for "click".
    ASSERT_TRUE(bench.LoadText("Root\n{\nSound = \"button\"\n{\nSource = \"button\"\n{\nin = \"click\"\n"
                               "out = \"missing\"\n}\n}\n}\n"));
    EXPECT_EQ(std::vector<std::string>{"sound.Instance(click,0,0,0,0)"}, bench.log.Only({"sound."}));
    // Asked for as "BUTTON" though declared "button", and played below with "IN", so the table and
    // the event are both found without regard to case.
    Nx::UISound* pTable = bench.ui->GetSoundTable("BUTTON");
    bench.log.Clear();
    // Only the first of these three plays reaches the audio: "out" has no instance and "nothing"
    // is no source.
    pTable->Play("button", "IN");
    pTable->Play("button", "out");
    pTable->Play("nothing", "in");
    EXPECT_EQ(std::vector<std::string>{"sound.Play(click)"}, bench.log.Only({"sound."}));
    Nx::TreeNode saved;
    saved.Name() = "Root";
    bench.ui->Save(saved);
    Nx::String text;
    saved.WriteText(text, 0);
    EXPECT_EQ(nullptr, std::strstr(text.c_str(), "Sound")) << "sound tables are not written";
}

TEST(UISkin, NewTextureRefreshesTheOldTexturesWidgetsThenTheNewOnes)
{
    ClipBench t;
    ASSERT_TRUE(t.LoadText("Root\n{\nSkin = \"s\"\n{\nTexture = \"old\"\nFace = \"f\"\n{\nPosition = 0 0\n"
                           "Size = 16 16\n}\n}\n}\n"));
    // The sub-picture draws face "f" of skin "s", so its quads go to the frame's queue for the
    // skin's texture.
    auto* sp = t.Make<Nx::UISubPicture>("sp", 100, 100, 50, 50, t.frame);
    sp->Set(t.ui->GetSkin("s"), "f", true);
    t.Frame();
    Nx::ITexture* pOld = t.graphics.Texture("old");
    Nx::ITexture* pNew = t.graphics.Texture("new");
    // Finds the frame's queue whose texture is p, or null.
    auto queueOf = [&](Nx::ITexture* p) -> Nx::UIQueue*
    {
        for (uint32_t i = 0; i < t.frame->GetQueueCount(); ++i)
            if (t.frame->GetQueueAt(i)->mTexture == p)
                return t.frame->GetQueueAt(i);
        return nullptr;
    };
    ASSERT_NE(nullptr, queueOf(pOld));
    EXPECT_TRUE(queueOf(pOld)->HasContent());
    // Reloading the skin with only a new texture: the old queue is marked dirty and the new one
    // already exists before any pass draws.
    ASSERT_TRUE(t.LoadText("Root\n{\nSkin = \"s\"\n{\nTexture = \"new\"\n}\n}\n"));
    ASSERT_NE(nullptr, queueOf(pOld));
    EXPECT_TRUE(queueOf(pOld)->mDirty) << "the old texture's widgets were refreshed";
    ASSERT_NE(nullptr, queueOf(pNew)) << "and then the new one's";
    t.Frame();
    // After one pass the quads have moved: the old queue is gone or empty, and the new one holds
    // them.
    EXPECT_TRUE(queueOf(pOld) == nullptr || !queueOf(pOld)->HasContent());
    EXPECT_TRUE(queueOf(pNew)->HasContent());
}

TEST(UIMovieClip, FrameRectangleOnTheGrid)
{
    ClipBench t;
    t.clip->Set("sheet", Vector2i(4, 4), 16, 0, false, false);
    // Frame 5 of a 16-frame 4 x 4 grid on the 256 x 256 sheet; the expected rectangle values are
    // fractions of the texture's side.
    ASSERT_TRUE(t.clip->ComputeFrame(5));
    EXPECT_FLOAT_EQ(65.0f / 256, t.clip->mFrameRect[0]);
    EXPECT_FLOAT_EQ(127.0f / 256, t.clip->mFrameRect[1]);
    EXPECT_FLOAT_EQ(191.0f / 256, t.clip->mFrameRect[2]);
    EXPECT_FLOAT_EQ(129.0f / 256, t.clip->mFrameRect[3]);
}

TEST(UIMovieClip, PlayOrders)
{
    // Eight frames on a 4 x 4 grid, one 0.01 s pass a frame. The first frame is counted from 1, so
    // 3 shows index 2, and 0 or 9 act as 1; in reverse, 1 starts at the last index, 7. Non-looping
    // runs stop after their last index, giving fewer than ten entries. An interval of 0.0295 s
    // holds each frame for three passes, since two passes make 0.02 and three make 0.03.
    struct Case
    {
        const char* pcWhat;
        bool bLoop, bReverse;
        uint32_t uFirst;
        float fInterval;
        std::vector<int> seen;
    } aCases[] = {
        {"looping in reverse", true, true, 1, 0, {7, 6, 5, 4, 3, 2, 1, 0, 7, 6}},
        {"forward from the third", false, false, 3, 0, {2, 3, 4, 5, 6, 7}},
        {"a first of 0 counts as 1", false, false, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"a first past the frames counts as 1", false, true, 9, 0, {7, 6, 5, 4, 3, 2, 1, 0}},
        {"an interval of three passes", true, false, 1, 0.0295f, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3}},
    };
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        ClipBench t;
        t.clip->Set("sheet", Vector2i(4, 4), 8, k.fInterval, k.bLoop, k.bReverse);
        t.Frame();
        t.clip->Start(k.uFirst);
        EXPECT_EQ(k.seen, t.Play(10));
    }
}

TEST(UIMovieClip, NonLoopingClipStopsFiresAndHides)
{
    ClipBench t;
    Counter changes;
    t.clip->mOnValueChange.bind(&changes, &Counter::Count);
    t.clip->Set("sheet", Vector2i(2, 2), 4, 0, false, false);
    t.clip->Pause();
    EXPECT_EQ(0, changes.n) << "pausing a stopped clip fires nothing";
    t.clip->Start(1);
    EXPECT_EQ(1, changes.n);
    // Four frames from the first: the run stops after them, which fires the event a second time.
    t.Play(10);
    EXPECT_EQ(Nx::UIMovieClip::STOPPED, t.clip->GetState());
    EXPECT_EQ(2, changes.n);
    // After a pass the stopped clip is hidden.
    t.Frame();
    EXPECT_FALSE(t.clip->mRegion.IsVisible());
    // Start, Pause and Restart each fire once more: 2 + 3 = 5.
    t.clip->Start(1);
    t.clip->Pause();
    t.clip->Restart();
    EXPECT_EQ(5, changes.n);
}

TEST(UIMovieClip, ARunKeepsItsTimeWithoutATextureAndDrawsOnceItLoads)
{
    ClipBench t;
    // A 0 x 0 texture gives no frame rectangle, so Shown() reports -1, yet the run still counts
    // its frames.
    t.sheet->m_size = Vector2i(0, 0);
    t.clip->Set("sheet", Vector2i(4, 4), 4, 0, false, false);
    t.Frame();
    t.clip->Start(1);
    EXPECT_EQ((std::vector<int>{-1, -1, -1, -1}), t.Play(10)) << "four frames, none drawn";
    EXPECT_EQ(Nx::UIMovieClip::STOPPED, t.clip->GetState()) << "the run ends without a texture too";

    t.clip->Set("sheet", Vector2i(4, 4), 8, 0, false, false);
    t.clip->Start(1);
    // Two passes without a texture move the run from index 0 to 2; once the size is set, the first
    // entry is still -1 because no pass has drawn since, and the next passes show 3 to 7.
    t.Play(2);
    t.sheet->m_size = Vector2i(256, 256);
    EXPECT_EQ((std::vector<int>{-1, 3, 4, 5, 6, 7}), t.Play(10)) << "the run goes on where it was";
}

TEST(UIMovieClip, ImpossibleGridsDrawNothing)
{
    // Only the first case draws: zero or negative grid sides and a 0 x 0 texture leave the clip
    // playing with no rectangle, and zero frames keep Start from playing at all.
    struct Case
    {
        const char* pcWhat;
        Vector2i dimension;
        uint32_t uFrames;
        Vector2i textureSize;
        bool bStarts, bDraws;
    } aCases[] = {
        {"a sound grid", Vector2i(4, 4), 8, Vector2i(256, 256), true, true},
        {"no rows", Vector2i(0, 4), 8, Vector2i(256, 256), true, false},
        {"negative columns", Vector2i(4, -4), 8, Vector2i(256, 256), true, false},
        {"a texture not loaded", Vector2i(4, 4), 8, Vector2i(0, 0), true, false},
        {"no frames", Vector2i(4, 4), 0, Vector2i(256, 256), false, false},
    };
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        ClipBench t;
        t.sheet->m_size = k.textureSize;
        t.clip->Set("sheet", k.dimension, k.uFrames, 0, true, false);
        t.clip->Start(1);
        EXPECT_EQ(k.bStarts, t.clip->GetState() == Nx::UIMovieClip::PLAYING);
        t.Frame();
        t.Frame();
        EXPECT_EQ(k.bDraws, t.clip->mHasFrameRect);
        // Even with no rectangle, each value must stay finite.
        for (float f : t.clip->mFrameRect)
            EXPECT_TRUE(std::isfinite(f));
        bool bQuads = false;
        // Any queue with quads counts as drawn.
        for (uint32_t i = 0; i < t.frame->GetQueueCount(); ++i)
            bQuads |= t.frame->GetQueueAt(i)->HasContent();
        EXPECT_EQ(k.bDraws, bQuads);
    }
}

TEST(UIShadedArea, OwnQueueUnitsAndBadUnits)
{
    UIBench bench;
    auto* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 800, 600);
    LogCapture capture;
    ASSERT_TRUE(
        bench.LoadText("Root\n{\nLayout\n{\nFrame = \"frame\"\n{\nShaded Area = \"s\"\n{\n"
                       "Texture 0 = \"t0\"\nTexture 2 = \"t2\"\nTexture 9 = \"t9\"\nTexture x = \"tx\"\n"
                       "}\n}\n}\n}\n"));
    auto* s = frame->GetTypedChild<Nx::UIShadedArea>("s");
    ASSERT_NE(nullptr, s);
    // Units 0 and 2 give three slots with slot 1 empty; unit 9 is refused with a logged message
    // naming the area, and neither it nor "x" adds a slot.
    EXPECT_EQ(3u, s->mTextures.Count());
    EXPECT_EQ(nullptr, s->mTextures[1]);
    EXPECT_NE(std::string::npos, capture.Text().find("texture unit 9 of \"s\""));
    bench.log.Clear();
    bench.Frame();
    ASSERT_EQ(1u, frame->GetQueueCount());
    // The area gets a queue of its own, which names it as its shader owner.
    EXPECT_EQ(s, frame->GetQueueAt(0)->mShaderOwner);
    // The UI binds the queue's (absent) texture, the area its units and its
    // shader (none here) around the draw, and unbinds every unit it covers.
    std::vector<std::string> calls = bench.log.Only({"SetTexture(", "SetShader", "DrawArrays"});
    // Only the first nine calls, one draw's binding and unbinding, are compared.
    ASSERT_GE(calls.size(), 9u);
    calls.resize(9);
    EXPECT_EQ((std::vector<std::string>{"SetTexture(0,null)", "SetTexture(0,t0)", "SetTexture(2,t2)",
                                        "SetShader(null,0)", "DrawArrays(5,4)", "SetShader(null,0)",
                                        "SetTexture(0,null)", "SetTexture(1,null)", "SetTexture(2,null)"}),
              calls);
}
} // namespace
