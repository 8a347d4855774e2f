// Registration of a host-function list's entries as one ordered step.
#include "engine/script/host/host_function_registration.h"

#include "engine/framework/engine.h"

namespace wexo {

ResultWord RegisterHostFunctionEntries(CEngine* engine, const S_HOST_FUNCTION_ENTRY* entries,
                                       std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const ResultWord result = engine->RegisterTypeInfo(entries[i].m_typeHash, entries[i].m_typeInfo);
        if (!IsSuccess(result)) {
            return result;
        }
    }
    return MakeResult(true);
}

} // namespace wexo
