// Sampled texture kinds and the default and current target kinds.
#include "engine/gfx/renderresource/texture_kinds.h"

#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/renderresource/static_texture_kinds.h"

namespace wexo::impl_qhgl {

void ApplySamplerSettings(const STextureSettings& s, bool withAddressW, qhgl::S_TEXTURE* record) {
    std::uint16_t word0 = std::uint16_t(record->samplerKey & 0xFFFFu);
    std::uint16_t word1 = std::uint16_t((record->samplerKey >> 16) & 0xFFFFu);
    word0 = std::uint16_t((word0 & ~0x03C0u) | (s.minMipLevel & 15u) << 6);
    word0 = std::uint16_t((word0 & ~0x000Fu) | (s.addressU & 3u) | (s.addressV & 3u) << 2);
    if (withAddressW) {
        word0 = std::uint16_t((word0 & ~0x0030u) | (s.addressW & 3u) << 4);
    }
    word0 = std::uint16_t((word0 & ~0xFC00u) | (s.magFilter & 3u) << 10 | (s.minFilter & 3u) << 12 |
                          (s.mipFilter & 3u) << 14);
    word1 = std::uint16_t((word1 & ~0x7u) | (s.anisoSampleNum & 7u));
    std::uint32_t bias;
    std::memcpy(&bias, &s.mipLodBias, 4);
    record->samplerKey = std::uint64_t(word0) | std::uint64_t(word1) << 16 | std::uint64_t(bias) << 32;
}

namespace {

constexpr std::uint32_t kTextureBases[] = {kTextureKindHash};
constexpr std::uint32_t kTargetBases[] = {kRenderTargetKindHash};

constexpr SResourceProperty kPlaneProperties[] = {
    {"Width", kIntProperty},       {"Height", kIntProperty},          {"MipLodBias", kFloatProperty},
    {"LevelNum", kByteProperty},   {"MinMipLevel", kByteProperty},    {"PixelFormat", kByteProperty},
    {"ColorSpace", kByteProperty}, {"Usage", kByteProperty},          {"AddressU", kByteProperty},
    {"AddressV", kByteProperty},   {"MagFilter", kByteProperty},      {"MinFilter", kByteProperty},
    {"MipFilter", kByteProperty},  {"AnisoSampleNum", kByteProperty}, {"LocationHint", kByteProperty},
};
constexpr SResourceProperty kCubeProperties[] = {
    {"Width", kIntProperty},           {"MipLodBias", kFloatProperty},  {"LevelNum", kByteProperty},
    {"MinMipLevel", kByteProperty},    {"PixelFormat", kByteProperty},  {"ColorSpace", kByteProperty},
    {"Usage", kByteProperty},          {"AddressU", kByteProperty},     {"AddressV", kByteProperty},
    {"MagFilter", kByteProperty},      {"MinFilter", kByteProperty},    {"MipFilter", kByteProperty},
    {"AnisoSampleNum", kByteProperty}, {"LocationHint", kByteProperty},
};
constexpr SResourceProperty kVolumeProperties[] = {
    {"Width", kIntProperty},           {"Height", kIntProperty},        {"Depth", kIntProperty},
    {"MipLodBias", kFloatProperty},    {"LevelNum", kByteProperty},     {"MinMipLevel", kByteProperty},
    {"PixelFormat", kByteProperty},    {"ColorSpace", kByteProperty},   {"Usage", kByteProperty},
    {"AddressU", kByteProperty},       {"AddressV", kByteProperty},     {"AddressW", kByteProperty},
    {"MagFilter", kByteProperty},      {"MinFilter", kByteProperty},    {"MipFilter", kByteProperty},
    {"AnisoSampleNum", kByteProperty}, {"LocationHint", kByteProperty},
};

// The plain holder of a sampled texture: its record for sampling and the owned texture.
class CPlainTextureResource final : public CTextureResource {
public:
    CPlainTextureResource(qhgl::S_TEXTURE* record, qhgl::CResource* texture)
        : m_record(record), m_texture(texture) {}
    ~CPlainTextureResource() override { m_record = nullptr; }
    std::uint32_t GetTargetCount() const override { return 0; }
    qhgl::CResource* GetTexture() override { return m_texture; }
    qhgl::S_TEXTURE* GetTextureRecord() override { return m_record; }
    qhgl::CResource* GetTarget(std::uint32_t) override { return nullptr; }
    qhgl::CResource* TakeDeviceObject() override {
        qhgl::CResource* texture = m_texture;
        m_texture = nullptr;
        return texture;
    }

private:
    qhgl::S_TEXTURE* m_record;
    qhgl::CResource* m_texture;
};

enum class E_SAMPLED_SHAPE { Plane, Cube, Volume };

class CSampledTextureTypeInfo final : public CRenderResourceTypeInfo {
public:
    CSampledTextureTypeInfo(const char* name, std::uint32_t hash,
                            std::span<const SResourceProperty> properties, E_SAMPLED_SHAPE shape)
        : CRenderResourceTypeInfo(name, hash, kTextureBases, properties), m_shape(shape) {}

    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        STextureSettings s;
        ReadSettings(list, &s);
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        qhgl::CResource* texture = nullptr;
        qhgl::S_TEXTURE* record = nullptr;
        const std::uint32_t usage = DeviceTextureUsage(s.usage);
        // Sizes below 1 cannot make a texture: the device refuses them and the creation fails.
        if (device != nullptr && s.width > 0 && s.height > 0 && s.depth > 0) {
            switch (m_shape) {
            case E_SAMPLED_SHAPE::Plane:
                if (auto* t = device->CreateEmptyTexture2D(std::uint32_t(s.width), std::uint32_t(s.height),
                                                           s.levelNum, s.pixelFormat, usage)) {
                    t->SetSRGBRead(s.colorSpace == 1 ? 1 : 0);
                    texture = t;
                    record = &t->m_record;
                }
                break;
            case E_SAMPLED_SHAPE::Cube:
                if (auto* t =
                        device->CreateCubeTexture(std::uint32_t(s.width), s.levelNum, s.pixelFormat, usage)) {
                    t->SetSRGBRead(s.colorSpace == 1 ? 1 : 0);
                    texture = t;
                    record = &t->m_record;
                }
                break;
            case E_SAMPLED_SHAPE::Volume:
                if (auto* t = device->CreateVolumeTexture(std::uint32_t(s.width), std::uint32_t(s.height),
                                                          std::uint32_t(s.depth), s.levelNum, s.pixelFormat,
                                                          usage)) {
                    qhgl::CTexture::SelectSRGBView(&t->m_record, device, s.colorSpace == 1 ? 1 : 0);
                    texture = t;
                    record = &t->m_record;
                }
                break;
            }
        }
        if (texture == nullptr) {
            return FailCreation(engine, object);
        }
        ApplySamplerSettings(s, m_shape == E_SAMPLED_SHAPE::Volume, record);
        void* memory = engine->GetObjectAllocator()->Allocate(sizeof(CPlainTextureResource), &kFrameworkTag);
        if (memory == nullptr) {
            texture->Release();
            return FailCreation(engine, object);
        }
        return CompleteCreation(object, new (memory) CPlainTextureResource(record, texture));
    }

    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        ReleaseTextureHolder(engine, object);
    }

private:
    void ReadSettings(const CParameterList* list, STextureSettings* s) const {
        void* destinations[17];
        std::uint32_t sizes[17];
        std::uint32_t n = 0;
        const auto add = [&](void* destination, std::uint32_t size) {
            destinations[n] = destination;
            sizes[n++] = size;
        };
        add(&s->width, 4);
        if (m_shape != E_SAMPLED_SHAPE::Cube) {
            add(&s->height, 4);
        }
        if (m_shape == E_SAMPLED_SHAPE::Volume) {
            add(&s->depth, 4);
        }
        add(&s->mipLodBias, 4);
        add(&s->levelNum, 1);
        add(&s->minMipLevel, 1);
        add(&s->pixelFormat, 1);
        add(&s->colorSpace, 1);
        add(&s->usage, 1);
        add(&s->addressU, 1);
        add(&s->addressV, 1);
        if (m_shape == E_SAMPLED_SHAPE::Volume) {
            add(&s->addressW, 1);
        }
        add(&s->magFilter, 1);
        add(&s->minFilter, 1);
        add(&s->mipFilter, 1);
        add(&s->anisoSampleNum, 1);
        add(&s->locationHint, 1);
        ReadProperties(list, destinations, sizes);
    }

    E_SAMPLED_SHAPE m_shape;
};

// The holders that name the device's targets; they own nothing.
enum class E_TARGET_NAME { DefaultColor, CurrentColor, DefaultDepth, CurrentDepth };

class CDeviceTargetResource final : public CTextureResource {
public:
    explicit CDeviceTargetResource(E_TARGET_NAME name) : m_name(name) {}
    std::uint32_t GetTargetCount() const override { return 1; }
    qhgl::CResource* GetTexture() override {
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        return m_name == E_TARGET_NAME::DefaultDepth && device != nullptr ? device->m_readableDepthTexture
                                                                          : nullptr;
    }
    qhgl::S_TEXTURE* GetTextureRecord() override { return DeviceTextureRecord(GetTexture()); }
    qhgl::CResource* GetTarget(std::uint32_t index) override {
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        if (index != 0 || device == nullptr) {
            return nullptr;
        }
        switch (m_name) {
        case E_TARGET_NAME::DefaultColor:
            return device->m_mainColorTarget;
        case E_TARGET_NAME::CurrentColor:
            return device->GetCurrentRenderTarget(0);
        case E_TARGET_NAME::DefaultDepth:
            return device->m_mainDepthTarget;
        case E_TARGET_NAME::CurrentDepth:
            return device->GetCurrentDepthTarget();
        }
        return nullptr;
    }
    qhgl::CResource* TakeDeviceObject() override { return nullptr; }

private:
    E_TARGET_NAME m_name;
};

class CDeviceTargetTypeInfo final : public CRenderResourceTypeInfo {
public:
    CDeviceTargetTypeInfo(const char* name, std::uint32_t hash, E_TARGET_NAME target)
        : CRenderResourceTypeInfo(name, hash, kTargetBases, {}), m_target(target) {}

    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object, const CParameterList*) override {
        void* memory = engine->GetObjectAllocator()->Allocate(sizeof(CDeviceTargetResource), &kFrameworkTag);
        if (memory == nullptr) {
            return FailCreation(engine, object);
        }
        return CompleteCreation(object, new (memory) CDeviceTargetResource(m_target));
    }
    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        ReleaseTextureHolder(engine, object);
    }
    // The current targets change with every push: their objects have nothing to refresh.
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override {
        return m_target != E_TARGET_NAME::CurrentColor && m_target != E_TARGET_NAME::CurrentDepth;
    }

private:
    E_TARGET_NAME m_target;
};

} // namespace

ResultWord RegisterTextureKinds(CEngine* engine) {
    static CSampledTextureTypeInfo plane("Plane", kPlaneTextureKindHash, kPlaneProperties,
                                         E_SAMPLED_SHAPE::Plane);
    static CSampledTextureTypeInfo cube("Cube", kCubeTextureKindHash, kCubeProperties, E_SAMPLED_SHAPE::Cube);
    static CSampledTextureTypeInfo volume("Volume", kVolumeTextureKindHash, kVolumeProperties,
                                          E_SAMPLED_SHAPE::Volume);
    static CDeviceTargetTypeInfo defaultColor("DefaultColor", kDefaultColorKindHash,
                                              E_TARGET_NAME::DefaultColor);
    static CDeviceTargetTypeInfo currentColor("CurrentColor", kCurrentColorKindHash,
                                              E_TARGET_NAME::CurrentColor);
    static CDeviceTargetTypeInfo defaultDepth("DefaultDepth", kDefaultDepthKindHash,
                                              E_TARGET_NAME::DefaultDepth);
    static CDeviceTargetTypeInfo currentDepth("CurrentDepth", kCurrentDepthKindHash,
                                              E_TARGET_NAME::CurrentDepth);
    CRenderResourceTypeInfo* const kinds[] = {&plane,        &cube,         &volume,      &defaultColor,
                                              &currentColor, &defaultDepth, &currentDepth};
    for (CRenderResourceTypeInfo* kind : kinds) {
        const ResultWord result = engine->RegisterTypeInfo(kind->GetTypeHash(), kind);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return RegisterStaticTextureKinds(engine);
}

} // namespace wexo::impl_qhgl
