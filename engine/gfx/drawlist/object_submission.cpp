// Object submission to views and to the caster lists of lights, cascades and shadow faces.
#include "engine/gfx/drawlist/object_submission.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/vector.h"
#include "engine/gfx/drawlist/draw_list.h"
#include "engine/gfx/drawlist/view_draw_context.h"
#include "engine/gfx/drawlist/view_draw_services.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/frustum.h"

namespace wexo::impl_qhgl {

namespace {

// Parallel-light payload flag bytes and the point and spot face-casting bytes.
constexpr std::uint32_t kCascadeFlagByte = 3808;
constexpr std::uint32_t kFaceFlagByte = 3811;
constexpr std::uint32_t kSecondSetFlagByte = 3812;
constexpr std::uint32_t kPointCastByte = 183;
constexpr std::uint32_t kSpotCastByte = 215;

// Figure operations of the three families.
struct SCapsuleOps {
    using Figure = qhgl::S_CAPSULE;
    static bool InFrustum(const qhgl::S_FRUSTUM& frustum, const Figure& f, std::uint32_t mode) {
        return mode == 0 ? qhgl::TestCapsuleAgainstFrustum(&f, &frustum)
                         : qhgl::IntersectFrustumCapsule(&frustum, &f, mode == 2);
    }
    static bool Hidden(IViewOccluders* occluders, const Figure& f) { return occluders->IsCapsuleHidden(f); }
    static void Box(const Figure& f, qhgl::S_AABB* out) { qhgl::CalcCapsuleAabb(&f, out); }
    static float BoundingRadius(const Figure& f) { return f.halfLength + f.radius; }
};
struct SCylinderOps {
    using Figure = qhgl::S_CYLINDER;
    // The figure routines have no exact cylinder form: both frustum orders use the conservative test.
    static bool InFrustum(const qhgl::S_FRUSTUM& frustum, const Figure& f, std::uint32_t mode) {
        return mode == 0 ? qhgl::TestCylinderAgainstFrustum(&f, &frustum)
                         : qhgl::TestCylinderAgainstFrustum(&frustum, &f);
    }
    static bool Hidden(IViewOccluders* occluders, const Figure& f) { return occluders->IsCylinderHidden(f); }
    static void Box(const Figure& f, qhgl::S_AABB* out) { qhgl::CalcCylinderAabb(&f, out); }
    static float BoundingRadius(const Figure& f) {
        return std::sqrt(f.halfLength * f.halfLength + f.radius * f.radius);
    }
};
struct SSphereOps {
    using Figure = qhgl::S_SPHERE;
    static bool InFrustum(const qhgl::S_FRUSTUM& frustum, const Figure& f, std::uint32_t mode) {
        return mode == 0 ? qhgl::TestSphereAgainstFrustum(&f, &frustum)
                         : qhgl::IntersectFrustumSphere(&frustum, &f, mode == 2);
    }
    static bool Hidden(IViewOccluders* occluders, const Figure& f) { return occluders->IsSphereHidden(f); }
    static void Box(const Figure& f, qhgl::S_AABB* out) { qhgl::CalcSphereAabb(&f, out); }
    static float BoundingRadius(const Figure& f) { return f.radius; }
};

template <class Figure> struct SOpsOf;
template <> struct SOpsOf<qhgl::S_CAPSULE> { using Type = SCapsuleOps; };
template <> struct SOpsOf<qhgl::S_CYLINDER> { using Type = SCylinderOps; };
template <> struct SOpsOf<qhgl::S_SPHERE> { using Type = SSphereOps; };

// View-space depth of the figure's centre.
float FigureDepth(const CViewDrawContext& view, const qhgl::S_VECTOR4& centre) {
    qhgl::S_VECTOR4 point = centre;
    point.w = 1.0f;
    return qhgl::Vector4Transform(point, &view.Camera().record.ViewMatrix).z;
}

float DistanceSquared(const qhgl::S_VECTOR4& a, const float* b) {
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The figure's bounding sphere against a light's volume. Point records carry a sphere {centre, radius};
// spot records a cylinder {centre, axis, half-height, radius}, tested through its bounding sphere;
// parallel records an oriented box (null: no limit). A point or spot record without a volume passes.
bool FigureReachesLightVolume(const SDrawRecord& record, const qhgl::S_VECTOR4& centre, float radius) {
    if (record.volume == nullptr) {
        return true;
    }
    if (record.kind == kLightRecordPoint) {
        const auto* sphere = static_cast<const S_LIGHT_SPHERE*>(record.volume);
        const float reach = radius + sphere->radius;
        return sphere->radius >= 0.0f && DistanceSquared(centre, sphere->centre) <= reach * reach;
    }
    if (record.kind == kLightRecordSpot) {
        const auto* cylinder = static_cast<const qhgl::S_CYLINDER*>(record.volume);
        const float reach = radius + std::sqrt(cylinder->halfLength * cylinder->halfLength +
                                               cylinder->radius * cylinder->radius);
        const float c[3] = {cylinder->centre.x, cylinder->centre.y, cylinder->centre.z};
        return DistanceSquared(centre, c) <= reach * reach;
    }
    // Oriented box: the closest point of the box to the sphere's centre.
    const auto* box = static_cast<const qhgl::S_ORIENTED_BOX*>(record.volume);
    const qhgl::S_VECTOR4 d{centre.x - box->centre.x, centre.y - box->centre.y, centre.z - box->centre.z,
                            0.0f};
    const float extents[3] = {box->halfExtents.x, box->halfExtents.y, box->halfExtents.z};
    float outside = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float along = qhgl::Vector3Dot(d, box->axis[i]);
        const float excess = std::fabs(along) - extents[i];
        if (excess > 0.0f) {
            outside += excess * excess;
        }
    }
    return outside <= radius * radius;
}

std::uint8_t PayloadByte(const SDrawRecord& record, std::uint32_t offset) {
    return record.payload != nullptr && offset < record.payloadLength
               ? static_cast<const std::uint8_t*>(record.payload)[offset]
               : 0;
}

// One item list of this call: its entries are made at the first append and shared by every later one.
struct SItemList {
    std::uint8_t* items = nullptr;
    std::uint32_t count = 0;
    SDrawEntry* entries = nullptr;

    bool Append(CDrawCommandBuffer* buffer, SDrawList* list, std::uint64_t key) {
        if (list == nullptr || count == 0) {
            return false;
        }
        if (entries == nullptr) {
            entries = static_cast<SDrawEntry*>(buffer->Allocate(count * std::uint32_t(sizeof(SDrawEntry))));
            if (entries == nullptr) {
                return false;
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                entries[i].item = items + std::uint64_t(i) * kDrawItemSize;
                entries[i].sortKey = key;
            }
        }
        return list->AppendEntries(entries, count, sizeof(SDrawEntry));
    }
};

SDrawList* RecordList(const SDrawRecord& record, std::int64_t index) {
    SDrawList* lists = *record.listArrayRef;
    return lists != nullptr && index >= 0 && index < std::int64_t(record.listCount) ? &lists[index] : nullptr;
}

SDrawList* ViewList(const CViewDrawContext& view, std::uint32_t index) {
    return view.WriterLists() != nullptr && index < view.WriterListCount() ? &view.WriterLists()[index]
                                                                           : nullptr;
}

template <class Figure>
bool IsCulled(const CViewDrawContext& view, const Figure& figure, std::uint32_t cullMode) {
    using Ops = typename SOpsOf<Figure>::Type;
    if (!Ops::InFrustum(view.Frustum(), figure, cullMode)) {
        return true;
    }
    IViewOccluders* occluders = view.OwnerObject();
    return occluders != nullptr && Ops::Hidden(occluders, figure);
}

template <class Figure>
std::uint32_t DrawToViews(const SSubmissionFrame& frame, const SDrawToViewsArgs& args, const Figure& figure,
                          SSubmissionRecord* record, IDrawItemProvider* provider) {
    if (provider == nullptr && args.renderObject != nullptr) {
        provider = args.renderObjectProvider;
    }
    if (provider != nullptr && record != nullptr) {
        record->Begin(&frame, args.userPointer);
    }
    std::uint32_t groupBits = args.groupBits;
    std::uint32_t shadowMask = args.shadowMask;
    std::uint32_t cullMode = args.cullMode;
    const SSubmissionSettings* settings = frame.settings;
    if (settings != nullptr) {
        groupBits |= settings->extraGroupMask;
        if ((settings->flags & kSubmissionShadowOnlyBit) == 0) {
            shadowMask = 0;
        }
    }
    if (cullMode >= 3) {
        cullMode = settings != nullptr ? settings->defaultCullMode : 0;
    }
    const std::uint32_t views = frame.enabledViews & (args.mainMask | args.secondMask | shadowMask);
    std::uint32_t result = 0;
    for (std::uint32_t n = 0; n < kMaxFrameViews; ++n) {
        const std::uint32_t bit = 1u << n;
        if ((views & bit) == 0 || frame.views[n] == nullptr) {
            continue;
        }
        SSubmitBits bits;
        bits.main = (args.mainMask & bit) != 0;
        bits.second = (args.secondMask & bit) != 0;
        bits.shadow = (shadowMask & bit) != 0;
        bits.flagD = args.flagD;
        bits.flagE = args.flagE;
        if (SubmitToView(frame.views[n], frame.buffer, bits, cullMode, provider, figure, record, groupBits,
                         args.level)) {
            result |= bit;
        }
    }
    if (result != 0 && args.renderObject != nullptr && frame.objects != nullptr) {
        frame.objects->Add(args.renderObject);
    }
    return result;
}

} // namespace

void SSubmissionRecord::Begin(const SSubmissionFrame* submissionFrame, void* user) {
    frame = submissionFrame;
    userPointer = user;
    parallelPayload = nullptr;
    for (SItemCache& cache : caches) {
        cache = SItemCache{};
    }
    reserved = 0;
    pendingBits = 7;
}

bool SSubmissionRecord::QueryItems(CDrawCommandBuffer* buffer, IDrawItemProvider* provider,
                                   std::uint32_t list, std::uint32_t level, std::uint8_t** items,
                                   std::uint32_t* count) {
    *items = nullptr;
    *count = 0;
    if (list > 2 || provider == nullptr) {
        return false;
    }
    SItemCache& cache = caches[list];
    if ((pendingBits & (1u << list)) != 0) {
        const void* source = nullptr;
        std::uint32_t n = 0;
        if (!provider->GetDrawItems(list, level, &source, &n)) {
            return false;
        }
        std::uint8_t* copy = nullptr;
        if (n != 0) {
            const std::uint64_t bytes = std::uint64_t(n) * kDrawItemSize;
            if (source == nullptr || bytes > 0x7FFFFFFFu || buffer == nullptr ||
                (copy = static_cast<std::uint8_t*>(buffer->Allocate(std::uint32_t(bytes)))) == nullptr) {
                return false;
            }
            std::memcpy(copy, source, bytes);
        }
        cache.items = copy;
        cache.count = n;
        pendingBits = std::uint16_t(pendingBits & ~(1u << list));
    }
    *items = cache.items;
    *count = cache.count;
    return true;
}

bool IsCulledInView(const CViewDrawContext& view, const qhgl::S_CAPSULE& figure, std::uint32_t cullMode) {
    return IsCulled(view, figure, cullMode);
}
bool IsCulledInView(const CViewDrawContext& view, const qhgl::S_CYLINDER& figure, std::uint32_t cullMode) {
    return IsCulled(view, figure, cullMode);
}
bool IsCulledInView(const CViewDrawContext& view, const qhgl::S_SPHERE& figure, std::uint32_t cullMode) {
    return IsCulled(view, figure, cullMode);
}

template <class Figure>
bool SubmitToView(CViewDrawContext* view, CDrawCommandBuffer* buffer, SSubmitBits bits,
                  std::uint32_t cullMode, IDrawItemProvider* provider, const Figure& figure,
                  SSubmissionRecord* record, std::uint32_t groupBits, std::uint32_t level) {
    using Ops = typename SOpsOf<Figure>::Type;
    const bool visible = (bits.main || bits.second) && !IsCulledInView(*view, figure, cullMode);
    if (!visible && !bits.shadow) {
        return false;
    }
    if (provider == nullptr) {
        return visible;
    }
    if (record == nullptr) {
        return false;
    }
    float depth = provider->Depth();
    const float extent = provider->Extent();
    if (depth < 0.0f) {
        depth = FigureDepth(*view, figure.centre);
    }
    SItemList a, b;
    bool queried = false;
    bool lastQuery = false;
    bool mainBit = bits.main;
    bool secondBit = bits.second;
    if (bits.main || bits.shadow) {
        lastQuery = record->QueryItems(buffer, provider, 0, level, &a.items, &a.count);
        queried = true;
        mainBit = a.count > 0;
    }
    if (bits.second || bits.shadow) {
        lastQuery = record->QueryItems(buffer, provider, 1, level, &b.items, &b.count);
        queried = true;
        secondBit = b.count > 0;
    }
    if (!queried || !lastQuery) {
        return false;
    }
    const bool mainDraw = visible && (mainBit || secondBit);
    const bool shadowDraw = bits.shadow && (mainBit || secondBit);
    if (!mainDraw && !shadowDraw) {
        return false;
    }
    const std::uint32_t s = level / 8;
    std::uint64_t keyA = 0, keyB = 0;
    if (mainDraw && s == 0) {
        keyA = MakeOpaqueSortKey(depth, extent, view->DepthRange(), view->DepthKeyScale());
        if (secondBit) {
            keyB = MakeSecondListSortKey(depth, extent);
        }
        if (view->WriterLists() != nullptr) {
            if (mainBit) {
                a.Append(buffer, ViewList(*view, 0), keyA);
            }
            if (secondBit) {
                b.Append(buffer, ViewList(*view, 1), keyB);
            }
        }
    }
    qhgl::S_AABB box;
    Ops::Box(figure, &box);
    const float radius = Ops::BoundingRadius(figure);
    bool shadowAppended = false;
    const std::uint8_t* cascadePayload = nullptr;
    const SDrawRecord* cascadeRecord = nullptr;
    const std::int32_t entryCount = view->SortedCounter();
    const std::uint32_t lights = view->SortedEntries() == nullptr ? 0
                                 : entryCount < 0                 ? std::uint32_t(-1 - entryCount)
                                                                  : std::uint32_t(entryCount);
    for (std::uint32_t i = 0; i < lights && i < view->SortedCapacity(); ++i) {
        const SLightListEntry* entry = view->SortedEntries()[i];
        if (entry == nullptr || entry->record == nullptr) {
            continue;
        }
        const SDrawRecord& light = *entry->record;
        if ((light.excludeMask & groupBits) != 0) {
            continue;
        }
        const bool parallel = light.kind == kLightRecordParallel;
        if (parallel && record->parallelPayload == nullptr) {
            record->parallelPayload = static_cast<const std::uint8_t*>(light.payload);
        }
        const bool own = light.listArrayRef == &const_cast<SDrawRecord&>(light).lists;
        if (mainDraw && !(parallel && *light.listArrayRef == view->WriterLists()) &&
            FigureReachesLightVolume(light, figure.centre, radius)) {
            const std::int64_t first =
                s == 0 ? 0 : std::int64_t(light.faceListCount) + 2 * (s - 1 + (own ? 1 : 0));
            a.Append(buffer, RecordList(light, first), keyA);
            b.Append(buffer, RecordList(light, first + 1), keyB);
        }
        if (parallel && cascadeRecord == nullptr && shadowDraw && view->CascadeSet() != nullptr) {
            cascadeRecord = &light;
            cascadePayload = static_cast<const std::uint8_t*>(light.payload);
        }
        if (parallel && view->SecondShadowSet() != nullptr &&
            (PayloadByte(light, kSecondSetFlagByte) & 1) != 0) {
            float depths[2] = {};
            if ((view->SecondShadowSet()->Query(box, 0, 2, 1, depths) & 1) != 0) {
                const std::uint64_t key = MakeDepthSortKey(depths[0]);
                shadowAppended |= a.Append(buffer, RecordList(light, GetFaceListIndex(light, 0)), key);
                shadowAppended |= b.Append(buffer, RecordList(light, GetFaceListIndex(light, 1)), key);
            }
        }
    }
    if (cascadeRecord != nullptr && cascadePayload != nullptr) {
        const std::uint8_t cascadeFlags = PayloadByte(*cascadeRecord, kCascadeFlagByte);
        const std::uint8_t faceFlags = PayloadByte(*cascadeRecord, kFaceFlagByte);
        const std::uint8_t secondFlags = PayloadByte(*cascadeRecord, kSecondSetFlagByte);
        const bool cascadeOn =
            (cascadeFlags & 1) != 0 && ((cascadeFlags & 2) != 0 ? bits.flagD == 0 : bits.flagD != 0);
        const bool faceOn =
            (faceFlags & 15) != 0 && ((faceFlags & 0x80) != 0 ? bits.flagE != 0 : bits.flagE == 0);
        if (cascadeOn || (faceFlags & 15) != 0) {
            IShadowVolumeSet* cascades = view->CascadeSet();
            const std::uint32_t v = level & 7;
            float depths[6] = {};
            if (cascadeOn && v == 0) {
                const std::uint32_t reached = cascades->Query(box, 0, 4, 15, depths);
                for (std::uint32_t k = 0; k < 4; ++k) {
                    if ((reached & (1u << k)) != 0) {
                        const std::uint64_t key = MakeDepthSortKey(depths[k]);
                        shadowAppended |= a.Append(buffer, ViewList(*view, 2 + k), key);
                        shadowAppended |= b.Append(buffer, ViewList(*view, 2 + k), key);
                    }
                }
                if (cascades->HasExtraVolume() && (cascades->Query(box, 4, 1, 1, depths) & 1) != 0) {
                    const std::uint64_t key = MakeDepthSortKey(depths[0]);
                    shadowAppended |= a.Append(buffer, ViewList(*view, 10), key);
                    shadowAppended |= b.Append(buffer, ViewList(*view, 10), key);
                }
            } else if (cascadeOn && (cascades->Query(box, v, 1, 1, depths) & 1) != 0) {
                const std::uint64_t key = MakeDepthSortKey(depths[0]);
                shadowAppended |= a.Append(buffer, ViewList(*view, v + 5), key);
                shadowAppended |= b.Append(buffer, ViewList(*view, v + 5), key);
            }
            if (faceOn || (secondFlags & 15) != 0) {
                for (const SDrawRecord* light = view->ShadowedRecords(); light != nullptr;
                     light = light->next) {
                    if (light->kind != kLightRecordPoint && light->kind != kLightRecordSpot) {
                        continue;
                    }
                    const std::uint8_t cast = PayloadByte(
                        *light, light->kind == kLightRecordPoint ? kPointCastByte : kSpotCastByte);
                    auto* faces = static_cast<IShadowVolumeSet*>(light->shadowView);
                    if (((cast & 0x24) != 4 && (cast & 0x40) == 0) || faces == nullptr) {
                        continue;
                    }
                    const std::uint32_t reached = faces->Query(box, 0, 6, 0x3F, depths);
                    const std::uint32_t q = light->kind == kLightRecordPoint ? 6 : 1;
                    for (std::uint32_t f = 0; f < 6; ++f) {
                        if ((reached & (1u << f)) == 0) {
                            continue;
                        }
                        const std::uint64_t key = MakeDepthSortKey(depths[f]);
                        if (faceOn) {
                            SDrawList* list = RecordList(*light, GetFaceListIndex(*light, f));
                            shadowAppended |= a.Append(buffer, list, key);
                            shadowAppended |= b.Append(buffer, list, key);
                        }
                        SDrawList* second = RecordList(*light, GetFaceListIndex(*light, f + q));
                        shadowAppended |= a.Append(buffer, second, key);
                        shadowAppended |= b.Append(buffer, second, key);
                    }
                }
            }
        }
    }
    return mainDraw || shadowAppended;
}

template bool SubmitToView<qhgl::S_CAPSULE>(CViewDrawContext*, CDrawCommandBuffer*, SSubmitBits,
                                            std::uint32_t, IDrawItemProvider*, const qhgl::S_CAPSULE&,
                                            SSubmissionRecord*, std::uint32_t, std::uint32_t);
template bool SubmitToView<qhgl::S_CYLINDER>(CViewDrawContext*, CDrawCommandBuffer*, SSubmitBits,
                                             std::uint32_t, IDrawItemProvider*, const qhgl::S_CYLINDER&,
                                             SSubmissionRecord*, std::uint32_t, std::uint32_t);
template bool SubmitToView<qhgl::S_SPHERE>(CViewDrawContext*, CDrawCommandBuffer*, SSubmitBits, std::uint32_t,
                                           IDrawItemProvider*, const qhgl::S_SPHERE&, SSubmissionRecord*,
                                           std::uint32_t, std::uint32_t);

std::uint32_t DrawToViewsCapsuleCulled(const SSubmissionFrame& frame, const SDrawToViewsArgs& args,
                                       const qhgl::S_CAPSULE& figure, SSubmissionRecord* record,
                                       IDrawItemProvider* provider) {
    return DrawToViews(frame, args, figure, record, provider);
}

std::uint32_t DrawToViewsCylinderCulled(const SSubmissionFrame& frame, const SDrawToViewsArgs& args,
                                        const qhgl::S_CYLINDER& figure, SSubmissionRecord* record,
                                        IDrawItemProvider* provider) {
    return DrawToViews(frame, args, figure, record, provider);
}

std::uint32_t DrawToViewsSphereFigureCulled(const SSubmissionFrame& frame, const SDrawToViewsArgs& args,
                                            const qhgl::S_SPHERE& figure, SSubmissionRecord* record,
                                            IDrawItemProvider* provider) {
    return DrawToViews(frame, args, figure, record, provider);
}

} // namespace wexo::impl_qhgl
