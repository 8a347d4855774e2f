// Render-target texture kinds: size rules, target lists, the noise object's staged build and release.
#include "engine/gfx/renderresource/render_target_kinds.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/pixel_format.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderresource/render_target_refresh.h"
#include "engine/gfx/renderresource/texture_kinds.h"

namespace wexo::impl_qhgl {

std::int32_t ResolveScreenRelativeSize(std::int32_t value, std::uint32_t screen) {
    if (value > 0) {
        return value;
    }
    // Shifts of 31 or more leave nothing of any screen size.
    return value == 0 ? std::int32_t(screen) : (-value >= 31 ? 0 : std::int32_t(screen >> -value));
}

std::uint32_t DerivedLevelCount(std::uint32_t width, std::uint32_t height) {
    std::uint32_t size = std::max(width, height);
    std::uint32_t levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

std::uint32_t OutputColourMode(std::uint8_t outputColorSpace, std::uint8_t colorSpace) {
    if (outputColorSpace <= 1) {
        return outputColorSpace;
    }
    return colorSpace <= 1 ? colorSpace : 2u;
}

namespace {

constexpr std::uint32_t kTargetBases[] = {kRenderTargetKindHash};

enum class E_TARGET_SHAPE { Plane, Cube, Array, CubeArray };

struct STargetProperties {
    STextureSettings texture;
    std::uint8_t multiSample = 0;
    std::uint8_t outputColorSpace = 2;
    std::uint32_t noiseObject = 0;
    std::uint8_t neverInternalCopy = 0;
    std::uint8_t needSliceTargets = 0;
    std::uint8_t needAllTargets = 0;
    std::uint32_t flag = 0;
};

constexpr SResourceProperty kPlaneProperties[] = {
    {"Width", kIntProperty},
    {"Height", kIntProperty},
    {"MipLodBias", kFloatProperty},
    {"LevelNum", kByteProperty},
    {"MinMipLevel", kByteProperty},
    {"PixelFormat", kByteProperty},
    {"ColorSpace", kByteProperty},
    {"MultiSample", kByteProperty},
    {"AddressU", kByteProperty},
    {"AddressV", kByteProperty},
    {"MagFilter", kByteProperty},
    {"MinFilter", kByteProperty},
    {"MipFilter", kByteProperty},
    {"AnisoSampleNum", kByteProperty},
    {"LocationHint", kByteProperty},
    {"OutputColorSpace", kByteProperty},
    {"NoiseParameterObjectNameHash", kHashProperty},
    {"NeverInternalCopy", kByteProperty},
};
constexpr SResourceProperty kCubeProperties[] = {
    {"Width", kIntProperty},           {"MipLodBias", kFloatProperty},  {"LevelNum", kByteProperty},
    {"MinMipLevel", kByteProperty},    {"PixelFormat", kByteProperty},  {"ColorSpace", kByteProperty},
    {"MultiSample", kByteProperty},    {"AddressU", kByteProperty},     {"AddressV", kByteProperty},
    {"MagFilter", kByteProperty},      {"MinFilter", kByteProperty},    {"MipFilter", kByteProperty},
    {"AnisoSampleNum", kByteProperty}, {"LocationHint", kByteProperty}, {"OutputColorSpace", kByteProperty},
};
constexpr SResourceProperty kArrayProperties[] = {
    {"Width", kIntProperty},
    {"Height", kIntProperty},
    {"Depth", kIntProperty},
    {"MipLodBias", kFloatProperty},
    {"LevelNum", kByteProperty},
    {"MinMipLevel", kByteProperty},
    {"PixelFormat", kByteProperty},
    {"ColorSpace", kByteProperty},
    {"MultiSample", kByteProperty},
    {"AddressU", kByteProperty},
    {"AddressV", kByteProperty},
    {"MagFilter", kByteProperty},
    {"MinFilter", kByteProperty},
    {"MipFilter", kByteProperty},
    {"AnisoSampleNum", kByteProperty},
    {"LocationHint", kByteProperty},
    {"OutputColorSpace", kByteProperty},
    {"NeedSliceTargets", kByteProperty},
    {"NeedAllTargets", kByteProperty},
    {"Flag", kHashProperty},
    {"NeverInternalCopy", kByteProperty},
};
constexpr SResourceProperty kCubeArrayProperties[] = {
    {"Width", kIntProperty},         {"Depth", kIntProperty},
    {"MipLodBias", kFloatProperty},  {"LevelNum", kByteProperty},
    {"MinMipLevel", kByteProperty},  {"PixelFormat", kByteProperty},
    {"ColorSpace", kByteProperty},   {"MultiSample", kByteProperty},
    {"AddressU", kByteProperty},     {"AddressV", kByteProperty},
    {"MagFilter", kByteProperty},    {"MinFilter", kByteProperty},
    {"MipFilter", kByteProperty},    {"AnisoSampleNum", kByteProperty},
    {"LocationHint", kByteProperty}, {"OutputColorSpace", kByteProperty},
};

class CRenderTargetTypeInfo final : public CRenderResourceTypeInfo {
public:
    CRenderTargetTypeInfo(const char* name, std::uint32_t hash, std::span<const SResourceProperty> properties,
                          E_TARGET_SHAPE shape)
        : CRenderResourceTypeInfo(name, hash, kTargetBases, properties), m_shape(shape) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;

private:
    void Read(const CParameterList* list, STargetProperties* p) const;
    E_TARGET_SHAPE m_shape;
};

void CRenderTargetTypeInfo::Read(const CParameterList* list, STargetProperties* p) const {
    // Destinations by property name, in the kind's own enumeration order.
    STextureSettings& t = p->texture;
    void* destinations[24];
    std::uint32_t sizes[24];
    const std::span<const SResourceProperty> properties = Properties();
    for (std::uint32_t i = 0; i < properties.size(); ++i) {
        const std::string_view name = properties[i].name;
        void* at = nullptr;
        std::uint32_t size = 1;
        if (name == "Width") {
            at = &t.width, size = 4;
        } else if (name == "Height") {
            at = &t.height, size = 4;
        } else if (name == "Depth") {
            at = &t.depth, size = 4;
        } else if (name == "MipLodBias") {
            at = &t.mipLodBias, size = 4;
        } else if (name == "LevelNum") {
            at = &t.levelNum;
        } else if (name == "MinMipLevel") {
            at = &t.minMipLevel;
        } else if (name == "PixelFormat") {
            at = &t.pixelFormat;
        } else if (name == "ColorSpace") {
            at = &t.colorSpace;
        } else if (name == "MultiSample") {
            at = &p->multiSample;
        } else if (name == "AddressU") {
            at = &t.addressU;
        } else if (name == "AddressV") {
            at = &t.addressV;
        } else if (name == "MagFilter") {
            at = &t.magFilter;
        } else if (name == "MinFilter") {
            at = &t.minFilter;
        } else if (name == "MipFilter") {
            at = &t.mipFilter;
        } else if (name == "AnisoSampleNum") {
            at = &t.anisoSampleNum;
        } else if (name == "LocationHint") {
            at = &t.locationHint;
        } else if (name == "OutputColorSpace") {
            at = &p->outputColorSpace;
        } else if (name == "NoiseParameterObjectNameHash") {
            at = &p->noiseObject, size = 4;
        } else if (name == "NeverInternalCopy") {
            at = &p->neverInternalCopy;
        } else if (name == "NeedSliceTargets") {
            at = &p->needSliceTargets;
        } else if (name == "NeedAllTargets") {
            at = &p->needAllTargets;
        } else if (name == "Flag") {
            at = &p->flag, size = 4;
        }
        destinations[i] = at;
        sizes[i] = size;
    }
    ReadProperties(list, destinations, sizes);
}

ResultWord CRenderTargetTypeInfo::Create(CWorkerContext* context, CEngine* engine, CObject* object,
                                         const CParameterList* list) {
    STargetProperties p;
    Read(list, &p);
    STextureSettings& s = p.texture;
    CRenderer* renderer = GetEngineRenderer(engine);
    const std::uint32_t screenWidth = renderer != nullptr ? renderer->ScreenWidth() : 0;
    const std::uint32_t screenHeight = renderer != nullptr ? renderer->ScreenHeight() : 0;
    const bool planar = m_shape == E_TARGET_SHAPE::Plane || m_shape == E_TARGET_SHAPE::Array;
    const bool screenRelative = planar && (s.width <= 0 || s.height <= 0);
    const std::int32_t width = planar ? ResolveScreenRelativeSize(s.width, screenWidth) : s.width;
    const std::int32_t height = planar ? ResolveScreenRelativeSize(s.height, screenHeight) : s.width;
    std::uint32_t levels = s.levelNum;
    bool derived = false;
    if (m_shape == E_TARGET_SHAPE::Plane && levels == 0 && width > 0 && height > 0) {
        levels = DerivedLevelCount(std::uint32_t(width), std::uint32_t(height));
        derived = true;
    }
    const std::uint32_t colourMode = OutputColourMode(p.outputColorSpace, s.colorSpace);
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    if (device == nullptr || width <= 0 || height <= 0 || s.depth <= 0) {
        return FailCreation(engine, object);
    }
    qhgl::CResource* texture = nullptr;
    qhgl::CRenderTarget* levelTargets = nullptr;
    std::uint32_t levelTargetCount = 0;
    std::uint32_t targetCount = 0;
    std::uint32_t flags = std::uint32_t(s.pixelFormat) << 8;
    qhgl::u32 textureLevels = 0;
    switch (m_shape) {
    case E_TARGET_SHAPE::Plane:
    case E_TARGET_SHAPE::Array: {
        const bool array = m_shape == E_TARGET_SHAPE::Array;
        qhgl::CTexture* t =
            array ? device->CreateRenderTargetArray(std::uint32_t(width), std::uint32_t(height),
                                                    std::uint32_t(s.depth), levels, s.pixelFormat,
                                                    p.multiSample, colourMode, p.needSliceTargets != 0)
                  : device->CreateRenderTarget(std::uint32_t(width), std::uint32_t(height), levels,
                                               s.pixelFormat, p.multiSample, colourMode);
        if (t == nullptr) {
            return FailCreation(engine, object);
        }
        t->SetSRGBRead(s.colorSpace == 1 ? 1 : 0);
        ApplySamplerSettings(s, false, &t->m_record);
        texture = t;
        levelTargets = t->m_renderTargets;
        levelTargetCount = t->m_renderTargetCount;
        textureLevels = t->m_record.MipCount();
        if (array) {
            targetCount = ((p.needSliceTargets != 0 ? std::uint32_t(s.depth) : 0u) +
                           (p.needAllTargets != 0 ? 1u : 0u)) *
                          textureLevels;
            flags |= kTargetHolderArray | (p.needSliceTargets != 0 ? kTargetHolderSliceTargets : 0u);
        } else {
            targetCount = textureLevels;
            flags |= derived ? kTargetHolderDerivedLevels : 0u;
            flags |= screenRelative ? kTargetHolderScreenRelative : 0u;
        }
        flags |= p.neverInternalCopy != 0 ? kTargetHolderNeverInternalCopy : 0u;
        break;
    }
    case E_TARGET_SHAPE::Cube:
    case E_TARGET_SHAPE::CubeArray: {
        const bool array = m_shape == E_TARGET_SHAPE::CubeArray;
        const std::uint32_t cubes = array ? std::uint32_t(s.depth) : 1u;
        qhgl::CCubeTexture* t = device->CreateCubeRenderTarget(std::uint32_t(width), cubes, levels,
                                                               s.pixelFormat, p.multiSample, colourMode);
        if (t == nullptr) {
            return FailCreation(engine, object);
        }
        // The cube kinds read their sampling properties but keep the device's initial sampling state.
        t->SetSRGBRead(s.colorSpace == 1 ? 1 : 0);
        texture = t;
        levelTargets = t->m_renderTargets;
        levelTargetCount = t->m_renderTargetCount;
        textureLevels = t->m_record.MipCount();
        targetCount = 6 * textureLevels * cubes;
        flags |= array ? kTargetHolderArray | kTargetHolderSliceTargets : 0u;
        break;
    }
    }
    if (targetCount == 0) {
        texture->Release();
        return FailCreation(engine, object);
    }
    const std::uint64_t bytes =
        sizeof(CRenderTargetTextureResource) + std::uint64_t(targetCount) * sizeof(void*);
    void* memory = engine->GetObjectAllocator()->AllocateCleared(bytes, &kFrameworkTag);
    if (memory == nullptr) {
        texture->Release();
        return FailCreation(engine, object);
    }
    auto* holder = new (memory) CRenderTargetTextureResource();
    holder->m_targets = reinterpret_cast<qhgl::CResource**>(holder + 1);
    const auto levelTarget = [&](std::uint32_t index) -> qhgl::CResource* {
        return index < levelTargetCount ? &levelTargets[index] : nullptr;
    };
    std::uint32_t n = 0;
    if (m_shape == E_TARGET_SHAPE::Array) {
        if (p.needAllTargets != 0) {
            for (std::uint32_t l = 0; l < textureLevels; ++l) {
                holder->m_targets[n++] = levelTarget(l);
            }
        }
        if (p.needSliceTargets != 0) {
            for (std::uint32_t slice = 0; slice < std::uint32_t(s.depth); ++slice) {
                for (std::uint32_t l = 0; l < textureLevels; ++l) {
                    holder->m_targets[n++] = levelTarget((slice + 1) * textureLevels + l);
                }
            }
        }
    } else {
        // Plane: one per level; cubes: face-major per cube, as the device lays its face targets out.
        for (; n < targetCount; ++n) {
            holder->m_targets[n] = levelTarget(n);
        }
    }
    holder->m_levelWord = targetCount & 0x7FFFFFu;
    holder->m_requestedWidth = std::int16_t(s.width);
    holder->m_requestedHeight = std::int16_t(planar ? s.height : s.width);
    holder->m_screenWidth = std::int16_t(screenWidth);
    holder->m_screenHeight = std::int16_t(screenHeight);
    holder->m_flags = flags;
    holder->m_texture = texture;
    if (m_shape == E_TARGET_SHAPE::Plane && p.noiseObject != 0) {
        if (CObjectReference* reference = engine->FindObjectByNameHash(context, p.noiseObject)) {
            if (CObject* noise = CObjectReference::Get(reference)) {
                noise->AddRef();
                holder->m_noiseObject = noise;
            }
            CObjectReference::Release(reference, context, engine);
        }
    }
    // "Plane" and "Array" leave step 0 for the noise object's build.
    return CompleteCreation(object, holder, planar ? 0xFEu : 0xFFu);
}

ResultWord CRenderTargetTypeInfo::BuildStep(CWorkerContext* context, CEngine* engine, CObject* object,
                                            std::uint32_t* step, bool* failed) {
    auto* holder = static_cast<CRenderTargetTextureResource*>(object->m_instance);
    if (holder == nullptr) {
        *failed = true;
        return MakeResult(false);
    }
    if (*step != 0) {
        return MakeResult(*step == 1);
    }
    if (CObject* noise = holder->m_noiseObject) {
        if (!IsSuccess(noise->Build(context, engine))) {
            return MakeResult(false);
        }
        if (noise->m_instance == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
    }
    *step = 1;
    return MakeResult(true);
}

void CRenderTargetTypeInfo::ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) {
    auto* holder = static_cast<CRenderTargetTextureResource*>(object->m_instance);
    if (holder != nullptr) {
        if (holder->m_noiseObject != nullptr) {
            holder->m_noiseObject->Release(context, engine);
            holder->m_noiseObject = nullptr;
        }
        SetRenderTargetAlias(holder, engine, nullptr);
    }
    ReleaseTextureHolder(engine, object);
}

constexpr SResourceProperty kSurfaceProperties[] = {
    {"Width", kIntProperty},       {"Height", kIntProperty},       {"PixelFormat", kByteProperty},
    {"ColorSpace", kByteProperty}, {"MultiSample", kByteProperty}, {"LocationHint", kByteProperty},
};

// The holder of a bare render target: one target, nothing to sample.
class CSurfaceResource final : public CTextureResource {
public:
    explicit CSurfaceResource(qhgl::CResource* target) : m_target(target) {}
    std::uint32_t GetTargetCount() const override { return 1; }
    qhgl::CResource* GetTexture() override { return nullptr; }
    qhgl::S_TEXTURE* GetTextureRecord() override { return nullptr; }
    qhgl::CResource* GetTarget(std::uint32_t index) override { return index == 0 ? m_target : nullptr; }
    qhgl::CResource* TakeDeviceObject() override {
        qhgl::CResource* target = m_target;
        m_target = nullptr;
        return target;
    }

private:
    qhgl::CResource* m_target;
};

class CSurfaceTypeInfo final : public CRenderResourceTypeInfo {
public:
    CSurfaceTypeInfo()
        : CRenderResourceTypeInfo("Surface", kSurfaceKindHash, kTargetBases, kSurfaceProperties) {}

    ResultWord Create(CWorkerContext*, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::int32_t width = 16, height = 16;
        std::uint8_t format = 1, colorSpace = 1, multiSample = 0, locationHint = 0;
        void* const destinations[] = {&width, &height, &format, &colorSpace, &multiSample, &locationHint};
        const std::uint32_t sizes[] = {4, 4, 1, 1, 1, 1};
        ReadProperties(list, destinations, sizes);
        // Sizes of 0 or less take the screen's (no shift rule for this kind).
        CRenderer* renderer = GetEngineRenderer(engine);
        if (width <= 0) {
            width = renderer != nullptr ? std::int32_t(renderer->ScreenWidth()) : 0;
        }
        if (height <= 0) {
            height = renderer != nullptr ? std::int32_t(renderer->ScreenHeight()) : 0;
        }
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        qhgl::CRenderTarget* target =
            device != nullptr && width > 0 && height > 0
                ? device->CreateRenderTargetTexture(std::uint32_t(width), std::uint32_t(height), format,
                                                    multiSample, colorSpace <= 1 ? colorSpace : 2,
                                                    qhgl::IsDepthFormat(format), false)
                : nullptr;
        if (target == nullptr) {
            return FailCreation(engine, object);
        }
        void* memory = engine->GetObjectAllocator()->Allocate(sizeof(CSurfaceResource), &kFrameworkTag);
        if (memory == nullptr) {
            target->Release();
            return FailCreation(engine, object);
        }
        return CompleteCreation(object, new (memory) CSurfaceResource(target));
    }

    void ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) override {
        ReleaseTextureHolder(engine, object);
    }
};

} // namespace

ResultWord RegisterRenderTargetKinds(CEngine* engine) {
    static CSurfaceTypeInfo surface;
    static CRenderTargetTypeInfo plane("Plane", kPlaneTargetKindHash, kPlaneProperties,
                                       E_TARGET_SHAPE::Plane);
    static CRenderTargetTypeInfo cube("Cube", kCubeTargetKindHash, kCubeProperties, E_TARGET_SHAPE::Cube);
    static CRenderTargetTypeInfo array("Array", kArrayTargetKindHash, kArrayProperties,
                                       E_TARGET_SHAPE::Array);
    static CRenderTargetTypeInfo cubeArray("CubeArray", kCubeArrayTargetKindHash, kCubeArrayProperties,
                                           E_TARGET_SHAPE::CubeArray);
    for (CRenderResourceTypeInfo* kind :
         std::initializer_list<CRenderResourceTypeInfo*>{&surface, &plane, &cube, &array, &cubeArray}) {
        const ResultWord result = engine->RegisterTypeInfo(kind->GetTypeHash(), kind);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return MakeResult(true);
}

} // namespace wexo::impl_qhgl
