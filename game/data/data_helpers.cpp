// Small data helpers.
#include "game/data/data_helpers.h"

#include <cstring>

#include "engine/core/engine_heap.h"
#include "game/data/row_accessors.h"

int32_t GetRequestTermRequiredAmount(const CRequestTermsFixData* row) {
    if (row == nullptr) {
        return 1;
    }
    const int8_t type = ReadRowField<int8_t>(row->GetBytes(), 19);
    if (type >= 1 && type <= 5) {
        return ReadRowField<int16_t>(row->GetBytes(), 6);
    }
    if (type == 8) {
        return ReadRowField<int16_t>(row->GetBytes(), 4);
    }
    return 1;
}

bool IsRequestTermMet(const S_REQUEST_TERM_COUNTER& counter) {
    CAllRequestTermsFixData* table = CAllRequestTermsFixData::GetInstance();
    if (counter.termId < 0 || counter.termId > 199 || table == nullptr) {
        return true;
    }
    const CRequestTermsFixData* row = table->FindById(static_cast<E_REQUEST_TERMS_ID>(counter.termId));
    if (row == nullptr) {
        return true;
    }
    const int32_t required = GetRequestTermRequiredAmount(row);
    const int8_t type = ReadRowField<int8_t>(row->GetBytes(), 19);
    if (type == 10 || type == 11) {
        return counter.progress < required;
    }
    return required <= counter.progress;
}

int32_t GetRewardSlotKind(const CRewardFixData* row, int32_t slot) {
    return row != nullptr && slot >= 0 && slot < 5 ? ReadRowField<int16_t>(row->GetBytes(), 24 + 4 * slot)
                                                   : -1;
}

int32_t GetRewardSlotValueOrNone(const CRewardFixData* row, int32_t slot) {
    return row != nullptr && slot >= 0 && slot < 5 ? ReadRowField<int16_t>(row->GetBytes(), 22 + 4 * slot)
                                                   : -1;
}

bool IsRequestRewardTied(int32_t requestId) {
    CAllRequestFixData* requests = CAllRequestFixData::GetInstance();
    if (requestId < 0 || requestId > 99 || requests == nullptr) {
        return false;
    }
    const CRequestFixData* request = requests->FindById(static_cast<E_REQUEST_ID>(requestId));
    if (request == nullptr) {
        return false;
    }
    const int16_t r = ReadRowField<int16_t>(request->GetBytes(), 6);
    const int16_t s = ReadRowField<int16_t>(request->GetBytes(), 14);
    const CRewardFixData* reward = static_cast<uint16_t>(r) <= 2199 ? GetRewardFixData(r) : nullptr;
    if (reward == nullptr) {
        return false;
    }
    for (int32_t slot = 0; slot < 5; ++slot) {
        const int32_t kind = GetRewardSlotKind(reward, slot);
        if (kind == 9 || kind == 15 || kind == 16) {
            return r == s;
        }
        if (kind == 4) {
            const int32_t item = GetRewardSlotValueOrNone(reward, slot);
            const CItemFixData* row = item >= 0 && item <= 1649 ? GetItemFixData(item) : nullptr;
            if (row != nullptr && ReadRowField<uint8_t>(row->GetBytes(), 26) == 4) {
                return r == s;
            }
        }
    }
    return false;
}

void SetFlagBit16(uint16_t* words, int32_t bit, bool on) {
    if (words == nullptr || bit < 0 || bit > 15) {
        return;
    }
    words[0] = static_cast<uint16_t>(on ? words[0] | (1u << bit) : words[0] & ~(1u << bit));
}

void SetFlagBit37(uint32_t* words, int32_t bit, bool on) {
    if (words == nullptr || bit < 0 || bit > 36) {
        return;
    }
    uint32_t& word = words[bit / 32];
    word = on ? word | (1u << (bit % 32)) : word & ~(1u << (bit % 32));
}

void SerializePieceA(S_SAVE_PIECE_A* piece, CArchive* archive) {
    for (int16_t& v : piece->first) {
        archive->Transfer16(&v);
    }
    for (int16_t& v : piece->values) {
        archive->Transfer16(&v);
    }
    for (uint8_t& b : piece->bytes) {
        archive->Transfer8(&b);
    }
}

void SerializePieceB(S_SAVE_PIECE_B* piece, CArchive* archive) {
    for (uint16_t& v : piece->values) {
        archive->Transfer16(&v);
    }
    for (uint8_t& b : piece->bytes) {
        archive->Transfer8(&b);
    }
}

void SerializePieceC(S_SAVE_PIECE_C* piece, CArchive* archive) {
    for (int16_t& v : piece->values) {
        archive->Transfer16(&v);
    }
    for (uint8_t& b : piece->bytes) {
        archive->Transfer8(&b);
    }
}

void SerializePieceD(S_SAVE_PIECE_D* piece, CArchive* archive) {
    for (uint8_t& b : piece->bytes) {
        archive->Transfer8(&b);
    }
}

void SerializePieceE(S_SAVE_PIECE_E* piece, CArchive* archive) {
    for (int16_t& v : piece->values) {
        archive->Transfer16(&v);
    }
    for (uint8_t& b : piece->bytes) {
        archive->Transfer8(&b);
    }
}

CFixedArray::~CFixedArray() {
    if (m_owner) {
        qhgl::CEngineHeap::Get().Free(m_data);
    }
}

bool CFixedArray::Init(int32_t n, void* defaultValue, void** buffer) {
    if (n <= 0) {
        return false;
    }
    void** data = buffer;
    if (buffer == nullptr) {
        if (m_owner) {
            qhgl::CEngineHeap::Get().Free(m_data);
            m_data = nullptr;
            m_count = 0;
            m_owner = false;
        }
        data = static_cast<void**>(
            qhgl::CEngineHeap::Get().AllocateAligned(static_cast<uint64_t>(n) * sizeof(void*), 16, nullptr));
        if (data == nullptr) {
            return false;
        }
    } else if (m_owner) {
        // The caller's buffer replaces an owned block, which nobody else frees.
        qhgl::CEngineHeap::Get().Free(m_data);
    }
    std::memset(data, 0, static_cast<size_t>(n) * sizeof(void*));
    m_data = data;
    m_capacity = n;
    m_count = 0;
    m_owner = buffer == nullptr;
    m_default = defaultValue;
    return true;
}
