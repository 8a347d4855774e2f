// Views that cover only part of the render target: a scissor scope around a view's rectangle, and the
// viewport of a view's rectangle.
#pragma once

#include <cstdint>

namespace qhgl {
class CRenderContext;
}

namespace wexo::impl_qhgl {

// The rectangles of a frame's views (offset x, offset y, width, height in render-target units); the view
// objects implement it. False for a view without a camera record.
class IViewRectangles {
public:
    virtual ~IViewRectangles() = default;
    virtual bool GetViewRectangle(std::uint32_t view, float rectangle[4]) const = 0;
};

// While alive, the device's scissor rectangle is that of the view (when the view covers part of the
// target); restores the rectangle and the scissor test it found.
class CViewViewportScope {
public:
    CViewViewportScope(qhgl::CRenderContext* device, const IViewRectangles* views, std::uint32_t view,
                       bool ignoreOffset);
    ~CViewViewportScope();
    CViewViewportScope(const CViewViewportScope&) = delete;
    CViewViewportScope& operator=(const CViewViewportScope&) = delete;

    // Non-null only when the scope changed the scissor rectangle.
    qhgl::CRenderContext* ChangedDevice() const { return m_device; }

private:
    std::int32_t m_savedRect[4] = {};
    bool m_savedScissor = false;
    qhgl::CRenderContext* m_device = nullptr;
};

// Sets the device viewport to the view's rectangle (depth range kept); the offsets count only with pass
// flag 0x20. The whole-target rectangle changes nothing. Answers `result`.
std::uint64_t ApplyViewViewport(std::uint64_t result, qhgl::CRenderContext* device, std::uint32_t passFlags,
                                const IViewRectangles* views, std::uint32_t view);

} // namespace wexo::impl_qhgl
