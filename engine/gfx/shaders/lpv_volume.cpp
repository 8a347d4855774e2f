// Light propagation volume resources: texture sets, cascade placement and clearing.
#include "engine/gfx/shaders/lpv_volume.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/math/matrix.h"
#include "engine/core/system.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"

namespace qhgl {

namespace {

constexpr AllocationTag kTag(0x3069);
constexpr s32 kLpvFormat = 3;
const char* const kSetNames[kLpvSetCount] = {"Injection", "Accumulate", "Propagate", "Geometry", "Reflect"};

template <class T> T* AllocateArray(IMemoryAllocator* allocator, u32 count) {
    void* memory = allocator->AllocateAligned(u64(count) * sizeof(T), 16, &kTag);
    if (memory == nullptr)
        return nullptr;
    T* items = static_cast<T*>(memory);
    for (u32 i = 0; i < count; ++i)
        new (&items[i]) T{};
    return items;
}

template <class T> void FreeArray(IMemoryAllocator* allocator, T*& items) {
    if (items != nullptr)
        allocator->Free(items);
    items = nullptr;
}

} // namespace

// ---- Texture sets ----

void CLPVTextureSet::Release() {
    for (CTexture*& t : textures) {
        if (t != nullptr)
            t->Release();
        t = nullptr;
    }
}

CTexture* CLPVTextureSet::GetTexture(u32 channel, bool previous) const {
    u32 start = current;
    if (previous && doubleBuffered)
        start = current == 0 ? 3 : 0;
    const u32 entry = perChannel ? start + std::min(channel, 2u) : start;
    return textures[entry];
}

void CLPVTextureSet::Swap() {
    current = current == 0 && doubleBuffered ? 3 : 0;
}

bool CLPVTextureSet::Build(CGraphicsDevice* device, const char* name, u32 width, u32 height,
                           u32 slicesPerTexture, bool doubleBuffer, bool perChannelTextures, u32 channels) {
    bool ok = true;
    const u32 copies = doubleBuffer ? 2 : 1;
    const u32 perCopy = perChannelTextures ? channels : 1;
    for (u32 copy = 0; copy < copies; ++copy)
        for (u32 channel = 0; channel < perCopy; ++channel) {
            CTexture* t = device->CreateRenderTargetEx(width, height, 1, kLpvFormat, 0, 0, false,
                                                       slicesPerTexture, false);
            textures[3 * copy + channel] = t;
            if (t == nullptr) {
                ok = false;
                continue;
            }
            char label[64];
            if (perChannelTextures)
                std::snprintf(label, sizeof(label), "%s %d %d", name, int(channel), int(copy));
            else
                std::snprintf(label, sizeof(label), "%s %d", name, int(copy));
            SetDebugObjectName(reinterpret_cast<d3d::ID3D11DeviceChild*>(t->m_record.resource), label);
        }
    doubleBuffered = doubleBuffer ? 1 : 0;
    perChannel = perChannelTextures ? 1 : 0;
    channelCount = channels;
    current = 0;
    return ok;
}

// ---- Volume ----

CLPVVolume::CLPVVolume(CGraphicsDevice* device, IMemoryAllocator* allocator)
    : m_allocator(allocator), m_device(device) {}

bool CLPVVolume::Create(u32 width, u32 height, u32 depth, u32 cascadeCount, f32 cascadeScale,
                        const S_VECTOR4& cascadeOffsetStep, u32 flags) {
    if (m_allocator == nullptr)
        m_allocator = ResolveAllocator(nullptr);
    if (m_allocator == nullptr || m_device == nullptr)
        return false;
    struct S_SET_SHAPE {
        bool perChannel, doubleBuffer;
        u32 channels, slicesPerCascadeDepth;
    };
    const S_SET_SHAPE shapes[kLpvSetCount] = {{true, true, 3, 1},
                                              {false, true, 3, 3},
                                              {false, true, 3, 3},
                                              {false, false, 1, 1},
                                              {false, false, 1, 1}};
    for (u32 i = 0; i < kLpvSetCount; ++i) {
        if ((i == kLpvGeometry && !(flags & 0x08)) || (i == kLpvReflect && !(flags & 0x10)))
            continue;
        void* memory = m_allocator->AllocateAligned(sizeof(CLPVTextureSet), alignof(CLPVTextureSet), &kTag);
        if (memory == nullptr)
            return false;
        auto* set = new (memory) CLPVTextureSet();
        const S_SET_SHAPE& s = shapes[i];
        if (!set->Build(m_device, kSetNames[i], width, height, depth * s.slicesPerCascadeDepth * cascadeCount,
                        s.doubleBuffer, s.perChannel, s.channels)) {
            set->Release();
            set->~CLPVTextureSet();
            m_allocator->Free(memory);
            return false;
        }
        m_sets[i] = set;
    }
    m_cascadeCount = cascadeCount;
    m_cascadeScale = cascadeScale;
    m_cascadeOffsetStep = cascadeOffsetStep;
    m_width = width;
    m_height = height;
    m_depth = depth;
    return (m_gridMatrix = AllocateArray<S_MATRIX>(m_allocator, cascadeCount)) != nullptr &&
           (m_previousGridMatrix = AllocateArray<S_MATRIX>(m_allocator, cascadeCount)) != nullptr &&
           (m_freeGridMatrix = AllocateArray<S_MATRIX>(m_allocator, cascadeCount)) != nullptr &&
           (m_previousFreeGridMatrix = AllocateArray<S_MATRIX>(m_allocator, cascadeCount)) != nullptr &&
           (m_cascadeExtent = AllocateArray<S_VECTOR4>(m_allocator, cascadeCount)) != nullptr;
}

void CLPVVolume::Release() {
    for (CLPVTextureSet*& set : m_sets) {
        if (set == nullptr)
            continue;
        set->Release();
        set->~CLPVTextureSet();
        m_allocator->Free(set);
        set = nullptr;
    }
    if (m_allocator != nullptr) {
        FreeArray(m_allocator, m_gridMatrix);
        FreeArray(m_allocator, m_previousGridMatrix);
        FreeArray(m_allocator, m_freeGridMatrix);
        FreeArray(m_allocator, m_previousFreeGridMatrix);
        FreeArray(m_allocator, m_cascadeExtent);
    }
    m_sourceTexture = nullptr;
}

void CLPVVolume::PlaceCascade(const S_MATRIX& view, const S_VECTOR4& extent, const S_VECTOR4& offset, u32 n,
                              bool keepHorizontalOrigin) {
    if (n >= m_cascadeCount || m_gridMatrix == nullptr || m_width == 0 || m_height == 0 || m_depth == 0)
        return;
    m_previousGridMatrix[n] = m_gridMatrix[n];
    m_previousFreeGridMatrix[n] = m_freeGridMatrix[n];
    // The camera position and its forward axis, from the rigid view.
    const f32 p[3] = {-(view[3].x * view[0].x + view[3].y * view[0].y + view[3].z * view[0].z),
                      -(view[3].x * view[1].x + view[3].y * view[1].y + view[3].z * view[1].z),
                      -(view[3].x * view[2].x + view[3].y * view[2].y + view[3].z * view[2].z)};
    const f32 z[3] = {-view[0].z, -view[1].z, -view[2].z};
    m_cascadeExtent[n] = S_VECTOR4{extent.x, extent.y, extent.z, 0};
    const f32 e[3] = {extent.x, extent.y, extent.z};
    const f32 o[3] = {offset.x, offset.y, offset.z};
    const f32 cells[3] = {f32(m_width), f32(m_height), f32(m_depth)};
    const f32 k = keepHorizontalOrigin ? 0.0f : 0.3f;
    const f32 t[3] = {keepHorizontalOrigin ? 0.0f : 0.5f, 0.5f, keepHorizontalOrigin ? 0.0f : 0.5f};
    S_MATRIX grid = MatrixIdentity(), freeGrid = MatrixIdentity();
    for (int i = 0; i < 3; ++i) {
        const f32 centre = p[i] + k * e[i] * z[i];
        const f32 cell = e[i] / cells[i];
        const f32 snapped = std::floor((centre + o[i]) / cell) * cell;
        grid[i][i] = 1 / e[i];
        freeGrid[i][i] = 1 / e[i];
        grid[3][i] = -snapped / e[i] + t[i];
        freeGrid[3][i] = -(centre + o[i]) / e[i] + t[i];
    }
    m_gridMatrix[n] = grid;
    m_freeGridMatrix[n] = freeGrid;
}

void CLPVVolume::UpdateCascade(const S_MATRIX& view, const S_VECTOR4& baseExtent, u32 n,
                               bool keepHorizontalOrigin) {
    const S_VECTOR4 offset{f32(n) * m_cascadeOffsetStep.x, f32(n) * m_cascadeOffsetStep.y,
                           f32(n) * m_cascadeOffsetStep.z, f32(n) * m_cascadeOffsetStep.w};
    const f32 scale = GetCascadeScale(n);
    const S_VECTOR4 extent{baseExtent.x * scale, baseExtent.y * scale, baseExtent.z * scale,
                           baseExtent.w * scale};
    PlaceCascade(view, extent, offset, n, keepHorizontalOrigin);
}

void CLPVVolume::UpdateAllCascades(const S_MATRIX& view, const S_VECTOR4& baseExtent,
                                   bool keepHorizontalOrigin) {
    for (u32 n = 0; n < m_cascadeCount; ++n)
        UpdateCascade(view, baseExtent, n, keepHorizontalOrigin);
}

void CLPVVolume::SetSource(u32 n, CTexture* texture, const S_MATRIX& a, const S_MATRIX& b) {
    if (n >= m_cascadeCount)
        return;
    m_sourceTexture = texture;
    m_sourceMatrixA = a;
    m_sourceMatrixB = b;
}

CTexture* CLPVVolume::GetSource(u32 n, S_MATRIX* a, S_MATRIX* b) const {
    if (n >= m_cascadeCount)
        return nullptr;
    if (a != nullptr)
        *a = m_sourceMatrixA;
    if (b != nullptr)
        *b = m_sourceMatrixB;
    return m_sourceTexture;
}

void CLPVVolume::ClearTextureSets(u32 flags, u32 clearColour) {
    CTexture* list[10] = {};
    u32 count = 0;
    const auto take = [&](CTexture* t) {
        if (count < 10)
            list[count++] = t;
    };
    if ((flags & 0x01) && m_sets[kLpvInjection] != nullptr) {
        CLPVTextureSet* set = m_sets[kLpvInjection];
        set->ResetCurrent();
        for (u32 copy = 0; copy < 2; ++copy)
            for (u32 channel = 0; channel < 3; ++channel)
                take(set->GetTexture(channel, copy == 1));
    }
    if ((flags & 0x02) && m_sets[kLpvAccumulate] != nullptr) {
        CLPVTextureSet* set = m_sets[kLpvAccumulate];
        set->ResetCurrent();
        take(set->GetTexture(0, false));
        if (set->doubleBuffered)
            take(set->GetTexture(0, true));
    }
    for (const auto& [bit, index] : {std::pair{0x08u, kLpvGeometry}, std::pair{0x10u, kLpvReflect}})
        if ((flags & bit) && m_sets[index] != nullptr)
            take(m_sets[index]->GetTexture(0, false));
    // Targets of one size and slice count are cleared together, eight at most at a time.
    bool used[10] = {};
    for (u32 i = 0; i < count; ++i) {
        if (used[i] || list[i] == nullptr || list[i]->m_renderTargetCount == 0)
            continue;
        CRenderTarget* group[8];
        u32 members = 0;
        const S_TEXTURE& first = list[i]->m_record;
        for (u32 j = i; j < count && members < 8; ++j) {
            if (used[j] || list[j] == nullptr || list[j]->m_renderTargetCount == 0)
                continue;
            const S_TEXTURE& r = list[j]->m_record;
            if (r.width != first.width || r.height != first.height || r.depth != first.depth)
                continue;
            group[members++] = &list[j]->m_renderTargets[0];
            used[j] = true;
        }
        if (m_device->PushRenderTargets(group, members, true, 0xF, clearColour))
            m_device->PopRenderTargets(0);
    }
}

} // namespace qhgl
