// Fuzz target: xWMA files through the xWMA decoder over the Vorbis cacher's pass-through: the header walk,
// the packet table from the head block, then reads and seeks of at most a few hundred packets.
#include <cstdint>
#include <vector>

#include "engine/sound/codecs/vorbis_cacher.h"
#include "engine/sound/codecs/xwma_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) {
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
    std::vector<std::uint8_t> decoderBlock(qhgl::CQHSLXwmaDecoder::GetXwmaDecoderSize());
    qhgl::IQHSLDecoder* decoder = nullptr;
    if (cacher->Attach(&source, 0, 0) == qhgl::kQHSLOk &&
        qhgl::CQHSLXwmaDecoder::CreateXwmaDecoder(decoderBlock.data(),
                                                  static_cast<std::uint32_t>(decoderBlock.size()),
                                                  &decoder) == qhgl::kQHSLOk &&
        decoder->Open(cacher) == qhgl::kQHSLOk) {
        std::int32_t state = 1;
        for (int i = 0; i < 64 && state == 1; ++i) {
            cacher->Wait(0);
            state = decoder->Update();
        }
        if (state == 2) {
            const std::uint32_t frames = decoder->GetFrameCount();
            (void)decoder->Seek(frames / 3);
            std::vector<std::uint8_t> packet(1u << 16);
            for (int i = 0; i < 256; ++i) {
                decoder->Update();
                cacher->Wait(0);
                bool atEnd = false;
                (void)decoder->GetReadableFrames(&atEnd);
                (void)decoder->GetPosition();
                qhgl::QHSLDecodeRequest request{};
                request.tag = qhgl::kQHSLDecodeXwmaTag;
                request.size = sizeof request;
                request.dest = packet.data();
                request.byteCount = static_cast<std::uint32_t>(packet.size());
                if (decoder->Read(&request, &atEnd) != qhgl::kQHSLOk || atEnd) {
                    break;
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
