// Light propagation volume resources: the cascaded grid of light cells as five named texture sets (each
// volume a 2D texture array whose slices stack the z cells of every cascade and channel), the cascades'
// placement around the camera and the frame order of the copies.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace qhgl {

class CGraphicsDevice;
class CTexture;
class IMemoryAllocator;

// Objects live in engine allocator memory and are freed by their owner; the destructors free nothing.
class CLPVResourceBase {
public:
    virtual ~CLPVResourceBase() = default;
    // Frees everything the object owns.
    virtual void Release() = 0;
};

class CLPVTextureSet final : public CLPVResourceBase {
public:
    void Release() override;
    // Channel `channel` of the current copy, or of the other copy with `previous` on a double-buffered set.
    CTexture* GetTexture(u32 channel, bool previous) const;
    void Swap();
    void ResetCurrent() { current = 0; }
    // One or two copies of `channelCount` textures (per channel) or one texture, each w x h with
    // `slicesPerTexture` slices; false when a texture could not be made (the others are still made).
    bool Build(CGraphicsDevice* device, const char* name, u32 width, u32 height, u32 slicesPerTexture,
               bool doubleBuffer, bool perChannelTextures, u32 channels);

    CTexture* textures[6] = {};
    u8 doubleBuffered = 0;
    u32 current = 0;
    u8 perChannel = 0;
    u32 channelCount = 0;
};

enum E_LPV_SET : u32 {
    kLpvInjection,
    kLpvAccumulate,
    kLpvPropagate,
    kLpvGeometry,
    kLpvReflect,
    kLpvSetCount
};

class CLPVVolume final : public CLPVResourceBase {
public:
    CLPVVolume(CGraphicsDevice* device, IMemoryAllocator* allocator);
    bool Create(u32 width, u32 height, u32 depth, u32 cascadeCount, f32 cascadeScale,
                const S_VECTOR4& cascadeOffsetStep, u32 flags);
    void Release() override;
    // Flags: 0x01 "Injection", 0x02 "Accumulate", 0x08 "Geometry", 0x10 "Reflect".
    void ClearTextureSets(u32 flags, u32 clearColour);
    CLPVTextureSet* GetTextureSet(u32 i) const { return i < kLpvSetCount ? m_sets[i] : nullptr; }
    const u32* GetWidth() const { return &m_width; }
    const u32* GetHeight() const { return &m_height; }
    const u32* GetDepth() const { return &m_depth; }
    const u32* GetCascadeCount() const { return &m_cascadeCount; }
    void SetCascadeScale(f32 scale) { m_cascadeScale = scale; }
    f32 GetCascadeScale(u32 n) const { return n == 0 ? 1.0f : f32(n) * m_cascadeScale; }
    // Entry n of the per-cascade arrays; null past the cascades.
    S_MATRIX* GetGridMatrix(u32 n) const {
        return n < m_cascadeCount && m_gridMatrix ? &m_gridMatrix[n] : nullptr;
    }
    S_MATRIX* GetPreviousGridMatrix(u32 n) const {
        return n < m_cascadeCount && m_previousGridMatrix ? &m_previousGridMatrix[n] : nullptr;
    }
    S_MATRIX* GetFreeGridMatrix(u32 n) const {
        return n < m_cascadeCount && m_freeGridMatrix ? &m_freeGridMatrix[n] : nullptr;
    }
    S_VECTOR4* GetCascadeExtent(u32 n) const {
        return n < m_cascadeCount && m_cascadeExtent ? &m_cascadeExtent[n] : nullptr;
    }
    void PlaceCascade(const S_MATRIX& view, const S_VECTOR4& extent, const S_VECTOR4& offset, u32 n,
                      bool keepHorizontalOrigin);
    void UpdateCascade(const S_MATRIX& view, const S_VECTOR4& baseExtent, u32 n, bool keepHorizontalOrigin);
    void UpdateAllCascades(const S_MATRIX& view, const S_VECTOR4& baseExtent, bool keepHorizontalOrigin);
    void SetSource(u32 n, CTexture* texture, const S_MATRIX& a, const S_MATRIX& b);
    CTexture* GetSource(u32 n, S_MATRIX* a, S_MATRIX* b) const;
    void ToggleFrameParity() { m_frameParity = m_frameParity == 0 && m_alternate ? 1 : 0; }
    u32 FrameParity() const { return m_frameParity; }

private:
    IMemoryAllocator* m_allocator;
    CGraphicsDevice* m_device;
    CLPVTextureSet* m_sets[kLpvSetCount] = {};
    u32 m_cascadeCount = 1;
    f32 m_cascadeScale = 1.0f;
    S_VECTOR4 m_cascadeOffsetStep{};
    S_MATRIX* m_gridMatrix = nullptr;
    S_MATRIX* m_previousGridMatrix = nullptr;
    S_MATRIX* m_freeGridMatrix = nullptr;
    S_MATRIX* m_previousFreeGridMatrix = nullptr;
    S_VECTOR4* m_cascadeExtent = nullptr;
    u8 m_alternate = 1;
    u32 m_frameParity = 0;
    u32 m_height = 0, m_width = 0, m_depth = 0;
    CTexture* m_sourceTexture = nullptr;
    S_MATRIX m_sourceMatrixA{}, m_sourceMatrixB{};
};

} // namespace qhgl
