// The ordered runner of registration steps.
#include "engine/framework/type_registration.h"

namespace wexo {

std::size_t RunTypeRegistrationSteps(CEngine* engine, const S_TYPE_REGISTRATION_STEP* steps,
                                     std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const S_TYPE_REGISTRATION_STEP& step = steps[i];
        const ResultWord result =
            step.m_named != nullptr ? step.m_named(engine, step.m_name, "") : step.m_plain(engine);
        if (!IsSuccess(result)) {
            return i;
        }
    }
    return count;
}

} // namespace wexo
