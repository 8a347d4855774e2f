// Texture sets and texture blocks.
#include "engine/gfx/device/texture_set.h"

#include "engine/gfx/device/device_memory.h"
#include "engine/gfx/device/graphics_device.h"

#include <cstring>

namespace qhgl {

CTextureBlock::CTextureBlock(s32 count) : m_count(count) {
    for (s32 i = 0; i < count; ++i) {
        std::memset(static_cast<void*>(Records() + i), 0, sizeof(S_TEXTURE));
        Records()[i].overrideFormat = kNoOverrideFormat;
    }
}

CTextureBlock::~CTextureBlock() {
    for (s32 i = 0; i < m_count; ++i)
        CTexture::ReleaseViews(&Records()[i]);
}

void CTextureBlock::DeleteThis() {
    if (CGraphicsDevice* device = GetGraphicsDevice())
        device->DestroyTextureStorage(this);
    else
        this->~CTextureBlock();
}

u64 CTextureBlock::GetObjectSize(s32 count, u64 trailingBytes) {
    return sizeof(CTextureBlock) + u64(count > 0 ? count : 0) * sizeof(S_TEXTURE) + trailingBytes;
}

CTextureSet::CTextureSet(CTextureBlock* block, s32 count) : m_block(block), m_count(count) {
    for (s32 i = 0; i < count; ++i)
        Entries()[i] = nullptr;
}

CTextureSet::~CTextureSet() {
    SafeRelease(m_block);
}

void CTextureSet::DeleteThis() {
    HandToDevice(this, &CGraphicsDevice::DestroyTextureSet);
}

u64 CTextureSet::GetObjectSize(s32 count) {
    return sizeof(CTextureSet) + u64(count > 0 ? count : 0) * sizeof(S_TEXTURE*);
}

CTextureSet* CTextureSet::CreateOverBlock(CTextureSet* source) {
    CGraphicsDevice* device = GetGraphicsDevice();
    CTextureSet* set = device ? device->CloneTextureSet(source) : nullptr;
    if (set)
        set->BindRecords();
    return set;
}

CTextureSet* CTextureSet::Clone(CTextureSet* source) {
    CGraphicsDevice* device = GetGraphicsDevice();
    CTextureSet* set = device ? device->CloneTextureSet(source) : nullptr;
    if (set)
        for (s32 i = 0; i < set->m_count; ++i)
            set->Entries()[i] = source->Entries()[i];
    return set;
}

void CTextureSet::BindRecords() {
    if (!m_block)
        return;
    // A set never points past its block's records.
    for (s32 i = 0; i < m_count; ++i)
        Entries()[i] = i < m_block->m_count ? &m_block->Records()[i] : nullptr;
}

void CTextureSet::SetSRGBRead(CTextureSet* set, s32 entry, u32 mode) {
    if (set)
        CTexture::SelectSRGBView(set->Entry(entry), GetGraphicsDevice(), mode);
}

} // namespace qhgl
