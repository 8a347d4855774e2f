// Model objects with secondary motion: the stand-in model host's joints and counted resources.
#include "engine/physics/cloth/cloth_model_object.h"

#include "engine/core/math/matrix.h"

namespace qhgl {

void CClothModelHost::GetJointMatrix(u32 joint, S_MATRIX* out) const {
    const S_MATRIX* m = GetJointMatrixPointer(joint);
    *out = m != nullptr ? *m : MatrixIdentity();
}

void CClothModelHost::GetJointBindMatrix(u32, S_MATRIX* out) const {
    *out = MatrixIdentity();
}

const S_MATRIX* CClothModelHost::GetJointMatrixPointer(u32 joint) const {
    // The second model's joints are not held by this host.
    if ((joint & kSecondModelJointBit) != 0 || m_state.jointMatrices == nullptr || joint >= m_jointCount) {
        return nullptr;
    }
    return &m_state.jointMatrices[joint];
}

void CClothModelHost::SetJointMatrices(S_MATRIX* matrices, u32 count) {
    m_state.jointMatrices = matrices;
    m_jointCount = matrices != nullptr ? count : 0;
}

void CClothModelHost::Hold(CResource** slot, CResource* resource) {
    if (*slot == resource) {
        return;
    }
    if (resource != nullptr) {
        resource->AddReference();
    }
    CResource* old = *slot;
    *slot = resource;
    if (old != nullptr) {
        old->Release();
    }
}

void CClothModelHost::StoreResources(CClothModelData* modelData, CResource* r1, CResource* r2,
                                     CResource* r3) {
    Hold(&m_resources[0], modelData);
    Hold(&m_resources[1], r1);
    Hold(&m_resources[2], r2);
    Hold(&m_resources[3], r3);
    m_state.modelData = modelData != nullptr ? &modelData->tables : nullptr;
}

void CClothModelHost::ReleaseModel() {
    m_state.modelData = nullptr;
    for (CResource*& slot : m_resources) {
        Hold(&slot, nullptr);
    }
}

void CClothModelHostEx::StoreExtra(CResource* r4, CResource* r5) {
    Hold(&m_extra[0], r4);
    Hold(&m_extra[1], r5);
}

void CClothModelHostEx::ReleaseExtra() {
    Hold(&m_extra[0], nullptr);
    Hold(&m_extra[1], nullptr);
}

void CClothModelHostEx::ReleaseModel() {
    ReleaseExtra();
    CClothModelHost::ReleaseModel();
}

} // namespace qhgl
