// Standard-material feature modules that put the water objects' state into the water material's constants
// and textures: "Ripple" (the ocean's ripple simulation), "OcWave" (the ocean's waves and bubbles) and
// "OcBubble" (the river's bubbles).
#pragma once

#include "engine/gfx/drawlist/view_camera.h"

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader_feature.h"

namespace qhgl {

class CShader;
struct S_TEXTURE;

// A counted list of textures of which one element is current (the water objects' texture lists).
struct S_WATER_TEXTURE_LIST {
    CResource* owner;
    const S_TEXTURE* const* elements;
    s32 count;
    s32 current;
    const S_TEXTURE* Current() const { return current >= 0 && current < count ? elements[current] : nullptr; }
};

// The ocean's values the wave module publishes (the ocean object fills the record).
struct S_OCEAN_WAVE_STATE {
    bool bubblesOff;
    s32 bubbleMode;
    f64 time; // seconds
    f32 origin[2];
    f32 surfaceBubbleSize[2];
    f32 waveBubbleOffset[2];
    f32 waveBubbleColourScale[4];
    f32 reflectanceSize[2];
    f32 reflectanceOffset[2];
    f32 reflectanceColourScale[4];
    f32 surfaceColourA[4], surfaceColourB[4];
    f32 surfaceValues[3]; // sS, uS, vS
    f32 surfacePeriod;
    f32 surfaceParam[4];
    f32 innerColourA[4], innerColourB[4];
    f32 innerValues[3]; // sI, uI, vI
    f32 innerPeriod;
    f32 innerParam[4];
    f32 shoreColourA[4], shoreColourB[4];
    f32 shoreValues[2]; // sH, uH
    f32 shoreParam[4];
    f32 shoalingAdjust[4];
    f32 shoalingScale;
    f32 bubbleDepth;
    f32 scattering[4];
    f32 arrayRate[3];
    s32 arrayCount[3];
    s32 arrayFirst[3];
    f32 spawnPeriod;
    f32 innerBubbleSize[2];
    f32 shoreBubbleSize[2];
    f32 waveHeightTextureSize[2];
    u32 waveTextureValues[3]; // copied bit for bit
    f32 spawnPoints[16][4];
    const S_WATER_TEXTURE_LIST* bubbleTextures;
    const S_WATER_TEXTURE_LIST* normalTextures;
    const S_WATER_TEXTURE_LIST* spawnTextures;
};

struct S_RIVER_BUBBLE_STATE {
    f64 time;
    f32 origin[2];
    f32 bubbleOffset[2];
    f32 shoreColourA[4], shoreColourB[4];
    f32 depthCompanion;
    u32 shoreValue; // copied bit for bit
    f32 shoreParam[4];
    f32 shoalingAdjust[4];
    f32 shoalingScale;
    f32 bubbleDepth;
    f32 scattering[4];
    f32 arrayRate;
    s32 arrayCount;
    s32 arrayFirst;
    f32 shoreBubbleSize[2];
    const S_WATER_TEXTURE_LIST* bubbleTextures;
};

// The smoothed blend of a bubble colour pair: the mode itself for modes 0 and 1; else the mirrored phase
// of `time` in `period`, smoothed; 0 for a period of 0 or less.
f32 WaterBubbleBlend(s32 mode, f64 time, f32 period);
// The mirrored, unsmoothed phase.
f32 WaterMirroredPhase(f64 time, f32 period);
// first + (int(rate x frames at 60 per second) mod count), the modulo left out for a count of 0.
f32 WaterTextureArrayNumber(f64 time, f32 rate, s32 count, s32 first);

// A module's texture slot: the binding record and a counted reference on its owner.
struct S_WATER_TEXTURE_SLOT {
    const S_TEXTURE* record = nullptr;
    CResource* owner = nullptr;
    void Set(const S_TEXTURE* r, CResource* o);
};

class CRippleFeature final : public CShaderFeature {
public:
    CRippleFeature();
    ~CRippleFeature() override;
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;
    void UpdateConstants(CShader* shader) override;
    void SetTexture(s32 code, void* view, void* texture) override;
    void SetTextureArea(f32 sizeX, f32 sizeZ, f32 originX, f32 originZ);
    void SetTessellation(const f32 tessellation[4]);

    S_SHADER_PARAMETER_TABLE m_table{};
    f32 m_area[4] = {};
    f32 m_tessellation[4] = {1.0f, 100000.0f, 0.0f, 0.1f};
    S_WATER_TEXTURE_SLOT m_texture; // kind 133
};

class COceanWaveFeature final : public CShaderFeature {
public:
    COceanWaveFeature();
    ~COceanWaveFeature() override;
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;
    bool SetDefaults(CShader* shader) override;
    void UpdateConstants(CShader* shader) override;
    void SetTexture(s32 code, void* view, void* texture) override;
    void SetWater(const S_OCEAN_WAVE_STATE* ocean) { m_ocean = ocean; }

    const S_OCEAN_WAVE_STATE* m_ocean = nullptr;
    S_SHADER_PARAMETER_TABLE m_table{};
    f32 m_surfaceColours[3][4] = {};
    f32 m_innerColours[3][4] = {};
    f32 m_shoreColours[3][4] = {};
    f32 m_heightTexture[2][4] = {};
    f32 m_spawnPoints[16][4] = {};
    S_WATER_TEXTURE_SLOT m_textures[4]; // kinds 48, 133, 2, 134

private:
    void WriteAll(CShader* shader);
    void WriteNeutral(CShader* shader);
};

class CRiverBubbleFeature final : public CShaderFeature {
public:
    CRiverBubbleFeature();
    ~CRiverBubbleFeature() override;
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;
    bool SetDefaults(CShader* shader) override;
    void UpdateConstants(CShader* shader) override;
    void SetTexture(s32 code, void* view, void* texture) override;
    void SetWater(const S_RIVER_BUBBLE_STATE* river) { m_river = river; }

    const S_RIVER_BUBBLE_STATE* m_river = nullptr;
    S_SHADER_PARAMETER_TABLE m_table{};
    f32 m_shoreColours[3][4] = {};
    S_WATER_TEXTURE_SLOT m_texture; // kind 133
};

// The ocean's caustics values this layer reads: the render values (an integer, then three floats) and the
// four filter floats. The ocean object fills it.
struct S_OCEAN_CAUSTICS_STATE {
    s32 render0;
    f32 render[3];
    f32 filter[4];
};

// "OcCaustics" on an ocean surface: the orthographic caustics camera's view-projection ("vOrthoCamera"),
// the render and filter rows and the kind-21 caustics texture. The ocean hands its caustics camera over
// with SetCamera when it renders, so nothing is read from a scene camera when the module is made.
class COceanCausticsFeature final : public CShaderFeature {
public:
    COceanCausticsFeature();
    ~COceanCausticsFeature() override;
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;
    bool SetDefaults(CShader* shader) override;
    void UpdateConstants(CShader* shader) override;
    void SetTexture(s32 code, void* view, void* texture) override;
    // Writes "vCausticsRenderParam" and "vCausticsFilterParam" (each only when changed).
    void SetRenderParameters(CShader* shader, const S_OCEAN_CAUSTICS_STATE& ocean);
    // Copies the caustics camera; the bound "vOrthoCamera" register follows its view-projection.
    void SetCamera(const S_CAMERA& camera);

    S_SHADER_PARAMETER_TABLE m_table{};
    S_CAMERA m_camera{};
    S_WATER_TEXTURE_SLOT m_texture; // kind 21
};

// "OcCaustics" on a river: no constants, the kind-21 caustics texture.
class CRiverCausticsFeature final : public CShaderFeature {
public:
    CRiverCausticsFeature();
    ~CRiverCausticsFeature() override;
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;
    void UpdateConstants(CShader* shader) override;
    void SetTexture(s32 code, void* view, void* texture) override;

    S_SHADER_PARAMETER_TABLE m_table{};
    S_WATER_TEXTURE_SLOT m_texture; // kind 21
};

void RegisterRippleFeature();
void RegisterOceanWaveFeature();
void RegisterRiverBubbleFeature();
// Both register under "OcCaustics"; the start-up sequence does not call them.
void RegisterOceanCausticsFeature();
void RegisterRiverCausticsFeature();
bool IsOceanCausticsFeatureAlive();
bool IsRiverCausticsFeatureAlive();
// Whether an instance is alive: set by every construction, cleared by every destruction.
bool IsOceanWaveFeatureAlive();
bool IsRiverBubbleFeatureAlive();

} // namespace qhgl
