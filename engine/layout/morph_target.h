// Morph target files: per mesh of a model, the targets (per-vertex position offsets and normals) that
// blend the mesh's vertices by weights, read with every count and offset checked, and the processor
// blend into a vertex buffer.
#pragma once

#include <vector>

#include "engine/core/allocator.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"

namespace qhgl {

inline constexpr u32 kMorphFileMagic = 0x4731485Fu;  // "_H1G"
inline constexpr u32 kMorphChunkMagic = 0x47314850u; // "PH1G"
inline constexpr u32 kMorphFileVersion0 = 0x30303230u;
inline constexpr u32 kMorphFileVersion1 = 0x30303231u;
inline constexpr u32 kMorphFileVersion2 = 0x30303232u;
inline constexpr u32 kMorphChunkVersion = 0x30303130u;
// Weights of no more magnitude are left out of the processor blend.
inline constexpr float kMorphWeightThreshold = 0.0011920929f;

enum class EMorphRefusal : u8 {
    kNone,
    kShortRead,     // the stream ended inside a header, an offset table or a chunk
    kBadMagic,      // file or chunk magic
    kBadVersion,    // file or chunk version
    kBadOffset,     // a mesh offset behind the reading position or past the total size
    kNoModelReader, // targets to read and no model reader to read them
    kBadTarget,     // the model reader refused a target
};
const char* GetMorphRefusalText(EMorphRefusal reason);

// Positions or normals of a mesh's vertices, 16 bytes each (x, y, z and a fourth float not read).
struct SMorphTargetData {
    std::vector<S_VECTOR4> positions;
    std::vector<S_VECTOR4> normals;
    u32 flags = 0; // bit 0 positions present, bit 1 normals present
};

// Reads one model-data blob from the stream and gives the positions and normals of one of its meshes;
// the model loader provides it. False when the blob cannot be read (the file is then refused).
class IMorphModelReader {
public:
    virtual ~IMorphModelReader() = default;
    virtual bool ReadTarget(IInputStream* stream, u32 meshIndex, SMorphTargetData* out) = 0;
};

class CMorphMesh : public CResource {
public:
    void DeleteThis() override { delete this; }
    u16 GetTargetCount() const { return static_cast<u16>(m_targets.size()); }
    u16 GetMeshIndex() const { return m_meshIndex; }
    const SMorphTargetData& GetTarget(u32 index) const { return m_targets[index]; }
    const SMorphTargetData& GetBase() const { return m_base; }
    // The base the targets apply to (the model's own vertices); a second preparation is refused.
    bool Prepare(SMorphTargetData base, u32 vertexStride, s32 positionOffset, s32 normalOffset);
    bool IsPrepared() const { return m_prepared; }
    u32 GetVertexStride() const { return m_stride; }
    s32 GetPositionOffset() const { return m_positionOffset; }
    s32 GetNormalOffset() const { return m_normalOffset; }
    bool BlendsOnGpu() const { return (m_flags & 1) != 0; }

private:
    friend class CMorphTargetFile;
    friend CMorphMesh* CreateMorphMesh(const u8* chunkHeader, IInputStream* stream, IMorphModelReader* reader,
                                       bool gpuBlend, EMorphRefusal* reason);
    std::vector<SMorphTargetData> m_targets;
    SMorphTargetData m_base;
    u16 m_meshIndex = 0;
    u32 m_stride = 0;
    s32 m_positionOffset = -1;
    s32 m_normalOffset = -1;
    u8 m_flags = 0;
    bool m_prepared = false;
};

class CMorphTargetFile : public CResource {
public:
    ~CMorphTargetFile() override;
    void DeleteThis() override { delete this; }
    u32 GetMeshCount() const { return static_cast<u32>(m_meshes.size()); }
    CMorphMesh* GetMesh(u32 index) const { return index < m_meshes.size() ? m_meshes[index] : nullptr; }
    const std::vector<u16>& GetGroupCounts() const { return m_groupCounts; }
    // Entry i: the sum of the counts before it.
    const std::vector<u32>& GetGroupStarts() const { return m_groupStarts; }

private:
    friend CMorphTargetFile* LoadMorphFile(IInputStream*, IMorphModelReader*, bool, EMorphRefusal*);
    std::vector<CMorphMesh*> m_meshes;
    std::vector<u16> m_groupCounts;
    std::vector<u32> m_groupStarts;
};

// The model side's answer for a mesh: its base positions and normals and where its float3 position and
// normal elements sit in a vertex (-1 when the layout has none of that kind).
class IMorphBaseSource {
public:
    virtual ~IMorphBaseSource() = default;
    virtual bool GetBase(u32 meshIndex, SMorphTargetData* base, u32* vertexStride, s32* positionOffset,
                         s32* normalOffset) = 0;
};
// Prepares a mesh from its model's base; false when prepared before or the model gives no base.
bool PrepareMorphMesh(CMorphMesh* mesh, IMorphBaseSource* model);
// Every mesh of the file, stopping at the first failure.
bool PrepareMorphFile(CMorphTargetFile* file, IMorphBaseSource* model);

// True when 16 bytes read, the magic matches and the version is known (the 4 further bytes of later
// versions read too).
bool ProbeMorphFile(IInputStream* stream);
// True when 20 bytes read into header with the chunk magic and version.
bool ProbeMorphChunk(IInputStream* stream, u8 header[20]);
// The file with one reference, or null with the reason set (and one log line).
CMorphTargetFile* LoadMorphFile(IInputStream* stream, IMorphModelReader* reader, bool gpuBlend,
                                EMorphRefusal* reason);
// A mesh from its chunk header and the stream behind it (the target values and blobs).
CMorphMesh* CreateMorphMesh(const u8* chunkHeader, IInputStream* stream, IMorphModelReader* reader,
                            bool gpuBlend, EMorphRefusal* reason);

// Blends into vertexCount vertices of stride bytes: positions (at the mesh's position offset) become the
// base plus the weighted target offsets, normals the base plus the weighted differences, normalised.
// Weights within the threshold are left out; targets past count have weight 0. False when the mesh is
// not prepared or the buffer does not hold every vertex's elements.
bool BlendMorphCpu(const CMorphMesh& mesh, u8* vertices, u64 bufferBytes, const float* weights, u32 count);

} // namespace qhgl
