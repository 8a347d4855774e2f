// The render-graph node base, the node type info and the helpers the kinds share.
#include "engine/gfx/rendergraph/render_graph_node.h"

#include "engine/framework/result.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

void CRenderGraphNode::Execute(CWorkerContext*, CEngine* engine) {
    Execute(engine, engine != nullptr ? engine->GetFrameNumber() & 0xFFu : 0u, nullptr);
}

std::uint32_t CRenderGraphNodeTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                            std::uint32_t first) const {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < m_propertyCount && written < count; ++i, ++written) {
        const S_RENDER_NODE_PROPERTY& property = m_properties[i];
        // Node kinds give no type descriptor and no byte offset: bit 31 of the type code stays clear.
        out[written] = S_PROPERTY_DESCRIPTOR{property.typeCode, TypeHash(property.name), property.name,
                                             reinterpret_cast<std::uint64_t>("")};
    }
    return written;
}

void CRenderGraphNodeTypeInfo::DestroyNode(CEngine* engine, CRenderGraphNode* node) {
    if (node == nullptr) {
        return;
    }
    node->ReleaseNodeReferences(engine);
    node->~CRenderGraphNode();
    engine->GetObjectAllocator()->Free(node);
}

void* AllocateNodeMemory(CEngine* engine, std::size_t size, bool cleared) {
    qhgl::IMemoryAllocator* allocator = engine != nullptr ? engine->GetObjectAllocator() : nullptr;
    if (allocator == nullptr) {
        return nullptr;
    }
    return cleared ? allocator->AllocateCleared(size, &kFrameworkTag)
                   : allocator->Allocate(size, &kFrameworkTag);
}

CObject* ResolveNodeObject(CEngine* engine, std::uint32_t nameHash) {
    if (engine == nullptr || nameHash == 0) {
        return nullptr;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(nullptr, nameHash);
    if (reference == nullptr) {
        return nullptr;
    }
    CObject* object = CObjectReference::Get(reference);
    if (object != nullptr) {
        object->AddRef();
    }
    CObjectReference::Release(reference, nullptr, engine);
    return object;
}

void ReleaseNodeObject(CEngine* engine, CObject* object) {
    if (object != nullptr) {
        object->Release(nullptr, engine);
    }
}

bool PrepareNodeObjects(CEngine* engine, CObject* const* objects, std::size_t count, bool* failed,
                        bool contentsRequired) {
    for (std::size_t i = 0; i < count; ++i) {
        CObject* object = objects[i];
        if (object == nullptr) {
            continue;
        }
        if (!IsSuccess(object->Build(nullptr, engine))) {
            return false;
        }
        if (contentsRequired && object->m_instance == nullptr && failed != nullptr) {
            *failed = true;
        }
    }
    return true;
}

std::uint32_t GetViewSlot(const CRenderGraphRenderer* renderer, std::uint32_t viewWord) {
    return GetViewId(viewWord) + (renderer != nullptr ? renderer->GetViewBase() : 0u);
}

IRenderGraphView* ResolveNodeView(const CRenderGraphRenderer* renderer,
                                  const CRenderGraphFrameContext* context, std::uint32_t viewWord) {
    return context != nullptr ? context->GetView(GetViewSlot(renderer, viewWord)) : nullptr;
}

} // namespace wexo::impl_qhgl
