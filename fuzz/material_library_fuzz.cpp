// Fuzz target: material library blocks, read with and without names on the recording device; every
// library that loads is released.
#include <cstdint>
#include <cstdlib>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/system.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shaders/material_library.h"
#include "platform/d3d11/test_face.h"

namespace {

using namespace qhgl;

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
    for (const bool names : {true, false}) {
        CMemoryInputStream stream;
        if (!stream.Open(data, 0, size)) {
            return 0;
        }
        if (CMaterialLibrary* library = LoadMaterialLibrary(&stream, g_state->device, nullptr, names, size)) {
            for (u32 i = 0; i < library->m_entryCount; ++i) {
                library->FindIndex(library->NameOf(i));
            }
            library->Release();
        }
    }
    plat::d3d11::CTestFace::Get().ClearLog();
    return 0;
}
