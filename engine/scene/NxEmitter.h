// A particle emitter: a scene object with a pool of particles that it spawns
// at a fixed interval while active, ages in milliseconds, bounds, and draws as
// camera-facing, textured and coloured quads in the "Particle" pass. What a
// particle does is left to a subclass through InitParticle, UpdateParticle and
// SetRenderStates. An emitter may own one sound that starts and stops with it,
// and one delegate that is told, on every update, that it has gone idle.
#pragma once

#include "basic/FastDelegate.h"
#include "basic/NxArray.h"
#include "basic/NxBounds.h"
#include "basic/NxVector.h"
#include "scene/NxObject.h"

#include <cstdint>

namespace Nx
{
class ISoundInstance;
class ITexture;

NX_CLASS_NAME(CLASS_EMITTER, "Emitter");

class Emitter : public Object
{
public:
    struct Particle
    {
        Vector3f mSpawnPos;
        Vector3f mSpawnDir;
        Vector3f mPos;
        Color4ub mColor;
        float mRadius;
        float mRotation;
        uint32_t mRemaining; // 0: a dead slot
        uint32_t mParam;
    };
    typedef fastdelegate::FastDelegate<void(Emitter*)> ActionDelegate;

    enum : uint32_t
    {
        FLAG_FLIP_U = 16, // every second particle's texture flipped horizontally
        FLAG_FLIP_V = 32, // every other pair flipped vertically
        ENDLESS = 0xFFFFFFFFu,
        // Banks and scripts choose the pool limit: it never grows past this.
        MAX_POOL = 10000,
    };

    Emitter();
    ~Emitter() override;

    ClassID GetClassID() const override { return CLASS_EMITTER; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_EMITTER || Object::IsOfClass(id); }
    void Update() override;
    bool Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue) override;
    uint32_t Render(IGraphics* pGraphics, ITechnique* pTechnique, bool bFlipCulling) override;
    void WriteProperties(TreeNode* pEntry) override;
    bool ReadProperty(const TreeNode* pEntry) override;

    // Called once per spawn, after mRemaining is set.
    virtual void InitParticle(Particle* pParticle) = 0;
    // Called per living particle on each particle update; setting mRemaining
    // to 0 kills it.
    virtual void UpdateParticle(Particle* pParticle) = 0;
    // Called once per drawn frame, before the streams are set.
    virtual void SetRenderStates(IGraphics* pGraphics) = 0;

    // Non-zero restarts with an empty pool (children too); 0 stops at once.
    void SetActive(uint32_t uTime);
    // The held sound destroys itself; the new one (or none) is kept.
    void SetSound(ISoundInstance* pSound);
    // A 2D instance of the core audio's sound of that name, volume 1.
    void SetSound(const char* pcName, uint32_t uLayer, bool bRepeat, bool bPlay);

    ITexture* GetTexture() const { return mTexture; }
    void SetTexture(ITexture* pTexture) { mTexture = pTexture; }
    ITechnique* GetTechnique() const { return mTechnique; }
    void SetTechnique(ITechnique* pTechnique) { mTechnique = pTechnique; }
    ISoundInstance* GetSound() const { return mSound; }
    ActionDelegate& GetActionDelegate() { return mActionDelegate; }
    void SetActionDelegate(const ActionDelegate& d) { mActionDelegate = d; }
    uint32_t GetLifetime() const { return mLifetime; }
    void SetLifetime(uint32_t u) { mLifetime = u; }
    uint32_t GetMaxParticles() const { return mMaxParticles; }
    // Capped at MAX_POOL with a log line.
    void SetMaxParticles(uint32_t u);
    uint32_t GetFrequency() const { return mFrequency; }
    void SetFrequency(uint32_t u) { mFrequency = u; }
    uint32_t GetActiveTime() const { return mActiveTime; }
    void SetActiveTime(uint32_t u) { mActiveTime = u; }
    const Vector3f& GetTarget() const { return mTarget; }
    void SetTarget(const Vector3f& v) { mTarget = v; }
    uint32_t GetEmitterParam() const { return mEmitterParam; }
    void SetEmitterParam(uint32_t u) { mEmitterParam = u; }
    uint32_t GetFuncId() const { return mFuncId; }
    void SetFuncId(uint32_t u) { mFuncId = u; }

    uint32_t GetLiveCount() const { return mLiveCount; }
    uint32_t GetSpawnTime() const { return mSpawnTime; }
    const BoundingBox& GetBounds() const { return mBounds; }
    uint32_t GetParticleCount() const { return mParticles.Count(); }
    Particle& GetParticle(uint32_t i) { return mParticles[i]; }
    const Array<Vector3f>& GetQuadVertices() const { return mQuadVertices; }
    const Array<Vector2f>& GetQuadTexCoords() const { return mQuadTexCoords; }
    const Array<Color4ub>& GetQuadColors() const { return mQuadColors; }

private:
    void AddToBounds(const Particle& particle);
    void SetChildrenActive(uint32_t uTime);
    void RebuildQuads(IGraphics* pGraphics);

    ITexture* mTexture = nullptr;
    ITechnique* mTechnique = nullptr;
    ActionDelegate mActionDelegate;
    Array<Particle> mParticles;
    BoundingBox mBounds;
    uint32_t mLifetime = 1000;
    uint32_t mLiveCount = 0;
    uint32_t mMaxParticles = 10;
    uint32_t mFrequency = 100;
    uint32_t mActiveTime = 0;
    uint32_t mSpawnTime = 0;
    uint32_t mLastSeen = 0;
    bool mGeometryDirty = false;
    Vector3f mTarget;
    uint32_t mEmitterParam = 0;
    uint32_t mFuncId = 1;
    ISoundInstance* mSound = nullptr;
    Array<Vector3f> mQuadVertices;
    Array<Vector2f> mQuadTexCoords;
    Array<Color4ub> mQuadColors;
};
} // namespace Nx
