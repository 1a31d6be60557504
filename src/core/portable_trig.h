#pragma once

// Sine, cosine and arc tangent that give the same bits on every build and
// platform: written with IEEE additions, multiplications, divisions and
// exact bit operations only, they do not depend on the C library's maths,
// which differs in the last bit between glibc (native) and musl
// (WebAssembly). The simulation uses these, so that two machines running the
// same keys stay in step. Each result is the correctly rounded value (to
// nearest) but for vanishingly rare arguments, where it is still within an
// ulp; NaN, infinities, zeros and their signs follow the C library's rules.
namespace portable {

double sin(double x);
double cos(double x);
double atan2(double y, double x);

}  // namespace portable
