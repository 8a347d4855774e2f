// Host functions that convert skeleton poses between local bone records and global matrices, optionally
// limited to the bones of a bone mask.
#pragma once

#include <cstdint>

namespace zop {
class CHostCallContext;
}

namespace wexo::pose {

uint16_t GlobalMatrixToLocalSRT(zop::CHostCallContext* context);
uint16_t GlobalMatrixToLocalSRTWithBoneMask(zop::CHostCallContext* context);
uint16_t LocalSRTToGlobalMatrix(zop::CHostCallContext* context);
uint16_t LocalSRTToGlobalMatrixWithBoneMask(zop::CHostCallContext* context);
uint16_t LocalSRTToGlobalSRT(zop::CHostCallContext* context);

} // namespace wexo::pose
