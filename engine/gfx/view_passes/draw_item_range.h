// The draw of a range of a view's sorted draw items with one shader slot of each item's material: the
// selection of the items that belong to the pass, the grouping of consecutive items that share a material
// into runs, and one shader set-up, pass loop and reset per run.
#pragma once

#include <cstdint>

#include "engine/gfx/view/frame_parameters.h"

namespace qhgl {
class CGraphicsDevice;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;

// A draw item: the primitive's parameter entry and an auxiliary value.
struct S_DRAW_ITEM {
    const SParameterEntry* primitive;
    std::uint64_t auxiliary;
};
struct S_DRAW_ITEM_LIST {
    const S_DRAW_ITEM* const* items;
    std::uint32_t count;
    std::uint32_t capacity;
};

// The render-state record of a material shader, as far as the range reads it.
struct S_MATERIAL_RENDER_STATE {
    std::uint32_t firstWord; // bit 0: excluded from ordinary passes; bit 1: passes the refraction selection
    std::uint32_t flags;     // bits 2 refraction, 3, 4, 8 depth-writing material, 9
};

// What the range needs of a shader and of the object shader set-up and pass loops. The shader system and the
// object passes implement it.
class IDrawItemRangeServices {
public:
    virtual const S_MATERIAL_RENDER_STATE* GetRenderState(const void* shader) = 0;
    virtual bool HasFeature(const void* shader, const char* feature) = 0;
    // The selection byte of a feature (0 when the shader lacks it).
    virtual std::uint8_t GetFeatureSelection(const void* shader, const char* feature) = 0;
    virtual const char* GetKindName(const void* shader) = 0;
    virtual bool SupportsLightContext(const void* shader) = 0;
    // Installs `context` and answers the one it replaces.
    virtual void* ExchangeLightContext(void* shader, void* context) = 0;
    // The per-run set-up; false skips the run. `cnFamily` asks for the family's neutral light values.
    virtual bool SetupObjectShader(void* shader, std::uint32_t slot, bool cnFamily) = 0;
    virtual std::uint32_t GetPassCount(void* shader) = 0;
    virtual bool WroteOutlineValues(void* shader) = 0;
    // Draws the run starting at `index` (items sharing its material set, within the range end) through
    // every pass; writes the run length (at least 1) and answers the primitives drawn.
    virtual std::uint32_t DrawRun(void* shader, const S_DRAW_ITEM_LIST& list, std::uint32_t index,
                                  std::uint32_t end, std::uint32_t slot, std::uint32_t passes,
                                  std::uint32_t* runLength) = 0;
    virtual void ResetObjectShader(void* shader) = 0;

protected:
    ~IDrawItemRangeServices() = default;
};

// The name hash of the tag parameter that mode words of 0x1000000 and above select on.
inline constexpr std::uint32_t kDrawTagParameterHash = 0x7A61D5C3u;

struct S_DRAW_ITEM_RANGE {
    CRenderGraphContext* context = nullptr; // null: nothing is drawn
    qhgl::CGraphicsDevice* device = nullptr;
    IDrawItemRangeServices* services = nullptr;
    const S_DRAW_ITEM_LIST* list = nullptr;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::int32_t slot = 0;
    std::uint32_t subsurfaceSelector = 0;
    bool noDepthWrite = false;
    void* lightContext = nullptr;
    bool outlinePass = false;
    bool refractionSelection = false;
    bool refractionPrePass = false;
    bool invertedSelection = false;
    std::uint32_t modeWord = 0;
    bool cnFamilyOnly = false;
    bool cnFamilyExcluded = false;
    float* tagOut = nullptr; // three floats, may be null
    bool lightMapOnly = false;
    std::uint32_t rendererMode = 0; // low two bits: the frame mode
    // The renderer's frame draw flags and light-map-seen word this range updates.
    std::uint32_t* frameDrawFlags = nullptr;
    std::uint32_t* lightMapSeen = nullptr;
};

// Answers the number of primitives drawn.
std::uint32_t DrawItemRange(const S_DRAW_ITEM_RANGE& range);
// Draws `count` primitive entries from `first` in batches of at most 32 through DrawItemRange.
std::uint32_t DrawPrimitiveRecords(S_DRAW_ITEM_RANGE range, const SParameterEntry* base, std::uint32_t first,
                                   std::uint32_t count);

// The "CN" family: the kind name is "CNS", or starts with "CN" and has a minus sign as its fourth character.
bool IsCnFamily(const char* kindName);

} // namespace wexo::impl_qhgl
