// Fuzz target: resource packages end to end. The input is written as a package file; an engine reads
// its resource information through the package analyzer and the resource scheduler, then builds the
// resources the seeds define (stored, zlib and masked payloads of three kinds: raw bytes, object
// databases and render graphs), and shuts down. Every step refuses bad input or completes.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/framework/custom_decompress_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/object_database.h"
#include "engine/framework/object_table.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/type_info.h"
#include "fuzz/resource_package_keys.h"
#include "platform/kernel/clock.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace {

using namespace wexo;
namespace fs = std::filesystem;

// Keeps whatever bytes the payload stream yields.
class CBlobTypeInfo final : public IResourceTypeInfo {
public:
    const char* GetKindName() const override { return "Blob"; }
    std::uint32_t GetTypeHash() const override { return qhgl::test::kFuzzBlobHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? TypeHash("TypeInfo::Resource") : 0;
    }
    void* CreateResource(CEngine&, qhgl::IInputStream* stream) override {
        auto* bytes = new std::vector<std::uint8_t>;
        std::uint8_t chunk[4096];
        for (std::uint64_t n;
             (n = stream->Read(chunk, 0, sizeof chunk)) != 0 && bytes->size() < (1u << 24);) {
            bytes->insert(bytes->end(), chunk, chunk + n);
        }
        return bytes;
    }
    void ReleaseResource(CEngine&, void* resource) override {
        delete static_cast<std::vector<std::uint8_t>*>(resource);
    }
};

struct S_STATE {
    qhgl::test::CEngineServices services; // first in, last out: engine threads need the system object
    fs::path folder;
    CCustomDecompressInputStream decoder;
    qhgl::test::CTestAllocator decoderHeap;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Resource"), kTypeInfoRootHash, 0> resource{"Resource", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Resource::System"), TypeHash("TypeInfo::Resource"), 0> system{"System",
                                                                                                    ""};
    CBlobTypeInfo blob;
    CObjectDatabaseFileResourceTypeInfo database{"ObjectDatabaseFile"};
    internal::CRenderGraphFileTypeInfo renderGraph;
};
S_STATE* g_state = nullptr;

void Stop() {
    g_state->decoder.ShutdownWorkers();
    fs::remove_all(g_state->folder);
}

// Waits for a resource to be built or refused; a build that never settles is a hang the fuzzer reports.
void Build(CEngine& engine, std::uint32_t key) {
    CObjectEntry* entry = engine.FindTypeRecord(key);
    if (entry == nullptr) {
        return;
    }
    CObjectTable::AddUse(&engine.GetObjectTable(), entry);
    for (;;) {
        if (CObjectEntry::GetInstanceIfReady(entry, &engine) != nullptr) {
            break;
        }
        if ((entry->m_state.load() & kEntryFailedBit) != 0 &&
            !engine.GetObjectTable().IsPending(entry->m_index)) {
            break;
        }
        plat::Sleep(1);
    }
    CObjectTable::ReleaseUse(&engine.GetObjectTable(), entry);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_state = new S_STATE;
    g_state->folder = fs::temp_directory_path() / ("qh_fuzz_package_" + std::to_string(::getpid()));
    fs::create_directories(g_state->folder);
    if (!IsSuccess(g_state->decoder.StartWorkers(2, &g_state->decoderHeap, nullptr))) {
        std::abort();
    }
    std::atexit(&Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = (g_state->folder / "fuzz.rdb").string();
    if (!qhgl::test::WriteFile(path, qhgl::test::Bytes(data, data + size))) {
        std::abort();
    }
    qhgl::test::CTestAllocator heap;
    {
        CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, &g_state->services.Files(), 0}};
        bool registered = IsSuccess(engine.BeginTypeRegistration(16));
        for (ITypeInfo* info :
             std::initializer_list<ITypeInfo*>{&g_state->root, &g_state->resource, &g_state->system,
                                               &g_state->blob, &g_state->database, &g_state->renderGraph}) {
            registered = registered && IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info));
        }
        registered = registered && IsSuccess(engine.EndTypeRegistration());
        CPackageAnalyzer* analyzer = CPackageAnalyzer::CreateAnalyzer(&engine, 1, 1, 2, nullptr, 0);
        if (!registered || analyzer == nullptr ||
            !IsSuccess(engine.BeginResourceInformation(1, analyzer, nullptr, 0))) {
            std::abort(); // the engine itself must start
        }
        if (IsSuccess(engine.AddResourceDatabase(path.c_str(), 0, 2))) {
            S_RESOURCE_SCHEDULER_SETUP setup;
            setup.stackSize = 131072;
            if (engine.LoadResourceInformation(&setup, false, false, 0, nullptr, 0, &g_state->decoder)) {
                for (std::uint32_t key = qhgl::test::kFuzzFirstKey; key < qhgl::test::kFuzzEndKey; ++key) {
                    Build(engine, key);
                }
            }
        }
        engine.Shutdown();
        CPackageAnalyzer::DestroyAnalyzer(analyzer);
    }
    return 0;
}
