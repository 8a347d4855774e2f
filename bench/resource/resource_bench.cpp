// Decompressing streams and package loads on game-like data: the zlib stream and the masked stream against
// zlib inflating the same 16 KiB blocks (one thread and plain threads), and a package of masked and zlib
// resources built by the resource scheduler with 1, 5 and 15 workers. Prints one table per run.
// Options: --mib N (stream data, default 64), --repeats N (runs per figure, median; default 5),
// --only streams|package, --workers N (the package with 1 and N workers only).
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/io/zlib_input_stream.h"
#include "engine/framework/basic_kinds.h"
#include "engine/framework/custom_decompress_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/object_table.h"
#include "engine/framework/resource_analyzer.h"
#include "platform/kernel/clock.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace {

using qhgl::test::Bytes;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kBlock = 16384;
constexpr std::uint32_t kMaskWord = 0x6Bu;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Game-like bytes: runs of slowly varying 32-bit values (vertex and key data), tag-and-text records, and
// incompressible stretches (already compressed textures), mixed to roughly 2:1 under zlib.
Bytes GameLikeData(std::size_t size, std::uint32_t seed) {
    Bytes out;
    out.reserve(size + 4096);
    std::uint32_t s = seed * 2654435761u + 1;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    static const char* const kWords[] = {"position", "normal", "texcoord", "bone", "weight", "material",
                                         "shader",   "light",  "camera",   "node", "frame",  "channel"};
    while (out.size() < size) {
        const std::uint32_t kind = next() % 10;
        const std::size_t run = 256 + next() % 1536;
        if (kind < 4) {
            std::uint32_t value = next();
            for (std::size_t i = 0; i < run / 4; ++i) {
                value += (next() & 0x3FF) - 0x200;
                for (int b = 0; b < 4; ++b) {
                    out.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
                }
            }
        } else if (kind < 8) {
            for (std::size_t i = 0; i < run;) {
                const char* word = kWords[next() % 12];
                const std::size_t n = std::strlen(word);
                out.insert(out.end(), word, word + n);
                out.push_back(static_cast<std::uint8_t>('0' + next() % 10));
                out.push_back(' ');
                i += n + 2;
            }
        } else {
            for (std::size_t i = 0; i < run; ++i) {
                out.push_back(static_cast<std::uint8_t>(next()));
            }
        }
    }
    out.resize(size);
    return out;
}

// The deflated blocks of a framed payload (the framing's sizes followed).
std::vector<std::pair<const std::uint8_t*, std::uint32_t>> Blocks(const Bytes& framed) {
    std::vector<std::pair<const std::uint8_t*, std::uint32_t>> blocks;
    std::uint32_t size = 0;
    std::memcpy(&size, framed.data(), 4);
    std::size_t at = 4;
    while (size != 0) {
        blocks.emplace_back(framed.data() + at, size);
        at += size;
        std::memcpy(&size, framed.data() + at, 4);
        at += 4;
    }
    return blocks;
}

double InflateBlocks(const std::vector<std::pair<const std::uint8_t*, std::uint32_t>>& blocks,
                     std::uint32_t threads) {
    std::atomic<std::size_t> nextBlock{0};
    auto work = [&] {
        std::vector<std::uint8_t> out(kBlock);
        for (std::size_t k; (k = nextBlock.fetch_add(1)) < blocks.size();) {
            uLongf length = kBlock;
            if (uncompress(out.data(), &length, blocks[k].first, blocks[k].second) != Z_OK) {
                std::fprintf(stderr, "reference inflate failed\n");
                std::exit(1);
            }
        }
    };
    const auto start = Clock::now();
    if (threads == 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (std::uint32_t i = 0; i < threads; ++i) {
            pool.emplace_back(work);
        }
        for (std::thread& t : pool) {
            t.join();
        }
    }
    return Seconds(start);
}

// Reads the whole stream in 64 KiB reads; checks the byte count.
double Drain(qhgl::IInputStream& stream, std::size_t expected) {
    std::vector<std::uint8_t> chunk(65536);
    std::size_t total = 0;
    const auto start = Clock::now();
    for (std::uint64_t n; (n = stream.Read(chunk.data(), 0, chunk.size())) != 0;) {
        total += n;
    }
    const double seconds = Seconds(start);
    if (total != expected) {
        std::fprintf(stderr, "stream gave %zu bytes, want %zu\n", total, expected);
        std::exit(1);
    }
    return seconds;
}

double ZlibStreamSeconds(const Bytes& framed, std::size_t plain, std::uint32_t workers) {
    qhgl::CZlibInputStream stream;
    if (!stream.Initialize(kBlock, workers, nullptr, nullptr)) {
        std::fprintf(stderr, "zlib stream cannot start\n");
        std::exit(1);
    }
    qhgl::CMemoryInputStream source;
    source.Open(framed.data(), 0, framed.size());
    stream.Open(&source);
    const double seconds = Drain(stream, plain);
    stream.Shutdown();
    return seconds;
}

double MaskedStreamSeconds(const Bytes& masked, std::size_t plain, std::uint32_t workers) {
    qhgl::test::CTestAllocator heap;
    wexo::CCustomDecompressInputStream stream;
    if (!wexo::IsSuccess(stream.StartWorkers(workers, &heap, nullptr))) {
        std::fprintf(stderr, "masked stream cannot start\n");
        std::exit(1);
    }
    qhgl::CMemoryInputStream source;
    source.Open(masked.data(), 0, masked.size());
    stream.OpenMasked(&source, qhgl::test::DeriveMaskSeed(kMaskWord));
    const double seconds = Drain(stream, plain);
    stream.Close();
    stream.ShutdownWorkers();
    return seconds;
}

struct S_PACKAGE {
    std::string path;
    std::vector<std::uint32_t> keys;
    std::size_t plainBytes = 0;
};

constexpr std::uint32_t kResourceHash = wexo::TypeHash("TypeInfo::Resource");

// Loads the package into an engine whose scheduler decodes with `workers` workers a stream, then builds every
// resource `repeats` times (all requested at once, released between rounds); answers the seconds per round.
std::vector<double> LoadPackage(const S_PACKAGE& package, std::uint32_t workers, int repeats) {
    qhgl::test::CEngineServices services;
    qhgl::test::CTestAllocator heap;
    wexo::CNullTypeInfo<wexo::kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    wexo::CNullTypeInfo<kResourceHash, wexo::kTypeInfoRootHash, 0> resource{"Resource", ""};
    wexo::CNullTypeInfo<wexo::kGeneralResourceHash, kResourceHash, 0> general{"General", ""};
    wexo::CBinaryFileTypeInfo binary;
    wexo::CCustomDecompressInputStream decoder;
    std::vector<double> rounds;
    {
        wexo::CEngine engine(wexo::S_ENGINE_SETUP{&heap, nullptr, nullptr, &services.Files(), 0});
        engine.BeginTypeRegistration(8);
        engine.RegisterTypeInfo(wexo::kTypeInfoRootHash, &root);
        engine.RegisterTypeInfo(kResourceHash, &resource);
        engine.RegisterTypeInfo(wexo::kGeneralResourceHash, &general);
        engine.RegisterTypeInfo(wexo::kBinaryFileHash, &binary);
        engine.EndTypeRegistration();
        auto* analyzer = wexo::CPackageAnalyzer::CreateAnalyzer(&engine, 8, 1, 2, nullptr, 0);
        engine.BeginResourceInformation(8, analyzer, nullptr, 0);
        engine.AddResourceDatabase(package.path.c_str(), 0, 2);
        decoder.StartWorkers(workers, &heap, nullptr);
        wexo::S_RESOURCE_SCHEDULER_SETUP setup;
        setup.stackSize = 131072;
        setup.zlibWorkerCount = workers;
        if (!engine.LoadResourceInformation(&setup, false, false, 0, nullptr, 0, &decoder)) {
            std::fprintf(stderr, "package cannot be loaded\n");
            std::exit(1);
        }
        wexo::CObjectTable& table = engine.GetObjectTable();
        std::vector<wexo::CObjectEntry*> entries;
        for (std::uint32_t key : package.keys) {
            entries.push_back(engine.FindTypeRecord(key));
        }
        for (int round = 0; round < repeats; ++round) {
            const std::uint64_t builtBefore = table.m_builtCount.load();
            const auto start = Clock::now();
            for (wexo::CObjectEntry* entry : entries) {
                wexo::CObjectTable::AddUse(&table, entry);
            }
            while (table.m_builtCount.load() - builtBefore < entries.size()) {
                if (table.m_failedCount.load() != 0) {
                    std::fprintf(stderr, "a resource failed to build\n");
                    std::exit(1);
                }
                // A light poll: the waiting thread must not take a processor from the workers.
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            rounds.push_back(Seconds(start));
            for (wexo::CObjectEntry* entry : entries) {
                wexo::CObjectTable::ReleaseUse(&table, entry);
            }
            for (wexo::CObjectEntry* entry : entries) {
                while (entry->m_instance.load() != nullptr) {
                    wexo::CObjectTable::WakeScheduler(&table);
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            }
        }
        engine.Shutdown();
        wexo::CPackageAnalyzer::DestroyAnalyzer(analyzer);
    }
    decoder.ShutdownWorkers();
    return rounds;
}

S_PACKAGE WritePackage(const std::string& folder, std::uint32_t count) {
    S_PACKAGE package;
    package.path = folder + "/bench.rdb";
    qhgl::test::S_DATABASE db;
    for (std::uint32_t i = 0; i < count; ++i) {
        qhgl::test::S_RESOURCE r;
        r.key = 0x10000 + i * 7;
        r.typeHash = wexo::kBinaryFileHash;
        r.location = 0;
        r.compression = i % 2 == 0 ? 3 : 1;
        r.maskWord = kMaskWord + i;
        // From a part of a block to about 30 blocks, about 250 KiB on average.
        const std::size_t size = 2048 + (static_cast<std::size_t>(i) * 2654435761u) % (31 * kBlock);
        r.plain = GameLikeData(size, 1000 + i);
        package.plainBytes += size;
        package.keys.push_back(r.key);
        db.resources.push_back(std::move(r));
    }
    if (!qhgl::test::WriteDatabase(package.path, db)) {
        std::fprintf(stderr, "cannot write %s\n", package.path.c_str());
        std::exit(1);
    }
    return package;
}

void RunStreams(std::size_t mib, int repeats) {
    const Bytes plain = GameLikeData(mib << 20, 1);
    const Bytes framed = qhgl::test::FrameBlocks(plain);
    const Bytes masked = qhgl::test::MaskBlocks(plain, qhgl::test::DeriveMaskSeed(kMaskWord));
    const auto blocks = Blocks(framed);
    std::printf("streams: %zu MiB in %zu blocks of 16 KiB, compressed %.2f:1\n\n", mib, blocks.size(),
                static_cast<double>(plain.size()) / static_cast<double>(framed.size()));

    const double mb = static_cast<double>(plain.size()) / 1e6;
    auto measure = [&](auto&& run) {
        std::vector<double> seconds;
        for (int r = 0; r < repeats; ++r) {
            seconds.push_back(run());
        }
        return mb / Median(seconds);
    };
    const double zlib1 = measure([&] { return InflateBlocks(blocks, 1); });
    std::printf("| path | workers | MB/s | against zlib on one thread |\n|---|---|---|---|\n");
    std::printf("| zlib, the same blocks, one thread | 1 | %.0f | 1.00 |\n", zlib1);
    for (std::uint32_t workers : {1u, 15u}) {
        if (workers != 1) {
            const double plainThreads = measure([&] { return InflateBlocks(blocks, workers); });
            std::printf("| zlib, the same blocks, plain threads | %u | %.0f | %.2f |\n", workers,
                        plainThreads, plainThreads / zlib1);
        }
        const double zs = measure([&] { return ZlibStreamSeconds(framed, plain.size(), workers); });
        std::printf("| CZlibInputStream | %u | %.0f | %.2f |\n", workers, zs, zs / zlib1);
        const double ms = measure([&] { return MaskedStreamSeconds(masked, plain.size(), workers); });
        std::printf("| masked CCustomDecompressInputStream | %u | %.0f | %.2f |\n", workers, ms, ms / zlib1);
    }
}

void RunPackage(int repeats, std::uint32_t onlyWorkers) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("resource_bench_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    const S_PACKAGE package = WritePackage(folder, 264);
    std::printf("\npackage: 264 resources (half masked, half zlib), %.1f MiB plain, %.1f MiB on disk\n\n",
                static_cast<double>(package.plainBytes) / (1 << 20),
                static_cast<double>(std::filesystem::file_size(package.path)) / (1 << 20));
    std::printf("| workers | ms | MB/s | against 1 worker |\n|---|---|---|---|\n");
    double single = 0;
    for (std::uint32_t workers : {1u, 5u, 15u}) {
        if (onlyWorkers != 0 && workers != 1 && workers != onlyWorkers) {
            continue;
        }
        const double seconds = Median(LoadPackage(package, workers, repeats));
        if (workers == 1) {
            single = seconds;
        }
        std::printf("| %u | %.1f | %.0f | %.2f |\n", workers, seconds * 1e3,
                    static_cast<double>(package.plainBytes) / 1e6 / seconds, single / seconds);
    }
    std::filesystem::remove_all(folder);
}

} // namespace

int main(int argc, char** argv) {
    std::size_t mib = 64;
    int repeats = 5;
    bool streams = true;
    bool packages = true;
    std::uint32_t onlyWorkers = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0) {
            mib = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--repeats") == 0) {
            repeats = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--workers") == 0) {
            onlyWorkers = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        } else if (std::strcmp(argv[i], "--only") == 0) {
            streams = std::strcmp(argv[i + 1], "streams") == 0;
            packages = std::strcmp(argv[i + 1], "package") == 0;
        }
    }
    double load[3] = {0, 0, 0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) {
            load[0] = load[1] = load[2] = 0;
        }
        std::fclose(f);
    }
    std::printf("machine: %u processors, load average %.1f %.1f %.1f; zlib %s; medians of %d runs\n",
                std::thread::hardware_concurrency(), load[0], load[1], load[2], zlibVersion(), repeats);

    qhgl::CSystem* system = qhgl::AcquireSystem(nullptr, nullptr);
    if (streams) {
        RunStreams(mib, repeats);
    }
    if (packages) {
        RunPackage(repeats, onlyWorkers);
    }
    system->Release();
    return 0;
}
