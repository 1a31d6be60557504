#pragma once

inline constexpr double kPi = 3.141592653589793;

// kPi multiplied by itself, one factor at a time, as the figures built on it
// were worked out.
constexpr double piToThePower(int exponent) {
    double product = 1.0;
    for (int i = 0; i < exponent; ++i) product *= kPi;
    return product;
}
