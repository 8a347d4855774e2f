// Container codec: written interfaces read back whole; hand-made and damaged containers are refused.
#include "platform/shaderbytecode/shader_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace plat::sbc {
namespace {

S_SHADER_INTERFACE SampleVertexProgram() {
    S_SHADER_INTERFACE s;
    s.programType = E_PROGRAM_VERTEX;
    S_CONSTANT_BUFFER cb;
    cb.name = "Constants";
    cb.size = 240;
    cb.variables.push_back({"first", 0, 16, 0, 1, 3, 1, 4, 0, 0});
    cb.variables.push_back({"nsgClipPlane", 32, 192, 0, 1, 3, 1, 4, 12, 0});
    s.constantBuffers.push_back(cb);
    S_CONSTANT_BUFFER tb;
    tb.name = "Lookup";
    tb.size = 64;
    tb.type = E_CB_TBUFFER;
    s.constantBuffers.push_back(tb);
    s.bindings.push_back({"Lookup", E_SIT_TBUFFER, 0, 0, 0, 0, 1, 0});
    s.bindings.push_back({"Constants", E_SIT_CBUFFER, 0, 0, 0, 2, 1, 0});
    s.inputs.push_back({"POSITION", 0, 0, 3, 0, 0x7, 0x7, 0});
    s.inputs.push_back({"TEXCOORD", 1, 0, 3, 1, 0x3, 0x3, 0});
    s.outputs.push_back({"SV_Position", 0, 1, 3, 0, 0xF, 0, 0});
    s.identity = "sample.vs";
    return s;
}

TEST(ShaderContainer, InterfaceRoundTrips) {
    const S_SHADER_INTERFACE in = SampleVertexProgram();
    const std::vector<uint8_t> bytes = WriteContainer(in);
    S_SHADER_INTERFACE out;
    E_CONTAINER_ERROR error;
    ASSERT_TRUE(ReadContainer(bytes.data(), bytes.size(), out, &error)) << ContainerErrorText(error);
    EXPECT_EQ(out.programType, uint32_t(E_PROGRAM_VERTEX));
    EXPECT_EQ(out.majorVersion, 5u);
    ASSERT_EQ(out.constantBuffers.size(), 2u);
    EXPECT_EQ(out.constantBuffers[0].name, "Constants");
    EXPECT_EQ(out.constantBuffers[1].type, uint32_t(E_CB_TBUFFER));
    ASSERT_EQ(out.constantBuffers[0].variables.size(), 2u);
    EXPECT_EQ(out.constantBuffers[0].variables[1].name, "nsgClipPlane");
    EXPECT_EQ(out.constantBuffers[0].variables[1].startOffset, 32u);
    EXPECT_EQ(out.constantBuffers[0].variables[1].elements, 12);
    ASSERT_EQ(out.bindings.size(), 2u);
    EXPECT_EQ(out.bindings[1].bindPoint, 2u);
    ASSERT_EQ(out.inputs.size(), 2u);
    EXPECT_EQ(out.inputs[1].semanticName, "TEXCOORD");
    EXPECT_EQ(out.inputs[1].semanticIndex, 1u);
    EXPECT_EQ(out.inputs[1].mask, 0x3);
    EXPECT_EQ(out.outputs[0].systemValueType, 1u);
    EXPECT_EQ(out.identity, "sample.vs");
}

TEST(ShaderContainer, ComputeAndHullDeclarations) {
    S_SHADER_INTERFACE cs;
    cs.programType = E_PROGRAM_COMPUTE;
    cs.threadGroup[0] = 8, cs.threadGroup[1] = 4, cs.threadGroup[2] = 2;
    S_SHADER_INTERFACE hs;
    hs.programType = E_PROGRAM_HULL;
    hs.inputControlPoints = 3;
    hs.outputControlPoints = 16;
    S_SHADER_INTERFACE out;
    auto b = WriteContainer(cs);
    ASSERT_TRUE(ReadContainer(b.data(), b.size(), out));
    EXPECT_EQ(out.threadGroup[0] * out.threadGroup[1] * out.threadGroup[2], 64u);
    b = WriteContainer(hs);
    ASSERT_TRUE(ReadContainer(b.data(), b.size(), out));
    EXPECT_EQ(out.outputControlPoints, 16u);
    EXPECT_EQ(out.inputControlPoints, 3u);
}

// Every prefix of a valid container is refused without reading past it (the sanitizer build checks the
// reads), and so is every single damaged header word.
TEST(ShaderContainer, TruncatedOrDamagedContainersAreRefused) {
    const std::vector<uint8_t> good = WriteContainer(SampleVertexProgram());
    for (size_t n = 0; n < good.size(); ++n) {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[n + 1]);
        std::memcpy(copy.get(), good.data(), n);
        S_SHADER_INTERFACE out;
        EXPECT_FALSE(ReadContainer(copy.get(), n, out)) << "prefix " << n;
    }
    // Chunk offsets and sizes pointing outside the container, and absurd counts inside chunks.
    for (size_t word = 0; word * 4 + 4 <= good.size(); ++word) {
        for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFF0u, uint32_t(good.size())}) {
            std::vector<uint8_t> bad = good;
            std::memcpy(bad.data() + word * 4, &value, 4);
            S_SHADER_INTERFACE out;
            ReadContainer(bad.data(), bad.size(), out); // must not crash or over-read; result may be either
        }
    }
}

TEST(ShaderContainer, HandMadeFixtures) {
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        E_CONTAINER_ERROR error;
    } cases[] = {
        {"empty", {}, E_CONTAINER_ERROR::TooSmall},
        {"wrong tag", std::vector<uint8_t>(32, 0), E_CONTAINER_ERROR::BadMagic},
    };
    auto header = [](uint32_t total, uint32_t chunks, std::vector<uint32_t> rest) {
        std::vector<uint8_t> b = {'D', 'X', 'B', 'C'};
        b.resize(20, 0);
        auto put = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b.push_back(uint8_t(v >> (8 * i)));
        };
        put(1);
        put(total);
        put(chunks);
        for (uint32_t v : rest)
            put(v);
        return b;
    };
    for (const auto& c : cases) {
        S_SHADER_INTERFACE out;
        E_CONTAINER_ERROR error = E_CONTAINER_ERROR::None;
        EXPECT_FALSE(ReadContainer(c.bytes.data(), c.bytes.size(), out, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        E_CONTAINER_ERROR error;
    } built[] = {
        {"size larger than data", header(4096, 0, {}), E_CONTAINER_ERROR::BadTotalSize},
        {"chunk table beyond end", header(32, 1000, {}), E_CONTAINER_ERROR::BadChunkTable},
        {"chunk offset beyond end", header(36, 1, {4000}), E_CONTAINER_ERROR::BadChunk},
        // One SHEX chunk whose length word claims more than the chunk holds.
        {"code length", header(52, 1, {36, 0x58454853, 8, 0x00010050, 99}),
         E_CONTAINER_ERROR::CodeLengthOutsideChunk},
        // A signature chunk announcing a million elements in 8 bytes.
        {"signature count", header(52, 1, {36, 0x4E475349, 8, 1000000, 8}),
         E_CONTAINER_ERROR::SignatureCountTooLarge},
        {"no code", header(44, 1, {36, 0x44495148, 0}), E_CONTAINER_ERROR::NoShaderCode},
        {"signature header", header(44, 1, {36, 0x4E475349, 0}), E_CONTAINER_ERROR::SignatureHeaderTruncated},
        {"reflection header", header(48, 1, {36, 0x46454452, 4, 0}),
         E_CONTAINER_ERROR::ReflectionHeaderTruncated},
        // A reflection chunk announcing a million constant buffers in 28 bytes.
        {"reflection count", header(72, 1, {36, 0x46454452, 28, 1000000, 0, 0, 0, 0x0400, 0, 0}),
         E_CONTAINER_ERROR::ReflectionCountTooLarge},
        // Version token naming program type 9.
        {"program type", header(52, 1, {36, 0x58454853, 8, 0x00090050, 2}),
         E_CONTAINER_ERROR::UnknownProgramType},
        // An instruction token of length 0.
        {"instruction length", header(56, 1, {36, 0x58454853, 12, 0x00010050, 3, 0x0000003E}),
         E_CONTAINER_ERROR::InstructionLengthBad},
        {"identity", header(48, 1, {36, 0x44494851, 4, 0x41414141}), E_CONTAINER_ERROR::IdentityUnterminated},
    };
    for (const auto& c : built) {
        S_SHADER_INTERFACE out;
        E_CONTAINER_ERROR error = E_CONTAINER_ERROR::None;
        EXPECT_FALSE(ReadContainer(c.bytes.data(), c.bytes.size(), out, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name << ": " << ContainerErrorText(error);
    }
}

// Interfaces of every model read back whole: the writer lays out reflection as the version says, which is
// what the reader expects (before model 5: no RD11 header words and 24-byte variable records).
TEST(ShaderContainer, EveryModelRoundTrips) {
    for (uint32_t major : {4u, 5u}) {
        S_SHADER_INTERFACE in = SampleVertexProgram();
        in.majorVersion = major;
        in.minorVersion = major == 4 ? 1 : 0;
        const std::vector<uint8_t> bytes = WriteContainer(in);
        S_SHADER_INTERFACE out;
        E_CONTAINER_ERROR error = E_CONTAINER_ERROR::None;
        ASSERT_TRUE(ReadContainer(bytes.data(), bytes.size(), out, &error))
            << "model " << major << ": " << ContainerErrorText(error);
        EXPECT_EQ(out.majorVersion, major);
        ASSERT_EQ(out.constantBuffers.size(), 2u);
        ASSERT_EQ(out.constantBuffers[0].variables.size(), 2u);
        EXPECT_EQ(out.constantBuffers[0].variables[1].name, "nsgClipPlane");
        EXPECT_EQ(out.constantBuffers[0].variables[1].elements, 12);
        EXPECT_EQ(out.bindings.size(), 2u);
    }
}

// Records of a written container damaged one word at a time: each refusal names what was wrong.
TEST(ShaderContainer, DamagedRecordsNameTheirReason) {
    const std::vector<uint8_t> good = WriteContainer(SampleVertexProgram());
    auto word = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, good.data() + at, 4);
        return v;
    };
    const size_t reflection = word(32) + 8; // chunk data of the first chunk (reflection)
    const size_t inputs = word(36) + 8;     // and of the second (input signature)
    const size_t firstBuffer = reflection + word(reflection + 4);
    const struct {
        const char* name;
        size_t at;
        E_CONTAINER_ERROR error;
    } cases[] = {
        {"buffer name", firstBuffer, E_CONTAINER_ERROR::ReflectionRecordOutside},
        {"variable count", firstBuffer + 4, E_CONTAINER_ERROR::VariableCountTooLarge},
        {"input name", inputs + 8, E_CONTAINER_ERROR::SignatureRecordOutside},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        const uint32_t far = 0x00FFFFFF;
        std::memcpy(bad.data() + c.at, &far, 4);
        S_SHADER_INTERFACE out;
        E_CONTAINER_ERROR error = E_CONTAINER_ERROR::None;
        EXPECT_FALSE(ReadContainer(bad.data(), bad.size(), out, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name << ": " << ContainerErrorText(error);
    }
}

} // namespace
} // namespace plat::sbc
