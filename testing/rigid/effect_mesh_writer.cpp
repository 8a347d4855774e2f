// Writer of effect mesh files in the layout the effect mesh reader takes.
#include "testing/rigid/effect_mesh_writer.h"

namespace qhgl::test {

namespace {

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

} // namespace

std::vector<std::uint8_t> WriteEffectMeshFile(const std::vector<S_EFFECT_MESH_SPEC>& meshes,
                                              const std::vector<S_EFFECT_MESH_SUBSET_SPEC>& subsets,
                                              std::uint32_t version) {
    static constexpr std::uint32_t kIndexBytes[3] = {1, 2, 4};
    std::vector<std::uint8_t> out;
    Put(out, 0x4731454Du, 4);
    Put(out, version, 4);
    Put(out, 0, 4);
    Put(out, static_cast<std::uint32_t>(meshes.size()), 2);
    Put(out, static_cast<std::uint32_t>(subsets.size()), 2);
    for (const S_EFFECT_MESH_SPEC& m : meshes) {
        Put(out, static_cast<std::uint32_t>(m.elements.size()), 4);
        for (const S_EFFECT_MESH_ELEMENT_SPEC& e : m.elements) {
            Put(out, e.stream, 2);
            Put(out, e.offset, 2);
            out.push_back(e.format);
            out.push_back(e.method);
            out.push_back(e.usage);
            out.push_back(e.usageIndex);
        }
        Put(out, m.vertexCount, 4);
        Put(out, m.stride, 4);
        Put(out, m.indexCount, 4);
        Put(out, m.indexFormat, 4);
        const std::uint64_t bytes =
            std::uint64_t{m.vertexCount} * m.stride +
            std::uint64_t{m.indexCount} * kIndexBytes[m.indexFormat > 2 ? 1 : m.indexFormat];
        for (std::uint64_t i = 0; i < bytes; ++i) {
            out.push_back(i < m.data.size() ? m.data[i] : static_cast<std::uint8_t>(i));
        }
    }
    for (const S_EFFECT_MESH_SUBSET_SPEC& s : subsets) {
        Put(out, s.mesh, 4);
        Put(out, s.values[0], 4);
        for (int i = 1; i < 5; ++i) {
            Put(out, s.values[i], version < 0x30303031u ? 2 : 4);
        }
    }
    return out;
}

} // namespace qhgl::test
