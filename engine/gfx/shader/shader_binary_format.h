// The "_S2G" shader binary layout as it lies in memory after loading (every accepted version is
// converted to the "3000" layout): header, pass entries, binding lists, feature and default-value records.
// Shared by the loader and the test writer.
#pragma once

#include <cstddef>

#include "engine/core/types.h"

namespace qhgl {

inline constexpr u32 kShaderBinaryHeaderSize = 256;
// Bytes of the header of each accepted version before conversion.
inline constexpr u32 kShaderBinaryHeaderSize1000 = 220;
inline constexpr u32 kShaderBinaryHeaderSize2000 = 232;
inline constexpr u32 kShaderBinaryHeaderSizeRaza = 184;

inline constexpr u32 kShaderStateGroupCount = 6; // record groups 0 to 5; group 6 is the static-switch rows
inline constexpr u32 kShaderSelectionCount = 7;  // groups 0 to 6
inline constexpr u32 kShaderStateRecordSizes[kShaderStateGroupCount] = {48, 4, 16, 8, 40, 4};

// Stage order of the shader binary's program tables (not the device's stage numbering).
enum E_SHADER_BINARY_STAGE : u32 {
    E_SHADER_BINARY_STAGE_VERTEX = 0,
    E_SHADER_BINARY_STAGE_PIXEL,
    E_SHADER_BINARY_STAGE_HULL,
    E_SHADER_BINARY_STAGE_DOMAIN,
    E_SHADER_BINARY_STAGE_GEOMETRY,
    E_SHADER_BINARY_STAGE_COMPUTE,
    E_SHADER_BINARY_STAGE_COUNT
};

// Profile codes: stage in bits 16 to 23, program profile in the low byte.
inline constexpr u32 kShaderProfile5 = 0x41;
inline constexpr u32 kShaderProfile4 = 0x3a;
inline constexpr u32 kShaderProfile41 = 0x3b;

struct S_SHADER_BINARY_HEADER {
    char tag[4];
    char version[4];
    u32 fileSize; // program-block offset plus program-block size
    u16 notInterpreted12;
    u16 contextMatrixGuard; // 1 together with bit 35 of usedContextParameters refuses the file
    char inlineName[36];
    u32 vertexProfile;
    u32 pixelProfile;
    u32 passCount;
    u64 usedContextParameters;              // bit i: parameter i of the shader context's global block is used
    u32 groupCounts[kShaderSelectionCount]; // groups 0 to 5, then the static-switch row count
    u32 switchRowSize;
    u32 vertexProgramCount;
    u32 pixelProgramCount;
    u32 featureCount;
    u32 nameOffset; // 0: the inline name
    u32 groupOffsets[kShaderSelectionCount];
    u32 entryTableOffset;
    u32 vertexProgramTable;
    u32 pixelProgramTable;
    u32 featureTableOffset;
    u32 offset164;
    u32 notInterpreted168;
    u32 defaultValueOffset; // 0: none
    u32 programBlockOffset; // end of the resident data
    u32 programBlockSize;
    u32 hullProfile;
    u32 domainProfile;
    u32 geometryProfile;
    u32 hullProgramCount;
    u32 domainProgramCount;
    u32 geometryProgramCount;
    u32 hullProgramTable;
    u32 domainProgramTable;
    u32 geometryProgramTable;
    u32 computeProfile;
    u32 computeProgramCount;
    u32 computeProgramTable;
    s32 addedFields[4];      // -1 in a converted older file; the embedded library, see below
    s32 computeBindingTable; // binding-list form; negative: none
    u32 notInterpreted252;
};
static_assert(sizeof(S_SHADER_BINARY_HEADER) == kShaderBinaryHeaderSize);
// The added fields that carry the embedded material library: its offset from the header, its size (0 or
// negative: none) and whether its entry names are read (positive: yes). The fourth is not interpreted.
inline constexpr u32 kShaderLibraryOffsetField = 0;
inline constexpr u32 kShaderLibrarySizeField = 1;
inline constexpr u32 kShaderLibraryNamesField = 2;
static_assert(offsetof(S_SHADER_BINARY_HEADER, inlineName) == 16);
static_assert(offsetof(S_SHADER_BINARY_HEADER, vertexProfile) == 52);
static_assert(offsetof(S_SHADER_BINARY_HEADER, usedContextParameters) == 64);
static_assert(offsetof(S_SHADER_BINARY_HEADER, groupCounts) == 72);
static_assert(offsetof(S_SHADER_BINARY_HEADER, switchRowSize) == 100);
static_assert(offsetof(S_SHADER_BINARY_HEADER, nameOffset) == 116);
static_assert(offsetof(S_SHADER_BINARY_HEADER, groupOffsets) == 120);
static_assert(offsetof(S_SHADER_BINARY_HEADER, entryTableOffset) == 148);
static_assert(offsetof(S_SHADER_BINARY_HEADER, offset164) == 164);
static_assert(offsetof(S_SHADER_BINARY_HEADER, defaultValueOffset) == 172);
static_assert(offsetof(S_SHADER_BINARY_HEADER, programBlockOffset) == 176);
static_assert(offsetof(S_SHADER_BINARY_HEADER, hullProfile) == 184);
static_assert(offsetof(S_SHADER_BINARY_HEADER, hullProgramTable) == 208);
static_assert(offsetof(S_SHADER_BINARY_HEADER, computeProfile) == 220);
static_assert(offsetof(S_SHADER_BINARY_HEADER, addedFields) == 232);
static_assert(offsetof(S_SHADER_BINARY_HEADER, computeBindingTable) == 248);

// The profile, program count and program-table offset of a stage.
u32 ShaderBinaryStageProfile(const S_SHADER_BINARY_HEADER& header, u32 stage);
u32 ShaderBinaryProgramCount(const S_SHADER_BINARY_HEADER& header, u32 stage);
u32 ShaderBinaryProgramTable(const S_SHADER_BINARY_HEADER& header, u32 stage);

// One program-table entry: bytecode offset from the start of the program block, and its size.
struct S_SHADER_BINARY_PROGRAM {
    u32 offset;
    u32 size;
};
static_assert(sizeof(S_SHADER_BINARY_PROGRAM) == 8);

// One pass entry for one combination of state-group selections. Program index -1: none.
struct S_SHADER_ENTRY {
    s16 vertexProgram;
    s16 pixelProgram;
    u32 bindingListOffset;
    s16 hullProgram;
    s16 domainProgram;
    s16 geometryProgram;
    s16 computeProgram;
};
static_assert(sizeof(S_SHADER_ENTRY) == 16);
inline constexpr u32 kShaderEntrySizeRaza = 8; // vertex, pixel, binding-list offset

// Head of a binding list, followed by `count` elements.
struct S_SHADER_BINDING_LIST {
    u16 count;
    u16 extraSamplerSlots;
};
struct S_SHADER_BINDING_ELEMENT {
    s16 codeA;           // stage code / 128, slot code % 128; 0: none
    s16 codeB;           // 0 or equal to codeA: none
    s16 samplerRegister; // 0 to 15; bit 0x40: slot 64 minus the register
    s16 valueSlot;       // texture-coordinate value slot; 8 and above: none
    u32 nameOffset;      // from the first byte of the header
};
static_assert(sizeof(S_SHADER_BINDING_ELEMENT) == 12);

// Head of a feature record, followed by keyCount {key hash, value} pairs and the NUL-terminated name.
struct S_SHADER_FEATURE_PARAMS {
    u32 nameHash; // feature hash of the name
    u8 flags;     // bit 1: required
    u8 notInterpreted[3];
    u32 keyCount;
};
static_assert(sizeof(S_SHADER_FEATURE_PARAMS) == 12);
inline constexpr u8 kShaderFeatureRequired = 0x02;
struct S_SHADER_FEATURE_KEY {
    u32 keyHash;
    u32 value;
};

// Head of the default-value block; record offsets are relative to the table, the table to the block.
struct S_SHADER_DEFAULT_BLOCK {
    u32 notInterpreted0;
    u32 version; // "4000" or "5000"; any other value: the block is ignored
    u32 recordCount;
    u32 notInterpreted12[2];
    u32 tableOffset;
};
static_assert(sizeof(S_SHADER_DEFAULT_BLOCK) == 24);

struct S_SHADER_DEFAULT_RECORD {
    u32 flags; // bit 3: skip
    u32 kind;  // 4 vector, 5 and 6 integers as floats, 7 matrix (four vectors) per element
    u32 elementCount;
    u32 notInterpreted12;
    u32 nameOffset; // from the record
    u32 notInterpreted20[3];
    u32 valueOffset; // from the record; 0: no values
    u32 itemsOffset; // from the record; ';'-separated item names; 0: none
};
static_assert(sizeof(S_SHADER_DEFAULT_RECORD) == 40);
inline constexpr u32 kShaderDefaultSkip = 0x08;

// Bytes of the values of one element of a default-value kind; 0 for kinds that carry none.
u32 ShaderDefaultElementBytes(u32 kind);

// Four ASCII characters read as a little-endian word, as the version fields store them.
constexpr u32 ShaderBinaryWord(const char (&text)[5]) {
    return u32(u8(text[0])) | u32(u8(text[1])) << 8 | u32(u8(text[2])) << 16 | u32(u8(text[3])) << 24;
}

} // namespace qhgl
