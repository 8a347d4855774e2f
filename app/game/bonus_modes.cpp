// Step machines of the bonus grant and the voice-language question, and the grant of item runs.
#include "app/game/bonus_modes.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/game/main_game.h"
#include "app/game/mode_services.h"
#include "app/platform/config_setting.h"
#include "game/data/privileges.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_fields.h"
#include "game/data/save_record_ops.h"
#include "game/data/text_lookups.h"
#include "game/data/text_tables.h"

namespace {

constexpr int32_t kTextGranted = 472;
constexpr int32_t kTextLineNameCount = 480;
constexpr int32_t kTextLineSecond = 481;
constexpr int32_t kTextLineFirst = 482;
constexpr int32_t kTextLineKind0 = 483;
constexpr int32_t kTextVoiceNotice = 660;
constexpr int32_t kTextVoiceQuestion = 661;
constexpr int32_t kTextVoiceChoice1 = 662;
constexpr int32_t kTextVoiceChoice2 = 663;
constexpr int32_t kSoundQuestion = 7174;
constexpr int32_t kSoundDecided = 7171;
constexpr int32_t kTextCapacity = 1024;
constexpr int32_t kListCapacity = 2048;
constexpr int32_t kFirstCounterMax = 99999999;
constexpr int32_t kSecondCounterMax = 9999999;

// Heading text of each run kind 0..6.
constexpr int32_t kHeadings[7] = {479, 476, 478, 477, 473, 474, 475};

void Push(IGameModule* module) {
    if (module != nullptr) {
        CMain::GetInstance().GetModuleStack().RequestPush(module, 0);
    }
}

// Adds to an s32 counter of the wallet block, kept within 0..max.
void AddCounter(uint32_t offset, int32_t value, int32_t max) {
    CSaveDataManager* saves = CSaveDataManager::GetInstance();
    if (saves == nullptr) {
        return;
    }
    uint8_t* wallet = saves->GetProgressSubBlock();
    int32_t current = 0;
    std::memcpy(&current, wallet + offset, sizeof(current));
    int64_t sum = static_cast<int64_t>(current) + value;
    sum = sum < 0 ? 0 : (sum > max ? max : sum);
    current = static_cast<int32_t>(sum);
    std::memcpy(wallet + offset, &current, sizeof(current));
}

void AddStock(int32_t kind, int32_t id, int32_t count) {
    if (CSaveDataManager* saves = CSaveDataManager::GetInstance()) {
        AddItemStock(saves->GetSaveSection(), kind, id, count);
    }
}

void Append(char* list, const char* text) {
    const size_t used = std::strlen(list);
    std::snprintf(list + used, static_cast<size_t>(kListCapacity) - used, "%s", text);
}

void VoiceAnswer(void* context) {
    static_cast<CGMVoiceLangChange*>(context)->OnAnswer();
}

} // namespace

int32_t FormatSentence(char* out, int32_t capacity, const char* sentence, const char* first,
                       const char* second) {
    if (out == nullptr || capacity <= 0) {
        return 0;
    }
    const char* arguments[2] = {first, second};
    int32_t next = 0;
    int32_t length = 0;
    auto put = [&](char c) {
        if (length < capacity - 1) {
            out[length++] = c;
        }
    };
    for (const char* p = sentence != nullptr ? sentence : ""; *p != '\0'; ++p) {
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
            const char* argument = next < 2 ? arguments[next] : nullptr;
            ++next;
            for (const char* a = argument != nullptr ? argument : ""; *a != '\0'; ++a) {
                put(*a);
            }
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else {
            put(*p);
        }
    }
    out[length] = '\0';
    return length;
}

// --- CGMPrivilegeGive ----------------------------------------------------------------------------------

void CGMPrivilegeGive::Enter(uint64_t) {
    m_step = 0;
    m_item = 0;
}

void CGMPrivilegeGive::Update(void*) {
    CGameModeServices& services = GetGameModeServices();
    switch (m_step) {
    case 0: {
        if (services.SystemWinIsOpen()) {
            return;
        }
        while (m_privilege < kPrivilegeCount && !IsPrivilegePending(m_privilege)) {
            ++m_privilege;
        }
        if (m_privilege >= kPrivilegeCount) {
            m_step = 3;
            return;
        }
        char text[kTextCapacity];
        FormatSentence(text, kTextCapacity, GetTextSentence(kTextGranted), GetPrivilegeName(m_privilege));
        services.SystemWinOpenText(text, 0);
        m_item = 0;
        m_step = 1;
        return;
    }
    case 1:
        if (services.SystemWinIsOpen()) {
            return;
        }
        if (m_item < kPrivilegeItemCount && IsPrivilegeItemPending(m_privilege, m_item)) {
            GivePrivilegeItems(m_privilege, &m_item);
            m_step = 2;
        } else {
            RecordPrivilegeGiven(m_privilege);
            ++m_privilege;
            m_step = 0;
        }
        return;
    case 2:
        if (!services.IsTempWinOpen()) {
            m_step = 1;
        }
        return;
    default:
        SetResult(kModuleResultDone);
        return;
    }
}

int32_t GivePrivilegeItems(int32_t privilege, int32_t* item) {
    if (item == nullptr || *item < 0 || *item >= kPrivilegeItemCount) {
        return 0;
    }
    const int32_t kind = GetPrivilegeItemKind(privilege, *item);
    if (kind < 0 || kind > 6) {
        return 0;
    }
    int32_t limit = CGMPrivilegeGive::kRunLimit;
    if (*item == 0) {
        int32_t granted = 0;
        for (int32_t i = 0; i < kPrivilegeItemCount; ++i) {
            const int32_t k = GetPrivilegeItemKind(privilege, i);
            granted += k >= 0 && k <= 6 ? 1 : 0;
        }
        limit = granted < 10 ? CGMPrivilegeGive::kRunLimit : granted / 2;
    }
    char list[kListCapacity] = {};
    char line[kTextCapacity];
    char number[16];
    int32_t count = 0;
    while (*item < kPrivilegeItemCount && count < limit && GetPrivilegeItemKind(privilege, *item) == kind) {
        int32_t value = -1;
        int32_t amount = 0;
        GetPrivilegeItemValue(privilege, *item, kind, &value, &amount);
        std::snprintf(number, sizeof(number), "%d", kind == 2 || kind == 3 ? value : amount);
        switch (kind) {
        case 0:
            FormatSentence(line, kTextCapacity, GetTextSentence(kTextLineKind0),
                           GetPrivilegeValueName(value));
            break;
        case 1:
        case 4:
        case 5:
        case 6: {
            const int32_t stock = kind == 1 ? E_STOCK_KIND_ITEM : kind - 4;
            AddStock(stock, value, amount);
            FormatSentence(line, kTextCapacity, GetTextSentence(kTextLineNameCount),
                           GetKindItemName(stock, value), number);
            break;
        }
        case 2:
            AddCounter(wallet_offset::kUmbranePoints, value, kFirstCounterMax);
            FormatSentence(line, kTextCapacity, GetTextSentence(kTextLineFirst), number);
            break;
        default:
            AddCounter(wallet_offset::kMoney, value, kSecondCounterMax);
            FormatSentence(line, kTextCapacity, GetTextSentence(kTextLineSecond), number);
            break;
        }
        if (count > 0) {
            Append(list, "\n");
        }
        Append(list, line);
        ++count;
        ++*item;
    }
    Append(list, "\n");
    char text[kListCapacity];
    std::snprintf(text, sizeof(text), "%s%s", GetTextSentence(kHeadings[kind]), list);
    GetGameModeServices().OpenTempWin(text);
    return count;
}

// --- CGMVoiceLangChange --------------------------------------------------------------------------------

void CGMVoiceLangChange::Enter(uint64_t) {
    m_step = 0;
    m_focusPaused = false;
}

void CGMVoiceLangChange::Update(void*) {
    if (UpdateModeFocusPause(&m_focusPaused)) {
        return;
    }
    CGameModeServices& services = GetGameModeServices();
    switch (m_step) {
    case 0:
        services.SystemWinOpenText(GetTextSentence(kTextVoiceNotice), 0);
        services.SystemWinSetHandler(this, &VoiceAnswer);
        m_step = 1;
        break;
    case 1:
    case 2:
        break;
    case 3:
        if (CountPendingPrivileges() > 0) {
            RequestPushPrivilegeGive();
        } else {
            SetResult(kModuleResultDone);
        }
        break;
    default:
        SetResult(kModuleResultDone);
        break;
    }
}

void CGMVoiceLangChange::OnAnswer() {
    CGameModeServices& services = GetGameModeServices();
    if (m_step == 1) {
        services.SystemWinOpen(GetTextSentence(kTextVoiceQuestion), GetTextSentence(kTextVoiceChoice1),
                               GetTextSentence(kTextVoiceChoice2));
        m_step = 2;
        services.PlaySE(kSoundQuestion);
    } else if (m_step == 2) {
        const int32_t choice = services.SystemWinResult();
        if (choice != 1 && choice != 2) {
            return; // the question stays open
        }
        SetVoiceLanguageSetting(choice - 1);
        CConfigSetting::Save();
        m_step = 3;
        services.SystemWinClose(0);
        services.PlaySE(kSoundDecided);
    } else {
        m_step = 3;
    }
}

void RequestPushPrivilegeGive() {
    Push(new (std::nothrow) CGMPrivilegeGive());
}

void RequestPushVoiceLangChange() {
    Push(new (std::nothrow) CGMVoiceLangChange());
}
