// The grass shader: wind, view clip distances, the far fade and scale of blades, field and displacement
// ranges and the pigment map scale of grass materials, with a wind snapshot another thread may store.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CGPUBuffer;
class CLockObject;

// 64 bytes as the wind system hands them over.
struct S_GRASS_WIND_SNAPSHOT {
    f32 attribute[4];
    f32 direction[4];
    f32 power;
    f32 phase;
    f32 unused0[2];
    f32 oscillationPhase;
    f32 unused1[3];
};
static_assert(sizeof(S_GRASS_WIND_SNAPSHOT) == 64);

struct S_GRASS_WIND_STATE {
    f32 power;
    f32 direction[4];
    f32 attribute[4];
    f32 phase;
};

class CGrassShader : public CShader {
public:
    enum : s32 {
        kWindDirection = 0,
        kWindPower,
        kEyePosition,
        kFarClipBegin,
        kFarClipEnd,
        kNearClip,
        kNearThinOut,
        kFarScaleBegin,
        kFarScaleEnd,
        kWidthScale,
        kHeightScale,
        kPhase,
        kOscillationPhase,
        kAttribute,
        kAttributeCache0,
        kAttributeCache1,
        kFieldRange,
        kDisplacementRange,
        kDisplacementResolution,
        kDisplacementBendRate,
        kDisplacementBendLimit,
        kPigmentMapScale,
        kParameterCount
    };
    static constexpr u32 kKeyWords = 9;

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CGrassShader() override;
    void DeleteThis() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetTexture(s32 kind, void* record, void* owner) override;
    void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner);

    void SetWindDirection(const f32 direction[4]);
    void SetWindPower(f32 power);
    void SetEyePosition(const f32 eye[4]);
    void SetFarClipBegin(f32 v);
    void SetFarClipEnd(f32 v);
    void SetNearClip(f32 v);
    void SetNearThinOut(f32 v);
    // Scale begin and end, then the width and height factors (each less 1, at least -1).
    void SetFarScale(f32 begin, f32 end, f32 width, f32 height);
    void SetPhase(f32 v);
    void SetOscillationPhase(f32 v);
    void SetAttribute(const f32 attribute[4]);
    // The third and fourth components are at least 1.
    void SetFieldRange(f32 a, f32 b, f32 c, f32 d);
    void SetDisplacementRange(f32 a, f32 b, f32 c, f32 d);
    void SetDisplacementResolution(s32 v);
    void SetDisplacementBendRate(f32 v);
    void SetDisplacementBendLimit(f32 v);
    void SetPigmentMapScale(f32 u, f32 v);
    void SetViewSwitches(bool all) { SetViewSwitches(all, all, all); }
    void SetViewSwitches(bool eye, bool far, bool near);
    // Which inputs of the shared interaction field the commit takes (eye, far, near).
    void SetFieldInputs(bool a, bool b, bool c) { SetViewSwitches(a, b, c); }
    // Words 0 to 4 and 7 take a byte, sign-extended; 5 and 6 a vertex resource slot (above 127: none); 8 an
    // integer.
    void SetKeyWord(u32 word, s32 value);
    bool IsKeyWord7Set() const;
    void SetDisplacementResources(CGPUBuffer* a, CGPUBuffer* b);
    // Stored under the snapshot lock, applied at the next commit; nothing without the lock.
    void StoreWindSnapshot(const S_GRASS_WIND_SNAPSHOT& snapshot);
    void ApplyWindSnapshot(const S_GRASS_WIND_SNAPSHOT& snapshot);
    void ApplyWindState(const S_GRASS_WIND_STATE& state);

    // The stored value of a float row and of the attribute cache.
    f32 GetFloat(s32 row, u32 component = 0) const;

    CShaderParameterBlock* m_extraBuffer = nullptr;
    bool m_takeEye = false, m_takeFar = false, m_takeNear = false;
    bool m_snapshotPending = false;
    S_GRASS_WIND_SNAPSHOT m_snapshot{};
    CLockObject* m_snapshotLock = nullptr;
    CResource* m_owners[2] = {};
    const S_TEXTURE* m_records[2] = {}; // kinds 128 and 129
    CGPUBuffer* m_displacement[2] = {};

private:
    void UpdateAttributeCache();
    void ReleaseAll();
};

} // namespace qhgl
