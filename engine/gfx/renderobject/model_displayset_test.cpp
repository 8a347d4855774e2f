// Tests of the "Model" kind over resources loaded from a package: the settings kept at creation, the
// refusals, the five-step build (entries per level and group, bind slots, swap sets, binding tables, the
// object-id table, material groups) and a release that gives every value and object back.
#include "engine/gfx/renderobject/model_displayset.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/hash.h"
#include "engine/core/resource.h"
#include "engine/core/sorted_key_table.h"
#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_registration.h"
#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderobject/destruction_model.h"
#include "engine/gfx/renderobject/effect_displayset.h"
#include "engine/gfx/renderobject/lod_model.h"
#include "engine/gfx/shader_state/render_resource.h"
#include "platform/kernel/clock.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/naming_layer_test_support.h"
#include "testing/resource/package_writer.h"

namespace wexo::impl_qhgl {
namespace {

constexpr std::uint32_t kModelFile = TypeHash("body.model");
constexpr std::uint32_t kBindTableFile = TypeHash("body.bind");
constexpr std::uint32_t kSwapAFile = TypeHash("swap_a.bind");
constexpr std::uint32_t kSwapBFile = TypeHash("swap_b.bind");
constexpr std::uint32_t kOidFile = TypeHash("body.oid");
constexpr std::uint32_t kMaterialGroupFile = TypeHash("body.mtlgroup");
constexpr std::uint32_t kCollisionFile = TypeHash("body.collision");
constexpr std::uint32_t kEffectFile = TypeHash("sparks.effect");
constexpr std::uint32_t kPiecesFile = TypeHash("wall.pieces");
constexpr std::uint32_t kPhysicsFile = TypeHash("wall.physics");
constexpr std::uint32_t kFiles[] = {kModelFile,   kBindTableFile,     kSwapAFile,     kSwapBFile,
                                    kOidFile,     kMaterialGroupFile, kCollisionFile, kPiecesFile,
                                    kPhysicsFile, kEffectFile};

constexpr std::uint32_t kHolderKindHash = TypeHash("TypeInfo::Object::3D::TestHolder");
constexpr std::uint32_t kBodyShader = 0x5001, kHairShader = 0x5002, kSwapShader = 0x5003;
constexpr std::uint32_t kTexturesName = 0x7E00, kWrongKindName = 0x7E01;
constexpr std::uint32_t kSlotBody = 0xB0D1, kSlotHair = 0x4A12, kSlotEyes = 0xE7E5;

// A payload holding one interned value: a textures object or a shader object.
class CHolderKind final : public IObjectTypeInfo {
public:
    CHolderKind(std::uint32_t hash, const char* name) : m_hash(hash), m_name(name) {}
    const char* GetKindName() const override { return m_name; }
    std::uint32_t GetTypeHash() const override { return m_hash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override { return i == 0 ? kThreeDTypeHash : 0u; }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR*, std::uint32_t, std::uint32_t) const override {
        return 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = new CRenderResourceHolder();
        object->PresetBuildSteps(0xFFu);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        delete static_cast<CRenderResourceHolder*>(object->m_instance);
        object->ClearInstance();
    }

private:
    std::uint32_t m_hash;
    const char* m_name;
};

class CTestModel final : public IModelDataView {
public:
    std::uint8_t GetLevelCount() const override { return std::uint8_t(counts.size() / 3); }
    std::uint8_t GetBindSlotCount() const override { return std::uint8_t(slots.size()); }
    std::uint16_t GetDrawEntryCount() const override { return std::uint16_t(entries.size()); }
    const std::uint32_t* GetBindSlotHashes() const override { return slots.data(); }
    const std::uint32_t* GetGroupCounts() const override { return counts.data(); }
    const SDrawItem* GetDrawEntries() const override { return entries.data(); }
    std::uint32_t GetObjectIdTableNameHash() const override { return oidTable; }
    std::uint32_t GetMaterialCount() const override { return std::uint32_t(materials.size()); }
    std::uint8_t GetMaterialId(std::uint32_t m) const override { return materials[m]; }
    void GetBounds(float h[4], float c[4]) const override {
        std::memcpy(h, halfExtents, 16);
        std::memcpy(c, centre, 16);
    }
    std::uint16_t GetJointCount() const override { return std::uint16_t(joints.size()); }
    const S_MODEL_JOINT* GetJoints() const override { return joints.data(); }
    const S_MODEL_RECORD_LIST* GetRecordList(std::uint32_t, bool) const override { return nullptr; }

    std::vector<std::uint32_t> slots;
    std::vector<std::uint32_t> counts;
    std::vector<SDrawItem> entries;
    std::uint32_t oidTable = 0;
    std::vector<std::uint8_t> materials;
    float halfExtents[4] = {1, 2, 3, 0};
    float centre[4] = {10, 20, 30, 0};
    std::vector<S_MODEL_JOINT> joints;
};

// Keys ascending; each 8-byte slot holds the bound object's name hash.
class CTestBindTable final : public IShaderBindTableView {
public:
    explicit CTestBindTable(std::map<std::uint32_t, std::uint32_t> bound) {
        for (const auto& [key, name] : bound) {
            keys.push_back(key);
            values.push_back(name);
        }
        table = {values.data(), keys.data(), std::uint32_t(keys.size())};
    }
    const qhgl::S_SORTED_KEY_TABLE* GetSlotTable() const override { return &table; }
    std::vector<std::uint32_t> keys;
    std::vector<std::uint64_t> values;
    qhgl::S_SORTED_KEY_TABLE table{};
};

class CTestIds final : public IObjectIdTableView {
public:
    std::uint32_t GetIdCount() const override { return std::uint32_t(ids.size()); }
    const std::uint32_t* GetIds() const override { return ids.data(); }
    std::vector<std::uint32_t> ids;
};

class CTestGroups final : public IMaterialGroupTableView {
public:
    struct S_GROUP {
        std::uint32_t value;
        std::vector<std::uint8_t> ids;
    };
    std::uint32_t GetGroupCount() const override { return std::uint32_t(groups.size()); }
    std::uint32_t GetGroupValue(std::uint32_t g) const override { return groups[g].value; }
    bool GroupHoldsMaterial(std::uint32_t g, std::uint8_t id) const override {
        return std::find(groups[g].ids.begin(), groups[g].ids.end(), id) != groups[g].ids.end();
    }
    std::vector<S_GROUP> groups;
};

class CTestPieces final : public IModelDataExView {
public:
    std::uint32_t GetPieceCount() const override { return std::uint32_t(groups.size()); }
    std::uint32_t GetBindSlotCount() const override { return std::uint32_t(slots.size()); }
    const std::uint32_t* GetBindSlotHashes() const override { return slots.data(); }
    std::uint32_t GetEntryStride() const override { return stride; }
    std::uint32_t GetLevelCount() const override { return 1; }
    const SDrawItem* GetEntries() const override { return entries.data(); }
    const std::uint32_t* GetPieceGroupCounts(std::uint32_t k) const override { return groups[k].data(); }
    bool Prepare(std::uint32_t bodies) override {
        preparedFor = bodies;
        return prepares;
    }
    std::vector<std::uint32_t> slots;
    std::uint32_t stride = 4;
    std::vector<SDrawItem> entries;
    std::vector<std::array<std::uint32_t, 3>> groups;
    std::uint32_t preparedFor = 0;
    bool prepares = true;
};

class CTestPhysics final : public IPhysicsDataView {
public:
    bool Prepare() override { return true; }
    std::uint32_t GetPreparedBodyCount() const override { return std::uint32_t(pieceNumbers.size()); }
    std::uint32_t GetBodyCount() const override { return std::uint32_t(pieceNumbers.size()); }
    std::uint32_t GetPieceNumberCount() const override { return std::uint32_t(pieceNumbers.size()); }
    const std::uint32_t* GetPieceNumbers() const override { return pieceNumbers.data(); }
    std::vector<std::uint32_t> pieceNumbers;
};

// An effect system and its instances: emitters with a matrix and twelve source parameters.
class CTestResource : public qhgl::CResource {
public:
    CTestResource() { SetReferenceCount(1); }
    void DeleteThis() override { delete this; }
};
class CTestInstance final : public CTestResource {
public:
    struct S_EMITTER {
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::vector<std::uint32_t> order;
        float sources[12] = {};
    };
    std::vector<S_EMITTER> emitters = std::vector<S_EMITTER>(2);
    void* mesh = nullptr;
};
class CTestRuntime final : public IEffectRuntime {
public:
    qhgl::CResource* CreateInstance(qhgl::CResource*, void* data, qhgl::CTextureSet*,
                                    qhgl::IMemoryAllocator*) override {
        effectData = data;
        last = new CTestInstance();
        return last;
    }
    void AttachMesh(qhgl::CResource* instance, void* mesh) override {
        static_cast<CTestInstance*>(instance)->mesh = mesh;
    }
    std::uint32_t GetEmitterCount(qhgl::CResource* instance) override {
        return std::uint32_t(static_cast<CTestInstance*>(instance)->emitters.size());
    }
    float* GetEmitterMatrix(qhgl::CResource* instance, std::uint32_t e) override {
        return static_cast<CTestInstance*>(instance)->emitters[e].matrix;
    }
    void SetEmitterSource(qhgl::CResource* instance, std::uint32_t e, std::uint32_t parameter,
                          float value) override {
        auto& emitter = static_cast<CTestInstance*>(instance)->emitters[e];
        emitter.order.push_back(parameter);
        emitter.sources[parameter] = value;
    }
    void* effectData = nullptr;
    CTestInstance* last = nullptr;
};

// The views behind the loaded files: each file's bytes are its key.
struct S_VIEWS {
    CTestModel model;
    CTestBindTable bindTable{{{kSlotBody, kBodyShader}, {kSlotHair, kHairShader}}};
    CTestBindTable swapA{{{kSlotBody, kSwapShader}}};
    CTestBindTable swapB{{}};
    CTestIds ids;
    CTestGroups groups;
    CTestPieces pieces;
    CTestPhysics physics;
};
S_VIEWS* g_views = nullptr;

std::uint32_t KeyOf(void* instance) {
    std::uint32_t key = 0;
    std::memcpy(&key, GetResourceData(static_cast<const S_RAW_RESOURCE*>(instance)), 4);
    return key;
}
const IModelDataView* ReadModel(void* instance) {
    return KeyOf(instance) == kModelFile ? &g_views->model : nullptr;
}
const IShaderBindTableView* ReadBindTable(void* instance) {
    switch (KeyOf(instance)) {
    case kBindTableFile:
        return &g_views->bindTable;
    case kSwapAFile:
        return &g_views->swapA;
    case kSwapBFile:
        return &g_views->swapB;
    default:
        return nullptr;
    }
}
const IObjectIdTableView* ReadIds(void* instance) {
    return KeyOf(instance) == kOidFile ? &g_views->ids : nullptr;
}
const IMaterialGroupTableView* ReadGroups(void* instance) {
    return KeyOf(instance) == kMaterialGroupFile ? &g_views->groups : nullptr;
}
IModelDataExView* ReadPieces(void* instance) {
    return KeyOf(instance) == kPiecesFile ? &g_views->pieces : nullptr;
}
IPhysicsDataView* ReadPhysics(void* instance) {
    return KeyOf(instance) == kPhysicsFile ? &g_views->physics : nullptr;
}
bool PrepareCollision(void* instance, std::uint32_t) {
    return KeyOf(instance) == kCollisionFile;
}
bool ReadCollision(void*, bool fromObjects, S_MODEL_COLLISION_TRANSFORM* out) {
    *out = {{fromObjects ? 2.0f : 1.0f, 0, 0, 0}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0}};
    return true;
}

S_RENDER_RESOURCE* HeldObjectValue(const CObject* object) {
    return object != nullptr ? static_cast<CRenderResourceHolder*>(object->m_instance)->m_resource : nullptr;
}

SDrawItem Entry(std::uint32_t bindSlot, std::uint32_t parameterSlot, const void* bindings) {
    SDrawItem entry{};
    entry.parts[SDrawItem::Shader] = reinterpret_cast<const void*>(std::uintptr_t(bindSlot));
    entry.parts[SDrawItem::Textures] = reinterpret_cast<const void*>(std::uintptr_t(parameterSlot));
    entry.parts[SDrawItem::BindingTables] = bindings;
    return entry;
}

struct S_PARAMETERS {
    std::vector<S_PARAMETER_RECORD> records;
    std::vector<std::vector<std::uint32_t>> words; // storage the records point into
    std::vector<std::vector<float>> floats;

    S_PARAMETERS& Hash(const char* name, std::uint32_t value) { return Words(name, {value}, 0x5000001u); }
    S_PARAMETERS& Hashes(const char* name, std::vector<std::uint32_t> values) {
        const auto code = 0x5000000u | std::uint32_t(values.size());
        return Words(name, std::move(values), code);
    }
    S_PARAMETERS& Floats(const char* name, std::vector<float> values, std::uint32_t code) {
        floats.push_back(std::move(values));
        records.push_back({code, qhgl::ComputeNameHash(name), name, 0, floats.back().data()});
        return *this;
    }
    S_PARAMETERS& Words(const char* name, std::vector<std::uint32_t> values, std::uint32_t code) {
        words.push_back(std::move(values));
        records.push_back({code, qhgl::ComputeNameHash(name), name, 0, words.back().data()});
        return *this;
    }
    S_PARAMETERS() {
        words.reserve(64);
        floats.reserve(64);
    }
};

class ModelDisplaysetTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_views = &m_views;
        m_readers.modelData = &ReadModel;
        m_readers.bindTable = &ReadBindTable;
        m_readers.objectIdTable = &ReadIds;
        m_readers.materialGroups = &ReadGroups;
        m_readers.collisionTransform = &ReadCollision;
        m_readers.modelDataEx = &ReadPieces;
        m_readers.physicsData = &ReadPhysics;
        m_readers.prepareCollisionDataEx = &PrepareCollision;
        SetModelResourceReaders(&m_readers);
        SetEffectRuntime(&m_runtime);

        ASSERT_TRUE(m_services.IsReady());
        m_engine.SetRenderer(&m_renderer);
        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(24)));
        const S_TYPE_REGISTRATION_STEP steps[] = {
            NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo"),
            NamedStep(&RegisterCategory<kObjectCategoryHash, kTypeInfoRootHash>, "Object"),
            NamedStep(&RegisterCategory<kThreeDTypeHash, kObjectCategoryHash>, "3D"),
            NamedStep(&RegisterCategory<kDisplaysetTypeHash, kThreeDTypeHash>, "Displayset"),
            NamedStep(&RegisterCategory<TypeHash("TypeInfo::Resource"), kTypeInfoRootHash>, "Resource"),
            NamedStep(&RegisterCategory<kGeneralResourceHash, TypeHash("TypeInfo::Resource")>, "General"),
        };
        ASSERT_TRUE(RunTypeRegistrationSteps(&m_engine, steps));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(kBinaryFileHash, &m_binary)));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(kSceneDatabaseHash, &m_scene)));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(kTexturesKindHash, &m_texturesKind)));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(kHolderKindHash, &m_holderKind)));
        ASSERT_TRUE(IsSuccess(RegisterRenderObjectKinds(&m_engine)));
        ASSERT_TRUE(IsSuccess(m_engine.EndTypeRegistration()));
        ASSERT_TRUE(test_support::PushNamingLayer(m_engine));

        m_folder = std::filesystem::path(::testing::TempDir()) /
                   ("model_displayset_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        qhgl::test::S_DATABASE package;
        for (std::uint32_t key : kFiles) {
            qhgl::test::S_RESOURCE r;
            r.key = key;
            r.typeHash = kBinaryFileHash;
            r.location = 2;
            r.plain.resize(4);
            std::memcpy(r.plain.data(), &key, 4);
            package.resources.push_back(r);
        }
        const std::string path = (m_folder / "models.rdb").string();
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, package));
        m_analyzer = CPackageAnalyzer::CreateAnalyzer(&m_engine, 1, 1, 2, nullptr, 0);
        ASSERT_TRUE(IsSuccess(m_engine.BeginResourceInformation(1, m_analyzer, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(m_engine.AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(m_engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));

        Named(m_texturesKind, kTexturesName, 0x7E7);
        Named(m_texturesKind, kDefaultTexturesNameHash, 0xDEF);
        Named(m_holderKind, kWrongKindName, 0);
        Named(m_holderKind, kBodyShader, 0x100);
        Named(m_holderKind, kHairShader, 0x200);
        Named(m_holderKind, kSwapShader, 0x300);
        m_baseline = m_renderer.ValueTable().EntryCount();
    }
    void TearDown() override {
        for (CObject* object : m_objects) {
            object->Release(nullptr, &m_engine);
        }
        EXPECT_EQ(m_renderer.ValueTable().EntryCount(), m_baseline);
        for (CObject* object : m_named) {
            auto* holder = static_cast<CRenderResourceHolder*>(object->m_instance);
            m_renderer.ReleaseRenderResource(&m_engine, nullptr, holder->m_resource);
            holder->m_resource = nullptr;
        }
        EXPECT_TRUE(m_engine.PopSceneDatabase(nullptr));
        m_engine.Shutdown();
        if (m_analyzer != nullptr) {
            CPackageAnalyzer::DestroyAnalyzer(m_analyzer);
        }
        m_renderer.DrainDeferredReleases(true);
        std::filesystem::remove_all(m_folder);
        SetModelResourceReaders(nullptr);
        SetEffectRuntime(nullptr);
        m_effectSystem->Release();
        g_views = nullptr;
    }

    // A named object whose payload holds a one-word value (none for 0).
    void Named(CHolderKind& kind, std::uint32_t name, std::uint32_t word) {
        CObject* object = m_engine.CreateObject(nullptr, &kind, nullptr);
        ASSERT_NE(object, nullptr);
        if (word != 0) {
            static_cast<CRenderResourceHolder*>(object->m_instance)->m_resource =
                m_renderer.AcquireRenderResource(&m_engine, nullptr, {0, MakeRenderValueType(5, 1), &word});
            m_named.push_back(object);
        }
        ASSERT_NE(m_engine.AcquireObjectFromRoot(nullptr, object, nullptr, name), nullptr);
        object->Release(nullptr, &m_engine);
    }
    S_RENDER_RESOURCE* ValueOf(std::uint32_t name) {
        CObjectReference* reference = m_engine.FindObjectByNameHash(nullptr, name);
        auto* holder = static_cast<CRenderResourceHolder*>(CObjectReference::Get(reference)->m_instance);
        CObjectReference::Release(reference, nullptr, &m_engine);
        return holder->m_resource;
    }
    // The least a model needs: its data and its shader bind table.
    static S_PARAMETERS Basic() {
        S_PARAMETERS p;
        p.Hash("QHGLModelDataResourceHash", kModelFile)
            .Hash("QHGLShaderBindTableResourceHash", kBindTableFile);
        return p;
    }
    template <class Payload = CModelDisplayset>
    Payload* Make(const S_PARAMETERS& p, std::uint32_t kind = kModelTypeHash) {
        const CParameterList list{std::uint32_t(p.records.size()), p.records.data()};
        CObject* object = m_engine.CreateObject(
            nullptr, dynamic_cast<IObjectTypeInfo*>(m_engine.FindTypeInfo(kind)), &list);
        if (object == nullptr) {
            return nullptr;
        }
        m_objects.push_back(object);
        return static_cast<Payload*>(object->m_instance);
    }
    // Builds until complete (the files load on the resource scheduler's thread); false on a failed build.
    bool BuildFully() {
        CObject* object = m_objects.back();
        for (int i = 0; i < 20000; ++i) {
            if (IsSuccess(object->Build(nullptr, &m_engine))) {
                return object->m_instance != nullptr;
            }
            if (object->m_instance == nullptr) {
                return false;
            }
            plat::Sleep(1);
        }
        return false;
    }

    S_VIEWS m_views;
    S_MODEL_RESOURCE_READERS m_readers;
    std::filesystem::path m_folder;
    qhgl::test::CTestAllocator m_heap;
    qhgl::test::CEngineServices m_services;
    CBinaryFileTypeInfo m_binary;
    CSceneDatabaseTypeInfo m_scene;
    CHolderKind m_texturesKind{kTexturesKindHash, "Textures"};
    CHolderKind m_holderKind{kHolderKindHash, "TestHolder"};
    CTestRuntime m_runtime;
    CTestResource* m_effectSystem = new CTestResource();
    CRenderer m_renderer{[this] {
        SRendererCreateParams params;
        params.effectSystem = m_effectSystem;
        params.valueAllocator = params.nodeAllocator = params.blockAllocator = &m_heap;
        params.valueCapacity = 64;
        return params;
    }()};
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_services.Files(), 0}};
    CPackageAnalyzer* m_analyzer = nullptr;
    std::vector<CObject*> m_objects;
    std::vector<CObject*> m_named;
    std::uint32_t m_baseline = 0;
};

TEST_F(ModelDisplaysetTest, SettingsKeptAtCreation) {
    S_PARAMETERS p = Basic();
    p.Floats("ClipDistance", {10.0f}, 0x8000001u)
        .Floats("ShadowClipDistance", {-5.0f}, 0x8000001u)
        .Floats("ShadowClipScaleBiasMin", {-2, 3, -4}, 0x8000003u)
        .Floats("ForceRegisterNormalZDistance", {7.5f}, 0x8000001u)
        .Floats("ClothParamSoftly", {1, 2, 3}, 0x8000003u)
        .Hash("TexturesRenderStateObjectHash", kTexturesName)
        .Hashes("OccluderAttachmentNameHash", {0xA1, 0xA2, 0xA3})
        .Hashes("OccluderShapeType", {0, 1, 0})
        .Floats("OccluderRadius", {0.5f, 9.0f, 1.5f}, 0x8000003u);
    CModelDisplayset* model = Make(p);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->m_clipDistanceSquared, 100.0f);
    EXPECT_EQ(model->m_shadowClipDistanceSquared, -1.0f);
    EXPECT_EQ(std::vector<float>(model->m_shadowClipScaleBiasMin, model->m_shadowClipScaleBiasMin + 3),
              (std::vector<float>{2, 3, 4}));
    EXPECT_EQ(model->m_featureFlags & kModelFeatureShadowClipScaleBias, 0u);
    EXPECT_EQ(model->GetForceRegisterNormalZDistance(), 7.5f);
    EXPECT_EQ(model->m_clothParamSoftlyCount, 3u);
    ASSERT_NE(model->m_textures, nullptr);
    EXPECT_EQ(static_cast<CRenderResourceHolder*>(model->m_textures->m_instance)->m_resource,
              ValueOf(kTexturesName));
    ASSERT_NE(model->m_occluderSet, nullptr);
    EXPECT_EQ(model->m_occluderSet->m_sphereCount, 2u);
    EXPECT_EQ(model->m_occluderSet->m_records[0].radius, 0.5f);
    EXPECT_EQ(model->m_occluderSet->m_records[1].radius, 0.0f);
    EXPECT_EQ(model->m_occluderSet->m_records[2].radius, 1.5f);
    // Not drawable before the build.
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 5;
    model->GetDrawEntries(0, 0.0f, &entries, &count);
    EXPECT_EQ(count, 0u);

    // A wrong-kind textures object gives way to the default; "NoUseTextures" takes none at all; occluder
    // arrays of different lengths give no occluder set; a positive first scale-bias value sets its flag.
    S_PARAMETERS q = Basic();
    q.Hash("TexturesRenderStateObjectHash", kWrongKindName)
        .Floats("ShadowClipScaleBiasMin", {0.5f, 1, 1}, 0x8000003u)
        .Hashes("OccluderAttachmentNameHash", {1, 2, 3})
        .Hashes("OccluderShapeType", {0, 0, 0})
        .Floats("OccluderRadius", {1, 1}, 0x8000002u);
    CModelDisplayset* fallback = Make(q);
    ASSERT_NE(fallback, nullptr);
    ASSERT_NE(fallback->m_textures, nullptr);
    EXPECT_EQ(static_cast<CRenderResourceHolder*>(fallback->m_textures->m_instance)->m_resource,
              ValueOf(kDefaultTexturesNameHash));
    EXPECT_EQ(fallback->m_occluderSet, nullptr);
    EXPECT_NE(fallback->m_featureFlags & kModelFeatureShadowClipScaleBias, 0u);
    S_PARAMETERS r = Basic();
    r.Hash("TexturesRenderStateObjectHash", kTexturesName).Hash("NoUseTextures", 1);
    CModelDisplayset* none = Make(r);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->m_textures, nullptr);
}

TEST_F(ModelDisplaysetTest, RefusalsAndCollisionLists) {
    S_PARAMETERS noBindTable;
    noBindTable.Hash("QHGLModelDataResourceHash", kModelFile);
    EXPECT_EQ(Make(noBindTable), nullptr);
    S_PARAMETERS badSwing = Basic();
    badSwing.Hash("QHGLSwingDataResourceHash", 0x12345);
    EXPECT_EQ(Make(badSwing), nullptr);
    S_PARAMETERS zeroSwing = Basic();
    zeroSwing.Hash("QHGLSwingDataResourceHash", 0);
    EXPECT_NE(Make(zeroSwing), nullptr);
    S_PARAMETERS badSwap = Basic();
    badSwap.Hashes("BVHCollisionResourceNameHash", {})
        .Hashes("QHGLShaderBindTableResourceHashForSwap", {0x999});
    EXPECT_EQ(Make(badSwap), nullptr);
    // Nothing taken by the refusals is left counted.
    EXPECT_EQ(CObjectTable::FindEntry(&m_engine, kModelFile)->GetUseCount(), 1u);

    struct S_CASE {
        bool withBvhRecord;
        std::vector<std::uint32_t> bvh, g1co;
        std::uint32_t collisions;
        bool objectFlag;
        std::uint32_t swaps;
    } cases[] = {
        {false, {}, {kCollisionFile}, 0, false, 0},               // no BVH record: nothing read
        {true, {kCollisionFile}, {kCollisionFile}, 0, false, 1},  // equal lengths: none
        {true, {}, {kCollisionFile, kCollisionFile}, 2, true, 1}, // the longer G1CO list
        {true, {kCollisionFile, kCollisionFile}, {kCollisionFile}, 2, false, 1}, // the longer BVH list
    };
    for (const S_CASE& c : cases) {
        S_PARAMETERS p = Basic();
        if (c.withBvhRecord) {
            p.Hashes("BVHCollisionResourceNameHash", c.bvh);
        }
        p.Hashes("G1COCollisionResourceNameHash", c.g1co)
            .Hashes("QHGLShaderBindTableResourceHashForSwap", {kSwapAFile})
            .Hashes("G1COCollisionResourceAttachedOIDNameHashArray", {0xAA, 0xBB});
        CModelDisplayset* model = Make(p);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->m_collisionCount, c.collisions);
        EXPECT_EQ((model->m_featureFlags & kModelFeatureObjectCollisions) != 0, c.objectFlag);
        EXPECT_EQ(model->m_swapSetCount, c.swaps);
        EXPECT_EQ(CObjectList::GetCount(m_objects.back()), 10 + c.collisions + c.swaps);
        if (c.objectFlag) {
            ASSERT_NE(model->m_collisionAttachHashes, nullptr);
            EXPECT_EQ(model->m_collisionAttachHashes[0], 0xBBu); // last value first
        }
    }
}

TEST_F(ModelDisplaysetTest, BuildCopiesAndBindsTheEntries) {
    // Two levels: level 0 groups (2, 1, 1), level 1 starts where level 0's third count says.
    const S_MODEL_BINDING bindings[] = {{"coeffs", 0, 5, 1, &kBodyShader}, {"tint", 1, 5, 1, &kHairShader}};
    const S_MODEL_BINDING_DESCRIPTION description{2, bindings};
    CTestModel& data = m_views.model;
    data.slots = {kSlotBody, kSlotHair, kSlotEyes};
    data.counts = {2, 1, 1, 1, 0, 0};
    data.entries = {Entry(kSlotBody, 3, &description), Entry(kSlotHair, 0, nullptr),
                    Entry(kSlotEyes, 1, nullptr), Entry(0xDEAD, 2, nullptr)};
    data.oidTable = kOidFile;
    data.materials = {7, 8, 9};
    m_views.ids.ids = {0xA1, 0xAA, 0xBB};
    m_views.groups.groups = {{100, {1}}, {200, {8, 7}}, {300, {8}}};

    S_PARAMETERS p = Basic();
    p.Hash("TexturesRenderStateObjectHash", kTexturesName)
        .Hash("QHGLMaterialGroupBindTableResourceHash", kMaterialGroupFile)
        .Hashes("BVHCollisionResourceNameHash", {})
        .Hashes("G1COCollisionResourceNameHash", {kCollisionFile, kCollisionFile})
        .Hashes("G1COCollisionResourceAttachedOIDNameHashArray", {0xAA, 0xCC})
        .Hashes("QHGLShaderBindTableResourceHashForSwap", {kSwapAFile, 0, kSwapBFile})
        .Hashes("OccluderAttachmentNameHash", {0xBB, 0xEE})
        .Hashes("OccluderShapeType", {0, 1})
        .Floats("OccluderRadius", {1, 2}, 0x8000002u);
    CModelDisplayset* model = Make(p);
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(BuildFully());

    EXPECT_EQ(CModelDisplayset::GetModelData(&m_engine, m_objects.back()), model->m_modelData);
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 0;
    model->GetDrawEntries(1, 0.0f, &entries, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(entries, model->m_drawEntries + 2);
    model->GetDrawEntries(0, 1.0f, &entries, &count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(entries, model->m_drawEntries + 1); // level 1 starts at t[2] = 1
    model->GetDrawEntries(3, 0.0f, &entries, &count);
    EXPECT_EQ(entries, nullptr);
    float minimum[4], maximum[4];
    ASSERT_TRUE(model->GetLocalBounds(minimum, maximum));
    EXPECT_EQ(std::vector<float>(minimum, minimum + 4), (std::vector<float>{9, 18, 27, 0}));
    EXPECT_EQ(std::vector<float>(maximum, maximum + 4), (std::vector<float>{11, 22, 33, 0}));

    // Shaders and textures from the bound objects; an unlisted slot hash binds nothing.
    const SDrawItem* all = model->m_drawEntries;
    EXPECT_EQ(all[0].parts[SDrawItem::Shader], ValueOf(kBodyShader));
    EXPECT_EQ(all[1].parts[SDrawItem::Shader], ValueOf(kHairShader));
    EXPECT_EQ(all[2].parts[SDrawItem::Shader], nullptr); // the table binds nothing to the eyes
    EXPECT_EQ(all[0].parts[SDrawItem::Textures], ValueOf(kTexturesName));
    // The binding tables: [index list, hash list, binding 0, binding 1].
    const auto* tables = static_cast<const S_RENDER_RESOURCE*>(all[0].parts[SDrawItem::BindingTables]);
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(RenderValueCount(tables->m_typeWord), 4u);
    const auto* hashes = static_cast<S_RENDER_RESOURCE* const*>(tables->m_elements)[1];
    EXPECT_EQ(static_cast<const std::uint32_t*>(hashes->m_elements)[0], 0x7747E11Au);
    EXPECT_NE(model->m_featureFlags & kModelFeatureCoeffs, 0u);

    // Swap slots (A, empty, B): two used sets; A binds the body slot to its own shader, B nothing.
    EXPECT_EQ(model->m_swapSetsUsed, 2u);
    ASSERT_NE(model->m_swapSetIndex, nullptr);
    EXPECT_EQ(std::vector<std::int16_t>(model->m_swapSetIndex, model->m_swapSetIndex + 3),
              (std::vector<std::int16_t>{0, -1, 1}));
    EXPECT_EQ(HeldObjectValue(model->m_swapBindSlotObjects[0]), ValueOf(kSwapShader));
    EXPECT_EQ(model->m_swapBindSlotObjects[3], nullptr);
    EXPECT_NE(model->m_swapEntryBindings[0], nullptr);
    ASSERT_NE(model->m_entryBindSlots, nullptr);
    EXPECT_EQ(model->m_entryBindSlots[3][0], 0u); // parameter slot 3: bind slot 0, entry ordinal 0
    EXPECT_EQ(model->m_entryBindSlots[3][1], 0u);

    // The object-id table resolves attach points: collisions last first (0xCC, 0xAA), occluders in order.
    EXPECT_EQ(model->m_collisionAttachIndex[0], 0xFFFFFFFFu);
    EXPECT_EQ(model->m_collisionAttachIndex[1], 1u);
    EXPECT_EQ(model->m_occluderSet->m_records[0].attachPoint, 2u);
    EXPECT_EQ(model->m_occluderSet->m_records[1].attachPoint, 0xFFFFFFFFu);
    EXPECT_EQ(model->m_collisionTransforms[0].centre[0], 2.0f); // read as collision objects
    // The first group holding a material gives its value; a material in none keeps 0.
    ASSERT_EQ(model->m_materialCount, 3u);
    EXPECT_EQ(
        std::vector<std::uint32_t>(model->m_materialGroupOfMaterial, model->m_materialGroupOfMaterial + 3),
        (std::vector<std::uint32_t>{200, 200, 0}));
}

TEST_F(ModelDisplaysetTest, BuildWithoutReadersOrWithBadCountsFails) {
    m_views.model.slots = {kSlotBody};
    m_views.model.counts = {1, 1, 5}; // the third group reaches past the two entries
    m_views.model.entries = {Entry(kSlotBody, 0, nullptr), Entry(kSlotBody, 1, nullptr)};
    ASSERT_NE(Make(Basic()), nullptr);
    EXPECT_FALSE(BuildFully());
    m_views.model.counts = {1, 1, 0};
    m_readers.modelData = nullptr; // no layer can read the model data
    ASSERT_NE(Make(Basic()), nullptr);
    EXPECT_FALSE(BuildFully());
    m_readers.modelData = &ReadModel;
    CModelDisplayset* model = Make(Basic());
    ASSERT_TRUE(BuildFully());
    EXPECT_EQ(model->m_oidTable, nullptr); // no object-id table: step 2 passes on
}

TEST_F(ModelDisplaysetTest, DestructionModelRegroupsThePieces) {
    // Two pieces with group counts (2, 1, 0) and (1, 0, 1); piece 1 is not in the physics data's list.
    CTestPieces& pieces = m_views.pieces;
    pieces.slots = {kSlotBody};
    pieces.groups = {{2, 1, 0}, {1, 0, 1}};
    for (std::uint32_t i = 0; i < 8; ++i) {
        pieces.entries.push_back(Entry(kSlotBody, 0, nullptr));
        pieces.entries.back().parts[SDrawItem::Constants] =
            reinterpret_cast<const void*>(std::uintptr_t(i + 1));
    }
    m_views.physics.pieceNumbers = {0, 7};
    S_PARAMETERS p;
    p.Hash("QHGLShaderBindTableResourceHash", kBindTableFile)
        .Hash("QHGLPhysicsDataResourceHash", kPhysicsFile)
        .Hash("QHGLCollisionDataExResourceHash", kCollisionFile)
        .Hash("QHGLModelDataExResourceHash", kPiecesFile)
        .Hash("TexturesRenderStateObjectHash", kTexturesName);
    auto* wall = Make<CDestructionModelDisplayset>(p, kDestructionModelTypeHash);
    ASSERT_NE(wall, nullptr);
    ASSERT_TRUE(BuildFully());
    EXPECT_EQ(pieces.preparedFor, 2u);
    EXPECT_EQ(wall->m_groupCount0, 3u);
    EXPECT_EQ(wall->m_groupCount1, 1u);
    EXPECT_EQ(wall->m_groupCount2, 1u);
    // Group 0 of piece 0 (entries 1, 2), of piece 1 (5); group 1 of piece 0 (3); group 2 of piece 1 (6).
    std::vector<std::uintptr_t> order;
    for (std::uint32_t i = 0; i < 5; ++i) {
        order.push_back(reinterpret_cast<std::uintptr_t>(wall->m_drawEntries[i].parts[SDrawItem::Constants]));
    }
    EXPECT_EQ(order, (std::vector<std::uintptr_t>{1, 2, 5, 3, 6}));
    EXPECT_EQ(std::vector<std::uint32_t>(wall->m_entryBody, wall->m_entryBody + 5),
              (std::vector<std::uint32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(wall->m_drawEntries[0].parts[SDrawItem::Shader], ValueOf(kBodyShader));
    EXPECT_EQ(wall->m_drawEntries[4].parts[SDrawItem::Textures], ValueOf(kTexturesName));
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 0;
    wall->GetDrawEntries(2, 0.0f, &entries, &count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(entries, wall->m_drawEntries + 4);
    EXPECT_EQ(std::vector<std::uint8_t>(wall->m_bodyVisible, wall->m_bodyVisible + 2),
              (std::vector<std::uint8_t>{1, 1}));

    // The placeable-facing flags and parameters.
    bool a = true, b = false;
    wall->AccessDisplayFlags2And14(0, &a, &b);
    EXPECT_EQ(wall->m_displayFlags & 0x4004u, 0x4u);
    b = true;
    wall->AccessDisplayFlags2And14(2, &a, &b); // nothing
    a = b = false;
    wall->AccessDisplayFlags2And14(1, &a, &b);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    const float colour[3] = {1, 2, 3}, vector[4] = {4, 5, 6, 7};
    wall->SetSurfaceParameters(true, false, true, false, 9, colour, vector, 0.5f);
    EXPECT_EQ(wall->m_surfaceVector[3], 1.0f);
    EXPECT_EQ(wall->m_surfaceScalar, 7.0f);
    EXPECT_EQ(wall->m_displayFlags & 0xB002u, 0x2002u);

    // Retired entries live three more frames: released on the fourth aging, after which the age is 1.
    auto* retired = static_cast<SDrawItem*>(m_heap.AllocateCleared(sizeof(SDrawItem), nullptr));
    const std::uint32_t word = 77;
    retired->parts[SDrawItem::Constants] = m_renderer.AcquireRenderResource(
        &m_engine, nullptr, {0, MakeRenderValueType(5, 1), const_cast<std::uint32_t*>(&word)});
    wall->RetireDrawEntries(&m_engine, nullptr, retired, 1);
    for (int frame = 0; frame < 3; ++frame) {
        wall->AgeRetiredDrawEntries(&m_engine, nullptr);
        EXPECT_NE(wall->m_retiredEntries, nullptr);
    }
    wall->AgeRetiredDrawEntries(&m_engine, nullptr);
    EXPECT_EQ(wall->m_retiredEntries, nullptr);
    EXPECT_EQ(wall->m_retiredAge, 1u);
}

TEST_F(ModelDisplaysetTest, DestructionModelRefusals) {
    m_views.pieces.slots = {kSlotEyes}; // the bind table names no object for it
    m_views.pieces.groups = {{1, 0, 0}};
    m_views.pieces.entries = {Entry(kSlotEyes, 0, nullptr), {}, {}, {}};
    S_PARAMETERS p;
    p.Hash("QHGLShaderBindTableResourceHash", kBindTableFile)
        .Hash("QHGLPhysicsDataResourceHash", kPhysicsFile)
        .Hash("QHGLCollisionDataExResourceHash", kCollisionFile);
    EXPECT_EQ(Make<CDestructionModelDisplayset>(p, kDestructionModelTypeHash), nullptr); // no pieces resource
    p.Hash("QHGLModelDataExResourceHash", kPiecesFile);
    ASSERT_NE(Make<CDestructionModelDisplayset>(p, kDestructionModelTypeHash), nullptr);
    EXPECT_FALSE(BuildFully()); // an unbound slot fails the build
    m_views.pieces.slots = {kSlotBody};
    m_views.pieces.groups = {{3, 1, 1}}; // more than the stride of 4
    ASSERT_NE(Make<CDestructionModelDisplayset>(p, kDestructionModelTypeHash), nullptr);
    EXPECT_FALSE(BuildFully());
    m_views.pieces.groups.clear(); // no pieces: built, nothing drawn
    auto* empty = Make<CDestructionModelDisplayset>(p, kDestructionModelTypeHash);
    ASSERT_TRUE(BuildFully());
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 9;
    empty->GetDrawEntries(0, 0.0f, &entries, &count);
    EXPECT_EQ(count, 0u);
    // The refused creation and the failed builds gave their uses back.
    EXPECT_EQ(CObjectTable::FindEntry(&m_engine, kPiecesFile)->GetUseCount(), 1u);
}

TEST_F(ModelDisplaysetTest, EffectPlacesItsEmitters) {
    S_PARAMETERS none;
    none.Hash("QHGLEffectDataResourceHash", 0x999);
    EXPECT_EQ(Make<CEffectDisplayset>(none, kEffectTypeHash), nullptr); // no such effect data

    const float scale[3] = {2, 1, 1};
    S_PARAMETERS p;
    p.Hash("QHGLEffectDataResourceHash", kEffectFile)
        .Hash("Flag", 0xFFF)
        .Floats("WorldScale", {scale[0], scale[1], scale[2]}, 0x8000003u)
        .Floats("WorldPosition", {5, 6, 7}, 0x8000003u)
        .Floats("SourceAlpha", {0.25f}, 0x8000001u)
        .Floats("SourceUser1", {3.0f}, 0x8000001u);
    auto* effect = Make<CEffectDisplayset>(p, kEffectTypeHash);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(CObjectList::GetCount(m_objects.back()), 1u);
    ASSERT_TRUE(BuildFully());
    ASSERT_NE(m_runtime.last, nullptr);
    EXPECT_EQ(effect->m_instance, m_runtime.last);
    EXPECT_EQ(KeyOf(m_runtime.effectData), kEffectFile);
    // An identity emitter becomes the world matrix: x stretched by 2, the position in the last row.
    const CTestInstance::S_EMITTER& emitter = m_runtime.last->emitters[1];
    EXPECT_EQ(emitter.matrix[0], 2.0f);
    EXPECT_EQ(emitter.matrix[5], 1.0f);
    EXPECT_EQ(std::vector<float>(emitter.matrix + 12, emitter.matrix + 16), (std::vector<float>{5, 6, 7, 1}));
    // Every source in bit order, mapped to its parameter.
    EXPECT_EQ(emitter.order, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 6, 7}));
    EXPECT_EQ(emitter.sources[11], 0.25f);
    EXPECT_EQ(emitter.sources[7], 3.0f);
    // A second build call changes nothing.
    CTestInstance* first = m_runtime.last;
    EXPECT_TRUE(IsSuccess(m_objects.back()->Build(nullptr, &m_engine)));
    EXPECT_EQ(effect->m_instance, first);

    // Without the runtime no instance can be made: the build fails and the object keeps no payload.
    SetEffectRuntime(nullptr);
    ASSERT_NE(Make<CEffectDisplayset>(p, kEffectTypeHash), nullptr);
    EXPECT_FALSE(BuildFully());
    SetEffectRuntime(&m_runtime);
}

TEST(ModelSdfPlacement, FromTheFirstTwoJoints) {
    const float centre[3] = {4, 6, 8};
    float offset[3] = {9, 9, 9}, rotation[4] = {0, 0, 0, 1}, inverse[3] = {1, 1, 1};
    S_MODEL_JOINT joints[2] = {{{2, 1, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}},
                               {{1, 1, 1, 0}, {0, 0, 0, 1}, {1, 2, 3, 0}}};
    EXPECT_FALSE(ComputeModelSdfPlacement(joints, 1, centre, offset, rotation, inverse));
    EXPECT_EQ(offset[0], 9.0f); // one joint keeps the defaults
    ASSERT_TRUE(ComputeModelSdfPlacement(joints, 2, centre, offset, rotation, inverse));
    EXPECT_EQ(std::vector<float>(inverse, inverse + 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    // t = (2 * 1, 2, 3) + (1, 0, 0) = (3, 2, 3); offset = (c - t) / scale = (0.5, 4, 5).
    EXPECT_EQ(std::vector<float>(offset, offset + 3), (std::vector<float>{0.5f, 4, 5}));
    // A quarter turn about z on joint 0: the stored rotation is its conjugate.
    const float s = std::sqrt(0.5f);
    joints[0] = {{1, 1, 1, 0}, {0, 0, s, s}, {0, 0, 0, 0}};
    joints[1] = {{1, 1, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}};
    ASSERT_TRUE(ComputeModelSdfPlacement(joints, 2, centre, offset, rotation, inverse));
    EXPECT_NEAR(rotation[2], -s, 1e-6f);
    EXPECT_NEAR(rotation[3], s, 1e-6f);
    // t = rotate((1, 0, 0)) = (0, 1, 0); c - t = (4, 5, 8) turned back a quarter: (5, -4, 8).
    EXPECT_NEAR(offset[0], 5.0f, 1e-5f);
    EXPECT_NEAR(offset[1], -4.0f, 1e-5f);
    EXPECT_NEAR(offset[2], 8.0f, 1e-5f);
    joints[1].scale[1] = 0.0f;
    EXPECT_FALSE(ComputeModelSdfPlacement(joints, 2, centre, offset, rotation, inverse));
}

TEST(ModelDrawGroups, LevelStartsAndGroups) {
    const std::uint32_t counts[] = {4, 2, 1, 3, 3, 3};
    std::uint32_t first = 0, count = 0;
    const struct {
        std::uint32_t level, group, first, count;
        bool found;
    } cases[] = {{0, 0, 0, 4, true}, {0, 1, 4, 2, true},  {0, 2, 6, 1, true}, {1, 0, 1, 3, true},
                 {1, 2, 7, 3, true}, {0, 3, 0, 0, false}, {2, 0, 0, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(LocateModelDrawGroup(counts, 2, c.level, c.group, &first, &count), c.found);
        EXPECT_EQ(first, c.first) << c.level << " " << c.group;
        EXPECT_EQ(count, c.count);
    }
}

} // namespace
} // namespace wexo::impl_qhgl
