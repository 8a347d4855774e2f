// The per-call scratch arena, its array descriptors and the array cursor of host functions.
#include "engine/script/host/script_call_arena.h"

#include "engine/script/host/host_call_arguments.h"
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/variable_store.h"

#include <cstring>

namespace wexo {

namespace {

struct S_KIND_INFO {
    uint64_t m_size;
    uint64_t m_alignment;
};
constexpr S_KIND_INFO kKinds[6] = {{0, 0}, {8, 8}, {8, 8}, {16, 16}, {4, 4}, {0, 0}};

uint64_t AlignUp(uint64_t value, uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

CScriptCallArenaAllocator::CScriptCallArenaAllocator(CEngine* engine, uint64_t size,
                                                     S_SCRIPT_CALL_ARENA* header, uint8_t slotCapacity)
    : m_header(header) {
    const uint64_t own = AlignUp(sizeof(CScriptCallArenaAllocator), 16);
    header->m_base = reinterpret_cast<uint8_t*>(this) + own;
    header->m_used = 0;
    header->m_capacity = size > own ? size - own : 0;
    header->m_engine = engine;
    header->m_allocator = this;
    if (header->m_slots == nullptr) {
        header->m_slots =
            static_cast<zop::S_VALUE*>(AllocateAligned(slotCapacity * sizeof(zop::S_VALUE), 16, nullptr));
        header->m_slotCapacity = header->m_slots != nullptr ? slotCapacity : 0;
    }
}

CScriptCallArenaAllocator::~CScriptCallArenaAllocator() {
    zop::CVariableStore::Destroy(m_store);
    m_store = nullptr;
}

void* CScriptCallArenaAllocator::Allocate(qhgl::u64 size, const qhgl::AllocationTag* tag) {
    return AllocateAligned(size, 16, tag);
}

void* CScriptCallArenaAllocator::AllocateAligned(qhgl::u64 size, qhgl::u64 alignment,
                                                 const qhgl::AllocationTag*) {
    if (alignment == 0) {
        alignment = 1;
    }
    S_SCRIPT_CALL_ARENA& h = *m_header;
    const uintptr_t p = reinterpret_cast<uintptr_t>(h.m_base) + h.m_used;
    const uintptr_t q = (p + alignment - 1) / alignment * alignment;
    if (q != p) {
        if (q - reinterpret_cast<uintptr_t>(h.m_base) > h.m_capacity) {
            return nullptr;
        }
        h.m_used = q - reinterpret_cast<uintptr_t>(h.m_base);
    }
    if (size > h.m_capacity - h.m_used) {
        return nullptr;
    }
    void* result = h.m_base + h.m_used;
    h.m_used += size;
    return result;
}

bool GetScriptArraySize(uint32_t typeCode, uint64_t* size, uint64_t* alignment) {
    const uint32_t kind = (typeCode >> 24) & 0x7F;
    if (kind == 0 || kind > 5) {
        return false;
    }
    *size = static_cast<uint64_t>(typeCode & kScriptArrayCountMask) * kKinds[kind].m_size;
    *alignment = kKinds[kind].m_alignment;
    return true;
}

S_SCRIPT_ARRAY* MakeScriptArray(S_SCRIPT_CALL_ARENA* arena, const S_SCRIPT_ARRAY_REF& reference, bool zero) {
    uint64_t size = 0, alignment = 0;
    if (arena == nullptr || arena->m_allocator == nullptr ||
        !GetScriptArraySize(reference.m_typeCode, &size, &alignment)) {
        return nullptr;
    }
    S_SCRIPT_ARRAY* array = nullptr;
    if (reference.m_data != nullptr) {
        // Engine memory is referenced in place, not copied.
        array = static_cast<S_SCRIPT_ARRAY*>(
            arena->m_allocator->AllocateAligned(sizeof(S_SCRIPT_ARRAY), 8, nullptr));
        if (array == nullptr) {
            return nullptr;
        }
        array->m_data = reference.m_data;
    } else if (alignment <= 8) {
        auto* block = static_cast<uint8_t*>(
            arena->m_allocator->AllocateAligned(sizeof(S_SCRIPT_ARRAY) + size, 8, nullptr));
        if (block == nullptr) {
            return nullptr;
        }
        array = reinterpret_cast<S_SCRIPT_ARRAY*>(block);
        array->m_data = block + sizeof(S_SCRIPT_ARRAY);
    } else {
        auto* block = static_cast<uint8_t*>(
            arena->m_allocator->AllocateAligned(size + sizeof(S_SCRIPT_ARRAY), alignment, nullptr));
        if (block == nullptr) {
            return nullptr;
        }
        array = reinterpret_cast<S_SCRIPT_ARRAY*>(block + size);
        array->m_data = block;
    }
    if (reference.m_data == nullptr && zero && size > 0) {
        std::memset(array->m_data, 0, size);
    }
    array->m_typeCode = reference.m_typeCode;
    array->m_next = arena->m_arrays;
    arena->m_arrays = array;
    return array;
}

uint32_t NewScriptArray(S_SCRIPT_CALL_ARENA* arena, const S_SCRIPT_ARRAY_REF& reference) {
    S_SCRIPT_ARRAY_REF fresh{nullptr, reference.m_typeCode};
    S_SCRIPT_ARRAY* array = MakeScriptArray(arena, fresh, false);
    return array != nullptr ? GetScriptArrayOffset(arena, array) : 0;
}

uint32_t GetScriptArrayOffset(const S_SCRIPT_CALL_ARENA* arena, const S_SCRIPT_ARRAY* array) {
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(array) - arena->m_base);
}

S_SCRIPT_ARRAY* ResolveScriptArray(const S_SCRIPT_CALL_ARENA* arena, int32_t offset) {
    if (arena == nullptr) {
        return nullptr;
    }
    const uint64_t position = static_cast<uint64_t>(static_cast<int64_t>(offset));
    // Only a whole, aligned descriptor inside the used area can be one the arena made.
    if (position >= arena->m_used || position % 8 != 0 || arena->m_used - position < sizeof(S_SCRIPT_ARRAY)) {
        return nullptr;
    }
    if ((reinterpret_cast<uintptr_t>(arena->m_base) + position) % alignof(S_SCRIPT_ARRAY) != 0) {
        return nullptr;
    }
    // An offset may also point into array storage, whose bytes a script can write: only descriptors the
    // arena made itself (all on its array list) are trusted, so a forged descriptor never reaches memory.
    const auto* candidate = reinterpret_cast<const S_SCRIPT_ARRAY*>(arena->m_base + position);
    for (S_SCRIPT_ARRAY* listed = arena->m_arrays; listed != nullptr; listed = listed->m_next) {
        if (listed == candidate) {
            return listed;
        }
    }
    return nullptr;
}

uint64_t GetScriptArrayCapacity(const S_SCRIPT_ARRAY* array, uint64_t elementSize) {
    uint64_t size = 0, alignment = 0;
    if (array == nullptr || elementSize == 0 || !GetScriptArraySize(array->m_typeCode, &size, &alignment)) {
        return 0;
    }
    return size / elementSize;
}

void S_ARRAY_CURSOR::Begin(zop::S_VALUE* slots) {
    m_slots = slots;
    m_nextSlot = 1;
    m_nextOrdinal = 1;
    m_countArgumentOffset = 0;
    m_one = 1;
    m_elementCount = 0;
    slots[0].ReadInteger(&m_elementCount);
    for (int32_t& count : m_counts) {
        count = 1;
    }
}

namespace {

uint64_t ElementSizeOfClass(uint32_t elementClass) {
    switch (elementClass) {
    case 2:
    case 5:
    case 8:
        return 4;
    case 0:
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
        return 16;
    default:
        return 0;
    }
}

} // namespace

void* S_ARRAY_CURSOR::Next(S_SCRIPT_CALL_ARENA* arena, uint32_t elementClass) {
    const int32_t ordinal = m_nextOrdinal++;
    int32_t offset = 0, start = 0;
    const bool offsetOk = m_slots[m_nextSlot++].ReadInteger(&offset);
    const bool startOk = m_slots[m_nextSlot++].ReadInteger(&start);
    if (ordinal >= kMaxArrays) {
        return nullptr;
    }
    const int32_t c = m_countArgumentOffset;
    if (c != 0) {
        m_counts[ordinal] = 1;
        const int32_t position = ordinal + (c < 0 ? -c : c);
        const int32_t argumentCount =
            arena->m_cursorContext != nullptr ? arena->m_cursorContext->GetArgumentCount() : 0;
        if ((c > 0 || elementClass > 2) && position < argumentCount) {
            m_slots[position].ReadInteger(&m_counts[ordinal]);
        }
    }
    const int64_t elementSize = static_cast<int64_t>(ElementSizeOfClass(elementClass));
    if (!offsetOk || !startOk || elementSize == 0) {
        return nullptr;
    }
    // Every element the call will touch must lie inside the array; a call of no elements still needs a
    // start inside the array or just past it.
    const int64_t stride = c != 0 ? (m_counts[ordinal] > 0 ? m_counts[ordinal] : 1) : 1;
    const S_ARRAY_REACH reach =
        m_elementCount > 0 ? S_ARRAY_REACH{elementSize, m_elementCount, stride * elementSize, elementSize}
                           : S_ARRAY_REACH{elementSize, 1, 0, 0};
    void* data = nullptr;
    return ResolveArrayRange(arena, offset, start, reach, &data) == E_ARRAY_RANGE::OK ? data : nullptr;
}

bool S_ARRAY_CURSOR::Read(void** out, S_SCRIPT_CALL_ARENA* arena, const char* pattern) {
    bool ok = true;
    for (int i = 0; pattern[i] != '\0'; ++i) {
        out[i] = Next(arena, pattern[i] == 'F' ? 2u : 0u);
        ok = ok && out[i] != nullptr;
    }
    return ok;
}

bool PushNewArray(float** out, S_SCRIPT_CALL_ARENA* arena, uint32_t elementClass) {
    *out = nullptr;
    S_ARRAY_CURSOR* cursor = arena->m_cursor;
    zop::CHostCallContext* context = arena->m_cursorContext;
    if (cursor == nullptr || context == nullptr) {
        return false;
    }
    ++cursor->m_nextOrdinal;
    const int64_t n = cursor->m_elementCount > 0 ? cursor->m_elementCount : 0;
    uint32_t typeCode = 0;
    bool known = true;
    switch (elementClass) {
    case 0:
        typeCode = n <= kScriptArrayCountMask
                       ? MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, static_cast<uint32_t>(n))
                       : 0;
        break;
    case 1:
        typeCode = 4 * n <= kScriptArrayCountMask
                       ? MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, static_cast<uint32_t>(4 * n))
                       : 0;
        break;
    case 2:
        typeCode = n <= kScriptArrayCountMask
                       ? MakeScriptArrayType(SCRIPT_ARRAY_DECIMAL, static_cast<uint32_t>(n))
                       : 0;
        break;
    default:
        known = false;
        break;
    }
    S_SCRIPT_ARRAY* array = known && typeCode != 0
                                ? MakeScriptArray(arena, S_SCRIPT_ARRAY_REF{nullptr, typeCode}, false)
                                : nullptr;
    if (array == nullptr) {
        return context->PushInteger(0);
    }
    *out = static_cast<float*>(array->m_data);
    return context->PushInteger(static_cast<int32_t>(GetScriptArrayOffset(arena, array)));
}

bool PushNewDecimalArray(float** out, S_SCRIPT_CALL_ARENA* arena) {
    return PushNewArray(out, arena, 2);
}
bool PushNewVectorArray(float** out, S_SCRIPT_CALL_ARENA* arena) {
    return PushNewArray(out, arena, 0);
}
bool PushNewMatrixArray(float** out, S_SCRIPT_CALL_ARENA* arena) {
    return PushNewArray(out, arena, 1);
}

} // namespace wexo
