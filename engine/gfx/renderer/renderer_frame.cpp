// The renderer's frame: render nodes, present, the node runner, queued primitive blocks, readback
// channels, size-checked cached targets and the default rasteriser values.
#include "engine/gfx/renderer/renderer.h"

#include "engine/core/allocator.h"
#include "engine/core/clock.h"
#include "engine/core/resource.h"
#include "engine/core/spin_lock.h"
#include "engine/gfx/renderer/render_device.h"
#include "engine/gfx/renderer/renderer_tags.h"

#include <cstdio>
#include <cstring>

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kOutputModeBit = 1u << 12;
constexpr std::uint32_t kDefaultRasterizerKeys[3] = {0x23u, 0x33u, 0x123u};

} // namespace

bool CRenderer::BeginRenderNode(CEngine* engine, std::uint64_t, const SRenderNodeContext* context) {
    m_nodeState0 = 0;
    m_nodeState1 = 0;
    // The main screen's frame start belongs to the layout manager, which this renderer does not hold yet.
    if (m_device == nullptr) {
        return false;
    }
    const bool mayRender = RenderAnyway() || context == nullptr || context->outputTargetFlags == nullptr ||
                           ((*context->outputTargetFlags & kOutputModeBit) >> 12) == m_device->OutputMode() ||
                           m_device->ChangeOutputMode((*context->outputTargetFlags & kOutputModeBit) >> 12);
    if (!mayRender) {
        return false;
    }
    if (!m_device->BeginBackBuffer(0, 0, 1.0f, 0)) {
        return false;
    }
    if (m_renderHook != nullptr) {
        m_renderHook->OnBeginRenderNode(engine);
    }
    return true;
}

void CRenderer::EndRenderNode(CEngine* engine, std::uint64_t, bool skipClear,
                              IRenderViewContext* viewContext) {
    m_nodeState0 = 0;
    m_nodeState1 = 0;
    if (m_environmentBrdfTexture == nullptr) {
        m_environmentBrdfView = nullptr;
    }
    if (m_device != nullptr && !skipClear) {
        m_device->RecordClear(15, 0, 1.0f);
        m_device->InvalidateShaderCacheForPartialClear(15);
    }
    if (m_renderHook != nullptr) {
        m_renderHook->OnEndRenderNode(engine);
    }
    if (viewContext != nullptr) {
        viewContext->RunEndOfNodeSteps();
    }
    if (m_device != nullptr) {
        m_device->BeginFrame(1);
        m_device->ClearPendingWord();
    }
    Hook46(0);
    SetCurrentObjectC(nullptr);
    SetCurrentObjectB(nullptr);
    SetCurrentObjectA(nullptr);
    SetCurrentObjectE(nullptr);
    SetCurrentObjectD(nullptr);
    m_nodeWords[0] = m_nodeWords[1] = nullptr;
    m_nodeState2 = 0;
    EndOfNodeHook();
    m_nodeFlag = 0;
}

std::int32_t CRenderer::Present(CEngine*) {
    return m_device != nullptr ? m_device->Present() : 0;
}

void CRenderer::FlushFrames() {
    if (m_device == nullptr) {
        return;
    }
    for (std::uint32_t i = m_device->FramesInFlight(); i > 0; --i) {
        if (m_device->BeginBackBuffer(15, 0, 1.0f, 0)) {
            m_device->BeginFrame(1);
            m_device->Present();
        }
    }
}

void* CRenderer::AllocatePrimitiveBlock(CEngine*, std::uint64_t size) {
    if (m_blockAllocator == nullptr || size > ~std::uint64_t(0) - sizeof(SPrimitiveBlock)) {
        return nullptr;
    }
    qhgl::SpinLockAcquire(&m_blockListLock);
    auto* block = static_cast<SPrimitiveBlock*>(
        m_blockAllocator->Allocate(size + sizeof(SPrimitiveBlock), &kRendererAllocationTag));
    void* data = nullptr;
    if (block != nullptr) {
        data = reinterpret_cast<std::uint8_t*>(block) + sizeof(SPrimitiveBlock);
        block->data = data;
        block->next = m_primitiveBlocks;
        block->size = size;
        block->reserved = 0;
        m_primitiveBlocks = block;
    }
    qhgl::AtomicTakeFlag(&m_blockListLock);
    return data;
}

void CRenderer::HandPrimitiveBlocksToView(CEngine*, IPrimitiveView* view) {
    qhgl::SpinLockAcquire(&m_blockListLock);
    SPrimitiveBlock* block = m_primitiveBlocks;
    m_primitiveBlocks = nullptr;
    qhgl::AtomicTakeFlag(&m_blockListLock);
    const bool submit = view != nullptr && view->HasPrimitiveList();
    while (block != nullptr) {
        SPrimitiveBlock* next = block->next;
        if (submit) {
            view->SubmitPrimitiveBlock(block->data, block->size);
        }
        m_blockAllocator->Free(block);
        block = next;
    }
}

void CRenderer::RunNodeList(CEngine* engine, void* argument, void* data, SRenderNodeRecord* first,
                            std::uint32_t* executed) {
    for (SRenderNodeRecord* node = first; node != nullptr; node = node->next) {
        if (node->executor != nullptr) {
            bool eventOpen = false;
            if (node->index < 0 && !EventsSuppressed()) {
                char hexName[11];
                const char* name = node->name;
                if (name == nullptr) {
                    std::snprintf(hexName, sizeof hexName, "0x%08x", node->kindHash);
                    name = hexName;
                }
                eventOpen = true;
                BeginDeviceEvent(name);
            }
            const std::int64_t start = node->timing != nullptr ? qhgl::GetSystemClockCount() : 0;
            const bool ran = node->executor->Execute(engine, argument, data);
            if (node->timing != nullptr) {
                node->timing->ticks += std::uint64_t(qhgl::GetSystemClockCount() - start);
            }
            if (eventOpen) {
                EndDeviceEvent();
            }
            if (ran && executed != nullptr && (++*executed % 4) == 0) {
                NodeRunnerHook();
            }
        }
        NodeDone(node);
    }
}

float CRenderer::ReadReadbackChannel(std::uint32_t channel) {
    if (channel >= kReadbackChannelCount) {
        return 0.0f;
    }
    qhgl::CResource** staging = m_readbackStaging[channel];
    std::uint32_t word = 0;
    if (staging[1] != nullptr && m_device != nullptr && m_device->ReadStagingWord(staging[1], &word)) {
        std::memcpy(&m_readbackValues[channel], &word, sizeof word);
    }
    qhgl::CResource* swap = staging[0];
    staging[0] = staging[1];
    staging[1] = swap;
    return m_readbackValues[channel];
}

qhgl::CResource* CRenderer::SizedTarget(std::uint32_t which, std::uint32_t mode) {
    if (which > 1 || mode != 1) {
        return nullptr;
    }
    qhgl::CResource*& target = m_sizedTargets[which];
    if (target != nullptr && m_sizedTargetSizes[which][0] == m_screenWidth &&
        m_sizedTargetSizes[which][1] == m_screenHeight) {
        return target;
    }
    if (target != nullptr) {
        target->Release();
        target = nullptr;
    }
    return nullptr;
}

void CRenderer::SetSizedTarget(std::uint32_t which, qhgl::CResource* target, std::uint32_t width,
                               std::uint32_t height) {
    if (which > 1) {
        return;
    }
    if (m_sizedTargets[which] != nullptr && m_sizedTargets[which] != target) {
        m_sizedTargets[which]->Release();
    }
    m_sizedTargets[which] = target;
    m_sizedTargetSizes[which][0] = width;
    m_sizedTargetSizes[which][1] = height;
}

S_RENDER_RESOURCE* CRenderer::DefaultRasterizerValue(CEngine* engine, std::uint32_t which) {
    if (which > 2) {
        return nullptr;
    }
    if (m_defaultRasterizerValues[which] == nullptr) {
        std::uint64_t key = kDefaultRasterizerKeys[which];
        const S_RENDER_RESOURCE_VALUE value{0, MakeRenderValueType(E_RENDER_VALUE_RASTERIZER_KEY, 1), &key};
        m_defaultRasterizerValues[which] = AcquireRenderResource(engine, nullptr, value);
    }
    return m_defaultRasterizerValues[which];
}

bool CRenderer::SetEnvironmentBrdfView(void* view) {
    if (m_environmentBrdfTexture != nullptr) {
        return false;
    }
    m_environmentBrdfView = view;
    return true;
}

} // namespace wexo::impl_qhgl
