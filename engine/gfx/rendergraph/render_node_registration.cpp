// Registration entries of the render-node kinds: each builds its kind's type info once as a function-local
// static and registers it under the kind's type hash.
#include "engine/gfx/rendergraph/render_node_registration.h"

#include "engine/gfx/rendergraph/nodes/culling_nodes.h"
#include "engine/gfx/rendergraph/nodes/edge_outline_nodes.h"
#include "engine/gfx/rendergraph/nodes/gbuffer_edit_node.h"
#include "engine/gfx/rendergraph/nodes/hdr_output_node.h"
#include "engine/gfx/rendergraph/nodes/light_pass_node.h"
#include "engine/gfx/rendergraph/nodes/movie_player_node.h"
#include "engine/gfx/rendergraph/nodes/old_effect_node.h"
#include "engine/gfx/rendergraph/nodes/scene_target_nodes.h"
#include "engine/gfx/rendergraph/nodes/table_pass_nodes.h"
#include "engine/gfx/rendergraph/nodes/terrain_nodes.h"
#include "engine/gfx/rendergraph/nodes/two_d_nodes.h"
#include "engine/gfx/rendergraph/nodes/vegetation_wind_nodes.h"
#include "engine/gfx/rendergraph/nodes/view_node.h"
#include "engine/gfx/rendergraph/render_graph_control_nodes.h"

namespace wexo::impl_qhgl {

namespace {

template <class Info> ResultWord RegisterNodeKind(CEngine* engine) {
    static Info info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

// The place of a kind with creation settings in its run.
constexpr S_TYPE_REGISTRATION_STEP kSettingsStep{nullptr, nullptr, nullptr};

const S_TYPE_REGISTRATION_STEP kRunRenderTarget[] = {
    NamedStep(&RegisterCategory<kRenderNodeRenderTargetCategoryHash, kRenderNodeCategoryHash>,
              "RenderTarget"),
    PlainStep(&RegisterNodeKind<CBeginSceneTypeInfo>),
    PlainStep(&RegisterNodeKind<CEndSceneTypeInfo>),
    PlainStep(&RegisterNodeKind<CClearSceneTypeInfo>),
    PlainStep(&RegisterNodeKind<CHdrOutputTypeInfo>),
};

const S_TYPE_REGISTRATION_STEP kRunThreeD[] = {
    NamedStep(&RegisterCategory<kRenderNodeThreeDCategoryHash, kRenderNodeCategoryHash>, "3D"),
    PlainStep(&RegisterNodeKind<CViewNodeTypeInfo>),
    PlainStep(&RegisterNodeKind<COldEffectTypeInfo>),
    kSettingsStep,
    PlainStep(&RegisterNodeKind<CStaticTerrainTypeInfo>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_STATICNATURE>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_PREPARESTATICNATUREREFLACTION>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_MERGENATURECLOUDANDPATTERNMAP>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_NATURESKY>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_SKYAMBIENT>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_RAINDROP>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_FLUID>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_VIEWSETTING>>),
    PlainStep(&RegisterNodeKind<CLightPassTypeInfo>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_CLUSTEREDDEFERREDSHADINGPASS>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_CLUSTEREDDEFERREDSHADING2PASS>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_TILEDDEFERREDSHADINGPASS>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_DEFERREDINDIRECTPASS>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_SSAO>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_REFLECTIONPASS>>),
    PlainStep(&RegisterNodeKind<CEdgePassTypeInfo>),
    PlainStep(&RegisterNodeKind<CCopyColorRenderTargetTypeInfo>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_SSSS>>),
    PlainStep(&RegisterNodeKind<CCullingKindTypeInfo<S_CULLING_WORK::E_CLUSTER_LIGHTS>>),
    PlainStep(&RegisterNodeKind<CCullingKindTypeInfo<S_CULLING_WORK::E_TILE_LIGHTS>>),
    PlainStep(&RegisterNodeKind<CCullingKindTypeInfo<S_CULLING_WORK::E_CLUSTER_DECALS>>),
    PlainStep(&RegisterNodeKind<CCullingKindTypeInfo<S_CULLING_WORK::E_CLUSTER_LASMAPS>>),
    PlainStep(&RegisterNodeKind<CGrassVertexDisplacementTypeInfo>),
    PlainStep(&RegisterNodeKind<CTree2WindTypeInfo>),
    PlainStep(&RegisterNodeKind<CSnowDeformTypeInfo>),
    PlainStep(&RegisterNodeKind<CTerrainCopyToTextureAtlasTypeInfo>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_REALTIMELOCALREFLECTIONPASS>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_MERGERLRPASS>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_MERGERLR2PASS>>),
    PlainStep(&RegisterNodeKind<CGBufferEditTypeInfo>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_RIPPLE>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_VOLUMETRICFOGSCATTER>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_SIGNEDDISTANCEFIELD>>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_APPLYSSAOPASS>>),
    PlainStep(&RegisterNodeKind<COutlineAdditionTypeInfo>),
};

const S_TYPE_REGISTRATION_STEP kRunTwoD[] = {
    NamedStep(&RegisterCategory<kRenderNodeTwoDCategoryHash, kRenderNodeCategoryHash>, "2D"),
    PlainStep(&RegisterNodeKind<CBegin2DTypeInfo>),
    PlainStep(&RegisterNodeKind<CEnd2DTypeInfo>),
    PlainStep(&RegisterNodeKind<CDrawSpriteTypeInfo>),
};

const S_TYPE_REGISTRATION_STEP kRunVideo[] = {
    NamedStep(&RegisterCategory<kRenderNodeVideoCategoryHash, kRenderNodeCategoryHash>, "Video"),
    PlainStep(&RegisterNodeKind<CMoviePlayerTypeInfo>),
};

const S_TYPE_REGISTRATION_STEP kRunUtil[] = {
    NamedStep(&RegisterCategory<kRenderNodeUtilCategoryHash, kRenderNodeCategoryHash>, "Util"),
    PlainStep(&RegisterNodeKind<CScriptTypeInfo>),
    PlainStep(&RegisterNodeKind<CProfileEventTypeInfo>),
};

const S_TYPE_REGISTRATION_STEP kRunPostEffect[] = {
    NamedStep(&RegisterCategory<kRenderNodePostEffectCategoryHash, kRenderNodeCategoryHash>, "PostEffect"),
    kSettingsStep,
    PlainStep(&RegisterNodeKind<CFadeTypeInfo>),
    PlainStep(&RegisterNodeKind<CPassKindTypeInfo<E_RENDER_NODE_PREPARETHINSURFACEBSDF>>),
};

const S_TYPE_REGISTRATION_STEP kRunRenderBlock[] = {
    NamedStep(&RegisterCategory<kRenderNodeRenderBlockCategoryHash, kRenderNodeCategoryHash>, "RenderBlock"),
    PlainStep(&RegisterNodeKind<CBeginCheckSkipTypeInfo>),
    PlainStep(&RegisterNodeKind<CEndCheckSkipTypeInfo>),
    PlainStep(&RegisterNodeKind<CNestedRenderGraphTypeInfo>),
};

struct S_RUN {
    const S_TYPE_REGISTRATION_STEP* steps;
    std::size_t count;
};

template <std::size_t N> constexpr S_RUN Run(const S_TYPE_REGISTRATION_STEP (&steps)[N]) {
    return S_RUN{steps, N};
}

constexpr S_RUN kRuns[E_RENDER_NODE_RUN_COUNT] = {
    Run(kRunRenderTarget), Run(kRunThreeD),     Run(kRunTwoD),        Run(kRunVideo),
    Run(kRunUtil),         Run(kRunPostEffect), Run(kRunRenderBlock),
};

} // namespace

ResultWord RegisterApplyNodeKind(CEngine* engine) {
    return RegisterNodeKind<CApplyTypeInfo>(engine);
}

ResultWord RegisterApplyNodeKindWithSettings(CEngine* engine, const std::int32_t* values) {
    static CApplyTypeInfo info(values[0], values[1]);
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

ResultWord RegisterStaticScreenLayoutNodeKind(CEngine* engine) {
    return RegisterNodeKind<CStaticScreenLayoutTypeInfo>(engine);
}

ResultWord RegisterStaticScreenLayoutNodeKindWithSetting(CEngine* engine, const std::int32_t* value) {
    static CStaticScreenLayoutTypeInfo info(*value);
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

const S_TYPE_REGISTRATION_STEP* GetRenderNodeRegistrationSteps(E_RENDER_NODE_RUN run, std::size_t* count) {
    if (run >= E_RENDER_NODE_RUN_COUNT) {
        *count = 0;
        return nullptr;
    }
    *count = kRuns[run].count;
    return kRuns[run].steps;
}

ResultWord RegisterRenderNodeRun(CEngine* engine, E_RENDER_NODE_RUN run,
                                 const S_RENDER_NODE_SETTINGS* settings) {
    std::size_t count = 0;
    const S_TYPE_REGISTRATION_STEP* steps = GetRenderNodeRegistrationSteps(run, &count);
    ResultWord result = MakeResult(count != 0);
    for (std::size_t i = 0; i < count; ++i) {
        const S_TYPE_REGISTRATION_STEP& step = steps[i];
        if (step.m_named != nullptr) {
            result = step.m_named(engine, step.m_name, "");
        } else if (step.m_plain != nullptr) {
            result = step.m_plain(engine);
        } else if (run == E_RENDER_NODE_RUN_POST_EFFECT) {
            result = settings != nullptr ? RegisterApplyNodeKindWithSettings(engine, &settings->nodeSetting0)
                                         : RegisterApplyNodeKind(engine);
        } else {
            result = settings != nullptr
                         ? RegisterStaticScreenLayoutNodeKindWithSetting(engine, &settings->nodeSetting1)
                         : RegisterStaticScreenLayoutNodeKind(engine);
        }
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return result;
}

ResultWord RegisterRenderNodeKinds(CEngine* engine, const S_RENDER_NODE_SETTINGS* settings) {
    ResultWord result = MakeResult(false);
    for (std::uint32_t run = 0; run < E_RENDER_NODE_RUN_COUNT; ++run) {
        result = RegisterRenderNodeRun(engine, static_cast<E_RENDER_NODE_RUN>(run), settings);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return result;
}

} // namespace wexo::impl_qhgl
