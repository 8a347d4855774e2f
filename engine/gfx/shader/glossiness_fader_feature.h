// The "GlossinessFader" feature module: one pixel parameter "vGfPrm" taken from the shader's own fader
// or the process-wide default fader.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader_feature.h"

namespace qhgl {

class CGlossinessFader : public CResource {
public:
    void DeleteThis() override { this->~CGlossinessFader(); }
    S_VECTOR4 m_faderValue{};
};

class CGlossinessFaderFeature final : public CShaderFeature {
public:
    ~CGlossinessFaderFeature() override;
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;
    void UpdateConstants(CShader* shader) override;
    CGlossinessFader* GetFader() const { return m_fader; }
    void SetFader(CGlossinessFader* fader);

    CGlossinessFader* m_fader = nullptr;
    S_SHADER_PARAMETER_TABLE m_table{};
};

void RegisterGlossinessFaderFeature();
CGlossinessFader* GetDefaultGlossinessFader();
void SetDefaultGlossinessFader(CGlossinessFader* fader);
CGlossinessFader* GetShaderGlossinessFader(CShader* shader);
bool SetShaderGlossinessFader(CShader* shader, CGlossinessFader* fader);

} // namespace qhgl
