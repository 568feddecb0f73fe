// Skeletons: bone slots, key merging, clips and the saved document.
#include "basic/NxTreeNode.h"
#include "scene/NxSkeleton.h"

#include <gtest/gtest.h>

#include <string>

using Nx::Skeleton;
using Nx::String;
using Nx::TreeNode;

namespace
{
// Writes the node tree as text, starting at indent 0, so that tests can compare a whole saved
// document as one string.
std::string Text(const TreeNode& node)
{
    String s;
    node.WriteText(s, 0);
    return s.c_str();
}

// Appends a "Bone" entry whose value is the bone number and returns it, so that callers can hang
// Position, Name or Parent entries under it.
TreeNode* AddBone(TreeNode& entry, uint32_t uNumber)
{
    TreeNode* p = entry.AddChild("Bone");
    p->Value().SetUInt(uNumber);
    return p;
}

// A "Position" entry with keys at the frames, the value of key i being (v, 0, 0).
void AddPositionKeys(TreeNode& bone, std::initializer_list<std::pair<uint16_t, float>> keys)
{
    // The Position value itself is the bind position. Its keys are two parallel lists whose
    // lengths must match, with Frames as child 0 and Values as child 1.
    TreeNode* pPos = bone.AddChild("Position");
    pPos->Value().SetFloat3(Nx::Vector3f(1, 2, 3));
    Nx::Array<uint16_t>& frames = pPos->AddChild("Frames")->Value().UShortArray();
    Nx::Array<Nx::Vector3f>& values = pPos->AddChild("Values")->Value().Float3Array();
    for (const auto& k : keys)
    {
        frames.Push(k.first);
        values.Push(Nx::Vector3f(k.second, 0, 0));
    }
}

// Lists the position keys as "frame=x " with x truncated to int. For example, keys (10, 4) and
// (20, 2) give "10=4 20=2 ".
std::string Frames(const Nx::Bone& bone)
{
    std::string s;
    for (const auto& k : bone.positionKeys)
        s += std::to_string(k.frame) + "=" + std::to_string(int(k.value.x)) + " ";
    return s;
}
} // namespace

// Bone numbers pick slots, and any numbers skipped in between become null slots.
TEST(SkeletonTest, BoneNumbersLeaveEmptySlotsAndSaveOnlyBones)
{
    TreeNode entry;
    for (uint32_t u : {0u, 1u, 3u, 255u, 254u})
        AddBone(entry, u);
    // A bone whose value is not a number is skipped, and Load still reports success.
    entry.AddChild("Bone")->Value().SetString("not a number");
    Skeleton skeleton("S");
    EXPECT_TRUE(skeleton.Load(entry, false));
    ASSERT_EQ(skeleton.GetBones().Count(), 255u) << "254 is taken, 255 ignored";
    EXPECT_EQ(skeleton.GetBone(2), nullptr);
    EXPECT_EQ(skeleton.GetBone(255), nullptr);
    EXPECT_NE(skeleton.GetBone(254), nullptr);

    Skeleton small("Small");
    TreeNode entry2;
    for (uint32_t u : {0u, 1u, 3u})
        AddBone(entry2, u);
    small.Load(entry2, false);
    // The highest number, 3, gives four slots, and slot 2 stays empty.
    EXPECT_EQ(small.GetBones().Count(), 4u);
    EXPECT_EQ(small.GetBone(2), nullptr);
    TreeNode root;
    root.Name() = "Core";
    small.Save(root);
    // Save adds one Skeleton entry under the root, and the empty slot writes no Bone entry, so
    // only 3 are counted.
    ASSERT_EQ(root.Count(), 1u);
    uint32_t uBones = 0;
    for (uint32_t i = 0; i < root.ElementAt(0)->Count(); ++i)
        uBones += root.ElementAt(0)->ElementAt(i)->Name() == String("Bone");
    EXPECT_EQ(uBones, 3u);
}

TEST(SkeletonTest, KeysMergeInFrameOrderWithTheLaterValue)
{
    TreeNode entry;
    // Frame 10 appears twice, and the later value 4 replaces the earlier 1. The keys come out
    // sorted by frame.
    AddPositionKeys(*AddBone(entry, 0), {{30, 3}, {10, 1}, {20, 2}, {10, 4}});
    Skeleton skeleton("S");
    skeleton.Load(entry, false);
    Nx::Bone* pBone = skeleton.GetBone(0);
    ASSERT_NE(pBone, nullptr);
    EXPECT_EQ(Frames(*pBone), "10=4 20=2 30=3 ");

    // The same keys again with other values, plus a new frame: one key a frame.
    TreeNode again;
    AddPositionKeys(*AddBone(again, 0), {{20, 7}, {5, 6}});
    // A second Load merges into the existing bone. Frame 20 takes the new value 7, frame 5 is
    // inserted first, and frames 10 and 30 are kept.
    skeleton.Load(again, false);
    EXPECT_EQ(Frames(*pBone), "5=6 10=4 20=7 30=3 ");
    EXPECT_EQ(pBone->GetFirstFrame(), 0u) << "no rotation keys count as frame 0";
    EXPECT_EQ(pBone->GetLastFrame(), 30u);

    // Lists of different lengths are ignored as a whole; the bind value is read.
    TreeNode broken;
    TreeNode* pBad = AddBone(broken, 0);
    AddPositionKeys(*pBad, {{40, 1}});
    // The broken entry gets a second value against one frame, so the key lists are ignored.
    pBad->ElementAt(0)->ElementAt(1)->Value().Float3Array().Push(Nx::Vector3f());
    // Zeroing the position first proves that the bind value (1, 2, 3) is read again from the
    // broken entry.
    pBone->position = Nx::Vector3f();
    skeleton.Load(broken, false);
    EXPECT_EQ(Frames(*pBone), "5=6 10=4 20=7 30=3 ");
    EXPECT_EQ(pBone->position, Nx::Vector3f(1, 2, 3));

    // Made one at a time, keys land in order too.
    ASSERT_NE(pBone->FindRotationKey(9, true), nullptr);
    ASSERT_NE(pBone->FindRotationKey(3, true), nullptr);
    pBone->FindRotationKey(6, true)->value = Nx::Quaternion(0, 0, 1, 0);
    ASSERT_EQ(pBone->rotationKeys.Count(), 3u);
    EXPECT_EQ(pBone->rotationKeys[0].frame, 3u);
    EXPECT_EQ(pBone->rotationKeys[1].frame, 6u);
    EXPECT_EQ(pBone->rotationKeys[1].value.z, 1.0f);
    // A key created this way starts at the identity rotation.
    EXPECT_TRUE(pBone->rotationKeys[2].value.IsIdentity());
    EXPECT_TRUE(pBone->RemoveRotationKey(6));
    // The second call finds no key at frame 6 and returns false.
    EXPECT_FALSE(pBone->RemoveRotationKey(6));
    EXPECT_EQ(pBone->rotationKeys[1].frame, 9u);
    // Rotation keys now start at frame 3, before the first position frame 5, so the first frame is
    // 3.
    EXPECT_EQ(pBone->GetFirstFrame(), 3u);
}

TEST(SkeletonTest, SkeletonWithoutBonesSavesNothing)
{
    Skeleton skeleton("Empty");
    // The clip exists, but with no bones Save still returns true and writes no entry.
    skeleton.FindAnimation("Walk", true);
    TreeNode root;
    EXPECT_TRUE(skeleton.Save(root));
    EXPECT_EQ(root.Count(), 0u);
}

TEST(SkeletonTest, ClipsFramesAndIds)
{
    Skeleton skeleton("S");
    Nx::Animation* pWalk = skeleton.FindAnimation("Walk", true);
    Nx::Animation* pRun = skeleton.FindAnimation("Run", true);
    // Clip names match regardless of case.
    EXPECT_EQ(skeleton.FindAnimation("WALK", false), pWalk);
    EXPECT_EQ(skeleton.FindAnimation("Jump", false), nullptr);
    // The low 16 bits of an id hold the clip's index in creation order. The high 16 bits hold a
    // counter that grows by one per clip and wraps at 16 bits.
    EXPECT_EQ(pWalk->id & 0xFFFF, 0u);
    EXPECT_EQ(pRun->id & 0xFFFF, 1u);
    EXPECT_EQ((pRun->id >> 16), ((pWalk->id >> 16) + 1) & 0xFFFF) << "one count a clip";
    EXPECT_EQ(skeleton.FindAnimationById(pRun->id), pRun);
    // An id matches only if both halves fit, so Walk's high half with Run's index finds nothing.
    EXPECT_EQ(skeleton.FindAnimationById((pWalk->id & 0xFFFF0000u) | 1u), nullptr)
        << "index 1 names a clip of another id";
    // Adding 5 points at index 6, and no clip has that index.
    EXPECT_EQ(skeleton.FindAnimationById(pRun->id + 5), nullptr);

    // SetFrames stores the pair smallest first, whatever the order given.
    pWalk->SetFrames(10, 2);
    EXPECT_EQ(pWalk->frames[0], 2);
    EXPECT_EQ(pWalk->frames[1], 10);
    pWalk->tracks.Resize(2);
    pWalk->dirty = false;
    EXPECT_FALSE(pWalk->NeedsBuild());
    // The same pair after ordering keeps the tracks and leaves the clip built.
    pWalk->SetFrames(2, 10);
    EXPECT_EQ(pWalk->tracks.Count(), 2u) << "the stored pair keeps the tracks";
    // A different pair drops the tracks and marks the clip as needing a build.
    pWalk->SetFrames(1, 10);
    EXPECT_EQ(pWalk->tracks.Count(), 0u);
    EXPECT_TRUE(pWalk->NeedsBuild());
}

TEST(SkeletonTest, Float3RotationFacesTheDirection)
{
    TreeNode entry;
    // A Float3 rotation is taken as a direction and turned into a quaternion.
    AddBone(entry, 0)->AddChild("Rotation")->Value().SetFloat3(Nx::Vector3f(1, 0, 0));
    Skeleton skeleton("S");
    skeleton.Load(entry, false);
    Nx::Quaternion expected;
    expected.SetFromDirection(Nx::Vector3f(1, 0, 0));
    const Nx::Quaternion& q = skeleton.GetBone(0)->rotation;
    EXPECT_FLOAT_EQ(q.x, expected.x);
    EXPECT_FLOAT_EQ(q.y, expected.y);
    EXPECT_FLOAT_EQ(q.z, expected.z);
    EXPECT_FLOAT_EQ(q.w, expected.w);
    // The quaternion turns the +Y axis onto the given direction, here +X.
    EXPECT_EQ(Nx::Vector3f(0, 1, 0) * q, Nx::Vector3f(1, 0, 0));
}

TEST(SkeletonTest, SavedTextIsGoldenAndReloads)
{
    TreeNode entry;
    TreeNode* pRoot = AddBone(entry, 0);
    pRoot->AddChild("Name")->Value().SetString("Root");
    TreeNode* pArm = AddBone(entry, 2);
    pArm->AddChild("Parent")->Value().SetUInt(0);
    // A numeric name is saved as the quoted string "7". Empty slot 1 writes nothing, while bone
    // 0's missing Position and Rotation are saved as zero and identity.
    pArm->AddChild("Name")->Value().SetUInt(7);
    AddPositionKeys(*pArm, {{4, 2}, {1, 1}});
    TreeNode* pClip = entry.AddChild("Animation");
    pClip->Value().SetString("Wave");
    pClip->AddChild("Frames")->Value().SetShort2(Nx::Vector2i(1, 4));
    pClip->AddChild("Duration")->Value().SetFloat3(Nx::Vector3f(0.25f, 1, 0.5f));
    pClip->AddChild("Looping")->Value().SetBool(true);
    pClip->AddChild("Layer")->Value().SetUInt(2);
    Skeleton skeleton("Body");
    skeleton.Load(entry, false);

    TreeNode root;
    root.Name() = "Core";
    skeleton.Save(root);
    const std::string sText = Text(root);
    const std::string sGolden =
        "Core\n{\n\tSkeleton = \"Body\"\n\t{\n"
        "\t\tBone = 0\n\t\t{\n\t\t\tName = \"Root\"\n\t\t\tPosition = 0.000000 0.000000 0.000000\n"
        "\t\t\tRotation = 0.000000 0.000000 0.000000 1.000000\n\t\t}\n\n"
        "\t\tBone = 2\n\t\t{\n\t\t\tParent = 0\n\t\t\tName = \"7\"\n\n"
        "\t\t\tPosition = 1.000000 2.000000 3.000000\n\t\t\t{\n\t\t\t\tSmooth = false\n\n"
        "\t\t\t\tFrames = UShort[]\n\t\t\t\t{\n\t\t\t\t\t1 4\n\t\t\t\t}\n\n"
        "\t\t\t\tValues = Float3[]\n\t\t\t\t{\n\t\t\t\t\t1.000000 0.000000 0.000000\n"
        "\t\t\t\t\t2.000000 0.000000 0.000000\n\t\t\t\t}\n\t\t\t}\n\n"
        "\t\t\tRotation = 0.000000 0.000000 0.000000 1.000000\n\t\t}\n\n"
        "\t\tAnimation = \"Wave\"\n\t\t{\n\t\t\tFrames = 1 4\n"
        "\t\t\tDuration = 0.250000 1.000000 0.500000\n\t\t\tLooping = true\n\t\t\tLayer = 2\n"
        "\t\t}\n\t}\n}\n";
    EXPECT_EQ(sText, sGolden);

    // Reading the saved text back and saving it again must give the same text, so the format
    // round-trips unchanged.
    TreeNode reread;
    ASSERT_TRUE(reread.ReadText(String(sText.c_str())));
    Skeleton copy("Body");
    // Child 0 of the read root is the Skeleton entry that Load expects.
    copy.Load(*reread.ElementAt(0), false);
    TreeNode root2;
    root2.Name() = "Core";
    copy.Save(root2);
    EXPECT_EQ(Text(root2), sText);
}
