// Writer of "QHSR" sound banks: header fields, chunks of every kind with their id arrays placed and
// their offsets filled in, raw chunks for malformed cases, and stream data behind the resident part.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace qhgl::test {

// One chunk under construction: words at fixed offsets, then arrays appended behind the fixed part with
// their offsets written where asked.
class CQHSRChunk {
public:
    // size: the fixed part (header included); grows as arrays are appended.
    CQHSRChunk(std::uint32_t kind, std::uint32_t size);
    CQHSRChunk& Word(std::uint32_t offset, std::uint32_t value);
    CQHSRChunk& Byte(std::uint32_t offset, std::uint8_t value);
    // Appends the words, writes their count at countOffset and their chunk-relative offset at arrayOffset.
    CQHSRChunk& Array(std::uint32_t countOffset, std::uint32_t arrayOffset,
                      const std::vector<std::uint32_t>& words, std::uint32_t wordsPerRecord = 1);
    // Forces the size field (for malformed chunks); the bytes stay as built.
    CQHSRChunk& SizeField(std::uint32_t size);
    // Appends bytes and returns their chunk-relative offset.
    std::uint32_t Append(const std::vector<std::uint8_t>& bytes);
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::vector<std::uint8_t> Bytes() const;

private:
    std::vector<std::uint8_t> m_bytes;
    bool m_forcedSize = false;
    std::uint32_t m_sizeField = 0;
};

// A name as banks store it: plain, or masked with the name generator seeded by the bank's stamp; the
// terminator stays 0.
std::vector<std::uint8_t> StoredBankName(const char* name, bool masked, std::uint32_t stamp);

// A node of the output configuration's mixer set-up: kind, variant and up to 4 outputs (node indices).
struct S_BUS_NODE {
    std::uint32_t kind = 7;
    std::uint32_t variant = 0;
    std::vector<std::int32_t> outputs;
};

class CQHSRBankWriter {
public:
    explicit CQHSRBankWriter(std::uint32_t bankKind);

    CQHSRBankWriter& Version(std::int16_t version);
    CQHSRBankWriter& Platform(std::uint16_t platform);
    CQHSRBankWriter& Stamp(std::uint32_t stamp);
    CQHSRBankWriter& Magic(std::uint32_t magic);
    // Key bytes (at most 31 stored); the length byte may be forced apart from them.
    CQHSRBankWriter& Key(const std::vector<std::uint8_t>& key);
    CQHSRBankWriter& KeyLengthField(std::uint8_t length);
    // Header sizes as stored; unset, the total covers everything and the resident part header and chunks.
    CQHSRBankWriter& TotalSizeField(std::uint32_t size);
    CQHSRBankWriter& ResidentSizeField(std::uint32_t size);
    // Stream data behind the resident part; the chunk run then ends with a zero-kind terminator.
    CQHSRBankWriter& StreamData(const std::vector<std::uint8_t>& bytes);
    // The same, enciphered as the bank's readers decipher it: padded with zeros to whole 8-byte blocks,
    // each block enciphered on its own with the header key (which must be set first, 4 bytes or more).
    CQHSRBankWriter& EncipheredStreamData(const std::vector<std::uint8_t>& plain);

    CQHSRBankWriter& Add(const CQHSRChunk& chunk);
    // Raw bytes in the chunk run (a terminator, a cut chunk).
    CQHSRBankWriter& AddRaw(const std::vector<std::uint8_t>& bytes);

    // Chunks of each kind with the fields the loader reads.
    CQHSRBankWriter& AddSound(std::uint32_t kind, std::uint32_t id, std::uint32_t kindWord = 0);
    CQHSRBankWriter& AddWave(std::uint32_t id, std::uint32_t mode);
    CQHSRBankWriter& AddMix(std::uint32_t id, const std::vector<std::uint32_t>& busIds,
                            const std::vector<std::uint32_t>& categoryIds);
    CQHSRBankWriter& AddRoutedMix(std::uint32_t id, const std::vector<std::uint32_t>& busIds,
                                  const std::vector<std::uint32_t>& categoryIds,
                                  const std::vector<std::uint32_t>& routeIds);
    CQHSRBankWriter& AddBusMap(std::uint32_t id, std::uint32_t busId);
    CQHSRBankWriter& AddBusMapList(std::uint32_t kind, std::uint32_t id, std::uint32_t busId,
                                   const std::vector<std::uint32_t>& moreBusIds);
    CQHSRBankWriter& AddCategoryLink(std::uint32_t kind, std::uint32_t id);
    CQHSRBankWriter& AddGroup(std::uint32_t id, std::uint32_t value);
    CQHSRBankWriter& AddInterval(std::uint32_t id);
    CQHSRBankWriter& AddPlain(std::uint32_t word8);
    // The output configuration of a mixing bank: the speaker set-up chunk and the mixer set-up chunk with
    // its node table (bus channels, outputs per voice, sample voices, effects per sample and stream voice).
    CQHSRBankWriter& AddOutputSetup(std::uint32_t speakers, std::uint32_t busChannels,
                                    const std::vector<S_BUS_NODE>& nodes, std::uint32_t maxOutputs = 3,
                                    std::uint32_t sampleVoices = 64, std::uint32_t sampleEffects = 2,
                                    std::uint32_t streamEffects = 1);
    // The mixer set-up chunk alone (for malformed cases).
    static CQHSRChunk MixerSetupChunk(std::uint32_t busChannels, const std::vector<S_BUS_NODE>& nodes,
                                      std::uint32_t maxOutputs = 3, std::uint32_t sampleVoices = 64,
                                      std::uint32_t sampleEffects = 2, std::uint32_t streamEffects = 1);
    CQHSRBankWriter& AddAlias(std::uint32_t aliasKind,
                              const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);

    std::vector<std::uint8_t> Build() const;

private:
    std::uint32_t m_magic;
    std::uint32_t m_bankKind;
    std::int16_t m_version = 1;
    std::uint16_t m_platform = 256;
    std::uint32_t m_stamp = 0;
    std::vector<std::uint8_t> m_key;
    int m_keyLengthField = -1;
    std::int64_t m_totalSize = -1;
    std::int64_t m_residentSize = -1;
    std::vector<std::uint8_t> m_chunks;
    std::vector<std::uint8_t> m_streamData;
};

} // namespace qhgl::test
