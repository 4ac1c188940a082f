// The methods of the gray and binary conversions by the numbers that
// templates store and template listings print.
#pragma once

// Colour to gray (ColorToGray). Numbers 1 to 14 are further single-channel
// and dominance mixes; -1 and numbers above 15 give the luma.
enum GrayMethod : int {
    kGrayLuma = -1,          // (150 G + 77 R + 29 B) / 256
    kGrayDropRedStamps = 0,  // strongly red pixels keep their red value, so red stamps fade
    kGrayRedChannel = 1,     // the red channel alone
    kGrayLowRed = 15,        // (75 G + 15 R + 38 B) / 128, little red
};

// Gray to black and white (GrayToBinary, GrayToBinaryStrips).
enum BinaryMethod : int {
    kBinaryHistogramMode = 0,     // one threshold walked in towards the histogram's mode
    kBinaryHistogramValley = 1,   // valley between the two peaks of a smoothed histogram
    kBinaryLocalMean = 2,         // below the mean of a small window
    kBinaryNiblack = 3,           // background flattening, then Niblack
    kBinaryWhite = 4,             // nothing: the result stays white
    kBinaryFuzzy = 5,             // Otsu or least-fuzzy threshold
    kBinaryBlockContrast = 6,     // smoothed minimum and maximum of 8 x 8 blocks
    kBinaryOtsu = 7,              // background flattening, then Otsu
    kBinaryDegradedDocument = 8,  // Sauvola, background surface, adaptive threshold
    kBinaryTwoWindowsLine = 9,    // large and small window means, sized for text lines
    kBinaryTwoWindowsCard = 10,   // the same, sized for whole cards
};
