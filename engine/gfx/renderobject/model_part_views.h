// Views over a "Model" payload that a model placeable builds per frame to draw a selection of the model's
// parts, an opaque model as blended while it fades (or the reverse), or a group of member models as one
// object. They hand out counts only; the consumer has the selected entries copied into its frame memory.
#pragma once

#include <cstdint>

#include "engine/gfx/renderobject/displayset.h"
#include "engine/gfx/renderobject/model_resource_views.h"

namespace wexo {
class CEngine;
class CObject;
struct S_RENDER_RESOURCE;
} // namespace wexo

namespace wexo::impl_qhgl {

class CModelDisplayset;

// One part of a model's parts table: its entry counts per draw group and its index ranges.
struct S_MODEL_PART {
    std::uint32_t counts[kDrawGroupCount];
    std::uint32_t starts[kDrawGroupCount];
    std::uint32_t lengths[kDrawGroupCount];
};

// The parts table of a payload, or null when it has none (or nothing can read it).
const IModelPartsTableView* GetModelPartsTable(const CModelDisplayset* model);
// Part `part` decoded; zero counts and ranges past the part count.
S_MODEL_PART ReadModelPart(const IModelPartsTableView* table, std::uint32_t part);

// The selection and copying common to the views.
class CModelPartViewBase : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t group, float distance) const override;
    float GetForceRegisterNormalZDistance() const override;
    float GetRegisterNormalZDistanceBias() const override;

    const CModelDisplayset* m_model = nullptr;
    void* m_modelData = nullptr;
    std::uint16_t* m_indexOutput = nullptr;
    const std::uint32_t* m_partMask = nullptr;
    std::uint32_t m_count0 = 0;
    std::uint32_t m_count1 = 0;
    std::uint32_t m_count2 = 0;
    std::uint32_t m_extraCount = 0;
    std::uint32_t m_totalCount = 0;
    bool m_allSelected = false;

protected:
    bool IsSelected(std::uint32_t part) const;
};

// The selected parts' entries of each group.
class CModelPartSelectionView final : public CModelPartViewBase {
public:
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;
    std::uint32_t CopyDrawEntries(std::uint32_t group, float level, SDrawItem* destination,
                                  std::uint32_t capacity) const override;
};

// The entries whose part bit is set, record by record of the level-0 record list; beside each entry the
// number of its record.
class CModelRecordSelectionView final : public CModelPartViewBase {
public:
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;
    std::uint32_t CopyDrawEntries(std::uint32_t group, float level, SDrawItem* destination,
                                  std::uint32_t capacity) const override;

    std::uint32_t* m_entryOutput = nullptr;
};

// Every selected entry drawn blended (group 1), the opaque ones first in reverse record order.
class CModelAllBlendedView final : public CModelPartViewBase {
public:
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;
    std::uint32_t CopyDrawEntries(std::uint32_t group, float level, SDrawItem* destination,
                                  std::uint32_t capacity) const override;
};

// Every selected entry drawn opaque (group 0), the blended ones after them in reverse record order.
class CModelAllOpaqueView final : public CModelPartViewBase {
public:
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;
    std::uint32_t CopyDrawEntries(std::uint32_t group, float level, SDrawItem* destination,
                                  std::uint32_t capacity) const override;
};

// One member of a counted view: its display set, its draw word (bit 3 fading, bits 8 to 10 the groups it
// takes part in) and its part mask (null: all its entries).
struct S_MODEL_MEMBER_RECORD {
    const CDisplayset* displaySet;
    std::uint32_t flags;
    const std::uint32_t* partMask;
};

// The members of a grouped placeable drawn as one object; beside each entry the record of its member.
class CModelCountedView final : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t group, float level, const SDrawItem** entries,
                        std::uint32_t* count) const override;
    std::uint32_t CopyDrawEntries(std::uint32_t group, float level, SDrawItem* destination,
                                  std::uint32_t capacity) const override;

    std::uint32_t m_counts[kDrawGroupCount] = {};
    std::uint32_t m_memberCount = 0;
    const S_MODEL_MEMBER_RECORD* m_members = nullptr;
    const S_MODEL_MEMBER_RECORD** m_entryOwners = nullptr;
};

// Fills the view's counts from the parts the mask selects; false when the model has no parts table.
bool SelectParts(CModelPartViewBase* view, const CModelDisplayset* model, const std::uint32_t* partMask,
                 std::uint16_t* indexOutput);
// The same over a framework object of kind "Model", keeping its built model data.
bool InitSelectionView(CModelPartViewBase* view, CEngine* engine, const CObject* object,
                       const std::uint32_t* partMask, std::uint16_t* indexOutput);

// Read accessors of a "Model" payload for the scene utility objects.
float GetShadowClipDistanceSquared(const CModelDisplayset* model);
void GetShadowClipScaleBias(const CModelDisplayset* model, float minimum[4], float maximum[4]);
std::uint32_t HasShadowClipScaleBias(const CModelDisplayset* model);
// The render value and word a model binds for a material group (1-based) and slot; false (outputs
// untouched) for group 0, a group or slot out of range, an unmapped group, an index past the bound objects
// or words, or a missing bound object.
bool GetMaterialGroupBinding(CEngine* engine, const CModelDisplayset* model, std::uint32_t group,
                             std::uint32_t slot, S_RENDER_RESOURCE** value, std::uint64_t* word);
// The gimmick's setter: the value is already a square.
void SetShadowClipDistanceSquared(CModelDisplayset* model, float squared);

// The element of a pointer array laid out as three consecutive groups: group 1 after the first group's
// count, group 2 after the first two; any other group from the start.
const void* GetGroupedEntry(const void* const* array, const std::uint32_t counts[3], std::uint32_t group,
                            std::uint32_t index);
// Vertex and index counts of a segmented strip mesh of a x b segments.
constexpr std::uint32_t StripVertexCount(std::uint32_t a, std::uint32_t b) {
    return a * (b + 3) + 2;
}
constexpr std::uint32_t StripIndexCount(std::uint32_t a, std::uint32_t b) {
    return b * (a + 1) * 6;
}

} // namespace wexo::impl_qhgl
