// Fuzz target: script debug-information images: every image is refused or loads inside its bytes, and
// every lookup of one that loads stays inside its tables.
#include <cstdint>
#include <cstdlib>

#include "engine/script/vm/debug_info.h"
#include "engine/script/vm/name_hash.h"
#include "engine/script/vm/stream.h"
#include "testing/core/test_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zop;
    qhgl::test::CTestAllocator heap;
    {
        CMemoryInputStream stream(&heap, data, size);
        CDebugInfo* info = CDebugInfo::Create(&heap, &stream);
        if (info != nullptr) {
            S_LINE_ENTRY entry{};
            for (std::uint32_t offset = 0; offset < 256; offset += 3) {
                info->FindLineByOffset(offset, &entry);
                info->FindLineNear(offset, &entry);
            }
            info->FindFile("b.src");
            info->FindFile("");
            info->FindLineByFileAndLine("a.src", 13, &entry);
            for (std::uint32_t i = 0; i < info->GetFileCount() + 2; ++i) {
                info->GetFileName(i);
                S_STRING_VIEW view;
                info->GetName(i, &view);
            }
            std::uint16_t index = 0;
            info->FindName("f", 1, HashName("f"), &index);
            info->Release();
        }
    }
    if (heap.LiveBlocks() != 0) {
        std::abort();
    }
    return 0;
}
