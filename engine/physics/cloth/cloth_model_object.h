// Model objects with secondary motion: the cloth template adds one controller set to a model object class,
// built from the model data and rebuilt whenever it changes. The model object of the renderer is not in this
// tree; `CClothModelHost` stands in for it with the part the cloth layer uses (its state, its counted
// resources and its joint matrices).
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/resource.h"
#include "engine/core/system.h"
#include "engine/physics/cloth/cloth_controller_set.h"
#include "engine/physics/cloth/model_attachment.h"

namespace qhgl {

// Model data as a counted resource: its cloth tables (the controllers, parts and collision groups).
class CClothModelData : public CResource {
public:
    void DeleteThis() override { delete this; }
    S_CLOTH_MODEL_DATA tables{};
};

// The model object as far as cloth goes: model state (part index, model data, joint matrices), a 32-bit
// index word (-1 at construction) and four counted resources, the model data first.
class CClothModelHost : public IModelAttachment {
public:
    CClothModelHost() = default;
    ~CClothModelHost() override { ReleaseModel(); }
    CClothModelHost(const CClothModelHost&) = delete;
    CClothModelHost& operator=(const CClothModelHost&) = delete;

    // Joint matrices from the state's array (identity without one); the model's bind pose is not in the
    // state, so the bind matrix is the identity.
    void GetJointMatrix(u32 joint, S_MATRIX* out) const override;
    void GetJointBindMatrix(u32 joint, S_MATRIX* out) const override;
    const S_MATRIX* GetJointMatrixPointer(u32 joint) const override;

    // Releases the counted resources, the model data first, and forgets the model data.
    virtual void ReleaseModel();
    // Stores the four resources, taking a reference on each (releasing first what it held).
    void StoreResources(CClothModelData* modelData, CResource* r1, CResource* r2, CResource* r3);
    CClothModelData* GetModelData() const { return static_cast<CClothModelData*>(m_resources[0]); }
    void SetJointMatrices(S_MATRIX* matrices, u32 count);

    S_CLOTH_MODEL_SOURCE m_state{0, nullptr, nullptr, nullptr};
    s32 m_indexWord = -1;

protected:
    static void Hold(CResource** slot, CResource* resource);
    CResource* m_resources[4] = {nullptr, nullptr, nullptr, nullptr};
    u32 m_jointCount = 0;
};

// The extended model object: two more counted resources, released before the others.
class CClothModelHostEx : public CClothModelHost {
public:
    ~CClothModelHostEx() override { ReleaseExtra(); }
    void ReleaseModel() override;
    void StoreExtra(CResource* r4, CResource* r5);

protected:
    void ReleaseExtra();
    CResource* m_extra[2] = {nullptr, nullptr};
};

template <class TModel> class CClothModelObjectTemplate : public TModel {
public:
    ~CClothModelObjectTemplate() override { DropSet(); }

    // Rebuilds the set over the current model data; false when the model has no secondary motion (no set).
    bool CreateClothSet(IMemoryAllocator* allocator, u32 extraColliders, bool locked, bool registerParts) {
        DropSet();
        clothSet = CClothControllerSet::Create(&this->m_state, this, ResolveAllocator(allocator),
                                               extraColliders, locked, registerParts);
        return clothSet != nullptr;
    }

    // The same model data keeps its set and only stores the resources again; new model data rebuilds the set
    // after the old data is released. False (and the model released) when no set could be built.
    bool SetModelData(CClothModelData* modelData, IMemoryAllocator* allocator, CResource* r1, CResource* r2,
                      CResource* r3, u32 extraColliders, bool locked, bool registerParts) {
        if (modelData != nullptr && modelData == this->GetModelData()) {
            this->StoreResources(modelData, r1, r2, nullptr);
            return true;
        }
        DropSet();
        this->ReleaseModel();
        this->StoreResources(modelData, r1, r2, r3);
        if (!CreateClothSet(allocator, extraColliders, locked, registerParts)) {
            this->ReleaseModel();
            return false;
        }
        return true;
    }
    // The form without a result: no release when the set cannot be built.
    void SetModelData(IMemoryAllocator* allocator, CClothModelData* modelData, CResource* r1, CResource* r2,
                      CResource* r3, u32 extraColliders, bool locked, bool registerParts) {
        if (modelData != nullptr && modelData == this->GetModelData()) {
            this->StoreResources(modelData, r1, r2, nullptr);
            return;
        }
        DropSet();
        this->ReleaseModel();
        this->StoreResources(modelData, r1, r2, r3);
        CreateClothSet(allocator, extraColliders, locked, registerParts);
    }

    // Releasing the model drops the set first: its controllers read the model data.
    void ReleaseModel() override {
        DropSet();
        TModel::ReleaseModel();
    }

    CClothControllerSet* clothSet = nullptr;

protected:
    void DropSet() {
        CClothControllerSet::Destroy(clothSet);
        clothSet = nullptr;
    }
};

class CClothModelObject : public CClothModelObjectTemplate<CClothModelHost> {};

class CClothModelObjectEx : public CClothModelObjectTemplate<CClothModelHostEx> {
public:
    // Five resources: with the current model data only they are stored; otherwise the set is rebuilt.
    void SetModelData(IMemoryAllocator* allocator, CClothModelData* modelData, CResource* r1, CResource* r2,
                      CResource* r3, CResource* r4, u32 extraColliders, bool locked, bool registerParts) {
        if (modelData != nullptr && modelData == GetModelData()) {
            StoreResources(modelData, r1, r2, r3);
            StoreExtra(r4, m_extra[1]);
            return;
        }
        DropSet();
        ReleaseModel();
        StoreResources(modelData, r1, r2, r3);
        StoreExtra(r4, nullptr);
        CreateClothSet(allocator, extraColliders, locked, registerParts);
    }
};

} // namespace qhgl
