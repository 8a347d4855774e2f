// The draw target that hands screen layouts to a render context of the graphics device.
#pragma once

#include "game/screens/screen_layout_layer.h"

namespace qhgl {
class CRenderContext;
}

class CScreenLayoutDeviceDrawTarget : public IScreenLayoutDrawTarget {
public:
    explicit CScreenLayoutDeviceDrawTarget(qhgl::CRenderContext* context) : m_context(context) {}
    void DrawLayout(qhgl::scl::CLayout* layout, int32_t a, int32_t b) override;
    uint32_t GetQuadCount() const { return m_quads; }

private:
    qhgl::CRenderContext* m_context;
    uint32_t m_quads = 0;
};
