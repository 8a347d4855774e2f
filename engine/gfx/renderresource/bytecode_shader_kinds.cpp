// Byte-code shader kinds: creation from "ByteCode" through the graphics device, release of the value.
#include "engine/gfx/renderresource/bytecode_shader_kinds.h"

#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/renderer/render_value.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kStateBases[] = {kStateKindHash};
constexpr SResourceProperty kByteCodeProperties[] = {{"ByteCode", kByteArrayProperty}};
static_assert(qhgl::ComputeNameHash("ByteCode") == 0x7AE38475u);
constexpr std::uint32_t kByteElementKind = 1;

class CByteCodeShaderTypeInfo final : public CRenderResourceTypeInfo {
public:
    CByteCodeShaderTypeInfo(const char* name, std::uint32_t hash, bool pixel)
        : CRenderResourceTypeInfo(name, hash, kStateBases, kByteCodeProperties), m_pixel(pixel) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        S_PROPERTY_DESCRIPTOR descriptor{};
        if (EnumerateProperties(&descriptor, 1, 0) != 1 || list == nullptr) {
            return MakeResult(false);
        }
        const S_PARAMETER_RECORD* record = list->Find(descriptor.nameHash, kByteElementKind);
        const std::uint64_t size =
            record != nullptr
                ? std::uint64_t(GetPropertyElementSize(record->typeCode)) * (record->typeCode & 0xFFFFFFu)
                : 0;
        if (size == 0 || record->value == nullptr || size > 0xFFFFFFFFu) {
            return MakeResult(false);
        }
        // The device reads the byte code from a copy of the engine's: the parameter's block may be a view
        // into data the caller releases.
        qhgl::IMemoryAllocator* work = engine->GetSecondAllocator() != nullptr ? engine->GetSecondAllocator()
                                                                               : engine->GetObjectAllocator();
        void* copy = work->Allocate(size, &kFrameworkTag);
        if (copy == nullptr) {
            return MakeResult(false);
        }
        std::memcpy(copy, record->value, size);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        qhgl::CResource* shader = nullptr;
        if (device != nullptr) {
            shader = m_pixel
                         ? static_cast<qhgl::CResource*>(device->CreatePixelShader(copy, qhgl::u32(size)))
                         : static_cast<qhgl::CResource*>(device->CreateVertexShader(copy, qhgl::u32(size)));
        }
        work->Free(copy);
        if (shader == nullptr) {
            return MakeResult(false);
        }
        void* memory = engine->GetObjectAllocator()->Allocate(sizeof(CRenderValueHandle), &kFrameworkTag);
        if (memory == nullptr) {
            shader->Release();
            return FailCreation(engine, object);
        }
        auto* handle = new (memory) CRenderValueHandle();
        const S_RENDER_RESOURCE_VALUE key{
            0, MakeRenderValueType(m_pixel ? E_RENDER_VALUE_PIXEL_SHADER : E_RENDER_VALUE_VERTEX_SHADER, 1),
            &shader};
        const bool acquired = IsSuccess(handle->Acquire(context, engine, key));
        shader->Release(); // the table's reference keeps it from here on
        if (!acquired) {
            handle->~CRenderValueHandle();
            engine->GetObjectAllocator()->Free(memory);
            return FailCreation(engine, object);
        }
        return CompleteCreation(object, handle);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        CRenderValueHandle::Release(engine, context, static_cast<CRenderValueHandle*>(object->m_instance));
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }

private:
    bool m_pixel;
};

ResultWord RegisterVertex(CEngine* engine) {
    static CByteCodeShaderTypeInfo info("HLVertexShader", kHLVertexShaderKindHash, false);
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

ResultWord RegisterPixel(CEngine* engine) {
    static CByteCodeShaderTypeInfo info("HLPixelShader", kHLPixelShaderKindHash, true);
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

} // namespace

ResultWord RegisterByteCodeShaderKinds(CEngine* engine) {
    const ResultWord vertex = RegisterVertex(engine);
    return IsSuccess(vertex) ? RegisterPixel(engine) : vertex;
}

} // namespace wexo::impl_qhgl
