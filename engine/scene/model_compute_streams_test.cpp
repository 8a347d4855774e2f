// Model compute streams: the recorded compute job, the automatic frame counter, output slots rotating into
// the model's resource list, inactive streams left alone, and the counted list replacement.
#include "engine/scene/model_compute_streams.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace qhgl {
namespace {

class ModelComputeStreamsTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
    // The opcodes of the recorded commands, and the words of each.
    static std::vector<std::vector<u32>> Commands(const std::vector<u32>& words) {
        std::vector<std::vector<u32>> out;
        for (size_t at = 0; at < words.size();) {
            const u32 size = GetCommandSize(words.data() + at, words.data() + words.size());
            if (size == 0)
                break;
            out.emplace_back(words.begin() + long(at), words.begin() + long(at + size));
            at += size;
        }
        return out;
    }
    CTexture* Output() { return m_device->CreateUnorderedRenderTarget(8, 8, 1, 1, 0, 0); }
    test::CTestAllocator m_allocator;
};

TEST_F(ModelComputeStreamsTest, AJobIsOneComputeSectionWithItsConstantsInputsOutputAndGroups) {
    S_COMPUTE_JOB job{reinterpret_cast<CComputeShaderProgram*>(uintptr_t(0x1000)), {10, 11, 12, 13, 14}};
    CTexture* output = Output();
    ASSERT_NE(output, nullptr);
    const auto commands =
        Commands(Record([&] { RecordComputeJob(&job, m_device, output, nullptr, 130, 1, 2, 3, 4); }));
    std::vector<u32> opcodes;
    for (const auto& c : commands)
        opcodes.push_back(TokenOpcode(c[0]));
    std::vector<u32> expected = {dl::BeginComputeSection, dl::SetComputeShader};
    expected.insert(expected.end(), 5, dl::SetComputeConstants);
    expected.insert(expected.end(), 5, dl::SetShaderResource);
    expected.insert(expected.end(),
                    {dl::SetComputeUAV, dl::Dispatch, dl::SetComputeShader, dl::SetComputeUAV});
    expected.insert(expected.end(), 5, dl::SetShaderResource);
    expected.push_back(dl::EndComputeSection);
    EXPECT_EQ(opcodes, expected);
    // Element count, k4, k1, k2, k3 to the five locations.
    const u32 values[5] = {130, 4, 1, 2, 3};
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(commands[2 + i][1], 10 + i);
        EXPECT_EQ(commands[2 + i][2], values[i]);
    }
    EXPECT_EQ(commands[13][1], 3u) << "ceil(130 / 64) groups";
    EXPECT_EQ(m_device->m_boundComputeShader, nullptr);
    EXPECT_EQ(m_device->m_computeSectionOpen, 0);
    output->Release();
}

TEST_F(ModelComputeStreamsTest, OutputSlotsRotateIntoTheListAndInactiveStreamsKeepTheirEntry) {
    const u32 counts[2] = {0, 70};
    S_COMPUTE_STREAM_DESC descriptors[2] = {};
    descriptors[0] = {counts, 4, 1, -1, {7, 8, 9}, 1, {}, {nullptr, {0, 1, 2, 3, 4}}};
    descriptors[1] = {counts, 4, -1, 2, {0, 0, 0}, 0, {}, {nullptr, {0, 1, 2, 3, 4}}}; // inactive
    CModelComputeStreams* streams =
        CModelComputeStreams::Create(m_device, descriptors, 2, 5, 3, &m_allocator);
    ASSERT_NE(streams, nullptr);
    EXPECT_EQ(streams->IndexOf(&descriptors[1]), 1u);
    EXPECT_EQ(streams->IndexOf(nullptr), CModelComputeStreams::kNotFound);
    for (u32 s = 0; s < 3; ++s) {
        streams->Output(0, s) = Output();
        ASSERT_NE(streams->Output(0, s), nullptr);
        // Dynamic upload buffers of four values; slot 2 has none, so its copy is skipped.
        if (s != 2)
            streams->Upload(0, s) = m_device->CreateRawBuffer(nullptr, 16, 2, 0x8, false);
    }
    CTexture* keep = Output();
    S_COUNTED_RESOURCE_ENTRY entries[3] = {{nullptr, 0}, {nullptr, 0}, {keep, 0}};
    S_COUNTED_RESOURCE_LIST list{3, entries};

    for (u32 k = 0; k < 4; ++k) {
        const auto words = Record([&] { streams->Update(&list, 99); }); // past the frame count: automatic
        EXPECT_EQ(entries[1].resource, streams->Output(0, k % 3)) << k;
        size_t dispatches = 0;
        for (const auto& c : Commands(words))
            dispatches += TokenOpcode(c[0]) == dl::Dispatch;
        EXPECT_EQ(dispatches, 1u) << "the inactive stream records nothing";
    }
    EXPECT_EQ(streams->m_autoFrame, 4u);
    EXPECT_EQ(entries[2].resource, keep);
    EXPECT_EQ(streams->Output(0, 0)->GetReferenceCount(), 2) << "the streams' and the list's";
    streams->Update(&list, 0); // an explicit frame leaves the counter alone
    EXPECT_EQ(streams->m_autoFrame, 4u);
    EXPECT_EQ(streams->AdvanceFrame(), 4u);
    EXPECT_EQ(streams->m_autoFrame, 0u) << "wraps at the frame count";

    ReplaceResourceList(nullptr, nullptr);
    S_COUNTED_RESOURCE_LIST* owner = &list;
    ReplaceResourceList(&owner, nullptr);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(entries[1].resource, nullptr);
    EXPECT_EQ(entries[2].resource, nullptr) << "the list's reference on `keep` was its last";
    streams->ReleaseContents();
}

TEST_F(ModelComputeStreamsTest, ReplacingAListCountsTheNewEntries) {
    CTexture* a = Output();
    ASSERT_NE(a, nullptr);
    S_COUNTED_RESOURCE_ENTRY entries[2] = {{a, 0}, {nullptr, 0}};
    S_COUNTED_RESOURCE_LIST list{2, entries};
    S_COUNTED_RESOURCE_LIST* owner = nullptr;
    ReplaceResourceList(&owner, &list);
    EXPECT_EQ(owner, &list);
    EXPECT_EQ(a->GetReferenceCount(), 2);
    ReplaceResourceList(&owner, nullptr);
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(entries[0].resource, nullptr);
    a->Release();
    EXPECT_EQ(CModelComputeStreams::Create(m_device, nullptr, 300, 1, 1, &m_allocator), nullptr);
    m_allocator.FailAfter(2);
    const u32 counts[2] = {1, 1};
    S_COMPUTE_STREAM_DESC d{counts, 4, -1, -1, {}, 1, {}, {}};
    EXPECT_EQ(CModelComputeStreams::Create(m_device, &d, 1, 2, 2, &m_allocator), nullptr);
}

} // namespace
} // namespace qhgl
