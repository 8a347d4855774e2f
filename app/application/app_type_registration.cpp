// The ordered registration pass: the categories of the kind tree and every kind the program has, each under
// the name hash of its full type path, in the application's fixed order; the first refusal ends the pass.
#include "app/application/app_type_registration.h"

#include <cstring>

#include "app/application/app_task_graph_callbacks.h"
#include "app/application/zevra_application.h"
#include "engine/core/debug_log.h"
#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/graph_object.h"
#include "engine/framework/object_database.h"
#include "engine/framework/param_kinds.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_info.h"
#include "engine/framework/type_registration.h"
#include "engine/gfx/rendergraph/render_node_registration.h"
#include "engine/gfx/renderobject/fracture_pattern.h"
#include "engine/gfx/renderobject/lod_model.h"
#include "engine/gfx/renderobject/primitive_kinds.h"
#include "engine/gfx/renderresource/bytecode_shader_kinds.h"
#include "engine/gfx/renderresource/forward_rendering_params.h"
#include "engine/gfx/renderresource/parameter_kinds.h"
#include "engine/gfx/renderresource/post_effect_shader_kinds.h"
#include "engine/gfx/renderresource/render_state_kinds.h"
#include "engine/gfx/renderresource/render_target_kinds.h"
#include "engine/gfx/renderresource/streamset_kind.h"
#include "engine/gfx/renderresource/texture_kinds.h"
#include "engine/gfx/shader_state/g1s_file_resource.h"
#include "engine/gfx/shader_state/shader_kind_registry.h"
#include "engine/gfx/shader_state/shader_object_kind_registry.h"
#include "engine/gfx/shaders/shader_set_classes.h"
#include "engine/gfx/view/view_kinds.h"
#include "engine/input/standard_manager.h"
#include "engine/physics/collision_kinds/collision_kind_type_info.h"
#include "engine/physics/physics_kinds/phys_entity_tree.h"
#include "engine/physics/physics_kinds/phys_kind_type_info.h"
#include "engine/physics/rigid/physics_resource_kinds.h"
#include "engine/scene/camera/camera_type_info.h"
#include "engine/scene/camera/post_effect_params.h"
#include "engine/script/behavior/behavior_tree_objects.h"
#include "engine/script/filepath/file_path_animation_kinds.h"
#include "engine/script/filepath/file_path_effect.h"
#include "engine/script/filepath/file_path_fix_model.h"
#include "engine/script/filepath/file_path_kinds.h"
#include "engine/script/filepath/file_path_static_textures.h"
#include "engine/script/filepath/file_path_texture_sets.h"
#include "engine/script/host/host_function_registration.h"
#include "engine/script/host/object_parameter_functions.h"
#include "engine/script/host/script_object_kinds.h"
#include "engine/script/hostfunctions/base/base_host_functions.h"
#include "engine/script/hostfunctions/dbg/debug_functions.h"
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "engine/script/hostfunctions/pose/pose_host_functions.h"
#include "engine/script/scenehost/scene_host_functions.h"
#include "engine/script/tasknodes/task_node_registration.h"

namespace {

using wexo::CEngine;
using wexo::NamedStep;
using wexo::PlainStep;
using wexo::ResultWord;
using wexo::S_TYPE_REGISTRATION_STEP;
using wexo::TypeHash;

// A category by its path, below its path parent (a second parent where the category also belongs to
// another group), registered with its last level as name.
#define QH_CATEGORY(path, parent, name)                                                                      \
    NamedStep(&wexo::RegisterCategory<TypeHash(path), TypeHash(parent)>, name)
#define QH_CATEGORY2(path, parent, second, name)                                                             \
    NamedStep(&wexo::RegisterCategory<TypeHash(path), TypeHash(parent), TypeHash(second)>, name)

template <class Info> ResultWord RegisterKindNamed(CEngine* engine, const char* name, const char*) {
    static Info info(name);
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

template <class Info> ResultWord RegisterKindPlain(CEngine* engine) {
    static Info info;
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

ResultWord RegisterTaskGraphObject(CEngine* engine) {
    static wexo::CGraphObjectTypeInfo info("TaskGraph", wexo::kTaskGraphHash,
                                           wexo::kTaskGraphFileResourceHashProperty,
                                           "TaskGraphFileResourceHash");
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

ResultWord RegisterRenderGraphObject(CEngine* engine) {
    static wexo::CGraphObjectTypeInfo info("RenderGraph", wexo::kRenderGraphHash,
                                           wexo::kRenderGraphFileResourceHashProperty,
                                           "RenderGraphFileResourceHash");
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

// Runs a library's steps [first, last) in its order; `skip` names a category step the application
// registers itself (so that each category is registered once).
ResultWord RunLibrarySteps(CEngine* engine, const S_TYPE_REGISTRATION_STEP* steps, std::size_t first,
                           std::size_t last, const char* skip) {
    for (std::size_t i = first; i < last; ++i) {
        const S_TYPE_REGISTRATION_STEP& step = steps[i];
        if (skip != nullptr && step.m_named != nullptr && std::strcmp(step.m_name, skip) == 0) {
            continue;
        }
        const ResultWord result =
            step.m_named != nullptr ? step.m_named(engine, step.m_name, "") : step.m_plain(engine);
        if (!wexo::IsSuccess(result)) {
            return result;
        }
    }
    return wexo::MakeResult(true);
}

// The index of the named step, or `count` when absent.
std::size_t FindStep(const S_TYPE_REGISTRATION_STEP* steps, std::size_t count, const char* name) {
    for (std::size_t i = 0; i < count; ++i) {
        if (steps[i].m_named != nullptr && std::strcmp(steps[i].m_name, name) == 0) {
            return i;
        }
    }
    return count;
}

// The framework's 3D shader kinds hang below "Shader"; the application's list places the category
// "State::2D" between "LPVPropagation" and "Voxelize", so the library's steps run in two parts.
ResultWord RegisterShaderObjectKindsUpTo2D(CEngine* engine) {
    std::size_t count = 0;
    const S_TYPE_REGISTRATION_STEP* steps = wexo::impl_qhgl::GetShaderObjectKindRegistrationSteps(&count);
    return RunLibrarySteps(engine, steps, 0, FindStep(steps, count, "Voxelize"), nullptr);
}

ResultWord RegisterShaderObjectKindsFrom2D(CEngine* engine) {
    std::size_t count = 0;
    const S_TYPE_REGISTRATION_STEP* steps = wexo::impl_qhgl::GetShaderObjectKindRegistrationSteps(&count);
    return RunLibrarySteps(engine, steps, FindStep(steps, count, "Voxelize"), count, nullptr);
}

// The standard-material shader kinds close the pass.
ResultWord RegisterStandardMaterialShaderKinds(CEngine* engine) {
    qhgl::RegisterShaderSetClasses(); // the model shader sets' classes live in the same library
    std::size_t count = 0;
    const S_TYPE_REGISTRATION_STEP* steps = wexo::impl_qhgl::GetShaderKindRegistrationSteps(&count);
    return RunLibrarySteps(engine, steps, 0, count, nullptr);
}

// The task-node library registers its kinds with the categories below "TaskNode"; "TaskNode" itself is
// the application's (it opens the pass).
ResultWord RegisterTaskNodeKinds(CEngine* engine) {
    std::size_t count = 0;
    const S_TYPE_REGISTRATION_STEP* steps = wexo::GetTaskNodeRegistrationSteps(&count);
    return RunLibrarySteps(engine, steps, 0, count, "TaskNode");
}

// The view settings kind takes the application's view-settings interface; the program has none yet, so
// the kind answers with its defaults.
ResultWord RegisterViewKinds(CEngine* engine) {
    return wexo::impl_qhgl::RegisterViewKinds(engine, nullptr);
}

ResultWord RegisterStandardManager(CEngine* engine) {
    return wexo::impl_qhgl::RegisterStandardManagerKind(engine);
}

// The render-node runs take the two creation settings of the option record ("Apply": the apply value and
// the layout value; "StaticScreenLayout": the layout value); without a record their defaults.
const S_TYPE_REGISTRATION_OPTIONS* g_options = nullptr;

template <wexo::impl_qhgl::E_RENDER_NODE_RUN Run> ResultWord RegisterRenderNodes(CEngine* engine) {
    if (g_options == nullptr) {
        return wexo::impl_qhgl::RegisterRenderNodeRun(engine, Run, nullptr);
    }
    wexo::impl_qhgl::S_RENDER_NODE_SETTINGS settings;
    settings.nodeSetting0 = g_options->applyValue;
    settings.nodeSetting1 = g_options->layoutValue;
    return wexo::impl_qhgl::RegisterRenderNodeRun(engine, Run, &settings);
}

template <const wexo::S_HOST_FUNCTION_ENTRY* (*List)(std::size_t*)>
constexpr S_TYPE_REGISTRATION_STEP HostFunctions() {
    return PlainStep(&wexo::RegisterHostFunctionList<List>);
}

const S_TYPE_REGISTRATION_STEP kPass[] = {
    NamedStep(&wexo::RegisterCategory<wexo::kTypeInfoRootHash, 0>, "TypeInfo"),
    QH_CATEGORY("TypeInfo::Resource", "TypeInfo", "Resource"),
    QH_CATEGORY("TypeInfo::Object", "TypeInfo", "Object"),
    QH_CATEGORY("TypeInfo::TaskNode", "TypeInfo", "TaskNode"),
    QH_CATEGORY("TypeInfo::RenderNode", "TypeInfo", "RenderNode"),
    QH_CATEGORY("TypeInfo::Resource::Debug", "TypeInfo::Resource", "Debug"),
    QH_CATEGORY("TypeInfo::Object::Debug", "TypeInfo::Object", "Debug"),
    QH_CATEGORY("TypeInfo::TaskNode::Debug", "TypeInfo::TaskNode", "Debug"),
    QH_CATEGORY("TypeInfo::RenderNode::Debug", "TypeInfo::RenderNode", "Debug"),
    QH_CATEGORY("TypeInfo::Object::Render", "TypeInfo::Object", "Render"),
    QH_CATEGORY("TypeInfo::Object::Render::View", "TypeInfo::Object::Render", "View"),
    QH_CATEGORY("TypeInfo::Object::Param", "TypeInfo::Object", "Param"),
    PlainStep(&RegisterKindPlain<wexo::CFrameParamTypeInfo>),
    PlainStep(&RegisterKindPlain<wexo::CParallelParamTypeInfo>),
    QH_CATEGORY("TypeInfo::Object::Map", "TypeInfo::Object", "Map"),
    QH_CATEGORY("TypeInfo::TaskNode::System", "TypeInfo::TaskNode", "System"),
    NamedStep(&RegisterKindNamed<wexo::CEmptyTaskNodeTypeInfo>, "Empty"),
    NamedStep(&RegisterKindNamed<wexo::CBeginEmptyTaskNodeTypeInfo>, "BeginEmpty"),
    NamedStep(&RegisterKindNamed<wexo::CEndEmptyTaskNodeTypeInfo>, "EndEmpty"),
    QH_CATEGORY("TypeInfo::Resource::System", "TypeInfo::Resource", "System"),
    NamedStep(&RegisterKindNamed<wexo::CNameDatabaseFileResourceTypeInfo>, "NameDatabaseFile"),
    NamedStep(&RegisterKindNamed<wexo::CObjectDatabaseFileResourceTypeInfo>, "ObjectDatabaseFile"),
    PlainStep(&RegisterKindPlain<wexo::internal::CTaskGraphFileTypeInfo>),
    PlainStep(&RegisterKindPlain<wexo::internal::CRenderGraphFileTypeInfo>),
    QH_CATEGORY("TypeInfo::Resource::General", "TypeInfo::Resource", "General"),
    PlainStep(&RegisterKindPlain<wexo::CBinaryFileTypeInfo>),
    QH_CATEGORY("TypeInfo::Resource::QHGL::OIDBindTable", "TypeInfo::Resource::QHGL", "OIDBindTable"),
    QH_CATEGORY("TypeInfo::Resource::QHGL::OIDBindTableEx", "TypeInfo::Resource::QHGL", "OIDBindTableEx"),
    QH_CATEGORY("TypeInfo::Resource::QHGL::TextureBindTable", "TypeInfo::Resource::QHGL", "TextureBindTable"),
    QH_CATEGORY("TypeInfo::Resource::QHGL::PartsModelGroupBindTable", "TypeInfo::Resource::QHGL",
                "PartsModelGroupBindTable"),
    QH_CATEGORY("TypeInfo::Resource::QHGL::MaterialGroupBindTable", "TypeInfo::Resource::QHGL",
                "MaterialGroupBindTable"),
    QH_CATEGORY("TypeInfo::Resource::QHGL", "TypeInfo::Resource", "QHGL"),
    PlainStep(&RegisterKindPlain<wexo::impl_qhgl::CG1SFileResourceTypeInfo>),
    PlainStep(&wexo::impl_qhgl::RegisterPhysicsFileResourceKinds),
    QH_CATEGORY("TypeInfo::Resource::QHGL::Sound", "TypeInfo::Resource::QHGL", "Sound"),
    QH_CATEGORY("TypeInfo::Resource::QHGL::Sound2", "TypeInfo::Resource::QHGL", "Sound2"),
    QH_CATEGORY("TypeInfo::Resource::QHGL::TexStageTable", "TypeInfo::Resource::QHGL", "TexStageTable"),
    NamedStep(&RegisterKindNamed<wexo::CEmptyTypeInfo>, "Empty"),
    NamedStep(&RegisterKindNamed<wexo::CFolderTypeInfo>, "Folder"),
    NamedStep(&RegisterKindNamed<wexo::CResourceKeeperTypeInfo>, "ResourceKeeper"),
    QH_CATEGORY("TypeInfo::Object::System", "TypeInfo::Object", "System"),
    PlainStep(&RegisterTaskGraphObject),
    PlainStep(&RegisterRenderGraphObject),
    PlainStep(&RegisterKindPlain<wexo::CSceneDatabaseTypeInfo>),
    QH_CATEGORY("TypeInfo::Object::Container", "TypeInfo::Object", "Container"),
    QH_CATEGORY("TypeInfo::Object::Container::List", "TypeInfo::Object::Container", "List"),
    PlainStep(&RegisterKindPlain<wexo::CArrayTypeInfo>),
    PlainStep(&RegisterKindPlain<wexo::CStackTypeInfo>),
    PlainStep(&wexo::impl_qhgl::RegisterParameterKinds),
    PlainStep(&wexo::impl_qhgl::RegisterForwardRenderingParamsKind),
    QH_CATEGORY("TypeInfo::Object::Render::State", "TypeInfo::Object::Render", "State"),
    PlainStep(&wexo::impl_qhgl::RegisterPostEffectShaderKinds),
    PlainStep(&wexo::impl_qhgl::RegisterByteCodeShaderKinds),
    PlainStep(&wexo::impl_qhgl::RegisterRenderStateKinds),
    QH_CATEGORY("TypeInfo::Object::Render::State::3D", "TypeInfo::Object::Render::State", "3D"),
    QH_CATEGORY("TypeInfo::Object::Render::State::3D::Shader", "TypeInfo::Object::Render::State::3D",
                "Shader"),
    PlainStep(&RegisterShaderObjectKindsUpTo2D),
    QH_CATEGORY("TypeInfo::Object::Render::State::2D", "TypeInfo::Object::Render::State", "2D"),
    PlainStep(&RegisterShaderObjectKindsFrom2D),
    QH_CATEGORY("TypeInfo::Object::3D", "TypeInfo::Object", "3D"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable", "TypeInfo::Object::3D", "Placeable"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::Chain", "TypeInfo::Object::3D::Placeable", "Chain"),
    QH_CATEGORY("TypeInfo::Object::Sprite", "TypeInfo::Object", "Sprite"),
    QH_CATEGORY("TypeInfo::Object::ScreenLayout", "TypeInfo::Object", "ScreenLayout"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::ScreenLayoutEditPaneBase",
                "TypeInfo::Object::3D::Placeable", "ScreenLayoutEditPaneBase"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::StaticScreenLayoutBase", "TypeInfo::Object::3D::Placeable",
                "StaticScreenLayoutBase"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::Model", "TypeInfo::Object::3D::Placeable", "Model"),
    PlainStep(&wexo::impl_qhgl::RegisterCollisionKinds),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::Effect", "TypeInfo::Object::3D::Placeable", "Effect"),
    QH_CATEGORY("TypeInfo::Object::3D::Displayset", "TypeInfo::Object::3D", "Displayset"),
    PlainStep(&wexo::impl_qhgl::RegisterRenderObjectKinds),
    PlainStep(&wexo::impl_qhgl::RegisterPrimitiveKinds),
    QH_CATEGORY("TypeInfo::Object::3D::DisplaysetFactory", "TypeInfo::Object::3D", "DisplaysetFactory"),
    PlainStep(&RegisterViewKinds),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::Camera", "TypeInfo::Object::3D::Placeable", "Camera"),
    PlainStep(&wexo::impl_qhgl::RegisterCameraKinds),
    QH_CATEGORY("TypeInfo::Object::3D::Fog", "TypeInfo::Object::3D", "Fog"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::Light", "TypeInfo::Object::3D::Placeable", "Light"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::Terrain", "TypeInfo::Object::3D::Placeable", "Terrain"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::Nature", "TypeInfo::Object::3D::Placeable", "Nature"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::Wind", "TypeInfo::Object::3D::Placeable", "Wind"),
    QH_CATEGORY("TypeInfo::Object::3D::StageSettingParam", "TypeInfo::Object::3D", "StageSettingParam"),
    QH_CATEGORY("TypeInfo::Object::Navigation", "TypeInfo::Object", "Navigation"),
    QH_CATEGORY("TypeInfo::Object::Navigation::CategoryName", "TypeInfo::Object::Navigation", "CategoryName"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::Waypoint", "TypeInfo::Object::3D::Placeable", "Waypoint"),
    QH_CATEGORY("TypeInfo::Object::3D::RayTrace", "TypeInfo::Object::3D", "RayTrace"),
    QH_CATEGORY("TypeInfo::Object::Sequence", "TypeInfo::Object", "Sequence"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::Sequence", "TypeInfo::Object::3D::Placeable", "Sequence"),
    PlainStep(&wexo::impl_qhgl::RegisterFilePathStaticTextureKinds),
    PlainStep(&wexo::impl_qhgl::RegisterFilePathTexturesKind),
    PlainStep(&RegisterFilePathLightProbesKind),
    PlainStep(&wexo::impl_qhgl::RegisterFilePathFixModelKind),
    PlainStep(&RegisterFilePathVideoAndMapKinds),
    PlainStep(&wexo::impl_qhgl::RegisterQhidFilePathTexturesKind),
    QH_CATEGORY("TypeInfo::Object::ZevraUtil", "TypeInfo::Object", "ZevraUtil"),
    PlainStep(&RegisterFilePathEffectDataKinds),
    PlainStep(&wexo::impl_qhgl::RegisterFilePathEffectKind),
    PlainStep(&wexo::impl_qhgl::RegisterFilePathModelAnimationKind),
    PlainStep(&RegisterFilePathModelDataKind),
    PlainStep(&wexo::impl_qhgl::RegisterFilePathCameraAnimationKind),
    QH_CATEGORY("TypeInfo::Object::2D", "TypeInfo::Object", "2D"),
    QH_CATEGORY("TypeInfo::Object::UserInterface", "TypeInfo::Object", "UserInterface"),
    PlainStep(&RegisterStandardManager),
    QH_CATEGORY("TypeInfo::Object::Video", "TypeInfo::Object", "Video"),
    QH_CATEGORY("TypeInfo::Object::Video::Streamset", "TypeInfo::Object::Video", "Streamset"),
    PlainStep(&wexo::impl_qhgl::RegisterStreamsetResourceKind),
    QH_CATEGORY("TypeInfo::Object::Render::Texture", "TypeInfo::Object::Render", "Texture"),
    QH_CATEGORY("TypeInfo::Object::Render::Texture::RenderTarget", "TypeInfo::Object::Render::Texture",
                "RenderTarget"),
    PlainStep(&wexo::impl_qhgl::RegisterTextureKinds),
    PlainStep(&wexo::impl_qhgl::RegisterRenderTargetKinds),
    QH_CATEGORY("TypeInfo::Object::Sound", "TypeInfo::Object", "Sound"),
    QH_CATEGORY("TypeInfo::Object::Sound::ProgName", "TypeInfo::Object::Sound", "ProgName"),
    QH_CATEGORY("TypeInfo::Object::Sound::FieldCondition", "TypeInfo::Object::Sound", "FieldCondition"),
    QH_CATEGORY("TypeInfo::Object::3D::Placeable::Sound", "TypeInfo::Object::3D::Placeable", "Sound"),
    QH_CATEGORY("TypeInfo::Object::Sound::OccluderGroup", "TypeInfo::Object::Sound", "OccluderGroup"),
    QH_CATEGORY("TypeInfo::Object::MotionSound", "TypeInfo::Object", "MotionSound"),
    QH_CATEGORY("TypeInfo::Object::MotionSound::Generator", "TypeInfo::Object::MotionSound", "Generator"),
    QH_CATEGORY("TypeInfo::Object::Behavior", "TypeInfo::Object", "Behavior"),
    QH_CATEGORY("TypeInfo::Object::AI", "TypeInfo::Object", "AI"),
    QH_CATEGORY("TypeInfo::Object::AI::BehaviorTree", "TypeInfo::Object::AI", "BehaviorTree"),
    PlainStep(&RegisterBehaviorTreeObjectKinds),
    QH_CATEGORY("TypeInfo::Object::Animation", "TypeInfo::Object", "Animation"),
    QH_CATEGORY("TypeInfo::Object::Animation::Data", "TypeInfo::Object::Animation", "Data"),
    QH_CATEGORY("TypeInfo::Object::Animation::Data::Model", "TypeInfo::Object::Animation::Data", "Model"),
    QH_CATEGORY("TypeInfo::Object::Animation::Data::Shape", "TypeInfo::Object::Animation::Data", "Shape"),
    QH_CATEGORY("TypeInfo::Object::Animation::Data::Camera", "TypeInfo::Object::Animation::Data", "Camera"),
    QH_CATEGORY("TypeInfo::Object::Animation::Util", "TypeInfo::Object::Animation", "Util"),
    QH_CATEGORY("TypeInfo::Object::Animation::RTRig", "TypeInfo::Object::Animation", "RTRig"),
    QH_CATEGORY("TypeInfo::Object::Animation::RTRig::NativeFunction", "TypeInfo::Object::Animation::RTRig",
                "NativeFunction"),
    QH_CATEGORY("TypeInfo::Object::Physics", "TypeInfo::Object", "Physics"),
    PlainStep(&wexo::impl_qhgl::RegisterPhysSceneParamObjectType),
    PlainStep(&wexo::impl_qhgl::RegisterPhysSceneObjectType),
    PlainStep(&wexo::impl_qhgl::RegisterPhysPlaceableImpulseObjectType),
    QH_CATEGORY("TypeInfo::Object::Physics::Action", "TypeInfo::Object::Physics", "Action"),
    PlainStep(&wexo::impl_qhgl::RegisterPhysSimpleImpulseObjectType),
    QH_CATEGORY2("TypeInfo::Object::Physics::EntityUnit", "TypeInfo::Object::Physics",
                 "TypeInfo::Object::3D::Placeable", "EntityUnit"),
    PlainStep(&wexo::impl_qhgl::RegisterPhysBoxObjectType),
    PlainStep(&wexo::impl_qhgl::RegisterPhysSphereObjectType),
    QH_CATEGORY2("TypeInfo::Object::Physics::Constraint", "TypeInfo::Object::Physics",
                 "TypeInfo::Object::3D::Placeable", "Constraint"),
    PlainStep(&wexo::impl_qhgl::RegisterPhysRagdollHingeJointObjectType),
    PlainStep(&wexo::impl_qhgl::RegisterPhysRagdollBallJointObjectType),
    PlainStep(&wexo::impl_qhgl::RegisterPhysEntityTreeObjectType),
    PlainStep(&wexo::impl_qhgl::RegisterPhysDataObjectType),
    PlainStep(&RegisterTaskNodeKinds),
    QH_CATEGORY("TypeInfo::TaskNode::EffectPlayer", "TypeInfo::TaskNode", "EffectPlayer"),
    PlainStep(&RegisterRenderNodes<wexo::impl_qhgl::E_RENDER_NODE_RUN_RENDER_TARGET>),
    PlainStep(&RegisterRenderNodes<wexo::impl_qhgl::E_RENDER_NODE_RUN_3D>),
    PlainStep(&RegisterRenderNodes<wexo::impl_qhgl::E_RENDER_NODE_RUN_2D>),
    PlainStep(&RegisterRenderNodes<wexo::impl_qhgl::E_RENDER_NODE_RUN_VIDEO>),
    PlainStep(&RegisterRenderNodes<wexo::impl_qhgl::E_RENDER_NODE_RUN_UTIL>),
    PlainStep(&wexo::impl_qhgl::RegisterPostEffectParamKind),
    PlainStep(&wexo::impl_qhgl::RegisterPostEffect3LensPresetKind),
    PlainStep(&wexo::impl_qhgl::RegisterPostEffect3LocalizedKind),
    PlainStep(&wexo::impl_qhgl::RegisterPostEffect3LutKind),
    PlainStep(&RegisterRenderNodes<wexo::impl_qhgl::E_RENDER_NODE_RUN_POST_EFFECT>),
    PlainStep(&wexo::impl_qhgl::RegisterRadialBlurParamsKind),
    PlainStep(&wexo::impl_qhgl::RegisterDOFParamsKind),
    PlainStep(&RegisterRenderNodes<wexo::impl_qhgl::E_RENDER_NODE_RUN_RENDER_BLOCK>),
    QH_CATEGORY("TypeInfo::Object::Script", "TypeInfo::Object", "Script"),
    PlainStep(&RegisterKindPlain<wexo::script::CCodeObjectTypeInfo>),
    QH_CATEGORY("TypeInfo::Object::Script::HostFunction", "TypeInfo::Object::Script", "HostFunction"),
    HostFunctions<&wexo::dbg::GetDebugHostFunctions>(),
    HostFunctions<&wexo::math::GetMathHostFunctions>(),
    HostFunctions<&wexo::pose::GetPoseHostFunctions>(),
    HostFunctions<&wexo::base::GetBaseHostFunctions>(),
    HostFunctions<&wexo::base::GetObjectParameterFunctions>(),
    HostFunctions<&wexo::impl_qhgl::script::GetSceneHostFunctions>(),
    QH_CATEGORY("TypeInfo::Object::Script::Enum", "TypeInfo::Object::Script", "Enum"),
    QH_CATEGORY("TypeInfo::Object::Script::Struct", "TypeInfo::Object::Script", "Struct"),
    QH_CATEGORY("TypeInfo::Object::Script::Intrinsic", "TypeInfo::Object::Script", "Intrinsic"),
    QH_CATEGORY("TypeInfo::Object::Timeline", "TypeInfo::Object", "Timeline"),
    PlainStep(&RegisterKindPlain<wexo::script::CScriptObjectTypeInfo>),
    QH_CATEGORY("TypeInfo::Object::DopeSheet", "TypeInfo::Object", "DopeSheet"),
    PlainStep(&RegisterStandardMaterialShaderKinds),
};

#undef QH_CATEGORY
#undef QH_CATEGORY2

} // namespace

uint32_t GetApplicationRegistrarCount() {
    return static_cast<uint32_t>(sizeof(kPass) / sizeof(kPass[0]));
}

wexo::ResultWord RegisterApplicationTypes(wexo::CEngine* engine, CZevraApplication*,
                                          const S_TYPE_REGISTRATION_OPTIONS* options) {
    // The render-node runs read the options; the model-data option kind is not in the program yet.
    g_options = options;
    ResultWord result = wexo::MakeResult(true);
    for (const S_TYPE_REGISTRATION_STEP& step : kPass) {
        result = step.m_named != nullptr ? step.m_named(engine, step.m_name, "") : step.m_plain(engine);
        if (!wexo::IsSuccess(result)) {
            break;
        }
    }
    g_options = nullptr;
    return wexo::IsSuccess(result) ? wexo::MakeResult(true) : result;
}

wexo::ResultWord CZevraApplication::RegisterTypes(wexo::CEngine* engine) {
    const wexo::ResultWord begun = engine->BeginTypeRegistration(wexo::kApplicationTypeCapacity);
    if (!wexo::IsSuccess(begun)) {
        return begun;
    }
    using WriterInfo = wexo::CUserDataNullTypeInfo<kDebugLogWriterTypeHash, kDebugLogWriterParentHash>;
    static WriterInfo writerInfo(
        wexo::S_USER_DATA_TYPE_INFO_RECORD{"IDebugLogWriter", "", qhgl::GetDebugLogWriter()});
    wexo::ResultWord result = engine->RegisterTypeInfo(kDebugLogWriterTypeHash, &writerInfo);
    if (wexo::IsSuccess(result)) {
        static const S_TYPE_REGISTRATION_OPTIONS options;
        result = RegisterApplicationTypes(engine, this, &options);
        if (wexo::IsSuccess(result)) {
            InstallApplicationCallbackFinder();
            return engine->EndTypeRegistration();
        }
    }
    engine->EndTypeRegistration();
    return result;
}
