// Parameter entry drawing on the recording device: bindings recorded only on change, the stream tail
// unbound, the material scaled by a light's material-scale block, the named parameters per view and the
// draw commands of the record kinds.
#include "engine/gfx/view_passes/draw_parameter_entry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/material_scale_masks.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using namespace wexo::impl_qhgl;

// Logs what the entry draw asks of the shader side.
class CShaderLog final : public IParameterEntryShader {
public:
    std::vector<std::string> calls;
    std::vector<SMaterialRecord> materials;
    std::vector<float> alphaReferences;
    std::vector<std::vector<float>> named;
    float dither = -1.0f;

    void PrepareDraw(void*, std::uint32_t a, std::uint32_t, std::uint32_t c, std::uint32_t) override {
        calls.push_back("switch " + std::to_string(a) + " " + std::to_string(c));
    }
    bool WantsTwoPalettes(void*) override { return false; }
    void BindJointPalette(void*, const float*, std::uint32_t rows) override {
        calls.push_back("palette " + std::to_string(rows));
    }
    void BindExtraRecords(void*, const void*, std::uint32_t count) override {
        calls.push_back("extra " + std::to_string(count));
    }
    void SetStateKey(void*, std::uint32_t, const SMaterialRecord* record) override {
        materials.push_back(*record);
    }
    void SetAlphaReference(float value) override { alphaReferences.push_back(value); }
    void SetLightContextAlphaReference(void*, float) override {}
    void SetMaterial(void*, const void*, const void*, std::uint32_t) override { calls.push_back("material"); }
    void SetTextureByName(void*, std::uint32_t reg, std::uint32_t kind, std::uint32_t count,
                          const void* data) override {
        std::vector<float> values(count * GetValueKindSize(kind) / 4);
        std::memcpy(values.data(), data, values.size() * 4);
        values.insert(values.begin(), float(reg));
        named.push_back(values);
    }
    void SetDitherAlpha(float value) override { dither = value; }
    void SetPrimitiveCountTriple(std::uint32_t) override {}
    bool HasPendingParameters(void*) override { return false; }
    void Commit(void*) override { calls.push_back("commit"); }
    void DrawCustom(void*, void*) override { calls.push_back("custom"); }
};

// A parameter entry built from owned values.
struct S_Entry {
    SParameterEntry entry{};
    std::vector<SParameterValue> values = std::vector<SParameterValue>(16);
    template <class T> void Set(std::uint32_t slot, std::uint32_t kind, std::vector<T>& data) {
        values[slot] = SParameterValue{0, kind | static_cast<std::uint32_t>(data.size()) << 8, data.data()};
        entry.slots[slot] = &values[slot];
    }
};

S_DRAW_RECORD Indexed(std::uint32_t first, std::uint32_t count, std::uint32_t streams) {
    S_DRAW_RECORD r{};
    r.drawFlags = 1u << 31 | 4u << 23; // indexed, triangle list, binding 0
    r.bindings = 0u << 4 | streams << 12;
    r.first = first;
    r.count = count;
    r.blendKey = kNoBlendKey;
    r.alphaFunction = kNoAlphaFunction;
    return r;
}

class DrawParameterEntryTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_indices = m_device->CreateIndexBuffer(nullptr, 64, 1, 0);
        for (auto*& b : m_vertices) {
            b = m_device->CreateVertexBuffer(nullptr, 96, 0);
        }
        ASSERT_TRUE(m_indices && m_vertices[0] && m_vertices[2]);
        m_state.device = m_device;
        m_state.shaders = &m_log;
        m_state.defaultRenderStates = m_defaultStates;
        m_device->m_alphaTestFunc = 7;
        m_device->m_alphaTestRef = 0;
    }
    void TearDown() override {
        m_indices->Release();
        for (auto* b : m_vertices) {
            b->Release();
        }
        DeviceTest::TearDown();
    }
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
    static std::vector<u32> Opcodes(const std::vector<u32>& words) {
        // Each command starts with its token; the operand counts of the commands used here.
        std::vector<u32> out;
        for (std::size_t i = 0; i < words.size();) {
            const u32 opcode = words[i] & 0xFF;
            out.push_back(opcode);
            std::size_t operands = 0;
            switch (opcode) {
            case dl::SetIndexBuffer:
            case dl::SetVertexDeclaration:
            case dl::DrawIndexed:
            case dl::Draw:
                operands = 2;
                break;
            case dl::SetVertexBuffer:
                operands = 3;
                break;
            case dl::DrawIndexedAllInstanced:
            case dl::SetBlendMode:
                operands = 1;
                break;
            default:
                operands = 0;
            }
            i += 1 + operands;
        }
        return out;
    }
    CIndexBuffer* m_indices = nullptr;
    CVertexBuffer* m_vertices[3] = {};
    CShaderLog m_log;
    ObjectDrawState m_state;
    std::uint64_t m_defaultStates[16] = {};
    int m_shader = 0;
};

TEST_F(DrawParameterEntryTest, BindingsAreRecordedOnlyOnChangeAndTheStreamTailIsUnbound) {
    std::vector<std::uint64_t> indexBindings{reinterpret_cast<std::uintptr_t>(m_indices)};
    std::vector<SVertexStreamBinding> streams;
    for (auto* b : m_vertices) {
        streams.push_back({b, 16, 0, 6, 0});
    }
    std::vector<S_DRAW_RECORD> records{Indexed(0, 6, 3), Indexed(0, 6, 3), Indexed(3, 3, 1)};
    S_Entry e;
    e.Set(SLOT_INDEX_BUFFERS, 13, indexBindings);
    e.Set(SLOT_VERTEX_STREAMS, 15, streams);
    e.Set(SLOT_DRAW_RECORDS, 22, records);

    std::uint32_t drawn = 0;
    const std::vector<u32> words = Record([&] {
        drawn = DrawParameterEntry(m_state, false, nullptr, e.entry, nullptr, 0, nullptr, nullptr, 0, false,
                                   false);
    });
    EXPECT_EQ(drawn, 3u);
    const std::vector<u32> expected = {
        dl::SetIndexBuffer,  dl::SetFillMode,     dl::SetCullMode,
        dl::SetVertexBuffer, dl::SetVertexBuffer, dl::SetVertexBuffer,
        dl::DrawIndexed, // first record: everything bound
        dl::DrawIndexed, // second: identical, only the draw
        dl::SetVertexBuffer, dl::SetVertexBuffer, dl::SetVertexBuffer,
        dl::DrawIndexed, // one stream, two nulls
    };
    std::vector<u32> opcodes = Opcodes(words);
    // The default render-state word may match the device already; its commands are not what is tested.
    std::erase_if(opcodes, [](u32 op) { return op == dl::SetFillMode || op == dl::SetCullMode; });
    std::vector<u32> wanted = expected;
    std::erase_if(wanted, [](u32 op) { return op == dl::SetFillMode || op == dl::SetCullMode; });
    EXPECT_EQ(opcodes, wanted);
    EXPECT_EQ(m_device->m_streamBuffer[0], m_vertices[0]);
    EXPECT_EQ(m_device->m_streamBuffer[1], nullptr);
    EXPECT_EQ(m_device->m_streamBuffer[2], nullptr);

    // An entry without draw records draws nothing.
    S_Entry none;
    EXPECT_EQ(DrawParameterEntry(m_state, false, nullptr, none.entry, nullptr, 0, nullptr, nullptr, 0, false,
                                 false),
              0u);
}

TEST_F(DrawParameterEntryTest, DrawKindsAndBlendKeys) {
    std::vector<std::uint64_t> indexBindings{reinterpret_cast<std::uintptr_t>(m_indices)};
    S_DRAW_RECORD all = Indexed(0, 0x80000004u, 0);
    S_DRAW_RECORD plain = Indexed(5, 9, 0);
    plain.drawFlags = 3u << 23; // not indexed, topology 3
    plain.blendKey = 0x1234;
    std::vector<S_DRAW_RECORD> records{all, plain};
    S_Entry e;
    e.Set(SLOT_INDEX_BUFFERS, 13, indexBindings);
    e.Set(SLOT_DRAW_RECORDS, 22, records);

    m_device->SetRenderTargetEnable(0, 0);
    std::vector<u32> words = Record([&] {
        DrawParameterEntry(m_state, false, nullptr, e.entry, nullptr, 0, nullptr, nullptr, 0, false, false);
    });
    std::vector<u32> opcodes = Opcodes(words);
    ASSERT_GE(opcodes.size(), 2u);
    EXPECT_EQ(opcodes[opcodes.size() - 2], u32(dl::DrawIndexedAllInstanced));
    EXPECT_EQ(opcodes.back(), u32(dl::Draw)) << "blending off: the blend key is not applied";
    const auto at = std::find(words.begin(), words.end(), MakeToken(dl::DrawIndexedAllInstanced, 4));
    ASSERT_NE(at, words.end());
    EXPECT_EQ(*(at + 1), 4u) << "four instances of the whole index buffer";
    EXPECT_EQ(words.back(), 9u) << "the vertex count of the plain draw";

    // With blending on the key is applied once; the record without a key leaves the mode alone.
    m_device->SetRenderTargetEnable(0, 1);
    records[0].blendKey = kNoBlendKey;
    m_state = ObjectDrawState{m_device, &m_log, m_defaultStates};
    words = Record([&] {
        DrawParameterEntry(m_state, false, nullptr, e.entry, nullptr, 0, nullptr, nullptr, 0, false, false);
    });
    EXPECT_EQ(std::count(words.begin(), words.end(), MakeToken(dl::SetBlendMode, 255)), 1);
    EXPECT_EQ(m_device->m_blendMode[0], 0x1234u);
}

TEST_F(DrawParameterEntryTest, MaterialScaledByTheLightBlockAndAlphaReference) {
    SMaterialRecord material{};
    for (float& v : material.diffuse) {
        v = 0.5f;
    }
    material.specular[0] = 0.25f;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&material);
    bytes[62] = 200;
    std::vector<SMaterialRecord> materials{material};
    std::vector<S_DRAW_RECORD> records{Indexed(0, 3, 0)};
    records[0].drawFlags &= ~(1u << 31);
    S_Entry e;
    e.Set(SLOT_MATERIALS, 18, materials);
    e.Set(SLOT_DRAW_RECORDS, 22, records);

    // A light block that scales diffuse by 2 and the alpha threshold by 2; specular stays neutral.
    std::vector<std::uint8_t> block(MaterialScaleBlock::kBytes, 0);
    const float scales[15] = {2, 2, 2, 2, 1, 1, 1, 3, 3, 3, 3, 1, 1, 1, 2};
    std::memcpy(block.data(), scales, sizeof(scales));
    std::uint32_t mask = ~((1u << 0) | (1u << 8));
    std::memcpy(&block[MaterialScaleBlock::MaterialScaleNeutralMask], &mask, 4);

    std::vector<u32> words = Record([&] {
        DrawParameterEntry(m_state, false, nullptr, e.entry, &m_shader, 0, block.data(), nullptr, 0, false,
                           false);
    });
    ASSERT_EQ(m_log.materials.size(), 1u);
    EXPECT_FLOAT_EQ(m_log.materials[0].diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(m_log.materials[0].diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(m_log.materials[0].specular[0], 0.25f) << "group 9 is neutral: not scaled";
    EXPECT_EQ(m_device->m_alphaTestRef, 255) << "200 x 2 clamps to 255";
    EXPECT_EQ(m_device->m_alphaTestFunc, 4);
    ASSERT_FALSE(m_log.alphaReferences.empty());
    EXPECT_FLOAT_EQ(m_log.alphaReferences.back(), 1.0f);
    EXPECT_NE(std::find(words.begin(), words.end(), MakeToken(dl::SetAlphaTestFunc, 4u | 255u << 8)),
              words.end());

    // Bit 0 set: the record goes unscaled whatever the other bits say.
    mask |= 1u;
    std::memcpy(&block[MaterialScaleBlock::MaterialScaleNeutralMask], &mask, 4);
    m_state = ObjectDrawState{m_device, &m_log, m_defaultStates};
    DrawParameterEntry(m_state, true, nullptr, e.entry, &m_shader, 0, block.data(), nullptr, 0, false, false);
    ASSERT_EQ(m_log.materials.size(), 2u);
    EXPECT_FLOAT_EQ(m_log.materials[1].diffuse[0], 0.5f);
    EXPECT_EQ(m_device->m_alphaTestRef, 200);
    EXPECT_FLOAT_EQ(m_log.alphaReferences.back(), -1.0f) << "the alpha pass";
}

TEST_F(DrawParameterEntryTest, SubsurfaceStencilPassDrawsTwiceAndRestoresTheStates) {
    SMaterialRecord material{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&material);
    bytes[62] = 100;
    bytes[65] = 1;
    std::vector<SMaterialRecord> materials{material};
    std::vector<S_DRAW_RECORD> records{Indexed(0, 3, 0)};
    records[0].drawFlags &= ~(1u << 31);
    S_Entry e;
    e.Set(SLOT_MATERIALS, 18, materials);
    e.Set(SLOT_DRAW_RECORDS, 22, records);
    m_device->m_depthWriteEnable = 1;
    const std::vector<u32> words = Record([&] {
        DrawParameterEntry(m_state, false, nullptr, e.entry, &m_shader, 0, nullptr, nullptr, 1, false, false);
    });
    EXPECT_EQ(std::count(words.begin(), words.end(), MakeToken(dl::Draw, 4)), 2)
        << "the draw and its stencil pass";
    EXPECT_EQ(std::count(m_log.calls.begin(), m_log.calls.end(), "commit"), 2);
    // The first draw runs with the reference 0 and no depth writes; afterwards the states are as before.
    EXPECT_NE(std::find(words.begin(), words.end(), MakeToken(dl::SetAlphaTestFunc, 4u)), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), MakeToken(dl::SetDepthWriteEnable, 0)), words.end());
    EXPECT_EQ(m_device->m_alphaTestRef, 100);
    EXPECT_EQ(m_device->m_depthWriteEnable, 1);
    EXPECT_FLOAT_EQ(m_log.alphaReferences.back(), 101.0f / 255.0f);
}

TEST_F(DrawParameterEntryTest, NamedParametersTakeTheViewsElement) {
    // Three parameters for shader slot 1: a per-view rim scale, the dither alpha and an ordinary value.
    std::vector<std::uint32_t> registers{0, 0, 0, 7, 8, 9};
    std::vector<std::uint32_t> hashes{kRimScaleParameterHash, kDitherAlphaParameterHash, 0x1111u};
    std::vector<float> rim{1, 2, 3, 4, 5, 6};
    std::vector<float> dither{0.1f, 0.2f};
    std::vector<float> plain{9, 8};
    std::vector<SParameterValue> values{{0, 5u | 6u << 8, registers.data()},
                                        {0, 5u | 3u << 8, hashes.data()},
                                        {0, 3u | 2u << 8, rim.data()},
                                        {0, 1u | 2u << 8, dither.data()},
                                        {0, 2u | 1u << 8, plain.data()}};
    std::vector<SParameterValue*> list;
    for (auto& v : values) {
        list.push_back(&v);
    }
    std::vector<S_DRAW_RECORD> records{Indexed(0, 3, 0)};
    records[0].drawFlags = 3u << 13; // position 0, three parameters, not indexed
    S_Entry e;
    e.Set(SLOT_NAMED_PARAMETERS, 21, list);
    e.Set(SLOT_DRAW_RECORDS, 22, records);
    m_state.viewIndex = 1;
    DrawParameterEntry(m_state, false, nullptr, e.entry, &m_shader, 1, nullptr, nullptr, 0, false, false);
    ASSERT_EQ(m_log.named.size(), 2u);
    EXPECT_EQ(m_log.named[0], (std::vector<float>{7, 4, 5, 6})) << "view 1's element of the rim scale";
    EXPECT_EQ(m_log.named[1], (std::vector<float>{9, 9, 8}));
    EXPECT_FLOAT_EQ(m_log.dither, 0.2f);
}

} // namespace
} // namespace qhgl::test
