// Writers of collision and model collections, in the layout the collection readers take.
#include "testing/rigid/physics_collection_writer.h"

#include <cstring>

#include "engine/physics/rigid/physics_collection_file.h"

namespace qhgl::test {

namespace {

void Put(std::vector<std::uint8_t>& out, const void* bytes, std::size_t count) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    out.insert(out.end(), b, b + count);
}

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t w) {
    Put(out, &w, 4);
}

} // namespace

std::vector<std::uint8_t> WriteCollisionCollection(const std::vector<S_G1COX_ENTRY_SPEC>& entries,
                                                   std::uint32_t flag) {
    std::vector<std::uint8_t> out;
    PutWord(out, kG1COXFileTag);
    out.resize(16, 0);
    PutWord(out, static_cast<std::uint32_t>(entries.size()));
    PutWord(out, flag);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PutWord(out, static_cast<std::uint32_t>(i));
    }
    for (const S_G1COX_ENTRY_SPEC& e : entries) {
        PutWord(out, static_cast<std::uint32_t>(e.kind));
        out.resize(out.size() + 12, 0);
        Put(out, &e.position, 16);
        Put(out, &e.orientation, 16);
        Put(out, e.chunk.data(), e.chunk.size());
    }
    return out;
}

std::vector<std::uint8_t> WriteModelCollection(const S_G1MX_SPEC& spec) {
    std::vector<std::uint8_t> out;
    PutWord(out, kG1MXFileTag);
    PutWord(out, spec.version);
    out.resize(16, 0);
    if (spec.version == 0x30303030u) {
        PutWord(out, spec.modelCount);
    } else {
        PutWord(out, kG1MXSharedTag);
        out.resize(out.size() + 8, 0);
        PutWord(out, spec.vertexBytes);
        PutWord(out, spec.indexBytes);
        PutWord(out, kG1MXModelsTag);
        out.resize(out.size() + 8, 0);
        PutWord(out, spec.modelCount);
    }
    for (std::uint32_t i = 0; i < spec.modelCount; ++i) {
        PutWord(out, i);
    }
    Put(out, spec.models.data(), spec.models.size());
    return out;
}

} // namespace qhgl::test
