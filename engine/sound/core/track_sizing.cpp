// Track information, switch and variant resolution, and the dry-run sizing of a voice's track tree. Every
// read of a definition is checked against the bytes of its chunk.
#include "engine/sound/core/track_sizing.h"

#include <cstring>

#include "engine/sound/core/bank.h"
#include "engine/sound/core/random_value.h"

namespace qhgl {
namespace {

// A tree that asks for more nodes than this is refused: child offsets always point forward, so a tree is
// finite, but shared subtrees could otherwise multiply the walk.
constexpr std::uint32_t kMaxSizedNodes = 4096;
constexpr std::uint64_t kMaxTrackMemory = 0x7fffffff;

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// The word at offset of a region of `size` bytes; false when it does not fit.
bool Word(const std::uint8_t* base, std::uint32_t size, std::uint32_t offset, std::uint32_t* out) {
    if (size < 4 || offset > size - 4) {
        return false;
    }
    *out = Read32(base + offset);
    return true;
}

enum class E_NODE {
    None,
    Leaf360,
    Leaf312,
    List200,
    List112,
    Select240,
    Leaf384,
    Leaf344,
    List176,
    List88,
    Select232
};

E_NODE Classify(std::uint32_t kind, EQHSLVoiceKind voice) {
    if (voice == EQHSLVoiceKind::Memory) {
        switch (kind) {
        case 0x82a1d288:
        case 0x941ecc07:
        case 0xa5170472:
            return E_NODE::Leaf360;
        case 0x51ca6808:
        case 0x308e2d83:
            return E_NODE::Leaf312;
        case 0x80cbd2ea:
        case 0x3244e2df:
            return E_NODE::List200;
        case 0x22c97bd2:
            return E_NODE::List112;
        case 0x0bdc8302:
        case 0x29feb963:
        case 0x562fc4b9:
        case 0x4820efc4:
        case 0xedba4ca1:
            return E_NODE::Select240;
        default:
            return E_NODE::None;
        }
    }
    switch (kind) {
    case 0x7e673c53:
    case 0x9cd55e74:
    case 0x6282ca29:
        return E_NODE::Leaf384;
    case 0xc234b6d3:
    case 0x2256bb78:
        return E_NODE::Leaf344;
    case 0x8f51b89c:
    case 0xd829c8b1:
        return E_NODE::List176;
    case 0xe5d496c9:
        return E_NODE::List88;
    case 0x03260199:
    case 0x53cfdf9a:
    case 0x61d24597:
    case 0x51d25082:
    case 0xb27c2398:
        return E_NODE::Select232;
    default:
        return E_NODE::None;
    }
}

bool IsWeightedKind(std::uint32_t kind) {
    return kind == 0x0bdc8302 || kind == 0xedba4ca1 || kind == 0x03260199 || kind == 0x53cfdf9a;
}

// Bytes of the definition each node form reads.
std::uint32_t NeededBytes(E_NODE form) {
    switch (form) {
    case E_NODE::Leaf360:
        return 64;
    case E_NODE::Leaf312:
    case E_NODE::Leaf344:
        return 16;
    case E_NODE::List200:
        return 72;
    case E_NODE::List112:
        return 36;
    case E_NODE::Select240:
    case E_NODE::Select232:
        return 96;
    case E_NODE::Leaf384:
        return 60;
    case E_NODE::List176:
        return 68;
    case E_NODE::List88:
        return 28;
    case E_NODE::None:
        break;
    }
    return 0;
}

std::uint64_t Table(std::uint32_t count, std::uint32_t extra) {
    return count != 0 ? 24ull * count + extra : 0;
}

struct Walk {
    const std::uint8_t* chunk;
    std::uint32_t chunkSize;
    EQHSLVoiceKind voice;
    const QHSLTrackSizing* sizing;
    std::uint64_t* seed;
    std::uint32_t visited = 0;
    bool failed = false;
};

std::uint64_t SizeNode(Walk& walk, std::uint32_t offset, std::int32_t selection);

// The children a selector instantiates, visited through `visit`.
template <class Visit>
void SelectChildren(Walk& walk, const std::uint8_t* node, std::uint32_t available, std::uint32_t count,
                    std::int32_t selection, Visit&& visit) {
    const std::uint32_t mode = (Read32(node + 12) >> 16) & 0xf;
    if (mode == 0) {
        for (std::uint32_t i = 0; i < count; ++i) {
            visit(i);
        }
        return;
    }
    if (count == 0) {
        return;
    }
    if (selection >= 0) {
        visit(static_cast<std::uint32_t>(selection) % count);
        return;
    }
    const std::uint32_t kind = Read32(node);
    const std::uint8_t* weights = nullptr;
    std::int64_t total = 0;
    std::uint32_t tableOffset = 0;
    if (IsWeightedKind(kind) && available >= 132 && (node[112] & 0x4) != 0 &&
        (tableOffset = Read32(node + 128)) != 0) {
        if (tableOffset > available || (available - tableOffset) / 4 < count) {
            walk.failed = true;
            return;
        }
        weights = node + tableOffset;
        for (std::uint32_t i = 0; i < count; ++i) {
            total += Read32(weights + 4 * i);
        }
        if (total > INT32_MAX) {
            walk.failed = true;
            return;
        }
    }
    auto randomPick = [&] {
        return weights != nullptr
                   ? QHSLWeightedPick(walk.seed, count, static_cast<std::int32_t>(total), weights)
                   : QHSLDrawIndex(QHSLNextDraw(walk.seed), count);
    };
    const std::uint32_t stored = Read32(node + 88);
    switch (mode) {
    case 1:
        visit(randomPick());
        return;
    case 2:
        visit(stored == 0xffffffffu ? randomPick() : stored % count);
        return;
    case 3: {
        QHSLShuffleState state{};
        state.count = static_cast<std::uint16_t>(count);
        if (stored == 0xffffffffu) {
            const std::uint32_t first = QHSLNextDraw(walk.seed);
            const std::uint32_t second = QHSLNextDraw(walk.seed);
            state.startOffset = static_cast<std::uint16_t>(first % state.count);
            state.code = second;
        } else {
            state.startOffset = static_cast<std::uint16_t>((stored & 0xffff) % state.count);
            state.position = static_cast<std::uint16_t>((stored >> 16) % state.count);
            state.code = Read32(node + 92);
        }
        visit(QHSLShufflePick(&state, walk.seed));
        return;
    }
    case 4: {
        if (count < 2) {
            visit(0);
            return;
        }
        if (weights != nullptr) {
            visit(
                QHSLWeightedPickExcept(walk.seed, count, static_cast<std::int32_t>(total), weights, stored));
            return;
        }
        const std::uint32_t r = QHSLDrawIndex(QHSLNextDraw(walk.seed), count - 1);
        visit(r == stored ? r + 1 : r);
        return;
    }
    default:
        return;
    }
}

std::uint64_t SizeNode(Walk& walk, std::uint32_t offset, std::int32_t selection) {
    if (walk.failed || ++walk.visited > kMaxSizedNodes) {
        walk.failed = true;
        return 0;
    }
    if (offset >= walk.chunkSize || walk.chunkSize - offset < 4) {
        walk.failed = true;
        return 0;
    }
    const std::uint8_t* node = walk.chunk + offset;
    const std::uint32_t available = walk.chunkSize - offset;
    const E_NODE form = Classify(Read32(node), walk.voice);
    if (form == E_NODE::None) {
        return 0;
    }
    if (available < NeededBytes(form)) {
        walk.failed = true;
        return 0;
    }
    const QHSLTrackSizing& s = *walk.sizing;
    std::uint64_t bytes = 0;
    std::uint32_t countAt = 0;
    bool selector = false;
    switch (form) {
    case E_NODE::Leaf360:
        return 360 + QHSLTrackNodeSize(node, available, s);
    case E_NODE::Leaf312:
        return 312 + QHSLTrackNodeSize(node, available, s);
    case E_NODE::Leaf384:
        return 384 + QHSLTrackNodeSize(node, available, s);
    case E_NODE::Leaf344:
        return 344 + QHSLTrackNodeSize(node, available, s);
    case E_NODE::List200:
        bytes = 200 + QHSLTrackNodeSize(node, available, s);
        countAt = 20;
        break;
    case E_NODE::List176:
        bytes = 176 + QHSLTrackNodeSize(node, available, s);
        countAt = 20;
        break;
    case E_NODE::List112: {
        const std::uint32_t n = Read32(node + 32);
        bytes = (node[12] & 0x2) != 0 && n != 0 ? 120 + 16ull * n : 112;
        countAt = 16;
        break;
    }
    case E_NODE::List88: {
        const std::uint32_t n = Read32(node + 24);
        bytes = (node[12] & 0x2) != 0 && n != 0 ? 96 + 16ull * n : 88;
        countAt = 16;
        break;
    }
    case E_NODE::Select240:
        bytes = 240 + QHSLTrackNodeSize(node, available, s);
        countAt = 16;
        selector = true;
        break;
    case E_NODE::Select232:
        bytes = 232 + QHSLTrackNodeSize(node, available, s);
        countAt = 16;
        selector = true;
        break;
    case E_NODE::None:
        return 0;
    }
    const std::uint32_t count = Read32(node + countAt);
    const std::uint32_t tableOffset = Read32(node + countAt + 4);
    if (count != 0 && (tableOffset > available || (available - tableOffset) / 4 < count)) {
        walk.failed = true;
        return 0;
    }
    auto visit = [&](std::uint32_t index) {
        const std::uint32_t child = Read32(node + tableOffset + 4 * index);
        if (child != 0) {
            // Offsets from the node's start: a child lies behind its parent, so walks always end.
            bytes += child < available ? SizeNode(walk, offset + child, -1) : (walk.failed = true, 0);
        }
    };
    if (selector) {
        const std::uint32_t mode = (Read32(node + 12) >> 16) & 0xf;
        if (mode > 4) {
            return 0;
        }
        SelectChildren(walk, node, available, count, selection, visit);
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            visit(i);
        }
    }
    return bytes;
}

} // namespace

QHSLChunkView QHSLViewOf(const QHSLSoundEntry* entry) {
    if (entry == nullptr || entry->chunk == nullptr) {
        return {nullptr, 0};
    }
    return {entry->chunk, Read32(entry->chunk + 4)};
}

std::uint32_t QHSLFindVariant(QHSLChunkView chunk, std::uint32_t switchValue) {
    std::uint32_t count = 0;
    std::uint32_t table = 0;
    if (switchValue != 0 && Word(chunk.chunk, chunk.size, 48, &count) &&
        Word(chunk.chunk, chunk.size, 52, &table)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t variant = 0;
            std::uint32_t key = 0;
            std::uint32_t flags = 0;
            if (table > chunk.size || i > (chunk.size - table) / 4 ||
                !Word(chunk.chunk, chunk.size, table + 4 * i, &variant) ||
                !Word(chunk.chunk, chunk.size, variant, &key) ||
                !Word(chunk.chunk, chunk.size, variant + 4, &flags)) {
                return 0;
            }
            if (key == switchValue) {
                if ((flags & 1) == 0) {
                    return variant;
                }
                break;
            }
        }
    }
    if (chunk.size < 17 || (chunk.chunk[16] & 1) != 0) {
        return 0;
    }
    return 12;
}

QHSLTrackInfo* QHSLGetTrackInfo(QHSLTrackInfo* out, QHSLChunkView chunk, std::uint32_t switchValue) {
    *out = {};
    out->switchValue = switchValue;
    const std::uint32_t kind = chunk.chunk != nullptr && chunk.size >= 8 ? Read32(chunk.chunk) : 0;
    std::uint32_t w[5] = {};
    if (kind == kQHSRChunkSoundA && chunk.size >= 32) {
        const std::uint32_t flags = Read32(chunk.chunk + 12);
        out->flags =
            static_cast<std::uint16_t>(((chunk.chunk[12] & 1) != 0 ? 0x2 : 0) | ((flags << 1) & 0x1c));
        out->trackerMode = static_cast<std::uint16_t>((flags >> 4) & 3);
        out->word4 = Read32(chunk.chunk + 16);
        out->word8 = Read32(chunk.chunk + 20);
        out->groupId = Read32(chunk.chunk + 24);
        out->trackerWord = out->trackerMode != 0 ? Read32(chunk.chunk + 28) : 0;
        return out;
    }
    if (kind == kQHSRChunkSoundVariant) {
        const std::uint32_t variant = QHSLFindVariant(chunk, switchValue);
        if (variant != 0 && Word(chunk.chunk, chunk.size, variant + 4, &w[0]) &&
            Word(chunk.chunk, chunk.size, variant + 20, &w[4])) {
            out->flags = static_cast<std::uint16_t>(((w[0] & 0x2) != 0 ? 0x2 : 0) | (w[0] & 0x1c));
            out->trackerMode = static_cast<std::uint16_t>((w[0] >> 5) & 3);
            out->word4 = Read32(chunk.chunk + variant + 8);
            out->word8 = Read32(chunk.chunk + variant + 12);
            out->groupId = Read32(chunk.chunk + variant + 16);
            out->trackerWord = out->trackerMode != 0 ? w[4] : 0;
            return out;
        }
    } else if (kind == kQHSRChunkSequence) {
        return out;
    }
    out->flags = kQHSLTrackInfoNotFound;
    return out;
}

bool QHSLResolveSwitch(QHSLChunkView chunk, std::uint32_t switchValue, std::uint32_t* soundId,
                       std::uint32_t* caseValue) {
    std::uint32_t count = 0;
    std::uint32_t table = 0;
    if (!Word(chunk.chunk, chunk.size, 28, &count) || !Word(chunk.chunk, chunk.size, 32, &table)) {
        return false;
    }
    std::uint32_t at = 16; // the default case
    if (switchValue != 0) {
        if (count != 0 && (table > chunk.size || (chunk.size - table) / 12 < count)) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (Read32(chunk.chunk + table + 12 * i) == switchValue) {
                at = table + 12 * i;
                break;
            }
        }
    }
    if (at > chunk.size || chunk.size - at < 12) {
        return false;
    }
    *soundId = Read32(chunk.chunk + at + 4);
    *caseValue = Read32(chunk.chunk + at + 8);
    return true;
}

std::uint32_t QHSLTrackNodeSize(const std::uint8_t* node, std::uint32_t available,
                                const QHSLTrackSizing& sizing) {
    const std::uint64_t p = sizing.ports;
    const std::uint64_t c = sizing.channelFigure;
    const std::uint64_t g = (76 * c + 8) * p;
    auto at = [&](std::uint32_t offset) { return offset + 4 <= available ? Read32(node + offset) : 0u; };
    const bool bit0 = (at(12) & 1) != 0;
    std::uint64_t bytes = 0;
    switch (available >= 4 ? Read32(node) : 0) {
    case 0x82a1d288:
    case 0x941ecc07:
    case 0xa5170472:
        bytes = Table(at(60), 8) + (sizing.flag ? 8 * p + 8 : 0) + g + (bit0 ? 60 * p + 16 : 48 * p + 8);
        break;
    case 0x51ca6808:
    case 0x308e2d83:
        bytes = (sizing.flag ? 8 * p + 8 : 0) + g + (bit0 ? 60 * p + 16 : 48 * p + 8);
        break;
    case 0x80cbd2ea:
    case 0x3244e2df:
        bytes = Table(at(68), 8);
        break;
    case 0x0bdc8302:
    case 0x29feb963:
    case 0x562fc4b9:
    case 0x4820efc4:
    case 0xedba4ca1:
        bytes = Table(at(80), 8) + ((at(12) & 0x4000) != 0 ? 24 : 40);
        break;
    case 0x7e673c53:
    case 0x9cd55e74:
    case 0x6282ca29:
        bytes = (sizing.flag ? 48 * p + 8 : 40 * p) + (at(56) != 0 ? 24ull * at(56) + 16 : 8) + g;
        break;
    case 0xc234b6d3:
    case 0x2256bb78:
        bytes = (sizing.flag ? 48 * p + 16 : 40 * p + 8) + g;
        break;
    case 0x8f51b89c:
    case 0xd829c8b1:
        bytes = Table(at(64), 8);
        break;
    case 0x03260199:
    case 0x53cfdf9a:
    case 0x61d24597:
    case 0x51d25082:
    case 0xb27c2398:
        bytes = Table(at(80), 8) + ((at(12) & 0x400) != 0 ? 24 : 40);
        break;
    default:
        break;
    }
    return bytes > kMaxTrackMemory ? static_cast<std::uint32_t>(kMaxTrackMemory)
                                   : static_cast<std::uint32_t>(bytes);
}

std::uint32_t QHSLSizeTrackMemory(QHSLChunkView chunk, EQHSLVoiceKind kind, std::uint32_t switchValue,
                                  const QHSLTrackSizing& sizing, std::uint64_t* seed) {
    if (chunk.chunk == nullptr || chunk.size < 8 || kind == EQHSLVoiceKind::Code4) {
        return 0;
    }
    std::uint32_t listBase = 0; // the record holding the track count and table offset
    std::uint32_t countAt = 0;
    switch (Read32(chunk.chunk)) {
    case kQHSRChunkSoundA:
        countAt = 32;
        break;
    case kQHSRChunkSoundVariant:
        listBase = QHSLFindVariant(chunk, switchValue);
        if (listBase == 0) {
            return 0;
        }
        countAt = 24;
        break;
    default:
        return 0;
    }
    std::uint32_t count = 0;
    std::uint32_t table = 0;
    if (!Word(chunk.chunk, chunk.size, listBase + countAt, &count) ||
        !Word(chunk.chunk, chunk.size, listBase + countAt + 4, &table) ||
        (count != 0 && (table > chunk.size || (chunk.size - table) / 4 < count))) {
        return 0;
    }
    Walk walk{chunk.chunk, chunk.size, kind, &sizing, seed};
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count && !walk.failed; ++i) {
        const std::uint32_t track = Read32(chunk.chunk + table + 4 * i);
        if (track != 0) {
            total += SizeNode(walk, track, sizing.index);
        }
    }
    return walk.failed || total > kMaxTrackMemory ? 0 : static_cast<std::uint32_t>(total);
}

QHSLResult QHSLCode4VoiceSize(QHSLChunkView chunk, std::uint32_t ports, std::uint32_t* out) {
    if (chunk.chunk == nullptr || chunk.size < 40 || Read32(chunk.chunk) != kQHSRChunkSequence) {
        return kQHSLWrongState;
    }
    const std::uint64_t e = Read32(chunk.chunk + 24);
    if (e == 0) {
        return kQHSLInvalidBank;
    }
    const std::uint64_t w = Read32(chunk.chunk + 32);
    const std::uint64_t v = Read32(chunk.chunk + 36);
    const std::uint32_t flags = Read32(chunk.chunk + 12);
    const bool g = (flags & 0x2) != 0;
    const bool k = (flags & 0x8) != 0;
    const std::uint64_t size = 1752 + 232 * e + 32 * w + ports + (g || k ? 4 * v + 4 : 0) + (k ? 4 * v : 0);
    if (size > kMaxTrackMemory) {
        return kQHSLOutOfMemory;
    }
    *out = static_cast<std::uint32_t>(size);
    return kQHSLOk;
}

std::uint32_t QHSLWeightedPick(std::uint64_t* seed, std::uint32_t count, std::int32_t totalWeight,
                               const std::uint8_t* weights) {
    const float r =
        static_cast<float>(QHSLNextDraw(seed)) * (1.0f / 32768.0f) * static_cast<float>(totalWeight);
    const auto limit = static_cast<std::int64_t>(r);
    std::int64_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        sum += Read32(weights + 4 * i);
        if (sum > limit) {
            return i;
        }
    }
    return 0;
}

std::uint32_t QHSLWeightedPickExcept(std::uint64_t* seed, std::uint32_t count, std::int32_t totalWeight,
                                     const std::uint8_t* weights, std::uint32_t previous) {
    const std::int64_t range =
        previous < count ? std::int64_t{totalWeight} - Read32(weights + 4 * previous) : totalWeight;
    const float r = static_cast<float>(QHSLNextDraw(seed)) * (1.0f / 32768.0f) * static_cast<float>(range);
    const auto limit = static_cast<std::int64_t>(r);
    std::int64_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i == previous) {
            continue;
        }
        sum += Read32(weights + 4 * i);
        if (sum > limit) {
            return i;
        }
    }
    return 0;
}

} // namespace qhgl
