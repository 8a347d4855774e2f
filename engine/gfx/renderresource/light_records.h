// The shared light records the light kinds build their objects from (range record, light-state block,
// seven-row record), the row-block copy, and the kind tests of "IESLut" and "LightProbeManager".
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
class ITypeInfo;
} // namespace wexo

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kIESLutTypeHash = 0xD7441E4Eu;
inline constexpr std::uint32_t kLightProbeManagerTypeHash = 0x970DB365u;

// Two zero words, the two far distances, then zeros.
struct SLightRangeRecord {
    std::uint64_t zero[2];
    float farDistance[2];
    std::uint32_t word;
    std::uint64_t wide;
    std::uint32_t tail;
};

constexpr std::uint32_t kLightStateRows = 33;
constexpr std::uint32_t kLightStateRowBytes = 128;
// The row of a light-state block that holds its range record.
constexpr std::uint32_t kLightStateRangeRow = 5;

struct alignas(16) SLightStateBlock {
    std::uint8_t rows[kLightStateRows][kLightStateRowBytes];
};

struct alignas(16) SSevenRowRecord {
    float rows[7][4];
};

// Far distances 32000, everything else 0.
void InitLightRangeRecord(SLightRangeRecord* record);
// Cleared, with a range record in its sixth row.
void InitLightStateBlock(SLightStateBlock* block);
// Cleared.
void InitSevenRowRecord(SSevenRowRecord* record);
// Copies twelve rows of 16 bytes.
void CopyLightRowBlock(void* destination, const void* source);
// Cleared with its range record, then overwritten by the 33 source rows (the source's range record with
// them); without a source the range record's far distances stay 32000.
void BuildLightStateBlock(SLightStateBlock* block, const SLightStateBlock* source);

// Exact-kind, derived-kind (through the engine's type table) and either tests.
bool IsIESLutKind(const ITypeInfo* info);
bool IsDerivedFromIESLut(const ITypeInfo* info, const CEngine* engine);
bool IsIESLutOrDerived(const ITypeInfo* info, const CEngine* engine);
bool IsLightProbeManagerKind(const ITypeInfo* info);
bool IsDerivedFromLightProbeManager(const ITypeInfo* info, const CEngine* engine);
bool IsLightProbeManagerOrDerived(const ITypeInfo* info, const CEngine* engine);

} // namespace wexo::impl_qhgl
