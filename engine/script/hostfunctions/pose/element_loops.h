// The element loops that many vector host functions share: argument 0 the count n, then (array, start)
// pairs with stride 1, destinations first; each loop reads its inputs before writing, so a destination
// may be one of the sources.
#pragma once

#include "engine/script/hostfunctions/pose/call_arguments.h"
#include "engine/script/hostfunctions/pose/rig_math.h"

namespace wexo::pose::detail {

// n, D, S: D[i] = f(S[i]).
template <class F> uint16_t UnaryVectorLoop(zop::CHostCallContext* context, const char* name, F f) {
    CCallArguments args(context, name);
    if (!args.Fetch()) {
        return CCallArguments::Failed();
    }
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const S_VECTOR4* s = d != nullptr ? args.Vectors(3, n) : nullptr;
    if (s == nullptr) {
        return CCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 v = s[i];
        d[i] = f(v);
    }
    return 0;
}

// n, D, A, B, then optional per-call scalars read by the caller: D[i] = f(A[i], B[i]).
template <class F> uint16_t BinaryVectorLoop(CCallArguments& args, F f) {
    const int32_t n = args.Integer(0);
    if (n <= 0) {
        return 0;
    }
    S_VECTOR4* d = args.Vectors(1, n);
    const S_VECTOR4* a = d != nullptr ? args.Vectors(3, n) : nullptr;
    const S_VECTOR4* b = a != nullptr ? args.Vectors(5, n) : nullptr;
    if (b == nullptr) {
        return CCallArguments::Failed();
    }
    for (int32_t i = 0; i < n; ++i) {
        const S_VECTOR4 x = a[i];
        const S_VECTOR4 y = b[i];
        d[i] = f(x, y);
    }
    return 0;
}

template <class F> uint16_t BinaryVectorLoop(zop::CHostCallContext* context, const char* name, F f) {
    CCallArguments args(context, name);
    if (!args.Fetch()) {
        return CCallArguments::Failed();
    }
    return BinaryVectorLoop(args, f);
}

} // namespace wexo::pose::detail
