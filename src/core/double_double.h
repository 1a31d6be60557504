#pragma once

// A number held as the unevaluated sum of two doubles, hi + lo with
// |lo| <= half an ulp of hi: about 106 bits, built from nothing but IEEE
// additions and multiplications, each correctly rounded, so that it gives the
// same bits on every build. No fused multiply-add: the exact product comes from
// Veltkamp's split and Dekker's product, which a build with or without an FMA
// instruction computes alike (the build turns contraction off). The arguments
// of the products must stay well inside the double range (|x| < 2^995), which
// the trigonometry guarantees by reducing and scaling first.
struct DoubleDouble {
    double hi;
    double lo;
};

namespace dd {

// a + b exactly, for any a and b (Knuth).
inline DoubleDouble twoSum(double a, double b) {
    const double sum = a + b;
    const double bPart = sum - a;
    const double aPart = sum - bPart;
    return {sum, (a - aPart) + (b - bPart)};
}

// a + b exactly, when |a| >= |b| or a is zero (Dekker).
inline DoubleDouble fastTwoSum(double a, double b) {
    const double sum = a + b;
    return {sum, b - (sum - a)};
}

// a cut into two halves of at most 26 significant bits each (Veltkamp).
inline DoubleDouble split(double a) {
    const double kSplitter = 134217729.0;  // 2^27 + 1
    const double scaled = kSplitter * a;
    const double high = scaled - (scaled - a);
    return {high, a - high};
}

// a * b exactly (Dekker): the halves' products are exact in a double.
inline DoubleDouble twoProduct(double a, double b) {
    const double product = a * b;
    const DoubleDouble x = split(a);
    const DoubleDouble y = split(b);
    const double error = ((x.hi * y.hi - product) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return {product, error};
}

inline DoubleDouble fromDouble(double a) { return {a, 0.0}; }

inline DoubleDouble negate(DoubleDouble a) { return {-a.hi, -a.lo}; }

// a + b, relative error at most about 2^-104 of the sum even under
// cancellation (both halves summed exactly before renormalising).
inline DoubleDouble add(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble high = twoSum(a.hi, b.hi);
    const DoubleDouble low = twoSum(a.lo, b.lo);
    DoubleDouble sum = fastTwoSum(high.hi, high.lo + low.hi);
    return fastTwoSum(sum.hi, sum.lo + low.lo);
}

inline DoubleDouble add(DoubleDouble a, double b) {
    const DoubleDouble high = twoSum(a.hi, b);
    return fastTwoSum(high.hi, high.lo + a.lo);
}

inline DoubleDouble subtract(DoubleDouble a, DoubleDouble b) { return add(a, negate(b)); }

inline DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble product = twoProduct(a.hi, b.hi);
    return fastTwoSum(product.hi, product.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DoubleDouble multiply(DoubleDouble a, double b) {
    const DoubleDouble product = twoProduct(a.hi, b);
    return fastTwoSum(product.hi, product.lo + a.lo * b);
}

// a / b: a first quotient, then the quotient of the exact remainder.
inline DoubleDouble divide(DoubleDouble a, DoubleDouble b) {
    const double first = a.hi / b.hi;
    const DoubleDouble remainder = subtract(a, multiply(b, first));
    const double second = remainder.hi / b.hi;
    return fastTwoSum(first, second);
}

// Whether hi is surely the nearest double to the number that `value`
// approximates, given that the two lie within relativeError * |hi| of each
// other: true when both ends of that interval round to hi.
inline bool roundsSurely(DoubleDouble value, double relativeError) {
    const double error = relativeError * (value.hi < 0.0 ? -value.hi : value.hi);
    return value.hi + (value.lo + error) == value.hi && value.hi + (value.lo - error) == value.hi;
}

}  // namespace dd
