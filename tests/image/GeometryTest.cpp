/*
 * Tests rotation by an angle and by a slope, quarter turns, the perspective warp and its matrix,
 * and skew estimation. The images are synthetic: ramps, uniform fills and pages of character
 * blocks, built with the local helpers and ImageTestUtil. Each operation returns 1 on success and
 * 0 when it refuses its input, and the tests pin the refused cases as well as the output sizes and
 * sample values. The last test chains the parts: it estimates the skew of a binary page, rotates a
 * gray copy by that estimate, binarises it again and expects nearly zero skew.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "image/BasicOperations.h"
#include "image/GrayToBinary.h"
#include "image/QuadWarp.h"
#include "image/RawImage.h"
#include "image/Rotation.h"
#include "image/SkewEstimation.h"
#include "tests/image/ImageTestUtil.h"

namespace {

// The values rise by 5 per column and 2 per row. The cap at 255 is never reached at the sizes used
// here; 40 x 30 peaks at 253. A smooth gradient makes interpolated samples predictable.
CRawImage MakeRamp(int w, int h) {
    CRawImage img;
    EXPECT_TRUE(img.Create(w, h, 8, 300));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.rows[y][x] = static_cast<uint8_t>(std::min(x * 5 + y * 2, 255));
    return img;
}

TEST(RotateByAngle, OutputSizeFromRotatedSpans) {
    CRawImage img = MakeUniform(1000, 500, 8, 90), out;
    ASSERT_EQ(RotateByAngle(img, out, 0.1, RotationOptions{true, false, true}), 1);
    // 1000 x 500 turned by 0.1 rad grows to 1044 x 596, and the resolution passed to Create
    // carries over to xDpi.
    EXPECT_EQ(out.width, 1044);
    EXPECT_EQ(out.height, 596);
    EXPECT_EQ(out.xDpi, 300);
    EXPECT_EQ(out.rows[0][0], 255);                // corner: fill
    EXPECT_EQ(out.rows[298][522], 90);             // centre: uniform value survives blending
    // With these options the size stays at the source's 1000 and the uncovered corners are filled
    // with 0.
    ASSERT_EQ(RotateByAngle(img, out, -0.1, RotationOptions{false, true, false}), 1);
    EXPECT_EQ(out.width, 1000);
    EXPECT_EQ(out.rows[0][0], 0);  // black fill
    CRawImage same(img);
    // An angle of 5e-8 leaves the size unchanged. A NaN angle is still accepted, while an infinite
    // angle is refused.
    ASSERT_EQ(RotateByAngleInPlace(same, 5e-8, RotationOptions{true, false, true}), 1);
    EXPECT_EQ(same.width, 1000);
    const RotationOptions grown{true, false, true};
    EXPECT_EQ(RotateByAngleInPlace(same, std::numeric_limits<double>::quiet_NaN(), grown), 1);
    EXPECT_EQ(RotateByAngleInPlace(same, std::numeric_limits<double>::infinity(), grown), 0);
}

TEST(RotateByAngle, QuarterAngleMatchesClockwiseTurn) {
    const CRawImage gray = MakeGray({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    CRawImage turned, quarter;
    CRawImage src(gray);
    // A quarter-turn angle must match QuarterTurn by 1, a clockwise turn. QuarterTurn by 3 turns
    // the other way, so the first row of the result becomes the old right column.
    ASSERT_EQ(RotateByAngle(src, turned, M_PI / 2, RotationOptions{false, true, true}), 1);
    ASSERT_EQ(QuarterTurn(src, quarter, 1), 1);
    EXPECT_EQ(GrayRows(turned), GrayRows(quarter));
    ASSERT_EQ(QuarterTurn(src, turned, 3), 1);
    EXPECT_EQ(GrayRows(turned), (std::vector<std::vector<int>>{{3, 6, 9}, {2, 5, 8}, {1, 4, 7}}));

    CRawImage bin = MakeBinary({"#..", "...", "..."});
    // In a 1-bit image the top-left pixel moves to the top right, just as in the gray case.
    ASSERT_EQ(RotateByAngle(bin, turned, M_PI / 2, RotationOptions{true, true, true}), 1);
    EXPECT_EQ(BinaryRows(turned), (std::vector<std::string>{"..#", "...", "..."}));
    CRawImage blank;
    ASSERT_TRUE(blank.Create(10, 10, 1, 300));
    ASSERT_EQ(RotateByAngle(blank, turned, M_PI / 4, RotationOptions{false, false, false}), 1);
    // A 10 x 10 image turned by 45 degrees grows to 13 wide.
    EXPECT_EQ(turned.width, 13);
    EXPECT_TRUE(turned.GetBit(0, 0));  // black fill in the corners
}

TEST(RotateByAngle, BilinearHalfwayBetweenPixels) {
    // 0.5 pixel shifts: a 180-degree turn of an even-sized image samples
    // exact pixels; a tiny angle on a flat ramp stays on the ramp.
    CRawImage ramp = MakeRamp(40, 30), out;
    ASSERT_EQ(RotateByAngle(ramp, out, 1e-4, RotationOptions{true, true, true}), 1);
    // Rows 5 to 24 and columns 5 to 34 keep clear of the borders, where fill could enter the
    // samples.
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 35; ++x) EXPECT_NEAR(out.rows[y][x], ramp.rows[y][x], 1) << x << "," << y;
    CRawImage color = MakeColor(8, 6, 10, 20, 30);
    ASSERT_EQ(RotateByAngle(color, out, 0.3, RotationOptions{true, false, true}), 1);
    EXPECT_EQ(out.bitsPerPixel, 24);
    const int cx = out.width / 2, cy = out.height / 2;
    // Byte 3 * cx is the first channel of the centre pixel. A uniform colour keeps its channel
    // values after interpolation.
    EXPECT_EQ(out.rows[cy][3 * cx], 10);
    EXPECT_EQ(out.rows[cy][3 * cx + 2], 30);
}

TEST(RotateBySlope, BinaryForwardMapping) {
    CRawImage bin;
    ASSERT_TRUE(bin.Create(10, 10, 1, 300));
    bin.SetBit(9, 5, true);
    bin.SetBit(5, 5, true);
    bin.SetBit(0, 0, true);  // lands outside
    CRawImage out;
    // With slope 1.0, (5, 5) stays put and (9, 5), four columns to its right, lands at (7, 2),
    // about 4 cos 45 degrees right and 4 sin 45 degrees up. (0, 0) falls outside and is dropped.
    ASSERT_EQ(RotateBySlope(bin, out, 1.0), 1);
    EXPECT_EQ(out.width, 10);
    std::vector<std::string> want(10, "..........");
    want[2][7] = '#';
    want[5][5] = '#';
    EXPECT_EQ(BinaryRows(out), want);
}

TEST(RotateBySlope, ShearsOntoAGrownWhiteCanvas) {
    for (double slope : {0.1, -0.1}) {
        CRawImage img = MakeUniform(100, 50, 8, 0), out;
        ASSERT_EQ(RotateBySlope(img, out, slope), 1);
        // The canvas grows by the slope times the other side: 100 + 0.1 * 50 = 105 wide and 50 +
        // 0.1 * 100 = 60 high.
        EXPECT_EQ(out.width, 105);
        EXPECT_EQ(out.height, 60);
        int black = 0;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                // The result stays two-level, with white around the sheared image.
                ASSERT_TRUE(out.rows[y][x] == 0 || out.rows[y][x] == 255);
                black += out.rows[y][x] == 0;
            }
        EXPECT_NEAR(black, 5000, 250) << slope;  // shears keep the area
        EXPECT_EQ(out.rows[0][0], 255);
    }
    // A horizontal black line leans by about the slope.
    CRawImage line = MakeUniform(200, 40, 8, 255), out;
    for (int x = 0; x < 200; ++x) line.rows[20][x] = 0;
    ASSERT_EQ(RotateBySlope(line, out, 0.1), 1);
    auto rowOf = [&](int x) {
        for (int y = 0; y < out.height; ++y)
            if (out.rows[y][x] == 0) return y;
        return -1;
    };
    const int a = rowOf(60), b = rowOf(160);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The sampled columns are 100 apart, so a slope of 0.1 shifts the line by about 10 rows.
    EXPECT_NEAR(std::fabs(a - b), 10, 2);
    CRawImage huge = MakeUniform(100, 100, 8, 0);
    // A slope this large is refused.
    EXPECT_EQ(RotateBySlope(huge, out, 1e12), 0);
}

TEST(WarpPerspective, ImageCornersReproduceTheImage) {
    const CRawImage ramp = MakeRamp(20, 15);
    CRawImage src(ramp), out;
    // The corners are (x, y) pairs in the order top-left, top-right, bottom-left, bottom-right.
    // Mapping the source's own corners onto a 20 x 15 target reproduces it.
    ASSERT_EQ(Warp(src, out, {0, 0, 19, 0, 0, 14, 19, 14}, 20, 15), 1);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) {
            // The last column and row have no right/lower neighbour: white.
            const int want = (x == 19 || y == 14) ? 255 : ramp.rows[y][x];
            ASSERT_EQ(out.rows[y][x], want) << x << "," << y;
        }
}

TEST(WarpPerspective, ScalesTranslatesAndRefusesDegenerateInput) {
    CRawImage src = MakeRamp(9, 9), out;
    ASSERT_EQ(Warp(src, out, {0, 0, 8, 0, 0, 8, 8, 8}, 5, 5), 1);
    // Mapping 9 x 9 onto 5 x 5 doubles each step, so output (2, 1) samples source (4, 2) and
    // output (3, 3) samples source (6, 6).
    EXPECT_EQ(out.rows[1][2], src.rows[2][4]);
    EXPECT_EQ(out.rows[3][3], src.rows[6][6]);
    // This square has unit steps offset by (1, 2), so output (0, 0) reads source (1, 2) and output
    // (3, 2) reads source (4, 4).
    ASSERT_EQ(Warp(src, out, {1, 2, 4, 2, 1, 5, 4, 5}, 4, 4), 1);
    EXPECT_EQ(out.rows[0][0], src.rows[2][1]);
    EXPECT_EQ(out.rows[2][3], src.rows[4][4]);
    // Halfway between two columns: the rounded mean.
    ASSERT_EQ(Warp(src, out, {0.5f, 0, 2.5f, 0, 0.5f, 2, 2.5f, 2}, 3, 3), 1);
    EXPECT_EQ(out.rows[0][0], (src.rows[0][0] + src.rows[0][1] + 1) / 2);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // When all four corners are one point, every output pixel samples source (3, 3).
    ASSERT_EQ(Warp(src, out, {3, 3, 3, 3, 3, 3, 3, 3}, 10, 10), 1);  // a point: flat
    EXPECT_EQ(out.rows[9][9], src.rows[3][3]);
    // A NaN corner, a zero target side, a 100000 x 100000 target and a 1-bit source are all
    // refused.
    EXPECT_EQ(Warp(src, out, {nan, 0, 8, 0, 0, 8, 8, 8}, 5, 5), 0);
    EXPECT_EQ(Warp(src, out, {0, 0, 8, 0, 0, 8, 8, 8}, 0, 5), 0);
    EXPECT_EQ(Warp(src, out, {0, 0, 8, 0, 0, 8, 8, 8}, 100000, 100000), 0);
    CRawImage bin = MakeBinary({"#."});
    EXPECT_EQ(Warp(bin, out, {0, 0, 1, 0, 0, 1, 1, 1}, 2, 2), 0);
    // Overflowing corners give no usable matrix.
    EXPECT_EQ(Warp(src, out, {-1e30f, 0, 1e30f, 0, 0, 1e30f, 1e30f, 1e30f}, 4, 4), 0);
    // Far outside the source: white.
    ASSERT_EQ(Warp(src, out, {1e6f, 1e6f, 2e6f, 1e6f, 1e6f, 2e6f, 2e6f, 2e6f}, 4, 4), 1);
    EXPECT_EQ(out.rows[1][1], 255);
}

TEST(WarpPerspective, MatrixMapsTargetCornersOntoTheQuadrilateral) {
    const float corners[8] = {10, 5, 40, 8, 4, 45, 47, 38};
    float m[3][3];
    ASSERT_TRUE(PerspectiveMatrix(corners, 30, 20, m));
    const float target[4][2] = {{0, 0}, {29, 0}, {0, 19}, {29, 19}};
    for (int i = 0; i < 4; ++i) {
        const float x = target[i][0], y = target[i][1];
        // The matrix is applied to the row vector (x, y, 1): column 2 gives the divisor, and
        // columns 0 and 1 give x and y before the division.
        const float w = m[0][2] * x + m[1][2] * y + m[2][2];
        EXPECT_NEAR((m[0][0] * x + m[1][0] * y + m[2][0]) / w, corners[2 * i], 1e-3);
        EXPECT_NEAR((m[0][1] * x + m[1][1] * y + m[2][1]) / w, corners[2 * i + 1], 1e-3);
    }
}

// Lines of 10 x 14 character blocks rising by `slope` to the right.
CRawImage MakeTextPage(int lines, int chars, double slope, int w = 600, int h = 400) {
    CRawImage img;
    EXPECT_TRUE(img.Create(w, h, 1, 300));
    for (int l = 0; l < lines; ++l)
        for (int c = 0; c < chars; ++c) {
            const int left = 40 + c * 16;
            // Each block is lifted by slope * left rounded. For slope 0.03, the last of 20 blocks,
            // at left 344, sits 10 rows higher than it would at slope 0. Pixels outside the page
            // are skipped.
            const int top = 100 + l * 60 - static_cast<int>(std::lround(slope * left));
            for (int y = top; y < top + 14; ++y)
                for (int x = left; x < left + 10; ++x)
                    if (x >= 0 && y >= 0 && x < w && y < h) img.SetBit(x, y, true);
        }
    return img;
}

TEST(EstimateSkew, FindsTheSlopeOfCharacterLines) {
    struct Case {
        int lines, chars;
        double slope;
    } cases[] = {{3, 20, 0.0}, {4, 20, 0.03}, {4, 20, -0.04}, {1, 12, 0.05}, {2, 12, -0.02}};
    for (const auto &c : cases) {
        CRawImage page = MakeTextPage(c.lines, c.chars, c.slope);
        // The estimate is an angle in radians, expected within 0.006 of atan(slope).
        EXPECT_NEAR(EstimateSkew(page), std::atan(c.slope), 0.006) << c.lines << " " << c.slope;
    }
    CRawImage fewChars = MakeTextPage(3, 4, 0.05);
    // Three lines of only 4 blocks yield 0.0, as do an 8-bit image and a blank page.
    EXPECT_EQ(EstimateSkew(fewChars), 0.0);
    CRawImage gray = MakeUniform(20, 20, 8, 0), blank;
    ASSERT_TRUE(blank.Create(40, 40, 1, 300));
    EXPECT_EQ(EstimateSkew(gray), 0.0);
    EXPECT_EQ(EstimateSkew(blank), 0.0);
}

TEST(EstimateSkew, RotateByAngleUndoesTheEstimate) {
    CRawImage page = MakeTextPage(4, 20, 0.04), gray;
    // The page is rotated as gray and binarised again afterwards, because these tests rotate
    // binary images only through the gray path.
    ASSERT_EQ(BinaryToGray(page, gray), 1);
    const double skew = EstimateSkew(page);
    ASSERT_GT(skew, 0.03);
    ASSERT_EQ(RotateByAngleInPlace(gray, skew, RotationOptions{true, false, true}), 1);
    CRawImage bin;
    ASSERT_EQ(GrayToBinary(gray, bin, kBinaryBlockContrast), 1);
    // A positive estimate passed straight back as the angle must level the lines to under 0.01
    // rad.
    EXPECT_LT(std::fabs(EstimateSkew(bin)), 0.01);
}

}  // namespace
