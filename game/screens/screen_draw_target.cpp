// Screen layouts drawn through a render context.
#include "game/screens/screen_draw_target.h"

#include "engine/layout/render/layout_draw.h"

void CScreenLayoutDeviceDrawTarget::DrawLayout(qhgl::scl::CLayout* layout, int32_t a, int32_t b) {
    (void)a, (void)b; // the draw-list arguments of the layout renderer, which is not built
    if (m_context && layout) {
        m_quads += qhgl::scl::DrawLayoutPanes(*m_context, *layout);
    }
}
