// A locked array of counted object references and its two removals: by object (the list held a use of the
// object) and by index (the list held a full reference).
#pragma once

#include <cstdint>

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

struct S_REFERENCE_LIST {
    std::uint32_t lock = 0;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    CObject** entries = nullptr;
};

// Removes the first entry equal to `object` and drops the use the list held (the object is destroyed when
// that was its last one); the entries after it move down. False, list unchanged, when it is not listed.
bool RemoveReferenceFromList(S_REFERENCE_LIST& list, CWorkerContext* context, CEngine* engine,
                             CObject* object);
// Removes the entry at `index` and releases the reference the list held. False when the index is past the
// count.
bool RemoveReferenceAt(S_REFERENCE_LIST& list, CWorkerContext* context, CEngine* engine, std::uint32_t index);

} // namespace wexo::impl_qhgl
