// Texture sets outside the archives: the id table's reading rules, a texture file turned into one object
// per texture over a shared set, and an id table's objects put into their slots by the build step.
#include "engine/script/filepath/file_path_texture_sets.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/core/hash.h"
#include "engine/core/io/file_system.h"
#include "engine/core/io/io_test_support.h"
#include "engine/framework/scene_database.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/renderresource/textures_render_object.h"
#include "engine/script/filepath/file_path_fix_model.h"
#include "engine/script/filepath/file_path_static_textures.h"
#include "testing/gfx/g1t_writer.h"
#include "testing/gfx/render_kind_test.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo::impl_qhgl {
namespace {

std::vector<S_ID_TABLE_ENTRY> Entries(const char* text, std::uint32_t* count) {
    std::vector<S_ID_TABLE_ENTRY> entries;
    *count = ReadIdTable(
        text,
        [](void* user, const S_ID_TABLE_ENTRY& entry) {
            static_cast<std::vector<S_ID_TABLE_ENTRY>*>(user)->push_back(entry);
        },
        &entries);
    return entries;
}

TEST(IdTable, SkipsCommentsEmptyLinesAndLinesWithoutAName) {
    const struct {
        const char* text;
        std::vector<std::int32_t> indexes;
    } cases[] = {
        {"; textures\n0,A\n\n2,C\n1,B\n", {0, 2, 1}},
        {"0,A,ignored,more\r\n1,B\r\n", {0, 1}},
        {",A\n;1,B\n7\n-3,D", {-3}},
        {"", {}},
        {"12x,E\n", {12}},
    };
    for (const auto& c : cases) {
        std::uint32_t count = 0;
        const std::vector<S_ID_TABLE_ENTRY> entries = Entries(c.text, &count);
        EXPECT_EQ(count, c.indexes.size()) << c.text;
        ASSERT_EQ(entries.size(), c.indexes.size()) << c.text;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].index, c.indexes[i]) << c.text;
        }
    }
    std::uint32_t count = 0;
    const auto names = Entries("0,Alpha\r\n1,Beta", &count);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].nameHash, qhgl::ComputeNameHash("Alpha")) << "the name ends at the line break";
    EXPECT_EQ(names[1].nameHash, qhgl::ComputeNameHash("Beta")) << "and at the end of the text";
}

class FilePathTextureSets : public test::RenderKindTest {
protected:
    void SetUp() override {
        test::RenderKindTest::SetUp();
        ASSERT_TRUE(m_files.Initialize());
        m_system->SetFileSystem(&m_files);
    }
    void TearDown() override {
        // The system goes with the base's tear-down.
        m_system->SetFileSystem(nullptr);
        test::RenderKindTest::TearDown();
    }
    void RegisterKinds(CEngine& engine) override {
        ASSERT_TRUE(IsSuccess(RegisterFilePathStaticTextureKinds(&engine)));
        ASSERT_TRUE(IsSuccess(RegisterFilePathTexturesKind(&engine)));
        ASSERT_TRUE(IsSuccess(RegisterQhidFilePathTexturesKind(&engine)));
        ASSERT_TRUE(IsSuccess(RegisterFilePathFixModelKind(&engine)));
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(kSceneDatabaseHash, &m_scene)));
    }
    void AfterRegistration() override { ASSERT_TRUE(test_support::PushNamingLayer(*m_engine)); }
    void AfterObjectsReleased() override {
        m_engine->PopSceneDatabase(nullptr);
        m_renderer->DrainDeferredReleases(true);
    }
    CObject* MakeWithPath(std::uint32_t kind, const char* property, const std::string& path) {
        return Make(kind,
                    {{0x1000000u | std::uint32_t(path.size()), TypeHash(property), "", 0, path.data()}});
    }
    static CTexturesRenderObject* Textures(CObject* object) {
        return static_cast<CTexturesRenderObject*>(static_cast<CRenderResourceHolder*>(object->m_instance));
    }

    qhgl::io_testing::CTempFolder m_folder;
    qhgl::CFileSystem m_files;
    CSceneDatabaseTypeInfo m_scene;
};

TEST_F(FilePathTextureSets, TextureFileGivesOneObjectPerTextureOverOneSet) {
    qhgl::test::S_G1T_FILE_SPEC file;
    for (std::uint32_t i = 0; i < 4; ++i) {
        qhgl::test::S_G1T_TEXTURE_SPEC texture;
        texture.log2Width = 2 + i;
        file.textures.push_back(texture);
    }
    const std::vector<std::uint8_t> bytes = qhgl::test::WriteG1T(file);
    const std::string path = m_folder.Write("four.g1t", std::string(bytes.begin(), bytes.end()));
    CObject* object = MakeWithPath(kFilePathTexturesKindHash, "FilePath", path);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsBuildComplete());
    CTexturesRenderObject* textures = Textures(object);
    ASSERT_NE(textures->m_resource, nullptr);
    qhgl::CTextureSet* set = textures->GetTextureSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(textures->m_sourceCount, 4u);
    EXPECT_EQ(textures->m_sources[4], nullptr) << "the extra entry stays null";
    for (std::uint32_t i = 0; i < 4; ++i) {
        CObject* source = textures->m_sources[i];
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(m_engine->IsKindOf(source->m_typeInfo, kMemoryAddressStaticKindHash) ||
                    source->m_typeInfo->GetTypeHash() == kMemoryAddressStaticKindHash);
        auto* own =
            static_cast<CMemoryAddressStaticObject*>(static_cast<CTextureResource*>(source->m_instance));
        EXPECT_EQ(own->GetSet(), set) << "every texture object shares the one set";
        ASSERT_NE(own->GetTextureRecord(), nullptr);
        EXPECT_EQ(own->GetTextureRecord()->width, 4u << i);
    }

    EXPECT_EQ(MakeWithPath(kFilePathTexturesKindHash, "FilePath", m_folder.Path() + "/none.g1t"), nullptr);
    EXPECT_EQ(MakeWithPath(kFilePathTexturesKindHash, "FilePath", ""), nullptr);
    EXPECT_EQ(MakeWithPath(kFilePathTexturesKindHash, "FilePath", m_folder.Write("bad.g1t", "junk")),
              nullptr);
}

TEST_F(FilePathTextureSets, IdTableFillsTheSlotsItsEntriesName) {
    // Three texture objects A, B and C over a set in memory, told apart by width.
    alignas(16) static std::byte storage[256];
    auto* memory = new (storage) qhgl::CTextureSet(nullptr, 3);
    qhgl::S_TEXTURE records[3] = {};
    for (int i = 0; i < 3; ++i) {
        records[i].width = std::uint16_t(10 + i);
        memory->Entries()[i] = &records[i];
    }
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(memory);
    const char* names[] = {"A", "B", "C"};
    for (std::int32_t i = 0; i < 3; ++i) {
        CObject* texture =
            Make(kMemoryAddressStaticKindHash, {{0x7000001u, TypeHash("MemoryAddress"), "", 0, &address},
                                                {0x4000001u, TypeHash("TID"), "", 0, &i}});
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(m_engine->AcquireObjectFromRoot(nullptr, texture, nullptr, qhgl::ComputeNameHash(names[i])),
                  nullptr);
    }
    const auto build = [&](const char* name, const char* table) -> qhgl::CTextureSet* {
        CObject* object =
            MakeWithPath(kQhidFilePathTexturesKindHash, "QhidFilePath", m_folder.Write(name, table));
        EXPECT_NE(object, nullptr);
        if (object == nullptr) {
            return nullptr;
        }
        EXPECT_FALSE(object->IsBuildComplete()) << "the slots are filled by the build step";
        for (int i = 0; i < 4 && !IsSuccess(object->Build(nullptr, m_engine.get())); ++i) {
        }
        EXPECT_TRUE(object->IsBuildComplete());
        EXPECT_NE(object->m_instance, nullptr);
        return object->m_instance != nullptr ? Textures(object)->GetTextureSet() : nullptr;
    };
    const struct {
        const char* table;
        std::vector<int> widths; // per slot, 0: empty
    } cases[] = {
        {"; comment\n0,A\n\n2,C\n1,B\n", {10, 11, 12}},
        // Indexes beyond the entry count or negative change nothing; unknown names leave their slot empty;
        // a later line with the same index replaces the earlier one.
        {"0,A\n5,B\n-1,C\n1,Missing\n", {10, 0, 0, 0}},
        {"0,A\n0,C\n", {12, 0}},
    };
    int n = 0;
    for (const auto& c : cases) {
        qhgl::CTextureSet* set = build(("set" + std::to_string(n++) + ".qhid").c_str(), c.table);
        ASSERT_NE(set, nullptr) << c.table;
        ASSERT_EQ(set->m_count, std::int32_t(c.widths.size())) << c.table;
        for (std::size_t j = 0; j < c.widths.size(); ++j) {
            const qhgl::S_TEXTURE* slot = set->Entry(std::int32_t(j));
            EXPECT_EQ(slot != nullptr ? slot->width : 0, c.widths[j]) << c.table << " slot " << j;
        }
    }
    EXPECT_EQ(
        MakeWithPath(kQhidFilePathTexturesKindHash, "QhidFilePath", m_folder.Write("empty.qhid", "; no\n")),
        nullptr);
    EXPECT_EQ(MakeWithPath(kQhidFilePathTexturesKindHash, "QhidFilePath", m_folder.Path() + "/none.qhid"),
              nullptr);
    for (CObject* made : std::vector<CObject*>(m_objects)) {
        Release(made);
    }
    m_renderer->DrainDeferredReleases(true);
    memory->~CTextureSet();
}

TEST_F(FilePathTextureSets, FixedModelKeepsItsPathsAndNeverBuildsWithoutABindTable) {
    const auto make = [&](const std::string& model, const std::string& texture, std::uint32_t bindTable) {
        return Make(kFilePathFixModelKindHash,
                    {{0x1000000u | std::uint32_t(model.size()), TypeHash("ModelResourceFilePath"), "", 0,
                      model.data()},
                     {0x1000000u | std::uint32_t(texture.size()), TypeHash("TextureResourceFilePath"), "", 0,
                      texture.data()},
                     {0x5000001u, TypeHash("QHGLShaderBindTableResourceHash"), "", 0, &bindTable}});
    };
    EXPECT_NE(make(std::string(1022, 'm'), "t.g1t", 0), nullptr) << "1022 characters fit";
    EXPECT_EQ(make(std::string(1023, 'm'), "t.g1t", 0), nullptr);
    EXPECT_EQ(make("m.g1m", std::string(1023, 't'), 0), nullptr);
    EXPECT_EQ(make("", "t.g1t", 0), nullptr);

    qhgl::test::S_G1T_FILE_SPEC file;
    file.textures.resize(1);
    const std::vector<std::uint8_t> bytes = qhgl::test::WriteG1T(file);
    const std::string texture = m_folder.Write("model.g1t", std::string(bytes.begin(), bytes.end()));
    // A hash of 0, or one the object table does not know: no display set, and no second try.
    for (std::uint32_t bindTable : {0u, 0x12345678u}) {
        CObject* object = make("model.g1m", texture, bindTable);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsBuildComplete()) << "ready at once, nothing loaded";
        auto* contents = static_cast<CFilePathFixModelData*>(object->m_instance);
        EXPECT_STREQ(contents->m_modelPath, "model.g1m");
        EXPECT_EQ(contents->m_bindTableHash, bindTable);
        EXPECT_EQ(contents->GetDisplayset(nullptr, m_engine.get()), nullptr);
        EXPECT_TRUE(contents->HasFailed());
        EXPECT_EQ(contents->m_textures, nullptr) << "the textures object made on the way is released";
        EXPECT_EQ(contents->GetDisplayset(nullptr, m_engine.get()), nullptr);
        EXPECT_EQ(contents->m_textures, nullptr) << "not made again";
    }
}

} // namespace
} // namespace wexo::impl_qhgl
