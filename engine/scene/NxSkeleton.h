// Skeletons: a bone hierarchy with key frames on one shared integer frame
// timeline, and named animation clips that are frame ranges of that timeline.
// A skeleton is a core resource read from and written to "Skeleton" entries.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxLock.h"
#include "basic/NxString.h"
#include "basic/NxTreeNode.h"
#include "basic/NxVector.h"
#include "scene/NxSpline.h"

#include <cstdint>

namespace Nx
{
class Bone
{
public:
    struct PosKey
    {
        uint32_t frame;
        Vector3f value;
    };
    struct RotKey
    {
        uint32_t frame;
        Quaternion value;
    };

    int32_t parent = -1;
    String name;
    Vector3f position;
    Quaternion rotation;
    Array<PosKey> positionKeys;
    Array<RotKey> rotationKeys;
    bool smoothPosition = false;
    bool smoothRotation = false;

    bool Load(const TreeNode& entry, bool bForce);
    bool Save(TreeNode& entry) const;
    // The keys under a "Position" ("Rotation") entry; false, keeping the old
    // keys, when "Frames" or "Values" is missing, mistyped or of another length.
    bool LoadPositionKeys(const TreeNode& entry);
    bool LoadRotationKeys(const TreeNode& entry);
    // The key of exactly that frame; with create, a new one in frame order.
    PosKey* FindPositionKey(uint32_t uFrame, bool bCreate);
    RotKey* FindRotationKey(uint32_t uFrame, bool bCreate);
    bool RemovePositionKey(uint32_t uFrame);
    bool RemoveRotationKey(uint32_t uFrame);
    uint32_t GetFirstFrame() const;
    uint32_t GetLastFrame() const;
    void Clear();
    void SetName(const String& sName) { name = sName; }
    void SetSmoothPosition(bool b) { smoothPosition = b; }
    void SetSmoothRotation(bool b) { smoothRotation = b; }
};

class Animation
{
public:
    struct AnimatedBone
    {
        SplineV position;
        SplineQ rotation;
        bool smoothPosition = false;
        bool smoothRotation = false;
    };

    // What a playback reads of the clip, taken whole.
    struct Timing
    {
        int16_t frames[2];
        float duration[3];
        uint32_t layer;
        bool looping;
    };

    uint32_t id = 0;
    String name;
    // Set by the clip's entry, which a loader thread may be reading while
    // the main thread plays the clip: written under the field lock, and
    // read by playbacks through GetTiming.
    int16_t frames[2] = {0, 0};
    float duration[3] = {0, 0, 0};
    uint32_t layer = 0;
    bool looping = false;
    // Guarded by its own lock word, as is the flag.
    Array<AnimatedBone> tracks;
    bool dirty = true;

    void Reset();
    // "Frames", "Duration", "Looping" and "Layer"; the tracks stay.
    bool Load(const TreeNode& entry, bool bForce);
    bool Save(TreeNode& parent) const;
    Timing GetTiming() const;
    // A new pair is stored in order and empties the tracks.
    void SetFrames(int16_t iFirst, int16_t iLast);
    void ClearTracks();
    bool NeedsBuild();
    // One track a bone slot, its curve times normalised over the frame range;
    // a looping clip of two frames or more closes each curve one frame after
    // its last key with the first key's value.
    void BuildTracks(PointerArray<Bone>& bones);
    // Bit 1: a position was produced; bit 2: a rotation. The caller holds
    // the tracks' lock (a model rebuilt on a loader thread empties them).
    uint32_t Sample(uint32_t uBone, float fPhase, Vector3f& position, Quaternion& rotation);

private:
    mutable LockWord m_uFieldLock = 0;
};
NX_BITWISE_MOVABLE(Animation::AnimatedBone);

class Skeleton
{
public:
    // Bones made by number stay below this.
    static constexpr uint32_t MAX_BONE_NUMBER = 255;

    explicit Skeleton(const String& sName) : m_sName(sName) {}
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    const String& GetName() const { return m_sName; }
    PointerArray<Bone>& GetBones() { return m_bones; }
    ResourceArray<Animation>& GetAnimations() { return m_animations; }

    // The caller holds the bone array's lock.
    Bone* GetBone(uint32_t uNumber, bool bCreate);
    Bone* GetBone(uint32_t uNumber);
    Bone* FindBone(const String& sName, bool bCreate);
    Bone* FindBone(const String& sName);
    Animation* FindAnimation(const String& sName, bool bCreate);
    Animation* FindAnimationById(uint32_t uId);
    void ClearBones();

    // Merges the entry's bones and clips; always true.
    bool Load(const TreeNode& entry, bool bForce);
    // Appends a "Skeleton" entry unless there are no bone slots; always true.
    bool Save(TreeNode& parent);

private:
    // The caller holds the clip array's lock.
    Animation* FindAnimationLocked(const String& sName, bool bCreate);

    String m_sName;
    PointerArray<Bone> m_bones;
    ResourceArray<Animation> m_animations;
};
} // namespace Nx
