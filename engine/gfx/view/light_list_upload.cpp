// Light list upload: the node records are packed by the light-record packers, the collected records are
// copied with their colours finished, and every write is bounded by the size of the buffer it goes to.
#include "engine/gfx/view/light_list_upload.h"

#include <algorithm>
#include <cstring>

#include "engine/core/spin_lock.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/light_records.h"
#include "engine/gfx/view/view_item_list.h"

namespace wexo::impl_qhgl {

namespace {

enum E_LIGHT_ARRAY : std::uint32_t { ARRAY_BOUNDS, ARRAY_PARAMETERS, ARRAY_SHADOW_DATA, ARRAY_SELECTION };

constexpr std::uint32_t kBoundsBytes = 16;
constexpr std::uint32_t kShadowDataBytes = 3;
constexpr std::uint32_t kSelectionBytes = 8;

struct S_LIST_KIND {
    std::uint32_t kind;
    std::uint32_t parameterBytes;
    std::uint32_t colourFloat; // first colour float of a parameter record
};
constexpr S_LIST_KIND kPointKind{kLightNodePoint, 48, 0};
constexpr S_LIST_KIND kSpotKind{kLightNodeSpot, 80, 8};

// One node's four records.
struct S_PACKED_LIGHT {
    float bounds[4];
    float parameters[20];
    std::uint8_t shadowData[4];
    float selection[2];
    bool selected;
};

void PackNode(const S_VIEW_LIGHT_NODE& node, const S_LIST_KIND& kind, float scale, S_PACKED_LIGHT& out) {
    std::int32_t shadowIndex;
    if (kind.kind == kLightNodePoint) {
        PackPointLight(node.state, out.bounds, out.parameters, out.shadowData, out.selection, scale);
        std::memcpy(&shadowIndex, node.state + S_POINT_LIGHT_STATE_LAYOUT::kShadowIndex, 4);
    } else {
        PackSpotLight(node.state, out.bounds, out.parameters, out.shadowData, out.selection, scale);
        std::memcpy(&shadowIndex, node.state + S_SPOT_LIGHT_STATE_LAYOUT::kShadowIndex, 4);
    }
    out.selected = shadowIndex >= 0;
}

bool Qualifies(const S_VIEW_LIGHT_NODE& node, const S_LIST_KIND& kind) {
    return node.kind == kind.kind && (node.flags & kLightNodeOwnRecords) != 0 && node.state != nullptr;
}

// A locked GPU buffer: its bytes and the write position; empty when there is no buffer or the lock failed.
class CMappedBuffer {
public:
    explicit CMappedBuffer(qhgl::CGPUBuffer* buffer) : m_buffer(buffer) {
        if (buffer != nullptr) {
            void* bytes = nullptr;
            m_size = buffer->Lock(&bytes, qhgl::BUFFER_LOCK_WRITE_DISCARD);
            m_bytes = static_cast<std::uint8_t*>(bytes);
            if (m_bytes == nullptr) {
                m_size = 0;
            }
        }
    }
    ~CMappedBuffer() {
        if (m_bytes != nullptr) {
            m_buffer->Unlock();
        }
    }
    CMappedBuffer(const CMappedBuffer&) = delete;
    CMappedBuffer& operator=(const CMappedBuffer&) = delete;

    std::uint8_t* Next(std::uint32_t bytes) {
        if (m_bytes == nullptr || m_used + bytes > m_size) {
            return nullptr;
        }
        std::uint8_t* at = m_bytes + m_used;
        m_used += bytes;
        return at;
    }

private:
    qhgl::CGPUBuffer* m_buffer;
    std::uint8_t* m_bytes = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_used = 0;
};

std::uint32_t BufferItems(qhgl::CGPUBuffer* buffer, std::uint32_t itemBytes) {
    return buffer != nullptr ? buffer->GetSize(nullptr) / itemBytes : 0;
}

void Upload(CViewItemList& list, const S_VIEW_LIGHT_NODE* first, float scale, const S_LIST_KIND& kind) {
    // The collected arrays as the registrations left them.
    const std::uint8_t* cpu[4] = {};
    std::uint64_t cpuBytes[4] = {};
    qhgl::SpinLockAcquireBits(&list.m_lock, 1);
    const std::uint32_t arrays = std::min<std::uint32_t>(list.m_arrayCount, kMaxItemArrays);
    for (std::uint32_t i = 0; i < arrays; ++i) {
        cpu[i] = list.m_cursors[i].base;
        cpuBytes[i] = std::min(list.m_cursors[i].used, list.m_cursors[i].capacity);
    }
    qhgl::SpinLockReleaseBits(&list.m_lock, 1);

    const std::uint64_t cpuLights =
        std::min({cpuBytes[ARRAY_BOUNDS] / kBoundsBytes, cpuBytes[ARRAY_PARAMETERS] / kind.parameterBytes,
                  cpuBytes[ARRAY_SHADOW_DATA] / kShadowDataBytes});
    std::uint32_t nodeLights = 0;
    for (const S_VIEW_LIGHT_NODE* node = first; node != nullptr; node = node->next) {
        nodeLights += Qualifies(*node, kind) ? 1u : 0u;
    }
    // Every light takes one record in each of the first three buffers: the smallest bounds the count.
    const std::uint32_t room =
        std::min({BufferItems(list.m_gpuBuffers[ARRAY_BOUNDS], kBoundsBytes),
                  BufferItems(list.m_gpuBuffers[ARRAY_PARAMETERS], kind.parameterBytes),
                  BufferItems(list.m_gpuBuffers[ARRAY_SHADOW_DATA], kShadowDataBytes)});
    const std::uint32_t count =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(nodeLights + cpuLights, room));
    const std::uint32_t nodeCount = std::min(nodeLights, count);
    const std::uint32_t cpuCount = count - nodeCount;

    if (count != 0) {
        CMappedBuffer bounds(list.m_gpuBuffers[ARRAY_BOUNDS]);
        CMappedBuffer parameters(list.m_gpuBuffers[ARRAY_PARAMETERS]);
        CMappedBuffer shadowData(list.m_gpuBuffers[ARRAY_SHADOW_DATA]);
        std::uint32_t written = 0;
        std::uint32_t selectedNodes = 0;
        for (const S_VIEW_LIGHT_NODE* node = first; node != nullptr && written < nodeCount;
             node = node->next) {
            if (!Qualifies(*node, kind)) {
                continue;
            }
            S_PACKED_LIGHT packed{};
            PackNode(*node, kind, scale, packed);
            std::uint8_t* b = bounds.Next(kBoundsBytes);
            std::uint8_t* p = parameters.Next(kind.parameterBytes);
            std::uint8_t* s = shadowData.Next(kShadowDataBytes);
            if (b != nullptr && p != nullptr && s != nullptr) {
                std::memcpy(b, packed.bounds, kBoundsBytes);
                std::memcpy(p, packed.parameters, kind.parameterBytes);
                std::memcpy(s, packed.shadowData, kShadowDataBytes);
            }
            selectedNodes += packed.selected ? 1u : 0u;
            ++written;
        }
        for (std::uint32_t i = 0; i < cpuCount; ++i) {
            std::uint8_t* b = bounds.Next(kBoundsBytes);
            std::uint8_t* p = parameters.Next(kind.parameterBytes);
            std::uint8_t* s = shadowData.Next(kShadowDataBytes);
            if (b == nullptr || p == nullptr || s == nullptr) {
                break;
            }
            std::memcpy(b, cpu[ARRAY_BOUNDS] + i * kBoundsBytes, kBoundsBytes);
            float record[20];
            std::memcpy(record, cpu[ARRAY_PARAMETERS] + i * kind.parameterBytes, kind.parameterBytes);
            float* colour = record + kind.colourFloat;
            if (colour[0] + colour[1] + colour[2] < 0.0f) {
                // Registered unscaled: the sign marks it, the frame's intensity scale finishes it.
                for (int c = 0; c < 3; ++c) {
                    colour[c] = -colour[c] * scale;
                }
            }
            std::memcpy(p, record, kind.parameterBytes);
            std::memcpy(s, cpu[ARRAY_SHADOW_DATA] + i * kShadowDataBytes, kShadowDataBytes);
        }

        // Shadow selection: the nodes with a shadow index, then the collected pairs; mapped only when
        // something is written.
        const std::uint64_t cpuSelections = cpuBytes[ARRAY_SELECTION] / kSelectionBytes;
        if (selectedNodes + cpuSelections != 0) {
            CMappedBuffer selection(list.m_gpuBuffers[ARRAY_SELECTION]);
            std::uint32_t seen = 0;
            for (const S_VIEW_LIGHT_NODE* node = first; node != nullptr && seen < nodeCount;
                 node = node->next) {
                if (!Qualifies(*node, kind)) {
                    continue;
                }
                ++seen;
                S_PACKED_LIGHT packed{};
                PackNode(*node, kind, scale, packed);
                std::uint8_t* out = packed.selected ? selection.Next(kSelectionBytes) : nullptr;
                if (out != nullptr) {
                    std::memcpy(out, packed.selection, kSelectionBytes);
                }
            }
            for (std::uint64_t i = 0; i < cpuSelections; ++i) {
                std::uint8_t* out = selection.Next(kSelectionBytes);
                if (out == nullptr) {
                    break;
                }
                std::memcpy(out, cpu[ARRAY_SELECTION] + i * kSelectionBytes, kSelectionBytes);
            }
        }
    }

    list.ResetCursors();
    qhgl::SpinLockAcquireBits(&list.m_lock, 1);
    list.m_gpuItemCount = count;
    qhgl::SpinLockReleaseBits(&list.m_lock, 1);
}

} // namespace

void UploadPointLightList(CPointLightList& list, const S_VIEW_LIGHT_NODE* first, float intensityScale) {
    Upload(list, first, intensityScale, kPointKind);
}

void UploadSpotLightList(CSpotLightList& list, const S_VIEW_LIGHT_NODE* first, float intensityScale) {
    Upload(list, first, intensityScale, kSpotKind);
}

} // namespace wexo::impl_qhgl
