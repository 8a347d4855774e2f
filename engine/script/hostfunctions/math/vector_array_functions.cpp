// Vector arrays for scripts: making, filling, reading and writing lanes, copying (strided, gathered by
// index, selected by flags), swapping, splitting into decimal arrays, and constant fills.
#include "engine/script/hostfunctions/math/math_call.h"
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "engine/script/hostfunctions/math/object_parameter_view.h"

#include "engine/script/vm/host_call_context.h"

#include <cstring>

namespace wexo::math {

using qhgl::S_VECTOR4;

namespace {

uint16_t FillConstant(zop::CHostCallContext* context, const S_VECTOR4& value) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        d[i] = value;
    }
    return 0;
}

// Lanes selected by bits 0-3 of a mask.
int SelectedLanes(int32_t mask) {
    int lanes = 0;
    for (int k = 0; k < 4; ++k) {
        lanes += (mask >> k) & 1;
    }
    return lanes;
}

// Reads the index values 0 .. count - 1 of an IntegerArray and checks that every block they name lies
// inside an array of `available` vectors.
bool IndexesInside(const S_ARRAY_COMPOSITION& indexes, int32_t count, int64_t block, int64_t available) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t k = 0;
        if (!ReadIntegerElement(indexes, i, &k) || k < 0 ||
            (static_cast<int64_t>(k) + 1) * block > available) {
            return false;
        }
    }
    return true;
}

} // namespace

uint16_t Vector4Array(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    S_VECTOR4 fill{0.0f, 0.0f, 0.0f, 0.0f};
    // At most four lanes; further values have nowhere to go and are ignored.
    for (int k = 1; k < call.ArgumentCount() && k <= 4; ++k) {
        fill[k - 1] = call.Number(k, 0.0f);
    }
    S_VECTOR4* data = call.PushNewVectors(call.Count());
    if (data != nullptr) {
        for (int64_t i = 0; i < call.Loop(); ++i) {
            data[i] = fill;
        }
    }
    return 1;
}

uint16_t Vector4ArrayFill(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    const int64_t m = call.Integer(1) > 0 ? call.Integer(1) : 0;
    S_VECTOR4* d = call.Vectors(2, n * m);
    const S_VECTOR4* s = call.Vectors(4, n > 0 ? m : 0);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < m; ++j) {
            d[i * m + j] = s[j];
        }
    }
    return 0;
}

uint16_t Vector4ArrayFillWithDecimal(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    const int64_t m = call.Integer(1) > 0 ? call.Integer(1) : 0;
    // The buffer holds four vectors; a longer run would read past it.
    if (m > 4 || call.ArgumentCount() > 4 + 16) {
        return CMathCall::Failed();
    }
    S_VECTOR4* d = call.Vectors(2, n * m);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    S_VECTOR4 buffer[4] = {};
    for (int k = 0; 4 + k < call.ArgumentCount(); ++k) {
        buffer[k / 4][k % 4] = call.Decimal(4 + k, 0.0f);
    }
    for (int64_t i = 0; i < n; ++i) {
        for (int64_t j = 0; j < m; ++j) {
            d[i * m + j] = buffer[j];
        }
    }
    return 0;
}

uint16_t Vector4ArrayWithObjectParameter(zop::CHostCallContext* context) {
    // This one reads its six arguments into a buffer of its own rather than the call record's.
    constexpr int kArguments = 6;
    if (context->GetArgumentCount() != kArguments) {
        context->DiscardArguments();
        return CMathCall::Failed();
    }
    zop::S_VALUE slots[kArguments];
    if (!context->FetchArguments(slots)) {
        return CMathCall::Failed();
    }
    int32_t limit = 0, arrayOffset = 0, element = 0, hash = 0, first = 0;
    bool view = false;
    slots[0].ReadInteger(&limit);
    slots[1].ReadInteger(&arrayOffset);
    slots[2].ReadInteger(&element);
    slots[3].ReadInteger(&hash);
    slots[4].ReadInteger(&first);
    slots[5].ReadBoolean(&view);
    auto* arena = static_cast<S_SCRIPT_CALL_ARENA*>(context->GetCallRecord());
    S_OBJECT_PARAMETER parameter;
    // A missing object or parameter answers no array, like a parameter of another kind.
    if (arena == nullptr ||
        !FindObjectParameter(arena, arrayOffset, element, static_cast<uint32_t>(hash), &parameter) ||
        (parameter.m_kind != E_PROPERTY_VECTOR4 && parameter.m_kind != E_PROPERTY_MATRIX44)) {
        context->PushInteger(0);
        return 1;
    }
    const uint64_t perElement = parameter.m_kind == E_PROPERTY_MATRIX44 ? 4 : 1;
    const uint64_t g = parameter.m_count;
    const uint64_t start = static_cast<uint32_t>(first) < g ? static_cast<uint32_t>(first) : g;
    const uint64_t available = perElement * (g - start);
    uint64_t count = static_cast<uint32_t>(limit) < available ? static_cast<uint32_t>(limit) : available;
    if (count > kScriptArrayCountMask) {
        count = kScriptArrayCountMask;
    }
    uint32_t typeCode = MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, static_cast<uint32_t>(count));
    if (view) {
        typeCode |= 0x80000000u;
    }
    S_SCRIPT_ARRAY* array = MakeScriptArray(
        arena, S_SCRIPT_ARRAY_REF{parameter.m_data + perElement * start * 16, typeCode}, false);
    context->PushInteger(array != nullptr ? static_cast<int32_t>(GetScriptArrayOffset(arena, array)) : 0);
    return 1;
}

uint16_t VectorGetElements(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    const S_VECTOR4* a = call.Vectors(1, n);
    const int32_t mask = call.Integer(3);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    const int64_t total = n * SelectedLanes(mask);
    if (total > 0xFFFE) {
        return CMathCall::Failed(); // more values than one host call can report
    }
    for (int k = 0; k < 4; ++k) {
        if (((mask >> k) & 1) == 0) {
            continue;
        }
        for (int64_t i = 0; i < n; ++i) {
            call.PushDecimal(a[i][k]);
        }
    }
    return static_cast<uint16_t>(total);
}

uint16_t VectorSetElements(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* d = call.Vectors(1, n);
    const int32_t mask = call.Integer(3);
    // One value argument per selected lane of every element.
    if (!call.Ok() || 4 + n * SelectedLanes(mask) > call.ArgumentCount()) {
        return CMathCall::Failed();
    }
    int next = 4;
    for (int k = 0; k < 4; ++k) {
        if (((mask >> k) & 1) == 0) {
            continue;
        }
        for (int64_t i = 0; i < n; ++i) {
            call.Slot(next++).ReadDecimal(&d[i][k]);
        }
    }
    return 0;
}

namespace {

uint16_t Copy(zop::CHostCallContext* context, bool wholeVectors) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    const int64_t td = call.StrideAt(5);
    const int64_t ts = call.StrideAt(6);
    S_VECTOR4* d = call.Vectors(1, n, td);
    const S_VECTOR4* s = call.Vectors(3, n, ts);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    if (wholeVectors && td == 1 && ts == 1) {
        if (n > 0) {
            std::memmove(static_cast<void*>(d), s, static_cast<size_t>(n) * sizeof(S_VECTOR4));
        }
        return 0;
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 v = s[i * ts];
        S_VECTOR4& out = d[i * td];
        out.x = v.x;
        out.y = v.y;
        out.z = v.z;
        if (wholeVectors) {
            out.w = v.w;
        }
    }
    return 0;
}

} // namespace

uint16_t VectorCopy(zop::CHostCallContext* context) {
    return Copy(context, true);
}
uint16_t VectorCopyXYZ(zop::CHostCallContext* context) {
    return Copy(context, false);
}

uint16_t VectorCopyWithIndexArray(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t b = call.Count();
    zop::S_HANDLE reference;
    S_ARRAY_COMPOSITION indexes;
    if (!call.Handle(5, &reference) || !ReadArrayComposition(reference, &indexes)) {
        return CMathCall::Failed();
    }
    const int32_t blocks = b > 0 && indexes.m_count > 0 ? indexes.m_count : 0;
    S_VECTOR4* d = call.VectorBlocks(1, blocks, b, b);
    int64_t available = 0;
    const S_VECTOR4* s =
        static_cast<const S_VECTOR4*>(call.ArrayFromStart(3, CMathCall::kVectorBytes, &available));
    // Every gathered block is checked before anything is written.
    if (!call.Ok() || !IndexesInside(indexes, blocks, b, available)) {
        return CMathCall::Failed();
    }
    for (int32_t i = 0; i < blocks; ++i) {
        int32_t k = 0;
        ReadIntegerElement(indexes, i, &k);
        for (int64_t j = 0; j < b; ++j) {
            d[i * b + j] = s[k * b + j];
        }
    }
    return 0;
}

uint16_t VectorCopyWith2IndexArray(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t b = call.Count();
    zop::S_HANDLE destinationReference, sourceReference;
    S_ARRAY_COMPOSITION destinationIndexes, sourceIndexes;
    if (!call.Handle(5, &destinationReference) || !call.Handle(6, &sourceReference) ||
        !ReadArrayComposition(destinationReference, &destinationIndexes) ||
        !ReadArrayComposition(sourceReference, &sourceIndexes)) {
        return CMathCall::Failed();
    }
    const int32_t blocks = b > 0 && destinationIndexes.m_count > 0 ? destinationIndexes.m_count : 0;
    int64_t destinationAvailable = 0, sourceAvailable = 0;
    S_VECTOR4* d =
        static_cast<S_VECTOR4*>(call.ArrayFromStart(1, CMathCall::kVectorBytes, &destinationAvailable));
    const S_VECTOR4* s =
        static_cast<const S_VECTOR4*>(call.ArrayFromStart(3, CMathCall::kVectorBytes, &sourceAvailable));
    if (!call.Ok() || !IndexesInside(destinationIndexes, blocks, b, destinationAvailable) ||
        !IndexesInside(sourceIndexes, blocks, b, sourceAvailable)) {
        return CMathCall::Failed();
    }
    for (int32_t i = 0; i < blocks; ++i) {
        int32_t dk = 0, sk = 0;
        ReadIntegerElement(destinationIndexes, i, &dk);
        ReadIntegerElement(sourceIndexes, i, &sk);
        for (int64_t j = 0; j < b; ++j) {
            d[dk * b + j] = s[sk * b + j];
        }
    }
    return 0;
}

uint16_t VectorSwap(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    S_VECTOR4* a = call.Vectors(1, n);
    S_VECTOR4* b = call.Vectors(3, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        const S_VECTOR4 t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
    return 0;
}

uint16_t VectorSelectWithBooleanArray(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    // Argument order as the body reads it: b, D (1-2), flags (3), A (4-5), stride of A (6), B (7-8),
    // stride of B (9, optional).
    const int64_t b = call.Count();
    zop::S_HANDLE reference;
    S_ARRAY_COMPOSITION flags;
    if (!call.Handle(3, &reference) || !ReadArrayComposition(reference, &flags)) {
        return CMathCall::Failed();
    }
    const int32_t blocks = b > 0 && flags.m_count > 0 ? flags.m_count : 0;
    if (static_cast<uint32_t>(blocks) > flags.m_array.GetLength()) {
        return CMathCall::Failed(); // a count beyond the flags themselves
    }
    const int64_t ta = call.StrideAt(6);
    const int64_t tb = call.StrideAt(9);
    S_VECTOR4* d = call.VectorBlocks(1, blocks, b, b);
    const S_VECTOR4* a = call.VectorBlocks(4, blocks, ta * b, b);
    const S_VECTOR4* bs = call.VectorBlocks(7, blocks, tb * b, b);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int32_t i = 0; i < blocks; ++i) {
        bool flag = false;
        if (!ReadBooleanElement(flags, i, &flag)) {
            return CMathCall::Failed();
        }
        const S_VECTOR4* from = flag ? a + i * ta * b : bs + i * tb * b;
        for (int64_t j = 0; j < b; ++j) {
            d[i * b + j] = from[j];
        }
    }
    return 0;
}

uint16_t VectorToFloatXYZ(zop::CHostCallContext* context) {
    CMathCall call(context);
    if (!call.Fetch()) {
        return CMathCall::Failed();
    }
    const int64_t n = call.Loop();
    float* x = call.Decimals(1, n);
    float* y = call.Decimals(3, n);
    float* z = call.Decimals(5, n);
    const S_VECTOR4* v = call.Vectors(7, n);
    if (!call.Ok()) {
        return CMathCall::Failed();
    }
    for (int64_t i = 0; i < n; ++i) {
        x[i] = v[i].x;
        y[i] = v[i].y;
        z[i] = v[i].z;
    }
    return 0;
}

uint16_t VectorUnitX(zop::CHostCallContext* context) {
    return FillConstant(context, {1.0f, 0.0f, 0.0f, 0.0f});
}
uint16_t VectorUnitY(zop::CHostCallContext* context) {
    return FillConstant(context, {0.0f, 1.0f, 0.0f, 0.0f});
}
uint16_t VectorUnitZ(zop::CHostCallContext* context) {
    return FillConstant(context, {0.0f, 0.0f, 1.0f, 0.0f});
}
uint16_t VectorUnitW(zop::CHostCallContext* context) {
    return FillConstant(context, {0.0f, 0.0f, 0.0f, 1.0f});
}
uint16_t VectorZero(zop::CHostCallContext* context) {
    return FillConstant(context, {0.0f, 0.0f, 0.0f, 0.0f});
}
uint16_t VectorZeroHomo(zop::CHostCallContext* context) {
    return FillConstant(context, {0.0f, 0.0f, 0.0f, 1.0f});
}

} // namespace wexo::math
