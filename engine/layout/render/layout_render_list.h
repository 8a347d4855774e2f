// One frame of layout drawing: the draw items panes and sprites submit (a material with a geometry, or a
// text draw), ordered with the mask writers first and grouped into batches of compatible quads, then
// written as vertices into the render context's next pair of dynamic buffers.
#pragma once

#include <atomic>
#include <vector>

#include "engine/core/resource.h"
#include "engine/core/types.h"
#include "engine/layout/draw_material.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/layout_render_target.h"

namespace qhgl {
class CGraphicsDevice;
class CIndexBuffer;
class CVertexBuffer;
class IMemoryAllocator;
} // namespace qhgl

namespace qhgl::scl {

class CLayoutRenderContext;
class ILayoutTexture;

class CLayoutRenderList final : public CResource, public ILayoutRenderTarget, public ILayoutVertexSink {
public:
    struct SSizes {
        u32 vertexBytes = 0;
        u32 indexBytes = 0;
        u32 maxItems = 0;
        u32 copyArenaBytes = 0;
        u32 textureSetCapacity = 0;
        u32 textCapacity = 0;
        u32 textArenaBytes = 0;
    };

    // Mask-writing items one recording takes at most beyond the first.
    static constexpr s32 kMaskCounterLimit = 32;
    // Depths this close sort as equal.
    static constexpr float kDepthTolerance = 0.0011920929f;

    explicit CLayoutRenderList(IMemoryAllocator* allocator);
    ~CLayoutRenderList() override;
    void DeleteThis() override;

    // Sizes every store once: nothing is allocated while recording.
    void Init(CGraphicsDevice* device, CLayoutRenderContext* context, const SSizes& sizes);

    // Opens the list for recording seen through view record viewSlot (-1: no view); false while open.
    bool Begin(s32 viewSlot);
    // Puts the mask writers first, builds the batches when the manager batches, and closes the list.
    void Finish();
    // Stable sorts of the records by their material's z translation or by the distance of that
    // translation from a point.
    void SortByDepth(bool descending);
    void SortByDistance(const float point[3], bool descending);
    // Writes every geometry's vertices into the context's next buffer pair; false when a buffer cannot be
    // locked or a geometry fails (the buffers are unlocked either way).
    bool BuildVertexData(void* drawTarget);

    // Recording.
    bool AddDrawItem(IDrawGeometry* geometry, IDrawMaterial* material, bool copyGeometry,
                     s32* maskIndexOut) override;
    bool DrawDrawable(ILayoutDrawable* drawable) override;
    bool DrawLayoutPanes(CLayout* layout) override;
    bool QueryJobSize(u32 out[2], s32 a, s32 b) override;
    void RemoveLastItem() override;
    bool AddText(u64 value1, u64 value2, u64 value3, const STextDrawStyle& style,
                 const STextCommand* commands, u32 commandCount, const void* extra, u32 extraBytes,
                 u8 flagValue, s32 intValue, ITextSegmentSplitter* splitter) override;
    const u8* GetView() const override;
    void GetJobValues(s32 out[2]) const override;

    // Vertex writing while BuildVertexData runs.
    CVertexStreamWriter* GetStream() override { return &m_stream; }
    bool ConvertsColours() const override { return m_convertColours; }
    u32 AdvanceVertexWrite(u32 bytes);
    u8* AdvanceIndexWrite(u32 bytes);
    u32 GetVertexCount() const;

    // Index among the used textures, -1 when absent.
    s32 FindTextureIndex(const ILayoutTexture* texture) const;
    void Clear();

    bool TryTake() {
        u32 expected = 0;
        return busy.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
    }
    void Free() { busy.store(0, std::memory_order_release); }

    const SSizes& GetSizes() const { return m_sizes; }
    CLayoutRenderContext* GetContext() const { return m_context; }
    u32 GetClearCount() const { return m_clearCount; }
    bool IsOpen() const { return m_open; }
    s32 GetMaskCounter() const { return m_maskCounter; }
    const std::vector<SLayoutDrawRecord>& Records() const { return m_records; }
    const std::vector<SLayoutBatch>& Batches() const { return m_batches; }
    const std::vector<SLayoutTextRecord>& TextRecords() const { return m_texts; }
    const std::vector<ILayoutTexture*>& UsedTextures() const { return m_usedTextures; }
    u32 GetArenaUsed() const { return m_arenaUsed; }
    u32 GetVertexBytesWritten() const { return m_vertexBytesWritten; }
    u32 GetIndexBytesWritten() const { return m_indexBytesWritten; }
    const SLayoutViewRecord* GetViewRecord() const { return m_hasView ? &m_view : nullptr; }
    u64 GetViewValue() const { return m_viewValue; }

    std::atomic<u32> busy{0};
    CLayoutRenderList* next = nullptr;
    CLayoutRenderList* previous = nullptr;

private:
    class CTextureGatherer;
    void ReleaseAll();
    void* Carve(u32 bytes, u32 alignment);
    bool Batching() const;
    u32 VertexSize() const;
    void MoveMaskWritersFirst();
    void BuildBatches();
    void FinishBatchVertices(u8* vertices);
    void SortRecords(bool descending);

    IMemoryAllocator* m_allocator;
    CGraphicsDevice* m_device = nullptr;
    CLayoutRenderContext* m_context = nullptr;
    SSizes m_sizes;
    u32 m_clearCount = 0;

    std::vector<SLayoutDrawRecord> m_records;
    std::vector<SLayoutDrawRecord> m_sortScratch;
    std::vector<SLayoutBatch> m_batches;
    std::vector<SMaterialTextureRecord> m_textureScratch;
    std::vector<SLayoutTextRecord> m_texts;
    // The distinct textures of the recorded items in order of first use (a fixed-capacity set).
    std::vector<ILayoutTexture*> m_usedTextures;
    u8* m_arena = nullptr;
    u32 m_arenaUsed = 0;
    u32 m_arenaSize = 0;
    bool m_copyMode = false;
    bool m_open = false;
    s32 m_maskCounter = -1;

    SLayoutViewRecord m_view;
    u64 m_viewValue = 0;
    bool m_hasView = false;

    void* m_drawTarget = nullptr;
    CVertexBuffer* m_vertexBuffer = nullptr;
    CIndexBuffer* m_indexBuffer = nullptr;
    CVertexStreamWriter m_stream;
    u32 m_vertexBytesWritten = 0;
    u32 m_indexBytesWritten = 0;
    bool m_convertColours = false;
};

// A list from the allocator with no reference yet (render contexts make their own); null without memory.
CLayoutRenderList* CreateRenderList(IMemoryAllocator* allocator);

} // namespace qhgl::scl
