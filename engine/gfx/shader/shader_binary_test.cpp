// Shader binary loader: every version converted to one layout, the lookups, and refusals of bad files.
#include "engine/gfx/shader/shader_binary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/core/debug_log.h"
#include "engine/core/hash.h"
#include "engine/core/io/memory_input_stream.h"
#include "testing/core/test_allocator.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

using test::E_S2G_VERSION;
using test::S_S2G_SPEC;

class ShaderBinaryTest : public ::testing::Test {
protected:
    void TearDown() override {
        m_loaded.clear();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        EXPECT_EQ(m_blockAllocator.LiveBlocks(), 0);
    }

    // Loads the bytes; the result is released by the fixture unless kept.
    CShaderBinary* Load(const std::vector<uint8_t>& bytes) {
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        CShaderBinary* binary = LoadShaderBinary(&stream, &m_allocator, &m_blockAllocator, &m_reason);
        if (binary)
            m_loaded.emplace_back(binary);
        return binary;
    }
    E_SHADER_BINARY_LOAD Refusal(const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(Load(bytes), nullptr);
        return m_reason;
    }

    struct S_RELEASE {
        void operator()(CShaderBinary* b) const { b->Release(); }
    };
    test::CTestAllocator m_allocator;
    test::CTestAllocator m_blockAllocator;
    E_SHADER_BINARY_LOAD m_reason = E_SHADER_BINARY_LOAD::OK;
    std::vector<std::unique_ptr<CShaderBinary, S_RELEASE>> m_loaded;
};

template <class T> void Put(std::vector<uint8_t>& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}
template <class T> T Get(const std::vector<uint8_t>& bytes, size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

TEST_F(ShaderBinaryTest, EveryVersionLoadsTheSameDescription) {
    const S_S2G_SPEC spec = test::MakeSampleShaderSpec();
    for (E_S2G_VERSION version : test::kAllS2GVersions) {
        SCOPED_TRACE(test::S2GVersionName(version));
        const CShaderBinary* b = Load(test::WriteShaderBinary(spec, version));
        ASSERT_NE(b, nullptr) << DescribeShaderBinaryLoad(m_reason);
        EXPECT_EQ(std::string(b->Header().tag, 8), "_S2G3000");
        EXPECT_STREQ(b->GetName(), "sample_standard");
        EXPECT_EQ(b->GetPassCount(), 2u);
        ASSERT_EQ(b->GetEntryCount(), 16u);
        for (u32 i = 0; i < b->GetEntryCount(); ++i) {
            const S_SHADER_ENTRY* e = b->GetEntryAt(i);
            EXPECT_EQ(e->vertexProgram, 0);
            EXPECT_EQ(e->pixelProgram, s16(i % 2));
            EXPECT_EQ(e->hullProgram, -1);
            EXPECT_EQ(e->computeProgram, -1);
            // The shared lists' names were moved once however many entries name them.
            const S_SHADER_BINDING_LIST* list = b->GetBindingList(e->bindingListOffset);
            const S_SHADER_BINDING_ELEMENT* element = b->GetBindingElements(list);
            ASSERT_EQ(list->count, i % 2 ? 1 : 2);
            EXPECT_STREQ(b->GetText(element[0].nameOffset), i % 2 ? "texShadow" : "texDiffuse");
            EXPECT_EQ(list->extraSamplerSlots, i % 2);
        }
        for (u32 s : {E_SHADER_BINARY_STAGE_VERTEX, E_SHADER_BINARY_STAGE_PIXEL}) {
            ASSERT_EQ(b->GetProgramCount(s), spec.programs[s].size());
            for (u32 i = 0; i < b->GetProgramCount(s); ++i) {
                u32 size = 0;
                const u8* code = b->GetProgramBytecode(s, i, &size);
                ASSERT_NE(code, nullptr);
                EXPECT_EQ(std::vector<uint8_t>(code, code + size), spec.programs[s][i]);
            }
        }
        ASSERT_EQ(b->GetFeatureCount(), 2u);
        const S_SHADER_FEATURE_PARAMS* gloss = b->GetFeatureRecord(0);
        EXPECT_STREQ(CShaderBinary::GetFeatureName(gloss), "glossFader");
        EXPECT_EQ(gloss->nameHash, ComputeFeatureHash("glossFader"));
        ASSERT_EQ(gloss->keyCount, 2u);
        EXPECT_EQ(CShaderBinary::GetFeatureKeys(gloss)[1].keyHash, ComputeFeatureHash("layers"));
        EXPECT_EQ(CShaderBinary::GetFeatureKeys(gloss)[1].value, 2u);
        EXPECT_EQ(b->GetFeatureRecord(1)->flags, kShaderFeatureRequired);
        ASSERT_NE(b->GetDefaultValues(), nullptr);
        const S_SHADER_DEFAULT_RECORD* mode = b->GetDefaultRecord(1);
        ASSERT_NE(mode, nullptr);
        const auto* base = reinterpret_cast<const char*>(mode);
        EXPECT_STREQ(base + mode->nameOffset, "nMode");
        EXPECT_STREQ(base + mode->itemsOffset, "off;soft;hard");
        float values[2];
        std::memcpy(values, base + mode->valueOffset, sizeof(values));
        EXPECT_EQ(values[1], 3.0f);
        EXPECT_EQ(b->GetStateRecordCount(6), 2u);
        EXPECT_EQ(Get<u32>(std::vector<uint8_t>(b->GetStateRecord(6, 1), b->GetStateRecord(6, 1) + 8), 0),
                  1u);
    }
}

// Converting "1000" and "2000" gives the very bytes that loading "3000" gives; "RAZA" differs only in
// the entry table, which is rebuilt behind the resident data.
TEST_F(ShaderBinaryTest, ConvertedVersionsMatchTheCurrentLayoutInMemory) {
    S_S2G_SPEC spec = test::MakeSampleShaderSpec();
    spec.profiles[E_SHADER_BINARY_STAGE_COMPUTE] = 0; // "1000" has no field for it
    const CShaderBinary* current = Load(test::WriteShaderBinary(spec, E_S2G_VERSION::V3000));
    ASSERT_NE(current, nullptr);
    const std::vector<uint8_t> want(current->Data(), current->Data() + current->GetDataSize());
    for (E_S2G_VERSION version : {E_S2G_VERSION::V1000, E_S2G_VERSION::V2000}) {
        const CShaderBinary* b = Load(test::WriteShaderBinary(spec, version));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(b->Data(), b->Data() + b->GetDataSize()), want)
            << test::S2GVersionName(version);
    }
    const CShaderBinary* raza = Load(test::WriteShaderBinary(spec, E_S2G_VERSION::RAZA));
    ASSERT_NE(raza, nullptr);
    EXPECT_EQ(raza->Header().entryTableOffset, raza->Header().programBlockOffset);
    EXPECT_EQ(raza->GetDataSize(), raza->Header().programBlockOffset + 16 * 16);
    for (u32 i = 0; i < current->GetEntryCount(); ++i) {
        const S_SHADER_ENTRY *a = raza->GetEntryAt(i), *c = current->GetEntryAt(i);
        EXPECT_EQ(a->vertexProgram, c->vertexProgram);
        EXPECT_EQ(a->pixelProgram, c->pixelProgram);
        EXPECT_STREQ(
            raza->GetText(raza->GetBindingElements(raza->GetBindingList(a->bindingListOffset))[0].nameOffset),
            current->GetText(
                current->GetBindingElements(current->GetBindingList(c->bindingListOffset))[0].nameOffset));
    }
}

// The conversion of a "1000" file, field by field against the file.
TEST_F(ShaderBinaryTest, AVersion1000HeaderIsConvertedFieldByField) {
    S_S2G_SPEC spec = test::MakeSampleShaderSpec();
    spec.programs[E_SHADER_BINARY_STAGE_GEOMETRY].push_back(
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_GEOMETRY, "sample.gs"));
    for (auto& entry : spec.entries)
        entry.programs[E_SHADER_BINARY_STAGE_COMPUTE] = 7; // "1000" has no compute index: it becomes -1
    const std::vector<uint8_t> file = test::WriteShaderBinary(spec, E_S2G_VERSION::V1000);
    const CShaderBinary* b = Load(file);
    ASSERT_NE(b, nullptr) << DescribeShaderBinaryLoad(m_reason);
    const S_SHADER_BINARY_HEADER& h = b->Header();
    constexpr u32 d = 36;
    EXPECT_EQ(h.fileSize, Get<u32>(file, 8) + d);
    EXPECT_EQ(h.fileSize, file.size() + d);
    EXPECT_EQ(h.passCount, Get<u32>(file, 60));
    EXPECT_EQ(h.usedContextParameters, Get<u64>(file, 64));
    for (u32 g = 0; g < 7; ++g) {
        EXPECT_EQ(h.groupCounts[g], Get<u32>(file, 72 + 4 * g));
        EXPECT_EQ(h.groupOffsets[g], Get<u32>(file, 120 + 4 * g) + (Get<u32>(file, 120 + 4 * g) ? d : 0))
            << g;
    }
    EXPECT_EQ(h.switchRowSize, 8u);
    EXPECT_EQ(h.nameOffset, Get<u32>(file, 116) + d);
    EXPECT_EQ(h.entryTableOffset, Get<u32>(file, 148) + d);
    EXPECT_EQ(h.vertexProgramTable, Get<u32>(file, 152) + d);
    EXPECT_EQ(h.pixelProgramTable, Get<u32>(file, 156) + d);
    EXPECT_EQ(h.featureTableOffset, Get<u32>(file, 160) + d);
    EXPECT_EQ(h.offset164, 0u); // zero stays zero
    EXPECT_EQ(h.defaultValueOffset, Get<u32>(file, 172) + d);
    EXPECT_EQ(h.programBlockOffset, Get<u32>(file, 176) + d);
    EXPECT_EQ(h.programBlockSize, Get<u32>(file, 180));
    // Fields from 184 on are not positions in "1000" and keep their values.
    EXPECT_EQ(h.geometryProgramCount, 1u);
    EXPECT_EQ(h.geometryProgramTable, Get<u32>(file, 216));
    u32 size = 0;
    ASSERT_NE(b->GetProgramBytecode(E_SHADER_BINARY_STAGE_GEOMETRY, 0, &size), nullptr);
    EXPECT_EQ(size, spec.programs[E_SHADER_BINARY_STAGE_GEOMETRY][0].size());
    EXPECT_EQ(h.geometryProfile, 0x80041u);
    EXPECT_EQ(h.computeProfile, 0u);
    EXPECT_EQ(h.computeProgramCount, 0u);
    for (s32 field : h.addedFields)
        EXPECT_EQ(field, -1);
    EXPECT_EQ(h.computeBindingTable, -1);
    const u32 fileEntry = Get<u32>(file, 148);
    for (u32 i = 0; i < b->GetEntryCount(); ++i) {
        EXPECT_EQ(b->GetEntryAt(i)->computeProgram, -1);
        EXPECT_EQ(b->GetEntryAt(i)->bindingListOffset, Get<u32>(file, fileEntry + 16 * i + 4) + d);
    }
    const u32 fileList = Get<u32>(file, fileEntry + 4);
    EXPECT_EQ(b->GetBindingElements(b->GetBindingList(fileList + d))[1].nameOffset,
              Get<u32>(file, fileList + 24) + d);
}

TEST_F(ShaderBinaryTest, EntryIndexVariesThePassFastestAndGroupZeroSlowest) {
    S_S2G_SPEC spec = test::MakeSampleShaderSpec();
    spec.entries.clear();
    const std::vector<uint8_t> empty(4);
    spec.stateRecords[3] = {empty, empty, empty}; // groups 0, 1, 3 and 6 have 2, 2, 3 and 2 records
    const CShaderBinary* b = Load(test::WriteShaderBinary(spec, E_S2G_VERSION::V3000));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetEntryCount(), 2u * 2 * 2 * 3 * 2);
    const u32 selection[7] = {1, 1, 0, 2, 0, 0, 1};
    // p + P x (s6 + N6 x (s5 + N5 x (s4 + N4 x (s3 + N3 x (s2 + N2 x (s1 + N1 x s0))))))
    EXPECT_EQ(b->GetEntryIndex(1, selection),
              1 + 2 * (1 + 2 * (0 + 1 * (0 + 1 * (2 + 3 * (0 + 1 * (1 + 2 * 1)))))));
    EXPECT_EQ(b->GetEntry(selection), b->GetEntryAt(b->GetEntryIndex(0, selection)));

    S_S2G_SPEC single;
    single.name = "one";
    single.programs[E_SHADER_BINARY_STAGE_VERTEX].push_back(test::MakeProgramBlob(0, "vs"));
    const CShaderBinary* one = Load(test::WriteShaderBinary(single, E_S2G_VERSION::V3000));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetEntryCount(), 1u);
    const u32 zero[7] = {};
    EXPECT_NE(one->GetEntry(zero), nullptr);
}

TEST_F(ShaderBinaryTest, NamesComeFromTheOffsetTheInlineFieldOrNowhere) {
    S_S2G_SPEC spec;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX].push_back(test::MakeProgramBlob(0, "vs"));
    spec.name = "inline_name";
    spec.inlineName = true;
    EXPECT_STREQ(Load(test::WriteShaderBinary(spec, E_S2G_VERSION::V2000))->GetName(), "inline_name");
    spec.name.clear();
    EXPECT_STREQ(Load(test::WriteShaderBinary(spec, E_S2G_VERSION::V3000))->GetName(), "");
}

TEST_F(ShaderBinaryTest, StateRecordsAreFoundByTheirGroupsRules) {
    S_S2G_SPEC spec;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX].push_back(test::MakeProgramBlob(0, "vs"));
    auto word = [](u32 v) { return std::vector<uint8_t>{u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; };
    spec.stateRecords[1] = {word(0x10), word(0xf1ff1), word(0x30)};
    spec.stateRecords[2] = {{1, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0},
                            {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    spec.stateRecords[3] = {{0, 0, 0, 0, 0x22, 0, 0, 0}, {0, 0, 0, 0, 0x03, 0, 0, 0}};
    spec.stateRecords[5] = {{'a', 'b', 'c', 0}, {'a', 'x', 'c', 0}, {'b', 'b', 'c', 0}};
    const CShaderBinary* b = Load(test::WriteShaderBinary(spec, E_S2G_VERSION::V3000));
    ASSERT_NE(b, nullptr);
    bool exact = true;
    EXPECT_EQ(b->FindStateRecord(0, nullptr, &exact), -1); // no records
    EXPECT_FALSE(exact);
    const u32 group1 = 0xfffffff1; // masked to 0xf1ff1
    EXPECT_EQ(b->FindStateRecord(1, &group1, &exact), 1);
    EXPECT_TRUE(exact);
    const u32 near30 = 0x31; // no exact record: the smallest XOR cost wins
    EXPECT_EQ(b->FindStateRecord(1, &near30, &exact), 2);
    EXPECT_FALSE(exact);
    const u32 skinning[4] = {1, 2, 1, 0};
    EXPECT_EQ(b->FindStateRecord(2, skinning, &exact), 1);
    EXPECT_FALSE(exact);
    const u32 colour[2] = {0, 0x03};
    EXPECT_EQ(b->FindStateRecord(3, colour, &exact), 1);
    EXPECT_TRUE(exact);
    // Group 5 weighs the first character most: "bxc" is nearer "abc" (second differs) than "bbc".
    EXPECT_EQ(b->FindStateRecord(5, "axd", &exact), 1);
    EXPECT_FALSE(exact);
    EXPECT_EQ(b->FindStateRecord(5, "bbc", &exact), 2);
    EXPECT_TRUE(exact);
    EXPECT_EQ(b->FindStateRecord(5, "abd", &exact), 0);
}

TEST_F(ShaderBinaryTest, ComputeBindingTableAndDefaultVersion) {
    S_S2G_SPEC spec = test::MakeSampleShaderSpec();
    spec.computeBindingList = 0;
    spec.defaultVersion = ShaderBinaryWord("6000");
    const CShaderBinary* b = Load(test::WriteShaderBinary(spec, E_S2G_VERSION::V3000));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->FindComputeSamplerRegister(0x201), 1);
    EXPECT_EQ(b->FindComputeSamplerRegister(0x203), 16); // code B is not searched
    EXPECT_EQ(b->GetDefaultValues(), nullptr);
    // An older file has no table whatever it carried.
    EXPECT_EQ(Load(test::WriteShaderBinary(spec, E_S2G_VERSION::V2000))->FindComputeSamplerRegister(0x201),
              16);
}

TEST_F(ShaderBinaryTest, TheProgramBlockCanBeReleased) {
    CShaderBinary* b = Load(test::WriteShaderBinary(test::MakeSampleShaderSpec(), E_S2G_VERSION::V3000));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m_blockAllocator.LiveBlocks(), 1);
    b->ReleaseProgramBlock();
    EXPECT_EQ(m_blockAllocator.LiveBlocks(), 0);
    u32 size = 0;
    EXPECT_EQ(b->GetProgramBytecode(E_SHADER_BINARY_STAGE_VERTEX, 0, &size), nullptr);
    EXPECT_EQ(b->GetStageProgram(E_SHADER_BINARY_STAGE_VERTEX, nullptr, 0), nullptr);
}

// Each case damages one field of a good file and names the reason the loader must give.
TEST_F(ShaderBinaryTest, DamagedFilesAreRefusedWithTheirReason) {
    const S_S2G_SPEC spec = test::MakeSampleShaderSpec();
    const std::vector<uint8_t> good = test::WriteShaderBinary(spec, E_S2G_VERSION::V3000);
    ASSERT_NE(Load(good), nullptr);
    const u32 entries = Get<u32>(good, 148);
    const u32 list = Get<u32>(good, entries + 4);
    const u32 features = Get<u32>(good, 160);
    const u32 defaults = Get<u32>(good, 172);
    const u32 block = Get<u32>(good, 176);
    const u32 vertexTable = Get<u32>(good, 152);
    struct S_CASE {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        E_SHADER_BINARY_LOAD reason;
    };
    const S_CASE cases[] = {
        {"tag", [](auto& f) { f[0] = 'X'; }, E_SHADER_BINARY_LOAD::BAD_TAG},
        {"version", [](auto& f) { std::memcpy(&f[4], "4000", 4); }, E_SHADER_BINARY_LOAD::BAD_VERSION},
        {"raza version", [](auto& f) { std::memcpy(&f[0], "RAZA3000", 8); },
         E_SHADER_BINARY_LOAD::BAD_VERSION},
        {"total size one more", [](auto& f) { Put<u32>(f, 8, Get<u32>(f, 8) + 1); },
         E_SHADER_BINARY_LOAD::SIZE_MISMATCH},
        {"program block at the header end",
         [](auto& f) {
             Put<u32>(f, 176, 256);
             Put<u32>(f, 8, 256 + Get<u32>(f, 180));
         },
         E_SHADER_BINARY_LOAD::PROGRAM_BLOCK_OFFSET},
        {"huge claim",
         [](auto& f) {
             Put<u32>(f, 180, 0x7fffffff);
             Put<u32>(f, 8, Get<u32>(f, 176) + 0x7fffffff);
         },
         E_SHADER_BINARY_LOAD::SIZE_MISMATCH},
        {"entry table past the data", [&](auto& f) { Put<u32>(f, 148, block - 16); },
         E_SHADER_BINARY_LOAD::ENTRY_TABLE},
        {"pass count beyond the data", [](auto& f) { Put<u32>(f, 60, 0x40000000); },
         E_SHADER_BINARY_LOAD::ENTRY_TABLE},
        {"binding list outside", [&](auto& f) { Put<u32>(f, entries + 4, block); },
         E_SHADER_BINARY_LOAD::BINDING_LIST},
        {"binding list too long", [&](auto& f) { Put<u16>(f, list, 0x7fff); },
         E_SHADER_BINARY_LOAD::BINDING_LIST},
        {"binding name outside", [&](auto& f) { Put<u32>(f, list + 12, 0x00ffffff); },
         E_SHADER_BINARY_LOAD::BINDING_LIST},
        {"pixel index beyond the table", [&](auto& f) { Put<s16>(f, entries + 2, 2); },
         E_SHADER_BINARY_LOAD::PROGRAM_TABLE},
        {"program beyond the block", [&](auto& f) { Put<u32>(f, vertexTable + 4, 0x10000); },
         E_SHADER_BINARY_LOAD::PROGRAM_TABLE},
        {"state rows outside", [&](auto& f) { Put<u32>(f, 144, block - 8); },
         E_SHADER_BINARY_LOAD::STATE_GROUP},
        {"unterminated inline name",
         [](auto& f) {
             Put<u32>(f, 116, 0);
             std::memset(&f[16], 'n', 36);
         },
         E_SHADER_BINARY_LOAD::NAME},
        {"feature record outside", [&](auto& f) { Put<u32>(f, features, 0x100000); },
         E_SHADER_BINARY_LOAD::FEATURE_TABLE},
        {"feature keys past the end",
         [&](auto& f) { Put<u32>(f, features + Get<u32>(f, features) + 8, 0x1000000); },
         E_SHADER_BINARY_LOAD::FEATURE_TABLE},
        {"default records past the end", [&](auto& f) { Put<u32>(f, defaults + 8, 0x1000000); },
         E_SHADER_BINARY_LOAD::DEFAULT_VALUES},
        {"default values past the end",
         [&](auto& f) {
             const u32 record = defaults + 24 + Get<u32>(f, defaults + 24);
             Put<u32>(f, record + 8, 0x100000);
         },
         E_SHADER_BINARY_LOAD::DEFAULT_VALUES},
        {"compute binding table outside", [&](auto& f) { Put<s32>(f, 248, s32(block)); },
         E_SHADER_BINARY_LOAD::COMPUTE_BINDING_TABLE},
        {"embedded library running into the program block",
         [&](auto& f) {
             Put<s32>(f, 232, s32(block - 8));
             Put<s32>(f, 236, 16);
         },
         E_SHADER_BINARY_LOAD::EMBEDDED_LIBRARY},
        {"embedded library at a negative offset",
         [&](auto& f) {
             Put<s32>(f, 232, -4);
             Put<s32>(f, 236, 4);
         },
         E_SHADER_BINARY_LOAD::EMBEDDED_LIBRARY},
        {"program not bytecode", [&](auto& f) { f[block] = 'X'; }, E_SHADER_BINARY_LOAD::PROGRAM_BLOB},
        {"world-view guard",
         [](auto& f) {
             Put<u16>(f, 14, 1);
             Put<u64>(f, 64, u64(1) << 35);
         },
         E_SHADER_BINARY_LOAD::CONTEXT_MATRIX},
    };
    for (const S_CASE& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        EXPECT_EQ(Refusal(bytes), c.reason) << c.what << ": " << DescribeShaderBinaryLoad(m_reason);
    }
    // The guard needs both halves.
    std::vector<uint8_t> guardOnly = good;
    Put<u16>(guardOnly, 14, 1);
    EXPECT_NE(Load(guardOnly), nullptr);
}

TEST_F(ShaderBinaryTest, EveryTruncatedPrefixIsRefused) {
    S_S2G_SPEC spec;
    spec.name = "small";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX].push_back(test::MakeProgramBlob(0, "vs"));
    spec.bindingLists = {{0, {{0x200, 0, 0, 0, "tex"}}}};
    for (E_S2G_VERSION version : test::kAllS2GVersions) {
        const std::vector<uint8_t> file = test::WriteShaderBinary(spec, version);
        ASSERT_NE(Load(file), nullptr);
        const u32 header = test::S2GHeaderSize(version);
        const u32 block = Get<u32>(file, 176);
        for (size_t cut = 0; cut < file.size(); ++cut) {
            const E_SHADER_BINARY_LOAD want = cut < header  ? E_SHADER_BINARY_LOAD::SHORT_HEADER
                                              : cut < block ? E_SHADER_BINARY_LOAD::SHORT_RESIDENT_DATA
                                                            : E_SHADER_BINARY_LOAD::SHORT_PROGRAM_BLOCK;
            ASSERT_EQ(Refusal(std::vector<uint8_t>(file.begin(), file.begin() + cut)), want)
                << test::S2GVersionName(version) << " cut at " << cut;
        }
    }
}

TEST_F(ShaderBinaryTest, AFailedAllocationLeavesNothingBehind) {
    const std::vector<uint8_t> file =
        test::WriteShaderBinary(test::MakeSampleShaderSpec(), E_S2G_VERSION::RAZA);
    m_allocator.FailAfter(0);
    EXPECT_EQ(Refusal(file), E_SHADER_BINARY_LOAD::OUT_OF_MEMORY);
    m_allocator.FailAfter(1); // the scratch table of the binding lists moved behind the longer header
    EXPECT_EQ(Refusal(file), E_SHADER_BINARY_LOAD::OUT_OF_MEMORY);
    m_allocator.FailAfter(-1);
    m_blockAllocator.FailAfter(0);
    EXPECT_EQ(Refusal(file), E_SHADER_BINARY_LOAD::OUT_OF_MEMORY);
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
    EXPECT_EQ(m_blockAllocator.LiveBlocks(), 0);
}

class CRecordingLogWriter final : public IDebugLogWriter {
public:
    void Write(s32, s32, const char*, s32, const char* tag, const char* message) override {
        m_messages.push_back(std::string(tag) + ": " + message);
    }
    std::vector<std::string> m_messages;
};

TEST_F(ShaderBinaryTest, ARefusalIsLoggedOnce) {
    CRecordingLogWriter writer;
    const u32 previousMask = GetDebugLogLevelMask();
    IDebugLogWriter* previousWriter = GetDebugLogWriter();
    SetDebugLogWriter(&writer);
    SetDebugLogLevelMask(1u << E_DEBUG_LOG_LEVEL_WAR1_R);
    std::vector<uint8_t> file = test::WriteShaderBinary(test::MakeSampleShaderSpec(), E_S2G_VERSION::V2000);
    Load(file);
    file[4] = '9';
    Load(file);
    SetDebugLogLevelMask(previousMask);
    SetDebugLogWriter(previousWriter);
    EXPECT_EQ(writer.m_messages, std::vector<std::string>{"shader: shader binary refused: unknown version"});
}

// Random damage to every version: the loader answers, never reads outside what it was given (the
// sanitizer builds watch that), and leaves nothing allocated after a refusal or a release.
TEST_F(ShaderBinaryTest, MutatedFilesNeverBreakTheLoader) {
    const u32 previousMask = GetDebugLogLevelMask();
    SetDebugLogLevelMask(0);
    std::mt19937 random(1234);
    size_t accepted = 0;
    for (E_S2G_VERSION version : test::kAllS2GVersions) {
        const std::vector<uint8_t> good = test::WriteShaderBinary(test::MakeSampleShaderSpec(), version);
        for (int round = 0; round < 1000; ++round) {
            std::vector<uint8_t> bytes = good;
            const int flips = 1 + int(random() % 4);
            for (int i = 0; i < flips; ++i) {
                // Favour the header and the tables, where every byte is a size, count or offset.
                const size_t at = random() % 2 ? random() % 256 : random() % bytes.size();
                bytes[at % bytes.size()] ^= u8(1u << (random() % 8));
            }
            if (random() % 8 == 0)
                bytes.resize(random() % bytes.size());
            CMemoryInputStream stream;
            stream.Open(bytes.data(), 0, bytes.size());
            if (CShaderBinary* b = LoadShaderBinary(&stream, &m_allocator, &m_blockAllocator)) {
                ++accepted;
                // Walk what the readers walk.
                for (u32 i = 0; i < b->GetEntryCount(); ++i) {
                    const S_SHADER_BINDING_LIST* list =
                        b->GetBindingList(b->GetEntryAt(i)->bindingListOffset);
                    for (u32 k = 0; k < list->count; ++k)
                        EXPECT_LT(std::strlen(b->GetText(b->GetBindingElements(list)[k].nameOffset)),
                                  bytes.size());
                }
                EXPECT_LT(std::strlen(b->GetName()), bytes.size());
                b->Release();
            }
            ASSERT_EQ(m_allocator.LiveBlocks(), 0);
            ASSERT_EQ(m_blockAllocator.LiveBlocks(), 0);
        }
    }
    SetDebugLogLevelMask(previousMask);
    EXPECT_GT(accepted, 0u); // some damage falls where nothing is checked, and must still load
}

} // namespace
} // namespace qhgl
