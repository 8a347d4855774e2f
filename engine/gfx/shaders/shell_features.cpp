// The "BlendColor" feature module and the shell cut-off.
#include "engine/gfx/shaders/shell_features.h"

#include <atomic>
#include <new>

#include "engine/gfx/shader/shader.h"

namespace qhgl {

namespace {

class CBlendColorFeatureDesc final : public CShaderFeatureDesc {
public:
    CBlendColorFeatureDesc() : CShaderFeatureDesc("BlendColor") {}
    u32 GetInstanceSize(const S_SHADER_FEATURE_PARAMS*) const override { return sizeof(CBlendColorFeature); }
    bool Construct(void* storage, const S_SHADER_FEATURE_PARAMS*, const CShaderBinary*) const override {
        if (storage == nullptr)
            return false;
        new (storage) CBlendColorFeature();
        return true;
    }
};

// Written by the view passes and read by the shell shaders of the same frame; atomic so that a pass on
// another thread never reads a torn value.
std::atomic<f32> g_shellCutoff{0.0f};

} // namespace

void RegisterBlendColorFeature() {
    static CBlendColorFeatureDesc descriptor;
}

bool HasBlendColorFeature(CShader* shader) {
    return shader != nullptr && shader->FindFeature("BlendColor") != nullptr;
}

void SetShellCutoff(f32 cutoff) {
    g_shellCutoff.store(cutoff, std::memory_order_relaxed);
}

f32 GetShellCutoff() {
    return g_shellCutoff.load(std::memory_order_relaxed);
}

} // namespace qhgl
