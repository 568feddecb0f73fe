/*
 * Holds a mesh's vertex streams and its 16-bit index list, loaded from and saved to a tree,
 * checked against each other, completed with derived normals and tangents, and laid out as one
 * interleaved vertex buffer. Load empties the arrays, copies the streams, runs CheckInvariants and
 * then Rebuild, which derives what is missing and recomputes the stream offsets and strides.
 * Rebuild and ReleaseBuffers zero the uploaded byte and index counts, which makes the next Draw
 * upload vertices and indices again. Skin transforms positions, normals and tangents on the CPU
 * into a second buffer or into skinned arrays, and SetStream picks among these, the vertex buffer
 * and client memory when drawing. The public methods take the spin lock mLock around their work on
 * this shared state.
 */
#include "scene/NxMesh.h"

#include "basic/NxLog.h"
#include "render/NxIGraphics.h"
#include "render/NxVertexTypes.h"
#include "render/NxIVBO.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Nx
{
namespace
{

// The index into this table is the primitive code; the name also serves as the key under which
// Load finds and Save writes the index list.
const char* const s_apcPrimitiveNames[] = {"Lines",        "Line Strip", "Triangles",  "Triangle Strip",
                                           "Triangle Fan", "Quads",      "Quad Strip", "Points"};

// Every element is assigned T() after the resize, so the sums that DeriveNormalsAndTangents builds
// with += start from zero, whatever Resize leaves in the elements.
template <typename T> void ResizeZeroed(Array<T>& array, uint32_t uCount)
{
    array.Clear();
    array.Resize(uCount);
    for (uint32_t i = 0; i < uCount; ++i)
        array[i] = T();
}

// Copies an array value of the given element type; false for another type.
template <typename T> bool CopyStream(const TreeValue& value, uint8_t uType, Array<T>& out)
{
    // The type tag combines the array flag with the element type; a scalar or an array of another
    // type is refused, so Load leaves that stream as it was and its flag false.
    if (value.GetType() != (TreeValue::TYPE_ARRAY | uType))
        return false;
    TreeValue& source = const_cast<TreeValue&>(value);
    const Array<T>* pSource = nullptr;
    if constexpr (std::is_same<T, Vector3f>::value)
        pSource = &source.Float3Array();
    else if constexpr (std::is_same<T, Vector2f>::value)
        pSource = &source.Float2Array();
    else if constexpr (std::is_same<T, Color4f>::value)
        pSource = &source.Float4Array();
    else if constexpr (std::is_same<T, Color4ub>::value)
        pSource = &source.ColorArray();
    else
        pSource = &source.UShortArray();
    out.CopyFrom(*pSource);
    return true;
}

template <typename T> void CopyArray(const Array<T>& source, Array<T>& target)
{
    target.CopyFrom(source);
}

// Drops a per-vertex stream whose count differs from the vertex count.
template <typename T>
bool DropMismatched(Array<T>& stream, uint32_t uVertices, const char* pcStream, const String& sMesh)
{
    // An empty stream counts as absent rather than mismatched and is left alone.
    if (stream.IsEmpty() || stream.Count() == uVertices)
        return false;
    LogPrintf("[WARNING] Mesh \"%s\": %u %s for %u vertices, stream dropped\n", sMesh.c_str(), stream.Count(),
              pcStream, uVertices);
    stream.Clear();
    return true;
}

// Sums the gathered normals (v first, then the others in ascending order) and
// stores the normalised sum in every one of them.
void StoreWelded(Vector3f* pNormals, uint32_t v, const uint32_t* pOthers, size_t uOthers)
{
    // The sum starts from v's own normal, so a vertex without partners only gets its normal
    // normalised; e.g. two coincident vertices with normals (0, 0, 1) and (1, 0, 0) both end with
    // about (0.707, 0, 0.707).
    Vector3f sum = pNormals[v];
    for (size_t i = 0; i < uOthers; ++i)
        sum += pNormals[pOthers[i]];
    sum.Normalize();
    pNormals[v] = sum;
    for (size_t i = 0; i < uOthers; ++i)
        pNormals[pOthers[i]] = sum;
}

// Grid cells of 1e-4: positions within 1e-6 of each other lie in the same or
// neighbouring cells, and a neighbour matters only near a cell's edge. Cells
// are shifted by half a cell so that round coordinates lie mid-cell.
constexpr double CELL_SCALE = 1e4;
// A vertex counts as near an edge when its fraction within the cell is below 0.05 or above 0.95,
// i.e. within 5e-6 of a cell boundary.
constexpr double EDGE = 0.05;

// Cells are found by a hash of their coordinates; cells sharing a hash only
// add candidates, which the exact comparison then sorts out.
uint64_t CellHash(int64_t x, int64_t y, int64_t z)
{
    // Mixes the three cell coordinates into one 64-bit value; the bucket lambda in WeldNormals
    // uses only its upper 32 bits.
    uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

int64_t CellOf(float f, double& fraction)
{
    // Example: f = 0.00012 gives d = 1.7, cell 1 and fraction 0.7; f = 0 gives d = 0.5, cell 0 and
    // fraction 0.5, the middle of a cell.
    double d = double(f) * CELL_SCALE + 0.5;
    double c = std::floor(d);
    fraction = d - c;
    // Clamping keeps the conversion to int64_t in range for very large finite coordinates.
    const double LIMIT = 4.0e18;
    return int64_t(std::max(-LIMIT, std::min(LIMIT, c)));
}

bool IsFinite(const Vector3f& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

const char* PrimitiveTypeName(uint32_t uCode)
{
    return uCode < 8 ? s_apcPrimitiveNames[uCode] : "Unknown";
}

// The comparison is exact, with no case folding; 0xFFFFFFFF means the name is not a primitive, and
// Load then skips that child.
uint32_t PrimitiveTypeFromName(const String& sName)
{
    for (uint32_t u = 0; u < 8; ++u)
        if (sName == String(s_apcPrimitiveNames[u]))
            return u;
    return 0xFFFFFFFFu;
}

// Counts primitives from an index count; e.g. a triangle strip of 5 indices gives 3 and a line
// strip of 4 gives 3, and an unknown code gives 0.
uint32_t PrimitiveCount(uint32_t uCode, uint32_t n)
{
    switch (uCode)
    {
    case PRIMITIVE_LINES:
    case PRIMITIVE_QUADS:
        return n / 2;
    case PRIMITIVE_LINE_STRIP:
        return n ? n - 1 : 0;
    case PRIMITIVE_TRIANGLES:
        return n / 3;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN:
    case PRIMITIVE_QUAD_STRIP:
        return n < 2 ? 0 : n - 2;
    case PRIMITIVE_POINTS:
        return n;
    default:
        return 0;
    }
}

// Compares every pair of vertices; it takes quadratic time but gives the same groups and summation
// order that WeldNormals reproduces.
void WeldNormalsQuadratic(const Vector3f* pPositions, Vector3f* pNormals, uint32_t uCount)
{
    std::vector<uint32_t> others;
    for (uint32_t v = 0; v < uCount; ++v)
    {
        others.clear();
        for (uint32_t u = 0; u < uCount; ++u)
            if (u != v && pPositions[u] == pPositions[v])
                others.push_back(u);
        StoreWelded(pNormals, v, others.data(), others.size());
    }
}

void WeldNormals(const Vector3f* pPositions, Vector3f* pNormals, uint32_t uCount)
{
    // Each vertex's cell is found once: its hash bucket (NONE for a non-finite
    // position, which equals none but itself) and the neighbours its place near
    // the cell's edges brings in, bits 0..5 for -x, +x, -y, +y, -z, +z (only
    // such a vertex works out its cell's coordinates again).
    const uint32_t NONE = 0xFFFFFFFFu;
    // Buckets are a power of two, at least 16 and at least the vertex count, so the mask picks a
    // bucket; e.g. 100 vertices give 128 buckets and mask 127.
    uint32_t uBuckets = 16;
    while (uBuckets < uCount)
        uBuckets <<= 1;
    const uint32_t uMask = uBuckets - 1;
    auto bucket = [uMask](int64_t x, int64_t y, int64_t z)
    { return uint32_t(CellHash(x, y, z) >> 32) & uMask; };
    // start has two extra slots because counts go in at b + 2, which leaves start[b + 1] at bucket
    // b's beginning after the prefix sum.
    std::vector<uint32_t> bucketOf(uCount), start(uBuckets + 2, 0), order(uCount);
    std::vector<uint8_t> edges(uCount, 0);
    for (uint32_t v = 0; v < uCount; ++v)
    {
        const Vector3f& p = pPositions[v];
        // A non-finite position joins no bucket and gathers no partners, so its normal is only
        // normalised.
        if (!IsFinite(p))
        {
            bucketOf[v] = NONE;
            continue;
        }
        double fx, fy, fz;
        const int64_t kx = CellOf(p.x, fx), ky = CellOf(p.y, fy), kz = CellOf(p.z, fz);
        bucketOf[v] = bucket(kx, ky, kz);
        ++start[bucketOf[v] + 2];
        edges[v] = uint8_t((fx < EDGE ? 1 : 0) | (fx > 1 - EDGE ? 2 : 0) | (fy < EDGE ? 4 : 0) |
                           (fy > 1 - EDGE ? 8 : 0) | (fz < EDGE ? 16 : 0) | (fz > 1 - EDGE ? 32 : 0));
    }
    // Counting sort by bucket; stable, so each bucket lists its vertices in
    // ascending order. Filling moves each start on to its bucket's end, which
    // leaves bucket b at [start[b], start[b + 1]).
    for (uint32_t i = 2; i < uBuckets + 2; ++i)
        start[i] += start[i - 1];
    // Example: bucket 0 holds two vertices and bucket 1 one; after the prefix sum start[1..3] is
    // 0, 2, 3, filling moves start[1] to 2 and start[2] to 3, and the buckets lie at [0, 2) and
    // [2, 3).
    for (uint32_t v = 0; v < uCount; ++v)
        if (bucketOf[v] != NONE)
            order[start[bucketOf[v] + 1]++] = v;

    // Buckets only add candidates: the exact comparison sorts them out.
    std::vector<uint32_t> others;
    // Because order lists each bucket in ascending vertex order, the partners from a single bucket
    // arrive already sorted.
    auto gather = [&](uint32_t uBucket, uint32_t v)
    {
        for (uint32_t i = start[uBucket]; i < start[uBucket + 1]; ++i)
            if (order[i] != v && pPositions[order[i]] == pPositions[v])
                others.push_back(order[i]);
    };
    for (uint32_t v = 0; v < uCount; ++v)
    {
        others.clear();
        if (bucketOf[v] != NONE)
        {
            gather(bucketOf[v], v);
            // Only a vertex near a cell edge recomputes its cell coordinates; the fractions are
            // not needed again and go into f.
            if (const uint8_t e = edges[v])
            {
                double f;
                const Vector3f& p = pPositions[v];
                const int64_t kx = CellOf(p.x, f), ky = CellOf(p.y, f), kz = CellOf(p.z, f);
                // The vertex's own bucket is marked seen at the start; a bucket gathered twice
                // would put a partner in others twice and count its normal twice in the sum.
                uint32_t aSeen[27] = {bucketOf[v]}, uSeen = 1;
                for (int dx = e & 1 ? -1 : 0; dx <= (e & 2 ? 1 : 0); ++dx)
                    for (int dy = e & 4 ? -1 : 0; dy <= (e & 8 ? 1 : 0); ++dy)
                        for (int dz = e & 16 ? -1 : 0; dz <= (e & 32 ? 1 : 0); ++dz)
                        {
                            // Cells sharing a bucket are gathered once.
                            const uint32_t k = bucket(kx + dx, ky + dy, kz + dz);
                            if (std::find(aSeen, aSeen + uSeen, k) != aSeen + uSeen)
                                continue;
                            aSeen[uSeen++] = k;
                            gather(k, v);
                        }
                // Partners from several buckets are appended bucket by bucket; sorting restores
                // ascending order, so the floating-point sum is formed in the same order as in
                // WeldNormalsQuadratic.
                if (uSeen > 1)
                    std::sort(others.begin(), others.end());
            }
        }
        StoreWelded(pNormals, v, others.data(), others.size());
    }
}

Mesh::Mesh(const String& sName) : mName(sName) {}

Mesh::~Mesh()
{
    ReleaseBuffers();
}

// Buffers are handed back only when the graphics object is known, which Draw and SkinIntoBuffer
// record; zeroing the counts makes the next Draw upload everything again.
void Mesh::ReleaseBuffers()
{
    SpinGuard guard(mLock);
    for (IVBO* pBuffer : {mIndexBuffer, mSkinnedBuffer, mVertexBuffer})
        if (pBuffer && mGraphics)
            mGraphics->ReleaseVBO(pBuffer);
    mIndexBuffer = mSkinnedBuffer = mVertexBuffer = nullptr;
    mUploadedBytes = mSkinnedBytes = mUploadedIndices = 0;
}

// The first non-empty stream of positions, normals and texture coordinates gives the count, and
// the skinned positions come last; CheckInvariants measures every stream against this count.
uint32_t Mesh::GetVertexCount() const
{
    if (mVertices.IsNotEmpty())
        return mVertices.Count();
    if (mNormals.IsNotEmpty())
        return mNormals.Count();
    if (mTexCoords.IsNotEmpty())
        return mTexCoords.Count();
    return mSkinnedVertices.Count();
}

// Skinning needs both bone streams of equal length; otherwise 0 is returned, which stops Skin and
// makes Save leave the bone streams out.
uint32_t Mesh::GetInfluenceCount() const
{
    return mBoneWeights.IsNotEmpty() && mBoneWeights.Count() == mBoneIndices.Count() ? mInfluences : 0;
}

// Once indices are uploaded, the uploaded count is used in place of the array's count.
uint32_t Mesh::GetPrimitiveCount() const
{
    return PrimitiveCount(mPrimitive, mUploadedIndices ? mUploadedIndices : mIndices.Count());
}

// Bytes per element: 2 per index, 12 per three-float vector, 8 per texture coordinate, 16 per
// weight and 4 per bone index, with skinned copies not counted; e.g. 100 vertices with positions
// and normals plus 300 indices give 3000.
uint32_t Mesh::GetSizeInMemory() const
{
    return 2 * mIndices.Count() + 12 * (mVertices.Count() + mNormals.Count() + mTangents.Count()) +
           8 * mTexCoords.Count() + 16 * mBoneWeights.Count() + 4 * mBoneIndices.Count();
}

void Mesh::ResetLayout()
{
    mStride = mSkinnedStride = 0;
    mPositionOffset = mNormalOffset = mTexCoordOffset = mTangentOffset = mBoneIndexOffset =
        mBoneWeightOffset = ABSENT;
}

// With no normals left, none come from a file, so mDerivedNormals is set and Save will not write
// normals.
void Mesh::EmptyArrays()
{
    for (auto* pArray :
         {&mVertices, &mNormals, &mTangents, &mSkinnedVertices, &mSkinnedNormals, &mSkinnedTangents})
        pArray->Clear();
    mTexCoords.Clear();
    mBoneIndices.Clear();
    mBoneWeights.Clear();
    mIndices.Clear();
    mDerivedNormals = true;
    ResetLayout();
    mBounds.Clear();
}

bool Mesh::Load(const TreeNode& node, bool bForce)
{
    // Tested under the lock: two loader threads may load one mesh, and the
    // second must see the first one's geometry, not empty it half-read.
    SpinGuard guard(mLock);
    // Existing geometry is kept unless bForce is set, and true is returned without reading the
    // node.
    if (HasGeometry() && !bForce)
        return true;
    EmptyArrays();

    bool bPositions = false, bNormals = false, bTexCoords = false, bBones = false, bIndices = false;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        const String& sKey = child.Name();
        const TreeValue& value = child.Value();
        // Keys are compared exactly; each flag records whether its stream was read, and Rebuild
        // uses the flags to decide what to derive and lay out again.
        if (sKey == String("Vertices"))
            bPositions |= CopyStream(value, TreeValue::TYPE_FLOAT3, mVertices);
        else if (sKey == String("Normals"))
        {
            if (CopyStream(value, TreeValue::TYPE_FLOAT3, mNormals))
            {
                // Normals from the file are marked as not derived, so Save writes them back and
                // Rebuild keeps them.
                mDerivedNormals = false;
                bNormals = true;
            }
        }
        else if (sKey == String("TexCoords 0"))
            bTexCoords |= CopyStream(value, TreeValue::TYPE_FLOAT2, mTexCoords);
        else if (sKey == String("Bone Weights"))
            bBones |= CopyStream(value, TreeValue::TYPE_FLOAT4, mBoneWeights);
        else if (sKey == String("Bone Indices"))
            bBones |= CopyStream(value, TreeValue::TYPE_COLOR, mBoneIndices);
        else
        {
            // Any other key that names a primitive sets the primitive and supplies the indices;
            // any key that is neither a stream nor a primitive is ignored.
            uint32_t uCode = PrimitiveTypeFromName(sKey);
            if (uCode == 0xFFFFFFFFu)
                continue;
            mPrimitive = uCode;
            bIndices |= CopyStream(value, TreeValue::TYPE_USHORT, mIndices);
        }
    }
    // The checks run before Rebuild because DeriveNormalsAndTangents indexes the vertex streams
    // with the stored indices without testing them.
    CheckInvariants();
    // Normals are derived only when none were read or they were just dropped, and tangents
    // whenever normals or texture coordinates came in.
    Rebuild(bPositions, mDerivedNormals, bNormals || bTexCoords, bTexCoords, bBones, bIndices);
    return true;
}

// What the file gives is not trusted: too many vertices empty the mesh, a
// stream of another length is dropped, and so is an index list that reaches
// past the vertices.
void Mesh::CheckInvariants()
{
    uint32_t uVertices = GetVertexCount();
    // Too many vertices empty the streams and indices, so Draw then finds nothing to draw.
    if (uVertices > MAX_VERTICES)
    {
        LogPrintf("[WARNING] Mesh \"%s\": %u vertices, more than %u, refused\n", mName.c_str(), uVertices,
                  MAX_VERTICES);
        for (auto* pArray : {&mVertices, &mNormals})
            pArray->Clear();
        mTexCoords.Clear();
        mBoneIndices.Clear();
        mBoneWeights.Clear();
        mIndices.Clear();
        mDerivedNormals = true;
        return;
    }
    // Dropping the file's normals marks them derived again, so Rebuild recomputes them.
    if (DropMismatched(mNormals, uVertices, "normals", mName))
        mDerivedNormals = true;
    DropMismatched(mTexCoords, uVertices, "texture coordinates", mName);
    DropMismatched(mBoneIndices, uVertices, "bone indices", mName);
    DropMismatched(mBoneWeights, uVertices, "bone weights", mName);
    for (uint16_t uIndex : mIndices)
    {
        // A single index at or past the vertex count drops the whole list; e.g. 3 vertices with an
        // index 3 leave no indices, so Draw returns 0.
        if (uIndex >= uVertices)
        {
            LogPrintf("[WARNING] Mesh \"%s\": index %u for %u vertices, indices dropped\n", mName.c_str(),
                      uIndex, uVertices);
            mIndices.Clear();
            break;
        }
    }
}

void Mesh::Rebuild(bool bPositions, bool bDeriveNormals, bool bNormalsOrTexCoords, bool bTexCoords,
                   bool bBones, bool bIndices)
{
    // bLayout collects every reason to rebuild the layout; with none, the offsets, strides and
    // uploaded data stay as they are.
    bool bLayout = bPositions;
    bool bTangents = bNormalsOrTexCoords;
    if (bIndices)
    {
        // A zero count makes the next Draw upload the new indices.
        mUploadedIndices = 0;
        bLayout = true;
    }
    if (bTexCoords)
        bTangents = bLayout = true;
    if (bDeriveNormals)
    {
        // Derived normals are cleared first so that DeriveNormalsAndTangents finds their count
        // unequal to the vertex count and computes them afresh.
        mNormals.Clear();
        mSkinnedNormals.Clear();
        mDerivedNormals = true;
        bTangents = bLayout = true;
    }
    if (bTangents)
    {
        // Tangents are cleared because DeriveNormalsAndTangents returns at once while any tangents
        // exist.
        mTangents.Clear();
        mSkinnedTangents.Clear();
        DeriveNormalsAndTangents();
        bLayout = true;
    }
    if (bBones)
    {
        mInfluences = ComputeInfluenceCount();
        bLayout = true;
    }
    if (!bLayout)
        return;
    // Zeroed byte counts send the next Draw back to UploadVertices, and the stale skinned copies
    // must not override the new layout in SetStream.
    mUploadedBytes = mSkinnedBytes = 0;
    mSkinnedVertices.Clear();
    mSkinnedNormals.Clear();
    mSkinnedTangents.Clear();
    ResetLayout();
    // Offsets follow the listed order; the three skinned streams come first, so their offsets also
    // hold within the shorter skinned stride; e.g. positions, normals, tangents and texture
    // coordinates give offsets 0, 12, 24, 36, a stride of 44 and a skinned stride of 36.
    struct Stream
    {
        bool bPresent;
        uint32_t* pOffset;
        uint32_t uBytes;
        bool bSkinned;
    } aStreams[] = {
        {mVertices.IsNotEmpty(), &mPositionOffset, 12, true},
        {mNormals.IsNotEmpty(), &mNormalOffset, 12, true},
        {mTangents.IsNotEmpty(), &mTangentOffset, 12, true},
        {mTexCoords.IsNotEmpty(), &mTexCoordOffset, 8, false},
        {mBoneIndices.IsNotEmpty(), &mBoneIndexOffset, 4, false},
        {mBoneWeights.IsNotEmpty(), &mBoneWeightOffset, 16, false},
    };
    for (const Stream& s : aStreams)
    {
        if (!s.bPresent)
            continue;
        *s.pOffset = mStride;
        mStride += s.uBytes;
        if (s.bSkinned)
            mSkinnedStride += s.uBytes;
    }
    // The skinned positions were cleared above, so the bounds here cover the unskinned positions.
    mBounds.Clear();
    for (const Vector3f& p : mSkinnedVertices.IsNotEmpty() ? mSkinnedVertices : mVertices)
        mBounds.AddPoint(p);
}

// Returns the highest weight slot that is non-zero in any vertex; e.g. weights (0.7, 0.3, 0, 0)
// and (1, 0, 0, 0) give 2, and any non-zero fourth weight gives 4 at once.
uint32_t Mesh::ComputeInfluenceCount() const
{
    uint32_t uMost = 0;
    for (uint32_t i = mBoneWeights.Count(); i-- > 0;)
    {
        const Color4f& w = mBoneWeights[i];
        if (w.a != 0)
            return 4;
        uint32_t k = w.b != 0 ? 3 : w.g != 0 ? 2 : w.r != 0 ? 1 : 0;
        uMost = std::max(uMost, k);
    }
    return uMost;
}

void Mesh::DeriveNormalsAndTangents()
{
    const uint32_t V = mVertices.Count();
    // Needs positions, one texture coordinate per vertex and no tangents yet; points and lines get
    // no tangents.
    if (mTangents.IsNotEmpty() || V == 0 || mTexCoords.Count() != V || mPrimitive == PRIMITIVE_POINTS ||
        mPrimitive == PRIMITIVE_LINES || mPrimitive == PRIMITIVE_LINE_STRIP)
        return;
    std::vector<Vector3f> bitangents(V);
    // Normals from the file are kept; only a missing or mismatched set is rebuilt from the faces.
    const bool bDerive = mNormals.Count() != V;
    if (bDerive)
        ResizeZeroed(mNormals, V);
    ResizeZeroed(mTangents, V);
    // Only triangle lists add face contributions; for other primitives the derived normals and the
    // bitangents stay zero before welding.
    if (mPrimitive == PRIMITIVE_TRIANGLES)
    {
        for (uint32_t i = 0; i + 3 <= mIndices.Count(); i += 3)
        {
            // The loader keeps indices below V.
            const uint32_t i0 = mIndices[i], i1 = mIndices[i + 1], i2 = mIndices[i + 2];
            const Vector3f e1 = mVertices[i1] - mVertices[i0], e2 = mVertices[i2] - mVertices[i0];
            const Vector2f& t0 = mTexCoords[i0];
            const Vector2f d1(mTexCoords[i1].x - t0.x, mTexCoords[i1].y - t0.y);
            const Vector2f d2(mTexCoords[i2].x - t0.x, mTexCoords[i2].y - t0.y);
            if (bDerive)
            {
                Vector3f face;
                // The cross product is left unnormalised, so its length, twice the triangle's
                // area, makes larger faces weigh more in each vertex normal.
                Vector3f::Cross(e1, e2, face);
                mNormals[i0] += face;
                mNormals[i1] += face;
                mNormals[i2] += face;
            }
            // For UV edges d1 = (1, 0) and d2 = (0, 1), det is 1 and the bitangent is e2; a det
            // near zero means degenerate texture coordinates, and that face adds no bitangent.
            const float det = d1.x * d2.y - d2.x * d1.y;
            if (std::fabs(det) > 1e-6f)
            {
                const float r = 1.0f / det;
                const Vector3f b = (e2 * d1.x - e1 * d2.x) * r;
                bitangents[i0] += b;
                bitangents[i1] += b;
                bitangents[i2] += b;
            }
        }
    }
    // Welding gives vertices at exactly the same position one shared normal, which hides the seams
    // between faces that were split only by their texture coordinates.
    if (bDerive)
        WeldNormals(mVertices.Data(), mNormals.Data(), V);
    for (uint32_t v = 0; v < V; ++v)
    {
        Vector3f t;
        // The tangent is perpendicular to both the bitangent and the normal; it is flipped when
        // cross(t, b) points away from the normal, so every vertex's frame has the same
        // handedness.
        Vector3f::Cross(bitangents[v], mNormals[v], t);
        t.Normalize();
        Vector3f check;
        Vector3f::Cross(t, bitangents[v], check);
        if (check.Dot(mNormals[v]) < 0)
            t.Flip();
        mTangents[v] = t;
    }
}

bool Mesh::Save(TreeNode& parent)
{
    SpinGuard guard(mLock);
    // Without geometry nothing is added to the parent and false is returned.
    if (!HasGeometry())
        return false;
    TreeNode* pMesh = parent.AddChild("Mesh");
    pMesh->Value().SetString(mName);
    CopyArray(mVertices, pMesh->AddChild("Vertices")->Value().Float3Array());
    // Derived normals are not written, since Load derives them again.
    if (mNormals.IsNotEmpty() && !mDerivedNormals)
        CopyArray(mNormals, pMesh->AddChild("Normals")->Value().Float3Array());
    if (mTexCoords.IsNotEmpty())
        CopyArray(mTexCoords, pMesh->AddChild("TexCoords 0")->Value().Float2Array());
    if (GetInfluenceCount())
    {
        CopyArray(mBoneWeights, pMesh->AddChild("Bone Weights")->Value().Float4Array());
        CopyArray(mBoneIndices, pMesh->AddChild("Bone Indices")->Value().ColorArray());
    }
    // The index list goes under its primitive's name, which is the key Load looks up.
    CopyArray(mIndices, pMesh->AddChild(PrimitiveTypeName(mPrimitive))->Value().UShortArray());
    return true;
}

void Mesh::DropSkinnedData()
{
    SpinGuard guard(mLock);
    mSkinnedVertices.Clear();
    mSkinnedNormals.Clear();
    mSkinnedTangents.Clear();
    // A zero byte count makes SetStream stop reading from the skinned buffer.
    mSkinnedBytes = 0;
}

void Mesh::Clear()
{
    SpinGuard guard(mLock);
    EmptyArrays();
    mInfluences = 0;
    mUploadedBytes = mSkinnedBytes = mUploadedIndices = 0;
    // Clearing the failure flag lets the next upload try a vertex buffer again.
    mVertexBufferFailed = false;
    for (IVBO* pBuffer : {mVertexBuffer, mSkinnedBuffer, mIndexBuffer})
        if (pBuffer)
            pBuffer->Release();
}

// Calls out(vertex, position, normal, tangent, streams) from the last vertex
// to the first; streams: 1 positions, 2 with normals, 3 with tangents.
template <typename Out> void Mesh::SkinVertices(const Array<Matrix43>& palette, Out out)
{
    // Tangents count only together with normals, since three streams means positions, normals and
    // tangents.
    const uint32_t uStreams = mNormalOffset == ABSENT ? 1 : mTangentOffset == ABSENT ? 2 : 3;
    const uint32_t uMesh = GetInfluenceCount();
    const uint32_t uBones = palette.Count();
    static const Vector3f s_zero;
    for (uint32_t v = mVertices.Count(); v-- > 0;)
    {
        const Color4f& weight = mBoneWeights[v];
        const Color4ub& index = mBoneIndices[v];
        const float aw[4] = {weight.r, weight.g, weight.b, weight.a};
        const uint8_t ai[4] = {index.r, index.g, index.b, index.a};
        // Trailing zero weights are trimmed; e.g. weights (0.6, 0.4, 0, 0) in a mesh with 4
        // influences leave n = 2, and n = 0 passes the vertex through unchanged.
        uint32_t n = uMesh;
        while (n > 0 && aw[n - 1] == 0)
            --n;
        const Vector3f& p = mVertices[v];
        const Vector3f& nrm = uStreams >= 2 ? mNormals[v] : s_zero;
        const Vector3f& tan = uStreams >= 3 ? mTangents[v] : s_zero;
        if (n == 0)
        {
            out(v, p, nrm, tan, uStreams);
            continue;
        }
        Vector3f sp, sn, st;
        for (uint32_t k = 0; k < n; ++k)
        {
            // A mesh made for a larger skeleton than the palette's skips the missing bones.
            if (ai[k] >= uBones)
                continue;
            // The matrix's columns start at m[0], m[4] and m[8] with the translation at m[12..14];
            // normals and tangents leave out the translation.
            const float* m = palette[ai[k]].m;
            const float w = aw[k];
            sp += Vector3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                           m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                           m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]) *
                  w;
            if (uStreams >= 2)
                sn += Vector3f(m[0] * nrm.x + m[4] * nrm.y + m[8] * nrm.z,
                               m[1] * nrm.x + m[5] * nrm.y + m[9] * nrm.z,
                               m[2] * nrm.x + m[6] * nrm.y + m[10] * nrm.z) *
                      w;
            st += Vector3f(m[0] * tan.x + m[4] * tan.y + m[8] * tan.z,
                           m[1] * tan.x + m[5] * tan.y + m[9] * tan.z,
                           m[2] * tan.x + m[6] * tan.y + m[10] * tan.z) *
                  w;
        }
        // Blends of several bones are renormalised, while a single bone's transform of the normal
        // and tangent is passed on as computed.
        if (n > 1 && uStreams >= 2)
            sn.Normalize();
        if (n > 1 && uStreams >= 3)
            st.Normalize();
        out(v, sp, sn, st, uStreams);
    }
}

bool Mesh::SkinIntoBuffer(IGraphics* pGraphics, const Array<Matrix43>& palette)
{
    if (!mSkinnedBuffer)
    {
        // The graphics object is recorded so ReleaseBuffers can later hand the buffer back; if no
        // buffer can be made, false sends Skin to the arrays, and the next call tries again.
        mSkinnedBuffer = pGraphics->CreateVBO();
        mGraphics = pGraphics;
        if (!mSkinnedBuffer)
            return false;
    }
    const uint32_t uBytes = mSkinnedStride * mVertices.Count();
    mSkinnedBuffer->Lock();
    uint8_t* pBase = static_cast<uint8_t*>(mSkinnedBuffer->Map(uBytes, IVBO::KIND_VERTEX, false));
    if (!pBase)
    {
        // A buffer object that cannot be mapped: the arrays take the results.
        mSkinnedBuffer->Unlock();
        mSkinnedBytes = 0;
        return false;
    }
    // A non-zero byte count makes SetStream read positions, normals and tangents from this buffer.
    mSkinnedBytes = uBytes;
    const uint32_t uStride = mSkinnedStride, uNormal = mNormalOffset, uTangent = mTangentOffset,
                   uPosition = mPositionOffset;
    SkinVertices(palette,
                 [&](uint32_t v, const Vector3f& p, const Vector3f& n, const Vector3f& t, uint32_t uStreams)
                 {
                     uint8_t* pVertex = pBase + size_t(v) * uStride;
                     std::memcpy(pVertex + uPosition, &p, 12);
                     if (uStreams >= 2)
                         std::memcpy(pVertex + uNormal, &n, 12);
                     if (uStreams >= 3)
                         std::memcpy(pVertex + uTangent, &t, 12);
                 });
    mSkinnedBuffer->Unlock();
    return true;
}

void Mesh::SkinIntoArrays(const Array<Matrix43>& palette)
{
    // An array is reallocated only when its count changes, so skinning every frame reuses the same
    // storage.
    auto fit = [](Array<Vector3f>& skinned, uint32_t uCount)
    {
        if (skinned.Count() != uCount)
        {
            skinned.Clear();
            skinned.Resize(uCount);
        }
    };
    fit(mSkinnedVertices, mVertices.Count());
    fit(mSkinnedNormals, mNormals.Count());
    fit(mSkinnedTangents, mTangents.Count());
    SkinVertices(
        palette,
        [this](uint32_t v, const Vector3f& p, const Vector3f& n, const Vector3f& t, uint32_t uStreams)
        {
            mSkinnedVertices[v] = p;
            if (uStreams >= 2)
                mSkinnedNormals[v] = n;
            if (uStreams >= 3)
                mSkinnedTangents[v] = t;
        });
}

void Mesh::Skin(IGraphics* pGraphics, const Array<Matrix43>& palette, uint32_t uInstances)
{
    SpinGuard guard(mLock);
    // A non-zero influence count means both bone streams match the vertex count, which
    // SkinVertices relies on when it indexes them per vertex.
    if (mVertices.IsEmpty() || mSkinnedStride == 0 || GetInfluenceCount() == 0)
        return;
    // The buffer path is taken once a skinned buffer exists or for two or more instances; on
    // success the arrays are freed because SetStream prefers skinned arrays of full length over
    // any buffer.
    if (pGraphics && (mSkinnedBuffer || uInstances >= 2) && SkinIntoBuffer(pGraphics, palette))
    {
        mSkinnedVertices.Free();
        mSkinnedNormals.Free();
        mSkinnedTangents.Free();
        return;
    }
    SkinIntoArrays(palette);
}

void Mesh::UploadVertices(IGraphics* pGraphics, uint32_t uVertices)
{
    // The buffer is created once and not again after a mapping failure; without one the streams
    // are drawn from the arrays.
    if (pGraphics->SupportsVBO() && !mVertexBuffer && !mVertexBufferFailed)
        mVertexBuffer = pGraphics->CreateVBO();
    if (!mVertexBuffer)
        return;
    // A zero stride maps nothing and leaves mUploadedBytes at 0, so Draw calls here again next
    // time.
    const uint32_t uBytes = mStride * uVertices;
    mVertexBuffer->Lock();
    uint8_t* pBase =
        uBytes ? static_cast<uint8_t*>(mVertexBuffer->Map(uBytes, IVBO::KIND_VERTEX, false)) : nullptr;
    if (uBytes && !pBase)
    {
        // Not mappable: the streams come from client memory from now on.
        mVertexBuffer->Unlock();
        LogPrintf("[WARNING] Mesh \"%s\": vertex buffer not mapped, drawn from memory\n", mName.c_str());
        pGraphics->ReleaseVBO(mVertexBuffer);
        mVertexBuffer = nullptr;
        mVertexBufferFailed = true;
        return;
    }
    // A non-zero byte count stops Draw from uploading again until Rebuild or ReleaseBuffers zeroes
    // it.
    mUploadedBytes = uBytes;
    // Copies one stream into its slot of each interleaved vertex; e.g. with stride 44, vertex 2's
    // normal at offset 12 lands at byte 100.
    auto put = [&](uint32_t uOffset, const void* pSource, uint32_t uSize, uint32_t uCount)
    {
        if (uOffset == ABSENT)
            return;
        const uint8_t* pIn = static_cast<const uint8_t*>(pSource);
        for (uint32_t v = 0; v < uCount; ++v)
            std::memcpy(pBase + size_t(v) * mStride + uOffset, pIn + size_t(v) * uSize, uSize);
    };
    if (pBase)
    {
        put(mPositionOffset, mVertices.Data(), 12, mVertices.Count());
        put(mNormalOffset, mNormals.Data(), 12, mNormals.Count());
        put(mTangentOffset, mTangents.Data(), 12, mTangents.Count());
        put(mTexCoordOffset, mTexCoords.Data(), 8, mTexCoords.Count());
        put(mBoneIndexOffset, mBoneIndices.Data(), 4, mBoneIndices.Count());
        put(mBoneWeightOffset, mBoneWeights.Data(), 16, mBoneWeights.Count());
    }
    mVertexBuffer->Unlock();
}

void Mesh::SetStream(IGraphics* pGraphics, uint32_t uAttribute, const Array<Vector3f>& source,
                     const Array<Vector3f>& skinned, uint32_t uOffset, uint32_t uVertices)
{
    // When a buffer is bound, the pointer argument carries the stream's byte offset into that
    // buffer.
    const void* pOffset = reinterpret_cast<const void*>(uintptr_t(uOffset));
    // Sources are tried in order: skinned arrays of full length, an absent stream that is switched
    // off, the skinned buffer, the interleaved vertex buffer, and finally the unskinned array in
    // client memory.
    if (skinned.Count() == uVertices)
        pGraphics->SetVertexStream(uAttribute, nullptr, skinned.Data(), COMPONENT_FLOAT, 3, 12);
    else if (uOffset == ABSENT)
        pGraphics->SetVertexStream(uAttribute, nullptr, nullptr, 0, 0, 0);
    else if (mSkinnedBytes && mSkinnedBuffer)
        pGraphics->SetVertexStream(uAttribute, mSkinnedBuffer, pOffset, COMPONENT_FLOAT, 3, mSkinnedStride);
    else if (mVertexBuffer)
        pGraphics->SetVertexStream(uAttribute, mVertexBuffer, pOffset, COMPONENT_FLOAT, 3, mStride);
    else
        pGraphics->SetVertexStream(uAttribute, nullptr, source.Data(), COMPONENT_FLOAT, 3, 12);
}

uint32_t Mesh::Draw(IGraphics* pGraphics)
{
    if (!pGraphics)
        return 0;
    SpinGuard guard(mLock);
    mGraphics = pGraphics;
    const uint32_t V = GetVertexCount();
    if (mUploadedBytes == 0 && V > 0)
        UploadVertices(pGraphics, V);
    // The count is recorded even when no buffer could be made, so creation is not retried on every
    // draw and the array is drawn instead.
    if (pGraphics->SupportsVBO() && mUploadedIndices == 0 && mIndices.IsNotEmpty())
    {
        if (!mIndexBuffer)
            mIndexBuffer = pGraphics->CreateVBO();
        mUploadedIndices = mIndices.Count();
        if (mIndexBuffer)
        {
            mIndexBuffer->Lock();
            mIndexBuffer->SetData(mIndices.Data(), mIndices.Count() * 2, IVBO::KIND_INDEX, false);
            mIndexBuffer->Unlock();
        }
    }
    // A mesh without vertices or without indices draws nothing and returns 0.
    if (V == 0 || mIndices.IsEmpty())
        return 0;

    // These attributes are switched off so that streams left by an earlier draw are not read for
    // this mesh.
    pGraphics->SetVertexStream(ATTRIBUTE_COLOR, nullptr, nullptr, 0, 0, 0);
    pGraphics->SetVertexStream(ATTRIBUTE_TEXCOORD1, nullptr, nullptr, 0, 0, 0);
    SetStream(pGraphics, ATTRIBUTE_NORMAL, mNormals, mSkinnedNormals, mNormalOffset, V);
    SetStream(pGraphics, ATTRIBUTE_TANGENT, mTangents, mSkinnedTangents, mTangentOffset, V);
    auto other = [&](uint32_t uAttribute, uint32_t uOffset, const void* pData, uint32_t uType, uint32_t uSize,
                     uint32_t uBytes)
    {
        if (uOffset == ABSENT)
            pGraphics->SetVertexStream(uAttribute, nullptr, nullptr, 0, 0, 0);
        else if (mVertexBuffer)
            pGraphics->SetVertexStream(uAttribute, mVertexBuffer,
                                       reinterpret_cast<const void*>(uintptr_t(uOffset)), uType, uSize,
                                       mStride);
        else
            pGraphics->SetVertexStream(uAttribute, nullptr, pData, uType, uSize, uBytes);
    };
    other(ATTRIBUTE_TEXCOORD0, mTexCoordOffset, mTexCoords.Data(), COMPONENT_FLOAT, 2, 8);
    other(ATTRIBUTE_BONE_WEIGHT, mBoneWeightOffset, mBoneWeights.Data(), COMPONENT_FLOAT, 4, 16);
    other(ATTRIBUTE_BONE_INDEX, mBoneIndexOffset, mBoneIndices.Data(), COMPONENT_UNSIGNED_BYTE, 4, 4);
    // With positions neither in the layout nor in full skinned arrays there is no position source,
    // so nothing is drawn.
    if (mPositionOffset == ABSENT && mSkinnedVertices.Count() != V)
        return 0;
    SetStream(pGraphics, ATTRIBUTE_POSITION, mVertices, mSkinnedVertices, mPositionOffset, V);
    // The index buffer is drawn with the uploaded count, and the index array with its current
    // count.
    if (mIndexBuffer)
        return pGraphics->DrawIndexed(mIndexBuffer, mPrimitive, mUploadedIndices);
    return pGraphics->DrawIndexed(mIndices.Data(), mPrimitive, mIndices.Count());
}
} // namespace Nx
