// Light sets: the one-allocation layout, the typed setters and the hand-over to the shader context.
#include "engine/scene/light_set.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/system.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_parameter_block.h"

namespace qhgl {

namespace {

constexpr u32 kRows[CLightSet::kKindCount] = {2, 4, 6, 3}; // float4 per record of each kind
static_assert(kRows[0] == kLightRecordRows[E_LIGHT_DIRECTIONAL] &&
              kRows[1] == kLightRecordRows[E_LIGHT_POINT] && kRows[2] == kLightRecordRows[E_LIGHT_SPOT] &&
              kRows[3] == kLightRecordRows[E_LIGHT_HEMISPHERE]);

u32 Capacity(u32 word, u32 kind) {
    return (word >> (4 * kind)) & (kind == 3 ? 7u : 15u);
}

// Byte offsets in the data area, all from the capacity word.
u64 RecordOffset(u32 capacity, u32 kind) {
    u64 offset = 0;
    for (u32 k = 0; k < kind; ++k) {
        offset += u64(Capacity(capacity, k)) * kRows[k] * 16;
    }
    return offset;
}
u64 AmbientOffset(u32 capacity) {
    return RecordOffset(capacity, CLightSet::kKindCount);
}
u64 ScalarOffset(u32 capacity) {
    return AmbientOffset(capacity) + ((capacity & kLightSetAmbientBit) != 0 ? 16 : 0);
}
u32 ScalarCount(u32 capacity) {
    return Capacity(capacity, 0) + Capacity(capacity, 1) + Capacity(capacity, 2);
}
u64 DataSize(u32 capacity) {
    const u64 scalars =
        (capacity & kLightSetScalarsBit) != 0 ? (u64(ScalarCount(capacity)) * 4 + 15) & ~u64(15) : 0;
    return ScalarOffset(capacity) + scalars;
}

} // namespace

CLightSet* CLightSet::Create(const u32* capacity, IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (capacity == nullptr || allocator == nullptr) {
        return nullptr;
    }
    const u32 word = *capacity;
    const u64 dataSize = DataSize(word);
    static constexpr AllocationTag kTag(kTagModel);
    auto* memory =
        static_cast<u8*>(allocator->AllocateAlignedCleared(dataSize + sizeof(CLightSet), 16, &kTag));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* set = new (memory + dataSize) CLightSet();
    set->m_allocator = allocator;
    set->m_data = memory;
    set->m_capacity = word;
    set->m_current = 0;
    if ((word & kLightSetScalarsBit) != 0) {
        auto* scalars = reinterpret_cast<f32*>(memory + ScalarOffset(word));
        std::fill(scalars, scalars + (DataSize(word) - ScalarOffset(word)) / 4, 1.0f);
    }
    set->SetReferenceCount(1);
    return set;
}

void CLightSet::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    u8* memory = m_data;
    this->~CLightSet();
    allocator->Free(memory);
}

const S_VECTOR4* CLightSet::GetRecords(u32 kind) const {
    return kind < kKindCount ? reinterpret_cast<const S_VECTOR4*>(m_data + RecordOffset(m_capacity, kind))
                             : nullptr;
}

const f32* CLightSet::GetScalars(u32 kind) const {
    if (kind >= 3 || (m_capacity & kLightSetScalarsBit) == 0) {
        return nullptr;
    }
    u32 before = 0;
    for (u32 k = 0; k < kind; ++k) {
        before += Capacity(m_capacity, k);
    }
    return reinterpret_cast<const f32*>(m_data + ScalarOffset(m_capacity)) + before;
}

const S_VECTOR4* CLightSet::Ambient() const {
    return (m_capacity & kLightSetAmbientBit) != 0
               ? reinterpret_cast<const S_VECTOR4*>(m_data + AmbientOffset(m_capacity))
               : nullptr;
}

void CLightSet::SetAmbient(const S_VECTOR4& colour) {
    if ((m_capacity & kLightSetAmbientBit) == 0) {
        return;
    }
    std::memcpy(m_data + AmbientOffset(m_capacity), &colour, sizeof colour);
    m_current |= kLightSetAmbientBit;
}

void CLightSet::SetKind(u32 kind, u32 n, const S_VECTOR4* records, const f32* scalars) {
    n = std::min(n, Capacity(m_capacity, kind));
    const u32 shift = 4 * kind;
    const u32 mask = (kind == 3 ? 7u : 15u) << shift;
    m_current = (m_current & ~mask) | (n << shift);
    if (n != 0 && records != nullptr) {
        std::memcpy(m_data + RecordOffset(m_capacity, kind), records, u64(n) * kRows[kind] * 16);
    }
    if (scalars != nullptr && n != 0 && (m_capacity & kLightSetScalarsBit) != 0) {
        std::memcpy(const_cast<f32*>(GetScalars(kind)), scalars, u64(n) * 4);
    }
}

void CLightSet::GetLights(S_SHADER_VIEW_ENVIRONMENT* view) const {
    for (u32 k = 0; k < kKindCount; ++k) {
        view->lightCounts[k] = s32(GetCount(k));
        view->lights[k] = GetRecords(k);
    }
    view->ambient = (m_current & kLightSetAmbientBit) != 0 ? *Ambient() : S_VECTOR4{0, 0, 0, 0};
}

void CLightSet::GetLightsWithScalars(S_SHADER_VIEW_ENVIRONMENT* view, const f32* scalars[3]) const {
    GetLights(view);
    for (u32 k = 0; k < 3; ++k) {
        scalars[k] = GetScalars(k);
    }
}

void CLightSet::WriteAmbient(CShaderContext* context, const S_VECTOR4& colour) {
    if (CShaderParameterBlock* light = context->GetBlock(E_CONTEXT_BLOCK_LIGHT)) {
        light->SetVector4(kLightAmbient, &colour.x);
    }
    // The scattering parameters read the ambient colour: recompute them at the next upload.
    context->m_fogUpdatePending = 1;
}

void CLightSet::Apply(S_VECTOR4* ambient, CShaderContext* context) const {
    for (u32 k = 0; k < kKindCount; ++k) {
        if (const u32 count = GetCount(k); count != 0) {
            context->SetExtraLights(k, s32(count), GetRecords(k));
        }
    }
    if ((m_current & kLightSetAmbientBit) != 0) {
        const S_VECTOR4& own = *Ambient();
        *ambient = S_VECTOR4{ambient->x + own.x, ambient->y + own.y, ambient->z + own.z, ambient->w + own.w};
        WriteAmbient(context, *ambient);
    }
}

void CLightSet::Remove(S_VECTOR4* ambient, CShaderContext* context, const CLightSet* base) const {
    for (u32 k = 0; k < kKindCount; ++k) {
        if (GetCount(k) != 0) {
            context->SetExtraLights(k, 0, nullptr);
        }
    }
    if ((m_current & kLightSetAmbientBit) != 0) {
        const S_VECTOR4* stored = base != nullptr ? base->Ambient() : nullptr;
        *ambient = stored != nullptr ? *stored : S_VECTOR4{0, 0, 0, 0};
        WriteAmbient(context, *ambient);
    }
}

void CLightSet::Replace(S_SHADER_VIEW_ENVIRONMENT* view, CShaderContext* context,
                        const CLightSet* previous) const {
    for (u32 k = 0; k < kKindCount; ++k) {
        const u32 count = GetCount(k);
        if (count == 0 && (previous == nullptr || previous->GetCount(k) == 0)) {
            continue;
        }
        view->lightCounts[k] = s32(count);
        view->lights[k] = GetRecords(k);
        context->UpdateEnvironmentLights(k, 0, s32(count));
    }
    const bool mine = (m_current & kLightSetAmbientBit) != 0;
    if (mine || (previous != nullptr && (previous->m_current & kLightSetAmbientBit) != 0)) {
        view->ambient = mine ? *Ambient() : S_VECTOR4{0, 0, 0, 0};
        WriteAmbient(context, view->ambient);
    }
}

} // namespace qhgl
