// A voice group: a set of playing voices the host controls with one call, either its own members (the
// voices played with its handle) or, when bound, the members of a bank's group entry.
#pragma once

#include <cstdint>

#include "engine/sound/core/member_list.h"
#include "engine/sound/core/registry.h"

namespace qhgl {

// Filed by handle (nibble 7) in the system's voice-group tree.
struct CQHSLVoiceGroup : QHSLTreeLinks {
    std::uint32_t boundEntryId = 0; // 0: the group's own members; else the group entry it stands for
    std::uint32_t value = 0;        // the caller's value: the group's voice limit (0 none)
    QHSLMemberList members;
    std::uint64_t reserved = 0;
};

} // namespace qhgl
