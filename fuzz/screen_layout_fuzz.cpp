// Fuzz target: screen-layout files, read into their structure and built into a layout (from the bytes and
// from the structure read); every pane of a built layout is visited and the layout released.
#include <cstdint>

#include "engine/layout/layout_data_loader.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::scl::ELayoutFileRefusal reason = qhgl::scl::ELayoutFileRefusal::kNone;
    Visit(qhgl::scl::LoadLayout(data, size, &reason));
    qhgl::scl::SScreenLayoutFile file;
    if (qhgl::scl::ReadScreenLayoutFile(data, size, &file, &reason)) {
        Visit(qhgl::scl::BuildLayout(file, &reason));
    }
    return 0;
}
