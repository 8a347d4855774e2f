// The ordered registration pass: categories as property-less kinds, then the kinds the engine has, each
// under the name hash of its full type path.
#include "app/application/app_type_registration.h"

#include "app/application/zevra_application.h"
#include "engine/core/debug_log.h"
#include "engine/framework/basic_kinds.h"
#include "engine/framework/engine.h"
#include "engine/framework/graph_file.h"
#include "engine/framework/graph_object.h"
#include "engine/framework/object_database.h"
#include "engine/framework/scene_database.h"
#include "engine/framework/type_info.h"

namespace {

using wexo::CEngine;
using wexo::ResultWord;
using wexo::TypeHash;

// Each registrar's type info is built on its first call and reused.
template <class Info, class... Args> ResultWord RegisterKind(CEngine* engine, Args... args) {
    static Info info(args...);
    return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
}

template <uint32_t Hash, uint32_t Parent> ResultWord Category(CEngine* engine, const char* displayName) {
    return RegisterKind<wexo::CNullTypeInfo<Hash, Parent, 0>>(engine, displayName, "");
}

#define QH_CATEGORY(path, parent, display)                                                                   \
    [](CEngine* engine) { return Category<TypeHash(path), TypeHash(parent)>(engine, display); }

using Registrar = ResultWord (*)(CEngine*);

const Registrar kRegistrars[] = {
    [](CEngine* engine) {
        return RegisterKind<wexo::CNullTypeInfo<wexo::kTypeInfoRootHash, 0, 0>>(engine, "TypeInfo", "");
    },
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
    QH_CATEGORY("TypeInfo::Object::Map", "TypeInfo::Object", "Map"),
    QH_CATEGORY("TypeInfo::TaskNode::System", "TypeInfo::TaskNode", "System"),
    [](CEngine* engine) { return RegisterKind<wexo::CEmptyTaskNodeTypeInfo>(engine, "Empty"); },
    [](CEngine* engine) { return RegisterKind<wexo::CBeginEmptyTaskNodeTypeInfo>(engine, "BeginEmpty"); },
    [](CEngine* engine) { return RegisterKind<wexo::CEndEmptyTaskNodeTypeInfo>(engine, "EndEmpty"); },
    QH_CATEGORY("TypeInfo::Resource::System", "TypeInfo::Resource", "System"),
    [](CEngine* engine) {
        return RegisterKind<wexo::CNameDatabaseFileResourceTypeInfo>(engine, "NameDatabaseFile");
    },
    [](CEngine* engine) {
        return RegisterKind<wexo::CObjectDatabaseFileResourceTypeInfo>(engine, "ObjectDatabaseFile");
    },
    [](CEngine* engine) { return RegisterKind<wexo::internal::CTaskGraphFileTypeInfo>(engine); },
    [](CEngine* engine) { return RegisterKind<wexo::internal::CRenderGraphFileTypeInfo>(engine); },
    QH_CATEGORY("TypeInfo::Resource::General", "TypeInfo::Resource", "General"),
    [](CEngine* engine) { return RegisterKind<wexo::CBinaryFileTypeInfo>(engine); },
    QH_CATEGORY("TypeInfo::Resource::QHGL", "TypeInfo::Resource", "QHGL"),
    [](CEngine* engine) { return RegisterKind<wexo::CEmptyTypeInfo>(engine, "Empty"); },
    [](CEngine* engine) { return RegisterKind<wexo::CFolderTypeInfo>(engine, "Folder"); },
    [](CEngine* engine) { return RegisterKind<wexo::CResourceKeeperTypeInfo>(engine, "ResourceKeeper"); },
    QH_CATEGORY("TypeInfo::Object::System", "TypeInfo::Object", "System"),
    [](CEngine* engine) {
        static wexo::CGraphObjectTypeInfo info("TaskGraph", wexo::kTaskGraphHash,
                                               wexo::kTaskGraphFileResourceHashProperty,
                                               "TaskGraphFileResourceHash");
        return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
    },
    [](CEngine* engine) {
        static wexo::CGraphObjectTypeInfo info("RenderGraph", wexo::kRenderGraphHash,
                                               wexo::kRenderGraphFileResourceHashProperty,
                                               "RenderGraphFileResourceHash");
        return engine->RegisterTypeInfo(info.GetTypeHash(), &info);
    },
    [](CEngine* engine) { return RegisterKind<wexo::CSceneDatabaseTypeInfo>(engine); },
    QH_CATEGORY("TypeInfo::Object::Container", "TypeInfo::Object", "Container"),
    QH_CATEGORY("TypeInfo::Object::Container::List", "TypeInfo::Object::Container", "List"),
    [](CEngine* engine) { return RegisterKind<wexo::CArrayTypeInfo>(engine); },
    [](CEngine* engine) { return RegisterKind<wexo::CStackTypeInfo>(engine); },
};

#undef QH_CATEGORY

} // namespace

uint32_t GetApplicationRegistrarCount() {
    return static_cast<uint32_t>(sizeof(kRegistrars) / sizeof(kRegistrars[0]));
}

wexo::ResultWord RegisterApplicationTypes(wexo::CEngine* engine, CZevraApplication*,
                                          const S_TYPE_REGISTRATION_OPTIONS*) {
    // The option kinds (model data, screen layout, post-effect apply) are not in the engine yet; the
    // options reach nothing until they are.
    for (Registrar registrar : kRegistrars) {
        const wexo::ResultWord result = registrar(engine);
        if (!wexo::IsSuccess(result)) {
            return result;
        }
    }
    // The standard-material shader kinds close the pass; the shader system is not part of the program.
    return wexo::MakeResult(true);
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
            return engine->EndTypeRegistration();
        }
    }
    engine->EndTypeRegistration();
    return result;
}
