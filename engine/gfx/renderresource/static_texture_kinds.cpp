// "Static", "StaticForSLE" and "Video" texture kinds.
#include "engine/gfx/renderresource/static_texture_kinds.h"

#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/object_table.h"
#include "engine/framework/type_info.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/device/texture_set.h"
#include "engine/gfx/renderer/render_value.h"
#include "engine/gfx/renderresource/texture_kinds.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kTextureBases[] = {kTextureKindHash};
constexpr std::uint32_t kStaticForSLEBases[] = {kTextureKindHash, kStaticTextureKindHash};
// Build steps 1 to 7 done at creation: step 0 (the staged build) stays open.
constexpr std::uint32_t kStepZeroOpen = 0xFEu;

constexpr SResourceProperty kStaticProperties[] = {
    {"TID", kIntProperty},
    {"QHGLTexContextResourceHash", kHashProperty},
};
constexpr SResourceProperty kStaticForSLEProperties[] = {
    {"Width", kIntProperty},         {"Height", kIntProperty},
    {"MipLodBias", kFloatProperty},  {"LevelNum", kByteProperty},
    {"MinMipLevel", kByteProperty},  {"PixelFormat", kByteProperty},
    {"ColorSpace", kByteProperty},   {"Usage", kByteProperty},
    {"AddressU", kByteProperty},     {"AddressV", kByteProperty},
    {"MagFilter", kByteProperty},    {"MinFilter", kByteProperty},
    {"MipFilter", kByteProperty},    {"AnisoSampleNum", kByteProperty},
    {"LocationHint", kByteProperty}, {"InitColorResourceObjNameHash", kHashProperty},
};
constexpr SResourceProperty kVideoProperties[] = {
    {"ColorSpace", kByteProperty}, {"AddressU", kByteProperty},  {"AddressV", kByteProperty},
    {"MagFilter", kByteProperty},  {"MinFilter", kByteProperty},
};

// An empty view record from the device (cleared: no views until a build or refresh fills it).
qhgl::S_TEXTURE* AllocateViewRecord() {
    qhgl::S_TEXTURE* record = qhgl::CTexture::AllocateRecord(qhgl::GetGraphicsDevice());
    if (record != nullptr) {
        std::memset(static_cast<void*>(record), 0, sizeof *record);
        record->overrideFormat = qhgl::kNoOverrideFormat;
    }
    return record;
}

void FreeViewRecord(qhgl::S_TEXTURE* record) {
    qhgl::CTexture::FreeRecord(record, qhgl::GetGraphicsDevice());
}

void DropStrong(CEngine* engine, CObject* object) {
    if (object == nullptr) {
        return;
    }
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, nullptr, engine);
    } else {
        object->Release(nullptr, engine);
    }
}

} // namespace

// ---- "Static" ----

// One texture of a texture set held by another resource; the view refers to the set's texture, so the
// holder owns no device object.
class CStaticTextureResource final : public CTextureResource {
public:
    CStaticTextureResource(qhgl::S_TEXTURE* record, std::uint32_t index) : m_record(record), m_index(index) {}
    std::uint32_t GetTargetCount() const override { return 0; }
    qhgl::CResource* GetTexture() override { return nullptr; }
    qhgl::S_TEXTURE* GetTextureRecord() override { return m_record; }
    qhgl::CResource* GetTarget(std::uint32_t) override { return nullptr; }
    qhgl::CResource* TakeDeviceObject() override { return nullptr; }

    qhgl::S_TEXTURE* m_record;
    std::uint32_t m_index;
};

// The record of texture (index without bit 31) of the set a texture-set resource's instance holds; null
// without an instance, a kind-20 value, a texture set, or for an index beyond the set.
const qhgl::S_TEXTURE* FindSetTexture(const void* instance, std::uint32_t index) {
    const S_RENDER_RESOURCE* value =
        instance != nullptr ? static_cast<const STextureSetResource*>(instance)->value : nullptr;
    if (value == nullptr || RenderValueKind(value->m_typeWord) != E_RENDER_VALUE_OWNED_OBJECT ||
        RenderValueCount(value->m_typeWord) == 0 || value->m_elements == nullptr) {
        return nullptr;
    }
    qhgl::CResource* object = nullptr;
    std::memcpy(&object, value->m_elements, sizeof object);
    auto* set = dynamic_cast<qhgl::CTextureSet*>(object);
    const std::uint32_t i = index & 0x7FFFFFFFu;
    if (set == nullptr || set->m_count < 0 || i >= std::uint32_t(set->m_count)) {
        return nullptr;
    }
    return set->Entry(std::int32_t(i));
}

namespace {

class CStaticTypeInfo final : public CRenderResourceTypeInfo {
public:
    CStaticTypeInfo()
        : CRenderResourceTypeInfo("Static", kStaticTextureKindHash, kTextureBases, kStaticProperties) {}

    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::int32_t tid = 0;
        std::uint32_t index = 0;
        void* const destinations[] = {&tid, &index};
        const std::uint32_t sizes[] = {4, 4};
        ReadProperties(list, destinations, sizes);
        CObjectEntry* entry = tid != 0 ? CObjectTable::FindEntry(engine, std::uint32_t(tid)) : nullptr;
        if (entry == nullptr) {
            return FailCreation(engine, object);
        }
        CObjectTable::AddUse(&engine->GetObjectTable(), entry);
        qhgl::S_TEXTURE* record = AllocateViewRecord();
        void* memory =
            record != nullptr
                ? engine->GetObjectAllocator()->Allocate(sizeof(CStaticTextureResource), &kFrameworkTag)
                : nullptr;
        if (memory == nullptr || !CObjectList::Append(object, engine, &entry, 1)) {
            if (memory != nullptr) {
                engine->GetObjectAllocator()->Free(memory);
            }
            FreeViewRecord(record);
            CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
            return FailCreation(engine, object);
        }
        return CompleteCreation(object, new (memory) CStaticTextureResource(record, index), kStepZeroOpen);
    }

    ResultWord BuildStep(CWorkerContext*, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* holder = static_cast<CStaticTextureResource*>(object->m_instance);
        if (*step != 0) {
            return MakeResult(*step == 1);
        }
        if (holder == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (!CObjectList::IsAllReady(object, engine)) {
            return MakeResult(false);
        }
        CObjectEntry* entry = CObjectList::GetFirst(object);
        const void* instance = entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr;
        const qhgl::S_TEXTURE* texture = FindSetTexture(instance, holder->m_index);
        if (texture == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        qhgl::CTexture::CopyRecord(texture, holder->m_record);
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        if (auto* holder = static_cast<CStaticTextureResource*>(object->m_instance)) {
            FreeViewRecord(holder->m_record);
            holder->m_record = nullptr;
        }
        ReleaseTextureHolder(engine, object);
    }
};

} // namespace

// ---- "StaticForSLE" ----

class CStaticForSLETextureResource final : public CTextureResource {
public:
    CStaticForSLETextureResource(qhgl::CTexture* texture, std::uint32_t source)
        : m_texture(texture), m_source(source) {}
    std::uint32_t GetTargetCount() const override { return 0; }
    qhgl::CResource* GetTexture() override { return m_texture; }
    qhgl::S_TEXTURE* GetTextureRecord() override {
        return m_texture != nullptr ? &m_texture->m_record : nullptr;
    }
    qhgl::CResource* GetTarget(std::uint32_t) override { return nullptr; }
    qhgl::CResource* TakeDeviceObject() override {
        qhgl::CTexture* texture = m_texture;
        m_texture = nullptr;
        return texture;
    }
    bool IsFilled() const { return m_filled != 0; }

    qhgl::CTexture* m_texture;
    std::uint32_t m_source; // name hash of the colour resource holding one use; 0 without one
    std::uint32_t m_filled = 0;
};

bool IsStaticForSLEFilled(const CStaticForSLETextureResource* holder) {
    return holder != nullptr && holder->IsFilled();
}

E_SLE_FILL_RESULT FillStaticForSLE(CEngine* engine, CStaticForSLETextureResource* holder) {
    if (holder->IsFilled()) {
        return E_SLE_FILL_RESULT::AlreadyFilled;
    }
    CObjectEntry* entry = holder->m_source != 0 ? CObjectTable::FindEntry(engine, holder->m_source) : nullptr;
    const void* instance = entry != nullptr ? CObjectEntry::GetInstanceIfReady(entry, engine) : nullptr;
    if (instance == nullptr) {
        return E_SLE_FILL_RESULT::SourceNotReady;
    }
    E_SLE_FILL_RESULT result = E_SLE_FILL_RESULT::NoTexture;
    if (qhgl::CTexture* texture = holder->m_texture) {
        void* mapped = nullptr;
        const std::uint32_t pitch = texture->Lock(&mapped, 0, 3);
        if (pitch == 0 || mapped == nullptr) {
            result = E_SLE_FILL_RESULT::LockFailed;
        } else {
            const SColourImage* image = static_cast<const SColourResource*>(instance)->image;
            const std::uint32_t rowBytes = image != nullptr ? std::uint32_t(image->width) * 4u : 0u;
            if (image == nullptr || (image->flags & 0xDu) != 0xDu || image->format != 0 ||
                image->pixels == nullptr) {
                result = E_SLE_FILL_RESULT::ImageNotReady;
            } else if (image->width > texture->m_record.width || image->height > texture->m_record.height ||
                       rowBytes > pitch) {
                // Every row must fit a row of the texture, not only the image's byte total.
                result = E_SLE_FILL_RESULT::ImageTooLarge;
            } else {
                auto* destination = static_cast<std::uint8_t*>(mapped);
                for (std::uint32_t y = 0; y < image->height; ++y) {
                    std::memcpy(destination + std::size_t(y) * pitch,
                                image->pixels + std::size_t(y) * rowBytes, rowBytes);
                }
                result = E_SLE_FILL_RESULT::Copied;
            }
            texture->Unlock(0);
        }
    }
    CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
    holder->m_filled = 1;
    return result;
}

namespace {

class CStaticForSLETypeInfo final : public CRenderResourceTypeInfo {
public:
    CStaticForSLETypeInfo()
        : CRenderResourceTypeInfo("StaticForSLE", kStaticForSLEKindHash, kStaticForSLEBases,
                                  kStaticForSLEProperties) {}

    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        STextureSettings s;
        std::uint32_t source = 0;
        void* const destinations[] = {&s.width,       &s.height,         &s.mipLodBias,   &s.levelNum,
                                      &s.minMipLevel, &s.pixelFormat,    &s.colorSpace,   &s.usage,
                                      &s.addressU,    &s.addressV,       &s.magFilter,    &s.minFilter,
                                      &s.mipFilter,   &s.anisoSampleNum, &s.locationHint, &source};
        const std::uint32_t sizes[] = {4, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4};
        ReadProperties(list, destinations, sizes);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        qhgl::CTexture* texture = nullptr;
        if (device != nullptr && s.width > 0 && s.height > 0) {
            texture = device->CreateEmptyTexture2D(std::uint32_t(s.width), std::uint32_t(s.height),
                                                   s.levelNum, s.pixelFormat, DeviceTextureUsage(s.usage));
        }
        if (texture == nullptr) {
            return FailCreation(engine, object);
        }
        texture->SetSRGBRead(s.colorSpace == 1 ? 1 : 0);
        ApplySamplerSettings(s, false, &texture->m_record);
        void* memory =
            engine->GetObjectAllocator()->Allocate(sizeof(CStaticForSLETextureResource), &kFrameworkTag);
        if (memory == nullptr) {
            texture->Release();
            return FailCreation(engine, object);
        }
        CObjectEntry* entry = source != 0 ? CObjectTable::FindEntry(engine, source) : nullptr;
        if (entry != nullptr) {
            CObjectTable::AddUse(&engine->GetObjectTable(), entry);
        }
        // Without a colour resource of that name nothing is referenced and the texture stays unfilled.
        return CompleteCreation(
            object, new (memory) CStaticForSLETextureResource(texture, entry != nullptr ? source : 0u),
            kStepZeroOpen);
    }

    ResultWord BuildStep(CWorkerContext*, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool*) override {
        if (*step != 0) {
            return MakeResult(*step == 1);
        }
        auto* holder = static_cast<CStaticForSLETextureResource*>(object->m_instance);
        if (holder != nullptr && holder->m_source != 0) {
            CObjectEntry* entry = CObjectTable::FindEntry(engine, holder->m_source);
            if (entry == nullptr || CObjectEntry::GetInstanceIfReady(entry, engine) == nullptr) {
                return MakeResult(false);
            }
        }
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        if (auto* holder = static_cast<CStaticForSLETextureResource*>(object->m_instance)) {
            FillStaticForSLE(engine, holder);
            // A colour resource that never came keeps no use past its texture.
            if (!holder->IsFilled() && holder->m_source != 0) {
                if (CObjectEntry* entry = CObjectTable::FindEntry(engine, holder->m_source)) {
                    CObjectTable::ReleaseUse(&engine->GetObjectTable(), entry);
                }
            }
        }
        ReleaseTextureHolder(engine, object);
    }
};

} // namespace

// ---- "Video" ----

class CVideoTextureResource final : public CTextureResource {
public:
    CVideoTextureResource(qhgl::S_TEXTURE* record, CObject* source, std::uint32_t settings)
        : m_record(record), m_source(source), m_settings(settings) {}
    std::uint32_t GetTargetCount() const override { return 0; }
    qhgl::CResource* GetTexture() override { return nullptr; }
    qhgl::S_TEXTURE* GetTextureRecord() override { return m_record; }
    qhgl::CResource* GetTarget(std::uint32_t) override { return nullptr; }
    qhgl::CResource* TakeDeviceObject() override { return nullptr; }

    qhgl::S_TEXTURE* m_record;
    CObject* m_source;
    std::uint32_t m_settings; // 4 bits each: colour space, address U, address V, mag filter, min filter
    std::uint32_t m_refresh = 1;
    std::uint64_t m_playerSlot = 0;
    std::uint64_t m_reserved = 0;
};

void RefreshVideoTexture(CVideoTextureResource* holder, IVideoFramePlayer* player) {
    const qhgl::S_TEXTURE* texture = nullptr;
    if (player != nullptr) {
        texture = player->GetCurrentFrameRecord();
        if (texture != nullptr) {
            holder->m_refresh = 1;
            player->SetHolderSlot(&holder->m_playerSlot);
        }
    } else {
        if (holder->m_refresh == 0) {
            return;
        }
        CObject* source = holder->m_source;
        auto* sourceHolder = source != nullptr ? static_cast<CTextureResource*>(source->m_instance) : nullptr;
        texture = sourceHolder != nullptr ? sourceHolder->GetTextureRecord() : nullptr;
        holder->m_refresh = 0;
        holder->m_playerSlot &= ~0xFFFFFFFFull;
    }
    if (texture == nullptr) {
        return;
    }
    qhgl::S_TEXTURE* record = holder->m_record;
    qhgl::CTexture::CopyRecord(texture, record);
    // The record shares the frame's views: the reading mode is chosen by the format word's bit, without
    // making views of its own.
    const bool srgb = (holder->m_settings & 0xFu) == 1;
    record->formatWord = std::uint16_t((record->formatWord & 0x7FFFu) | (srgb ? 0x8000u : 0u));
    const std::uint32_t s = holder->m_settings;
    std::uint64_t word0 = record->samplerKey & 0xFFFFull;
    word0 &= 0x03F0ull; // keep bits 4 to 9; the mip filter is cleared so only the top level is sampled
    word0 |= ((s >> 4) & 3u) | ((s >> 8) & 3u) << 2 | ((s >> 12) & 3u) << 10 | ((s >> 16) & 3u) << 12;
    record->samplerKey = (record->samplerKey & ~0xFFFFull) | word0;
}

namespace {

class CVideoTypeInfo final : public CRenderResourceTypeInfo {
public:
    CVideoTypeInfo()
        : CRenderResourceTypeInfo("Video", kVideoTextureKindHash, kTextureBases, kVideoProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::uint8_t values[5] = {1, 1, 1, 1, 1};
        void* const destinations[] = {&values[0], &values[1], &values[2], &values[3], &values[4]};
        const std::uint32_t sizes[] = {1, 1, 1, 1, 1};
        ReadProperties(list, destinations, sizes);
        std::uint32_t settings = 0;
        for (std::uint32_t i = 0; i < 5; ++i) {
            settings |= std::uint32_t(values[i] & 0xFu) << (4 * i);
        }
        qhgl::S_TEXTURE* record = AllocateViewRecord();
        if (record == nullptr) {
            return FailCreation(engine, object);
        }
        CObject* source = nullptr;
        if (CObjectReference* reference = engine->FindObjectByNameHash(context, kVideoSourceObjectNameHash)) {
            CObject* found = CObjectReference::Get(reference);
            if (found != nullptr && found->m_typeInfo != nullptr &&
                (found->m_typeInfo->GetTypeHash() == kTextureKindHash ||
                 engine->IsKindOf(found->m_typeInfo, kTextureKindHash))) {
                found->AddRef();
                source = found;
            }
            CObjectReference::Release(reference, context, engine);
        }
        void* memory =
            source != nullptr
                ? engine->GetObjectAllocator()->Allocate(sizeof(CVideoTextureResource), &kFrameworkTag)
                : nullptr;
        if (memory == nullptr) {
            DropStrong(engine, source);
            FreeViewRecord(record);
            return FailCreation(engine, object);
        }
        return CompleteCreation(object, new (memory) CVideoTextureResource(record, source, settings),
                                kStepZeroOpen);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        if (*step != 0) {
            return MakeResult(*step == 1);
        }
        auto* holder = static_cast<CVideoTextureResource*>(object->m_instance);
        if (holder == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (!IsSuccess(holder->m_source->Build(context, engine))) {
            return MakeResult(false);
        }
        RefreshVideoTexture(holder, nullptr);
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        if (auto* holder = static_cast<CVideoTextureResource*>(object->m_instance)) {
            FreeViewRecord(holder->m_record);
            holder->m_record = nullptr;
            DropStrong(engine, holder->m_source);
            holder->m_source = nullptr;
        }
        ReleaseTextureHolder(engine, object);
    }
};

} // namespace

ResultWord RegisterStaticTextureKinds(CEngine* engine) {
    static CStaticTypeInfo staticKind;
    static CStaticForSLETypeInfo staticForSLE;
    static CVideoTypeInfo video;
    CRenderResourceTypeInfo* const kinds[] = {&staticKind, &staticForSLE, &video};
    for (CRenderResourceTypeInfo* kind : kinds) {
        const ResultWord result = engine->RegisterTypeInfo(kind->GetTypeHash(), kind);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return MakeResult(true);
}

} // namespace wexo::impl_qhgl
