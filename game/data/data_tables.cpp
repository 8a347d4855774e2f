// Record transfers of the archive-read rows, and creation of their singleton tables.
#include "game/data/data_tables.h"

void CActionSkillBonusFixData::Serialize(CArchive* archive) {
    for (int16_t& value : m_values) {
        archive->Transfer16(&value);
    }
}

void S_PAIRED_BYTES_ROW::Serialize(CArchive* archive) {
    archive->Transfer8(&m_key);
    for (int k = 0; k < 4; ++k) {
        archive->Transfer8(&m_first[k]);
        archive->Transfer8(&m_second[k]);
    }
}

void CBukataPartsData::Serialize(CArchive* archive) {
    for (int16_t& value : m_values) {
        archive->Transfer16(&value);
    }
    archive->Transfer16(&m_attachJoint);
    for (uint8_t& byte : m_bytes) {
        archive->Transfer8(&byte);
    }
}

void CGimmickUseBulletFixData::Serialize(CArchive* archive) {
    archive->Transfer16(&m_stage);
    for (int16_t& value : m_values) {
        archive->Transfer16(&value);
    }
}

void COrbitalManeuverData::Serialize(CArchive* archive) {
    for (int16_t& value : m_values) {
        archive->Transfer16(&value);
    }
    archive->Transfer8(&m_bytes[0]);
    archive->Transfer8(&m_bytes[1]);
}

void CWeaponCollisionData::Serialize(CArchive* archive) {
    for (int16_t& value : m_values) {
        archive->Transfer16(&value);
    }
    for (uint8_t& byte : m_bytes) {
        archive->Transfer8(&byte);
    }
}

void CGrowExpFixData::Serialize(CArchive* archive) {
    for (uint32_t& value : m_values) {
        archive->Transfer32(&value);
    }
    archive->Transfer8(&m_level);
    for (uint8_t& byte : m_bytes) {
        archive->Transfer8(&byte);
    }
}

void CGrowSkillFixData::Serialize(CArchive* archive) {
    for (int16_t& skill : m_skills) {
        archive->Transfer16(&skill);
    }
    for (int8_t& level : m_levels) {
        archive->Transfer8(&level);
    }
    archive->Transfer8(&m_key);
}

void CreateDataTables() {
    CAllGrowExpFixData::CreateInstance();
    CAllGrowHPFixData::CreateInstance();
    CAllGrowSPFixData::CreateInstance();
    CAllGrowStrengthFixData::CreateInstance();
    CAllGrowIntelligenceFixData::CreateInstance();
    CAllGrowVitalityFixData::CreateInstance();
    CAllGrowAgilityFixData::CreateInstance();
    CAllGrowLuckFixData::CreateInstance();
    CAllGrowSkillFixData::CreateInstance();
    CAllOrbitalManeuverData::CreateInstance();
    CAllActionSkillBonusFixData::CreateInstance();
    CAllBukataData::CreateInstance();
    CAllBukataPartsData::CreateInstance();
    CAllGimmickUseBulletFixData::CreateInstance();
    CAllWeaponCollisionData::CreateInstance();
    CAllWeaponResourceData::CreateInstance();
}

void DestroyDataTables() {
    CAllGrowExpFixData::DestroyInstance();
    CAllGrowHPFixData::DestroyInstance();
    CAllGrowSPFixData::DestroyInstance();
    CAllGrowStrengthFixData::DestroyInstance();
    CAllGrowIntelligenceFixData::DestroyInstance();
    CAllGrowVitalityFixData::DestroyInstance();
    CAllGrowAgilityFixData::DestroyInstance();
    CAllGrowLuckFixData::DestroyInstance();
    CAllGrowSkillFixData::DestroyInstance();
    CAllOrbitalManeuverData::DestroyInstance();
    CAllActionSkillBonusFixData::DestroyInstance();
    CAllBukataData::DestroyInstance();
    CAllBukataPartsData::DestroyInstance();
    CAllGimmickUseBulletFixData::DestroyInstance();
    CAllWeaponCollisionData::DestroyInstance();
    CAllWeaponResourceData::DestroyInstance();
}

bool COrbitalManeuverData::GetWaypoint(int32_t k, float out[7]) const {
    if (k < 0 || k > 2) {
        return false;
    }
    const int16_t* block = m_values + 1 + 7 * k;
    for (int32_t i = 0; i < 7; ++i) {
        out[i] = static_cast<float>(block[i]);
    }
    out[3] /= 100.0f;
    out[4] /= 100.0f;
    return true;
}
