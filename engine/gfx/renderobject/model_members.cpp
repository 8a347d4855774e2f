// Member-group helpers of model placeables: registration in views, per-frame updates and bounds.
#include "engine/gfx/renderobject/model_members.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/framework/engine.h"
#include "engine/gfx/renderobject/model_displayset.h"
#include "engine/gfx/renderobject/model_part_views.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_records.h"

namespace wexo::impl_qhgl {

namespace {
std::atomic<IModelMemberPlaceables*> g_placeables{nullptr};

CObject* MemberAt(const S_MODEL_MEMBER_GROUP& group, std::uint32_t i) {
    return group.members != nullptr && group.members[i] != nullptr ? CObjectReference::Get(group.members[i])
                                                                   : nullptr;
}
} // namespace

std::uint32_t CJointTreeBinding::GetSkeletonCount() const {
    if (m_skeletonHeader == nullptr) {
        return 0;
    }
    std::uint32_t count;
    std::memcpy(&count, m_skeletonHeader + 4, 4);
    return count;
}

void SetModelMemberPlaceables(IModelMemberPlaceables* placeables) {
    g_placeables.store(placeables, std::memory_order_release);
}

IModelMemberPlaceables* GetModelMemberPlaceables() {
    return g_placeables.load(std::memory_order_acquire);
}

CObject* ChooseMemberDisplaySet(const IModelMemberPlaceables& placeables, const CObject* member,
                                std::uint32_t viewFlags) {
    const std::uint32_t state = placeables.GetStateWord(member);
    const std::uint32_t flags = placeables.GetFlagWord(member);
    const bool alternative =
        (viewFlags & kViewPrefersAlternative) != 0 && placeables.GetJointTreeBinding(member) != nullptr;
    CObject* chosen = placeables.GetModelObject(member);
    if ((flags & kMemberUsesDestruction) != 0 && (state & kMemberShowsDestruction) != 0 && !alternative) {
        chosen = placeables.GetDestructionObject(member);
    }
    if ((flags & kMemberLevelGroup) != 0 && chosen != nullptr) {
        chosen = placeables.GetLevelMember(member, chosen);
    }
    return chosen;
}

void RegisterMembersInView(CEngine* /*engine*/, const S_MODEL_MEMBER_GROUP& group, IMemberView* view) {
    IModelMemberPlaceables* placeables = GetModelMemberPlaceables();
    if (placeables == nullptr || view == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < group.count; ++i) {
        const CObject* member = MemberAt(group, i);
        CObject* object =
            member != nullptr ? ChooseMemberDisplaySet(*placeables, member, view->GetFlags()) : nullptr;
        if (object != nullptr) {
            view->AddObject(object);
        }
    }
}

void RegisterVisibleMembersInView(void* /*taskContext*/, CEngine* /*engine*/,
                                  const S_MODEL_MEMBER_GROUP& group, IMemberView* view) {
    IModelMemberPlaceables* placeables = GetModelMemberPlaceables();
    if (placeables == nullptr || view == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < group.count; ++i) {
        const CObject* member = MemberAt(group, i);
        CObject* model = member != nullptr ? placeables->GetModelObject(member) : nullptr;
        if (model != nullptr && view->IsVisible(model, placeables->GetVisibilityWord(member))) {
            view->AddObject(model);
        }
    }
}

void UpdateMembers(void* taskContext, CEngine* engine, const S_MODEL_MEMBER_GROUP& group, void* view,
                   const std::uint64_t values[6]) {
    IModelMemberPlaceables* placeables = GetModelMemberPlaceables();
    if (placeables == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < group.count; ++i) {
        CObject* member = MemberAt(group, i);
        if (member == nullptr) {
            continue;
        }
        if (std::uint32_t* wait = placeables->GetPendingWaitWord(member)) {
            const std::uint32_t state = placeables->GetStateWord(member);
            const bool bothBits = (state & (kMemberShowsDestruction | kMemberStateBit15)) ==
                                  (kMemberShowsDestruction | kMemberStateBit15);
            if (placeables->GetWaitHoldField(member) == -1 && !bothBits) {
                *wait = 0;
            }
        }
        if (CJointTreeBinding* binding = placeables->GetJointTreeBinding(member)) {
            binding->ReleasePending();
            binding->Switch(0, true);
            binding->Switch(1, true);
        }
        placeables->RunDrawUpdate(member, taskContext, engine, view, values);
        placeables->ClearCachedDistances(member);
        placeables->ResetAttachedPlaceables(member, -1, 1);
    }
}

namespace {

constexpr qhgl::AllocationTag kMemberTableTag{0x3069};
constexpr std::uint64_t kScratchRecordSize = 64;

// What the counting pass keeps of a member for the layout pass.
struct S_COUNTED_MEMBER {
    CObject* member;
    CObject* object;
    const CDisplayset* payload;
    std::uint32_t counts[kDrawGroupCount];
    std::uint32_t mode; // 0 all entries, 1 a part selection, 2 a part selection while fading
    std::uint32_t drawWord;
};

void ReadPartMask(const IModelMemberPlaceables& placeables, const CObject* member, std::uint32_t out[8]) {
    std::uint64_t mask[4];
    placeables.GetPartMask(member, mask);
    for (std::uint32_t i = 0; i < 4; ++i) {
        out[2 * i] = std::uint32_t(mask[i]);
        out[2 * i + 1] = std::uint32_t(mask[i] >> 32);
    }
}

std::uint64_t AlignUp(std::uint64_t size) {
    return (size + 15) & ~std::uint64_t(15);
}

} // namespace

bool BuildMemberDrawTable(CEngine* engine, const S_MODEL_MEMBER_GROUP& group, S_MEMBER_DRAW_TABLE* table,
                          std::uint32_t mask0, std::uint32_t mask1, std::uint32_t mask2,
                          std::uint32_t* beyond) {
    *beyond = 0;
    const std::uint32_t viewFlags = table->viewFlags;
    *table = S_MEMBER_DRAW_TABLE{};
    table->viewFlags = viewFlags;
    if (group.count == 0) {
        return false;
    }
    IModelMemberPlaceables* placeables = GetModelMemberPlaceables();
    if (placeables == nullptr) {
        return true;
    }
    qhgl::IMemoryAllocator* heap = engine->GetObjectAllocator();
    auto* counted = static_cast<S_COUNTED_MEMBER*>(
        heap->Allocate(std::uint64_t(group.count) * sizeof(S_COUNTED_MEMBER), &kMemberTableTag));
    if (counted == nullptr) {
        return false;
    }
    const std::uint32_t masks[kDrawGroupCount] = {mask0, mask1, mask2};
    std::uint32_t n = 0;
    std::uint32_t partialCount = 0;
    for (std::uint32_t i = 0; i < group.count; ++i) {
        CObject* member = MemberAt(group, i);
        CObject* object =
            member != nullptr ? ChooseMemberDisplaySet(*placeables, member, viewFlags) : nullptr;
        if (object == nullptr || object->m_instance == nullptr) {
            continue;
        }
        const auto* payload = static_cast<const CDisplayset*>(object->m_instance);
        const CModelDisplayset* model = payload->AsModelDisplayset();
        // Only a "Model" payload has feature flags; a destruction object draws without them.
        const std::uint32_t features = model != nullptr ? model->m_featureFlags : 0u;
        S_COUNTED_MEMBER c{member, object, payload, {}, 0, 0};

        std::uint32_t partMask[8];
        ReadPartMask(*placeables, member, partMask);
        CModelPartSelectionView selection;
        if (SelectParts(&selection, model, partMask, nullptr) && !selection.m_allSelected) {
            c.counts[0] = selection.m_count0;
            c.counts[1] = selection.m_count1;
            c.counts[2] = selection.m_count2;
            c.mode = 1;
        } else {
            for (std::uint32_t g = 0; g < kDrawGroupCount; ++g) {
                const SDrawItem* entries = nullptr;
                payload->GetDrawEntries(g, 0.0f, &entries, &c.counts[g]);
            }
        }

        const bool dissolve = (features & kModelFeatureDissolve) != 0;
        const float fade = placeables->GetFadeValue(member);
        const float threshold = dissolve ? 0.03125f : 0.000011920929f;
        if (!(fade >= threshold)) {
            continue; // hidden (a NaN fade hides too)
        }
        if (fade > 1.0f) {
            ++*beyond;
            continue;
        }
        const bool fading = fade < 1.0f && !dissolve;
        if (fading) {
            c.counts[1] += c.counts[0];
            c.counts[0] = 0;
            c.mode = c.mode == 1 ? 2u : c.mode;
        }

        const std::uint32_t flagByte = placeables->GetFlagWord(member) & 0xffu;
        const bool doubled = (features & kModelFeatureShaderFlag2000) != 0 || (flagByte & 0x2u) != 0;
        c.drawWord = (doubled ? kMemberDrawDoubledSkeleton : 0u) | (fading ? kMemberDrawFading : 0u) |
                     ((features & kModelFeatureWeathering) != 0 ? kMemberDrawWeathering : 0u) |
                     ((features & kModelFeatureIllustration) != 0 ? kMemberDrawIllustration : 0u) |
                     ((features & kModelFeatureSphereNormal) != 0 ? kMemberDrawSphereNormal : 0u) |
                     (dissolve ? kMemberDrawDissolve : 0u) | (n << kMemberDrawIndexShift);
        for (std::uint32_t g = 0; g < kDrawGroupCount; ++g) {
            if ((masks[g] & placeables->GetGroupMask(member, g)) != 0) {
                table->totals[g] += c.counts[g];
                if (c.counts[g] != 0) {
                    c.drawWord |= kMemberDrawGroup0 << g;
                }
            }
        }
        if (const CJointTreeBinding* binding = placeables->GetJointTreeBinding(member)) {
            table->skeletonCount += binding->GetSkeletonCount() * (doubled ? 2u : 1u);
        }
        placeables->GetDistanceValues(member, table->distances);
        partialCount += c.mode != 0 ? 1u : 0u;
        counted[n++] = c;
    }

    bool built = true;
    if (n != 0) {
        const std::uint64_t payloadsSize = AlignUp(std::uint64_t(n) * sizeof(const CDisplayset*));
        std::uint64_t entriesSize[kDrawGroupCount];
        for (std::uint32_t g = 0; g < kDrawGroupCount; ++g) {
            entriesSize[g] = AlignUp(std::uint64_t(table->totals[g]) * sizeof(const void*));
        }
        const std::uint64_t recordsSize = AlignUp(std::uint64_t(n) * sizeof(S_MEMBER_DRAW_RECORD));
        const std::uint64_t scratchSize = std::uint64_t(n) * kScratchRecordSize;
        const std::uint64_t partsSize = AlignUp(std::uint64_t(partialCount) * sizeof(S_MEMBER_DRAW_PARTS));
        const std::uint64_t size = payloadsSize + entriesSize[0] + entriesSize[1] + entriesSize[2] +
                                   recordsSize + scratchSize + partsSize;
        auto* block = static_cast<std::uint8_t*>(heap->AllocateAlignedCleared(size, 16, &kMemberTableTag));
        if (block == nullptr) {
            built = false;
            table->totals[0] = table->totals[1] = table->totals[2] = 0;
            table->skeletonCount = 0;
        } else {
            std::uint8_t* cursor = block;
            table->block = block;
            table->payloads = reinterpret_cast<const CDisplayset**>(cursor);
            cursor += payloadsSize;
            for (std::uint32_t g = 0; g < kDrawGroupCount; ++g) {
                table->entries[g] = reinterpret_cast<const void**>(cursor);
                cursor += entriesSize[g];
            }
            table->records = reinterpret_cast<S_MEMBER_DRAW_RECORD*>(cursor);
            cursor += recordsSize;
            std::uint8_t* scratch = cursor;
            cursor += scratchSize;
            auto* parts = reinterpret_cast<S_MEMBER_DRAW_PARTS*>(cursor);
            for (std::uint32_t k = 0; k < n; ++k) {
                const S_COUNTED_MEMBER& c = counted[k];
                table->payloads[k] = c.payload;
                S_MEMBER_DRAW_RECORD& record = table->records[k];
                record.member = c.member;
                record.scratch[0] = scratch + k * kScratchRecordSize;
                record.scratch[1] = scratch + k * kScratchRecordSize + kScratchRecordSize / 2;
                record.modelData = c.payload->GetBuiltModelData(engine, c.object);
                record.drawWord = c.drawWord;
                record.marks[0] = -1;
                record.marks[1] = 0;
                record.marks[2] = -1;
                record.parts = nullptr;
                if (c.mode != 0) {
                    S_MEMBER_DRAW_PARTS& p = *parts++;
                    ReadPartMask(*placeables, c.member, p.mask);
                    CModelPartSelectionView selection;
                    SelectParts(&selection, c.payload->AsModelDisplayset(), p.mask, nullptr);
                    p.counts[0] = selection.m_count0;
                    p.counts[1] = selection.m_count1;
                    p.counts[2] = selection.m_count2;
                    p.extraCount = (c.drawWord & kMemberDrawFading) != 0 ? 0u : selection.m_extraCount;
                    p.totalCount = selection.m_totalCount;
                    record.parts = &p;
                }
            }
            table->memberCount = n;
        }
    }
    heap->Free(counted);
    return built;
}

void ReleaseMemberDrawTable(CEngine* engine, S_MEMBER_DRAW_TABLE* table) {
    if (table->block != nullptr) {
        engine->GetObjectAllocator()->Free(table->block);
    }
    const std::uint32_t viewFlags = table->viewFlags;
    *table = S_MEMBER_DRAW_TABLE{};
    table->viewFlags = viewFlags;
}

void GetMembersBounds(CEngine* engine, const S_MODEL_MEMBER_GROUP& group, qhgl::S_ORIENTED_BOX* out) {
    constexpr float kMax = 3.4028235e38f;
    qhgl::S_AABB total{};
    total.min = {kMax, kMax, kMax, 1.0f};
    total.max = {-kMax, -kMax, -kMax, 1.0f};
    IModelMemberPlaceables* placeables = GetModelMemberPlaceables();
    for (std::uint32_t i = 0; placeables != nullptr && i < group.count; ++i) {
        CObject* member = MemberAt(group, i);
        qhgl::S_AABB box{};
        if (member == nullptr || !placeables->GetWorldBounds(member, engine, &box)) {
            continue;
        }
        total.min = {std::min(total.min.x, box.min.x), std::min(total.min.y, box.min.y),
                     std::min(total.min.z, box.min.z), 1.0f};
        total.max = {std::max(total.max.x, box.max.x), std::max(total.max.y, box.max.y),
                     std::max(total.max.z, box.max.z), 1.0f};
    }
    total.min.w = 0.0f;
    total.max.w = 0.0f;
    qhgl::InflateDegenerateAabb(&total);
    qhgl::MakeOrientedBoxFromAabb(&total, out);
}

} // namespace wexo::impl_qhgl
