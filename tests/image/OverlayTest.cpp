// Overlay drawing stays inside the image whatever the coordinates.
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "image/Overlay.h"

namespace {

int CountColoured(const CRawImage &img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += img.rows[y][3 * x + 2] == 255;
    return n;
}

TEST(Overlay, OutlineMarksTheBorderPixelsOfTheRectangle) {
    CRawImage img;
    ASSERT_TRUE(img.Create(10, 8, 24, 300));
    DrawRectOutline(img, 2, 2, 6, 5, OverlayColour{0, 0, 255});
    // A 4 x 3 rectangle: every pixel but the two inner ones.
    EXPECT_EQ(CountColoured(img), 10);
    EXPECT_EQ(img.rows[2][3 * 5 + 2], 255);  // right edge is the last pixel inside
    EXPECT_EQ(img.rows[2][3 * 6 + 2], 0);
}

TEST(Overlay, HostileCoordinatesAndDepthsAreHarmless) {
    CRawImage img;
    ASSERT_TRUE(img.Create(7, 5, 24, 300));
    // Edges far outside the image: nothing of the outline is inside.
    DrawRectOutline(img, INT_MIN, INT_MIN, INT_MAX, INT_MAX, OverlayColour{0, 0, 255}, 3);
    DrawRectOutline(img, 5, 5, 1, 1, OverlayColour{0, 0, 255});  // inverted: nothing
    DrawLineSegment(img, NAN, 0, 3, 3, OverlayColour{0, 0, 255});
    EXPECT_EQ(CountColoured(img), 0);
    // A huge segment through the image is drawn where it crosses it.
    DrawLineSegment(img, -1e12, -1e12, 1e12, 1e12, OverlayColour{0, 0, 255}, 1);
    EXPECT_EQ(CountColoured(img), 5);

    CRawImage gray;
    ASSERT_TRUE(gray.Create(7, 5, 8, 300));
    DrawRectOutline(gray, 0, 0, 7, 5, OverlayColour{0, 0, 255});
    for (int y = 0; y < gray.height; ++y)
        for (int x = 0; x < gray.width; ++x) EXPECT_EQ(gray.rows[y][x], 0);
    CRawImage copy;
    ASSERT_TRUE(ColourCopyForDrawing(gray, copy));
    EXPECT_EQ(copy.bitsPerPixel, 24);
    EXPECT_FALSE(ColourCopyForDrawing(CRawImage(), copy));
}

}  // namespace
