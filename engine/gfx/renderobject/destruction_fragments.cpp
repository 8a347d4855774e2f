// Fragments and connections of a "DestructionModel" payload: the current lists, the own connection list the
// placeable edits, the fragment parameters and settings it reads and writes, and the motion cache.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/result.h"
#include "engine/gfx/renderobject/destruction_model.h"
#include "engine/gfx/renderobject/fragment_physics.h"
#include "engine/gfx/renderobject/model_resource_views.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kOwnListBit = 0x80;
constexpr std::uint32_t kRuntimeBit = 0x10;
// A runtime fragment record: the nine vectors of the body description (the fifth, at byte 64, is the
// fragment's position), its two numbers at bytes 144 and 148, its times at 172 and its scalar at 200.
constexpr std::uint32_t kRuntimeRecordSize = 224;
constexpr std::uint32_t kRuntimePosition = 64;

float LoadFloat(const std::uint8_t* p) {
    float value;
    std::memcpy(&value, p, 4);
    return value;
}
void StoreFloat(std::uint8_t* p, float value) {
    std::memcpy(p, &value, 4);
}

// v rotated by the unit quaternion q.
void Rotate(const float q[4], const float v[3], float out[3]) {
    const float tx = 2.0f * (q[1] * v[2] - q[2] * v[1]);
    const float ty = 2.0f * (q[2] * v[0] - q[0] * v[2]);
    const float tz = 2.0f * (q[0] * v[1] - q[1] * v[0]);
    out[0] = v[0] + q[3] * tx + (q[1] * tz - q[2] * ty);
    out[1] = v[1] + q[3] * ty + (q[2] * tx - q[0] * tz);
    out[2] = v[2] + q[3] * tz + (q[0] * ty - q[1] * tx);
}
void Multiply(const float a[4], const float b[4], float out[4]) {
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

std::int32_t ShapeIndexOf(const std::uint8_t* record) {
    std::int32_t shape;
    std::memcpy(&shape, record + 128, 4);
    return shape;
}

} // namespace

std::uint32_t CDestructionModelDisplayset::GetFragmentCount() const {
    if ((m_displayFlags & kRuntimeBit) != 0) {
        return m_runtimeFragmentCount;
    }
    return m_fragments != nullptr ? m_fragments->GetFragmentCount() : 0u;
}

std::uint32_t CDestructionModelDisplayset::GetConnectionCount() const {
    if ((m_displayFlags & kOwnListBit) != 0) {
        return m_ownConnectionCount;
    }
    if ((m_displayFlags & kRuntimeBit) != 0) {
        return m_runtimeConnectionCount;
    }
    return m_fragments != nullptr ? m_fragments->GetConnectionCount() : 0u;
}

const S_FRAGMENT_CONNECTION* CDestructionModelDisplayset::GetConnections() const {
    if ((m_displayFlags & kOwnListBit) != 0) {
        return m_ownConnections;
    }
    if ((m_displayFlags & kRuntimeBit) != 0) {
        return m_runtimeConnections;
    }
    return m_fragments != nullptr ? m_fragments->GetConnections() : nullptr;
}

void CDestructionModelDisplayset::AddConnection(CEngine* engine, std::int32_t a, std::int32_t b) {
    const auto fragments = std::int32_t(GetFragmentCount());
    if (a < 0 || b < 0 || a >= fragments || b >= fragments || a == b) {
        return;
    }
    const std::uint32_t count = GetConnectionCount();
    const S_FRAGMENT_CONNECTION* current = GetConnections();
    const std::vector<S_FRAGMENT_CONNECTION> copy(current, current + (current != nullptr ? count : 0u));
    for (const S_FRAGMENT_CONNECTION& c : copy) {
        if ((c.fragmentA == std::uint32_t(a) && c.fragmentB == std::uint32_t(b)) ||
            (c.fragmentA == std::uint32_t(b) && c.fragmentB == std::uint32_t(a))) {
            return;
        }
    }
    auto* list = static_cast<S_FRAGMENT_CONNECTION*>(engine->GetObjectAllocator()->AllocateCleared(
        (copy.size() + 1) * sizeof(S_FRAGMENT_CONNECTION), &kFrameworkTag));
    if (list == nullptr) {
        return;
    }
    engine->GetObjectAllocator()->Free(m_ownConnections);
    std::copy(copy.begin(), copy.end(), list);
    S_FRAGMENT_CONNECTION& added = list[copy.size()];
    added.enabled = 1;
    added.fragmentA = std::uint32_t(a);
    added.fragmentB = std::uint32_t(b);
    float pa[4] = {}, pb[4] = {}, orientation[4];
    if ((m_displayFlags & kRuntimeBit) != 0) {
        std::memcpy(pa, m_runtimeFragments + std::size_t(a) * kRuntimeRecordSize + kRuntimePosition, 16);
        std::memcpy(pb, m_runtimeFragments + std::size_t(b) * kRuntimeRecordSize + kRuntimePosition, 16);
    } else if (m_fragments != nullptr) {
        m_fragments->GetRestPlacement(ShapeIndexOf(m_fragments->GetFragmentRecord(std::uint32_t(a))), pa,
                                      orientation);
        m_fragments->GetRestPlacement(ShapeIndexOf(m_fragments->GetFragmentRecord(std::uint32_t(b))), pb,
                                      orientation);
    }
    for (int i = 0; i < 3; ++i) {
        added.midpoint[i] = (pa[i] + pb[i]) * 0.5f;
    }
    added.midpoint[3] = pa[3] * 0.5f;
    m_ownConnections = list;
    m_ownConnectionCount = std::uint32_t(copy.size() + 1);
    m_displayFlags |= kOwnListBit;
}

void CDestructionModelDisplayset::RemoveConnection(CEngine* engine, std::int32_t index) {
    const std::uint32_t count = GetConnectionCount();
    const S_FRAGMENT_CONNECTION* current = GetConnections();
    if (index < 0 || std::uint32_t(index) >= count || current == nullptr) {
        return;
    }
    std::vector<S_FRAGMENT_CONNECTION> copy(current, current + count);
    copy.erase(copy.begin() + index);
    auto* list = static_cast<S_FRAGMENT_CONNECTION*>(engine->GetObjectAllocator()->AllocateCleared(
        std::max<std::size_t>(copy.size(), 1) * sizeof(S_FRAGMENT_CONNECTION), &kFrameworkTag));
    if (list == nullptr) {
        return;
    }
    engine->GetObjectAllocator()->Free(m_ownConnections);
    std::copy(copy.begin(), copy.end(), list);
    m_ownConnections = list;
    m_ownConnectionCount = std::uint32_t(copy.size());
    m_displayFlags |= kOwnListBit;
}

std::uint32_t CDestructionModelDisplayset::ClearOwnConnections(CEngine* engine) {
    if ((m_displayFlags & kOwnListBit) != 0 || m_ownConnections != nullptr) {
        engine->GetObjectAllocator()->Free(m_ownConnections);
        m_ownConnections = nullptr;
        m_ownConnectionCount = 0;
        m_displayFlags &= ~kOwnListBit;
    }
    return 0;
}

void CDestructionModelDisplayset::ScaleFragmentParameters(std::uint32_t parameter, float value) {
    const std::uint32_t n = GetFragmentCount();
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t* record = (m_displayFlags & kRuntimeBit) != 0
                                   ? m_runtimeFragments + std::size_t(i) * kRuntimeRecordSize
                                   : m_fragments->GetFragmentRecord(i);
        switch (parameter) {
        case 0:
            StoreFloat(record + 112, LoadFloat(record + 112) * value);
            break;
        case 1:
            for (int k = 0; k < 3; ++k) {
                StoreFloat(record + 96 + 4 * k, LoadFloat(record + 96 + 4 * k) * value);
            }
            break;
        case 2:
            StoreFloat(record + 116, value);
            break;
        case 3:
            StoreFloat(record + 120, value);
            break;
        default:
            break;
        }
    }
}

bool CDestructionModelDisplayset::GetFragmentRecord(std::uint32_t fragment, std::uint32_t* numberA,
                                                    std::uint32_t* numberB, float six[6], bool* flag,
                                                    float* scalar) const {
    if (fragment >= GetFragmentCount()) {
        return false;
    }
    const bool runtime = (m_displayFlags & kRuntimeBit) != 0;
    const std::uint8_t* record = runtime ? m_runtimeFragments + std::size_t(fragment) * kRuntimeRecordSize
                                         : m_fragments->GetFragmentRecord(fragment);
    if (runtime) {
        std::memcpy(numberA, record + 144, 4);
        std::memcpy(numberB, record + 148, 4);
        *flag = m_runtimeFlags != nullptr && m_runtimeFlags[fragment] != 0;
        *scalar = LoadFloat(record + 200);
    } else {
        *numberA = m_fragments->GetFragmentNumber(fragment, 0);
        *numberB = m_fragments->GetFragmentNumber(fragment, 1);
        *flag = m_fragments->GetFragmentFlags(fragment) != 0;
        *scalar = LoadFloat(m_fragments->GetFragmentSideRecord(fragment) + 56);
    }
    six[0] = LoadFloat(record + 112);
    for (int k = 0; k < 3; ++k) {
        six[1 + k] = LoadFloat(record + 96 + 4 * k);
    }
    six[4] = LoadFloat(record + 116);
    six[5] = LoadFloat(record + 120);
    return true;
}

bool CDestructionModelDisplayset::GetConnectionRecord(std::uint32_t connection, std::uint32_t* word0,
                                                      std::uint32_t* fragmentA, std::uint32_t* fragmentB,
                                                      bool* enabled, std::int32_t* group) const {
    const S_FRAGMENT_CONNECTION* list = GetConnections();
    if (list == nullptr || connection >= GetConnectionCount()) {
        return false;
    }
    const S_FRAGMENT_CONNECTION& c = list[connection];
    *word0 = c.word0;
    *fragmentA = c.fragmentA;
    *fragmentB = c.fragmentB;
    *enabled = c.enabled != 0;
    *group = c.group;
    return true;
}

namespace {
constexpr std::uint32_t kSettingsFloats[7] = {56, 60, 64, 68, 72, 84, 88};
constexpr std::uint32_t kSettingsBytes[3] = {80, 82, 81};
std::uint8_t* SettingsOf(void* physicsData) {
    const auto reader = GetModelResourceReaders().destructionSettings;
    return physicsData != nullptr && reader != nullptr ? reader(physicsData) : nullptr;
}
} // namespace

bool CDestructionModelDisplayset::GetDestructionSettings(std::uint8_t bytes[3], float floats[7],
                                                         std::uint32_t* word) const {
    const std::uint8_t* settings = SettingsOf(m_physicsData);
    if (settings == nullptr) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        bytes[i] = settings[kSettingsBytes[i]];
    }
    for (int i = 0; i < 7; ++i) {
        floats[i] = LoadFloat(settings + kSettingsFloats[i]);
    }
    std::memcpy(word, settings + 76, 4);
    return true;
}

void CDestructionModelDisplayset::SetDestructionSettings(const std::uint32_t* word,
                                                         const std::uint8_t bytes[3], const float floats[7]) {
    std::uint8_t* settings = SettingsOf(m_physicsData);
    if (settings == nullptr) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        settings[kSettingsBytes[i]] = bytes[i];
    }
    for (int i = 0; i < 7; ++i) {
        StoreFloat(settings + kSettingsFloats[i], floats[i]);
    }
    std::memcpy(settings + 76, word, 4);
}

bool CDestructionModelDisplayset::GetFragmentFlagTable(std::uint32_t fragment, std::uint32_t* bit) const {
    if (m_fragments == nullptr || fragment >= m_fragments->GetFragmentCount()) {
        return false;
    }
    *bit = m_fragments->GetFragmentFlags(fragment) & 4u;
    return true;
}

std::uint32_t CDestructionModelDisplayset::GetDestructionEntryCount(std::uint32_t group) const {
    return group == 1 ? m_groupCount0 : group == 2 ? m_groupCount0 + m_groupCount1 : 0u;
}

void CDestructionModelDisplayset::SetFragmentTimes(float a, float b, float c, float d) {
    const float times[4] = {a, b - a, c, d - c};
    const bool runtime = (m_displayFlags & kRuntimeBit) != 0;
    for (std::uint32_t i = 0; i < GetFragmentCount(); ++i) {
        std::uint8_t* at = runtime ? m_runtimeFragments + std::size_t(i) * kRuntimeRecordSize + 172
                                   : m_fragments->GetFragmentSideRecord(i) + 28;
        std::memcpy(at, times, sizeof times);
    }
}

void CDestructionModelDisplayset::SetFragmentRecord(std::uint32_t fragment, const float six[6], float scalar,
                                                    std::uint8_t flag) {
    // The caller's index is checked here: an index past the current list writes nothing.
    if (fragment >= GetFragmentCount()) {
        return;
    }
    const bool runtime = (m_displayFlags & kRuntimeBit) != 0;
    std::uint8_t* record = runtime ? m_runtimeFragments + std::size_t(fragment) * kRuntimeRecordSize
                                   : m_fragments->GetFragmentRecord(fragment);
    const std::uint32_t offsets[6] = {112, 96, 100, 104, 116, 120};
    for (int i = 0; i < 6; ++i) {
        StoreFloat(record + offsets[i], six[i]);
    }
    if (runtime) {
        StoreFloat(record + 200, scalar);
        if (m_runtimeFlags != nullptr) {
            m_runtimeFlags[fragment] = flag;
        }
    } else {
        StoreFloat(m_fragments->GetFragmentSideRecord(fragment) + 56, scalar);
        if (m_bodyVisible != nullptr && fragment < m_bodyCount) {
            m_bodyVisible[fragment] = flag;
        }
    }
}

void CDestructionModelDisplayset::SetConnectionRecord(std::uint32_t connection, bool enabled,
                                                      std::uint8_t group) {
    auto* list = const_cast<S_FRAGMENT_CONNECTION*>(GetConnections());
    if (list == nullptr || connection >= GetConnectionCount()) {
        return;
    }
    list[connection].enabled = enabled ? 1 : 0;
    list[connection].group = std::int8_t(group);
}

void CDestructionModelDisplayset::SetFragmentFlagBit2(std::uint32_t fragment, std::uint32_t on) {
    const auto reader = GetModelResourceReaders().fragmentFlagRecords;
    std::uint32_t count = 0;
    std::uint8_t* records =
        m_physicsData != nullptr && reader != nullptr ? reader(m_physicsData, &count) : nullptr;
    if (records == nullptr || fragment >= count) {
        return;
    }
    std::uint32_t word;
    std::memcpy(&word, records + std::size_t(fragment) * 64 + 16, 4);
    word = on == 1 ? word | 4u : word & ~4u;
    std::memcpy(records + std::size_t(fragment) * 64 + 16, &word, 4);
}

void CDestructionModelDisplayset::SetDestructionFlag8(bool on, std::uint32_t value) {
    m_displayFlags = on ? m_displayFlags | 0x100u : m_displayFlags & ~0x100u;
    m_destructionValue = value;
}

void CDestructionModelDisplayset::AllocateMotionCache(CEngine* engine, std::uint32_t lastFrame,
                                                      std::uint32_t baseFrame, const float position[4],
                                                      const float rotation[4]) {
    if (m_motionCache != nullptr) {
        return;
    }
    const std::uint32_t frames = lastFrame + 1;
    const std::uint32_t n = GetFragmentCount();
    const std::uint64_t size = (std::uint64_t(n) * 32 + 1) * frames;
    auto* block = static_cast<std::uint8_t*>(engine->GetObjectAllocator()->AllocateAlignedCleared(
        std::max<std::uint64_t>(size, 16), 16, &kFrameworkTag));
    if (block == nullptr || frames == 0) {
        engine->GetObjectAllocator()->Free(block);
        return;
    }
    m_motionCache = block;
    m_motionFrameCount = frames;
    m_motionBaseFrame = baseFrame;
    m_motionPositions = reinterpret_cast<float*>(block);
    m_motionOrientations = reinterpret_cast<float*>(block + std::uint64_t(frames) * n * 16);
    m_motionCached = block + std::uint64_t(frames) * n * 32;
    const bool runtime = (m_displayFlags & kRuntimeBit) != 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        float rest[4] = {}, restOrientation[4] = {0, 0, 0, 1};
        if (runtime) {
            std::memcpy(rest, m_runtimeFragments + std::size_t(i) * kRuntimeRecordSize + kRuntimePosition,
                        16);
        } else {
            m_fragments->GetRestPlacement(ShapeIndexOf(m_fragments->GetFragmentRecord(i)), rest,
                                          restOrientation);
        }
        float turned[3];
        Rotate(rotation, rest, turned);
        float* p = m_motionPositions + std::size_t(i) * 4;
        for (int k = 0; k < 3; ++k) {
            p[k] = turned[k] + position[k];
        }
        p[3] = 1.0f;
        Multiply(rotation, restOrientation, m_motionOrientations + std::size_t(i) * 4);
    }
    m_motionCached[0] = 1;
}

void CDestructionModelDisplayset::FreeMotionCache(CEngine* engine) {
    if (m_motionCache != nullptr) {
        engine->GetObjectAllocator()->Free(m_motionCache);
    }
    m_motionCache = nullptr;
    m_motionPositions = m_motionOrientations = nullptr;
    m_motionCached = nullptr;
    m_motionFrameCount = m_motionBaseFrame = 0;
}

bool CDestructionModelDisplayset::IsFrameCached(std::uint32_t slot) const {
    return m_motionCached != nullptr && slot < m_motionFrameCount && m_motionCached[slot] != 0;
}

void CDestructionModelDisplayset::CacheFragmentFrame(const CFragmentPhysicsInstance& instance,
                                                     std::uint32_t frame) {
    IFragmentPhysics* physics = GetFragmentPhysics();
    const std::int64_t slot = std::int64_t(frame) + 1 - std::int64_t(m_motionBaseFrame);
    if (physics == nullptr || m_motionCached == nullptr || slot < 0 ||
        slot >= std::int64_t(m_motionFrameCount) || m_motionCached[slot] != 0) {
        return;
    }
    const std::uint32_t n = GetFragmentCount();
    for (std::uint32_t b = 0; b < instance.m_bodyCount && b < n; ++b) {
        if (instance.m_bodies[b] == nullptr) {
            continue;
        }
        float centre[4], extents[3];
        physics->GetBodyShape(instance.m_bodies[b], centre, extents);
        float* p = m_motionPositions + (std::size_t(slot) * n + b) * 4;
        std::copy_n(centre, 3, p);
        p[3] = 1.0f;
        physics->GetBodyOrientation(instance.m_bodies[b],
                                    m_motionOrientations + (std::size_t(slot) * n + b) * 4);
    }
    m_motionCached[slot] = 1;
}

void CDestructionModelDisplayset::GetFragmentTransform(const CFragmentPhysicsInstance* instance,
                                                       std::uint32_t fragment, float position[4],
                                                       float orientation[4], const float basePosition[4],
                                                       const float baseRotation[4], float scale) const {
    IFragmentPhysics* physics = GetFragmentPhysics();
    // One body per fragment, in fragment order.
    if (instance != nullptr && physics != nullptr && fragment < instance->m_bodyCount &&
        instance->m_bodies[fragment] != nullptr) {
        float extents[3];
        physics->GetBodyShape(instance->m_bodies[fragment], position, extents);
        physics->GetBodyOrientation(instance->m_bodies[fragment], orientation);
        if (m_fragments != nullptr && fragment < m_fragments->GetFragmentCount()) {
            float offset[4];
            std::memcpy(offset, m_fragments->GetFragmentSideRecord(fragment), 16);
            if (offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2] > 1.1920929e-05f) {
                const float scaled[3] = {offset[0] * scale, offset[1] * scale, offset[2] * scale};
                float turned[3];
                Rotate(orientation, scaled, turned);
                for (int k = 0; k < 3; ++k) {
                    position[k] -= turned[k];
                }
            }
        }
        return;
    }
    float rest[4] = {}, restOrientation[4] = {0, 0, 0, 1};
    if (m_fragments != nullptr && fragment < m_fragments->GetFragmentCount()) {
        m_fragments->GetRestPlacement(ShapeIndexOf(m_fragments->GetFragmentRecord(fragment)), rest,
                                      restOrientation);
    }
    const float scaled[3] = {rest[0] * scale, rest[1] * scale, rest[2] * scale};
    float turned[3];
    Rotate(baseRotation, scaled, turned);
    for (int k = 0; k < 3; ++k) {
        position[k] = turned[k] + basePosition[k];
    }
    position[3] = basePosition[3];
    Multiply(baseRotation, restOrientation, orientation);
}

float CDestructionModelDisplayset::GetFragmentBodyScale(const CFragmentPhysicsInstance& instance,
                                                        std::uint32_t fragment) {
    return fragment < instance.m_bodyCount ? instance.m_bodyParams[fragment].values[3] : 1.0f;
}

float* CDestructionModelDisplayset::CopyFragmentBodyParameters(CFragmentPhysicsInstance& instance,
                                                               std::uint32_t fragment) {
    if (fragment >= instance.m_bodyCount) {
        return nullptr;
    }
    const S_FRAGMENT_BODY_PARAMS& params = instance.m_bodyParams[fragment];
    instance.m_pairs[0][0] = params.values[0];
    instance.m_pairs[0][1] = params.values[1];
    instance.m_pairs[3][0] = params.values[0];
    instance.m_pairs[3][1] = params.values[1];
    return instance.m_pairs[0];
}

void CDestructionModelDisplayset::ComputeVolumeMapping(float offset[3], float scale[3],
                                                       float extra[3]) const {
    float lo[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    float hi[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    const bool runtime = (m_displayFlags & kRuntimeBit) != 0;
    const std::uint32_t n = m_fragments != nullptr ? GetFragmentCount() : 0u;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* record = runtime ? m_runtimeFragments + std::size_t(i) * kRuntimeRecordSize
                                             : m_fragments->GetFragmentRecord(i);
        const std::int32_t shape = ShapeIndexOf(record);
        float corners[2][4];
        if (shape < 0 || !m_fragments->GetShapeCorners(shape, corners[0], corners[1])) {
            continue;
        }
        float position[4] = {}, orientation[4] = {0, 0, 0, 1}, stored[4] = {};
        if (runtime) {
            std::memcpy(position, record + kRuntimePosition, 16);
            std::memcpy(orientation, record + 80, 16);
        } else {
            m_fragments->GetRestPlacement(shape, position, orientation);
        }
        if (i < m_fragments->GetFragmentCount()) {
            std::memcpy(stored, m_fragments->GetFragmentSideRecord(i), 16);
        }
        for (const float* corner : corners) {
            float turned[3];
            Rotate(orientation, corner, turned);
            for (int a = 0; a < 3; ++a) {
                const float point = turned[a] + position[a] + stored[a];
                lo[a] = std::min(lo[a], point);
                hi[a] = std::max(hi[a], point);
            }
        }
    }
    for (int a = 0; a < 3; ++a) {
        scale[a] = (hi[a] - lo[a]) / (m_referenceMax[a] - m_referenceMin[a]);
        offset[a] = lo[a] - scale[a] * m_referenceMin[a];
        offset[a] = offset[a] + (offset[a] - (hi[a] + lo[a]) / 2.0f) * 0.03f;
        scale[a] *= 1.01f;
        extra[a] = 0.0f;
    }
}

// ---- live physics ----

namespace {

constexpr float kNearZero = 1.1920929e-05f;
constexpr std::uint32_t kBlastBit = 0x2000;
constexpr std::uint32_t kRuntimeOrientation = 80;

// Scratch storage of `count` items from the object allocator; empty when it cannot be had.
template <class T> class CScratch {
public:
    CScratch(CEngine* engine, std::size_t count) : m_engine(engine) {
        m_items = static_cast<T*>(engine->GetObjectAllocator()->AllocateCleared(
            std::max<std::size_t>(count, 1) * sizeof(T), &kFrameworkTag));
    }
    ~CScratch() { m_engine->GetObjectAllocator()->Free(m_items); }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    T* get() const { return m_items; }
    T& operator[](std::size_t i) const { return m_items[i]; }

private:
    CEngine* m_engine;
    T* m_items;
};

bool Joined(const S_FRAGMENT_CONNECTION* list, std::uint32_t count, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t k = 0; k < count; ++k) {
        if ((list[k].fragmentA == a && list[k].fragmentB == b) ||
            (list[k].fragmentA == b && list[k].fragmentB == a)) {
            return true;
        }
    }
    return false;
}

bool GroupJoins(std::uint8_t group) {
    return group == 0 || group == 5;
}

constexpr qhgl::AllocationTag kAutoConnectTag{42};
constexpr float kFltMax = 3.4028235e38f;

// The world box of a shape placed at a position and orientation, from its half-extents; the shared shape
// itself is not moved, since other threads may read it.
void PlacedBounds(const qhgl::CCollisionObject& shape, const float position[4], const float orientation[4],
                  float lo[3], float hi[3]) {
    qhgl::S_VECTOR4 half{};
    shape.GetLocalHalfExtents(&half);
    const float h[3] = {half.x, half.y, half.z};
    float reach[3] = {0.0f, 0.0f, 0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        float unit[3] = {0.0f, 0.0f, 0.0f};
        unit[axis] = 1.0f;
        float turned[3];
        Rotate(orientation, unit, turned);
        for (int k = 0; k < 3; ++k) {
            reach[k] += std::fabs(turned[k]) * h[axis];
        }
    }
    for (int k = 0; k < 3; ++k) {
        lo[k] = position[k] - reach[k];
        hi[k] = position[k] + reach[k];
    }
}

} // namespace

void CDestructionModelDisplayset::AutoConnect(CEngine* engine, float margin) {
    if (margin < 0.0f) {
        return;
    }
    ClearOwnConnections(engine);
    const bool runtime = (m_displayFlags & kRuntimeBit) != 0;
    const std::uint32_t n = GetFragmentCount();
    if (!runtime && m_fragments == nullptr) {
        return;
    }
    // Per fragment: its shape, group byte and placement.
    std::vector<const qhgl::CCollisionObject*> shapes(n, nullptr);
    std::vector<std::uint8_t> groups(n, 0);
    std::vector<float> positions(std::size_t(n) * 4, 0.0f), orientations(std::size_t(n) * 4, 0.0f);
    for (std::uint32_t i = 0; i < n; ++i) {
        float* p = &positions[std::size_t(i) * 4];
        float* q = &orientations[std::size_t(i) * 4];
        q[3] = 1.0f;
        if (runtime) {
            const std::uint8_t* record = m_runtimeFragments + std::size_t(i) * kRuntimeRecordSize;
            std::memcpy(p, record + kRuntimePosition, 16);
            std::memcpy(q, record + kRuntimeOrientation, 16);
            const std::int32_t shape = ShapeIndexOf(record);
            if (m_fragments != nullptr) {
                shapes[i] = m_fragments->GetRestShape(shape);
                groups[i] = m_fragments->GetShapeGroup(shape);
            }
        } else {
            const std::int32_t shape = ShapeIndexOf(m_fragments->GetFragmentRecord(i));
            m_fragments->GetRestPlacement(shape, p, q);
            shapes[i] = m_fragments->GetRestShape(shape);
            groups[i] = m_fragments->GetShapeGroup(shape);
        }
    }
    const std::uint64_t pairs = std::uint64_t(n) * (n > 0 ? n - 1 : 0) / 2;
    const std::uint64_t capacity = std::max<std::uint64_t>(100, pairs);
    auto* list = static_cast<S_FRAGMENT_CONNECTION*>(engine->GetObjectAllocator()->AllocateCleared(
        capacity * sizeof(S_FRAGMENT_CONNECTION), &kAutoConnectTag));
    if (list == nullptr) {
        return;
    }
    std::uint32_t added = 0;
    const auto add = [&](std::uint32_t a, std::uint32_t b) {
        if (added < capacity && !Joined(list, added, a, b)) {
            S_FRAGMENT_CONNECTION& c = list[added++];
            c.enabled = 1;
            c.fragmentA = a;
            c.fragmentB = b;
        }
    };
    IFragmentPhysics* physics = GetFragmentPhysics();
    const auto touches = [&](std::uint32_t i, std::uint32_t j) {
        return physics != nullptr && shapes[i] != nullptr && shapes[j] != nullptr &&
               physics->TestContact(
                   shapes[i], &positions[std::size_t(i) * 4], &orientations[std::size_t(i) * 4], shapes[j],
                   &positions[std::size_t(j) * 4], &orientations[std::size_t(j) * 4], margin);
    };
    void* query = physics != nullptr ? physics->BuildNeighbourQuery(positions.data(), n) : nullptr;
    if (query != nullptr) {
        std::vector<std::uint32_t> neighbours(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t found = std::min(physics->QueryNeighbours(query, i, neighbours.data(), n), n);
            bool any = false;
            for (std::uint32_t k = 0; k < found; ++k) {
                const std::uint32_t j = neighbours[k];
                if (j > i && j < n && GroupJoins(groups[i]) && GroupJoins(groups[j]) && touches(i, j)) {
                    add(i, j);
                    any = true;
                }
            }
            if (!any && found > 0) {
                // The nearest neighbour, whatever its group; the first on ties.
                std::uint32_t nearest = n;
                float best = 0.0f;
                for (std::uint32_t k = 0; k < found; ++k) {
                    const std::uint32_t j = neighbours[k];
                    if (j >= n || j == i) {
                        continue;
                    }
                    float d = 0.0f;
                    for (int a = 0; a < 3; ++a) {
                        const float e = positions[std::size_t(j) * 4 + a] - positions[std::size_t(i) * 4 + a];
                        d += e * e;
                    }
                    if (nearest == n || d < best) {
                        nearest = j;
                        best = d;
                    }
                }
                if (nearest != n) {
                    add(i, nearest);
                }
            }
        }
        physics->FreeNeighbourQuery(query);
    } else {
        // Grid pass: 32 cells per axis over the fragments' overall box, one bit mask per fragment and axis.
        std::vector<float> boxLo(std::size_t(n) * 3), boxHi(std::size_t(n) * 3);
        float lo[3] = {kFltMax, kFltMax, kFltMax};
        float hi[3] = {-kFltMax, -kFltMax, -kFltMax};
        for (std::uint32_t i = 0; i < n; ++i) {
            const float* p = &positions[std::size_t(i) * 4];
            float* bmin = &boxLo[std::size_t(i) * 3];
            float* bmax = &boxHi[std::size_t(i) * 3];
            if (shapes[i] != nullptr) {
                PlacedBounds(*shapes[i], p, &orientations[std::size_t(i) * 4], bmin, bmax);
            } else {
                std::copy_n(p, 3, bmin);
                std::copy_n(p, 3, bmax);
            }
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], bmin[a]);
                hi[a] = std::max(hi[a], bmax[a]);
            }
        }
        float cell[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] -= margin;
            cell[a] = (hi[a] + margin - lo[a]) / 31.0f;
            if (std::fabs(cell[a]) <= kNearZero) {
                cell[a] = 1.0f;
            }
        }
        std::vector<std::uint32_t> masks(std::size_t(n) * 3, 0u);
        for (std::uint32_t i = 0; i < n; ++i) {
            const float* bmin = &boxLo[std::size_t(i) * 3];
            const float* bmax = &boxHi[std::size_t(i) * 3];
            for (int a = 0; a < 3; ++a) {
                const auto first =
                    static_cast<std::int64_t>(std::floor((bmin[a] - margin - lo[a]) / cell[a]));
                const auto last = static_cast<std::int64_t>(std::floor((bmax[a] + margin - lo[a]) / cell[a]));
                std::uint32_t mask = 0;
                for (std::int64_t c = first; c <= last && c - first < 32; ++c) {
                    mask |= 1u << (std::uint64_t(c) & 31u);
                }
                masks[std::size_t(i) * 3 + a] = mask;
            }
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            for (std::uint32_t j = i + 1; j < n; ++j) {
                const std::uint32_t* mi = &masks[std::size_t(i) * 3];
                const std::uint32_t* mj = &masks[std::size_t(j) * 3];
                if ((mi[0] & mj[0]) != 0 && (mi[1] & mj[1]) != 0 && (mi[2] & mj[2]) != 0 &&
                    GroupJoins(groups[i]) && GroupJoins(groups[j]) && touches(i, j)) {
                    add(i, j);
                }
            }
        }
        if (runtime) {
            for (std::uint32_t i = 0; i + 1 < n; ++i) {
                if (m_runtimeFlags == nullptr || (m_runtimeFlags[i] & 2u) == 0) {
                    continue;
                }
                const float* pi = &positions[std::size_t(i) * 4];
                std::uint32_t best = i + 1;
                float bestDot = 0.0f;
                for (std::uint32_t j = i + 1; j < n; ++j) {
                    const float* pj = &positions[std::size_t(j) * 4];
                    const float dot = pi[0] * pj[0] + pi[1] * pj[1] + pi[2] * pj[2];
                    if (j == i + 1 || dot < bestDot) {
                        best = j;
                        bestDot = dot;
                    }
                }
                add(i, best);
            }
        }
    }
    m_ownConnections = list;
    m_ownConnectionCount = added;
    m_displayFlags |= kOwnListBit;
}

void CDestructionModelDisplayset::BreakConnection(CFragmentPhysicsInstance& instance, std::uint32_t index,
                                                  bool push, std::int32_t group) const {
    const S_FRAGMENT_CONNECTION* list = GetConnections();
    if (index >= instance.m_extraCount || list == nullptr || index >= GetConnectionCount()) {
        return;
    }
    const S_FRAGMENT_CONNECTION& c = list[index];
    if (c.fragmentA >= instance.m_bodyCount || c.fragmentB >= instance.m_bodyCount ||
        (group != -1 && group != c.group)) {
        return;
    }
    IFragmentPhysics* physics = GetFragmentPhysics();
    void* world = instance.m_source != nullptr ? instance.m_source->m_instance : nullptr;
    if (physics == nullptr || !physics->LockWorld(world)) {
        return;
    }
    if (instance.m_extras[index] != nullptr) {
        physics->RemoveJoint(world, instance.m_extras[index]);
        instance.m_extras[index] = nullptr;
    }
    void* a = instance.m_bodies[c.fragmentA];
    void* b = instance.m_bodies[c.fragmentB];
    if (push && a != nullptr && b != nullptr) {
        float ca[4], cb[4], extents[3];
        physics->GetBodyShape(a, ca, extents);
        physics->GetBodyShape(b, cb, extents);
        // The sum of the two centres, as the push has always been aimed.
        float v[4] = {ca[0] + cb[0], ca[1] + cb[1], ca[2] + cb[2], ca[3] + cb[3]};
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (std::fabs(length) > kNearZero) {
            for (float& x : v) {
                x /= length;
            }
        } else {
            v[0] = v[1] = v[3] = 0.0f;
            v[2] = 1.0f;
        }
        const float towards[4] = {100.0f * v[0], 100.0f * v[1], 100.0f * v[2], 100.0f * v[3]};
        const float away[4] = {-towards[0], -towards[1], -towards[2], -towards[3]};
        physics->AddLinearVelocity(a, towards);
        physics->AddLinearVelocity(b, away);
    }
    physics->UnlockWorld(world);
}

CFragmentPhysicsInstance* CDestructionModelDisplayset::InstantiatePhysics(
    CEngine* engine, CObject* worldObject, const float position[4], const float rotation[4],
    const float scale[4], bool setUpWorld, CObject* sourceObject, bool joinAll) {
    IFragmentPhysics* physics = GetFragmentPhysics();
    void* world = worldObject != nullptr ? worldObject->m_instance : nullptr;
    const bool runtime = (m_displayFlags & kRuntimeBit) != 0;
    const std::uint32_t n = GetFragmentCount();
    const std::uint32_t m = GetConnectionCount();
    CScratch<void*> bodies(engine, n);
    CScratch<void*> joints(engine, m);
    CScratch<std::uint32_t> jointGroups(engine, m);
    if (bodies.get() == nullptr || joints.get() == nullptr || jointGroups.get() == nullptr) {
        if (physics != nullptr) {
            physics->UnlockWorld(world);
        }
        return nullptr;
    }
    if (physics == nullptr || world == nullptr || m_fragments == nullptr) {
        return nullptr;
    }
    const float s = std::max({scale[0], scale[1], scale[2]});
    const bool scaled = s < 0.9999881f || s > 1.0000119f;
    const auto removeAll = [&](std::uint32_t made) {
        for (std::uint32_t k = 0; k < made; ++k) {
            physics->RemoveBody(world, bodies[k]);
        }
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t description[144];
        const std::uint8_t* record = runtime ? m_runtimeFragments + std::size_t(i) * kRuntimeRecordSize
                                             : m_fragments->GetFragmentRecord(i);
        std::memcpy(description, record, sizeof description);
        const std::int32_t shapeIndex = ShapeIndexOf(record);
        float rest[4] = {}, restOrientation[4] = {0, 0, 0, 1};
        m_fragments->GetRestPlacement(shapeIndex, rest, restOrientation);
        const float grown[3] = {rest[0] * s, rest[1] * s, rest[2] * s};
        float turned[3];
        Rotate(rotation, grown, turned);
        const float placed[4] = {position[0] + turned[0], position[1] + turned[1], position[2] + turned[2],
                                 position[3]};
        float oriented[4];
        Multiply(rotation, restOrientation, oriented);
        std::memcpy(description + kRuntimePosition, placed, 16);
        std::memcpy(description + kRuntimeOrientation, oriented, 16);

        qhgl::CCollisionObject* source = m_fragments->GetRestShape(shapeIndex);
        qhgl::CCollisionObjectManager* manager = qhgl::GetCollisionObjectManager();
        qhgl::CCollisionObject* shape = nullptr;
        if (source != nullptr && manager != nullptr) {
            shape = scaled ? CloneCollisionObjectScaled(manager, source, s) : manager->Clone(source);
        }
        void* body = shape != nullptr ? physics->CreateBody(world, description, shape) : nullptr;
        if (shape != nullptr) {
            shape->Release();
        }
        if (body == nullptr) {
            removeAll(i);
            return nullptr;
        }
        bodies[i] = body;
        const float wake = LoadFloat(m_fragments->GetFragmentSideRecord(i) + 48);
        if (wake > 0.0f) {
            physics->SetBodyWakeThreshold(body, wake);
        }
        physics->SetBodyIdentity(body, m_identity);
    }
    const S_FRAGMENT_CONNECTION* list = GetConnections();
    for (std::uint32_t k = 0; k < m && list != nullptr; ++k) {
        const S_FRAGMENT_CONNECTION& c = list[k];
        jointGroups[k] = std::uint32_t(std::int32_t(c.group));
        // A connection naming a fragment the set does not have gets no joint.
        if (c.fragmentA >= n || c.fragmentB >= n) {
            continue;
        }
        float ca[4], cb[4], extents[3];
        physics->GetBodyShape(bodies[c.fragmentA], ca, extents);
        physics->GetBodyShape(bodies[c.fragmentB], cb, extents);
        joints[k] = physics->CreateJoint(world, bodies[c.fragmentA], bodies[c.fragmentB],
                                         joinAll ? std::uint8_t(0) : c.enabled, ca, cb);
    }
    if (setUpWorld) {
        physics->ApplyWorldSettings(world, SettingsOf(m_physicsData));
        physics->SetWorldFlags(world, 0x3);
    }
    physics->SetBodyNotification(world, &NotifyBodyOnce, 0);
    physics->MarkSetUpChanged(world);
    CFragmentPhysicsInstance* instance = CreateFragmentPhysicsInstance(
        engine, worldObject, bodies.get(), joints.get(), jointGroups.get(), n, m, runtime, sourceObject, s);
    if (instance != nullptr && (m_displayFlags & kBlastBit) != 0) {
        ApplyBlast(m_blast, *instance, position);
    }
    return instance;
}

CFragmentPhysicsInstance* CDestructionModelDisplayset::RebuildPhysics(CWorkerContext* context,
                                                                      CFragmentPhysicsInstance* old,
                                                                      CEngine* engine,
                                                                      const float position[4],
                                                                      const float rotation[4]) {
    if (old == nullptr) {
        return nullptr;
    }
    // Lets the fragments' last frame in flight finish with the bodies before they go.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ReleaseRetired(engine, context);
    ClearOwnConnections(engine);
    m_displayFlags &= ~kRuntimeBit;
    CObject* source = old->m_sourceObject;
    if (source != nullptr) {
        source->AddRef();
    }
    const std::uint32_t keptFlag = old->m_flags & 0x2u;
    CObject* worldObject = old->m_source;
    IFragmentPhysics* physics = GetFragmentPhysics();
    if (physics != nullptr && worldObject != nullptr) {
        physics->ClearWorldFlags(worldObject->m_instance, 0x3);
    }
    ReleaseFragmentPhysicsInstance(context, engine, old);
    const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CFragmentPhysicsInstance* rebuilt =
        InstantiatePhysics(engine, worldObject, position, rotation, one, true, source, false);
    if (rebuilt != nullptr) {
        rebuilt->m_flags = (rebuilt->m_flags & ~0x2u) | keptFlag;
    }
    if (source != nullptr) {
        if (source->m_heldReference != nullptr) {
            CObjectReference::ReleaseStrong(source->m_heldReference, context, engine);
        } else {
            source->Release(context, engine);
        }
    }
    return rebuilt;
}

} // namespace wexo::impl_qhgl
