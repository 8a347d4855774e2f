// Time per frame of a task graph whose "UpdateObjectWithScript" node updates 1,000 objects with a script
// call each, split across the scheduler's workers in ranges of "ParallelUnitNum" objects, against the same
// graph with the walk kept on the node's task; and of a graph of 1,000 such nodes, one object each, that the
// workers run side by side.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "engine/framework/graph_file.h"
#include "engine/framework/graph_object.h"
#include "engine/script/tasknodes/script_task_nodes.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "platform/kernel/clock.h"

namespace {

using namespace wexo;

constexpr std::uint32_t kElements = 0x1E000001, kCode = 0xC0DE0001, kParallel = 0x9A000001;

// The object update: a short loop in the script (sum of 1..20), so each call does some work.
std::vector<std::uint8_t> UpdateScript() {
    zop::test::CModuleImageWriter w;
    zop::test::CCodeBuilder& c = w.Code();
    const std::uint16_t total = w.AddExportedVariable("total", zop::test::IntegerVar(0));
    c.Yield();
    const int entry = c.NewLabel();
    c.Bind(entry);
    c.Op(zop::E_OPCODE::BLOCK_BEGIN).U16(2).Cell(zop::test::IntegerVar(0)).Cell(zop::test::IntegerVar(0));
    c.Op(zop::E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(0).Op(zop::E_OPCODE::PUSH_REF_BLOCK).U16(1).U16(1);
    c.Op(zop::E_OPCODE::ASSIGN_N).U16(2);
    for (int i = 1; i <= 20; ++i) {
        c.Anchor().PushVar(total).PushInt(i).Op(zop::E_OPCODE::ADD).PushRefVar(total).EndStatement();
    }
    c.Anchor().Op(zop::E_OPCODE::RETURN_UNWIND);
    w.AddExportedFunction(kUpdateObjectWithScriptFunction, entry);
    return w.Build();
}

struct S_RIG {
    test::CTaskNodeEngine rig;
    std::filesystem::path folder;
    CObject* graph = nullptr;
    std::unique_ptr<CTaskScheduler> scheduler;
    CWorkerContext context;

    // `nodes` 1: one node over all 1,000 objects; 1000: one node per object, each with its own list.
    S_RIG(std::uint32_t unitNum, std::uint32_t workers, bool stackScratch, int nodes = 1) {
        test::S_CODE_PROPERTIES properties = test::ModuleProperties(UpdateScript());
        if (stackScratch) {
            // Settings whose per-call scratch block fits on the caller's stack (16 KiB), so calls take no
            // block from the engine's (test, locking) scratch allocator.
            properties.m_hasSettings = true;
            properties.m_settings.m_bytes[3] = 1;
            properties.m_settings.m_bytes[6] = 7;
        }
        rig.Script().MakeCode(properties, kCode);
        rig.MakeParallel(kParallel, unitNum);
        std::vector<CObject*> elements;
        for (int i = 0; i < 1000; ++i) {
            elements.push_back(rig.MakeList(0, {}));
        }
        qhgl::test::CTaskGraphWriter writer;
        const std::uint32_t root = writer.Root();
        for (int n = 0; n < nodes; ++n) {
            const std::uint32_t list = kElements + static_cast<std::uint32_t>(n);
            if (nodes == 1) {
                rig.MakeList(list, elements);
            } else {
                rig.MakeList(list, {elements[static_cast<std::size_t>(n)]});
            }
            const std::uint32_t update = writer.Node("TypeInfo::TaskNode::Util::UpdateObjectWithScript");
            writer.Hash("ParallelParamObjectNameHash", kParallel)
                .Hash("ListContainerObjectNameHash", list)
                .Hash("ScriptCodeObjectNameHash", kCode);
            writer.Edge(root, update);
        }
        folder = std::filesystem::temp_directory_path() / ("tasknodes_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        qhgl::test::S_DATABASE package;
        qhgl::test::S_RESOURCE resource;
        resource.key = 0x7A5C0001;
        resource.typeHash = internal::kTaskGraphFileHash;
        resource.plain = writer.Write();
        package.resources.push_back(resource);
        const std::string path = (folder / "graphs.rdb").string();
        qhgl::test::WriteDatabase(path, package);
        CEngine& engine = rig.Engine();
        engine.BeginResourceInformation(1, nullptr, nullptr, 0);
        engine.AddResourceDatabase(path.c_str(), 0, 2);
        engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr);
        const std::uint32_t file = 0x7A5C0001;
        const S_PARAMETER_RECORD record{MakePropertyTypeCode(E_PROPERTY_U32, 1),
                                        kTaskGraphFileResourceHashProperty, nullptr, 0, &file};
        const CParameterList list{1, &record};
        graph = engine.CreateObject(nullptr, &rig.Kinds().m_taskGraph, &list);
        for (int i = 0; graph != nullptr && i < 20000 && !IsSuccess(graph->Build(nullptr, &engine)); ++i) {
            plat::Sleep(1);
        }
        scheduler = std::make_unique<CTaskScheduler>(&engine);
        scheduler->Start(S_TASK_SCHEDULER_START{workers, 0x40000});
        context.m_scheduler = scheduler.get();
        context.m_engine = &engine;
    }
    ~S_RIG() {
        scheduler->Stop();
        if (graph != nullptr) {
            graph->Release(nullptr, &rig.Engine());
        }
        std::filesystem::remove_all(folder);
    }
};

void BM_ObjectUpdateFrame(benchmark::State& state) {
    S_RIG rig(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
              state.range(2) != 0);
    auto* contents = static_cast<CGraphContents*>(rig.graph->m_instance);
    for (auto _ : state) {
        CTaskGraph::Run(contents, rig.scheduler.get(), &rig.context, &rig.rig.Engine());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
// Arguments: ParallelUnitNum (0: the whole walk on the node's task), worker threads, scratch on the stack.
BENCHMARK(BM_ObjectUpdateFrame)
    ->Args({0, 4, 0})
    ->Args({32, 4, 0})
    ->Args({0, 4, 1})
    ->Args({32, 4, 1})
    ->Args({64, 8, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_ThousandNodeFrame(benchmark::State& state) {
    S_RIG rig(0, static_cast<std::uint32_t>(state.range(0)), true, 1000);
    auto* contents = static_cast<CGraphContents*>(rig.graph->m_instance);
    for (auto _ : state) {
        CTaskGraph::Run(contents, rig.scheduler.get(), &rig.context, &rig.rig.Engine());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
// Argument: worker threads.
BENCHMARK(BM_ThousandNodeFrame)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
