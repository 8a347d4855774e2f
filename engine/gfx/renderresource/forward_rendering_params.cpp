// The forward-rendering parameter set: creation with its shader references, the build that creates the
// whole target set on the device, and the release through the renderer's deferred release.
#include "engine/gfx/renderresource/forward_rendering_params.h"

#include <cmath>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/renderer/deferred_release.h"
#include "engine/gfx/renderer/renderer.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kRenderBases[] = {kRenderKindHash};
constexpr std::uint32_t kTwoIntsProperty = 0x4000002u;
constexpr SResourceProperty kProperties[] = {
    {"RenderTargetResolution", kTwoIntsProperty},
    {"IsEnabledSSSS", kIntProperty},
    {"IsEnabledLowResolutionBufferEffect", kIntProperty},
    {"IsEnabledTsb", kIntProperty},
    {"IsEnabledLocalLightShadow", kIntProperty},
    {"IsEnabledToonEdge2", kIntProperty},
    {"IsEnabledRefraction", kIntProperty},
    {"NumOfPointLight", kIntProperty},
    {"NumOfSpotLight", kIntProperty},
    {"NeverInternalCopy", kIntProperty},
};
static_assert(qhgl::ComputeNameHash("RenderTargetResolution") == 0xAE23ED33u);
static_assert(qhgl::ComputeNameHash("IsEnabledLocalLightShadow") == 0x0B3A6FDEu);
static_assert(qhgl::ComputeNameHash("NeverInternalCopy") == 0xDC0732A2u);

constexpr std::uint32_t kSubsurfaceShader = 0x843395D3u;
constexpr std::uint32_t kAlwaysShaders[2] = {0x4759A648u, 0x12690083u};
constexpr std::uint32_t kTsbShaders[2] = {0xB208D0BAu, 0x5929A0F6u};
constexpr std::uint32_t kToonEdgeShader = 0xACAD776Du;
constexpr std::uint32_t kExtraShader = 0x6CA7130Cu;
constexpr std::uint32_t kTsbLevels = 7;

// Engine pixel-format numbers of the targets.
constexpr std::int32_t kFormatToonEdge = 1;
constexpr std::int32_t kFormatShadowColour = 2;
constexpr std::int32_t kFormatColour = 3;
constexpr std::int32_t kFormatScene = 5;
constexpr std::int32_t kFormatDepth = 78;
constexpr std::int32_t kFormatUnordered = 106;
constexpr std::int32_t kFormatWide = 107;
constexpr std::int32_t kFormatAuxiliary = 108;

CObject* HoldNamedObject(CWorkerContext* context, CEngine* engine, std::uint32_t nameHash) {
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

void ReleaseHeld(CWorkerContext* context, CEngine* engine, CObject*& object) {
    if (object == nullptr) {
        return;
    }
    if (object->m_heldReference != nullptr) {
        CObjectReference::ReleaseStrong(object->m_heldReference, context, engine);
    } else {
        object->Release(context, engine);
    }
    object = nullptr;
}

void Retire(CRenderer* renderer, qhgl::CResource*& object) {
    if (object == nullptr) {
        return;
    }
    if (renderer == nullptr || !QueueDeferredRelease(renderer->DeferredReleases(), object)) {
        object->Release();
    }
    object = nullptr;
}

// A render target of one level in an engine format. Render targets are made without initial contents,
// so the never-internal-copy form takes the same path.
qhgl::CTexture* Target(qhgl::CGraphicsDevice* device, std::int32_t width, std::int32_t height,
                       std::uint32_t levels, std::int32_t format) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    return device->CreateRenderTarget(std::uint32_t(width), std::uint32_t(height), levels, format, 0, 0);
}

// One texture object per level but the last, each reading only that level; false (and none kept) when one
// cannot be made.
bool MakeLevelViews(qhgl::CGraphicsDevice* device, qhgl::CResource* chain, qhgl::CResource* (&views)[6],
                    CRenderer* renderer) {
    if (chain == nullptr || views[0] != nullptr) {
        return chain != nullptr;
    }
    auto* texture = static_cast<qhgl::CTexture*>(chain);
    const std::uint32_t levels = texture->m_record.MipCount();
    for (std::uint32_t level = 0; level + 1 < levels && level < 6; ++level) {
        qhgl::CTexture* view = device->CloneTexture2D(texture);
        if (view == nullptr || !qhgl::CTexture::SetMipRange(&view->m_record, device, level, level)) {
            if (view != nullptr) {
                view->Release();
            }
            for (qhgl::CResource*& made : views) {
                Retire(renderer, made);
            }
            return false;
        }
        views[level] = view;
    }
    return true;
}

// Clears the six sampler-state bits the shadow colour textures do not use.
void ClearSamplerBits(qhgl::CResource* texture) {
    if (texture != nullptr) {
        static_cast<qhgl::CTexture*>(texture)->m_record.samplerKey &= ~std::uint64_t(0xFC00u);
    }
}

class CForwardRenderingParamsTypeInfo final : public CRenderResourceTypeInfo {
public:
    CForwardRenderingParamsTypeInfo()
        : CRenderResourceTypeInfo("FullSpecForwardRenderingParams", kForwardRenderingParamsHash, kRenderBases,
                                  kProperties) {}

    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override {
        std::int32_t resolution[2] = {0, 0};
        std::int32_t v[9] = {1, 1, 1, 0, 0, 1, 8, 8, 0};
        void* const destinations[] = {resolution, &v[0], &v[1], &v[2], &v[3],
                                      &v[4],      &v[5], &v[6], &v[7], &v[8]};
        const std::uint32_t sizes[] = {8, 4, 4, 4, 4, 4, 4, 4, 4, 4};
        ReadProperties(list, destinations, sizes);
        void* memory =
            engine->GetObjectAllocator()->Allocate(sizeof(CForwardRenderingParams), &kFrameworkTag);
        if (memory == nullptr) {
            return FailCreation(engine, object);
        }
        auto* p = new (memory) CForwardRenderingParams();
        const std::uint32_t slots[7] = {v[0] > 0 ? kSubsurfaceShader : 0u,
                                        kAlwaysShaders[0],
                                        kAlwaysShaders[1],
                                        0u,
                                        v[2] > 0 ? kTsbShaders[0] : 0u,
                                        v[2] > 0 ? kTsbShaders[1] : 0u,
                                        v[4] != 0 ? kToonEdgeShader : 0u};
        for (std::uint32_t i = 0; i < 7; ++i) {
            if (slots[i] != 0) {
                p->m_shaders[i] = HoldNamedObject(context, engine, slots[i]);
            }
        }
        // Refraction and never-internal-copy are always on; one spot-light slice and no point-light cubes.
        v[5] = 1;
        v[6] = 0;
        v[7] = 1;
        v[8] = 1;
        p->m_width = resolution[0];
        p->m_height = resolution[1];
        p->m_flags = (v[0] != 0 ? kForwardSubsurface : 0u) | (v[1] != 0 ? kForwardLowResolution : 0u) |
                     (v[2] != 0 ? kForwardTsb : 0u) | (v[3] != 0 ? kForwardLocalLightShadow : 0u) |
                     (v[4] != 0 ? kForwardToonEdge2 : 0u) | kForwardRefraction | kForwardNeverInternalCopy;
        p->m_pointLightCount = v[6];
        p->m_spotLightCount = v[7];
        p->m_extraShader = HoldNamedObject(context, engine, kExtraShader);
        return CompleteCreation(object, p, 0xFEu);
    }

    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override {
        auto* p = static_cast<CForwardRenderingParams*>(object->m_instance);
        if (p == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        if (*step != 0) {
            return MakeResult(*step == 1);
        }
        for (CObject* shader : p->m_shaders) {
            if (shader == nullptr) {
                continue;
            }
            if (!IsSuccess(shader->Build(context, engine))) {
                return MakeResult(false);
            }
            if (shader->m_instance == nullptr) {
                *failed = true;
                return MakeResult(false);
            }
        }
        qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
        if (device == nullptr) {
            *failed = true;
            return MakeResult(false);
        }
        const bool error = !CreateTargets(device, GetEngineRenderer(engine), *p) || !AllPresent(*p);
        if (error) {
            *failed = true;
            return MakeResult(false);
        }
        p->m_flags |= kForwardBuilt;
        *step = 1;
        return MakeResult(true);
    }

    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override {
        if (auto* p = static_cast<CForwardRenderingParams*>(object->m_instance)) {
            for (CObject*& shader : p->m_shaders) {
                ReleaseHeld(context, engine, shader);
            }
            CRenderer* renderer = GetEngineRenderer(engine);
            for (qhgl::CResource** target : Targets(*p)) {
                Retire(renderer, *target);
            }
            ReleaseHeld(context, engine, p->m_extraShader);
            p->m_flags = 0;
            p->~CForwardRenderingParams();
            engine->GetObjectAllocator()->Free(p);
        }
        object->ClearInstance();
        CObjectList::Clear(object, engine);
    }

private:
    struct STargetList {
        qhgl::CResource** items[40];
        std::uint32_t count = 0;
        qhgl::CResource*** begin() { return items; }
        qhgl::CResource*** end() { return items + count; }
    };
    static STargetList Targets(CForwardRenderingParams& p) {
        STargetList list;
        const auto add = [&](qhgl::CResource*& r) { list.items[list.count++] = &r; };
        for (auto* group : {&p.m_colour[0],
                            &p.m_colour[1],
                            &p.m_lowResolutionColour,
                            &p.m_lowResolutionAuxiliary,
                            &p.m_subsurface[0],
                            &p.m_subsurface[1],
                            &p.m_subsurface[2],
                            &p.m_scene,
                            &p.m_shadow,
                            &p.m_pointShadowCubes,
                            &p.m_pointShadowDepth,
                            &p.m_spotShadowArray,
                            &p.m_spotShadowDepth,
                            &p.m_refraction,
                            &p.m_tsbChain,
                            &p.m_tsbHalf,
                            &p.m_halfAuxiliary[0],
                            &p.m_halfAuxiliary[1],
                            &p.m_toonEdge,
                            &p.m_toonEdgeUnordered[0],
                            &p.m_toonEdgeUnordered[1],
                            &p.m_tsbHalfChain}) {
            add(*group);
        }
        for (qhgl::CResource*& view : p.m_tsbChainViews) {
            add(view);
        }
        for (qhgl::CResource*& view : p.m_tsbHalfChainViews) {
            add(view);
        }
        return list;
    }

    // Creates the targets the flags ask for; false when the "Tsb" chains could not be completed (the
    // others are made all the same).
    static bool CreateTargets(qhgl::CGraphicsDevice* device, CRenderer* renderer,
                              CForwardRenderingParams& p) {
        const std::int32_t w = p.m_width;
        const std::int32_t h = p.m_height;
        const std::int32_t hw = w / 2;
        const std::int32_t hh = h / 2;
        const auto make = [&](qhgl::CResource*& slot, std::int32_t x, std::int32_t y, std::uint32_t levels,
                              std::int32_t format) {
            if (slot == nullptr) {
                slot = Target(device, x, y, levels, format);
            }
        };
        make(p.m_colour[0], w, h, 1, kFormatColour);
        make(p.m_colour[1], w, h, 1, kFormatColour);
        if ((p.m_flags & kForwardLowResolution) != 0) {
            make(p.m_lowResolutionColour, hw, hh, 1, kFormatColour);
            make(p.m_lowResolutionAuxiliary, hw, hh, 1, kFormatAuxiliary);
        }
        if ((p.m_flags & kForwardSubsurface) != 0) {
            make(p.m_subsurface[0], w, h, 1, kFormatWide);
            make(p.m_subsurface[1], w, h, 1, kFormatColour);
            make(p.m_subsurface[2], w, h, 1, kFormatWide);
        }
        make(p.m_scene, w, h, 1, kFormatScene);
        make(p.m_shadow, 1024, 1024, 1, kFormatDepth);
        if ((p.m_flags & kForwardLocalLightShadow) != 0) {
            if (p.m_pointLightCount > 0 && p.m_pointShadowCubes == nullptr) {
                p.m_pointShadowCubes = device->CreateCubeRenderTarget(256, std::uint32_t(p.m_pointLightCount),
                                                                      1, kFormatShadowColour, 0, 0);
                ClearSamplerBits(p.m_pointShadowCubes);
                make(p.m_pointShadowDepth, 256, 256, 1, kFormatDepth);
            }
            if (p.m_spotLightCount > 0 && p.m_spotShadowArray == nullptr) {
                p.m_spotShadowArray = device->CreateRenderTargetArray(
                    1024, 1024, std::uint32_t(p.m_spotLightCount), 1, kFormatShadowColour, 0, 0, true);
                ClearSamplerBits(p.m_spotShadowArray);
                make(p.m_spotShadowDepth, 1024, 1024, 1, kFormatDepth);
            }
        }
        if ((p.m_flags & kForwardRefraction) != 0) {
            make(p.m_refraction, w, h, 1, kFormatAuxiliary);
        }
        bool chainsComplete = true;
        if ((p.m_flags & kForwardTsb) != 0) {
            std::int32_t cw = 0, ch = 0, halfW = 0, halfH = 0;
            TsbChainSize(w, h, &cw, &ch);
            TsbChainSize(w >> 1, h >> 1, &halfW, &halfH);
            make(p.m_tsbChain, cw, ch, kTsbLevels, kFormatWide);
            make(p.m_tsbHalfChain, halfW, halfH, kTsbLevels, kFormatWide);
            const bool full = MakeLevelViews(device, p.m_tsbChain, p.m_tsbChainViews, renderer);
            const bool half =
                full && MakeLevelViews(device, p.m_tsbHalfChain, p.m_tsbHalfChainViews, renderer);
            if (!full || !half || p.m_tsbChainViews[0] == nullptr || p.m_tsbHalfChainViews[0] == nullptr) {
                Retire(renderer, p.m_tsbChain);
                Retire(renderer, p.m_tsbHalfChain);
                for (qhgl::CResource*& view : p.m_tsbChainViews) {
                    Retire(renderer, view);
                }
                for (qhgl::CResource*& view : p.m_tsbHalfChainViews) {
                    Retire(renderer, view);
                }
                chainsComplete = false;
            }
            make(p.m_tsbHalf, hw, hh, 1, kFormatWide);
            make(p.m_halfAuxiliary[0], hw, hh, 1, kFormatShadowColour);
            make(p.m_halfAuxiliary[1], hw, hh, 1, kFormatShadowColour);
        }
        if ((p.m_flags & kForwardToonEdge2) != 0) {
            make(p.m_toonEdge, w, h, 1, kFormatToonEdge);
            for (qhgl::CResource*& unordered : p.m_toonEdgeUnordered) {
                if (unordered == nullptr && w > 0 && h > 0) {
                    unordered = device->CreateEmptyTexture2DEx(std::uint32_t(w), std::uint32_t(h), 1,
                                                               kFormatUnordered, 0, true, 0);
                }
            }
        }
        return chainsComplete;
    }

    static bool AllPresent(const CForwardRenderingParams& p) {
        bool ok = p.m_colour[0] != nullptr && p.m_colour[1] != nullptr && p.m_scene != nullptr &&
                  p.m_shadow != nullptr;
        if ((p.m_flags & kForwardLowResolution) != 0) {
            ok = ok && p.m_lowResolutionColour != nullptr && p.m_lowResolutionAuxiliary != nullptr;
        }
        if ((p.m_flags & kForwardSubsurface) != 0) {
            ok = ok && p.m_subsurface[0] != nullptr && p.m_subsurface[1] != nullptr &&
                 p.m_subsurface[2] != nullptr && p.m_shaders[0] != nullptr;
        }
        if ((p.m_flags & kForwardLocalLightShadow) != 0) {
            if (p.m_pointLightCount != 0) {
                ok = ok && p.m_pointShadowCubes != nullptr && p.m_pointShadowDepth != nullptr;
            }
            if (p.m_spotLightCount != 0) {
                ok = ok && p.m_spotShadowArray != nullptr && p.m_spotShadowDepth != nullptr;
            }
        }
        if ((p.m_flags & kForwardRefraction) != 0) {
            ok = ok && p.m_refraction != nullptr;
        }
        if ((p.m_flags & kForwardTsb) != 0) {
            ok = ok && p.m_tsbChain != nullptr && p.m_tsbHalf != nullptr && p.m_halfAuxiliary[0] != nullptr &&
                 p.m_halfAuxiliary[1] != nullptr && p.m_shaders[4] != nullptr && p.m_shaders[5] != nullptr;
            for (const qhgl::CResource* view : p.m_tsbChainViews) {
                ok = ok && view != nullptr;
            }
        }
        if ((p.m_flags & kForwardToonEdge2) != 0) {
            ok = ok && p.m_toonEdge != nullptr && p.m_toonEdgeUnordered[0] != nullptr &&
                 p.m_toonEdgeUnordered[1] != nullptr && p.m_shaders[6] != nullptr;
        }
        return ok;
    }
};

} // namespace

void TsbChainSize(std::int32_t width, std::int32_t height, std::int32_t* outWidth, std::int32_t* outHeight) {
    std::int32_t w = width;
    std::int32_t h = height;
    if (width > height && width < 64) {
        w = 64;
        h = std::int32_t(std::floor(double(height) * 64.0 / double(width)));
    } else if (height >= width && height < 64 && height > 0) {
        h = 64;
        w = std::int32_t(std::floor(double(width) * 64.0 / double(height)));
    }
    *outWidth = w;
    *outHeight = h;
}

ResultWord RegisterForwardRenderingParamsKind(CEngine* engine) {
    static CForwardRenderingParamsTypeInfo info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

} // namespace wexo::impl_qhgl
