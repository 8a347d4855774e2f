// Fuzz target: sound banks ("QHSR") loaded into a fresh sound system as a bank and as an override bank, every
// filed sound entry then asked about (infos, items, elements, names, links, user data) and the bank taken out
// again (the system's end releases whatever loaded), and read as the main bank's output configuration: the
// mixer graph description (then sized as a graph) and the render-voice pool descriptors.
#include <cstdint>
#include <memory>

#include "engine/sound/core/bank_iteration.h"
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
        if (bank != nullptr) {
            // Every sound entry the walk finds, through each query that reads its chunk.
            qhgl::QHSLBankEntryInfo info{};
            qhgl::QHSLBankCursor cursor = nullptr;
            for (int guard = 0; guard < 256 && qhgl::GetNextBankEntry(bank->Image(), bank->ImageLength(),
                                                                      &info, &cursor) == qhgl::kQHSLOk;
                 ++guard) {
                const std::uint32_t id = info.id;
                qhgl::QHSLBankEntryInfo out{};
                std::uint32_t count = 0;
                std::int32_t index = 0;
                std::uint32_t words[8] = {};
                char name[16];
                std::uint8_t block[64];
                (void)system->GetSoundInfo(id, 0, &out);
                (void)system->GetSoundInfo(id, 1, &out);
                (void)system->GetSoundItemCount(id, &count);
                (void)system->FindSoundItemIndex(id, 1, &index);
                (void)system->FindSoundElementIndex(id, 1, &index);
                for (std::uint32_t i = 0; i < 4; ++i) {
                    (void)system->GetSoundItemInfo(id, i, &out);
                    (void)system->GetSoundItemName(id, i, name, sizeof name);
                    (void)system->GetSoundElementInfo(id, i, words);
                    (void)system->GetSoundElementLinks(id, i, words, 8);
                    (void)system->GetSoundElementName(id, i, name, sizeof name);
                }
                (void)system->GetSoundName(id, name, sizeof name);
                (void)system->GetSoundName(id, nullptr, 0);
                (void)system->GetSoundUserData(id, 0, block, sizeof block);
                (void)system->GetModuleParameters(id, words, 8);
                (void)system->GetGroupName(id, name, sizeof name);
            }
            (void)system->UnloadBank(bank);
        }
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
