// Factory, parameter copying, step lists and capture-source chains.
#include <gtest/gtest.h>

#include <typeinfo>

#include "image/steps/CaptureChains.h"
#include "image/steps/ProcessStep.h"

namespace {

// Besides the null gaps, the pairs 6/7, 9/10 and 11/12 map to one class each.
TEST(ProcessStepFactory, MakesTheClassOfEachIdAndNothingForGaps) {
    struct Case {
        int id;
        const std::type_info *type;
    };
    const Case cases[] = {
        {-1, nullptr}, {0, &typeid(CNoProcess)}, {1, &typeid(CKXTrueColorToGrayEx)},
        {2, &typeid(CKXGrayToBinaryEx)}, {3, &typeid(CKXEraseBlackBorderEx)}, {4, nullptr},
        {5, nullptr}, {6, &typeid(CKXMedianFilter)}, {7, &typeid(CKXMedianFilter)},
        {8, &typeid(CKXTiltCorrection)}, {9, &typeid(CKXAutoCropImage)},
        {10, &typeid(CKXAutoCropImage)}, {11, &typeid(CKXRotateImage)},
        {12, &typeid(CKXRotateImage)}, {13, &typeid(CKXCanny)}, {14, &typeid(CKXAutoContrast)},
        {15, &typeid(CKXReSizeImage)}, {16, &typeid(CKXAutoRegionInvert)},
        {17, &typeid(CKXSaveImage)}, {18, &typeid(CKXClahe)}, {19, nullptr},
        {20, &typeid(CKXEvaluateBinary)}, {21, &typeid(CKXAutoProcess)},
        {22, &typeid(CScaleRegion)}, {23, &typeid(CKXMorphology)}, {24, nullptr}, {1000, nullptr},
    };
    for (const Case &c : cases) {
        auto step = CreateProcessStep(c.id);
        if (c.type == nullptr) {
            EXPECT_EQ(step, nullptr) << c.id;
        } else {
            ASSERT_NE(step, nullptr) << c.id;
            // typeid of the dereferenced pointer gives the dynamic type, so the test needs the
            // exact class, not just a base of it.
            EXPECT_EQ(typeid(*step), *c.type) << c.id;
        }
    }
}

TEST(ProcessStepFactory, DefaultsAreThoseTemplatesStartFrom) {
    auto tilt = CreateProcessStep(kStepTiltCorrection);
    // A dynamic_cast to a reference throws std::bad_cast on a wrong class, and gtest reports that
    // as a failure.
    auto &t = dynamic_cast<CKXTiltCorrection &>(*tilt);
    EXPECT_FALSE(t.keepSize);
    EXPECT_EQ(t.whiteFill, 0);
    EXPECT_DOUBLE_EQ(t.minSkew, 0.017);
    EXPECT_DOUBLE_EQ(t.maxSkew, 0.3);
    auto clahe = CreateProcessStep(kStepClahe);
    EXPECT_FLOAT_EQ(dynamic_cast<CKXClahe &>(*clahe).clipLimit, 1.2f);
    auto resize = CreateProcessStep(kStepReSize);
    EXPECT_EQ(dynamic_cast<CKXReSizeImage &>(*resize).targetWidth, 1400);
    EXPECT_EQ(dynamic_cast<CKXReSizeImage &>(*resize).targetHeight, 800);
    auto eval = CreateProcessStep(kStepEvaluateBinary);
    auto &e = dynamic_cast<CKXEvaluateBinary &>(*eval);
    EXPECT_EQ(e.methodA, 10);
    EXPECT_EQ(e.methodB, 6);
    auto canny = CreateProcessStep(kStepCanny);
    EXPECT_DOUBLE_EQ(dynamic_cast<CKXCanny &>(*canny).lowRatio, 0.7);
    auto scale = CreateProcessStep(kStepScaleRegion);
    EXPECT_EQ(dynamic_cast<CScaleRegion &>(*scale).maxHeight, 25);
    EXPECT_EQ(dynamic_cast<CScaleRegion &>(*scale).targetHeight, 35);
    auto gray = CreateProcessStep(kStepTrueColorToGray);
    EXPECT_EQ(dynamic_cast<CKXTrueColorToGrayEx &>(*gray).method, -1);
}

// SetStepParams copies the fields that belong to an id from a prototype step into a step made by
// the factory.
TEST(SetStepParams, CopiesWhatEachIdCarries) {
    // id 3 and 16: the four ints.
    CKXEraseBlackBorderEx border(1, 2, 3, 4);
    auto b = CreateProcessStep(3);
    // Ids 3 and 16 copy the four limits, so the first and last limits are enough to show the copy.
    ASSERT_TRUE(SetStepParams(b.get(), &border, 3));
    auto &bc = dynamic_cast<CKXEraseBlackBorderEx &>(*b);
    EXPECT_EQ(bc.leftLimit, 1);
    EXPECT_EQ(bc.bottomLimit, 4);

    // id 2: the pass list.
    CKXGrayToBinaryEx binary({{6, 1}, {100, 2}});
    auto g = CreateProcessStep(2);
    ASSERT_TRUE(SetStepParams(g.get(), &binary, 2));
    ASSERT_EQ(dynamic_cast<CKXGrayToBinaryEx &>(*g).passes.size(), 2u);
    EXPECT_EQ(dynamic_cast<CKXGrayToBinaryEx &>(*g).passes[1].strips, 2);

    // id 21: every field.
    CKXAutoProcess autoProcess(3, true, 1, 0.006, 0.25);
    auto a = CreateProcessStep(21);
    ASSERT_TRUE(SetStepParams(a.get(), &autoProcess, 21));
    auto &ac = dynamic_cast<CKXAutoProcess &>(*a);
    EXPECT_EQ(ac.orientationHint, 3);
    EXPECT_TRUE(ac.keepSize);
    EXPECT_DOUBLE_EQ(ac.maxSkew, 0.25);

    // id 17: the path, cut to the 255 units its field holds before the terminator.
    KXString longPath(400, u'a');
    CKXSaveImage save(longPath.c_str());
    auto s = CreateProcessStep(17);
    ASSERT_TRUE(SetStepParams(s.get(), &save, 17));
    // KxLength is bounded by kPathUnits, so it returns kPathUnits - 1 only if truncation kept the
    // terminator inside the field.
    EXPECT_EQ(KxLength(dynamic_cast<CKXSaveImage &>(*s).path, CKXSaveImage::kPathUnits),
              static_cast<size_t>(CKXSaveImage::kPathUnits - 1));

    // id 12 copies the mode, id 11 copies nothing.
    CKXRotateImage rotate(2);
    rotate.halfTurnEvidence = {5, 7};
    auto r12 = CreateProcessStep(12), r11 = CreateProcessStep(11);
    ASSERT_TRUE(SetStepParams(r12.get(), &rotate, 12));
    ASSERT_TRUE(SetStepParams(r11.get(), &rotate, 11));
    EXPECT_EQ(dynamic_cast<CKXRotateImage &>(*r12).mode, 2);
    // With id 12, halfTurnEvidence is copied along with the mode, so both entries arrive.
    EXPECT_EQ(dynamic_cast<CKXRotateImage &>(*r12).halfTurnEvidence.size(), 2u);
    // With id 11 the mode stays 0, the factory default.
    EXPECT_EQ(dynamic_cast<CKXRotateImage &>(*r11).mode, 0);

    // id 9 copies nothing, id 10 the int.
    CKXAutoCropImage crop(7);
    auto c9 = CreateProcessStep(9), c10 = CreateProcessStep(10);
    ASSERT_TRUE(SetStepParams(c9.get(), &crop, 9));
    ASSERT_TRUE(SetStepParams(c10.get(), &crop, 10));
    // With id 9, reserved keeps the factory's 0 even though the source holds 7.
    EXPECT_EQ(dynamic_cast<CKXAutoCropImage &>(*c9).reserved, 0);
    EXPECT_EQ(dynamic_cast<CKXAutoCropImage &>(*c10).reserved, 7);
}

TEST(SetStepParams, RefusesGapsNullsAndMismatchedClasses) {
    CKXClahe clahe;
    auto step = CreateProcessStep(18);
    // Ids 4, 5, 19, 24 and -3 have no class, so nothing is copied even when the classes match.
    for (int id : {4, 5, 19, 24, -3}) EXPECT_FALSE(SetStepParams(step.get(), &clahe, id)) << id;
    EXPECT_FALSE(SetStepParams(nullptr, &clahe, 18));
    EXPECT_FALSE(SetStepParams(step.get(), nullptr, 18));
    CKXCanny canny;
    // A Canny source offered to a Clahe step under the Clahe id is refused because the classes
    // differ.
    EXPECT_FALSE(SetStepParams(step.get(), &canny, 18));
}

// Each value is scaled as value * side / 10000, with x limits on the long side and y limits on the
// short side; for example, 9000 gives 1800 and 900.
TEST(ScaleToImage, ConvertsPerTenThousandByLongAndShortSide) {
    // 5000 on a 2000 x 1000 image: x = 1000, y = 500.
    CKXEraseBlackBorderEx border(5000, 5000, 9000, 9000);
    EXPECT_TRUE(border.ScaleToImage(2000, 1000));
    EXPECT_EQ(border.leftLimit, 1000);
    EXPECT_EQ(border.topLimit, 500);
    EXPECT_EQ(border.rightLimit, 1800);
    EXPECT_EQ(border.bottomLimit, 900);
    CKXAutoRegionInvert invert(5000, 5000, 10000, 10000);
    EXPECT_TRUE(invert.ScaleToImage(2000, 1000));
    // A right and bottom of 10000 reach the full sides, 2000 and 1000.
    EXPECT_EQ(invert.region, (PixelRect{1000, 500, 2000, 1000}));
    // Large sides must not overflow the product.
    CKXEraseBlackBorderEx big(10000, 10000, 10000, 10000);
    big.ScaleToImage(400000, 300000);
    EXPECT_EQ(big.leftLimit, 400000);
    EXPECT_EQ(big.topLimit, 300000);
    // Steps without lengths keep their parameters.
    CKXReSizeImage resize(1400, 800);
    EXPECT_TRUE(resize.ScaleToImage(2000, 1000));
    EXPECT_EQ(resize.targetWidth, 1400);
}

TEST(ProcessStepList, CopiesAreDeepAndOutliveTheirSource) {
    ProcessStepList copy;
    {
        ProcessStepList source;
        const CKXEraseBlackBorderEx border(1000, 1000, 9000, 9000);
        ASSERT_TRUE(source.Append(kStepEraseBlackBorder, &border));
        ASSERT_TRUE(source.Append(kStepSaveImage));
        // Id 19 is a gap and the Clahe id with border parameters is a class mismatch; both are
        // refused and the list keeps its 2 entries.
        EXPECT_FALSE(source.Append(19));
        EXPECT_FALSE(source.Append(kStepClahe, &border));  // wrong class
        ASSERT_EQ(source.size(), 2u);
        copy = source;
        // Different pointers show that assignment cloned each step instead of sharing it.
        EXPECT_NE(copy[0].second.get(), source[0].second.get());
        // Scaling would turn the source's leftLimit 1000 into 200 (1000 * 2000 / 10000); the copy
        // must still read 1000 after the source is destroyed.
        source.ScaleToImage(2000, 1000);  // must not reach the copy
    }
    ASSERT_EQ(copy.size(), 2u);
    auto &border = dynamic_cast<CKXEraseBlackBorderEx &>(*copy.FindFirst(kStepEraseBlackBorder));
    EXPECT_EQ(border.leftLimit, 1000);
    EXPECT_EQ(copy.FindFirst(kStepClahe), nullptr);
    ProcessStepList second(copy);
    EXPECT_EQ(second.size(), 2u);
    CRawImage image;
    ASSERT_TRUE(image.Create(40, 30, 8, 300));
    second.Run(image, nullptr);  // empty save path: nothing written, nothing changed
    EXPECT_EQ(image.width, 40);
}

// For every source, each template id from 0 to 3 yields the same step ids in the same order.
TEST(CaptureChains, EachSourceInstallsItsSteps) {
    struct Case {
        int source;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {kSourceScanner, {1, 3, 14, 17, 8}},
        {kSourceDesktopCamera, {1, 3, 17, 8}},
        {kSourcePhoneCamera, {21, 17, 1, 18}},
        {kSourceGuideFrame, {15, 17, 1, 18}},
        {kSourceServer, {21, 17, 1, 18}},
    };
    for (const Case &c : cases)
        for (int templateId = 0; templateId < 4; ++templateId) {
            ProcessStepList steps;
            ASSERT_TRUE(BuildSourceChain(c.source, templateId, steps));
            std::vector<int> ids;
            for (const auto &entry : steps) ids.push_back(entry.first);
            EXPECT_EQ(ids, c.ids) << c.source;
        }
    ProcessStepList steps;
    // The list is pre-filled, so the check after an unknown source (2) shows that the list is
    // emptied, not merely left unchanged.
    steps.Append(0);
    EXPECT_FALSE(BuildSourceChain(2, 0, steps));
    EXPECT_TRUE(steps.empty());
}

TEST(CaptureChains, CarryTheSourceParameters) {
    ProcessStepList grab;
    ASSERT_TRUE(BuildSourceChain(kSourceDesktopCamera, 1, grab));
    auto &border = dynamic_cast<CKXEraseBlackBorderEx &>(*grab.FindFirst(3));
    // Values remain in units per ten thousand here, because ScaleToImage is never called.
    EXPECT_EQ(border.topLimit, 2300);
    EXPECT_EQ(border.rightLimit, 9000);
    auto &tilt = dynamic_cast<CKXTiltCorrection &>(*grab.FindFirst(8));
    EXPECT_EQ(tilt.whiteFill, 1);
    EXPECT_DOUBLE_EQ(tilt.minSkew, 0.006);
    EXPECT_EQ(dynamic_cast<CKXTrueColorToGrayEx &>(*grab.FindFirst(1)).method, 0);

    ProcessStepList server;
    ASSERT_TRUE(BuildSourceChain(kSourceServer, 0, server));
    // The server chain gives the auto step hint 3, while the phone chain below uses hint 0.
    EXPECT_EQ(dynamic_cast<CKXAutoProcess &>(*server.FindFirst(21)).orientationHint, 3);
    EXPECT_EQ(dynamic_cast<CKXTrueColorToGrayEx &>(*server.FindFirst(1)).method, 15);
    ProcessStepList phone;
    ASSERT_TRUE(BuildSourceChain(kSourcePhoneCamera, 0, phone));
    auto &autoProcess = dynamic_cast<CKXAutoProcess &>(*phone.FindFirst(21));
    EXPECT_EQ(autoProcess.orientationHint, 0);
    EXPECT_EQ(autoProcess.whiteFill, 1);
    EXPECT_DOUBLE_EQ(autoProcess.minSkew, 0.006);

    ProcessStepList layout;
    ASSERT_TRUE(BuildLayoutBinarySteps(kSourceDesktopCamera, false, layout));
    EXPECT_EQ(dynamic_cast<CKXGrayToBinaryEx &>(*layout.FindFirst(2)).passes[0].method, 8);
    ASSERT_TRUE(BuildLayoutBinarySteps(kSourceGuideFrame, false, layout));
    EXPECT_NE(layout.FindFirst(20), nullptr);
    // The boolean switches the first binarisation pass of the guide-frame chain to method 10.
    ASSERT_TRUE(BuildLayoutBinarySteps(kSourceGuideFrame, true, layout));
    EXPECT_EQ(dynamic_cast<CKXGrayToBinaryEx &>(*layout.FindFirst(2)).passes[0].method, 10);
}

}  // namespace
