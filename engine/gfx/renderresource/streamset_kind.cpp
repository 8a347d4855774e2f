// The streamset "Resource" kind: creation with its dependency, the build step that takes the instance,
// release.
#include "engine/gfx/renderresource/streamset_kind.h"

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kStreamsetBases[] = {kStreamsetKindHash};
constexpr SResourceProperty kStreamsetProperties[] = {{"VideoStreamsetResourceNameHash", kHashProperty}};
static_assert(qhgl::ComputeNameHash("VideoStreamsetResourceNameHash") == 0xD35CF68Eu);

class CStreamsetResourceTypeInfo final : public CRenderResourceTypeInfo {
public:
    CStreamsetResourceTypeInfo()
        : CRenderResourceTypeInfo("Resource", kStreamsetResourceKindHash, kStreamsetBases,
                                  kStreamsetProperties) {}

    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        auto* payload = static_cast<SStreamsetPayload*>(
            engine->GetObjectAllocator()->Allocate(sizeof(SStreamsetPayload), &kFrameworkTag));
        if (payload == nullptr) {
            return FailCreation(engine, object);
        }
        payload->instance = nullptr;
        std::uint32_t hash = 0;
        void* const destinations[] = {&hash};
        const std::uint32_t sizes[] = {4};
        ReadProperties(list, destinations, sizes);
        CObjectEntry* entry = hash != 0 ? CObjectTable::FindEntry(engine, hash) : nullptr;
        if (entry == nullptr) {
            engine->GetObjectAllocator()->Free(payload);
            return FailCreation(engine, object);
        }
        CObjectTable::AddUse(&engine->GetObjectTable(), entry);
        if (!CObjectList::Append(object, engine, &entry, 1)) {
            CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
            engine->GetObjectAllocator()->Free(payload);
            return FailCreation(engine, object);
        }
        return CompleteCreation(object, payload, 0xFEu);
    }

    ResultWord BuildStep(CWorkerContext*, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* payload = static_cast<SStreamsetPayload*>(object->m_instance);
        if (payload == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step != 0) {
            return MakeResult(*step == 1);
        }
        if (!CObjectList::IsAllReady(object, engine)) {
            return MakeResult(false);
        }
        CObjectEntry* entry = CObjectList::GetAt(object, 0);
        payload->instance = entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr;
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        if (object->m_instance != nullptr) {
            engine->GetObjectAllocator()->Free(object->m_instance);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }
};

} // namespace

ResultWord RegisterStreamsetResourceKind(CEngine* engine) {
    static CStreamsetResourceTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

} // namespace wexo::impl_qhgl
