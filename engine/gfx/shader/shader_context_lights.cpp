// Per-draw light parameters of the shared shader context: usable light counts, extra lights, and the
// packing of the lights a shader handles into the seven light arrays written straight into the display list.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/core/math/vector.h"
#include "engine/gfx/shader/shader_context.h"

namespace qhgl {

namespace {

// Declared lengths of "litDir" to "litOcc": the packing never writes past them.
constexpr u32 kLightArrayLengths[7] = {24, 16, 32, 24, 16, 8, 6};

struct S_LIGHT_SOURCES {
    s32 environment[E_LIGHT_KIND_COUNT]; // n_k
    s32 total[E_LIGHT_KIND_COUNT];       // t_k
};

// One light array being filled, never past its declared length.
struct S_PACKED {
    S_VECTOR4 rows[32];
    u32 count = 0;
    u32 capacity = 0;
    void Add(const S_VECTOR4& v) {
        if (count < capacity)
            rows[count++] = v;
    }
};

} // namespace

void CShaderContext::ComputeEffectiveLightCounts(const s32 limits[4], u8 out[4]) const {
    for (u32 k = 0; k < E_LIGHT_KIND_COUNT; ++k) {
        const s32 limit = std::max(limits[k], 0);
        const s32 fromEnvironment = std::min(limit, std::max(m_environment->lightCounts[k], 0));
        out[k] = u8(std::min(limit, fromEnvironment + std::max(m_extraLightCounts[k], 0)));
    }
}

void CShaderContext::UpdateEffectiveLightCounts(const s32 limits[4]) {
    ComputeEffectiveLightCounts(limits, m_effectiveLightCounts);
}

void CShaderContext::AssembleLightParameters(const s32 limits[4]) {
    AssembleLightParametersTransformed(limits, nullptr, false);
}

void CShaderContext::AssembleLightParametersTransformed(const s32 limits[4], const S_MATRIX* matrix,
                                                        bool renormalise) {
    UpdateEffectiveLightCounts(limits);
    S_LIGHT_SOURCES sources;
    s32 limit[E_LIGHT_KIND_COUNT];
    for (u32 k = 0; k < E_LIGHT_KIND_COUNT; ++k) {
        limit[k] = std::max(limits[k], 0);
        sources.environment[k] = std::min(limit[k], std::max(m_environment->lightCounts[k], 0));
        sources.total[k] = m_effectiveLightCounts[k];
    }
    // Light i of kind k: its record, from the environment or the extra array.
    auto record = [&](u32 k, s32 i) -> const S_VECTOR4* {
        if (i < sources.environment[k])
            return m_environment->lights[k] ? m_environment->lights[k] + u64(i) * kLightRecordRows[k]
                                            : nullptr;
        return m_extraLights[k] ? m_extraLights[k] + u64(i - sources.environment[k]) * kLightRecordRows[k]
                                : nullptr;
    };
    auto direction = [&](S_VECTOR4 v) {
        if (matrix != nullptr) {
            const f32 w = v.w;
            v = Vector4Transform(S_VECTOR4{v.x, v.y, v.z, 0}, matrix);
            v.w = w;
            if (renormalise) {
                const f32 length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                if (length > 0) {
                    v.x /= length;
                    v.y /= length;
                    v.z /= length;
                }
            }
        }
        return v;
    };
    auto position = [&](const S_VECTOR4& v) { return matrix ? Vector4Transform(v, matrix) : v; };
    const S_VECTOR4 zero{0, 0, 0, 0};
    S_VECTOR4 eye{};
    std::memcpy(&eye, m_blocks[E_CONTEXT_BLOCK_CAMERA]->Record(kCameraEye).value, 16);

    // Adds a section: the usable lights of kind k (field `row` of each record, or the filler), then filler
    // entries up to the limit.
    auto section = [&](S_PACKED& out, u32 k, u32 row, const S_VECTOR4& filler, auto&& convert) {
        for (s32 i = 0; i < limit[k]; ++i) {
            const S_VECTOR4* r = i < sources.total[k] ? record(k, i) : nullptr;
            out.Add(r ? convert(r[row]) : filler);
        }
    };
    auto same = [](const S_VECTOR4& v) { return v; };

    CShaderParameterBlock* lights = m_blocks[E_CONTEXT_BLOCK_LIGHT];
    const bool forced = m_blocks[E_CONTEXT_BLOCK_LIGHT_ARRAY]->m_dirtyMask != 0;
    for (s32 n = kLightLitDir; n <= kLightLitOcc; ++n) {
        const u64 bit = CShaderParameterBlock::Bit(n);
        if (!(lights->m_boundMask & bit) || !(forced || (lights->m_dirtyMask & bit)))
            continue;
        S_PACKED packed;
        packed.capacity = kLightArrayLengths[n - kLightLitDir];
        switch (n - kLightLitDir) {
        case 0: // "litDir"
            section(packed, E_LIGHT_DIRECTIONAL, 0, S_VECTOR4{0, 1, 0, 0}, direction);
            section(packed, E_LIGHT_SPOT, 1, S_VECTOR4{0, 1, 0, 0}, direction);
            section(packed, E_LIGHT_HEMISPHERE, 0, S_VECTOR4{0, 1, 0, 0}, direction);
            break;
        case 1: // "litPos": the filler is the untransformed eye
            section(packed, E_LIGHT_POINT, 0, eye, position);
            section(packed, E_LIGHT_SPOT, 0, eye, position);
            break;
        case 2: // "litCol"
            section(packed, E_LIGHT_DIRECTIONAL, 1, zero, same);
            section(packed, E_LIGHT_POINT, 1, zero, same);
            section(packed, E_LIGHT_SPOT, 2, zero, same);
            section(packed, E_LIGHT_HEMISPHERE, 1, zero, same);
            break;
        case 3: // "litAmb"
            section(packed, E_LIGHT_POINT, 2, zero, same);
            section(packed, E_LIGHT_SPOT, 3, zero, same);
            section(packed, E_LIGHT_HEMISPHERE, 2, zero, same);
            break;
        case 4: // "litAtt"
            section(packed, E_LIGHT_POINT, 3, S_VECTOR4{1, 0, 0, 0}, same);
            section(packed, E_LIGHT_SPOT, 4, S_VECTOR4{1, 0, 0, 0}, same);
            break;
        case 5: // "litCos"
            section(packed, E_LIGHT_SPOT, 5, zero, same);
            break;
        default: { // "litOcc": one float per light, four to a float4
            const auto* data = static_cast<const S_SHADER_VIEW_ENVIRONMENT_DATA*>(m_environmentData);
            const bool hasData = m_environmentData != nullptr && m_environmentData != &m_defaultEnvironment;
            f32 floats[4 * 6] = {};
            u32 count = 0;
            for (u32 k = 0; k < 3; ++k) {
                for (s32 i = 0; i < limit[k] && count < 24; ++i) {
                    const f32* occlusion = hasData ? data->occlusion[k] : nullptr;
                    floats[count++] = occlusion && i < sources.environment[k] ? occlusion[i] : 1.0f;
                }
            }
            packed.count = std::min<u32>((count + 3) / 4, packed.capacity);
            std::memcpy(packed.rows, floats, packed.count * 16);
            break;
        }
        }
        WriteArrayParameterDirect(lights, n, packed.count, packed.rows);
    }
}

void CShaderContext::SetExtraLights(u32 kind, s32 count, const S_VECTOR4* lights) {
    if (kind >= E_LIGHT_KIND_COUNT)
        return;
    m_extraLightCounts[kind] = count;
    m_extraLights[kind] = lights;
    const s32 environment = m_environment->lightCounts[kind];
    s32 total = environment + count;
    if (kind != E_LIGHT_HEMISPHERE && m_mainLightKind == s32(kind) + 1)
        total -= 1;
    m_blocks[E_CONTEXT_BLOCK_GLOBAL]->SetInt(kGlobalDirLitCount + s32(kind), total);
    CShaderParameterBlock* arrays = m_blocks[E_CONTEXT_BLOCK_LIGHT_ARRAY];
    S_SHADER_PARAMETER& r = arrays->Record(s32(kind));
    if (CShaderParameterBlock::StoragePointer(r) != nullptr) {
        arrays->m_dirtyMask |= CShaderParameterBlock::Bit(s32(kind));
        const u32 end = u32(r.dirtyFirst) + r.dirtyCount;
        r.dirtyFirst = 0;
        r.dirtyCount = u16(end);
    }
    if ((kind == E_LIGHT_DIRECTIONAL && environment == 0) || kind == E_LIGHT_HEMISPHERE)
        m_fogUpdatePending = 1;
}

void CShaderContext::UpdateEnvironmentLights(u32 kind, s32 first, s32 count) {
    if (kind >= E_LIGHT_KIND_COUNT)
        return;
    CShaderParameterBlock* arrays = m_blocks[E_CONTEXT_BLOCK_LIGHT_ARRAY];
    const s32 environment = std::max(m_environment->lightCounts[kind], 0);
    const u32 rows = kLightRecordRows[kind];
    arrays->BindExternalArray(s32(kind), const_cast<S_VECTOR4*>(m_environment->lights[kind]),
                              m_environment->lights[kind] ? u32(environment) * rows * 16 : 0);
    MarkParameterRangeDirty(arrays, s32(kind), u32(std::max(first, 0)) * rows,
                            u32(std::max(count, 0)) * rows);
    s32 total = environment + m_extraLightCounts[kind];
    if (kind != E_LIGHT_HEMISPHERE && m_mainLightKind == s32(kind) + 1 && total > 0)
        total -= 1;
    m_blocks[E_CONTEXT_BLOCK_GLOBAL]->SetInt(kGlobalDirLitCount + s32(kind), total);
    if ((kind == E_LIGHT_DIRECTIONAL && first == 0) || kind == E_LIGHT_HEMISPHERE)
        m_fogUpdatePending = 1;
}

} // namespace qhgl
