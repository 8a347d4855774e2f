// The base of the water surface shaders: the environment texture and its colour scale, the water's optical
// constants (absorption, Fresnel terms, light through the surface) and the shared depth-range block; and
// the mirror and refraction camera helpers.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CShaderParameterBlock;
struct S_TEXTURE;
struct S_WATER_TEXTURE_LIST;

// A water material set: per index a colour scale and a variation value, and the texture list.
struct S_WATER_MATERIAL_SET {
    const f32* scales;
    const s32* values;
    s32 count;
    const S_WATER_TEXTURE_LIST* list;
};

inline constexpr f32 kWaterRefractionIndex = 1.33299005f;

// The exact unpolarised dielectric reflectance at the water's index for the cosine c.
f32 WaterFresnelReflectance(f32 c);

// Inputs of the optics update: reference depth z, the scene vector q (turbidity in w), the light sum s of
// every light colour, the ambient colour, the sun height (minus the y of the first directional light with
// a y, 0 for none), the view points p0 and p1 and the mode.
struct S_WATER_OPTICS_INPUT {
    f32 depth;
    S_VECTOR4 scene;
    f32 lightSum[3];
    S_VECTOR4 ambient;
    f32 sunHeight;
    S_VECTOR4 p0;
    S_VECTOR4 p1;
    bool perPixel;
};
// "wtCol0" to "wtCol2", "wtFad", "wtFDif", "wtFAmb" (the last two only in per-pixel mode).
struct S_WATER_OPTICS_ROWS {
    S_VECTOR4 colour[3];
    S_VECTOR4 fade;
    f32 directShare[3];
    f32 ambientShare[3];
};
void ComputeWaterOptics(const S_WATER_OPTICS_INPUT& in, S_WATER_OPTICS_ROWS* out);
// "wtF0" and "wtF1" from the refraction index per channel and the reflection colour.
void ComputeWaterFresnelTerms(const f32 index[3], const f32 colour[3], bool perPixel, S_VECTOR4* f0,
                              S_VECTOR4* f1);

class CWaterShaderBase : public CShader {
public:
    enum : s32 {
        kCol0,
        kCol1,
        kCol2,
        kFad,
        kFDif,
        kFAmb,
        kF0,
        kF1,
        kW2T,
        kW2E,
        kAmp,
        kRGBS,
        kRfIdx,
        kDep,
        kRfCol,
        kParameterCount
    };
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    static const S_SHADER_PARAMETER_TABLE* DepthRangeList();

    ~CWaterShaderBase() override;
    void UnbindResources() override;
    s32 CommitParameters() override;
    void SetTexture(s32 kind, void* texture, void* owner) override;
    bool InitializeParameters() override;
    // The base test, then the creation records (IsSameCreateRecord) when the rows hold four words.
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    // Consulted for texture kinds 6 and 27; false here.
    virtual bool FilterWaterTexture(s32 kind, void* texture, void* owner);
    // The creation records match when the first three words are equal and the fourth agrees in being zero.
    static bool IsSameCreateRecord(const s32 a[4], const s32 b[4]);

    static u32 GetBaseTextureSlotCount() { return 2; }
    static f32 ReadTextureColourScale(const S_TEXTURE* texture);
    static s32 ReadTextureTag3(const S_TEXTURE* texture);
    static CShaderParameterBlock* CreateDepthRangeBlock(IMemoryAllocator* allocator);
    void UpdateFresnelTerms();
    void UpdateWaterOptics();
    // Entry `index` of a counted texture list becomes the environment texture (none outside the list); the
    // list's owner is held. A null list clears the texture and the owner.
    void SetTextureFromList(const S_WATER_TEXTURE_LIST* list, s32 index);
    // The index's scale (switch 3: whether it is positive; the colour scale when it is) and value (switch 0),
    // then the list's texture. An index outside the set reads scale 0 and value 0; a null set is a null list.
    void SetTextureFromMaterialSet(const S_WATER_MATERIAL_SET* set, s32 index);
    // The view points and scene vector of the optics update; the shader context declares none of them.
    void SetOpticsScene(const S_VECTOR4& scene, const S_VECTOR4& p0, const S_VECTOR4& p1);

    S_MATRIX m_environmentTransform{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    S_VECTOR4 m_textureTransform[3] = {};
    CResource* m_environmentOwner = nullptr;
    const S_TEXTURE* m_environmentTexture = nullptr;
    CResource* m_secondTexture = nullptr;
    const S_TEXTURE* m_secondTextureView = nullptr;
    CShaderParameterBlock* m_depthRange = nullptr;
    f32 m_colourScale = 0.0f;
    S_VECTOR4 m_scene{0, 0, 0, 0};
    S_VECTOR4 m_p0{0, 0, 0, 1};
    S_VECTOR4 m_p1{0, 0, 0, 1};

protected:
    using CShader::CShader;
    bool PerPixelMode() const;
};

// Cameras mirrored in, or seen through, a plane {n, d} or the horizontal plane y = h.
struct S_WATER_CAMERA_POSE {
    S_VECTOR4 position;
    S_VECTOR4 target;
    f32 roll;
};
S_WATER_CAMERA_POSE MakeMirrorCamera(const S_WATER_CAMERA_POSE& source, const S_VECTOR4& plane);
S_WATER_CAMERA_POSE MakeMirrorCameraAtHeight(const S_WATER_CAMERA_POSE& source, f32 height);
S_WATER_CAMERA_POSE MakeRefractionCamera(const S_WATER_CAMERA_POSE& source, const S_VECTOR4& plane);
S_WATER_CAMERA_POSE MakeRefractionCameraAtHeight(const S_WATER_CAMERA_POSE& source, f32 height);

} // namespace qhgl
