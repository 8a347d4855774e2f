// The element loops that many vector host functions share: argument 0 the count n, then (array, start)
// pairs with stride 1, destinations first; each loop reads its inputs before writing, so a destination
// may be one of the sources.
#pragma once

#include "engine/script/host/host_call_arguments.h"
#include "engine/script/hostfunctions/pose/rig_math.h"

namespace wexo::pose::detail {

// n, D, S, then optional per-call scalars read by the caller: D[i] = f(S[i]).
template <class F> uint16_t UnaryVectorLoop(CHostCallArguments& args, F f) {
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const S_VECTOR4* s = d != nullptr ? args.Vectors(3, n) : nullptr;
    if (s == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 v = s[i];
        d[i] = f(v);
    }
    return 0;
}

template <class F> uint16_t UnaryVectorLoop(zop::CHostCallContext* context, const char* name, F f) {
    CHostCallArguments args(context, name);
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    return UnaryVectorLoop(args, f);
}

// n, D, A, B, then optional per-call scalars read by the caller: D[i] = f(A[i], B[i]).
template <class F> uint16_t BinaryVectorLoop(CHostCallArguments& args, F f) {
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const S_VECTOR4* a = d != nullptr ? args.Vectors(3, n) : nullptr;
    const S_VECTOR4* b = a != nullptr ? args.Vectors(5, n) : nullptr;
    if (b == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 x = a[i];
        const S_VECTOR4 y = b[i];
        d[i] = f(x, y);
    }
    return 0;
}

template <class F> uint16_t BinaryVectorLoop(zop::CHostCallContext* context, const char* name, F f) {
    CHostCallArguments args(context, name);
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    return BinaryVectorLoop(args, f);
}

// n, D, A, B, then per-call scalars read by the caller, with optional element strides of A and B in
// arguments strideSlot and strideSlot + 1 (1 when absent): D[i] = f(A[i * strideA], B[i * strideB]).
template <class F> uint16_t StridedBinaryVectorLoop(CHostCallArguments& args, int strideSlot, F f) {
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    const int32_t strideA = args.Has(strideSlot) ? args.Integer(strideSlot, 1) : 1;
    const int32_t strideB = args.Has(strideSlot + 1) ? args.Integer(strideSlot + 1, 1) : 1;
    S_VECTOR4* d = args.Vectors(1, n);
    const S_VECTOR4* a = d != nullptr ? args.Vectors(3, n, strideA) : nullptr;
    const S_VECTOR4* b = a != nullptr ? args.Vectors(5, n, strideB) : nullptr;
    if (b == nullptr) {
        return CHostCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 x = a[static_cast<int64_t>(i) * strideA];
        const S_VECTOR4 y = b[static_cast<int64_t>(i) * strideB];
        d[i] = f(x, y);
    }
    return 0;
}

// The strides of A and B in arguments 7 and 8.
template <class F> uint16_t StridedBinaryVectorLoop(zop::CHostCallContext* context, const char* name, F f) {
    CHostCallArguments args(context, name);
    if (!args.Fetch()) {
        return CHostCallArguments::Failed();
    }
    return StridedBinaryVectorLoop(args, 7, f);
}

} // namespace wexo::pose::detail
