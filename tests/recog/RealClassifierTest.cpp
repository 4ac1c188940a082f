// Line recognition and the orientation vote over the real classifier and the
// dictionaries of the build (skipped when tools/build-data.sh has not run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ExecutablePath.h"
#include "api/templates/TemplateBuild.h"
#include "recog/RecognizerFacade.h"
#include "recog/LineRecognizer.h"
#include "recog/Orientation.h"
#include "TextLineRenderer.h"
#include "tests/TestPrerequisites.h"

namespace {

size_t EditDistance(const KXString &a, const KXString &b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1])});
            diag = up;
        }
    }
    return row[b.size()];
}

CRawImage HalfTurn(const CRawImage &img) {
    CRawImage out;
    EXPECT_TRUE(out.Create(img.width, img.height, 8, 300));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            out.rows[img.height - 1 - y][img.width - 1 - x] = img.rows[y][x];
    return out;
}

class RealClassifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testenv::HaveBuildClassifier())
            KX_SKIP_UNLESS_CI() << "no classifier or dictionary in the build";
        recognizers_.SetKernelModuleFolder(ExecutableFolder());
        recognizers_.SetDataFolder(testenv::BuildDataFolder());
        chinese_ = FindFont({"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                             "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"});
        latin_ = FindFont({"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        if (chinese_.empty() || latin_.empty()) KX_SKIP_UNLESS_CI() << "fonts missing";
    }

    // Reads a rendered line with the general settings of a language mode.
    KXString Read(const std::string &font, const std::string &text, int px, int mode,
                  LineResult *out = nullptr, CRawImage *image = nullptr) {
        CRawImage img;
        EXPECT_TRUE(RenderTextLine(font, text, px, 6, img));
        TemplateRecord tpl;
        EXPECT_TRUE(BuildTemplateFor(0, mode == 0 ? 1 : mode, tpl));
        // Scaled for a 300-dpi card.
        LineResult line(TextLine(), Edited(tpl.generalLine,
                                           [](LineSettings &s) { s.ScaleToImage(1063, 638); }));
        line.rect = PixelRect{0, 0, img.width, img.height};
        RecognizeLine(recognizers_, line, img);
        if (out) *out = line;
        if (image) *image = img;
        return line.Text();
    }
    CRecognizerFacade recognizers_;
    std::string chinese_, latin_;
};

TEST_F(RealClassifierTest, ReadsPrintedLines) {
    struct Case {
        bool chinese;
        const char *text;
        int px, mode;
    } cases[] = {
        {true, "北京市海淀区中关村大街", 40, 1},
        {true, "电话：010-62345678", 36, 1},
        {false, "sophie@riverbend.io", 32, 3},
        {false, "Account Executive", 32, 3},
        {false, "Kelly Tel 0411", 30, 1},  // Latin in a Chinese line: ll is no quote
    };
    for (const Case &c : cases) {
        KXString want;
        for (KXChar ch : KxFromUtf8(c.text))
            if (ch != u' ') want.push_back(ch);
        KXString got = Read(c.chinese ? chinese_ : latin_, c.text, c.px, c.mode);
        double accuracy = 1.0 - static_cast<double>(EditDistance(want, got)) / want.size();
        EXPECT_GE(accuracy, 0.8) << c.text << " read as " << KxToUtf8(got);
    }
}

TEST_F(RealClassifierTest, HalfTurnedLineIsFoundUpsideDown) {
    LineResult line;
    CRawImage normal;
    Read(chinese_, "上海市浦东新区世纪大道", 40, 1, &line, &normal);
    ASSERT_GE(line.recognition.chars.size(), 5u);
    CRawImage turned = HalfTurn(normal);
    bool upsideDown = true;
    ASSERT_EQ(
        IsUpsideDown(recognizers_, normal, turned, line.recognition.CharBoxes(), upsideDown), 0);
    EXPECT_FALSE(upsideDown);
    std::vector<PixelRect> mirrored;
    for (const PixelRect &b : line.recognition.CharBoxes())
        mirrored.push_back({normal.width - b.right, normal.height - b.bottom,
                            normal.width - b.left, normal.height - b.top});
    ASSERT_EQ(IsUpsideDown(recognizers_, turned, normal, mirrored, upsideDown), 0);
    EXPECT_TRUE(upsideDown);
    ASSERT_EQ(IsUpsideDown(recognizers_, turned, normal, mirrored, upsideDown,
                           OrientationVote::kStrict),
              0);
    EXPECT_TRUE(upsideDown);
}

// Camera blur and JPEG join neighbouring letters into one component, about
// as wide as it is tall, that the classifier takes for an ideograph (ti as
// 廿). Inside a run of letters such a box is cut and read as letters.
TEST_F(RealClassifierTest, LettersRunTogetherAreNotReadAsIdeographs) {
    for (const char *text : {"International Trading Partner", "Consulting Management"}) {
        CRawImage img;
        ASSERT_TRUE(RenderTextLine(latin_, text, 30, 6, img));
        // Thicken the ink sideways by one pixel: letters a pixel apart touch.
        CRawImage thick;
        ASSERT_TRUE(thick.CopyFrom(img));
        for (int y = 0; y < img.height; ++y)
            for (int x = 1; x + 1 < img.width; ++x)
                thick.rows[y][x] = std::min({img.rows[y][x - 1], img.rows[y][x], img.rows[y][x + 1]});
        TemplateRecord tpl;
        ASSERT_TRUE(BuildTemplateFor(0, 1, tpl));
        // Scaled for a 300-dpi card.
        LineResult line(TextLine(), Edited(tpl.generalLine,
                                           [](LineSettings &s) { s.ScaleToImage(1063, 638); }));
        line.rect = PixelRect{0, 0, thick.width, thick.height};
        RecognizeLine(recognizers_, line, thick);
        const KXString got = line.Text();
        int ideographs = 0;
        for (KXChar c : got) ideographs += c >= 0x4E00 && c <= 0x9FA5;
        EXPECT_EQ(ideographs, 0) << text << " read as " << KxToUtf8(got);
        KXString want;
        for (KXChar ch : KxFromUtf8(text))
            if (ch != u' ') want.push_back(ch);
        const double accuracy = 1.0 - static_cast<double>(EditDistance(want, got)) / want.size();
        // Joined letters stay hard ("rn" as "m"); without the cut the
        // ideographs alone cost a third of the line.
        EXPECT_GE(accuracy, 0.7) << text << " read as " << KxToUtf8(got);
    }
}

}  // namespace
