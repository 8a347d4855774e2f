// Writer of "QHSR" sound banks for tests and sample data.
#include "testing/sound/bank_writer.h"

#include <algorithm>

#include <cstring>

#include <nettle/blowfish.h>

#include "engine/sound/core/bank_iteration.h"

namespace qhgl::test {
namespace {

void Put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    if (bytes.size() < offset + 4) {
        bytes.resize(offset + 4);
    }
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void Put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Chunk kinds and the smallest sizes the loader accepts.
constexpr std::uint32_t kSoundA = 0x368c88bd;
constexpr std::uint32_t kSoundVariant = 0xc18ec4c9;
constexpr std::uint32_t kSoundC = 0xcabe6f83;
constexpr std::uint32_t kSequence = 0xf13bd2a9;
constexpr std::uint32_t kWave = 0x70cbccc5;

std::uint32_t SoundSize(std::uint32_t kind) {
    switch (kind) {
    case kSoundA:
        return 48;
    case kSoundVariant:
        return 60;
    case kSoundC:
        return 40;
    case kSequence:
        return 56;
    default:
        return 16;
    }
}

} // namespace

CQHSRChunk::CQHSRChunk(std::uint32_t kind, std::uint32_t size)
    : m_bytes(std::max<std::uint32_t>(size, 8), 0) {
    Put32(m_bytes, 0, kind);
}

CQHSRChunk& CQHSRChunk::Word(std::uint32_t offset, std::uint32_t value) {
    Put32(m_bytes, offset, value);
    return *this;
}

CQHSRChunk& CQHSRChunk::Byte(std::uint32_t offset, std::uint8_t value) {
    if (m_bytes.size() <= offset) {
        m_bytes.resize(offset + 1);
    }
    m_bytes[offset] = value;
    return *this;
}

CQHSRChunk& CQHSRChunk::Array(std::uint32_t countOffset, std::uint32_t arrayOffset,
                              const std::vector<std::uint32_t>& words, std::uint32_t wordsPerRecord) {
    const auto at = static_cast<std::uint32_t>(m_bytes.size());
    Put32(m_bytes, countOffset, static_cast<std::uint32_t>(words.size() / wordsPerRecord));
    Put32(m_bytes, arrayOffset, at);
    for (std::size_t i = 0; i < words.size(); ++i) {
        Put32(m_bytes, at + 4 * i, words[i]);
    }
    return *this;
}

std::uint32_t CQHSRChunk::Append(const std::vector<std::uint8_t>& bytes) {
    const auto at = static_cast<std::uint32_t>(m_bytes.size());
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return at;
}

std::vector<std::uint8_t> StoredBankName(const char* name, bool masked, std::uint32_t stamp) {
    std::vector<std::uint8_t> bytes(std::strlen(name) + 1, 0);
    std::uint32_t state = stamp;
    for (std::size_t i = 0; name[i] != 0; ++i) {
        auto byte = static_cast<std::uint8_t>(name[i]);
        if (masked) {
            state = state * kQHSLNameMaskMultiplier + kQHSLNameMaskIncrement;
            byte = static_cast<std::uint8_t>(byte ^ ((state >> 16) & 0xff));
        }
        bytes[i] = byte;
    }
    return bytes;
}

CQHSRChunk& CQHSRChunk::SizeField(std::uint32_t size) {
    m_forcedSize = true;
    m_sizeField = size;
    return *this;
}

std::vector<std::uint8_t> CQHSRChunk::Bytes() const {
    std::vector<std::uint8_t> bytes = m_bytes;
    Put32(bytes, 4, m_forcedSize ? m_sizeField : static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

CQHSRBankWriter::CQHSRBankWriter(std::uint32_t bankKind) : m_magic(0x52534851), m_bankKind(bankKind) {}

CQHSRBankWriter& CQHSRBankWriter::Version(std::int16_t version) {
    m_version = version;
    return *this;
}
CQHSRBankWriter& CQHSRBankWriter::Platform(std::uint16_t platform) {
    m_platform = platform;
    return *this;
}
CQHSRBankWriter& CQHSRBankWriter::Stamp(std::uint32_t stamp) {
    m_stamp = stamp;
    return *this;
}
CQHSRBankWriter& CQHSRBankWriter::Magic(std::uint32_t magic) {
    m_magic = magic;
    return *this;
}
CQHSRBankWriter& CQHSRBankWriter::Key(const std::vector<std::uint8_t>& key) {
    m_key = key;
    return *this;
}
CQHSRBankWriter& CQHSRBankWriter::KeyLengthField(std::uint8_t length) {
    m_keyLengthField = length;
    return *this;
}
CQHSRBankWriter& CQHSRBankWriter::TotalSizeField(std::uint32_t size) {
    m_totalSize = size;
    return *this;
}
CQHSRBankWriter& CQHSRBankWriter::ResidentSizeField(std::uint32_t size) {
    m_residentSize = size;
    return *this;
}
CQHSRBankWriter& CQHSRBankWriter::StreamData(const std::vector<std::uint8_t>& bytes) {
    m_streamData = bytes;
    return *this;
}

CQHSRBankWriter& CQHSRBankWriter::EncipheredStreamData(const std::vector<std::uint8_t>& plain) {
    std::vector<std::uint8_t> data = plain;
    data.resize((data.size() + 7) / 8 * 8, 0);
    blowfish_ctx key;
    blowfish_set_key(&key, std::min<std::size_t>(m_key.size(), 31), m_key.data());
    blowfish_encrypt(&key, data.size(), data.data(), data.data());
    m_streamData = data;
    return *this;
}

CQHSRBankWriter& CQHSRBankWriter::Add(const CQHSRChunk& chunk) {
    const std::vector<std::uint8_t> bytes = chunk.Bytes();
    m_chunks.insert(m_chunks.end(), bytes.begin(), bytes.end());
    return *this;
}

CQHSRBankWriter& CQHSRBankWriter::AddRaw(const std::vector<std::uint8_t>& bytes) {
    m_chunks.insert(m_chunks.end(), bytes.begin(), bytes.end());
    return *this;
}

CQHSRBankWriter& CQHSRBankWriter::AddSound(std::uint32_t kind, std::uint32_t id, std::uint32_t kindWord) {
    const std::uint32_t kindOffset = kind == kSoundVariant ? 16 : 12;
    return Add(CQHSRChunk(kind, SoundSize(kind)).Word(8, id).Word(kindOffset, kindWord));
}

CQHSRBankWriter& CQHSRBankWriter::AddWave(std::uint32_t id, std::uint32_t mode) {
    return Add(CQHSRChunk(kWave, 28).Word(8, id).Word(12, (mode & 0xf) << 16));
}

CQHSRBankWriter& CQHSRBankWriter::AddMix(std::uint32_t id, const std::vector<std::uint32_t>& busIds,
                                         const std::vector<std::uint32_t>& categoryIds) {
    return Add(CQHSRChunk(0x3cc43f64, 40).Word(8, id).Array(12, 16, busIds).Array(28, 32, categoryIds));
}

CQHSRBankWriter& CQHSRBankWriter::AddRoutedMix(std::uint32_t id, const std::vector<std::uint32_t>& busIds,
                                               const std::vector<std::uint32_t>& categoryIds,
                                               const std::vector<std::uint32_t>& routeIds) {
    return Add(CQHSRChunk(0xf96787ed, 52)
                   .Word(8, id)
                   .Array(12, 16, busIds)
                   .Array(28, 32, categoryIds)
                   .Array(44, 48, routeIds));
}

CQHSRBankWriter& CQHSRBankWriter::AddBusMap(std::uint32_t id, std::uint32_t busId) {
    return Add(CQHSRChunk(0x6d8c8f46, 32).Word(8, id).Word(12, busId));
}

CQHSRBankWriter& CQHSRBankWriter::AddBusMapList(std::uint32_t kind, std::uint32_t id, std::uint32_t busId,
                                                const std::vector<std::uint32_t>& moreBusIds) {
    return Add(CQHSRChunk(kind, 40).Word(8, id).Word(12, busId).Array(32, 36, moreBusIds));
}

CQHSRBankWriter& CQHSRBankWriter::AddCategoryLink(std::uint32_t kind, std::uint32_t id) {
    return Add(CQHSRChunk(kind, 44).Word(12, id));
}

CQHSRBankWriter& CQHSRBankWriter::AddGroup(std::uint32_t id, std::uint32_t value) {
    return Add(CQHSRChunk(0xfdbc6fe2, 24).Word(12, id).Word(16, value));
}

CQHSRBankWriter& CQHSRBankWriter::AddInterval(std::uint32_t id) {
    return Add(CQHSRChunk(0x7f174b1b, 24).Word(12, id));
}

CQHSRBankWriter& CQHSRBankWriter::AddPlain(std::uint32_t word8) {
    return Add(CQHSRChunk(0xb4043521, 32).Word(8, word8));
}

CQHSRBankWriter&
CQHSRBankWriter::AddAlias(std::uint32_t aliasKind,
                          const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
    std::vector<std::uint32_t> words;
    for (const auto& [alias, target] : pairs) {
        words.push_back(alias);
        words.push_back(target);
    }
    return Add(CQHSRChunk(0x250fda33, 20).Word(8, aliasKind).Array(12, 16, words, 2));
}

std::vector<std::uint8_t> CQHSRBankWriter::Build() const {
    std::vector<std::uint8_t> bytes(64, 0);
    Put32(bytes, 0, m_magic);
    Put32(bytes, 4, m_bankKind);
    Put16(bytes, 8, static_cast<std::uint16_t>(m_version));
    Put16(bytes, 10, m_platform);
    Put32(bytes, 12, m_stamp);
    const std::size_t keyBytes = std::min<std::size_t>(m_key.size(), 31);
    bytes[32] = m_keyLengthField >= 0 ? static_cast<std::uint8_t>(m_keyLengthField)
                                      : static_cast<std::uint8_t>(keyBytes);
    std::copy_n(m_key.begin(), keyBytes, bytes.begin() + 33);
    bytes.insert(bytes.end(), m_chunks.begin(), m_chunks.end());
    // The chunk walk runs to the end of the usable bytes: stream data behind the chunks needs a terminator.
    if (!m_streamData.empty()) {
        bytes.resize(bytes.size() + 8, 0);
    }
    const auto resident = static_cast<std::uint32_t>(bytes.size());
    bytes.insert(bytes.end(), m_streamData.begin(), m_streamData.end());
    Put32(bytes, 24,
          m_totalSize >= 0 ? static_cast<std::uint32_t>(m_totalSize)
                           : static_cast<std::uint32_t>(bytes.size()));
    Put32(bytes, 28, m_residentSize >= 0 ? static_cast<std::uint32_t>(m_residentSize) : resident);
    return bytes;
}

CQHSRChunk CQHSRBankWriter::MixerSetupChunk(std::uint32_t busChannels, const std::vector<S_BUS_NODE>& nodes,
                                            std::uint32_t maxOutputs, std::uint32_t sampleVoices,
                                            std::uint32_t sampleEffects, std::uint32_t streamEffects) {
    CQHSRChunk chunk(0xe0736214, 96);
    chunk.Word(8, busChannels)
        .Word(12, static_cast<std::uint32_t>(nodes.size()))
        .Word(20, maxOutputs)
        .Word(24, sampleVoices)
        .Word(28, sampleEffects)
        .Word(56, streamEffects);
    std::vector<std::uint8_t> table;
    for (const S_BUS_NODE& node : nodes) {
        // The node id, then the 64-byte node record: name, kind, variant, value, output count, outputs.
        std::vector<std::uint8_t> record(4 + 64, 0);
        std::memcpy(record.data() + 4, "Bus", 3);
        const std::uint32_t words[4] = {node.kind, node.variant, 1,
                                        static_cast<std::uint32_t>(node.outputs.size())};
        std::memcpy(record.data() + 36, words, sizeof words);
        for (std::size_t i = 0; i < 4; ++i) {
            const std::int32_t out = i < node.outputs.size() ? node.outputs[i] : -1;
            std::memcpy(record.data() + 52 + 4 * i, &out, 4);
        }
        const std::uint32_t at = chunk.Append(record);
        for (int b = 0; b < 4; ++b) {
            table.push_back(static_cast<std::uint8_t>(at >> (8 * b)));
        }
    }
    chunk.Word(16, chunk.Append(table));
    return chunk;
}

CQHSRBankWriter& CQHSRBankWriter::AddOutputSetup(std::uint32_t speakers, std::uint32_t busChannels,
                                                 const std::vector<S_BUS_NODE>& nodes,
                                                 std::uint32_t maxOutputs, std::uint32_t sampleVoices,
                                                 std::uint32_t sampleEffects, std::uint32_t streamEffects) {
    Add(CQHSRChunk(0x1326cfa5, 12).Word(8, speakers));
    return Add(MixerSetupChunk(busChannels, nodes, maxOutputs, sampleVoices, sampleEffects, streamEffects));
}

} // namespace qhgl::test
