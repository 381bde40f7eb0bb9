#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "QuivoPhysics/ArcCosine.h"

namespace ArcCosineTests {

using QuivoPhysics::ArcCosine;

namespace {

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

// Every stride-th float of [-1, 1], both signs, with the ends.
std::vector<float> sampleOfTheDomain(std::uint32_t stride)
{
    std::vector<float> values;
    for (std::uint32_t magnitude = 0; magnitude <= 0x3f800000u; magnitude += stride) {
        values.push_back(fromBits(magnitude));
        values.push_back(fromBits(magnitude | 0x80000000u));
    }
    values.push_back(1.0f);
    values.push_back(-1.0f);
    return values;
}

} // namespace

// Bit patterns of acosf from the C library the recorded trajectories were made
// with (glibc 2.36), at the ends and either side of the borders between the
// approximation's ranges.
TEST(ArcCosineTest, MatchesTheRecordedLibraryResultsToTheBit)
{
    const struct {
        float x;
        std::uint32_t bits;
    } cases[] = {
        {0.0f, 0x3fc90fdb},           {-0.0f, 0x3fc90fdb},          {1.0f, 0x00000000},
        {-1.0f, 0x40490fdb},          {0.5f, 0x3f860a92},           {-0.5f, 0x40060a92},
        {0x1.fffffep-2f, 0x3f860a92}, {-0x1.fffffep-2f, 0x40060a92}, {0x1.fffffep-1f, 0x39b504f3},
        {-0x1.fffffep-1f, 0x40490a32}, {0x1p-26f, 0x3fc90fdb},        {0x1.000002p-26f, 0x3fc90fdb},
        {0x1.333334p-2f, 0x3fa20faf}, {-0x1.666666p-1f, 0x4016280a}, {0x1.fff2e4p-1f, 0x3c67b9d5},
        {-0x1.f9adp-4f, 0x3fd8e79c},  {0x1.6a09e6p-1f, 0x3f490fdb},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bitsOf(ArcCosine::of(c.x)), c.bits) << std::hexfloat << c.x;
        float many = 0.0f;
        ArcCosine::ofMany(&c.x, &many, 1);
        EXPECT_EQ(bitsOf(many), c.bits) << std::hexfloat << c.x;
    }
}

// Within one unit in the last place of the arc cosine in double precision,
// over a sample of the whole domain.
TEST(ArcCosineTest, IsWithinOneUlpOfTheDoublePrecisionArcCosine)
{
    for (const float x : sampleOfTheDomain(1021)) {
        const float r = ArcCosine::of(x);
        const double exact = std::acos(static_cast<double>(x));
        const double ulp = static_cast<double>(std::nextafter(r, 4.0f)) - static_cast<double>(r);
        ASSERT_LE(std::fabs(static_cast<double>(r) - exact), ulp) << std::hexfloat << x;
    }
}

// The four-at-a-time path gives the single one's results, at every place in
// a group and for every length of the last, partial group.
TEST(ArcCosineTest, ManyAtOnceMatchesOneAtATimeToTheBit)
{
    const std::vector<float> values = sampleOfTheDomain(4093);
    for (int count = 1; count <= 7; ++count) {
        for (std::size_t first = 0; first + static_cast<std::size_t>(count) <= values.size(); first += 97) {
            float out[7];
            ArcCosine::ofMany(values.data() + first, out, count);
            for (int k = 0; k < count; ++k) {
                ASSERT_EQ(bitsOf(out[k]), bitsOf(ArcCosine::of(values[first + k])))
                    << std::hexfloat << values[first + k];
            }
        }
    }
    // In place, as the world takes them.
    std::vector<float> inPlace(values.begin(), values.begin() + 1001);
    ArcCosine::ofMany(inPlace.data(), inPlace.data(), static_cast<int>(inPlace.size()));
    for (std::size_t k = 0; k < inPlace.size(); ++k) ASSERT_EQ(bitsOf(inPlace[k]), bitsOf(ArcCosine::of(values[k])));
}

TEST(ArcCosineTest, OutsideTheDomainIsNotANumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float outside[] = {nan, -nan, inf, -inf, 1.5f, -0x1.000002p+0f, 0x1.000002p+0f};
    float many[7];
    ArcCosine::ofMany(outside, many, 7);
    for (int k = 0; k < 7; ++k) {
        EXPECT_TRUE(std::isnan(ArcCosine::of(outside[k]))) << outside[k];
        EXPECT_TRUE(std::isnan(many[k])) << outside[k];
    }
}

} // namespace ArcCosineTests
