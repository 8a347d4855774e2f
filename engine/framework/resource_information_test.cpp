// Resources end to end: databases written in code, loaded into the object table, built by the scheduler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/core/thread.h"
#include "engine/framework/custom_decompress_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/load_refusal.h"
#include "engine/framework/resource_analyzer.h"
#include "platform/kernel/clock.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace wexo {
namespace {

// An odd factor maps every index to a distinct made-up key spread over the whole word.
constexpr std::uint32_t kKeySpread = 0x01000193u;

namespace fs = std::filesystem;
using qhgl::test::Bytes;
using qhgl::test::S_DATABASE;
using qhgl::test::S_RESOURCE;

constexpr std::uint32_t kResourceHash = TypeHash("TypeInfo::Resource");
constexpr std::uint32_t kBlobHash = TypeHash("TypeInfo::Resource::Test::Blob");

// Reads every byte it is given; counts creations and releases.
class CBlobTypeInfo final : public IResourceTypeInfo {
public:
    const char* GetKindName() const override { return "Blob"; }
    std::uint32_t GetTypeHash() const override { return kBlobHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override { return i == 0 ? kResourceHash : 0; }
    void* CreateResource(CEngine&, qhgl::IInputStream* stream) override {
        auto* bytes = new Bytes;
        std::uint8_t chunk[4096];
        for (;;) {
            const std::uint64_t n = stream->Read(chunk, 0, sizeof(chunk));
            if (n == 0) {
                break;
            }
            bytes->insert(bytes->end(), chunk, chunk + n);
        }
        created.fetch_add(1);
        sizes.push_back(bytes->size()); // creations run on the scheduler thread only
        return bytes;
    }
    void ReleaseResource(CEngine&, void* resource) override {
        delete static_cast<Bytes*>(resource);
        released.fetch_add(1);
    }
    std::atomic<int> created{0};
    std::atomic<int> released{0};
    // Sizes of the resources created, in the order they were created.
    std::vector<std::size_t> sizes;
};

S_RESOURCE Resource(std::uint32_t key, std::uint32_t typeHash, std::uint32_t location,
                    std::uint32_t compression, std::uint32_t maskWord, Bytes plain) {
    S_RESOURCE r;
    r.key = key;
    r.typeHash = typeHash;
    r.location = location;
    r.compression = compression;
    r.maskWord = maskWord;
    r.plain = std::move(plain);
    return r;
}

Bytes Payload(std::uint32_t seed, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) >> 3);
    }
    return bytes;
}

class ResourceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = fs::path(::testing::TempDir()) / (std::string("fw_") + std::to_string(::getpid()) + "_" +
                                                     info->test_suite_name() + "_" + info->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        if (m_analyzer != nullptr) {
            m_engine->Shutdown();
            CPackageAnalyzer::DestroyAnalyzer(m_analyzer);
        }
        m_decoder.ShutdownWorkers();
        m_engine.reset();
        fs::remove_all(m_folder);
    }

    std::string Path(const char* name) const { return (m_folder / name).string(); }

    void MakeEngine(std::uint32_t options = 0) {
        m_engine = std::make_unique<CEngine>(S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_files, options});
        ASSERT_TRUE(IsSuccess(m_engine->BeginTypeRegistration(16)));
        ASSERT_TRUE(IsSuccess(m_engine->RegisterTypeInfo(kTypeInfoRootHash, &m_root)));
        ASSERT_TRUE(IsSuccess(m_engine->RegisterTypeInfo(kResourceHash, &m_resource)));
        ASSERT_TRUE(IsSuccess(m_engine->RegisterTypeInfo(kBlobHash, &m_blob)));
        ASSERT_TRUE(IsSuccess(m_engine->RegisterTypeInfo(internal::kRenderGraphFileHash, &m_renderGraph)));
        ASSERT_TRUE(IsSuccess(m_engine->EndTypeRegistration()));
        m_analyzer = CPackageAnalyzer::CreateAnalyzer(m_engine.get(), 8, 1, 2, nullptr, 0);
        ASSERT_NE(m_analyzer, nullptr);
        ASSERT_TRUE(IsSuccess(m_engine->BeginResourceInformation(8, m_analyzer, nullptr, 0)));
    }

    bool Load(const std::uint32_t* typeHashes = nullptr, std::uint32_t count = 0) {
        if (m_decoder.GetWorkerCount() == 0) {
            EXPECT_TRUE(IsSuccess(m_decoder.StartWorkers(3, &m_heap, nullptr)));
        }
        S_RESOURCE_SCHEDULER_SETUP setup;
        setup.stackSize = 131072;
        return m_engine->LoadResourceInformation(&setup, false, false, 0, typeHashes, count, &m_decoder);
    }

    // Uses the entry and waits for its build; null when it failed.
    void* Acquire(std::uint32_t key) {
        CObjectEntry* entry = m_engine->FindTypeRecord(key);
        if (entry == nullptr) {
            return nullptr;
        }
        CObjectTable::AddUse(&m_engine->GetObjectTable(), entry);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (void* instance = CObjectEntry::GetInstanceIfReady(entry, m_engine.get())) {
                return instance;
            }
            if ((entry->m_state.load() & kEntryFailedBit) != 0 &&
                !m_engine->GetObjectTable().IsPending(entry->m_index)) {
                return nullptr;
            }
            plat::Sleep(1);
        }
        ADD_FAILURE() << "timed out waiting for 0x" << std::hex << key;
        return nullptr;
    }

    // Ends the engine of one case of a table, so the next case makes its own.
    void DropEngine() {
        m_engine->Shutdown();
        CPackageAnalyzer::DestroyAnalyzer(m_analyzer);
        m_analyzer = nullptr;
        m_engine.reset();
    }

    void Drop(std::uint32_t key) {
        CObjectTable::ReleaseUse(&m_engine->GetObjectTable(), m_engine->FindTypeRecord(key));
    }

    qhgl::test::CEngineServices m_services; // first in, last out: engine threads need the system object
    fs::path m_folder;
    qhgl::test::CTestAllocator m_heap;
    qhgl::CFileSystem& m_files = m_services.Files();
    std::unique_ptr<CEngine> m_engine;
    CPackageAnalyzer* m_analyzer = nullptr;
    CCustomDecompressInputStream m_decoder;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> m_root{"TypeInfo", ""};
    CNullTypeInfo<kResourceHash, kTypeInfoRootHash, 0> m_resource{"Resource", ""};
    CBlobTypeInfo m_blob;
    internal::CRenderGraphFileTypeInfo m_renderGraph;
};

TEST_F(ResourceFixture, EveryLocationAndCompressionGivesTheSameBytes) {
    MakeEngine();
    S_DATABASE db;
    db.headerExtension = Bytes{1, 2, 3, 4, 5, 6, 7, 8};
    std::uint32_t key = 0x1000;
    std::vector<std::pair<std::uint32_t, Bytes>> expected;
    for (std::uint32_t location : {0u, 1u, 2u}) {
        for (std::uint32_t compression : {0u, 1u, 3u}) {
            S_RESOURCE r;
            r.key = key++;
            r.typeHash = kBlobHash;
            r.location = location;
            r.compression = compression;
            r.maskWord = 0x40 + key;
            r.recordListCount = key % 3;
            r.plain = Payload(key, 1000 + 9000 * compression + 17 * location);
            if (location == 2 && compression == 1) {
                r.dataFileSuffix = "#2&1";
            }
            expected.emplace_back(r.key, r.plain);
            db.resources.push_back(r);
        }
    }
    // A masked payload of exactly one block, and one above the stream cache size through a part file.
    S_RESOURCE oneBlock = Resource(0x2000, kBlobHash, 0, 3, 0xE0, Payload(1, 16384));
    S_RESOURCE large = Resource(0x2001, kBlobHash, 2, 0, 0, Payload(2, 300000));
    large.dataFileSuffix = "&3";
    for (const S_RESOURCE& r : {oneBlock, large}) {
        expected.emplace_back(r.key, r.plain);
        db.resources.push_back(r);
    }
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("main.rdb"), db));
    ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("main.rdb").c_str(), 0, 2)));
    ASSERT_TRUE(Load());
    EXPECT_EQ(m_engine->GetState() & kEngineResourceInformationBit, 0u);
    EXPECT_EQ(m_engine->GetObjectTable().GetDatabaseCount(), 1u);
    EXPECT_STREQ(m_engine->GetObjectTable().GetDatabaseFolder(0), (m_folder.string() + "/").c_str());

    for (const auto& [k, bytes] : expected) {
        auto* instance = static_cast<Bytes*>(Acquire(k));
        ASSERT_NE(instance, nullptr) << std::hex << k;
        EXPECT_EQ(*instance, bytes) << std::hex << k;
    }
    EXPECT_EQ(m_blob.created.load(), static_cast<int>(expected.size()));
    // Last use releases through the type info.
    Drop(0x1000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_blob.released.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        CObjectTable::WakeScheduler(&m_engine->GetObjectTable());
        plat::Sleep(1);
    }
    EXPECT_EQ(m_blob.released.load(), 1);
    EXPECT_EQ(m_engine->FindTypeRecord(0x1000)->m_instance.load(), nullptr);
    // And the next use builds it again.
    EXPECT_NE(Acquire(0x1000), nullptr);
    EXPECT_EQ(m_engine->FindTypeRecord(0x7777), nullptr);
    EXPECT_EQ(m_engine->FindTypeRecord(0), nullptr);
}

// Requested together, package resources are read ahead and decoded overlapping (the next payload named to a
// busy decoder or opened on an idle one): each still comes out whole, a damaged one fails on its own, and
// they are created in the order they were requested.
TEST_F(ResourceFixture, ResourcesRequestedTogetherAreReadAheadAndCreatedInOrder) {
    MakeEngine();
    S_DATABASE db;
    const std::uint32_t kinds[] = {1, 1, 3, 3, 3, 0, 1, 3, 1, 0, 0, 3, 1, 1, 1, 3, 0, 3, 1, 3, 3, 1};
    constexpr std::size_t kDamaged = 13;
    std::vector<std::uint32_t> keys;
    std::vector<Bytes> plains;
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const std::size_t size = 700 + 37 * i + (i % 5) * 16384 + (i % 3 == 0 ? 3 * 16384 : 0);
        S_RESOURCE r =
            Resource(0x3000 + static_cast<std::uint32_t>(i), kBlobHash, 0, kinds[i],
                     0x20 * static_cast<std::uint32_t>(i) + 5, Payload(static_cast<std::uint32_t>(i), size));
        plains.push_back(r.plain);
        if (i == kDamaged) {
            Bytes framed = qhgl::test::FrameBlocks(r.plain);
            framed[framed.size() / 2] ^= 0x5A; // inside a later block's deflate data
            r.plain = framed;
            r.storedAsIs = true;
        }
        keys.push_back(r.key);
        db.resources.push_back(r);
    }
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("ahead.rdb"), db));
    ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("ahead.rdb").c_str(), 0, 2)));
    ASSERT_TRUE(Load());
    CObjectTable& table = m_engine->GetObjectTable();
    std::vector<CObjectEntry*> entries;
    for (std::uint32_t key : keys) {
        entries.push_back(m_engine->FindTypeRecord(key));
        ASSERT_NE(entries.back(), nullptr);
    }
    for (CObjectEntry* entry : entries) {
        CObjectTable::AddUse(&table, entry);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (CObjectEntry* entry : entries) {
        while ((entry->m_instance.load() == nullptr && (entry->m_state.load() & kEntryFailedBit) == 0) ||
               table.IsPending(entry->m_index)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "timed out";
            CObjectTable::WakeScheduler(&table);
            plat::Sleep(1);
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* instance = static_cast<Bytes*>(entries[i]->m_instance.load());
        if (i == kDamaged) {
            EXPECT_EQ(instance, nullptr);
            EXPECT_NE(entries[i]->m_state.load() & kEntryFailedBit, 0u);
            continue;
        }
        ASSERT_NE(instance, nullptr) << i;
        EXPECT_EQ(*instance, plains[i]) << i;
    }
    ASSERT_EQ(m_blob.sizes.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != kDamaged) {
            EXPECT_EQ(m_blob.sizes[i], plains[i].size()) << "creation " << i << " out of order";
        }
    }
}

TEST_F(ResourceFixture, TypeHashListRequestsMatchingEntries) {
    MakeEngine();
    S_DATABASE db;
    db.resources.push_back(Resource(0x11, kBlobHash, 0, 0, 0, Payload(1, 10)));
    db.resources.push_back(Resource(0x12, kBlobHash, 0, 0, 0, Payload(2, 10)));
    db.resources.push_back(Resource(0x13, internal::kRenderGraphFileHash, 0, 0, 0,
                                    qhgl::test::WriteGraphFile(qhgl::test::S_GRAPH_FILE{})));
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("a.rdb"), db));
    ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("a.rdb").c_str(), 0, 2)));
    const std::uint32_t wanted[] = {kBlobHash, 0x999};
    ASSERT_TRUE(Load(wanted, 2));
    EXPECT_EQ(m_engine->FindTypeRecord(0x11)->GetUseCount(), 1u);
    EXPECT_EQ(m_engine->FindTypeRecord(0x12)->GetUseCount(), 1u);
    EXPECT_EQ(m_engine->FindTypeRecord(0x13)->GetUseCount(), 0u);
    EXPECT_NE(CTypeRecord::WaitForTypeInfo(m_engine->FindTypeRecord(0x11), nullptr, m_engine.get()), nullptr)
        << "requested by the list without a use of ours";
    auto* graph = static_cast<internal::CGraphFileResource*>(Acquire(0x13));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->m_header.nodeCount, 0u);
}

TEST_F(ResourceFixture, KeyCountsAroundOneNode) {
    for (std::uint32_t n : {0u, 16u, 17u, 300u}) {
        MakeEngine();
        S_DATABASE db;
        for (std::uint32_t i = 0; i < n; ++i) {
            db.resources.push_back(Resource(kKeySpread * (i + 1), kBlobHash, 0, 0, 0, Payload(i, i % 7)));
        }
        const std::string path = Path(("n" + std::to_string(n) + ".rdb").c_str());
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, db));
        ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(Load()) << n;
        const CObjectTable& table = m_engine->GetObjectTable();
        EXPECT_EQ(table.m_entryCount, n);
        EXPECT_EQ(table.m_keyTree.m_levelCount, n <= 16 ? 1u : 2u + (n > 256 ? 1u : 0u)) << n;
        EXPECT_EQ(table.m_thread.load() != nullptr, n > 0) << "no scheduler without resources";
        for (std::uint32_t i = 0; i < n; ++i) {
            const CObjectEntry* entry = m_engine->FindTypeRecord(kKeySpread * (i + 1));
            ASSERT_NE(entry, nullptr) << n << " " << i;
            EXPECT_EQ(entry->m_typeHash, kBlobHash);
        }
        DropEngine();
    }
}

TEST_F(ResourceFixture, RefusedDatabasesAndRecords) {
    struct S_CASE {
        const char* name;
        bool addFails;
        ELoadRefusal reason;
        void (*edit)(S_DATABASE&);
    };
    const S_CASE cases[] = {
        {"tag", true, ELoadRefusal::kBadTag, [](S_DATABASE& d) { d.tag = 0x12345678; }},
        {"version", true, ELoadRefusal::kBadTag, [](S_DATABASE& d) { d.version = 0x31303030; }},
        {"format", true, ELoadRefusal::kBadTag, [](S_DATABASE& d) { d.formatNumber = 9; }},
        {"record-tag", false, ELoadRefusal::kBadTag, [](S_DATABASE& d) { d.resources[1].tag = 0x4E524458; }},
        {"record-version", false, ELoadRefusal::kBadTag, [](S_DATABASE& d) { d.resources[0].version = 0; }},
        {"location", false, ELoadRefusal::kBadLocation, [](S_DATABASE& d) { d.resources[1].location = 5; }},
    };
    for (const S_CASE& c : cases) {
        MakeEngine();
        S_DATABASE db;
        db.resources.push_back(Resource(0x21, kBlobHash, 0, 0, 0, Payload(1, 40)));
        db.resources.push_back(Resource(0x22, kBlobHash, 0, 0, 0, Payload(2, 40)));
        c.edit(db);
        const std::string path = Path(c.name);
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, db));
        ClearLoadRefusal();
        const bool added = IsSuccess(m_engine->AddResourceDatabase(path.c_str(), 0, 2));
        EXPECT_EQ(added, !c.addFails) << c.name;
        if (added) {
            EXPECT_FALSE(Load()) << c.name;
        }
        EXPECT_EQ(GetLastLoadRefusal(), c.reason) << c.name;
        if (added) {
            EXPECT_FALSE(Load()) << c.name << ": a failed load is not run again";
        }
        DropEngine();
    }
}

TEST_F(ResourceFixture, UncheckedFormatsAcceptWrongTags) {
    MakeEngine(kEngineOptionUncheckedFormats);
    S_DATABASE db;
    db.tag = 0x11111111;
    S_RESOURCE r = Resource(0x31, kBlobHash, 0, 0, 0, Payload(1, 12));
    r.tag = 0x22222222;
    db.resources.push_back(r);
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("u.rdb"), db));
    ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("u.rdb").c_str(), 0, 2)));
    ASSERT_TRUE(Load());
    EXPECT_NE(Acquire(0x31), nullptr);
}

TEST_F(ResourceFixture, TruncatedDatabaseFailsAtEveryCut) {
    S_DATABASE db;
    db.resources.push_back(Resource(0x41, kBlobHash, 0, 0, 0, Payload(1, 100)));
    db.resources.push_back(Resource(0x42, kBlobHash, 2, 0, 0, Payload(2, 50)));
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("full.rdb"), db));
    std::FILE* file = std::fopen(Path("full.rdb").c_str(), "rb");
    Bytes whole(4096);
    whole.resize(std::fread(whole.data(), 1, whole.size(), file));
    std::fclose(file);
    for (std::size_t cut = 0; cut + 1 < whole.size(); cut += 7) {
        MakeEngine();
        const std::string path = Path("cut.rdb");
        ASSERT_TRUE(qhgl::test::WriteFile(
            path, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))));
        fs::copy_file(Path("full.rdb.bin"), path + ".bin", fs::copy_options::overwrite_existing);
        if (IsSuccess(m_engine->AddResourceDatabase(path.c_str(), 0, 2))) {
            EXPECT_FALSE(Load()) << cut;
        }
        DropEngine();
    }
}

TEST_F(ResourceFixture, BrokenPayloadsStayUnbuiltWhileOthersLoad) {
    MakeEngine();
    S_DATABASE db;
    db.resources.push_back(Resource(0x51, kBlobHash, 0, 0, 0, Payload(1, 64)));
    db.resources.push_back(
        Resource(0x52, kBlobHash, 1, 1, 0, Payload(2, 5000)));                  // loose file, corrupted below
    db.resources.push_back(Resource(0x53, kBlobHash, 1, 0, 0, Payload(3, 64))); // loose file, deleted below
    db.resources.push_back(Resource(0x54, 0x12345, 0, 0, 0, Payload(4, 64)));   // unregistered kind
    db.resources.push_back(Resource(0x55, kBlobHash, 0, 7, 0, Payload(5, 64))); // unknown compression
    db.resources.push_back(
        Resource(0x56, internal::kRenderGraphFileHash, 0, 0, 0, Payload(6, 64))); // not a graph
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("b.rdb"), db));
    {
        const std::string loose = Path("0x00000052.file");
        std::FILE* file = std::fopen(loose.c_str(), "r+b");
        std::fseek(file, 56 + 6, SEEK_SET);
        std::fputc(0xFF, file);
        std::fputc(0x00, file);
        std::fclose(file);
        fs::remove(Path("0x00000053.file"));
    }
    ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("b.rdb").c_str(), 0, 2)));
    ASSERT_TRUE(Load());
    const std::pair<std::uint32_t, ELoadRefusal> refused[] = {
        {0x52u, ELoadRefusal::kInflateFailed}, {0x53u, ELoadRefusal::kCannotOpen},
        {0x54u, ELoadRefusal::kUnknownKind},   {0x55u, ELoadRefusal::kNoDecoder},
        {0x56u, ELoadRefusal::kShortHeader}, // its "header size" points past the payload
    };
    for (const auto& [key, reason] : refused) {
        EXPECT_EQ(Acquire(key), nullptr) << std::hex << key;
        EXPECT_EQ(m_engine->GetObjectTable().m_lastBuildRefusal.load(), reason) << std::hex << key;
        EXPECT_EQ(CTypeRecord::WaitForTypeInfo(m_engine->FindTypeRecord(key), nullptr, m_engine.get()),
                  nullptr)
            << "a failed build ends the wait";
    }
    EXPECT_NE(Acquire(0x51), nullptr) << "other resources keep loading";
    EXPECT_GE(m_engine->GetObjectTable().m_failedCount.load(), 5u);
}

TEST_F(ResourceFixture, SeveralDatabasesAndSlotRules) {
    MakeEngine();
    for (int d = 0; d < 3; ++d) {
        S_DATABASE db;
        db.resources.push_back(Resource(0x600u + static_cast<std::uint32_t>(d), kBlobHash, 2, 0, 0,
                                        Payload(static_cast<std::uint32_t>(d), 33)));
        const std::string name = "db" + std::to_string(d) + ".rdb";
        ASSERT_TRUE(qhgl::test::WriteDatabase(Path(name.c_str()), db));
        ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path(name.c_str()).c_str(), 0, 2)));
    }
    EXPECT_FALSE(IsSuccess(m_engine->AddResourceDatabase(Path("missing.rdb").c_str(), 0, 2)));
    EXPECT_FALSE(IsSuccess(m_engine->BeginResourceInformation(4, nullptr, nullptr, 0))) << "already open";
    ASSERT_TRUE(Load());
    EXPECT_EQ(m_engine->GetObjectTable().GetDatabaseCount(), 3u);
    for (std::uint32_t d = 0; d < 3; ++d) {
        auto* bytes = static_cast<Bytes*>(Acquire(0x600 + d));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(*bytes, Payload(d, 33));
        EXPECT_EQ(m_engine->FindTypeRecord(0x600 + d)->GetDatabaseIndex(), d);
    }
    EXPECT_FALSE(Load()) << "loading runs once";
    EXPECT_FALSE(IsSuccess(m_engine->AddResourceDatabase(Path("db0.rdb").c_str(), 0, 2)));
}

TEST_F(ResourceFixture, StoredOnlyNeedsNoDecoderAndEmptyIdentifiers) {
    MakeEngine();
    S_DATABASE db;
    db.resources.push_back(Resource(0xA1, kBlobHash, 0, 0, 0, Payload(1, 10)));
    S_RESOURCE unnamed = Resource(0xA2, kBlobHash, 2, 0, 0, Payload(2, 10));
    unnamed.zeroTrailer = true; // registered without a name: offset 0, size 0 of the main data file
    db.resources.push_back(unnamed);
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("plain.rdb"), db));
    ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("plain.rdb").c_str(), 0, 2)));
    ASSERT_TRUE(m_engine->LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr))
        << "no decompressing stream needed";
    EXPECT_EQ(m_engine->GetObjectTable().m_zlibStream, nullptr) << "stored records make no zlib decoder";
    EXPECT_EQ(m_engine->GetObjectTable().GetDatabaseCount(), 1u) << "the walk stops at the first empty slot";
    EXPECT_EQ(m_analyzer->m_sizes[m_engine->FindTypeRecord(0xA2)->m_index], 0u);
    EXPECT_NE(Acquire(0xA1), nullptr);
    EXPECT_EQ(Acquire(0xA2), nullptr) << "an empty range holds no record";
}

TEST_F(ResourceFixture, SeventeenthDatabaseSlotRefused) {
    m_engine = std::make_unique<CEngine>(S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_files, 0});
    EXPECT_FALSE(IsSuccess(m_engine->BeginResourceInformation(17, nullptr, nullptr, 0)));
    EXPECT_FALSE(IsSuccess(m_engine->BeginResourceInformation(0, nullptr, nullptr, 0)));
    EXPECT_TRUE(IsSuccess(m_engine->BeginResourceInformation(16, nullptr, nullptr, 0)));
    EXPECT_FALSE(m_engine->LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr) &&
                 m_engine->GetObjectTable().m_entryCount != 0);
}

TEST_F(ResourceFixture, DuplicateKeysAreRefused) {
    // Two records of one key would share an entry and leave another without a record, so the load is refused:
    // within one database, and across two.
    for (bool twoDatabases : {false, true}) {
        MakeEngine();
        S_DATABASE first;
        S_DATABASE second;
        first.resources.push_back(Resource(0x71, kBlobHash, 0, 0, 0, Payload(1, 8)));
        first.resources.push_back(Resource(0x70, kBlobHash, 0, 0, 0, Payload(3, 7)));
        (twoDatabases ? second : first)
            .resources.push_back(Resource(0x71, kBlobHash, 0, 0, 0, Payload(2, 9)));
        ASSERT_TRUE(qhgl::test::WriteDatabase(Path("dup.rdb"), first));
        ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("dup.rdb").c_str(), 0, 2)));
        if (twoDatabases) {
            ASSERT_TRUE(qhgl::test::WriteDatabase(Path("dup2.rdb"), second));
            ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("dup2.rdb").c_str(), 0, 2)));
        }
        ClearLoadRefusal();
        EXPECT_FALSE(Load()) << twoDatabases;
        EXPECT_EQ(GetLastLoadRefusal(), ELoadRefusal::kDuplicateKey) << twoDatabases;
        DropEngine();
    }
}

// Header words of a few dozen bytes of file must not size an allocation before they are held against the
// file: a header size of 4 GB, a record count of 16.7 M.
TEST_F(ResourceFixture, HeaderWordsAreHeldAgainstTheFile) {
    struct S_CASE {
        const char* name;
        std::uint32_t headerSize;
        std::uint32_t recordCount;
        std::size_t resources;
        ELoadRefusal reason;
    };
    const S_CASE cases[] = {
        {"header-size", 0xFA000000u, 0, 0, ELoadRefusal::kBadHeaderSize},
        {"header-size-one-past", 25, 0, 0, ELoadRefusal::kBadHeaderSize},
        {"record-count", 0, 0xFFFFFFu, 0, ELoadRefusal::kSizeBeyondData},
        {"record-count-one-record", 0, 0xFFFFFFu, 1, ELoadRefusal::kSizeBeyondData},
        {"record-count-one-more", 0, 2, 1, ELoadRefusal::kSizeBeyondData},
    };
    m_heap.RefuseAbove(64u << 20);
    for (const S_CASE& c : cases) {
        MakeEngine();
        S_DATABASE db;
        db.headerSize = c.headerSize;
        db.recordCount = c.recordCount;
        for (std::size_t i = 0; i < c.resources; ++i) {
            db.resources.push_back(
                Resource(0x61 + static_cast<std::uint32_t>(i), kBlobHash, 0, 0, 0, Bytes{}));
        }
        const std::string path = Path(c.name);
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, db));
        ASSERT_LE(fs::file_size(path), 80u) << c.name;
        ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(path.c_str(), 0, 2))) << c.name;
        ClearLoadRefusal();
        EXPECT_FALSE(Load()) << c.name;
        EXPECT_EQ(GetLastLoadRefusal(), c.reason) << c.name;
        EXPECT_LT(m_heap.LargestRequest(), 1u << 20) << c.name;
        DropEngine();
    }
    m_heap.RefuseAbove(0);
}

TEST_F(ResourceFixture, ShortMaskedPayloadLeavesTheDecoderClean) {
    MakeEngine();
    S_DATABASE db;
    for (std::uint32_t size : {0u, 2u, 3u}) {
        S_RESOURCE broken = Resource(0x80 + size, kBlobHash, 0, 3, 0x40, Bytes(size, 0xC3));
        broken.storedAsIs = true; // shorter than the masked payload's first block size
        db.resources.push_back(broken);
    }
    db.resources.push_back(Resource(0x90, kBlobHash, 0, 3, 0x41, Payload(9, 20000)));
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("short.rdb"), db));
    ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("short.rdb").c_str(), 0, 2)));
    ASSERT_TRUE(Load());
    for (std::uint32_t size : {0u, 2u, 3u}) {
        EXPECT_EQ(Acquire(0x80 + size), nullptr) << size;
        EXPECT_EQ(m_engine->GetObjectTable().m_lastBuildRefusal.load(), ELoadRefusal::kShortHeader) << size;
        // The next masked payload opens on the decoder the refused one left behind.
        auto* bytes = static_cast<Bytes*>(Acquire(0x90));
        ASSERT_NE(bytes, nullptr) << size;
        EXPECT_EQ(*bytes, Payload(9, 20000)) << size;
        Drop(0x90);
    }
}

TEST_F(ResourceFixture, ConcurrentUsersNeverSeeAReleasedInstance) {
    MakeEngine();
    S_DATABASE db;
    for (std::uint32_t i = 0; i < 6; ++i) {
        db.resources.push_back(
            Resource(0x900 + i, kBlobHash, i % 3, i % 2 == 0 ? 0 : 3, 0x60 + i, Payload(i, 3000 + i)));
    }
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("stress.rdb"), db));
    ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("stress.rdb").c_str(), 0, 2)));
    ASSERT_TRUE(Load());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 150; ++i) {
                const std::uint32_t k = static_cast<std::uint32_t>((i * 7 + t) % 6);
                CObjectEntry* entry = m_engine->FindTypeRecord(0x900 + k);
                CObjectTable::AddUse(&m_engine->GetObjectTable(), entry);
                void* instance = nullptr;
                while ((instance = CObjectEntry::GetInstanceIfReady(entry, m_engine.get())) == nullptr) {
                    plat::YieldThread();
                }
                if (*static_cast<Bytes*>(instance) != Payload(k, 3000 + k)) {
                    wrong.fetch_add(1);
                }
                CObjectTable::ReleaseUse(&m_engine->GetObjectTable(), entry);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_blob.released.load() != m_blob.created.load() && std::chrono::steady_clock::now() < deadline) {
        plat::Sleep(1);
    }
    EXPECT_EQ(m_blob.released.load(), m_blob.created.load()) << "every build was released again";
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(m_engine->FindTypeRecord(0x900 + i)->GetUseCount(), 0u);
    }
}

TEST_F(ResourceFixture, DebugOptionPrebuildsNameDatabases) {
    constexpr std::uint32_t kNameDatabase = TypeHash("TypeInfo::Resource::System::NameDatabaseFile");
    struct CNameDatabase final : IResourceTypeInfo {
        const char* GetKindName() const override { return "NameDatabaseFile"; }
        std::uint32_t GetTypeHash() const override { return kNameDatabase; }
        std::uint32_t GetParentCount() const override { return 1; }
        std::uint32_t GetParentTypeHash(std::uint32_t i) const override { return i == 0 ? kResourceHash : 0; }
        void* CreateResource(CEngine&, qhgl::IInputStream*) override { return this; }
        void ReleaseResource(CEngine&, void*) override {}
    } names;
    m_engine =
        std::make_unique<CEngine>(S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_files, kEngineOptionDebug});
    ASSERT_TRUE(IsSuccess(m_engine->BeginTypeRegistration(4)));
    m_engine->RegisterTypeInfo(kTypeInfoRootHash, &m_root);
    m_engine->RegisterTypeInfo(kResourceHash, &m_resource);
    m_engine->RegisterTypeInfo(kNameDatabase, &names);
    m_engine->EndTypeRegistration();
    ASSERT_TRUE(IsSuccess(m_engine->BeginResourceInformation(1, nullptr, nullptr, 0)));
    S_DATABASE db;
    db.resources.push_back(Resource(0x81, kNameDatabase, 0, 0, 0, Payload(1, 8)));
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("n.rdb"), db));
    ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("n.rdb").c_str(), 0, 2)));
    ASSERT_TRUE(m_engine->LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));
    EXPECT_EQ(m_engine->FindTypeRecord(0x81)->m_instance.load(), &names)
        << "built before the loader returned";
    ASSERT_NE(m_engine->GetObjectTable().m_thread.load(), nullptr);
    EXPECT_STREQ(m_engine->GetObjectTable().m_thread.load()->GetName(), "WEXOResourceScheduler");
    m_engine->Shutdown();
}

TEST_F(ResourceFixture, EngineWithoutAFileSystemTakesTheSystemObjects) {
    CEngine engine(S_ENGINE_SETUP{&m_heap, nullptr, nullptr, nullptr, 0});
    EXPECT_EQ(engine.GetFileSystem(), &m_services.Files());
    ASSERT_TRUE(IsSuccess(engine.BeginResourceInformation(1, nullptr, nullptr, 0)));
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("s.rdb"), S_DATABASE{}));
    EXPECT_TRUE(IsSuccess(engine.AddResourceDatabase(Path("s.rdb").c_str(), 0, 2)));
    engine.Shutdown();
}

TEST_F(ResourceFixture, SchedulerThreadTakesTheSetUpStackAndLevel) {
    MakeEngine();
    S_DATABASE db;
    db.resources.push_back(Resource(0x91, kBlobHash, 0, 1, 0, Payload(1, 20000)));
    ASSERT_TRUE(qhgl::test::WriteDatabase(Path("t.rdb"), db));
    ASSERT_TRUE(IsSuccess(m_engine->AddResourceDatabase(Path("t.rdb").c_str(), 0, 2)));
    S_RESOURCE_SCHEDULER_SETUP setup;
    setup.stackSize = 1u << 20;
    setup.priorityLevel = 4;
    setup.zlibWorkerCount = 2;
    ASSERT_TRUE(m_engine->LoadResourceInformation(&setup, false, false, 0, nullptr, 0, nullptr));
    const CObjectTable& table = m_engine->GetObjectTable();
    qhgl::CThread* thread = table.m_thread.load();
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetPriorityLevel(), 4);
    ASSERT_NE(thread->GetHandle(), nullptr);
    EXPECT_GE(thread->GetHandle()->GetStackSize(), 1u << 20);
    EXPECT_FALSE(thread->HasName()) << "named only under the debug option";
    ASSERT_NE(table.m_zlibStream, nullptr);
    EXPECT_EQ(table.m_zlibStream->GetWorkerCount(), 2u);
    auto* bytes = static_cast<Bytes*>(Acquire(0x91));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(*bytes, Payload(1, 20000)) << "two zlib blocks through the engine zlib stream";
}

} // namespace
} // namespace wexo
