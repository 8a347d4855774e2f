// Tests of "FontParameter" over a font file loaded from a resource database: two parameters share one
// table entry, the font is read through the installed reader, and bad size fields fail the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/core/io/input_stream.h"
#include "engine/core/resource.h"
#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/type_registration.h"
#include "engine/gfx/renderresource/parameter_kinds.h"
#include "platform/kernel/clock.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace wexo::impl_qhgl {
namespace {

constexpr std::uint32_t kGoodFont = TypeHash("good.g1n");
constexpr std::uint32_t kOversizedFont = TypeHash("oversized.g1n");
constexpr std::uint32_t kShortFont = TypeHash("short.g1n");

// The font object the test reader makes: the bytes the stream offered.
class CTestFont final : public qhgl::CResource {
public:
    void DeleteThis() override { delete this; }
    std::uint64_t bytes = 0;
};

int g_readerCalls = 0;

qhgl::CResource* ReadTestFont(qhgl::IInputStream* stream, qhgl::IMemoryAllocator*) {
    ++g_readerCalls;
    std::vector<std::uint8_t> bytes(4096);
    auto* font = new CTestFont();
    font->bytes = stream->Read(bytes.data(), 0, bytes.size());
    font->SetReferenceCount(1);
    return font;
}

// A font file of `total` bytes whose size field says `declared`.
std::vector<std::uint8_t> FontFile(std::uint32_t total, std::uint32_t declared) {
    std::vector<std::uint8_t> bytes(total, 0);
    std::memcpy(bytes.data(), "_N1G0000", std::min<std::uint32_t>(8, total));
    if (total >= 12) {
        std::memcpy(bytes.data() + 8, &declared, 4);
    }
    return bytes;
}

class FontParameterTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_readerCalls = 0;
        SetFontReader(&ReadTestFont);
        ASSERT_TRUE(m_services.IsReady());
        ASSERT_TRUE(IsSuccess(m_engine.BeginTypeRegistration(16)));
        const S_TYPE_REGISTRATION_STEP steps[] = {
            NamedStep(&RegisterCategory<kTypeInfoRootHash, 0>, "TypeInfo"),
            NamedStep(&RegisterCategory<kObjectCategoryHash, kTypeInfoRootHash>, "Object"),
            NamedStep(&RegisterCategory<kRenderKindHash, kObjectCategoryHash>, "Render"),
            NamedStep(&RegisterCategory<TypeHash("TypeInfo::Resource"), kTypeInfoRootHash>, "Resource"),
            NamedStep(&RegisterCategory<kGeneralResourceHash, TypeHash("TypeInfo::Resource")>, "General"),
        };
        ASSERT_TRUE(RunTypeRegistrationSteps(&m_engine, steps));
        ASSERT_TRUE(IsSuccess(m_engine.RegisterTypeInfo(kBinaryFileHash, &m_binary)));
        ASSERT_TRUE(IsSuccess(RegisterParameterKinds(&m_engine)));
        ASSERT_TRUE(IsSuccess(m_engine.EndTypeRegistration()));

        m_folder = std::filesystem::path(::testing::TempDir()) /
                   ("font_parameter_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        qhgl::test::S_DATABASE package;
        for (const auto& [key, bytes] :
             {std::pair{kGoodFont, FontFile(64, 48)}, std::pair{kOversizedFont, FontFile(64, 65)},
              std::pair{kShortFont, FontFile(20, 20)}}) {
            qhgl::test::S_RESOURCE r;
            r.key = key;
            r.typeHash = kBinaryFileHash;
            r.location = 2;
            r.plain = bytes;
            package.resources.push_back(r);
        }
        const std::string path = (m_folder / "fonts.rdb").string();
        ASSERT_TRUE(qhgl::test::WriteDatabase(path, package));
        m_analyzer = CPackageAnalyzer::CreateAnalyzer(&m_engine, 1, 1, 2, nullptr, 0);
        ASSERT_TRUE(IsSuccess(m_engine.BeginResourceInformation(1, m_analyzer, nullptr, 0)));
        ASSERT_TRUE(IsSuccess(m_engine.AddResourceDatabase(path.c_str(), 0, 2)));
        ASSERT_TRUE(m_engine.LoadResourceInformation(nullptr, false, false, 0, nullptr, 0, nullptr));
    }
    void TearDown() override {
        m_engine.Shutdown();
        if (m_analyzer != nullptr) {
            CPackageAnalyzer::DestroyAnalyzer(m_analyzer);
        }
        std::filesystem::remove_all(m_folder);
        SetFontReader(nullptr);
    }

    CObject* Font(std::uint32_t file) {
        const S_PARAMETER_RECORD record{kHashProperty, qhgl::ComputeNameHash("G1NResourceHash"),
                                        "G1NResourceHash", 0, &file};
        const CParameterList list{1, &record};
        return m_engine.CreateObject(
            nullptr, dynamic_cast<IObjectTypeInfo*>(m_engine.FindTypeInfo(kFontParameterHash)), &list);
    }
    // Builds until complete (the file loads on the resource scheduler's thread).
    bool BuildFully(CObject* object) {
        for (int i = 0; i < 20000; ++i) {
            if (IsSuccess(object->Build(nullptr, &m_engine))) {
                return true;
            }
            plat::Sleep(1);
        }
        return false;
    }

    std::filesystem::path m_folder;
    qhgl::test::CTestAllocator m_heap;
    qhgl::test::CEngineServices m_services;
    CBinaryFileTypeInfo m_binary;
    CEngine m_engine{S_ENGINE_SETUP{&m_heap, nullptr, nullptr, &m_services.Files(), 0}};
    CPackageAnalyzer* m_analyzer = nullptr;
};

TEST_F(FontParameterTest, TwoParametersShareOneEntryAndReadTheDeclaredBytes) {
    CObjectEntry* entry = CObjectTable::FindEntry(&m_engine, kGoodFont);
    ASSERT_NE(entry, nullptr);
    CObject* first = Font(kGoodFont);
    CObject* second = Font(kGoodFont);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(entry->GetUseCount(), 2u);
    ASSERT_TRUE(BuildFully(first));
    ASSERT_TRUE(BuildFully(second));
    for (CObject* object : {first, second}) {
        const auto* payload = static_cast<CFontParameter*>(object->m_instance);
        ASSERT_NE(payload, nullptr);
        ASSERT_NE(payload->m_font, nullptr);
        EXPECT_EQ(static_cast<CTestFont*>(payload->m_font)->bytes, 48u); // the header's size, not the file's
        EXPECT_EQ(payload->m_fontEntry, nullptr);
    }
    EXPECT_EQ(entry->GetUseCount(), 0u); // both builds gave their use back
    EXPECT_EQ(g_readerCalls, 2);
    first->Release(nullptr, &m_engine);
    second->Release(nullptr, &m_engine);
}

TEST_F(FontParameterTest, SizeFieldsBeyondTheFileFailTheBuild) {
    for (std::uint32_t file : {kOversizedFont, kShortFont}) {
        CObject* font = Font(file);
        ASSERT_NE(font, nullptr);
        ASSERT_TRUE(BuildFully(font));
        EXPECT_EQ(font->m_instance, nullptr) << file; // the failed build released the contents
        font->Release(nullptr, &m_engine);
    }
    EXPECT_EQ(g_readerCalls, 0);
    // Without a reader a good file fails too.
    SetFontReader(nullptr);
    CObject* font = Font(kGoodFont);
    ASSERT_TRUE(BuildFully(font));
    EXPECT_EQ(font->m_instance, nullptr);
    font->Release(nullptr, &m_engine);
}

} // namespace
} // namespace wexo::impl_qhgl
