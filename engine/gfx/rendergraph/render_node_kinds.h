// The render-node kinds: kind names, type hashes (the name hash of each kind's type path) and categories.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/framework/result.h"

namespace wexo::impl_qhgl {

struct S_RENDER_NODE_KIND {
    const char* name;
    const char* path;
    std::uint32_t typeHash;
    std::uint32_t categoryHash;
};

constexpr std::uint32_t kRenderNodeCategoryHash = TypeHash("TypeInfo::RenderNode");
constexpr std::uint32_t kRenderNodeRenderTargetCategoryHash = TypeHash("TypeInfo::RenderNode::RenderTarget");
static_assert(kRenderNodeRenderTargetCategoryHash == 0x09deee27u);
constexpr std::uint32_t kRenderNodeRenderBlockCategoryHash = TypeHash("TypeInfo::RenderNode::RenderBlock");
static_assert(kRenderNodeRenderBlockCategoryHash == 0x28537d69u);
constexpr std::uint32_t kRenderNodeThreeDCategoryHash = TypeHash("TypeInfo::RenderNode::3D");
static_assert(kRenderNodeThreeDCategoryHash == 0xc0783d31u);
constexpr std::uint32_t kRenderNodeTwoDCategoryHash = TypeHash("TypeInfo::RenderNode::2D");
static_assert(kRenderNodeTwoDCategoryHash == 0xc476ae52u);
constexpr std::uint32_t kRenderNodeVideoCategoryHash = TypeHash("TypeInfo::RenderNode::Video");
static_assert(kRenderNodeVideoCategoryHash == 0x102c2d45u);
constexpr std::uint32_t kRenderNodeUtilCategoryHash = TypeHash("TypeInfo::RenderNode::Util");
static_assert(kRenderNodeUtilCategoryHash == 0xf211d022u);
constexpr std::uint32_t kRenderNodePostEffectCategoryHash = TypeHash("TypeInfo::RenderNode::PostEffect");
static_assert(kRenderNodePostEffectCategoryHash == 0xe15798b1u);

// Indices into GetRenderNodeKinds(), in the order of the kind table.
enum E_RENDER_NODE_KIND : std::uint32_t {
    E_RENDER_NODE_BEGINSCENE,
    E_RENDER_NODE_ENDSCENE,
    E_RENDER_NODE_CLEARSCENE,
    E_RENDER_NODE_BEGINCHECKSKIP,
    E_RENDER_NODE_ENDCHECKSKIP,
    E_RENDER_NODE_RENDERGRAPH,
    E_RENDER_NODE_PROFILEEVENT,
    E_RENDER_NODE_SCRIPT,
    E_RENDER_NODE_PLAYER,
    E_RENDER_NODE_BEGIN2D,
    E_RENDER_NODE_END2D,
    E_RENDER_NODE_DRAWSPRITE,
    E_RENDER_NODE_FADE,
    E_RENDER_NODE_COPYCOLORRENDERTARGET,
    E_RENDER_NODE_APPLY,
    E_RENDER_NODE_HDROUTPUT,
    E_RENDER_NODE_EDGEPASS,
    E_RENDER_NODE_OUTLINEADDITIONPASS,
    E_RENDER_NODE_LIGHTPASS,
    E_RENDER_NODE_CLUSTERLIGHTCULLING,
    E_RENDER_NODE_TILELIGHTCULLING,
    E_RENDER_NODE_CLUSTERDECALCULLING,
    E_RENDER_NODE_CLUSTERLASMAPCULLING,
    E_RENDER_NODE_VIEW,
    E_RENDER_NODE_VIEWSETTING,
    E_RENDER_NODE_CLUSTEREDDEFERREDSHADINGPASS,
    E_RENDER_NODE_CLUSTEREDDEFERREDSHADING2PASS,
    E_RENDER_NODE_TILEDDEFERREDSHADINGPASS,
    E_RENDER_NODE_DEFERREDINDIRECTPASS,
    E_RENDER_NODE_OLDEFFECT,
    E_RENDER_NODE_STATICSCREENLAYOUT,
    E_RENDER_NODE_STATICTERRAIN,
    E_RENDER_NODE_TERRAINCOPYTOTEXTUREATLAS,
    E_RENDER_NODE_SSAO,
    E_RENDER_NODE_APPLYSSAOPASS,
    E_RENDER_NODE_SSSS,
    E_RENDER_NODE_REALTIMELOCALREFLECTIONPASS,
    E_RENDER_NODE_MERGERLRPASS,
    E_RENDER_NODE_MERGERLR2PASS,
    E_RENDER_NODE_REFLECTIONPASS,
    E_RENDER_NODE_PREPARETHINSURFACEBSDF,
    E_RENDER_NODE_NATURESKY,
    E_RENDER_NODE_STATICNATURE,
    E_RENDER_NODE_PREPARESTATICNATUREREFLACTION,
    E_RENDER_NODE_MERGENATURECLOUDANDPATTERNMAP,
    E_RENDER_NODE_SKYAMBIENT,
    E_RENDER_NODE_RAINDROP,
    E_RENDER_NODE_SNOWDEFORM,
    E_RENDER_NODE_RIPPLE,
    E_RENDER_NODE_FLUID,
    E_RENDER_NODE_GBUFFEREDIT,
    E_RENDER_NODE_GRASSVERTEXDISPLACEMENT,
    E_RENDER_NODE_TREE2WIND,
    E_RENDER_NODE_VOLUMETRICFOGSCATTER,
    E_RENDER_NODE_SIGNEDDISTANCEFIELD,
    E_RENDER_NODE_KIND_COUNT
};

inline constexpr S_RENDER_NODE_KIND kRenderNodeKinds[E_RENDER_NODE_KIND_COUNT] = {
    {"BeginScene", "TypeInfo::RenderNode::RenderTarget::BeginScene", 0xe2c0442au,
     kRenderNodeRenderTargetCategoryHash},
    {"EndScene", "TypeInfo::RenderNode::RenderTarget::EndScene", 0x1f7c5cf8u,
     kRenderNodeRenderTargetCategoryHash},
    {"ClearScene", "TypeInfo::RenderNode::RenderTarget::ClearScene", 0xcd713e46u,
     kRenderNodeRenderTargetCategoryHash},
    {"BeginCheckSkip", "TypeInfo::RenderNode::RenderBlock::BeginCheckSkip", 0x5c8b904bu,
     kRenderNodeRenderBlockCategoryHash},
    {"EndCheckSkip", "TypeInfo::RenderNode::RenderBlock::EndCheckSkip", 0x86a8b2fdu,
     kRenderNodeRenderBlockCategoryHash},
    {"RenderGraph", "TypeInfo::RenderNode::3D::RenderGraph", 0xc10c91f9u, kRenderNodeThreeDCategoryHash},
    {"ProfileEvent", "TypeInfo::RenderNode::Util::ProfileEvent", 0x8392f933u, kRenderNodeUtilCategoryHash},
    {"Script", "TypeInfo::RenderNode::Util::Script", 0xc69d954du, kRenderNodeUtilCategoryHash},
    {"Player", "TypeInfo::RenderNode::Video::Player", 0x7aeb0b64u, kRenderNodeVideoCategoryHash},
    {"Begin2D", "TypeInfo::RenderNode::2D::Begin2D", 0xbcbbce57u, kRenderNodeTwoDCategoryHash},
    {"End2D", "TypeInfo::RenderNode::2D::End2D", 0x5a779925u, kRenderNodeTwoDCategoryHash},
    {"DrawSprite", "TypeInfo::RenderNode::2D::DrawSprite", 0x8dbc11dbu, kRenderNodeTwoDCategoryHash},
    {"Fade", "TypeInfo::RenderNode::PostEffect::Fade", 0x952cc20du, kRenderNodePostEffectCategoryHash},
    {"CopyColorRenderTarget", "TypeInfo::RenderNode::3D::CopyColorRenderTarget", 0x97299f9cu,
     kRenderNodeThreeDCategoryHash},
    {"Apply", "TypeInfo::RenderNode::PostEffect::Apply", 0xb2d30063u, kRenderNodePostEffectCategoryHash},
    {"HdrOutput", "TypeInfo::RenderNode::RenderTarget::HdrOutput", 0x28916ad0u,
     kRenderNodeRenderTargetCategoryHash},
    {"EdgePass", "TypeInfo::RenderNode::3D::EdgePass", 0x9f649b3fu, kRenderNodeThreeDCategoryHash},
    {"OutlineAdditionPass", "TypeInfo::RenderNode::3D::OutlineAdditionPass", 0xe25493e2u,
     kRenderNodeThreeDCategoryHash},
    {"LightPass", "TypeInfo::RenderNode::3D::LightPass", 0xfa05a5eau, kRenderNodeThreeDCategoryHash},
    {"ClusterLightCulling", "TypeInfo::RenderNode::3D::ClusterLightCulling", 0x8c60743du,
     kRenderNodeThreeDCategoryHash},
    {"TileLightCulling", "TypeInfo::RenderNode::3D::TileLightCulling", 0x04a1ba99u,
     kRenderNodeThreeDCategoryHash},
    {"ClusterDecalCulling", "TypeInfo::RenderNode::3D::ClusterDecalCulling", 0x44b44454u,
     kRenderNodeThreeDCategoryHash},
    {"ClusterLasmapCulling", "TypeInfo::RenderNode::3D::ClusterLasmapCulling", 0x8764d2c9u,
     kRenderNodeThreeDCategoryHash},
    {"View", "TypeInfo::RenderNode::3D::View", 0xfc64dcb6u, kRenderNodeThreeDCategoryHash},
    {"ViewSetting", "TypeInfo::RenderNode::3D::ViewSetting", 0x5f0a8446u, kRenderNodeThreeDCategoryHash},
    {"ClusteredDeferredShadingPass", "TypeInfo::RenderNode::3D::ClusteredDeferredShadingPass", 0xfbd368b4u,
     kRenderNodeThreeDCategoryHash},
    {"ClusteredDeferredShading2Pass", "TypeInfo::RenderNode::3D::ClusteredDeferredShading2Pass", 0xf103db00u,
     kRenderNodeThreeDCategoryHash},
    {"TiledDeferredShadingPass", "TypeInfo::RenderNode::3D::TiledDeferredShadingPass", 0x6e817df7u,
     kRenderNodeThreeDCategoryHash},
    {"DeferredIndirectPass", "TypeInfo::RenderNode::3D::DeferredIndirectPass", 0x93ffbe0fu,
     kRenderNodeThreeDCategoryHash},
    {"OldEffect", "TypeInfo::RenderNode::3D::OldEffect", 0xc3a7fc79u, kRenderNodeThreeDCategoryHash},
    {"StaticScreenLayout", "TypeInfo::RenderNode::3D::StaticScreenLayout", 0x48570415u,
     kRenderNodeThreeDCategoryHash},
    {"StaticTerrain", "TypeInfo::RenderNode::3D::StaticTerrain", 0x1c8f048au, kRenderNodeThreeDCategoryHash},
    {"TerrainCopyToTextureAtlas", "TypeInfo::RenderNode::3D::TerrainCopyToTextureAtlas", 0x46a0bfbcu,
     kRenderNodeThreeDCategoryHash},
    {"SSAO", "TypeInfo::RenderNode::3D::SSAO", 0x406cb6ffu, kRenderNodeThreeDCategoryHash},
    {"ApplySSAOPass", "TypeInfo::RenderNode::3D::ApplySSAOPass", 0xea12cd84u, kRenderNodeThreeDCategoryHash},
    {"SSSS", "TypeInfo::RenderNode::3D::SSSS", 0xa033e931u, kRenderNodeThreeDCategoryHash},
    {"RealtimeLocalReflectionPass", "TypeInfo::RenderNode::3D::RealtimeLocalReflectionPass", 0xac078655u,
     kRenderNodeThreeDCategoryHash},
    {"MergeRLRPass", "TypeInfo::RenderNode::3D::MergeRLRPass", 0x84e77ae2u, kRenderNodeThreeDCategoryHash},
    {"MergeRLR2Pass", "TypeInfo::RenderNode::3D::MergeRLR2Pass", 0xe1fe052eu, kRenderNodeThreeDCategoryHash},
    {"ReflectionPass", "TypeInfo::RenderNode::3D::ReflectionPass", 0xb06b232du,
     kRenderNodeThreeDCategoryHash},
    {"PrepareThinSurfaceBSDF", "TypeInfo::RenderNode::3D::PrepareThinSurfaceBSDF", 0xc41f73b1u,
     kRenderNodeThreeDCategoryHash},
    {"NatureSky", "TypeInfo::RenderNode::3D::NatureSky", 0x1709f9d7u, kRenderNodeThreeDCategoryHash},
    {"StaticNature", "TypeInfo::RenderNode::3D::StaticNature", 0x197e61c6u, kRenderNodeThreeDCategoryHash},
    {"PrepareStaticNatureReflaction", "TypeInfo::RenderNode::3D::PrepareStaticNatureReflaction", 0xfd1176c6u,
     kRenderNodeThreeDCategoryHash},
    {"MergeNatureCloudAndPatternMap", "TypeInfo::RenderNode::3D::MergeNatureCloudAndPatternMap", 0x0eee9064u,
     kRenderNodeThreeDCategoryHash},
    {"SkyAmbient", "TypeInfo::RenderNode::3D::SkyAmbient", 0xcad70bc8u, kRenderNodeThreeDCategoryHash},
    {"RainDrop", "TypeInfo::RenderNode::3D::RainDrop", 0xeba1dcf4u, kRenderNodeThreeDCategoryHash},
    {"SnowDeform", "TypeInfo::RenderNode::3D::SnowDeform", 0xe76d8639u, kRenderNodeThreeDCategoryHash},
    {"Ripple", "TypeInfo::RenderNode::3D::Ripple", 0xc8a6c3c1u, kRenderNodeThreeDCategoryHash},
    {"Fluid", "TypeInfo::RenderNode::3D::Fluid", 0x842ccdc7u, kRenderNodeThreeDCategoryHash},
    {"GBufferEdit", "TypeInfo::RenderNode::3D::GBufferEdit", 0xa82d6d40u, kRenderNodeThreeDCategoryHash},
    {"GrassVertexDisplacement", "TypeInfo::RenderNode::3D::GrassVertexDisplacement", 0x9ba40b40u,
     kRenderNodeThreeDCategoryHash},
    {"Tree2Wind", "TypeInfo::RenderNode::3D::Tree2Wind", 0x1fccfa95u, kRenderNodeThreeDCategoryHash},
    {"VolumetricFogScatter", "TypeInfo::RenderNode::3D::VolumetricFogScatter", 0x3c0512c3u,
     kRenderNodeThreeDCategoryHash},
    {"SignedDistanceField", "TypeInfo::RenderNode::3D::SignedDistanceField", 0xebfe38e8u,
     kRenderNodeThreeDCategoryHash},
};

// Every stored hash is the name hash of the kind's path.
constexpr bool RenderNodeKindHashesMatchPaths() {
    for (const S_RENDER_NODE_KIND& kind : kRenderNodeKinds) {
        if (TypeHash(kind.path) != kind.typeHash) {
            return false;
        }
    }
    return true;
}
static_assert(RenderNodeKindHashesMatchPaths());

constexpr const S_RENDER_NODE_KIND& GetRenderNodeKind(E_RENDER_NODE_KIND kind) {
    return kRenderNodeKinds[kind];
}
constexpr std::uint32_t RenderNodeHash(E_RENDER_NODE_KIND kind) {
    return kRenderNodeKinds[kind].typeHash;
}

// The kind with that type hash, or null.
const S_RENDER_NODE_KIND* FindRenderNodeKind(std::uint32_t typeHash);

} // namespace wexo::impl_qhgl
