// Fuzz target: shader-set containers ("CS1G") on the recording device, read once with classes that the base
// shader stands in for (so entries past the first are reached) and once with the built-in table; every
// refusal gives back every block.
#include <cstdint>
#include <cstdlib>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/system.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shader/shader_set.h"
#include "platform/d3d11/test_face.h"
#include "testing/core/test_allocator.h"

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

CShader* CreatePlain(const S_SHADER_SET_CREATION& c) {
    return CShaderDecorator<CShader>::Create(c.device, c.binary, c.extraCount, c.extraBlocks, c.allocator,
                                             true, true, nullptr);
}
CShader* CreateShadowed(const S_SHADER_SET_CREATION& c) {
    return CShaderDecorator<CShader>::CreateFromStreamWithShadowMap(c.device, c.stream, c.shadowMap,
                                                                    c.extraCount, c.extraBlocks, c.allocator,
                                                                    true, nullptr, c.allocator);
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
    static const S_SHADER_SET_CLASS kClasses[] = {
        {HashShaderSetName("STD", 33), E_SHADER_SET_BLOCKS_OTHER, false, &CreatePlain},
        {HashShaderSetName("SM", 33), E_SHADER_SET_BLOCKS_OTHER, true, &CreateShadowed},
        {HashShaderSetName("WTR", 33), E_SHADER_SET_BLOCKS_WATER, false, &CreatePlain},
    };
    for (const bool builtIn : {false, true}) {
        test::CTestAllocator heap;
        heap.RefuseAbove(64u << 20);
        {
            CMemoryInputStream stream;
            if (!stream.Open(data, 0, size)) {
                return 0;
            }
            CShaderSet* set =
                builtIn ? LoadShaderSet(&stream, g_state->device, &heap, 0, nullptr)
                        : LoadShaderSetWithClasses(&stream, g_state->device, &heap, 0, nullptr, kClasses, 3);
            if (set != nullptr) {
                set->Release();
            }
        }
        if (heap.LiveBlocks() != 0) {
            std::abort();
        }
    }
    g_state->device->FlushReleaseQueue();
    plat::d3d11::CTestFace::Get().ClearLog();
    return 0;
}
