// The shader-set creators of the classes of this library: water, fur, hair, velocity, refraction, blur,
// material library and small material classes.
#include "engine/gfx/shaders/shader_set_classes.h"

#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shader/shader_set.h"
#include "engine/gfx/shaders/animated_water_shaders.h"
#include "engine/gfx/shaders/material_library_shaders.h"
#include "engine/gfx/shaders/refractive_shaders.h"
#include "engine/gfx/shaders/separable_blur_shader.h"
#include "engine/gfx/shaders/shell_shaders.h"
#include "engine/gfx/shaders/small_material_shaders.h"
#include "engine/gfx/shaders/velocity_shader.h"

namespace qhgl {

namespace {

template <class T> CShader* CreateForSet(const S_SHADER_SET_CREATION& c) {
    if (c.stream != nullptr) {
        return CShaderDecorator<T>::CreateFromStreamWithShadowMap(c.device, c.stream, c.shadowMap,
                                                                  c.extraCount, c.extraBlocks, c.allocator,
                                                                  true, nullptr, c.allocator);
    }
    return CShaderDecorator<T>::Create(c.device, c.binary, c.extraCount, c.extraBlocks, c.allocator, true,
                                       true, nullptr);
}

struct S_ROW {
    u32 nameHash;
    ShaderSetCreator create;
};

const S_ROW kRows[] = {
    {0x6c3bef17, &CreateForSet<CCalmWaterShader>},
    {0x6c3bf117, &CreateForSet<CStreamWaterShader>},
    {0xb636b2a5, &CreateForSet<CCalmWater2Shader>},
    {0x942b7044, &CreateForSet<CFurUtilShader>},
    {0x90bc1fa6, &CreateForSet<CFurShader>},
    {0x4a5b36a, &CreateForSet<CHairShader>},
    {0x90bebe59, &CreateForSet<CVelocityShader>},
    {0x9058bb2c, &CreateForSet<CRefractionShaderA>},
    {0x46b583e, &CreateForSet<CRefractionShaderB>},
    {0x8fd311f1, &CreateForSet<CRefractionShaderC>},
    {0x4a3b642, &CreateForSet<CRefractionShaderD>},
    {0x20b454, &CreateForSet<CTwinkleEyeShader>},
    {0x4c06aa8, &CreateForSet<CTwinkleEyeTranslucenceShader>},
    {0x20dafe, &CreateForSet<CNDFShader>},
    {0x46c044c, &CreateForSet<CNDFVariantShader>},
    {0x4b554f4, &CreateForSet<CAmplitudePulseShader>},
    {0x26e7fb, &CreateForSet<CConstantColorShader>},
    {0x46fc22b, &CreateForSet<CGaussianBlurShader>},
    {0x2498dd, &CreateForSet<CGaussianBlur2Shader>},
    {0x46b4e9c, &CreateForSet<CMotionBlurShader>},
    {0x3fa9294, &CreateForSet<CMotionBlur2Shader>},
};

} // namespace

void RegisterShaderSetClasses() {
    for (const S_ROW& row : kRows) {
        RegisterShaderSetClass(row.nameHash, row.create);
    }
}

} // namespace qhgl
