// The effect group node.
#include "engine/effects/group/effect_group_node.h"

#include "engine/core/allocator.h"
#include "engine/core/math/math.h"

namespace Effect {

namespace {

constexpr u32 kEffectAllocationCategory = 9;
constexpr s32 kStartMessage = -28410;

} // namespace

CEffectGroupNode::CEffectGroupNode() : localMatrix(qhgl::MatrixIdentity()) {
    table[0] = this;
}

CEffectGroupNode::~CEffectGroupNode() {
    ReleaseElements();
}

void CEffectGroupNode::ReleaseElements() {
    for (u32 i = 0; i < elementCount; ++i) {
        if (elements[i] != nullptr) {
            elements[i]->Release();
        }
    }
    if (elements != nullptr && allocator != nullptr) {
        allocator->Free(elements);
    }
    elements = nullptr;
    elementCount = 0;
}

void CEffectGroupNode::GetMatrix(s32 attachmentIndex, S_MATRIX* out) const {
    if (parent != nullptr) {
        parent->ComposeMatrix(attachmentIndex + indexOffset, localMatrix, out);
    } else {
        *out = localMatrix;
    }
}

void CEffectGroupNode::GetInverseMatrix(s32 attachmentIndex, S_MATRIX* out) const {
    S_MATRIX m;
    GetMatrix(attachmentIndex, &m);
    if (!qhgl::MatrixInverseAffine(out, &m)) {
        *out = qhgl::MatrixIdentity();
    }
}

bool CEffectGroupNode::IsFinished() const {
    if ((flags & kEffectGroupActive) == 0) {
        return true;
    }
    if (lifetime >= 0.0f) {
        return lifetime <= elapsed;
    }
    for (u32 i = 0; i < elementCount; ++i) {
        if ((elements[i]->flags & kEffectElementActive) != 0 && elements[i]->IsRunning()) {
            return false;
        }
    }
    return true;
}

const S_MATRIX* CEffectGroupNode::GetRootMatrix() const {
    return parent != nullptr ? nullptr : &localMatrix;
}

bool CEffectGroupNode::Clone(const CEffectGroupNode& source, qhgl::IMemoryAllocator* alloc, u64 extra) {
    ReleaseElements();
    allocator = alloc;
    table[0] = this;
    localMatrix = source.localMatrix;
    elapsed = source.elapsed;
    elapsed2 = source.elapsed2;
    lifetime = source.lifetime;
    flags = source.flags;
    if (source.elementCount == 0) {
        return true;
    }
    if (alloc == nullptr) {
        return false;
    }
    const qhgl::AllocationTag tag(kEffectAllocationCategory);
    elements = static_cast<IEffectElement**>(
        alloc->Allocate(static_cast<u64>(source.elementCount) * sizeof(IEffectElement*), &tag));
    if (elements == nullptr) {
        return false;
    }
    for (u32 i = 0; i < source.elementCount; ++i) {
        IEffectElement* copy = source.elements[i]->Clone(this, alloc, extra);
        if (copy == nullptr) {
            return false;
        }
        elements[i] = copy;
        elementCount = i + 1;
    }
    return true;
}

void CEffectGroupNode::SetActive(bool active) {
    const auto apply = [active](u32& word) { word = active ? word | 1u : word & ~1u; };
    apply(flags);
    for (u32 i = 0; i < elementCount; ++i) {
        apply(elements[i]->flags);
    }
}

void CEffectGroupNode::SendElementMessages() {
    const S_EFFECT_MESSAGE_VALUE first{{2, 65540, 0, 0}};
    const S_EFFECT_MESSAGE_VALUE second{{21, 65540, 0, 0}};
    for (u32 i = 0; i < elementCount; ++i) {
        elements[i]->Message(kStartMessage, first);
        elements[i]->Message(kStartMessage, second);
    }
}

bool CEffectGroupNode::QueryA(const S_EFFECT_ELEMENT_QUERY& query) {
    if ((flags & kEffectGroupAnswersQueries) == 0) {
        return false;
    }
    bool any = false;
    for (u32 i = 0; i < elementCount; ++i) {
        any = elements[i]->QueryA(query) || any; // every element is asked
    }
    return any;
}

bool CEffectGroupNode::QueryB(const S_EFFECT_ELEMENT_QUERY& query) {
    if ((flags & kEffectGroupAnswersQueries) == 0) {
        return false;
    }
    bool any = false;
    for (u32 i = 0; i < elementCount; ++i) {
        any = elements[i]->QueryB(query) || any;
    }
    return any;
}

bool CEffectGroupNode::QueryC(u64 a, u64 b) {
    bool any = false;
    for (u32 i = 0; i < elementCount; ++i) {
        any = elements[i]->QueryC(a, b) || any;
    }
    return any;
}

u32 CEffectGroupNode::Count(u32 which, u64 a, u64 b, u64 c) {
    u32 sum = 0;
    for (u32 i = 0; i < elementCount; ++i) {
        sum += elements[i]->Count(which, a, b, c);
    }
    return sum;
}

u32 CEffectGroupNode::Count(u32 which) {
    u32 sum = 0;
    for (u32 i = 0; i < elementCount; ++i) {
        sum += elements[i]->Count(which);
    }
    return sum;
}

void CEffectGroupNode::Notify(u64 a, u64 b) {
    for (u32 i = 0; i < elementCount; ++i) {
        elements[i]->Notify(a, b);
    }
}

void CEffectGroupNode::Step() {
    for (u32 i = 0; i < elementCount; ++i) {
        elements[i]->Step();
    }
}

void CEffectGroupNode::Advance() {
    for (u32 i = 0; i < elementCount; ++i) {
        elements[i]->Advance();
    }
}

} // namespace Effect
