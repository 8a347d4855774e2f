// Light sets: a counted block of extra light records of the four light kinds, an optional ambient colour
// and optional per-light scalars, which a draw adds to the shader context's lights and takes away again.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {

class CShaderContext;
class IMemoryAllocator;
struct S_SHADER_VIEW_ENVIRONMENT;

// Packing of the capacity and current words.
inline constexpr u32 kLightSetAmbientBit = 1u << 15;
inline constexpr u32 kLightSetScalarsBit = 1u << 24; // capacity word only

// Capacity word of up to 15 records of kinds 0-2, 7 of kind 3, the ambient slot and the scalar area.
constexpr u32 MakeLightSetCapacity(u32 kind0, u32 kind1, u32 kind2, u32 kind3, bool ambient, bool scalars) {
    return (kind0 & 15) | (kind1 & 15) << 4 | (kind2 & 15) << 8 | (kind3 & 7) << 12 |
           (ambient ? kLightSetAmbientBit : 0) | (scalars ? kLightSetScalarsBit : 0);
}

class CLightSet final : public CResource {
public:
    static constexpr u32 kKindCount = 4;

    // One cleared allocation (tag 7): the data area first, on the allocation's 16-byte boundary, the object
    // behind it. Scalars start at 1.0. The set with one reference, or null.
    static CLightSet* Create(const u32* capacity, IMemoryAllocator* allocator);

    // Only with an ambient slot: stores the colour and marks it present.
    void SetAmbient(const S_VECTOR4& colour);
    // n clamped to the kind's capacity; that many records (and, with a scalar area, scalars) are copied.
    void SetKind0(u32 n, const S_VECTOR4* records) { SetKind(0, n, records, nullptr); }
    void SetKind1(u32 n, const S_VECTOR4* records) { SetKind(1, n, records, nullptr); }
    void SetKind2(u32 n, const S_VECTOR4* records) { SetKind(2, n, records, nullptr); }
    void SetKind3(u32 n, const S_VECTOR4* records) { SetKind(3, n, records, nullptr); }
    void SetKind0(u32 n, const S_VECTOR4* records, const f32* scalars) { SetKind(0, n, records, scalars); }
    void SetKind1(u32 n, const S_VECTOR4* records, const f32* scalars) { SetKind(1, n, records, scalars); }
    void SetKind2(u32 n, const S_VECTOR4* records, const f32* scalars) { SetKind(2, n, records, scalars); }

    // The light view is the head of a view environment: counts, record arrays and the ambient colour (zero
    // when none is present).
    void GetLights(S_SHADER_VIEW_ENVIRONMENT* view) const;
    // The same, and the scalar arrays of kinds 0, 1 and 2 (null without a scalar area).
    void GetLightsWithScalars(S_SHADER_VIEW_ENVIRONMENT* view, const f32* scalars[3]) const;

    // Adds the records to the context's extra lights; a present ambient colour is added to the accumulator,
    // which becomes the light block's ambient parameter.
    void Apply(S_VECTOR4* ambient, CShaderContext* context) const;
    // Takes this set's extra lights away again; with an ambient colour present, the base set's stored
    // ambient colour (zero without a base or its slot) returns to the accumulator and the parameter.
    void Remove(S_VECTOR4* ambient, CShaderContext* context, const CLightSet* base) const;
    // Makes this set the view's environment lights in place of `previous` (null: none): every kind either
    // set uses is rewritten, so lights of a kind only the previous set had disappear.
    void Replace(S_SHADER_VIEW_ENVIRONMENT* view, CShaderContext* context, const CLightSet* previous) const;

    u32 GetCapacityWord() const { return m_capacity; }
    u32 GetCurrentWord() const { return m_current; }
    u32 GetCount(u32 kind) const { return Field(m_current, kind); }
    const S_VECTOR4* GetRecords(u32 kind) const;
    const f32* GetScalars(u32 kind) const;

    void DeleteThis() override;

private:
    CLightSet() = default;
    ~CLightSet() override = default;

    static u32 Field(u32 word, u32 kind) { return (word >> (4 * kind)) & (kind == 3 ? 7u : 15u); }
    void SetKind(u32 kind, u32 n, const S_VECTOR4* records, const f32* scalars);
    const S_VECTOR4* Ambient() const;
    static void WriteAmbient(CShaderContext* context, const S_VECTOR4& colour);

    IMemoryAllocator* m_allocator = nullptr;
    u8* m_data = nullptr;
    u32 m_capacity = 0;
    u32 m_current = 0;
};

} // namespace qhgl
