// The swing joint set: "SwingData" header checks, joint creation, binding, wind history and the frame update.
#include "engine/physics/cloth/swing_set.h"

#include <algorithm>
#include <cstring>

#include "engine/core/debug_log.h"
#include "engine/core/math/math.h"

namespace qhgl {

namespace {

u32 ReadU32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

bool IsDigit(u8 c) {
    return c >= '0' && c <= '9';
}

} // namespace

ESwingFileError ReadSwingFileHeader(const u8* bytes, size_t size, S_SWING_FILE_HEADER* out) {
    if (bytes == nullptr || size < 20) {
        return ESwingFileError::Short;
    }
    if (std::memcmp(bytes, "SWGQ", 4) != 0) {
        return ESwingFileError::BadMagic;
    }
    S_SWING_FILE_HEADER h{};
    h.headerSize = ReadU32(bytes + 4);
    // The count is a signed 16-bit value in the file's own reader: a count past that is not a swing file.
    h.recordCount = ReadU32(bytes + 8);
    if (h.recordCount > 0x7FFF) {
        return ESwingFileError::BadHeaderSize;
    }
    if (!IsDigit(bytes[15]) || !IsDigit(bytes[16]) || !IsDigit(bytes[17])) {
        return ESwingFileError::BadHeaderSize;
    }
    h.version = 100u * (bytes[15] - '0') + 10u * (bytes[16] - '0') + (bytes[17] - '0');
    h.windPercent = 100.0f;
    if (h.version > 13 && h.headerSize >= 32) {
        if (size < h.headerSize) {
            return ESwingFileError::Short;
        }
        std::memcpy(&h.windPercent, bytes + 20, 4);
    } else if (h.headerSize <= 20) {
        h.headerSize = 20;
    } else {
        return ESwingFileError::BadHeaderSize;
    }
    *out = h;
    return ESwingFileError::None;
}

bool CSwingSet::Init(const u8* bytes, size_t size, ESwingFileError* error) {
    m_joints.clear();
    m_jointIndex.clear();
    m_parentIndex.clear();
    S_SWING_FILE_HEADER header{};
    ESwingFileError reason = ReadSwingFileHeader(bytes, size, &header);
    if (reason == ESwingFileError::None) {
        // Every record must lie within the data: a record cut short would be read from bytes that are not
        // there.
        const u64 needed = static_cast<u64>(header.headerSize) +
                           static_cast<u64>(header.recordCount) * kSwingJointRecordSize;
        if (needed > size) {
            reason = ESwingFileError::Short;
        }
    }
    if (reason == ESwingFileError::None) {
        m_joints.resize(header.recordCount);
        m_jointIndex.resize(header.recordCount);
        m_parentIndex.assign(header.recordCount, -1);
        for (u32 i = 0; i < header.recordCount && reason == ESwingFileError::None; ++i) {
            S_SWING_JOINT_PARAM param{};
            if (ReadSwingJointRecord(bytes + header.headerSize +
                                         static_cast<size_t>(i) * kSwingJointRecordSize,
                                     kSwingJointRecordSize, &param) != ESwingRecordError::None) {
                reason = ESwingFileError::BadRecord;
                break;
            }
            m_joints[i].InitFromRecord(param);
            m_joints[i].motion.fileVersion = header.version;
            m_jointIndex[i] = param.joint;
            m_joints[i].jointIndex = param.joint;
        }
    }
    *error = reason;
    if (reason != ESwingFileError::None) {
        m_joints.clear();
        m_jointIndex.clear();
        m_parentIndex.clear();
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "cloth", "Error. Swing File is Invalid.\n");
        return false;
    }
    m_version = header.version;
    m_windPercent = header.windPercent;
    LinkWind();
    return true;
}

void CSwingSet::LinkWind() {
    for (CSwingJoint& joint : m_joints) {
        joint.motion.SetWindSource(m_windHistory, static_cast<s32>(kSwingWindHistory), m_windPercent);
    }
}

void CSwingSet::SetJointForceCallback(SwingForceCallback callback, void* userData) {
    for (CSwingJoint& joint : m_joints) {
        joint.motion.StoreForceCallback(callback, userData);
    }
}

s32 CSwingSet::SlotOf(const CSwingJoint& joint, const S_SWING_PART_TABLE& part) const {
    const u16 index = m_jointIndex[static_cast<size_t>(&joint - m_joints.data())];
    if (part.jointToSlot == nullptr || index >= part.jointCount) {
        return -1;
    }
    const s32 slot = part.jointToSlot[index];
    return slot >= 0 && static_cast<u32>(slot) < part.slotCount ? slot : -1;
}

void CSwingSet::LinkParents(const S_SWING_PART_TABLE& part) {
    for (u32 slot = 0; slot < part.slotCount; ++slot) {
        s32 child = -1;
        for (size_t j = 0; j < m_joints.size() && child < 0; ++j) {
            if (SlotOf(m_joints[j], part) == static_cast<s32>(slot)) {
                child = static_cast<s32>(j);
            }
        }
        if (child < 0 || part.slotParent == nullptr) {
            continue;
        }
        const s32 parentSlot = part.slotParent[slot];
        for (size_t j = 0; j < m_joints.size(); ++j) {
            if (parentSlot >= 0 && SlotOf(m_joints[j], part) == parentSlot) {
                m_parentIndex[static_cast<size_t>(child)] = static_cast<s32>(j);
                break;
            }
        }
    }
}

void CSwingSet::BindPalette(const S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part) {
    for (CSwingJoint& joint : m_joints) {
        joint.BindToPalette(jointMatrices, part);
    }
    LinkParents(part);
}

void CSwingSet::BindModel(const ISwingModel* model) {
    for (CSwingJoint& joint : m_joints) {
        joint.BindToModel(model);
    }
    const S_SWING_PART_TABLE* part = model != nullptr ? model->GetCurrentPartTable() : nullptr;
    if (part != nullptr) {
        LinkParents(*part);
    }
    m_modelObject = model;
}

void CSwingSet::RebaseByModel() {
    for (CSwingJoint& joint : m_joints) {
        joint.RebaseFromModel();
    }
}

void CSwingSet::UpdateFromModel(float dt, float gravityFactor, bool reset) {
    const S_SWING_PART_TABLE* part =
        m_modelObject != nullptr ? m_modelObject->GetCurrentPartTable() : nullptr;
    S_MATRIX* matrices = m_modelObject != nullptr ? m_modelObject->GetJointMatrices() : nullptr;
    if (part != nullptr && matrices != nullptr) {
        UpdateFromPalette(dt, matrices, *part, gravityFactor, reset);
    }
}

void CSwingSet::PushWind(const S_VECTOR4& wind, float dt, bool keepSign) {
    const float frames = (dt + 0.001f) * 60.0f;
    const u32 n =
        frames > 0.0f ? static_cast<u32>(std::min(frames, static_cast<float>(kSwingWindHistory))) : 0u;
    const S_VECTOR4 value = keepSign ? wind : Vector4Scale(wind, -1.0f);
    for (u32 i = 0; i < n; ++i) {
        m_windHistory[m_windHead] = value;
        m_windHead = m_windHead + 1 == kSwingWindHistory ? 0 : m_windHead + 1;
    }
    // The joints read the ring of this set (a copied set's joints still named the old one).
    LinkWind();
}

const S_MATRIX& CSwingSet::GetRootDelta() {
    if (!m_rootDeltaValid) {
        S_MATRIX inverse;
        MatrixInverse(&inverse, &previousRootMatrix);
        m_rootDelta = MatrixMultiply(inverse, &rootMatrix);
        m_rootDeltaValid = true;
    }
    return m_rootDelta;
}

void CSwingSet::BeginUpdate(const S_MATRIX& root, const S_SWING_PART_TABLE& part) {
    PrepareFrame();
    rootMatrix = root;
    if (relinkOnPartChange && boundPart != &part) {
        boundPart = &part;
        LinkParents(part);
    }
    const S_MATRIX& delta = GetRootDelta();
    for (CSwingJoint& joint : m_joints) {
        joint.motion.rootDelta = &delta;
    }
}

void CSwingSet::UpdateFromPalette(float dt, S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part,
                                  float gravityFactor, bool reset) {
    BeginUpdate(part.slotCount != 0 ? jointMatrices[0] : MatrixIdentityValue(), part);
    for (CSwingJoint& joint : m_joints) {
        joint.UpdateFromPalette(dt, jointMatrices, part, gravityFactor, reset);
    }
    previousRootMatrix = rootMatrix;
}

void CSwingSet::UpdateFromLocalTransforms(float dt, S_SWING_LOCAL_TRANSFORM* transforms,
                                          const S_SWING_PART_TABLE& part, float gravityFactor, bool reset) {
    BeginUpdate(part.slotCount != 0 ? SwingLocalTransformMatrix(transforms[0]) : MatrixIdentityValue(), part);
    for (CSwingJoint& joint : m_joints) {
        joint.UpdateFromLocalTransforms(dt, transforms, part, gravityFactor, reset);
    }
    previousRootMatrix = rootMatrix;
}

void CSwingSet::BindLocalTransforms(const S_SWING_LOCAL_TRANSFORM* transforms,
                                    const S_SWING_PART_TABLE& part) {
    for (CSwingJoint& joint : m_joints) {
        joint.BindToLocalTransforms(transforms, part);
    }
    LinkParents(part);
}

bool CSwingSet::HasJointAtSlot(const S_SWING_PART_TABLE& part, s32 slot) const {
    for (const CSwingJoint& joint : m_joints) {
        if (slot >= 0 && SlotOf(joint, part) == slot) {
            return true;
        }
    }
    return false;
}

void CSwingSet::SetPreserveScale(bool on) {
    for (CSwingJoint& joint : m_joints) {
        joint.preserveScale = on;
    }
}

void CSwingSet::RebaseByPalette(const S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part) {
    for (CSwingJoint& joint : m_joints) {
        joint.RebaseFromPalette(jointMatrices, part);
    }
}

void CSwingSet::RebaseByLocalTransforms(const S_SWING_LOCAL_TRANSFORM* transforms,
                                        const S_SWING_PART_TABLE& part) {
    for (CSwingJoint& joint : m_joints) {
        joint.RebaseFromLocalTransforms(transforms, part);
    }
}

void CSwingSet::SetEnabled(bool enabled) {
    for (CSwingJoint& joint : m_joints) {
        joint.enabled = enabled;
    }
}

void CSwingSet::SetEnabledById(u32 id, bool enabled) {
    for (CSwingJoint& joint : m_joints) {
        if (joint.id == static_cast<u16>(id)) {
            joint.enabled = enabled;
        }
    }
}

void CSwingSet::SetEnabledByJoint(u32 index, bool enabled) {
    for (size_t j = 0; j < m_joints.size(); ++j) {
        if (m_jointIndex[j] == index) {
            m_joints[j].enabled = enabled;
        }
    }
}

void CSwingSet::SetEnabledByGroup(u32 group, bool enabled) {
    for (CSwingJoint& joint : m_joints) {
        if (joint.motion.group == static_cast<u8>(group)) {
            joint.enabled = enabled;
        }
    }
}

void CSwingSet::ResetJoints() {
    for (CSwingJoint& joint : m_joints) {
        joint.ResetMotion();
    }
}

void CSwingSet::SetForceScale(float scale) {
    for (CSwingJoint& joint : m_joints) {
        joint.motion.forceScale = scale;
    }
}

} // namespace qhgl
