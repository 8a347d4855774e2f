// Membership links: the intrusive links through which a voice joins its voice group, its group entry and
// its tracker record, each link knowing the list that owns it.
#pragma once

#include <cstdint>

namespace qhgl {

struct QHSLMemberList;

struct QHSLMemberLink {
    void* item = nullptr; // the voice's common part
    QHSLMemberList* owner = nullptr;
    QHSLMemberLink* previous = nullptr;
    QHSLMemberLink* next = nullptr;
};

struct QHSLMemberList {
    std::uint32_t count = 0;
    QHSLMemberLink* first = nullptr;
    QHSLMemberLink* last = nullptr;
};

// False when the link has an owner already; else appended.
bool QHSLLinkMember(QHSLMemberList* list, QHSLMemberLink* link);
// False when the link is not this list's; else removed and cleared.
bool QHSLUnlinkMember(QHSLMemberList* list, QHSLMemberLink* link);

} // namespace qhgl
