// Tests of the effect base classes: format checks, in-place lifetime and the parameter exchange.
#include "platform/audio/xapo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <thread>

namespace plat {
namespace {

const XAPO_REGISTRATION_PROPERTIES kRegistration = {};

class Probe final : public CXapoParametersBase {
public:
    Probe(bool producer, int* destroyed)
        : CXapoParametersBase(&kRegistration, m_storage, 8, producer), m_destroyed(destroyed) {}
    ~Probe() override { ++*m_destroyed; }
    void Process(std::uint32_t, const S_XAPO_PROCESS_BUFFER_PARAMETERS*, std::uint32_t,
                 S_XAPO_PROCESS_BUFFER_PARAMETERS*, bool) override {}
    std::uint64_t Take() {
        std::uint64_t value;
        std::memcpy(&value, BeginProcess(), 8);
        EndProcess();
        return value;
    }
    void Produce(std::uint64_t value) {
        std::memcpy(ProducerBlock(), &value, 8);
        PublishProduced();
    }

private:
    std::uint8_t m_storage[24];
    int* m_destroyed;
};

S_WAVEFORMATEX Float(std::uint16_t channels, std::uint32_t rate) {
    return {kWaveFormatIeeeFloat,
            channels,
            rate,
            rate * channels * 4u,
            static_cast<std::uint16_t>(channels * 4),
            32,
            0};
}

TEST(AudioXapo, FormatChecksAndLocking) {
    EXPECT_TRUE(CXapoBase::IsProcessingFormat(&(const S_WAVEFORMATEX&)Float(2, 48000)));
    const S_WAVEFORMATEX refused[] = {
        Float(0, 48000), Float(65, 48000), Float(2, 999), Float(2, 200001), {1, 2, 48000, 192000, 4, 16, 0}};
    for (const S_WAVEFORMATEX& f : refused) {
        EXPECT_FALSE(CXapoBase::IsProcessingFormat(&f));
    }
    S_WAVEFORMATEXTENSIBLE ext{Float(6, 48000), 32, 0x3f, kSubtypeIeeeFloat};
    ext.format.formatTag = kWaveFormatExtensible;
    ext.format.extraSize = 22;
    EXPECT_TRUE(CXapoBase::IsProcessingFormat(&ext.format));

    int destroyed = 0;
    alignas(Probe) std::uint8_t memory[sizeof(Probe)];
    std::memset(memory, 0xcd, sizeof memory);
    auto* probe = new (memory) Probe(false, &destroyed);
    const S_WAVEFORMATEX in = Float(2, 48000);
    const S_WAVEFORMATEX mono = Float(1, 48000);
    S_XAPO_LOCKFORPROCESS_PARAMETERS a{&in, 480}, b{&mono, 480};
    EXPECT_EQ(probe->LockForProcess(1, &a, 1, &b), kXAPO_E_FORMAT_UNSUPPORTED);
    EXPECT_EQ(probe->LockForProcess(1, &a, 1, &a), kS_OK);
    EXPECT_TRUE(probe->IsLocked());
    void* parameters = nullptr;
    EXPECT_EQ(probe->QueryInterface(kIID_IXAPOParameters, &parameters), kS_OK);
    EXPECT_EQ(parameters, static_cast<IXAPOParameters*>(probe));
    EXPECT_EQ(probe->Release(), 1u);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(destroyed, 1); // ended in place; the memory stays the owner's
}

TEST(AudioXapo, NewestParametersWinAndProducersPublish) {
    int destroyed = 0;
    Probe consumer(false, &destroyed);
    EXPECT_EQ(consumer.Take(), 0u);
    for (std::uint64_t v : {1u, 2u, 3u}) {
        consumer.SetParameters(&v, 8);
    }
    EXPECT_EQ(consumer.Take(), 3u);
    EXPECT_EQ(consumer.Take(), 3u);
    std::uint64_t seen = 0;
    consumer.GetParameters(&seen, 8);
    EXPECT_EQ(seen, 3u);

    // A writer and the processing side at once: every block taken is one that was written whole.
    const std::uint64_t zero = 0;
    consumer.SetParameters(&zero, 8);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::uint64_t i = 1; i <= 20000; ++i) {
            const std::uint64_t value = i * 0x0001000100010001ull;
            consumer.SetParameters(&value, 8);
        }
        done = true;
    });
    std::uint64_t last = 0;
    while (!done) {
        const std::uint64_t value = consumer.Take();
        EXPECT_EQ(value % 0x0001000100010001ull, 0u);
        EXPECT_GE(value, last);
        last = value;
    }
    writer.join();

    Probe producer(true, &destroyed);
    producer.Produce(7);
    producer.Produce(9);
    producer.GetParameters(&seen, 8);
    EXPECT_EQ(seen, 9u);
}

} // namespace
} // namespace plat
