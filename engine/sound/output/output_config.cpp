// The output configuration readers over the main bank's speaker and mixer set-up chunks.
#include "engine/sound/output/output_config.h"

#include <cstring>

#include "engine/sound/core/bank.h"

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::uint32_t kSpeakerMinimum = 12;
constexpr std::uint32_t kMixerMinimum = 96;
constexpr std::uint32_t kNodeRecordSize = 4 + sizeof(QHSLBusNodeDesc);

// The resident bytes of a valid output bank, else 0.
std::uint32_t ResidentSize(const void* bank, std::uint32_t size) {
    return QHSLIsOutputBank(bank, size) ? Read32(static_cast<const std::uint8_t*>(bank) + 28) : 0;
}

// Finds the mixer set-up chunk of a valid bank: -1, -52 or -53 as the readers answer.
QHSLResult MixerChunk(const void* bank, std::uint32_t size, const std::uint8_t** chunk) {
    if (bank == nullptr || size < kQHSRHeaderSize) {
        return kQHSLBadArgument;
    }
    if (!QHSLIsOutputBank(bank, size)) {
        return kQHSLInvalidBank;
    }
    *chunk = QHSLFindOutputChunk(bank, size, kQHSRChunkMixerSetup);
    if (*chunk == nullptr) {
        return kQHSLInvalidBank;
    }
    return Read32(*chunk + 4) < kMixerMinimum ? kQHSLChunkTooShort : kQHSLOk;
}

std::uint32_t RaisedVariant(std::uint32_t flags, const QHSLBusNodeDesc& node) {
    const bool meterAll = (flags & 0x4000u) != 0;
    const std::uint32_t v = node.variant;
    switch (node.kind) {
    case 0:
        return meterAll && (v == 0 || v == 2 || v == 6) ? v + 1 : v;
    case 2:
    case 5:
        return meterAll && v <= 6 && v % 2 == 0 ? v + 1 : v;
    case 6:
        return meterAll && v == 0 ? 1 : v;
    case 7:
        return (meterAll || (flags & 0x1000u) != 0) && v == 0 ? 1 : v;
    default:
        return v;
    }
}

} // namespace

bool QHSLIsOutputBank(const void* bank, std::uint32_t size) {
    if (bank == nullptr || size < kQHSRHeaderSize) {
        return false;
    }
    const auto* p = static_cast<const std::uint8_t*>(bank);
    return std::memcmp(p, "QHSR", 4) == 0 && Read32(p + 4) == kQHSRMixingBank && (p[8] | p[9] << 8) == 1 &&
           (p[10] | p[11] << 8) == 256 && Read32(p + 28) <= size;
}

const std::uint8_t* QHSLFindOutputChunk(const void* bank, std::uint32_t size, std::uint32_t kind,
                                        const std::uint8_t* from) {
    const std::uint32_t resident = ResidentSize(bank, size);
    if (resident == 0) {
        return nullptr;
    }
    const auto* p = static_cast<const std::uint8_t*>(bank);
    std::uint64_t at = from != nullptr ? static_cast<std::uint64_t>(from - p) : kQHSRHeaderSize;
    while (at + 8 <= resident) {
        const std::uint32_t chunkKind = Read32(p + at);
        const std::uint32_t chunkSize = Read32(p + at + 4);
        // A chunk that cannot hold its own header or runs past the resident bytes ends the walk: nothing
        // behind it can be trusted.
        if (chunkKind == 0 || chunkSize < 8 || chunkSize > resident - at) {
            return nullptr;
        }
        if (chunkKind == kind) {
            return p + at;
        }
        at += chunkSize;
    }
    return nullptr;
}

QHSLResult QHSLReadMixerGraphDesc(std::uint32_t systemFlags, const void* bank, std::uint32_t size,
                                  QHSLMixerGraphDesc* desc, QHSLBusNodeDesc nodes[kQHSLMaxBuses],
                                  std::uint32_t* nodeIds) {
    const std::uint8_t* mixer = nullptr;
    if (const QHSLResult result = MixerChunk(bank, size, &mixer); result != kQHSLOk) {
        return result;
    }
    const std::uint8_t* speakers = QHSLFindOutputChunk(bank, size, kQHSRChunkSpeakerSetup);
    if (speakers == nullptr) {
        return kQHSLInvalidBank;
    }
    if (Read32(speakers + 4) < kSpeakerMinimum) {
        return kQHSLChunkTooShort;
    }
    const std::uint32_t chunkSize = Read32(mixer + 4);
    const std::uint32_t count = Read32(mixer + 12);
    const std::uint32_t table = Read32(mixer + 16);
    if (count == 0 || count > kQHSLMaxBuses) {
        return kQHSLInvalidBank;
    }
    if (table > chunkSize || (chunkSize - table) / 4 < count) {
        return kQHSLChunkTooShort;
    }
    QHSLMixerGraphDesc out = QHSLDefaultMixerGraphDesc();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = Read32(mixer + table + 4 * i);
        if (at > chunkSize || chunkSize - at < kNodeRecordSize) {
            return kQHSLChunkTooShort;
        }
        std::memcpy(&nodes[i], mixer + at + 4, sizeof(QHSLBusNodeDesc));
        if (nodeIds != nullptr) {
            nodeIds[i] = Read32(mixer + at);
        }
        nodes[i].name[sizeof nodes[i].name - 1] = '\0';
        nodes[i].variant = RaisedVariant(systemFlags, nodes[i]);
    }
    out.nodes = nodes;
    out.nodeCount = count;
    out.channels = static_cast<std::int32_t>(Read32(mixer + 8));
    out.graphCount = 1;
    out.speakerChannels = Read32(speakers + 8);
    if ((systemFlags & 0x2000u) != 0) {
        out.flags |= 1u << 17;
    }
    out.lfeFoldDownGain = (systemFlags & 0x8000u) != 0 ? 1.0f : 0.0f;
    *desc = out;
    return kQHSLOk;
}

QHSLResult QHSLReadSampleVoicePoolDesc(const void* bank, std::uint32_t size, QHSLSampleVoicePoolDesc* out) {
    const std::uint8_t* mixer = nullptr;
    if (const QHSLResult result = MixerChunk(bank, size, &mixer); result != kQHSLOk) {
        return result;
    }
    if (Read32(mixer + 20) == 0) {
        return kQHSLInvalidBank;
    }
    *out = {};
    out->size = sizeof(QHSLSampleVoicePoolDesc);
    out->voiceCount = static_cast<std::int32_t>(Read32(mixer + 24));
    out->maxSourceChannels = 1;
    out->maxOutputs = static_cast<std::int32_t>(Read32(mixer + 20));
    out->maxEffects = Read32(mixer + 28);
    out->warmUpFormat = 4096;
    return kQHSLOk;
}

QHSLResult QHSLReadStreamVoicePoolDesc(const void* bank, std::uint32_t size,
                                       const QHSLStreamGroupShape& group, QHSLStreamVoicePoolDesc* out) {
    const std::uint8_t* mixer = nullptr;
    if (const QHSLResult result = MixerChunk(bank, size, &mixer); result != kQHSLOk) {
        return result;
    }
    *out = {};
    out->size = sizeof(QHSLStreamVoicePoolDesc);
    out->voiceCount = static_cast<std::int32_t>(group.channelCount);
    out->maxChannelsPerTrack = static_cast<std::int32_t>(group.channelsPerTrack);
    out->maxTracks = static_cast<std::int32_t>(group.tracks);
    out->maxOutputs = static_cast<std::int32_t>(Read32(mixer + 20));
    out->maxEffects = Read32(mixer + 56);
    out->queueDepth = 3;
    return kQHSLOk;
}

void QHSLReadStreamBufferDesc(const QHSLStreamGroupShape& group, QHSLThreadDesc* thread,
                              std::uint32_t* bufferSize) {
    if (thread != nullptr) {
        *thread = {0, 0, 65536};
    }
    if (bufferSize != nullptr) {
        *bufferSize = group.tracks * group.channelsPerTrack * 96256u;
    }
}

} // namespace qhgl
