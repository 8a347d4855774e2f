// Fuzz target: "QHAC" containers through the AAC decoder over the Vorbis cacher's pass-through: the
// container and frame-table checks of the worker, then the frames decoded and read (a few hundred reads at
// most) with one seek.
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/sound/codecs/aac_decoder.h"
#include "engine/sound/codecs/vorbis_cacher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 18)) {
        return 0;
    }
    std::vector<std::uint8_t> block(qhgl::CQHSLVorbisCacher::GetVorbisCacherSize());
    std::vector<std::uint8_t> buffer(1u << 17);
    qhgl::QHSLThreadDesc settings;
    qhgl::CQHSLVorbisCacher* cacher = nullptr;
    if (qhgl::CQHSLVorbisCacher::CreateVorbisCacher(
            &settings, block.data(), static_cast<std::uint32_t>(block.size()), buffer.data(),
            static_cast<std::uint32_t>(buffer.size()), &cacher) != qhgl::kQHSLOk) {
        return 0;
    }
    qhgl::CQHSLMemorySource source(data, static_cast<std::uint32_t>(size));
    qhgl::QHSLAacDecoderDesc desc;
    desc.maxChannels = 6;
    std::vector<std::uint8_t> decoderBlock(qhgl::CQHSLAacDecoder::GetAacDecoderSize(desc.maxChannels));
    qhgl::IQHSLDecoder* decoder = nullptr;
    if (cacher->Attach(&source, 0, 0) == qhgl::kQHSLOk &&
        qhgl::CQHSLAacDecoder::CreateAacDecoder(decoderBlock.data(),
                                                static_cast<std::uint32_t>(decoderBlock.size()), &desc,
                                                &decoder) == qhgl::kQHSLOk &&
        decoder->Open(cacher) == qhgl::kQHSLOk) {
        std::int32_t state = 1;
        for (int i = 0; i < 200 && state == 1; ++i) {
            state = decoder->Update();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (state == 2) {
            (void)decoder->Seek(decoder->GetFrameCount() / 2);
            std::vector<std::uint8_t> pcm(6 * 2 * 1024);
            for (int i = 0; i < 300; ++i) {
                decoder->Update();
                bool atEnd = false;
                (void)decoder->GetReadableFrames(&atEnd);
                qhgl::QHSLDecodeRequest request{};
                request.tag = qhgl::kQHSLDecodePcmTag;
                request.size = sizeof request;
                request.dest = pcm.data();
                request.byteCount = static_cast<std::uint32_t>(pcm.size());
                const qhgl::QHSLResult result = decoder->Read(&request, &atEnd);
                if ((result != qhgl::kQHSLOk && result != qhgl::kQHSLNotEnoughData) || atEnd) {
                    break;
                }
                if (result == qhgl::kQHSLNotEnoughData) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
        }
        decoder->Close();
    }
    if (decoder != nullptr) {
        (void)qhgl::DestroyDecoder(decoder, nullptr);
    }
    cacher->Detach();
    (void)qhgl::CQHSLVorbisCacher::DestroyVorbisCacher(cacher, nullptr);
    return 0;
}
