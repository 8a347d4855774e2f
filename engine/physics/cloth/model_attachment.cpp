// What the cloth layer asks of a model object: the joint operations every model object answers alike.
#include "engine/physics/cloth/model_attachment.h"

#include "engine/core/math/matrix.h"

namespace qhgl {

void IModelAttachment::GetJointInverseMatrix(u32 joint, S_MATRIX* out) const {
    S_MATRIX m;
    GetJointMatrix(joint, &m);
    MatrixInverse(out, &m);
}

void IModelAttachment::MultiplyByJointMatrix(u32 joint, const S_MATRIX* m, S_MATRIX* out) const {
    S_MATRIX j;
    GetJointMatrix(joint, &j);
    MatrixMultiply(out, m, &j);
}

} // namespace qhgl
