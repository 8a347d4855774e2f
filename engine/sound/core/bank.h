// "QHSR" sound banks: the image's header and chunk kinds, the loaded-bank object and the entries that
// point back into the bank's copied image.
#pragma once

#include <atomic>
#include <cstdint>

#include <nettle/blowfish.h>

#include "engine/sound/core/member_list.h"
#include "engine/sound/core/registry.h"
#include "engine/sound/core/result.h"
#include "engine/sound/core/stream_source.h"
#include "platform/kernel/critical_section.h"

namespace qhgl {

class CQHSLSystem;
class IQHSLHeap;

// Header offsets of the bank image (little-endian).
inline constexpr std::uint32_t kQHSRMagic = 0x52534851; // "QHSR" read as a little-endian word
inline constexpr std::uint32_t kQHSRHeaderSize = 64;
inline constexpr std::uint32_t kQHSROffsetKind = 4;
inline constexpr std::uint32_t kQHSROffsetVersion = 8;
inline constexpr std::uint32_t kQHSROffsetPlatform = 10;
inline constexpr std::uint32_t kQHSROffsetStamp = 12;
inline constexpr std::uint32_t kQHSROffsetMainWord = 16;
inline constexpr std::uint32_t kQHSROffsetTotalSize = 24;
inline constexpr std::uint32_t kQHSROffsetResidentSize = 28;
inline constexpr std::uint32_t kQHSROffsetKeyLength = 32;
inline constexpr std::uint32_t kQHSROffsetKey = 33;
inline constexpr std::uint32_t kQHSRKeyCapacity = 31;
inline constexpr std::uint16_t kQHSRPlatform = 256;

// The header of a bank image and the head of every chunk (little-endian, as stored).
struct QHSRBank {
    std::uint8_t magic[4];
    std::uint32_t bankKind;
    std::int16_t version;
    std::uint16_t platform;
    std::uint32_t stamp;
    std::uint8_t mainBankWord[8];
    std::uint32_t totalSize;
    std::uint32_t residentSize;
    std::uint8_t keyLength;
    std::uint8_t key[31];
};
static_assert(sizeof(QHSRBank) == kQHSRHeaderSize, "bank header");

struct QHSRChunk {
    std::uint32_t kind; // 0 ends the chunk run
    std::uint32_t size; // the whole chunk, these 8 bytes included
};

// Bank kinds.
inline constexpr std::uint32_t kQHSRMixingBank = 0x9ee638c6;
inline constexpr std::uint32_t kQHSRSoundBank = 0x1a487b77;
inline constexpr std::uint32_t kQHSRBusBank = 0x414cf273;
inline constexpr std::uint32_t kQHSRPatchBank = 0x54667f2e;

// Chunk kinds.
inline constexpr std::uint32_t kQHSRChunkMix = 0x3cc43f64;
inline constexpr std::uint32_t kQHSRChunkMixRouted = 0xf96787ed;
inline constexpr std::uint32_t kQHSRChunkBusMapSingle = 0x6d8c8f46;
inline constexpr std::uint32_t kQHSRChunkBusMapListA = 0xae4741de;
inline constexpr std::uint32_t kQHSRChunkBusMapListB = 0xbfc43b5d;
inline constexpr std::uint32_t kQHSRChunkCategoryLinkA = 0x3839ee60;
inline constexpr std::uint32_t kQHSRChunkCategoryLinkB = 0x64bb7179;
inline constexpr std::uint32_t kQHSRChunkGroup = 0xfdbc6fe2;
inline constexpr std::uint32_t kQHSRChunkInterval = 0x7f174b1b;
inline constexpr std::uint32_t kQHSRChunkPlain = 0xb4043521;
inline constexpr std::uint32_t kQHSRChunkAlias = 0x250fda33;
inline constexpr std::uint32_t kQHSRChunkSoundA = 0x368c88bd;
inline constexpr std::uint32_t kQHSRChunkSoundVariant = 0xc18ec4c9;
inline constexpr std::uint32_t kQHSRChunkSoundC = 0xcabe6f83;
inline constexpr std::uint32_t kQHSRChunkSequence = 0xf13bd2a9;
inline constexpr std::uint32_t kQHSRChunkWave = 0x70cbccc5;

// Alias kinds (word at 8 of an alias chunk), in the order of the system's alias lists.
enum class EQHSLAliasKind : std::uint32_t { Mix, BusMap, CategoryLink, Group, Interval, Sound, Count };
inline constexpr std::uint32_t kQHSRAliasKinds[static_cast<int>(EQHSLAliasKind::Count)] = {
    0x883ef856, 0x9f1bcb94, 0x83b4a752, 0xfe14bd54, 0xabc83b0d, 0x820741af};

// The format code of a bank header (its word at 10) when it is one of the codes banks are made with, else 0;
// the loader takes only 0x100. The header holds 12 bytes at least.
std::uint16_t QHSLBankFormatCode(const void* header);

// Smallest accepted size of a chunk kind; 0 for kinds no bank accepts.
std::uint32_t QHSRChunkMinimum(std::uint32_t chunkKind);

// Why the last bank was refused; each refusal is logged once.
enum class EQHSLBankRefusal : std::uint8_t {
    None,
    NullBank,
    HeaderTruncated,
    BadMagic,
    BadVersion,
    BadPlatform,
    ResidentBeyondUsable,
    KeyTooLong,
    ChunkBelowHeader,
    ChunkPastEnd,
    ChunkBelowMinimum,
    ArrayOutsideChunk,
    OutOfMemory,
    NotPatchBank,
};
const char* QHSLBankRefusalText(EQHSLBankRefusal refusal);

// Every bank-fed entry: chained tree links, a reference count raised by the loader and its voices, and
// the bank whose image holds its chunk.
struct QHSLBankEntry : QHSLChainLinks {
    std::atomic<std::int32_t> refCount{0};
    class CQHSLBank* bank = nullptr;
};

struct QHSLMixEntry : QHSLBankEntry {
    std::uint8_t override = 0;
    std::uint32_t categoryMask = 0;
    float categoryVolume = 1.0f;
    std::uint32_t routeMask = 0;
    std::uint32_t reserved = 0;
    std::uint32_t mapCount = 0;
    // Two maps of mapCount bytes right behind the entry, both 0xff until resolved against the buses.
    std::uint8_t* busIndexMap = nullptr;
    std::uint8_t* faderMap = nullptr;
};

struct QHSLBusMapEntry : QHSLBankEntry {
    std::uint32_t slotCount = 0;
    // slotCount bus indices right behind the entry; 0xff for none.
    std::uint8_t* slots = nullptr;
};

struct QHSLCategoryLinkEntry : QHSLBankEntry {};
struct QHSLIntervalEntry : QHSLBankEntry {};
struct QHSLSoundEntry : QHSLBankEntry {};
struct QHSLWaveEntry : QHSLBankEntry {};
struct QHSLStreamWaveEntry : QHSLBankEntry {};

struct QHSLGroupEntry : QHSLBankEntry {
    std::uint32_t value = 0; // the chunk's word at 16
    QHSLMemberList members;  // the voices of this group that play
    std::uint64_t reserved = 0;
};

// A patch chunk copied out of a patch bank into a block of its own (the copy follows the entry).
struct QHSLPatchEntry : QHSLChainLinks {
    std::atomic<std::int32_t> refCount{0};
};
inline constexpr std::uint32_t kQHSRChunkPatchA = 0xe63eb67b;
inline constexpr std::uint32_t kQHSRChunkPatchB = 0xee648f16;

// A chunk kept in a plain list (no id): plain chunks and alias tables.
struct QHSLChunkRef {
    QHSLListLinks<QHSLChunkRef> links;
    const std::uint8_t* chunk = nullptr;
};
using QHSLChunkRefList = QHSLList<QHSLChunkRef, &QHSLChunkRef::links>;

// The voice class that plays a sound entry: 1 memory, 2 stream, 4 code-4, 0 none.
std::uint32_t QHSLSoundKindCode(const std::uint8_t* chunk);

// The bank header as the main face reports it.
struct QHSLBankInfo {
    std::uint32_t bankKind;
    std::uint16_t version;
    std::uint16_t platform;
    std::uint32_t stamp;
    std::uint32_t totalSize;
    std::uint32_t residentSize;
    std::uint32_t unused;
    std::uint8_t mainWord[8];
};
static_assert(sizeof(QHSLBankInfo) == 32, "bank info record");

// The reader face of a bank: its copied image as a stream source.
class CQHSLBankReader final : public IQHSLStreamSource {
public:
    CQHSLBankReader(const std::uint8_t* image, std::uint32_t length) : m_image(image), m_length(length) {}
    std::uint64_t GetSize() override { return m_length; }
    QHSLResult ReadAt(std::uint64_t offset, void* dest, std::uint32_t count, std::uint64_t* read) override;
    QHSLResult Request(void*, void*, void*) override { return kQHSLUnsupported; }
    std::int32_t Kind() override { return 2; }
    QHSLResult BeginAccess() override { return kQHSLUnsupported; }
    QHSLResult EndAccess() override { return kQHSLUnsupported; }

private:
    const std::uint8_t* m_image;
    std::uint32_t m_length;
};

// A loaded bank: the object sits at the start of one heap block that also holds the copied image.
class CQHSLBank {
public:
    static constexpr std::uint32_t kFlagCopied = 1u << 0;
    static constexpr std::uint32_t kFlagRegistered = 1u << 1;
    static constexpr std::uint32_t kFlagLent = 1u << 2;
    static constexpr std::uint32_t kFlagOverride = 1u << 3;
    // Made empty for the caller by the second form (in the heap of bank objects).
    static constexpr std::uint32_t kFlagBankHeapObject = 1u << 4;
    // Bytes the block holds beyond the image: the object and the alignment of the image copy.
    static constexpr std::uint32_t kBlockOverhead = 4368;
    static constexpr std::uint32_t kImageOffset = 4352;

    CQHSLBank(CQHSLSystem* system, IQHSLHeap* heap, std::uint32_t imageLength);

    CQHSLSystem* System() const { return m_system; }
    IQHSLHeap* Heap() const { return m_heap; }
    const std::uint8_t* Image() const { return m_image; }
    std::uint8_t* MutableImage() { return m_image; }
    std::uint32_t ImageLength() const { return m_imageLength; }
    std::uint32_t Flags() const { return m_flags; }
    bool Holds(const std::uint8_t* chunk) const {
        return chunk >= m_image && chunk < m_image + m_imageLength;
    }
    bool HasKeySchedule() const { return m_hasKeySchedule; }
    const blowfish_ctx& KeySchedule() const { return m_keySchedule; }
    IQHSLDataSource* DataSource() const { return m_dataSource; }
    void* EntryBlock() const { return m_entryBlock; }
    std::uint32_t EntryBlockSize() const { return m_entryBlockSize; }

    // Main face, each under the bank lock. GetBankInfo: -4 without an image, -2 while it is lent out, -52
    // or -54 for a header that is not a version-1 "QHSR" one. LockImage lends the raw image: -1 for a null
    // argument, -4 without an image, -2 while entries are registered or it is lent already.
    QHSLResult GetBankInfo(QHSLBankInfo* out);
    std::uint32_t GetImageSize() const { return m_imageLength; }
    QHSLResult LockImage(void** image, std::uint32_t* size);
    // -50 when the image is not lent out.
    QHSLResult UnlockImage();

    // Owner face: the reader over the image and the bank's reference count.
    IQHSLStreamSource* GetReader(std::int32_t* result) {
        *result = kQHSLOk;
        return &m_reader;
    }
    std::int32_t AddRef() { return m_refCount.fetch_add(1) + 1; }
    std::int32_t Release() { return m_refCount.fetch_sub(1) - 1; }

    QHSLListLinks<CQHSLBank> listLinks;

private:
    friend class CQHSLSystem;

    plat::CCriticalSection m_lock;
    CQHSLSystem* m_system;
    IQHSLHeap* m_heap;
    std::uint8_t* m_image;
    std::uint32_t m_imageLength;
    void* m_entryBlock = nullptr;
    std::uint32_t m_entryBlockSize = 0;
    std::uint32_t m_flags = 0;
    IQHSLDataSource* m_dataSource = nullptr;
    std::atomic<std::int32_t> m_refCount{0};
    CQHSLBankReader m_reader;
    bool m_hasKeySchedule = false;
    blowfish_ctx m_keySchedule{};
};
static_assert(sizeof(CQHSLBank) <= CQHSLBank::kImageOffset, "the image copy must follow the bank object");

} // namespace qhgl
