// Writes "_S2G" shader binaries of every accepted version ("1000", "2000", "3000" and "RAZA" "7110") from
// one description, with interface-only program blobs written by the shader bytecode codec.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/shader/shader_binary_format.h"
#include "platform/shaderbytecode/shader_container.h"

namespace qhgl::test {

enum class E_S2G_VERSION { V1000, V2000, V3000, RAZA };
inline constexpr E_S2G_VERSION kAllS2GVersions[] = {E_S2G_VERSION::V1000, E_S2G_VERSION::V2000,
                                                    E_S2G_VERSION::V3000, E_S2G_VERSION::RAZA};
const char* S2GVersionName(E_S2G_VERSION version);
// Header bytes of a version as it lies in the file.
uint32_t S2GHeaderSize(E_S2G_VERSION version);

struct S_S2G_BINDING {
    int16_t codeA = 0;
    int16_t codeB = 0;
    int16_t samplerRegister = 0;
    int16_t valueSlot = 8;
    std::string name;
};
struct S_S2G_BINDING_LIST {
    uint16_t extraSamplerSlots = 0;
    std::vector<S_S2G_BINDING> elements;
};
struct S_S2G_ENTRY {
    // Program index per stage of the binary's order (vertex, pixel, hull, domain, geometry, compute).
    int16_t programs[E_SHADER_BINARY_STAGE_COUNT] = {-1, -1, -1, -1, -1, -1};
    uint32_t bindingList = 0; // index into the description's binding lists
};
struct S_S2G_FEATURE {
    std::string name;
    uint8_t flags = 0;
    std::vector<std::pair<std::string, uint32_t>> keys;
};
struct S_S2G_DEFAULT {
    uint32_t flags = 0;
    uint32_t kind = 4;
    uint32_t elementCount = 1;
    std::string name;
    std::vector<float> values; // written when not empty
    std::string items;         // ';'-separated; written when not empty
};

struct S_S2G_SPEC {
    std::string name;
    bool inlineName = false; // the name in the 36 header bytes instead of the resident data
    uint16_t contextMatrixGuard = 0;
    uint64_t usedContextParameters = 0;
    uint32_t passCount = 1;
    uint32_t profiles[E_SHADER_BINARY_STAGE_COUNT] = {0x41, 0x10041, 0x20041, 0x40041, 0x80041, 0x100041};
    std::vector<std::vector<uint8_t>> programs[E_SHADER_BINARY_STAGE_COUNT]; // bytecode per stage
    std::vector<std::vector<uint8_t>> stateRecords[kShaderStateGroupCount];  // record bytes per group
    uint32_t switchRowSize = 0;
    std::vector<std::vector<uint8_t>> switchRows;
    std::vector<S_S2G_BINDING_LIST> bindingLists;
    // The whole entry table in index order; empty: every entry gets program 0 of each stage that has
    // programs and binding list 0 (one is made when there is none).
    std::vector<S_S2G_ENTRY> entries;
    std::vector<S_S2G_FEATURE> features;
    bool hasDefaults = false;
    uint32_t defaultVersion = ShaderBinaryWord("5000");
    std::vector<S_S2G_DEFAULT> defaults;
    // Fields of version "3000" only.
    int32_t addedFields[4] = {-1, -1, -1, -1};
    int32_t computeBindingList = -1; // index of the binding list written as the compute binding table
    // An embedded material library (its whole bytes), written into the resident data and named by the
    // added fields; version "3000" only.
    std::vector<uint8_t> library;
    bool libraryNames = true;
};

// Pass count times max(1, count) of every state group.
uint32_t S2GEntryCount(const S_S2G_SPEC& spec);
// The whole file. Stages a version has no header fields for (hull to compute in "RAZA", compute in
// "1000") are not written, whatever the description holds.
std::vector<uint8_t> WriteShaderBinary(const S_S2G_SPEC& spec, E_S2G_VERSION version);

// An interface-only program of a binary stage named `identity`, with the given constant buffers and bound
// resources.
std::vector<uint8_t> MakeProgramBlob(uint32_t stage, const std::string& identity,
                                     const std::vector<plat::sbc::S_CONSTANT_BUFFER>& constantBuffers = {},
                                     const std::vector<plat::sbc::S_BINDING>& bindings = {});

// A small description exercising every table: two passes, two group-0 records and two group-1 records,
// two static-switch rows, a vertex and two pixel programs, shared binding lists, a feature and defaults.
S_S2G_SPEC MakeSampleShaderSpec();

} // namespace qhgl::test
