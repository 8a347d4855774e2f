// A set of swing joints made from one "SwingData" file: the joints, the wind history they sample with a
// delay, and the root matrices of this frame and the previous one.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"
#include "engine/physics/cloth/swing_joint.h"

namespace qhgl {

inline constexpr u32 kSwingWindHistory = 600;

enum class ESwingFileError { None, Short, BadMagic, BadHeaderSize, BadRecord };

struct S_SWING_FILE_HEADER {
    u32 headerSize;
    u32 recordCount;
    u32 version;
    float windPercent;
};

// Checks a "SwingData" image's header. Old files (version 13 or below, or a header below 32 bytes) must have
// a 20-byte header (a smaller value counts as 20) and blow at 100 percent.
ESwingFileError ReadSwingFileHeader(const u8* bytes, size_t size, S_SWING_FILE_HEADER* out);

class CSwingSet {
public:
    // Makes one joint per record. False (and no joints) for a bad header or a record cut short by the end
    // of the data.
    bool Init(const u8* bytes, size_t size, ESwingFileError* error);

    // Rest transforms from the given joint matrices (one per palette slot) and the parent links for `part`.
    void BindPalette(const S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part);
    // The same from local transforms (one per palette slot).
    void BindLocalTransforms(const S_SWING_LOCAL_TRANSFORM* transforms, const S_SWING_PART_TABLE& part);
    // Every joint binds to the model object's current pose and remembers it; the parents are linked for the
    // model's current part; the set keeps the model.
    void BindModel(const ISwingModel* model);
    // Each joint re-based on its parent's current matrix in its model object.
    void RebaseByModel();
    // One frame over the bound model object's current part and joint matrices; nothing without a model or
    // a pose.
    void UpdateFromModel(float dt, float gravityFactor, bool reset);
    const ISwingModel* GetModelObject() const { return m_modelObject; }
    // Records the frame's wind once per 60 Hz frame that dt covers (negated unless `keepSign`).
    void PushWind(const S_VECTOR4& wind, float dt, bool keepSign);
    // One frame: every enabled joint moves its palette matrix under its parent's (parents first, as linked).
    void UpdateFromPalette(float dt, S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part,
                           float gravityFactor, bool reset);
    // The same over local transforms, written back as scale, rotation and translation.
    void UpdateFromLocalTransforms(float dt, S_SWING_LOCAL_TRANSFORM* transforms,
                                   const S_SWING_PART_TABLE& part, float gravityFactor, bool reset);
    // Starts a frame: the root delta is computed again on first use.
    void PrepareFrame() { m_rootDeltaValid = false; }
    // inverse(previous root matrix) x root matrix, once per frame.
    const S_MATRIX& GetRootDelta();

    void EnableAll() { SetEnabled(true); }
    void DisableAll() { SetEnabled(false); }
    void EnableById(u32 id) { SetEnabledById(id, true); }
    void DisableById(u32 id) { SetEnabledById(id, false); }
    void EnableByJoint(u32 joint) { SetEnabledByJoint(joint, true); }
    void DisableByJoint(u32 joint) { SetEnabledByJoint(joint, false); }
    void EnableByGroup(u32 group) { SetEnabledByGroup(group, true); }
    void DisableByGroup(u32 group) { SetEnabledByGroup(group, false); }
    // True when a joint maps to the palette slot in the part table.
    bool HasJointAtSlot(const S_SWING_PART_TABLE& part, s32 slot) const;
    void SetPreserveScale(bool on);
    // Each joint holds its state in its parent's frame, the parent's matrix taken from the given pose.
    void RebaseByPalette(const S_MATRIX* jointMatrices, const S_SWING_PART_TABLE& part);
    void RebaseByLocalTransforms(const S_SWING_LOCAL_TRANSFORM* transforms, const S_SWING_PART_TABLE& part);

    void SetEnabled(bool enabled);
    void SetEnabledById(u32 id, bool enabled);
    void SetEnabledByJoint(u32 joint, bool enabled);
    void SetEnabledByGroup(u32 group, bool enabled);
    void ResetJoints();
    void SetForceScale(float scale);
    // Hands every joint the outside force callback and its user data (null: none).
    void SetJointForceCallback(SwingForceCallback callback, void* userData);

    u32 GetVersion() const { return m_version; }
    float GetWindPercent() const { return m_windPercent; }
    u32 GetWindHead() const { return m_windHead; }
    const S_VECTOR4& GetWind(u32 slot) const { return m_windHistory[slot]; }
    std::vector<CSwingJoint>& Joints() { return m_joints; }
    const std::vector<s32>& ParentIndexes() const { return m_parentIndex; }

    // An update with another part table than the one the parents were linked for links them again first.
    bool relinkOnPartChange = true;
    const S_SWING_PART_TABLE* boundPart = nullptr;
    S_MATRIX rootMatrix = MatrixIdentityValue();
    S_MATRIX previousRootMatrix = MatrixIdentityValue();

private:
    static S_MATRIX MatrixIdentityValue() {
        S_MATRIX m{};
        m.r[0].x = m.r[1].y = m.r[2].z = m.r[3].w = 1.0f;
        return m;
    }
    // Frame start of both update forms: root matrix, relinking, the joints' view of the root delta.
    void BeginUpdate(const S_MATRIX& root, const S_SWING_PART_TABLE& part);
    s32 SlotOf(const CSwingJoint& joint, const S_SWING_PART_TABLE& part) const;
    void LinkParents(const S_SWING_PART_TABLE& part);
    // Every joint reads its wind from this set's ring at this set's strength.
    void LinkWind();

    std::vector<CSwingJoint> m_joints;
    std::vector<u16> m_jointIndex;
    std::vector<s32> m_parentIndex;
    S_VECTOR4 m_windHistory[kSwingWindHistory] = {};
    u32 m_windHead = 0;
    float m_windPercent = 100.0f;
    u32 m_version = 0;
    S_MATRIX m_rootDelta = MatrixIdentityValue();
    const ISwingModel* m_modelObject = nullptr;
    bool m_rootDeltaValid = false;
};

} // namespace qhgl
