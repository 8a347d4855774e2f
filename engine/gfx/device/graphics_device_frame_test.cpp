// The device's frame sequence and recorders: commands written, state not recorded twice, the resolve
// with its letterbox, presentation, gamma ramps, and recorded commands replayed into device calls.
#include "testing/gfx/device_test.h"

#include "engine/core/io/output_stream.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace qhgl::test {
namespace {

using plat::d3d11::CTestFace;
namespace d = plat::d3d11;

struct S_COMMAND {
    u32 opcode;
    u32 argument;
    std::vector<u32> words; // after the token
};

float AsFloat(u32 w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

class FrameTest : public DeviceTest {
protected:
    void TearDown() override {
        if (m_device)
            m_device->ReleaseDeviceObjects();
        DeviceTest::TearDown();
    }
    void Mark() { m_mark = m_device->WritePosition(); }
    // The commands written since Mark().
    std::vector<S_COMMAND> Recorded() const {
        std::vector<S_COMMAND> out;
        const u32* end = m_device->WritePosition();
        for (const u32* p = m_mark; p < end;) {
            const u32 size = GetCommandSize(p, end);
            EXPECT_NE(size, 0u);
            if (!size)
                break;
            out.push_back({TokenOpcode(*p), TokenArgument(*p), std::vector<u32>(p + 1, p + size)});
            p += size;
        }
        return out;
    }
    static std::vector<u32> Opcodes(const std::vector<S_COMMAND>& commands) {
        std::vector<u32> out;
        for (const auto& c : commands)
            out.push_back(c.opcode);
        return out;
    }
    bool StartWithBackBuffer(s32 backWidth, s32 backHeight, s32 width, s32 height, bool letterbox) {
        S_DEVICE_DESC desc = Description();
        desc.settings.backBufferWidth = backWidth;
        desc.settings.backBufferHeight = backHeight;
        S_DEVICE_CREATE_PARAMS params;
        params.width = params.depthWidth = width;
        params.height = params.depthHeight = height;
        if (!Start(desc, params))
            return false;
        m_device->m_clearLetterbox = letterbox ? 1 : 0;
        return true;
    }
    const u32* m_mark = nullptr;
};

TEST_F(FrameTest, PresentationCountsFramesAndDumpsTheClearedBackBuffer) {
    const std::string folder = ::testing::TempDir() + "/frames_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    CTestFace::Get().m_pngDirectory = folder;
    S_DEVICE_CREATE_PARAMS params;
    params.colorSpace = 0; // a linear back buffer keeps the clear bytes as given
    ASSERT_TRUE(Start(Description(), params));
    const uint64_t before = CTestFace::Get().Presents();
    for (int frame = 0; frame < 2; ++frame) {
        // Clear colour bytes from the low end: red, green, blue, alpha.
        ASSERT_TRUE(m_device->BeginScene(1 | 0x10, 0xFF204080u, 1.0f, 0));
        m_device->EndScene(0);
        m_device->EndFrame(nullptr);
    }
    CTestFace::Get().m_pngDirectory.clear();
    EXPECT_EQ(CTestFace::Get().Presents() - before, 2u);
    const auto presents = CTestFace::Get().CallsNamed("Present");
    ASSERT_EQ(presents.size(), 2u);
    EXPECT_EQ(presents[0].args[0], 1u); // the committed sync interval
    EXPECT_EQ(presents[0].args[1], 0u);
    EXPECT_EQ(CTestFace::Get().CallsNamed("Flush").size(), 2u);
    // The back buffer (blue, green, red, alpha in memory) holds the clear colour.
    const auto bytes = d::ResourceBytes(m_device->m_backBufferTarget->m_texture, 0);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0x20);
    EXPECT_EQ(bytes[1], 0x40);
    EXPECT_EQ(bytes[2], 0x80);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_TRUE(std::filesystem::exists(folder + "/frame2.png"));
    EXPECT_GT(std::filesystem::file_size(folder + "/frame2.png"), 8u);
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(m_errors.Results().empty());
    EXPECT_GE(m_device->m_cpuFrameMilliseconds, 0.0f);
    EXPECT_TRUE(CTestFace::Get().Validation().empty()) << CTestFace::Get().Validation()[0];
}

TEST_F(FrameTest, SyncIntervalAndSkippedPresents) {
    ASSERT_TRUE(Start());
    m_device->SetSyncInterval(-1);
    m_device->EndFrame(nullptr);
    S_PRESENT_OVERRIDE skip;
    skip.skipPresent = 1;
    const uint64_t before = CTestFace::Get().Presents();
    m_device->EndFrame(&skip); // an occlusion test only
    EXPECT_EQ(CTestFace::Get().Presents(), before);
    const auto presents = CTestFace::Get().CallsNamed("Present");
    ASSERT_EQ(presents.size(), 2u);
    EXPECT_EQ(presents[0].args[0], 0u);
    EXPECT_EQ(presents[1].args[0], 0u);
    EXPECT_EQ(presents[1].args[1], uint64_t(d::DXGI_PRESENT_TEST));
}

TEST_F(FrameTest, BeginSceneRecordsClearWordsAndFailsWithoutRoom) {
    ASSERT_TRUE(Start());
    Mark();
    ASSERT_TRUE(m_device->BeginScene(0x31, 0x11223344u, 0.5f, 7));
    const auto commands = Recorded();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].opcode, u32(dl::BeginScene));
    EXPECT_EQ(commands[0].argument, 0x31u | 7u << 8);
    EXPECT_EQ(commands[0].words[0], 0x11223344u);
    EXPECT_EQ(AsFloat(commands[0].words[1]), 0.5f);
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), m_device->m_mainColorTarget);
    // A full render-target stack: nothing recorded and false.
    while (m_device->PushRenderTargets(nullptr, 1, true, 0, 0)) {
    }
    Mark();
    EXPECT_FALSE(m_device->BeginScene(0, 0, 1.0f, 0));
    EXPECT_TRUE(Recorded().empty());
}

// Letterbox geometry: the picture keeps the rendering aspect inside the back buffer.
struct S_LETTERBOX_CASE {
    s32 backWidth, backHeight, width, height;
    float picture[4];
    s32 bars[2][4];
};
class LetterboxTest : public FrameTest, public ::testing::WithParamInterface<S_LETTERBOX_CASE> {};

TEST_P(LetterboxTest, ResolveDrawsBarsAndThePicture) {
    const S_LETTERBOX_CASE c = GetParam();
    ASSERT_TRUE(StartWithBackBuffer(c.backWidth, c.backHeight, c.width, c.height, true));
    m_device->m_gamma = 1.5f;
    ASSERT_TRUE(m_device->BeginScene(0, 0, 1.0f, 0));
    Mark();
    m_device->ResolveToBackBuffer();
    const auto commands = Recorded();
    std::vector<const S_COMMAND*> stretches;
    for (const auto& cmd : commands)
        if (cmd.opcode == dl::StretchRect)
            stretches.push_back(&cmd);
    ASSERT_EQ(stretches.size(), 3u);
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(AsFloat(stretches[b]->words[k]), float(c.bars[b][k])) << b << "," << k;
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(AsFloat(stretches[2]->words[k]), c.picture[k]) << k;
    EXPECT_EQ(stretches[2]->words[8], 0xFFFFFFFFu);
    // Push of the back buffer alone, 2D, the gamma program with the windowed gamma, the texture, pop.
    EXPECT_EQ(commands.front().opcode, u32(dl::PushRenderTargetSet));
    EXPECT_EQ(commands.front().words[0] & 0xFF, 1u);
    EXPECT_EQ(commands.back().opcode, u32(dl::PopRenderTargets));
    bool sawGamma = false, sawTexture = false;
    for (const auto& cmd : commands) {
        if (cmd.opcode == dl::SetPixelConstants)
            sawGamma = AsFloat(cmd.words[1]) == 1.5f;
        if (cmd.opcode == dl::SetTextureAndSampler)
            sawTexture = ReadPointer<void>(&cmd.words[2]) == m_device->m_offscreenTexture->m_record.View();
        if (cmd.opcode == dl::Set2DVertexFormat && cmd.argument == 5) {
            EXPECT_EQ(ReadPointer<void>(&cmd.words[0]), m_device->m_builtin2DPixelShaders[9]);
        }
    }
    EXPECT_TRUE(sawGamma);
    EXPECT_TRUE(sawTexture);
    EXPECT_EQ(m_device->GetCurrentRenderTarget(0), m_device->m_mainColorTarget); // the scene's set again
    m_device->EndScene(0);
    m_device->EndFrame(nullptr);
    EXPECT_TRUE(m_errors.Results().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LetterboxTest,
    ::testing::Values(
        S_LETTERBOX_CASE{
            1920, 1200, 1920, 1080, {0, 60, 1920, 1140}, {{0, 0, 1920, 60}, {0, 1140, 1920, 1200}}},
        S_LETTERBOX_CASE{
            2560, 1080, 1920, 1080, {320, 0, 2240, 1080}, {{0, 0, 320, 1080}, {2240, 0, 2560, 1080}}},
        // Fractional bars: the edges are rounded outwards over the bars.
        S_LETTERBOX_CASE{100, 101, 100, 50, {0, 25.5f, 100, 75.5f}, {{0, 0, 100, 26}, {0, 75, 100, 101}}}));

TEST_F(FrameTest, EqualSizesResolveNothing) {
    ASSERT_TRUE(Start());
    m_device->m_clearLetterbox = 1;
    ASSERT_TRUE(m_device->BeginScene(0, 0, 1.0f, 0));
    Mark();
    m_device->ResolveToBackBuffer();
    EXPECT_TRUE(Recorded().empty());
    m_device->EndScene(0);
}

TEST_F(FrameTest, GammaRampOfTheOutput) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(m_device->m_swapChain->SetFullscreenState(1, nullptr), d::S_OK);
    d::IDXGIOutput* output = nullptr;
    ASSERT_EQ(m_device->m_swapChain->GetContainingOutput(&output), d::S_OK);
    auto caps = std::make_unique<d::DXGI_GAMMA_CONTROL_CAPABILITIES>();
    ASSERT_EQ(output->GetGammaControlCapabilities(caps.get()), d::S_OK);
    const u32 n = caps->NumGammaControlPoints;
    ASSERT_GT(n, 2u);
    auto ramp = std::make_unique<d::DXGI_GAMMA_CONTROL>();
    for (float g : {1.0f, 2.2f}) {
        EXPECT_TRUE(m_device->SetGamma(g));
        ASSERT_EQ(output->GetGammaControl(ramp.get()), d::S_OK);
        EXPECT_EQ(ramp->Scale.Red, 1.0f);
        EXPECT_EQ(ramp->Offset.Blue, 0.0f);
        for (u32 i = 0; i < n; ++i) {
            const float expected = std::pow(float(i) / float(n - 1), g);
            EXPECT_EQ(ramp->GammaCurve[i].Red, expected) << i;
            EXPECT_EQ(ramp->GammaCurve[i].Blue, expected) << i;
        }
        if (g == 1.0f) {
            EXPECT_EQ(ramp->GammaCurve[n / 2].Green, float(n / 2) / float(n - 1)); // identity
        }
    }
    output->Release();
    m_device->m_swapChain->SetFullscreenState(0, nullptr);
}

// Frame timing reads the oldest of the frame slots: nothing for slots never issued, the GPU time for a
// normal frame, and the previous time kept for a disjoint one.
TEST_F(FrameTest, GpuFrameTimeFromTheOldestSlot) {
    ASSERT_TRUE(Start());
    const u32 slots = m_device->FrameSlotCount();
    ASSERT_EQ(slots, 4u);
    auto frame = [&](float sentinelBeforeEnd, bool disjoint) {
        m_device->BeginFrameTiming();
        if (disjoint)
            CTestFace::Get().m_forceDisjoint = true;
        m_device->m_gpuFrameMilliseconds = sentinelBeforeEnd;
        m_device->EndFrameTiming();
        m_device->m_d3dContext->Flush();
    };
    for (u32 i = 0; i + 1 < slots; ++i) {
        frame(-1.0f, false);
        EXPECT_EQ(m_device->m_gpuFrameMilliseconds, -1.0f) << i; // nothing issued yet in the slot read
    }
    frame(-1.0f, true);                                // the disjoint frame, read three frames later
    EXPECT_EQ(m_device->m_gpuFrameMilliseconds, 0.0f); // the first frame: no GPU work between the stamps
    frame(-1.0f, false);
    frame(-1.0f, false);
    EXPECT_EQ(m_device->m_gpuFrameMilliseconds, 0.0f);
    frame(5.0f, false);
    EXPECT_EQ(m_device->m_gpuFrameMilliseconds, 5.0f); // disjoint: kept
    frame(5.0f, false);
    EXPECT_EQ(m_device->m_gpuFrameMilliseconds, 0.0f);
    EXPECT_EQ(m_device->m_frameQuerySlot, 0u);
    EXPECT_EQ(m_device->m_currentFrameSlot, 0u); // every registered context moved with the frames
    EXPECT_TRUE(CTestFace::Get().Validation().empty()) << CTestFace::Get().Validation()[0];
}

// ---------------------------------------------------------------- recorders

TEST_F(FrameTest, DefaultStateAndTwoDFormatAreNotRecordedTwice) {
    ASSERT_TRUE(Start());
    m_device->SetDefaultRenderState();
    Mark();
    m_device->SetDefaultRenderState();
    EXPECT_TRUE(Recorded().empty());
    m_device->m_cullMode = 2; // one state off its default: only that one is recorded
    Mark();
    m_device->SetDefaultRenderState();
    const auto commands = Recorded();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].opcode, u32(dl::SetCullMode));
    EXPECT_EQ(commands[0].argument, 1u);
    Mark();
    m_device->Set2DVertexFormat(4, nullptr);
    EXPECT_TRUE(Recorded().empty());
    m_device->Set2DVertexFormat(2, nullptr);
    EXPECT_EQ(Recorded().size(), 1u);
    Mark();
    m_device->SetAlphaToCoverageEnable(true);
    m_device->SetAlphaToCoverageEnable(true);
    m_device->SetAntialiasedLineEnable(false);
    EXPECT_EQ(Opcodes(Recorded()), (std::vector<u32>{dl::SetAlphaToCoverageEnable}));
}

TEST_F(FrameTest, TextureBindingIsCachedAndUnboundWhenTheTargetIsPushed) {
    ASSERT_TRUE(Start());
    CTexture* texture = m_device->CreateRenderTarget(32, 32, 1, 0, 0, 0);
    ASSERT_NE(texture, nullptr);
    Mark();
    CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, 3, &texture->m_record);
    CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, 3, &texture->m_record); // cached
    CmdSetTextureAndSampler(m_device, E_STAGE_VERTEX, 0, &texture->m_record);
    auto commands = Recorded();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].argument, u32(E_STAGE_PIXEL) | 3u << 8);
    EXPECT_EQ(ReadU64(&commands[0].words[0]), texture->m_record.samplerKey);
    EXPECT_EQ(ReadPointer<void>(&commands[0].words[2]), texture->m_record.View());
    // Pushing the texture's target unbinds it from both stages right after the push command.
    CRenderTarget* target = &texture->m_renderTargets[0];
    Mark();
    ASSERT_TRUE(m_device->PushRenderTargets(&target, 1, false, 0, 0));
    commands = Recorded();
    ASSERT_EQ(Opcodes(commands), (std::vector<u32>{dl::PushRenderTargetSet, dl::SetTextureAndSampler,
                                                   dl::SetTextureAndSampler}));
    EXPECT_EQ(commands[0].words.size(), 5u + 2u + 8u); // one target, with viewport and scissor
    EXPECT_EQ(commands[0].words[5 + 2 + 2], 32u);      // viewport width
    EXPECT_EQ(ReadU64(&commands[1].words[0]), kNoSamplerKey);
    EXPECT_EQ(ReadPointer<void>(&commands[1].words[2]), nullptr);
    // UnbindAll refuses while a set is pushed and records nothing.
    Mark();
    EXPECT_FALSE(m_device->UnbindAll());
    EXPECT_TRUE(Recorded().empty());
    m_device->PopRenderTargets(0);
    EXPECT_TRUE(m_device->UnbindAll());
    m_device->ReleaseDeviceObjects(); // lists stop before the texture goes
    texture->Release();
}

TEST_F(FrameTest, TextureBoundThroughAnotherFormatKeepsItsOverrideView) {
    ASSERT_TRUE(Start());
    CTexture* texture = m_device->CreateEmptyTexture2D(8, 8, 1, 2, 0); // 32-bit float family
    ASSERT_NE(texture, nullptr);
    S_TEXTURE* record = &texture->m_record;
    Mark();
    m_device->SetTextureWithFormat(E_STAGE_PIXEL, 1, record, 78); // same family, another engine code
    m_device->SetTextureWithFormat(E_STAGE_PIXEL, 1, record, 78); // cached binding and view
    auto commands = Recorded();
    ASSERT_EQ(commands.size(), 1u);
    ASSERT_NE(record->overrideView, nullptr);
    EXPECT_EQ(record->overrideFormat, 78);
    EXPECT_EQ(ReadPointer<void>(&commands[0].words[2]), record->overrideView);
    EXPECT_EQ(ReadU64(&commands[0].words[0]), record->samplerKey);
    // The texture's own format is an ordinary binding; a view the device refuses records nothing.
    Mark();
    m_device->SetTextureWithFormat(E_STAGE_PIXEL, 1, record, 2);
    commands = Recorded();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(ReadPointer<void>(&commands[0].words[2]), record->linearView);
    Mark();
    m_device->SetTextureWithFormat(E_STAGE_PIXEL, 2, record, 6);
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(record->overrideFormat, kNoOverrideFormat);
    CTestFace::Get().ClearValidation();
    m_device->ReleaseDeviceObjects();
    texture->Release();
}

class CByteSink final : public IOutputStream {
public:
    uint64_t Write(const void* data, uint64_t count) override {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    uint64_t WriteByte(uint8_t value) override {
        bytes.push_back(value);
        return 1;
    }
    std::vector<uint8_t> bytes;
};

TEST_F(FrameTest, ReadBackWaitsForTheGpuAndReadsTheClearedTarget) {
    S_DEVICE_CREATE_PARAMS params;
    params.colorSpace = 0;
    ASSERT_TRUE(Start(Description(), params));
    ASSERT_TRUE(m_device->BeginScene(1, 0xFF0000FFu, 1.0f, 0)); // red
    CByteSink sink;
    EXPECT_EQ(m_device->ReadBackRenderTarget(&sink, 0, 640 * 4), 640u * 480 * 4);
    ASSERT_EQ(sink.bytes.size(), 640u * 480 * 4);
    EXPECT_EQ(sink.bytes[2], 0xFF); // blue, green, red, alpha in memory
    EXPECT_EQ(sink.bytes[0], 0x00);
    EXPECT_EQ(m_device->ReadBackRenderTarget(&sink, 1, 640 * 4), 0u); // no second colour target
    m_device->EndScene(0);
    m_device->EndFrame(nullptr);
}

TEST_F(FrameTest, ConstantBufferBytesTravelOnlyWhenChanged) {
    ASSERT_TRUE(Start());
    CConstantBuffer* buffer = m_device->CreateConstantBuffer(20);
    ASSERT_NE(buffer, nullptr);
    void* data = nullptr;
    buffer->Lock(&data, 0);
    ASSERT_NE(data, nullptr);
    std::memset(data, 0xAB, 20);
    buffer->Unlock();
    Mark();
    m_device->SetConstantBuffer(E_STAGE_PIXEL, 2, buffer);
    m_device->SetConstantBuffer(E_STAGE_PIXEL, 2, buffer);
    const auto commands = Recorded();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].argument, 2u | u32(E_STAGE_PIXEL) << 8 | 0x1000u);
    EXPECT_EQ(commands[0].words.size(), 2u + 5u);
    EXPECT_EQ(commands[0].words[2], 0xABABABABu);
    EXPECT_EQ(commands[1].argument, 2u | u32(E_STAGE_PIXEL) << 8);
    EXPECT_EQ(commands[1].words.size(), 2u);
    m_device->ReleaseDeviceObjects();
    buffer->Release();
}

TEST_F(FrameTest, RecordedTwoDCommandsReplayIntoDeviceCalls) {
    ASSERT_TRUE(Start());
    CTexture* texture = m_device->CreateRenderTarget(16, 16, 1, 0, 0, 0);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(m_device->BeginScene(0, 0, 1.0f, 0));
    m_device->Begin2D();
    CmdSetTextureAndSampler(m_device, E_STAGE_PIXEL, 0, &texture->m_record);
    const float dst[4] = {0, 0, 16, 16}, uv[4] = {0, 0, 1, 1};
    m_device->StretchRect(dst, uv, 0xFFFFFFFFu, 0.0f);
    CmdDrawLine2D(m_device, 0, 0, 10, 10, 0xFF00FF00u, 0.0f);
    m_device->End2D();
    CTestFace::Get().ClearLog();
    m_device->EndScene(0);
    m_device->EndFrame(nullptr);
    std::vector<std::string> names;
    for (const auto& call : CTestFace::Get().Calls())
        names.push_back(call.call);
    auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    EXPECT_TRUE(has("SetShaderResources"));
    EXPECT_TRUE(has("Draw"));
    EXPECT_TRUE(has("Present"));
    // The texture's view reached pixel slot 0 on the replay side.
    bool viewBound = false;
    // Arguments: stage, first slot, count, then the views.
    for (const auto& call : CTestFace::Get().CallsNamed("SetShaderResources"))
        viewBound |= call.args.size() > 3 && call.args[0] == u32(E_STAGE_PIXEL) && call.args[1] == 0 &&
                     call.args[3] == d::ObjectId(texture->m_record.View());
    EXPECT_TRUE(viewBound);
    EXPECT_TRUE(m_errors.Results().empty());
    m_device->ReleaseDeviceObjects();
    texture->Release();
}

} // namespace
} // namespace qhgl::test
