// Shaders made by the factory on the recording device: creation and refusal, activation, passes and
// commit as recorded commands, state groups and variations, parameter access, the shared context.
#include "engine/gfx/shader/shader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_factory.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

using test::E_S2G_VERSION;

// A shader class with parameters of its own and an equality test of the first switch value.
class CTestShader : public CShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList() {
        static const S_SHADER_PARAMETER_DECL decls[] = {
            {"vColor", kParameterStageVertex | kParameterStagePixel, 4, 0},
            {"gScale", kParameterStagePixel, 1, 0},
            {"nMode", kParameterStagePixel, 5, 2}};
        static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 3, decls};
        return &table;
    }
    bool AcceptsVariation(const void* candidate, const void* requested) override {
        return std::memcmp(candidate, requested, 4) == 0;
    }
    void OnNoVariationAccepted() override { ++m_refusedVariations; }
    int m_refusedVariations = 0;
};

plat::sbc::S_CONSTANT_BUFFER Buffer(const char* name, uint32_t size,
                                    std::vector<plat::sbc::S_VARIABLE> variables) {
    plat::sbc::S_CONSTANT_BUFFER buffer;
    buffer.name = name;
    buffer.size = size;
    buffer.variables = std::move(variables);
    return buffer;
}
plat::sbc::S_VARIABLE Variable(const char* name, uint32_t offset, uint32_t size) {
    plat::sbc::S_VARIABLE v;
    v.name = name;
    v.startOffset = offset;
    v.size = size;
    return v;
}
plat::sbc::S_BINDING CBufferAt(const char* name, uint32_t slot) {
    plat::sbc::S_BINDING b;
    b.name = name;
    b.type = plat::sbc::E_SIT_CBUFFER;
    b.bindPoint = slot;
    return b;
}

// The sample description with programs that read the shader's and the context's parameters.
test::S_S2G_SPEC ShaderSpec() {
    test::S_S2G_SPEC spec = test::MakeSampleShaderSpec();
    spec.features.clear();
    spec.usedContextParameters = 1; // "mL2P" of the global block
    const auto shaderBuffer = Buffer("cbShader", 32, {Variable("vColor", 0, 16), Variable("gScale", 16, 4)});
    const auto contextBuffer = Buffer("cbContext", 80, {Variable("vEye", 0, 16), Variable("mL2P", 16, 64)});
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "test.vs",
                              {contextBuffer, Buffer("cbShader", 16, {Variable("vColor", 0, 16)})},
                              {CBufferAt("cbContext", 0), CBufferAt("cbShader", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "test.ps0", {shaderBuffer},
                              {CBufferAt("cbShader", 3)}),
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "test.ps1", {shaderBuffer},
                              {CBufferAt("cbShader", 3)})};
    spec.defaults = {{0, 4, 1, "vColor", {0.5f, 0.25f, 0.125f, 1.0f}, ""},
                     {0, 5, 2, "nMode", {2.0f, 7.0f}, "a;b;"}};
    return spec;
}

u32 Location(u32 slot, u32 offset, u32 elements = 1) {
    return offset | (elements | (slot & 15) << 12) << 16;
}
u32 Bits(f32 x) {
    u32 w;
    std::memcpy(&w, &x, 4);
    return w;
}

class ShaderTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        EXPECT_EQ(CShaderContext::Get(), nullptr) << "the last shader releases the context";
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    template <class T = CTestShader>
    T* Make(const test::S_S2G_SPEC& spec, bool createPrograms = true,
            E_S2G_VERSION version = E_S2G_VERSION::V3000) {
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, version);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        T* shader = CShaderDecorator<T>::CreateFromStream(m_device, &stream, 0, nullptr, &m_allocator,
                                                          createPrograms, nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
    // The commands of a recorded range with the given opcode, each as its words.
    static std::vector<std::vector<u32>> Commands(const std::vector<u32>& words, u32 opcode) {
        std::vector<std::vector<u32>> out;
        for (size_t at = 0; at < words.size();) {
            const u32 size = GetCommandSize(words.data() + at, words.data() + words.size());
            if (size == 0)
                break;
            if (TokenOpcode(words[at]) == opcode)
                out.emplace_back(words.begin() + long(at), words.begin() + long(at + size));
            at += size;
        }
        return out;
    }

    test::CTestAllocator m_allocator;
    std::vector<CShader*> m_shaders;
};

TEST_F(ShaderTest, TheFactoryBuildsAShaderInOneBlockWithItsPrograms) {
    CTestShader* shader = Make(ShaderSpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->GetName(), "sample_standard");
    EXPECT_EQ(shader->GetPassCount(), 2u);
    ASSERT_NE(shader->m_mainParameters, nullptr);
    EXPECT_EQ(shader->m_mainParameters->m_paramCount, 3);
    EXPECT_NE(shader->m_programs[E_SHADER_BINARY_STAGE_PIXEL][1], nullptr);
    EXPECT_FALSE(shader->m_shaderBinary->HasProgramBlock());   // released after the programs were made
    EXPECT_EQ(shader->m_shaderBinary->GetReferenceCount(), 1); // the shader's own
    EXPECT_EQ(shader->m_flags & (kShaderFlagCreatePrograms | kShaderFlagLookUpEntries),
              kShaderFlagCreatePrograms | kShaderFlagLookUpEntries);
    EXPECT_EQ(shader->m_stateGroups, 0x300Fu); // groups 0, 1 and 6 with two records each
    EXPECT_EQ(shader->m_currentPass, -1);
    // The pixel program's location table lists the context's pixel parameters, then the shader's.
    const S_SHADER_STAGE_PROGRAM* ps = shader->m_programs[E_SHADER_BINARY_STAGE_PIXEL][0];
    CShaderContext* context = shader->m_context;
    u32 contextPixel = 0;
    for (u32 b : kContextProgramBlocks)
        for (s32 n = 0; n < context->GetBlock(b)->m_paramCount; ++n)
            contextPixel += context->GetBlock(b)->Record(n).stageIndex[E_PARAMETER_STAGE_PIXEL] >= 0 &&
                            (b != E_CONTEXT_BLOCK_GLOBAL || n == 0);
    ASSERT_EQ(ps->table.entryCount, contextPixel + 3);
    EXPECT_EQ(ps->table.Entries()[contextPixel].location, Location(3, 0));
    EXPECT_EQ(ps->table.Entries()[contextPixel + 1].location, Location(3, 16));
    EXPECT_EQ(ps->table.Entries()[contextPixel + 2].location, 0u);

    // Without the create flag the programs wait and the block stays.
    CTestShader* lazy = Make(ShaderSpec(), false);
    ASSERT_NE(lazy, nullptr);
    EXPECT_TRUE(lazy->m_shaderBinary->HasProgramBlock());
    EXPECT_EQ(lazy->m_programs[E_SHADER_BINARY_STAGE_PIXEL][0], nullptr);
    EXPECT_EQ(lazy->m_context, context);
    EXPECT_EQ(context->GetReferenceCount(), 2);
}

TEST_F(ShaderTest, RefusedBinariesLeaveNothingBehind) {
    test::S_S2G_SPEC required = ShaderSpec();
    required.features = {{"unregistered", kShaderFeatureRequired, {}}};
    EXPECT_EQ(Make(required), nullptr);
    test::S_S2G_SPEC optional = ShaderSpec();
    optional.features = {{"unregistered", 0, {}}};
    EXPECT_NE(Make(optional), nullptr);
    test::S_S2G_SPEC badProfile = ShaderSpec();
    badProfile.profiles[E_SHADER_BINARY_STAGE_VERTEX] = 0x42;
    EXPECT_EQ(Make(badProfile), nullptr);
    test::S_S2G_SPEC noStage = ShaderSpec();
    noStage.programs[E_SHADER_BINARY_STAGE_VERTEX].clear();
    for (auto& entry : noStage.entries)
        entry.programs[E_SHADER_BINARY_STAGE_VERTEX] = -1;
    EXPECT_EQ(Make(noStage), nullptr); // neither vertex nor compute programs
    m_allocator.FailAfter(0);
    EXPECT_EQ(Make(ShaderSpec()), nullptr);
}

TEST_F(ShaderTest, ActivationPassAndCommitRecordOnlyWhatChanged) {
    CTestShader* shader = Make(ShaderSpec());
    ASSERT_NE(shader, nullptr);
    const f32 colour[4] = {1, 2, 3, 4};
    std::vector<u32> words = Record([&] {
        ASSERT_TRUE(shader->Activate());
        ASSERT_TRUE(shader->SetPass(1));
        ASSERT_TRUE(shader->SetParameterByName("vColor", E_SHADER_PARAMETER_FLOAT4, 1, colour));
        shader->CommitParameters();
    });
    EXPECT_EQ(Commands(words, dl::SetVertexShader).size(), 1u);
    // Pass 0 then pass 1 name different pixel programs.
    ASSERT_EQ(Commands(words, dl::SetPixelShader).size(), 2u);
    EXPECT_EQ(ReadPointer<CShaderProgram>(&Commands(words, dl::SetPixelShader)[1][1]),
              shader->m_programs[E_SHADER_BINARY_STAGE_PIXEL][1]->program);
    const std::vector<u32> vertexColour = {
        MakeToken(dl::SetVertexConstants, 4), Location(2, 0), Bits(1), Bits(2), Bits(3), Bits(4)};
    const std::vector<u32> pixelColour = {
        MakeToken(dl::SetPixelConstants, 4), Location(3, 0), Bits(1), Bits(2), Bits(3), Bits(4)};
    const auto vertexConstants = Commands(words, dl::SetVertexConstants);
    EXPECT_NE(std::find(vertexConstants.begin(), vertexConstants.end(), vertexColour), vertexConstants.end());
    const auto pixelConstants = Commands(words, dl::SetPixelConstants);
    EXPECT_NE(std::find(pixelConstants.begin(), pixelConstants.end(), pixelColour), pixelConstants.end());
    // "mL2P" of the context's global block goes up to the vertex program's context buffer.
    EXPECT_FALSE(Commands(words, dl::SetVertexConstants).empty());
    EXPECT_EQ(shader->m_currentPass, 1);

    // Nothing changed: nothing is recorded. One parameter changed: exactly its command.
    EXPECT_TRUE(Record([&] { shader->CommitParameters(); }).empty());
    const f32 scale = 0.5f;
    ASSERT_TRUE(shader->SetParameterByName("gScale", E_SHADER_PARAMETER_FLOAT, 1, &scale));
    EXPECT_EQ(Record([&] { shader->CommitParameters(); }),
              (std::vector<u32>{MakeToken(dl::SetPixelConstants, 1), Location(3, 16), Bits(0.5f)}));
    EXPECT_FALSE(shader->SetParameterByName("missing", E_SHADER_PARAMETER_FLOAT, 1, &scale));

    // Passes without compute programs never open a compute section.
    EXPECT_TRUE(Commands(Record([&] { shader->SetPass(0); }), dl::BeginComputeSection).empty());
    EXPECT_TRUE(Record([&] { shader->EndComputeSection(); }).empty());
}

TEST_F(ShaderTest, StateGroupsSelectTheirPassEntries) {
    test::S_S2G_SPEC spec = ShaderSpec();
    // Entry i uses pixel program 1 exactly for the selections with group 0 at record 1.
    const uint32_t perGroup0 = test::S2GEntryCount(spec) / 2;
    for (uint32_t i = 0; i < spec.entries.size(); ++i)
        spec.entries[i].programs[E_SHADER_BINARY_STAGE_PIXEL] = int16_t(i >= perGroup0 ? 1 : 0);
    CTestShader* shader = Make(spec);
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->Activate());
    u32 key[12] = {0, 2, 2, 1, 0, 2, 1, 0, 1, 0, 0, 0}; // record 1 of group 0 exactly
    EXPECT_TRUE(shader->SelectState0ByKey(key));
    EXPECT_EQ(shader->m_selectedState[0], 1u);
    EXPECT_EQ(shader->GetLightLimit(1), 2);
    EXPECT_TRUE(shader->m_flags & kShaderFlagLookUpEntries);
    const std::vector<u32> words = Record([&] {
        ASSERT_TRUE(shader->SetPass(0));
        shader->CommitParameters();
    });
    ASSERT_EQ(Commands(words, dl::SetPixelShader).size(), 1u);
    EXPECT_EQ(ReadPointer<CShaderProgram>(&Commands(words, dl::SetPixelShader)[0][1]),
              shader->m_programs[E_SHADER_BINARY_STAGE_PIXEL][1]->program);
    // The same record again: no selection call, still exact.
    shader->m_flags &= ~kShaderFlagLookUpEntries;
    EXPECT_TRUE(shader->SelectState0ByKey(key));
    EXPECT_FALSE(shader->m_flags & kShaderFlagLookUpEntries);
    EXPECT_TRUE(shader->UpdateGroup1Key(0x10)); // the current key under the mask
    EXPECT_TRUE(shader->UpdateGroup1Key(0x20));
    EXPECT_EQ(shader->m_selectedState[1], 1u);
}

TEST_F(ShaderTest, VariationsResolveToAnAcceptedRowOrAreDropped) {
    CTestShader* shader = Make(ShaderSpec());
    ASSERT_NE(shader, nullptr);
    u32 requested = 1;
    std::memcpy(shader->m_requestedVariation, &requested, 4);
    shader->m_flags |= kShaderFlagVariationPending;
    EXPECT_EQ(shader->GetComputePassCount(), 2u);
    EXPECT_TRUE(shader->m_flags & kShaderFlagVariationPending); // the compute count does not resolve
    EXPECT_EQ(shader->GetPassCount(), 2u);
    EXPECT_FALSE(shader->m_flags & kShaderFlagVariationPending);
    EXPECT_EQ(shader->m_selectedState[6], 1u);
    requested = 9; // no row has it
    std::memcpy(shader->m_requestedVariation, &requested, 4);
    EXPECT_FALSE(shader->ResolveVariation());
    EXPECT_EQ(shader->m_refusedVariations, 1);
    EXPECT_EQ(std::memcmp(shader->m_requestedVariation, shader->m_currentVariation, 8), 0);
    EXPECT_EQ(shader->m_selectedState[6], 1u);
}

TEST_F(ShaderTest, DefaultValuesAndListItemsComeFromTheBinary) {
    CTestShader* shader = Make(ShaderSpec());
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->ApplyDefaultValues());
    f32 colour[4];
    std::memcpy(colour, shader->m_mainParameters->Record(0).value, 16);
    EXPECT_EQ(colour[2], 0.125f);
    s32 mode[2];
    std::memcpy(mode, shader->m_mainParameters->Record(2).value, 8);
    EXPECT_EQ(mode[1], 7);
    const S_SHADER_DEFAULT_RECORD* record = shader->m_shaderBinary->GetDefaultRecord(1);
    EXPECT_EQ(shader->CountListItems(record), 2u); // "a;b;" has two items
    EXPECT_EQ(shader->CountListItems(shader->m_shaderBinary->GetDefaultRecord(0)), 0u);
    char item[4];
    EXPECT_EQ(shader->GetListItem(item, sizeof(item), record, 1), 1u);
    EXPECT_STREQ(item, "b");
    EXPECT_EQ(shader->GetListItem(item, sizeof(item), record, 2), 0u);
    EXPECT_STREQ(item, "");
}

TEST_F(ShaderTest, TheContextIsSharedAndUnbindsAShaderThatGoes) {
    CTestShader* first = Make(ShaderSpec());
    ASSERT_NE(first, nullptr);
    CShaderContext* context = CShaderContext::GetOrCreate(m_device, nullptr);
    EXPECT_EQ(context, first->m_context);
    EXPECT_EQ(context->GetReferenceCount(), 2);
    context->Release();
    context->SelectMainLight(4);
    EXPECT_EQ(context->m_mainLightKind, 0);
    ASSERT_TRUE(first->Activate());
    EXPECT_EQ(context->m_currentShader, first);
    EXPECT_EQ(context->GetBlock(E_CONTEXT_BLOCK_SHADER_MAIN), first->m_mainParameters);
    EXPECT_EQ(context->GetBlock(E_CONTEXT_BLOCK_GLOBAL)->ActiveSet()->activeCount, 1u);
    CTestShader* second = Make(ShaderSpec());
    ASSERT_NE(second, nullptr);
    m_shaders.erase(m_shaders.begin());
    first->Release();
    EXPECT_EQ(context->m_currentShader, nullptr);
    EXPECT_EQ(context->GetBlock(E_CONTEXT_BLOCK_SHADER_MAIN), nullptr);
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// A texture set in local storage over fake records, kept alive by an extra reference.
struct S_LOCAL_TEXTURES {
    explicit S_LOCAL_TEXTURES(s32 count)
        : storage(CTextureSet::GetObjectSize(count) / 8 + 1), records(size_t(count)) {
        set = new (storage.data()) CTextureSet(nullptr, count);
        for (s32 i = 0; i < count; ++i) {
            records[size_t(i)].samplerKey = u64(i + 1);
            set->Entries()[i] = &records[size_t(i)];
        }
        set->SetReferenceCount(1);
    }
    ~S_LOCAL_TEXTURES() { set->~CTextureSet(); }
    std::vector<u64> storage;
    std::vector<S_TEXTURE> records;
    CTextureSet* set;
};

TEST_F(ShaderTest, TexturesGoToTheirSlotsAndNamesFollowTheLayout) {
    test::S_S2G_SPEC spec = ShaderSpec();
    // Five stages with the special map; shadows of kind 14 (three maps) with a jitter texture.
    spec.stateRecords[4] = {Words({0x20, 2, 0, 0, 0, 0, 0, 0, 0, 0}),
                            Words({0x00, 5, 0, 0, 0, 0, 0, 0, 0, 0})};
    spec.stateRecords[0] = {Words({0, 1, 0, 0, 0, 1, 0, 0, 0x4, 14, 0, 0})};
    // Pass 0's list: one coded texture at register 12 with value slot 1, and an element whose codes agree.
    spec.bindingLists = {
        {0, {{0x80 + 3, 0x80 + 4, 12, 1, "texCoded"}, {0x80 + 5, 0x80 + 5, 13, 8, "texSame"}}},
        {1, {{0x80 + 6, 0, 14, 8, "texOther"}}}};
    spec.entries.clear();
    CTestShader* shader = Make(spec);
    ASSERT_NE(shader, nullptr);
    const char* const names[] = {"sStage0",  "sStage1", "sSpMap",   "sShadow", "sShadow2",
                                 "sShadow3", "sJitter", nullptr,    nullptr,   nullptr,
                                 nullptr,    nullptr,   "texCoded", "texSame"};
    for (u32 i = 0; i < 14; ++i)
        EXPECT_STREQ(shader->m_samplerNames[i] ? shader->m_samplerNames[i] : "", names[i] ? names[i] : "")
            << i;
    EXPECT_EQ(shader->m_firstShadowSlot, 3);
    EXPECT_EQ(shader->m_shadowSlotCount, 3);
    EXPECT_EQ(shader->m_totalSlotCount, 7);
    // Equal codes A and B write table T only.
    EXPECT_EQ(FindSamplerDescription(shader->m_samplerDescriptions.t, 0x85)->samplerRegister, 13);
    EXPECT_EQ(FindSamplerDescription(shader->m_samplerDescriptions.s, 0x85)->samplerRegister, 16);
    EXPECT_EQ(FindSamplerDescription(shader->m_samplerDescriptions.s, 0x84)->samplerRegister, 12);
    EXPECT_EQ(shader->m_samplerDescriptions.valueSlotCount, 2);
    EXPECT_EQ(FindSamplerDescription(shader->m_samplerDescriptions.t, 0x17f), nullptr); // no entry: ignored

    // Three stage textures for a five-stage record, plus one coded texture.
    ASSERT_TRUE(shader->SelectState4(1));
    S_LOCAL_TEXTURES textures(6);
    shader->m_boundTextures = textures.set;
    textures.set->AddReference();
    S_MATERIAL_TEXTURE_LIST& list = shader->m_materialRecord;
    list.totalCount = 4;
    list.stageCount = 3;
    list.entries[0] = {2, 0, 0, 0, 0, 0};
    list.entries[1] = {1, 1, 0, 0, 0, 0};
    list.entries[2] = {9, 2, 0, 0, 0, 0}; // beyond the set: no texture
    list.entries[3] = {5, 3, 0x83, 0x84, 0, 0};
    shader->m_flags |= kShaderFlagRebuildTextureList | kShaderFlagRebuildBindings;
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    const std::vector<u32> words = Record([&] { shader->CommitParameters(); });
    EXPECT_EQ(shader->m_samplerTextures[0], &textures.records[2]);
    EXPECT_EQ(shader->m_samplerTextures[2], nullptr);
    EXPECT_EQ(shader->m_samplerTextures[4], nullptr);
    EXPECT_EQ(shader->m_slotValues[4], 4.0f);
    EXPECT_EQ(shader->m_slotValues[1], 3.0f); // the coded entry's value at its value slot
    EXPECT_EQ(shader->m_samplerTextures[12], &textures.records[5]);
    EXPECT_EQ(shader->m_samplerTextures[13], kSamplerSlotUnchanged);
    // Slots 0, 1 and 12 are sent (pixel stage, slot in the argument); the null slots 2 to 4 match the
    // device's empty bindings and record nothing; the others hold "nothing to send".
    std::vector<u32> slots;
    for (const auto& command : Commands(words, dl::SetTextureAndSampler)) {
        EXPECT_EQ(TokenArgument(command[0]) & 0xFF, u32(E_STAGE_PIXEL));
        slots.push_back(TokenArgument(command[0]) >> 8);
    }
    EXPECT_EQ(slots, (std::vector<u32>{0, 1, 12}));
    EXPECT_TRUE(Commands(Record([&] { shader->CommitParameters(); }), dl::SetTextureAndSampler).empty());
    shader->UnbindResources(); // lets go of the set before it goes out of scope
    EXPECT_EQ(shader->m_boundTextures, nullptr);
    EXPECT_EQ(textures.set->GetReferenceCount(), 1);
}

// Counts the passes that found a compute section already open.
class CComputeShader : public CShader {
public:
    void OnComputeSectionContinued(s32) override { ++m_continued; }
    int m_continued = 0;
};

TEST_F(ShaderTest, ComputePassesOpenOneSectionAndOthersCloseIt) {
    test::S_S2G_SPEC spec;
    spec.name = "compute";
    spec.passCount = 3;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "c.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_COMPUTE] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "c.cs")};
    spec.entries.resize(3);
    for (int p = 0; p < 3; ++p) {
        spec.entries[size_t(p)].programs[E_SHADER_BINARY_STAGE_VERTEX] = 0;
        spec.entries[size_t(p)].programs[E_SHADER_BINARY_STAGE_COMPUTE] = int16_t(p < 2 ? 0 : -1);
    }
    CComputeShader* shader = Make<CComputeShader>(spec);
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->Activate());
    std::vector<u32> words = Record([&] {
        ASSERT_TRUE(shader->SetPass(0));
        ASSERT_TRUE(shader->SetPass(1));
    });
    EXPECT_EQ(Commands(words, dl::BeginComputeSection).size(), 1u);
    EXPECT_EQ(shader->m_continued, 1);
    words = Record([&] { ASSERT_TRUE(shader->SetPass(2)); });
    EXPECT_EQ(Commands(words, dl::EndComputeSection).size(), 1u);
    EXPECT_TRUE(Record([&] { shader->EndComputeSection(); }).empty()); // nothing open
}

TEST_F(ShaderTest, ExtraBlocksAreSearchedByHandleAndByTable) {
    CTestShader* shader = Make(ShaderSpec());
    ASSERT_NE(shader, nullptr);
    static const S_SHADER_PARAMETER_DECL decls[] = {{"xA", kParameterStagePixel, 1, 0},
                                                    {"xB", kParameterStagePixel, 1, 0}};
    static const S_SHADER_PARAMETER_TABLE table{nullptr, 0, 2, decls};
    CShaderParameterBlock* blocks[4];
    for (auto& block : blocks) {
        block = CShaderParameterBlock::Create(&m_allocator, &table, 0);
        ASSERT_TRUE(shader->AddExtraBlock(block));
    }
    CShaderParameterBlock* fifth = CShaderParameterBlock::Create(&m_allocator, &table, 0);
    EXPECT_FALSE(shader->AddExtraBlock(fifth)); // all four taken, no reference taken
    EXPECT_EQ(fifth->m_refCount, 1);
    EXPECT_EQ(shader->FindExtraBlockByTable(&table), blocks[0]);
    // Bits 14-15 = 2 start the search at extra block 1.
    const f32 value = 5.0f;
    ASSERT_TRUE(
        shader->SetParameterByHandle(1 | 1 << 8 | 2 << 14, E_SHADER_PARAMETER_FLOAT, 1, &value, "xB"));
    EXPECT_EQ(blocks[1]->m_dirtyMask, 2u);
    EXPECT_EQ(blocks[0]->m_dirtyMask, 0u);
    EXPECT_FALSE(shader->SetParameterByHandle(7, E_SHADER_PARAMETER_FLOAT, 1, &value, "absent"));

    // Handle lists: the main block first, then the extra blocks with 1 + the block in bits 14-15; a name
    // found nowhere leaves the negative result.
    S_SHADER_PARAMETER_REFERENCE records[3] = {
        {0, 0, 1, "gScale", nullptr}, {0, 1, 1, "xB", nullptr}, {0, 0, 1, "absent", nullptr}};
    S_SHADER_PARAMETER_REFERENCE_LIST list{3, records};
    shader->ResolveParameterHandles(&list);
    EXPECT_EQ(records[0].handle & 0xff,
              shader->m_mainParameters->FindParameter("gScale")); // index, position << 8
    EXPECT_EQ(records[1].handle & 0xff, 1);
    EXPECT_EQ(records[1].handle >> 14, 1) << "found in extra block 0";
    EXPECT_LT(records[2].handle, 0);

    // Values by handle and name: small handles try the main block first, large ones the extra blocks.
    const f32 scale = 2.5f;
    EXPECT_TRUE(shader->SetParameterValues(1, E_SHADER_PARAMETER_FLOAT, 1, &scale, "gScale"));
    EXPECT_TRUE(shader->m_mainParameters->m_dirtyMask &
                CShaderParameterBlock::Bit(shader->m_mainParameters->FindParameter("gScale")));
    blocks[2]->m_dirtyMask = 0;
    EXPECT_TRUE(shader->SetParameterValues(0 | 3 << 14, E_SHADER_PARAMETER_FLOAT, 1, &scale, "xA"));
    EXPECT_EQ(blocks[2]->m_dirtyMask, 1u);
    EXPECT_FALSE(shader->SetParameterValues(0, E_SHADER_PARAMETER_FLOAT, 1, &scale, "absent"));
    fifth->Release();
    for (auto& block : blocks)
        block->Release();
}

TEST(Shader, AShaderWithoutBinaryHasNoNameAndReleasesNothing) {
    alignas(16) unsigned char storage[sizeof(CShader)] = {};
    CShader* shader = new (storage) CShader();
    EXPECT_STREQ(shader->GetName(), "");
    EXPECT_EQ(shader->GetPassCount(), 0u);
    EXPECT_FALSE(shader->BeginCompute(nullptr, nullptr, nullptr));
    EXPECT_EQ(shader->m_flags, 0x3c0u);
    shader->~CShader();
}

} // namespace
} // namespace qhgl
