// Morph target files read from a stream, and the processor blend.
#include "engine/layout/morph_target.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/debug_log.h"

namespace qhgl {

namespace {

// Forwards to a stream and counts what passed, so the reader knows where it stands after the model
// reader consumed a blob.
class CCountingStream final : public IInputStream {
public:
    explicit CCountingStream(IInputStream* inner) : m_inner(inner) {}
    uint64_t ReadByte(uint8_t* out) override {
        const uint64_t got = m_inner->ReadByte(out);
        m_position += got;
        return got;
    }
    uint64_t Read(void* buffer, uint64_t offset, uint64_t count) override {
        const uint64_t got = m_inner->Read(buffer, offset, count);
        m_position += got;
        return got;
    }
    uint64_t Skip(uint64_t count) override {
        const uint64_t got = m_inner->Skip(count);
        m_position += got;
        return got;
    }
    u64 GetPosition() const { return m_position; }
    void SetPosition(u64 position) { m_position = position; }

private:
    IInputStream* m_inner;
    u64 m_position = 0;
};

bool ReadExact(IInputStream* stream, void* buffer, u64 count) {
    return ReadInputStream(stream, buffer, 0, count) == count;
}

template <typename T> T Get(const u8* bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

bool KnownVersion(u32 version) {
    return version >= kMorphFileVersion0 && version <= kMorphFileVersion2;
}

EMorphRefusal Refuse(EMorphRefusal* out, EMorphRefusal reason) {
    if (out) {
        *out = reason;
    }
    return reason;
}

} // namespace

const char* GetMorphRefusalText(EMorphRefusal reason) {
    switch (reason) {
    case EMorphRefusal::kNone:
        return "none";
    case EMorphRefusal::kShortRead:
        return "the stream ends inside the file";
    case EMorphRefusal::kBadMagic:
        return "bad magic";
    case EMorphRefusal::kBadVersion:
        return "unknown version";
    case EMorphRefusal::kBadOffset:
        return "a mesh offset out of order or past the total size";
    case EMorphRefusal::kNoModelReader:
        return "no model reader for the targets";
    case EMorphRefusal::kBadTarget:
        return "a target the model reader refused";
    }
    return "unknown";
}

bool CMorphMesh::Prepare(SMorphTargetData base, u32 vertexStride, s32 positionOffset, s32 normalOffset) {
    if (m_prepared) {
        return false;
    }
    bool anyPositions = false;
    bool anyNormals = false;
    for (const SMorphTargetData& target : m_targets) {
        anyPositions = anyPositions || (target.flags & 1) != 0;
        anyNormals = anyNormals || (target.flags & 2) != 0;
    }
    m_base = std::move(base);
    m_stride = vertexStride;
    // A kind no target moves is left alone.
    m_positionOffset = anyPositions ? positionOffset : -1;
    m_normalOffset = anyNormals ? normalOffset : -1;
    m_prepared = true;
    return true;
}

CMorphTargetFile::~CMorphTargetFile() {
    for (CMorphMesh* mesh : m_meshes) {
        mesh->Release();
    }
}

bool ProbeMorphFile(IInputStream* stream) {
    u8 header[16];
    if (!stream || !ReadExact(stream, header, sizeof(header))) {
        return false;
    }
    const u32 version = Get<u32>(header, 4);
    if (Get<u32>(header, 0) != kMorphFileMagic || !KnownVersion(version)) {
        return false;
    }
    u8 extra[4];
    return version < kMorphFileVersion1 || ReadExact(stream, extra, sizeof(extra));
}

bool ProbeMorphChunk(IInputStream* stream, u8 header[20]) {
    return stream && ReadExact(stream, header, 20) && Get<u32>(header, 0) == kMorphChunkMagic &&
           Get<u32>(header, 4) == kMorphChunkVersion;
}

CMorphMesh* CreateMorphMesh(const u8* chunkHeader, IInputStream* stream, IMorphModelReader* reader,
                            bool gpuBlend, EMorphRefusal* reason) {
    const u16 meshIndex = Get<u16>(chunkHeader, 14);
    const u16 targets = Get<u16>(chunkHeader, 16);
    // The per-target values come first; they are not used here.
    if (stream->Skip(u64{targets} * 4) != u64{targets} * 4) {
        Refuse(reason, EMorphRefusal::kShortRead);
        return nullptr;
    }
    if (targets > 0 && !reader) {
        Refuse(reason, EMorphRefusal::kNoModelReader);
        return nullptr;
    }
    auto* mesh = new (std::nothrow) CMorphMesh();
    if (!mesh) {
        return nullptr;
    }
    mesh->AddReference();
    mesh->m_meshIndex = meshIndex;
    mesh->m_flags = gpuBlend ? 1 : 0;
    mesh->m_targets.reserve(targets);
    for (u32 t = 0; t < targets; ++t) {
        SMorphTargetData data;
        if (!reader->ReadTarget(stream, meshIndex, &data)) {
            mesh->Release();
            Refuse(reason, EMorphRefusal::kBadTarget);
            return nullptr;
        }
        mesh->m_targets.push_back(std::move(data));
    }
    return mesh;
}

CMorphTargetFile* LoadMorphFile(IInputStream* input, IMorphModelReader* reader, bool gpuBlend,
                                EMorphRefusal* reason) {
    Refuse(reason, EMorphRefusal::kNone);
    EMorphRefusal why = EMorphRefusal::kNone;
    CMorphTargetFile* file = nullptr;
    auto fail = [&](EMorphRefusal r) -> CMorphTargetFile* {
        why = why == EMorphRefusal::kNone ? r : why;
        Refuse(reason, why);
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "layout", "morph file refused: %s",
                 GetMorphRefusalText(why));
        if (file) {
            file->Release();
        }
        return nullptr;
    };
    if (!input) {
        return fail(EMorphRefusal::kShortRead);
    }
    CCountingStream stream(input);
    u8 header[16];
    if (!ReadExact(&stream, header, sizeof(header))) {
        return fail(EMorphRefusal::kShortRead);
    }
    const u32 version = Get<u32>(header, 4);
    const u32 totalSize = Get<u32>(header, 8);
    const u16 headerSize = Get<u16>(header, 12);
    const u16 meshCount = Get<u16>(header, 14);
    if (Get<u32>(header, 0) != kMorphFileMagic) {
        return fail(EMorphRefusal::kBadMagic);
    }
    if (!KnownVersion(version)) {
        return fail(EMorphRefusal::kBadVersion);
    }
    u8 extra[4];
    if (version >= kMorphFileVersion1 && !ReadExact(&stream, extra, sizeof(extra))) {
        return fail(EMorphRefusal::kShortRead);
    }
    std::vector<u32> offsets(meshCount);
    if (meshCount && !ReadExact(&stream, offsets.data(), u64{meshCount} * 4)) {
        return fail(EMorphRefusal::kShortRead);
    }
    // Padding up to the next multiple of 16 after the header and the offsets.
    const u64 padded = (u64{headerSize} + u64{meshCount} * 4 + 15) & ~u64{15};
    if (padded > stream.GetPosition()) {
        (void)stream.Skip(padded - stream.GetPosition());
    }
    if (stream.GetPosition() < padded) {
        return fail(EMorphRefusal::kShortRead);
    }
    file = new (std::nothrow) CMorphTargetFile();
    if (!file) {
        return nullptr;
    }
    file->AddReference();
    if (version == kMorphFileVersion2) {
        u16 groups = 0;
        if (!ReadExact(&stream, &groups, 2)) {
            return fail(EMorphRefusal::kShortRead);
        }
        file->m_groupCounts.resize(groups);
        if (groups && !ReadExact(&stream, file->m_groupCounts.data(), u64{groups} * 2)) {
            return fail(EMorphRefusal::kShortRead);
        }
        u32 sum = 0;
        for (u16 count : file->m_groupCounts) {
            file->m_groupStarts.push_back(sum);
            sum += count;
        }
    }
    file->m_meshes.reserve(meshCount);
    for (u32 i = 0; i < meshCount; ++i) {
        const u64 at = offsets[i];
        if (at < stream.GetPosition() || at >= totalSize) {
            return fail(EMorphRefusal::kBadOffset);
        }
        (void)stream.Skip(at - stream.GetPosition());
        if (stream.GetPosition() != at) {
            return fail(EMorphRefusal::kShortRead);
        }
        u8 chunk[20];
        if (!ReadExact(&stream, chunk, sizeof(chunk))) {
            return fail(EMorphRefusal::kShortRead);
        }
        if (Get<u32>(chunk, 0) != kMorphChunkMagic) {
            return fail(EMorphRefusal::kBadMagic);
        }
        if (Get<u32>(chunk, 4) != kMorphChunkVersion) {
            return fail(EMorphRefusal::kBadVersion);
        }
        CMorphMesh* mesh = CreateMorphMesh(chunk, &stream, reader, gpuBlend, &why);
        if (!mesh) {
            return fail(EMorphRefusal::kShortRead);
        }
        file->m_meshes.push_back(mesh);
    }
    return file;
}

bool PrepareMorphMesh(CMorphMesh* mesh, IMorphBaseSource* model) {
    if (!mesh || !model || mesh->IsPrepared()) {
        return false;
    }
    SMorphTargetData base;
    u32 stride = 0;
    s32 positionOffset = -1;
    s32 normalOffset = -1;
    if (!model->GetBase(mesh->GetMeshIndex(), &base, &stride, &positionOffset, &normalOffset)) {
        return false;
    }
    return mesh->Prepare(std::move(base), stride, positionOffset, normalOffset);
}

bool PrepareMorphFile(CMorphTargetFile* file, IMorphBaseSource* model) {
    if (!file) {
        return false;
    }
    for (u32 i = 0; i < file->GetMeshCount(); ++i) {
        if (!PrepareMorphMesh(file->GetMesh(i), model)) {
            return false;
        }
    }
    return true;
}

bool BlendMorphCpu(const CMorphMesh& mesh, u8* vertices, u64 bufferBytes, const float* weights, u32 count) {
    if (!mesh.IsPrepared() || !vertices) {
        return false;
    }
    const SMorphTargetData& base = mesh.GetBase();
    const u64 stride = mesh.GetVertexStride();
    const s32 positionOffset = mesh.GetPositionOffset();
    const s32 normalOffset = mesh.GetNormalOffset();
    const u64 positionCount = positionOffset >= 0 ? base.positions.size() : 0;
    const u64 normalCount = normalOffset >= 0 ? base.normals.size() : 0;
    const auto fits = [&](u64 n, s32 offset) {
        return n == 0 || (n - 1) * stride + static_cast<u64>(offset) + 12 <= bufferBytes;
    };
    if (!fits(positionCount, positionOffset) || !fits(normalCount, normalOffset)) {
        return false;
    }
    const auto weight = [&](u32 t) { return weights && t < count ? weights[t] : 0.0f; };
    for (u64 v = 0; v < positionCount; ++v) {
        float p[3] = {base.positions[v].x, base.positions[v].y, base.positions[v].z};
        for (u32 t = 0; t < mesh.GetTargetCount(); ++t) {
            const SMorphTargetData& target = mesh.GetTarget(t);
            const float w = weight(t);
            if (!(target.flags & 1) || std::fabs(w) <= kMorphWeightThreshold ||
                v >= target.positions.size()) {
                continue;
            }
            p[0] += w * target.positions[v].x;
            p[1] += w * target.positions[v].y;
            p[2] += w * target.positions[v].z;
        }
        std::memcpy(vertices + v * stride + positionOffset, p, sizeof(p));
    }
    for (u64 v = 0; v < normalCount; ++v) {
        const S_VECTOR4& b = base.normals[v];
        float n[3] = {b.x, b.y, b.z};
        for (u32 t = 0; t < mesh.GetTargetCount(); ++t) {
            const SMorphTargetData& target = mesh.GetTarget(t);
            const float w = weight(t);
            if (!(target.flags & 2) || std::fabs(w) <= kMorphWeightThreshold || v >= target.normals.size()) {
                continue;
            }
            n[0] += w * (target.normals[v].x - b.x);
            n[1] += w * (target.normals[v].y - b.y);
            n[2] += w * (target.normals[v].z - b.z);
        }
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0f) {
            n[0] /= length;
            n[1] /= length;
            n[2] /= length;
        }
        std::memcpy(vertices + v * stride + normalOffset, n, sizeof(n));
    }
    return true;
}

} // namespace qhgl
