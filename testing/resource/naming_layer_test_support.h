// Test support: a scene-database layer without a database file, so that tests can file and name objects in an
// engine. Such a layer must not be completed: it would be dropped for want of contents.
#pragma once

#include <cstdint>

#include "engine/framework/engine.h"
#include "engine/framework/scene_database.h"

namespace wexo::test_support {

constexpr std::uint32_t kNamingLayerFileHash = 0x7E57A1E5u;

// Needs the "SceneDatabase" kind registered on the engine.
inline bool PushNamingLayer(CEngine& engine) {
    return IsSuccess(engine.PushSceneDatabase(nullptr, kNamingLayerFileHash, false, false));
}

// For engines that register no kinds of their own: registers the scene-database kind and pushes one layer.
// Declare it before the engine so that the kind outlives the engine's shut-down.
class CNamingLayer {
public:
    bool Open(CEngine& engine) {
        return IsSuccess(engine.BeginTypeRegistration(4)) &&
               IsSuccess(engine.RegisterTypeInfo(kSceneDatabaseHash, &m_kind)) &&
               IsSuccess(engine.EndTypeRegistration()) && PushNamingLayer(engine);
    }

private:
    CSceneDatabaseTypeInfo m_kind;
};

} // namespace wexo::test_support
