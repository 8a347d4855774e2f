// The file-path animation-data kinds: the G1A resource held as the one dependency, its data attached once
// it has loaded.
#include "engine/script/filepath/file_path_animation_kinds.h"

#include <atomic>
#include <new>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kResourceHashName = TypeHash("G1AFileResourceHash");
constexpr std::uint32_t kOptionName = TypeHash("OptionFlag");

std::atomic<G1AResourceReader> g_reader{nullptr};

const S_PROPERTY_DESCRIPTOR kProperties[] = {
    {0x5000001u, kResourceHashName, "G1AFileResourceHash", 0},
    {0x5000001u, kOptionName, "OptionFlag", 0},
};

} // namespace

void SetG1AResourceReader(G1AResourceReader reader) {
    g_reader.store(reader, std::memory_order_release);
}

CG1AAnimationDataObject::~CG1AAnimationDataObject() {
    if (m_data != nullptr) {
        m_data->Release();
    }
}

void CG1ACameraAnimationDataObject::SetCameraAnimationData(qhgl::CResource* data, bool) {
    if (m_data != nullptr) {
        m_data->Release();
    }
    m_data = data;
}

void CG1AModelAnimationDataObject::SetModelAnimationData(qhgl::CResource* data, bool alternativeForm) {
    if (m_data != nullptr) {
        m_data->Release();
    }
    m_data = data;
    if (alternativeForm) {
        m_option |= kAlternativeAnimationForm;
    }
}

template <class TObject>
std::uint32_t CTemplateG1AAnimationDataObjectTypeInfo<TObject>::EnumerateProperties(
    S_PROPERTY_DESCRIPTOR* out, std::uint32_t count, std::uint32_t first) const {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < 2 && written < count; ++i) {
        out[written++] = kProperties[i];
    }
    return written;
}

template <class TObject>
ResultWord CTemplateG1AAnimationDataObjectTypeInfo<TObject>::Create(CWorkerContext* context, CEngine* engine,
                                                                    CObject* object,
                                                                    const CParameterList* list) {
    std::uint32_t hash = 0;
    std::uint32_t option = 0;
    void* destinations[] = {&hash, &option};
    const std::uint32_t sizes[] = {4, 4};
    CopyPropertyValues(this, destinations, sizes, 2, list);
    CObjectEntry* entry = hash != 0 ? engine->FindTypeRecord(hash) : nullptr;
    void* block = engine->GetObjectAllocator()->Allocate(sizeof(TObject), &kFrameworkTag);
    if (block == nullptr) {
        object->m_instance = nullptr;
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    object->m_instance = new (block) TObject(option);
    if (entry == nullptr) {
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    CObjectEntry* entries[] = {entry};
    if (!CObjectList::Append(object, engine, entries, 1)) {
        static_cast<TObject*>(object->m_instance)->~TObject();
        engine->GetObjectAllocator()->Free(block);
        object->m_instance = nullptr;
        return MakeResult(false);
    }
    CObjectTable::AddUse(&engine->GetObjectTable(), entry);
    object->PresetBuildSteps(0xFE); // step 0 waits for the resource
    object->Build(context, engine);
    return MakeResult(true);
}

template <class TObject>
ResultWord CTemplateG1AAnimationDataObjectTypeInfo<TObject>::BuildStep(CWorkerContext*, CEngine* engine,
                                                                       CObject* object, std::uint32_t* step,
                                                                       bool*) {
    if (!CObjectList::IsAllReady(object, engine)) {
        return MakeResult(false);
    }
    CObjectEntry* entry = CObjectList::GetFirst(object);
    void* instance = entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr;
    bool alternative = false;
    qhgl::CResource* data = nullptr;
    if (G1AResourceReader read = g_reader.load(std::memory_order_acquire);
        read != nullptr && instance != nullptr) {
        data = read(instance, &alternative);
    }
    static_cast<TObject*>(object->m_instance)->SetCameraAnimationData(data, alternative);
    *step = 8;
    return MakeResult(true);
}

template <class TObject>
void CTemplateG1AAnimationDataObjectTypeInfo<TObject>::ReleaseContents(CWorkerContext*, CEngine* engine,
                                                                       CObject* object) {
    if (auto* contents = static_cast<TObject*>(object->m_instance)) {
        contents->~TObject();
        engine->GetObjectAllocator()->Free(contents);
    }
    object->m_instance = nullptr;
    CObjectList::Clear(object, engine);
}

template class CTemplateG1AAnimationDataObjectTypeInfo<CG1ACameraAnimationDataObject>;
template class CTemplateG1AAnimationDataObjectTypeInfo<CG1AModelAnimationDataObject>;

} // namespace wexo::impl_qhgl

namespace wexo::impl_qhgl {

ResultWord RegisterFilePathModelAnimationKind(CEngine* engine) {
    static CG1AModelAnimationDataTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

ResultWord RegisterFilePathCameraAnimationKind(CEngine* engine) {
    static CG1ACameraAnimationDataTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

} // namespace wexo::impl_qhgl
