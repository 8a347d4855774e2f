// The outline addition shader: draws an outline buffer over the image with one float4 of outline values.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class COutlineAdditionShader : public CShader {
public:
    static constexpr s32 kKindOutlineBuffer = 128;
    static constexpr s32 kRowParams = 0;

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    static const S_SHADER_PARAMETER_TABLE* GetParameterDeclarations() { return ParameterList(); }
    ~COutlineAdditionShader() override;
    void DeleteThis() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    // Kind 128 stores the record only; other kinds go to SetFeatureTexture.
    void SetTexture(s32 kind, void* record, void* owner) override;
    // Kind 128 stores the record and swaps the owner reference; other kinds are dropped.
    void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner);
    void SetSwitchWord0(s32 value);
    void SetOutlineMode(s32 value);
    void SetSwitchWord8(s32 value);

    CResource* m_owner = nullptr;
    const S_TEXTURE* m_record = nullptr;

private:
    void ReleaseOwner();
};

} // namespace qhgl
