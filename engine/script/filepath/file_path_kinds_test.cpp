// The file-path kinds: effect meshes read from a file on the recording device, the model file prefix, the
// video record with the application's answer, the light-probe holder's retry and the effect data loader slot.
#include "engine/script/filepath/file_path_kinds.h"

#include <string>
#include <vector>

#include "engine/core/io/file_system.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/io/io_test_support.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/physics/rigid/effect_mesh_data.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/rigid/effect_mesh_writer.h"

namespace {

using Kind = CFilePathKindTypeInfo::E_KIND;

class CCounted final : public qhgl::CResource {
public:
    void DeleteThis() override { ++*deleted; }
    int* deleted = nullptr;
};

int g_deleted = 0;
CCounted g_counted;
int g_loads = 0;

qhgl::CResource* LoadCounted(qhgl::IInputStream* stream, qhgl::IMemoryAllocator*) {
    std::uint8_t first = 0;
    stream->ReadByte(&first);
    // The first request fails; later ones give the object.
    if (++g_loads == 1 || first != 'L') {
        return nullptr;
    }
    g_counted.deleted = &g_deleted;
    g_counted.SetReferenceCount(1);
    return &g_counted;
}

void Resolve(S_VIDEO_PATH_REQUEST* request) {
    EXPECT_STREQ(request->fileName, "opening.usm");
    std::strcpy(request->path, "archive.bin");
    request->offset = 4096;
    request->size = 777;
}

class FilePathKinds : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(m_files.Initialize());
        m_system->SetFileSystem(&m_files);
        ASSERT_TRUE(wexo::IsSuccess(m_engine.BeginTypeRegistration(8)));
        m_engine.EndTypeRegistration();
    }
    void TearDown() override {
        for (auto& [object, kind] : m_made) {
            object->Release(nullptr, &m_engine);
        }
        m_engine.Shutdown();
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
        m_system->SetFileSystem(nullptr);
        SetVideoPathResolver(nullptr);
        SetEffectDataLoader(nullptr);
        SetLightProbeDataLoader(nullptr);
        DeviceTest::TearDown();
    }
    wexo::CObject* Make(CFilePathKindTypeInfo* kind, const std::string& path, std::uint32_t pathHash) {
        wexo::S_PARAMETER_RECORD record{0x1000000u | static_cast<std::uint32_t>(path.size()), pathHash, "", 0,
                                        path.data()};
        wexo::CParameterList list{path.empty() ? 0u : 1u, &record};
        wexo::CObject* object = m_engine.CreateObject(nullptr, kind, &list);
        if (object != nullptr) {
            m_made.emplace_back(object, kind);
        }
        return object;
    }
    std::string Write(const char* name, const std::vector<std::uint8_t>& bytes) {
        return m_folder.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    qhgl::io_testing::CTempFolder m_folder;
    qhgl::CFileSystem m_files;
    qhgl::test::CTestAllocator m_heap;
    wexo::CEngine m_engine{wexo::S_ENGINE_SETUP{&m_heap, nullptr, nullptr, nullptr, 0}};
    std::vector<std::pair<wexo::CObject*, CFilePathKindTypeInfo*>> m_made;
    CFilePathKindTypeInfo m_effectMesh{Kind::EFFECT_MESH_DATA};
    CFilePathKindTypeInfo m_model{Kind::MODEL_DATA};
    CFilePathKindTypeInfo m_effect{Kind::EFFECT_DATA};
    CFilePathKindTypeInfo m_probes{Kind::LIGHT_PROBES};
    CFilePathKindTypeInfo m_video{Kind::VIDEO};
    const std::uint32_t kPath = wexo::TypeHash("FilePath");
};

TEST_F(FilePathKinds, EffectMeshDataIsReadFromItsFile) {
    qhgl::test::S_EFFECT_MESH_SPEC mesh;
    mesh.elements = {{0, 0, 2, 0, 0, 0}};
    mesh.vertexCount = 3;
    mesh.indexCount = 3;
    const std::string path = Write("debris.me1g", qhgl::test::WriteEffectMeshFile({mesh}, {}));
    wexo::CObject* object = Make(&m_effectMesh, path, kPath);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsBuildComplete());
    auto* holder = static_cast<S_FILE_PATH_HOLDER*>(object->m_instance);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(static_cast<qhgl::CEffectMeshData*>(holder->object)->m_meshCount, 1u);

    EXPECT_EQ(Make(&m_effectMesh, m_folder.Path() + "/missing.me1g", kPath), nullptr);
    EXPECT_EQ(Make(&m_effectMesh, "", kPath), nullptr) << "no path";
    const std::string bad = Write("bad.me1g", {'M', 'E', '1', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Make(&m_effectMesh, bad, kPath), nullptr);
}

TEST_F(FilePathKinds, ModelFilesMayStartBehindAPrefix) {
    std::uint8_t prefixed[12] = {'_', 'H', '1', 'G', 0, 0, 0, 0, 64, 0, 0, 0};
    std::uint8_t plain[12] = {'_', 'M', '1', 'G', 0, 0, 0, 0, 64, 0, 0, 0};
    std::uint32_t start = 99;
    ASSERT_TRUE(FindModelDataStart(prefixed, 12, &start));
    EXPECT_EQ(start, 64u);
    ASSERT_TRUE(FindModelDataStart(plain, 12, &start));
    EXPECT_EQ(start, 0u);
    EXPECT_FALSE(FindModelDataStart(plain, 11, &start));
    // The model reader is not part of the engine yet: no model file makes an object.
    const std::string path = Write("body.g1m", std::vector<std::uint8_t>(plain, plain + 12));
    EXPECT_EQ(Make(&m_model, path, kPath), nullptr);
}

TEST_F(FilePathKinds, VideoRecordsTakeTheApplicationsAnswer) {
    struct SCase {
        const char* path;
        const char* name;
    };
    for (const SCase& c : {SCase{"movie\\intro\\m.usm", "m.usm"}, SCase{"movie/intro/m.usm", "m.usm"},
                           SCase{"m.usm", "m.usm"}, SCase{"a\\b/c.usm", "b/c.usm"}}) {
        EXPECT_STREQ(VideoFileName(c.path), c.name) << c.path;
    }
    const std::uint32_t kVideoPath = wexo::TypeHash("QHGLVideoFilePath");
    wexo::CObject* plain = Make(&m_video, "movie/opening.usm", kVideoPath);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(static_cast<S_VIDEO_STREAM_RECORD*>(plain->m_instance)->path, "movie/opening.usm");
    SetVideoPathResolver(&Resolve);
    wexo::CObject* object = Make(&m_video, "movie\\opening.usm", kVideoPath);
    ASSERT_NE(object, nullptr);
    const auto* record = static_cast<S_VIDEO_STREAM_RECORD*>(object->m_instance);
    EXPECT_STREQ(record->path, "archive.bin");
    EXPECT_EQ(record->offset, 4096u);
    EXPECT_EQ(record->size, 777u);
    EXPECT_EQ(Make(&m_video, std::string(1024, 'x'), kVideoPath), nullptr) << "longer than the path buffers";
}

TEST_F(FilePathKinds, LightProbesLoadOnRequestAndRetryAfterAFailure) {
    const std::string path = Write("probes.bin", {'L'});
    wexo::CObject* object = Make(&m_probes, path, kPath);
    ASSERT_NE(object, nullptr);
    auto* holder = static_cast<CFilePathObjectPathHolder*>(object->m_instance);
    EXPECT_EQ(holder->GetLightProbeData(), nullptr) << "no loader installed";
    SetLightProbeDataLoader(&LoadCounted);
    g_loads = 0;
    EXPECT_EQ(holder->GetLightProbeData(), nullptr) << "the first load fails";
    EXPECT_EQ(holder->GetLightProbeData(), &g_counted);
    EXPECT_EQ(holder->GetLightProbeData(), &g_counted);
    EXPECT_EQ(g_loads, 2) << "kept once loaded";
    g_deleted = 0;
    object->Release(nullptr, &m_engine);
    m_made.clear();
    EXPECT_EQ(g_deleted, 1);
}

TEST_F(FilePathKinds, EffectDataNeedsItsLoader) {
    const std::string path = Write("fx.bin", {'L'});
    EXPECT_EQ(Make(&m_effect, path, kPath), nullptr);
    SetEffectDataLoader(&LoadCounted);
    g_loads = 1;
    wexo::CObject* object = Make(&m_effect, path, kPath);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<S_FILE_PATH_HOLDER*>(object->m_instance)->object, &g_counted);
    g_deleted = 0;
    object->Release(nullptr, &m_engine);
    m_made.clear();
    EXPECT_EQ(g_deleted, 1);
}

} // namespace
