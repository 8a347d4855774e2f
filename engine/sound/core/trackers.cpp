// Trackers: their creation, destruction and clearing, the records voice creation keeps in them and a voice's
// leaving its record.
#include <cstring>
#include <memory>
#include <new>

#include "engine/sound/core/lock.h"
#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

float ReadFloat(const std::uint8_t* p) {
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

float AsFloat(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

} // namespace

void CQHSLSystem::LeaveTrackerRecord(CQHSLVoice& voice) {
    if (voice.trackerLink.owner != nullptr) {
        QHSLUnlinkMember(voice.trackerLink.owner, &voice.trackerLink);
    }
}

QHSLTrackerRecord* CQHSLSystem::KeepTrackerRecord(CQHSLTracker* tracker, const QHSLTrackInfo& info,
                                                  const QHSLSoundEntry& sound) {
    QHSLTrackerRecordList* list = nullptr;
    std::uint32_t key = 0;
    std::uint8_t flag = 0;
    float seconds = 0.0f;
    if (info.trackerMode == 1) {
        const QHSLIntervalEntry* interval =
            FindAliased(m_intervalTree, EQHSLAliasKind::Interval, info.trackerWord);
        if (interval == nullptr) {
            return nullptr;
        }
        list = &tracker->intervals;
        key = interval->id;
        flag = static_cast<std::uint8_t>(Read32(interval->chunk + 8) & 1);
        seconds = ReadFloat(interval->chunk + 16);
    } else if (info.trackerMode == 2 || info.trackerMode == 3) {
        list = &tracker->sounds;
        key = sound.id;
        flag = info.trackerMode == 2 ? 1 : 0;
        seconds = AsFloat(info.trackerWord);
    } else {
        return nullptr;
    }
    // Seconds in update blocks, truncated; a span that does not fit counts as none.
    const double blocks = m_framesPerBlock != 0
                              ? static_cast<double>(seconds) *
                                    m_outputSampleRate.load(std::memory_order_acquire) / m_framesPerBlock
                              : 0.0;
    const std::uint32_t frames =
        blocks >= 0.0 && blocks < 4294967296.0 ? static_cast<std::uint32_t>(blocks) : 0;
    QHSLTrackerRecord* record = QHSLFindTrackerRecord(*list, key);
    if (record == nullptr) {
        void* block = AllocateObjectMemory(sizeof(QHSLTrackerRecord));
        if (block == nullptr) {
            return nullptr;
        }
        record = new (block) QHSLTrackerRecord;
        record->tracker = tracker;
        record->key = key;
        list->PushBack(record);
    }
    record->flag = flag;
    record->startFlag = flag;
    record->frames = frames;
    record->startFrames = frames;
    return record;
}

void CQHSLSystem::EmptyTracker(CQHSLTracker* tracker) {
    for (QHSLTrackerRecordList* list : {&tracker->intervals, &tracker->sounds}) {
        while (QHSLTrackerRecord* record = list->Head()) {
            list->Unlink(record);
            while (QHSLMemberLink* link = record->voices.first) {
                // The update pass reads the links under the voice lock.
                CQHSLExclusiveHold voices(m_voiceLock);
                QHSLUnlinkMember(&record->voices, link);
            }
            std::destroy_at(record);
            FreeObjectMemory(record);
        }
    }
}

QHSLResult CQHSLSystem::CreateControlSet(std::uint32_t* out) {
    QHSLResult result = out == nullptr ? kQHSLBadArgument : kQHSLOk;
    if (result == kQHSLOk) {
        plat::CCriticalSectionGuard api(m_apiLock);
        void* block = AllocateObjectMemory(sizeof(CQHSLTracker));
        if (block == nullptr) {
            result = kQHSLOutOfMemory;
        } else {
            auto* tracker = new (block) CQHSLTracker;
            tracker->id = MakeHandle(m_trackerTree, tracker, EQHSLHandleKind::Tracker);
            m_trackerTree.Insert(tracker);
            *out = tracker->id;
        }
    }
    ReportCall(139, {0}, result);
    return result;
}

QHSLResult CQHSLSystem::DestroyControlSet(std::uint32_t handle) {
    QHSLResult result = kQHSLNoSuchObject;
    if (handle != 0) {
        plat::CCriticalSectionGuard api(m_apiLock);
        if (CQHSLTracker* tracker = m_trackerTree.Find(handle)) {
            m_trackerTree.Remove(tracker);
            EmptyTracker(tracker);
            std::destroy_at(tracker);
            FreeObjectMemory(tracker);
            result = kQHSLOk;
        }
    }
    ReportCall(140, {Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::ClearTracker(std::uint32_t handle) {
    QHSLResult result = kQHSLNoSuchObject;
    if (handle != 0) {
        plat::CCriticalSectionGuard api(m_apiLock);
        if (CQHSLTracker* tracker = m_trackerTree.Find(handle)) {
            EmptyTracker(tracker);
            result = kQHSLOk;
        }
    }
    ReportCall(141, {Word(handle)}, result);
    return result;
}

QHSLResult CQHSLSystem::ClearAllTrackers() {
    {
        plat::CCriticalSectionGuard api(m_apiLock);
        // Each tracker before its left subtree, then its right one; an explicit stack keeps a deep tree off
        // the call stack (an AVL tree of 32-bit ids is at most 46 levels high).
        QHSLTreeLinks* pending[64];
        std::uint32_t count = 0;
        if (QHSLTreeLinks* root = m_trackerTree.Root()) {
            pending[count++] = root;
        }
        while (count != 0) {
            QHSLTreeLinks* node = pending[--count];
            EmptyTracker(static_cast<CQHSLTracker*>(node));
            if (node->right != nullptr) {
                pending[count++] = node->right;
            }
            if (node->left != nullptr) {
                pending[count++] = node->left;
            }
        }
    }
    ReportCall(142, {}, kQHSLOk);
    return kQHSLOk;
}

} // namespace qhgl
