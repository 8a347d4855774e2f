// The render list: recording with its refusals, the mask-first order and the batches, the depth sorts,
// the text records in the arena, and the vertex build into the context's buffer pair.
#include "engine/layout/render/layout_render_list.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/layout/allocator_holder.h"
#include "engine/layout/draw_material.h"
#include "engine/layout/layout.h"
#include "engine/layout/pane.h"
#include "engine/layout/render/layout_render_context.h"
#include "engine/layout/text_command.h"

namespace qhgl::scl {

namespace {

constexpr u32 kBatchReserve = 256;
constexpr u32 kTextureScratchReserve = 32;
constexpr u32 kBatchSlotOffset = 40;
constexpr u32 kBatchVertexBytes = 44;
constexpr u32 kAlphaByte = 39;

bool IsMaskWriter(IDrawMaterial* material) {
    return material->GetDrawKind() == kDrawKindQuads && material->GetEffectMode() == kEffectMaskWriter;
}

bool IsMaskedCallback(IDrawMaterial* material) {
    return material->GetDrawKind() == kDrawKindCallback && material->IsMasked();
}

float TranslationZ(IDrawMaterial* material) {
    const S_MATRIX* matrix = material->GetMatrix();
    return matrix ? matrix->r[3].z : 0.0f;
}

float DistanceFrom(IDrawMaterial* material, const float point[3]) {
    const S_MATRIX* matrix = material->GetMatrix();
    if (!matrix) {
        return 0.0f;
    }
    const float dx = matrix->r[3].x - point[0];
    const float dy = matrix->r[3].y - point[1];
    const float dz = matrix->r[3].z - point[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Whether the next record's material may join a batch started by the first one.
bool JoinsBatch(IDrawMaterial* first, IDrawMaterial* next) {
    if (next->GetDrawKind() != kDrawKindQuads || next->GetEffectMode() != kEffectBatched) {
        return false;
    }
    if (next->GetOption17() != first->GetOption17() || next->GetPaneSwitch() != first->GetPaneSwitch() ||
        next->GetTextureCount() != first->GetTextureCount() ||
        next->GetMaskIndex() != first->GetMaskIndex()) {
        return false;
    }
    const bool paneSwitch = first->GetPaneSwitch() != 0;
    for (u32 i = 0; i < first->GetTextureCount(); ++i) {
        SMaterialTextureRecord a;
        SMaterialTextureRecord b;
        first->GetTextureRecord(i, &a);
        next->GetTextureRecord(i, &b);
        if (a.texture != b.texture) {
            return false;
        }
        if (paneSwitch &&
            (a.colorBlend != b.colorBlend || a.alphaBlend != b.alphaBlend || a.contrast != b.contrast)) {
            return false;
        }
    }
    u8 stateA[8];
    u8 stateB[8];
    first->GetStateBlock(stateA);
    next->GetStateBlock(stateB);
    if (std::memcmp(stateA, stateB, 7) != 0) { // the alpha (byte 7) goes into the vertices
        return false;
    }
    float extraA[2];
    float extraB[2];
    first->GetTextureExtra(extraA);
    next->GetTextureExtra(extraB);
    if (extraA[0] != extraB[0] || extraA[1] != extraB[1]) {
        return false;
    }
    if (paneSwitch) {
        SMaterialColorBlock a;
        SMaterialColorBlock b;
        first->GetColorBlock(&a);
        next->GetColorBlock(&b);
        if (a.black != b.black || a.white != b.white || a.saturation != b.saturation || a.gamma != b.gamma) {
            return false;
        }
    }
    return true;
}

} // namespace

// Gathers one item's textures into the scratch array.
class CLayoutRenderList::CTextureGatherer final : public ITextureCollector {
public:
    explicit CTextureGatherer(std::vector<SMaterialTextureRecord>* out) : m_out(out) {}
    void AddTexture(const SMaterialTextureRecord& record) override {
        if (m_out->size() < m_out->capacity()) {
            m_out->push_back(record);
        } else {
            m_overflow = true;
        }
    }
    bool Overflowed() const { return m_overflow; }

private:
    std::vector<SMaterialTextureRecord>* m_out;
    bool m_overflow = false;
};

CLayoutRenderList* CreateRenderList(IMemoryAllocator* allocator) {
    if (!allocator) {
        return nullptr;
    }
    const AllocationTag tag(kLayoutAllocationTag);
    void* memory = allocator->AllocateCleared(sizeof(CLayoutRenderList), &tag);
    return memory ? new (memory) CLayoutRenderList(allocator) : nullptr;
}

CLayoutRenderList::CLayoutRenderList(IMemoryAllocator* allocator) : m_allocator(allocator) {
    next = this;
    previous = this;
}

CLayoutRenderList::~CLayoutRenderList() {
    ReleaseAll();
}

void CLayoutRenderList::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CLayoutRenderList();
    allocator->Free(this);
}

void CLayoutRenderList::ReleaseAll() {
    if (m_vertexBuffer) {
        m_vertexBuffer->Release();
        m_vertexBuffer = nullptr;
    }
    if (m_indexBuffer) {
        m_indexBuffer->Release();
        m_indexBuffer = nullptr;
    }
    if (m_arena && m_allocator) {
        m_allocator->Free(m_arena);
    }
    m_arena = nullptr;
    m_arenaUsed = 0;
    m_arenaSize = 0;
    m_records = {};
    m_sortScratch = {};
    m_batches = {};
    m_textureScratch = {};
    m_texts = {};
    m_usedTextures = {};
    m_maskCounter = -1;
    m_open = false;
    m_copyMode = false;
    m_hasView = false;
    m_view = SLayoutViewRecord{};
    m_viewValue = 0;
    m_vertexBytesWritten = 0;
    m_indexBytesWritten = 0;
}

void CLayoutRenderList::Init(CGraphicsDevice* device, CLayoutRenderContext* context, const SSizes& sizes) {
    m_device = device;
    m_context = context;
    m_sizes = sizes;
    m_records.reserve(sizes.maxItems);
    m_sortScratch.reserve(sizes.maxItems);
    if (Batching()) {
        m_batches.reserve(kBatchReserve);
    }
    m_textureScratch.reserve(kTextureScratchReserve);
    m_texts.reserve(sizes.textCapacity);
    m_usedTextures.reserve(sizes.textureSetCapacity);
    const u64 arenaBytes = u64{sizes.copyArenaBytes} + sizes.textArenaBytes;
    if (arenaBytes != 0 && arenaBytes <= 0xFFFFFFFFu && m_allocator) {
        const AllocationTag tag(kLayoutAllocationTag);
        m_arena = static_cast<u8*>(m_allocator->AllocateAligned(arenaBytes, 16, &tag));
        m_arenaSize = m_arena ? static_cast<u32>(arenaBytes) : 0;
        m_copyMode = m_arena && sizes.copyArenaBytes != 0;
    }
}

bool CLayoutRenderList::Batching() const {
    const CLayoutManager* manager = GetLayoutManager();
    return manager && manager->GetParam().vertexWeightSwitch != 0;
}

u32 CLayoutRenderList::VertexSize() const {
    const CLayoutManager* manager = GetLayoutManager();
    return manager ? manager->GetVertexStride() : 40u;
}

void* CLayoutRenderList::Carve(u32 bytes, u32 alignment) {
    const u64 start =
        alignment > 1 ? (u64{m_arenaUsed} + alignment - 1) / alignment * alignment : m_arenaUsed;
    if (!m_arena || start + bytes > m_arenaSize) {
        return nullptr;
    }
    m_arenaUsed = static_cast<u32>(start + bytes);
    return m_arena + start;
}

bool CLayoutRenderList::Begin(s32 viewSlot) {
    if (m_open) {
        return false;
    }
    // Copies and text from the last recording are dead once the list is reopened.
    m_arenaUsed = 0;
    m_records.clear();
    m_batches.clear();
    m_maskCounter = -1;
    m_texts.clear();
    // The objects queued for release at the next recording: the queue itself belongs to the manager's
    // renderer, so there is nothing in it to release yet.
    if (m_context && m_context->TryAcquireSharedB()) {
        m_context->ReleaseSharedB();
    }
    m_usedTextures.clear();
    m_open = true;
    m_hasView = false;
    if (viewSlot >= 0) {
        CLayoutManager* manager = GetLayoutManager();
        const SLayoutViewRecord* view =
            manager ? manager->GetLayoutViewSlot(static_cast<u32>(viewSlot)) : nullptr;
        if (view) {
            m_view = *view;
            m_viewValue = static_cast<u64>(static_cast<u32>(view->size[0])) |
                          (static_cast<u64>(static_cast<u32>(view->size[1])) << 32);
            m_hasView = true;
        }
    }
    return true;
}

bool CLayoutRenderList::AddDrawItem(IDrawGeometry* geometry, IDrawMaterial* material, bool copyGeometry,
                                    s32* maskIndexOut) {
    if (!material || m_records.size() >= m_records.capacity()) {
        return false;
    }
    if (m_copyMode && material->GetCopySize() > m_arenaSize - m_arenaUsed) {
        return false;
    }
    const bool maskWriter = IsMaskWriter(material);
    if (maskWriter && m_maskCounter >= kMaskCounterLimit) {
        return false;
    }
    if (m_copyMode) {
        void* storage = Carve(material->GetCopySize(), 16);
        IDrawMaterial* copy = storage ? material->CopyTo(storage) : nullptr;
        if (!copy) {
            return false;
        }
        material = copy;
    }
    m_textureScratch.clear();
    CTextureGatherer gatherer(&m_textureScratch);
    material->CollectTextures(&gatherer);
    for (const SMaterialTextureRecord& record : m_textureScratch) {
        if (FindTextureIndex(record.texture) >= 0) {
            continue;
        }
        if (m_usedTextures.size() >= m_usedTextures.capacity()) {
            return false;
        }
        m_usedTextures.push_back(record.texture);
    }
    if (geometry && copyGeometry) {
        if (!geometry->HasVertices() || geometry->GetCopySize() > m_arenaSize - m_arenaUsed) {
            return false;
        }
        void* storage = Carve(geometry->GetCopySize(), 16);
        IDrawGeometry* copy = storage ? geometry->CopyTo(storage) : nullptr;
        if (!copy) {
            return false;
        }
        geometry = copy;
    }
    m_records.push_back(SLayoutDrawRecord{material, geometry, 0.0f, 0, 0});
    if (maskWriter) {
        ++m_maskCounter;
    } else if (IsMaskedCallback(material)) {
        ++m_maskCounter;
        material->SetMaskIndex(m_maskCounter);
    }
    if (maskIndexOut) {
        *maskIndexOut = m_maskCounter;
    }
    return true;
}

bool CLayoutRenderList::DrawDrawable(ILayoutDrawable* drawable) {
    if (!m_open || !drawable) {
        return true;
    }
    return drawable->Draw(this);
}

bool CLayoutRenderList::DrawLayoutPanes(CLayout* layout) {
    if (!m_open || !layout || layout->GetPaneCount() == 0) {
        return true;
    }
    bool all = true;
    for (u32 i = 0; i < layout->GetPaneCount(); ++i) {
        CPane* pane = layout->GetPane(i);
        if (pane && !pane->DrawSelf(this, 0)) {
            all = false;
        }
    }
    return all;
}

bool CLayoutRenderList::QueryJobSize(u32 out[2], s32 a, s32 b) {
    // The frame job state that would answer belongs to the manager's job option, which no manager
    // setting turns on yet.
    (void)out;
    (void)a;
    (void)b;
    return false;
}

void CLayoutRenderList::RemoveLastItem() {
    if (m_records.empty()) {
        return;
    }
    IDrawMaterial* material = m_records.back().material;
    if (IsMaskWriter(material) || IsMaskedCallback(material)) {
        --m_maskCounter;
    }
    m_records.pop_back();
}

bool CLayoutRenderList::AddText(u64 value1, u64 value2, u64 value3, const STextDrawStyle& style,
                                const STextCommand* commands, u32 commandCount, const void* extra,
                                u32 extraBytes, u8 flagValue, s32 intValue, ITextSegmentSplitter* splitter) {
    SLayoutTextRecord record;
    record.values[0] = value1;
    record.values[1] = value2;
    record.values[2] = value3;
    record.style = style;
    record.flagValue = flagValue;
    record.intValue = intValue;

    u64 textUnits = 0;
    if (style.text) {
        while (style.text[textUnits] != 0) {
            ++textUnits;
        }
        ++textUnits;
    }
    if (!commands) {
        commandCount = 0;
    }
    if (!extra) {
        extraBytes = 0;
    }
    const u64 textBytes = textUnits * sizeof(char16_t);
    // The commands are read as records: they start at their own alignment behind the text.
    const u64 commandOffset =
        commandCount ? (textBytes + alignof(STextCommand) - 1) / alignof(STextCommand) * alignof(STextCommand)
                     : textBytes;
    const u64 commandBytes = u64{commandCount} * sizeof(STextCommand);
    const u64 extraOffset = commandOffset + commandBytes;
    const u64 total = extraOffset + extraBytes;
    const STextCommand* commandCopy = nullptr;
    if (total != 0) {
        u8* block = total <= 0xFFFFFFFFu
                        ? static_cast<u8*>(Carve(static_cast<u32>(total), alignof(STextCommand)))
                        : nullptr;
        if (!block) {
            return false;
        }
        std::memcpy(block, style.text, textBytes);
        std::memcpy(block + commandOffset, commands, commandBytes);
        std::memcpy(block + extraOffset, extra, extraBytes);
        record.style.text = textBytes ? reinterpret_cast<const char16_t*>(block) : nullptr;
        commandCopy = commandBytes ? reinterpret_cast<const STextCommand*>(block + commandOffset) : nullptr;
        record.extra = extraBytes ? block + extraOffset : nullptr;
        record.extraBytes = extraBytes;
    }
    if (!splitter) {
        record.commands = commandCopy;
        record.commandCount = commandCount;
        record.firstSegment = 1;
        if (m_texts.size() >= m_texts.capacity()) {
            return false;
        }
        m_texts.push_back(record);
        return true;
    }
    u32 start = 0;
    bool first = true;
    while (!splitter->AtEnd()) {
        u32 end = splitter->NextSegmentEnd();
        end = end < commandCount ? end : commandCount;
        record.commands = commandCopy && end > start ? commandCopy + start : nullptr;
        record.commandCount = commandCopy && end > start ? end - start : 0;
        record.firstSegment = first ? 1 : 0;
        if (m_texts.size() >= m_texts.capacity()) {
            return false;
        }
        m_texts.push_back(record);
        first = false;
        start = end > start ? end : start;
    }
    return true;
}

const u8* CLayoutRenderList::GetView() const {
    return m_hasView ? reinterpret_cast<const u8*>(&m_view) : nullptr;
}

void CLayoutRenderList::GetJobValues(s32 out[2]) const {
    const s32* values = m_context ? m_context->GetJobValues() : nullptr;
    out[0] = values ? values[0] : 0;
    out[1] = values ? values[1] : 0;
}

void CLayoutRenderList::MoveMaskWritersFirst() {
    if (m_maskCounter < 0) {
        return;
    }
    const u32 wanted = static_cast<u32>(m_maskCounter) + 1;
    u32 front = 0; // where the next mask writer goes
    u32 met = 0;
    for (u32 i = 0; i < m_records.size() && met < wanted; ++i) {
        if (!IsMaskWriter(m_records[i].material)) {
            continue;
        }
        ++met;
        if (i != front) {
            const SLayoutDrawRecord moved = m_records[i];
            for (u32 k = i; k > front; --k) {
                m_records[k] = m_records[k - 1];
            }
            m_records[front] = moved;
        }
        ++front;
    }
}

void CLayoutRenderList::BuildBatches() {
    const CLayoutManager* manager = GetLayoutManager();
    const s32 limit = manager ? manager->GetParam().batchItemLimit : 0;
    // The slot a vertex carries is 8 bits wide.
    const u32 maxBatch = limit <= 0 ? 1u : limit > 255 ? 255u : static_cast<u32>(limit);
    if (m_records.empty()) {
        m_batches.push_back(SLayoutBatch{0, 0});
        return;
    }
    const u32 count = static_cast<u32>(m_records.size());
    for (u32 n = 0; n < count; ++n) {
        IDrawMaterial* material = m_records[n].material;
        const s32 kind = material->GetDrawKind();
        if (kind != kDrawKindQuads && kind != kDrawKindNothing) {
            continue;
        }
        SLayoutBatch batch{n, 1};
        if (kind == kDrawKindQuads && material->GetEffectMode() == kEffectBatched) {
            while (batch.count < maxBatch && n + 1 < count &&
                   JoinsBatch(material, m_records[n + 1].material)) {
                ++batch.count;
                ++n;
            }
        }
        if (m_batches.size() < m_batches.capacity()) {
            m_batches.push_back(batch);
        }
    }
}

void CLayoutRenderList::Finish() {
    if (!m_open) {
        return;
    }
    MoveMaskWritersFirst();
    if (Batching()) {
        BuildBatches();
    }
    m_open = false;
}

void CLayoutRenderList::SortRecords(bool descending) {
    // A stable merge sort that treats depths within the tolerance as equal, which an ordering predicate
    // of the standard sorts may not do.
    const auto takeFirst = [descending](float a, float b) {
        if (std::fabs(a - b) <= kDepthTolerance) {
            return true;
        }
        return descending ? a > b : a < b;
    };
    const u32 count = static_cast<u32>(m_records.size());
    m_sortScratch.resize(count);
    for (u32 width = 1; width < count; width *= 2) {
        for (u32 left = 0; left < count; left += 2 * width) {
            const u32 middle = left + width < count ? left + width : count;
            const u32 right = left + 2 * width < count ? left + 2 * width : count;
            u32 i = left;
            u32 j = middle;
            u32 out = left;
            while (i < middle && j < right) {
                m_sortScratch[out++] =
                    takeFirst(m_records[i].depth, m_records[j].depth) ? m_records[i++] : m_records[j++];
            }
            while (i < middle) {
                m_sortScratch[out++] = m_records[i++];
            }
            while (j < right) {
                m_sortScratch[out++] = m_records[j++];
            }
        }
        m_records.swap(m_sortScratch);
    }
}

void CLayoutRenderList::SortByDepth(bool descending) {
    if (!m_open) {
        return;
    }
    for (SLayoutDrawRecord& record : m_records) {
        record.depth = TranslationZ(record.material);
    }
    SortRecords(descending);
}

void CLayoutRenderList::SortByDistance(const float point[3], bool descending) {
    if (!m_open) {
        return;
    }
    for (SLayoutDrawRecord& record : m_records) {
        record.depth = DistanceFrom(record.material, point);
    }
    SortRecords(descending);
}

u32 CLayoutRenderList::AdvanceVertexWrite(u32 bytes) {
    m_stream.AdvanceVertices(bytes);
    m_vertexBytesWritten = m_stream.GetVertexBytesUsed();
    return bytes;
}

u8* CLayoutRenderList::AdvanceIndexWrite(u32 bytes) {
    m_stream.AdvanceIndices(bytes);
    m_indexBytesWritten = m_stream.GetIndexBytesUsed();
    return m_stream.GetIndexPosition();
}

u32 CLayoutRenderList::GetVertexCount() const {
    return m_vertexBytesWritten / VertexSize();
}

s32 CLayoutRenderList::FindTextureIndex(const ILayoutTexture* texture) const {
    for (u32 i = 0; i < m_usedTextures.size(); ++i) {
        if (m_usedTextures[i] == texture) {
            return static_cast<s32>(i);
        }
    }
    return -1;
}

void CLayoutRenderList::Clear() {
    m_records.clear();
    m_batches.clear();
    m_maskCounter = -1;
    m_texts.clear();
    ++m_clearCount;
}

void CLayoutRenderList::FinishBatchVertices(u8* vertices) {
    u32 record = 0;
    u8* position = vertices;
    for (const SLayoutBatch& batch : m_batches) {
        // Records drawn by routines of their own sit between batches with their vertices.
        while (record < batch.first && record < m_records.size()) {
            position += m_records[record].vertexCount * kBatchVertexBytes;
            ++record;
        }
        for (u32 j = 0; j < batch.count && record < m_records.size(); ++j, ++record) {
            const float alpha = m_records[record].material->GetAlpha();
            const float slot = static_cast<float>(j);
            for (u32 corner = 0; corner < 4; ++corner) {
                u8* vertex = position + corner * kBatchVertexBytes;
                std::memcpy(vertex + kBatchSlotOffset, &slot, sizeof(slot));
                if (alpha != 1.0f) {
                    vertex[kAlphaByte] = static_cast<u8>(static_cast<float>(vertex[kAlphaByte]) * alpha);
                }
            }
            position += 4 * kBatchVertexBytes;
        }
    }
}

bool CLayoutRenderList::BuildVertexData(void* drawTarget) {
    m_drawTarget = drawTarget;
    m_vertexBytesWritten = 0;
    m_indexBytesWritten = 0;
    SLayoutBufferPair* pair = m_context ? m_context->NextBufferPair() : nullptr;
    CVertexBuffer* vertices = pair ? pair->vertices : nullptr;
    CIndexBuffer* indices = pair ? pair->indices : nullptr;
    if (vertices) {
        vertices->AddReference();
    }
    if (indices) {
        indices->AddReference();
    }
    if (m_vertexBuffer) {
        m_vertexBuffer->Release();
    }
    if (m_indexBuffer) {
        m_indexBuffer->Release();
    }
    m_vertexBuffer = vertices;
    m_indexBuffer = indices;
    if (!vertices || !indices) {
        return false;
    }
    void* vertexBytes = nullptr;
    vertices->Lock(&vertexBytes, BUFFER_LOCK_WRITE_DISCARD);
    if (!vertexBytes) {
        return false;
    }
    void* indexBytes = nullptr;
    indices->Lock(&indexBytes, BUFFER_LOCK_WRITE_DISCARD);
    if (!indexBytes) {
        vertices->Unlock();
        return false;
    }
    const CLayoutManager* manager = GetLayoutManager();
    m_convertColours = manager && (manager->GetParam().drawFlags & 4) != 0;
    m_stream.Attach(vertexBytes, static_cast<u32>(vertices->m_size), indexBytes, indices->ByteSize(),
                    VertexSize());
    bool ok = true;
    for (SLayoutDrawRecord& record : m_records) {
        if (!record.geometry) {
            continue;
        }
        SLayoutGeometryContext context{this, &record};
        ok = record.geometry->BuildVertices(&context);
        m_vertexBytesWritten = m_stream.GetVertexBytesUsed();
        m_indexBytesWritten = m_stream.GetIndexBytesUsed();
        if (!ok) {
            break;
        }
    }
    if (ok && Batching() && VertexSize() == kBatchVertexBytes) {
        FinishBatchVertices(static_cast<u8*>(vertexBytes));
    }
    indices->Unlock();
    vertices->Unlock();
    m_stream.Attach(nullptr, 0, nullptr, 0, VertexSize());
    return ok;
}

} // namespace qhgl::scl
