// Texture bindings with their notifications, slot creation on a heap with room, the slot set's build,
// growth and release, and corner remapping for atlas regions.
#include "engine/layout/texture_slots.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/layout_utilities.h"

namespace qhgl::scl {

namespace {

constexpr u64 kSlotBytes = (sizeof(STextureSlot) + 15u) & ~u64{15};
constexpr const char* kHandleEvent = "TextureHandle";
constexpr const char* kHandleByIdEvent = "TextureHandleByID";

struct SRegionRect {
    float left, top, right, bottom;
};

SRegionRect RectOf(const CTextureRegion& region) {
    const STexturePoint topLeft = region.GetCorner(CTextureRegion::kTopLeft);
    const STexturePoint bottomRight = region.GetCorner(CTextureRegion::kBottomRight);
    return SRegionRect{topLeft.u, topLeft.v, bottomRight.u, bottomRight.v};
}

STextureSlot* BuildSlot(void* memory, CLayoutHeap* patternHeap, IMemoryAllocator* owner) {
    auto* slot = new (memory) STextureSlot();
    slot->binding = &slot->bindingObject;
    slot->bindingObject.SetHeap(patternHeap);
    slot->ownerAllocator = owner;
    return slot;
}

void DestroySlot(STextureSlot* slot) {
    IMemoryAllocator* owner = slot->ownerAllocator;
    slot->~STextureSlot();
    if (owner) {
        owner->Free(slot);
    }
}

} // namespace

STexturePoint MapIntoRegion(const CTextureRegion& region, STexturePoint point) {
    const SRegionRect r = RectOf(region);
    return STexturePoint{r.left + (r.right - r.left) * point.u, r.top + (r.bottom - r.top) * point.v};
}

STexturePoint MapOutOfRegion(const CTextureRegion& region, STexturePoint point) {
    const SRegionRect r = RectOf(region);
    const float width = r.right - r.left;
    const float height = r.bottom - r.top;
    // A degenerate region would divide by zero: its points all lie on its edge.
    return STexturePoint{width != 0.0f ? (point.u - r.left) / width : 0.0f,
                         height != 0.0f ? (point.v - r.top) / height : 0.0f};
}

void ITextureBinding::GetSourceInfo(SMaterialTextureRecord* out) const {
    out->texture = nullptr;
    out->colorBlend = colorBlend;
    out->alphaBlend = alphaBlend;
    out->contrast = contrast;
}

STextureHandle* CTextureBinding::GetPattern(u32 index) const {
    return index < m_patterns.GetSize() ? *m_patterns.At(index) : nullptr;
}

void CTextureBinding::SetListener(void* user, TextureChangeListener callback, s32 offset, u32 textureIndex,
                                  u32 materialIndex) {
    m_listenerUser = user;
    m_listener = callback;
    m_listenerOffset = offset;
    m_textureIndex = textureIndex;
    m_materialIndex = materialIndex;
}

void CTextureBinding::Notify(const char* eventName, const void* oldValue, const void* newValue,
                             void* argument) {
    if (!m_listener) {
        return;
    }
    STextureChangeEvent event;
    event.textureIndex = m_textureIndex;
    event.materialIndex = m_materialIndex;
    event.oldValue = oldValue;
    event.newValue = newValue;
    m_listener(static_cast<u8*>(m_listenerUser) + m_listenerOffset, eventName, &event, argument);
}

void CTextureBinding::SetHandle(STextureHandle* handle, void* argument) {
    STextureHandle* old = m_handle;
    m_handle = handle;
    Notify(kHandleEvent, old, handle, argument);
}

void CTextureBinding::SetHandleById(s32 index, void* argument) {
    const s32 old = m_handle ? m_handle->index : -1;
    m_handle = nullptr;
    Notify(kHandleByIdEvent, &old, &index, argument);
}

void CTextureBinding::AddPattern(STextureHandle* handle) {
    if (m_patterns.GetMode() == -1) {
        m_patterns.GrowBy(0);
    }
    m_patterns.PushBack(handle);
}

void CTextureBinding::SetHeap(CLayoutHeap* heap) {
    if (m_patterns.GetMode() == -1 || m_patterns.GetMode() == 0) {
        m_patterns.SetHeap(heap);
    }
}

STextureSlot* CreateTextureSlot(CLayoutHeap* heap, CLayoutHeap* layoutHeap) {
    CLayoutHeap* chosen = SelectAllocatorHolder(ChooseHeap(heap, layoutHeap, kSlotBytes), kSlotBytes);
    IMemoryAllocator* allocator = chosen ? chosen->GetAllocator() : nullptr;
    if (!allocator) {
        return nullptr;
    }
    const AllocationTag tag(kLayoutAllocationTag);
    void* memory = allocator->AllocateAligned(kSlotBytes, 16, &tag);
    return memory ? BuildSlot(memory, heap, allocator) : nullptr;
}

void CTextureSlotSet::Bind(void* owner, TextureChangeListener listener, CLayoutHeap* layoutHeap) {
    m_owner = owner;
    m_listener = listener;
    m_layoutHeap = layoutHeap;
}

void CTextureSlotSet::Register(STextureSlot* slot, u32 position) {
    m_slots[position] = slot;
    slot->binding->SetListener(m_owner, m_listener, 0, position, 0);
    ++m_created;
    ++m_active;
}

bool CTextureSlotSet::BuildTextureSlots(u32 count, CLayoutHeap* heap) {
    const u32 total = count > m_wanted ? count : m_wanted;
    for (u32 i = m_created; i < total && i < kTextureSlotLimit; ++i) {
        STextureSlot* slot = CreateTextureSlot(heap, m_layoutHeap);
        if (!slot) {
            return false;
        }
        Register(slot, i);
    }
    m_built = 1;
    return true;
}

bool CTextureSlotSet::BuildTextureSlotsInBlock(void* block, u64 blockSize, u32 count, CLayoutHeap* heap) {
    u32 total = count > m_wanted ? count : m_wanted;
    total = total < kTextureSlotLimit ? total : kTextureSlotLimit;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + 15u) & ~uintptr_t{15};
    const u64 padding = start - reinterpret_cast<uintptr_t>(block);
    if (!block || blockSize < padding + kSlotBytes * total) {
        return false;
    }
    for (u32 i = m_created; i < total; ++i) {
        Register(BuildSlot(reinterpret_cast<u8*>(start) + kSlotBytes * i, heap, nullptr), i);
    }
    m_built = 1;
    return true;
}

void CTextureSlotSet::SetActiveTextureCount(u32 n, CLayoutHeap* growthHeap) {
    n = n < kTextureSlotLimit ? n : kTextureSlotLimit;
    if (!m_built) {
        m_wanted = static_cast<u8>(n);
        return;
    }
    if (m_created >= n) {
        m_active = static_cast<u8>(n);
        return;
    }
    if (!growthHeap) {
        return;
    }
    const u8 active = m_active;
    while (m_created < n) {
        STextureSlot* slot = CreateTextureSlot(growthHeap, m_layoutHeap);
        if (!slot) {
            m_active = active;
            return;
        }
        Register(slot, m_created);
    }
    m_active = static_cast<u8>(n);
}

void CTextureSlotSet::Release() {
    for (STextureSlot*& slot : m_slots) {
        if (slot) {
            DestroySlot(slot);
            slot = nullptr;
        }
    }
    m_created = m_active = m_wanted = m_built = 0;
}

ITextureBinding* CTextureSlotSet::GetSlot(u32 index) const {
    return index < m_active ? m_slots[index]->binding : nullptr;
}

STexturePoint CTextureSlotSet::GetTexCoord(u32 texture, u32 corner) const {
    static const STextureSlot kDefault{};
    const STextureSlot* slot = texture < m_active ? m_slots[texture] : &kDefault;
    return slot->corners[corner & 3];
}

void CTextureSlotSet::SetTexCoord(u32 texture, u32 corner, STexturePoint value) {
    if (texture < m_active) {
        m_slots[texture]->corners[corner & 3] = value;
    }
}

void CTextureSlotSet::RemapCorners(u32 texture, const STextureHandle* newHandle,
                                   const STextureHandle* oldHandle, u32 cornerCount) {
    if (newHandle == oldHandle || texture >= m_active) {
        return;
    }
    cornerCount = cornerCount < 4 ? cornerCount : 4;
    if (const CTextureRegion* old = oldHandle ? oldHandle->GetRegion() : nullptr) {
        for (u32 k = 0; k < cornerCount; ++k) {
            SetTexCoord(texture, k, MapOutOfRegion(*old, GetTexCoord(texture, k)));
        }
    }
    if (const CTextureRegion* region = newHandle ? newHandle->GetRegion() : nullptr) {
        for (u32 k = 0; k < cornerCount; ++k) {
            SetTexCoord(texture, k, MapIntoRegion(*region, GetTexCoord(texture, k)));
        }
    }
}

void CTextureSlotSet::ApplyAtlasToTexCoords(u32 cornerCount) {
    cornerCount = cornerCount < 4 ? cornerCount : 4;
    for (u32 t = 0; t < m_active; ++t) {
        const STextureHandle* handle = m_slots[t]->binding->GetHandle();
        if (const CTextureRegion* region = handle ? handle->GetRegion() : nullptr) {
            for (u32 k = 0; k < cornerCount; ++k) {
                SetTexCoord(t, k, MapIntoRegion(*region, GetTexCoord(t, k)));
            }
        }
    }
}

void CTextureSlotSet::RemapTexCoordsForTexture(const STextureHandle* handle, const STextureHandle* source,
                                               u32 cornerCount) {
    const CTextureRegion* from = handle ? handle->GetRegion() : nullptr;
    const CTextureRegion* to = source ? source->GetRegion() : nullptr;
    if (!from && !to) {
        return;
    }
    cornerCount = cornerCount < 4 ? cornerCount : 4;
    for (u32 t = 0; t < m_active; ++t) {
        if (m_slots[t]->binding->GetHandle() != handle) {
            continue;
        }
        for (u32 k = 0; k < cornerCount; ++k) {
            STexturePoint point = GetTexCoord(t, k);
            point = from ? MapOutOfRegion(*from, point) : point;
            point = to ? MapIntoRegion(*to, point) : point;
            SetTexCoord(t, k, point);
        }
    }
}

} // namespace qhgl::scl
