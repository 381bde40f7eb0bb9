#include "QuivoPhysics/ArcCosine.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace QuivoPhysics {

namespace {

// fdlibm's constants, as bit patterns in the comments. pi and pi/2 are split
// in a high part of 24 bits and the rest.
const float kPiHigh = 0x1.921fb4p+1f;       // 0x40490fda
const float kHalfPiHigh = 0x1.921fb4p+0f;   // 0x3fc90fda
const float kHalfPiLow = 0x1.4442d0p-24f;   // 0x33a22168
// The rational approximation R(z) = p(z) / q(z) of (asin(sqrt z) - sqrt z) / sqrt z.
const float kP0 = 0x1.555556p-3f;           // 0x3e2aaaab
const float kP1 = -0x1.4d6120p-2f;          // 0xbea6b090
const float kP2 = 0x1.9c1550p-3f;           // 0x3e4e0aa8
const float kP3 = -0x1.48228cp-5f;          // 0xbd241146
const float kP4 = 0x1.9efe08p-11f;          // 0x3a4f7f04
const float kP5 = 0x1.23de10p-15f;          // 0x3811ef08
const float kQ1 = -0x1.33a272p+1f;          // 0xc019d139
const float kQ2 = 0x1.02ae5ap+1f;           // 0x4001572d
const float kQ3 = -0x1.6066c2p-1f;          // 0xbf303361
const float kQ4 = 0x1.3b8c5cp-4f;           // 0x3d9dc62e

// |x| as bits, compared with these.
const std::uint32_t kOneBits = 0x3f800000;      // 1
const std::uint32_t kHalfBits = 0x3f000000;     // 0.5
const std::uint32_t kTinyBits = 0x32800000;     // 2^-26: at or below it the result is pi/2
const std::uint32_t kHighBitsMask = 0xfffff000; // a square root's upper 12 significand bits

std::uint32_t bitsOf(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

float fromBits(std::uint32_t bits)
{
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

float rational(float z)
{
    const float p = z * (kP0 + z * (kP1 + z * (kP2 + z * (kP3 + z * (kP4 + z * kP5)))));
    const float q = 1.0f + z * (kQ1 + z * (kQ2 + z * (kQ3 + z * kQ4)));
    return p / q;
}

} // namespace

float ArcCosine::of(float x)
{
    const std::uint32_t bits = bitsOf(x);
    const std::uint32_t magnitude = bits & 0x7fffffff;
    const bool negative = (bits >> 31) != 0;
    if (magnitude == kOneBits) return negative ? kPiHigh + 2.0f * kHalfPiLow : 0.0f;
    if (magnitude > kOneBits) return std::numeric_limits<float>::quiet_NaN();
    if (magnitude < kHalfBits) {
        if (magnitude <= kTinyBits) return kHalfPiHigh + kHalfPiLow;
        return kHalfPiHigh - (x - (kHalfPiLow - x * rational(x * x)));
    }
    // Near -1 and 1: acos from the arc sine of sqrt((1 - |x|) / 2), doubled.
    const float z = (1.0f - std::fabs(x)) * 0.5f;
    const float s = std::sqrt(z);
    const float r = rational(z);
    if (negative) return kPiHigh - 2.0f * (s + (r * s - kHalfPiLow));
    // The root split in a high part, whose square is exact, and a correction.
    const float high = fromBits(bitsOf(s) & kHighBitsMask);
    const float correction = (z - high * high) / (s + high);
    return 2.0f * (high + (r * s + correction));
}

#if defined(__SSE2__)

namespace {

// ArcCosine::of in four lanes, each with the scalar operations in their
// order. A range that no lane is in is skipped, and where lanes differ every
// range needed is worked out in all four and each lane keeps its own. Beyond
// -1 and 1, and for a value that is not a number, the square root of a
// negative or not a number makes the result not a number; -1 needs no case
// of its own, as its formula gives exactly the scalar constant.
__m128 arcCosineFour(__m128 x)
{
    const __m128i bits = _mm_castps_si128(x);
    // Below 0x80000000, so the signed comparisons are right.
    const __m128i magnitude = _mm_and_si128(bits, _mm_set1_epi32(0x7fffffff));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 halfPiLow = _mm_set1_ps(kHalfPiLow);
    const __m128 small = _mm_castsi128_ps(_mm_cmplt_epi32(magnitude, _mm_set1_epi32(kHalfBits)));
    const int smallLanes = _mm_movemask_ps(small);

    const __m128 smallZ = _mm_mul_ps(x, x);
    const __m128 largeZ = _mm_mul_ps(_mm_sub_ps(one, _mm_castsi128_ps(magnitude)), _mm_set1_ps(0.5f));
    const __m128 z = smallLanes == 15 ? smallZ
                     : smallLanes == 0 ? largeZ
                                       : _mm_or_ps(_mm_and_ps(small, smallZ), _mm_andnot_ps(small, largeZ));
    __m128 p = _mm_add_ps(_mm_set1_ps(kP4), _mm_mul_ps(z, _mm_set1_ps(kP5)));
    p = _mm_add_ps(_mm_set1_ps(kP3), _mm_mul_ps(z, p));
    p = _mm_add_ps(_mm_set1_ps(kP2), _mm_mul_ps(z, p));
    p = _mm_add_ps(_mm_set1_ps(kP1), _mm_mul_ps(z, p));
    p = _mm_mul_ps(z, _mm_add_ps(_mm_set1_ps(kP0), _mm_mul_ps(z, p)));
    __m128 q = _mm_add_ps(_mm_set1_ps(kQ3), _mm_mul_ps(z, _mm_set1_ps(kQ4)));
    q = _mm_add_ps(_mm_set1_ps(kQ2), _mm_mul_ps(z, q));
    q = _mm_add_ps(one, _mm_mul_ps(z, _mm_add_ps(_mm_set1_ps(kQ1), _mm_mul_ps(z, q))));
    const __m128 r = _mm_div_ps(p, q);

    // |x| < 0.5, and pi/2 at or below 2^-26.
    __m128 nearZero = _mm_setzero_ps();
    if (smallLanes != 0) {
        nearZero = _mm_sub_ps(_mm_set1_ps(kHalfPiHigh), _mm_sub_ps(x, _mm_sub_ps(halfPiLow, _mm_mul_ps(x, r))));
        const __m128 tiny = _mm_castsi128_ps(_mm_cmplt_epi32(magnitude, _mm_set1_epi32(kTinyBits + 1)));
        nearZero = _mm_or_ps(_mm_and_ps(tiny, _mm_set1_ps(kHalfPiHigh + kHalfPiLow)), _mm_andnot_ps(tiny, nearZero));
        if (smallLanes == 15) return nearZero;
    }

    // |x| >= 0.5, either sign.
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 s = _mm_sqrt_ps(z);
    const __m128 rs = _mm_mul_ps(r, s);
    const int negativeLanes = _mm_movemask_ps(x) & ~smallLanes;
    const int positiveLanes = ~_mm_movemask_ps(x) & ~smallLanes & 15;
    __m128 large = _mm_setzero_ps();
    if (negativeLanes != 0) {
        large = _mm_sub_ps(_mm_set1_ps(kPiHigh), _mm_mul_ps(two, _mm_add_ps(s, _mm_sub_ps(rs, halfPiLow))));
    }
    if (positiveLanes != 0) {
        const __m128 high = _mm_and_ps(s, _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(kHighBitsMask))));
        const __m128 correction = _mm_div_ps(_mm_sub_ps(z, _mm_mul_ps(high, high)), _mm_add_ps(s, high));
        // 1 exactly gives 0 / 0 there; its arc cosine is 0.
        const __m128 nearOne = _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(bits, _mm_set1_epi32(kOneBits))),
                                             _mm_mul_ps(two, _mm_add_ps(high, _mm_add_ps(rs, correction))));
        if (negativeLanes == 0) {
            large = nearOne;
        } else {
            const __m128 negative = _mm_castsi128_ps(_mm_srai_epi32(bits, 31));
            large = _mm_or_ps(_mm_and_ps(negative, large), _mm_andnot_ps(negative, nearOne));
        }
    }
    if (smallLanes == 0) return large;
    return _mm_or_ps(_mm_and_ps(small, nearZero), _mm_andnot_ps(small, large));
}

} // namespace

void ArcCosine::ofMany(const float* in, float* out, int count)
{
    int k = 0;
    for (; k + 4 <= count; k += 4) _mm_storeu_ps(out + k, arcCosineFour(_mm_loadu_ps(in + k)));
    if (k == count) return;
    // The last one to three values, in lanes padded with ones.
    float lanes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; k + i < count; ++i) lanes[i] = in[k + i];
    _mm_storeu_ps(lanes, arcCosineFour(_mm_loadu_ps(lanes)));
    for (int i = 0; k + i < count; ++i) out[k + i] = lanes[i];
}

#else

void ArcCosine::ofMany(const float* in, float* out, int count)
{
    for (int k = 0; k < count; ++k) out[k] = of(in[k]);
}

#endif

} // namespace QuivoPhysics
