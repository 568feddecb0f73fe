// A mesh: the geometry of one limb of a model template. Up to six per-vertex
// streams, a 16-bit index list and its primitive type, read from "Mesh"
// entries. The mesh derives what the entry does not carry (normals, tangents,
// the influence count, the interleaved layout and the bounds), skins itself
// on the CPU by a bone palette and draws through the graphics controller.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxBounds.h"
#include "basic/NxLock.h"
#include "basic/NxMatrix.h"
#include "basic/NxString.h"
#include "basic/NxTreeNode.h"
#include "basic/NxVector.h"
#include "render/NxVertexTypes.h"

#include <cstdint>

namespace Nx
{
class IGraphics;
class IVBO;

// "Lines" .. "Points"; "Unknown" for other codes.
const char* PrimitiveTypeName(uint32_t uCode);
// The code of a name (ASCII case ignored), 0xFFFFFFFF for none.
uint32_t PrimitiveTypeFromName(const String& sName);
// Primitives that n indices of the type describe.
uint32_t PrimitiveCount(uint32_t uCode, uint32_t uIndices);

// Welds normals by position: each vertex in order gathers itself and every
// vertex whose position is within 1e-6 in each component, and every gathered
// normal becomes the normalised sum. Through a grid of cells.
void WeldNormals(const Vector3f* pPositions, Vector3f* pNormals, uint32_t uCount);
// The same by comparing every pair; the reference for the grid.
void WeldNormalsQuadratic(const Vector3f* pPositions, Vector3f* pNormals, uint32_t uCount);

class Mesh
{
public:
    static constexpr uint32_t ABSENT = 0xFFFFFFFFu;
    // 16-bit indices address no more.
    static constexpr uint32_t MAX_VERTICES = 65536;

    explicit Mesh(const String& sName);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const String& GetName() const { return mName; }

    // Reads the streams of a "Mesh" node (again only when forced); always true.
    bool Load(const TreeNode& node, bool bForce);
    // Appends a "Mesh" node; false without vertices or indices.
    bool Save(TreeNode& parent);
    // Uploads what is due and draws; the primitives drawn.
    uint32_t Draw(IGraphics* pGraphics);
    // Deforms positions, normals and tangents by the palette.
    void Skin(IGraphics* pGraphics, const Array<Matrix43>& palette, uint32_t uInstances);
    void DropSkinnedData();
    void Clear();
    // Gives the buffer objects back to the graphics object that made them;
    // the streams stay and upload again at the next draw.
    void ReleaseBuffers();

    uint32_t GetVertexCount() const;
    uint32_t GetInfluenceCount() const;
    uint32_t GetPrimitiveCount() const;
    uint32_t GetSizeInMemory() const;
    bool HasGeometry() const { return mVertices.IsNotEmpty() && mIndices.IsNotEmpty(); }
    uint32_t GetPrimitive() const { return mPrimitive; }
    const BoundingBox& GetBounds() const { return mBounds; }

    const Array<Vector3f>& GetVertices() const { return mVertices; }
    const Array<Vector3f>& GetNormals() const { return mNormals; }
    const Array<Vector3f>& GetTangents() const { return mTangents; }
    const Array<Vector2f>& GetTexCoords() const { return mTexCoords; }
    const Array<Color4ub>& GetBoneIndices() const { return mBoneIndices; }
    const Array<Color4f>& GetBoneWeights() const { return mBoneWeights; }
    const Array<uint16_t>& GetIndices() const { return mIndices; }
    const Array<Vector3f>& GetSkinnedVertices() const { return mSkinnedVertices; }
    const Array<Vector3f>& GetSkinnedNormals() const { return mSkinnedNormals; }
    const Array<Vector3f>& GetSkinnedTangents() const { return mSkinnedTangents; }
    bool HasDerivedNormals() const { return mDerivedNormals; }
    uint32_t GetStride() const { return mStride; }
    uint32_t GetSkinnedStride() const { return mSkinnedStride; }
    IVBO* GetVertexBuffer() const { return mVertexBuffer; }
    IVBO* GetSkinnedBuffer() const { return mSkinnedBuffer; }
    IVBO* GetIndexBuffer() const { return mIndexBuffer; }

    void Lock() { SpinLock(mLock); }
    void Unlock() { SpinUnlock(mLock); }

private:
    void Rebuild(bool bPositions, bool bDeriveNormals, bool bNormalsOrTexCoords, bool bTexCoords, bool bBones,
                 bool bIndices);
    void CheckInvariants();
    void DeriveNormalsAndTangents();
    uint32_t ComputeInfluenceCount() const;
    void ResetLayout();
    // Streams, skinned arrays and indices emptied; layout and bounds reset.
    void EmptyArrays();
    bool SkinIntoBuffer(IGraphics* pGraphics, const Array<Matrix43>& palette);
    void SkinIntoArrays(const Array<Matrix43>& palette);
    template <typename Out> void SkinVertices(const Array<Matrix43>& palette, Out out);
    void UploadVertices(IGraphics* pGraphics, uint32_t uVertices);
    void SetStream(IGraphics* pGraphics, uint32_t uAttribute, const Array<Vector3f>& source,
                   const Array<Vector3f>& skinned, uint32_t uOffset, uint32_t uVertices);

    String mName;
    LockWord mLock = 0;
    Array<Vector3f> mVertices;
    Array<Vector3f> mNormals;
    Array<Vector3f> mTangents;
    Array<Vector2f> mTexCoords;
    Array<Color4ub> mBoneIndices;
    Array<Color4f> mBoneWeights;
    uint32_t mInfluences = 0;
    bool mDerivedNormals = true;
    Array<Vector3f> mSkinnedVertices, mSkinnedNormals, mSkinnedTangents;
    uint32_t mStride = 0;
    uint32_t mSkinnedStride = 0;
    uint32_t mPositionOffset = ABSENT, mNormalOffset = ABSENT, mTexCoordOffset = ABSENT,
             mTangentOffset = ABSENT, mBoneIndexOffset = ABSENT, mBoneWeightOffset = ABSENT;
    IVBO* mVertexBuffer = nullptr;
    IVBO* mSkinnedBuffer = nullptr;
    uint32_t mUploadedBytes = 0;
    uint32_t mSkinnedBytes = 0;
    Array<uint16_t> mIndices;
    uint32_t mPrimitive = PRIMITIVE_TRIANGLES;
    IVBO* mIndexBuffer = nullptr;
    uint32_t mUploadedIndices = 0;
    IGraphics* mGraphics = nullptr;
    BoundingBox mBounds;
    // A vertex buffer that could not be mapped is not tried again until the next load.
    bool mVertexBufferFailed = false;
};
} // namespace Nx
