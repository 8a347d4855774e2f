// Object submission: an object's draw items go to the draw lists of every view that sees it (culled by
// frustum and occluders) and to the caster lists of the lights, cascades and shadow faces its figure
// touches. One family per bounding figure: capsule, cylinder and sphere.
#pragma once

#include <cstdint>

#include "engine/physics/figure/figure_records.h"

namespace wexo::impl_qhgl {

class CViewDrawContext;
struct CDrawCommandBuffer;
struct SSubmissionFrame;

// Bytes of one draw item.
constexpr std::uint32_t kDrawItemSize = 112;

// What a drawn object offers: its depth (negative: taken from its figure), its extent, and its draw items
// of list 0 (opaque) or 1 (second list) at a level.
class IDrawItemProvider {
public:
    virtual ~IDrawItemProvider() = default;
    virtual float Depth() const = 0;
    virtual float Extent() const = 0;
    // False when the object cannot give items now.
    virtual bool GetDrawItems(std::uint32_t list, std::uint32_t level, const void** items,
                              std::uint32_t* count) = 0;
};

// Per-call state of one submission: the items fetched once per list and copied into the frame, and the
// first parallel light payload met.
struct SSubmissionRecord {
    const SSubmissionFrame* frame = nullptr;
    void* userPointer = nullptr;
    const std::uint8_t* parallelPayload = nullptr;
    struct SItemCache {
        std::uint8_t* items = nullptr;
        std::uint32_t count = 0;
    } caches[3];
    std::uint16_t reserved = 0;
    std::uint16_t pendingBits = 0; // bit i: list i not fetched yet

    void Begin(const SSubmissionFrame* submissionFrame, void* user);
    // The list's items copied into the frame's buffer (fetched on the first request), or false when the
    // provider gives none or the buffer is full.
    bool QueryItems(CDrawCommandBuffer* buffer, IDrawItemProvider* provider, std::uint32_t list,
                    std::uint32_t level, std::uint8_t** items, std::uint32_t* count);
};

// Cull modes: 0 figure against frustum, 1 frustum against figure, 2 the same exactly; 3 and above take the
// frame's default.
bool IsCulledInView(const CViewDrawContext& view, const qhgl::S_CAPSULE& figure, std::uint32_t cullMode);
bool IsCulledInView(const CViewDrawContext& view, const qhgl::S_CYLINDER& figure, std::uint32_t cullMode);
bool IsCulledInView(const CViewDrawContext& view, const qhgl::S_SPHERE& figure, std::uint32_t cullMode);

// Submission to one view: true when the view or a shadow list took the object.
struct SSubmitBits {
    bool main = false;
    bool second = false;
    bool shadow = false;
    std::uint8_t flagD = 0;
    std::uint8_t flagE = 0;
};
template <class Figure>
bool SubmitToView(CViewDrawContext* view, CDrawCommandBuffer* buffer, SSubmitBits bits,
                  std::uint32_t cullMode, IDrawItemProvider* provider, const Figure& figure,
                  SSubmissionRecord* record, std::uint32_t groupBits, std::uint32_t level);

// Submission to every enabled view whose bit is set in one of the masks; answers the views that took the
// object. A render object that reached a view joins the frame's object list.
struct SDrawToViewsArgs {
    std::uint32_t mainMask = 0;
    std::uint32_t secondMask = 0;
    std::uint32_t shadowMask = 0;
    std::uint8_t flagD = 0;
    std::uint8_t flagE = 0;
    std::uint32_t cullMode = 0;
    void* renderObject = nullptr;
    IDrawItemProvider* renderObjectProvider = nullptr; // used when no provider is given
    void* userPointer = nullptr;
    std::uint32_t groupBits = 0;
    std::uint32_t level = 0;
};
std::uint32_t DrawToViewsCapsuleCulled(const SSubmissionFrame& frame, const SDrawToViewsArgs& args,
                                       const qhgl::S_CAPSULE& figure, SSubmissionRecord* record,
                                       IDrawItemProvider* provider);
std::uint32_t DrawToViewsCylinderCulled(const SSubmissionFrame& frame, const SDrawToViewsArgs& args,
                                        const qhgl::S_CYLINDER& figure, SSubmissionRecord* record,
                                        IDrawItemProvider* provider);
std::uint32_t DrawToViewsSphereFigureCulled(const SSubmissionFrame& frame, const SDrawToViewsArgs& args,
                                            const qhgl::S_SPHERE& figure, SSubmissionRecord* record,
                                            IDrawItemProvider* provider);

} // namespace wexo::impl_qhgl
