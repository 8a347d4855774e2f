// Applying a scene parameter record to the rigid-body scene.
#include "engine/physics/physics_kinds/phys_scene_param.h"

#include <cmath>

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

void ApplySceneParameters(qhgl::CPhysScene* scene, S_PHYS_SCENE_SOLVER_VALUES* values,
                          const CPhysSceneParamObject& record) {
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
}

} // namespace wexo::impl_qhgl
