// Fuzz target: screen-layout files, read into their structure and built into a layout (from the bytes and
// from the structure read); every pane of a built layout is visited and the layout released. The same
// bytes are walked section by section through the layout data stream, reading every record and item.
#include <cstdint>

#include "engine/core/engine_heap.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/layout/layout_data_loader.h"
#include "engine/layout/layout_data_stream.h"

namespace {

void Visit(qhgl::scl::CLayout* layout) {
    if (layout == nullptr) {
        return;
    }
    for (qhgl::u32 i = 0; i < layout->GetPaneCount(); ++i) {
        qhgl::scl::CPane* pane = layout->GetPane(i);
        (void)layout->FindPaneById(pane->GetId());
    }
    layout->Release();
}

void WalkStream(const std::uint8_t* data, std::size_t size) {
    qhgl::IMemoryAllocator* heap = &qhgl::CEngineHeap::Get();
    qhgl::scl::CAllocatorHolder* holder = qhgl::scl::CAllocatorHolder::Create(heap, heap);
    qhgl::CMemoryInputStream input;
    if (holder == nullptr || !input.Open(data, 0, size)) {
        if (holder != nullptr) {
            holder->Release();
        }
        return;
    }
    qhgl::scl::CLayoutDataStream stream(holder, nullptr);
    holder->Release();
    static std::uint8_t scratch[4096];
    bool entered = stream.OpenAtSection(&input, 0);
    // Enough sections for every kind the format has, and a bound for files that repeat headers.
    for (int section = 0; entered && section < 16; ++section) {
        const qhgl::scl::S_SCL_SECTION_HEADER& header = stream.GetCurrentSection().header;
        for (qhgl::u32 i = 0; i <= header.recordCount && i < 64; ++i) {
            (void)stream.ReadRecord(i, scratch, sizeof(scratch));
        }
        (void)stream.ReadAtOffset(0, scratch, 64);
        for (qhgl::u32 key = 0; key < 16; ++key) {
            for (qhgl::s16 item = -1; item < 8; ++item) {
                if (stream.GetItemLength(key, item) <= sizeof(scratch)) {
                    (void)stream.ReadItem(scratch, key, item, sizeof(scratch));
                }
            }
        }
        entered = stream.NextSection();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::scl::ELayoutFileRefusal reason = qhgl::scl::ELayoutFileRefusal::kNone;
    Visit(qhgl::scl::LoadLayout(data, size, &reason));
    WalkStream(data, size);
    qhgl::scl::SScreenLayoutFile file;
    if (qhgl::scl::ReadScreenLayoutFile(data, size, &file, &reason)) {
        Visit(qhgl::scl::BuildLayout(file, &reason));
    }
    return 0;
}
