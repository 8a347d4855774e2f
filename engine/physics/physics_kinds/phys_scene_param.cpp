// Applying a scene parameter record to the rigid-body scene.
#include "engine/physics/physics_kinds/phys_scene_param.h"

#include <cmath>

#include "engine/core/debug_log.h"
#include "engine/physics/rigid/phys_scene.h"

namespace wexo::impl_qhgl {

namespace {

constexpr float kShortestUpVector = 0.000011920929f;

} // namespace

float SetUpVector(S_PHYS_SCENE_SOLVER_VALUES* values, const CPhysSceneParamObject& record) {
    const qhgl::S_VECTOR4& u = record.upVector;
    const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (length > kShortestUpVector) {
        values->upVector = qhgl::S_VECTOR4{u.x / length, u.y / length, u.z / length, 0.0f};
    }
    return length;
}

ESceneParamError CheckSceneParameters(const CPhysSceneParamObject& r) {
    const float numbers[] = {r.upVector.x, r.upVector.y, r.upVector.z,          r.timeStep,
                             r.tolerance,  r.unitLength, r.gravityAcceleration, r.skinDepth};
    for (const float f : numbers) {
        if (!std::isfinite(f)) {
            return ESceneParamError::BadNumber;
        }
    }
    if (r.timeStep < 0.0f) {
        return ESceneParamError::BadTimeStep;
    }
    if (!(r.unitLength > 0.0f)) {
        return ESceneParamError::BadUnitLength;
    }
    if (r.iterationMax < 0 || r.subStepCount < 0) {
        return ESceneParamError::BadCounts;
    }
    return ESceneParamError::None;
}

bool ApplySceneParameters(qhgl::CPhysScene* scene, S_PHYS_SCENE_SOLVER_VALUES* values,
                          const CPhysSceneParamObject& record) {
    const ESceneParamError error = CheckSceneParameters(record);
    if (error != ESceneParamError::None) {
        qhgl::DebugLog(qhgl::E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "physics",
                       "scene parameters refused: %d", static_cast<int>(error));
        return false;
    }
    SetUpVector(values, record);
    scene->m_timeStep = record.timeStep;
    scene->SetUnitLength(record.unitLength);
    // The unit length's derived tolerance never survives: the record's own value replaces it.
    values->tolerance = record.tolerance;
    values->toleranceSquared = record.tolerance * record.tolerance;
    values->gravityMagnitude = record.gravityAcceleration;
    const qhgl::S_VECTOR4& up = values->upVector;
    const float g = record.gravityAcceleration;
    scene->m_gravity = qhgl::S_VECTOR4{up.x * g, up.y * g, up.z * g, up.w * g};
    values->skinDepth = record.skinDepth;
    values->iterationMax = record.iterationMax;
    values->subStepCount = record.subStepCount;
    values->optionA = static_cast<qhgl::u8>(record.flags & 1u);
    values->optionB = static_cast<qhgl::u8>((record.flags >> 1) & 1u);
    return true;
}

} // namespace wexo::impl_qhgl
