// The "GlossinessFader" feature module and its descriptor.
#include "engine/gfx/shader/glossiness_fader_feature.h"

#include <new>

#include "engine/gfx/shader/shader.h"

namespace qhgl {

namespace {

const S_SHADER_PARAMETER_DECL kFaderDecl{"vGfPrm", kParameterStagePixel, E_SHADER_PARAMETER_FLOAT4, 0};
CGlossinessFader* g_defaultFader = nullptr;

void Exchange(CGlossinessFader*& slot, CGlossinessFader* fader) {
    if (fader != nullptr)
        fader->AddReference();
    if (slot != nullptr)
        slot->Release();
    slot = fader;
}

class CGlossinessFaderDesc final : public CShaderFeatureDesc {
public:
    CGlossinessFaderDesc() : CShaderFeatureDesc("GlossinessFader") {}
    u32 GetParameterCount(const S_SHADER_FEATURE_PARAMS*) const override { return 1; }
    u32 GetInstanceSize(const S_SHADER_FEATURE_PARAMS*) const override {
        return sizeof(CGlossinessFaderFeature);
    }
    bool Construct(void* storage, const S_SHADER_FEATURE_PARAMS*, const CShaderBinary*) const override {
        new (storage) CGlossinessFaderFeature();
        return true;
    }
};

} // namespace

CGlossinessFaderFeature::~CGlossinessFaderFeature() {
    Exchange(m_fader, nullptr);
}

const S_SHADER_PARAMETER_TABLE*
CGlossinessFaderFeature::DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) {
    m_table.next = cursor;
    m_table.firstIndex = cursor ? cursor->firstIndex + cursor->count : 0;
    m_table.count = 1;
    m_table.decls = &kFaderDecl;
    return &m_table;
}

void CGlossinessFaderFeature::UpdateConstants(CShader* shader) {
    const CGlossinessFader* fader = m_fader ? m_fader : g_defaultFader;
    if (fader != nullptr && shader->m_mainParameters != nullptr)
        shader->m_mainParameters->SetVector4(s32(m_table.firstIndex), &fader->m_faderValue.x);
}

void CGlossinessFaderFeature::SetFader(CGlossinessFader* fader) {
    Exchange(m_fader, fader);
}

void RegisterGlossinessFaderFeature() {
    static CGlossinessFaderDesc descriptor;
}

CGlossinessFader* GetDefaultGlossinessFader() {
    return g_defaultFader;
}

void SetDefaultGlossinessFader(CGlossinessFader* fader) {
    Exchange(g_defaultFader, fader);
}

CGlossinessFader* GetShaderGlossinessFader(CShader* shader) {
    auto* feature = static_cast<CGlossinessFaderFeature*>(shader->FindFeature("GlossinessFader"));
    return feature ? feature->GetFader() : nullptr;
}

bool SetShaderGlossinessFader(CShader* shader, CGlossinessFader* fader) {
    auto* feature = static_cast<CGlossinessFaderFeature*>(shader->FindFeature("GlossinessFader"));
    if (feature == nullptr)
        return false;
    feature->SetFader(fader);
    return true;
}

} // namespace qhgl
