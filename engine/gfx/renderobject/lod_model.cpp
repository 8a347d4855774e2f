// The "LODModel" kind: creation from the member names, the staged build of the members, release.
#include "engine/gfx/renderobject/lod_model.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/renderobject/destruction_model.h"
#include "engine/gfx/renderobject/effect_displayset.h"
#include "engine/gfx/renderobject/fracture_pattern.h"
#include "engine/gfx/renderobject/model_displayset.h"
#include "engine/gfx/renderobject/render_object_type_info.h"

namespace wexo::impl_qhgl {

bool CLODModelDisplayset::GetLocalBounds(float minimum[4], float maximum[4]) const {
    const CObject* first = Member(0);
    const auto* payload = first != nullptr ? static_cast<const CDisplayset*>(first->m_instance) : nullptr;
    return payload != nullptr && payload->GetLocalBounds(minimum, maximum);
}

namespace {

constexpr std::uint32_t kLodModelTypeHash = 0x7EDA1FC0u;
constexpr std::uint32_t kHashArrayTypeCode = 0x5000000u;
constexpr std::uint32_t kHashElementKind = 5;
// Member names are looked up in chunks of this many.
constexpr std::uint32_t kLookupChunk = 16;

constexpr SRenderObjectProperty kLodModelProperties[] = {{"DisplaysetObjectNameHash", kHashArrayTypeCode}};

class CLODModelTypeInfo final : public CRenderObjectTypeInfo {
public:
    CLODModelTypeInfo()
        : CRenderObjectTypeInfo(*FindRenderObjectKind(kLodModelTypeHash), kLodModelProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        S_PROPERTY_DESCRIPTOR descriptor{};
        EnumerateProperties(&descriptor, 1, 0);
        const S_PARAMETER_RECORD* record =
            list != nullptr ? list->Find(descriptor.nameHash, kHashElementKind) : nullptr;
        const std::uint32_t count = record != nullptr ? record->typeCode & 0xFFFFFFu : 0u;
        if (count == 0 || record->value == nullptr) {
            return FailCreation(engine, object);
        }
        qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
        auto** members = static_cast<CObject**>(
            allocator->Allocate(std::uint64_t(count) * sizeof(CObject*), &kFrameworkTag));
        if (members == nullptr) {
            return FailCreation(engine, object);
        }
        const auto* hashes = static_cast<const std::uint32_t*>(record->value);
        std::uint32_t taken = 0;
        for (std::uint32_t chunk = 0; chunk < count; chunk += kLookupChunk) {
            for (std::uint32_t i = chunk; i < count && i < chunk + kLookupChunk; ++i) {
                CObjectReference* reference = engine->FindObjectByNameHash(context, hashes[i]);
                CObject* member = CObjectReference::Get(reference);
                if (member != nullptr) {
                    member->AddRef();
                    members[taken++] = member;
                }
                if (reference != nullptr) {
                    CObjectReference::Release(reference, context, engine);
                }
                if (member == nullptr) {
                    ReleaseMembers(context, engine, members, taken);
                    allocator->Free(members);
                    return FailCreation(engine, object);
                }
            }
        }
        void* memory = allocator->Allocate(sizeof(CLODModelDisplayset), &kFrameworkTag);
        if (memory == nullptr) {
            ReleaseMembers(context, engine, members, taken);
            allocator->Free(members);
            return FailCreation(engine, object);
        }
        object->m_instance = new (memory) CLODModelDisplayset(members, count);
        PresetOpenSteps(object);
        return MakeResult(true);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* payload = static_cast<CLODModelDisplayset*>(object->m_instance);
        if (payload == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step == 0) {
            // A member whose build failed ends its build too: the group waits only for every build to end.
            for (std::uint32_t i = 0; i < payload->m_memberCount; ++i) {
                if (!IsSuccess(payload->m_members[i]->Build(context, engine))) {
                    return MakeResult(false);
                }
            }
            *step = 1;
        }
        return MakeResult(*step >= Kind().openBuildSteps);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        auto* payload = static_cast<CLODModelDisplayset*>(object->m_instance);
        if (payload != nullptr) {
            ReleaseMembers(context, engine, payload->m_members, payload->m_memberCount);
            engine->GetObjectAllocator()->Free(payload->m_members);
            payload->m_members = nullptr;
            payload->m_memberCount = 0;
            payload->~CLODModelDisplayset();
            engine->GetObjectAllocator()->Free(payload);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }

private:
    static void ReleaseMembers(CWorkerContext* context, CEngine* engine, CObject** members,
                               std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            ReleaseHeld(context, engine, members[i]);
            members[i] = nullptr;
        }
    }
};

} // namespace

ResultWord RegisterRenderObjectKinds(CEngine* engine) {
    static CLODModelTypeInfo lodModel;
    const ResultWord result = engine->RegisterTypeInfo(lodModel.GetTypeHash(), &lodModel);
    if (!IsSuccess(result)) {
        return result;
    }
    const ResultWord pattern = RegisterFracturePatternKind(engine);
    if (!IsSuccess(pattern)) {
        return pattern;
    }
    const ResultWord models = RegisterModelKinds(engine);
    if (!IsSuccess(models)) {
        return models;
    }
    const ResultWord destruction = RegisterDestructionModelKind(engine);
    return IsSuccess(destruction) ? RegisterEffectKind(engine) : destruction;
}

} // namespace wexo::impl_qhgl
