// Object databases and graph node records: round trips through the writers, lookups, malformed files, and
// creating objects from definitions loaded as resources.
#include "engine/framework/object_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/framework/engine.h"
#include "engine/framework/graph_node_record.h"
#include "engine/framework/load_refusal.h"
#include "engine/framework/resource_analyzer.h"
#include "platform/kernel/clock.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/database_writer.h"
#include "testing/resource/engine_services.h"

namespace wexo {
namespace {

using qhgl::test::Bytes;
using qhgl::test::StoredValue;

constexpr std::uint32_t kThingHash = TypeHash("TypeInfo::Object::Test::Thing");

qhgl::test::S_OBJECT_DATABASE SampleDatabase(std::uint32_t count) {
    qhgl::test::S_OBJECT_DATABASE db;
    for (std::uint32_t i = 0; i < count; ++i) {
        db.definitions.push_back(qhgl::test::S_DEFINITION{
            0x1000u + i * 0x9E37u,
            kThingHash,
            {StoredValue<std::uint32_t>(E_PROPERTY_U32, 0x10, {i}),
             StoredValue<float>(E_PROPERTY_F32, 0x20, {1.0f * static_cast<float>(i), 2.0f, 3.0f})}});
    }
    return db;
}

TEST(ObjectDatabase, RoundTripAndLookup) {
    qhgl::test::CTestAllocator heap;
    for (std::uint32_t count : {0u, 1u, 16u, 17u, 200u}) {
        const Bytes file = qhgl::test::WriteObjectDatabase(SampleDatabase(count));
        CObjectDatabase* db = CObjectDatabase::Read(&heap, file.data(), file.size(), false);
        ASSERT_NE(db, nullptr) << count;
        EXPECT_EQ(db->m_definitionCount, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const S_OBJECT_DEFINITION* d = db->FindDefine(0x1000u + i * 0x9E37u);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->typeHash, kThingHash);
            const S_PARAMETER_RECORD* value = d->values.Find(0x10, E_PROPERTY_U32);
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(*static_cast<const std::uint32_t*>(value->value), i);
            const S_PARAMETER_RECORD* floats = d->values.Find(0x20, E_PROPERTY_F32);
            ASSERT_NE(floats, nullptr);
            EXPECT_EQ(GetPropertyCount(floats->typeCode), 3u);
        }
        EXPECT_EQ(db->FindDefine(0x55), nullptr);
        CObjectDatabase::Free(&heap, db);
    }
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(ObjectDatabase, MalformedFilesAreRefused) {
    qhgl::test::CTestAllocator heap;
    const Bytes good = qhgl::test::WriteObjectDatabase(SampleDatabase(3));
    // The reason a refused file gives (kNone when it was read, and freed again).
    auto refusal = [&](const Bytes& bytes, std::size_t size) {
        ClearLoadRefusal();
        CObjectDatabase* db = CObjectDatabase::Read(&heap, bytes.data(), size, false);
        CObjectDatabase::Free(&heap, db);
        return db != nullptr ? ELoadRefusal::kNone : GetLastLoadRefusal();
    };
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_EQ(refusal(good, cut), cut < 28 ? ELoadRefusal::kShortHeader : ELoadRefusal::kSizeBeyondData)
            << cut;
    }
    auto edited = [&](std::size_t at, std::uint8_t value) {
        Bytes bytes = good;
        bytes[at] = value;
        return refusal(bytes, bytes.size());
    };
    EXPECT_EQ(edited(0, 'X'), ELoadRefusal::kBadTag) << "tag";
    EXPECT_EQ(edited(12, 9), ELoadRefusal::kBadTag) << "format";
    EXPECT_EQ(edited(16, 200), ELoadRefusal::kSizeBeyondData) << "more entries than the file holds";
    EXPECT_EQ(edited(28 + 8, 0xF0), ELoadRefusal::kBadRecordSize) << "entry size past the end";
    EXPECT_EQ(edited(28 + 16 + 8, 9), ELoadRefusal::kMalformedValues)
        << "value byte count disagrees with its type code";
    qhgl::test::S_OBJECT_DATABASE twice = SampleDatabase(2);
    twice.definitions[1].key = twice.definitions[0].key;
    const Bytes duplicate = qhgl::test::WriteObjectDatabase(twice);
    EXPECT_EQ(refusal(duplicate, duplicate.size()), ELoadRefusal::kDuplicateKey);
    Bytes wrongTag = good;
    wrongTag[0] = 'X';
    CObjectDatabase* lax = CObjectDatabase::Read(&heap, wrongTag.data(), wrongTag.size(), true);
    EXPECT_NE(lax, nullptr) << "unchecked formats";
    CObjectDatabase::Free(&heap, lax);
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(GraphNodeRecord, RoundTripAndBounds) {
    qhgl::test::S_GRAPH_NODE node;
    node.kindHash = 0x60985F9Eu;
    node.nameHash = 0x77;
    node.successors = {1, 2};
    node.values = {StoredValue<std::uint32_t>(E_PROPERTY_U32, 0x30, {9})};
    node.name = "Pass";
    const Bytes bytes = qhgl::test::WriteGraphNode(node);
    S_GRAPH_NODE_VIEW view{};
    S_PARAMETER_RECORD records[4];
    ASSERT_TRUE(ReadGraphNodeRecord(bytes.data(), bytes.size(), 3, &view, records, 4));
    EXPECT_EQ(view.kindHash, node.kindHash);
    EXPECT_EQ(view.nameHash, 0x77u);
    EXPECT_STREQ(view.name, "Pass");
    ASSERT_EQ(view.successorCount, 2u);
    EXPECT_EQ(view.successors[1], 2u);
    ASSERT_NE(view.values.Find(0x30, E_PROPERTY_U32), nullptr);
    EXPECT_FALSE(ReadGraphNodeRecord(bytes.data(), bytes.size(), 2, &view, records, 4))
        << "successor out of range";
    EXPECT_FALSE(ReadGraphNodeRecord(bytes.data(), bytes.size(), 3, &view, records, 0)) << "too many values";
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(ReadGraphNodeRecord(bytes.data(), cut, 3, &view, records, 4)) << cut;
    }
    qhgl::test::S_GRAPH_NODE root;
    const Bytes rootBytes = qhgl::test::WriteGraphNode(root);
    ASSERT_TRUE(ReadGraphNodeRecord(rootBytes.data(), rootBytes.size(), 1, &view, records, 4));
    EXPECT_EQ(view.kindHash, 0u);
    EXPECT_EQ(view.name, nullptr);
}

// An object kind whose contents are its "Value" property.
class CThingTypeInfo final : public IObjectTypeInfo {
public:
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override {
        if (count == 0 || first != 0) {
            return 0;
        }
        *out = S_PROPERTY_DESCRIPTOR{MakePropertyTypeCode(E_PROPERTY_U32, 1), 0x10, "Value", 0};
        return 1;
    }
    const char* GetKindName() const override { return "Thing"; }
    std::uint32_t GetTypeHash() const override { return kThingHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList* list) override {
        void* destination[] = {&value};
        const std::uint32_t sizes[] = {4};
        CopyPropertyValues(this, destination, sizes, 1, list);
        object->m_instance = &value;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject*) override {}
    std::uint32_t value = 0;
};

constexpr std::uint32_t kOtherFileHash = TypeHash("TypeInfo::Resource::System::OtherFile");

// A resource kind whose instance is a small block of its own, not a database.
class COtherFileTypeInfo final : public IResourceTypeInfo {
public:
    const char* GetKindName() const override { return "OtherFile"; }
    std::uint32_t GetTypeHash() const override { return kOtherFileHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? TypeHash("TypeInfo::Resource::System") : 0;
    }
    void* CreateResource(CEngine& engine, qhgl::IInputStream*) override {
        return engine.GetObjectAllocator()->AllocateCleared(8, &kFrameworkTag);
    }
    void ReleaseResource(CEngine& engine, void* resource) override {
        engine.GetObjectAllocator()->Free(resource);
    }
};

TEST(ObjectDatabase, CreateObjectFromALoadedDefinition) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("fw_object_database_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    qhgl::test::S_DATABASE package;
    qhgl::test::S_RESOURCE resource;
    resource.key = 0x2082AD97u;
    resource.typeHash = kObjectDatabaseFileHash;
    resource.location = 2;
    resource.plain = qhgl::test::WriteObjectDatabase(SampleDatabase(4));
    package.resources.push_back(resource);
    // The same bytes under a kind that is no object database: never read as one.
    resource.key = 0x0BADu;
    resource.typeHash = kOtherFileHash;
    package.resources.push_back(resource);
    const std::string path = (folder / "objects.rdb").string();
    ASSERT_TRUE(qhgl::test::WriteDatabase(path, package));

    qhgl::test::CTestAllocator heap;
    qhgl::test::CEngineServices services;
    qhgl::CFileSystem& files = services.Files();
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> object{"Object", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Resource"), kTypeInfoRootHash, 0> resources{"Resource", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Resource::System"), TypeHash("TypeInfo::Resource"), 0> system{"System",
                                                                                                    ""};
    CObjectDatabaseFileResourceTypeInfo databaseKind{"ObjectDatabaseFile"};
    COtherFileTypeInfo otherKind;
    CThingTypeInfo thing;
    {
        CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, &files, 0}};
        ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(8)));
        for (ITypeInfo* info : std::initializer_list<ITypeInfo*>{&root, &object, &resources, &system,
                                                                 &databaseKind, &otherKind, &thing}) {
            ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        engine.EndTypeRegistration();
        CPackageAnalyzer* analyzer = CPackageAnalyzer::CreateAnalyzer(&engine, 1, 1, 2, nullptr, 0);
        ASSERT_TRUE(IsSuccess(engine.BeginResourceInformation(1, analyzer, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(engine.AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));
        CObjectEntry* entry = engine.FindTypeRecord(0x2082AD97u);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(engine.CreateObject2(nullptr, entry, 0x1000, nullptr, nullptr), nullptr)
            << "database not in use";
        CObjectTable::AddUse(&engine.GetObjectTable(), entry);
        while (CObjectEntry::GetInstanceIfReady(entry, &engine) == nullptr) {
            ASSERT_EQ(entry->m_state.load() & kEntryFailedBit, 0u);
            plat::Sleep(1);
        }
        const S_OBJECT_DEFINITION* used = nullptr;
        CObject* created = engine.CreateObject2(nullptr, entry, 0x1000u + 2 * 0x9E37u, nullptr, &used);
        ASSERT_NE(created, nullptr);
        ASSERT_NE(used, nullptr);
        EXPECT_EQ(thing.value, 2u);
        const std::uint32_t override = 42;
        const S_PARAMETER_RECORD record{MakePropertyTypeCode(E_PROPERTY_U32, 1), 0x10, "Value", 0, &override};
        const CParameterList callers{1, &record};
        CObject* second = engine.CreateObject2(nullptr, entry, 0x1000u + 3 * 0x9E37u, &callers, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(thing.value, 42u) << "the caller's values win";
        EXPECT_EQ(engine.CreateObject2(nullptr, entry, 0x4242, nullptr, nullptr), nullptr)
            << "missing definition";

        // Package listing: batches of the definition names in key order.
        std::uint32_t names[3] = {}, batches = 0, written = 0;
        EXPECT_TRUE(engine.ListPackageObjectHashes(nullptr, 0x2082AD97u, names, 3, 0, 0, &batches, &written));
        EXPECT_EQ(batches, 2u);
        ASSERT_EQ(written, 3u);
        EXPECT_EQ(names[2], 0x1000u + 2 * 0x9E37u);
        EXPECT_FALSE(
            engine.ListPackageObjectHashes(nullptr, 0x2082AD97u, names, 3, 3, 0, &batches, &written));
        ASSERT_EQ(written, 1u);
        EXPECT_EQ(names[0], 0x1000u + 3 * 0x9E37u);
        EXPECT_FALSE(
            engine.ListPackageObjectHashes(nullptr, 0x2082AD97u, names, 3, 9, 0, &batches, &written));
        EXPECT_EQ(written, 0u);
        EXPECT_FALSE(engine.ListPackageObjectHashes(nullptr, 0x5555u, names, 3, 0, 0, &batches, &written));
        EXPECT_EQ(batches, 0u);

        // An entry of another kind is not a database, even once loaded.
        CObjectEntry* other = engine.FindTypeRecord(0x0BADu);
        ASSERT_NE(other, nullptr);
        CObjectTable::AddUse(&engine.GetObjectTable(), other);
        while (CObjectEntry::GetInstanceIfReady(other, &engine) == nullptr) {
            ASSERT_EQ(other->m_state.load() & kEntryFailedBit, 0u);
            plat::Sleep(1);
        }
        EXPECT_EQ(GetObjectDatabaseIfReady(other, &engine), nullptr);
        EXPECT_EQ(engine.CreateObject2(nullptr, other, 0x1000u, nullptr, nullptr), nullptr);
        EXPECT_FALSE(engine.ListPackageObjectHashes(nullptr, 0x0BADu, names, 3, 0, 0, &batches, &written));
        EXPECT_EQ(written, 0u);
        CObjectTable::ReleaseUse(&engine.GetObjectTable(), other);
        created->Release(nullptr, &engine);
        second->Release(nullptr, &engine);
        engine.Shutdown();
        CPackageAnalyzer::DestroyAnalyzer(analyzer);
    }
    EXPECT_EQ(heap.LiveBlocks(), 0);
    fs::remove_all(folder);
}

} // namespace
} // namespace wexo
