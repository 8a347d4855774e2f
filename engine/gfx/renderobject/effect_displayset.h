// The "Effect" kind: one instance of an effect (particle) system placed in the world. The effect runtime
// simulates and draws the instance; the payload hands out no draw entries.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"
#include "engine/gfx/renderobject/displayset.h"

namespace qhgl {
class CResource;
class CTextureSet;
class IMemoryAllocator;
} // namespace qhgl

namespace wexo {
class CEngine;
class CObject;
} // namespace wexo

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kEffectTypeHash = 0xEC5647E9u;

// What the kind asks of the effect runtime; the runtime installs it at start-up. Without one no instance
// can be made and every effect fails its build.
class IEffectRuntime {
public:
    virtual ~IEffectRuntime() = default;
    // A new instance (one reference) of the built effect data, or null.
    virtual qhgl::CResource* CreateInstance(qhgl::CResource* system, void* effectData,
                                            qhgl::CTextureSet* textures,
                                            qhgl::IMemoryAllocator* allocator) = 0;
    virtual void AttachMesh(qhgl::CResource* instance, void* meshData) = 0;
    virtual std::uint32_t GetEmitterCount(qhgl::CResource* instance) = 0;
    // The emitter's 4x4 matrix, rows in order.
    virtual float* GetEmitterMatrix(qhgl::CResource* instance, std::uint32_t emitter) = 0;
    virtual void SetEmitterSource(qhgl::CResource* instance, std::uint32_t emitter, std::uint32_t parameter,
                                  float value) = 0;
};
void SetEffectRuntime(IEffectRuntime* runtime);
// The installed runtime, or null.
IEffectRuntime* GetEffectRuntime();

class CEffectDisplayset : public CDisplayset {
public:
    float GetDrawLevel(std::uint32_t, float) const override { return 0.0f; }
    void GetDrawEntries(std::uint32_t, float, const SDrawItem** entries,
                        std::uint32_t* count) const override {
        *entries = nullptr;
        *count = 0;
    }
    // Places every emitter by the world placement, then applies the source overrides the flags select.
    virtual void ApplyToInstance(qhgl::CResource* instance);
    virtual void BeforeRelease() {}

    float m_position[3] = {};
    float m_rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_scale[3] = {1.0f, 1.0f, 1.0f};
    std::uint32_t m_reserved[4] = {};
    std::uint32_t m_flags = 0;
    // "SourceLifeSpan" to "SourceAlpha", then "SourceUser0" and "SourceUser1".
    float m_sources[12] = {};
    qhgl::CResource* m_instance = nullptr;
    CObject* m_textures = nullptr;
    CObject* m_shader = nullptr;
    std::uint32_t m_effectSystemId = 0;
};

// Registers "Effect".
ResultWord RegisterEffectKind(CEngine* engine);

} // namespace wexo::impl_qhgl
