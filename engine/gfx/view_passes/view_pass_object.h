// The frame every view pass object is built in: its sub-records (whose layout is the pass kind's), the
// owner and a constant 1, then the pass's own state, which the pass's initialiser sets up.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace wexo {
class CEngine;
class CObject;
} // namespace wexo

namespace wexo::impl_qhgl {

// `SubRecords` is the pass kind's layout of its four sub-records (an empty struct for the kind that has
// none); they start cleared. `State` is the pass's own state; its `Initialise(engine, source, args...)`
// runs after the frame is set up.
template <typename SubRecords, typename State> class CViewPassObject {
public:
    static_assert(std::is_trivially_copyable_v<SubRecords>, "sub-records are cleared words and arrays");

    template <typename... Args>
    CViewPassObject(CEngine* engine, CObject* source, void* owner, Args&&... args) : m_owner(owner) {
        m_state.Initialise(engine, source, std::forward<Args>(args)...);
    }
    CViewPassObject(const CViewPassObject&) = delete;
    CViewPassObject& operator=(const CViewPassObject&) = delete;

    SubRecords m_subRecords{};
    void* m_owner;
    std::uint32_t m_one = 1;
    State m_state;
};

} // namespace wexo::impl_qhgl
