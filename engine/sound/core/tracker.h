// A tracker: timing records of the voices started with it, one record per interval or per sound, each with
// the voices that follow it.
#pragma once

#include <cstdint>

#include "engine/sound/core/member_list.h"
#include "engine/sound/core/registry.h"

namespace qhgl {

struct CQHSLTracker;

// One key's record: the interval id (interval list) or the sound id (sound list), whether the voices of the
// key count as one, and the frames the key spans in update blocks.
struct QHSLTrackerRecord {
    QHSLListLinks<QHSLTrackerRecord> listLinks;
    CQHSLTracker* tracker = nullptr;
    std::uint32_t key = 0;
    std::uint8_t flag = 0;
    std::uint8_t startFlag = 0;
    std::uint32_t frames = 0;
    std::uint32_t startFrames = 0;
    QHSLMemberList voices;
};
using QHSLTrackerRecordList = QHSLList<QHSLTrackerRecord, &QHSLTrackerRecord::listLinks>;

// Filed by handle (nibble 8) in the system's tracker tree.
struct CQHSLTracker : QHSLTreeLinks {
    QHSLTrackerRecordList intervals;
    QHSLTrackerRecordList sounds;
};

// The first record of the list whose key is this one; null when none.
inline QHSLTrackerRecord* QHSLFindTrackerRecord(const QHSLTrackerRecordList& list, std::uint32_t key) {
    for (QHSLTrackerRecord* record = list.Head(); record != nullptr; record = record->listLinks.next) {
        if (record->key == key) {
            return record;
        }
    }
    return nullptr;
}

} // namespace qhgl
