// Alias links, screen-relative re-creation and noise refresh of render-target holders.
#include "engine/gfx/renderresource/render_target_refresh.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/renderer/deferred_release.h"
#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/renderresource/parameter_kinds.h"
#include "engine/gfx/shader_state/render_resource.h"
#include "engine/gfx/shader_state/shader_render_state.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kLevelCountMask = 0x7FFFFFu;
constexpr std::uint32_t kAlternativeShift = 23;
constexpr std::uint32_t kAlternativeMask = 0xFFu << kAlternativeShift;
constexpr std::uint32_t kNoiseValidBit = 1u << 31;
// Chains longer than this are malformed (a cycle); they resolve to nothing.
constexpr int kMaxAliasDepth = 64;
constexpr float kDrawnFlag = -1.0f;

std::atomic<NoiseDrawer> g_noiseDrawer{nullptr};

// The holder at the end of the chain, or null when a link leads to no render-target payload.
CRenderTargetTextureResource* EndOfChain(CRenderTargetTextureResource* holder) {
    for (int depth = 0; holder != nullptr && depth < kMaxAliasDepth; ++depth) {
        if (holder->m_alias == nullptr) {
            return holder;
        }
        holder = holder->Linked();
    }
    return nullptr;
}

qhgl::CTexture* AsTexture(qhgl::CResource* resource) {
    return static_cast<qhgl::CTexture*>(resource);
}

// Hands a device object to the renderer's deferred release (released at once without a renderer).
void RetireTexture(CRenderer* renderer, qhgl::CResource* texture) {
    if (renderer == nullptr || !QueueDeferredRelease(renderer->DeferredReleases(), texture)) {
        texture->Release();
    }
}

std::int32_t RequiredSize(std::int16_t requested, std::uint32_t screen, float scale) {
    if (requested > 0) {
        return requested;
    }
    const std::int32_t shifted = std::int32_t(screen) >> std::min(-std::int32_t(requested), 31);
    return std::int32_t(float(shifted) * scale);
}

qhgl::CTexture* Recreate(CRenderer* renderer, qhgl::CTexture* previous, std::uint32_t width,
                         std::uint32_t height, std::uint32_t flags) {
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    if (device == nullptr || width == 0 || height == 0) {
        return nullptr;
    }
    const qhgl::S_TEXTURE& record = previous->m_record;
    std::uint32_t levels = record.MipCount();
    if ((flags & kTargetHolderDerivedLevels) != 0) {
        levels = std::min(levels, DerivedLevelCount(width, height));
    }
    const std::int32_t multisample = std::int32_t(previous->m_multisampleIndex);
    const std::uint32_t colourMode =
        previous->m_renderTargetCount != 0 ? std::uint32_t(previous->m_renderTargets[0].m_srgb) : 0u;
    // Render targets are made without initial contents, so "never internal copy" needs no other path.
    qhgl::CTexture* made =
        (flags & kTargetHolderArray) != 0
            ? device->CreateRenderTargetArray(width, height, record.depth, levels, record.Format(),
                                              multisample, colourMode,
                                              (flags & kTargetHolderSliceTargets) != 0)
            : device->CreateRenderTarget(width, height, levels, record.Format(), multisample, colourMode);
    if (made == nullptr) {
        return nullptr;
    }
    // Sampling follows the old texture: word 0 but its bits 4 and 5, word 1's low three bits and bit 3,
    // the level-of-detail bias.
    const std::uint64_t from = record.samplerKey;
    const std::uint64_t to = made->m_record.samplerKey;
    const std::uint64_t word0 = (from & ~0x30ull & 0xFFFFull) | (to & 0x30ull);
    const std::uint64_t word1 = (((to >> 16) & 0xFFFFull) & ~0xFull) | ((from >> 16) & 0xFull);
    made->m_record.samplerKey = word0 | word1 << 16 | (from & 0xFFFFFFFF00000000ull);
    made->SetSRGBRead(record.SrgbSelected() ? 1u : 0u);
    RetireTexture(renderer, previous);
    return made;
}

void Rebind(CRenderTargetTextureResource* holder, qhgl::CTexture* made, std::uint32_t previousLevels,
            std::uint32_t previousArraySize) {
    holder->m_texture = made;
    const std::uint32_t capacity = holder->m_levelWord & kLevelCountMask;
    const std::uint32_t levels = made->m_record.MipCount();
    const auto target = [&](std::uint32_t index) -> qhgl::CResource* {
        return index < made->m_renderTargetCount ? &made->m_renderTargets[index] : nullptr;
    };
    if ((holder->m_flags & kTargetHolderArray) == 0) {
        // A texture with fewer levels leaves fewer targets: the count follows, so no entry keeps pointing
        // into the retired texture.
        const std::uint32_t count = std::min(levels, capacity);
        for (std::uint32_t i = 0; i < capacity; ++i) {
            holder->m_targets[i] = i < count ? target(i) : nullptr;
        }
        holder->m_levelWord = (holder->m_levelWord & ~kLevelCountMask) | count;
    } else {
        std::uint32_t n = 0;
        if ((previousArraySize + 1) * previousLevels == capacity) {
            for (; n < previousLevels && n < capacity; ++n) {
                holder->m_targets[n] = target(n);
            }
        }
        if ((holder->m_flags & kTargetHolderSliceTargets) != 0) {
            for (std::uint32_t slice = 0; slice < previousArraySize; ++slice) {
                for (std::uint32_t l = 0; l < previousLevels && n < capacity; ++l, ++n) {
                    holder->m_targets[n] =
                        made->m_perSliceTargets != 0 ? target((slice + 1) * levels + l) : nullptr;
                }
            }
        }
    }
    holder->m_state = 7;
}

qhgl::CShader* NoiseShader(CEngine* engine, CObject* noiseObject) {
    const auto* noise = static_cast<const CNoiseParameter*>(noiseObject->m_instance);
    CObject* shaderObject = noise != nullptr ? noise->m_noiseShader : nullptr;
    if (shaderObject == nullptr || shaderObject->m_instance == nullptr ||
        shaderObject->m_typeInfo == nullptr ||
        !engine->IsKindOf(shaderObject->m_typeInfo, kShaderCategoryHash)) {
        return nullptr;
    }
    const S_RENDER_RESOURCE* value =
        static_cast<CRenderResourceHolder*>(shaderObject->m_instance)->m_resource;
    if (value == nullptr || (value->m_typeWord & kRenderResourceTypeMask) != kRenderResourceShaderList ||
        (value->m_typeWord >> 8) == 0 || value->m_elements == nullptr) {
        return nullptr;
    }
    return static_cast<qhgl::CShader* const*>(value->m_elements)[0];
}

// Binds level target 0 and draws the noise; true when it was drawn.
bool DrawNoise(CRenderTargetTextureResource* holder, CEngine* engine, const SNoiseDraw& draw) {
    qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice();
    auto* target = static_cast<qhgl::CRenderTarget*>(
        (holder->m_levelWord & kLevelCountMask) != 0 ? holder->m_targets[0] : nullptr);
    if (device == nullptr || target == nullptr || !device->PushRenderTargets(&target, 1, true, 15, 0)) {
        return false;
    }
    SNoiseDraw withShader = draw;
    withShader.shader = NoiseShader(engine, holder->m_noiseObject);
    const NoiseDrawer drawer = g_noiseDrawer.load(std::memory_order_acquire);
    const bool drawn = withShader.shader != nullptr && drawer != nullptr && drawer(withShader);
    device->PopRenderTargets(0);
    return drawn;
}

} // namespace

std::uint32_t CRenderTargetTextureResource::GetTargetCount() const {
    if (m_alias != nullptr) {
        const CRenderTargetTextureResource* linked = Linked();
        return linked != nullptr ? linked->GetTargetCount() : 0u;
    }
    return m_levelWord & kLevelCountMask;
}

qhgl::CResource* CRenderTargetTextureResource::GetTexture() {
    if (m_alias != nullptr) {
        CRenderTargetTextureResource* linked = Linked();
        return linked != nullptr ? linked->GetTexture() : nullptr;
    }
    return m_texture;
}

qhgl::CResource* CRenderTargetTextureResource::GetTarget(std::uint32_t index) {
    if (m_alias != nullptr) {
        CRenderTargetTextureResource* linked = Linked();
        return linked != nullptr ? linked->GetTarget(index) : nullptr;
    }
    return m_noiseObject == nullptr && index < GetTargetCount() ? m_targets[index] : nullptr;
}

CRenderTargetTextureResource* CRenderTargetTextureResource::Linked() const {
    if (m_alias == nullptr || m_alias->m_instance == nullptr) {
        return nullptr;
    }
    return dynamic_cast<CRenderTargetTextureResource*>(static_cast<CTextureResource*>(m_alias->m_instance));
}

qhgl::CResource* ResolveRenderTarget(CRenderTargetTextureResource* holder) {
    CRenderTargetTextureResource* end = EndOfChain(holder);
    return end != nullptr ? end->m_texture : nullptr;
}

qhgl::CResource* ResolveAndRefreshRenderTarget(CRenderTargetTextureResource* holder, CEngine* engine,
                                               CRenderer* renderer, float scale) {
    CRenderTargetTextureResource* end = EndOfChain(holder);
    return end != nullptr ? RefreshScreenRelativeTarget(end, engine, renderer, scale) : nullptr;
}

qhgl::CResource* RefreshScreenRelativeTarget(CRenderTargetTextureResource* holder, CEngine* /*engine*/,
                                             CRenderer* renderer, float scale) {
    if (holder == nullptr) {
        return nullptr;
    }
    qhgl::CResource* current = holder->m_alias != nullptr ? ResolveRenderTarget(holder) : holder->m_texture;
    if (current == nullptr) {
        return nullptr;
    }
    if (holder->m_requestedWidth > 0 && holder->m_requestedHeight > 0) {
        return current;
    }
    const std::uint32_t screenWidth = renderer != nullptr ? renderer->ScreenWidth() : 0u;
    const std::uint32_t screenHeight = renderer != nullptr ? renderer->ScreenHeight() : 0u;
    const std::int32_t width = RequiredSize(holder->m_requestedWidth, screenWidth, scale);
    const std::int32_t height = RequiredSize(holder->m_requestedHeight, screenHeight, scale);
    qhgl::CTexture* texture = AsTexture(current);
    if (texture->m_record.width == width && texture->m_record.height == height) {
        return current;
    }
    if (holder->m_screenWidth != std::int16_t(screenWidth) ||
        holder->m_screenHeight != std::int16_t(screenHeight)) {
        holder->m_screenWidth = std::int16_t(screenWidth);
        holder->m_screenHeight = std::int16_t(screenHeight);
    }
    // Only the holder's own texture is re-created; an aliased one belongs to the holder it came from.
    if (holder->m_alias == nullptr && width > 0 && height > 0) {
        const std::uint32_t levels = texture->m_record.MipCount();
        const std::uint32_t arraySize = texture->m_record.depth;
        if (qhgl::CTexture* made =
                Recreate(renderer, texture, std::uint32_t(width), std::uint32_t(height), holder->m_flags)) {
            Rebind(holder, made, levels, arraySize);
        }
    }
    return holder->m_alias != nullptr ? current : holder->m_texture;
}

void SetRenderTargetAlias(CRenderTargetTextureResource* holder, CEngine* engine, CObject* object) {
    if (object != nullptr) {
        object->AddRef();
    }
    CObject* previous = holder->m_alias;
    holder->m_alias = object;
    if (previous != nullptr) {
        if (previous->m_heldReference != nullptr) {
            CObjectReference::ReleaseStrong(previous->m_heldReference, nullptr, engine);
        } else {
            previous->Release(nullptr, engine);
        }
    }
}

qhgl::CResource* GetTargetForContext(CRenderTargetTextureResource* holder, CEngine* engine,
                                     CRenderer* renderer, std::uint32_t index, float scale) {
    if (holder->m_alias != nullptr) {
        CRenderTargetTextureResource* linked = holder->Linked();
        return linked != nullptr ? GetTargetForContext(linked, engine, renderer, index, scale) : nullptr;
    }
    if (RefreshScreenRelativeTarget(holder, engine, renderer, scale) == nullptr) {
        return nullptr;
    }
    return holder->GetTarget(index);
}

std::uint32_t GetAlternativeRecordCount(CRenderTargetTextureResource* holder) {
    const CRenderTargetTextureResource* end = EndOfChain(holder);
    return end != nullptr ? (end->m_levelWord & kAlternativeMask) >> kAlternativeShift : 0u;
}

void* GetAlternativeRecord(CRenderTargetTextureResource* holder, std::uint32_t index) {
    const CRenderTargetTextureResource* end = EndOfChain(holder);
    if (end == nullptr || end->m_alternativeRecords == nullptr ||
        index >= ((end->m_levelWord & kAlternativeMask) >> kAlternativeShift)) {
        return nullptr;
    }
    return end->m_alternativeRecords[index];
}

void** SetAlternativeRecords(CRenderTargetTextureResource* holder, void** records, std::uint32_t count) {
    CRenderTargetTextureResource* end = EndOfChain(holder);
    if (end == nullptr) {
        return nullptr;
    }
    void** previous = end->m_alternativeRecords;
    end->m_alternativeRecords = records;
    end->m_levelWord = (end->m_levelWord & ~kAlternativeMask) | (std::min(count, 255u) << kAlternativeShift);
    return previous;
}

void SetNoiseDrawer(NoiseDrawer drawer) {
    g_noiseDrawer.store(drawer, std::memory_order_release);
}

qhgl::CResource* RefreshNoiseTexture(CRenderTargetTextureResource* holder, CEngine* engine,
                                     const float* parameters, std::uint8_t byteSelector,
                                     std::uint32_t integerSelector) {
    if (holder->m_alias != nullptr) {
        CRenderTargetTextureResource* linked = holder->Linked();
        return linked != nullptr
                   ? RefreshNoiseTexture(linked, engine, parameters, byteSelector, integerSelector)
                   : nullptr;
    }
    const auto* noise = holder->m_noiseObject != nullptr
                            ? static_cast<const CNoiseParameter*>(holder->m_noiseObject->m_instance)
                            : nullptr;
    if (noise == nullptr) {
        return holder->m_texture;
    }
    float blocks[12];
    if (parameters != nullptr) {
        std::memcpy(blocks, parameters, sizeof(blocks));
    } else {
        std::memcpy(&blocks[0], &noise->m_octave, 16);
        std::memcpy(&blocks[4], noise->m_noiseScale, 16);
        std::memcpy(&blocks[8], noise->m_noiseOffset, 16);
    }
    const bool valid = (holder->m_levelWord & kNoiseValidBit) != 0;
    // Compared: the octave word, the three frequencies, the scale lane and the four offsets.
    const bool same = std::memcmp(&blocks[0], &holder->m_noiseCache[0], 20) == 0 &&
                      std::memcmp(&blocks[8], &holder->m_noiseCache[8], 16) == 0;
    if (valid && (parameters == nullptr || same)) {
        return holder->m_texture;
    }
    if (DrawNoise(holder, engine, SNoiseDraw{nullptr, 0, 0, integerSelector, byteSelector, blocks, 3})) {
        holder->m_levelWord |= kNoiseValidBit;
    }
    std::memcpy(holder->m_noiseCache, blocks, sizeof(blocks));
    return holder->m_texture;
}

qhgl::CResource* RefreshNoiseTextureIndex(CRenderTargetTextureResource* holder, CEngine* engine,
                                          const float* parameters, std::uint32_t index,
                                          std::uint8_t byteSelector, std::uint32_t integerSelector) {
    if (holder->m_alias != nullptr) {
        CRenderTargetTextureResource* linked = holder->Linked();
        return linked != nullptr ? RefreshNoiseTextureIndex(linked, engine, parameters, index, byteSelector,
                                                            integerSelector)
                                 : nullptr;
    }
    const auto* noise = holder->m_noiseObject != nullptr
                            ? static_cast<const CNoiseParameter*>(holder->m_noiseObject->m_instance)
                            : nullptr;
    if (noise == nullptr) {
        return holder->m_texture;
    }
    float blocks[24];
    if (parameters != nullptr) {
        std::memcpy(blocks, parameters, sizeof(blocks));
    } else {
        const float values[5] = {float(noise->m_octave), noise->m_persistence, noise->m_freqScaleU,
                                 noise->m_freqScaleV, noise->m_noiseScale[0]};
        for (std::uint32_t b = 0; b < 5; ++b) {
            std::fill_n(&blocks[4 * b], 4, values[b]);
        }
        std::memcpy(&blocks[20], noise->m_noiseOffset, 16);
    }
    float* cache = holder->m_indexNoiseCache;
    std::uint32_t drawn = 0;
    while (drawn < 4 && cache[drawn] != kDrawnFlag) {
        ++drawn;
    }
    const bool valid = (holder->m_levelWord & kNoiseValidBit) != 0;
    const bool same = std::memcmp(&blocks[4], &cache[4], 20 * sizeof(float)) == 0 && drawn == index &&
                      std::memcmp(blocks, cache, drawn * sizeof(float)) == 0;
    if (valid && (parameters == nullptr || same)) {
        return holder->m_texture;
    }
    if (DrawNoise(holder, engine, SNoiseDraw{nullptr, index, 1, integerSelector, byteSelector, blocks, 6})) {
        holder->m_levelWord |= kNoiseValidBit;
    }
    std::memcpy(cache, blocks, sizeof(blocks));
    if (index < 4) {
        cache[index] = kDrawnFlag;
    }
    return holder->m_texture;
}

} // namespace wexo::impl_qhgl
