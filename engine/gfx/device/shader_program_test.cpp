// Shader programs from bytecode: constant-buffer records and slot capacities, named constants,
// shared input signatures, vertex declarations and their input layouts.
#include "testing/gfx/device_test.h"

#include "platform/shaderbytecode/shader_container.h"

namespace qhgl::test {
namespace {

using plat::d3d11::CTestFace;
namespace d = plat::d3d11;
namespace sbc = plat::sbc;

std::vector<uint8_t> Blob(uint32_t type, std::vector<sbc::S_CONSTANT_BUFFER> cbs,
                          std::vector<sbc::S_BINDING> binds,
                          std::vector<sbc::S_SIGNATURE_ELEMENT> inputs = {}) {
    sbc::S_SHADER_INTERFACE s;
    s.programType = type;
    s.constantBuffers = std::move(cbs);
    s.bindings = std::move(binds);
    s.inputs = std::move(inputs);
    return sbc::WriteContainer(s);
}

sbc::S_SIGNATURE_ELEMENT In(const char* name, uint32_t index, uint32_t reg, uint8_t mask) {
    return {name, index, 0, 3, reg, mask, mask, 0};
}

class ShaderProgramTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
};

TEST_F(ShaderProgramTest, ConstantBufferRecordsAndSlotCapacity) {
    sbc::S_CONSTANT_BUFFER cb{
        "Material", 100, 0, sbc::E_CB_CBUFFER, {{"vATest", 64, 4, 0, 0, 3, 1, 1, 0, 0}}};
    sbc::S_CONSTANT_BUFFER tb{"Table", 64, 0, sbc::E_CB_TBUFFER, {}};
    const auto blob = Blob(sbc::E_PROGRAM_PIXEL, {tb, cb},
                           {{"Table", sbc::E_SIT_TBUFFER, 0, 0, 0, 0, 1, 0},
                            {"Material", sbc::E_SIT_CBUFFER, 0, 0, 0, 2, 1, 0}});
    CPixelShaderProgram* p = m_device->CreatePixelShader(blob.data(), u32(blob.size()));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_constantBufferCount, 1u); // the tbuffer gets no record
    EXPECT_EQ(p->m_constantBuffers[0].size, 112u);
    EXPECT_EQ(p->m_constantBuffers[0].slot, 2u);
    EXPECT_EQ(m_device->ShadowSize(E_STAGE_PIXEL, 2), 1024u);
    EXPECT_EQ(m_device->ReplayContext()->m_constantShadowSizes[E_STAGE_PIXEL][2], 1024u);
    EXPECT_EQ(p->m_alphaTestLocation, CShaderProgram::MakeConstantLocation(2, 64, 1));
    EXPECT_EQ(p->FindConstant("vATest"), 0u); // hidden from the generic lookup
    EXPECT_EQ(p->FindConstantExcept("vATest", nullptr, 0), 0x20010040u);
    EXPECT_EQ(p->FindConstant("missing"), 0u);
    EXPECT_GE(m_device->m_memory.shader.load(), s64(blob.size()));
    p->Release();
}

TEST_F(ShaderProgramTest, ConstantLocationsAndClipPlanes) {
    EXPECT_EQ(CShaderProgram::MakeConstantLocation(2, 64, 4), 0x20040040u);
    sbc::S_CONSTANT_BUFFER cb{
        "Clip", 256, 0, sbc::E_CB_CBUFFER, {{"nsgClipPlane", 16, 192, 0, 1, 3, 1, 4, 12, 0}}};
    const auto blob = Blob(sbc::E_PROGRAM_DOMAIN, {cb}, {{"Clip", sbc::E_SIT_CBUFFER, 0, 0, 0, 1, 1, 0}});
    CDomainShaderProgram* p = m_device->CreateDomainShader(blob.data(), u32(blob.size()));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_clipPlaneCount, 8u); // 12 elements are capped at 8
    EXPECT_EQ(p->m_clipPlaneLocation >> 28, 1u);
    EXPECT_EQ(p->FindConstant("nsgClipPlane"), 0u);
    p->Release();
}

TEST_F(ShaderProgramTest, ReorderedInputsShareOneSignature) {
    const auto a = Blob(sbc::E_PROGRAM_VERTEX, {}, {}, {In("POSITION", 0, 0, 7), In("TEXCOORD", 0, 1, 3)});
    const auto b = Blob(sbc::E_PROGRAM_VERTEX, {}, {}, {In("TEXCOORD", 0, 1, 3), In("POSITION", 0, 0, 7)});
    const auto c = Blob(sbc::E_PROGRAM_VERTEX, {}, {}, {In("POSITION", 0, 0, 7)});
    CVertexShaderProgram* pa = m_device->CreateVertexShader(a.data(), u32(a.size()));
    CVertexShaderProgram* pb = m_device->CreateVertexShader(b.data(), u32(b.size()));
    CVertexShaderProgram* pc = m_device->CreateVertexShader(c.data(), u32(c.size()));
    ASSERT_TRUE(pa && pb && pc);
    EXPECT_EQ(pa->m_inputSignature, pb->m_inputSignature);
    EXPECT_NE(pa->m_inputSignature, pc->m_inputSignature);
    EXPECT_EQ(pa->m_inputSignature->m_elementCount, 2u);
    EXPECT_EQ(pa->m_inputSignature->Elements()[0].bytes[0], 0); // POSITION
    pa->Release();
    pb->Release();
    pc->Release();
}

TEST_F(ShaderProgramTest, VertexDeclarationsAreShared) {
    const S_VERTEX_ELEMENT elements[3] = {{1, 0, 2, 0, 0, 0}, {1, 12, 1, 0, 5, 0}, {0, 0, 13, 0, 10, 0}};
    CVertexDeclaration* a = m_device->GetVertexDeclaration(elements, 3);
    CVertexDeclaration* b = m_device->GetVertexDeclaration(elements, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetReferenceCount(), 2);
    EXPECT_EQ(a->m_streamCount, 2u);
    EXPECT_EQ(a->m_streams[0], 1);
    EXPECT_EQ(a->m_streams[1], 0);
    std::vector<S_VERTEX_ELEMENT> many(33, S_VERTEX_ELEMENT{0, 0, 0, 0, 0, 0});
    EXPECT_EQ(m_device->GetVertexDeclaration(many.data(), 33), nullptr);
    // The hash counts the first byte twice: b[0] + sum of b[k] * 31^(k+1).
    const S_VERTEX_ELEMENT one = {1, 0, 0, 0, 0, 0};
    EXPECT_EQ(CVertexDeclaration::ComputeHash(&one, 1), 1u + 31u);
    ReleaseEngineObjectRef(a);
    ReleaseEngineObjectRef(b);
}

TEST_F(ShaderProgramTest, AppendedDeclarationsAreSharedAndBounded) {
    const S_VERTEX_ELEMENT elements[3] = {{0, 0, 2, 0, 0, 0}, {0, 12, 13, 0, 10, 0}, {1, 0, 1, 0, 5, 0}};
    CVertexDeclaration* base = m_device->GetVertexDeclaration(elements, 2);
    CVertexDeclaration* whole = m_device->GetVertexDeclaration(elements, 3);
    CVertexDeclaration* appended = m_device->AppendVertexDeclaration(base, elements + 2, 1);
    EXPECT_EQ(appended, whole);
    EXPECT_EQ(m_device->AppendVertexDeclaration(nullptr, elements, 2), base);
    std::vector<S_VERTEX_ELEMENT> many(31, S_VERTEX_ELEMENT{0, 0, 0, 0, 0, 0});
    CVertexDeclaration* big = m_device->GetVertexDeclaration(many.data(), 31);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(m_device->AppendVertexDeclaration(big, elements, 2), nullptr); // 33 elements
    for (CVertexDeclaration* d : {base, base, whole, appended, big})
        ReleaseEngineObjectRef(d);
}

// Inputs the declaration lacks are fed from the first matched element; layouts are cached per
// combination of per-vertex and per-instance streams.
TEST_F(ShaderProgramTest, InputLayoutsCoverEveryShaderInput) {
    const auto blob = Blob(sbc::E_PROGRAM_VERTEX, {}, {},
                           {In("POSITION", 0, 0, 7), In("NORMAL", 0, 1, 7), In("TEXCOORD", 0, 2, 3)});
    CVertexShaderProgram* vs = m_device->CreateVertexShader(blob.data(), u32(blob.size()));
    ASSERT_NE(vs, nullptr);
    const S_VERTEX_ELEMENT elements[2] = {{0, 0, 2, 0, 0, 0}, {1, 0, 1, 0, 5, 0}};
    CVertexDeclaration* decl = m_device->GetVertexDeclaration(elements, 2);
    u32 steps[kStreamCount];
    std::fill(std::begin(steps), std::end(steps), 1u);
    CTestFace::Get().ClearLog();
    d::ID3D11InputLayout* perVertex = vs->m_inputSignature->GetInputLayout(decl, vs, steps);
    ASSERT_NE(perVertex, nullptr); // NORMAL is fed from POSITION's element, so creation succeeds
    EXPECT_EQ(vs->m_inputSignature->GetInputLayout(decl, vs, steps), perVertex);
    steps[1] = 0;
    d::ID3D11InputLayout* instanced = vs->m_inputSignature->GetInputLayout(decl, vs, steps);
    EXPECT_NE(instanced, perVertex);
    EXPECT_EQ(CTestFace::Get().CallsNamed("CreateInputLayout").size(), 2u);
    // A declaration that matches nothing yields a creation with no elements, which fails.
    const S_VERTEX_ELEMENT other[1] = {{0, 0, 2, 0, 11, 0}};
    CVertexDeclaration* none = m_device->GetVertexDeclaration(other, 1);
    EXPECT_EQ(vs->m_inputSignature->GetInputLayout(none, vs, steps), nullptr);
    EXPECT_FALSE(m_errors.Results().empty());
    CTestFace::Get().ClearValidation();
    ReleaseEngineObjectRef(none);
    ReleaseEngineObjectRef(decl); // destroying the declaration drops its cached layouts
    vs->Release();
}

// Layout sets: one per declaration, found with its predecessor; a refused layout stays empty and is built
// again on the next request; element descriptions follow the per-stream step rate.
TEST_F(ShaderProgramTest, LayoutSetsAndRetriedLayouts) {
    const auto blob = Blob(sbc::E_PROGRAM_VERTEX, {}, {}, {In("POSITION", 0, 0, 7), In("TEXCOORD", 0, 1, 3)});
    CVertexShaderProgram* vs = m_device->CreateVertexShader(blob.data(), u32(blob.size()));
    ASSERT_NE(vs, nullptr);
    CInputSignature* signature = vs->m_inputSignature;
    const S_VERTEX_ELEMENT first[3] = {{1, 0, 2, 0, 0, 0}, {1, 12, 1, 0, 5, 0}, {0, 0, 13, 0, 10, 0}};
    const S_VERTEX_ELEMENT second[1] = {{0, 0, 2, 0, 0, 0}};
    CVertexDeclaration* a = m_device->GetVertexDeclaration(first, 3);
    CVertexDeclaration* b = m_device->GetVertexDeclaration(second, 1);
    u32 steps[kStreamCount];
    std::fill(std::begin(steps), std::end(steps), 1u);
    CTestFace::Get().FailNext("CreateInputLayout", 1, d::E_OUTOFMEMORY);
    EXPECT_EQ(signature->GetInputLayout(a, vs, steps), nullptr);
    EXPECT_EQ(m_errors.Results().back(), d::E_OUTOFMEMORY);
    EXPECT_NE(signature->GetInputLayout(a, vs, steps), nullptr); // retried
    EXPECT_NE(signature->GetInputLayout(b, vs, steps), nullptr);
    S_INPUT_LAYOUT_SET* previous = reinterpret_cast<S_INPUT_LAYOUT_SET*>(1);
    S_INPUT_LAYOUT_SET* setB = signature->FindLayoutSet(b, &previous);
    ASSERT_NE(setB, nullptr);
    EXPECT_EQ(previous, nullptr); // the newest set is first
    S_INPUT_LAYOUT_SET* setA = signature->FindLayoutSet(a, &previous);
    ASSERT_NE(setA, nullptr);
    EXPECT_EQ(previous, setB);
    EXPECT_EQ(setA->layoutCount, 4u); // streams [1, 0]
    // Bit i of the slot index is the step value of distinct stream i: stream 1 per instance (0), stream 0
    // per vertex (1).
    steps[1] = 0;
    EXPECT_EQ(CInputSignature::GetLayoutFromSet(setA, a, steps), &setA->layouts[2]);
    d::D3D11_INPUT_ELEMENT_DESC desc{};
    MakeInputElementDesc(&desc, first[1], 0);
    EXPECT_STREQ(desc.SemanticName, "TEXCOORD");
    EXPECT_EQ(desc.InputSlot, 1u);
    EXPECT_EQ(desc.AlignedByteOffset, 12u);
    EXPECT_EQ(desc.Format, d::DXGI_FORMAT_R32G32_FLOAT);
    EXPECT_EQ(desc.InputSlotClass, d::D3D11_INPUT_PER_INSTANCE_DATA);
    EXPECT_EQ(desc.InstanceDataStepRate, 1u);
    EXPECT_TRUE(signature->RemoveDeclaration(b));
    EXPECT_FALSE(signature->RemoveDeclaration(b));
    EXPECT_EQ(signature->FindLayoutSet(b, nullptr), nullptr);
    ReleaseEngineObjectRef(a);
    ReleaseEngineObjectRef(b);
    vs->Release();
}

TEST_F(ShaderProgramTest, BadBytecodeIsRefused) {
    const auto blob = Blob(sbc::E_PROGRAM_PIXEL, {}, {});
    EXPECT_EQ(m_device->CreateVertexShader(blob.data(), u32(blob.size())), nullptr);
    EXPECT_EQ(m_device->CreatePixelShader(blob.data(), 10), nullptr);
    const auto results = m_errors.Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], d::E_INVALIDARG);
    CTestFace::Get().ClearValidation();
}

TEST_F(ShaderProgramTest, TextureHooksCanBeReplacedAndRestored) {
    auto failing = [](d::ID3D11Texture2D** out, const S_TEXTURE2D_CREATE*, void*) -> d::HRESULT {
        *out = nullptr;
        return d::E_OUTOFMEMORY;
    };
    int marker = 0;
    m_device->SetCreateTextureHook(failing, &marker);
    EXPECT_FALSE(m_device->ProbeTextureFormat(0, 0, nullptr));
    EXPECT_EQ(m_errors.Results().back(), d::E_OUTOFMEMORY);
    m_device->SetCreateTextureHook(nullptr, &marker); // null restores the default and clears the data
    EXPECT_EQ(m_device->m_createTextureHookData, nullptr);
    EXPECT_TRUE(m_device->ProbeTextureFormat(0, 0, nullptr));
    u8 copy = 0;
    S_TARGET_DESC desc;
    desc.format = 5;
    CGraphicsDevice::DefaultTargetDescriptionHook(&copy, &desc, nullptr);
    EXPECT_EQ(copy, 1);
    copy = 0;
    desc.format = 0;
    CGraphicsDevice::DefaultTargetDescriptionHook(&copy, &desc, nullptr);
    EXPECT_EQ(copy, 0);
}

} // namespace
} // namespace qhgl::test

namespace qhgl::test {
namespace {

TEST_F(ShaderProgramTest, FormatCodesWithoutDirect3DFormatMakeNoTexture) {
    CTestFace::Get().ClearLog();
    for (s32 code : {14, 37, 124, 125, -3, 1000})
        EXPECT_EQ(m_device->CreateRenderTargetTexture(16, 16, code, 0, 0, false, true), nullptr) << code;
    EXPECT_TRUE(CTestFace::Get().CallsNamed("CreateTexture2D").empty()); // refused before the device is asked
    EXPECT_FALSE(m_device->IsTextureFormatSupported(0, 1000, 0, 0));
}

} // namespace
} // namespace qhgl::test
