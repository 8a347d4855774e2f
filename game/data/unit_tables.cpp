// Unit-type views over the unit-type, model-side, body-model, eye-direction and face-aspect tables.
#include "game/data/unit_tables.h"

#include "game/data/row_accessors.h"

namespace {

template <typename T, typename Row> T At(const Row* row, uint32_t offset) {
    return ReadRowField<T>(row->GetBytes(), offset);
}

template <typename Table, typename Id> auto* Lookup(int32_t id) {
    Table* table = Table::GetInstance();
    return table != nullptr ? table->FindById(static_cast<Id>(id)) : nullptr;
}

const CBodyModelResourceData* FaceRow(int32_t typeValue) {
    return typeValue >= 0 && typeValue < UnitTypeFaceData::kTypeValues
               ? Lookup<CAllBodyModelResourceData, E_BODY_MODEL_ID>(typeValue)
               : nullptr;
}

// Limits are stored in tenths of a degree.
float TenthDegreesToRadians(int16_t value) {
    return static_cast<float>(value) * (0.017453292f / 10.0f);
}

} // namespace

CUnitTypeFixData* UnitDataTableRow(const S_UNIT_KEY* key) {
    if (key == nullptr) {
        return nullptr;
    }
    return key->unitType >= 0 ? Lookup<CAllUnitTypeFixData, E_UNITTYPE_DATA_ID>(key->unitType)
                              : FindUnitTypeData(key->character, key->variant);
}

int32_t UnitScaleTable::GetScaleEntry(int32_t unitType) {
    const CUnitTypeFixData* row = Lookup<CAllUnitTypeFixData, E_UNITTYPE_DATA_ID>(unitType);
    return row != nullptr ? At<int16_t>(row, 12) : -1;
}

const CModelSideFixData* UnitScaleTable::GetRow(int32_t entry) {
    return entry >= 0 && entry < kEntries ? Lookup<CAllModelSideFixData, E_MODEL_SIDE_ID>(entry) : nullptr;
}

float UnitScaleTable::GetScale(int32_t entry) {
    const CModelSideFixData* row = GetRow(entry);
    return row != nullptr ? static_cast<float>(At<int16_t>(row, 4)) / 100.0f : 1.0f;
}

int32_t UnitScaleTable::GetRadius(int32_t entry) {
    const CModelSideFixData* row = GetRow(entry);
    return row != nullptr ? At<int16_t>(row, 20) : 0;
}

uint32_t UnitTypeFaceData::GetFlags(int32_t typeValue) {
    const CBodyModelResourceData* row = FaceRow(typeValue);
    return row != nullptr ? At<uint8_t>(row, 108) : 0u;
}

const CEyeDirectionData* UnitTypeFaceData::GetEyeEntry(int32_t typeValue, int32_t index) {
    const CBodyModelResourceData* row = FaceRow(typeValue);
    if (row == nullptr || index < 0 || index >= kEyeEntries) {
        return nullptr;
    }
    const int32_t id = At<int16_t>(row, 8 + 2 * static_cast<uint32_t>(index));
    const CEyeDirectionData* entry =
        id >= 0 && id < 300 ? Lookup<CAllEyeDirectionData, E_EYE_DIRECTION_ID>(id) : nullptr;
    return entry != nullptr && At<uint8_t>(entry, 2) != 0 ? entry : nullptr;
}

bool UnitTypeFaceData::GetEyeJoint(const CEyeDirectionData* entry, int32_t j, S_EYE_JOINT_SPEC* out) {
    if (out == nullptr) {
        return false;
    }
    *out = S_EYE_JOINT_SPEC{};
    if (entry == nullptr || j < 0 || j >= kEyeJoints) {
        return false;
    }
    const uint32_t base = 4 + 10 * static_cast<uint32_t>(j);
    out->joint = At<int16_t>(entry, base);
    out->pitchMin = TenthDegreesToRadians(At<int16_t>(entry, base + 2));
    out->pitchMax = TenthDegreesToRadians(At<int16_t>(entry, base + 4));
    out->yawMin = TenthDegreesToRadians(At<int16_t>(entry, base + 6));
    out->yawMax = TenthDegreesToRadians(At<int16_t>(entry, base + 8));
    return true;
}

const CFaceAspectData* UnitTypeFaceData::GetExpression(int32_t typeValue, int32_t e) {
    const CBodyModelResourceData* row = FaceRow(typeValue);
    if (row == nullptr || e < 0 || e >= At<uint8_t>(row, 20)) {
        return nullptr;
    }
    const int32_t id = At<int16_t>(row, 18) + e;
    return At<int16_t>(row, 18) >= 0 && id < 300 ? Lookup<CAllFaceAspectData, E_FACE_ASPECT_ID>(id) : nullptr;
}

bool UnitTypeFaceData::GetExpressionFlags(int32_t typeValue, int32_t e, uint32_t* flags) {
    const CFaceAspectData* entry = GetExpression(typeValue, e);
    if (flags != nullptr) {
        *flags = entry != nullptr ? At<uint32_t>(entry, 4) : 0u;
    }
    return entry != nullptr;
}
