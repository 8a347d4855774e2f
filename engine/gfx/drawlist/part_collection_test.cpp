// Tests of the merge of part collections by light volume (self-merge, header copy into an empty target,
// differing parameters, a full target and the overlap test) and of the draw of a collection on the
// recording device.
#include "engine/gfx/drawlist/part_collection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

class CTestCollection final : public IPartCollection {
public:
    explicit CTestCollection(std::uint32_t capacity = 16) : m_capacity(capacity) {}
    const SPartCollectionParameters& Parameters() const override { return parameters; }
    std::uint32_t GetCount() const override { return std::uint32_t(entries.size()); }
    const SPartCollectionEntry& GetEntry(std::uint32_t i) const override { return entries[i]; }
    void CopyHeaderFrom(const IPartCollection& source) override {
        parameters = source.Parameters();
        ++headerCopies;
    }
    bool Append(const SPartCollectionEntry& entry) override {
        if (entries.size() >= m_capacity) {
            return false;
        }
        entries.push_back(entry);
        return true;
    }
    SPartCollectionParameters parameters{{0, 0, 1, 1}, {1, 2, 3}, 1};
    std::vector<SPartCollectionEntry> entries;
    int headerCopies = 0;

private:
    std::uint32_t m_capacity;
};

// Unit boxes along x at 0, 10, 20 and 30.
struct SFixture {
    S_QUERY_BOX boxes[4] = {{{0, 0, 0, 1}, {1, 1, 1}},
                            {{10, 0, 0, 1}, {1, 1, 1}},
                            {{20, 0, 0, 1}, {1, 1, 1}},
                            {{30, 0, 0, 1}, {1, 1, 1}}};
    CTestCollection source;
    SFixture() {
        for (std::uint32_t i = 0; i < 4; ++i) {
            source.entries.push_back({&boxes[i], nullptr, float(i), i});
        }
        source.parameters.word = 0x5u; // only bits 0-1 count
    }
};

TEST(PartCollection, MergeBySphere) {
    SFixture f;
    const S_LIGHT_SPHERE sphere{{15, 0, 0, 1}, 6.5f}; // reaches the boxes at 10 and 20
    CTestCollection target;
    EXPECT_FALSE(MergePartsInSphere(f.source, f.source, sphere));
    EXPECT_EQ(f.source.GetCount(), 4u);

    EXPECT_TRUE(MergePartsInSphere(f.source, target, sphere));
    EXPECT_EQ(target.headerCopies, 1);
    ASSERT_EQ(target.GetCount(), 2u);
    EXPECT_EQ(target.entries[0].valueB, 1u);
    EXPECT_EQ(target.entries[1].valueA, 2.0f);
    // A second merge keeps the header and appends again.
    target.parameters.word = 0x1u; // differs above bit 1 only
    EXPECT_TRUE(MergePartsInSphere(f.source, target, S_LIGHT_SPHERE{{30, 0, 0, 1}, 2}));
    EXPECT_EQ(target.headerCopies, 1);
    EXPECT_EQ(target.GetCount(), 3u);
    // Nothing overlapping still answers true.
    EXPECT_TRUE(MergePartsInSphere(f.source, target, S_LIGHT_SPHERE{{100, 0, 0, 1}, 1}));
}

TEST(PartCollection, RefusedMerges) {
    SFixture f;
    const S_LIGHT_SPHERE everything{{15, 0, 0, 1}, 100};
    CTestCollection other;
    other.entries.push_back({&f.boxes[0], nullptr, 0, 0});
    other.parameters.vector[1] = NAN; // NaN never matches
    EXPECT_FALSE(MergePartsInSphere(f.source, other, everything));
    EXPECT_EQ(other.GetCount(), 1u);
    // A full target ends the walk with false after taking what fits.
    CTestCollection small(3);
    EXPECT_FALSE(MergePartsInSphere(f.source, small, everything));
    EXPECT_EQ(small.GetCount(), 3u);
    // The extended query reads its radius from the third vector slot.
    float query[12] = {15, 0, 0, 1, 0, 0, 0, 0, 6.5f, 0, 0, 0};
    CTestCollection target;
    EXPECT_TRUE(MergePartsInExtendedSphere(f.source, target, query));
    EXPECT_EQ(target.GetCount(), 2u);
}

// A shader that records its calls as letters: B begin, P<n> pass, I pass interface, E extra input, C
// constants (or c without), D part, e end pass, F finish, X end.
class CRecordingShader final : public IPartCollectionShader {
public:
    bool Begin() override { return log += "B", begins; }
    std::uint32_t GetPassCount() override { return passes; }
    bool SetPass(std::uint32_t pass) override {
        log += "P" + std::to_string(pass);
        return pass != failingPass;
    }
    void EndPass() override { log += "e"; }
    void ApplyPendingState() override {}
    void FinishPasses() override { log += "F"; }
    void End() override { log += "X"; }
    void BeginPass(qhgl::CGraphicsDevice*, void*, std::uint32_t) override { log += "I"; }
    void SetParameters(const std::uint32_t*, const void*) override {}
    void SetExtraInput(const void*) override { log += "E"; }
    void SetInputs(const std::uint64_t inputs[4]) override { lastInput = inputs[0]; }
    void SetPartLevels(const float*, const float*) override {}
    void SetPartConstants(const std::uint8_t* constants) override { log += constants != nullptr ? "C" : "c"; }
    void SetPart(const SDrawablePart&, float, std::uint32_t) override { log += "D"; }
    std::uint32_t GetTopology() override { return 3; }

    bool begins = true;
    std::uint32_t passes = 1;
    std::uint32_t failingPass = ~0u;
    std::uint64_t lastInput = 0;
    std::string log;
};

class PartCollectionDraw : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_parts[0] = {0, 10, 100, 6, 0, {nullptr, nullptr}};
        m_parts[1] = {5, 20, 200, 9, 1, {nullptr, nullptr}}; // constant index past the two records
        m_collection.entries = {{&m_parts[0], nullptr, 1.0f, 0}, {&m_parts[1], nullptr, 2.0f, 1}};
        m_drawer.parameters = &m_flags;
        m_drawer.partConstants = m_constants;
        m_drawer.partConstantCount = 2;
        m_drawer.inputs[0] = 7;
        m_drawer.layout = reinterpret_cast<qhgl::CVertexDeclaration*>(std::uintptr_t(0x1000));
        m_drawer.vertexBuffer = reinterpret_cast<qhgl::CVertexBuffer*>(std::uintptr_t(0x2000));
        m_drawer.indexBuffer = reinterpret_cast<qhgl::CIndexBuffer*>(std::uintptr_t(0x3000));
        m_drawer.vertexStride = 32;
        m_drawer.vertexOffsetBase = 4;
        m_drawer.indexBase = 1000;
    }
    void TearDown() override {
        m_device->m_vertexDeclaration = nullptr;
        m_device->m_boundIndexBuffer = nullptr;
        m_device->m_streamBuffer[0] = nullptr;
        DeviceTest::TearDown();
    }
    // The opcodes written by one draw, and the words of its draws.
    std::vector<qhgl::u32> Draw(CRecordingShader& shader, std::vector<qhgl::u32>* draws = nullptr) {
        const qhgl::u32* from = m_device->WritePosition();
        DrawPartCollection(m_drawer, m_device, m_collection, &shader, nullptr);
        std::vector<qhgl::u32> opcodes;
        for (const qhgl::u32* at = from; at < m_device->WritePosition();) {
            const qhgl::u32 opcode = *at & 0xFFFF;
            if (opcode == qhgl::dl::SetConstantBuffer) {
                ++m_constantBinds;
            } else {
                opcodes.push_back(opcode);
            }
            if (opcode == qhgl::dl::DrawIndexed && draws != nullptr) {
                draws->insert(draws->end(), {at[0] >> 16, at[1], at[2]});
            }
            const qhgl::u32 size = qhgl::GetCommandSize(at, m_device->WritePosition());
            if (size == 0) {
                ADD_FAILURE() << "malformed command " << opcode;
                break;
            }
            at += size;
        }
        return opcodes;
    }

    SDrawablePart m_parts[2];
    CTestCollection m_collection;
    std::uint32_t m_flags = 0;
    std::uint8_t m_constants[96] = {};
    SPartDrawer m_drawer{};
    int m_constantBinds = 0;
};

TEST_F(PartCollectionDraw, SharedLayoutAndIndexBufferAreBoundOnceBeforeTheFirstDraw) {
    CRecordingShader shader;
    std::vector<qhgl::u32> draws;
    using namespace qhgl::dl;
    EXPECT_EQ(Draw(shader, &draws),
              (std::vector<qhgl::u32>{SetVertexDeclaration, SetVertexBuffer, SetIndexBuffer, DrawIndexed,
                                      SetVertexBuffer, DrawIndexed}));
    EXPECT_EQ(draws, (std::vector<qhgl::u32>{3, 1100, 6, 3, 1200, 9}));
    EXPECT_EQ(m_constantBinds, 12) << "slots 1 and 2 of two stages per part, and their unbinding";
    EXPECT_EQ(m_device->m_streamOffset[0], 24u);
    // The part whose constant index is past the records gets none; the inputs are cleared at the end.
    EXPECT_EQ(shader.log, "BP0ICDcDeFX");
    EXPECT_EQ(shader.lastInput, 0u);
}

TEST_F(PartCollectionDraw, BeginAndPassFailuresEndTheDraw) {
    m_flags = SPartDrawer::kExtraInput;
    CRecordingShader shader;
    shader.passes = 3;
    shader.failingPass = 1;
    Draw(shader);
    EXPECT_EQ(shader.log, "BP0IECDcDeP1"); // no further passes and no end calls

    CRecordingShader refusing;
    refusing.begins = false;
    EXPECT_TRUE(Draw(refusing).empty());
    EXPECT_EQ(refusing.log, "B");

    m_collection.entries.clear();
    CRecordingShader idle;
    EXPECT_TRUE(Draw(idle).empty());
    EXPECT_EQ(idle.log, "");
}

} // namespace
} // namespace wexo::impl_qhgl
