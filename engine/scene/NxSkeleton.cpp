/*
 * Loads, edits and saves the key frames of bones and the animation clips of a skeleton, and turns
 * a clip into per-bone curves for playback. Bones keep position and rotation keys sorted by frame,
 * with one key a frame; Load merges keys read from tree entries, and Save writes them back in the
 * same Smooth/Frames/Values layout. A clip's timing fields sit under a field lock and are read
 * whole through GetTiming, while its tracks have their own lock. BuildTracks reads the timing,
 * then holds the tracks' lock and inside it the bone array's lock while it fills one SplineV and
 * one SplineQ for each bone slot. Sample reads those curves by bone number, and Skeleton finds
 * bones by number or name and clips by name or by an id that packs a process-wide counter with the
 * clip's index.
 */
#include "scene/NxSkeleton.h"

#include "basic/NxLock.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace Nx
{
namespace
{
// Counts every clip made in the process; only its low 16 bits reach an id.
std::atomic<uint32_t> s_uClipCounter{0};

bool KeyIs(const TreeNode& node, const char* pcKey)
{
    return node.Name() == String(pcKey);
}

// Expects keys sorted by frame, as every writer here keeps them: the scan stops at the first later
// frame, so i ends as the insertion point. Example: with frames 2, 5, 9 and uFrame 7 the scan
// stops at i = 2; with create, 9 shifts to index 3 and the new key takes index 2. With uFrame 12,
// i ends at the count and the key is appended with no shift.
template <typename Key> Key* FindKey(Array<Key>& keys, uint32_t uFrame, bool bCreate)
{
    uint32_t i = 0;
    for (; i < keys.Count(); ++i)
    {
        if (keys[i].frame == uFrame)
            return &keys[i];
        if (keys[i].frame > uFrame)
            break;
    }
    if (!bCreate)
        return nullptr;
    // Inserting in place gives the order a sort after appending would.
    keys.Append();
    for (uint32_t j = keys.Count() - 1; j > i; --j)
        keys[j] = keys[j - 1];
    keys[i].frame = uFrame;
    // After the shift, slot i still holds a copy of the key that moved up, so its value must be
    // reset; a slot appended at the end is reset the same way.
    keys[i].value = decltype(keys[i].value)();
    return &keys[i];
}

// Removes only the first key of the frame, which is enough while one key a frame is kept; false
// when no key has that frame.
template <typename Key> bool RemoveKey(Array<Key>& keys, uint32_t uFrame)
{
    for (uint32_t i = 0; i < keys.Count(); ++i)
        if (keys[i].frame == uFrame)
            return keys.RemoveAt(i);
    return false;
}

Vector3f KeyValue(const Vector3f& v)
{
    return v;
}
// Float4 arrays carry rotations as r, g, b, a in the quaternion constructor's order, and
// Bone::Save writes x, y, z, w back into the same places; the Vector3f overload lets MergeKeys
// stay generic.
Quaternion KeyValue(const Color4f& c)
{
    return Quaternion(c.r, c.g, c.b, c.a);
}

// Merges the new keys into the sorted list with one sort: one key a frame,
// a new key replacing an old one of its frame and a later new key an earlier.
template <typename Key, typename Value>
void MergeKeys(Array<Key>& keys, const Array<uint16_t>& frames, const Array<Value>& values)
{
    std::vector<Key> all;
    all.reserve(size_t(keys.Count()) + frames.Count());
    for (const Key& k : keys)
        all.push_back(k);
    for (uint32_t i = 0; i < frames.Count(); ++i)
        all.push_back(Key{frames[i], KeyValue(values[i])});
    // The stable sort keeps old keys ahead of new ones of the same frame, and new ones in file
    // order, so the last of each run of equal frames is the newest. Example: old 5:A with new
    // frames 5, 3, 5 and values B, C, D sorts to 3:C, 5:A, 5:B, 5:D and keeps 3:C and 5:D.
    std::stable_sort(all.begin(), all.end(), [](const Key& a, const Key& b) { return a.frame < b.frame; });
    keys.Clear();
    keys.Reserve(uint32_t(all.size()));
    // Keeps an entry only when the next one has another frame, that is, only the last of each run.
    for (size_t i = 0; i < all.size(); ++i)
        if (i + 1 == all.size() || all[i + 1].frame != all[i].frame)
            keys.Push(all[i]);
}

// The "Smooth", "Frames" and "Values" children; values of the array type given.
template <typename Key, typename Value>
bool LoadKeys(const TreeNode& entry, uint8_t uValueType, bool& bSmooth, Array<Key>& keys,
              const Array<Value>* (*pfnValues)(const TreeValue&))
{
    const Array<uint16_t>* pFrames = nullptr;
    const Array<Value>* pValues = nullptr;
    // A later child of the same name replaces the pointer an earlier one set.
    for (uint32_t i = 0; i < entry.Count(); ++i)
    {
        const TreeNode& child = *entry.ElementAt(i);
        const TreeValue& value = child.Value();
        if (KeyIs(child, "Smooth"))
        {
            bool b;
            // The smooth flag is taken as soon as it is read, so it changes even when the keys are
            // then rejected.
            if (value.GetBool(b))
                bSmooth = b;
        }
        else if (KeyIs(child, "Frames"))
        {
            // Frames must be exactly an array of unsigned shorts; any other type leaves the
            // pointer null and the load fails.
            if (value.GetType() == (TreeValue::TYPE_ARRAY | TreeValue::TYPE_USHORT))
                pFrames = &const_cast<TreeValue&>(value).UShortArray();
        }
        else if (KeyIs(child, "Values"))
        {
            if (value.GetType() == (TreeValue::TYPE_ARRAY | uValueType))
                pValues = pfnValues(value);
        }
    }
    // Two empty arrays have equal length, so they pass, merge nothing and leave the old keys as
    // they were.
    if (!pFrames || !pValues || pFrames->Count() != pValues->Count())
        return false;
    MergeKeys(keys, *pFrames, *pValues);
    return true;
}

const Array<Vector3f>* Float3Values(const TreeValue& v)
{
    return &const_cast<TreeValue&>(v).Float3Array();
}
const Array<Color4f>* Float4Values(const TreeValue& v)
{
    return &const_cast<TreeValue&>(v).Float4Array();
}

template <typename Key, typename Fill>
void SaveKeys(TreeNode& node, bool bSmooth, const Array<Key>& keys, Fill fill)
{
    // With no keys there are no children, so Bone::Load later reads only the entry's own value and
    // skips the key loading.
    if (keys.IsEmpty())
        return;
    node.AddChild("Smooth")->Value().SetBool(bSmooth);
    // Frames are written as 16-bit values, the only frame type LoadKeys accepts.
    Array<uint16_t>& frames = node.AddChild("Frames")->Value().UShortArray();
    frames.Reserve(keys.Count());
    for (const Key& k : keys)
        frames.Push(uint16_t(k.frame));
    fill(node.AddChild("Values")->Value());
}
} // namespace

// --- Bone ---

bool Bone::LoadPositionKeys(const TreeNode& entry)
{
    return LoadKeys(entry, TreeValue::TYPE_FLOAT3, smoothPosition, positionKeys, &Float3Values);
}

bool Bone::LoadRotationKeys(const TreeNode& entry)
{
    return LoadKeys(entry, TreeValue::TYPE_FLOAT4, smoothRotation, rotationKeys, &Float4Values);
}

Bone::PosKey* Bone::FindPositionKey(uint32_t uFrame, bool bCreate)
{
    return FindKey(positionKeys, uFrame, bCreate);
}

Bone::RotKey* Bone::FindRotationKey(uint32_t uFrame, bool bCreate)
{
    return FindKey(rotationKeys, uFrame, bCreate);
}

bool Bone::RemovePositionKey(uint32_t uFrame)
{
    return RemoveKey(positionKeys, uFrame);
}

bool Bone::RemoveRotationKey(uint32_t uFrame)
{
    return RemoveKey(rotationKeys, uFrame);
}

uint32_t Bone::GetFirstFrame() const
{
    // An empty list counts as frame 0, so with no position keys and rotation keys starting at 10
    // the first frame is 0, not 10.
    uint32_t uPos = positionKeys.IsEmpty() ? 0 : positionKeys[0].frame;
    uint32_t uRot = rotationKeys.IsEmpty() ? 0 : rotationKeys[0].frame;
    return std::min(uPos, uRot);
}

uint32_t Bone::GetLastFrame() const
{
    uint32_t uPos = positionKeys.IsEmpty() ? 0 : positionKeys[positionKeys.Count() - 1].frame;
    uint32_t uRot = rotationKeys.IsEmpty() ? 0 : rotationKeys[rotationKeys.Count() - 1].frame;
    return std::max(uPos, uRot);
}

void Bone::Clear()
{
    // Name, rest position, rotation and smooth flags stay; only the parent link and the keys go.
    parent = -1;
    positionKeys.Free();
    rotationKeys.Free();
}

// Merges into the bone as it stands: an absent child leaves its field unchanged, and the force
// flag is not used.
bool Bone::Load(const TreeNode& entry, bool)
{
    for (uint32_t i = 0; i < entry.Count(); ++i)
    {
        const TreeNode& child = *entry.ElementAt(i);
        const TreeValue& value = child.Value();
        if (KeyIs(child, "Name"))
            value.ToString(name);
        else if (KeyIs(child, "Parent"))
        {
            uint32_t u;
            // Stored as int32_t, so -1 (no parent) comes only from the default or from Clear; Save
            // omits the entry in that case.
            if (value.GetUInt(u))
                parent = int32_t(u);
        }
        else if (KeyIs(child, "Position"))
        {
            if (value.IsFloat3())
                value.GetFloat3(position);
            // Keys under Position are read whenever it has children, whatever its own value was.
            if (child.HasChildren())
                LoadPositionKeys(child);
        }
        else if (KeyIs(child, "Rotation"))
        {
            Vector3f direction;
            // A float4 is taken as the quaternion itself, and a float3 as a direction that
            // SetFromDirection turns into a rotation.
            if (value.IsFloat4())
                value.GetFloat4(rotation);
            else if (value.IsFloat3() && value.GetFloat3(direction))
                rotation.SetFromDirection(direction);
            if (child.HasChildren())
                LoadRotationKeys(child);
        }
    }
    return true;
}

bool Bone::Save(TreeNode& entry) const
{
    // A root bone gets no Parent entry; loading that into a fresh bone then keeps the default -1.
    if (parent != -1)
        entry.AddChild("Parent")->Value().SetUInt(uint32_t(parent));
    entry.AddChild("Name")->Value().SetString(name);
    TreeNode* pPosition = entry.AddChild("Position");
    pPosition->Value().SetFloat3(position);
    SaveKeys(*pPosition, smoothPosition, positionKeys,
             [this](TreeValue& v)
             {
                 Array<Vector3f>& out = v.Float3Array();
                 out.Reserve(positionKeys.Count());
                 for (const PosKey& k : positionKeys)
                     out.Push(k.value);
             });
    TreeNode* pRotation = entry.AddChild("Rotation");
    pRotation->Value().SetFloat4(rotation);
    SaveKeys(*pRotation, smoothRotation, rotationKeys,
             [this](TreeValue& v)
             {
                 // Quaternions go out as x, y, z, w in Float4 order, the mirror of KeyValue's
                 // conversion on load.
                 Array<Color4f>& out = v.Float4Array();
                 out.Reserve(rotationKeys.Count());
                 for (const RotKey& k : rotationKeys)
                     out.Push(Color4f(k.value.x, k.value.y, k.value.z, k.value.w));
             });
    return true;
}

// --- Animation ---

void Animation::Reset()
{
    // The name and tracks stay; the timing fields and id are zeroed under the field lock.
    SpinGuard guard(m_uFieldLock);
    id = 0;
    frames[0] = frames[1] = 0;
    duration[0] = duration[1] = duration[2] = 0;
    layer = 0;
    looping = false;
}

bool Animation::Load(const TreeNode& entry, bool)
{
    // The lock is held for the whole read, so a playback's GetTiming sees either all the old
    // fields or all the new ones, never a mix.
    SpinGuard guard(m_uFieldLock);
    for (uint32_t i = 0; i < entry.Count(); ++i)
    {
        const TreeNode& child = *entry.ElementAt(i);
        const TreeValue& value = child.Value();
        if (KeyIs(child, "Frames"))
        {
            Vector2i pair;
            if (value.GetShort2(pair))
            {
                // Unlike SetFrames, this stores the pair as read, without putting it in order.
                frames[0] = int16_t(pair.x);
                frames[1] = int16_t(pair.y);
            }
        }
        else if (KeyIs(child, "Duration"))
        {
            Vector3f v;
            if (value.GetFloat3(v))
            {
                duration[0] = v.x;
                duration[1] = v.y;
                duration[2] = v.z;
            }
        }
        else if (KeyIs(child, "Looping"))
            value.GetBool(looping);
        else if (KeyIs(child, "Layer"))
            value.GetUInt(layer);
    }
    return true;
}

bool Animation::Save(TreeNode& parent) const
{
    // Works from one snapshot, so the fields written agree with each other and the lock is not
    // held while the tree is built.
    const Timing timing = GetTiming();
    TreeNode* pNode = parent.AddChild("Animation");
    // The clip's name is the entry's value, which Skeleton::Load reads back to find or create the
    // clip.
    pNode->Value().SetString(name);
    pNode->AddChild("Frames")->Value().SetShort2(Vector2i(timing.frames[0], timing.frames[1]));
    pNode->AddChild("Duration")
        ->Value()
        .SetFloat3(Vector3f(timing.duration[0], timing.duration[1], timing.duration[2]));
    pNode->AddChild("Looping")->Value().SetBool(timing.looping);
    pNode->AddChild("Layer")->Value().SetUInt(timing.layer);
    return true;
}

Animation::Timing Animation::GetTiming() const
{
    SpinGuard guard(m_uFieldLock);
    return Timing{{frames[0], frames[1]}, {duration[0], duration[1], duration[2]}, layer, looping};
}

void Animation::SetFrames(int16_t iFirst, int16_t iLast)
{
    {
        SpinGuard guard(m_uFieldLock);
        // The test is against the pair as given, so a reversed pair equal to the stored one still
        // goes on and empties the tracks.
        if (iFirst == frames[0] && iLast == frames[1])
            return;
        frames[0] = std::min(iFirst, iLast);
        frames[1] = std::max(iFirst, iLast);
    }
    // Called after the field lock is released, so this path never holds both locks at once.
    ClearTracks();
}

void Animation::ClearTracks()
{
    SpinGuard guard(tracks.LockWordRef());
    tracks.Clear();
}

bool Animation::NeedsBuild()
{
    SpinGuard guard(tracks.LockWordRef());
    // dirty starts true and only BuildTracks clears it; an empty track list also asks for a build,
    // as after ClearTracks or after a build over no bones.
    return dirty || tracks.IsEmpty();
}

void Animation::BuildTracks(PointerArray<Bone>& bones)
{
    const Timing timing = GetTiming();
    const int32_t iFirst = timing.frames[0], iLast = timing.frames[1];
    // Frame times are normalised over the span, which a looping clip of two frames or more widens
    // by one frame to make room for the closing key. Example: frames 10 to 20, looping, give a
    // span of 11, so frame 20 maps to 10/11 ≈ 0.909 and the closing key sits at 1 (frame 21); not
    // looping, frame 20 maps to 1.
    int32_t iSpan = iLast - iFirst;
    const bool bClose = timing.looping && iSpan >= 2;
    if (bClose)
        iSpan += 1;
    // A zero span (first equal to last) gives a factor of 0, so every key lands at time 0 with no
    // division by zero.
    const float fInverse = iSpan ? float(1.0 / double(iSpan)) : 0.0f;
    auto timeOf = [&](uint32_t uFrame)
    { return std::max(0.0f, std::min(1.0f, float(int64_t(uFrame) - iFirst) * fInverse)); };
    auto inRange = [&](uint32_t uFrame) { return uFrame >= uint32_t(iFirst) && uFrame <= uint32_t(iLast); };

    SpinGuard guard(tracks.LockWordRef());
    // The flag is cleared and the old tracks freed under the tracks' lock before the bones are
    // read; the bones' lock is taken second, inside it.
    dirty = false;
    tracks.Free();
    // With no bones the track list stays empty, so NeedsBuild keeps reporting that a build is
    // needed.
    if (bones.IsEmpty())
        return;
    SpinGuard bonesGuard(bones.LockWordRef());
    for (uint32_t i = 0; i < bones.Count(); ++i)
    {
        // A track is appended before the null check so that track i always belongs to bone slot i;
        // an empty slot gets an empty track, for which Sample reports no flags.
        AnimatedBone* pTrack = tracks.Append();
        const Bone* pBone = bones[i];
        if (!pBone)
            continue;
        pTrack->smoothPosition = pBone->smoothPosition;
        pTrack->smoothRotation = pBone->smoothRotation;
        for (const Bone::PosKey& key : pBone->positionKeys)
            if (inRange(key.frame))
                pTrack->position.AddPoint(timeOf(key.frame), key.value);
        for (const Bone::RotKey& key : pBone->rotationKeys)
            if (inRange(key.frame))
                pTrack->rotation.AddPoint(timeOf(key.frame), key.value);
    }
    if (!bClose)
        return;
    // Once the span has been widened, every in-range key maps below 1, so the closing point at 1
    // always lands last.
    for (AnimatedBone& track : tracks)
    {
        // A curve of one point needs no closing, since it already holds its value over the whole
        // range.
        if (track.position.Count() > 1)
        {
            const Vector3f first = track.position.PointAt(0).value;
            track.position.AddPoint(1.0f, first);
            // With the first and last values equal, the loop flag lets tangent computation smooth
            // across the seam.
            track.position.SetLoop(true);
        }
        if (track.rotation.Count() > 1)
        {
            const Quaternion first = track.rotation.PointAt(0).value;
            track.rotation.AddPoint(1.0f, first);
            track.rotation.SetLoop(true);
        }
    }
}

// fPhase is on the same 0-to-1 scale as the track times. Evaluation may compute tangents and so
// writes to the track, which is why the caller must hold the tracks' lock.
uint32_t Animation::Sample(uint32_t uBone, float fPhase, Vector3f& position, Quaternion& rotation)
{
    // A bone number past the tracks gives 0 and leaves both outputs untouched; an empty curve
    // likewise leaves its own output untouched.
    if (uBone >= tracks.Count())
        return 0;
    AnimatedBone& track = tracks[uBone];
    uint32_t uFlags = 0;
    if (!track.position.IsEmpty())
    {
        position = track.position.Evaluate(fPhase, track.smoothPosition);
        uFlags |= 1;
    }
    if (!track.rotation.IsEmpty())
    {
        rotation = track.rotation.Evaluate(fPhase, track.smoothRotation);
        uFlags |= 2;
    }
    return uFlags;
}

// --- Skeleton ---

Bone* Skeleton::GetBone(uint32_t uNumber, bool bCreate)
{
    // Creation is limited to numbers below MAX_BONE_NUMBER, so 0 to 254; a larger number only
    // looks up an existing slot. Example: with 3 slots, creating bone 7 grows the array to 8 and
    // makes bone 7, while slots 3 to 6 get no bone here.
    if (bCreate && uNumber < MAX_BONE_NUMBER)
    {
        if (m_bones.Count() <= uNumber)
            m_bones.Resize(uNumber + 1);
        if (!m_bones[uNumber])
            m_bones[uNumber] = new Bone();
    }
    return uNumber < m_bones.Count() ? m_bones[uNumber] : nullptr;
}

Bone* Skeleton::GetBone(uint32_t uNumber)
{
    // The lock covers only the lookup; the caller uses the pointer after it is released.
    SpinGuard guard(m_bones.LockWordRef());
    return GetBone(uNumber, false);
}

Bone* Skeleton::FindBone(const String& sName, bool bCreate)
{
    // Takes no lock itself, and the first bone of that name wins. A created bone goes at the end,
    // so its number is its index and MAX_BONE_NUMBER does not apply.
    for (Bone* pBone : m_bones)
        if (pBone && pBone->name == sName)
            return pBone;
    if (!bCreate)
        return nullptr;
    Bone* pBone = new Bone();
    pBone->name = sName;
    m_bones.Push(pBone);
    return pBone;
}

Bone* Skeleton::FindBone(const String& sName)
{
    SpinGuard guard(m_bones.LockWordRef());
    return FindBone(sName, false);
}

Animation* Skeleton::FindAnimation(const String& sName, bool bCreate)
{
    SpinGuard guard(m_animations.LockWordRef());
    return FindAnimationLocked(sName, bCreate);
}

Animation* Skeleton::FindAnimationLocked(const String& sName, bool bCreate)
{
    for (Animation* pClip : m_animations)
        if (pClip->name == sName)
            return pClip;
    if (!bCreate)
        return nullptr;
    Animation* pClip = new Animation();
    pClip->name = sName;
    // Example: the third clip made in the process, at index 2, gets id 3 << 16 | 2 = 196610; the
    // counter part keeps apart the ids of different clips made at one index.
    uint32_t uCounter = s_uClipCounter.fetch_add(1) + 1;
    pClip->id = (uCounter << 16) | (m_animations.Count() & 0xFFFF);
    m_animations.Push(pClip);
    return pClip;
}

Animation* Skeleton::FindAnimationById(uint32_t uId)
{
    SpinGuard guard(m_animations.LockWordRef());
    // The low 16 bits give the index, and the full comparison rejects any id whose counter part
    // does not match the clip in that slot.
    uint32_t uIndex = uId & 0xFFFF;
    if (uIndex >= m_animations.Count() || m_animations[uIndex]->id != uId)
        return nullptr;
    return m_animations[uIndex];
}

void Skeleton::ClearBones()
{
    SpinGuard guard(m_bones.LockWordRef());
    // Clips are not touched: tracks built from the old bones stay until they are cleared or
    // rebuilt.
    m_bones.Release();
}

// Merges into what is there, so bones and clips the entry does not name stay. The force flag is
// passed on to each bone and clip, which ignore it.
bool Skeleton::Load(const TreeNode& entry, bool bForce)
{
    for (uint32_t i = 0; i < entry.Count(); ++i)
    {
        const TreeNode& child = *entry.ElementAt(i);
        if (KeyIs(child, "Bone"))
        {
            uint32_t uNumber;
            // A Bone entry without an unsigned number is skipped, and so is one numbered 255 or
            // more, for which GetBone creates nothing.
            if (!child.Value().GetUInt(uNumber))
                continue;
            // Held across both lookup and load, so two loader threads never create or read the
            // same bone at once.
            SpinGuard guard(m_bones.LockWordRef());
            if (Bone* pBone = GetBone(uNumber, true))
                pBone->Load(child, bForce);
        }
        else if (KeyIs(child, "Animation"))
        {
            String sName;
            child.Value().ToString(sName);
            // Found and read under one hold, as the bones are: two loader
            // threads may read one clip at once.
            SpinGuard guard(m_animations.LockWordRef());
            FindAnimationLocked(sName, true)->Load(child, bForce);
        }
    }
    return true;
}

bool Skeleton::Save(TreeNode& parent)
{
    // With no bone slots nothing is written, not even the clips.
    if (m_bones.IsEmpty())
        return true;
    TreeNode* pNode = parent.AddChild("Skeleton");
    pNode->Value().SetString(m_sName);
    {
        SpinGuard guard(m_bones.LockWordRef());
        for (uint32_t i = 0; i < m_bones.Count(); ++i)
        {
            if (!m_bones[i])
                continue;
            TreeNode* pBone = pNode->AddChild("Bone");
            // The slot index is saved as the number, so loading puts each bone back in the same
            // slot and parent indexes stay valid.
            pBone->Value().SetUInt(i);
            m_bones[i]->Save(*pBone);
        }
    }
    // The bones' lock is released before the clips' lock is taken; each clip's Save then takes its
    // own field lock inside the clips' lock.
    SpinGuard guard(m_animations.LockWordRef());
    for (const Animation* pClip : m_animations)
        pClip->Save(*pNode);
    return true;
}
} // namespace Nx
