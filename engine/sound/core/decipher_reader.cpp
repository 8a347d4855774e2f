// The deciphering reader and the memory source.
#include "engine/sound/core/decipher_reader.h"

#include <algorithm>
#include <cstring>

namespace qhgl {

QHSLResult CQHSLMemorySource::ReadAt(std::uint64_t offset, void* dest, std::uint32_t count,
                                     std::uint64_t* read) {
    if (offset >= m_length) {
        return kQHSLBadArgument;
    }
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_length - offset));
    std::memcpy(dest, static_cast<const std::uint8_t*>(m_data) + offset, n);
    *read = n;
    return kQHSLOk;
}

QHSLResult BlowfishKeySchedule(blowfish_ctx* key, const std::uint8_t* keyBytes, std::uint32_t keyLength) {
    if (key == nullptr || keyBytes == nullptr || keyLength < 4 || keyLength > BLOWFISH_MAX_KEY_SIZE) {
        return kQHSLBadArgument;
    }
    // A weak key is reported by the library but the schedule is the standard one all the same.
    blowfish_set_key(key, keyLength, keyBytes);
    return kQHSLOk;
}

void BlowfishDecipherBlock(const blowfish_ctx* key, const std::uint8_t in[8], std::uint8_t out[8]) {
    blowfish_decrypt(key, BLOWFISH_BLOCK_SIZE, out, in);
}

QHSLResult QHSLDecipherReader::Setup(IQHSLStreamSource* source, std::uint64_t offset, std::uint64_t length,
                                     std::uint64_t paddedLength, const blowfish_ctx* key) {
    if (m_source != nullptr) {
        return kQHSLWrongState;
    }
    if (source == nullptr) {
        return kQHSLBadArgument;
    }
    const std::uint64_t size = source->GetSize();
    if (offset >= size || length > size - offset || paddedLength != (length + 7) / 8 * 8) {
        return kQHSLBadArgument;
    }
    m_source = source;
    m_base = offset;
    m_length = length;
    m_key = key;
    m_cachedOffset = kNoBlock;
    return kQHSLOk;
}

IQHSLStreamSource* QHSLDecipherReader::Reset() {
    IQHSLStreamSource* source = m_source;
    m_source = nullptr;
    m_base = 0;
    m_length = 0;
    m_key = nullptr;
    m_cachedOffset = kNoBlock;
    std::memset(m_cached, 0, sizeof(m_cached));
    return source;
}

QHSLResult QHSLDecipherReader::LoadBlock(std::uint64_t blockOffset) {
    if (m_cachedOffset == blockOffset) {
        return kQHSLOk;
    }
    std::uint64_t got = 0;
    if (m_source->ReadAt(m_base + blockOffset, m_cached, 8, &got) != kQHSLOk || got < 8) {
        m_cachedOffset = kNoBlock;
        return kQHSLReadFailed;
    }
    BlowfishDecipherBlock(m_key, m_cached, m_cached);
    m_cachedOffset = blockOffset;
    return kQHSLOk;
}

QHSLResult QHSLDecipherReader::ReadAt(std::uint64_t offset, void* dest, std::uint32_t count,
                                      std::uint64_t* read) {
    if (m_source == nullptr || m_key == nullptr) {
        return kQHSLWrongState;
    }
    if (offset > m_length) {
        return kQHSLBadArgument;
    }
    auto remaining = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_length - offset));
    auto* out = static_cast<std::uint8_t*>(dest);
    std::uint64_t delivered = 0;
    if (remaining > 0 && offset % 8 != 0) {
        const std::uint64_t block = offset / 8 * 8;
        if (const QHSLResult result = LoadBlock(block); result != kQHSLOk) {
            return result;
        }
        const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, block + 8 - offset));
        std::memcpy(out, m_cached + (offset - block), take);
        out += take;
        offset += take;
        remaining -= take;
        delivered += take;
    }
    if (remaining > 0) {
        m_cachedOffset = kNoBlock;
    }
    if (remaining >= 8) {
        const std::uint32_t whole = remaining / 8 * 8;
        std::uint64_t got = 0;
        if (m_source->ReadAt(m_base + offset, out, whole, &got) != kQHSLOk || got < whole) {
            return kQHSLReadFailed;
        }
        for (std::uint32_t i = 0; i < whole; i += 8) {
            BlowfishDecipherBlock(m_key, out + i, out + i);
        }
        out += whole;
        offset += whole;
        remaining -= whole;
        delivered += whole;
    }
    if (remaining > 0) {
        if (const QHSLResult result = LoadBlock(offset); result != kQHSLOk) {
            return result;
        }
        std::memcpy(out, m_cached, remaining);
        delivered += remaining;
    }
    *read = delivered;
    return kQHSLOk;
}

QHSLResult QHSLDecipherReader::Request(void* first, void* second, void* third) {
    return m_source != nullptr ? m_source->Request(first, second, third) : kQHSLWrongState;
}

std::int32_t QHSLDecipherReader::Kind() {
    return m_source != nullptr ? m_source->Kind() : 0;
}

QHSLResult QHSLDecipherReader::BeginAccess() {
    return m_source != nullptr ? m_source->BeginAccess() : kQHSLWrongState;
}

QHSLResult QHSLDecipherReader::EndAccess() {
    return m_source != nullptr ? m_source->EndAccess() : kQHSLWrongState;
}

} // namespace qhgl
