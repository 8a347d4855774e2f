// Tests of the framework renderer: construction and teardown, a frame's render node against the recorded
// device calls, the node runner, request flags, primitive blocks, readback, cached targets, default
// values and initialisation.
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderer/renderer_creator.h"

#include "engine/gfx/renderer/test_render_device.h"
#include "testing/core/test_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

using test::CCountedObject;
using test::CRecordingRenderDevice;
using Calls = std::vector<std::string>;

class CHookRecorder final : public IRenderHook {
public:
    explicit CHookRecorder(CRecordingRenderDevice* device) : m_device(device) {}
    void OnBeginRenderNode(CEngine*) override { m_device->Note("Hook begin"); }
    void OnEndRenderNode(CEngine*) override { m_device->Note("Hook end"); }
    std::uint64_t RequestText(const void*, std::uint64_t, std::uint32_t, CEngine*) override { return 0; }
    void Forward(std::uint64_t a, std::uint64_t, std::uint64_t) override {
        m_device->Note("Hook forward " + std::to_string(a));
    }

private:
    CRecordingRenderDevice* m_device;
};

// Counts the hooks the node runner calls.
class CCountingRenderer final : public CRenderer {
public:
    using CRenderer::CRenderer;
    void NodeRunnerHook() override { ++m_runnerHooks; }
    void NodeDone(const SRenderNodeRecord*) override { ++m_nodesDone; }
    int m_runnerHooks = 0;
    int m_nodesDone = 0;
};

struct CRendererFixture : ::testing::Test {
    CRendererFixture() {
        params.valueAllocator = &allocator;
        params.nodeAllocator = &allocator;
        params.blockAllocator = &allocator;
        params.valueCapacity = 15360;
        params.device = &device;
        params.renderHook = &hook;
        params.shaderParameters = &shaderParameters;
        renderer = std::make_unique<CCountingRenderer>(params);
        device.TakeCalls();
    }
    ~CRendererFixture() override {
        renderer.reset();
        EXPECT_EQ(allocator.LiveBlocks(), 0);
    }

    qhgl::test::CTestAllocator allocator;
    CRecordingRenderDevice device;
    CHookRecorder hook{&device};
    CCountedObject shaderParameters;
    SRendererCreateParams params;
    std::unique_ptr<CCountingRenderer> renderer;
};

TEST_F(CRendererFixture, ConstructionAndTeardown) {
    EXPECT_EQ(renderer->CreationFlags(), 1u | kRendererSwitch29 | kRendererSwitch30);
    EXPECT_EQ(renderer->ValueTable().NodesReserved(), 1711u);
    EXPECT_EQ(renderer->BackBufferWidth(), 4u);
    for (std::uint32_t i = 0; i < kReadbackChannelCount; ++i) {
        EXPECT_EQ(renderer->ReadbackValue(i), 1.0f);
    }
    EXPECT_EQ(shaderParameters.GetReferenceCount(), 2);
    EXPECT_EQ(CRenderer::ModelResourceLock() != nullptr, true);
    EXPECT_TRUE(renderer->TryLock());
    renderer->Unlock();
    renderer.reset();
    EXPECT_EQ(shaderParameters.GetReferenceCount(), 1);
    EXPECT_EQ(CRenderer::ModelResourceLock(), nullptr);
}

TEST_F(CRendererFixture, OneFrameRendersAsOneNode) {
    std::atomic<int> destroyed{0};
    // A device object released by a pass during the frame.
    ASSERT_TRUE(QueueDeferredRelease(renderer->DeferredReleases(), new CCountedObject(&destroyed)));
    renderer->SetCurrentObjectA(&destroyed);
    renderer->SetCurrentObjectE(&destroyed);
    ASSERT_TRUE(renderer->BeginRenderNode(nullptr, 0, nullptr));
    EXPECT_EQ(renderer->CurrentObjectA(), &destroyed);
    renderer->EndRenderNode(nullptr, 0, false, nullptr);
    renderer->Present(nullptr);
    renderer->DrainDeferredReleases(false);
    EXPECT_EQ(device.TakeCalls(),
              (Calls{"BeginBackBuffer 0", "Hook begin", "Clear 15", "Invalidate 15", "Hook end",
                     "BeginFrame 1", "ClearPendingWord", "Present", "IssueFence", "ResetCachedBindings"}));
    EXPECT_EQ(renderer->CurrentObjectA(), nullptr);
    EXPECT_EQ(renderer->CurrentObjectE(), nullptr);
    // The skip flag leaves out the closing clear.
    ASSERT_TRUE(renderer->BeginRenderNode(nullptr, 0, nullptr));
    renderer->EndRenderNode(nullptr, 0, true, nullptr);
    EXPECT_EQ(device.TakeCalls(),
              (Calls{"BeginBackBuffer 0", "Hook begin", "Hook end", "BeginFrame 1", "ClearPendingWord"}));
    renderer->DrainDeferredReleases(false);
    EXPECT_EQ(destroyed.load(), 0);
    renderer->DrainDeferredReleases(false); // the drain of frame f + 2
    EXPECT_EQ(destroyed.load(), 1);
}

TEST_F(CRendererFixture, BeginRenderNodeRefusals) {
    // Output mode 1 asked while the device is in mode 0 and cannot change.
    const std::uint32_t flags = 1u << 12;
    SRenderNodeContext context{&flags};
    EXPECT_FALSE(renderer->BeginRenderNode(nullptr, 0, &context));
    EXPECT_EQ(device.TakeCalls(), (Calls{"ChangeOutputMode 1"}));
    device.m_outputModeChanges = true;
    EXPECT_TRUE(renderer->BeginRenderNode(nullptr, 0, &context));
    device.TakeCalls();
    device.m_backBufferReady = false;
    EXPECT_FALSE(renderer->BeginRenderNode(nullptr, 0, nullptr));
    EXPECT_EQ(device.TakeCalls(), (Calls{"BeginBackBuffer 0"}));
    SRendererCreateParams none = params;
    none.device = nullptr;
    CRenderer withoutDevice(none);
    EXPECT_FALSE(withoutDevice.BeginRenderNode(nullptr, 0, nullptr));
}

TEST_F(CRendererFixture, FlushFramesAndWaitForGpu) {
    renderer->FlushFrames();
    EXPECT_EQ(device.TakeCalls(), (Calls{"BeginBackBuffer 15", "BeginFrame 1", "Present",
                                         "BeginBackBuffer 15", "BeginFrame 1", "Present"}));
    renderer->WaitForGpu();
    EXPECT_EQ(device.TakeCalls(), (Calls{"IssueFence", "WaitForFence 1"}));
    renderer->ForwardToHook(3, 0, 0);
    EXPECT_EQ(device.TakeCalls(), (Calls{"Hook forward 3"}));
}

class CNodeExecutor final : public IRenderNodeExecutor {
public:
    explicit CNodeExecutor(bool answer) : m_answer(answer) {}
    bool Execute(CEngine*, void*, void*) override { return m_answer; }

private:
    bool m_answer;
};

TEST_F(CRendererFixture, NodeRunnerNamesTimesAndCounts) {
    CNodeExecutor yes(true), no(false);
    SRenderNodeTiming timing;
    std::vector<SRenderNodeRecord> nodes(8);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].executor = &yes;
        nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
    }
    nodes[0].index = -1;
    nodes[0].kindHash = 0x00AB12CDu;
    nodes[1].index = -1;
    nodes[1].name = "GBuffer";
    nodes[1].timing = &timing;
    nodes[2].executor = nullptr; // no executor: not run, still reported done
    std::uint32_t executed = 0;
    renderer->RunNodeList(nullptr, nullptr, nullptr, &nodes[0], &executed);
    EXPECT_EQ(executed, 7u);
    EXPECT_EQ(renderer->m_runnerHooks, 1);
    EXPECT_EQ(renderer->m_nodesDone, 8);
    EXPECT_EQ(device.TakeCalls(),
              (Calls{"BeginEvent 0x00ab12cd", "EndEvent", "BeginEvent GBuffer", "EndEvent"}));
    nodes[2].executor = &yes;
    executed = 0;
    renderer->RunNodeList(nullptr, nullptr, nullptr, &nodes[0], &executed);
    EXPECT_EQ(renderer->m_runnerHooks, 3); // eight executed nodes: two more
    // Suppressed events: bit 31 of the first node state word.
    renderer->SetNodeState(0x80000000u);
    renderer->RunNodeList(nullptr, nullptr, nullptr, &nodes[0], nullptr);
    device.TakeCalls();
    for (SRenderNodeRecord& node : nodes) {
        node.executor = &no;
    }
    renderer->SetNodeState(0);
    executed = 0;
    renderer->RunNodeList(nullptr, nullptr, nullptr, &nodes[0], &executed);
    EXPECT_EQ(executed, 0u);
    EXPECT_EQ(renderer->m_runnerHooks, 3);
}

TEST_F(CRendererFixture, RequestFlags) {
    EXPECT_FALSE(renderer->Promote());
    EXPECT_FALSE(renderer->Take());
    renderer->Request();
    EXPECT_EQ(renderer->RequestFlags(), 2u);
    EXPECT_TRUE(renderer->Promote());
    EXPECT_EQ(renderer->RequestFlags(), 1u);
    EXPECT_FALSE(renderer->Promote());
    EXPECT_EQ(renderer->RequestFlags(), 1u);
    EXPECT_TRUE(renderer->Take());
    EXPECT_FALSE(renderer->Take());
}

class CPrimitiveViewRecorder final : public IPrimitiveView {
public:
    bool HasPrimitiveList() const override { return m_hasList; }
    void SubmitPrimitiveBlock(const void* data, std::uint64_t size) override {
        m_blocks.push_back({data, size});
    }
    bool m_hasList = true;
    std::vector<std::pair<const void*, std::uint64_t>> m_blocks;
};

TEST_F(CRendererFixture, PrimitiveBlocksFromManyThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                auto* data = static_cast<std::uint8_t*>(renderer->AllocatePrimitiveBlock(nullptr, 24));
                data[0] = std::uint8_t(t);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    CPrimitiveViewRecorder view;
    renderer->HandPrimitiveBlocksToView(nullptr, &view);
    EXPECT_EQ(view.m_blocks.size(), 200u);
    EXPECT_EQ(view.m_blocks[0].second, 24u);
    renderer->HandPrimitiveBlocksToView(nullptr, &view);
    EXPECT_EQ(view.m_blocks.size(), 200u);
    // Without a primitive list the blocks are freed unseen.
    renderer->AllocatePrimitiveBlock(nullptr, 8);
    view.m_hasList = false;
    renderer->HandPrimitiveBlocksToView(nullptr, &view);
    EXPECT_EQ(view.m_blocks.size(), 200u);
    allocator.FailAfter(0);
    EXPECT_EQ(renderer->AllocatePrimitiveBlock(nullptr, 8), nullptr);
    allocator.FailAfter(-1);
}

TEST_F(CRendererFixture, SizedTargetsAndDefaultValues) {
    std::atomic<int> destroyed{0};
    renderer->SetScreenSize(640, 360);
    auto* target = new CCountedObject(&destroyed);
    renderer->SetSizedTarget(0, target, 640, 360);
    EXPECT_EQ(renderer->SizedTarget(0, 1), target);
    EXPECT_EQ(renderer->SizedTarget(0, 2), nullptr);
    renderer->SetScreenSize(800, 600);
    EXPECT_EQ(renderer->SizedTarget(0, 1), nullptr);
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(renderer->SizedTarget(0, 1), nullptr);
    EXPECT_EQ(destroyed.load(), 1); // released exactly once

    S_RENDER_RESOURCE* a = renderer->DefaultRasterizerValue(nullptr, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(renderer->DefaultRasterizerValue(nullptr, 0), a);
    EXPECT_EQ(*static_cast<std::uint64_t*>(a->m_elements), 0x23u);
    EXPECT_EQ(*static_cast<std::uint64_t*>(renderer->DefaultRasterizerValue(nullptr, 2)->m_elements), 0x123u);
    EXPECT_EQ(renderer->ValueTable().EntryCount(), 2u);
    renderer->ReleaseDefaultValues(nullptr);
    EXPECT_EQ(renderer->ValueTable().EntryCount(), 0u);

    EXPECT_TRUE(renderer->SetEnvironmentBrdfView(&destroyed));
    EXPECT_EQ(renderer->EnvironmentBrdfView(), &destroyed);
    ASSERT_TRUE(renderer->BeginRenderNode(nullptr, 0, nullptr));
    renderer->EndRenderNode(nullptr, 0, true, nullptr);
    EXPECT_EQ(renderer->EnvironmentBrdfView(), nullptr);

    EXPECT_FALSE(renderer->SetLayoutWord(0));
    EXPECT_TRUE(renderer->SetLayoutWord(77));
    EXPECT_EQ(renderer->LayoutWords()[3], 77u);
    EXPECT_EQ(renderer->OutputLevel(), 0u);
}

TEST_F(CRendererFixture, InitialisationFillsOnlyWhatIsEmpty) {
    SRendererInitParams init;
    const std::uint32_t tiny[2] = {4, 4};
    init.backBufferSize = tiny;
    ASSERT_TRUE(renderer->Initialise(init));
    EXPECT_EQ(renderer->BackBufferWidth(), 4u);
    EXPECT_EQ(renderer->VirtualScreenWidth(), 1920u);
    EXPECT_EQ(renderer->VirtualScreenHeight(), 1080u);
    EXPECT_EQ(renderer->LayoutWords()[0], 1024u);
    const Calls first = device.TakeCalls();
    EXPECT_EQ(std::count(first.begin(), first.end(), "CreateStaging"), 4);
    EXPECT_EQ(std::count(first.begin(), first.end(), "CreateReadback"), 2);
    EXPECT_EQ(first.back(), "CreateTexture 4 1 4294967295");
    EXPECT_EQ(first[first.size() - 8], "CreateTexture 0 2 1065353216");
    for (std::uint32_t i = 0; i < kDefaultTextureCount; ++i) {
        EXPECT_NE(renderer->DefaultTexture(i), nullptr);
    }
    ASSERT_TRUE(renderer->Initialise(init));
    EXPECT_TRUE(device.TakeCalls().empty());
    // Readback values lag the staging depth: the value read is that of the buffer written two reads ago.
    EXPECT_EQ(renderer->ReadReadbackChannel(0), 1.0f);
    EXPECT_EQ(renderer->ReadReadbackChannel(3), 1.0f); // a channel without buffers keeps its value
}

TEST(RendererCreator, CreatesFromTheAllocatorAndGivesItBack) {
    qhgl::test::CTestAllocator allocator;
    CRecordingRenderDevice device;
    SRendererCreateParams params;
    params.valueAllocator = &allocator;
    params.nodeAllocator = &allocator;
    params.blockAllocator = &allocator;
    params.device = &device;
    params.valueCapacity = 16;
    setup_util::CRendererCreator<CCountingRenderer> creator;
    CRenderer* renderer = creator.Create(&allocator, params);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(allocator.GetBlockTag(renderer), 0x3069u);
    EXPECT_NE(dynamic_cast<CCountingRenderer*>(renderer), nullptr);
    creator.Destroy(&allocator, renderer);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    allocator.FailAfter(0);
    EXPECT_EQ(creator.Create(&allocator, params), nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
