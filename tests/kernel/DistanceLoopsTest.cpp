/*
 * Checks that the AVX2 distance loops, where the processor has them, agree with the portable
 * loops. Quantised differences and integer axis dot products must match exactly, coarse block
 * distances within a relative 1e-5, and full classifier readings within one distance unit. The
 * fixture draws every input from a fixed-seed Mersenne Twister, so a failure repeats on every run.
 * A last test checks the portable quantiser's rounding against directly computed differences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "TestDictionary.h"
#include "kernel/GlyphClassifier.h"
#include "kernel/GlyphDistance.h"
#include "tests/TestPrerequisites.h"

using namespace glyph;

namespace {

class FastDistanceLoops : public ::testing::Test {
protected:
    void SetUp() override {
        fast_ = Avx2DistanceLoops();
        if (fast_ == nullptr) GTEST_SKIP() << "the processor has no AVX2: only the portable loops run here";
    }
    std::vector<float> Random(size_t n, float spread) {
        std::uniform_real_distribution<float> uniform(-spread, spread);
        std::vector<float> v(n);
        for (float &x : v) x = uniform(random_);
        return v;
    }
    const DistanceLoops &portable_ = PortableDistanceLoops();
    const DistanceLoops *fast_ = nullptr;
    // With a fixed seed, each Random() and byte draw is the same on every run, provided the order
    // of the draws in the loops stays the same.
    std::mt19937 random_{1234};
};

}  // namespace

// Lengths around the vector widths, the real projection and the longest one.
TEST_F(FastDistanceLoops, QuantisedDifferencesAndAxisSumsMatchThePortableLoopsExactly) {
    for (int n : {1, 7, 8, 15, 16, 17, 33, 160, kFeatureDims}) {
        // Zero axes checks that the loop writes nothing but leaves the guard slot alone.
        for (int axisCount : {0, 1, 3, 8}) {
            const std::vector<float> a = Random(n, 3.0f), b = Random(n, 3.0f);
            std::vector<int8_t> axes(size_t(axisCount) * n);
            std::uniform_int_distribution<int> byte(-128, 127);
            for (int8_t &x : axes) x = int8_t(byte(random_));
            std::vector<int16_t> qp(n), qf(n);
            float stepP = -1, stepF = -1;
            const float sp = portable_.quantisedDifference(a.data(), b.data(), n, qp.data(), &stepP);
            const float sf = fast_->quantisedDifference(a.data(), b.data(), n, qf.data(), &stepF);
            EXPECT_EQ(qp, qf) << n;
            EXPECT_EQ(stepP, stepF) << n;
            // The squared sum may differ with summation order, so it is compared with a relative
            // tolerance, while the quantised values and the step must match bit for bit.
            EXPECT_NEAR(sp, sf, 1e-5f * sp) << n;
            // The value 7 in the extra slot is a guard: with axisCount 3, entries 0 to 2 are
            // written and entry 3 must still read 7.
            std::vector<int32_t> dp(axisCount + 1, 7), df(axisCount + 1, 7);
            portable_.axisDots(axes.data(), qp.data(), n, axisCount, dp.data());
            fast_->axisDots(axes.data(), qf.data(), n, axisCount, df.data());
            EXPECT_EQ(dp, df) << n << " x " << axisCount;
            EXPECT_EQ(df[axisCount], 7) << "wrote past the last axis";
        }
    }
}

TEST_F(FastDistanceLoops, CoarseDistancesMatchThePortableLoops) {
    for (int dims : {1, 2, 5, 32, 160}) {
        for (size_t blocks : {size_t(0), size_t(1), size_t(2), size_t(5)}) {
            // Data holds blocks * 8 rows of dims floats, giving one distance per row; the outputs
            // hold blocks * 8 distances plus a -1 guard, and zero blocks must write nothing at
            // all.
            const std::vector<float> data = Random(blocks * dims * 8, 4.0f), query = Random(dims, 4.0f);
            std::vector<float> p(blocks * 8 + 1, -1.0f), f(blocks * 8 + 1, -1.0f);
            portable_.coarseDistances(data.data(), query.data(), dims, blocks, p.data());
            fast_->coarseDistances(data.data(), query.data(), dims, blocks, f.data());
            // The tolerance is relative to the portable distance, so a portable distance of 0
            // demands an exact 0.
            for (size_t i = 0; i < blocks * 8; ++i) EXPECT_NEAR(p[i], f[i], 1e-5f * p[i]) << dims << " " << i;
            EXPECT_EQ(f[blocks * 8], -1.0f) << "wrote past the last block";
        }
    }
}

TEST_F(FastDistanceLoops, ClassifierReadsTheSameWithEitherLoops) {
    const std::vector<uint8_t> &dictionary = glyphtest::SmallDictionary();
    if (dictionary.empty()) KX_SKIP_UNLESS_CI() << "no test font installed";
    std::string error;
    // Both classifiers come from the same dictionary bytes and differ only in the loops they use.
    auto portable = GlyphClassifier::Create(dictionary.data(), &error, portable_);
    auto fast = GlyphClassifier::Create(dictionary.data(), &error, *fast_);
    ASSERT_TRUE(portable && fast) << error;
    int compared = 0;
    for (uint16_t code : glyphtest::SmallClassList()) {
        for (int size : {14, 30}) {
            GrayCrop crop;
            // Font index 1 renders crops with the second test font found; codes that font cannot
            // render, or a missing second font, are skipped.
            if (!glyphtest::RenderCrop(code, size, &crop, 1)) continue;
            uint16_t pc[kCandidates], pd[kCandidates], fc[kCandidates], fd[kCandidates];
            ASSERT_TRUE(portable->Recognize(crop.pixels.data(), crop.height, crop.width, pc, pd));
            ASSERT_TRUE(fast->Recognize(crop.pixels.data(), crop.height, crop.width, fc, fd));
            ++compared;
            // Rounding order may move a distance by one unit, and so swap
            // candidates that close or push out a last one that close.
            EXPECT_TRUE(pc[0] == fc[0] || std::abs(int(pd[0]) - int(pd[1])) <= 1) << code;
            // For each portable candidate up to the first 0 code, the fast list must hold it
            // within one unit of distance. Otherwise it must be the last portable slot, pushed out
            // by a near tie.
            for (int i = 0; i < kCandidates && pc[i] != 0; ++i) {
                const int j = int(std::find(fc, fc + kCandidates, pc[i]) - fc);
                if (j == kCandidates) {
                    EXPECT_EQ(i, kCandidates - 1) << code;
                    continue;
                }
                EXPECT_LE(std::abs(int(pd[i]) - int(fd[j])), 1) << code << " " << i;
            }
        }
    }
    // More than 50 compared crops keeps the test from passing while skipping most renders.
    EXPECT_GT(compared, 50);
}

// The portable loops are the reference: check their rounding contract too.
TEST(PortableDistanceLoops, DifferenceStepsStayWithinHalfAStep) {
    // The third case has differences of 2e6, so the step is large and the difference of 1.0 rounds
    // to near 0 steps, yet it must still lie within half a step.
    const struct {
        std::vector<float> a, b;
    } cases[] = {
        {{1.0f, -2.0f, 0.5f}, {0.0f, 0.0f, 0.5f}},
        {{3.0f, 3.0f}, {3.0f, 3.0f}},  // no difference at all
        {{1e6f, -1e6f, 1.0f}, {-1e6f, 1e6f, 0.0f}},
    };
    for (const auto &c : cases) {
        const int n = int(c.a.size());
        std::vector<int16_t> q(n);
        float step = -1.0f;
        const float squared = PortableDistanceLoops().quantisedDifference(c.a.data(), c.b.data(), n, q.data(), &step);
        float expected = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float d = c.a[i] - c.b[i];
            expected += d * d;
            // Each quantised value stays within plus or minus kDifferenceSteps steps.
            EXPECT_LE(std::abs(q[i]), kDifferenceSteps);
            // Half a step is the rounding bound; the added relative 1e-6 allows for float error in
            // large products such as 2e6.
            EXPECT_NEAR(q[i] * step, d, step * 0.5f + std::fabs(d) * 1e-6f);
        }
        // The returned sum uses the unquantised differences; in the first case it is 1 + 4 + 0 =
        // 5.
        EXPECT_FLOAT_EQ(squared, expected);
    }
}
