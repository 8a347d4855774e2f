// Fuzz target: sound banks ("QHSR") loaded into a fresh sound system as a bank and as an override bank
// (the system's end releases whatever loaded), and read as the main bank's output configuration: the mixer
// graph description (then sized as a graph) and the render-voice pool descriptors.
#include <cstdint>
#include <memory>

#include "engine/sound/core/system.h"
#include "engine/sound/output/output_config.h"
#include "testing/sound/test_heap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    qhgl::test::CTestSoundHeap bankHeap;
    qhgl::test::CTestSoundHeap overrideHeap;
    {
        auto system = std::make_unique<qhgl::CQHSLSystem>(qhgl::QHSLSystemHeaps{&bankHeap, &overrideHeap});
        const auto length = static_cast<std::uint32_t>(size);
        qhgl::CQHSLBank* bank = nullptr;
        (void)system->LoadBank(data, length, &bank, nullptr);
        qhgl::CQHSLBank* override = nullptr;
        (void)system->LoadOverrideBank(data, length, &override, nullptr);
    }
    qhgl::QHSLMixerGraphDesc desc{};
    qhgl::QHSLBusNodeDesc nodes[qhgl::kQHSLMaxBuses];
    const auto length = static_cast<std::uint32_t>(size);
    if (qhgl::QHSLReadMixerGraphDesc(0x4000, data, length, &desc, nodes) == qhgl::kQHSLOk) {
        (void)qhgl::CQHSLMixerGraph::QuerySize(desc);
    }
    qhgl::QHSLSampleVoicePoolDesc sample{};
    (void)qhgl::QHSLReadSampleVoicePoolDesc(data, length, &sample);
    qhgl::QHSLStreamVoicePoolDesc stream{};
    (void)qhgl::QHSLReadStreamVoicePoolDesc(data, length, {2, 2, 1}, &stream);
    if (bankHeap.LiveBlocks() != 0 || overrideHeap.LiveBlocks() != 0) {
        __builtin_trap(); // a bank block outlived its system
    }
    return 0;
}
