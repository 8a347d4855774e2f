// Host functions through which scripts make, query and fill object arrays (arena arrays of object
// pointers), name their objects in the current scene database, and move objects between object arrays and
// list containers.
#pragma once

#include "engine/script/vm/cell.h"

#include <cstdint>

namespace wexo::base {

namespace enum_ {
// The element-kind bits of an array's type code, left where they stand in the code.
enum HandleTypeId : int32_t {
    Record8 = 0x1000000,
    Element8 = 0x2000000,
    Vector = 0x3000000,
    Decimal = 0x4000000,
    Empty = 0x5000000,
};
} // namespace enum_

uint16_t ObjectArrayZero(zop::CHostCallContext* context);
uint16_t ObjectArrayWithFind(zop::CHostCallContext* context);
uint16_t SetObjectArrayWithFind(zop::CHostCallContext* context);
uint16_t ObjectArrayWithCreateAs(zop::CHostCallContext* context);
uint16_t ObjectArrayWithCreateAsNoName(zop::CHostCallContext* context);
uint16_t ObjectArrayWithSystemAs(zop::CHostCallContext* context);
uint16_t ObjectArrayWithListContainer(zop::CHostCallContext* context);
uint16_t GetObjectArraySize(zop::CHostCallContext* context);
uint16_t GetVectorArraySize(zop::CHostCallContext* context);
uint16_t GetHandleTypeInfo(zop::CHostCallContext* context);
uint16_t IsObjectArrayExist(zop::CHostCallContext* context);
uint16_t AddObjectArrayToEngineAs(zop::CHostCallContext* context);
uint16_t AddObjectArrayToListContainer(zop::CHostCallContext* context);
uint16_t RemoveObjectArrayFromListContainer(zop::CHostCallContext* context);
uint16_t ClearListContainer(zop::CHostCallContext* context);

} // namespace wexo::base
