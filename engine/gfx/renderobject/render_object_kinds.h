// The render object kinds: names, type hashes, base kinds and the build steps each leaves open at
// creation. The kinds' type infos and payloads are built per kind on this table.
#pragma once

#include <cstdint>
#include <span>

namespace wexo::impl_qhgl {

struct SRenderObjectKind {
    const char* name;
    std::uint32_t typeHash;
    std::uint32_t baseTypeHash; // "Displayset", or "3D" for "ShaderBindTables"
    std::uint32_t openBuildSteps;
};

// The nineteen kinds, in the order of the kind table.
std::span<const SRenderObjectKind> GetRenderObjectKinds();
// The kind of a type hash, or null.
const SRenderObjectKind* FindRenderObjectKind(std::uint32_t typeHash);

} // namespace wexo::impl_qhgl
