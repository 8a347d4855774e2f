// Fragments and connections of a "DestructionModel" payload: the current lists, the own connection list the
// placeable edits, the fragment parameters and settings it reads and writes, and the motion cache.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/allocator.h"
#include "engine/framework/engine.h"
#include "engine/framework/result.h"
#include "engine/gfx/renderobject/destruction_model.h"
#include "engine/gfx/renderobject/fragment_physics.h"
#include "engine/gfx/renderobject/model_resource_views.h"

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

} // namespace wexo::impl_qhgl
