// Mesh and skeleton files from untrusted bytes: the whole file goes through
// the document loader, every "Mesh" and "Skeleton" entry (the root or its
// children) is loaded, the mesh's invariants are checked and it is skinned by
// a palette smaller than its bone indices may reach. What each saves must
// load into a fresh one and save again to the same bytes.
#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "scene/NxMesh.h"
#include "scene/NxSkeleton.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
bool SameBytes(const Nx::TreeNode& a, const Nx::TreeNode& b)
{
    Nx::ByteBuffer x, y;
    a.WriteBinary(x);
    b.WriteBinary(y);
    return x.Size() == y.Size() && std::memcmp(x.Data(), y.Data(), x.Size()) == 0;
}

void CheckMesh(const Nx::Mesh& mesh)
{
    const uint32_t v = mesh.GetVertexCount();
    for (uint32_t u : {mesh.GetNormals().Count(), mesh.GetTexCoords().Count(), mesh.GetBoneIndices().Count(),
                       mesh.GetBoneWeights().Count(), mesh.GetTangents().Count()})
        if (u != 0 && u != v)
            __builtin_trap();
    for (uint16_t i : mesh.GetIndices())
        if (i >= v)
            __builtin_trap();
    if (v > Nx::Mesh::MAX_VERTICES)
        __builtin_trap();
}

void FuzzMesh(const Nx::TreeNode& entry)
{
    Nx::Mesh mesh("fuzz");
    if (!mesh.Load(entry, false))
        __builtin_trap();
    CheckMesh(mesh);
    static Nx::Array<Nx::Matrix43> s_palette;
    if (s_palette.IsEmpty())
        s_palette.Resize(3);
    mesh.Skin(nullptr, s_palette, 1);

    Nx::TreeNode first, second;
    if (!mesh.Save(first))
        return;
    Nx::Mesh copy("fuzz");
    copy.Load(*first.ElementAt(0), false);
    CheckMesh(copy);
    if (!copy.Save(second) || !SameBytes(first, second))
        __builtin_trap();
}

void FuzzSkeleton(const Nx::TreeNode& entry)
{
    Nx::Skeleton skeleton("fuzz");
    if (!skeleton.Load(entry, false))
        __builtin_trap();
    for (Nx::Bone* pBone : skeleton.GetBones())
    {
        if (!pBone)
            continue;
        for (uint32_t i = 1; i < pBone->positionKeys.Count(); ++i)
            if (pBone->positionKeys[i - 1].frame >= pBone->positionKeys[i].frame)
                __builtin_trap(); // sorted, one key a frame
        for (uint32_t i = 1; i < pBone->rotationKeys.Count(); ++i)
            if (pBone->rotationKeys[i - 1].frame >= pBone->rotationKeys[i].frame)
                __builtin_trap();
    }
    Nx::TreeNode first, second;
    skeleton.Save(first);
    if (first.Count() == 0)
        return;
    Nx::Skeleton copy("fuzz");
    copy.Load(*first.ElementAt(0), false);
    copy.Save(second);
    if (!SameBytes(first, second))
        __builtin_trap();
}

void Visit(const Nx::TreeNode& node)
{
    if (node.Name() == Nx::String("Mesh"))
        FuzzMesh(node);
    else if (node.Name() == Nx::String("Skeleton"))
        FuzzSkeleton(node);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static bool s_bQuiet = Nx::LogOpen(nullptr); // no log file for the fuzzer
    (void)s_bQuiet;
    if (uSize > (1u << 16))
        return 0;
    std::vector<uint8_t> bytes(pData, pData + uSize);
    Nx::TreeNode root;
    if (!root.LoadDocument(bytes.data(), uint32_t(bytes.size()), "fuzz"))
        return 0;
    Visit(root);
    for (uint32_t i = 0; i < root.Count(); ++i)
        Visit(*root.ElementAt(i));
    return 0;
}
