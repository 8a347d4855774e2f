// Render-object registrations through per-view entry chains.
#include "engine/gfx/view/render_object_registration.h"

#include <cstring>

#include "engine/core/spin_lock.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_registration.h"

namespace wexo::impl_qhgl {

namespace {

class CGroupLock {
public:
    CGroupLock(CViewObject* view, E_RENDER_OBJECT_GROUP group) : m_word(&view->m_kindGroupLocks[group]) {
        qhgl::SpinLockAcquireBits(m_word, 1);
    }
    ~CGroupLock() { qhgl::SpinLockReleaseBits(m_word, 1); }
    CGroupLock(const CGroupLock&) = delete;
    CGroupLock& operator=(const CGroupLock&) = delete;

private:
    std::uint32_t* m_word;
};

struct S_CHAIN_SLOT {
    S_ENTRY_CHUNK_KIND kind;
    E_RENDER_OBJECT_GROUP group;
};

constexpr S_CHAIN_SLOT kChains[] = {
    {kEditTerrainChunk, GROUP_EDIT_AND_STAGE_STATICS},
    {kLandscapePatchChunk, GROUP_LANDSCAPES},
    {kAtlasCopyChunk, GROUP_LANDSCAPES},
    {kAtlasCompositionChunk, GROUP_LANDSCAPES},
    {kStageStaticChunk, GROUP_EDIT_AND_STAGE_STATICS},
    {kRiverChunk, GROUP_STATISTICAL_RIVERS},
};

std::uint8_t*& ChainSlot(CViewFrame* frame, E_ENTRY_CHAIN chain) {
    switch (chain) {
    case CHAIN_EDIT_TERRAIN:
        return frame->m_editTerrainChain;
    case CHAIN_LANDSCAPE_PATCHES:
        return frame->m_landscapePatchChain;
    case CHAIN_ATLAS_COPY:
        return frame->m_atlasCopyChain;
    case CHAIN_ATLAS_COMPOSITION:
        return frame->m_atlasCompositionChain;
    case CHAIN_STAGE_STATIC:
        return frame->m_stageStaticChain;
    case CHAIN_RIVER:
        break;
    }
    return frame->m_riverChain;
}

// Appends to a chain slot: false only when the chain is empty and its first chunk cannot be made.
template <class Fill>
bool AppendToSlot(S_FRAME_WINDOW& arena, std::uint8_t*& slot, S_ENTRY_CHUNK_KIND kind, Fill&& fill) {
    bool appended = false;
    std::uint8_t* newest = AppendEntryChunk(arena, slot, kind, fill, &appended);
    if (slot == nullptr && newest == nullptr) {
        return false;
    }
    slot = newest;
    return true;
}

void KeepIfTaken(CViewObject* view, std::uint32_t result, CObject* renderObject) {
    if (result != 0 && renderObject != nullptr) {
        view->KeepObjectForFrame(renderObject);
    }
}

} // namespace

std::uint32_t RegisterChainEntryToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                        E_ENTRY_CHAIN chain, EntryFiller fill, void* argument) {
    if (view == nullptr || fill == nullptr) {
        return 0;
    }
    const S_CHAIN_SLOT& slot = kChains[chain];
    CGroupLock lock(view, slot.group);
    const std::uint32_t result = ForEachRegisteredView(
        view, mask, [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t n) {
            return AppendToSlot(context->m_arena, ChainSlot(frame, chain), slot.kind,
                                [&](std::uint8_t* entry) { return fill(entry, frame, n, argument); });
        });
    KeepIfTaken(view, result, renderObject);
    return result;
}

std::uint32_t RegisterNatureStaticToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                          const std::uint8_t* record) {
    if (view == nullptr || record == nullptr) {
        return 0;
    }
    CGroupLock lock(view, GROUP_NATURE_STATICS);
    const std::uint32_t result = ForEachRegisteredView(
        view, mask, [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
            if (frame->m_natureStaticRecord != nullptr) {
                return false;
            }
            std::uint8_t* copy = context->m_arena.Take(2608);
            if (copy == nullptr) {
                return false;
            }
            std::memcpy(copy, record, kNatureStaticRecordBytes);
            frame->m_natureStaticRecord = copy;
            return true;
        });
    KeepIfTaken(view, result, renderObject);
    return result;
}

std::uint32_t RegisterWorldPQToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                     std::uint32_t entry, std::int32_t layer) {
    if (view == nullptr || entry > 3 || layer >= static_cast<std::int32_t>(kEffectLayerChainCount)) {
        return 0;
    }
    void* pointer = renderObject;
    CGroupLock lock(view, GROUP_WORLD_PQ);
    const std::uint32_t result = ForEachRegisteredView(
        view, mask & 0xFFFFu, [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
            const auto& params = frame->m_camera.Params;
            const std::uint32_t levels[4] = {params.EffectRenderLevelTable0, params.EffectRenderLevelTable1,
                                             params.EffectRenderLevelTable2, params.EffectRenderLevelTable3};
            const std::uint32_t group = levels[entry];
            if (group > 3) {
                return true; // registered, appended nowhere
            }
            std::uint8_t*& slot = layer < 0 ? frame->m_effectGroups[group].mainChain
                                            : frame->m_effectGroups[group].layerChains[layer];
            return AppendToSlot(context->m_arena, slot, kPointerChunk, [&](std::uint8_t* item) {
                std::memcpy(item, &pointer, sizeof(pointer));
                return true;
            });
        });
    KeepIfTaken(view, result, renderObject);
    return result;
}

std::uint32_t RegisterScreenLayoutToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                          const S_SCREEN_TEXTURE_ENTRY* textures, std::uint32_t textureCount,
                                          void* drawItem, bool secondChain) {
    if (view == nullptr) {
        return 0;
    }
    CGroupLock lock(view, GROUP_SCREEN_LAYOUTS);
    const std::uint32_t result = ForEachRegisteredView(
        view, mask, [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
            const S_SCREEN_TEXTURE_ENTRY* e = textures;
            for (std::uint32_t i = 0; i < textureCount && e != nullptr; ++i, e = e->next) {
                auto* found = reinterpret_cast<S_SCREEN_TEXTURE_ENTRY*>(frame->m_screenTextureEntries);
                while (found != nullptr && found->key != e->key) {
                    found = found->next;
                }
                if (found != nullptr) {
                    std::memcpy(found, e, 40);
                    continue;
                }
                auto* copy = reinterpret_cast<S_SCREEN_TEXTURE_ENTRY*>(context->m_arena.Take(48));
                if (copy == nullptr) {
                    break;
                }
                std::memcpy(copy, e, 40);
                copy->next = reinterpret_cast<S_SCREEN_TEXTURE_ENTRY*>(frame->m_screenTextureEntries);
                frame->m_screenTextureEntries = reinterpret_cast<std::uint8_t*>(copy);
            }
            return AppendToSlot(context->m_arena, frame->m_screenLayoutChains[secondChain ? 1 : 0],
                                kPointerChunk, [&](std::uint8_t* item) {
                                    std::memcpy(item, &drawItem, sizeof(drawItem));
                                    return true;
                                });
        });
    KeepIfTaken(view, result, renderObject);
    return result;
}

std::uint32_t RegisterStatisticalOceanToViews(CViewObject* view, std::uint32_t mask, CObject* renderObject,
                                              IStatisticalOceanData* data) {
    if (view == nullptr) {
        return 0;
    }
    CGroupLock lock(view, GROUP_STATISTICAL_OCEANS);
    const std::uint32_t result = ForEachRegisteredView(
        view, mask, [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
            if (data == nullptr) {
                return false;
            }
            const std::uint64_t size =
                (static_cast<std::uint64_t>(data->GetRecordSize()) + 15u) & ~std::uint64_t{15};
            std::uint8_t* record =
                size <= 0x7FFFFFFFu ? context->m_arena.Take(static_cast<std::uint32_t>(size)) : nullptr;
            if (record == nullptr) {
                return false;
            }
            data->WriteRecord(record, frame);
            frame->m_oceanRecord = record;
            frame->m_oceanData = data;
            return true;
        });
    KeepIfTaken(view, result, renderObject);
    return result;
}

void ProcessObjectChain(std::uint8_t* newest, ObjectChainHandler handle, void* argument) {
    if (newest == nullptr || handle == nullptr) {
        return;
    }
    std::uint8_t* older = GetChunkLink(newest, kPointerChunk);
    ProcessObjectChain(older, handle, argument);
    older = nullptr;
    std::memcpy(newest + kPointerChunk.entryBytes * kPointerChunk.capacity, &older, sizeof(older));
    const std::uint32_t count = GetChunkCount(newest, kPointerChunk);
    for (std::uint32_t i = 0; i < count && i < kPointerChunk.capacity; ++i) {
        void* object;
        std::memcpy(&object, GetChunkEntry(newest, kPointerChunk, i), sizeof(object));
        handle(object, argument);
    }
    SetChunkCount(newest, kPointerChunk, 0);
}

} // namespace wexo::impl_qhgl
