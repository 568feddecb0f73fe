// Particle emitters through a test subclass and a hand-driven clock: spawning
// and ageing per frame, the backlog, stopping and restarting with child
// emitters and a sound, killed particles, flipped texture coordinates, the
// properties, the pool cap and the exact draw calls.
#include "testkit/engine/RecordingFakes.h"
#include "testkit/engine/GraphicsFakes.h"

#include "audio/NxISound.h"
#include "basic/NxBounds.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "core/NxCore.h"
#include "platform/Clock.h"
#include "scene/NxEmitter.h"
#include "scene/NxScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
using Nx::Emitter;
using Nx::Vector2f;
using Nx::Vector3f;
using NxTest::CallLog;

// Particle n starts at (n, 0, 0) with radius 1 and param n; particles whose
// param is in kill die in their next UpdateParticle.
class TestEmitter : public Emitter
{
public:
    // Each entry is the lifetime a new particle was handed, so a value below the full lifetime
    // shows that it was spawned already aged.
    std::vector<uint32_t> spawned; // mRemaining at each InitParticle
    // Holds particle params, not slot indices; since param n is particle n, this picks particles
    // by spawn order.
    std::set<uint32_t> kill;
    uint32_t uUpdates = 0;
    CallLog* pLog = nullptr;

    void InitParticle(Particle* p) override
    {
        // Recorded before anything is set, so it shows what the emitter filled in before calling
        // InitParticle.
        spawned.push_back(p->mRemaining);
        p->mPos = Vector3f(float(m_uNext), 0, 0);
        p->mRadius = 1;
        p->mColor = Nx::Color4ub(10, 20, 30, 255);
        // The post-increment gives particle n both x = n and param n, which the kill set and the
        // bounds checks rely on.
        p->mParam = m_uNext++;
    }
    void UpdateParticle(Particle* p) override
    {
        ++uUpdates;
        if (kill.count(p->mParam))
            p->mRemaining = 0;
    }
    void SetRenderStates(Nx::IGraphics* pGraphics) override
    {
        if (pLog)
            pLog->Add("SetRenderStates");
        // Logged after SetRenderStates, so the draw test can see the call order of the override
        // and the graphics object.
        pGraphics->SetBlending(2);
    }

private:
    uint32_t m_uNext = 0;
};

// Sound instance that only logs Play, Stop, SetVolume and DestroySelf with their arguments; every
// other member is a no-op or a fixed value.
class SoundLog : public Nx::ISoundInstance
{
public:
    explicit SoundLog(CallLog* pLog) : m_pLog(pLog) {}
    Nx::ISound* GetSound() const override { return nullptr; }
    bool Is3D() const override { return false; }
    bool IsPlaying() const override { return false; }
    bool IsPaused() const override { return false; }
    void Update(uint32_t) override {}
    void DestroySelf() override
    {
        m_pLog->Add("sound.DestroySelf");
        // The instance frees itself, which is what SetSound(nullptr) is checked to trigger.
        delete this;
    }
    void Play() override { m_pLog->Add("sound.Play"); }
    void Pause(float) override {}
    void Stop(float f) override { m_pLog->Add("sound.Stop(" + NxTest::Fmt(f) + ")"); }
    void SetPosition(const Vector3f&) override {}
    void SetVolume(float f, float g) override
    {
        m_pLog->Add("sound.SetVolume(" + NxTest::Fmt(f) + "," + NxTest::Fmt(g) + ")");
    }
    void SetRepeat(bool) override {}
    void SetRange(const Vector2f&) override {}
    void SetEffect() override {}
    float GetVolume() const override { return 1; }
    bool GetRepeat() const override { return false; }
    const Vector3f& GetPosition() const override { return m_position; }
    uint32_t GetLayer() const override { return 1; }
    const Vector2f& GetRange() const override { return m_range; }
    bool GetEffect() const override { return false; }

private:
    CallLog* m_pLog;
    Vector3f m_position;
    Vector2f m_range;
};

// A 64 x 32 texture named "spark".
class Spark : public NxTest::FakeTexture
{
public:
    Spark() : FakeTexture(7), m_sName("spark") {}
    const Nx::String& GetName() const override { return m_sName; }
    // The 64 x 32 size gives the aspect of 2 that widens the quads in the draw test.
    Nx::Vector2i GetSize() const override { return Nx::Vector2i(64, 32); }

private:
    Nx::String m_sName;
};

// The fake graphics with the draw calls logged and the spark texture by name.
class DrawGraphics : public NxTest::DrawLogGraphics
{
public:
    explicit DrawGraphics(CallLog* pLog) : DrawLogGraphics(pLog) {}
    Nx::ITexture* GetTexture(const Nx::String& sName, bool) override
    {
        // Only "spark" resolves, so reading the Texture property with any other name finds
        // nothing.
        return sName == "spark" ? &m_spark : nullptr;
    }
    void SetVertexStream(uint32_t uAttribute, Nx::IVBO*, const void* p, uint32_t uType, uint32_t uSize,
                         uint32_t uStride) override
    {
        // Logs whether a data pointer was passed, not the pointer, so the expected call list stays
        // the same on every run.
        m_pLog->Add("SetVertexStream(" + std::to_string(uAttribute) + "," + (p ? "data" : "null") + "," +
                    std::to_string(uType) + "," + std::to_string(uSize) + "," + std::to_string(uStride) +
                    ")");
    }
    Spark m_spark;
};

class EmitterTest : public testing::Test
{
protected:
    // Members start in declaration order: m_source installs the manual clock before the
    // constructor body resets it, and m_log exists before m_graphics is handed its address.
    EmitterTest() : m_source(m_clock), m_graphics(&m_log), m_core(nullptr, &m_graphics, nullptr, nullptr)
    {
        // Resetting and then reading the clock makes the first Frame's step the whole elapsed time
        // the emitter sees.
        Nx::ResetClock();
        Nx::UpdateClock();
        m_emitter.SetCore(&m_core);
        m_emitter.SetName("fx");
    }
    void Frame(uint32_t uMs)
    {
        // Milliseconds become nanoseconds for the manual clock; the emitter reads the step from
        // the global clock after UpdateClock, not from an argument.
        m_clock.AdvanceNanoseconds(int64_t(uMs) * 1000000);
        Nx::UpdateClock();
        m_emitter.Update();
    }
    std::vector<uint32_t> Remaining()
    {
        std::vector<uint32_t> v;
        // Walks every slot up to GetParticleCount, dead ones included, so a killed middle particle
        // shows up as 0.
        for (uint32_t i = 0; i < m_emitter.GetParticleCount(); ++i)
            v.push_back(m_emitter.GetParticle(i).mRemaining);
        return v;
    }
    bool Cull()
    {
        Nx::Frustum all;
        Vector3f camera(0, 0, 30), direction(0, 0, -1);
        // A default frustum, with the camera at z 30 looking down -z; a seen emitter adds its
        // renderables to m_queue.
        Nx::CullContext context{&all, &camera, &direction, &m_queue, &m_lights};
        return m_emitter.Cull(&context, true, true);
    }
    // Draws with the emitter's own technique, the pass it picked during Cull.
    uint32_t Draw() { return m_emitter.Render(&m_graphics, m_emitter.GetTechnique(), false); }
    bool Read(const char* pcKey, const std::function<void(Nx::TreeValue&)>& set)
    {
        Nx::TreeNode node;
        // The key becomes the node's name and the callback fills its value, so a test sets both
        // the property and its type in one call.
        node.Name() = pcKey;
        set(node.Value());
        return m_emitter.ReadProperty(&node);
    }

    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source;
    CallLog m_log;
    DrawGraphics m_graphics;
    Nx::Core m_core;
    TestEmitter m_emitter;
    Nx::Array<Nx::Object::Renderable> m_queue;
    Nx::Array<Nx::ILight::Entry> m_lights;
};

TEST_F(EmitterTest, DefaultsSpawnOnePerFrameForNineFramesThenReportIdle)
{
    uint32_t uIdle = 0;
    // A local struct whose member function is bound into the delegate; each idle report bumps the
    // counter through its pointer.
    struct Counter
    {
        uint32_t* p;
        void Tell(Emitter*) { ++*p; }
    } counter{&uIdle};
    m_emitter.SetActionDelegate(Emitter::ActionDelegate(&counter, &Counter::Tell));
    // Both flip flags are on in a fresh emitter.
    EXPECT_TRUE(m_emitter.HasFlag(Emitter::FLAG_FLIP_U | Emitter::FLAG_FLIP_V));
    m_emitter.SetActive(1000);
    for (uint32_t uFrame = 1; uFrame <= 9; ++uFrame)
    {
        // With the default 100 ms interval, each 100 ms frame spawns exactly one particle.
        Frame(100);
        EXPECT_EQ(uFrame, m_emitter.spawned.size()) << "frame " << uFrame;
        EXPECT_EQ(uFrame, m_emitter.GetLiveCount());
    }
    // After ten frames the active time is 1000 - 10 x 100 = 0, so this frame spawns nothing.
    Frame(100); // the active time reached 0 before spawning
    EXPECT_EQ(9u, m_emitter.spawned.size());
    EXPECT_EQ(0u, m_emitter.GetActiveTime());
    EXPECT_EQ(9u, m_emitter.GetLiveCount()); // particle 0 has 100 ms left
    Frame(100);
    // Particle 0 spawned in frame 1 with 1000 ms and dies in frame 11, after ten frames of ageing.
    EXPECT_EQ(8u, m_emitter.GetLiveCount()); // it lived ten frames
    // Each frame was exactly one interval, so every particle got the full 1000 ms.
    for (uint32_t u : m_emitter.spawned)
        EXPECT_EQ(1000u, u);
    for (int i = 0; i < 8; ++i)
        Frame(100);
    EXPECT_EQ(0u, m_emitter.GetLiveCount());
    EXPECT_EQ(0u, m_emitter.GetParticleCount());
    EXPECT_EQ(0u, uIdle);

    // Never seen: idle goes inactive at once, and tells on every update it gets.
    Frame(100);
    EXPECT_EQ(1u, uIdle);
    EXPECT_FALSE(m_emitter.HasFlag(Nx::Object::FLAG_ACTIVE));
    // The flag is set again by hand, and the next idle update reports again.
    m_emitter.SetFlag(Nx::Object::FLAG_ACTIVE, true);
    Frame(100);
    EXPECT_EQ(2u, uIdle);
}

TEST_F(EmitterTest, SeenIdleEmitterStaysActiveForOneLifetime)
{
    uint32_t uIdle = 0;
    struct Counter
    {
        uint32_t* p;
        void Tell(Emitter*) { ++*p; }
    } counter{&uIdle};
    m_emitter.SetTexture(&m_graphics.m_spark);
    m_emitter.SetActive(150);
    // Active time 150 with a 100 ms frame spawns a single particle.
    Frame(100);
    ASSERT_EQ(1u, m_emitter.GetParticleCount());
    ASSERT_TRUE(Cull()); // seen now
    m_emitter.SetActionDelegate(Emitter::ActionDelegate(&counter, &Counter::Tell));
    m_emitter.kill.insert(0);
    // The frame the particle dies in does not report idle; each of the nine frames after it does,
    // while the emitter stays active.
    Frame(100); // dies
    for (int i = 0; i < 9; ++i)
    {
        Frame(100);
        EXPECT_TRUE(m_emitter.HasFlag(Nx::Object::FLAG_ACTIVE)) << i;
    }
    EXPECT_EQ(9u, uIdle);
    Frame(100); // 1100 ms unseen
    EXPECT_EQ(10u, uIdle);
    EXPECT_FALSE(m_emitter.HasFlag(Nx::Object::FLAG_ACTIVE));
}

TEST_F(EmitterTest, LongFrameSpawnsAgedParticlesAndCarriesTheBacklog)
{
    m_emitter.SetActive(5000);
    // 350 ms owes three spawns, at 100, 200 and 300 ms into the frame, aged 250, 150 and 50 ms:
    // 1000 minus those gives 750, 850 and 950, with 350 - 300 = 50 ms carried over.
    Frame(350);
    EXPECT_EQ((std::vector<uint32_t>{750, 850, 950}), m_emitter.spawned);
    EXPECT_EQ((std::vector<uint32_t>{750, 850, 950}), Remaining());
    EXPECT_EQ(50u, m_emitter.GetSpawnTime());

    // A full pool leaves the backlog, cut to one interval.
    TestEmitter full;
    full.SetMaxParticles(1);
    full.SetActive(5000);
    m_emitter.SetActive(0);
    m_clock.AdvanceNanoseconds(350 * 1000000);
    Nx::UpdateClock();
    // The full emitter owed three spawns but has one slot, so only one particle exists and the
    // carried time is cut from 250 to one interval of 100.
    full.Update();
    EXPECT_EQ(1u, full.GetParticleCount());
    EXPECT_EQ(100u, full.GetSpawnTime());
}

TEST_F(EmitterTest, StoppingEmptiesThePoolTellsOnceStopsSoundAndChildren)
{
    uint32_t uIdle = 0;
    struct Counter
    {
        uint32_t* p;
        void Tell(Emitter*) { ++*p; }
    } counter{&uIdle};
    TestEmitter* pChild = new TestEmitter;
    Nx::Object* pPlain = new Nx::Object;
    m_emitter.AddChild(pChild);
    m_emitter.AddChild(pPlain);
    m_emitter.SetSound(new SoundLog(&m_log));
    m_emitter.SetActionDelegate(Emitter::ActionDelegate(&counter, &Counter::Tell));

    m_log.Clear();
    m_emitter.SetActive(700);
    // Starting the emitter sets the sound's volume and plays it, and the child emitter is
    // restarted with the same 700 ms.
    EXPECT_EQ((std::vector<std::string>{"sound.SetVolume(1,0.25)", "sound.Play"}), m_log.Calls());
    EXPECT_EQ(700u, pChild->GetActiveTime()); // restarted with the same time
    EXPECT_TRUE(pChild->HasFlag(Nx::Object::FLAG_ACTIVE));
    Frame(300);
    ASSERT_EQ(3u, m_emitter.GetParticleCount());

    m_log.Clear();
    // Stopping clears the pool at once and reports idle once; it stops the sound, clears the
    // emitter child's active flag and leaves the plain Object's flag set.
    m_emitter.SetActive(0);
    EXPECT_EQ(0u, m_emitter.GetParticleCount());
    EXPECT_EQ(0u, m_emitter.GetLiveCount());
    EXPECT_EQ(1u, uIdle);
    EXPECT_EQ((std::vector<std::string>{"sound.Stop(0.25)"}), m_log.Calls());
    EXPECT_FALSE(m_emitter.HasFlag(Nx::Object::FLAG_ACTIVE));
    EXPECT_FALSE(pChild->HasFlag(Nx::Object::FLAG_ACTIVE));
    EXPECT_TRUE(pPlain->HasFlag(Nx::Object::FLAG_ACTIVE)); // not an emitter

    m_log.Clear();
    m_emitter.SetSound(nullptr);
    EXPECT_EQ((std::vector<std::string>{"sound.DestroySelf"}), m_log.Calls());
}

TEST_F(EmitterTest, KilledParticlesAreNeitherCountedNorDrawn)
{
    m_emitter.SetTexture(&m_graphics.m_spark);
    m_emitter.SetActive(5000);
    // Spawned at ages 300, 200, 100 and 0, the particles hold 700, 800, 900 and 1000 ms.
    Frame(400); // particles 0 to 3 at x = 0 to 3
    ASSERT_EQ(4u, m_emitter.GetParticleCount());
    m_emitter.kill = {1, 3};        // a middle slot and the last
    // The huge frequency keeps the next 100 ms from spawning into the freed slots.
    m_emitter.SetFrequency(100000); // no respawn into the freed slots
    Frame(100);
    EXPECT_EQ(2u, m_emitter.GetLiveCount());
    // After another 100 ms: 600, 0 (particle 1, killed, kept in its slot) and 800; killed particle
    // 3 was the last slot and is dropped.
    EXPECT_EQ((std::vector<uint32_t>{600, 0, 800}), Remaining()); // last dropped, middle kept
    ASSERT_TRUE(Cull());
    Draw();
    // Two live particles at four vertices each.
    EXPECT_EQ(8u, m_emitter.GetQuadVertices().Count());
    // The box holds particles 0 and 2 only, radius 1.
    EXPECT_NEAR(-0.57735026f, m_emitter.GetBounds().GetMin().x, 1e-6f);
    EXPECT_NEAR(2.57735026f, m_emitter.GetBounds().GetMax().x, 1e-6f);
}

TEST_F(EmitterTest, FlipFlagsAlternateTheTextureCoordinates)
{
    struct Case
    {
        const char* pcWhat;
        bool bReadFlip;
        Nx::Vector2i flip;
        // (u of the first corner, v of the first corner) for particles 0 to 3.
        std::vector<Vector2f> expected;
    } aCases[] = {
        {"both flags", false, {}, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}},
        {"Flip (0, 0)", true, {0, 0}, {{0, 1}, {0, 1}, {0, 1}, {0, 1}}},
        {"Flip (1, 0)", true, {1, 0}, {{0, 1}, {1, 1}, {0, 1}, {1, 1}}},
    };
    for (const Case& c : aCases)
    {
        // A fresh emitter per case, so each one starts with particle 0 and its own flags.
        TestEmitter e;
        e.SetCore(&m_core);
        if (c.bReadFlip)
        {
            Nx::TreeNode node;
            node.Name() = "flip";
            node.Value().SetShort2(c.flip);
            // A read Flip sets the two flags from x and y; (1, 0) keeps the u alternation only.
            EXPECT_TRUE(e.ReadProperty(&node));
        }
        e.SetTexture(&m_graphics.m_spark);
        e.SetActive(5000);
        // 400 ms at the default interval spawns the four particles each case needs.
        m_clock.AdvanceNanoseconds(400 * 1000000);
        Nx::UpdateClock();
        e.Update();
        ASSERT_EQ(4u, e.GetParticleCount());
        e.Render(&m_graphics, nullptr, false);
        const Nx::Array<Vector2f>& uv = e.GetQuadTexCoords();
        ASSERT_EQ(16u, uv.Count()) << c.pcWhat;
        // The quads are built from the last slot to the first.
        for (uint32_t i = 0; i < 4; ++i)
        {
            // Slot 3 - i holds particle i, since the quads are built from the last slot to the
            // first; the third corner is the opposite one, 1 - u and 1 - v.
            const Vector2f& first = uv[(3 - i) * 4];
            const Vector2f& third = uv[(3 - i) * 4 + 2];
            EXPECT_EQ(c.expected[i].x, first.x) << c.pcWhat << " particle " << i;
            EXPECT_EQ(c.expected[i].y, first.y) << c.pcWhat << " particle " << i;
            EXPECT_EQ(1 - c.expected[i].x, third.x) << c.pcWhat << " particle " << i;
            EXPECT_EQ(1 - c.expected[i].y, third.y) << c.pcWhat << " particle " << i;
        }
    }
}

TEST_F(EmitterTest, DrawsFacingQuadsWithTheExactCalls)
{
    // The texture is looked up by name through DrawGraphics, so only "spark" succeeds.
    ASSERT_TRUE(Read("Texture", [](Nx::TreeValue& v) { v.SetString(Nx::String("spark")); }));
    m_emitter.SetActive(5000);
    Frame(100);
    m_emitter.GetParticle(0).mRadius = 2;
    ASSERT_TRUE(Cull());
    ASSERT_EQ(1u, m_queue.Count());
    // Cull picked the "Particle" technique and queued exactly one renderable.
    EXPECT_EQ(m_graphics.Technique("Particle"), m_emitter.GetTechnique());
    Frame(10); // moves nothing, but rebuilds
    m_emitter.GetParticle(0).mRadius = 2;
    m_emitter.pLog = &m_log;
    m_log.Clear();
    EXPECT_EQ(1u, Draw());
    // Three attributes are cleared with null, then texture coordinates (2 floats, stride 8),
    // colours (4 bytes, stride 4) and positions (3 floats, stride 12) are bound before the draw of
    // 4 vertices.
    EXPECT_EQ((std::vector<std::string>{
                  "ResetWorldMatrix",
                  "SetShader(null,0)",
                  "SetADT(0.00392157)",
                  "SetTexture(spark)",
                  "SetRenderStates",
                  "SetBlending(2)",
                  "SetVertexStream(2,null,0,0,0)",
                  "SetVertexStream(1,null,0,0,0)",
                  "SetVertexStream(9,null,0,0,0)",
                  "SetVertexStream(8,data,5126,2,8)",
                  "SetVertexStream(3,data,5121,4,4)",
                  "SetVertexStream(0,data,5126,3,12)",
                  "DrawArrays(5,4)",
              }),
              m_log.Calls());
    // Aspect 2 from the 64 x 32 texture; an identity view faces +z.
    const Nx::Array<Vector3f>& v = m_emitter.GetQuadVertices();
    // Radius 2 times aspect 2 gives a half-width of 4; the half-height is the radius, 2.
    EXPECT_EQ(Vector3f(-4, 2, 1), v[0]);
    EXPECT_EQ(Vector3f(-4, -2, 1), v[1]);
    EXPECT_EQ(Vector3f(4, -2, 1), v[2]);
    EXPECT_EQ(Vector3f(4, 2, 1), v[3]);
    EXPECT_EQ(Nx::Color4ub(10, 20, 30, 255), m_emitter.GetQuadColors()[0]);

    // A quarter turn about the view axis.
    m_emitter.GetParticle(0).mRotation = 1.5707964f;
    Frame(10);
    Draw();
    EXPECT_NEAR(-2, v[0].x, 1e-5f);
    EXPECT_NEAR(-4, v[0].y, 1e-5f);
    EXPECT_NEAR(1, v[0].z, 1e-5f);

    // Other passes, an inactive emitter and function 0 draw nothing.
    EXPECT_EQ(0u, m_emitter.Render(&m_graphics, m_graphics.Technique("Opaque"), false));
    m_emitter.SetFuncId(0);
    EXPECT_EQ(0u, Draw());
}

TEST_F(EmitterTest, PropertiesAndThePoolCap)
{
    struct Case
    {
        const char* pcKey;
        uint32_t uValue;
        uint32_t (Emitter::*pGet)() const;
    } aCases[] = {
        {"lifetime", 400, &Emitter::GetLifetime}, {"MaxParticles", 20, &Emitter::GetMaxParticles},
        {"Frequency", 0, &Emitter::GetFrequency}, {"ActiveTime", 2000, &Emitter::GetActiveTime},
        {"Func", 3, &Emitter::GetFuncId},         {"MaxParticles", 50000, &Emitter::GetMaxParticles}};
    for (const Case& c : aCases)
    {
        // Keys are matched whatever their letter case, since both "lifetime" and "Lifetime" are
        // read.
        ASSERT_TRUE(Read(c.pcKey, [&](Nx::TreeValue& v) { v.SetUInt(c.uValue); })) << c.pcKey;
        // 50000 exceeds MAX_POOL, so the read value is capped; the other values are below the cap
        // and kept as given.
        EXPECT_EQ(std::min<uint32_t>(c.uValue, Emitter::MAX_POOL), (m_emitter.*c.pGet)()) << c.pcKey;
    }
    // An unknown key is refused.
    EXPECT_FALSE(Read("Colour", [](Nx::TreeValue& v) { v.SetUInt(1); }));
    // A text that is no number leaves the field.
    ASSERT_TRUE(Read("Lifetime", [](Nx::TreeValue& v) { v.SetString(Nx::String("long")); }));
    EXPECT_EQ(400u, m_emitter.GetLifetime());

    // Frequency 0: the whole (capped) pool fills in one update.
    m_emitter.SetActive(2000);
    // Frequency 0 has no interval, so the first update fills the capped pool, and every particle
    // in it is live.
    Frame(10);
    EXPECT_EQ(uint32_t(Emitter::MAX_POOL), m_emitter.GetParticleCount());
    EXPECT_EQ(uint32_t(Emitter::MAX_POOL), m_emitter.GetLiveCount());

    Nx::TreeNode entry;
    ASSERT_TRUE(Read("Texture", [](Nx::TreeValue& v) { v.SetString(Nx::String("spark")); }));
    // Although several properties were read above, only the texture is written, as a single entry
    // named "Texture".
    m_emitter.WriteProperties(&entry);
    ASSERT_EQ(1u, entry.Count());
    EXPECT_STREQ("Texture", entry.ElementAt(0)->Name().c_str());
}
} // namespace
