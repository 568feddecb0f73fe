/*
 * Runs a particle emitter through its life. SetActive resets the pool and starts or stops the
 * sound and the child emitters. Update ages particles by the frame's milliseconds, refills dead
 * slots and appends new ones at the spawn interval, and regrows the bounds. Cull records when
 * those bounds were last in view and queues the emitter, and Render turns the living particles
 * into camera-facing quads before drawing them. The pool, the spawn clock and the quad arrays are
 * shared by these steps, and quads are rebuilt only after an Update, so Update must run before
 * Render for the quads to follow the particles.
 */
#include "scene/NxEmitter.h"

#include "audio/NxIAudio.h"
#include "audio/NxISound.h"
#include "basic/NxLog.h"
#include "basic/NxMatrix.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "core/NxCore.h"
#include "render/NxIGraphics.h"
#include "render/NxVertexTypes.h"
#include "render/NxITechnique.h"
#include "render/NxITexture.h"

#include <cmath>

namespace Nx
{
namespace
{
// Half the diagonal of the cube inscribed in a particle's sphere, per unit radius.
constexpr float INSCRIBED_HALF = 0.57735026f;
// Sounds fade in and out over a quarter of a second.
constexpr float SOUND_FADE = 0.25f;
// Every quad sits half its radius towards the camera.
constexpr float QUAD_DEPTH = 0.5f;

// Saturating subtraction for unsigned millisecond counts: 300 minus 450 gives 0 rather than
// wrapping.
uint32_t SubtractFloor(uint32_t a, uint32_t b)
{
    return a > b ? a - b : 0;
}

// The rotation part of the matrix applied to a direction.
Vector3f RotateBy(const Matrix44& m, const Vector3f& v)
{
    // Uses only the upper 3x3 of the matrix (elements 0-2, 4-6, 8-10), so the translation is
    // ignored and only the direction turns.
    return Vector3f(m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z, m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z,
                    m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z);
}
} // namespace

Emitter::Emitter()
{
    // Both flips are on by default, so neighbouring particles show mirrored copies of the texture
    // unless a "Flip" property turns them off.
    SetFlag(FLAG_FLIP_U | FLAG_FLIP_V, true);
}

Emitter::~Emitter()
{
    // The emitter owns its sound instance and releases it through DestroySelf.
    if (mSound)
        mSound->DestroySelf();
}

void Emitter::SetMaxParticles(uint32_t u)
{
    if (u > MAX_POOL)
    {
        LogPrintf("[WARNING] Emitter \"%s\": MaxParticles %u cut to %u", m_sName.c_str(), u,
                  uint32_t(MAX_POOL));
        u = MAX_POOL;
    }
    mMaxParticles = u;
}

void Emitter::SetChildrenActive(uint32_t uTime)
{
    for (uint32_t i = 0; i < GetChildCount(); ++i)
    {
        Object* pChild = GetChild(i);
        // Only emitter children are touched; other child objects keep their state.
        if (!pChild->IsOfClass(CLASS_EMITTER))
            continue;
        // A non-zero time restarts each child emitter through SetActive, which recurses into its
        // own children; zero only clears the direct children's active flag, without stopping their
        // sounds or reaching grandchildren.
        if (uTime)
            static_cast<Emitter*>(pChild)->SetActive(uTime);
        else
            pChild->SetFlag(FLAG_ACTIVE, false);
    }
}

void Emitter::SetActive(uint32_t uTime)
{
    mActiveTime = uTime;
    // Clearing the spawn clock, the pool and the quad arrays means a restart never draws leftovers
    // from the previous run.
    mSpawnTime = mLiveCount = mLastSeen = 0;
    mGeometryDirty = false;
    mQuadVertices.Clear();
    mQuadTexCoords.Clear();
    mQuadColors.Clear();
    mParticles.Clear();
    if (uTime)
    {
        SetFlag(FLAG_ACTIVE, true);
        if (mSound)
        {
            // The volume ramps back to 1 over SOUND_FADE seconds, so a sound that was faded out is
            // heard again.
            mSound->SetVolume(1.0f, SOUND_FADE);
            mSound->Play();
        }
        SetChildrenActive(uTime);
        return;
    }
    SetFlag(FLAG_ACTIVE, false);
    // The delegate hears of the stop before the sound fades and the children are switched off.
    if (mActionDelegate)
        mActionDelegate(this);
    if (mSound)
        mSound->Stop(SOUND_FADE);
    SetChildrenActive(0);
}

void Emitter::SetSound(ISoundInstance* pSound)
{
    if (mSound)
        mSound->DestroySelf();
    mSound = pSound;
}

void Emitter::SetSound(const char* pcName, uint32_t uLayer, bool bRepeat, bool bPlay)
{
    // The held sound is released first, so a failed lookup below leaves the emitter silent rather
    // than keeping the old sound.
    SetSound(static_cast<ISoundInstance*>(nullptr));
    IAudio* pAudio = GetCore() ? GetCore()->GetAudio() : nullptr;
    ISound* pSound = pAudio ? pAudio->GetSound(String(pcName), true) : nullptr;
    // With no core, no audio or no sound of that name, no instance is created.
    if (pSound)
        mSound = pSound->Play(uLayer, 0.0f, bRepeat, bPlay);
}

void Emitter::AddToBounds(const Particle& particle)
{
    // A cube inscribed in a sphere has half-edge radius/sqrt(3); for radius 2 the box grows by
    // about 1.15 on each axis around the particle.
    const float s = particle.mRadius * INSCRIBED_HALF;
    const Vector3f extent(s, s, s);
    mBounds.AddPoint(particle.mPos - extent);
    mBounds.AddPoint(particle.mPos + extent);
}

void Emitter::Update()
{
    const uint32_t uNow = GetCurTime();
    const uint32_t uDelta = GetFrameMs();
    // Idle means nothing left to emit or show, or a pool limit of 0. The sound is told to stop and
    // the delegate is called on every such update, not once.
    if ((mActiveTime == 0 && mLiveCount == 0) || mMaxParticles == 0)
    {
        if (mSound)
            mSound->Stop(SOUND_FADE);
        // The unsigned difference stays correct across a wrap of the clock. The emitter switches
        // itself off only after going unseen for longer than one particle lifetime.
        if (uNow - mLastSeen > mLifetime)
        {
            SetFlag(FLAG_ACTIVE, false);
            SetChildrenActive(0);
        }
        if (mActionDelegate)
            mActionDelegate(this);
        return;
    }
    // An endless emitter out of view for longer than a lifetime is frozen, unless the object
    // reports itself dirty: particles neither age nor spawn until Cull sees its bounds again.
    if (mActiveTime == ENDLESS && !IsDirty() && uNow - mLastSeen > mLifetime)
        return;
    // A zero-length frame would age nothing and spawn nothing.
    if (uDelta == 0)
        return;
    // ENDLESS never counts down; any other active time runs down to 0, after which no new
    // particles spawn but living ones finish.
    if (mActiveTime != ENDLESS)
        mActiveTime = SubtractFloor(mActiveTime, uDelta);
    // With function id 0 the countdown still runs but particles stay frozen; Render draws nothing
    // then either.
    if (mFuncId == 0)
        return;

    mLiveCount = 0;
    // The quads are rebuilt by the next Render, and the bounds are regrown only from particles
    // still alive this frame.
    mGeometryDirty = true;
    mBounds.Clear();
    mSpawnTime += uDelta;
    // Walked from the last slot to the first; mLiveCount at each step counts only the slots
    // already visited above this index.
    for (uint32_t i = mParticles.Count(); i-- > 0;)
    {
        Particle& particle = mParticles[i];
        particle.mRemaining = SubtractFloor(particle.mRemaining, uDelta);
        // Dead slots are reused before the pool grows, while spawning is allowed, the live count
        // is under the limit and a full interval has built up.
        if (particle.mRemaining == 0 && mActiveTime != 0 && mLiveCount < mMaxParticles &&
            mSpawnTime >= mFrequency)
        {
            mSpawnTime -= mFrequency;
            // The new particle's life is shortened by the spawn time left over: with frequency
            // 100, lifetime 1000 and 130 ms accumulated, 30 remain after the subtraction and the
            // particle gets 970 ms.
            particle.mRemaining = SubtractFloor(mLifetime, mSpawnTime);
            InitParticle(&particle);
        }
        if (particle.mRemaining != 0)
        {
            // UpdateParticle may kill the particle it has just moved, so it is checked again
            // before counting and bounding.
            UpdateParticle(&particle);
            if (particle.mRemaining != 0)
            {
                ++mLiveCount;
                AddToBounds(particle);
            }
        }
    }
    // New slots are appended, one per full interval accumulated, until the pool reaches its limit;
    // a long frame can spawn several at once.
    while (mParticles.Count() < mMaxParticles && mActiveTime != 0 && mSpawnTime >= mFrequency)
    {
        mSpawnTime -= mFrequency;
        // The appended slot is zeroed before InitParticle, so it never starts from stale data.
        Particle* pParticle = mParticles.Append();
        *pParticle = Particle{};
        pParticle->mRemaining = SubtractFloor(mLifetime, mSpawnTime);
        InitParticle(pParticle);
        UpdateParticle(pParticle);
        AddToBounds(*pParticle);
        ++mLiveCount;
    }
    // Only dead slots at the tail are dropped; dead slots in the middle stay for reuse.
    while (mParticles.IsNotEmpty() && mParticles[mParticles.Count() - 1].mRemaining == 0)
        mParticles.RemoveLast();
    // At most one interval is carried over, so a backlog built while the pool was full cannot
    // burst: 450 ms unspent with frequency 100 is cut to 100.
    if (mSpawnTime > mFrequency)
        mSpawnTime = mFrequency;
}

bool Emitter::Cull(CullContext* pContext, bool, bool bEnqueue)
{
    // Returns false with no texture or no particles, and true otherwise, even when the emitter is
    // not queued.
    if (!mTexture || mParticles.IsEmpty())
        return false;
    // Out of view the emitter is neither queued nor marked as seen, which is what lets Update idle
    // or freeze it.
    if (!mBounds.IsValid() || !pContext->pFrustum->TestBounds(mBounds))
        return true;
    mLastSeen = GetCurTime();
    if (!bEnqueue)
        return true;
    // The squared distance from the bounds' centre to the camera is the sort key; it orders the
    // same as the true distance without a square root.
    const float fDistance = (mBounds.GetCenter() - *pContext->pCameraPosition).MagnitudeSquared();
    pContext->pRenderables->Push(Renderable{this, 0, 0, fDistance});
    IGraphics* pGraphics = GetCore() ? GetCore()->GetGraphics() : nullptr;
    // Without a technique from a property or setter, the "Particle" technique is fetched on the
    // first queued cull, so Render matches that pass.
    if (!mTechnique && pGraphics)
        mTechnique = pGraphics->GetTechnique(String("Particle"), true);
    return true;
}

void Emitter::RebuildQuads(IGraphics* pGraphics)
{
    const Vector2i size = mTexture->GetSize();
    // The aspect ratio keeps texels square: a 128x64 texture gives a = 2, a quad twice as wide as
    // tall; a zero height falls back to 1.
    const float a = size.y != 0 ? float(size.x) / float(size.y) : 1.0f;
    // Corners are given in view space, QUAD_DEPTH towards the viewer; turned by the inverse view's
    // rotation, they face the camera in world space.
    const Vector3f aFlat[4] = {Vector3f(-a, 1, QUAD_DEPTH), Vector3f(-a, -1, QUAD_DEPTH),
                               Vector3f(a, -1, QUAD_DEPTH), Vector3f(a, 1, QUAD_DEPTH)};
    const Matrix44& inverseView = pGraphics->GetInverseViewMatrix();
    Vector3f aCorners[4];
    for (int n = 0; n < 4; ++n)
        aCorners[n] = RotateBy(inverseView, aFlat[n]);
    // Starting at 0 matches the unrotated corners just computed; corners are recomputed only when
    // a particle's rotation differs from the previous one, so runs of equal rotation share them.
    float fCornersFor = 0.0f;

    mQuadVertices.Clear();
    mQuadTexCoords.Clear();
    mQuadColors.Clear();
    const bool bFlipU = HasFlag(FLAG_FLIP_U), bFlipV = HasFlag(FLAG_FLIP_V);
    // Dead slots are skipped, so the arrays hold four entries per living particle, in reverse slot
    // order.
    for (uint32_t i = mParticles.Count(); i-- > 0;)
    {
        const Particle& particle = mParticles[i];
        if (particle.mRemaining == 0)
            continue;
        if (particle.mRotation != fCornersFor)
        {
            // Turned about the view axis before facing the camera.
            fCornersFor = particle.mRotation;
            const float s = std::sin(fCornersFor), c = std::cos(fCornersFor);
            for (int n = 0; n < 4; ++n)
            {
                const Vector3f& f = aFlat[n];
                aCorners[n] = RotateBy(inverseView, Vector3f(f.x * c - f.y * s, f.x * s + f.y * c, f.z));
            }
        }
        float uA = 0, uB = 1, vA = 0, vB = 1;
        // Flipping goes by slot index: bit 0 flips U on odd slots, and bit 1 flips V on slots 2,
        // 3, 6, 7 and so on, giving four variants in a repeating pattern.
        if (bFlipU && (i & 1))
            std::swap(uA, uB);
        if (bFlipV && (i & 2))
            std::swap(vA, vB);
        for (int n = 0; n < 4; ++n)
            mQuadColors.Push(particle.mColor);
        // Texture coordinates follow the corner order, so the first corner (-a, 1) gets (uA, vB).
        mQuadTexCoords.Push(Vector2f(uA, vB));
        mQuadTexCoords.Push(Vector2f(uA, vA));
        mQuadTexCoords.Push(Vector2f(uB, vA));
        mQuadTexCoords.Push(Vector2f(uB, vB));
        // Each corner is scaled by the radius and offset by the particle's position, so the
        // vertices are in world space.
        for (int n = 0; n < 4; ++n)
            mQuadVertices.Push(particle.mPos + aCorners[n] * particle.mRadius);
    }
}

uint32_t Emitter::Render(IGraphics* pGraphics, ITechnique* pTechnique, bool)
{
    // Only the pass whose technique this emitter holds draws it; an inactive emitter, function id
    // 0 or a missing texture draws nothing.
    if (pTechnique != mTechnique || !HasFlag(FLAG_ACTIVE) || mFuncId == 0 || !mTexture)
        return 0;
    // Quads are rebuilt at most once per Update, however often Render runs, using the inverse view
    // matrix current at that first draw.
    if (mGeometryDirty)
    {
        mGeometryDirty = false;
        RebuildQuads(pGraphics);
    }
    if (mQuadVertices.IsEmpty())
        return 0;
    // The vertices are already in world space, so the world matrix is reset.
    pGraphics->ResetWorldMatrix();
    pGraphics->SetShader(nullptr, false);
    pGraphics->SetADT(1.0f / 255.0f);
    pGraphics->SetTexture(mTexture);
    // Subclass states are set after the texture and before the streams, in the order
    // SetRenderStates promises.
    SetRenderStates(pGraphics);
    // Streams an earlier draw may have left bound are cleared, so this draw reads only texture
    // coordinates, colours and positions.
    for (uint32_t uAttribute : {ATTRIBUTE_NORMAL, ATTRIBUTE_TANGENT, ATTRIBUTE_TEXCOORD1})
        pGraphics->SetVertexStream(uAttribute, nullptr, nullptr, 0, 0, 0);
    // The strides are the byte sizes of Vector2f, Color4ub and Vector3f: 8, 4 and 12.
    pGraphics->SetVertexStream(ATTRIBUTE_TEXCOORD0, nullptr, mQuadTexCoords.Data(), COMPONENT_FLOAT, 2, 8);
    pGraphics->SetVertexStream(ATTRIBUTE_COLOR, nullptr, mQuadColors.Data(), COMPONENT_UNSIGNED_BYTE, 4, 4);
    pGraphics->SetVertexStream(ATTRIBUTE_POSITION, nullptr, mQuadVertices.Data(), COMPONENT_FLOAT, 3, 12);
    // The count is in vertices, four per living particle.
    return pGraphics->DrawArrays(PRIMITIVE_QUADS, mQuadVertices.Count());
}

void Emitter::WriteProperties(TreeNode* pEntry)
{
    // Only the texture and technique names are written here; a missing one writes no entry.
    if (mTexture)
        pEntry->AddChild("Texture")->Value().SetString(mTexture->GetName());
    if (mTechnique)
        pEntry->AddChild("Technique")->Value().SetString(mTechnique->GetName());
}

bool Emitter::ReadProperty(const TreeNode* pEntry)
{
    const String& sKey = pEntry->Name();
    const TreeValue& value = pEntry->Value();
    IGraphics* pGraphics = GetCore() ? GetCore()->GetGraphics() : nullptr;
    if (sKey.IsEqualNoCase("Texture") || sKey.IsEqualNoCase("Technique"))
    {
        String sText;
        value.ToString(sText);
        // Without graphics the key still counts as read, but the name is dropped.
        if (!pGraphics)
            return true;
        if (sKey.IsEqualNoCase("Texture"))
            mTexture = pGraphics->GetTexture(sText, true);
        else
            mTechnique = pGraphics->GetTechnique(sText, true);
        return true;
    }
    if (sKey.IsEqualNoCase("Flip"))
    {
        Vector2i flip;
        const bool bShort2 = value.GetShort2(flip);
        // Anything other than a short pair clears both flips.
        SetFlag(FLAG_FLIP_U, bShort2 && flip.x != 0);
        SetFlag(FLAG_FLIP_V, bShort2 && flip.y != 0);
        return true;
    }
    if (sKey.IsEqualNoCase("Sound"))
    {
        const TreeNode* pSource = pEntry->FindChild("Source");
        const TreeNode* pLayer = pEntry->FindChild("Layer");
        const TreeNode* pRepeat = pEntry->FindChild("Repeat");
        String sSource;
        // Layer defaults to 1 and Repeat to false when their child nodes are absent.
        uint32_t uLayer = 1;
        bool bRepeat = false;
        if (pSource)
            pSource->Value().ToString(sSource);
        if (pLayer)
            pLayer->Value().GetUInt(uLayer);
        if (pRepeat)
            pRepeat->Value().GetBool(bRepeat);
        // An empty source keeps any current sound; a named one is created with bPlay false, and
        // SetActive plays it later.
        if (sSource.IsNotEmpty())
            SetSound(sSource.c_str(), uLayer, bRepeat, false);
        return true;
    }
    static const struct
    {
        const char* pcKey;
        // A pointer-to-member table maps each unsigned key to its field.
        uint32_t Emitter::*pField;
    } s_aUnsigned[] = {{"Lifetime", &Emitter::mLifetime},
                       {"MaxParticles", &Emitter::mMaxParticles},
                       {"Frequency", &Emitter::mFrequency},
                       {"ActiveTime", &Emitter::mActiveTime},
                       {"Func", &Emitter::mFuncId}};
    for (const auto& entry : s_aUnsigned)
    {
        if (!sKey.IsEqualNoCase(entry.pcKey))
            continue;
        // The current value seeds u, so a value that does not parse leaves the field unchanged
        // while the key still counts as read.
        uint32_t u = this->*entry.pField;
        if (value.GetUInt(u))
        {
            // MaxParticles goes through SetMaxParticles, so the MAX_POOL cap also applies to
            // values read from tree nodes.
            if (entry.pField == &Emitter::mMaxParticles)
                SetMaxParticles(u);
            else
                this->*entry.pField = u;
        }
        return true;
    }
    // Unknown keys return false.
    return false;
}
} // namespace Nx
