// The display set: the abstract payload of the render object kinds. It hands out the object's draw entries
// per draw group, its local bounds and its per-object draw parameters; consumers copy the entries into the
// frame each time they draw.
#pragma once

#include <cstdint>

namespace wexo {
class CObject;
class CEngine;
} // namespace wexo

namespace wexo::impl_qhgl {

class CModelDisplayset;

// Type hashes of the two base kinds of the render object kinds.
inline constexpr std::uint32_t kDisplaysetTypeHash = 0x1EAC5978u;
inline constexpr std::uint32_t kThreeDTypeHash = 0x0E63FCF8u;

// A draw entry: fourteen pointers to interned render values; null where the entry has no such part.
struct SDrawItem {
    enum E_PART : std::uint32_t {
        IndexBuffers,
        VertexDeclarations,
        VertexStreams,
        Shader,
        ShaderValue,
        MaterialColours,
        ParameterBlock,
        Textures,
        BindingTables,
        WorldTransforms,
        Constants,
        DrawRecords,
        StateWord,
        SoftBodyKey,
        PartCount,
    };
    const void* parts[PartCount];
};
static_assert(sizeof(SDrawItem) == 112);

// Draw groups: 0 keyed near first, 1 blended and keyed far first, 2 the model kinds' third group.
constexpr std::uint32_t kDrawGroupCount = 3;

class CDisplayset {
public:
    virtual ~CDisplayset() = default;

    // Every kind answers 0.0, so each group has one set of entries.
    virtual float GetDrawLevel(std::uint32_t group, float distance) const = 0;
    // The group's entries at a level: the first and their number. Entries made on demand answer a count with
    // a null pointer; the consumer then copies them with CopyDrawEntries. A group of 3 or more has none.
    virtual void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                                std::uint32_t* count) const = 0;
    // Copies at most `capacity` entries of the group; answers how many.
    virtual std::uint32_t CopyDrawEntries(std::uint32_t group, float level, SDrawItem* destination,
                                          std::uint32_t capacity) const;
    // False (outputs untouched) for a kind without bounds.
    virtual bool GetLocalBounds(float minimum[4], float maximum[4]) const;
    // The sort distance when zero or more; the most negative float tells the consumer to use the real one.
    virtual float GetForceRegisterNormalZDistance() const;
    virtual float GetRegisterNormalZDistanceBias() const { return 0.0f; }
    // A level-of-detail group hands out its members instead of entries of its own.
    virtual bool IsLevelOfDetailGroup() const { return false; }
    // The "Model" payload this display set is (null for every other kind): the member draw table reads its
    // parts table and feature flags.
    virtual const CModelDisplayset* AsModelDisplayset() const { return nullptr; }
    // The built model data instance behind `object` (whose payload this is), or null.
    virtual void* GetBuiltModelData(CEngine* engine, const CObject* object) const {
        (void)engine;
        (void)object;
        return nullptr;
    }

protected:
    CDisplayset() = default;
    CDisplayset(const CDisplayset&) = default;
    CDisplayset& operator=(const CDisplayset&) = default;
};

// Build-step bits a kind presets at creation for the steps it does not need: N open steps leave bits 20 to
// 19+N clear and set bits 20+N to 27 (as a step mask of the framework: bits N to 7).
constexpr std::uint32_t ClosedBuildStepMask(std::uint32_t openSteps) {
    return openSteps >= 8 ? 0u : (0xFFu << openSteps) & 0xFFu;
}

} // namespace wexo::impl_qhgl
