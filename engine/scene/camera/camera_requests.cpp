// Radial blur, light-group fade and lens focus requests: their producers and their per-view application.
#include "engine/scene/camera/camera_requests.h"

#include <algorithm>
#include <cmath>

#include "engine/core/allocator.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {
namespace {

constexpr qhgl::AllocationTag kRequestTag{0x3069};

template <typename T> T* AllocateRecord(qhgl::IMemoryAllocator& allocator) {
    return static_cast<T*>(allocator.AllocateCleared(sizeof(T), &kRequestTag));
}

// Start to end as t goes from 0 to duration; a duration of 0 holds the start.
float Interpolate(float t, float duration, float start, float end) {
    const float r = duration != 0.0f ? t / duration : 0.0f;
    if (r >= 1.0f) {
        return end;
    }
    if (r <= 0.0f) {
        return start;
    }
    return (1.0f - r) * start + r * end;
}

template <typename T> T* LastOf(T* first) {
    T* last = first;
    while (last != nullptr && last->next != nullptr) {
        last = last->next;
    }
    return last;
}

template <typename T> void FreeAll(qhgl::IMemoryAllocator& allocator, T*& first) {
    T* request = first;
    while (request != nullptr) {
        T* next = request->next;
        allocator.Free(request);
        request = next;
    }
    first = nullptr;
}

} // namespace

// ---- radial blur ----

RadialBlurRequest* CRadialBlurRequestSlot::Start(qhgl::IMemoryAllocator& allocator,
                                                 const RadialBlurParameterSet& parameters) {
    if (m_request == nullptr) {
        m_request = AllocateRecord<RadialBlurRequest>(allocator);
        if (m_request == nullptr) {
            return nullptr;
        }
    }
    RadialBlurRequest& r = *m_request;
    r.elapsed = 0.0f;
    r.parameters = parameters;
    r.flags = 0;
    r.lastScreenCentre[0] = 0.0f;
    r.lastScreenCentre[1] = 0.0f;
    r.lastScreenCentre[2] = -1.0f;
    r.lastScreenCentre[3] = 1.0f;
    return m_request;
}

bool CRadialBlurRequestSlot::StartAtWorldPoint(qhgl::IMemoryAllocator& allocator,
                                               const RadialBlurParameterSet& parameters, const float point[4],
                                               bool pin) {
    RadialBlurRequest* r = Start(allocator, parameters);
    if (r == nullptr) {
        return false;
    }
    if (pin) {
        r->flags |= kRadialBlurPinCentre;
    }
    std::copy(point, point + 4, r->centre);
    r->centreMode = kRadialBlurCentreWorld;
    return true;
}

bool CRadialBlurRequestSlot::StartAtScreenPoint(qhgl::IMemoryAllocator& allocator,
                                                const RadialBlurParameterSet& parameters, float x, float y) {
    RadialBlurRequest* r = Start(allocator, parameters);
    if (r == nullptr) {
        return false;
    }
    r->centre[0] = x;
    r->centre[1] = y;
    r->centreMode = kRadialBlurCentreScreen;
    return true;
}

bool CRadialBlurRequestSlot::SetWorldPoint(const float point[4]) {
    if (m_request == nullptr) {
        return false;
    }
    std::copy(point, point + 4, m_request->centre);
    m_request->centreMode = kRadialBlurCentreWorld;
    return true;
}

bool CRadialBlurRequestSlot::SetScreenPoint(float x, float y) {
    if (m_request == nullptr) {
        return false;
    }
    m_request->centre[0] = x;
    m_request->centre[1] = y;
    m_request->centreMode = kRadialBlurCentreScreen;
    return true;
}

void CRadialBlurRequestSlot::Cancel(qhgl::IMemoryAllocator& allocator, bool end) {
    if (m_request != nullptr) {
        allocator.Free(m_request);
        m_request = nullptr;
    }
    if (end) {
        m_flags |= kRequestFlagEnded;
    }
}

void ApplyRadialBlurRequest(CRadialBlurRequestSlot& slot, qhgl::IMemoryAllocator& allocator, float elapsed,
                            CWEXOCamera& v) {
    RadialBlurRequest* r = slot.m_request;
    if (r == nullptr) {
        // The blur ended since the last view: switch it off once.
        if ((slot.m_flags & kRequestFlagEnded) != 0) {
            v.Params.RadialBlurAmount = 0.0f;
            slot.m_flags &= ~kRequestFlagEnded;
        }
        return;
    }
    const float t = r->elapsed;
    if (t < 0.0f) {
        allocator.Free(r);
        slot.m_request = nullptr;
        slot.m_flags |= kRequestFlagEnded;
        return;
    }
    const RadialBlurParameterSet& p = r->parameters;
    v.Params.RadialBlurAmount = Interpolate(t, p.amountDuration, p.amountStart, p.amountEnd);
    v.Params.RadialBlurDistanceExp =
        Interpolate(t, p.distanceExpDuration, p.distanceExpStart, p.distanceExpEnd);
    v.Params.RadialBlurWeightDecay =
        Interpolate(t, p.weightDecayDuration, p.weightDecayStart, p.weightDecayEnd);
    v.Params.RadialBlurSampleNum =
        InterpolateRounded(t, p.sampleCountDuration, p.sampleCountStart, p.sampleCountEnd);

    if (r->centreMode == kRadialBlurCentreScreen) {
        v.Params.RadialBlurCenterX = r->centre[0];
        v.Params.RadialBlurCenterY = r->centre[1];
    } else if (r->centreMode == kRadialBlurCentreWorld) {
        const qhgl::S_MATRIX& m = v.ViewProjectionMatrix;
        const float* c = r->centre;
        const float kx = c[0] * m.r[0].x + c[1] * m.r[1].x + c[2] * m.r[2].x + c[3] * m.r[3].x;
        const float ky = c[0] * m.r[0].y + c[1] * m.r[1].y + c[2] * m.r[2].y + c[3] * m.r[3].y;
        const float kw = c[0] * m.r[0].w + c[1] * m.r[1].w + c[2] * m.r[2].w + c[3] * m.r[3].w;
        if (kw != 0.0f) {
            v.Params.RadialBlurCenterX = kx / kw;
            v.Params.RadialBlurCenterY = ky / kw;
            r->lastScreenCentre[0] = kx / kw;
            r->lastScreenCentre[1] = ky / kw;
            r->lastScreenCentre[2] = 1.0f;
            r->lastScreenCentre[3] = 1.0f;
        } else if (r->lastScreenCentre[2] > 0.0f) {
            // A point on the eye plane has no screen position: keep the last one.
            v.Params.RadialBlurCenterX = r->lastScreenCentre[0];
            v.Params.RadialBlurCenterY = r->lastScreenCentre[1];
        } else {
            v.Params.RadialBlurAmount = 0.0f;
        }
        if ((r->flags & kRadialBlurPinCentre) != 0) {
            r->centre[0] = v.Params.RadialBlurCenterX;
            r->centre[1] = v.Params.RadialBlurCenterY;
            r->flags &= ~kRadialBlurPinCentre;
            r->centreMode = kRadialBlurCentreScreen;
        }
    }
    r->elapsed = t + elapsed;
}

// ---- light-group fade ----

namespace {

void Fill(LightGroupFadeRequest& r, u32 mask, float fadeIn, float hold, float fadeOut, float saturationFade,
          float luminanceScale) {
    r.elapsed = 0.0f;
    r.targetGroupMask = mask;
    r.fadeIn = fadeIn;
    r.hold = hold;
    r.fadeOut = fadeOut;
    r.saturationFade = saturationFade;
    r.luminanceScale = luminanceScale;
    r.next = nullptr;
}

} // namespace

bool CLightGroupFadeQueue::SetLast(qhgl::IMemoryAllocator& allocator, u32 mask, float fadeIn, float hold,
                                   float fadeOut, float saturationFade, float luminanceScale) {
    return Push(allocator, mask, fadeIn, hold, fadeOut, saturationFade, luminanceScale, false) != nullptr;
}

LightGroupFadeRequest* CLightGroupFadeQueue::Push(qhgl::IMemoryAllocator& allocator, u32 mask, float fadeIn,
                                                  float hold, float fadeOut, float saturationFade,
                                                  float luminanceScale, bool append) {
    LightGroupFadeRequest* last = LastOf(m_first);
    LightGroupFadeRequest* r = last;
    if (last == nullptr || append) {
        r = AllocateRecord<LightGroupFadeRequest>(allocator);
        if (r == nullptr) {
            return nullptr;
        }
        if (last == nullptr) {
            m_first = r;
        } else {
            last->next = r;
        }
    }
    Fill(*r, mask, fadeIn, hold, fadeOut, saturationFade, luminanceScale);
    return r;
}

void CLightGroupFadeQueue::Cancel(qhgl::IMemoryAllocator& allocator, bool end) {
    FreeAll(allocator, m_first);
    if (end) {
        m_flags |= kRequestFlagEnded;
    }
}

void ApplyLightGroupFadeRequest(CLightGroupFadeQueue& queue, qhgl::IMemoryAllocator& allocator, float elapsed,
                                CWEXOCamera& v) {
    if (queue.m_first == nullptr) {
        if ((queue.m_flags & kRequestFlagEnded) != 0) {
            v.Params.LightGroupLumiScale = 1.0f;
            v.Params.LightGroupSaturationFade = 0.0f;
            queue.m_flags &= ~kRequestFlagEnded;
        }
        return;
    }
    LightGroupFadeRequest* previous = nullptr;
    LightGroupFadeRequest* r = queue.m_first;
    while (r->next != nullptr) {
        previous = r;
        r = r->next;
    }
    const float t = r->elapsed;
    if (t < 0.0f || t > r->fadeIn + r->hold + r->fadeOut) {
        if (previous != nullptr) {
            previous->next = nullptr;
        } else {
            queue.m_first = nullptr;
        }
        allocator.Free(r);
        if (queue.m_first == nullptr) {
            queue.m_flags |= kRequestFlagEnded;
        }
        return;
    }
    const float in = std::max(0.0f, r->fadeIn);
    const float held = in + std::max(0.0f, r->hold);
    float w;
    if (t < in) {
        w = t / r->fadeIn;
    } else if (t < held) {
        w = 1.0f;
    } else {
        w = 1.0f - (t - held) / std::max(0.0f, r->fadeOut);
    }
    v.Params.LightGroupSaturationFade = w * r->saturationFade;
    v.Params.LightGroupLumiScale = (1.0f - w) + w * r->luminanceScale;
    v.Params.LightGroupSaturationFadeTargetGroupMask = r->targetGroupMask;
    r->elapsed = t + elapsed;
}

// ---- lens focus ----

float GetLensFocusFStop(u32 index) {
    static constexpr float kFStops[] = {1.4f,  2.0f,  2.8f,  4.0f,  5.6f, 8.0f,
                                        11.0f, 16.0f, 22.0f, 32.0f, 45.0f};
    return kFStops[std::min(index, 10u)];
}

bool CLensFocusQueue::SetLast(qhgl::IMemoryAllocator& allocator, u32 fStopIndex, u32 depthOfFieldType,
                              float objectDistance) {
    LensFocusRequest* r = LastOf(m_first);
    if (r == nullptr) {
        r = AllocateRecord<LensFocusRequest>(allocator);
        if (r == nullptr) {
            return false;
        }
        r->tag = kLensFocusUntagged;
        m_first = r;
    }
    r->elapsed = 0.0f;
    r->timeLimit = -1.0f;
    r->fStopIndex = fStopIndex;
    r->depthOfFieldType = depthOfFieldType;
    r->objectDistance = objectDistance;
    return true;
}

LensFocusRequest* CLensFocusQueue::Push(qhgl::IMemoryAllocator& allocator, u32 fStopIndex,
                                        u32 depthOfFieldType, float objectDistance, float timeLimit,
                                        bool append, s32 tag) {
    LensFocusRequest* last = LastOf(m_first);
    LensFocusRequest* r = nullptr;
    if (last == nullptr || (append && tag == kLensFocusUntagged)) {
        if (last == nullptr && tag == kLensFocusFrameHeld) {
            m_flags |= kRequestFlagEnded;
        }
        r = AllocateRecord<LensFocusRequest>(allocator);
        if (r == nullptr) {
            return nullptr;
        }
        r->tag = tag;
        (last == nullptr ? m_first : last->next) = r;
    } else if (append) {
        if (tag == kLensFocusFrameHeld) {
            m_flags |= kRequestFlagEnded;
        }
        for (LensFocusRequest* it = m_first; it != nullptr; it = it->next) {
            if (it->tag == tag) {
                r = it;
                break;
            }
        }
        if (r == nullptr) {
            r = AllocateRecord<LensFocusRequest>(allocator);
            if (r == nullptr) {
                return nullptr;
            }
            r->tag = tag;
            last->next = r;
        }
    } else {
        r = last;
    }
    r->timeLimit = timeLimit;
    r->elapsed = 0.0f;
    r->fStopIndex = fStopIndex;
    r->depthOfFieldType = depthOfFieldType;
    r->objectDistance = objectDistance;
    return r;
}

void CLensFocusQueue::RemoveByTag(qhgl::IMemoryAllocator& allocator, s32 tag) {
    if (tag == kLensFocusUntagged) {
        return;
    }
    LensFocusRequest** link = &m_first;
    while (*link != nullptr) {
        LensFocusRequest* r = *link;
        if (r->tag == tag) {
            *link = r->next;
            allocator.Free(r);
        } else {
            link = &r->next;
        }
    }
}

void CLensFocusQueue::Cancel(qhgl::IMemoryAllocator& allocator) {
    FreeAll(allocator, m_first);
}

void ApplyLensFocusRequest(CLensFocusQueue& queue, qhgl::IMemoryAllocator& allocator, float elapsed,
                           CWEXOCamera& v) {
    if (queue.m_first == nullptr) {
        return;
    }
    // A frame-held request lives only while it is pushed again before every view set-up.
    if ((queue.m_flags & kRequestFlagEnded) == 0) {
        queue.RemoveByTag(allocator, kLensFocusFrameHeld);
    }
    queue.m_flags = 0;
    LensFocusRequest* r = LastOf(queue.m_first);
    if (r == nullptr) {
        return;
    }
    const float t = r->elapsed;
    if (t < 0.0f || (r->timeLimit >= 0.0f && t > r->timeLimit)) {
        return;
    }
    float d = r->objectDistance;
    if (d <= 0.0f) {
        const float dx = v.At.x - v.Eye.x;
        const float dy = v.At.y - v.Eye.y;
        const float dz = v.At.z - v.Eye.z;
        d = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    v.Params.LensSimulationObjectDistance = d;
    v.Params.LensSimulationFStop = GetLensFocusFStop(r->fStopIndex);

    // Bits 0-2 hold the depth-of-field mode, bits 4-5 its variant.
    const u32 k = r->depthOfFieldType;
    u32 flag = static_cast<u32>(v.Params.LensSimulationDOFFlag);
    if (k <= 16) {
        flag &= ~7u;
        if (k <= 4) {
            flag |= k;
        } else if (k <= 8) {
            flag = (flag & ~0x30u) | (k - 4);
        } else if (k <= 12) {
            flag = (flag & ~0x30u) | 0x10u | (k - 8);
        } else {
            flag = flag | 0x30u | (k - 12);
        }
        v.Params.LensSimulationDOFFlag = static_cast<s32>(flag);
    }

    const float diagonal = std::sqrt(v.AspectRatio * v.AspectRatio + 1.0f);
    v.Params.LensSimulationInfiniteFocalLength =
        (d - std::sqrt(d * d - d * 8.654f / (diagonal * std::tan(v.FovY * 0.5f)))) * 0.5f;
    r->elapsed = t + elapsed;
}

} // namespace wexo::impl_qhgl
