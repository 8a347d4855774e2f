// Active request entries.
#include "game/data/request_entries.h"

#include <cstring>

#include "game/data/data_helpers.h"
#include "game/data/row_accessors.h"
#include "game/data/save_record_ops.h"

namespace {

constexpr uint32_t kTermSize = 8;
constexpr uint32_t kRequestIdOffset = 40;
constexpr uint32_t kEntrySize = 56;

int16_t Load16(const uint8_t* at) {
    int16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

void Store16(uint8_t* at, int16_t value) {
    std::memcpy(at, &value, 2);
}

const CRequestTermsFixData* TermRow(int32_t termId) {
    CAllRequestTermsFixData* table = CAllRequestTermsFixData::GetInstance();
    return table != nullptr && termId >= 0 && termId <= 199
               ? table->FindById(static_cast<E_REQUEST_TERMS_ID>(termId))
               : nullptr;
}

} // namespace

int32_t GetRequestTermList(int32_t requestId, int32_t* terms) {
    const CAllRequestTermsFixData* table = CAllRequestTermsFixData::GetInstance();
    if (table == nullptr || requestId < 0 || requestId > 99) {
        return 0;
    }
    const int32_t count = table->GetRequestTermCount(requestId);
    for (int32_t i = 0; terms != nullptr && i < count && i < kRequestTermsPerRequest; ++i) {
        terms[i] = table->GetRequestTerm(requestId, i);
    }
    return count;
}

int32_t GetTermTarget(const CRequestTermsFixData* row) {
    return GetRequestTermRequiredAmount(row);
}

void ClearActiveRequestEntry(uint8_t* entry) {
    if (entry == nullptr) {
        return;
    }
    std::memset(entry, 0, kEntrySize);
    for (int32_t term = 0; term < kRequestTermsPerRequest; ++term) {
        Store16(entry + term * kTermSize, -1);
    }
    Store16(entry + kRequestIdOffset, -1);
}

bool IsActiveRequestValid(const uint8_t* entry) {
    return entry != nullptr && static_cast<uint16_t>(Load16(entry)) <= 199 &&
           static_cast<uint16_t>(Load16(entry + kRequestIdOffset)) <= 99;
}

bool FillActiveRequestEntry(uint8_t* entry, int32_t requestId) {
    if (entry == nullptr) {
        return false;
    }
    ClearActiveRequestEntry(entry);
    int32_t terms[kRequestTermsPerRequest] = {};
    const int32_t count = GetRequestTermList(requestId, terms);
    if (count < 1 || count > kRequestTermsPerRequest) {
        return false;
    }
    Store16(entry + kRequestIdOffset, static_cast<int16_t>(requestId));
    for (int32_t i = 0; i < count; ++i) {
        if (terms[i] > 199) {
            ClearActiveRequestEntry(entry);
            return false;
        }
        Store16(entry + i * kTermSize, static_cast<int16_t>(terms[i]));
    }
    return true;
}

bool AreRequestTermsMet(const uint8_t* entry) {
    if (!IsActiveRequestValid(entry)) {
        return false;
    }
    for (int32_t i = 0; i < kRequestTermsPerRequest; ++i) {
        const uint8_t* term = entry + i * kTermSize;
        if (!IsRequestTermMet(S_REQUEST_TERM_COUNTER{Load16(term), Load16(term + 2)})) {
            return false;
        }
    }
    return true;
}

bool ConsumeTerm(const uint8_t* term, uint8_t* stock) {
    if (term == nullptr) {
        return false;
    }
    const int16_t termId = Load16(term);
    const CRequestTermsFixData* row = TermRow(termId);
    if (row == nullptr || !IsRequestTermMet(S_REQUEST_TERM_COUNTER{termId, Load16(term + 2)})) {
        return false;
    }
    if (ReadRowField<int8_t>(row->GetBytes(), 19) == 8) {
        const int32_t item = ReadRowField<int16_t>(row->GetBytes(), 2);
        if (item >= 0 && item <= 1649 && stock != nullptr) {
            const int32_t held = GetItemStock(stock, E_STOCK_KIND_ITEM, item, false, nullptr);
            const int32_t target = GetTermTarget(row);
            RemoveItemStock(stock, E_STOCK_KIND_ITEM, item, target < held ? target : held);
        }
    }
    return true;
}

bool ConsumeTerms(const uint8_t* entry, uint8_t* stock) {
    if (entry == nullptr) {
        return false;
    }
    bool all = true;
    for (int32_t i = 0; i < kRequestTermsPerRequest; ++i) {
        const uint8_t* term = entry + i * kTermSize;
        const int16_t termId = Load16(term);
        if (termId >= 0 && termId <= 199) {
            all = ConsumeTerm(term, stock) && all;
        }
    }
    return all;
}
