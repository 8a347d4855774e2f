// Host functions on object stacks, the engine's scene-database stack, frame control (next task graph,
// render hand-over, staged builds) and the scripts' reproducible random numbers.
#pragma once

#include "engine/script/vm/cell.h"

#include <cstdint>

namespace wexo::base {

uint16_t PushObjectToStack(zop::CHostCallContext* context);
uint16_t PopObjectFromStack(zop::CHostCallContext* context);
uint16_t ReplaceObjectInStack(zop::CHostCallContext* context);
uint16_t PushSceneDatabase(zop::CHostCallContext* context);
uint16_t PopSceneDatabase(zop::CHostCallContext* context);
uint16_t SyncPushSceneDatabase(zop::CHostCallContext* context);
uint16_t SetNextTaskGraph(zop::CHostCallContext* context);
uint16_t CommitToNextRender(zop::CHostCallContext* context);
uint16_t TrySyncOfInitialization(zop::CHostCallContext* context);
uint16_t RandomF(zop::CHostCallContext* context);

// The value RandomF gives for a seed and a position: seed stepped max(n, 1) times by s = s * 69069 + 1,
// then the upper 16 bits over 65535.
float RandomValue(int32_t seed, int32_t n);

} // namespace wexo::base
