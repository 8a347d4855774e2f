// Draws per second of the per-draw shader work: a world matrix, a colour and a scale that change every
// draw, then the commit that records their constant commands, on a started recording device.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/system.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader_factory.h"
#include "testing/shader/shader_binary_writer.h"

namespace {

using namespace qhgl;

class CIgnoreErrors final : public IDeviceErrorSink {
public:
    void OnDeviceError(d3d::HRESULT) override {}
};

// A shader reading a float4 colour and a float scale in the pixel stage and a world matrix array in the
// vertex stage, like a plain material.
class CBenchShader : public CShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList() {
        static const S_SHADER_PARAMETER_DECL decls[] = {
            {"vColor", kParameterStagePixel, E_SHADER_PARAMETER_FLOAT4, 0},
            {"gScale", kParameterStagePixel, E_SHADER_PARAMETER_FLOAT, 0}};
        static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 2, decls};
        return &table;
    }
};

plat::sbc::S_CONSTANT_BUFFER Buffer(const char* name, uint32_t size,
                                    std::vector<plat::sbc::S_VARIABLE> variables) {
    plat::sbc::S_CONSTANT_BUFFER buffer;
    buffer.name = name;
    buffer.size = size;
    buffer.variables = std::move(variables);
    return buffer;
}
plat::sbc::S_VARIABLE Variable(const char* name, uint32_t offset, uint32_t size, uint16_t elements = 0) {
    plat::sbc::S_VARIABLE v;
    v.name = name;
    v.startOffset = offset;
    v.size = size;
    v.elements = elements;
    return v;
}
plat::sbc::S_BINDING CBufferAt(const char* name, uint32_t slot) {
    plat::sbc::S_BINDING b;
    b.name = name;
    b.type = plat::sbc::E_SIT_CBUFFER;
    b.bindPoint = slot;
    return b;
}

void BM_ParameterSetAndCommit(benchmark::State& state) {
    CSystem* system = AcquireSystem(nullptr, nullptr);
    CIgnoreErrors errors;
    S_DEVICE_DESC desc;
    desc.errorSink = &errors;
    desc.settings.window = reinterpret_cast<d3d::HWND>(uintptr_t(0x100));
    CGraphicsDevice* device = CreateGraphicsDevice(&desc, nullptr);
    if (device == nullptr || !device->CreateOrReset(S_DEVICE_CREATE_PARAMS{}, &desc.settings)) {
        state.SkipWithError("no device");
        return;
    }
    test::S_S2G_SPEC spec;
    spec.name = "bench";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {test::MakeProgramBlob(
        E_SHADER_BINARY_STAGE_VERTEX, "bench.vs",
        {Buffer("cbTransform", 64 * 3, {Variable("mL2W", 0, 48, 3)})}, {CBufferAt("cbTransform", 0)})};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(
        E_SHADER_BINARY_STAGE_PIXEL, "bench.ps",
        {Buffer("cbMaterial", 32, {Variable("vColor", 0, 16), Variable("gScale", 16, 4)})},
        {CBufferAt("cbMaterial", 1)})};
    const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
    CMemoryInputStream stream;
    stream.Open(bytes.data(), 0, bytes.size());
    CBenchShader* shader = CShaderDecorator<CBenchShader>::CreateFromStream(device, &stream, 0, nullptr,
                                                                            nullptr, true, nullptr, nullptr);
    if (shader == nullptr || !shader->Activate() || !shader->SetPass(0)) {
        state.SkipWithError("no shader");
        return;
    }
    CShaderParameterBlock* transform = shader->m_context->GetBlock(E_CONTEXT_BLOCK_TRANSFORM);
    float world[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float colour[4] = {1, 1, 1, 1};
    float scale = 1.0f;
    for (auto _ : state) {
        world[3] += 1.0f;
        colour[0] += 1.0f;
        scale += 1.0f;
        transform->SetFloat4Range(kTransformL2W, 0, 3, world);
        shader->SetParameterByName("vColor", E_SHADER_PARAMETER_FLOAT4, 1, colour);
        shader->SetParameterByName("gScale", E_SHADER_PARAMETER_FLOAT, 1, &scale);
        benchmark::DoNotOptimize(shader->CommitParameters());
    }
    state.counters["draws/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    shader->Release();
    ReleaseEngineObjectRef(device);
    ReleaseEngineObjectRef(system);
}
BENCHMARK(BM_ParameterSetAndCommit);

} // namespace

BENCHMARK_MAIN();
