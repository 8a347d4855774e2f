// Display conversion of game text and the katakana name collation.
#include "app/application/localised_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/game/main_game.h"
#include "app/platform/text_conversion.h"

namespace {

constexpr uint32_t kWorkSize = 1024;
constexpr uint16_t kUserDefinedFirst = 0xF040;
constexpr uint32_t kUserDefinedCount = 97;
constexpr uint32_t kMaxRecorded = 128;
constexpr char16_t kPlaceholderUnit = 0x2121; // what the code page makes of the placeholder 0x8784

// The Japanese code page's user-defined characters 0xF040.. as real characters; 0x3000 where none.
constexpr char16_t kUserDefined[kUserDefinedCount] = {
    0x9F90, 0x5095, 0x90C3, 0x8A61, 0x74DA, 0x891A, 0x95D3, 0x7E47, 0x6DBF, 0x749D, 0x6BD7, 0x84AF, 0x90DD,
    0x742C, 0x8B59, 0x6D2E, 0x7242, 0x7241, 0x90B3, 0x96D2, 0x911A, 0x5157, 0x6DAA, 0x7995, 0x7D9D, 0x6ECE,
    0x9134, 0x6B46, 0x7430, 0x6C94, 0x3000, 0x5AA7, 0x72DF, 0x8ADD, 0x8564, 0x78FE, 0x749C, 0x90A2, 0x93E2,
    0x6DE3, 0x7FDF, 0x7B2E, 0x98BA, 0x6BCC, 0x9088, 0x9F94, 0x5BD7, 0x980E, 0x8B54, 0x9095, 0xAE00, 0x73E9,
    0x5F64, 0x7F95, 0x3000, 0x3000, 0x3000, 0x3000, 0x3000, 0x3000, 0x3000, 0x3000, 0x3000, 0x3000, 0x3000,
    0x3000, 0x3000, 0x3000, 0x3000, 0x5E77, 0x795C, 0x9EB4, 0x6C76, 0x840A, 0x74D8, 0x95AC, 0x99D9, 0x7D1E,
    0x8C54, 0x866C, 0x74BF, 0x5588, 0x7168, 0x79ED, 0x6FCA, 0x5DB2, 0x9A2D, 0x5B34, 0x95DE, 0x9131, 0x609D,
    0x8E4B, 0x90B4, 0x9104, 0x7486, 0x9200, 0x772D};

bool IsLeadByte(uint8_t b) {
    return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The shared ending: the converted text on success, else the earlier bytes cut at size - 1.
int32_t Finish(int32_t result, char* destination, uint32_t size) {
    if (result != 0) {
        destination[size - 1] = '\0';
    }
    return result;
}

int32_t Utf8Into(const char16_t* text, char* destination, uint32_t size) {
    uint32_t units = 0;
    while (text[units] != 0) {
        ++units;
    }
    ++units; // the terminator
    char converted[kWorkSize * 3];
    uint32_t capacity = size - 1;
    const int32_t result = Utf16ToUtf8(text, &units, converted, &capacity);
    if (result == 0) {
        std::memcpy(destination, converted, capacity);
    }
    return result;
}

} // namespace

int32_t ConvertShiftJisText(const char* source, char* destination, uint32_t size, uint32_t) {
    if (source == nullptr || destination == nullptr || size == 0) {
        return 1;
    }
    if (source[0] == '\0') {
        destination[0] = '\0';
        return 0;
    }
    char work[kWorkSize];
    std::strncpy(work, source, kWorkSize - 1);
    work[kWorkSize - 1] = '\0';
    uint16_t recorded[kMaxRecorded];
    uint32_t recordedCount = 0;
    for (uint32_t i = 0; work[i] != '\0'; ++i) {
        const auto lead = static_cast<uint8_t>(work[i]);
        if (!IsLeadByte(lead) || work[i + 1] == '\0') {
            continue;
        }
        const uint16_t code = static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(work[i + 1]));
        if (code >= kUserDefinedFirst && code <= kUserDefinedFirst + kUserDefinedCount - 1 &&
            recordedCount < kMaxRecorded) {
            recorded[recordedCount++] = code;
            work[i] = static_cast<char>(0x87);
            work[i + 1] = static_cast<char>(0x84);
        }
        ++i;
    }
    char16_t wide[kWorkSize];
    uint32_t length = static_cast<uint32_t>(std::strlen(work)) + 1;
    uint32_t capacity = std::min<uint32_t>(size - 1, kWorkSize);
    if (capacity == 0) {
        return Finish(2, destination, size);
    }
    const int32_t converted = ShiftJisToUtf16Safe(work, &length, wide, &capacity);
    if (converted != 0) {
        return Finish(converted, destination, size);
    }
    uint32_t next = 0;
    for (uint32_t i = 0; i < capacity && next < recordedCount; ++i) {
        if (wide[i] == kPlaceholderUnit) {
            // The table holds the characters as the unit values themselves.
            const uint32_t entry = recorded[next++] - kUserDefinedFirst;
            if (entry < kUserDefinedCount) {
                wide[i] = kUserDefined[entry];
            }
        }
    }
    return Finish(Utf8Into(wide, destination, size), destination, size);
}

int32_t ConvertShiftJisTextPlain(const char* source, char* destination, uint32_t size, uint32_t) {
    if (source == nullptr || destination == nullptr || size == 0) {
        return 1;
    }
    uint32_t length = static_cast<uint32_t>(std::strlen(source)) + 1;
    char converted[kWorkSize * 3];
    uint32_t capacity = size - 1;
    const int32_t result = ShiftJisToUtf8(source, &length, converted, &capacity);
    if (result == 0) {
        std::memcpy(destination, converted, capacity);
    }
    return Finish(result, destination, size);
}

int32_t ConvertKanaCodeText(const char* source, char* destination, uint32_t size, uint32_t) {
    if (source == nullptr || destination == nullptr || size == 0) {
        return 1;
    }
    char work[kWorkSize];
    uint32_t written = 0;
    for (const char* p = source; *p != '\0' && written < 1020; ++p) {
        const auto b = static_cast<uint8_t>(*p);
        if (b < 0x80) {
            work[written++] = static_cast<char>(b);
        } else if (b < 0xC0) {
            work[written++] = static_cast<char>(0x82);
            work[written++] = static_cast<char>(b + 0x1F);
        } else {
            work[written++] = static_cast<char>(0x83);
            work[written++] = static_cast<char>(b - 0x80);
        }
    }
    work[written] = '\0';
    // The kana stay: turning them back into the Latin range is a stage with no effect.
    return ConvertShiftJisTextPlain(work, destination, size, 0);
}

int32_t ConvertTextForDisplay(const char* source, char* destination, uint32_t size, uint32_t padWidth) {
    switch (CMain::GetInstance().GetLanguageIndex()) {
    case 4:
        return ConvertShiftJisText(source, destination, size, padWidth);
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
        return ConvertKanaCodeText(source, destination, size, padWidth);
    case 5:
    case 7:
        return ConvertShiftJisTextPlain(source, destination, size, padWidth);
    default:
        return 1;
    }
}

int32_t ConvertUtf8ToUtf16(const char* source, uint32_t length, char16_t* destination, uint32_t* capacity) {
    return Utf8ToUtf16(source, &length, destination, capacity);
}

int32_t ConvertUtf16ToUtf8(const char16_t* source, uint32_t length, char* destination, uint32_t* capacity) {
    return Utf16ToUtf8(source, &length, destination, capacity);
}

// --- Katakana collation ----------------------------------------------------------------------------------

namespace {

// A three-byte UTF-8 character as a big-endian number.
uint32_t CharKey(const char* p) {
    return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 | static_cast<uint8_t>(p[2]);
}

struct S_PAIR {
    uint32_t key;
    uint32_t value;
};

struct S_COLLATION {
    std::vector<S_PAIR> vowels;
    std::vector<S_PAIR> voicing;
    std::vector<S_PAIR> ranks;
    uint32_t longVowel = 0;
};

void FillPairs(std::vector<S_PAIR>& out, const char* text) {
    // Records of two characters separated by spaces.
    for (const char* p = text; *p != '\0';) {
        out.push_back({CharKey(p), CharKey(p + 3)});
        p += 6;
        if (*p == ' ') {
            ++p;
        }
    }
}

const S_COLLATION& Collation() {
    static const S_COLLATION collation = [] {
        S_COLLATION c;
        FillPairs(
            c.vowels,
            "ァア アア ィイ イイ ゥウ ウウ ヴウ ェエ エエ ォオ オオ ヵア カア ガア キイ ギイ クウ グウ ヶエ "
            "ケエ ゲエ コオ ゴオ サア ザア シイ ジイ スウ ズウ セエ ゼエ ソオ ゾオ タア ダア チイ ヂイ "
            "ツウ ヅウ テエ デエ トオ ドオ ナア ニイ ヌウ ネエ ノオ ハア バア パア ヒイ ビイ ピイ フウ "
            "ブウ プウ ヘエ ベエ ペエ ホオ ボオ ポオ マア ミイ ムウ メエ モオ ャア ヤア ュウ ユウ ョオ "
            "ヨオ ラア リイ ルウ レエ ロオ ヮア ワア ヲオ");
        FillPairs(c.voicing,
                  "ヴウ ガカ ギキ グク ゲケ ゴコ ザサ ジシ ズス ゼセ ゾソ ダタ ヂチ ヅツ デテ ドト バハ ビヒ "
                  "ブフ ベヘ ボホ パハ ピヒ プフ ペヘ ポホ");
        const char* ranked =
            "０１２３４５６７８９ァアィイゥウヴェエォオヵカガキギクグヶケゲコゴサザシジスズセゼソゾタ"
            "ダチヂッツヅテデトドナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリ"
            "ルレロヮワヲンー";
        uint32_t rank = 1;
        for (const char* p = ranked; *p != '\0'; p += 3) {
            c.ranks.push_back({CharKey(p), rank++});
        }
        c.longVowel = CharKey("ー");
        auto byKey = [](const S_PAIR& x, const S_PAIR& y) { return x.key < y.key; };
        std::sort(c.vowels.begin(), c.vowels.end(), byKey);
        std::sort(c.voicing.begin(), c.voicing.end(), byKey);
        std::sort(c.ranks.begin(), c.ranks.end(), byKey);
        return c;
    }();
    return collation;
}

const S_PAIR* Find(const std::vector<S_PAIR>& table, uint32_t key) {
    const auto it = std::lower_bound(table.begin(), table.end(), key,
                                     [](const S_PAIR& pair, uint32_t k) { return pair.key < k; });
    return it != table.end() && it->key == key ? &*it : nullptr;
}

// One side's walk state.
struct S_SIDE {
    const char* p;
    uint32_t previous = 0; // the character the previous one stood for (for a long-vowel sign)
    bool first = true;
};

// The rank and voicing rank of the side's next character; advances the side.
void Next(S_SIDE& side, const S_COLLATION& c, uint32_t* rank, uint32_t* voicingRank) {
    uint32_t key = CharKey(side.p);
    side.p += 3;
    *voicingRank = 0;
    uint32_t bonus = 0;
    if (key == c.longVowel && !side.first) {
        // The sign reads as the vowel of the character before it; consecutive signs keep that vowel.
        // Without a vowel (after a character the vowel table lacks) the sign reads as itself.
        if (const S_PAIR* vowel = Find(c.vowels, side.previous)) {
            key = vowel->value;
            bonus = 95;
        }
    } else if (const S_PAIR* voiced = Find(c.voicing, key)) {
        const S_PAIR* own = Find(c.ranks, key);
        *voicingRank = own != nullptr ? own->value : 0;
        key = voiced->value;
    }
    side.previous = bonus != 0 ? key : CharKey(side.p - 3);
    side.first = false;
    const S_PAIR* ranked = Find(c.ranks, key);
    *rank = (ranked != nullptr ? ranked->value : 105) + bonus;
}

} // namespace

int32_t CompareKanaNames(const char* a, const char* b) {
    if (a == nullptr) {
        return b == nullptr ? 0 : -1;
    }
    if (b == nullptr) {
        return 1;
    }
    const S_COLLATION& c = Collation();
    S_SIDE left{a};
    S_SIDE right{b};
    int32_t digitResult = 0;
    int32_t voicingResult = 0;
    while (*left.p != '\0') {
        if (*right.p == '\0') {
            return 1;
        }
        uint32_t rankA = 0;
        uint32_t voicingA = 0;
        uint32_t rankB = 0;
        uint32_t voicingB = 0;
        Next(left, c, &rankA, &voicingA);
        Next(right, c, &rankB, &voicingB);
        if (rankA != rankB) {
            const bool digits = rankA >= 1 && rankA <= 10 && rankB >= 1 && rankB <= 10;
            if (!digits) {
                return rankA < rankB ? -1 : 1;
            }
            if (digitResult == 0) {
                digitResult = rankA < rankB ? -1 : 1;
            }
        }
        if (voicingA != voicingB) {
            voicingResult = voicingA < voicingB ? -1 : 1;
        }
    }
    if (*right.p != '\0') {
        return -1;
    }
    return digitResult != 0 ? digitResult : voicingResult;
}
