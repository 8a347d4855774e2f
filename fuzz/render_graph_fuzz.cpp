// Fuzz target: render-graph files built into their nodes and run. The input is read as a render-graph file;
// its records become nodes of the registered kinds, are ordered, prepared a bounded number of times and run
// for three frames on a renderer with views in some slots; then everything is released.
#include <cstdint>
#include <cstdlib>

#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/graph_object.h"
#include "engine/gfx/rendergraph/render_node_registration.h"
#include "testing/core/test_allocator.h"
#include "testing/rendergraph/render_graph_test_support.h"

namespace {

using namespace wexo;

void Run(CEngine& engine, const internal::CGraphFileResource* file) {
    CGraphContents contents;
    if (CreateGraphRecords(&engine, &contents, file)) {
        bool failed = false;
        bool ready = false;
        for (int round = 0; round < 4 && !ready && !failed; ++round) {
            ready = true;
            for (std::uint32_t i = contents.m_recordCount; i-- > 0 && !failed;) {
                if (contents.m_records[i].node != nullptr) {
                    ready =
                        IsSuccess(contents.m_records[i].node->Prepare(nullptr, &engine, &failed)) && ready;
                }
            }
        }
        if (ready && !failed) {
            CRenderGraph::OrderRecords(&contents);
            CRenderGraph::PrepareProfiling(&contents);
            qhgl::test::CLoggingRenderGraphRenderer renderer;
            qhgl::test::CTestRenderGraphView view;
            impl_qhgl::CRenderGraphFrameContext context;
            context.ViewSlots[0] = &view;
            context.ViewSlots[1] = &view;
            context.ViewSlots[6] = &view;
            engine.SetRenderer(&renderer);
            for (std::uint32_t frame = 1; frame <= 3; ++frame) {
                CRenderGraph::Run(&renderer, &engine, contents.m_firstInOrder, frame, &context, true);
                if (frame == 2) {
                    CRenderGraph::ResetDevice(&renderer, contents.m_firstInOrder, &engine);
                }
            }
            engine.SetRenderer(nullptr);
        }
    }
    ReleaseGraphRecords(&engine, &contents);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CTestAllocator heap;
    {
        CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
        CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
        CNullTypeInfo<TypeHash("TypeInfo::RenderNode"), kTypeInfoRootHash, 0> category{"RenderNode", ""};
        if (!IsSuccess(engine.BeginTypeRegistration(96)) ||
            !IsSuccess(engine.RegisterTypeInfo(kTypeInfoRootHash, &root)) ||
            !IsSuccess(engine.RegisterTypeInfo(category.GetTypeHash(), &category)) ||
            !IsSuccess(impl_qhgl::RegisterRenderNodeKinds(&engine, nullptr))) {
            std::abort();
        }
        engine.EndTypeRegistration();
        internal::CRenderGraphFileTypeInfo kind;
        qhgl::CMemoryInputStream stream;
        if (stream.Open(data, 0, size)) {
            if (auto* file =
                    static_cast<internal::CGraphFileResource*>(kind.CreateResource(engine, &stream))) {
                Run(engine, file);
                kind.ReleaseResource(engine, file);
            }
        }
        engine.Shutdown();
    }
    if (heap.LiveBlocks() != 0) {
        std::abort();
    }
    return 0;
}
