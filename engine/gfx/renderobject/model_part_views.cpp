// The model part views: part selection, counts per draw group and the copying of the selected entries with
// the index values beside them; the read accessors of the "Model" payload.
#include "engine/gfx/renderobject/model_part_views.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/framework/object.h"
#include "engine/gfx/renderobject/model_displayset.h"
#include "engine/gfx/renderresource/render_resource_kind.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kField = 0x3FFu;

// Copies at most what the destination and the source still hold; answers the number copied.
struct S_COPY {
    SDrawItem* destination;
    std::uint32_t capacity;
    std::uint32_t written = 0;

    void Entries(const SDrawItem* source, std::uint32_t sourceCount, std::uint32_t first, std::uint32_t n) {
        if (source == nullptr || first >= sourceCount) {
            return;
        }
        n = std::min(n, sourceCount - first);
        n = destination != nullptr ? std::min(n, capacity - written) : n;
        if (destination != nullptr) {
            std::copy_n(source + first, n, destination + written);
        }
        written += n;
    }
};

struct S_SOURCE {
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 0;
};
S_SOURCE SourceOf(const CDisplayset* set, std::uint32_t group, float level) {
    S_SOURCE source;
    if (set != nullptr) {
        set->GetDrawEntries(group, level, &source.entries, &source.count);
    }
    return source;
}

// Appends index values to a 16-bit list: `n` values from `first` upwards, or downwards when reversed.
void WriteIndexes(std::uint16_t* output, std::uint32_t* cursor, std::uint32_t first, std::uint32_t n,
                  bool reversed) {
    if (output == nullptr) {
        return;
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        output[(*cursor)++] = std::uint16_t(reversed ? first + n - 1 - k : first + k);
    }
}

} // namespace

const IModelPartsTableView* GetModelPartsTable(const CModelDisplayset* model) {
    const auto reader = GetModelResourceReaders().partsTable;
    return model != nullptr && model->m_partsModelGroupTable != nullptr && reader != nullptr
               ? reader(model->m_partsModelGroupTable)
               : nullptr;
}

S_MODEL_PART ReadModelPart(const IModelPartsTableView* table, std::uint32_t part) {
    S_MODEL_PART out{};
    if (table == nullptr || part >= table->GetPartCount()) {
        return out;
    }
    std::uint32_t counts = 0, ends = 0, previousCounts = 0, previousEnds = 0;
    table->GetPartWords(part, &counts, &ends);
    if (part > 0) {
        table->GetPartWords(part - 1, &previousCounts, &previousEnds);
    }
    for (std::uint32_t g = 0; g < kDrawGroupCount; ++g) {
        out.counts[g] = (counts >> (10 * g)) & kField;
        out.starts[g] = part > 0 ? (previousEnds >> (10 * g)) & kField : 0u;
        const std::uint32_t end = (ends >> (10 * g)) & kField;
        out.lengths[g] = end >= out.starts[g] ? end - out.starts[g] : 0u;
    }
    return out;
}

float CModelPartViewBase::GetDrawLevel(std::uint32_t group, float distance) const {
    return m_model != nullptr ? m_model->GetDrawLevel(group, distance) : 0.0f;
}
float CModelPartViewBase::GetForceRegisterNormalZDistance() const {
    return m_model != nullptr ? m_model->GetForceRegisterNormalZDistance()
                              : CDisplayset::GetForceRegisterNormalZDistance();
}
float CModelPartViewBase::GetRegisterNormalZDistanceBias() const {
    return m_model != nullptr ? m_model->GetRegisterNormalZDistanceBias() : 0.0f;
}

bool CModelPartViewBase::IsSelected(std::uint32_t part) const {
    return m_partMask != nullptr && (m_partMask[part / 32] >> (part % 32) & 1u) != 0;
}

bool SelectParts(CModelPartViewBase* view, const CModelDisplayset* model, const std::uint32_t* partMask,
                 std::uint16_t* indexOutput) {
    view->m_model = model;
    view->m_partMask = partMask;
    view->m_indexOutput = indexOutput;
    view->m_count0 = view->m_count1 = view->m_count2 = 0;
    view->m_extraCount = view->m_totalCount = 0;
    view->m_allSelected = false;
    const IModelPartsTableView* table = GetModelPartsTable(model);
    if (table == nullptr) {
        return false;
    }
    std::uint32_t running = 0;
    bool all = true;
    for (std::uint32_t i = 0; i < table->GetPartCount(); ++i) {
        const S_MODEL_PART part = ReadModelPart(table, i);
        const bool selected = partMask != nullptr && (partMask[i / 32] >> (i % 32) & 1u) != 0;
        if (selected) {
            view->m_count0 += part.counts[0];
            view->m_count1 += part.counts[1];
            view->m_count2 += part.counts[2];
        }
        all = all && selected;
        view->m_extraCount += part.lengths[0];
        running += part.lengths[1];
    }
    view->m_totalCount = running + view->m_extraCount;
    view->m_allSelected = all;
    return true;
}

bool InitSelectionView(CModelPartViewBase* view, CEngine* engine, const CObject* object,
                       const std::uint32_t* partMask, std::uint16_t* indexOutput) {
    const auto* model =
        object != nullptr ? static_cast<const CModelDisplayset*>(object->m_instance) : nullptr;
    view->m_modelData = CModelDisplayset::GetModelData(engine, object);
    return SelectParts(view, model, partMask, indexOutput);
}

// ---------------------------------------------------------------------------------------------------------
// Part selection

void CModelPartSelectionView::GetDrawEntries(std::uint32_t group, float, const SDrawItem** entries,
                                             std::uint32_t* count) const {
    *entries = nullptr;
    *count = group == 0 ? m_count0 : group == 1 ? m_count1 : group == 2 ? m_count2 : 0u;
}

std::uint32_t CModelPartSelectionView::CopyDrawEntries(std::uint32_t group, float level,
                                                       SDrawItem* destination, std::uint32_t capacity) const {
    const IModelPartsTableView* table = GetModelPartsTable(m_model);
    if (table == nullptr || group >= kDrawGroupCount) {
        return 0;
    }
    const S_SOURCE source = SourceOf(m_model, group, level);
    const std::uint32_t base = group == 0 ? 0u : group == 1 ? m_extraCount : m_totalCount;
    S_COPY copy{destination, capacity};
    std::uint32_t indexes = 0;
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < table->GetPartCount(); ++i) {
        const S_MODEL_PART part = ReadModelPart(table, i);
        const std::uint32_t f = part.counts[group];
        if (IsSelected(i) && f > 0) {
            copy.Entries(source.entries, source.count, offset, f);
            if (m_indexOutput != nullptr) {
                std::uint32_t cursor = base + indexes;
                WriteIndexes(m_indexOutput, &cursor, part.starts[group], part.lengths[group], false);
                indexes += part.lengths[group];
            }
        }
        offset += f;
    }
    return copy.written;
}

// ---------------------------------------------------------------------------------------------------------
// Record selection

void CModelRecordSelectionView::GetDrawEntries(std::uint32_t group, float, const SDrawItem** entries,
                                               std::uint32_t* count) const {
    *entries = nullptr;
    *count = group == 0 ? m_count0 : group == 1 ? m_count1 : group == 2 ? m_count2 : 0u;
}

std::uint32_t CModelRecordSelectionView::CopyDrawEntries(std::uint32_t group, float level,
                                                         SDrawItem* destination,
                                                         std::uint32_t capacity) const {
    const IModelDataView* data = m_model != nullptr ? m_model->m_modelView : nullptr;
    const S_MODEL_RECORD_LIST* list = data != nullptr ? data->GetRecordList(0, false) : nullptr;
    if (list == nullptr || group > 1) {
        return 0;
    }
    const S_SOURCE source = SourceOf(m_model, group, level);
    S_COPY copy{destination, capacity};
    std::uint32_t* output = m_entryOutput;
    const auto selected = [&](const S_MODEL_ENTRY_RECORD* record, std::uint32_t e) {
        return record->bitIndexes != nullptr && IsSelected(record->bitIndexes[e]);
    };
    if (group == 1 && output != nullptr) {
        // The group-0 entries' record numbers come first in the list.
        for (std::uint32_t r = 0; r < list->countA; ++r) {
            for (std::uint32_t e = 0; list->records[r] != nullptr && e < list->records[r]->entryCount; ++e) {
                output += selected(list->records[r], e) ? 1 : 0;
            }
        }
    }
    const std::uint32_t first = group == 0 ? 0u : list->countA;
    const std::uint32_t last = group == 0 ? list->countA : list->countA + list->countB;
    std::uint32_t src = 0;
    for (std::uint32_t r = first; r < last; ++r) {
        const S_MODEL_ENTRY_RECORD* record = list->records[r];
        for (std::uint32_t e = 0; record != nullptr && e < record->entryCount; ++e, ++src) {
            if (selected(record, e)) {
                const std::uint32_t before = copy.written;
                copy.Entries(source.entries, source.count, src, 1);
                if (output != nullptr && copy.written != before) {
                    *output++ = r;
                }
            }
        }
    }
    return copy.written;
}

// ---------------------------------------------------------------------------------------------------------
// All blended, all opaque

namespace {

// One pass of a blended or opaque view over the model's entries of `sourceGroup`: every selected part's
// run, in order or (reversed) record by record from the last record of the run.
struct S_PASS {
    std::uint32_t sourceGroup;
    bool reversed;
    std::uint32_t recordBase; // first record of the group's records in the level's record list
    std::uint32_t indexBase;  // added to every index value
};

void RunPass(const CModelPartViewBase& view, const IModelPartsTableView* table, const S_PASS& pass,
             float level, S_COPY* copy, std::uint32_t* indexCursor) {
    const S_SOURCE source = SourceOf(view.m_model, pass.sourceGroup, level);
    const IModelDataView* data = view.m_model->m_modelView;
    const S_MODEL_RECORD_LIST* list =
        data != nullptr && level >= 0.0f ? data->GetRecordList(std::uint32_t(level), false) : nullptr;
    const std::uint32_t recordCount = list != nullptr ? list->countA + list->countB : 0u;
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < table->GetPartCount(); ++i) {
        const S_MODEL_PART part = ReadModelPart(table, i);
        const std::uint32_t g = pass.sourceGroup;
        const std::uint32_t f = part.counts[g];
        const bool selected = view.m_partMask != nullptr && (view.m_partMask[i / 32] >> (i % 32) & 1u) != 0;
        if (selected && f > 0) {
            if (!pass.reversed) {
                copy->Entries(source.entries, source.count, offset, f);
            } else {
                // Record blocks in reverse order, each block's entries in their own order; a record list
                // that does not cover the part copies nothing rather than reading past it.
                const std::uint32_t firstRecord = pass.recordBase + part.starts[g];
                const std::uint32_t n = part.lengths[g];
                if (list != nullptr && std::uint64_t(firstRecord) + n <= recordCount) {
                    std::uint32_t end = f;
                    for (std::uint32_t k = n; k-- > 0;) {
                        const S_MODEL_ENTRY_RECORD* record = list->records[firstRecord + k];
                        const std::uint32_t size = record != nullptr ? std::min(record->entryCount, end) : 0u;
                        end -= size;
                        copy->Entries(source.entries, source.count, offset + end, size);
                    }
                }
            }
            WriteIndexes(view.m_indexOutput, indexCursor, pass.indexBase + part.starts[g], part.lengths[g],
                         pass.reversed);
        }
        offset += f;
    }
}

} // namespace

void CModelAllBlendedView::GetDrawEntries(std::uint32_t group, float, const SDrawItem** entries,
                                          std::uint32_t* count) const {
    *entries = nullptr;
    *count = group == 1 ? m_count0 + m_count1 : group == 2 ? m_count2 : 0u;
}

std::uint32_t CModelAllBlendedView::CopyDrawEntries(std::uint32_t group, float level, SDrawItem* destination,
                                                    std::uint32_t capacity) const {
    const IModelPartsTableView* table = GetModelPartsTable(m_model);
    if (table == nullptr || group == 0 || group >= kDrawGroupCount) {
        return 0;
    }
    S_COPY copy{destination, capacity};
    std::uint32_t cursor = 0;
    if (group == 1) {
        RunPass(*this, table, {0, true, 0, 0}, level, &copy, &cursor);
        RunPass(*this, table, {1, false, 0, m_extraCount & 0xFFu}, level, &copy, &cursor);
    } else {
        RunPass(*this, table, {group, false, 0, 0}, level, &copy, &cursor);
    }
    return copy.written;
}

void CModelAllOpaqueView::GetDrawEntries(std::uint32_t group, float, const SDrawItem** entries,
                                         std::uint32_t* count) const {
    *entries = nullptr;
    *count = group == 0 ? m_count0 + m_count1 : group == 2 ? m_count2 : 0u;
}

std::uint32_t CModelAllOpaqueView::CopyDrawEntries(std::uint32_t group, float level, SDrawItem* destination,
                                                   std::uint32_t capacity) const {
    const IModelPartsTableView* table = GetModelPartsTable(m_model);
    if (table == nullptr || group == 1 || group >= kDrawGroupCount) {
        return 0;
    }
    S_COPY copy{destination, capacity};
    std::uint32_t cursor = 0;
    if (group == 0) {
        RunPass(*this, table, {0, false, 0, 0}, level, &copy, &cursor);
        RunPass(*this, table, {1, true, m_extraCount, m_extraCount}, level, &copy, &cursor);
    } else {
        RunPass(*this, table, {2, false, 0, m_totalCount}, level, &copy, &cursor);
    }
    return copy.written;
}

// ---------------------------------------------------------------------------------------------------------
// Counted members

void CModelCountedView::GetDrawEntries(std::uint32_t group, float, const SDrawItem** entries,
                                       std::uint32_t* count) const {
    *entries = nullptr;
    *count = group < kDrawGroupCount ? m_counts[group] : 0u;
}

std::uint32_t CModelCountedView::CopyDrawEntries(std::uint32_t group, float, SDrawItem* destination,
                                                 std::uint32_t capacity) const {
    if (group >= kDrawGroupCount || m_members == nullptr) {
        return 0;
    }
    const std::uint32_t ownerBase = group == 0 ? 0u : group == 1 ? m_counts[0] : m_counts[0] + m_counts[1];
    S_COPY copy{destination, capacity};
    const auto copyGroup = [&](const S_MODEL_MEMBER_RECORD& member, std::uint32_t g) {
        const std::uint32_t before = copy.written;
        const auto* model = dynamic_cast<const CModelDisplayset*>(member.displaySet);
        if (member.partMask != nullptr && model != nullptr) {
            CModelPartSelectionView view;
            if (SelectParts(&view, model, member.partMask, nullptr)) {
                const std::uint32_t room = destination != nullptr ? capacity - copy.written : 0u;
                copy.written += view.CopyDrawEntries(
                    g, 0.0f, destination != nullptr ? destination + copy.written : nullptr, room);
            }
        } else {
            const S_SOURCE source = SourceOf(member.displaySet, g, 0.0f);
            copy.Entries(source.entries, source.count, 0, source.count);
        }
        for (std::uint32_t k = before; m_entryOwners != nullptr && k < copy.written; ++k) {
            m_entryOwners[ownerBase + k] = &member;
        }
    };
    for (std::uint32_t n = 0; n < m_memberCount; ++n) {
        const S_MODEL_MEMBER_RECORD& member = m_members[group == 0 ? m_memberCount - 1 - n : n];
        const bool fading = (member.flags & 0x8u) != 0;
        if ((group == 0 && fading) || (member.flags >> (8 + group) & 1u) == 0) {
            continue;
        }
        if (group == 1 && fading) {
            copyGroup(member, 0);
        }
        copyGroup(member, group);
    }
    return copy.written;
}

// ---------------------------------------------------------------------------------------------------------
// Accessors

float GetShadowClipDistanceSquared(const CModelDisplayset* model) {
    return model->m_shadowClipDistanceSquared;
}

void GetShadowClipScaleBias(const CModelDisplayset* model, float minimum[4], float maximum[4]) {
    std::copy_n(model->m_shadowClipScaleBiasMin, 3, minimum);
    std::copy_n(model->m_shadowClipScaleBiasMax, 3, maximum);
    minimum[3] = maximum[3] = 0.0f;
}

void SetShadowClipDistanceSquared(CModelDisplayset* model, float squared) {
    model->m_shadowClipDistanceSquared = squared;
}

std::uint32_t HasShadowClipScaleBias(const CModelDisplayset* model) {
    return (model->m_featureFlags & kModelFeatureShadowClipScaleBias) != 0 ? 1u : 0u;
}

bool GetMaterialGroupBinding(CEngine* /*engine*/, const CModelDisplayset* model, std::uint32_t group,
                             std::uint32_t slot, S_RENDER_RESOURCE** value, std::uint64_t* word) {
    const S_MATERIAL_GROUP_BINDINGS* bindings = model != nullptr ? model->m_materialGroupBindings : nullptr;
    if (group == 0 || bindings == nullptr || bindings->slots == nullptr ||
        group - 1 >= bindings->groupCount || slot >= bindings->slotCount) {
        return false;
    }
    std::uint32_t mapped = group - 1;
    if (bindings->remap != nullptr) {
        mapped = bindings->remap[mapped];
        if (mapped == 0xffffu) {
            return false;
        }
    }
    const std::uint64_t objectIndex =
        std::uint64_t(bindings->objectsPerGroup) * mapped + bindings->slots[slot][0];
    const std::uint64_t wordIndex =
        std::uint64_t(bindings->wordsPerGroup) * mapped + bindings->slots[slot][1];
    // The indexes come from the model data: one past either array fails the lookup rather than reading on.
    if (bindings->objects == nullptr || objectIndex >= bindings->objectCount || bindings->words == nullptr ||
        wordIndex >= bindings->wordCount) {
        return false;
    }
    const CObject* object = bindings->objects[objectIndex];
    if (object == nullptr || object->m_instance == nullptr) {
        return false;
    }
    *value = static_cast<const CRenderValueHandle*>(object->m_instance)->GetValue();
    *word = bindings->words[wordIndex];
    return true;
}

const void* GetGroupedEntry(const void* const* array, const std::uint32_t counts[3], std::uint32_t group,
                            std::uint32_t index) {
    const std::uint64_t start = group == 1   ? counts[0]
                                : group == 2 ? std::uint64_t(counts[0]) + counts[1]
                                             : 0u;
    return array[start + index];
}

} // namespace wexo::impl_qhgl
