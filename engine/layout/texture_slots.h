// Texture slots of the textured pane kinds: the binding that says which layout texture handle a
// material shows (with its pattern list and change notifications), the corner coordinates and animated
// texture transform of each slot, the set of up to three slots a material keeps, and the mapping of
// corner coordinates into and out of atlas regions.
#pragma once

#include "engine/core/types.h"
#include "engine/layout/draw_material.h"
#include "engine/layout/layout_containers.h"
#include "engine/layout/layout_heap.h"
#include "engine/layout/texture_region.h"

namespace qhgl::scl {

class CLayout;

// How panes and screens hold a layout texture.
struct STextureHandle {
    static constexpr s32 kNone = -1;
    static constexpr s32 kPlain = 0;   // a pointer, no reference held
    static constexpr s32 kTexture = 1; // a counted texture
    static constexpr s32 kRegion = 2;  // a counted texture region
    s32 kind = kNone;
    void* object = nullptr;
    CLayout* owner = nullptr;
    s16 index = -1;

    CTextureRegion* GetRegion() const {
        return kind == kRegion ? static_cast<CTextureRegion*>(object) : nullptr;
    }
};

// What a binding's listener receives: handle pointers for "TextureHandle", indices (as s32) for
// "TextureHandleByID".
struct STextureChangeEvent {
    u32 textureIndex = 0;
    u32 materialIndex = 0;
    const void* oldValue = nullptr;
    const void* newValue = nullptr;
};

using TextureChangeListener = void (*)(void* user, const char* eventName, const STextureChangeEvent* event,
                                       void* argument);

class ITextureBinding {
public:
    virtual STextureHandle* GetHandle() const { return nullptr; }
    virtual u32 GetPatternCount() const { return 0; }
    virtual STextureHandle* GetPattern(u32 index) const {
        (void)index;
        return nullptr;
    }
    virtual void SetHandle(STextureHandle* handle, void* argument = nullptr) {
        (void)handle;
        (void)argument;
    }
    virtual void SetHandleById(s32 index, void* argument = nullptr) {
        (void)index;
        (void)argument;
    }
    virtual void AddPattern(STextureHandle* handle) { (void)handle; }
    virtual CArray<STextureHandle*>* GetPatternList() { return nullptr; }
    virtual ~ITextureBinding() = default;
    virtual void SetHeap(CLayoutHeap* heap) { (void)heap; }
    virtual CLayoutHeap* GetHeap() const { return nullptr; }
    virtual void GrowPatterns(u32 n) { (void)n; }
    // A texture record with no texture and this binding's draw settings.
    virtual void GetSourceInfo(SMaterialTextureRecord* out) const;

    s8 colorBlend = 4;
    s8 alphaBlend = 0;
    s8 contrast = 0;
};

class CTextureBinding final : public ITextureBinding {
public:
    STextureHandle* GetHandle() const override { return m_handle; }
    u32 GetPatternCount() const override { return static_cast<u32>(m_patterns.GetSize()); }
    STextureHandle* GetPattern(u32 index) const override;
    // Binds the handle and tells the listener ("TextureHandle") the old and the new handle.
    void SetHandle(STextureHandle* handle, void* argument = nullptr) override;
    // Unbinds and tells the listener ("TextureHandleByID") the old handle's index and the given one.
    void SetHandleById(s32 index, void* argument = nullptr) override;
    // A list that never held storage starts growing on its first pattern.
    void AddPattern(STextureHandle* handle) override;
    CArray<STextureHandle*>* GetPatternList() override { return &m_patterns; }
    // Only a list without borrowed storage takes the heap.
    void SetHeap(CLayoutHeap* heap) override;
    CLayoutHeap* GetHeap() const override { return m_patterns.GetHeap(); }
    void GrowPatterns(u32 n) override { m_patterns.GrowBy(n); }

    void SetListener(void* user, TextureChangeListener callback, s32 offset, u32 textureIndex,
                     u32 materialIndex);

private:
    void Notify(const char* eventName, const void* oldValue, const void* newValue, void* argument);

    void* m_listenerUser = nullptr;
    TextureChangeListener m_listener = nullptr;
    s32 m_listenerOffset = 0;
    u32 m_textureIndex = 0;
    u32 m_materialIndex = 0;
    CArray<STextureHandle*> m_patterns;
    STextureHandle* m_handle = nullptr;
};

struct STextureSlot {
    CTextureBinding* binding = nullptr;
    STexturePoint corners[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    float translation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    IMemoryAllocator* ownerAllocator = nullptr; // null inside a caller's block
    CTextureBinding bindingObject;
};

inline constexpr u32 kTextureSlotLimit = 3;

// A slot from the first of the given heap, the layout's heap and the layout manager's heap whose
// allocator has room, with its pattern list on the given heap; null when none has room.
STextureSlot* CreateTextureSlot(CLayoutHeap* heap, CLayoutHeap* layoutHeap);

// The up-to-three slots of one textured material.
class CTextureSlotSet {
public:
    CTextureSlotSet() = default;
    ~CTextureSlotSet() { Release(); }
    CTextureSlotSet(const CTextureSlotSet&) = delete;
    CTextureSlotSet& operator=(const CTextureSlotSet&) = delete;

    // Whom the slots' bindings notify, and the heap of the owner's layout.
    void Bind(void* owner, TextureChangeListener listener, CLayoutHeap* layoutHeap);
    // Slots 0 to max(count, wanted) - 1, each with its own allocation; false at the first that fails.
    bool BuildTextureSlots(u32 count, CLayoutHeap* heap);
    // The same, the slots laid one after another in the caller's block.
    bool BuildTextureSlotsInBlock(void* block, u64 blockSize, u32 count, CLayoutHeap* heap);
    // Before the build only the wish is kept. With enough slots the active count changes; with too few
    // they are made from growthHeap when the owner may grow (its layout is live or its lists are
    // reserved; null: it may not).
    void SetActiveTextureCount(u32 n, CLayoutHeap* growthHeap);
    void Release();

    ITextureBinding* GetSlot(u32 index) const;
    STextureSlot* GetTextureSlot(u32 index) const { return index < m_active ? m_slots[index] : nullptr; }
    STexturePoint GetTexCoord(u32 texture, u32 corner) const;
    void SetTexCoord(u32 texture, u32 corner, STexturePoint value);
    u8 GetCreatedCount() const { return m_created; }
    u8 GetActiveCount() const { return m_active; }
    u8 GetWantedCount() const { return m_wanted; }
    bool IsBuilt() const { return m_built != 0; }

    // Keeps the corners of slot texture relative to the whole texture when its handle changes from old
    // to new: mapped out of an old region, then into a new one; nothing when the two are the same.
    void RemapCorners(u32 texture, const STextureHandle* newHandle, const STextureHandle* oldHandle,
                      u32 cornerCount);
    // Every active slot bound to a region gets its corners mapped into it.
    void ApplyAtlasToTexCoords(u32 cornerCount);
    // Before a handle's object is replaced by source: the corners of the slots bound to the handle are
    // mapped out of its region and into the source's.
    void RemapTexCoordsForTexture(const STextureHandle* handle, const STextureHandle* source,
                                  u32 cornerCount);

private:
    void Register(STextureSlot* slot, u32 position);

    void* m_owner = nullptr;
    TextureChangeListener m_listener = nullptr;
    CLayoutHeap* m_layoutHeap = nullptr;
    STextureSlot* m_slots[kTextureSlotLimit] = {};
    u8 m_created = 0;
    u8 m_active = 0;
    u8 m_wanted = 0;
    u8 m_built = 0;
};

// Region mapping: a point of the whole texture into the region's rectangle (left, top to right,
// bottom), and back; a region without width or height maps back onto its left or top edge.
STexturePoint MapIntoRegion(const CTextureRegion& region, STexturePoint point);
STexturePoint MapOutOfRegion(const CTextureRegion& region, STexturePoint point);

} // namespace qhgl::scl
