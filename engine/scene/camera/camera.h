// The engine camera: eye, target and up with the view, rolled view, projection and view-projection matrices
// derived from them, and the attach-point interface through which models and effects follow it.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/gfx/drawlist/view_camera.h"

namespace qhgl {

// Attach points of an object that others can follow (bones of a model, the camera).
class IModelAttachment {
public:
    virtual ~IModelAttachment() = default;
    virtual int GetAttachMatrix(int index, S_MATRIX* out) const = 0;
    virtual void GetAttachInverseMatrix(int index, S_MATRIX* out) const = 0;
    virtual void TransformByAttachMatrix(int index, S_VECTOR4* out, const S_VECTOR4* in) const = 0;
    virtual int ComputeAttachMatrix(int index, S_MATRIX* out) const = 0;
    virtual const S_MATRIX* GetAttachMatrixPointer(int index) const = 0;

protected:
    IModelAttachment() = default;
    IModelAttachment(const IModelAttachment&) = default;
    IModelAttachment& operator=(const IModelAttachment&) = default;
};

class CCamera : public IModelAttachment, public S_CAMERA {
public:
    // Clears the flags only; the rest of the record is the owner's to set.
    CCamera();
    CCamera(const CCamera&) = default;
    CCamera& operator=(const CCamera&) = default;

    // The camera-to-world matrix: rows 0-2 are the columns of the rolled view's 3 x 3, row 3 is Eye.
    int GetAttachMatrix(int index, S_MATRIX* out) const override;
    void GetAttachInverseMatrix(int index, S_MATRIX* out) const override;
    void TransformByAttachMatrix(int index, S_VECTOR4* out, const S_VECTOR4* in) const override;
    int ComputeAttachMatrix(int index, S_MATRIX* out) const override;
    // The camera keeps no attach matrix of its own.
    const S_MATRIX* GetAttachMatrixPointer(int index) const override;

    // Rebuilds the view matrices when the view is dirty or asked for, the projection when it is dirty or
    // asked for, and the view-projection product when either was rebuilt.
    void Update(bool view, bool projection);
    void SetOrthographic(bool orthographic);
    // Moves eye (and the target, when moving forward past it) by d along the viewing axis.
    void MoveAlongViewAxis(float d);

    bool ViewDirty = false;
    bool ProjectionDirty = false;
    std::uint16_t Reserved = 0;
};

// The projection the camera builds: left-handed perspective from a vertical field of view, depth 0..1 (1..0
// reversed).
S_MATRIX MakeCameraPerspective(float fovY, float aspect, float zn, float zf, bool reversedDepth);
// Left-handed orthographic projection of a w x h window; 1 / orthoScale in the last diagonal element.
S_MATRIX MakeCameraOrthographic(float w, float h, float zn, float zf, float orthoScale, bool reversedDepth);

} // namespace qhgl
