// The frame context every render node receives, and the views and view settings it carries.
#pragma once

#include <atomic>
#include <cstdint>

namespace qhgl {
class CPixelShaderProgram;
}

namespace wexo::impl_qhgl {

// A view camera's geometry as the post-effect settings read it. Matrices are the engine's row-vector
// matrices (p' = p x M).
struct S_VIEW_CAMERA_GEOMETRY {
    float eye[3];
    float target[3];
    float fov; // vertical, radians
    float aspect;
    float nearDistance;
    float farDistance;
    float view[4][4];
    float viewProjection[4][4];
    std::uint32_t projectionFlags; // bit 1 reversed depth
};

// The movie a camera names: its file name and picture size.
struct S_MOVIE_RECORD {
    const char* fileName;
    std::uint32_t width;
    std::uint32_t height;
};

// What render nodes read of a view in a context slot (the view's camera and its registered lights). The view
// objects implement it; the render graph holds views only through it.
// What the "View" node reads of a view beyond its camera parameters: the size classes and slots that pick
// its shadow-map, reflective-shadow-map and injection resources, its translucency choices and the objects
// it carries. Negative classes and slots pick nothing.
struct S_VIEW_NODE_CLASSES {
    std::int32_t subSpotShadowSlot = -1;  // planar shadow-map array index, 0 to 63
    std::int32_t subPointShadowSlot = -1; // cubic shadow-map array index, 0 to 95
    std::int32_t rsmSizeClass = -1;       // 0 to 5
    std::int32_t subShadowSizeClass = -1; // 0 to 3
    std::int32_t injectionSizeClass = -1; // 0 to 3
    std::int32_t translucentSpecularIndex = 0;
    std::int32_t depthBlurLevel = 0;
    float translucentShadowSetting = 0.0f;
    std::uint32_t blurLayerCount = 0; // object-blur layers
    bool hasRsmObject = false;
    bool hasVolumetricFog = false;
    bool hasUploadList = false;
};

class IRenderGraphView {
public:
    virtual ~IRenderGraphView() = default;
    // A float parameter of the view's camera parameter block by the name hash of its name; 0 when absent.
    virtual float GetCameraParameter(std::uint32_t nameHash) const = 0;
    // The two unnamed edge parameters of the camera (index 0 or 1).
    virtual float GetEdgeParameter(std::uint32_t index) const = 0;
    virtual bool IsOrthographic() const = 0;
    // The camera's light mask.
    virtual std::uint32_t GetLightMask() const = 0;
    // The raw count word of the view's registered-light table, read atomically: negative once the table was
    // closed (its count is then min(-v - 1, capacity)).
    virtual std::int32_t LoadRegisteredLightCountWord() const = 0;
    virtual std::uint32_t GetRegisteredLightCapacity() const = 0;
    // Registered light `index`: its mask word and the ten lighting floats of its parameter record; false when
    // the light has no valid parameter record.
    virtual bool GetRegisteredLight(std::uint32_t index, std::uint32_t* maskWord,
                                    float (&lighting)[10]) const = 0;
    // The state word of the camera's visibility result; false when the camera has no visibility object or
    // it resolves to no result.
    virtual bool GetVisibilityResultState(std::uint32_t* state) const = 0;
    // The camera's terrain-deformation buffer range.
    virtual float GetTerrainDeformBufferRange() const = 0;
    // The camera's normalised viewport rectangle (x, y, width, height); the whole target by default.
    virtual void GetNormalizedViewport(float (&rect)[4]) const {
        rect[0] = 0.0f;
        rect[1] = 0.0f;
        rect[2] = 1.0f;
        rect[3] = 1.0f;
    }
    // The camera's 32-bit slot-mask field.
    virtual std::uint32_t GetSlotMask() const { return 0; }
    // A vector parameter of the camera by the name hash of its name (unused lanes 0); zeros when absent.
    virtual void GetCameraVector(std::uint32_t /*nameHash*/, float (&value)[4]) const {
        value[0] = value[1] = value[2] = value[3] = 0.0f;
    }
    // The camera's geometry; false (and `out` untouched) when the view has none.
    virtual bool GetCameraGeometry(S_VIEW_CAMERA_GEOMETRY* /*out*/) const { return false; }
    // The outline-group mask of the view (light group l is bit l - 1) and the outline record of registered
    // light `index`: its kind (1 parallel), light-group mask, three outline values and static variation;
    // false for a light without an edit-parameter record.
    virtual std::uint32_t GetOutlineGroupMask() const { return 0; }
    virtual bool GetLightOutline(std::uint32_t /*index*/, std::uint32_t* /*kind*/,
                                 std::uint32_t* /*groupMask*/, float (&/*values*/)[3],
                                 std::int32_t* /*variation*/) const {
        return false;
    }
    // The view's classes for the "View" node; false (the neutral classes) when the view has none.
    virtual bool GetViewNodeClasses(S_VIEW_NODE_CLASSES* /*out*/) const { return false; }
    // The camera's lens preset: its split data and the camera's lens-simulation working block; null without.
    virtual const void* GetLensPresetSplit() const { return nullptr; }
    virtual void* GetLensWorkingBlock() const { return nullptr; }
    // Element `index` of a 32-bit array parameter of the camera ("FrameCaptureTarget" ...); 0 when absent.
    // Registered light `index` as the light pass walks it: its kind (1 parallel, 2 point, 3 spot), its
    // light-group mask and the colours of its main light and parallel sub-lights 1-3; false when the view has
    // no such light (the view's light records are not reached from here: the base has none).
    virtual bool GetLightEntry(std::uint32_t /*index*/, std::uint32_t* /*kind*/, std::uint32_t* /*groupMask*/,
                               float (&/*colours*/)[4][3]) const {
        return false;
    }
    virtual std::uint32_t GetCameraParameterElement(std::uint32_t /*nameHash*/,
                                                    std::uint32_t /*index*/) const {
        return 0;
    }
    // The view's terrain set: whether it has terrain for the view setting, whether that terrain needs the
    // utility maps, and whether the view holds one of its two terrain draw lists. No terrain by default.
    virtual bool HasTerrainForViewSetting() const { return false; }
    virtual bool TerrainNeedsUtilityMaps() const { return false; }
    virtual bool HasTerrainDrawLists() const { return false; }
    // The movie record of the camera's movie object's contents, or null without a movie object or contents.
    virtual const S_MOVIE_RECORD* GetMovie() const { return nullptr; }
    // The camera's normalised capture rectangle (x, y, width, height); empty by default.
    virtual void GetCaptureRectangle(float (&rect)[4]) const {
        rect[0] = 0.0f;
        rect[1] = 0.0f;
        rect[2] = 0.0f;
        rect[3] = 0.0f;
    }
};

// The pass shaders that view settings carry.
enum E_VIEW_SETTING_SHADER : std::uint32_t {
    E_VIEW_SETTING_SHADER_SCENE_COPY,
    E_VIEW_SETTING_SHADER_CLEAR_INVALID,
    E_VIEW_SETTING_SHADER_STENCIL_WRITE_BACK,
    E_VIEW_SETTING_SHADER_TONE_MAP,
    E_VIEW_SETTING_SHADER_OBJECT_BLUR,
    E_VIEW_SETTING_SHADER_SILHOUETTE_COMPOSITE,
};

// The view settings of a frame: flag words by parameter name hash ("VisiblityFlag", "FlagEX", ...).
class IRenderViewSettings {
public:
    virtual ~IRenderViewSettings() = default;
    // 0 for a word the settings do not have.
    virtual std::uint32_t GetFlagWord(std::uint32_t nameHash) const = 0;
    // The settings' pass shader of that use, or null.
    virtual qhgl::CPixelShaderProgram* GetPassShader(E_VIEW_SETTING_SHADER) const { return nullptr; }
};

// A drawable that records one full-screen draw.
class IFullScreenPrimitive {
public:
    virtual ~IFullScreenPrimitive() = default;
    virtual void Draw() = 0;
};

class CRenderGraphFrameContext {
public:
    static constexpr std::uint32_t kViewSlotCount = 32;

    // Null marks an empty slot.
    IRenderGraphView* ViewSlots[kViewSlotCount] = {};
    const IRenderViewSettings* ViewSettings = nullptr;
    float FrameTime = 0.0f;
    IFullScreenPrimitive* FullScreenPrimitive = nullptr;

    // The view in `slot`, null for an empty slot or one of 32 or more.
    IRenderGraphView* GetView(std::uint32_t slot) const {
        return slot < kViewSlotCount ? ViewSlots[slot] : nullptr;
    }
    // The resolution scale of the slot's camera; 1.0 for an empty slot.
    float GetViewResolutionScale(std::uint32_t slot) const;
    // True when the slot holds a camera whose slot mask is exactly 1 << slot.
    bool IsViewOwnSlot(std::uint32_t slot) const;
};

} // namespace wexo::impl_qhgl
