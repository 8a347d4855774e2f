// Lists of row ids grouped by a field of the rows, as the tables' bind hooks build them: per group a
// count and up to a fixed number of ids in row order, with a default value beyond the count.
#pragma once

#include <cstdint>

template <int32_t Groups, int32_t PerGroup> class CGroupedIdLists {
public:
    CGroupedIdLists() { Reset(); }
    void Reset() {
        for (int32_t g = 0; g < Groups; ++g) {
            m_counts[g] = 0;
            for (int32_t i = 0; i < PerGroup; ++i) {
                m_ids[g][i] = -1;
            }
        }
    }
    // Counts every id of the group; keeps the first PerGroup. Groups outside 0..Groups-1 are ignored.
    void Add(int32_t group, int32_t id) {
        if (group < 0 || group >= Groups) {
            return;
        }
        if (m_counts[group] < PerGroup) {
            m_ids[group][m_counts[group]] = static_cast<int16_t>(id);
        }
        if (m_counts[group] < INT16_MAX) {
            ++m_counts[group];
        }
    }
    // Ids counted for the group (may exceed PerGroup); 0 outside.
    int32_t Count(int32_t group) const { return group >= 0 && group < Groups ? m_counts[group] : 0; }
    // Id i of the group; `fallback` beyond the kept ids or outside.
    int32_t Get(int32_t group, int32_t i, int32_t fallback = -1) const {
        return group >= 0 && group < Groups && i >= 0 && i < PerGroup && i < m_counts[group] ? m_ids[group][i]
                                                                                             : fallback;
    }

private:
    int16_t m_counts[Groups];
    int16_t m_ids[Groups][PerGroup];
};
