// Level host functions that start and stop behaviours and level events, run a behaviour once on a target,
// play and stop level sounds, and create and clear effect instances made at run time.
#pragma once

#include <cstdint>

#include "engine/framework/type_info.h"
#include "engine/script/vm/cell.h"

namespace wexo {

class CEngine;
class CObject;

namespace impl_qhgl {

// The fixed names of the engine lists these functions fill (their objects come with the scene data).
constexpr std::uint32_t kLevelBehaviorListNameHash = TypeHash("LevelBehaviorList");
constexpr std::uint32_t kLevelEventListNameHash = TypeHash("LevelEventList");
constexpr std::uint32_t kGeneratedInstanceListNameHash = TypeHash("GeneratedInstanceList");

// A sound-effect object's play and stop, which lie with the sound layer. While none is installed, level
// sounds neither play nor stop.
class ILevelSoundServices {
public:
    // False when the object is no sound effect.
    virtual bool Play(CEngine* engine, CObject* sound) = 0;
    virtual bool Stop(CEngine* engine, CObject* sound) = 0;

protected:
    ~ILevelSoundServices() = default;
};
void SetLevelSoundServices(ILevelSoundServices* services);

} // namespace impl_qhgl

namespace placeable::level {

std::uint16_t StartBehaviorByObjectHash(zop::CHostCallContext* context);
std::uint16_t StopBehavior(zop::CHostCallContext* context);
std::uint16_t StopBehaviorByObjectHash(zop::CHostCallContext* context);
std::uint16_t ExecuteBehaviorByObjectHash(zop::CHostCallContext* context);
std::uint16_t PlayLevelEventByObjectHash(zop::CHostCallContext* context);
std::uint16_t PlaySound(zop::CHostCallContext* context);
std::uint16_t PlaySoundByObjectHash(zop::CHostCallContext* context);
std::uint16_t StopSound(zop::CHostCallContext* context);
std::uint16_t StopSoundByObjectHash(zop::CHostCallContext* context);
std::uint16_t CreateEffectInstance(zop::CHostCallContext* context);
std::uint16_t ClearGeneratedInstance(zop::CHostCallContext* context);

} // namespace placeable::level
} // namespace wexo
