// Fuzz target: sound banks ("QHSR") loaded into a fresh sound system as a bank and as an override bank;
// the system's end releases whatever loaded.
#include <cstdint>
#include <memory>

#include "engine/sound/core/system.h"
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
    if (bankHeap.LiveBlocks() != 0 || overrideHeap.LiveBlocks() != 0) {
        __builtin_trap(); // a bank block outlived its system
    }
    return 0;
}
