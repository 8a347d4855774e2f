// Making debug meshes as framework render primitives.
#include "engine/physics/collision_kinds/collision_debug_mesh.h"

#include <cstring>
#include <thread>

#include "engine/framework/engine.h"

namespace wexo::impl_qhgl {

CObject* CreateDebugMesh(CEngine* engine, CWorkerContext* context, std::uint32_t typeHash,
                         const float* positions, std::uint32_t floatCount) {
    if (engine == nullptr) {
        return nullptr;
    }
    auto* info = dynamic_cast<IObjectTypeInfo*>(engine->FindTypeInfo(typeHash));
    if (info == nullptr) {
        return nullptr;
    }
    S_PROPERTY_DESCRIPTOR descriptors[3]{};
    for (auto& d : descriptors) {
        d.typeCode = kEmptyPropertyTypeCode;
    }
    if (info->EnumerateProperties(descriptors, 3, 0) < 3) {
        return nullptr;
    }
    descriptors[1].typeCode =
        (descriptors[1].typeCode & ~kPropertyCountMask) | (floatCount & kPropertyCountMask);

    const std::uint64_t bytes = static_cast<std::uint64_t>(floatCount) * sizeof(float);
    float* temporary = nullptr;
    if (bytes != 0) {
        temporary = static_cast<float*>(engine->GetObjectAllocator()->Allocate(bytes, &kFrameworkTag));
        if (temporary == nullptr) {
            return nullptr;
        }
        std::memcpy(temporary, positions, bytes);
    }
    const std::uint32_t shaderHash = kDebugMeshShaderHash;
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const void* values[3] = {&shaderHash, temporary, colour};
    S_PARAMETER_RECORD records[3]{};
    for (int i = 0; i < 3; ++i) {
        records[i] = S_PARAMETER_RECORD{descriptors[i].typeCode, descriptors[i].nameHash, descriptors[i].name,
                                        0, values[i]};
    }
    CParameterList list;
    list.m_count = 3;
    list.m_records = records;
    CObject* mesh = engine->CreateObject(context, info, &list);
    if (temporary != nullptr) {
        engine->GetObjectAllocator()->Free(temporary);
    }
    if (mesh == nullptr) {
        return nullptr;
    }
    // The caller blocks until the primitive is ready.
    while (!IsSuccess(mesh->Build(context, engine))) {
        std::this_thread::yield();
    }
    return mesh;
}

void DropObject(CObject* object, CWorkerContext* context, CEngine* engine) {
    if (object == nullptr) {
        return;
    }
    if (object->m_creationChild != nullptr && object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
}

} // namespace wexo::impl_qhgl
