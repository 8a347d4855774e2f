// Umbrane record operations over the growth-skill table and the umbrane stock list.
#include "game/data/umbrane_ops.h"

#include <atomic>
#include <cstring>

#include "game/data/chara_save_data.h"
#include "game/data/data_tables.h"
#include "game/data/party_block.h"
#include "game/data/save_data_manager.h"

namespace {

std::atomic<UmbraneRandomFunction> g_random{nullptr};
std::atomic<UmbraneSkillNotice> g_notice{nullptr};
std::atomic<uint32_t> g_seed{0x2545F491u};

constexpr int32_t kSkillSteps = 30;
constexpr int32_t kStockEntries = 10;
constexpr uint32_t kStockIds = 24;
constexpr uint32_t kStockIndex = 46;
constexpr uint32_t kStockCapacity = 47;

const CGrowSkillFixData* SkillStep(int32_t step) {
    CAllGrowSkillFixData* table = CAllGrowSkillFixData::GetInstance();
    return table != nullptr ? table->FindById(static_cast<unsigned int>(step)) : nullptr;
}

// Calls `visit(skill)` for each skill that kind `id` learns by `level`, in step order.
template <typename Visit> void ForLearnedSkills(int32_t id, int32_t level, Visit visit) {
    for (int32_t step = 1; step <= kSkillSteps; ++step) {
        const CGrowSkillFixData* row = SkillStep(step);
        if (row == nullptr) {
            continue;
        }
        const int32_t skill = row->m_skills[id];
        const int32_t learn = row->m_levels[id];
        if (skill >= 0 && skill < 700 && learn >= 1 && learn <= level) {
            visit(skill);
        }
    }
}

int16_t StockId(const uint8_t* block, int32_t i) {
    int16_t id;
    std::memcpy(&id, block + kStockIds + 2 * i, 2);
    return id;
}

void SetStockId(uint8_t* block, int32_t i, int16_t id) {
    std::memcpy(block + kStockIds + 2 * i, &id, 2);
}

bool ValidUmbrane(int32_t id) {
    return id >= 0 && id <= 100;
}

int32_t LevelUp(CUmbraneSaveData* record, int32_t umbraneId, bool notices) {
    if (record == nullptr || !ValidUmbrane(umbraneId)) {
        return 0;
    }
    int16_t before[8];
    std::memcpy(before, record->m_skills, sizeof before);
    const int32_t learned = record->LearnSkillsUpToLevel(record->m_level);
    const UmbraneSkillNotice notice = g_notice.load(std::memory_order_acquire);
    if (notices && notice != nullptr) {
        for (int32_t s = 0; s < 8; ++s) {
            if (before[s] != record->m_skills[s]) {
                notice(umbraneId, record->m_skills[s]);
            }
        }
    }
    return learned;
}

} // namespace

void SetUmbraneRandomFunction(UmbraneRandomFunction function) {
    g_random.store(function, std::memory_order_release);
}

int32_t UmbraneRandom(int32_t range) {
    if (range <= 1) {
        return 0;
    }
    if (const UmbraneRandomFunction function = g_random.load(std::memory_order_acquire)) {
        const int32_t value = function(range);
        return value < 0 || value >= range ? 0 : value;
    }
    // xorshift32; a lost update between threads only repeats a value.
    uint32_t x = g_seed.load(std::memory_order_relaxed);
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    g_seed.store(x, std::memory_order_relaxed);
    return static_cast<int32_t>(x % static_cast<uint32_t>(range));
}

void SetUmbraneSkillNotice(UmbraneSkillNotice notice) {
    g_notice.store(notice, std::memory_order_release);
}

int32_t CUmbraneSaveData::LearnSkillsUpToLevel(int32_t level) {
    if (!ValidUmbrane(m_umbraneId)) {
        return 0;
    }
    int32_t learned = 0;
    ForLearnedSkills(m_umbraneId, level, [&](int32_t skill) {
        if (UmbraneKnowsSkill(this, skill)) {
            return;
        }
        for (int16_t& slot : m_skills) {
            if (slot < 0) {
                slot = static_cast<int16_t>(skill);
                ++learned;
                return;
            }
        }
    });
    return learned;
}

void CUmbraneSaveData::AddFusionBonus(int32_t points) {
    if (points <= 0) {
        return;
    }
    for (int32_t p = 0; p < points; ++p) {
        int32_t open[5];
        int32_t count = 0;
        for (int32_t stat = 0; stat < 5; ++stat) {
            if (GetStatRoom(stat) > 0) {
                open[count++] = stat;
            }
        }
        if (count == 0) {
            break;
        }
        AddStat(open[UmbraneRandom(count)], 1);
    }
    AddStrengthTotal(static_cast<int32_t>(static_cast<int64_t>(points) * QueryGameParameter(3, 124) / 100));
}

bool CUmbraneSaveData::EqualsRoster(const CUmbraneSaveData* roster) const {
    return roster != nullptr && roster->m_umbraneId == m_umbraneId &&
           std::memcmp(roster->m_bonuses, m_bonuses, sizeof m_bonuses) == 0 &&
           std::memcmp(roster->m_points, m_points, sizeof m_points) == 0 && roster->m_level == m_level &&
           roster->m_experience == m_experience &&
           std::memcmp(roster->m_skills, m_skills, sizeof m_skills) == 0 &&
           roster->m_strengthenTotal >= m_strengthenTotal;
}

void CUmbraneSaveData::CopyFrom(const CUmbraneSaveData* held, bool keepHigherTotal) {
    if (held == nullptr || held->m_umbraneId != m_umbraneId) {
        return;
    }
    std::memcpy(m_bonuses, held->m_bonuses, sizeof m_bonuses);
    std::memcpy(m_points, held->m_points, sizeof m_points);
    m_experience = held->m_experience;
    m_previousExperience = held->m_previousExperience;
    m_level = held->m_level;
    std::memcpy(m_skills, held->m_skills, sizeof m_skills);
    m_strengthenTotal = keepHigherTotal && m_strengthenTotal > held->m_strengthenTotal
                            ? m_strengthenTotal
                            : held->m_strengthenTotal;
    m_copied = held->m_copied;
    m_registered = 1;
    m_reserved = 0;
}

void CUmbraneSaveData::RetrieveFromRoster() {
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    if (manager == nullptr || !ValidUmbrane(m_umbraneId)) {
        return;
    }
    auto* roster = reinterpret_cast<CUmbraneSaveData*>(manager->GetProgressEntry(m_umbraneId));
    InitForUmbrane(m_umbraneId, false);
    SetRegistered(1);
    std::memcpy(m_bonuses, roster->m_bonuses, sizeof m_bonuses);
    std::memcpy(m_points, roster->m_points, sizeof m_points);
    m_experience = roster->m_experience;
    m_previousExperience = roster->m_previousExperience;
    m_level = roster->m_level;
    std::memcpy(m_skills, roster->m_skills, sizeof m_skills);
    m_strengthenTotal = roster->m_strengthenTotal;
    roster->m_reserved = 0;
    const int64_t scaled = static_cast<int64_t>(m_strengthenTotal) * QueryGameParameter(0, 122) / 100;
    m_strengthenTotal = static_cast<uint16_t>(scaled < 0 ? 0 : scaled > 65534 ? 65534 : scaled);
}

bool AddUmbraneExperience(CUmbraneSaveData* record, int32_t amount) {
    if (record == nullptr) {
        return false;
    }
    const uint16_t before = record->m_level;
    record->AddExperience(amount);
    return record->m_level > before;
}

int32_t ProcessUmbraneLevelUp(CUmbraneSaveData* record, int32_t umbraneId) {
    return LevelUp(record, umbraneId, true);
}

int32_t ProcessUmbraneLevelUpQuiet(CUmbraneSaveData* record, int32_t umbraneId) {
    return LevelUp(record, umbraneId, false);
}

void GetBeingLearnedSkills(int32_t level, int32_t beingId, int16_t* out) {
    if (out == nullptr || !ValidUmbrane(beingId) || level < 1 || level > 99) {
        return;
    }
    int32_t n = 0;
    ForLearnedSkills(beingId, level, [&](int32_t skill) { out[n++] = static_cast<int16_t>(skill); });
    for (; n < kSkillSteps; ++n) {
        out[n] = -1;
    }
}

int32_t FindIndexInByteList(const uint8_t* block, int32_t id) {
    if (block == nullptr) {
        return -1;
    }
    const int32_t capacity = block[kStockCapacity] < kStockEntries ? block[kStockCapacity] : kStockEntries;
    for (int32_t i = 0; i < capacity; ++i) {
        if (StockId(block, i) == id) {
            return i;
        }
    }
    return -1;
}

int32_t CountEntriesBelow101(const uint8_t* block) {
    int32_t count = 0;
    for (int32_t i = 0; block != nullptr && i < kStockEntries; ++i) {
        count += ValidUmbrane(StockId(block, i)) ? 1 : 0;
    }
    return count;
}

void RemoveStockEntry(uint8_t* block, SaveDataRecord* save, int32_t index) {
    if (block == nullptr || index < 0 || index >= kStockEntries) {
        return;
    }
    const int16_t removed = StockId(block, index);
    if (ValidUmbrane(removed)) {
        if (CUmbraneSaveData* held = GetUmbraneRecordOf(save, static_cast<uint32_t>(removed))) {
            held->ResetKeepRegistered();
        }
    }
    SetStockId(block, index, -1);
    const int32_t current = block[kStockIndex];
    const int16_t currentId = current < kStockEntries ? StockId(block, current) : int16_t{-1};
    int16_t packed[kStockEntries];
    int32_t n = 0;
    int32_t newCurrent = 0;
    for (int32_t i = 0; i < kStockEntries; ++i) {
        const int16_t id = StockId(block, i);
        if (ValidUmbrane(id)) {
            if (i == current && ValidUmbrane(currentId)) {
                newCurrent = n;
            }
            packed[n++] = id;
        }
    }
    for (int32_t i = 0; i < kStockEntries; ++i) {
        SetStockId(block, i, i < n ? packed[i] : int16_t{-1});
    }
    block[kStockIndex] = static_cast<uint8_t>(newCurrent);
}
