// Tests of the output configuration readers over mixing banks made by the bank writer: the graph
// description with its raised variants, the pool descriptors, and the refusals of short, missing and
// malformed chunks.
#include "engine/sound/output/output_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sound/core/bank.h"
#include "testing/sound/bank_writer.h"

namespace qhgl {
namespace {

using Bytes = std::vector<std::uint8_t>;

using NodeSpec = test::S_BUS_NODE;

test::CQHSRChunk MixerChunk(const std::vector<NodeSpec>& nodes) {
    return test::CQHSRBankWriter::MixerSetupChunk(2, nodes);
}

Bytes OutputBank(const std::vector<NodeSpec>& nodes, std::uint32_t speakers = 2) {
    return test::CQHSRBankWriter(kQHSRMixingBank).AddOutputSetup(speakers, 2, nodes).Build();
}

TEST(SoundOutputConfig, TheGraphDescriptionWithVariantsRaisedByTheMeterFlags) {
    const Bytes bank = OutputBank({{0, 4, {3}}, {2, 4, {3}}, {0, 2, {1}}, {7, 0, {}}}, 6);
    QHSLMixerGraphDesc desc{};
    QHSLBusNodeDesc nodes[kQHSLMaxBuses];
    ASSERT_EQ(QHSLReadMixerGraphDesc(0x4000 | 0x2000 | 0x8000, bank.data(),
                                     static_cast<std::uint32_t>(bank.size()), &desc, nodes),
              kQHSLOk);
    EXPECT_EQ(desc.nodeCount, 4u);
    EXPECT_EQ(desc.nodes, nodes);
    EXPECT_EQ(desc.channels, 2);
    EXPECT_EQ(desc.speakerChannels, 6u);
    EXPECT_EQ(desc.graphCount, 1u);
    EXPECT_EQ(desc.sampleRate, 48000);
    EXPECT_EQ(desc.flags, 1u << 17);
    EXPECT_EQ(desc.lfeFoldDownGain, 1.0f);
    EXPECT_EQ(nodes[0].variant, 4u); // a captured mix bus has no unmetered twin
    EXPECT_EQ(nodes[1].variant, 5u); // compressor 4 -> 5
    EXPECT_EQ(nodes[2].variant, 3u); // key source 2 -> 3
    EXPECT_EQ(nodes[3].variant, 1u); // master
    EXPECT_EQ(nodes[0].outputs[0], 3);
    EXPECT_STREQ(nodes[0].name, "Bus");
    ASSERT_EQ(
        QHSLReadMixerGraphDesc(0x1000, bank.data(), static_cast<std::uint32_t>(bank.size()), &desc, nodes),
        kQHSLOk);
    EXPECT_EQ(nodes[1].variant, 4u);
    EXPECT_EQ(nodes[3].variant, 1u);
    EXPECT_EQ(desc.lfeFoldDownGain, 0.0f);

    QHSLSampleVoicePoolDesc sample{};
    ASSERT_EQ(QHSLReadSampleVoicePoolDesc(bank.data(), static_cast<std::uint32_t>(bank.size()), &sample),
              kQHSLOk);
    EXPECT_EQ(sample.size, 40u);
    EXPECT_EQ(sample.voiceCount, 64);
    EXPECT_EQ(sample.maxOutputs, 3);
    EXPECT_EQ(sample.maxEffects, 2u);
    EXPECT_EQ(sample.warmUpFormat, 4096u);
    QHSLStreamVoicePoolDesc stream{};
    ASSERT_EQ(
        QHSLReadStreamVoicePoolDesc(bank.data(), static_cast<std::uint32_t>(bank.size()), {4, 2, 3}, &stream),
        kQHSLOk);
    EXPECT_EQ(stream.voiceCount, 4);
    EXPECT_EQ(stream.maxTracks, 3);
    EXPECT_EQ(stream.maxEffects, 1u);
    EXPECT_EQ(stream.queueDepth, 3u);
    QHSLThreadDesc thread{};
    std::uint32_t buffer = 0;
    QHSLReadStreamBufferDesc({4, 2, 3}, &thread, &buffer);
    EXPECT_EQ(thread.stackSize, 65536);
    EXPECT_EQ(buffer, 6u * 96256u);
}

TEST(SoundOutputConfig, BanksAndChunksThatAreRefused) {
    QHSLMixerGraphDesc desc{};
    QHSLBusNodeDesc nodes[kQHSLMaxBuses];
    auto read = [&](const Bytes& bank) {
        return QHSLReadMixerGraphDesc(0, bank.data(), static_cast<std::uint32_t>(bank.size()), &desc, nodes);
    };
    EXPECT_EQ(QHSLReadMixerGraphDesc(0, nullptr, 100, &desc, nodes), kQHSLBadArgument);
    const Bytes good = OutputBank({{7, 0, {}}});
    EXPECT_EQ(QHSLReadMixerGraphDesc(0, good.data(), 63, &desc, nodes), kQHSLBadArgument);
    Bytes residentTooLarge = good;
    const std::uint32_t resident = static_cast<std::uint32_t>(good.size()) + 1;
    std::memcpy(residentTooLarge.data() + 28, &resident, 4);
    EXPECT_EQ(read(residentTooLarge), kQHSLInvalidBank);
    EXPECT_EQ(read(test::CQHSRBankWriter(kQHSRSoundBank).Build()), kQHSLInvalidBank);
    EXPECT_EQ(read(test::CQHSRBankWriter(kQHSRMixingBank).Add(MixerChunk({{7, 0, {}}})).Build()),
              kQHSLInvalidBank);
    EXPECT_EQ(read(test::CQHSRBankWriter(kQHSRMixingBank)
                       .Add(test::CQHSRChunk(kQHSRChunkSpeakerSetup, 12).Word(8, 2))
                       .Add(MixerChunk({{7, 0, {}}}).SizeField(95))
                       .Build()),
              kQHSLChunkTooShort);
    EXPECT_EQ(read(OutputBank({})), kQHSLInvalidBank); // no node
    std::vector<NodeSpec> many(17, {0, 0, {}});
    EXPECT_EQ(read(OutputBank(many)), kQHSLInvalidBank);
    // A node offset past the chunk is refused, not read.
    test::CQHSRChunk broken = MixerChunk({{7, 0, {}}});
    Bytes table(4);
    const std::uint32_t far = 5000;
    std::memcpy(table.data(), &far, 4);
    broken.Word(16, broken.Append(table));
    EXPECT_EQ(read(test::CQHSRBankWriter(kQHSRMixingBank)
                       .Add(test::CQHSRChunk(kQHSRChunkSpeakerSetup, 12).Word(8, 2))
                       .Add(broken)
                       .Build()),
              kQHSLChunkTooShort);
    const Bytes zeroOutputs =
        test::CQHSRBankWriter(kQHSRMixingBank).AddOutputSetup(2, 2, {{7, 0, {}}}, 0).Build();
    QHSLSampleVoicePoolDesc sample{};
    EXPECT_EQ(QHSLReadSampleVoicePoolDesc(zeroOutputs.data(), static_cast<std::uint32_t>(zeroOutputs.size()),
                                          &sample),
              kQHSLInvalidBank);
}

} // namespace
} // namespace qhgl
