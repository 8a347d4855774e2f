// Line-up interfaces of the battle common groups, and the unit key that names a unit by character,
// variant and unit-type row.
#pragma once

#include <cstdint>

// A unit key: character id, variant and the unit-type id of the pair (-1 when none).
struct S_UNIT_KEY {
    int16_t character;
    int16_t variant;
    int16_t unitType;
};
using UnitKey = S_UNIT_KEY;

// Writes the key of (character, variant) and returns its unit-type id, -1 when the pair has no row.
int32_t MakeUnitKey(S_UNIT_KEY* key, int32_t character, int32_t variant);

class ILineupBelong {
public:
    virtual ~ILineupBelong() = default;
    virtual bool IsValid() const = 0;
    virtual S_UNIT_KEY GetUnitKey() const = 0;
    virtual int32_t GetBelongValueA() const = 0;
    virtual int32_t GetBelongValueB() const = 0;
    virtual int32_t GetBelongValueC() const = 0;
};

class ILineupGroup {
public:
    virtual ~ILineupGroup() = default;
    virtual int32_t GetGroupValueA() const = 0;
    virtual int32_t GetGroupValueB() const = 0;
    virtual const ILineupBelong* GetBelong(uint32_t index) const = 0;
};

// One member of a group: character id, variant and two signed bytes.
class CFixLineupBelong : public ILineupBelong {
public:
    // The key of a member whose character id is 370 or more.
    static constexpr S_UNIT_KEY kDefaultKey = {-1, -1, -1};

    void Set(int16_t character, int16_t variant, int8_t a, int8_t b) {
        m_character = character;
        m_variant = variant;
        m_a = a;
        m_b = b;
    }
    bool IsValid() const override { return static_cast<uint16_t>(m_character) < 370; }
    S_UNIT_KEY GetUnitKey() const override;
    int32_t GetBelongValueA() const override { return m_a; }
    int32_t GetBelongValueB() const override { return m_b; }
    int32_t GetBelongValueC() const override { return -1; }

private:
    int16_t m_character = -1;
    int16_t m_variant = 0;
    int8_t m_a = 0;
    int8_t m_b = 0;
};
