// The stream that turns an Ogg Vorbis source ("NOVS" container or raw Ogg with its loop in a "LOOP=%u"
// comment) into a PCM image: a 48-byte "VNVS" header and 16-bit samples, decoded on the cacher's worker.
// Other sources pass through unchanged.
#pragma once

#include <cstdint>

#include <vorbis/vorbisfile.h>

#include "engine/sound/codecs/file_cacher.h"

namespace qhgl {

inline constexpr std::uint32_t kQHSLVnvsHeaderSize = 48;

// The "NOVS" container's header in front of its Ogg payload (little-endian).
struct NOVSStream {
    std::uint8_t magic[4];
    std::uint32_t payloadSize;
    std::uint32_t loopStart;
    std::uint32_t userWord;
    std::uint32_t flags; // bit 0 no loop, bit 4 Vorbis channel order, bit 8 several tracks
    std::uint8_t trackCount;
    std::uint8_t unused[11];
};
static_assert(sizeof(NOVSStream) == 32, "container header");
inline constexpr std::uint32_t kQHSLNovsHeaderSize = sizeof(NOVSStream);
// Most channels a frame may carry (the frame scratch holds one frame of 16-bit samples).
inline constexpr std::uint32_t kQHSLVorbisMaxChannels = 16;

// The mask byte of an NOVS payload offset below 256 (the payload's first 256 bytes are stored masked).
std::uint8_t QHSLNovsMask(std::uint32_t payloadOffset);

struct VNVSHeader {
    std::uint8_t magic[4];
    std::uint32_t totalSize;
    std::uint32_t dataOffset;
    std::uint32_t trackCount;
    std::uint32_t channelsPerTrack;
    std::uint32_t sampleRate;
    std::uint32_t bitsPerSample;
    std::uint32_t userWord;
    std::uint32_t totalFrames;
    std::uint32_t loopStart;
    std::uint32_t loopLength;
    std::uint8_t vorbisOrder;
    std::uint8_t unused[3];
};
static_assert(sizeof(VNVSHeader) == kQHSLVnvsHeaderSize, "PCM image header");

class CQHSLVorbisCacher final : public CQHSLFileCacher {
public:
    enum class EProbe : std::uint32_t { NotProbed = 0, PassThrough = 1, Novs = 2, RawOgg = 3 };

    static std::uint32_t GetVorbisCacherSize() { return sizeof(CQHSLVorbisCacher) + 8; }
    static QHSLResult CreateVorbisCacher(const QHSLThreadDesc* settings, void* block, std::uint32_t blockSize,
                                         void* buffer, std::uint32_t bufferSize, CQHSLVorbisCacher** out);
    static QHSLResult DestroyVorbisCacher(CQHSLVorbisCacher* cacher, void** block);

    CQHSLVorbisCacher(void* block, std::uint8_t* buffer, std::uint32_t capacity);
    ~CQHSLVorbisCacher() override;

    // -39 without a source, -4 with a head block loaded, -1 for a bad range, -7 without room beside it, -2
    // while a fetch is pending.
    QHSLResult LoadHeadBlock(std::uint64_t offset, std::uint32_t size) override;
    const std::uint8_t* GetHeadBlock() override;
    std::uint32_t GetBufferSize() override;

    EProbe Probe();
    // The PCM image header, valid once the probe opened a Vorbis stream.
    VNVSHeader Header();

protected:
    void OnAttached() override;
    void OnDetached() override;
    QHSLResult OnWorkerStep(bool* lockHeld) override;
    QHSLResult ReadSource(std::uint64_t offset, void* dest, std::uint32_t count,
                          std::uint64_t* read) override;

private:
    static std::size_t VorbisRead(void* dest, std::size_t size, std::size_t count, void* self);
    static int VorbisSeek(void* self, ogg_int64_t offset, int whence);
    static int VorbisClose(void* self);
    static long VorbisTell(void* self);
    void ResetHead();
    std::uint32_t FrameBytes() const { return 2 * m_header.trackCount * m_header.channelsPerTrack; }

    std::uint8_t* m_headBlock = nullptr;
    std::uint32_t m_headSlot = 0;
    std::uint32_t m_streamWindow;
    OggVorbis_File m_vorbis{};
    std::uint64_t m_containerSize = 0;
    std::uint64_t m_payloadSize = 0;
    std::uint64_t m_payloadPosition = 0;
    EProbe m_probe = EProbe::NotProbed;
    VNVSHeader m_header{};
    std::int64_t m_cachedFrame = -1;
    std::uint8_t m_frame[2 * kQHSLVorbisMaxChannels] = {};
};

} // namespace qhgl
