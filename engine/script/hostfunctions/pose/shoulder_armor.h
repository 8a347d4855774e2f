// Host functions of the shoulder-armour rig (setting arrays, measuring the arm against four key poses,
// blending the key offsets) and of simple control bones: a joint between two bones, a null between two
// points and an up-vector bone.
#pragma once

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo::math {

uint16_t BuildShoulderArmorSettingInfo(zop::CHostCallContext* context);
uint16_t BuildShoulderArmorSettingInfo2(zop::CHostCallContext* context);
uint16_t PrepareShoulderArmor(zop::CHostCallContext* context);
uint16_t PrepareShoulderArmor2(zop::CHostCallContext* context);
uint16_t ControlShoulderArmor(zop::CHostCallContext* context);
uint16_t ControlShoulderArmor2(zop::CHostCallContext* context);
uint16_t Control2BonesJointMatrix(zop::CHostCallContext* context);
uint16_t ControlMidNull(zop::CHostCallContext* context);
uint16_t ControlUpVector(zop::CHostCallContext* context);

} // namespace wexo::math
