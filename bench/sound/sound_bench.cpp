// Vorbis decode speed through the Vorbis cacher (seconds of audio per second of work), and voices per core
// in real time for a per-voice chain of one biquad and a stereo pan mixed into a 48 kHz stereo bus.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/sound/codecs/vorbis_cacher.h"
#include "engine/sound/dsp/biquad.h"
#include "engine/sound/dsp/pan_laws.h"
#include "testing/sound/ogg_writer.h"

namespace {

constexpr long kRate = 48000;
constexpr std::uint32_t kSeconds = 10;

const std::vector<std::uint8_t>& TestOgg() {
    static const std::vector<std::uint8_t> ogg =
        qhgl::test::WriteOggVorbis(qhgl::test::ToneSamples(kRate * kSeconds, 2, kRate), 2, kRate);
    return ogg;
}

void BM_VorbisDecodeThroughCacher(benchmark::State& state) {
    const auto& ogg = TestOgg();
    std::vector<std::uint8_t> block(qhgl::CQHSLVorbisCacher::GetVorbisCacherSize());
    std::vector<std::uint8_t> buffer(1 << 16);
    qhgl::CQHSLVorbisCacher* cacher = nullptr;
    qhgl::QHSLThreadDesc settings;
    qhgl::CQHSLVorbisCacher::CreateVorbisCacher(&settings, block.data(),
                                                static_cast<std::uint32_t>(block.size()), buffer.data(),
                                                static_cast<std::uint32_t>(buffer.size()), &cacher);
    qhgl::CQHSLMemorySource source(ogg.data(), static_cast<std::uint32_t>(ogg.size()));
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        cacher->Attach(&source, 0, 0);
        cacher->Request(48, 48);
        cacher->Wait(0);
        const std::uint32_t total = cacher->Header().totalSize;
        cacher->SetRange(0, total, qhgl::kQHSLStreamNoLoop);
        while (!cacher->IsAtEnd()) {
            cacher->Request(16384, 0);
            cacher->Wait(0);
            std::uint32_t n = 0;
            if (cacher->GetData(&n) == nullptr) {
                break;
            }
            cacher->Consume(n);
            bytes += n;
        }
        cacher->Detach();
    }
    qhgl::CQHSLVorbisCacher::DestroyVorbisCacher(cacher, nullptr);
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_VorbisDecodeThroughCacher)->Unit(benchmark::kMillisecond)->UseRealTime();

// One voice: a mono source filtered by a low-pass biquad and panned into the stereo bus, per 10 ms block.
void BM_VoiceChainPerBlock(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    constexpr std::uint32_t kFrames = kRate / 100;
    std::vector<float> source(kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        source[i] = std::sin(0.05f * static_cast<float>(i));
    }
    std::vector<qhgl::QHSLBiquadSection> sections(voices);
    for (auto& section : sections) {
        section = {};
        qhgl::DesignBiquad(1, &section.coefficients, 0.05f, 0.7f, 1.0f);
    }
    std::vector<float> scratch(kFrames);
    std::vector<float> bus(kFrames * 2);
    for (auto _ : state) {
        std::fill(bus.begin(), bus.end(), 0.0f);
        for (int v = 0; v < voices; ++v) {
            scratch = source;
            qhgl::FilterBiquad(&sections[v], 1, scratch.data(), kFrames);
            float gains[2];
            qhgl::PanStereo(gains, static_cast<float>(v % 21) / 10.0f - 1.0f);
            for (std::uint32_t i = 0; i < kFrames; ++i) {
                bus[2 * i] += scratch[i] * gains[0];
                bus[2 * i + 1] += scratch[i] * gains[1];
            }
        }
        benchmark::DoNotOptimize(bus.data());
    }
    // Each iteration is 10 ms of audio: voices x 10 ms of work per iteration gives voices per core in real
    // time.
    state.counters["voices per core"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * voices * 0.01, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VoiceChainPerBlock)->Arg(64)->Arg(256);

} // namespace

BENCHMARK_MAIN();
