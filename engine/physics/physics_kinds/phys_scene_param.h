// The tunable constants of one physics world ("SceneParam"): up direction and gravity, time step, solver
// values, option switches and the switches of the collision world's update.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace qhgl {
class CPhysScene;
}

namespace wexo::impl_qhgl {

using qhgl::s32;
using qhgl::u32;

// Bits of `collisionOptions`: 0 to 4 the five switches of the collision world's update, 5 the pair pass.
inline constexpr u32 kPhysPairPassSwitch = 0x20;

struct CPhysSceneParamObject {
    qhgl::S_VECTOR4 upVector{0.0f, 1.0f, 0.0f, 0.0f};
    float timeStep = 1.0f / 60.0f;
    float tolerance = 0.0f;
    float unitLength = 1.0f;
    float gravityAcceleration = -9.8f;
    float skinDepth = 0.0f;
    s32 iterationMax = 0;
    s32 subStepCount = 1;
    u32 flags = 0;
    u32 collisionOptions = 15;
};

// The values of a scene record that the rigid-body scene of this build does not hold itself (up vector,
// tolerance, skin depth, solver limits and the two option switches) are kept here, beside it.
struct S_PHYS_SCENE_SOLVER_VALUES {
    qhgl::S_VECTOR4 upVector{0.0f, 1.0f, 0.0f, 0.0f};
    float gravityMagnitude = 0.0f;
    float tolerance = 0.0f;
    float toleranceSquared = 0.0f;
    float skinDepth = 0.0f;
    s32 iterationMax = 0;
    s32 subStepCount = 1;
    qhgl::u8 optionA = 0;
    qhgl::u8 optionB = 0;
};

// Stores the record's up vector, normalised, unless it is (nearly) zero; answers its length.
float SetUpVector(S_PHYS_SCENE_SOLVER_VALUES* values, const CPhysSceneParamObject& record);
// Why a parameter record is refused: its numbers come from a stage's properties.
enum class ESceneParamError { None, BadNumber, BadTimeStep, BadUnitLength, BadCounts };
ESceneParamError CheckSceneParameters(const CPhysSceneParamObject& record);

// Copies the record into the rigid-body scene (time step, unit length, gravity) and the values beside it,
// in the order the record's fields depend on each other. A record that does not pass the check changes
// nothing (false, logged).
bool ApplySceneParameters(qhgl::CPhysScene* scene, S_PHYS_SCENE_SOLVER_VALUES* values,
                          const CPhysSceneParamObject& record);

} // namespace wexo::impl_qhgl
