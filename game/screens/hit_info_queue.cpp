// Queued damage-bar hits and their per-frame flush.
#include "game/screens/hit_info_queue.h"

#include "game/screens/screen_pane_helpers.h"

bool CHitInfoComparer::Compare(const S_SLE_HIT_INFO& a, const S_SLE_HIT_INFO& b) const {
    const bool aEmpty = a.target >= kNoUnit;
    const bool bEmpty = b.target >= kNoUnit;
    if (aEmpty) {
        return !bEmpty;
    }
    if (bEmpty) {
        return false;
    }
    return a.x > b.x;
}

qhgl::S_VECTOR4 IHitQueueWorld::ProjectToLayout(const qhgl::S_VECTOR4& position) {
    return ProjectToLayoutSpace(0, qhgl::S_VECTOR3{position.x, position.y, position.z}, 1920, 1080);
}

namespace {
IHitQueueWorld g_neutralWorld;
} // namespace

CHitInfoQueue::CHitInfoQueue() {
    for (S_SLE_HIT_INFO& entry : m_entries) {
        entry = S_SLE_HIT_INFO{};
    }
    m_count = kCapacity;
    for (uint32_t& slot : m_priority) {
        slot = ~0u;
    }
    m_priorityCount = kPriorityCapacity;
}

IHitQueueWorld* CHitInfoQueue::World() {
    return m_world ? m_world : &g_neutralWorld;
}

void CHitInfoQueue::Clear() {
    for (int32_t i = 0; i < m_count; ++i) {
        m_entries[i] = S_SLE_HIT_INFO{};
    }
    m_count = 0;
    for (int32_t i = 0; i < m_priorityCount; ++i) {
        m_priority[i] = ~0u;
    }
    m_priorityCount = 0;
}

void CHitInfoQueue::Push(S_SLE_HIT_INFO& hit, const float vector[4]) {
    if (m_count >= kCapacity) {
        return;
    }
    IHitQueueWorld* world = World();
    qhgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
    if (hit.target >= kNoUnit || !world->GetTargetPosition(hit.target, &position)) {
        return;
    }
    qhgl::S_MATRIX m;
    if (!world->GetWorldToScreen(&m)) {
        return;
    }
    // Row vector times the matrix: the dot products with its columns.
    const auto column = [&](int c) {
        return position.x * (&m.r[0].x)[c] + position.y * (&m.r[1].x)[c] + position.z * (&m.r[2].x)[c] +
               position.w * (&m.r[3].x)[c];
    };
    const float w = column(3);
    if (w == 0.0f) {
        return;
    }
    const float sx = column(0) / w;
    const float sy = column(1) / w;
    const float sz = column(2) / w;
    if (!(sx >= 0.0f && sx <= 1920.0f && sy >= 0.0f && sy <= 1080.0f && sz >= 0.0f && sz <= 1.0f)) {
        return;
    }
    const qhgl::S_VECTOR4 layout = world->ProjectToLayout(position);
    if (world->IsPriorityUnit(hit.target) && m_priorityCount < kPriorityCapacity) {
        m_priority[m_priorityCount++] = static_cast<uint32_t>(m_count);
    }
    hit.x = static_cast<int16_t>(layout.x);
    hit.y = static_cast<int16_t>(layout.y);
    hit.depth = static_cast<int16_t>(layout.z);
    for (int k = 0; k < 4; ++k) {
        hit.vector[k] = vector ? vector[k] : 1.0f;
    }
    if (m_count < kCapacity) {
        m_entries[m_count++] = hit;
    }
}

void CHitInfoQueue::ShowEntry(const S_SLE_HIT_INFO& hit) {
    IDamageBar* bar = World()->ClaimDamageBar(hit.target);
    if (!bar) {
        return;
    }
    bar->SetQueuedDisplay();
    bar->OpenPlain();
    if (bar->Offer(hit)) {
        bar->Apply(hit);
    }
}

void CHitInfoQueue::Flush() {
    if (!World()->IsQueueMode() || m_count == 0) {
        return;
    }
    for (int32_t k = 0; k < m_priorityCount; ++k) {
        const uint32_t index = m_priority[k];
        S_SLE_HIT_INFO& entry = index < static_cast<uint32_t>(m_count) ? m_entries[index] : m_entries[0];
        ShowEntry(entry);
        entry = S_SLE_HIT_INFO{}; // sorts last and is not shown again
    }
    const CHitInfoComparer comparer;
    ArrayCombSort(m_entries, m_count, comparer, false);
    const int32_t step = m_count / 10;
    int32_t next = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_entries[i].target >= kNoUnit) {
            continue;
        }
        if (m_count <= 10) {
            ShowEntry(m_entries[i]);
        } else if (i == next) {
            ShowEntry(m_entries[i]);
            next += step;
        }
    }
    Clear();
}
