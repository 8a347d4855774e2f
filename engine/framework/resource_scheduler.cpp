// Locating, decoding and creating one resource on the scheduler thread.
#include "engine/framework/resource_scheduler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/engine.h"
#include "engine/framework/load_refusal.h"
#include "engine/framework/resource_analyzer.h"
#include "engine/framework/virtual_file_stream.h"

namespace wexo {

std::uint64_t CLimitedInputStream::Skip(std::uint64_t count) {
    const std::uint64_t n = m_inner->Skip(count < m_left ? count : m_left);
    m_left -= n;
    return n;
}

std::uint64_t CLimitedInputStream::Read(void* buffer, std::uint64_t offset, std::uint64_t count) {
    const std::uint64_t n = m_inner->Read(buffer, offset, count < m_left ? count : m_left);
    m_left -= n;
    return n;
}

void CBlockFramingWatch::Observe(const std::uint8_t* bytes, std::uint64_t count) {
    std::uint64_t at = 0;
    while (at < count && !m_ended) {
        if (m_inBlock) {
            const std::uint64_t step = count - at < m_blockLeft ? count - at : m_blockLeft;
            m_blockLeft -= step;
            at += step;
            m_inBlock = m_blockLeft != 0;
            continue;
        }
        m_size |= static_cast<std::uint32_t>(bytes[at++]) << (8 * m_sizeBytes);
        if (++m_sizeBytes == 4) {
            if (m_size == 0) {
                m_ended = true;
            } else {
                ++m_blocks;
                m_blockLeft = m_size;
                m_inBlock = true;
            }
            m_size = 0;
            m_sizeBytes = 0;
        }
    }
}

std::uint64_t CBlockFramingWatch::Read(void* buffer, std::uint64_t offset, std::uint64_t count) {
    const std::uint64_t n = m_inner->Read(buffer, offset, count);
    if (n < count) {
        m_short = true;
    }
    Observe(static_cast<const std::uint8_t*>(buffer) + offset, n);
    return n;
}

std::uint64_t CBlockFramingWatch::Skip(std::uint64_t count) {
    // The decoder never skips its source; a skip would hide framing, so the payload counts as unchecked.
    m_short = true;
    return m_inner->Skip(count);
}

std::uint32_t CResourceScheduler::DeriveMaskSeed(std::uint32_t maskWord) {
    std::uint32_t steps = (maskWord >> 5) & 7u;
    if (steps == 0) {
        steps = 1;
    }
    std::uint32_t s = ~maskWord;
    for (std::uint32_t i = 0; i < steps; ++i) {
        s = XorShift32(s);
    }
    return s;
}

std::uint64_t DrainZlibPayload(qhgl::CZlibInputStream* zlib, std::uint64_t alreadyRead) {
    std::uint64_t total = alreadyRead;
    for (std::uint32_t empty = 0; empty <= zlib->GetRingSize();) {
        const std::uint64_t n = zlib->Skip(~std::uint64_t{0} - total);
        total += n;
        empty = n == 0 ? empty + 1 : 0;
    }
    return total;
}

ResultWord CResourceScheduler::DecodePayload(std::uint32_t index, CEngine* engine, std::uint32_t,
                                             CObjectEntry* entry, const S_RESOURCE_INFORMATION_HEADER* header,
                                             qhgl::IInputStream* stream, const void*) {
    m_lastResource = nullptr;
    auto* info = dynamic_cast<IResourceTypeInfo*>(engine->FindTypeInfo(entry->m_typeHash));
    if (info == nullptr) {
        RefuseLoad(ELoadRefusal::kUnknownKind, "resource %u: type 0x%08x is not a registered resource kind",
                   index, entry->m_typeHash);
        return MakeResult(false);
    }
    const std::uint32_t compression = GetCompressionKind(header->flags);
    std::optional<CBlockFramingWatch> framing;
    CBlockFramingWatch* watch = m_stagedFraming;
    std::optional<CLimitedInputStream> counted;
    qhgl::IInputStream* plain = nullptr;
    switch (compression) {
    case kCompressionStored:
        plain = stream;
        break;
    case kCompressionZlib:
        if (watch == nullptr) {
            framing.emplace(stream);
            watch = &*framing;
        }
        if (m_table->m_zlibStream == nullptr || (!m_decoderOpen && !m_table->m_zlibStream->Open(watch))) {
            RefuseLoad(ELoadRefusal::kNoDecoder, "resource %u: no zlib decoder", index);
            return MakeResult(false);
        }
        counted.emplace(m_table->m_zlibStream, ~std::uint64_t{0});
        plain = &*counted;
        break;
    case kCompressionMasked: {
        const std::uint32_t seed = DeriveMaskSeed(header->maskWord);
        if (m_table->m_customStream == nullptr ||
            (!m_decoderOpen && !m_table->m_customStream->OpenMasked(stream, seed))) {
            const ELoadRefusal why = m_table->m_customStream == nullptr
                                         ? ELoadRefusal::kNoDecoder
                                         : m_table->m_customStream->GetFailure();
            RefuseLoad(why == ELoadRefusal::kNone ? ELoadRefusal::kCannotOpen : why,
                       "resource %u: masked payload cannot be opened", index);
            return MakeResult(false);
        }
        plain = m_table->m_customStream;
        break;
    }
    default:
        RefuseLoad(ELoadRefusal::kNoDecoder, "resource %u: compression kind %u is not supported", index,
                   compression);
        return MakeResult(false);
    }
    if (m_onDecoderOpen != nullptr) {
        m_onDecoderOpen(m_onDecoderOpenContext, compression);
    }
    ClearLoadRefusal();
    m_lastResource = info->CreateResource(*engine, plain);
    bool corrupt = compression == kCompressionMasked && m_table->m_customStream->HasFailed();
    ELoadRefusal corruption = corrupt ? m_table->m_customStream->GetFailure() : ELoadRefusal::kNone;
    if (compression == kCompressionZlib) {
        const std::uint64_t read = ~std::uint64_t{0} - counted->GetLeft();
        const std::uint64_t plainBytes = DrainZlibPayload(m_table->m_zlibStream, read);
        corrupt = !watch->IsComplete() || !IsWholeZlibPayload(watch->GetBlockCount(), plainBytes);
        corruption = !watch->IsComplete() ? ELoadRefusal::kBadFraming : ELoadRefusal::kInflateFailed;
        m_table->m_zlibStream->Close();
    } else if (plain != stream) {
        plain->Close();
    }
    if (corrupt && m_lastResource != nullptr) {
        // A kind may accept a short read; a payload that did not inflate whole must not become a resource.
        info->ReleaseResource(*engine, m_lastResource);
        m_lastResource = nullptr;
        RefuseLoad(corruption == ELoadRefusal::kNone ? ELoadRefusal::kInflateFailed : corruption,
                   "resource %u: payload failed to inflate", index);
        return MakeResult(false);
    }
    if (m_lastResource == nullptr) {
        // The kind's own loader recorded its reason; a kind that records none is reported as refusing.
        if (GetLastLoadRefusal() == ELoadRefusal::kNone) {
            RefuseLoad(ELoadRefusal::kRefusedEntry, "resource %u (type 0x%08x) could not be created", index,
                       entry->m_typeHash);
        }
        return MakeResult(false);
    }
    return MakeResult(true);
}

namespace {

// Reads and checks the record header at the start of `stream`, then positions it at the resource data;
// answers the data length, or -1 with the reason in `*why`.
std::int64_t ReadRecordHeader(CEngine* engine, const CObjectEntry* entry, qhgl::IInputStream* stream,
                              S_RESOURCE_INFORMATION_HEADER* header, ELoadRefusal* why) {
    if (stream->Read(header, 0, sizeof(*header)) != sizeof(*header)) {
        *why = ELoadRefusal::kShortHeader;
        return -1;
    }
    const bool unchecked = (engine->GetOptions() & kEngineOptionUncheckedFormats) != 0;
    if (!unchecked && (header->tag != kRecordTag || header->version != kFormatVersion)) {
        *why = ELoadRefusal::kBadTag;
        return -1;
    }
    if (header->typeHash != entry->m_typeHash) {
        *why = ELoadRefusal::kUnknownKind;
        return -1;
    }
    if (header->recordSize < sizeof(*header) ||
        header->trailerLength > header->recordSize - sizeof(*header)) {
        *why = ELoadRefusal::kBadRecordSize;
        return -1;
    }
    const std::uint64_t body = header->recordSize - sizeof(*header) - header->trailerLength;
    const std::uint64_t lists = 32ull * header->recordListCount;
    if (lists > body || header->dataLength > body - lists) {
        *why = ELoadRefusal::kBadRecordSize;
        return -1;
    }
    if (lists != 0 && stream->Skip(lists) != lists) {
        *why = ELoadRefusal::kTruncated;
        return -1;
    }
    return static_cast<std::int64_t>(header->dataLength);
}

// Room for `length` bytes in the table's staging buffer (grown in 64 KiB steps); null when it cannot be had.
std::uint8_t* ReservePayloadBuffer(CObjectTable* table, CEngine* engine, std::uint64_t length) {
    if (length <= table->m_payloadCapacity && table->m_payloadBuffer != nullptr) {
        return table->m_payloadBuffer;
    }
    const std::uint64_t capacity = (std::max<std::uint64_t>(length, 1) + 0xFFFF) & ~std::uint64_t{0xFFFF};
    auto* buffer = static_cast<std::uint8_t*>(
        engine->GetObjectAllocator()->AllocateAligned(capacity, 16, &kFrameworkTag));
    if (buffer == nullptr) {
        return nullptr;
    }
    engine->GetObjectAllocator()->Free(table->m_payloadBuffer);
    table->m_payloadBuffer = buffer;
    table->m_payloadCapacity = capacity;
    return buffer;
}

} // namespace

// A package resource read ahead of its build: its record header and payload in memory, and how its decoding
// was started.
struct S_STAGED_RESOURCE {
    enum class EStart : std::uint8_t {
        kNone,   // nothing started: its build opens its decoder
        kNamed,  // named to the decoder that was busy with the resource before it
        kOpened, // its decoder (idle then) was opened on it
    };
    CObjectEntry* entry = nullptr;
    // While the first read is in flight: the range handle it runs on, the bytes asked and the count the I/O
    // thread stores.
    qhgl::FileHandle pending = qhgl::kNoFileHandle;
    std::uint64_t asked = 0;
    std::uint64_t read = 0;
    std::uint64_t range = 0;
    bool staged = false;
    S_RESOURCE_INFORMATION_HEADER header{};
    std::uint8_t* buffer = nullptr;
    std::uint64_t capacity = 0;
    qhgl::CMemoryInputStream memory;
    std::optional<CLimitedInputStream> data;
    std::optional<CBlockFramingWatch> framing;
    EStart start = EStart::kNone;
};

// The resource being built, the next one and the one after it.
class CResourceStaging {
public:
    S_STAGED_RESOURCE slots[3];
};

namespace {

// Bytes read with a record's header in the same file request: most payloads come whole with it.
constexpr std::uint64_t kHeaderReadAhead = 1024 * 1024;
// A staging buffer grown beyond this for one large payload is not kept for the next.
constexpr std::uint64_t kKeptStagingBytes = 4 * 1024 * 1024;

CResourceStaging* GetStaging(CObjectTable* table, CEngine* engine) {
    if (table->m_staging == nullptr) {
        void* place = engine->GetObjectAllocator()->Allocate(sizeof(CResourceStaging), &kFrameworkTag);
        table->m_staging = place != nullptr ? new (place) CResourceStaging : nullptr;
    }
    return table->m_staging;
}

void CloseRange(CEngine* engine, S_STAGED_RESOURCE& slot) {
    if (slot.pending != qhgl::kNoFileHandle) {
        engine->GetFileSystem()->CloseFile(&slot.pending, false); // waits for a read in flight
        slot.pending = qhgl::kNoFileHandle;
    }
}

// Closes the decoder started on the slot's payload (or drops its named blocks) and empties the slot.
void DropSlot(CObjectTable* table, S_STAGED_RESOURCE& slot) {
    if (slot.start != S_STAGED_RESOURCE::EStart::kNone) {
        const bool named = slot.start == S_STAGED_RESOURCE::EStart::kNamed;
        if (GetCompressionKind(slot.header.flags) == kCompressionZlib && table->m_zlibStream != nullptr) {
            if (named) {
                table->m_zlibStream->DropPrefetch();
            } else {
                table->m_zlibStream->Close();
            }
        } else if (table->m_customStream != nullptr) {
            if (named) {
                table->m_customStream->DropPrefetch();
            } else {
                table->m_customStream->Close();
            }
        }
    }
    if (table->m_engine != nullptr) {
        CloseRange(table->m_engine, slot);
    }
    slot.start = S_STAGED_RESOURCE::EStart::kNone;
    slot.framing.reset();
    slot.data.reset();
    slot.memory.Close();
    slot.staged = false;
    slot.entry = nullptr;
    if (slot.capacity > kKeptStagingBytes && table->m_engine != nullptr) {
        table->m_engine->GetObjectAllocator()->Free(slot.buffer);
        slot.buffer = nullptr;
        slot.capacity = 0;
    }
}

// Makes room for `bytes` in the slot's buffer, keeping its first `keep` bytes; false when it cannot be had.
bool ReserveSlot(CEngine* engine, S_STAGED_RESOURCE& slot, std::uint64_t bytes, std::uint64_t keep) {
    if (bytes <= slot.capacity && slot.buffer != nullptr) {
        return true;
    }
    const std::uint64_t capacity = (std::max<std::uint64_t>(bytes, 1) + 0xFFFF) & ~std::uint64_t{0xFFFF};
    auto* buffer = static_cast<std::uint8_t*>(
        engine->GetObjectAllocator()->AllocateAligned(capacity, 16, &kFrameworkTag));
    if (buffer == nullptr) {
        return false;
    }
    if (keep != 0) {
        std::memcpy(buffer, slot.buffer, keep);
    }
    engine->GetObjectAllocator()->Free(slot.buffer);
    slot.buffer = buffer;
    slot.capacity = capacity;
    return true;
}

// Opens the range of the entry's record and asks for its header with the start of its payload in one file
// request, without waiting (`wait` false) or waiting for it. False when the range cannot be opened or the
// buffer had (the build reports running out of memory; a read ahead reports nothing).
bool BeginStage(CObjectTable* table, CEngine* engine, CObjectEntry* entry, S_STAGED_RESOURCE& slot, bool wait,
                bool report) {
    const std::uint32_t state = entry->m_state.load(std::memory_order_acquire);
    const std::uint32_t database = (state >> kEntryDatabaseShift) & 0xFu;
    qhgl::CFileSystem& fs = *engine->GetFileSystem();
    const std::uint64_t file = table->m_databaseFiles[database];
    const std::uint64_t offset = CPackedOffsetTable::GetOffset(table->m_packedOffsets, entry->m_index);
    const std::uint64_t size = fs.GetFileSize(file);
    // A range must lie inside the file; the file system would cut it short instead.
    if (offset > size || fs.OpenFileRange(file, offset, size - offset, 1, fs.GetFileClass(file),
                                          &slot.pending) != qhgl::kFileResultOk) {
        slot.pending = qhgl::kNoFileHandle;
        return false;
    }
    slot.entry = entry;
    slot.range = size - offset;
    slot.asked = std::min(slot.range, sizeof(S_RESOURCE_INFORMATION_HEADER) + kHeaderReadAhead);
    // Records lie one after another in their package: the next entry's record bounds this one, so the first
    // request asks for about the record and no more. Where that does not hold, the hint is only too small or
    // too large, and the rest of a record is read with a second request as before.
    if (entry->m_index + 1 < table->m_entryCount) {
        const CObjectEntry* after = table->GetEntry(entry->m_index + 1);
        const std::uint32_t afterDatabase =
            (after->m_state.load(std::memory_order_acquire) >> kEntryDatabaseShift) & 0xFu;
        const std::uint64_t end = CPackedOffsetTable::GetOffset(table->m_packedOffsets, entry->m_index + 1);
        if (afterDatabase == database && end >= offset + sizeof(S_RESOURCE_INFORMATION_HEADER)) {
            slot.asked = std::min(slot.asked, end - offset);
        }
    }
    slot.read = 0;
    if (!ReserveSlot(engine, slot, slot.asked, 0)) {
        if (report) {
            RefuseLoad(ELoadRefusal::kOutOfMemory, "resource %u: no room to read its record", entry->m_index);
        }
        CloseRange(engine, slot);
        slot.entry = nullptr;
        return false;
    }
    if (fs.ReadFileAt(slot.pending, 0, slot.buffer, slot.asked, &slot.read, !wait) != qhgl::kFileResultOk) {
        slot.read = 0;
    }
    return true;
}

// Waits for the slot's first read, checks the record header and reads the rest of the payload when there is
// more (one more file request). With `report`, a failure is recorded as the build's refusal.
bool FinishStage(CEngine* engine, S_STAGED_RESOURCE& slot, bool report) {
    qhgl::CFileSystem& fs = *engine->GetFileSystem();
    std::uint64_t position = 0;
    fs.SeekFile(slot.pending, 0, qhgl::kFileSeekCurrent, &position, false); // waits for the read in flight
    std::uint64_t got = fs.GetRequestState(slot.pending) == qhgl::E_FILE_REQUEST_STATE_FAILED ? 0 : slot.read;
    const std::uint32_t index = slot.entry->m_index;
    qhgl::CMemoryInputStream head;
    head.Open(slot.buffer, 0, got);
    ELoadRefusal why = ELoadRefusal::kNone;
    std::int64_t length = ReadRecordHeader(engine, slot.entry, &head, &slot.header, &why);
    head.Close();
    const std::uint64_t headerAsk =
        std::min(slot.range, sizeof(S_RESOURCE_INFORMATION_HEADER) + kHeaderReadAhead);
    if (length < 0 && got == slot.asked && got < headerAsk && ReserveSlot(engine, slot, headerAsk, got)) {
        // The first request was bounded by where the next record starts, and this record's lists did not
        // fit: read as far as an unbounded first request would have, and look again.
        std::uint64_t more = 0;
        if (fs.ReadFileAt(slot.pending, got, slot.buffer + got, headerAsk - got, &more, false) ==
            qhgl::kFileResultOk) {
            got += more;
        }
        head.Open(slot.buffer, 0, got);
        length = ReadRecordHeader(engine, slot.entry, &head, &slot.header, &why);
        head.Close();
    }
    if (length < 0) {
        if (report) {
            qhgl::S_FILE_INFO info;
            const bool named = fs.GetFileInfo(slot.pending, &info) == qhgl::kFileResultOk;
            RefuseLoad(why, "resource %u: bad record header in %s", index, named ? info.path : "its package");
        }
        CloseRange(engine, slot);
        return false;
    }
    // Only the bytes the file holds are asked for, so a record cut short reads short exactly as it did when
    // its decoder read the file.
    const std::uint64_t consumed =
        sizeof(S_RESOURCE_INFORMATION_HEADER) + 32ull * slot.header.recordListCount;
    const std::uint64_t wanted = std::min(static_cast<std::uint64_t>(length), slot.range - consumed);
    if (consumed + wanted > got) {
        if (!ReserveSlot(engine, slot, consumed + wanted, got)) {
            if (report) {
                RefuseLoad(ELoadRefusal::kOutOfMemory, "resource %u: no room for its %llu-byte payload",
                           index, static_cast<unsigned long long>(wanted));
            }
            CloseRange(engine, slot);
            return false;
        }
        std::uint64_t more = 0;
        if (fs.ReadFileAt(slot.pending, got, slot.buffer + got, consumed + wanted - got, &more, false) ==
            qhgl::kFileResultOk) {
            got += more;
        }
    }
    CloseRange(engine, slot);
    slot.memory.Open(slot.buffer + consumed, 0, std::min(wanted, got - consumed));
    slot.data.emplace(&slot.memory, static_cast<std::uint64_t>(length));
    if (GetCompressionKind(slot.header.flags) == kCompressionZlib) {
        slot.framing.emplace(&*slot.data);
    }
    slot.staged = true;
    return true;
}

// Starts decoding a staged payload while the resource before it, of compression `busy`, decodes: the same
// decoder takes it as the next payload, an idle one is opened on it.
void StartStaged(CObjectTable* table, S_STAGED_RESOURCE& slot, std::uint32_t busy) {
    const std::uint32_t compression = GetCompressionKind(slot.header.flags);
    bool started = false;
    if (compression == kCompressionZlib && table->m_zlibStream != nullptr) {
        started = busy == kCompressionZlib ? table->m_zlibStream->Prefetch(&*slot.framing)
                                           : table->m_zlibStream->Open(&*slot.framing);
    } else if (compression == kCompressionMasked && table->m_customStream != nullptr) {
        const std::uint32_t seed = CResourceScheduler::DeriveMaskSeed(slot.header.maskWord);
        started = busy == kCompressionMasked ? table->m_customStream->PrefetchMasked(&*slot.data, seed)
                                             : table->m_customStream->OpenMasked(&*slot.data, seed);
    } else {
        return;
    }
    if (started) {
        slot.start =
            busy == compression ? S_STAGED_RESOURCE::EStart::kNamed : S_STAGED_RESOURCE::EStart::kOpened;
    }
    if (started && slot.start == S_STAGED_RESOURCE::EStart::kOpened) {
        // Nobody reads this decoder until the build before finishes: give its workers the whole ring now.
        if (compression == kCompressionZlib) {
            table->m_zlibStream->PostAhead();
        } else {
            table->m_customStream->PostAhead();
        }
    }
}

// Whether a package entry is about to be built (used, not built).
bool IsPackageEntryToBuild(const CObjectTable* table, const CObjectEntry* entry) {
    const std::uint32_t state = entry->m_state.load(std::memory_order_acquire);
    return (state & kEntryCountMask) != 0 && (state & (kEntryDataFileBit | kEntryLooseFileBit)) == 0 &&
           entry->m_instance.load(std::memory_order_acquire) == nullptr &&
           ((state >> kEntryDatabaseShift) & 0xFu) < table->GetDatabaseCount();
}

S_STAGED_RESOURCE* FindSlot(CResourceStaging& staging, const CObjectEntry* entry) {
    for (S_STAGED_RESOURCE& slot : staging.slots) {
        if (entry != nullptr && slot.entry == entry) {
            return &slot;
        }
    }
    return nullptr;
}

S_STAGED_RESOURCE* FreeSlot(CResourceStaging& staging) {
    for (S_STAGED_RESOURCE& slot : staging.slots) {
        if (slot.entry == nullptr) {
            return &slot;
        }
    }
    return nullptr;
}

struct S_READ_AHEAD {
    CObjectTable* table;
    CEngine* engine;
    CResourceStaging* staging;
    CObjectEntry* next;
    CObjectEntry* afterNext;
};

// Once the building resource's decoder is open: the next resource's record (asked for earlier, or now) is
// taken and its decoding started, and the one after it is asked for without waiting.
void ReadAhead(void* context, std::uint32_t busy) {
    auto* ahead = static_cast<S_READ_AHEAD*>(context);
    CObjectTable* table = ahead->table;
    if (ahead->next != nullptr && IsPackageEntryToBuild(table, ahead->next)) {
        S_STAGED_RESOURCE* slot = FindSlot(*ahead->staging, ahead->next);
        if (slot == nullptr && (slot = FreeSlot(*ahead->staging)) != nullptr &&
            !BeginStage(table, ahead->engine, ahead->next, *slot, true, false)) {
            slot = nullptr;
        }
        if (slot != nullptr && !slot->staged && !FinishStage(ahead->engine, *slot, false)) {
            DropSlot(table, *slot);
            slot = nullptr;
        }
        if (slot != nullptr && slot->start == S_STAGED_RESOURCE::EStart::kNone) {
            StartStaged(table, *slot, busy);
        }
    }
    if (ahead->afterNext != nullptr && ahead->afterNext != ahead->next &&
        IsPackageEntryToBuild(table, ahead->afterNext) &&
        FindSlot(*ahead->staging, ahead->afterNext) == nullptr) {
        if (S_STAGED_RESOURCE* slot = FreeSlot(*ahead->staging)) {
            BeginStage(table, ahead->engine, ahead->afterNext, *slot, false, false);
        }
    }
}

// Builds a package resource: from its record read ahead when there is one, else read now; reads the ones
// after it ahead once its decoder is open.
void* LoadPackageResource(CObjectTable* table, CEngine* engine, CObjectEntry* entry, CObjectEntry* next,
                          CObjectEntry* afterNext) {
    CResourceStaging* staging = GetStaging(table, engine);
    if (staging == nullptr) {
        RefuseLoad(ELoadRefusal::kOutOfMemory, "resource %u: no room to read it", entry->m_index);
        return nullptr;
    }
    for (S_STAGED_RESOURCE& slot : staging->slots) {
        if (slot.entry != nullptr && slot.entry != entry && slot.entry != next && slot.entry != afterNext) {
            DropSlot(table, slot); // read ahead for a build that did not come
        }
    }
    S_STAGED_RESOURCE* mine = FindSlot(*staging, entry);
    if (mine == nullptr) {
        mine = FreeSlot(*staging);
        if (mine == nullptr) {
            mine = &staging->slots[0];
            DropSlot(table, *mine);
        }
        if (!BeginStage(table, engine, entry, *mine, true, true)) {
            return nullptr;
        }
    }
    if (!mine->staged && !FinishStage(engine, *mine, true)) {
        DropSlot(table, *mine);
        return nullptr;
    }
    S_READ_AHEAD ahead{table, engine, staging, next, afterNext};
    CResourceScheduler reader;
    reader.m_table = table;
    reader.m_stagedFraming = mine->framing ? &*mine->framing : nullptr;
    reader.m_decoderOpen = mine->start == S_STAGED_RESOURCE::EStart::kOpened;
    reader.m_onDecoderOpen = &ReadAhead;
    reader.m_onDecoderOpenContext = &ahead;
    void* resource = nullptr;
    if (IsSuccess(
            reader.DecodePayload(entry->m_index, engine, 0, entry, &mine->header, &*mine->data, nullptr))) {
        resource = reader.m_lastResource;
    }
    // The payload's decoder was closed by the decode (or never opened): nothing of it is left to drop.
    mine->start = S_STAGED_RESOURCE::EStart::kNone;
    DropSlot(table, *mine);
    return resource;
}

} // namespace

void CResourceScheduler::DropStaging(CObjectTable* table) {
    if (table->m_staging != nullptr) {
        for (S_STAGED_RESOURCE& slot : table->m_staging->slots) {
            DropSlot(table, slot);
        }
    }
}

void CResourceScheduler::DestroyStaging(CObjectTable* table) {
    if (table->m_staging == nullptr || table->m_engine == nullptr) {
        return;
    }
    DropStaging(table);
    for (S_STAGED_RESOURCE& slot : table->m_staging->slots) {
        table->m_engine->GetObjectAllocator()->Free(slot.buffer);
    }
    table->m_staging->~CResourceStaging();
    table->m_engine->GetObjectAllocator()->Free(table->m_staging);
    table->m_staging = nullptr;
}

void* CResourceScheduler::LoadResource(CObjectTable* table, CEngine* engine, CObjectEntry* entry,
                                       CObjectEntry* next, CObjectEntry* afterNext) {
    const std::uint32_t state = entry->m_state.load(std::memory_order_acquire);
    const std::uint32_t database = (state >> kEntryDatabaseShift) & 0xFu;
    const std::uint32_t index = entry->m_index;
    if (database >= table->GetDatabaseCount() || engine->GetFileSystem() == nullptr) {
        RefuseLoad(ELoadRefusal::kBadReference, "resource %u: bad database index %u", index, database);
        return nullptr;
    }
    if ((state & (kEntryDataFileBit | kEntryLooseFileBit)) != 0) {
        DropStaging(table); // these decode through the same decoders
    }
    CResourceScheduler reader;
    reader.m_table = table;
    S_RESOURCE_INFORMATION_HEADER header{};
    qhgl::CFileSystem& fs = *engine->GetFileSystem();

    if ((state & kEntryDataFileBit) != 0) {
        IResourceInformationSectionDataAnalyzer* analyzer = table->m_analyzer;
        if (analyzer == nullptr) {
            RefuseLoad(ELoadRefusal::kNoDecoder, "resource %u: no analyser for a data-file entry", index);
            return nullptr;
        }
        qhgl::IInputStream* own = nullptr;
        std::uint64_t consumed = 0;
        qhgl::IInputStream* stream = analyzer->OpenEntryStream(index, nullptr, 0, &own, &consumed);
        if (stream == nullptr) {
            RefuseLoad(ELoadRefusal::kCannotOpen, "resource %u: data file cannot be opened", index);
            return nullptr;
        }
        ELoadRefusal why = ELoadRefusal::kNone;
        const std::int64_t length = ReadRecordHeader(engine, entry, stream, &header, &why);
        void* resource = nullptr;
        if (length < 0) {
            RefuseLoad(why, "resource %u: bad record header in its data file", index);
        } else {
            CLimitedInputStream data(stream, static_cast<std::uint64_t>(length));
            if (IsSuccess(reader.DecodePayload(index, engine, 0, entry, &header, &data, nullptr))) {
                resource = reader.m_lastResource;
            }
        }
        analyzer->CloseEntryStream(index, stream);
        return resource;
    }

    if ((state & kEntryLooseFileBit) == 0) {
        return LoadPackageResource(table, engine, entry, next, afterNext);
    }
    // A loose file holds one record from its byte 0.
    std::uint64_t file = 0;
    const std::uint64_t offset = 0;
    char path[1024];
    const int n = std::snprintf(path, sizeof(path), "%s0x%08x.file", table->GetDatabaseFolder(database),
                                entry->m_unused);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof(path)) {
        return nullptr;
    }
    const std::uint32_t looseClass = 0;
    if (fs.OpenFileOnDevice(path, 1, 0, &looseClass, 0, &file, false) != qhgl::kFileResultOk) {
        RefuseLoad(ELoadRefusal::kCannotOpen, "resource %u: loose file %s cannot be opened", index, path);
        if (table->m_openFailureHandler != nullptr) {
            table->m_openFailureHandler->OnOpenFailure(path);
        }
        return nullptr;
    }
    qhgl::S_FILE_INFO info;
    void* resource = nullptr;
    if (fs.GetFileInfo(file, &info) == qhgl::kFileResultOk && offset <= info.size) {
        auto stream = std::make_unique<CVirtualFileInputStream>();
        if (stream->Open(engine, file, offset, info.size - offset, 1, fs.GetFileClass(file)) != 0) {
            ELoadRefusal why = ELoadRefusal::kNone;
            const std::int64_t length = ReadRecordHeader(engine, entry, stream.get(), &header, &why);
            // The payload is read with one file request and decoded from memory: the decoders' many small
            // reads no longer each wait for the I/O thread. Only the bytes the file holds are asked for, so a
            // record cut short reads short exactly as it did from the file.
            const std::uint64_t present = info.size - std::min(info.size, stream->GetPosition());
            const std::uint64_t wanted =
                length < 0 ? 0 : std::min(static_cast<std::uint64_t>(length), present);
            std::uint8_t* payload = length < 0 ? nullptr : ReservePayloadBuffer(table, engine, wanted);
            if (length < 0) {
                RefuseLoad(why, "resource %u: bad record header in %s", index, info.path);
            } else if (payload == nullptr) {
                RefuseLoad(ELoadRefusal::kOutOfMemory, "resource %u: no room for its %llu-byte payload",
                           index, static_cast<unsigned long long>(wanted));
            } else {
                const std::uint64_t got = wanted != 0 ? stream->Read(payload, 0, wanted) : 0;
                qhgl::CMemoryInputStream memory;
                memory.Open(payload, 0, got);
                CLimitedInputStream data(&memory, static_cast<std::uint64_t>(length));
                if (IsSuccess(reader.DecodePayload(index, engine, 0, entry, &header, &data, nullptr))) {
                    resource = reader.m_lastResource;
                }
                memory.Close();
            }
            stream->Close();
        }
    }
    fs.CloseFile(&file, false);
    return resource;
}

void CResourceScheduler::ReleaseResource(CEngine* engine, CObjectEntry* entry, void* instance) {
    auto* info = dynamic_cast<IResourceTypeInfo*>(engine->FindTypeInfo(entry->m_typeHash));
    if (info != nullptr) {
        info->ReleaseResource(*engine, instance);
    }
}

} // namespace wexo
