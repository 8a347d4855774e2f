// Fuzz target: display-list replay on the recording device. A display list carries object addresses
// written by the recorder of the same process; commands that hold one (shaders, buffers, textures,
// targets, views, queries, callbacks) are taken out of the input first, and the rest (state, rectangles,
// constants, draws, 2D and profiling commands) is replayed from an exactly sized block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/system.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context.h"
#include "platform/d3d11/test_face.h"

namespace {

using namespace qhgl;

bool CarriesAddress(u32 opcode) {
    switch (opcode) {
    case dl::PushRenderTargetSet:
    case dl::SetVertexShader:
    case dl::SetPixelShader:
    case dl::SetGeometryShader:
    case dl::SetHullShader:
    case dl::SetDomainShader:
    case dl::SetComputeShader:
    case dl::SetTextureAndSampler:
    case dl::SetOutputUAV:
    case dl::SetComputeUAV:
    case dl::SetShaderResource:
    case dl::SetVertexBuffer:
    case dl::SetIndexBuffer:
    case dl::SetVertexDeclaration:
    case dl::SetStreamOutputTarget:
    case dl::SetConstantBuffer:
    case dl::DrawInstancedIndirect:
    case dl::Set2DVertexFormat:
    case dl::Set2DVertexShader:
    case dl::Draw2DVertexBuffer:
    case dl::CopyRenderTargetToTexture:
    case dl::CopyResource:
    case dl::Callback:
    case dl::EndQuery:
    case dl::EndFrameQuery:
    case dl::SetTexture:
    case dl::DrawIndexedInstancedIndirect:
    case dl::BeginOrEndQuery:
    case dl::CopyDepthTargetToTexture:
        return true;
    default:
        return false;
    }
}

struct S_STATE {
    CSystem* system = nullptr;
    CGraphicsDevice* device = nullptr;
};
S_STATE* g_state = nullptr;

void Stop() {
    ReleaseEngineObjectRef(g_state->device);
    ReleaseEngineObjectRef(g_state->system);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_state = new S_STATE;
    plat::d3d11::CTestFace::Get().Reset();
    g_state->system = AcquireSystem(nullptr, nullptr);
    S_DEVICE_DESC desc;
    desc.settings.window = reinterpret_cast<d3d::HWND>(uintptr_t(0x100));
    g_state->device = g_state->system != nullptr ? CreateGraphicsDevice(&desc, nullptr) : nullptr;
    if (g_state->device == nullptr ||
        !g_state->device->CreateOrReset(S_DEVICE_CREATE_PARAMS{}, &desc.settings)) {
        std::abort();
    }
    std::atexit(&Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t wordCount = size / 4;
    if (wordCount == 0) {
        return 0;
    }
    std::vector<u32> words(wordCount);
    std::memcpy(words.data(), data, wordCount * 4);
    std::vector<u32> kept;
    const u32* end = words.data() + words.size();
    for (const u32* p = words.data(); p < end;) {
        const u32 opcode = *p & 0xFFFF;
        // An inline constant buffer's size is read through its address, so the walk stops there.
        if (opcode >= dl::kOpcodeCount || opcode == dl::SetConstantBuffer) {
            break;
        }
        const u32 length = GetCommandSize(p, end);
        if (length == 0) {
            break;
        }
        if (!CarriesAddress(opcode)) {
            kept.insert(kept.end(), p, p + length);
        }
        p += length;
    }
    if (kept.empty()) {
        return 0;
    }
    std::unique_ptr<u32[]> block(new u32[kept.size()]);
    std::memcpy(block.get(), kept.data(), kept.size() * 4);
    // A fresh replay context per input, so a finding replays alone without the state of earlier inputs.
    S_DISPLAY_LIST_PARAMS listParams = g_state->device->Description().settings.displayListParams;
    listParams.timestampQueriesPerSlot = 0;
    CRenderContext* context =
        g_state->device->CreateReplayContext(g_state->device->Description().contextParams, listParams, true);
    if (context == nullptr) {
        std::abort();
    }
    ReplayDisplayList(context, block.get(), block.get() + kept.size());
    ReleaseEngineObjectRef(context);
    plat::d3d11::CTestFace::Get().ClearLog();
    return 0;
}
