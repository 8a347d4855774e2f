// Texture sets and texture blocks of the graphics device: creation, the device's list of blocks and the
// destroy operations (a set's bytes leave the static texture counter with it).
#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture_set.h"

namespace qhgl {

CTextureSet* CGraphicsDevice::CreateTextureSet(s32 count) {
    if (count < 0 || !m_deviceAllocator)
        return nullptr;
    auto* set =
        ConstructIn<CTextureSet>(m_deviceAllocator, kTagDeviceObject,
                                 CTextureSet::GetObjectSize(count) - sizeof(CTextureSet), nullptr, count);
    if (set)
        set->AddReference();
    return set;
}

CTextureSet* CGraphicsDevice::CloneTextureSet(CTextureSet* source) {
    if (!source)
        return nullptr;
    CTextureSet* set = CreateTextureSet(source->m_count);
    if (set && source->m_block) {
        source->m_block->AddReference();
        set->m_block = source->m_block;
    }
    return set;
}

CTextureBlock* CGraphicsDevice::CreateTextureStorage(s32 records, u64 extraBytes) {
    if (records < 0 || !m_deviceAllocator)
        return nullptr;
    auto* block = ConstructIn<CTextureBlock>(
        m_deviceAllocator, kTagDeviceObject,
        CTextureBlock::GetObjectSize(records, extraBytes) - sizeof(CTextureBlock), records);
    if (!block)
        return nullptr;
    block->AddReference();
    block->m_next = m_textureBlocks;
    m_textureBlocks = block;
    return block;
}

CTextureSet* CGraphicsDevice::CreateTextureSetWithStorage(s32 count, s32 records, u64 extraBytes) {
    CTextureSet* set = CreateTextureSet(count);
    if (!set)
        return nullptr;
    set->m_block = CreateTextureStorage(records, extraBytes);
    if (!set->m_block) {
        set->Release();
        return nullptr;
    }
    return set;
}

void CGraphicsDevice::DestroyTextureSet(CTextureSet* set) {
    if (!set)
        return;
    m_memory.staticTexture.fetch_sub(s64(set->m_totalBytes));
    DestructIn(m_deviceAllocator, set);
}

void CGraphicsDevice::DestroyTextureStorage(CTextureBlock* block) {
    if (!block)
        return;
    UnlinkNode(m_textureBlocks, block);
    DestructIn(m_deviceAllocator, block);
}

} // namespace qhgl
