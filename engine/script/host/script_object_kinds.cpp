// The framework object kinds "Code" and "Script": creation loads, binds and links the module.
#include "engine/script/host/script_object_kinds.h"

#include "engine/core/block_allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/script/host/host_function_type_info.h"
#include "engine/script/host/script_module_holder.h"
#include "engine/script/host/script_program.h"
#include "engine/script/vm/debug_info.h"
#include "engine/script/vm/host_call_context.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/stream.h"

#include <cstring>
#include <new>

namespace wexo::script {

namespace {

constexpr uint32_t kBytes = MakePropertyTypeCode(E_PROPERTY_U8, 0);
constexpr uint32_t kWords = MakePropertyTypeCode(E_PROPERTY_U32, 0);

const S_PROPERTY_DESCRIPTOR kCodeProperties[] = {
    {kBytes, TypeHash("ByteCode"), "ByteCode", 0},
    {kBytes, TypeHash("DebugInfo"), "DebugInfo", 0},
    {kWords, TypeHash("ReferredScriptCode"), "ReferredScriptCode", 0},
    {kWords, TypeHash("ReferredHostFunction"), "ReferredHostFunction", 0},
    {MakePropertyTypeCode(E_PROPERTY_U8, 8), TypeHash("EvaluatorParameters"), "EvaluatorParameters", 0},
    {kWords, TypeHash("ReferredObjectHashArray"), "ReferredObjectHashArray", 0},
};
static_assert(kBytes == 0x1000000 && kWords == 0x5000000);

const S_PROPERTY_DESCRIPTOR kScriptProperties[] = {
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), TypeHash("ScriptCodeObjectNameHash"),
     "ScriptCodeObjectNameHash", 0},
};

std::uint32_t Enumerate(const S_PROPERTY_DESCRIPTOR* table, std::uint32_t size, S_PROPERTY_DESCRIPTOR* out,
                        std::uint32_t count, std::uint32_t first) {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < size && written < count; ++i) {
        out[written] = table[i];
        // Neither kind has a parameter block: the last field names the empty text.
        out[written].offsetOrType = reinterpret_cast<std::uint64_t>("");
        ++written;
    }
    return written;
}

// A parameter's value and element count (variable arrays carry the count in the record).
struct S_VALUE_VIEW {
    const void* m_data = nullptr;
    uint64_t m_count = 0;
};

S_VALUE_VIEW FindValue(const CParameterList* list, const S_PROPERTY_DESCRIPTOR& descriptor) {
    const S_PARAMETER_RECORD* record =
        list != nullptr ? list->Find(descriptor.nameHash, GetPropertyKind(descriptor.typeCode)) : nullptr;
    if (record == nullptr || record->value == nullptr) {
        return {};
    }
    return {record->value, GetPropertyCount(record->typeCode)};
}

// Holds the objects named by hashes with one strong reference each; null where nothing is found.
void ReferObjects(CWorkerContext* context, CEngine* engine, const uint32_t* hashes, uint32_t count,
                  CObject** out) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t hash = 0;
        std::memcpy(&hash, hashes + i, sizeof(hash));
        CObjectReference* reference = engine->FindObjectByNameHash(context, hash);
        CObject* object = CObjectReference::Get(reference);
        if (object != nullptr) {
            object->AddRef();
        }
        if (reference != nullptr) {
            CObjectReference::Release(reference, context, engine);
        }
        out[i] = object;
    }
}

void DropStrong(CWorkerContext* context, CEngine* engine, CObject* object) {
    if (object == nullptr) {
        return;
    }
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
}

zop::IInputStream* OpenStream(qhgl::CMemoryAllocator& scratch, const void* data, uint64_t size) {
    return OpenScriptMemoryStream(S_SCRIPT_STREAM_REQUEST{&scratch, data, size});
}

// The "Code" object's block: program, referred code pointers, the byte code at a 128-byte boundary, the
// debug information, the referred object pointers.
struct S_CODE_LAYOUT {
    uint64_t m_referredCode;
    uint64_t m_byteCode;
    uint64_t m_debugInfo;
    uint64_t m_referredObjects;
    uint64_t m_size;
};

S_CODE_LAYOUT LayOut(uint64_t byteCode, uint64_t debugInfo, uint32_t referredCode, uint32_t referredObjects) {
    auto align = [](uint64_t value, uint64_t to) { return (value + to - 1) / to * to; };
    S_CODE_LAYOUT layout{};
    layout.m_referredCode = align(sizeof(CScriptProgram), 8);
    layout.m_byteCode = align(layout.m_referredCode + referredCode * 8ull, 128);
    layout.m_debugInfo = layout.m_byteCode + byteCode;
    layout.m_referredObjects = align(layout.m_debugInfo + debugInfo, 8);
    layout.m_size = layout.m_referredObjects + referredObjects * 8ull;
    return layout;
}

} // namespace

std::uint32_t CCodeObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                       std::uint32_t first) const {
    return Enumerate(kCodeProperties, 6, out, count, first);
}

std::uint32_t CCodeObjectTypeInfo::GetTypeHash() const {
    return kCodeKindHash;
}

std::uint32_t CCodeObjectTypeInfo::GetParentTypeHash(std::uint32_t index) const {
    return index == 0 ? kScriptCategoryHash : index == 1 ? kBehaviorCategoryHash : 0;
}

ResultWord CCodeObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                       const CParameterList* list) {
    if (engine == nullptr || object == nullptr) {
        return MakeResult(false);
    }
    const S_VALUE_VIEW byteCode = FindValue(list, kCodeProperties[0]);
    const S_VALUE_VIEW debugInfo = FindValue(list, kCodeProperties[1]);
    const S_VALUE_VIEW referredCode = FindValue(list, kCodeProperties[2]);
    const S_VALUE_VIEW hostFunctions = FindValue(list, kCodeProperties[3]);
    const S_VALUE_VIEW settings = FindValue(list, kCodeProperties[4]);
    const S_VALUE_VIEW referredObjects = FindValue(list, kCodeProperties[5]);
    // At most 255 referred code objects and 255 referred objects are kept.
    const uint32_t c = static_cast<uint32_t>(referredCode.m_count & 0xFF);
    const uint32_t d = static_cast<uint32_t>(referredObjects.m_count & 0xFF);
    const S_CODE_LAYOUT layout = LayOut(byteCode.m_count, debugInfo.m_count, c, d);

    auto* block = static_cast<uint8_t*>(
        engine->GetObjectAllocator()->AllocateAligned(layout.m_size, 128, &kFrameworkTag));
    if (block == nullptr) {
        return MakeResult(false);
    }
    // The module, its debug information and its context allocate from the engine's object allocator.
    qhgl::IMemoryAllocator* objectAllocator = engine->GetObjectAllocator();
    zop::S_SCRIPT_ENVIRONMENT* environment = zop::GetScriptEnvironment();

    CScriptModuleHolder* module = nullptr;
    zop::S_DEBUG_INFO_HOLDER* debugHolder = nullptr;
    auto fail = [&]() {
        CScriptModuleHolder::Destroy(module);
        zop::DestroyDebugInfoHolder(debugHolder);
        engine->GetObjectAllocator()->Free(block);
        object->ClearInstance();
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    };

    // Module: the byte code is copied into the block, since the module keeps pointers into it.
    if (byteCode.m_count > 0) {
        std::memcpy(block + layout.m_byteCode, byteCode.m_data, byteCode.m_count);
    }
    {
        alignas(16) uint8_t scratchBuffer[1024];
        qhgl::CMemoryAllocator scratch;
        scratch.Initialize(scratchBuffer, sizeof(scratchBuffer), 4, 4, 16);
        zop::IInputStream* stream = OpenStream(scratch, block + layout.m_byteCode, byteCode.m_count);
        S_SCRIPT_MODULE_REQUEST request;
        request.m_allocator = objectAllocator;
        request.m_environment = environment;
        module = CScriptModuleHolder::Create(request);
        const bool loaded =
            stream != nullptr && module != nullptr && CScriptModuleHolder::Load(module, stream);
        zop::IInputStream::Release(stream);
        if (!loaded) {
            return fail();
        }
        if (debugInfo.m_count > 0) {
            std::memcpy(block + layout.m_debugInfo, debugInfo.m_data, debugInfo.m_count);
            stream = OpenStream(scratch, block + layout.m_debugInfo, debugInfo.m_count);
            debugHolder = stream != nullptr ? zop::CreateDebugInfoHolder(objectAllocator, stream) : nullptr;
            zop::IInputStream::Release(stream);
            if (debugHolder == nullptr) {
                return fail();
            }
        }
    }

    // The program's own machine: it holds the module and the template store and never runs.
    zop::S_HOST_CALL_CONTEXT_DESC contextDesc;
    contextDesc.m_allocator = objectAllocator;
    contextDesc.m_machine.m_ownerValue = environment != nullptr ? environment->m_ownerValue : 0;
    zop::CHostCallContext* owner = zop::CHostCallContext::Create(contextDesc);
    if (owner == nullptr) {
        return fail();
    }
    owner->AttachDebugInfo(debugHolder);

    auto** referredCodeObjects = reinterpret_cast<CObject**>(block + layout.m_referredCode);
    auto** referredObjectArray = reinterpret_cast<CObject**>(block + layout.m_referredObjects);
    ReferObjects(context, engine, static_cast<const uint32_t*>(referredCode.m_data), c, referredCodeObjects);
    ReferObjects(context, engine, static_cast<const uint32_t*>(referredObjects.m_data), d,
                 referredObjectArray);

    S_SCRIPT_PROGRAM_PARTS parts;
    parts.m_referredCode = referredCodeObjects;
    parts.m_hostFunctionCount = static_cast<uint32_t>(hostFunctions.m_count);
    parts.m_referredCodeCount = static_cast<uint8_t>(c);
    parts.m_debugInfo = debugHolder;
    parts.m_module = module;
    parts.m_owner = owner;
    parts.m_referredObjects = referredObjectArray;
    parts.m_referredObjectCount = static_cast<uint8_t>(d);
    if (settings.m_data != nullptr && settings.m_count >= 8) {
        std::memcpy(parts.m_settings.m_bytes, settings.m_data, 8);
    }
    parts.m_environment = environment;
    auto* program = new (block) CScriptProgram(engine, parts);
    if (!program->HasMachine()) {
        for (uint32_t i = 0; i < c; ++i) {
            DropStrong(context, engine, referredCodeObjects[i]);
        }
        for (uint32_t i = 0; i < d; ++i) {
            DropStrong(context, engine, referredObjectArray[i]);
        }
        program->~CScriptProgram(); // releases the module and debug information it took over
        module = nullptr;
        debugHolder = nullptr;
        return fail();
    }

    // Host functions: every call-in's store copy gets the bindings made in the template.
    const auto* hashes = static_cast<const uint32_t*>(hostFunctions.m_data);
    for (uint64_t i = 0; i < hostFunctions.m_count; ++i) {
        uint32_t hash = 0;
        std::memcpy(&hash, hashes + i, sizeof(hash));
        const auto* definition =
            dynamic_cast<const internal::CScriptHostFunctionDefinitionTypeInfo*>(engine->FindTypeInfo(hash));
        if (definition != nullptr) {
            BindHostFunctionDefinition(definition, program->m_owner);
        }
    }
    object->m_instance = program;
    object->PresetBuildSteps(0xFF);
    return MakeResult(true);
}

void CCodeObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* program = static_cast<CScriptProgram*>(object->m_instance);
    if (program != nullptr) {
        for (uint32_t i = 0; i < program->m_referredCodeCount; ++i) {
            DropStrong(context, engine, program->m_referredCode[i]);
            program->m_referredCode[i] = nullptr;
        }
        for (uint32_t i = 0; i < program->m_referredObjectCount; ++i) {
            DropStrong(context, engine, program->m_referredObjects[i]);
            program->m_referredObjects[i] = nullptr;
        }
        program->~CScriptProgram();
        engine->GetObjectAllocator()->Free(program);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

std::uint32_t CScriptObjectTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                         std::uint32_t first) const {
    return Enumerate(kScriptProperties, 1, out, count, first);
}

std::uint32_t CScriptObjectTypeInfo::GetTypeHash() const {
    return kScriptKindHash;
}

std::uint32_t CScriptObjectTypeInfo::GetParentTypeHash(std::uint32_t index) const {
    return index == 0 ? kTimelineCategoryHash : 0;
}

ResultWord CScriptObjectTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                         const CParameterList* list) {
    uint32_t nameHash = 0;
    void* destinations[1] = {&nameHash};
    const uint32_t sizes[1] = {sizeof(nameHash)};
    IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 1, list);
    CObjectReference* reference = engine->FindObjectByNameHash(context, nameHash);
    CObject* code = CObjectReference::Get(reference);
    if (code == nullptr) {
        if (reference != nullptr) {
            CObjectReference::Release(reference, context, engine);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    code->AddRef();
    CObjectReference::Release(reference, context, engine);
    auto* payload =
        static_cast<CObject**>(engine->GetObjectAllocator()->Allocate(sizeof(CObject*), &kFrameworkTag));
    if (payload == nullptr) {
        DropStrong(context, engine, code);
        object->ClearInstance();
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    *payload = code;
    object->m_instance = payload;
    object->PresetBuildSteps(0xFF);
    return MakeResult(true);
}

void CScriptObjectTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* payload = static_cast<CObject**>(object->m_instance);
    if (payload != nullptr) {
        DropStrong(context, engine, *payload);
        engine->GetObjectAllocator()->Free(payload);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

CObject* GetScriptCodeObject(const CObject* script) {
    const auto* payload = script != nullptr ? static_cast<CObject* const*>(script->m_instance) : nullptr;
    return payload != nullptr ? *payload : nullptr;
}

} // namespace wexo::script
