// Fuzz target: the cached virtual-file stream over a real file: the input picks the sub-file range and a
// run of reads, byte reads and skips of any length; every byte read must be the file's byte at that
// position, and nothing reads outside the range.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/framework/engine.h"
#include "engine/framework/virtual_file_stream.h"
#include "fuzz/fuzz_input.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/engine_services.h"
#include "testing/resource/package_writer.h"

namespace {

constexpr std::uint64_t kFileSize = 20000;

std::uint8_t At(std::uint64_t i) {
    return static_cast<std::uint8_t>(i ^ (i >> 8));
}

struct S_STATE {
    std::string path;
    qhgl::test::CTestAllocator heap;
    qhgl::test::CEngineServices services;
    std::unique_ptr<wexo::CEngine> engine;
    std::uint64_t file = 0;
};
S_STATE* g_state = nullptr;

void Stop() {
    g_state->services.Files().CloseFile(&g_state->file, false);
    g_state->engine.reset();
    std::filesystem::remove(g_state->path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_state = new S_STATE;
    g_state->path =
        (std::filesystem::temp_directory_path() / ("qh_fuzz_virtual_file_" + std::to_string(::getpid())))
            .string();
    qhgl::test::Bytes bytes(kFileSize);
    for (std::uint64_t i = 0; i < kFileSize; ++i) {
        bytes[i] = At(i);
    }
    if (!qhgl::test::WriteFile(g_state->path, bytes) ||
        g_state->services.Files().OpenFile(g_state->path.c_str(), 1, 0, &g_state->file, 0, false) !=
            qhgl::kFileResultOk) {
        std::abort();
    }
    g_state->engine = std::make_unique<wexo::CEngine>(
        wexo::S_ENGINE_SETUP{&g_state->heap, nullptr, nullptr, &g_state->services.Files(), 0});
    std::atexit(&Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CFuzzInput input(data, size);
    const std::uint64_t offset = input.Take<std::uint16_t>() % (kFileSize + 16);
    const std::uint64_t length = input.Take<std::uint16_t>();
    auto stream = std::make_unique<wexo::CCachedVirtualFileInputStream<4096>>();
    if (stream->Open(g_state->engine.get(), g_state->file, offset, length, 0, 0) == 0) {
        return 0;
    }
    // What the range really holds: up to its end or the file's, whichever comes first.
    const std::uint64_t last = std::min<std::uint64_t>(offset + length, kFileSize);
    std::uint64_t position = offset;
    std::vector<std::uint8_t> buffer(70000);
    for (int op = 0; op < 32 && input.RestSize() >= 3; ++op) {
        const std::uint8_t kind = input.Take<std::uint8_t>();
        const std::uint64_t count = input.Take<std::uint16_t>();
        std::uint64_t got = 0;
        if (kind % 3 == 0) {
            got = stream->Read(buffer.data(), 0, count);
            for (std::uint64_t i = 0; i < got; ++i) {
                if (buffer[i] != At(position + i)) {
                    std::abort(); // a byte from the wrong place
                }
            }
        } else if (kind % 3 == 1) {
            got = stream->ReadByte(buffer.data());
            if (got == 1 && buffer[0] != At(position)) {
                std::abort();
            }
        } else {
            got = stream->Skip(count);
        }
        position += got;
        if (position > last) {
            std::abort(); // read or skipped past the range
        }
    }
    stream->Close();
    return 0;
}
