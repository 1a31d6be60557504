#pragma once

#include "core/double_double.h"

// sum over i of series[i] * z^i by Horner's rule. The terms from pairTerms on
// are small enough that plain doubles keep them to the precision the sum
// needs; the first pairTerms are added in double-double.
inline DoubleDouble sumPowerSeries(const DoubleDouble* series, int terms, int pairTerms,
                                   DoubleDouble z) {
    double tail = series[terms - 1].hi;
    for (int i = terms - 2; i >= pairTerms; --i) tail = tail * z.hi + series[i].hi;
    DoubleDouble sum = dd::fromDouble(tail);
    for (int i = pairTerms - 1; i >= 0; --i) sum = dd::add(dd::multiply(sum, z), series[i]);
    return sum;
}

// x * x, for a double-double x.
inline DoubleDouble squareOf(DoubleDouble x) {
    const DoubleDouble product = dd::twoProduct(x.hi, x.hi);
    return dd::fastTwoSum(product.hi, product.lo + 2.0 * x.hi * x.lo);
}
