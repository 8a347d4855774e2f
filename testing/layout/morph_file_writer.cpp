// Morph target file writer and the reader of its test blobs.
#include "testing/layout/morph_file_writer.h"

#include <cstring>

namespace qhgl::testing {

namespace {
template <typename T> void Put(std::vector<u8>& out, T value) {
    const auto* bytes = reinterpret_cast<const u8*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void PutVectors(std::vector<u8>& out, const std::vector<S_VECTOR4>& values) {
    for (const S_VECTOR4& v : values) {
        Put(out, v.x);
        Put(out, v.y);
        Put(out, v.z);
        Put(out, v.w);
    }
}
} // namespace

std::vector<u8> WriteMorphFile(u32 version, const std::vector<SMorphMeshSpec>& meshes,
                               const std::vector<u16>& groupCounts) {
    const u16 headerSize = version >= kMorphFileVersion1 ? 20 : 16;
    const u32 meshCount = static_cast<u32>(meshes.size());
    std::vector<u8> body;
    // Offsets are fixed once the prefix (header, offsets, padding, groups) is known.
    u64 prefix = (u64{headerSize} + meshCount * 4u + 15u) & ~u64{15};
    if (version == kMorphFileVersion2) {
        prefix += 2 + groupCounts.size() * 2;
    }
    std::vector<u32> offsets;
    for (const SMorphMeshSpec& mesh : meshes) {
        offsets.push_back(static_cast<u32>(prefix + body.size()));
        Put(body, kMorphChunkMagic);
        Put(body, kMorphChunkVersion);
        for (int i = 0; i < 6; ++i) {
            body.push_back(0);
        }
        Put(body, mesh.meshIndex);
        Put(body, static_cast<u16>(mesh.targets.size()));
        Put(body, u16{0});
        for (size_t t = 0; t < mesh.targets.size(); ++t) {
            Put(body, static_cast<u32>(t));
        }
        for (const SMorphTargetData& target : mesh.targets) {
            const size_t count = (target.flags & 1) ? target.positions.size() : target.normals.size();
            Put(body, static_cast<u32>(count));
            Put(body, target.flags);
            if (target.flags & 1) {
                PutVectors(body, target.positions);
            }
            if (target.flags & 2) {
                PutVectors(body, target.normals);
            }
        }
    }
    std::vector<u8> out;
    Put(out, kMorphFileMagic);
    Put(out, version);
    Put(out, static_cast<u32>(prefix + body.size()));
    Put(out, headerSize);
    Put(out, static_cast<u16>(meshCount));
    if (version >= kMorphFileVersion1) {
        Put(out, u32{0});
    }
    for (u32 offset : offsets) {
        Put(out, offset);
    }
    out.resize((out.size() + 15) & ~size_t{15}, 0);
    if (version == kMorphFileVersion2) {
        Put(out, static_cast<u16>(groupCounts.size()));
        for (u16 count : groupCounts) {
            Put(out, count);
        }
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool CTestMorphModelReader::ReadTarget(IInputStream* stream, u32 meshIndex, SMorphTargetData* out) {
    (void)meshIndex;
    u32 head[2] = {};
    if (ReadInputStream(stream, head, 0, sizeof(head)) != sizeof(head) || head[0] > kTestMorphVertexLimit) {
        return false;
    }
    out->flags = head[1] & 3;
    const auto read = [&](std::vector<S_VECTOR4>* values) {
        values->resize(head[0]);
        const u64 bytes = u64{head[0]} * sizeof(S_VECTOR4);
        return bytes == 0 || ReadInputStream(stream, values->data(), 0, bytes) == bytes;
    };
    return (!(out->flags & 1) || read(&out->positions)) && (!(out->flags & 2) || read(&out->normals));
}

} // namespace qhgl::testing
