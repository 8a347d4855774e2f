// Material libraries: the block read back with and without names, every refusal with its reason (and every
// truncated prefix), and the library shaders' slots, list items, name lookups and texture.
#include "engine/gfx/shaders/material_library.h"

#include <cstring>
#include <string>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shaders/material_library_shaders.h"
#include "engine/gfx/shaders/shaders_test_support.h"
#include "testing/gfx/g1t_writer.h"
#include "testing/shader/material_library_writer.h"

namespace qhgl {
namespace {

test::S_MATERIAL_LIBRARY_SPEC LibrarySpec() {
    test::S_MATERIAL_LIBRARY_SPEC spec;
    for (int i = 0; i < 3; ++i) {
        test::S_MATERIAL_LIBRARY_ENTRY_SPEC e;
        const float f = float(i + 1);
        e.c[0] = f, e.c[1] = 2 * f, e.c[2] = 3 * f;
        e.a[0] = 10 * f, e.b[0] = 20 * f, e.d[3] = 40 * f;
        e.name = "mat" + std::to_string(i);
        spec.entries.push_back(e);
    }
    test::S_G1T_FILE_SPEC textures;
    textures.textures.emplace_back();
    spec.textures = test::WriteG1T(textures);
    spec.gapBeforeTextures = 4;
    return spec;
}

class MaterialLibraryTest : public test::ShaderClassTest {
protected:
    CMaterialLibrary* Load(const std::vector<uint8_t>& bytes, bool names = true) {
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        return LoadMaterialLibrary(&stream, m_device, &m_allocator, names, bytes.size(), &m_reason);
    }
    E_MATERIAL_LIBRARY_LOAD m_reason = E_MATERIAL_LIBRARY_LOAD::OK;
};

TEST_F(MaterialLibraryTest, EntriesNamesAndTexturesReadBack) {
    const std::vector<uint8_t> bytes = test::WriteMaterialLibrary(LibrarySpec());
    CMaterialLibrary* library = Load(bytes);
    ASSERT_NE(library, nullptr) << DescribeMaterialLibraryLoad(m_reason);
    EXPECT_EQ(library->m_entryCount, 3u);
    EXPECT_EQ(library->FindIndex("mat2"), 2);
    EXPECT_EQ(library->FindIndex("mat"), -1);
    EXPECT_STREQ(library->NameOf(1), "mat1");
    EXPECT_EQ(library->NameLength(2), 4u);
    EXPECT_EQ(library->NameOf(3), nullptr);
    EXPECT_EQ(library->FindEntry("mat1")->c[2], 6.0f);
    EXPECT_EQ(library->Entry(2)->d.w, 120.0f);
    ASSERT_NE(library->m_textures, nullptr);
    EXPECT_EQ(library->m_textures->m_count, 1);
    library->Release();

    CMaterialLibrary* unnamed = Load(bytes, false);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_FALSE(unnamed->HasNames());
    EXPECT_EQ(unnamed->FindIndex("mat0"), -1);
    EXPECT_EQ(unnamed->NameLength(0), 0u);
    unnamed->Release();

    // Fewer names than entries: the later entries get the empty name, inside the block.
    std::vector<uint8_t> shortNames = bytes;
    const u32 namesAt = 32 + 3 * 96;
    shortNames[namesAt + 4] = 'x'; // "mat0" runs into "mat1"
    CMaterialLibrary* merged = Load(shortNames);
    ASSERT_NE(merged, nullptr);
    EXPECT_STREQ(merged->NameOf(1), "mat2");
    EXPECT_STREQ(merged->NameOf(2), "");
    merged->Release();
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

TEST_F(MaterialLibraryTest, RefusalsNameTheirReason) {
    const std::vector<uint8_t> good = test::WriteMaterialLibrary(LibrarySpec());
    auto put = [](std::vector<uint8_t>& f, size_t at, u32 v) { std::memcpy(f.data() + at, &v, 4); };
    struct S_CASE {
        const char* what;
        void (*damage)(std::vector<uint8_t>&, decltype(put)&);
        E_MATERIAL_LIBRARY_LOAD reason;
    } const cases[] = {
        {"magic", [](auto& f, auto&) { f[0] = 'X'; }, E_MATERIAL_LIBRARY_LOAD::BAD_MAGIC},
        {"version", [](auto& f, auto&) { f[7] = '1'; }, E_MATERIAL_LIBRARY_LOAD::BAD_VERSION},
        {"no entries", [](auto& f, auto& p) { p(f, 12, 0); }, E_MATERIAL_LIBRARY_LOAD::NO_ENTRIES},
        {"entries past the block", [](auto& f, auto& p) { p(f, 12, 0x10000); },
         E_MATERIAL_LIBRARY_LOAD::TOO_LARGE},
        {"names past the block", [](auto& f, auto& p) { p(f, 20, 0x7fffffff); },
         E_MATERIAL_LIBRARY_LOAD::TOO_LARGE},
        {"names not behind the entries", [](auto& f, auto& p) { p(f, 16, 40); },
         E_MATERIAL_LIBRARY_LOAD::LAYOUT},
        {"textures inside the names", [](auto& f, auto& p) { p(f, 24, 32 + 3 * 96); },
         E_MATERIAL_LIBRARY_LOAD::LAYOUT},
        {"textures past the block", [](auto& f, auto& p) { p(f, 24, 0x100000); },
         E_MATERIAL_LIBRARY_LOAD::TEXTURES},
    };
    for (const S_CASE& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes, put);
        EXPECT_EQ(Load(bytes), nullptr) << c.what;
        EXPECT_EQ(m_reason, c.reason) << c.what << ": " << DescribeMaterialLibraryLoad(m_reason);
    }
    for (size_t size = 0; size < good.size(); ++size) {
        EXPECT_EQ(Load(std::vector<uint8_t>(good.begin(), good.begin() + long(size))), nullptr) << size;
        EXPECT_NE(m_reason, E_MATERIAL_LIBRARY_LOAD::OK) << size;
    }
    CMemoryInputStream stream;
    EXPECT_EQ(LoadMaterialLibrary(&stream, nullptr, &m_allocator, true, 0, &m_reason), nullptr);
    EXPECT_EQ(m_reason, E_MATERIAL_LIBRARY_LOAD::NO_INPUT);
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

test::S_S2G_SPEC LibraryShaderSpec(bool names) {
    test::S_S2G_SPEC spec;
    spec.name = "material library";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "m.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "m.ps")};
    spec.switchRowSize = 12;
    spec.switchRows = {test::SwitchRow(3, {{0, 1}}), test::SwitchRow(3, {{0, 4}})};
    spec.bindingLists = {{0, {{130, 0, 9, 8, "tLibrary"}}}};
    spec.library = test::WriteMaterialLibrary(LibrarySpec());
    spec.libraryNames = names;
    spec.hasDefaults = true;
    spec.defaults = {{0, 5, 4, "MBIdx", {}, ""}};
    return spec;
}

TEST_F(MaterialLibraryTest, TheShaderCopiesTheSelectedEntriesAndBindsTheLibraryTexture) {
    auto* shader = Make<CMaterialLibraryShader>(LibraryShaderSpec(true));
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->m_library, nullptr);
    EXPECT_EQ(shader->m_libraryTextureSlot, 9);
    CShaderParameterBlock* block = shader->m_mainParameters;
    block->SetInt(CMaterialLibraryShader::kSlotCount, 6); // at most four slots
    const s32 indices[4] = {2, 3, 0, 1};                  // 3 is past the three entries
    block->SetValues(CMaterialLibraryShader::kIndices, 0, 4, indices);
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    EXPECT_EQ(shader->GetSlotCountSwitch(), 4);
    EXPECT_EQ(shader->m_a[0][0], 30.0f);
    EXPECT_EQ(shader->m_c[0][2], 9.0f);
    EXPECT_EQ(shader->m_b[1][0], 0.0f) << "no entry";
    EXPECT_EQ(shader->m_c[1][3], 1.0f);
    EXPECT_EQ(shader->m_d[3][3], 80.0f);
    EXPECT_EQ(shader->m_samplerTextures[9], shader->m_library->m_textures->Entry(0));

    // List items and name lookups of "MBIdx".
    const S_SHADER_DEFAULT_RECORD* record = shader->m_shaderBinary->GetDefaultRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(shader->CountListItems(record), 3u);
    char buffer[8];
    EXPECT_EQ(shader->GetListItem(buffer, sizeof buffer, record, 1), 4u);
    EXPECT_STREQ(buffer, "mat1");
    EXPECT_EQ(shader->GetListItem(buffer, sizeof buffer, record, 3), 0u);
    s32 selected[2] = {7, 7};
    char text[] = "mat2\r\nmat0\nmat1";
    S_SHADER_PARAMETER_REFERENCE records[2] = {
        {kParameterReferenceIntegers, 0, 2, "MBIdx", selected},
        {kParameterReferenceText, 0, u16(sizeof text - 1), "MBName", text}};
    S_SHADER_PARAMETER_REFERENCE_LIST list{2, records};
    shader->ResolveParameterHandles(&list);
    EXPECT_EQ(selected[0], 2);
    EXPECT_EQ(selected[1], 0) << "only as many lines as MBIdx has elements";
}

TEST_F(MaterialLibraryTest, WithoutNamesTheItemsAreNumbers) {
    auto* shader = Make<CMaterialLibraryShader>(LibraryShaderSpec(false));
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->m_library, nullptr);
    const S_SHADER_DEFAULT_RECORD* record = shader->m_shaderBinary->GetDefaultRecord(0);
    char buffer[4];
    EXPECT_EQ(shader->GetListItem(buffer, sizeof buffer, record, 2), 1u);
    EXPECT_STREQ(buffer, "2");
    s32 selected[1] = {1};
    char text[] = "mat2";
    S_SHADER_PARAMETER_REFERENCE records[2] = {{kParameterReferenceIntegers, 0, 1, "MBIdx", selected},
                                               {kParameterReferenceText, 0, 4, "MBName", text}};
    S_SHADER_PARAMETER_REFERENCE_LIST list{2, records};
    shader->ResolveParameterHandles(&list);
    EXPECT_EQ(selected[0], 1) << "names are ignored";

    // Rows: the slot count matters unless both leave the kind-128 texture out; a row with a texture serves
    // a request without.
    const s32 row[3] = {2, 1, 0}, request[3] = {2, 0, 0}, otherCount[3] = {3, 1, 0};
    EXPECT_TRUE(shader->AcceptsVariation(row, request));
    EXPECT_FALSE(shader->AcceptsVariation(row, otherCount));
    const s32 rowNone[3] = {2, 0, -1}, requestNone[3] = {3, 0, -1};
    EXPECT_TRUE(shader->AcceptsVariation(rowNone, requestNone));
}

} // namespace
} // namespace qhgl
