// The values the builders write that the rest of the system depends on,
// checked for every capture source and template id.
#include <climits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "api/templates/TemplateDump.h"
#include "tests/templates/TemplateTestSupport.h"

namespace {

// Collects the subtype of each recogniser setting in the order the line lists them, so a test can
// compare a whole list such as {12, 16} in one check.
std::vector<int> Subtypes(const LineSettings &r) {
    std::vector<int> s;
    for (const RecognizerSetting &setting : r.recognizerSettings) s.push_back(setting.subtype);
    return s;
}

// Splits on '\n' with getline, which drops the newline. A last line without a newline is still
// kept, and empty text gives no lines.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Dump lines of `a` and `b` that differ, as "a | b".
std::vector<std::string> DifferingLines(const std::string &a, const std::string &b) {
    // The shorter dump is padded with empty strings. A line present only in `a` shows as "x | "
    // and one only in `b` as " | y". A missing line compares equal to an empty one.
    std::vector<std::string> la = Lines(a), lb = Lines(b), diff;
    for (size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
        std::string x = i < la.size() ? la[i] : "", y = i < lb.size() ? lb[i] : "";
        if (x != y) diff.push_back(x + " | " + y);
    }
    return diff;
}

// Every source builds exactly four templates, ids 0 to 3, each with 18 field records. The field
// type of each record matches its index, except the last (index 17), which repeats type 10.
TEST(TemplateSet, FourTemplatesOfEighteenFieldsForEverySource) {
    const std::vector<int> expectedTypes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 10};
    for (int source : AllSources()) {
        SCOPED_TRACE("source " + std::to_string(source));
        const std::vector<TemplateRecord> &t = TemplatesOf(source);
        ASSERT_EQ(t.size(), 4u);
        for (int id = 0; id < 4; ++id) {
            EXPECT_EQ(t[id].templateId, id);
            EXPECT_EQ(t[id].maxResultFields, 10);
            EXPECT_FALSE(t[id].scaled);
            // Only templates 0 to 2 use a secondary general line, and only template 3 merges
            // overlapping layout lines.
            EXPECT_EQ(t[id].hasSecondaryGeneral, id != 3);
            EXPECT_EQ(t[id].layout.mergeOverlappingLines, id == 3);
            ASSERT_EQ(t[id].fieldRecords.size(), 18u);
            for (int f = 0; f < 18; ++f) EXPECT_EQ(t[id].fieldRecords[f].fieldType, expectedTypes[f]);
            // The whole-image chain of every template must contain a save-image step; FindFirst
            // gives nullptr when there is none.
            const CKXProcessImgBase *save = t[id].steps.FindFirst(kStepSaveImage);
            ASSERT_NE(save, nullptr);
        }
    }
}

TEST(TemplateSet, UnknownSourceLeavesNoTemplates) {
    for (int source : {-1, 2, 5, 9, 13, 100, INT_MIN, INT_MAX}) {
        // Starts from a copy of source 0's four templates, so the check below proves a failed
        // build clears old content rather than only adding nothing.
        std::vector<TemplateRecord> templates = TemplatesOf(0);  // stale content must go
        // Unknown sources make CreateTemplatesForSource return 1 and leave an empty vector; known
        // ones return 0, as TemplateScalingTest relies on.
        EXPECT_EQ(CreateTemplatesForSource(source, templates), 1) << source;
        EXPECT_TRUE(templates.empty()) << source;
        TemplateRecord one;
        EXPECT_FALSE(BuildTemplateFor(source, 1, one)) << source;
    }
    TemplateRecord one;
    // Template ids outside 0..3 are refused even for a known source, while id 3 builds and carries
    // its id.
    EXPECT_FALSE(BuildTemplateFor(0, 4, one));
    EXPECT_FALSE(BuildTemplateFor(0, -1, one));
    EXPECT_TRUE(BuildTemplateFor(0, 3, one));
    EXPECT_EQ(one.templateId, 3);
}

TEST(TemplateSet, BuildingTwiceGivesIdenticalRecords) {
    // Compares two separate DumpTemplates calls for the same source; any difference between them
    // fails the test.
    for (int source : AllSources()) EXPECT_EQ(DumpTemplates(source), DumpTemplates(source)) << source;
}

// A source reads English names the same way whatever the template id, with
// Latin-only recognisers.
TEST(FieldLines, EnglishNameLineDoesNotFollowTheTemplateId) {
    // Template 0's English-name lines are the reference; ids 1 to 3 must dump identically for both
    // passes.
    for (int source : AllSources()) {
        const FieldRecord &first = TemplatesOf(source)[0].fieldRecords[kFieldNameEN];
        for (int id = 0; id < 4; ++id) {
            SCOPED_TRACE("source " + std::to_string(source) + " id " + std::to_string(id));
            const FieldRecord &f = TemplatesOf(source)[id].fieldRecords[kFieldNameEN];
            EXPECT_EQ(DumpLineSettings(*f.primaryLine.recognition.settings, ""),
                      DumpLineSettings(*first.primaryLine.recognition.settings, ""));
            EXPECT_EQ(DumpLineSettings(*f.secondaryLine.recognition.settings, ""),
                      DumpLineSettings(*first.secondaryLine.recognition.settings, ""));
            // Only the first pass is checked for the Latin range 256, on every recogniser setting
            // of the line.
            for (const RecognizerSetting &s : Primary(source, id, kFieldNameEN).recognizerSettings)
                EXPECT_EQ(s.range, 256);
        }
    }
}

TEST(FieldLines, OnlyChineseNameAndCompanyUseTwoRecognisers) {
    for (int source : AllSources())
        for (int id = 0; id < 4; ++id)
            for (int f = 0; f < 18; ++f)
                for (bool primary : {true, false}) {
                    // Each of the 18 fields is checked in both passes of all four templates of
                    // every source, 5 × 4 × 18 × 2 = 720 lines in all.
                    const LineSettings &r =
                        primary ? Primary(source, id, f) : Secondary(source, id, f);
                    // Default for every field not named below is a single recogniser of subtype
                    // 12. Later assignments override it: Chinese name {12, 13}, company-like
                    // fields {12, 16}, English name, company and department {12, 12}.
                    std::vector<int> expected = {12};
                    if (f == kFieldName) expected = {12, 13};
                    if (f == kFieldCompany || f == kFieldDepartment || f == kFieldDepartmentOrCompany)
                        expected = {12, 16};
                    if (f == kFieldNameEN || f == kFieldCompanyEN || f == kFieldDepartmentEN)
                        expected = {12, 12};
                    EXPECT_EQ(Subtypes(r), expected)
                        << "source " << source << " id " << id << " field " << f << " primary " << primary;
                }
}

// Recogniser range of one line in every template id of every source.
struct RangeCase {
    // Text printed with a failure to tell the cases apart.
    const char *what;
    int fieldType;
    bool primary;
    // Indexed by template id. For example, {1, 1, 2, 256} expects range 1 in templates 0 and 1, 2
    // in template 2 and 256 in template 3.
    int range[4];  // per template id
};

TEST(FieldLines, RecogniserRangeFollowsModeAndPass) {
    const RangeCase cases[] = {
        {"phone second pass is always Chinese range 1", kFieldPhone, false, {1, 1, 1, 1}},
        {"mobile second pass is always Latin", kFieldMobile, false, {256, 256, 256, 256}},
        {"fax second pass", kFieldFax, false, {1, 1, 1, 1}},
        {"fax first pass uses range 1 in mode 2 too", kFieldFax, true, {1, 1, 1, 256}},
        {"phone first pass", kFieldPhone, true, {1, 1, 2, 256}},
        {"postcode first pass: template 0 passes mode 0", kFieldPostcode, true, {256, 1, 2, 256}},
        {"postcode second pass", kFieldPostcode, false, {256, 256, 256, 256}},
        {"other: template 0 passes mode 0", kFieldOther, true, {256, 1, 2, 256}},
        {"other second pass", kFieldOther, false, {256, 1, 2, 256}},
        {"name never follows the id", kFieldName, true, {1, 1, 1, 1}},
        {"company never follows the id", kFieldCompany, false, {1, 1, 1, 1}},
        {"website second pass", kFieldWebsite, false, {256, 256, 256, 256}},
        {"e-mail first pass", kFieldEmail, true, {1, 1, 2, 256}},
        {"English address", kFieldAddressEN, true, {256, 256, 256, 256}},
    };
    for (const RangeCase &c : cases)
        for (int source : AllSources())
            for (int id = 0; id < 4; ++id) {
                const LineSettings &r =
                    c.primary ? Primary(source, id, c.fieldType) : Secondary(source, id, c.fieldType);
                // Only the first recogniser setting's range is compared, so the line must have at
                // least one.
                ASSERT_FALSE(r.recognizerSettings.empty());
                EXPECT_EQ(r.recognizerSettings[0].range, c.range[id])
                    << c.what << ": source " << source << " id " << id;
            }
    // The general lines follow the template id too: range 1 for id 0, 2 for id 2 and 256 for id 3.
    // Id 1 is not checked here, and of the secondary general lines only template 0's is, at 256.
    for (int source : AllSources()) {
        EXPECT_EQ(TemplatesOf(source)[0].generalLine->recognizerSettings[0].range, 1);
        EXPECT_EQ(TemplatesOf(source)[2].generalLine->recognizerSettings[0].range, 2);
        EXPECT_EQ(TemplatesOf(source)[3].generalLine->recognizerSettings[0].range, 256);
        EXPECT_EQ(TemplatesOf(source)[0].secondaryGeneralLine->recognizerSettings[0].range, 256);
    }
}

// Department, department-or-company and English department must dump exactly like the matching
// company field in both passes, in every template of every source.
TEST(FieldLines, DepartmentLinesCopyCompanyLines) {
    for (int source : AllSources())
        for (int id = 0; id < 4; ++id) {
            const std::vector<FieldRecord> &f = TemplatesOf(source)[id].fieldRecords;
            for (auto pair : {std::make_pair(kFieldDepartment, kFieldCompany),
                              std::make_pair(kFieldDepartmentOrCompany, kFieldCompany),
                              std::make_pair(kFieldDepartmentEN, kFieldCompanyEN)}) {
                const FieldRecord &department = f[pair.first], &company = f[pair.second];
                EXPECT_EQ(DumpLineSettings(*department.primaryLine.recognition.settings, ""),
                          DumpLineSettings(*company.primaryLine.recognition.settings, ""))
                    << "source " << source << " id " << id << " field " << pair.first;
                EXPECT_EQ(DumpLineSettings(*department.secondaryLine.recognition.settings, ""),
                          DumpLineSettings(*company.secondaryLine.recognition.settings, ""))
                    << "source " << source << " id " << id << " field " << pair.first;
            }
        }
}

// Settings that an operation leaves alone keep what the field type before
// wrote into the one scratch record.
struct CarryCase {
    // Text printed with a failure to tell the cases apart.
    const char *what;
    int fieldType;
    bool primary;
    // Exactly one of the two member pointers is set in each case below; the other is nullptr.
    int LineSettings::*intSetting;
    bool LineSettings::*boolSetting;
    // A bool setting is expected as 0 or 1.
    int expected;
};

TEST(FieldLines, UnwrittenSettingsCarryOverInFieldTypeOrder) {
    // The expected values come from one scratch record that the builder fills field type by field
    // type. A setting an operation does not write keeps the value the previous field type left.
    // For example, English company's splitAspect stays 100 from English name, while Chinese
    // company writes its own 165.
    const CarryCase cases[] = {
        {"English company keeps English name's splitAspect", kFieldCompanyEN, false,
         &LineSettings::splitAspect, nullptr, 100},
        {"English company keeps English name's splitWideAlt", kFieldCompanyEN, true, nullptr,
         &LineSettings::splitWideAlt, 0},
        {"English department keeps English title's splitAspect", kFieldDepartmentEN, true,
         &LineSettings::splitAspect, nullptr, 100},
        {"English department keeps English title's splitWideAlt", kFieldDepartmentEN, false,
         nullptr, &LineSettings::splitWideAlt, 0},
        {"Chinese company writes its own splitAspect", kFieldCompany, true,
         &LineSettings::splitAspect, nullptr, 165},
        {"name keeps the fresh removeNoiseFirst", kFieldName, true, nullptr,
         &LineSettings::removeNoiseFirst, 0},
        {"title keeps name's removeNoiseFirst", kFieldTitle, false, nullptr,
         &LineSettings::removeNoiseFirst, 0},
        {"e-mail keeps fax's removeNoiseFirst", kFieldEmail, true, nullptr,
         &LineSettings::removeNoiseFirst, 1},
        {"website keeps it further", kFieldWebsite, false, nullptr,
         &LineSettings::removeNoiseFirst, 1},
        {"other keeps department-or-company's", kFieldOther, true, nullptr,
         &LineSettings::removeNoiseFirst, 1},
        {"English name keeps other's", kFieldNameEN, false, nullptr,
         &LineSettings::removeNoiseFirst, 1},
        {"English title keeps English address's 0", kFieldTitleEN, true, nullptr,
         &LineSettings::removeNoiseFirst, 0},
        {"Chinese address second pass re-recognises groups", kFieldAddress, false, nullptr,
         &LineSettings::reRecognizeGroups, 1},
        {"English address second pass does not", kFieldAddressEN, false, nullptr,
         &LineSettings::reRecognizeGroups, 0},
        {"Chinese address second pass cuts at 160", kFieldAddress, false,
         &LineSettings::splitAspect, nullptr, 160},
        {"Chinese address first pass cuts at 100", kFieldAddress, true,
         &LineSettings::splitAspect, nullptr, 100},
    };
    for (const CarryCase &c : cases)
        for (int source : AllSources())
            for (int id = 0; id < 4; ++id) {
                const LineSettings &r =
                    c.primary ? Primary(source, id, c.fieldType) : Secondary(source, id, c.fieldType);
                // Reads whichever member the case names; a bool is widened to 0 or 1 so both kinds
                // compare against the one int.
                const int got = c.intSetting ? r.*c.intSetting : static_cast<int>(r.*c.boolSetting);
                EXPECT_EQ(got, c.expected) << c.what << ": source " << source << " id " << id;
            }
}

// Holds for all four templates of every source, whatever the field lines before it wrote.
TEST(FieldLines, GeneralLineNeverWritesRemoveNoiseFirst) {
    for (int source : AllSources())
        for (const TemplateRecord &t : TemplatesOf(source))
            EXPECT_FALSE(t.generalLine->removeNoiseFirst);
}

TEST(FieldLines, DesktopCameraMobileSecondPassAspect) {
    // 105 on the desktop camera, 110 elsewhere; first pass 140 everywhere.
    for (int source : AllSources())
        for (int id = 0; id < 4; ++id) {
            // Source 1 expects 105 and every other source 110, in both maxAspect and shapeAspect
            // of the second pass.
            const int expected = source == 1 ? 105 : 110;
            EXPECT_EQ(Secondary(source, id, kFieldMobile).maxAspect, expected) << source;
            EXPECT_EQ(Secondary(source, id, kFieldMobile).shapeAspect, expected) << source;
            // Template 3's first pass uses the second-pass aspect. Source 1 id 3 expects 105 and
            // source 0 id 3 expects 110, while ids 0 to 2 expect 140 on every source.
            const int firstPass = id == 3 ? expected : 140;  // mode 3 reads as a second pass
            EXPECT_EQ(Primary(source, id, kFieldMobile).maxAspect, firstPass) << source << " " << id;
        }
}

TEST(Builders, ScannerAndDesktopCameraReadMobileLinesDifferently) {
    // Template 1's first-pass mobile line of source 0 is compared with source 1's.
    const LineSettings &scanner = Primary(0, 1, kFieldMobile);
    const LineSettings &grab = Primary(1, 1, kFieldMobile);
    ASSERT_EQ(scanner.strategies.size(), 3u);
    ASSERT_EQ(grab.strategies.size(), 3u);
    EXPECT_EQ(scanner.strategies[0].steps.size(), 2u);  // gray + binary
    // On source 1 the first strategy runs a single no-processing step, where source 0's runs two
    // steps.
    EXPECT_EQ(grab.strategies[0].steps.size(), 1u);     // no processing
    EXPECT_EQ(grab.strategies[0].steps[0].first, kStepNoProcess);
    // dynamic_cast gives nullptr when the second step of the second strategy is not a
    // CKXGrayToBinaryEx, and the ASSERT then stops before its passes are read.
    auto *binary = dynamic_cast<const CKXGrayToBinaryEx *>(scanner.strategies[1].steps[1].second.get());
    ASSERT_NE(binary, nullptr);
    ASSERT_EQ(binary->passes.size(), 2u);
    // The two binarisation passes must run in this order: method 8 first, then method 7.
    EXPECT_EQ(binary->passes[0].method, 8);
    EXPECT_EQ(binary->passes[1].method, 7);
}

// The dumps of two sources' templates, without the whole-image chain and
// layout, which every source has of its own.
std::string FieldSettings(int source) {
    // Every line gets a label, "general", "secondary" or "f<index>.primary/secondary", so a
    // differing dump line names the field it came from. The secondary general line is only
    // included when the template uses it.
    std::string out;
    for (const TemplateRecord &t : TemplatesOf(source)) {
        out += DumpLineSettings(*t.generalLine, "general");
        if (t.hasSecondaryGeneral) out += DumpLineSettings(*t.secondaryGeneralLine, "secondary");
        for (size_t i = 0; i < t.fieldRecords.size(); ++i) {
            const FieldRecord &f = t.fieldRecords[i];
            const std::string p = "f" + std::to_string(i);
            out += DumpLineSettings(*f.primaryLine.recognition.settings, p + ".primary");
            out += DumpLineSettings(*f.secondaryLine.recognition.settings, p + ".secondary");
        }
    }
    return out;
}

TEST(Builders, PhoneCameraSourcesDifferOnlyInTheTitleRule) {
    // Sources 11 and 12 must produce byte-identical field settings across all four templates.
    EXPECT_EQ(FieldSettings(11), FieldSettings(12));
    const std::vector<std::string> diff = DifferingLines(FieldSettings(10), FieldSettings(11));
    // The fourth rule of both Chinese title lines (always read in mode 1) of
    // the four templates.
    EXPECT_EQ(diff.size(), 8u);
    for (const std::string &d : diff) {
        // "f1." matches only field 1's labels, since "f10." and "f11." do not contain it. Each
        // diff line carries both sides, so either side's label satisfies the search.
        EXPECT_NE(d.find("f1."), std::string::npos) << d;
        EXPECT_NE(d.find(".rule[3] kind=10 aspect=40 chars=\"()/\\Il,&[]\""), std::string::npos) << d;
    }
    // Source 1's field settings must not coincide with source 10's.
    EXPECT_NE(FieldSettings(1), FieldSettings(10));
}

TEST(Builders, LayoutBinarisationPerSource) {
    struct Case {
        int source;
        // Step kinds expected for the normal and the inverted chain of each layout method.
        int normalStep, invertedStep;
    } cases[] = {{0, kStepGrayToBinary, kStepGrayToBinary},
                 {1, kStepGrayToBinary, kStepGrayToBinary},
                 {10, kStepEvaluateBinary, kStepGrayToBinary},
                 {11, kStepEvaluateBinary, kStepGrayToBinary},
                 {12, kStepEvaluateBinary, kStepGrayToBinary}};
    for (const Case &c : cases)
        for (const TemplateRecord &t : TemplatesOf(c.source)) {
            // Each layout has two methods, of kinds 1 and 2, and each method has a one-step normal
            // chain and a one-step inverted chain. Sources 10 to 12 evaluate before binarising the
            // normal image, while sources 0 and 1 binarise it directly.
            ASSERT_EQ(t.layout.methods.size(), 2u);
            EXPECT_EQ(t.layout.methods[0].kind, 1);
            EXPECT_EQ(t.layout.methods[1].kind, 2);
            for (const LayoutMethod &m : t.layout.methods) {
                ASSERT_EQ(m.normalSteps.size(), 1u);
                ASSERT_EQ(m.invertedSteps.size(), 1u);
                EXPECT_EQ(m.normalSteps[0].first, c.normalStep) << c.source;
                EXPECT_EQ(m.invertedSteps[0].first, c.invertedStep) << c.source;
            }
        }
}

}  // namespace
