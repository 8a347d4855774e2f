// Shared pieces of the object host functions.
#include "engine/script/hostfunctions/base/base_call.h"

#include "engine/core/allocator.h"
#include "engine/core/sorted_key_table.h"
#include "engine/framework/task_scheduler.h"
#include "engine/script/host/parameter_access.h"
#include "engine/script/vm/host_call_context.h"
#include "platform/kernel/clock.h"

#include <cstring>

namespace wexo::base::internal {

CArguments::CArguments(zop::CHostCallContext* context)
    : m_context(context), m_count(context->GetArgumentCount()) {
    if (m_count <= kStackSlots) {
        m_slots = m_stack;
    } else {
        const qhgl::AllocationTag tag{0x3069};
        qhgl::IMemoryAllocator* allocator = context->GetAllocator();
        m_heap = allocator != nullptr
                     ? static_cast<zop::S_VALUE*>(allocator->Allocate(m_count * sizeof(zop::S_VALUE), &tag))
                     : nullptr;
        m_slots = m_heap;
    }
    m_fetched = m_slots != nullptr && context->FetchArguments(m_slots);
}

CArguments::~CArguments() {
    if (m_heap != nullptr) {
        m_context->GetAllocator()->Free(m_heap);
    }
}

S_SCRIPT_CALL_ARENA* Arena(zop::CHostCallContext* context) {
    return static_cast<S_SCRIPT_CALL_ARENA*>(context->GetCallRecord());
}

CEngine* Engine(zop::CHostCallContext* context) {
    S_SCRIPT_CALL_ARENA* arena = Arena(context);
    return arena != nullptr ? arena->m_engine : nullptr;
}

CWorkerContext* Worker(zop::CHostCallContext* context) {
    S_SCRIPT_CALL_ARENA* arena = Arena(context);
    return arena != nullptr ? static_cast<CWorkerContext*>(arena->m_userData) : nullptr;
}

S_SCRIPT_ARRAY* ResolveListedArray(zop::CHostCallContext* context, int32_t offset) {
    S_SCRIPT_CALL_ARENA* arena = Arena(context);
    return arena != nullptr ? ResolveScriptArray(arena, offset) : nullptr;
}

S_SCRIPT_ARRAY* ResolveObjectArray(zop::CHostCallContext* context, int32_t offset) {
    S_SCRIPT_ARRAY* array = ResolveListedArray(context, offset);
    if (array == nullptr || ((array->m_typeCode >> 24) & 0x7F) != SCRIPT_ARRAY_RECORD8) {
        return nullptr;
    }
    return array;
}

uint32_t GetArrayCount(const S_SCRIPT_ARRAY* array) {
    return array->m_typeCode & kScriptArrayCountMask;
}

CObject* GetArrayEntry(const S_SCRIPT_ARRAY* array, uint32_t index) {
    CObject* object = nullptr;
    std::memcpy(&object, static_cast<const uint8_t*>(array->m_data) + 8ull * index, sizeof(object));
    return object;
}

void SetArrayEntry(S_SCRIPT_ARRAY* array, uint32_t index, CObject* object) {
    std::memcpy(static_cast<uint8_t*>(array->m_data) + 8ull * index, &object, sizeof(object));
}

CObject* ResolveObject(zop::CHostCallContext* context, int32_t offset, int32_t element) {
    const S_SCRIPT_ARRAY* array = ResolveObjectArray(context, offset);
    if (array == nullptr || array->m_data == nullptr || element < 0 ||
        static_cast<uint32_t>(element) >= GetArrayCount(array)) {
        return nullptr;
    }
    return GetArrayEntry(array, static_cast<uint32_t>(element));
}

S_SCRIPT_ARRAY* NewObjectArray(zop::CHostCallContext* context, uint32_t n, bool zero) {
    S_SCRIPT_CALL_ARENA* arena = Arena(context);
    if (arena == nullptr || n > kScriptArrayCountMask) {
        return nullptr;
    }
    return MakeScriptArray(arena, S_SCRIPT_ARRAY_REF{nullptr, MakeScriptArrayType(SCRIPT_ARRAY_RECORD8, n)},
                           zero);
}

int32_t OffsetOf(zop::CHostCallContext* context, const S_SCRIPT_ARRAY* array) {
    return static_cast<int32_t>(GetScriptArrayOffset(Arena(context), array));
}

CObject* FindObject(CEngine* engine, CWorkerContext* worker, uint32_t nameHash) {
    if (engine == nullptr) {
        return nullptr;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(worker, nameHash);
    if (reference == nullptr) {
        return nullptr;
    }
    CObject* object = CObjectReference::Get(reference);
    CObjectReference::Release(reference, worker, engine);
    return object;
}

void HelpOrYieldOnce(CWorkerContext* worker) {
    if (worker != nullptr && worker->m_scheduler != nullptr) {
        const uint8_t keepGoing = 1;
        worker->m_scheduler->ExecutePendingOrYield(worker, &keepGoing, 0);
    } else {
        plat::YieldThread();
    }
}

bool S_PARAMETER::ValidIndex(const zop::S_VALUE& value, uint32_t* index) const {
    int32_t i = 0;
    if (!value.ReadInteger(&i) || !ValidIndex(i)) {
        return false;
    }
    *index = static_cast<uint32_t>(i);
    return true;
}

uint8_t* S_PARAMETER::At(uint32_t i) const {
    return GetParameterElementAddress(m_object, m_descriptor, i);
}

bool FindParameter(CObject* object, uint32_t hash, S_PARAMETER* out) {
    if (hash == 0 || object == nullptr || object->m_instance == nullptr ||
        object->m_parameterIndex == nullptr) {
        return false;
    }
    const S_PARAMETER_INDEX* index = object->m_parameterIndex;
    auto* found = qhgl::FindInSortedKeyTable(const_cast<const S_PROPERTY_DESCRIPTOR**>(index->descriptors),
                                             index->hashes, index->count, hash);
    if (found == nullptr || *found == nullptr) {
        return false;
    }
    out->m_object = object;
    out->m_descriptor = *found;
    out->m_kind = GetPropertyKind((*found)->typeCode);
    out->m_count = static_cast<int32_t>(GetPropertyCount((*found)->typeCode));
    return out->m_count >= 1;
}

bool ResolveParameter(zop::CHostCallContext* context, const CArguments& a, S_PARAMETER* out) {
    int32_t offset = 0, element = 0, hash = 0;
    if (!a.Integer(0, &offset) || !a.Integer(1, &element) || !a.Integer(2, &hash)) {
        return false;
    }
    return FindParameter(ResolveObject(context, offset, element), static_cast<uint32_t>(hash), out);
}

} // namespace wexo::base::internal
