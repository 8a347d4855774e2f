// Locator model draw: the object by name, its bounds at the caller's place, the submission and the moved
// matrices.
#include "engine/gfx/view/locator_model.h"

#include <cstring>

#include "engine/core/hash.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/frame_parameters.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_object.h"
#include "engine/physics/figure/figure_ops.h"

namespace wexo::impl_qhgl {

namespace {

// Set once at start-up by the layers that draw models.
S_LOCATOR_SERVICES g_services;

constexpr std::uint32_t kRememberedMatrices = 64;

CObject* FindLocator(CViewObject* view, CEngine* engine) {
    const CRenderGraphContext* context = view != nullptr ? view->GetCurrentContext() : nullptr;
    const S_COMMON_VIEW_SETTING* settings = context != nullptr ? context->m_settings : nullptr;
    const bool selected = settings != nullptr && (settings->SelectedObjectsVisiblityFlag & 1u) == 0;
    CObjectReference* reference = engine->FindObjectByNameHash(
        nullptr, qhgl::ComputeNameHash(selected ? kSelectedLocatorName : kLocatorName));
    CObject* locator = CObjectReference::Get(reference);
    // The engine keeps the object; only the lookup's reference is given back.
    CObjectReference::Release(reference, nullptr, engine);
    return locator;
}

} // namespace

void SetLocatorServices(const S_LOCATOR_SERVICES& services) {
    g_services = services;
}

void MoveLocatorMatrices(SDrawParameterContext* draw, const qhgl::S_MATRIX& world) {
    qhgl::S_MATRIX transposed;
    qhgl::MatrixTranspose4x4(&transposed, &world);
    float matrix[16];
    std::memcpy(matrix, &transposed, sizeof(matrix));
    struct S_Remembered {
        const SParameterValue* resource;
        SParameterValue* made;
    };
    S_Remembered remembered[kRememberedMatrices];
    std::uint32_t count = 0;
    for (std::uint32_t set = 0; set < 3; ++set) {
        while (draw->NextTable(set)) {
            for (std::uint32_t e = 0;; ++e) {
                SParameterEntry* entry = draw->CurrentEntry(set, e);
                if (entry == nullptr) {
                    break;
                }
                const SParameterValue* z = entry->slots[SLOT_JOINT_MATRICES];
                bool shared = false;
                for (std::uint32_t i = 0; i < count && !shared; ++i) {
                    if (remembered[i].resource == z) {
                        entry->slots[SLOT_JOINT_MATRICES] = remembered[i].made;
                        shared = true;
                    }
                }
                if (shared) {
                    continue;
                }
                // A failed copy leaves the entry with the resource's matrices.
                TransformFrameMatrices(nullptr, draw, set, e, matrix);
                if (count < kRememberedMatrices) {
                    remembered[count++] = S_Remembered{z, entry->slots[SLOT_JOINT_MATRICES]};
                }
            }
        }
    }
}

std::uint32_t DrawToViewsSphereCulled(CViewObject* view, CEngine* engine, const std::uint32_t masks[3],
                                      CObject* object, void* caller, const qhgl::S_ORIENTED_BOX& bounds,
                                      SDrawParameterContext* draw, std::uint32_t drawFlags) {
    if (g_services.drawToViews == nullptr) {
        return 0;
    }
    return g_services.drawToViews(view, engine, masks, object, caller, bounds, draw, drawFlags);
}

std::uint32_t DrawLocatorModel(CViewObject* view, CEngine* engine, const std::uint32_t masks[3], void* caller,
                               const float position[3], const float rotation[4], const float scale[3],
                               std::uint32_t drawFlags) {
    if (engine == nullptr || g_services.getBounds == nullptr || g_services.drawToViews == nullptr) {
        return 0;
    }
    CObject* locator = FindLocator(view, engine);
    qhgl::S_AABB bounds{};
    if (locator == nullptr || !g_services.getBounds(locator, &bounds)) {
        return 0;
    }
    qhgl::S_VECTOR4 centre{};
    qhgl::S_VECTOR4 half{};
    for (int i = 0; i < 3; ++i) {
        const float high = bounds.max[i] * scale[i];
        const float low = bounds.min[i] * scale[i];
        centre[i] = 0.5f * (high + low);
        half[i] = 0.5f * (high - low);
    }
    const qhgl::S_QUATERNION q{rotation[0], rotation[1], rotation[2], rotation[3]};
    qhgl::S_VECTOR4 placed;
    qhgl::QuaternionRotateVector(&placed, &q, &centre);
    for (int i = 0; i < 3; ++i) {
        placed[i] += position[i];
    }
    placed[3] = 1.0f;
    qhgl::S_ORIENTED_BOX box;
    qhgl::MakeOrientedBoxFromQuaternion(&box, &placed, &q, &half);

    SDrawParameterContext draw;
    draw.Init(nullptr, view != nullptr ? view->GetCurrentContext() : nullptr, locator);
    const std::uint32_t drawn =
        DrawToViewsSphereCulled(view, engine, masks, locator, caller, box, &draw, drawFlags);
    if (drawn != 0) {
        const qhgl::S_VECTOR4 s{scale[0], scale[1], scale[2], 0.0f};
        const qhgl::S_VECTOR4 t{position[0], position[1], position[2], 1.0f};
        qhgl::S_MATRIX world;
        qhgl::MatrixFromScaleQuaternionTranslation(&world, &s, &q, &t);
        MoveLocatorMatrices(&draw, world);
    }
    return drawn;
}

std::uint32_t DrawLocator(CViewObject* view, CEngine* engine, const std::uint32_t masks[3], void* caller,
                          const float position[3], const float rotation[4], const float scale[3]) {
    return DrawLocatorModel(view, engine, masks, caller, position, rotation, scale, 0x7FFFFFFFu);
}

} // namespace wexo::impl_qhgl
