// The comb sort screens sort their small fixed arrays with, through a comparer that says when one
// element belongs after another and copies elements.
#pragma once

#include <cstdint>

template <class T> class IArraySortComparer {
public:
    virtual ~IArraySortComparer() = default;
    // True when a belongs after b.
    virtual bool Compare(const T& a, const T& b) const = 0;
    virtual void Copy(T* destination, const T& source) const { *destination = source; }
};

// Gap count x 10 / 13 (9 and 10 become 11, at least 1), shrinking by the same factor; then passes at gap 1
// until one makes no exchange or its last exchange is at the first pair. Descending sorts exchange a pair
// when the second belongs after the first, so equal elements never swap (and the gap-1 passes end).
// Always true; counts 0 and 1 are left alone.
template <class T>
bool ArrayCombSort(T* elements, int32_t count, const IArraySortComparer<T>& comparer, bool descending) {
    if (!elements || count < 2) {
        return true;
    }
    const auto shouldSwap = [&](const T& first, const T& second) {
        return descending ? comparer.Compare(second, first) : comparer.Compare(first, second);
    };
    const auto pass = [&](int32_t gap) {
        int32_t lastSwap = -1;
        for (int32_t i = gap; i < count; ++i) {
            if (shouldSwap(elements[i - gap], elements[i])) {
                T temporary;
                comparer.Copy(&temporary, elements[i - gap]);
                comparer.Copy(&elements[i - gap], elements[i]);
                comparer.Copy(&elements[i], temporary);
                lastSwap = i - gap;
            }
        }
        return lastSwap;
    };
    int32_t gap = count * 10 / 13;
    int32_t lastSwap = -1;
    do {
        const int32_t used = gap <= 0 ? 1 : (gap == 9 || gap == 10 ? 11 : gap);
        lastSwap = pass(used);
        gap = used * 10 / 13;
    } while (gap > 0);
    while (lastSwap > 0) {
        lastSwap = pass(1);
    }
    return true;
}
