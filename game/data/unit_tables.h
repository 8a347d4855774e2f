// Per-unit-type views of the tables that the actor code reads by unit type: the row of a unit key, the
// scale of a unit type's scale entry and the face data (eye joints, expressions) of a unit type value.
#pragma once

#include <cstdint>

#include "game/data/addin_tables.h"
#include "game/data/lineup.h"

// The unit-type row of a unit key (the id record that unit, monster and arms resources carry): by the
// key's unit-type id when it is not negative, else by its character and variant; null for a null key
// or without a row. Characters, monsters and arms are all unit types, so all three read this table.
CUnitTypeFixData* UnitDataTableRow(const S_UNIT_KEY* key);

// Scale rows 0..500 by a unit type's scale entry: the model-side rows. The scale is kept in hundredths
// (s16 at 4); the radius is the s16 at 20.
class UnitScaleTable {
public:
    static constexpr int32_t kEntries = 501;

    // The scale entry of a unit type (s16 at 12 of its unit-type row); -1 without a row.
    static int32_t GetScaleEntry(int32_t unitType);
    // The row of entry 0..500; null outside or without a row.
    static const CModelSideFixData* GetRow(int32_t entry);
    // The entry's scale factor (hundredths / 100); 1.0 without a row, so an unscaled unit stays as is.
    static float GetScale(int32_t entry);
    // The entry's radius; 0 without a row.
    static int32_t GetRadius(int32_t entry);
};

// One joint of an eye entry: the joint number (-1 none) and its limits in radians.
struct S_EYE_JOINT_SPEC {
    int32_t joint = -1;
    float pitchMin = 0.0f;
    float pitchMax = 0.0f;
    float yawMin = 0.0f;
    float yawMax = 0.0f;
};

// Face data of a unit type value 0..500, held by the body-model row of that id: a flag byte (u8 at
// 108), five eye entries (s16 eye-direction ids at 8 + 2i) and a run of expression entries (face-aspect
// rows from the s16 id at 18, u8 count at 20).
class UnitTypeFaceData {
public:
    static constexpr int32_t kTypeValues = 501;
    static constexpr int32_t kEyeEntries = 5;
    static constexpr int32_t kEyeJoints = 2;
    static constexpr uint32_t kFlagEyeJoints = 0x80;
    static constexpr uint32_t kFlagSecondaryRoot = 0x10;
    static constexpr uint32_t kExpressionNoBlinkA = 0x01;
    static constexpr uint32_t kExpressionNoBlinkB = 0x10;

    // The flag byte; 0 without a row (no eye joints, no secondary root).
    static uint32_t GetFlags(int32_t typeValue);
    // Eye entry 0..4: the eye-direction row it names when the id is 0..299, the row exists and its
    // active byte (u8 at 2) is not 0; null otherwise.
    static const CEyeDirectionData* GetEyeEntry(int32_t typeValue, int32_t index);
    // Joint 0..1 of an eye entry (at 4 + 10j: s16 joint, then pitch minimum, pitch maximum, yaw minimum,
    // yaw maximum in tenths of a degree); false and the default spec for a null entry or another j.
    static bool GetEyeJoint(const CEyeDirectionData* entry, int32_t j, S_EYE_JOINT_SPEC* out);
    // Expression entry e (below the count): the face-aspect row first + e, when that id is 0..299 and
    // has a row; null otherwise.
    static const CFaceAspectData* GetExpression(int32_t typeValue, int32_t e);
    // The expression entry's flag word (u32 at 4); false (and *flags 0) without the entry.
    static bool GetExpressionFlags(int32_t typeValue, int32_t e, uint32_t* flags);
};
