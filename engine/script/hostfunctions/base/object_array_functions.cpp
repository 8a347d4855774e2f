// Object arrays and list containers from scripts.
#include "engine/script/hostfunctions/base/object_array_functions.h"

#include "engine/framework/engine.h"
#include "engine/framework/list_container.h"
#include "engine/framework/object_table.h"
#include "engine/framework/type_info.h"
#include "engine/script/hostfunctions/base/base_call.h"
#include "engine/script/hostfunctions/base/task_graph_slots.h"
#include "engine/script/vm/host_call_context.h"

namespace wexo::base {

using namespace internal;

namespace {

// Pushes the offset of a new array, or 0 when there is none (an arena without room).
uint16_t PushArray(zop::CHostCallContext* context, const S_SCRIPT_ARRAY* array) {
    context->PushInteger(array != nullptr ? OffsetOf(context, array) : 0);
    return 1;
}

// Entry of a lookup by name: the reference's object, or null for a non-integer argument or an unknown name.
CObject* FindEntry(zop::CHostCallContext* context, const zop::S_VALUE& value) {
    int32_t hash = 0;
    if (!value.ReadInteger(&hash)) {
        return nullptr;
    }
    return FindObject(Engine(context), Worker(context), static_cast<uint32_t>(hash));
}

// Drops the reference a creation (or the render-root query) gave: through the holding record when the
// object has one, else on the object itself.
void DropCreationReference(CObject* object, CWorkerContext* worker, CEngine* engine) {
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, worker, engine);
    } else {
        object->Release(worker, engine);
    }
}

// The container object designated by (list array, list index) with its contents, when `accept` takes its
// kind.
template <class Accept>
CListContainer* ResolveContainer(zop::CHostCallContext* context, int32_t offset, int32_t index,
                                 Accept accept) {
    CObject* object = ResolveObject(context, offset, index);
    if (!Exists(object) || !accept(object->m_typeInfo, Engine(context))) {
        return nullptr;
    }
    return static_cast<CListContainer*>(object->m_instance);
}

uint16_t CreateAs(zop::CHostCallContext* context, bool named) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    if (a.ArgumentCount() == 0) {
        context->PushInteger(0);
        return 1;
    }
    const uint32_t width = named ? 2 : 1;
    const uint32_t n = (a.ArgumentCount() - 1) / width;
    S_SCRIPT_ARRAY* array = NewObjectArray(context, n, true);
    if (array == nullptr) {
        return PushArray(context, nullptr);
    }
    CEngine* engine = Engine(context);
    CWorkerContext* worker = Worker(context);
    int32_t databaseHash = 0;
    a.Read(0, &databaseHash);
    CObjectEntry* entry = engine != nullptr && databaseHash != 0
                              ? CObjectTable::FindEntry(engine, static_cast<uint32_t>(databaseHash))
                              : nullptr;
    if (entry == nullptr) {
        return PushArray(context, array);
    }
    // The database stays pinned while objects are made from it.
    CObjectTable::AddUse(&engine->GetObjectTable(), entry);
    CObjectEntry::WaitForTypeInfo(entry, worker, engine);
    if (CObjectEntry::GetInstanceIfReady(entry, engine) != nullptr) {
        CParameterList none;
        for (uint32_t i = 0; i < n; ++i) {
            int32_t definition = 0, name = 0;
            if (!a.Read(1 + width * i, &definition) || (named && !a.Read(2 + width * i, &name))) {
                continue;
            }
            CObject* object =
                engine->CreateObject2(worker, entry, static_cast<uint32_t>(definition), &none, nullptr);
            if (object == nullptr) {
                continue;
            }
            uint64_t key = 0;
            const bool held =
                engine->AcquireObjectFromRoot(worker, object, &key, static_cast<uint32_t>(name)) != nullptr;
            if (!named) {
                // Unnamed objects are handed over complete.
                while (!IsSuccess(object->Build(worker, engine))) {
                    HelpOrYieldOnce(worker);
                }
            }
            SetArrayEntry(array, i, held ? object : nullptr);
            DropCreationReference(object, worker, engine);
        }
    }
    CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
    return PushArray(context, array);
}

// The array named by argument 0 (any kind), or null.
S_SCRIPT_ARRAY* ResolveAny(zop::CHostCallContext* context, const CHostCallArguments& a) {
    int32_t offset = 0;
    return a.Read(0, &offset) ? ResolveScriptArray(Arena(context), offset) : nullptr;
}

} // namespace

uint16_t ObjectArrayZero(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t n = 0;
    a.Read(0, &n);
    // A count outside 24 bits would spill into the kind bits; such a request makes no array.
    return PushArray(context, n >= 0 ? NewObjectArray(context, static_cast<uint32_t>(n), true) : nullptr);
}

uint16_t ObjectArrayWithFind(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    if (a.ArgumentCount() == 0) {
        context->PushInteger(0);
        return 1;
    }
    S_SCRIPT_ARRAY* array = NewObjectArray(context, a.ArgumentCount(), false);
    if (array != nullptr) {
        for (uint32_t i = 0; i < a.ArgumentCount(); ++i) {
            SetArrayEntry(array, i, FindEntry(context, a.Slot(i)));
        }
    }
    return PushArray(context, array);
}

uint16_t SetObjectArrayWithFind(zop::CHostCallContext* context) {
    // One or two arguments are left on the stack, which fails the call.
    if (context->GetArgumentCount() < 3) {
        return 0;
    }
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t offset = 0, start = 0;
    S_SCRIPT_ARRAY* array = a.Read(0, &offset) ? ResolveObjectArray(context, offset) : nullptr;
    if (array == nullptr || array->m_data == nullptr || !a.Read(1, &start) || start < 0) {
        return 0;
    }
    const uint64_t count = GetArrayCount(array);
    for (uint32_t k = 2; k < a.ArgumentCount(); ++k) {
        const uint64_t element = static_cast<uint64_t>(start) + k - 2;
        if (element >= count) {
            break; // elements past the array's end are not written
        }
        SetArrayEntry(array, static_cast<uint32_t>(element), FindEntry(context, a.Slot(k)));
    }
    return 0;
}

uint16_t ObjectArrayWithCreateAs(zop::CHostCallContext* context) {
    return CreateAs(context, true);
}
uint16_t ObjectArrayWithCreateAsNoName(zop::CHostCallContext* context) {
    return CreateAs(context, false);
}

uint16_t ObjectArrayWithSystemAs(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    S_SCRIPT_ARRAY* array = NewObjectArray(context, 2, true);
    if (array == nullptr) {
        return PushArray(context, nullptr);
    }
    CEngine* engine = Engine(context);
    CWorkerContext* worker = Worker(context);
    S_TASK_GRAPH_SLOTS* slots = FindTaskGraphSlots(worker);
    CObject* graph = slots != nullptr ? slots->m_current.load(std::memory_order_acquire) : nullptr;
    CObject* root = engine != nullptr ? engine->AcquireRenderRoot(worker) : nullptr;
    SetArrayEntry(array, 0, graph);
    SetArrayEntry(array, 1, root);
    int32_t graphName = 0, rootName = 0;
    a.Read(0, &graphName);
    a.Read(1, &rootName);
    uint64_t key = 0;
    if (graph != nullptr) {
        engine->AcquireObjectFromRoot(worker, graph, &key, static_cast<uint32_t>(graphName));
    }
    if (root != nullptr) {
        engine->AcquireObjectFromRoot(worker, root, &key, static_cast<uint32_t>(rootName));
        DropCreationReference(root, worker, engine);
    }
    return PushArray(context, array);
}

uint16_t ObjectArrayWithListContainer(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t n = 0, offset = 0, index = 0, start = 0;
    a.Read(0, &n);
    a.Read(1, &offset);
    a.Read(2, &index);
    a.Read(3, &start);
    CListContainer* list =
        n != 0 ? ResolveContainer(context, offset, index, CObjectTypeInfo::IsDerivedFromList) : nullptr;
    if (list == nullptr) {
        return PushArray(context, nullptr);
    }
    if (n < 0) {
        n = static_cast<int32_t>(list->GetCount());
        if (n <= 0) {
            return PushArray(context, nullptr);
        }
    }
    // A negative start counts as past the end: the view is empty.
    S_LIST_RANGE range{};
    list->GetRange(&range, start < 0 ? UINT32_MAX : static_cast<uint32_t>(start), static_cast<uint32_t>(n),
                   false);
    const S_SCRIPT_ARRAY_REF view{const_cast<CObject**>(range.data), range.typeCode};
    return PushArray(context, MakeScriptArray(Arena(context), view, false));
}

uint16_t GetObjectArraySize(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    const S_SCRIPT_ARRAY* array = ResolveAny(context, a);
    context->PushInteger(array != nullptr ? static_cast<int32_t>(array->m_typeCode & kScriptArrayCountMask)
                                          : 0);
    return 1;
}

uint16_t GetVectorArraySize(zop::CHostCallContext* context) {
    return GetObjectArraySize(context);
}

uint16_t GetHandleTypeInfo(zop::CHostCallContext* context) {
    // Fetched into the call record's slots; a call with more arguments than they hold fails.
    CHostCallArguments a(context);
    if (!a.Fetch()) {
        return a.Failed();
    }
    int32_t offset = 0;
    const S_SCRIPT_ARRAY* array = a.Read(0, &offset) ? ResolveScriptArray(a.Arena(), offset) : nullptr;
    const uint32_t typeCode = array != nullptr ? array->m_typeCode : 0;
    context->PushInteger(static_cast<int32_t>(typeCode & 0x7F000000u));
    context->PushInteger(static_cast<int32_t>(typeCode & kScriptArrayCountMask));
    return 2;
}

uint16_t IsObjectArrayExist(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t offset = 0;
    const S_SCRIPT_ARRAY* array = a.Read(0, &offset) ? ResolveObjectArray(context, offset) : nullptr;
    if (array == nullptr || array->m_data == nullptr) {
        return 0;
    }
    uint16_t pushed = 0;
    for (uint32_t k = 1; k < a.ArgumentCount(); ++k) {
        int32_t i = 0;
        if (!a.Read(k, &i) || i < 0 || static_cast<uint32_t>(i) >= GetArrayCount(array)) {
            break;
        }
        context->PushBoolean(Exists(GetArrayEntry(array, static_cast<uint32_t>(i))));
        ++pushed;
    }
    return pushed;
}

uint16_t AddObjectArrayToEngineAs(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t offset = 0;
    const S_SCRIPT_ARRAY* array = a.Read(0, &offset) ? ResolveObjectArray(context, offset) : nullptr;
    if (array == nullptr || array->m_data == nullptr) {
        return 0;
    }
    CEngine* engine = Engine(context);
    CWorkerContext* worker = Worker(context);
    const uint32_t pairs = (a.ArgumentCount() - 1) / 2;
    uint16_t pushed = 0;
    for (uint32_t k = 0; k < pairs; ++k) {
        int32_t i = 0, name = 0;
        if (!a.Read(1 + 2 * k, &i) || !a.Read(2 + 2 * k, &name) || i < 0 ||
            static_cast<uint32_t>(i) >= GetArrayCount(array)) {
            break;
        }
        CObject* object = GetArrayEntry(array, static_cast<uint32_t>(i));
        uint64_t key = 0;
        context->PushBoolean(
            Exists(object) && engine != nullptr &&
            engine->AcquireObjectFromRoot(worker, object, &key, static_cast<uint32_t>(name)) != nullptr);
        ++pushed;
    }
    return pushed;
}

uint16_t AddObjectArrayToListContainer(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t listOffset = 0, listIndex = 0, sourceOffset = 0, start = 0, n = 0;
    a.Read(0, &listOffset);
    a.Read(1, &listIndex);
    a.Read(2, &sourceOffset);
    a.Read(3, &start);
    a.Read(4, &n);
    CListContainer* list =
        ResolveContainer(context, listOffset, listIndex, CObjectTypeInfo::IsOrIsDerivedFromList);
    const S_SCRIPT_ARRAY* source = ResolveObjectArray(context, sourceOffset);
    // The run must lie inside the source array.
    if (list == nullptr || source == nullptr || source->m_data == nullptr || start < 0 ||
        static_cast<uint32_t>(start) > GetArrayCount(source)) {
        context->PushInteger(0);
        return 1;
    }
    const int64_t available = static_cast<int64_t>(GetArrayCount(source)) - start;
    if (n <= 0) {
        n = static_cast<int32_t>(available);
    }
    if (n > available) {
        context->PushInteger(0);
        return 1;
    }
    auto* run = reinterpret_cast<CObject* const*>(static_cast<const uint8_t*>(source->m_data) + 8ull * start);
    context->PushInteger(list->Add(run, static_cast<uint32_t>(n)) ? n : 0);
    return 1;
}

uint16_t RemoveObjectArrayFromListContainer(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t listOffset = 0, listIndex = 0, sourceOffset = 0, start = 0, n = 0;
    a.Read(0, &listOffset);
    a.Read(1, &listIndex);
    a.Read(2, &sourceOffset);
    a.Read(3, &start);
    a.Read(4, &n);
    CListContainer* list =
        ResolveContainer(context, listOffset, listIndex, CObjectTypeInfo::IsOrIsDerivedFromArray);
    const S_SCRIPT_ARRAY* source = ResolveObjectArray(context, sourceOffset);
    if (list == nullptr || source == nullptr || source->m_data == nullptr || start < 0 || n < 0) {
        return 0;
    }
    const int64_t available = static_cast<int64_t>(GetArrayCount(source)) - start;
    const int64_t count = n == 0 ? available : (n < available ? n : available);
    for (int64_t i = 0; i < count; ++i) {
        CObject* object = GetArrayEntry(source, static_cast<uint32_t>(start + i));
        if (object != nullptr) {
            CObjectList::RemoveAndRelease(list, nullptr, Engine(context), object);
        }
    }
    return 0;
}

uint16_t ClearListContainer(zop::CHostCallContext* context) {
    CBufferedHostCallArguments a(context);
    if (!a.Ok()) {
        return zop::kHostCallFailed;
    }
    int32_t offset = 0, index = 0;
    a.Read(0, &offset);
    a.Read(1, &index);
    CListContainer* list = ResolveContainer(context, offset, index, CObjectTypeInfo::IsOrIsDerivedFromList);
    if (list != nullptr) {
        list->Clear(Worker(context), Engine(context));
    }
    return 0;
}

} // namespace wexo::base
