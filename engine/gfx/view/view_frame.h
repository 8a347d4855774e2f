// The per-view, per-frame record a frame context's arena holds: the prepared camera, its frustum, the
// light table with its count word and the view's item lists.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/gfx/view/view_item_list.h"
#include "engine/physics/figure/figure_records.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {

// A draw list's state word: its count, or NOT count while it is open (then capped by the capacity).
struct S_DRAW_LIST_STATE {
    std::int32_t state;
    std::uint32_t capacity;
};
// A local light's shadow-map node: kind 2 point, 3 spot; its shadow draw lists (inline arrays hold two
// leading entries before the face lists).
struct S_LOCAL_SHADOW_NODE {
    std::uint32_t kind;
    bool inlineLists;
    std::uint32_t listCount;
    const S_DRAW_LIST_STATE* const* lists;
    const S_LOCAL_SHADOW_NODE* next;
};
// The main effect manager's draw-list counts of a view.
struct S_EFFECT_DRAW_LIST_STATS {
    std::int32_t primitives;
    std::int32_t primitivePeak;
    std::int32_t vertexPeak;
};

// Numbered effect chains per render-level group.
inline constexpr std::uint32_t kEffectLayerChainCount = 8;

// A buffer record of a view frame: three GPU buffers and the count of records they hold.
struct S_FRAME_BUFFER_RECORD {
    void* buffers[3];
    std::uint32_t count;
};

// The frame's matrix block: 160 rows of four floats, two four-float values and a 64-bit value.
struct S_FRAME_MATRIX_BLOCK {
    float rows[160][4];
    float values[2][4];
    std::uint64_t word;
};
static_assert(sizeof(S_FRAME_MATRIX_BLOCK) == 2600);

struct S_FRAME_RESOURCE_LIST {
    std::uint32_t count;
    void* resources[1];
};

// A light record of a view frame: a mode word, a flag word, then its parameter part. A record reads as empty
// when its mode word (bits 8 to 11 aside) is 0xFFFFF0FF and the low nine bits of its flag word are set.
struct S_FRAME_LIGHT_RECORD {
    std::uint32_t mode;
    std::uint32_t flags;
    float parameters[14];
};
static_assert(sizeof(S_FRAME_LIGHT_RECORD) == 64);

// An effect render-level group of a view frame: the main chain and the numbered chains (pointer chunks).
struct EffectRenderLevelGroup {
    std::uint8_t* mainChain;
    std::uint8_t* layerChains[kEffectLayerChainCount];
};

// Sphere record handed to the frustum test: centre, a spare word, radius.
struct S_SPHERE_RECORD {
    float x, y, z, w;
    float radius;
};

class COcclusionCullingManagerObject;
class IViewLight;

class CViewFrame {
public:
    CViewFrame(const CWEXOCamera& camera, float detailCullingRef, void** lightTable, std::uint32_t maxLights,
               CViewItemList* const* lists, COcclusionCullingManagerObject* occlusionManager);
    ~CViewFrame() = default;
    CViewFrame(const CViewFrame&) = delete;
    CViewFrame& operator=(const CViewFrame&) = delete;

    // True when the sphere lies wholly outside one of the six frustum planes, or behind an occluder of the
    // view's occlusion-culling manager. Every frustum-test mode tests the six planes.
    bool IsSphereHidden(const S_SPHERE_RECORD& sphere, std::uint32_t frustumTestMode) const;

    // True when the oriented box lies wholly outside one of the six planes.
    bool IsBoxHidden(const qhgl::S_ORIENTED_BOX& box, std::uint32_t frustumTestMode) const;

    // Appends a light; false when the table is full (the count word still records the attempt, as the
    // effective count is clamped to the capacity).
    bool AppendLight(void* light);
    // min(capacity, -1 - count word).
    std::uint32_t GetLightCount() const;
    void* GetLight(std::uint32_t index) const {
        return index < GetLightCount() ? m_lightTable[index] : nullptr;
    }

    CViewItemList* GetList(std::uint32_t pool) const {
        return pool < kItemListPoolCount ? m_lists[pool] : nullptr;
    }

    CWEXOCamera m_camera;
    // Location index chosen for the view this frame; -1 when none.
    std::int32_t m_locationIndex = -1;
    // Planes (a, b, c, d) with the inside where a x + b y + c z + d >= 0: left, right, bottom, top, near,
    // far.
    float m_frustum[6][4] = {};
    // The view's normalised viewport (offset x, offset y, width, height) from its camera.
    float m_viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float m_detailCullingRef = 0.0f;
    float m_depthRange = 0.0f;
    float m_sortScale = 0.0f;
    void** m_lightTable = nullptr;
    std::uint32_t m_lightCapacity = 0;
    std::atomic<std::int32_t> m_lightCountWord{-1};
    CViewItemList* m_lists[kItemListPoolCount] = {};
    COcclusionCullingManagerObject* m_occlusionManager = nullptr;
    std::uint32_t m_groupMask = 0xFFFFFFFFu;
    std::uint32_t m_attachedLightResult = 0;
    // The light group of the view (from "MainLightGroup" or the light's group; 0 none) and the camera's
    // shadow-map resolution mode.
    std::int32_t m_lightGroupIndex = 0;
    std::int32_t m_shadowMapResolutionMode = 0;
    // Chosen when the light registration closes: the main-group and first-group lights, the two group
    // lights, and the per-light index block (eleven cursors and their arrays, in the frame arena).
    IViewLight* m_mainGroupLight = nullptr;
    IViewLight* m_firstGroupLight = nullptr;
    IViewLight* m_groupLights[2] = {nullptr, nullptr};
    std::uint8_t* m_lightIndexBlock = nullptr;
    std::uint32_t m_lightIndexCursorCount = 0;
    // The decal channel slots (albedo, normal, reflectance, glossiness, emissive): the decal texture sets the
    // renderer binds for the view; an empty slot switches its channel off in the decals' parameters.
    const void* m_decalChannelSlots[5] = {};
    // The draw items of the view (filled by the renderer's submissions): capacity and counter, stored as
    // NOT n while items are appended.
    void** m_drawItems = nullptr;
    std::uint32_t m_drawItemCapacity = 0;
    std::int32_t m_drawItemCounter = 0;
    // Chains of entry chunks (newest chunk each) of the render-object kinds.
    std::uint8_t* m_editTerrainChain = nullptr;
    std::uint8_t* m_landscapePatchChain = nullptr;
    std::uint8_t* m_atlasCopyChain = nullptr;
    std::uint8_t* m_atlasCompositionChain = nullptr;
    std::uint8_t* m_stageStaticChain = nullptr;
    std::uint8_t* m_riverChain = nullptr;
    // Effect render-level groups: a main chain and numbered chains each (pointer chunks).
    EffectRenderLevelGroup m_effectGroups[4] = {};
    // Screen layouts: the merged texture entries and two chains of draw items.
    std::uint8_t* m_screenTextureEntries = nullptr;
    std::uint8_t* m_screenLayoutChains[2] = {};
    // The first nature static of the frame (its 2600-byte record), the statistical ocean's record.
    std::uint8_t* m_natureStaticRecord = nullptr;
    std::uint8_t* m_oceanRecord = nullptr;
    void* m_oceanData = nullptr;
    // Local-light shadow nodes and the effect manager's counts (filled by the shadow and effect passes).
    const S_LOCAL_SHADOW_NODE* m_shadowNodes = nullptr;
    const S_LOCAL_SHADOW_NODE* m_reflectiveShadowNodes = nullptr;
    const S_EFFECT_DRAW_LIST_STATS* m_effectStats = nullptr;
    // Records the renderer attaches for the render graph: two buffer records (three buffers and a count
    // each), two counted records, a frame value, the fog values and the matrix block.
    const S_FRAME_BUFFER_RECORD* m_bufferRecords[2] = {nullptr, nullptr};
    std::uint32_t m_recordCounts[2] = {0, 0};
    std::uint32_t m_frameValue = 0;
    // The kind-1 draw record the frame keeps for itself (left by the renderer's builder).
    void* m_kind1Record = nullptr;
    // The camera value the view-setting node reads.
    std::uint32_t m_cameraValue = 0;
    // The volumetric fog density of the clustered and the tiled light path, the fog extent and the
    // camera's distance it must exceed.
    float m_fogValues[2] = {0.0f, 0.0f};
    float m_fogExtent = 0.0f;
    float m_fogCameraValue = 0.0f;
    const S_FRAME_MATRIX_BLOCK* m_matrixBlock = nullptr;
    // A list of resources the frame hands to terrain entries, and the masks it is withheld from.
    const S_FRAME_RESOURCE_LIST* m_resourceList = nullptr;
    std::uint32_t m_exclusionMask = 0;
    // The frame's light records: the primary one and the secondary one (either may be absent).
    const S_FRAME_LIGHT_RECORD* m_primaryRecord = nullptr;
    const S_FRAME_LIGHT_RECORD* m_secondaryRecord = nullptr;
    // The sub-shadow maps of the frame's shadow record: a mask of the four slots in use and their objects
    // (set by the shadow passes; null where a slot has none).
    std::uint32_t m_subShadowMask = 0;
    const void* m_subShadowMaps[4] = {};
};

// The six planes of a row-vector view-projection matrix (depth 0..1).
void ExtractFrustumPlanes(const qhgl::S_MATRIX& viewProjection, float (&planes)[6][4]);

} // namespace wexo::impl_qhgl
