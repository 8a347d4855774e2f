// The render-resource kind frame.
#include "engine/gfx/renderresource/render_resource_kind.h"

#include "engine/core/hash.h"
#include "engine/core/resource.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/renderer/renderer.h"

namespace wexo::impl_qhgl {

namespace {

// The shared empty type descriptor the descriptors point at.
constexpr std::uint8_t kEmptyDescriptor[8] = {};

} // namespace

void QueueTextureDeviceObjects(CTextureResource* holder, CRenderer* renderer) {
    if (holder == nullptr) {
        return;
    }
    while (qhgl::CResource* object = holder->TakeDeviceObject()) {
        if (renderer == nullptr || !QueueDeferredRelease(renderer->DeferredReleases(), object)) {
            object->Release();
        }
    }
}

ResultWord CRenderValueHandle::Acquire(CWorkerContext* context, CEngine* engine,
                                       const S_RENDER_RESOURCE_VALUE& key) {
    CRenderer* renderer = GetEngineRenderer(engine);
    m_value = renderer != nullptr ? renderer->AcquireRenderResource(engine, context, key) : nullptr;
    return MakeResult(m_value != nullptr);
}

void CRenderValueHandle::Release(CEngine* engine, CWorkerContext* context, CRenderValueHandle* handle) {
    if (handle == nullptr) {
        return;
    }
    if (handle->m_value != nullptr) {
        if (CRenderer* renderer = GetEngineRenderer(engine)) {
            renderer->ReleaseRenderResource(engine, context, handle->m_value);
        }
    }
    handle->~CRenderValueHandle();
    engine->GetObjectAllocator()->Free(handle);
}

CRenderer* GetEngineRenderer(const CEngine* engine) {
    return engine != nullptr ? dynamic_cast<CRenderer*>(engine->GetRenderer()) : nullptr;
}

std::uint32_t CRenderResourceTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                           std::uint32_t first) const {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; written < count && i < m_properties.size(); ++i) {
        const SResourceProperty& property = m_properties[i];
        out[written++] =
            S_PROPERTY_DESCRIPTOR{property.typeCode, qhgl::ComputeNameHash(property.name), property.name,
                                  reinterpret_cast<std::uint64_t>(kEmptyDescriptor)};
    }
    return written;
}

ResultWord CRenderResourceTypeInfo::FailCreation(CEngine* engine, CObject* object) {
    object->ClearInstance();
    CObjectList::Clear(object, engine);
    return MakeResult(false);
}

ResultWord CRenderResourceTypeInfo::CompleteCreation(CObject* object, void* payload,
                                                     std::uint32_t closedSteps) {
    object->m_instance = payload;
    object->PresetBuildSteps(closedSteps);
    return MakeResult(true);
}

qhgl::S_TEXTURE* DeviceTextureRecord(qhgl::CResource* texture) {
    if (auto* plane = dynamic_cast<qhgl::CTexture*>(texture)) {
        return &plane->m_record;
    }
    if (auto* cube = dynamic_cast<qhgl::CCubeTexture*>(texture)) {
        return &cube->m_record;
    }
    if (auto* volume = dynamic_cast<qhgl::CVolumeTexture*>(texture)) {
        return &volume->m_record;
    }
    return nullptr;
}

void CRenderResourceTypeInfo::ReleaseTextureHolder(CEngine* engine, CObject* object) {
    auto* holder = static_cast<CTextureResource*>(object->m_instance);
    if (holder != nullptr) {
        QueueTextureDeviceObjects(holder, GetEngineRenderer(engine));
        holder->~CTextureResource();
        engine->GetObjectAllocator()->Free(holder);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

void CRenderResourceTypeInfo::ReadProperties(const CParameterList* list, void* const* destinations,
                                             const std::uint32_t* sizes) const {
    IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, std::uint32_t(m_properties.size()), list);
}

} // namespace wexo::impl_qhgl
