// Fuzz target: object databases read from memory (checked and unchecked) and from a stream; every
// definition of a database that loads is found by its key and its values are read whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/io/memory_input_stream.h"
#include "engine/framework/object_database.h"
#include "engine/framework/property.h"
#include "testing/core/test_allocator.h"

namespace {

void Visit(const wexo::CObjectDatabase* database) {
    std::uint8_t sink = 0;
    for (std::uint32_t d = 0; d < database->m_definitionCount; ++d) {
        const wexo::S_OBJECT_DEFINITION& definition = database->m_definitions[d];
        if (database->FindDefine(definition.key) == nullptr) {
            std::abort(); // a loaded definition is found by its own key
        }
        for (std::uint32_t v = 0; v < definition.values.m_count; ++v) {
            const wexo::S_PARAMETER_RECORD& record = definition.values.m_records[v];
            const std::uint64_t bytes = wexo::GetPropertyValueSize(record.typeCode);
            const auto* value = static_cast<const std::uint8_t*>(record.value);
            for (std::uint64_t i = 0; value != nullptr && i < bytes; ++i) {
                sink ^= value[i];
            }
        }
    }
    volatile std::uint8_t keep = sink;
    (void)keep;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CTestAllocator heap;
    for (const bool unchecked : {false, true}) {
        if (wexo::CObjectDatabase* database = wexo::CObjectDatabase::Read(&heap, data, size, unchecked)) {
            Visit(database);
            wexo::CObjectDatabase::Free(&heap, database);
        }
    }
    qhgl::CMemoryInputStream stream;
    if (stream.Open(data, 0, size)) {
        if (wexo::CObjectDatabase* database = wexo::CObjectDatabase::Read(&heap, &stream, false)) {
            wexo::CObjectDatabase::Free(&heap, database);
        }
    }
    if (heap.LiveBlocks() != 0) {
        std::abort();
    }
    return 0;
}
