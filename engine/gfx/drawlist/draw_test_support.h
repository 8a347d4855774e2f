// Test support of the draw lists: a frame buffer on the heap, a perspective view camera looking along +z
// from the origin, and a view draw context with its own object lists.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "engine/gfx/drawlist/draw_list.h"
#include "engine/gfx/drawlist/view_draw_context.h"

namespace wexo::impl_qhgl::test {

struct CTestFrame {
    explicit CTestFrame(std::int32_t bytes) : storage(std::size_t(bytes) / 16 + 1) {
        buffer.base = reinterpret_cast<std::uint8_t*>(storage.data());
        buffer.capacity = bytes;
    }
    struct alignas(16) SBlock {
        std::uint8_t bytes[16];
    };
    std::vector<SBlock> storage;
    CDrawCommandBuffer buffer;
};

// 90 degrees vertical field of view, square, near 1, far 100; the view matrix is the identity.
inline SViewCamera MakeTestViewCamera() {
    SViewCamera camera{};
    qhgl::S_CAMERA& c = camera.record;
    c.NearDistance = 1.0f;
    c.FarDistance = 100.0f;
    c.FovY = 1.5707964f;
    c.AspectRatio = 1.0f;
    for (int i = 0; i < 4; ++i) {
        c.ViewMatrix.r[i] = {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f,
                             i == 3 ? 1.0f : 0.0f};
    }
    c.RolledViewMatrix = c.ViewMatrix;
    const float zn = c.NearDistance, zf = c.FarDistance;
    qhgl::S_MATRIX& p = c.ProjectionMatrix;
    p.r[0] = {1.0f, 0, 0, 0};
    p.r[1] = {0, 1.0f, 0, 0};
    p.r[2] = {0, 0, zf / (zf - zn), 1.0f};
    p.r[3] = {0, 0, -zn * zf / (zf - zn), 0};
    c.ViewProjectionMatrix = p;
    return camera;
}

// A view draw context with `listCount` object lists of `capacity` slots each.
struct CTestView {
    CTestView(CDrawCommandBuffer* buffer, std::uint32_t listCount, std::uint32_t capacity,
              std::uint32_t lightCapacity = 16, IViewOccluders* occluders = nullptr,
              const SViewPassRecords& records = {})
        : lists(listCount), slots(std::size_t(listCount) * capacity) {
        context =
            CViewDrawContext::Create(buffer, MakeTestViewCamera(), 0.0f, lightCapacity, occluders, records);
        for (std::uint32_t i = 0; i < listCount; ++i) {
            lists[i].Create(&slots[std::size_t(i) * capacity], capacity);
        }
        context->SetWriterLists(lists.data(), listCount);
    }
    std::vector<SDrawList> lists;
    std::vector<void*> slots;
    CViewDrawContext* context = nullptr;
};

} // namespace wexo::impl_qhgl::test
