// Fuzz target: "NOVS" containers and raw Ogg streams through the Vorbis cacher: the probe of the first
// fetch, the PCM image header, then the front of the image read in odd-sized requests (at most 64 KiB, so
// a long stream does not make a slow input).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/sound/codecs/vorbis_cacher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    std::vector<std::uint8_t> block(qhgl::CQHSLVorbisCacher::GetVorbisCacherSize());
    std::vector<std::uint8_t> buffer(1u << 18);
    qhgl::QHSLThreadDesc settings;
    qhgl::CQHSLVorbisCacher* cacher = nullptr;
    if (qhgl::CQHSLVorbisCacher::CreateVorbisCacher(
            &settings, block.data(), static_cast<std::uint32_t>(block.size()), buffer.data(),
            static_cast<std::uint32_t>(buffer.size()), &cacher) != qhgl::kQHSLOk) {
        return 0;
    }
    qhgl::CQHSLMemorySource source(data, static_cast<std::uint32_t>(size));
    if (cacher->Attach(&source, 0, 0) == qhgl::kQHSLOk && cacher->Request(48, 48) == qhgl::kQHSLOk &&
        cacher->Wait(0) == qhgl::kQHSLOk) {
        const qhgl::VNVSHeader header = cacher->Header();
        if (cacher->Probe() != qhgl::CQHSLVorbisCacher::EProbe::PassThrough &&
            cacher->SetRange(0, header.totalSize, qhgl::kQHSLStreamNoLoop) == qhgl::kQHSLOk) {
            std::uint64_t taken = 0;
            while (taken < (1u << 16) && !cacher->IsAtEnd()) {
                if (cacher->Request(7001, 0) != qhgl::kQHSLOk || cacher->Wait(0) != qhgl::kQHSLOk) {
                    break;
                }
                std::uint32_t count = 0;
                if (cacher->GetData(&count) == nullptr || count == 0 ||
                    cacher->Consume(count) != qhgl::kQHSLOk) {
                    break;
                }
                taken += count;
            }
        }
    }
    cacher->Detach();
    (void)qhgl::CQHSLVorbisCacher::DestroyVorbisCacher(cacher, nullptr);
    return 0;
}
