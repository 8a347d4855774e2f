// Single-texture kinds outside the archives: the file kind's lazy load and its index beyond the file, the
// memory-address kind's lookup, refusal of address 0 and the copy it writes back on release.
#include "engine/script/filepath/file_path_static_textures.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/core/io/file_system.h"
#include "engine/core/io/io_test_support.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/property.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/gfx/g1t_writer.h"

namespace wexo::impl_qhgl {
namespace {

int g_hookCalls = 0;
void CountRelease(CEngine*, void*, CObject*, std::uint64_t) {
    ++g_hookCalls;
}

class FilePathStaticTextures : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(m_files.Initialize());
        m_system->SetFileSystem(&m_files);
        g_hookCalls = 0;
    }
    void TearDown() override {
        for (CObject* object : m_made) {
            object->Release(nullptr, &m_engine);
        }
        m_engine.Shutdown();
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
        FilePathStaticTypeInfo().SetReleaseHook(nullptr);
        MemoryAddressStaticTypeInfo().SetReleaseHook(nullptr);
        m_system->SetFileSystem(nullptr);
        DeviceTest::TearDown();
    }
    CObject* Make(CFilePathStaticTypeInfo& kind, std::vector<S_PARAMETER_RECORD> records) {
        const CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
        CObject* object = m_engine.CreateObject(nullptr, &kind, &list);
        if (object != nullptr) {
            m_made.push_back(object);
        }
        return object;
    }
    CObject* MakeFromFile(const std::string& path, const std::int32_t* tid) {
        std::vector<S_PARAMETER_RECORD> records = {
            {0x1000000u | static_cast<std::uint32_t>(path.size()), TypeHash("FilePath"), "", 0, path.data()}};
        if (tid != nullptr) {
            records.push_back({0x4000001u, TypeHash("TID"), "", 0, tid});
        }
        return Make(FilePathStaticTypeInfo(), path.empty() ? std::vector<S_PARAMETER_RECORD>{} : records);
    }
    // A texture file of `count` 2D textures, texture i being 4 << i pixels wide.
    std::string WriteTextures(const char* name, int count) {
        qhgl::test::S_G1T_FILE_SPEC file;
        for (int i = 0; i < count; ++i) {
            qhgl::test::S_G1T_TEXTURE_SPEC texture;
            texture.log2Width = 2 + std::uint32_t(i);
            file.textures.push_back(texture);
        }
        const std::vector<std::uint8_t> bytes = qhgl::test::WriteG1T(file);
        return m_folder.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    static CTextureResource* Holder(CObject* object) {
        return static_cast<CTextureResource*>(object->m_instance);
    }

    qhgl::io_testing::CTempFolder m_folder;
    qhgl::CFileSystem m_files;
    qhgl::test::CTestAllocator m_heap;
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, nullptr, 0}};
    std::vector<CObject*> m_made;
};

TEST_F(FilePathStaticTextures, FileKindLoadsOnFirstQueryAndShowsItsIndex) {
    const std::string path = WriteTextures("three.g1t", 3);
    FilePathStaticTypeInfo().SetReleaseHook(&CountRelease);
    const std::int32_t second = 1;
    CObject* object = MakeFromFile(path, &second);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsBuildComplete()) << "ready at once, nothing loaded yet";
    auto* own = static_cast<CFilePathStaticObject*>(Holder(object));
    EXPECT_STREQ(own->GetPath(), path.c_str());
    EXPECT_EQ(own->GetLoadedSet(), nullptr);
    const qhgl::S_TEXTURE* texture = Holder(object)->GetTextureRecord();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 8);
    EXPECT_EQ(Holder(object)->GetTextureRecord(), texture) << "the made texture is kept";

    // Index 3 of three textures: no texture, but the set stays loaded and is not read again.
    const std::int32_t beyond = 3;
    CObject* past = MakeFromFile(path, &beyond);
    ASSERT_NE(past, nullptr);
    EXPECT_EQ(Holder(past)->GetTextureRecord(), nullptr);
    EXPECT_NE(static_cast<CFilePathStaticObject*>(Holder(past))->GetLoadedSet(), nullptr);

    // No "TID" reads texture 0.
    CObject* first = MakeFromFile(path, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(Holder(first)->GetTextureRecord(), nullptr);
    EXPECT_EQ(Holder(first)->GetTextureRecord()->width, 4);

    for (CObject* made : m_made) {
        made->Release(nullptr, &m_engine);
    }
    m_made.clear();
    EXPECT_EQ(g_hookCalls, 3) << "each loaded set announced once";
}

TEST_F(FilePathStaticTextures, FileKindRefusesNoPathAndRetriesAMissingFile) {
    EXPECT_EQ(MakeFromFile("", nullptr), nullptr);
    const std::string path = m_folder.Path() + "/later.g1t";
    CObject* object = MakeFromFile(path, nullptr);
    ASSERT_NE(object, nullptr);
    FilePathStaticTypeInfo().SetReleaseHook(&CountRelease);
    EXPECT_EQ(Holder(object)->GetTextureRecord(), nullptr);
    EXPECT_EQ(static_cast<CFilePathStaticObject*>(Holder(object))->GetLoadedSet(), nullptr);
    // The file appears: the next query loads it.
    WriteTextures("later.g1t", 1);
    ASSERT_NE(Holder(object)->GetTextureRecord(), nullptr);
    const std::string bad = m_folder.Write("bad.g1t", "not a texture file");
    CObject* broken = MakeFromFile(bad, nullptr);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(Holder(broken)->GetTextureRecord(), nullptr);
    for (CObject* made : m_made) {
        made->Release(nullptr, &m_engine);
    }
    m_made.clear();
    EXPECT_EQ(g_hookCalls, 1) << "only a loaded set is announced";
}

TEST_F(FilePathStaticTextures, MemoryAddressKindShowsItsIndexAndWritesItsCopyBack) {
    alignas(16) static std::byte storage[256];
    ASSERT_LE(qhgl::CTextureSet::GetObjectSize(2), sizeof storage);
    auto* set = new (storage) qhgl::CTextureSet(nullptr, 2);
    qhgl::S_TEXTURE textures[2] = {};
    textures[0].width = 10;
    textures[1].width = 11;
    set->Entries()[0] = &textures[0];
    set->Entries()[1] = &textures[1];

    const auto make = [&](std::uint64_t address, std::int32_t tid) {
        return Make(MemoryAddressStaticTypeInfo(), {{0x7000001u, TypeHash("MemoryAddress"), "", 0, &address},
                                                    {0x4000001u, TypeHash("TID"), "", 0, &tid}});
    };
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(set));
    EXPECT_EQ(make(0, 0), nullptr) << "address 0";
    struct {
        std::int32_t tid;
        int width; // 0: no texture
    } const cases[] = {{0, 10}, {1, 11}, {2, 0}, {std::int32_t(0x80000001u), 11}};
    for (const auto& c : cases) {
        CObject* object = make(address, c.tid);
        ASSERT_NE(object, nullptr);
        const qhgl::S_TEXTURE* texture = Holder(object)->GetTextureRecord();
        EXPECT_EQ(texture != nullptr ? texture->width : 0, c.width) << c.tid;
    }

    // A copy given to the object goes back into its texture of the set when it is released with the hook.
    MemoryAddressStaticTypeInfo().SetReleaseHook(&CountRelease);
    CObject* object = make(address, 1);
    auto* own = static_cast<CMemoryAddressStaticObject*>(Holder(object));
    qhgl::S_TEXTURE replacement = {};
    replacement.width = 99;
    ASSERT_TRUE(own->SetTexture(&replacement));
    replacement.width = 1;
    EXPECT_EQ(own->GetOwnCopy()->width, 99) << "a copy, not the given record";
    EXPECT_EQ(textures[1].width, 11);
    for (CObject* made : m_made) {
        made->Release(nullptr, &m_engine);
    }
    m_made.clear();
    EXPECT_EQ(textures[1].width, 99);
    EXPECT_EQ(textures[0].width, 10);
    EXPECT_EQ(g_hookCalls, 5);
    set->~CTextureSet();
}

} // namespace
} // namespace wexo::impl_qhgl
