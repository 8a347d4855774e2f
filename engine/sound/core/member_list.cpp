// Linking and unlinking membership links.
#include "engine/sound/core/member_list.h"

namespace qhgl {

bool QHSLLinkMember(QHSLMemberList* list, QHSLMemberLink* link) {
    if (link->owner != nullptr) {
        return false;
    }
    link->previous = list->last;
    link->next = nullptr;
    (list->last != nullptr ? list->last->next : list->first) = link;
    list->last = link;
    link->owner = list;
    ++list->count;
    return true;
}

bool QHSLUnlinkMember(QHSLMemberList* list, QHSLMemberLink* link) {
    if (link->owner != list) {
        return false;
    }
    (link->previous != nullptr ? link->previous->next : list->first) = link->next;
    (link->next != nullptr ? link->next->previous : list->last) = link->previous;
    link->previous = nullptr;
    link->next = nullptr;
    link->owner = nullptr;
    --list->count;
    return true;
}

} // namespace qhgl
