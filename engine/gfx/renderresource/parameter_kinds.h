// The parameter kinds of the "Render" category: noise settings for render-target fills, fonts with their
// character budget, font-set writer budgets and the off-screen rendering set-up.
#pragma once

#include <cstdint>

#include "engine/gfx/renderresource/render_resource_kind.h"

namespace qhgl {
class IInputStream;
class IMemoryAllocator;
} // namespace qhgl

namespace wexo {
class CObjectEntry;
}

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kNoiseParameterHash = 0x1094AECCu;
inline constexpr std::uint32_t kFontParameterHash = 0x9C1CED03u;
inline constexpr std::uint32_t kFontsetWriterParameterHash = 0xC40552A0u;
inline constexpr std::uint32_t kOffScreenRenderingParamsHash = 0x8361F814u;

// The font reader of the font subsystem: a font data object (count 1) read from the stream into the
// allocator, or null for a bad file.
using FontReader = qhgl::CResource* (*)(qhgl::IInputStream* stream, qhgl::IMemoryAllocator* allocator);
// Installs the reader "FontParameter" builds use; null (the default) reads no font, so a font parameter
// naming a font fails its build.
void SetFontReader(FontReader reader);

// Noise settings; the three leading 16-byte blocks are read as four-lane vectors.
class alignas(16) CNoiseParameter {
public:
    virtual ~CNoiseParameter() = default;

    alignas(16) std::uint32_t m_octave = 8;
    float m_persistence = 0.5f;
    float m_freqScaleU = 1.0f;
    float m_freqScaleV = 1.0f;
    alignas(16) float m_noiseScale[4] = {1.5f, 0.0f, 0.0f, 0.0f};
    alignas(16) float m_noiseOffset[4] = {};
    CObject* m_noiseShader = nullptr;
};

class CFontParameter {
public:
    virtual ~CFontParameter() = default;

    CObjectEntry* m_fontEntry = nullptr;
    qhgl::CResource* m_font = nullptr;
    std::uint32_t m_maxPrintCharNum = 0;
};

class CFontsetWriterParameter {
public:
    virtual ~CFontsetWriterParameter() = default;

    std::uint32_t m_maxPrintCharNum = 0;
};

// What the off-screen pass fills and reads between frames; only the initial values are fixed here.
struct SOffScreenPassRecord {
    std::uint32_t word = 0x0FFFFFFFu;
    std::uint32_t zero = 0;
    float value = 0.0f;
    qhgl::CResource* deviceObject = nullptr;
};

class COffScreenRenderingParams {
public:
    virtual ~COffScreenRenderingParams() = default;

    SOffScreenPassRecord* GetPassRecord() { return &m_passRecord; }
    std::int32_t GetViewId() const { return m_viewId; }
    CObject* GetColorTarget() const { return m_colorTarget; }
    CObject* GetDepthTarget() const { return m_depthTarget; }
    CObject* GetForwardRenderingParams() const { return m_forwardParams; }
    qhgl::CResource* GetCachedDeviceObject(std::uint32_t index) const {
        return index < 2 ? m_cached[index] : nullptr;
    }
    void SetCachedDeviceObject(std::uint32_t index, qhgl::CResource* object) {
        if (index < 2) {
            m_cached[index] = object;
        }
    }
    bool IsReady() const { return m_ready != 0; }
    // Releases the forward-rendering set held (if any) and holds `object` with one strong reference
    // instead; answers `object`'s reference word as it was before.
    std::uint32_t SetForwardRenderingParams(CEngine* engine, CObject* object);

    SOffScreenPassRecord m_passRecord;
    qhgl::CResource* m_passDeviceObject = nullptr;
    std::int32_t m_viewId = 0;
    CObject* m_colorTarget = nullptr;
    CObject* m_depthTarget = nullptr;
    CObject* m_forwardParams = nullptr;
    qhgl::CResource* m_cached[2] = {};
    std::uint32_t m_ready = 0;
    std::uint32_t m_colorHash = 0;
    std::uint32_t m_depthHash = 0;
    std::uint32_t m_forwardHash = 0;
};

// Registers the four kinds (after the "Render" category).
ResultWord RegisterParameterKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
