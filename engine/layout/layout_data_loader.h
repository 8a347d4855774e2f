// Builds a layout from a screen-layout file: textures, panes of every kind with their tree, groups,
// animations with their event keys, settings, curves and their bindings.
#pragma once

#include <cstddef>

#include "engine/core/allocator.h"
#include "engine/core/io/input_stream.h"
#include "engine/layout/layout.h"
#include "engine/layout/screen_layout_file.h"

namespace qhgl {
class CGraphicsDevice;
}

namespace qhgl::scl {

// The built layout holding one reference, or null with the reason set. Every refusal logs one line.
CLayout* LoadLayout(const u8* data, size_t size, ELayoutFileRefusal* reason);

// Builds from a structure already read; the same checks of item references and indices apply.
CLayout* BuildLayout(const SScreenLayoutFile& file, ELayoutFileRefusal* reason);

class CLayoutManager;

// The loader a load runs on its stack: open it on an input stream (the header, section 0 and the version
// checked), build the layout, close it. The stream is read whole, up to kLayoutFileSizeLimit bytes.
class CLayoutDataLoader {
public:
    CLayoutDataLoader(CGraphicsDevice* device, CLayoutManager* manager, IMemoryAllocator* owner,
                      IMemoryAllocator* target, IMemoryAllocator* fallback);
    ~CLayoutDataLoader();
    CLayoutDataLoader(const CLayoutDataLoader&) = delete;
    CLayoutDataLoader& operator=(const CLayoutDataLoader&) = delete;

    // True when the file reads and its version lies in "0024" to "0059"; else the refusal is kept.
    bool Open(IInputStream* input, u32 tag);
    // The layout holding one count, or null (refusal kept); only after a successful Open. The capacities
    // are minimums for the layout's lists; the other values are the caller's and pass through.
    CLayout* Build(u32 textureCapacity, u32 paneCapacity, u32 groupCapacity, u32 animationCapacity,
                   u32 ignored, u32 extraArenaBytes, u32 creationFlag, bool noRenderTextures);
    // Lets go of the manager's count and of everything read; the loader can be opened again.
    void Close();

    u32 GetVersion() const { return m_version; }
    ELayoutFileRefusal GetRefusal() const { return m_refusal; }

private:
    CGraphicsDevice* m_device;
    CLayoutManager* m_manager;
    IMemoryAllocator* m_owner;
    IMemoryAllocator* m_target;
    IMemoryAllocator* m_fallback;
    IInputStream* m_input = nullptr;
    u32 m_tag = 0;
    u32 m_version = 0;
    ELayoutFileRefusal m_refusal = ELayoutFileRefusal::kNone;
    SScreenLayoutFile m_file;
    bool m_open = false;
};

// The largest screen-layout file a loader reads from a stream.
inline constexpr u64 kLayoutFileSizeLimit = 64ull << 20;

} // namespace qhgl::scl
