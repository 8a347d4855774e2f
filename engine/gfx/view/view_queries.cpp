// Frame-context queries, light colours, occlusion and bounds queries, and the small view-unit services.
#include "engine/gfx/view/view_queries.h"

#include <cstring>

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/draw_item_access.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_services.h"

namespace wexo::impl_qhgl {

namespace {

constexpr qhgl::AllocationTag kContextTextTag{0x3069};

const CViewFrame* Frame(const CRenderGraphContext* context, std::uint32_t index) {
    return context != nullptr && index < kViewSlotCount ? context->m_views[index] : nullptr;
}

const S_FRAME_BUFFER_RECORD* BufferRecord(const CRenderGraphContext* context, std::uint32_t index,
                                          std::uint32_t which) {
    const CViewFrame* frame = Frame(context, index);
    return frame != nullptr ? frame->m_bufferRecords[which] : nullptr;
}

float Clamp01(float value) {
    // Written so that a NaN lands on 0.
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

void ClampedColour(float out[3], const float colour[3], float intensity) {
    for (int i = 0; i < 3; ++i) {
        out[i] = Clamp01(colour[i] * intensity);
    }
}

} // namespace

std::uint32_t GetFrameRecordCountA(const CRenderGraphContext* context, std::uint32_t index) {
    const CViewFrame* frame = Frame(context, index);
    return frame != nullptr ? frame->m_recordCounts[0] : 0;
}

std::uint32_t GetFrameRecordCountB(const CRenderGraphContext* context, std::uint32_t index) {
    const CViewFrame* frame = Frame(context, index);
    return frame != nullptr ? frame->m_recordCounts[1] : 0;
}

std::uint32_t GetFrameTargetCountA(const CRenderGraphContext* context, std::uint32_t index) {
    const S_FRAME_BUFFER_RECORD* record = BufferRecord(context, index, 0);
    return record != nullptr ? record->count : 0;
}

std::uint32_t GetFrameTargetCountB(const CRenderGraphContext* context, std::uint32_t index) {
    const S_FRAME_BUFFER_RECORD* record = BufferRecord(context, index, 1);
    return record != nullptr ? record->count : 0;
}

bool HasFrameTargets(const CRenderGraphContext* context, std::uint32_t index) {
    for (std::uint32_t which = 0; which < 2; ++which) {
        const S_FRAME_BUFFER_RECORD* record = BufferRecord(context, index, which);
        if (record == nullptr) {
            return false;
        }
        for (void* buffer : record->buffers) {
            if (buffer == nullptr) {
                return false;
            }
        }
    }
    return true;
}

std::uint32_t GetFrameValue(const CRenderGraphContext* context, std::uint32_t index) {
    const CViewFrame* frame = Frame(context, index);
    return frame != nullptr ? frame->m_frameValue : 0;
}

bool NeedsVolumetricFogPass(const CViewFrame* frame, std::uint32_t activeCullingType,
                            const S_COMMON_VIEW_SETTING* settings) {
    if (frame == nullptr || settings == nullptr) {
        return false;
    }
    if (settings->HeightFogType != 3 && settings->HeightFogType != 5) {
        return false;
    }
    const float fog = frame->m_fogValues[activeCullingType == 1 ? 0 : 1];
    return fog > 0.0f && frame->m_fogExtent > frame->m_fogCameraValue;
}

bool NeedsVolumetricFogPass(const CRenderGraphContext* context, std::uint32_t index,
                            std::uint32_t activeCullingType) {
    return context != nullptr &&
           NeedsVolumetricFogPass(Frame(context, index), activeCullingType, context->m_settings);
}

bool CopyFrameMatrixBlock(const CRenderGraphContext* context, std::uint32_t index,
                          S_FRAME_MATRIX_BLOCK* out) {
    const CViewFrame* frame = Frame(context, index);
    if (frame == nullptr || frame->m_matrixBlock == nullptr || out == nullptr) {
        return false;
    }
    std::memcpy(out, frame->m_matrixBlock, sizeof(*out));
    return true;
}

void* GetFrameListResource(const CRenderGraphContext* context, std::uint32_t index, std::uint32_t mask) {
    const CViewFrame* frame = Frame(context, index);
    if (frame == nullptr || frame->m_resourceList == nullptr || frame->m_resourceList->count == 0 ||
        (frame->m_exclusionMask & mask) != 0) {
        return nullptr;
    }
    return frame->m_resourceList->resources[0];
}

void* GetFrameEntryObject(const CViewFrame* frame, std::uint32_t index) {
    if (frame == nullptr) {
        return nullptr;
    }
    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    const S_VIEW_DRAW_RECORD* record = GetDrawItemKindAndValue(*frame, index, &kind, &value);
    return record != nullptr && kind == 1 ? record->data : nullptr;
}

void* GetReferenceInstance(const CObjectReference* reference) {
    CObject* object = CObjectReference::Get(reference);
    return object != nullptr ? object->m_instance : nullptr;
}

void GetClampedLightColor(float out[3], const S_LIGHT_COLOUR_VALUES& light) {
    ClampedColour(out, light.colour, light.intensity);
}

void GetClampedLightColor2(float out[3], const S_LIGHT_COLOUR_VALUES& light) {
    ClampedColour(out, light.colour2, light.intensity);
}

std::uint32_t TestOccludersVisible(S_OCCLUDER_TEST_HOLDER& holder, const qhgl::S_VECTOR4& minimum,
                                   const qhgl::S_VECTOR4& maximum, std::uint32_t* values,
                                   std::uint32_t valueCount, std::uint32_t mask) {
    const S_BOUNDS_BOX box = MakeBoundsBox(minimum, maximum, nullptr);
    qhgl::SpinLockAcquireBits(&holder.lock, 1);
    std::uint32_t result = 0;
    if (holder.test != nullptr) {
        result = mask & holder.test->TestBox(box);
        if (result != 0 && values != nullptr) {
            std::uint32_t entries = holder.test->GetEntryCount();
            entries = entries < valueCount ? entries : valueCount;
            entries = entries < 32 ? entries : 32;
            for (std::uint32_t i = 0; i < entries; ++i) {
                values[i] = (result >> i & 1u) != 0 ? holder.test->GetEntryValue(i) : 0u;
            }
        }
    }
    qhgl::SpinLockReleaseBits(&holder.lock, 1);
    return result;
}

std::uint32_t TestBoundsCallback(const S_BOUNDS_CALLBACK_HOLDER& holder, const qhgl::S_VECTOR4& minimum,
                                 const qhgl::S_VECTOR4& maximum, std::uint32_t mask) {
    if (holder.callback == nullptr) {
        return 0;
    }
    return mask & holder.callback(MakeBoundsBox(minimum, maximum, nullptr), holder.user);
}

bool CopyTerrainDrawEntry(S_TERRAIN_DRAW_RECORD* entry, const S_TERRAIN_DRAW_RECORD& source,
                          S_FRAME_WINDOW& window) {
    std::memcpy(entry, &source, sizeof(S_TERRAIN_DRAW_RECORD));
    if (source.extra == nullptr || source.extraBytes == 0) {
        entry->extra = nullptr;
        entry->extraBytes = 0;
        return true;
    }
    const std::uint64_t rounded = (std::uint64_t{source.extraBytes} + 15u) & ~std::uint64_t{15};
    std::uint8_t* copy = rounded <= 0x7FFFFFFFu ? window.Take(static_cast<std::uint32_t>(rounded)) : nullptr;
    if (copy == nullptr) {
        // The source's data belongs to the object, not to the frame: the entry must not point at it.
        entry->extra = nullptr;
        entry->extraBytes = 0;
        return false;
    }
    std::memcpy(copy, source.extra, source.extraBytes);
    entry->extra = copy;
    return true;
}

bool CopyTextToContext(CRenderGraphContext* context, CEngine* engine, const char* text) {
    if (context == nullptr || engine == nullptr || text == nullptr || text[0] == '\0') {
        return false;
    }
    const std::size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(engine->GetObjectAllocator()->Allocate(length, &kContextTextTag));
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, text, length);
    if (context->m_physicsText != nullptr) {
        engine->GetObjectAllocator()->Free(context->m_physicsText);
    }
    context->m_physicsText = copy;
    return true;
}

void ReleaseFrameResources4(qhgl::CResource* (&resources)[4], CEngine* engine,
                            DeferredReleaseFunction release) {
    for (std::uint32_t slot : {3u, 2u, 0u, 1u}) {
        qhgl::CResource* resource = resources[slot];
        resources[slot] = nullptr;
        if (resource == nullptr) {
            continue;
        }
        if (release != nullptr) {
            release(engine, resource);
        } else {
            resource->Release();
        }
    }
}

bool IsFrameLightRecordEmpty(const S_FRAME_LIGHT_RECORD& record) {
    return (record.mode & ~0x00000F00u) == 0xFFFFF0FFu && (record.flags & 0x1FFu) == 0x1FFu;
}

void BindFrameRecordPair(const CViewFrame& frame, IFrameRecordTarget& target) {
    const S_FRAME_LIGHT_RECORD* record =
        frame.m_primaryRecord != nullptr ? frame.m_primaryRecord : frame.m_secondaryRecord;
    const S_FRAME_LIGHT_RECORD* second = frame.m_secondaryRecord;
    const float* parameters =
        second != nullptr && !IsFrameLightRecordEmpty(*second) ? second->parameters : nullptr;
    target.SetRecordPair(record, parameters);
}

bool AnyElementPending(IEffectElement* const* elements, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (elements[i] != nullptr && elements[i]->HasPendingWork()) {
            return true;
        }
    }
    return false;
}

std::uint32_t RenderCubeFaces(ICubeFaceRenderer& renderer) {
    renderer.BeginCapture();
    for (std::uint32_t face = 0; face < 6; ++face) {
        renderer.RenderFace(face);
    }
    renderer.EndCapture();
    return 6;
}

} // namespace wexo::impl_qhgl
