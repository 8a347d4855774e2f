// The system's bank operations: copying an image into a heap block, the header checks, the walk over the
// chunks with every size and array checked against the bytes present, entry building and filing, and the
// lookups through the alias tables.
#include "engine/sound/core/system.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/core/debug_log.h"
#include "engine/sound/core/decipher_reader.h"
#include "engine/sound/core/heap.h"
#include "engine/sound/core/lock.h"
#include "engine/sound/core/render_pacing.h"
#include "engine/sound/core/stream_source.h"
#include "engine/sound/core/thread.h"

namespace qhgl {
namespace {

static_assert(sizeof(QHSLMixEntry) <= 113, "mix entry and its maps must fit the block figure");
static_assert(sizeof(QHSLBusMapEntry) + 1 <= 88, "bus-map entry must fit the block figure");
static_assert(sizeof(QHSLCategoryLinkEntry) <= 80 && sizeof(QHSLGroupEntry) <= 104, "entry block figures");
static_assert(sizeof(QHSLIntervalEntry) <= 72 && sizeof(QHSLSoundEntry) <= 80, "entry block figures");
static_assert(sizeof(QHSLChunkRef) <= 32, "chunk references must fit the block figure");

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

struct SharedLock {
    explicit SharedLock(plat::CSrwLock& lock) : m_lock(lock) { m_lock.AcquireShared(); }
    ~SharedLock() { m_lock.ReleaseShared(); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;
    plat::CSrwLock& m_lock;
};

std::uint8_t* AlignUp(std::uint8_t* p, std::uintptr_t alignment) {
    const auto value = reinterpret_cast<std::uintptr_t>(p);
    return p + ((alignment - value % alignment) % alignment);
}

bool IsAccepted(std::uint32_t bankKind, std::uint32_t chunkKind) {
    switch (chunkKind) {
    case kQHSRChunkBusMapSingle:
    case kQHSRChunkBusMapListA:
    case kQHSRChunkBusMapListB:
    case kQHSRChunkCategoryLinkA:
    case kQHSRChunkCategoryLinkB:
        return bankKind == kQHSRMixingBank || bankKind == kQHSRBusBank;
    case kQHSRChunkMix:
    case kQHSRChunkMixRouted:
    case kQHSRChunkGroup:
    case kQHSRChunkInterval:
    case kQHSRChunkPlain:
    case kQHSRChunkAlias:
        return bankKind == kQHSRMixingBank;
    case kQHSRChunkSoundA:
    case kQHSRChunkSoundVariant:
    case kQHSRChunkSoundC:
    case kQHSRChunkSequence:
    case kQHSRChunkWave:
        return bankKind == kQHSRSoundBank;
    default:
        return false;
    }
}

// An array of count records of recordSize bytes at a chunk-relative offset lies inside the chunk.
bool ArrayFits(std::uint32_t chunkSize, std::uint32_t offset, std::uint32_t count, std::uint32_t recordSize) {
    return count == 0 ||
           static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) * recordSize <= chunkSize;
}

// The route fields of a routed mix chunk lie beyond its minimum size; a chunk too short to hold them has
// no routes.
constexpr std::uint32_t kRoutedMixFieldsEnd = 52;

std::uint32_t BusMapSlotCount(std::uint32_t kind, const std::uint8_t* chunk) {
    return kind == kQHSRChunkBusMapSingle ? 1u : Read32(chunk + 32) + 1u;
}

// Reserved (sizing pass) and placed (building pass) bytes of an entry.
struct EntryBytes {
    std::uint64_t reserved;
    std::uint64_t placed;
};

EntryBytes EntryBytesOf(std::uint32_t kind, const std::uint8_t* chunk) {
    switch (kind) {
    case kQHSRChunkMix:
    case kQHSRChunkMixRouted: {
        const std::uint64_t maps = 2ull * Read32(chunk + 12);
        return {121 + maps, 113 + maps};
    }
    case kQHSRChunkBusMapSingle:
        return {104, 96};
    case kQHSRChunkBusMapListA:
    case kQHSRChunkBusMapListB: {
        const std::uint64_t slots = 8ull * ((static_cast<std::uint64_t>(Read32(chunk + 32)) + 1 + 7) / 8);
        return {96 + slots, 88 + slots};
    }
    case kQHSRChunkCategoryLinkA:
    case kQHSRChunkCategoryLinkB:
        return {88, 80};
    case kQHSRChunkGroup:
        return {104, 104};
    case kQHSRChunkInterval:
        return {80, 72};
    case kQHSRChunkPlain:
        return {40, 40};
    case kQHSRChunkAlias:
        return {40, 32};
    default:
        return {0, 0};
    }
}

int AliasListIndex(std::uint32_t aliasKind) {
    for (int i = 0; i < static_cast<int>(EQHSLAliasKind::Count); ++i) {
        if (kQHSRAliasKinds[i] == aliasKind) {
            return i;
        }
    }
    return -1;
}

// Visits every chunk of the walk, refusing a chunk header whose size is below 8 or runs past the usable
// length before the visitor sees it. The visitor returns 0 to go on.
template <class Visit>
QHSLResult WalkChunks(const std::uint8_t* image, std::uint32_t usable, EQHSLBankRefusal* refusal,
                      Visit&& visit) {
    for (std::uint64_t offset = kQHSRHeaderSize; offset + 8 < usable;) {
        const std::uint8_t* chunk = image + offset;
        const std::uint32_t kind = Read32(chunk);
        if (kind == 0) {
            break;
        }
        const std::uint32_t size = Read32(chunk + 4);
        if (size < 8) {
            *refusal = EQHSLBankRefusal::ChunkBelowHeader;
            return kQHSLChunkTooShort;
        }
        if (size > usable - offset) {
            *refusal = EQHSLBankRefusal::ChunkPastEnd;
            return kQHSLInvalidBank;
        }
        if (const QHSLResult result = visit(chunk, kind, size); result != kQHSLOk) {
            return result;
        }
        offset += size;
    }
    return kQHSLOk;
}

// Size and array checks of an accepted chunk, all run before anything is allocated.
QHSLResult CheckChunk(const std::uint8_t* chunk, std::uint32_t kind, std::uint32_t size,
                      EQHSLBankRefusal* refusal) {
    if (size < QHSRChunkMinimum(kind)) {
        *refusal = EQHSLBankRefusal::ChunkBelowMinimum;
        return kQHSLChunkTooShort;
    }
    bool fits = true;
    switch (kind) {
    case kQHSRChunkMixRouted:
        if (size >= kRoutedMixFieldsEnd) {
            fits = ArrayFits(size, Read32(chunk + 48), Read32(chunk + 44), 4);
        }
        [[fallthrough]];
    case kQHSRChunkMix:
        fits = fits && ArrayFits(size, Read32(chunk + 16), Read32(chunk + 12), 4) &&
               ArrayFits(size, Read32(chunk + 32), Read32(chunk + 28), 4);
        break;
    case kQHSRChunkBusMapListA:
    case kQHSRChunkBusMapListB:
        fits = ArrayFits(size, Read32(chunk + 36), Read32(chunk + 32), 4);
        break;
    case kQHSRChunkAlias:
        fits = ArrayFits(size, Read32(chunk + 16), Read32(chunk + 12), 8);
        break;
    default:
        break;
    }
    if (!fits) {
        *refusal = EQHSLBankRefusal::ArrayOutsideChunk;
        return kQHSLChunkTooShort;
    }
    return kQHSLOk;
}

// Fills a bus map's slots from the bus table: the single slot of a one-bus map, or the matched indices
// of the map's bus ids front to back (at most 16; unmatched ids take no slot).
void ResolveBusMap(QHSLBusMapEntry* entry, std::uint32_t kind, const QHSLBusRecord* buses,
                   std::uint32_t busCount) {
    constexpr std::uint32_t kMaxResolved = 16;
    auto indexOf = [&](std::uint32_t id) -> int {
        for (std::uint32_t i = 0; i < busCount && i < 0xff; ++i) {
            if (buses[i].id == id) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    const std::uint8_t* chunk = entry->chunk;
    if (kind == kQHSRChunkBusMapSingle) {
        if (const int index = indexOf(Read32(chunk + 12)); index >= 0) {
            entry->slots[0] = static_cast<std::uint8_t>(index);
        }
        return;
    }
    std::uint32_t written = 0;
    auto place = [&](std::uint32_t id) {
        if (written >= kMaxResolved || written >= entry->slotCount) {
            return;
        }
        if (const int index = indexOf(id); index >= 0) {
            entry->slots[written++] = static_cast<std::uint8_t>(index);
        }
    };
    place(Read32(chunk + 12));
    const std::uint32_t count = Read32(chunk + 32);
    const std::uint8_t* ids = chunk + Read32(chunk + 36);
    for (std::uint32_t i = 0; i < count && written < kMaxResolved; ++i) {
        place(Read32(ids + 4 * i));
    }
}

} // namespace

std::uint16_t QHSLBankFormatCode(const void* header) {
    std::uint16_t code;
    std::memcpy(&code, static_cast<const std::uint8_t*>(header) + kQHSROffsetPlatform, 2);
    for (std::uint16_t known :
         {0x100, 0x101, 0x200, 0x201, 0x300, 0x301, 0x302, 0x400, 0x500, 0x510, 0x520, 0x5f0}) {
        if (code == known) {
            return code;
        }
    }
    return 0;
}

std::uint32_t QHSRChunkMinimum(std::uint32_t chunkKind) {
    switch (chunkKind) {
    case kQHSRChunkMix:
    case kQHSRChunkMixRouted:
    case kQHSRChunkBusMapListA:
    case kQHSRChunkBusMapListB:
    case kQHSRChunkSoundC:
        return 40;
    case kQHSRChunkBusMapSingle:
    case kQHSRChunkPlain:
        return 32;
    case kQHSRChunkCategoryLinkA:
    case kQHSRChunkCategoryLinkB:
        return 44;
    case kQHSRChunkGroup:
    case kQHSRChunkInterval:
        return 24;
    case kQHSRChunkAlias:
        return 20;
    case kQHSRChunkSoundA:
        return 48;
    case kQHSRChunkSoundVariant:
        return 60;
    case kQHSRChunkSequence:
        return 56;
    case kQHSRChunkWave:
        return 28;
    default:
        return 0;
    }
}

const char* QHSLBankRefusalText(EQHSLBankRefusal refusal) {
    switch (refusal) {
    case EQHSLBankRefusal::None:
        return "none";
    case EQHSLBankRefusal::NullBank:
        return "no bank";
    case EQHSLBankRefusal::HeaderTruncated:
        return "image shorter than its header";
    case EQHSLBankRefusal::BadMagic:
        return "not a QHSR image";
    case EQHSLBankRefusal::BadVersion:
        return "version other than 1";
    case EQHSLBankRefusal::BadPlatform:
        return "platform code other than 256";
    case EQHSLBankRefusal::ResidentBeyondUsable:
        return "usable length below the resident size";
    case EQHSLBankRefusal::KeyTooLong:
        return "key length above 31";
    case EQHSLBankRefusal::ChunkBelowHeader:
        return "chunk size below its 8-byte header";
    case EQHSLBankRefusal::ChunkPastEnd:
        return "chunk runs past the usable length";
    case EQHSLBankRefusal::ChunkBelowMinimum:
        return "chunk shorter than its kind's minimum";
    case EQHSLBankRefusal::ArrayOutsideChunk:
        return "chunk array runs outside the chunk";
    case EQHSLBankRefusal::OutOfMemory:
        return "allocation failed";
    case EQHSLBankRefusal::NotPatchBank:
        return "not a patch bank";
    }
    return "unknown";
}

std::uint32_t QHSLSoundKindCode(const std::uint8_t* chunk) {
    auto fromMode = [](std::uint32_t word) -> std::uint32_t {
        const std::uint32_t mode = (word >> 16) & 0xf;
        return mode == 0 ? 1 : mode == 1 ? 2 : 0;
    };
    switch (Read32(chunk)) {
    case kQHSRChunkSoundA:
        return fromMode(Read32(chunk + 12));
    case kQHSRChunkSoundVariant:
        return fromMode(Read32(chunk + 16));
    case kQHSRChunkSoundC:
        switch (Read32(chunk + 12) & 0xf0000) {
        case 0x10000:
            return 1;
        case 0x20000:
            return 2;
        case 0x40000:
            return 4;
        default:
            return 0;
        }
    case kQHSRChunkSequence:
        return 4;
    default:
        return 0;
    }
}

namespace {

std::uint8_t* ImageArea(void* bank) {
    auto* block = static_cast<std::uint8_t*>(bank);
    return reinterpret_cast<std::uint8_t*>(
        reinterpret_cast<std::uintptr_t>(block + CQHSLBank::kBlockOverhead - 1) &
        ~static_cast<std::uintptr_t>(15));
}

} // namespace

CQHSLBank::CQHSLBank(CQHSLSystem* system, IQHSLHeap* heap, std::uint32_t imageLength)
    : m_system(system), m_heap(heap), m_image(ImageArea(this)), m_imageLength(imageLength),
      m_reader(m_image, imageLength) {}

QHSLResult CQHSLBankReader::ReadAt(std::uint64_t offset, void* dest, std::uint32_t count,
                                   std::uint64_t* read) {
    if (offset >= m_length) {
        return kQHSLBadArgument;
    }
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_length - offset));
    std::memcpy(dest, m_image + offset, n);
    *read = n;
    return kQHSLOk;
}

QHSLResult CQHSLBank::GetBankInfo(QHSLBankInfo* out) {
    plat::CCriticalSectionGuard guard(m_lock);
    if ((m_flags & kFlagCopied) == 0) {
        return kQHSLWrongState;
    }
    if ((m_flags & kFlagLent) != 0) {
        return kQHSLBusy;
    }
    if (m_imageLength < kQHSRHeaderSize || Read32(m_image) != kQHSRMagic) {
        return kQHSLInvalidBank;
    }
    if (static_cast<std::int16_t>(Read16(m_image + kQHSROffsetVersion)) != 1) {
        return kQHSLBadVersion;
    }
    out->bankKind = Read32(m_image + kQHSROffsetKind);
    out->version = Read16(m_image + kQHSROffsetVersion);
    out->platform = Read16(m_image + kQHSROffsetPlatform);
    out->stamp = Read32(m_image + kQHSROffsetStamp);
    out->totalSize = Read32(m_image + kQHSROffsetTotalSize);
    out->residentSize = Read32(m_image + kQHSROffsetResidentSize);
    std::memcpy(out->mainWord, m_image + kQHSROffsetMainWord, 8);
    return kQHSLOk;
}

QHSLResult CQHSLBank::LockImage(void** image, std::uint32_t* size) {
    if (image == nullptr || size == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard guard(m_lock);
    if ((m_flags & kFlagCopied) == 0) {
        return kQHSLWrongState;
    }
    if ((m_flags & (kFlagRegistered | kFlagLent)) != 0) {
        return kQHSLBusy;
    }
    *image = m_image;
    *size = m_imageLength;
    m_flags |= kFlagLent;
    return kQHSLOk;
}

QHSLResult CQHSLBank::UnlockImage() {
    plat::CCriticalSectionGuard guard(m_lock);
    if ((m_flags & kFlagLent) == 0) {
        return kQHSLNotLent;
    }
    m_flags &= ~kFlagLent;
    return kQHSLOk;
}

CQHSLSystem::CQHSLSystem(const QHSLSystemHeaps& heaps) : m_heaps(heaps) {}

CQHSLSystem::~CQHSLSystem() {
    // Rendering by hand ends first, so the output paces itself again while the system goes.
    if (m_manualRender.exchange(0, std::memory_order_acq_rel) != 0) {
        plat::CCriticalSectionGuard guard(m_stepHookLock);
        if (m_pacing != nullptr) {
            m_pacing->ResumePacing();
        }
    }
    m_syncRender.Set();
    StopCommitThread();
    StopUpdateThread();
    // Voices go first: they hold references into the banks' entries.
    for (auto* lists : {m_newVoices, m_startedVoices, m_endedVoices}) {
        for (int kind = 0; kind < 3; ++kind) {
            while (CQHSLVoice* voice = lists[kind].Head()) {
                FreeVoice(voice);
            }
        }
    }
    // Occluders first: destroying one lets go of its group members and its portal connections.
    while (QHSLOccluder* occluder = m_occluderList.Head()) {
        m_occluderList.Unlink(occluder);
        m_occluderTree.Remove(occluder);
        DestroyOccluder(occluder);
    }
    while (QHSLPortal* portal = m_portalList.Head()) {
        m_portalList.Unlink(portal);
        m_portalTree.Remove(portal);
        DestroyPortal(portal);
    }
    // Emitters the voices held went with them; the ones the caller still holds go now.
    while (auto* emitter = static_cast<CQHSLEmitter*>(m_emitterTree.Root())) {
        m_emitterTree.Remove(emitter);
        DestroyEmitter(emitter);
    }
    while (auto* tracker = static_cast<CQHSLTracker*>(m_trackerTree.Root())) {
        m_trackerTree.Remove(tracker);
        EmptyTracker(tracker);
        std::destroy_at(tracker);
        FreeObjectMemory(tracker);
    }
    while (auto* group = static_cast<CQHSLVoiceGroup*>(m_voiceGroupTree.Root())) {
        m_voiceGroupTree.Remove(group);
        std::destroy_at(group);
        FreeObjectMemory(group);
    }
    ReleaseEffectModules();
    ClearPatches();
    ClearIdSet(m_soloSet);
    ClearIdSet(m_muteSet);
    while (CQHSLBank* bank = m_banks.Head()) {
        m_banks.Unlink(bank);
        ReleaseEntries(bank);
        DestroyBank(bank);
    }
    // Reader objects the caller did not destroy go after the banks that held them.
    while (CQHSLReaderObject* reader = m_readers.Head()) {
        m_readers.Unlink(reader);
        DestroyReaderObject(reader);
    }
    if (m_mainBank != nullptr) {
        if ((m_mainBank->m_flags & CQHSLBank::kFlagRegistered) != 0) {
            ReleaseEntries(m_mainBank);
        }
        DestroyBank(m_mainBank);
        m_mainBank = nullptr;
    }
}

void CQHSLSystem::LockApi(std::initializer_list<std::uint64_t>) {
    m_apiLock.Enter();
}

void CQHSLSystem::UnlockApi() {
    m_apiLock.Leave();
}

std::uint32_t GetSystemSize() {
    return static_cast<std::uint32_t>(sizeof(CQHSLSystem)) + 8;
}

QHSLResult CreateSystem(const QHSLCreateDesc& desc, void* block, std::uint32_t size, CQHSLSystem** out) {
    if (out == nullptr || block == nullptr || desc.mainHeap == nullptr || desc.listenerCount == 0 ||
        desc.listenerCount > kQHSLMaxListeners || (desc.mainBank == nullptr) != (desc.mainBankSize == 0)) {
        return kQHSLBadArgument;
    }
    if (size < GetSystemSize()) {
        return kQHSLBlockTooSmall;
    }
    IQHSLHeap* main = desc.mainHeap;
    QHSLSystemHeaps heaps;
    heaps.objectHeap = desc.objectHeap != nullptr ? desc.objectHeap : main;
    heaps.bankHeap = desc.bankHeap != nullptr ? desc.bankHeap : main;
    heaps.overrideHeap = desc.overrideHeap != nullptr ? desc.overrideHeap : main;
    auto* place = AlignUp(static_cast<std::uint8_t*>(block), 8);
    auto* system = new (place) CQHSLSystem(heaps);
    system->m_mainHeap = main;
    system->m_monitor = desc.monitor;
    system->m_options = desc.options;
    system->m_listenerCount = desc.listenerCount;
    system->m_updateThreadPriority = desc.updateThreadPriority;
    system->m_updateThreadStackSize =
        desc.updateThreadStackSize != 0 ? desc.updateThreadStackSize : kQHSLDefaultUpdateStack;
    system->m_block = block;
    if (desc.mainBank != nullptr && system->CopyMainBank(desc.mainBank, desc.mainBankSize) != kQHSLOk) {
        system->~CQHSLSystem();
        return kQHSLOutOfMemory;
    }
    *out = system;
    return kQHSLOk;
}

QHSLResult DestroySystem(CQHSLSystem* system, void** block) {
    if (system == nullptr) {
        return kQHSLBadArgument;
    }
    void* original = system->m_block;
    system->~CQHSLSystem();
    if (block != nullptr) {
        *block = original;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::CopyMainBank(const void* image, std::uint32_t length) {
    QHSLResult result = kQHSLOk;
    void* block = length <= UINT32_MAX - CQHSLBank::kBlockOverhead
                      ? m_heaps.bankHeap->Allocate(length + CQHSLBank::kBlockOverhead, 8, true, &result)
                      : nullptr;
    if (block == nullptr) {
        return kQHSLOutOfMemory;
    }
    auto* bank = new (block) CQHSLBank(this, m_heaps.bankHeap, length);
    std::memcpy(bank->m_image, image, length);
    bank->m_flags = CQHSLBank::kFlagCopied;
    m_mainBank = bank;
    return kQHSLOk;
}

QHSLResult CQHSLSystem::Refuse(EQHSLBankRefusal refusal, QHSLResult result) {
    m_lastRefusal = refusal;
    DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "sound", "sound bank refused (%d): %s", result,
             QHSLBankRefusalText(refusal));
    return result;
}

QHSLResult CQHSLSystem::LoadBankCall(const void* image, std::uint32_t length, CQHSLBank** out,
                                     IQHSLHeap* allocator) {
    return LoadBankInto(image, length, out, allocator, false);
}

QHSLResult CQHSLSystem::LoadOverrideBankCall(const void* image, std::uint32_t length, CQHSLBank** out,
                                             IQHSLHeap* allocator) {
    return LoadBankInto(image, length, out, allocator, true);
}

QHSLResult CQHSLSystem::LoadBankInto(const void* image, std::uint32_t length, CQHSLBank** out,
                                     IQHSLHeap* allocator, bool override) {
    if (image == nullptr || length == 0 || out == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    IQHSLHeap* heap = allocator != nullptr ? allocator : override ? m_heaps.overrideHeap : m_heaps.bankHeap;
    if (heap == nullptr || length > UINT32_MAX - CQHSLBank::kBlockOverhead) {
        return Refuse(EQHSLBankRefusal::OutOfMemory, kQHSLOutOfMemory);
    }
    QHSLResult result = kQHSLOk;
    void* block = heap->Allocate(length + CQHSLBank::kBlockOverhead, 8, true, &result);
    if (block == nullptr) {
        return Refuse(EQHSLBankRefusal::OutOfMemory, kQHSLOutOfMemory);
    }
    auto* bank = new (block) CQHSLBank(this, heap, length);
    if (override) {
        bank->m_flags |= CQHSLBank::kFlagOverride;
    }
    std::memset(bank->m_image, 0, 4);
    std::memcpy(bank->m_image, image, length);
    result = ParseBank(bank);
    if (result != kQHSLOk) {
        DestroyBank(bank);
        *out = nullptr;
        return result;
    }
    bank->m_flags |= CQHSLBank::kFlagCopied | CQHSLBank::kFlagRegistered;
    m_banks.PushBack(bank);
    *out = bank;
    m_lastRefusal = EQHSLBankRefusal::None;
    return kQHSLOk;
}

bool CQHSLSystem::IsListed(const CQHSLBank* bank) const {
    return m_banks.Contains(bank);
}

QHSLResult CQHSLSystem::LoadBankObjectCall(CQHSLBank* bank) {
    if (bank == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    if (!IsListed(bank)) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard bankLock(bank->m_lock);
    if ((bank->m_flags & (CQHSLBank::kFlagRegistered | CQHSLBank::kFlagLent)) != 0) {
        return kQHSLBusy;
    }
    const QHSLResult result = ParseBank(bank);
    if (result == kQHSLOk) {
        bank->m_flags |= CQHSLBank::kFlagRegistered;
    }
    return result;
}

QHSLResult CQHSLSystem::AttachReaderCall(CQHSLBank* bank, IQHSLDataSource* source) {
    if (bank == nullptr || source == nullptr) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    if (!IsListed(bank)) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard bankLock(bank->m_lock);
    if ((bank->m_flags & CQHSLBank::kFlagRegistered) == 0) {
        return kQHSLNotRegistered;
    }
    if (bank->m_dataSource != nullptr) {
        return kQHSLHasDataSource;
    }
    source->AddRef();
    bank->m_dataSource = source;
    return kQHSLOk;
}

void CQHSLSystem::SetOutputTables(const QHSLBusRecord* buses, std::uint32_t busCount,
                                  const QHSLRouteRecord* routes, std::uint32_t routeCount) {
    plat::CCriticalSectionGuard api(m_apiLock);
    m_buses = buses;
    m_busCount = buses != nullptr ? busCount : 0;
    m_routes = routes;
    m_routeCount = routes != nullptr ? routeCount : 0;
}

QHSLResult CQHSLSystem::ParseBank(CQHSLBank* bank) {
    if (bank == nullptr) {
        return Refuse(EQHSLBankRefusal::NullBank, kQHSLWrongState);
    }
    const std::uint8_t* image = bank->m_image;
    const std::uint32_t length = bank->m_imageLength;
    if (length < kQHSRHeaderSize) {
        return Refuse(EQHSLBankRefusal::HeaderTruncated, kQHSLInvalidBank);
    }
    if (Read32(image) != kQHSRMagic) {
        return Refuse(EQHSLBankRefusal::BadMagic, kQHSLInvalidBank);
    }
    if (static_cast<std::int16_t>(Read16(image + kQHSROffsetVersion)) != 1) {
        return Refuse(EQHSLBankRefusal::BadVersion, kQHSLBadVersion);
    }
    if (QHSLBankFormatCode(image) != kQHSRPlatform) {
        return Refuse(EQHSLBankRefusal::BadPlatform, kQHSLInvalidBank);
    }
    const std::uint32_t usable = std::min(length, Read32(image + kQHSROffsetTotalSize));
    if (usable < Read32(image + kQHSROffsetResidentSize)) {
        return Refuse(EQHSLBankRefusal::ResidentBeyondUsable, kQHSLInvalidBank);
    }
    m_statusStamp = Read32(image + kQHSROffsetStamp);

    const std::uint8_t keyLength = image[kQHSROffsetKeyLength];
    if (keyLength > kQHSRKeyCapacity) {
        return Refuse(EQHSLBankRefusal::KeyTooLong, kQHSLInvalidBank);
    }
    // The schedule takes 4 to 56 key bytes; a shorter key leaves the bank without one.
    bank->m_hasKeySchedule =
        keyLength != 0 &&
        BlowfishKeySchedule(&bank->m_keySchedule, image + kQHSROffsetKey, keyLength) == kQHSLOk;

    const bool override = (bank->m_flags & CQHSLBank::kFlagOverride) != 0;
    switch (const std::uint32_t kind = Read32(image + kQHSROffsetKind)) {
    case kQHSRMixingBank:
    case kQHSRBusBank:
        return ParseEntryBank(bank, usable, kind, override);
    case kQHSRSoundBank:
        return ParseSoundBank(bank, usable, override);
    default:
        return kQHSLOk;
    }
}

QHSLResult CQHSLSystem::ParseEntryBank(CQHSLBank* bank, std::uint32_t usable, std::uint32_t bankKind,
                                       bool override) {
    const std::uint8_t* image = bank->m_image;
    EQHSLBankRefusal refusal = EQHSLBankRefusal::None;
    std::uint64_t total = 0;
    QHSLResult result = WalkChunks(
        image, usable, &refusal,
        [&](const std::uint8_t* chunk, std::uint32_t kind, std::uint32_t size) -> QHSLResult {
            if (!IsAccepted(bankKind, kind)) {
                return kQHSLOk;
            }
            if (const QHSLResult check = CheckChunk(chunk, kind, size, &refusal); check != kQHSLOk) {
                return check;
            }
            total += EntryBytesOf(kind, chunk).reserved;
            return kQHSLOk;
        });
    if (result != kQHSLOk) {
        return Refuse(refusal, result);
    }
    if (total == 0) {
        return kQHSLOk;
    }
    IQHSLHeap* heap = override ? m_heaps.overrideHeap : m_heaps.bankHeap;
    void* block = nullptr;
    if (heap != nullptr && total <= UINT32_MAX) {
        block = heap->Allocate(static_cast<std::uint32_t>(total), 8, true, &result);
    }
    if (block == nullptr) {
        return Refuse(EQHSLBankRefusal::OutOfMemory, kQHSLOutOfMemory);
    }
    auto* cursor = static_cast<std::uint8_t*>(block);
    WalkChunks(
        image, usable, &refusal, [&](const std::uint8_t* chunk, std::uint32_t kind, std::uint32_t size) {
            if (!IsAccepted(bankKind, kind)) {
                return kQHSLOk;
            }
            std::uint8_t* place = AlignUp(cursor, 8);
            const std::uint64_t placed = EntryBytesOf(kind, chunk).placed;
            bool built = true;
            switch (kind) {
            case kQHSRChunkMix:
            case kQHSRChunkMixRouted: {
                auto* entry = new (place) QHSLMixEntry;
                entry->id = Read32(chunk + 8);
                entry->chunk = chunk;
                entry->bank = bank;
                entry->override = override ? 1 : 0;
                entry->mapCount = Read32(chunk + 12);
                entry->busIndexMap = place + sizeof(QHSLMixEntry);
                entry->faderMap = entry->busIndexMap + entry->mapCount;
                std::memset(entry->busIndexMap, 0xff, 2ull * entry->mapCount);
                {
                    plat::CSrwLock& lock = m_categoryLock;
                    lock.AcquireShared();
                    const std::uint8_t* ids = chunk + Read32(chunk + 32);
                    for (std::uint32_t i = 0, n = Read32(chunk + 28); i < n; ++i) {
                        if (const QHSLCategory* category = m_categoryTree.FindHead(Read32(ids + 4 * i))) {
                            entry->categoryMask |= 1u << (category->bitIndex % 32);
                            entry->categoryVolume *= category->volume * category->volumeScale;
                        }
                    }
                    lock.ReleaseShared();
                }
                if (kind == kQHSRChunkMixRouted && size >= kRoutedMixFieldsEnd) {
                    const std::uint8_t* ids = chunk + Read32(chunk + 48);
                    for (std::uint32_t i = 0, n = Read32(chunk + 44); i < n; ++i) {
                        const std::uint32_t routeId = Read32(ids + 4 * i);
                        for (std::uint32_t j = 0; j < m_routeCount; ++j) {
                            if (m_routes[j].id == routeId) {
                                entry->routeMask |= 1u << (j % 32);
                                break;
                            }
                        }
                    }
                }
                entry->refCount.fetch_add(1);
                m_entryLock.AcquireExclusive();
                m_mixTree.InsertChained(entry, override);
                m_entryLock.ReleaseExclusive();
                break;
            }
            case kQHSRChunkBusMapSingle:
            case kQHSRChunkBusMapListA:
            case kQHSRChunkBusMapListB: {
                auto* entry = new (place) QHSLBusMapEntry;
                entry->id = Read32(chunk + 8);
                entry->chunk = chunk;
                entry->bank = bank;
                entry->slotCount = BusMapSlotCount(kind, chunk);
                entry->slots = place + sizeof(QHSLBusMapEntry);
                std::memset(entry->slots, 0xff, entry->slotCount);
                if (m_busCount > 0) {
                    ResolveBusMap(entry, kind, m_buses, m_busCount);
                }
                entry->refCount.fetch_add(1);
                m_busLock.AcquireExclusive();
                m_busMapTree.InsertChained(entry, override);
                m_busLock.ReleaseExclusive();
                break;
            }
            case kQHSRChunkCategoryLinkA:
            case kQHSRChunkCategoryLinkB: {
                auto* entry = new (place) QHSLCategoryLinkEntry;
                entry->id = Read32(chunk + 12);
                entry->chunk = chunk;
                entry->bank = bank;
                entry->refCount.fetch_add(1);
                m_busLock.AcquireExclusive();
                m_categoryLinkTree.InsertChained(entry, override);
                m_busLock.ReleaseExclusive();
                break;
            }
            case kQHSRChunkGroup: {
                plat::CCriticalSectionGuard group(m_groupLock);
                if (m_groupEntryTree.FindHead(Read32(chunk + 12)) != nullptr) {
                    built = false;
                    break;
                }
                auto* entry = new (place) QHSLGroupEntry;
                entry->id = Read32(chunk + 12);
                entry->chunk = chunk;
                entry->bank = bank;
                entry->value = Read32(chunk + 16);
                entry->refCount.fetch_add(1);
                m_groupEntryTree.InsertChained(entry, override);
                break;
            }
            case kQHSRChunkInterval: {
                auto* entry = new (place) QHSLIntervalEntry;
                entry->id = Read32(chunk + 12);
                entry->chunk = chunk;
                entry->bank = bank;
                entry->refCount.fetch_add(1);
                m_entryLock.AcquireExclusive();
                m_intervalTree.InsertChained(entry, override);
                m_entryLock.ReleaseExclusive();
                break;
            }
            case kQHSRChunkPlain: {
                auto* ref = new (place) QHSLChunkRef;
                ref->chunk = chunk;
                m_entryLock.AcquireExclusive();
                m_plainChunks.PushBack(ref);
                m_entryLock.ReleaseExclusive();
                break;
            }
            case kQHSRChunkAlias: {
                const int list = AliasListIndex(Read32(chunk + 8));
                if (list < 0) {
                    built = false;
                    break;
                }
                auto* ref = new (place) QHSLChunkRef;
                ref->chunk = chunk;
                // Group aliases are written under the API lock alone; the others under their kind's lock.
                const auto aliasKind = static_cast<EQHSLAliasKind>(list);
                plat::CSrwLock* lock =
                    aliasKind == EQHSLAliasKind::Group ? nullptr
                    : (aliasKind == EQHSLAliasKind::BusMap || aliasKind == EQHSLAliasKind::CategoryLink)
                        ? &m_busLock
                        : &m_entryLock;
                if (lock != nullptr) {
                    lock->AcquireExclusive();
                }
                m_aliasLists[list].PushFront(ref);
                if (lock != nullptr) {
                    lock->ReleaseExclusive();
                }
                break;
            }
            default:
                built = false;
                break;
            }
            if (built) {
                cursor = place + placed;
            }
            return kQHSLOk;
        });
    bank->m_entryBlock = block;
    bank->m_entryBlockSize = static_cast<std::uint32_t>(total);
    return kQHSLOk;
}

QHSLResult CQHSLSystem::ParseSoundBank(CQHSLBank* bank, std::uint32_t usable, bool override) {
    const std::uint8_t* image = bank->m_image;
    EQHSLBankRefusal refusal = EQHSLBankRefusal::None;
    std::uint64_t sounds = 0;
    std::uint64_t waves = 0;
    std::uint64_t streamWaves = 0;
    QHSLResult result = WalkChunks(
        image, usable, &refusal,
        [&](const std::uint8_t* chunk, std::uint32_t kind, std::uint32_t size) -> QHSLResult {
            if (!IsAccepted(kQHSRSoundBank, kind)) {
                return kQHSLOk;
            }
            if (const QHSLResult check = CheckChunk(chunk, kind, size, &refusal); check != kQHSLOk) {
                return check;
            }
            if (kind != kQHSRChunkWave) {
                ++sounds;
            } else if (const std::uint32_t mode = (Read32(chunk + 12) >> 16) & 0xf; mode == 0) {
                ++waves;
            } else if (mode == 1) {
                ++streamWaves;
            }
            return kQHSLOk;
        });
    if (result != kQHSLOk) {
        return Refuse(refusal, result);
    }
    auto arrayBytes = [](std::uint64_t count) { return count > 0 ? 80 * count + 8 : 0; };
    const std::uint64_t total = arrayBytes(sounds) + arrayBytes(waves) + arrayBytes(streamWaves);
    if (total == 0) {
        return kQHSLOk;
    }
    IQHSLHeap* heap = override ? m_heaps.overrideHeap : m_heaps.bankHeap;
    void* block = nullptr;
    if (heap != nullptr && total <= UINT32_MAX) {
        block = heap->Allocate(static_cast<std::uint32_t>(total), 8, true, &result);
    }
    if (block == nullptr) {
        return Refuse(EQHSLBankRefusal::OutOfMemory, kQHSLOutOfMemory);
    }
    std::uint8_t* soundSlot = AlignUp(static_cast<std::uint8_t*>(block), 8);
    std::uint8_t* waveSlot = AlignUp(soundSlot + 80 * sounds, 8);
    std::uint8_t* streamSlot = AlignUp(waveSlot + 80 * waves, 8);
    WalkChunks(image, usable, &refusal, [&](const std::uint8_t* chunk, std::uint32_t kind, std::uint32_t) {
        if (!IsAccepted(kQHSRSoundBank, kind)) {
            return kQHSLOk;
        }
        QHSLBankEntry* entry = nullptr;
        m_entryLock.AcquireExclusive();
        if (kind != kQHSRChunkWave) {
            auto* sound = new (soundSlot) QHSLSoundEntry;
            soundSlot += 80;
            sound->id = Read32(chunk + 8);
            sound->chunk = chunk;
            sound->bank = bank;
            sound->refCount.fetch_add(1);
            m_soundTree.InsertChained(sound, override);
            entry = sound;
        } else if (const std::uint32_t mode = (Read32(chunk + 12) >> 16) & 0xf; mode == 0) {
            auto* wave = new (waveSlot) QHSLWaveEntry;
            waveSlot += 80;
            wave->id = Read32(chunk + 8);
            wave->chunk = chunk;
            wave->bank = bank;
            wave->refCount.fetch_add(1);
            m_waveTree.InsertChained(wave, override);
            entry = wave;
        } else if (mode == 1) {
            auto* wave = new (streamSlot) QHSLStreamWaveEntry;
            streamSlot += 80;
            wave->id = Read32(chunk + 8);
            wave->chunk = chunk;
            wave->bank = bank;
            wave->refCount.fetch_add(1);
            m_streamWaveTree.InsertChained(wave, override);
            entry = wave;
        }
        m_entryLock.ReleaseExclusive();
        (void)entry;
        return kQHSLOk;
    });
    bank->m_entryBlock = block;
    bank->m_entryBlockSize = static_cast<std::uint32_t>(total);
    return kQHSLOk;
}

namespace {

// First entry of one bank in a chained subtree (each node's chain, then its subtrees); null when none.
QHSLBankEntry* FindBankEntry(QHSLChainLinks* node, const CQHSLBank* bank) {
    if (node == nullptr) {
        return nullptr;
    }
    for (QHSLChainLinks* entry = node; entry != nullptr; entry = entry->chainNext) {
        if (static_cast<QHSLBankEntry*>(entry)->bank == bank) {
            return static_cast<QHSLBankEntry*>(entry);
        }
    }
    if (QHSLBankEntry* entry = FindBankEntry(static_cast<QHSLChainLinks*>(node->left), bank)) {
        return entry;
    }
    return FindBankEntry(static_cast<QHSLChainLinks*>(node->right), bank);
}

// Unfiles and destroys every entry of one bank; the memory stays the bank's entry block.
template <class T> void DetachBankEntries(QHSLIdChainTree<T>& tree, const CQHSLBank* bank) {
    while (QHSLBankEntry* found = FindBankEntry(tree.Root(), bank)) {
        T* entry = static_cast<T*>(found);
        tree.DetachNode(entry);
        entry->refCount.fetch_sub(1);
        std::destroy_at(entry);
    }
}

void DetachBankChunks(QHSLChunkRefList& list, const CQHSLBank* bank) {
    for (QHSLChunkRef* ref = list.Head(); ref != nullptr;) {
        QHSLChunkRef* next = QHSLChunkRefList::Next(ref);
        if (bank->Holds(ref->chunk)) {
            list.Unlink(ref);
            std::destroy_at(ref);
        }
        ref = next;
    }
}

} // namespace

void CQHSLSystem::ReleaseEntries(CQHSLBank* bank) {
    // Each container under the lock its readers take, one at a time.
    {
        CQHSLExclusiveHold entries(m_entryLock);
        DetachBankEntries(m_mixTree, bank);
    }
    {
        CQHSLExclusiveHold buses(m_busLock);
        DetachBankEntries(m_busMapTree, bank);
        DetachBankEntries(m_categoryLinkTree, bank);
    }
    {
        // A group entry's voices let go of it before it goes.
        plat::CCriticalSectionGuard groups(m_groupLock);
        for (QHSLBankEntry* found = FindBankEntry(m_groupEntryTree.Root(), bank); found != nullptr;) {
            auto* entry = static_cast<QHSLGroupEntry*>(found);
            while (QHSLMemberLink* link = entry->members.first) {
                static_cast<CQHSLVoice*>(link->item)->groupEntry = nullptr;
                QHSLUnlinkMember(&entry->members, link);
            }
            m_groupEntryTree.DetachNode(entry);
            entry->refCount.fetch_sub(1);
            std::destroy_at(entry);
            found = FindBankEntry(m_groupEntryTree.Root(), bank);
        }
    }
    {
        CQHSLExclusiveHold entries(m_entryLock);
        DetachBankEntries(m_intervalTree, bank);
        DetachBankEntries(m_soundTree, bank);
        DetachBankEntries(m_waveTree, bank);
        DetachBankEntries(m_streamWaveTree, bank);
        DetachBankChunks(m_plainChunks, bank);
        for (QHSLChunkRefList& list : m_aliasLists) {
            DetachBankChunks(list, bank);
        }
    }
    if (bank->m_entryBlock != nullptr) {
        IQHSLHeap* heap =
            (bank->m_flags & CQHSLBank::kFlagOverride) ? m_heaps.overrideHeap : m_heaps.bankHeap;
        heap->Free(bank->m_entryBlock);
        bank->m_entryBlock = nullptr;
        bank->m_entryBlockSize = 0;
    }
    bank->m_flags &= ~CQHSLBank::kFlagRegistered;
}

void CQHSLSystem::DestroyBank(CQHSLBank* bank) {
    if (bank->m_dataSource != nullptr) {
        bank->m_dataSource->Release();
    }
    IQHSLHeap* heap = bank->m_heap;
    std::destroy_at(bank);
    heap->Free(bank);
}

QHSLResult CQHSLSystem::LoadPatchBankCall(const void* image, std::uint32_t length) {
    if (image == nullptr || length == 0) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    const auto* bytes = static_cast<const std::uint8_t*>(image);
    if (length < kQHSRHeaderSize || Read32(bytes) != kQHSRMagic) {
        return Refuse(length < kQHSRHeaderSize ? EQHSLBankRefusal::HeaderTruncated
                                               : EQHSLBankRefusal::BadMagic,
                      kQHSLInvalidBank);
    }
    if (static_cast<std::int16_t>(Read16(bytes + kQHSROffsetVersion)) != 1) {
        return Refuse(EQHSLBankRefusal::BadVersion, kQHSLBadVersion);
    }
    if (QHSLBankFormatCode(image) != kQHSRPlatform) {
        return Refuse(EQHSLBankRefusal::BadPlatform, kQHSLInvalidBank);
    }
    if (length < Read32(bytes + kQHSROffsetResidentSize)) {
        return Refuse(EQHSLBankRefusal::ResidentBeyondUsable, kQHSLInvalidBank);
    }
    if (Read32(bytes + kQHSROffsetKind) != kQHSRPatchBank) {
        return Refuse(EQHSLBankRefusal::NotPatchBank, kQHSLInvalidBank);
    }
    EQHSLBankRefusal refusal = EQHSLBankRefusal::None;
    const QHSLResult result = WalkChunks(
        bytes, length, &refusal, [&](const std::uint8_t* chunk, std::uint32_t kind, std::uint32_t size) {
            if (kind != kQHSRChunkPatchA && kind != kQHSRChunkPatchB) {
                return kQHSLOk;
            }
            if (size < (kind == kQHSRChunkPatchA ? 24u : 48u)) {
                refusal = EQHSLBankRefusal::ChunkBelowMinimum;
                return kQHSLChunkTooShort;
            }
            const std::uint32_t id = Read32(chunk + 8);
            m_voiceLock.AcquireExclusive();
            auto* replaced = static_cast<QHSLPatchEntry*>(
                m_patchTree.FindDetachPatch(id, Read32(chunk + 12), Read32(chunk + 16)));
            m_voiceLock.ReleaseExclusive();
            if (replaced != nullptr) {
                replaced->refCount.fetch_sub(1);
                std::destroy_at(replaced);
                m_heaps.overrideHeap->Free(replaced);
            }
            QHSLResult allocation = kQHSLOutOfMemory;
            void* block = m_heaps.overrideHeap != nullptr && size <= UINT32_MAX - 80
                              ? m_heaps.overrideHeap->Allocate(size + 80, 8, true, &allocation)
                              : nullptr;
            if (block == nullptr) {
                refusal = EQHSLBankRefusal::OutOfMemory;
                return kQHSLOutOfMemory;
            }
            auto* copy = AlignUp(static_cast<std::uint8_t*>(block) + 72, 8);
            static_assert(sizeof(QHSLPatchEntry) <= 72, "the chunk copy follows the patch entry");
            std::memcpy(copy, chunk, size);
            auto* entry = new (block) QHSLPatchEntry;
            entry->id = id;
            entry->chunk = copy;
            entry->refCount.fetch_add(1);
            m_voiceLock.AcquireExclusive();
            m_patchTree.InsertChained(entry, true);
            m_voiceLock.ReleaseExclusive();
            return kQHSLOk;
        });
    if (result != kQHSLOk) {
        return Refuse(refusal, result);
    }
    return kQHSLOk;
}

void CQHSLSystem::ReleasePatchTree(QHSLChainLinks* node) {
    if (node == nullptr) {
        return;
    }
    ReleasePatchTree(static_cast<QHSLChainLinks*>(node->left));
    ReleasePatchTree(static_cast<QHSLChainLinks*>(node->right));
    for (QHSLChainLinks* entry = node; entry != nullptr;) {
        QHSLChainLinks* next = entry->chainNext;
        auto* patch = static_cast<QHSLPatchEntry*>(entry);
        patch->refCount.fetch_sub(1);
        std::destroy_at(patch);
        m_heaps.overrideHeap->Free(patch);
        entry = next;
    }
}

QHSLResult CQHSLSystem::ClearPatchesCall() {
    plat::CCriticalSectionGuard api(m_apiLock);
    m_voiceLock.AcquireExclusive();
    QHSLChainLinks* root = m_patchTree.Root();
    m_patchTree.Clear();
    m_voiceLock.ReleaseExclusive();
    // Blocks go back to the heap outside the voice lock.
    ReleasePatchTree(root);
    return kQHSLOk;
}

QHSLResult CQHSLSystem::RemovePatchesCall(std::uint32_t id) {
    if (id == 0) {
        return kQHSLBadArgument;
    }
    plat::CCriticalSectionGuard api(m_apiLock);
    QHSLIdChainTree<QHSLPatchEntry> removed;
    m_voiceLock.AcquireExclusive();
    while (QHSLPatchEntry* entry = m_patchTree.FindHead(id)) {
        m_patchTree.DetachNode(entry);
        removed.InsertChained(entry, true);
    }
    m_voiceLock.ReleaseExclusive();
    ReleasePatchTree(removed.Root());
    return kQHSLOk;
}

QHSLResult CQHSLSystem::SetIdInSet(QHSLIdTree<QHSLIdSetEntry>& set, std::uint32_t id, std::uint8_t on) {
    plat::CCriticalSectionGuard api(m_apiLock);
    m_soloMuteLock.AcquireExclusive();
    QHSLIdSetEntry* entry = set.Find(id);
    QHSLResult result = kQHSLOk;
    if (on == 0 && entry != nullptr) {
        set.Remove(entry);
        std::destroy_at(entry);
        m_heaps.objectHeap->Free(entry);
    } else if (on != 0 && entry == nullptr) {
        void* block = m_heaps.objectHeap != nullptr
                          ? m_heaps.objectHeap->Allocate(sizeof(QHSLIdSetEntry), 8, true, &result)
                          : nullptr;
        if (block == nullptr) {
            result = kQHSLOutOfMemory;
        } else {
            auto* node = new (block) QHSLIdSetEntry;
            node->id = id;
            set.Insert(node);
            result = kQHSLOk;
        }
    }
    m_soloMuteLock.ReleaseExclusive();
    return result;
}

void CQHSLSystem::ClearIdSet(QHSLIdTree<QHSLIdSetEntry>& set) {
    while (QHSLTreeLinks* root = set.Root()) {
        auto* entry = static_cast<QHSLIdSetEntry*>(root);
        set.Remove(entry);
        std::destroy_at(entry);
        m_heaps.objectHeap->Free(entry);
    }
}

QHSLResult CQHSLSystem::SetSoundSoloCall(std::uint32_t id, std::uint8_t on) {
    return SetIdInSet(m_soloSet, id, on);
}

QHSLResult CQHSLSystem::SetSoundMuteCall(std::uint32_t id, std::uint8_t on) {
    return SetIdInSet(m_muteSet, id, on);
}

QHSLResult CQHSLSystem::IsSoundSolo(std::uint32_t id, std::uint8_t* out) const {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (out != nullptr) {
        SharedLock lock(m_soloMuteLock);
        *out = m_soloSet.Find(id) != nullptr ? 1 : 0;
    }
    return kQHSLOk;
}

QHSLResult CQHSLSystem::IsSoundMute(std::uint32_t id, std::uint8_t* out) const {
    plat::CCriticalSectionGuard api(m_apiLock);
    if (out != nullptr) {
        SharedLock lock(m_soloMuteLock);
        *out = m_muteSet.Find(id) != nullptr ? 1 : 0;
    }
    return kQHSLOk;
}

bool CQHSLSystem::IsVoiceSilenced(std::uint32_t soundId, std::uint32_t parentSoundId) const {
    SharedLock lock(m_soloMuteLock);
    if (!m_soloSet.IsEmpty()) {
        return m_soloSet.Find(soundId) == nullptr && m_soloSet.Find(parentSoundId) == nullptr;
    }
    return m_muteSet.Find(soundId) != nullptr || m_muteSet.Find(parentSoundId) != nullptr;
}

QHSLPatchEntry* CQHSLSystem::FindPatch(std::uint32_t id) const {
    SharedLock lock(m_voiceLock);
    return m_patchTree.FindHead(id);
}

template <class T>
T* CQHSLSystem::FindAliased(const QHSLIdChainTree<T>& tree, EQHSLAliasKind kind, std::uint32_t id) const {
    if (T* entry = tree.FindHead(id)) {
        return entry;
    }
    for (const QHSLChunkRef* ref = AliasList(kind).Head(); ref != nullptr;
         ref = QHSLChunkRefList::Next(ref)) {
        const std::uint8_t* pairs = ref->chunk + Read32(ref->chunk + 16);
        for (std::uint32_t i = 0, n = Read32(ref->chunk + 12); i < n; ++i) {
            if (Read32(pairs + 8 * i) != id) {
                continue;
            }
            const std::uint32_t target = Read32(pairs + 8 * i + 4);
            if (target != 0) {
                return tree.FindHead(target);
            }
            break; // a pair with target 0 moves on to the next table
        }
    }
    return nullptr;
}

QHSLSoundEntry* CQHSLSystem::FindSoundEntry(std::uint32_t id) const {
    SharedLock lock(m_entryLock);
    return FindAliased(m_soundTree, EQHSLAliasKind::Sound, id);
}

QHSLWaveEntry* CQHSLSystem::FindWaveEntry(std::uint32_t id) const {
    SharedLock lock(m_entryLock);
    return m_waveTree.FindHead(id);
}

QHSLStreamWaveEntry* CQHSLSystem::FindStreamWaveEntry(std::uint32_t id) const {
    SharedLock lock(m_entryLock);
    return m_streamWaveTree.FindHead(id);
}

QHSLMixEntry* CQHSLSystem::FindMixEntry(std::uint32_t id) const {
    SharedLock lock(m_entryLock);
    return FindAliased(m_mixTree, EQHSLAliasKind::Mix, id);
}

QHSLBusMapEntry* CQHSLSystem::FindBusMapEntry(std::uint32_t id) const {
    SharedLock lock(m_busLock);
    return FindAliased(m_busMapTree, EQHSLAliasKind::BusMap, id);
}

QHSLCategoryLinkEntry* CQHSLSystem::FindCategoryLinkEntry(std::uint32_t id) const {
    SharedLock lock(m_busLock);
    return FindAliased(m_categoryLinkTree, EQHSLAliasKind::CategoryLink, id);
}

QHSLGroupEntry* CQHSLSystem::FindGroupEntry(std::uint32_t id) const {
    plat::CCriticalSectionGuard group(m_groupLock);
    return FindAliased(m_groupEntryTree, EQHSLAliasKind::Group, id);
}

QHSLIntervalEntry* CQHSLSystem::FindIntervalEntry(std::uint32_t id) const {
    SharedLock lock(m_entryLock);
    return FindAliased(m_intervalTree, EQHSLAliasKind::Interval, id);
}

QHSLSoundEntry* CQHSLSystem::FindSoundEntryInBank(std::uint32_t id, const CQHSLBank* bank) const {
    SharedLock lock(m_entryLock);
    return FindSoundEntryInBankLocked(id, bank);
}

QHSLSoundEntry* CQHSLSystem::FindSoundEntryInBankLocked(std::uint32_t id, const CQHSLBank* bank) const {
    auto inBank = [bank](QHSLSoundEntry* head) -> QHSLSoundEntry* {
        for (QHSLChainLinks* entry = head; entry != nullptr; entry = entry->chainNext) {
            if (bank->Holds(entry->chunk)) {
                return static_cast<QHSLSoundEntry*>(entry);
            }
        }
        return nullptr;
    };
    if (QHSLSoundEntry* entry = inBank(m_soundTree.FindHead(id))) {
        return entry;
    }
    for (const QHSLChunkRef* ref = AliasList(EQHSLAliasKind::Sound).Head(); ref != nullptr;
         ref = QHSLChunkRefList::Next(ref)) {
        const std::uint8_t* pairs = ref->chunk + Read32(ref->chunk + 16);
        for (std::uint32_t i = 0, n = Read32(ref->chunk + 12); i < n; ++i) {
            if (Read32(pairs + 8 * i) != id) {
                continue;
            }
            const std::uint32_t target = Read32(pairs + 8 * i + 4);
            if (target != 0) {
                return inBank(m_soundTree.FindHead(target));
            }
            break;
        }
    }
    return nullptr;
}

// Every slot reports its arguments and result to its own monitor entry.
QHSLResult CQHSLSystem::LoadBank(CQHSLBank* bank) {
    const QHSLResult result = LoadBankObjectCall(bank);
    ReportCall(30, {Word(bank)}, result);
    return result;
}

QHSLResult CQHSLSystem::LoadBank(const void* image, std::uint32_t length, CQHSLBank** out,
                                 IQHSLHeap* allocator) {
    const QHSLResult result = LoadBankCall(image, length, out, allocator);
    ReportCall(31, {Word(image), Word(length), Word(out), Word(allocator)}, result);
    return result;
}

QHSLResult CQHSLSystem::LoadOverrideBank(const void* image, std::uint32_t length, CQHSLBank** out,
                                         IQHSLHeap* allocator) {
    const QHSLResult result = LoadOverrideBankCall(image, length, out, allocator);
    ReportCall(32, {Word(image), Word(length), Word(out), Word(allocator)}, result);
    return result;
}

QHSLResult CQHSLSystem::AttachReader(CQHSLBank* bank, IQHSLDataSource* source) {
    const QHSLResult result = AttachReaderCall(bank, source);
    ReportCall(34, {Word(bank), Word(source)}, result);
    return result;
}

QHSLResult CQHSLSystem::LoadPatchBank(const void* image, std::uint32_t length) {
    const QHSLResult result = LoadPatchBankCall(image, length);
    ReportCall(36, {Word(image), Word(length)}, result);
    return result;
}

QHSLResult CQHSLSystem::ClearPatches() {
    const QHSLResult result = ClearPatchesCall();
    ReportCall(37, {}, result);
    return result;
}

QHSLResult CQHSLSystem::RemovePatches(std::uint32_t id) {
    const QHSLResult result = RemovePatchesCall(id);
    ReportCall(38, {Word(id)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetSoundSolo(std::uint32_t id, std::uint8_t on) {
    const QHSLResult result = SetSoundSoloCall(id, on);
    ReportCall(143, {Word(id), Word(on)}, result);
    return result;
}

QHSLResult CQHSLSystem::SetSoundMute(std::uint32_t id, std::uint8_t on) {
    const QHSLResult result = SetSoundMuteCall(id, on);
    ReportCall(144, {Word(id), Word(on)}, result);
    return result;
}

} // namespace qhgl
