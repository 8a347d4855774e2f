// Requests that override a few framework-camera values for a while: one radial blur, a queue of light-group
// fades and a queue of tagged lens focus settings. No lock: producers and the view set-up of one camera
// take turns by the order of the frame.
#pragma once

#include <cstdint>

#include "engine/core/types.h"

namespace qhgl {
class IMemoryAllocator;
}

namespace wexo::impl_qhgl {

using qhgl::s32;
using qhgl::u32;

struct CWEXOCamera;

// Each value moves from start to end as elapsed time goes from 0 to its duration; a duration of 0 keeps
// start.
struct RadialBlurParameterSet {
    float amountStart, amountEnd, amountDuration;
    float distanceExpStart, distanceExpEnd, distanceExpDuration;
    float weightDecayStart, weightDecayEnd, weightDecayDuration;
    s32 sampleCountStart, sampleCountEnd;
    float sampleCountDuration;
};

constexpr u32 kRadialBlurPinCentre = 1u << 0;
constexpr u32 kRadialBlurCentreWorld = 0;
constexpr u32 kRadialBlurCentreScreen = 1;

struct RadialBlurRequest {
    float elapsed; // negative ends the request
    RadialBlurParameterSet parameters;
    u32 flags;
    float centre[4];           // world point (mode 0) or screen x, y (mode 1)
    float lastScreenCentre[4]; // third value -1 until a world centre was projected
    u32 centreMode;
};

// Bit 0 of each member's flags: the request ended (or the queue ran empty / a frame-held focus was pushed).
constexpr u32 kRequestFlagEnded = 1u << 0;

class CRadialBlurRequestSlot {
public:
    CRadialBlurRequestSlot() = default;
    virtual ~CRadialBlurRequestSlot() = default;
    CRadialBlurRequestSlot(const CRadialBlurRequestSlot&) = delete;
    CRadialBlurRequestSlot& operator=(const CRadialBlurRequestSlot&) = delete;

    RadialBlurRequest* Start(qhgl::IMemoryAllocator& allocator, const RadialBlurParameterSet& parameters);
    bool StartAtWorldPoint(qhgl::IMemoryAllocator& allocator, const RadialBlurParameterSet& parameters,
                           const float point[4], bool pin);
    bool StartAtScreenPoint(qhgl::IMemoryAllocator& allocator, const RadialBlurParameterSet& parameters,
                            float x, float y);
    bool SetWorldPoint(const float point[4]);
    bool SetScreenPoint(float x, float y);
    void Cancel(qhgl::IMemoryAllocator& allocator, bool end);

    u32 m_flags = 0;
    RadialBlurRequest* m_request = nullptr;
};

struct LightGroupFadeRequest {
    float elapsed;
    u32 targetGroupMask;
    float fadeIn;
    float hold;
    float fadeOut;
    float saturationFade;
    float luminanceScale;
    LightGroupFadeRequest* next;
};

class CLightGroupFadeQueue {
public:
    CLightGroupFadeQueue() = default;
    virtual ~CLightGroupFadeQueue() = default;
    CLightGroupFadeQueue(const CLightGroupFadeQueue&) = delete;
    CLightGroupFadeQueue& operator=(const CLightGroupFadeQueue&) = delete;

    bool SetLast(qhgl::IMemoryAllocator& allocator, u32 mask, float fadeIn, float hold, float fadeOut,
                 float saturationFade, float luminanceScale);
    LightGroupFadeRequest* Push(qhgl::IMemoryAllocator& allocator, u32 mask, float fadeIn, float hold,
                                float fadeOut, float saturationFade, float luminanceScale, bool append);
    void Cancel(qhgl::IMemoryAllocator& allocator, bool end);

    u32 m_flags = 0;
    LightGroupFadeRequest* m_first = nullptr;
};

constexpr s32 kLensFocusUntagged = -1;
constexpr s32 kLensFocusFrameHeld = static_cast<s32>(0x80000000u);

struct LensFocusRequest {
    float elapsed;
    float timeLimit; // negative: none
    s32 tag;
    u32 fStopIndex;
    u32 depthOfFieldType;
    float objectDistance; // 0 or less: the eye-to-target distance
    LensFocusRequest* next;
};

class CLensFocusQueue {
public:
    CLensFocusQueue() = default;
    virtual ~CLensFocusQueue() = default;
    CLensFocusQueue(const CLensFocusQueue&) = delete;
    CLensFocusQueue& operator=(const CLensFocusQueue&) = delete;

    bool SetLast(qhgl::IMemoryAllocator& allocator, u32 fStopIndex, u32 depthOfFieldType,
                 float objectDistance);
    LensFocusRequest* Push(qhgl::IMemoryAllocator& allocator, u32 fStopIndex, u32 depthOfFieldType,
                           float objectDistance, float timeLimit, bool append, s32 tag);
    void RemoveByTag(qhgl::IMemoryAllocator& allocator, s32 tag);
    void Cancel(qhgl::IMemoryAllocator& allocator);

    u32 m_flags = 0;
    LensFocusRequest* m_first = nullptr;
};

// Per-view application, once per view and frame on the view's copy of the camera; elapsed is the renderer's
// elapsed time times its time scale. Ended requests are freed through the allocator they came from.
// Writes the running blur (centre projected through the view when it is a world point) and advances it.
void ApplyRadialBlurRequest(CRadialBlurRequestSlot& slot, qhgl::IMemoryAllocator& allocator, float elapsed,
                            CWEXOCamera& view);
// Writes the last request's fade and advances it; frees it once it is over.
void ApplyLightGroupFadeRequest(CLightGroupFadeQueue& queue, qhgl::IMemoryAllocator& allocator, float elapsed,
                                CWEXOCamera& view);
// Drops frame-held requests not pushed since the last call, then writes the last request and advances it.
void ApplyLensFocusRequest(CLensFocusQueue& queue, qhgl::IMemoryAllocator& allocator, float elapsed,
                           CWEXOCamera& view);

// The f-stop of a lens focus request's index; 10 and above give the largest.
float GetLensFocusFStop(u32 index);

} // namespace wexo::impl_qhgl
