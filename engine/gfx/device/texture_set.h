// Texture sets and their storage blocks: a set is a counted array of pointers to texture records, normally
// the records of one block that holds them (with the container's trailing bytes) in a single allocation.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/device/texture.h"

namespace qhgl {

class CTextureBlock final : public CResource {
public:
    // The records behind the object are zeroed, each without an override format.
    explicit CTextureBlock(s32 count);
    ~CTextureBlock() override;
    void DeleteThis() override;

    static u64 GetObjectSize(s32 count, u64 trailingBytes);
    S_TEXTURE* Records() { return reinterpret_cast<S_TEXTURE*>(this + 1); }
    // The address just behind the last record.
    u8* GetTrailingData() { return reinterpret_cast<u8*>(Records() + (m_count > 0 ? m_count : 0)); }

    CTextureBlock* m_next = nullptr; // the device's list of blocks
    s32 m_count = 0;
};

class CTextureSet final : public CResource {
public:
    // Takes over one reference on `block` (may be null). Entries start null.
    CTextureSet(CTextureBlock* block, s32 count);
    ~CTextureSet() override;
    void DeleteThis() override;

    static u64 GetObjectSize(s32 count);
    // A new set sharing the source's block, its entries pointing at the block's records.
    static CTextureSet* CreateOverBlock(CTextureSet* source);
    // A new set sharing the source's block with the source's entry pointers.
    static CTextureSet* Clone(CTextureSet* source);
    // Points every entry at the matching record of the block (nothing without a block).
    void BindRecords();
    static void SetSRGBRead(CTextureSet* set, s32 entry, u32 mode);

    S_TEXTURE** Entries() { return reinterpret_cast<S_TEXTURE**>(this + 1); }
    S_TEXTURE* Entry(s32 i) { return i >= 0 && i < m_count ? Entries()[i] : nullptr; }

    CTextureBlock* m_block = nullptr;
    u64 m_totalBytes = 0; // counted as static texture memory by whoever stored it
    s32 m_count = 0;
};

static_assert(sizeof(CTextureBlock) % alignof(S_TEXTURE) == 0);
static_assert(sizeof(CTextureSet) % alignof(S_TEXTURE*) == 0);

} // namespace qhgl
