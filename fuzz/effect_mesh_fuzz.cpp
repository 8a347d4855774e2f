// Fuzz target: effect mesh files on the recording device, every mesh and subset visited; nothing left
// allocated.
#include <cstdint>
#include <cstdlib>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/system.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/physics/rigid/effect_mesh_data.h"
#include "platform/d3d11/test_face.h"
#include "testing/core/test_allocator.h"

namespace {

using namespace qhgl;

struct S_STATE {
    CSystem* system = nullptr;
    CGraphicsDevice* device = nullptr;
};
S_STATE* g_state = nullptr;
volatile std::uint32_t g_sink = 0;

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
    test::CTestAllocator heap;
    CMemoryInputStream stream;
    if (!stream.Open(data, 0, size)) {
        return 0;
    }
    if (CEffectMeshData* meshes = LoadEffectMeshData(g_state->device, &stream, &heap, nullptr)) {
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < meshes->m_meshCount; ++i) {
            sum += meshes->m_meshes[i].vertexStride;
        }
        for (std::uint32_t i = 0; i < meshes->m_subsetCount; ++i) {
            sum += meshes->m_subsets[i].mesh->vertexStride + meshes->m_subsets[i].values[4];
        }
        g_sink = sum;
        meshes->Release();
    }
    if (heap.LiveBlocks() != 0) {
        __builtin_trap();
    }
    plat::d3d11::CTestFace::Get().ClearLog();
    return 0;
}
