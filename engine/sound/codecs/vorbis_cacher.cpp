// The Vorbis cacher: probes the attached source, opens Vorbis streams through read callbacks over the
// source, and serves the PCM image frame-exactly, keeping one split frame in a scratch.
#include "engine/sound/codecs/vorbis_cacher.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::uint8_t QHSLNovsMask(std::uint32_t payloadOffset) {
    return static_cast<std::uint8_t>(((payloadOffset & 0xff) * 73u + 41u) ^ 0xa5u);
}

QHSLResult CQHSLVorbisCacher::CreateVorbisCacher(const QHSLThreadDesc* settings, void* block,
                                                 std::uint32_t blockSize, void* buffer,
                                                 std::uint32_t bufferSize, CQHSLVorbisCacher** out) {
    return PlaceAndStart(settings, block, blockSize, buffer, bufferSize, out);
}

QHSLResult CQHSLVorbisCacher::DestroyVorbisCacher(CQHSLVorbisCacher* cacher, void** block) {
    return Destroy(cacher, block);
}

CQHSLVorbisCacher::CQHSLVorbisCacher(void* block, std::uint8_t* buffer, std::uint32_t capacity)
    : CQHSLFileCacher(block, buffer, capacity), m_streamWindow(capacity) {}

CQHSLVorbisCacher::~CQHSLVorbisCacher() {
    Stop();
    // Owners detach first; a decoder still open is released all the same rather than leaked.
    if (m_probe == EProbe::Novs || m_probe == EProbe::RawOgg) {
        ov_clear(&m_vorbis);
        m_probe = EProbe::NotProbed;
    }
}

void CQHSLVorbisCacher::ResetHead() {
    m_headBlock = nullptr;
    m_headSlot = 0;
    m_probe = EProbe::NotProbed;
    m_streamWindow = m_capacity;
}

void CQHSLVorbisCacher::OnAttached() {
    ResetHead();
}

void CQHSLVorbisCacher::OnDetached() {
    if (m_probe == EProbe::Novs || m_probe == EProbe::RawOgg) {
        ov_clear(&m_vorbis);
    }
    ResetHead();
}

std::uint32_t CQHSLVorbisCacher::GetBufferSize() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_streamWindow;
}

CQHSLVorbisCacher::EProbe CQHSLVorbisCacher::Probe() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_probe;
}

VNVSHeader CQHSLVorbisCacher::Header() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_header;
}

const std::uint8_t* CQHSLVorbisCacher::GetHeadBlock() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_source != nullptr ? m_headBlock : nullptr;
}

QHSLResult CQHSLVorbisCacher::LoadHeadBlock(std::uint64_t offset, std::uint32_t size) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (m_source == nullptr) {
        return kQHSLNotAttached;
    }
    if (m_headBlock != nullptr) {
        return kQHSLWrongState;
    }
    if (size == 0 || size >= m_capacity || offset >= m_length || size > m_length - offset) {
        return kQHSLBadArgument;
    }
    const std::uint32_t room = (m_capacity - size) / 16 * 16;
    if (room == 0) {
        return kQHSLBlockTooSmall;
    }
    if (m_pending > 0 || QHSLPollEvent(&m_doneEvent) != kQHSLOk) {
        return kQHSLBusy;
    }
    m_head = 0;
    m_count = 0;
    m_position = 0;
    m_headSlot = room;
    m_fetch = offset;
    m_pending = size;
    m_chunk = 0;
    m_status = kQHSLBusy;
    QHSLResetEvent(&m_doneEvent);
    QHSLSetEvent(&m_requestEvent);
    return kQHSLOk;
}

QHSLResult CQHSLVorbisCacher::OnWorkerStep(bool*) {
    if (m_headSlot != 0) {
        const std::uint64_t offset = m_base + m_fetch;
        const std::uint32_t size = m_pending;
        std::uint8_t* dest = Buffer() + m_headSlot;
        IQHSLStreamSource* source = m_source;
        m_lock.Leave();
        std::uint64_t got = 0;
        const QHSLResult result = source->ReadAt(offset, dest, size, &got);
        m_lock.Enter();
        if (result < 0 || got < size) {
            m_status = kQHSLReadFailed;
        } else {
            m_status = kQHSLOk;
            m_headBlock = dest;
            m_streamWindow = m_headSlot;
        }
        m_window = m_streamWindow;
        m_headSlot = 0;
        m_fetch = 0;
        m_pending = 0;
        m_chunk = 0;
        if (m_callback != nullptr) {
            m_callback(kQHSLWrongState, m_user);
        }
        return kQHSLOk;
    }
    if (m_probe != EProbe::NotProbed) {
        m_chunk = m_probe == EProbe::PassThrough ? 0x8000u
                                                 : 4096u * m_header.trackCount * m_header.channelsPerTrack;
        return kQHSLOk;
    }
    if (m_source == nullptr) {
        return kQHSLOk;
    }
    std::uint8_t head[kQHSLNovsHeaderSize] = {};
    IQHSLStreamSource* source = m_source;
    const std::uint64_t base = m_base;
    m_lock.Leave();
    std::uint64_t got = 0;
    const QHSLResult read = source->ReadAt(base, head, sizeof head, &got);
    m_lock.Enter();
    if (read != kQHSLOk) {
        return read;
    }
    m_probe = EProbe::PassThrough;
    if (got < sizeof head) {
        return kQHSLOk;
    }
    if (std::memcmp(head, "NOVS", 4) == 0) {
        // A payload larger than the attached data stays unopened: the reader sees the bytes as they are.
        if (Read32(head + 4) > m_length - kQHSLNovsHeaderSize) {
            return kQHSLOk;
        }
        m_probe = EProbe::Novs;
        m_containerSize = kQHSLNovsHeaderSize;
        m_payloadSize = Read32(head + 4);
    } else if (std::memcmp(head, "OggS", 4) == 0) {
        m_probe = EProbe::RawOgg;
        m_containerSize = 0;
        m_payloadSize = m_length;
    } else {
        return kQHSLOk;
    }
    m_payloadPosition = 0;
    m_cachedFrame = -1;
    const ov_callbacks callbacks{&CQHSLVorbisCacher::VorbisRead, &CQHSLVorbisCacher::VorbisSeek,
                                 &CQHSLVorbisCacher::VorbisClose, &CQHSLVorbisCacher::VorbisTell};
    m_lock.Leave();
    const int opened = ov_open_callbacks(this, &m_vorbis, nullptr, 0, callbacks);
    m_lock.Enter();
    if (opened < 0) {
        m_probe = EProbe::PassThrough;
        return kQHSLWrongState;
    }
    const vorbis_info* info = ov_info(&m_vorbis, -1);
    const ogg_int64_t total = ov_pcm_total(&m_vorbis, -1);
    const bool novs = m_probe == EProbe::Novs;
    std::uint32_t tracks = 1;
    if (novs && (Read32(head + 16) & 0x100) != 0) {
        tracks = head[20] != 0 ? head[20] : 2;
    }
    // Streams the header cannot describe are served as they are rather than half-opened.
    if (info == nullptr || total < 0 || total > 0xffffffffll || info->channels <= 0 ||
        static_cast<std::uint32_t>(info->channels) > kQHSLVorbisMaxChannels ||
        static_cast<std::uint32_t>(info->channels) / tracks == 0) {
        ov_clear(&m_vorbis);
        m_probe = EProbe::PassThrough;
        return kQHSLWrongState;
    }
    const auto frames = static_cast<std::uint32_t>(total);
    VNVSHeader header{};
    std::memcpy(header.magic, "VNVS", 4);
    header.trackCount = tracks;
    header.channelsPerTrack = static_cast<std::uint32_t>(info->channels) / tracks;
    header.totalSize = kQHSLVnvsHeaderSize + 2u * header.trackCount * header.channelsPerTrack * frames;
    header.dataOffset = kQHSLVnvsHeaderSize;
    header.sampleRate = static_cast<std::uint32_t>(info->rate);
    header.bitsPerSample = 16;
    header.totalFrames = frames;
    if (novs) {
        const std::uint32_t flags = Read32(head + 16);
        header.userWord = Read32(head + 12);
        header.loopStart = Read32(head + 8);
        header.loopLength = (flags & 1) != 0 || header.loopStart >= frames ? 0 : frames - header.loopStart;
        header.vorbisOrder = static_cast<std::uint8_t>((flags >> 4) & 1);
    } else {
        header.vorbisOrder = 1;
        if (const vorbis_comment* comments = ov_comment(&m_vorbis, -1)) {
            for (int i = 0; i < comments->comments; ++i) {
                unsigned int loop = 0;
                if (comments->user_comments[i] != nullptr &&
                    std::sscanf(comments->user_comments[i], "LOOP=%u", &loop) == 1) {
                    header.loopStart = loop;
                    header.loopLength = loop < frames ? frames - loop : 0;
                    break;
                }
            }
        }
    }
    m_header = header;
    m_length = header.totalSize;
    return kQHSLOk;
}

QHSLResult CQHSLVorbisCacher::ReadSource(std::uint64_t offset, void* dest, std::uint32_t count,
                                         std::uint64_t* read) {
    if (m_probe != EProbe::Novs && m_probe != EProbe::RawOgg) {
        return m_source->ReadAt(offset, dest, count, read);
    }
    if (offset < m_base) {
        return kQHSLWrongState;
    }
    auto* out = static_cast<std::uint8_t*>(dest);
    std::uint64_t p = offset - m_base;
    std::uint32_t delivered = 0;
    const auto* headerBytes = reinterpret_cast<const std::uint8_t*>(&m_header);
    while (p < kQHSLVnvsHeaderSize && delivered < count) {
        out[delivered++] = headerBytes[p++];
    }
    const std::uint32_t f = FrameBytes();
    std::uint64_t q = p - kQHSLVnvsHeaderSize;
    std::uint64_t h = q / f;
    if (delivered < count) {
        ogg_int64_t t = ov_pcm_tell(&m_vorbis);
        if (t < 0) {
            return kQHSLWrongState;
        }
        auto copyFrame = [&](std::uint64_t from) {
            const std::uint32_t n =
                std::min<std::uint32_t>(f - static_cast<std::uint32_t>(from), count - delivered);
            std::memcpy(out + delivered, m_frame + from, n);
            delivered += n;
            q += n;
            h = q / f;
        };
        auto decodeFrame = [&]() -> bool {
            int section = 0;
            std::uint32_t filled = 0;
            while (filled < f) {
                const long n = ov_read(&m_vorbis, reinterpret_cast<char*>(m_frame) + filled,
                                       static_cast<int>(f - filled), 0, 2, 1, &section);
                if (n <= 0) {
                    return false;
                }
                filled += static_cast<std::uint32_t>(n);
            }
            ++t;
            return true;
        };
        if (static_cast<std::int64_t>(h) == m_cachedFrame) {
            copyFrame(q % f);
        }
        if (delivered < count && static_cast<ogg_int64_t>(h) != t) {
            if (ov_pcm_seek(&m_vorbis, static_cast<ogg_int64_t>(h)) < 0) {
                return kQHSLWrongState;
            }
            t = static_cast<ogg_int64_t>(h);
        }
        if (delivered < count && q % f != 0) {
            if (!decodeFrame()) {
                *read = delivered;
                return kQHSLOk;
            }
            m_cachedFrame = static_cast<std::int64_t>(h);
            copyFrame(q % f);
        }
        while (count - delivered >= f) {
            int section = 0;
            const std::uint32_t want = std::min<std::uint32_t>((count - delivered) / f * f, INT_MAX / f * f);
            const long n = ov_read(&m_vorbis, reinterpret_cast<char*>(out + delivered),
                                   static_cast<int>(want), 0, 2, 1, &section);
            if (n < 0) {
                return kQHSLWrongState;
            }
            if (n == 0) {
                // The payload ended before its announced length: a short count, which the cacher reports.
                *read = delivered;
                return kQHSLOk;
            }
            delivered += static_cast<std::uint32_t>(n);
            q += static_cast<std::uint64_t>(n);
            t += n / f;
        }
        if (delivered < count) {
            const std::uint64_t frame = q / f;
            if (!decodeFrame()) {
                *read = delivered;
                return kQHSLOk;
            }
            m_cachedFrame = static_cast<std::int64_t>(frame);
            copyFrame(0);
        }
    }
    *read = delivered;
    return kQHSLOk;
}

std::size_t CQHSLVorbisCacher::VorbisRead(void* dest, std::size_t size, std::size_t count, void* self) {
    auto* cacher = static_cast<CQHSLVorbisCacher*>(self);
    if (cacher->m_source == nullptr) {
        errno = 9;
        return 0;
    }
    if (cacher->m_payloadPosition >= cacher->m_payloadSize) {
        errno = 0;
        return 0;
    }
    const std::uint64_t asked = size != 0 && count > UINT32_MAX / size ? UINT32_MAX : size * count;
    const auto n = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(asked, cacher->m_payloadSize - cacher->m_payloadPosition));
    std::uint64_t got = 0;
    const std::uint64_t at = cacher->m_base + cacher->m_containerSize + cacher->m_payloadPosition;
    if (n == 0) {
        errno = 0;
        return 0;
    }
    if (cacher->m_source->ReadAt(at, dest, n, &got) != kQHSLOk) {
        errno = 22;
        return 0;
    }
    if (cacher->m_probe == EProbe::Novs) {
        auto* bytes = static_cast<std::uint8_t*>(dest);
        for (std::uint64_t i = 0; i < got && cacher->m_payloadPosition + i < 256; ++i) {
            bytes[i] ^= QHSLNovsMask(static_cast<std::uint32_t>(cacher->m_payloadPosition + i));
        }
    }
    cacher->m_payloadPosition += got;
    errno = 0;
    return static_cast<std::size_t>(got);
}

int CQHSLVorbisCacher::VorbisSeek(void* self, ogg_int64_t offset, int whence) {
    auto* cacher = static_cast<CQHSLVorbisCacher*>(self);
    if (cacher->m_source == nullptr) {
        errno = 9;
        return -1;
    }
    const auto size = static_cast<std::int64_t>(cacher->m_payloadSize);
    std::int64_t position;
    switch (whence) {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position = static_cast<std::int64_t>(cacher->m_payloadPosition) + offset;
        break;
    case SEEK_END:
        if (offset > 0) {
            errno = 22;
            return -1;
        }
        position = size + offset;
        break;
    default:
        errno = 22;
        return -1;
    }
    if (position < 0 || position > size) {
        errno = 22;
        return -1;
    }
    cacher->m_payloadPosition = static_cast<std::uint64_t>(position);
    errno = 0;
    return 0;
}

int CQHSLVorbisCacher::VorbisClose(void*) {
    errno = 0;
    return 0;
}

long CQHSLVorbisCacher::VorbisTell(void* self) {
    errno = 0;
    return static_cast<long>(static_cast<CQHSLVorbisCacher*>(self)->m_payloadPosition);
}

} // namespace qhgl
