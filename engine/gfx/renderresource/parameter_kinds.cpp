// The noise, font, font-set writer and off-screen rendering parameter kinds: creation with their defaults,
// the staged builds of the objects and fonts they reference, and their release.
#include "engine/gfx/renderresource/parameter_kinds.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/core/resource.h"
#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/gfx/renderer/deferred_release.h"
#include "engine/gfx/renderer/renderer.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<FontReader> g_fontReader{nullptr};

constexpr std::uint32_t kRenderBases[] = {kRenderKindHash};

constexpr SResourceProperty kNoiseProperties[] = {
    {"Octave", kHashProperty},
    {"Persistence", kFloatProperty},
    {"FreqScaleU", kFloatProperty},
    {"FreqScaleV", kFloatProperty},
    {"NoiseScale", kFloatProperty},
    {"NoiseOffset", kFloat4Property},
    {"NoiseShaderObjectNameHash", kHashProperty},
};
constexpr SResourceProperty kFontProperties[] = {{"G1NResourceHash", kHashProperty},
                                                 {"MaxPrintCharNum", kHashProperty}};
constexpr SResourceProperty kFontsetWriterProperties[] = {{"MaxPrintCharNum", kHashProperty}};
constexpr SResourceProperty kOffScreenProperties[] = {
    {"ViewID", kIntProperty},
    {"ColorRenderTargetObjectNameHash", kHashProperty},
    {"DepthRenderTargetObjectNameHash", kHashProperty},
    {"ForwardRenderingParamsObjectNameHash", kHashProperty},
};
static_assert(qhgl::ComputeNameHash("NoiseShaderObjectNameHash") == 0xB62112A9u);
static_assert(qhgl::ComputeNameHash("NoiseScale") == 0x00BD49B0u);
static_assert(qhgl::ComputeNameHash("G1NResourceHash") == 0x5348D820u);
static_assert(qhgl::ComputeNameHash("MaxPrintCharNum") == 0xC619F119u);
static_assert(qhgl::ComputeNameHash("ForwardRenderingParamsObjectNameHash") == 0x3047A885u);

// The header bytes a font file must hold before its size field can be read.
constexpr std::uint64_t kFontHeaderBytes = 32;

template <typename T> T* MakePayload(CEngine* engine) {
    void* memory = engine->GetObjectAllocator()->AllocateAligned(sizeof(T), alignof(T), &kFrameworkTag);
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <typename T> void DestroyPayload(CEngine* engine, CObject* object) {
    if (auto* payload = static_cast<T*>(object->m_instance)) {
        payload->~T();
        engine->GetObjectAllocator()->Free(payload);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

// The named object with one strong reference of the caller's, or null; the lookup's reference is dropped.
CObject* HoldNamedObject(CWorkerContext* context, CEngine* engine, std::uint32_t nameHash) {
    if (nameHash == 0) {
        return nullptr;
    }
    CObjectReference* reference = engine->FindObjectByNameHash(context, nameHash);
    CObject* object = CObjectReference::Get(reference);
    if (object != nullptr) {
        object->AddRef();
    }
    if (reference != nullptr) {
        CObjectReference::Release(reference, context, engine);
    }
    return object;
}

void ReleaseHeldObject(CWorkerContext* context, CEngine* engine, CObject*& object) {
    if (object != nullptr) {
        object->Release(context, engine);
        object = nullptr;
    }
}

// Device objects may still be in use by frames in flight: the renderer releases them behind its fence.
void QueueDeviceObject(CEngine* engine, qhgl::CResource*& object) {
    if (object == nullptr) {
        return;
    }
    CRenderer* renderer = GetEngineRenderer(engine);
    if (renderer == nullptr || !QueueDeferredRelease(renderer->DeferredReleases(), object)) {
        object->Release();
    }
    object = nullptr;
}

class CNoiseParameterTypeInfo final : public CRenderResourceTypeInfo {
public:
    CNoiseParameterTypeInfo()
        : CRenderResourceTypeInfo("NoiseParameter", kNoiseParameterHash, kRenderBases, kNoiseProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        CNoiseParameter values;
        std::uint32_t shaderHash = 0;
        void* const destinations[] = {&values.m_octave,     &values.m_persistence,   &values.m_freqScaleU,
                                      &values.m_freqScaleV, &values.m_noiseScale[0], values.m_noiseOffset,
                                      &shaderHash};
        const std::uint32_t sizes[] = {4, 4, 4, 4, 4, 16, 4};
        ReadProperties(list, destinations, sizes);
        CObject* shader = HoldNamedObject(context, engine, shaderHash);
        if (shader == nullptr) {
            return FailCreation(engine, object);
        }
        auto* payload = MakePayload<CNoiseParameter>(engine);
        if (payload == nullptr) {
            shader->Release(context, engine);
            return FailCreation(engine, object);
        }
        payload->m_octave = values.m_octave;
        payload->m_persistence = values.m_persistence;
        payload->m_freqScaleU = values.m_freqScaleU;
        payload->m_freqScaleV = values.m_freqScaleV;
        payload->m_noiseScale[0] = values.m_noiseScale[0];
        std::memcpy(payload->m_noiseOffset, values.m_noiseOffset, sizeof(values.m_noiseOffset));
        payload->m_noiseShader = shader;
        return CompleteCreation(object, payload, 0xFEu);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* payload = static_cast<CNoiseParameter*>(object->m_instance);
        if (payload == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step != 0) {
            return MakeResult(*step == 1);
        }
        CObject* shader = payload->m_noiseShader;
        if (shader != nullptr) {
            if (!IsSuccess(shader->Build(context, engine))) {
                return MakeResult(false);
            }
            if (shader->m_instance == nullptr) {
                *failed = true;
                return MakeResult(false);
            }
        }
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        if (auto* payload = static_cast<CNoiseParameter*>(object->m_instance)) {
            ReleaseHeldObject(context, engine, payload->m_noiseShader);
        }
        DestroyPayload<CNoiseParameter>(engine, object);
    }
};

class CFontParameterTypeInfo final : public CRenderResourceTypeInfo {
public:
    CFontParameterTypeInfo()
        : CRenderResourceTypeInfo("FontParameter", kFontParameterHash, kRenderBases, kFontProperties) {}

    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t fontHash = 0;
        std::uint32_t maxChars = 0;
        void* const destinations[] = {&fontHash, &maxChars};
        const std::uint32_t sizes[] = {4, 4};
        ReadProperties(list, destinations, sizes);
        auto* payload = MakePayload<CFontParameter>(engine);
        if (payload == nullptr) {
            return FailCreation(engine, object);
        }
        // A hash naming no resource makes a parameter without a font; the first user asks for the load.
        CObjectEntry* entry = fontHash != 0 ? CObjectTable::FindEntry(engine, fontHash) : nullptr;
        if (entry != nullptr) {
            CObjectTable::AddUse(&engine->GetObjectTable(), entry);
        }
        payload->m_fontEntry = entry;
        payload->m_maxPrintCharNum = maxChars;
        return CompleteCreation(object, payload, 0xFEu);
    }

    ResultWord BuildStep(CWorkerContext*, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* payload = static_cast<CFontParameter*>(object->m_instance);
        if (payload == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step != 0) {
            return MakeResult(*step == 1);
        }
        if (CObjectEntry* entry = payload->m_fontEntry) {
            const auto* file =
                static_cast<const S_RAW_RESOURCE*>(CObjectEntry::GetInstanceIfReady(entry, engine));
            if (file == nullptr) {
                return MakeResult(false);
            }
            payload->m_font = ReadFont(engine, file);
            if (payload->m_font == nullptr) {
                *failed = true;
            }
            CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
            payload->m_fontEntry = nullptr;
            if (*failed) {
                return MakeResult(false);
            }
        }
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        if (auto* payload = static_cast<CFontParameter*>(object->m_instance)) {
            if (payload->m_fontEntry != nullptr) {
                CObjectTable::ReleaseUse(&engine->GetObjectTable(), payload->m_fontEntry);
                payload->m_fontEntry = nullptr;
            }
            QueueDeviceObject(engine, payload->m_font);
        }
        DestroyPayload<CFontParameter>(engine, object);
    }

private:
    // The file's own size field gives the stream length; it must lie within the bytes loaded.
    static qhgl::CResource* ReadFont(CEngine* engine, const S_RAW_RESOURCE* file) {
        const std::uint8_t* bytes = GetResourceData(file);
        if (bytes == nullptr || file->size < kFontHeaderBytes) {
            return nullptr;
        }
        std::uint32_t size = 0;
        std::memcpy(&size, bytes + 8, sizeof(size));
        if (size > file->size) {
            return nullptr;
        }
        const FontReader reader = g_fontReader.load(std::memory_order_acquire);
        qhgl::CMemoryInputStream stream;
        if (reader == nullptr || !stream.Open(bytes, 0, size)) {
            return nullptr;
        }
        qhgl::CResource* font = reader(&stream, engine->GetObjectAllocator());
        stream.Close();
        return font;
    }
};

class CFontsetWriterParameterTypeInfo final : public CRenderResourceTypeInfo {
public:
    CFontsetWriterParameterTypeInfo()
        : CRenderResourceTypeInfo("FontsetWriterParameter", kFontsetWriterParameterHash, kRenderBases,
                                  kFontsetWriterProperties) {}

    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint32_t maxChars = 0;
        void* const destinations[] = {&maxChars};
        const std::uint32_t sizes[] = {4};
        ReadProperties(list, destinations, sizes);
        auto* payload = MakePayload<CFontsetWriterParameter>(engine);
        if (payload == nullptr) {
            return FailCreation(engine, object);
        }
        payload->m_maxPrintCharNum = maxChars;
        return CompleteCreation(object, payload);
    }

    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        DestroyPayload<CFontsetWriterParameter>(engine, object);
    }
};

class COffScreenRenderingParamsTypeInfo final : public CRenderResourceTypeInfo {
public:
    COffScreenRenderingParamsTypeInfo()
        : CRenderResourceTypeInfo("OffScreenRenderingParams", kOffScreenRenderingParamsHash, kRenderBases,
                                  kOffScreenProperties) {}

    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::int32_t viewId = 0;
        std::uint32_t hashes[3] = {};
        void* const destinations[] = {&viewId, &hashes[0], &hashes[1], &hashes[2]};
        const std::uint32_t sizes[] = {4, 4, 4, 4};
        ReadProperties(list, destinations, sizes);
        auto* payload = MakePayload<COffScreenRenderingParams>(engine);
        if (payload == nullptr) {
            return FailCreation(engine, object);
        }
        payload->m_viewId = viewId;
        payload->m_colorHash = hashes[0];
        payload->m_depthHash = hashes[1];
        payload->m_forwardHash = hashes[2];
        return CompleteCreation(object, payload, 0xFCu);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* payload = static_cast<COffScreenRenderingParams*>(object->m_instance);
        if (payload == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        CObject** held[] = {&payload->m_colorTarget, &payload->m_depthTarget, &payload->m_forwardParams};
        if (*step == 0) {
            const std::uint32_t hashes[] = {payload->m_colorHash, payload->m_depthHash,
                                            payload->m_forwardHash};
            for (std::uint32_t i = 0; i < 3; ++i) {
                if (*held[i] == nullptr) {
                    *held[i] = HoldNamedObject(context, engine, hashes[i]);
                }
            }
            *step = 1;
            return MakeResult(false);
        }
        if (*step != 1) {
            return MakeResult(*step == 2);
        }
        for (CObject** slot : held) {
            CObject* target = *slot;
            if (target == nullptr) {
                continue;
            }
            if (!IsSuccess(target->Build(context, engine))) {
                return MakeResult(false);
            }
            if (target->m_instance == nullptr) {
                *failed = true;
                return MakeResult(false);
            }
        }
        payload->m_ready = 1;
        *step = 2;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        if (auto* payload = static_cast<COffScreenRenderingParams*>(object->m_instance)) {
            ReleaseHeldObject(context, engine, payload->m_colorTarget);
            ReleaseHeldObject(context, engine, payload->m_depthTarget);
            ReleaseHeldObject(context, engine, payload->m_forwardParams);
            payload->m_ready = 0;
            payload->m_colorHash = payload->m_depthHash = payload->m_forwardHash = 0;
            QueueDeviceObject(engine, payload->m_cached[0]);
            QueueDeviceObject(engine, payload->m_cached[1]);
            QueueDeviceObject(engine, payload->m_passRecord.deviceObject);
            QueueDeviceObject(engine, payload->m_passDeviceObject);
        }
        DestroyPayload<COffScreenRenderingParams>(engine, object);
    }
};

} // namespace

void SetFontReader(FontReader reader) {
    g_fontReader.store(reader, std::memory_order_release);
}

std::uint32_t COffScreenRenderingParams::SetForwardRenderingParams(CEngine* engine, CObject* object) {
    if (m_forwardParams != nullptr) {
        m_forwardParams->Release(nullptr, engine);
        m_forwardParams = nullptr;
    }
    if (object == nullptr) {
        return 0;
    }
    const std::uint32_t before = object->m_referenceWord.load(std::memory_order_acquire);
    object->AddRef();
    m_forwardParams = object;
    return before;
}

ResultWord RegisterParameterKinds(CEngine* engine) {
    static CNoiseParameterTypeInfo noise;
    static CFontParameterTypeInfo font;
    static CFontsetWriterParameterTypeInfo writer;
    static COffScreenRenderingParamsTypeInfo offScreen;
    for (CRenderResourceTypeInfo* info :
         {static_cast<CRenderResourceTypeInfo*>(&noise), static_cast<CRenderResourceTypeInfo*>(&font),
          static_cast<CRenderResourceTypeInfo*>(&writer),
          static_cast<CRenderResourceTypeInfo*>(&offScreen)}) {
        const ResultWord result = engine->RegisterTypeInfo(info->GetTypeHash(), info);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return MakeResult(true);
}

} // namespace wexo::impl_qhgl
