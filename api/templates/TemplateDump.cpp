/*
 * Renders template records as text, one "prefix.name value" line per setting, so two builds can be
 * compared line by line. DumpTemplates builds every template of a source and prefixes each one
 * with "tN.". DumpTemplate walks the header values, the step list, the layout, the general lines
 * and the field records. The helpers in the anonymous namespace render line settings, step lists,
 * text buffers and single processing steps. Integers print through std::to_string and doubles
 * through %g.
 */
#include "api/templates/TemplateDump.h"

#include <cstdio>
#include <vector>

#include "api/templates/TemplateBuild.h"

namespace {

// Used only in the header line of DumpTemplates; any source number without a case prints "?".
const char *BuilderName(int captureSource) {
    switch (captureSource) {
        case 0: return "CScannerTemplateBuilder";
        case 1: return "CDesktopCameraTemplateBuilder";
        case 10: return "CPhoneCameraTemplateBuilder";
        case 11: return "CGuideFrameTemplateBuilder";
        case 12: return "CServerTemplateBuilder";
        default: return "?";
    }
}

// %g keeps doubles short: 0.5 prints as 0.5 and 2.0 as 2, where std::to_string would give
// 2.000000.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The length comes from KxLength bounded by the buffer capacity, and the text is converted to
// UTF-8 and wrapped in double quotes; quotes inside it are not escaped.
std::string Quoted(const KXChar *text, size_t capacity) {
    return "\"" + KxToUtf8(KXString(text, KxLength(text, capacity))) + "\"";
}

// Two passes (1,4) and (2,8) print as passes=(1,4),(2,8); an empty list prints as just passes=.
std::string Passes(const std::vector<BinaryPass> &passes) {
    std::string s = "passes=";
    for (size_t i = 0; i < passes.size(); ++i)
        s += (i ? "," : "") + std::string("(") + std::to_string(passes[i].method) + "," +
             std::to_string(passes[i].strips) + ")";
    return s;
}

// "id Class param=value ..." for one step of a list.
std::string Step(int id, const CKXProcessImgBase *step) {
    // Every result starts with the step id and a space, and a null step prints as (none).
    const std::string n = std::to_string(id) + " ";
    if (!step) return n + "(none)";
    // The first dynamic_cast that matches decides the output, so the order of these checks matters
    // for any step class derived from another listed one.
    if (auto *s = dynamic_cast<const CKXTrueColorToGrayEx *>(step))
        return n + "CKXTrueColorToGrayEx method=" + std::to_string(s->method);
    if (auto *s = dynamic_cast<const CKXGrayToBinaryEx *>(step))
        return n + "CKXGrayToBinaryEx " + Passes(s->passes);
    if (auto *s = dynamic_cast<const CKXEraseBlackBorderEx *>(step))
        return n + "CKXEraseBlackBorderEx leftLimit=" + std::to_string(s->leftLimit) +
               " topLimit=" + std::to_string(s->topLimit) +
               " rightLimit=" + std::to_string(s->rightLimit) +
               " bottomLimit=" + std::to_string(s->bottomLimit);
    if (auto *s = dynamic_cast<const CKXTiltCorrection *>(step))
        return n + "CKXTiltCorrection keepSize=" + std::to_string(s->keepSize) +
               " whiteFill=" + std::to_string(s->whiteFill) + " minSkew=" + Num(s->minSkew) +
               " maxSkew=" + Num(s->maxSkew);
    if (auto *s = dynamic_cast<const CKXSaveImage *>(step))
        return n + "CKXSaveImage path=" + Quoted(s->path, CKXSaveImage::kPathUnits);
    if (auto *s = dynamic_cast<const CKXReSizeImage *>(step))
        return n + "CKXReSizeImage targetWidth=" + std::to_string(s->targetWidth) +
               " targetHeight=" + std::to_string(s->targetHeight);
    if (auto *s = dynamic_cast<const CKXClahe *>(step))
        return n + "CKXClahe clipLimit=" + Num(s->clipLimit) + " tilesX=" +
               std::to_string(s->tilesX) + " tilesY=" + std::to_string(s->tilesY);
    if (auto *s = dynamic_cast<const CKXEvaluateBinary *>(step))
        return n + "CKXEvaluateBinary methodA=" + std::to_string(s->methodA) +
               " methodB=" + std::to_string(s->methodB) + " stripsA=" +
               std::to_string(s->stripsA) + " stripsB=" + std::to_string(s->stripsB);
    if (auto *s = dynamic_cast<const CKXAutoProcess *>(step))
        return n + "CKXAutoProcess orientationHint=" + std::to_string(s->orientationHint) +
               " keepSize=" + std::to_string(s->keepSize) +
               " whiteFill=" + std::to_string(s->whiteFill) + " minSkew=" + Num(s->minSkew) +
               " maxSkew=" + Num(s->maxSkew);
    // These two steps have no parameters to print.
    if (dynamic_cast<const CKXAutoContrast *>(step)) return n + "CKXAutoContrast";
    if (dynamic_cast<const CNoProcess *>(step)) return n + "CNoProcess";
    // A step of any unlisted type prints only its id.
    return n + "(other step)";
}

// Each entry prints as prefix[i] followed by the step's id and description, e.g. "t0.steps[0] 2
// CNoProcess" for a CNoProcess step with id 2. An empty list gets a single "(empty)" line so it
// still shows in a comparison.
void StepList(std::string &out, const std::string &prefix, const ProcessStepList &steps) {
    for (size_t i = 0; i < steps.size(); ++i)
        out += prefix + "[" + std::to_string(i) + "] " +
               Step(steps[i].first, steps[i].second.get()) + "\n";
    if (steps.empty()) out += prefix + " (empty)\n";
}

void SettingsOfLine(std::string &out, const std::string &p, const LineSettings &r) {
    // Each scalar setting becomes "prefix.name value"; bools and small integers widen to long
    // long, so they print as numbers rather than characters.
    auto put = [&](const char *name, long long v) {
        out += p + "." + name + " " + std::to_string(v) + "\n";
    };
    put("noiseCapFive", r.noiseCapFive);
    put("removeNoiseFirst", r.removeNoiseFirst);
    put("removeNoise", r.removeNoise);
    put("maxNoiseWidth", r.maxNoiseWidth);
    put("maxNoiseHeight", r.maxNoiseHeight);
    put("exactCount", r.exactCount);
    put("minChars", r.minChars);
    put("maxChars", r.maxChars);
    put("minCharWidth", r.minCharWidth);
    put("maxCharWidth", r.maxCharWidth);
    put("minCharHeight", r.minCharHeight);
    put("maxCharHeight", r.maxCharHeight);
    put("mergeGap", r.mergeGap);
    put("maxGapSum", r.maxGapSum);
    put("minAspect", r.minAspect);
    put("maxAspect", r.maxAspect);
    put("splitWords", r.splitWords);
    put("expandBoxes", r.expandBoxes);
    put("expandMinHeight", r.expandMinHeight);
    put("expandBy", r.expandBy);
    put("trimFromFront", r.trimFromFront);
    put("splitWideAlt", r.splitWideAlt);
    put("splitAspect", r.splitAspect);
    put("mergeByRecognition", r.mergeByRecognition);
    put("mergeByShape", r.mergeByShape);
    put("reRecognizeGroups", r.reRecognizeGroups);
    put("shapeAspect", r.shapeAspect);
    // Strategies are numbered by position, and each one's steps are listed under
    // .strategy[i].step.
    for (size_t i = 0; i < r.strategies.size(); ++i) {
        const SegmentStrategy &s = r.strategies[i];
        const std::string sp = p + ".strategy[" + std::to_string(i) + "]";
        // method is an enum and is cast to int for printing.
        out += sp + " method=" + std::to_string(static_cast<int>(s.method)) + "\n";
        StepList(out, sp + ".step", s.steps);
    }
    for (size_t i = 0; i < r.recognizerSettings.size(); ++i) {
        const RecognizerSetting &s = r.recognizerSettings[i];
        const std::string sp = p + ".setting[" + std::to_string(i) + "]";
        // All the scalar values of a recognizer setting share one line, and its character list is
        // quoted within its fixed capacity.
        out += sp + " loaded=" + std::to_string(s.loaded) + " engineType=" +
               std::to_string(s.engineType) + " subtype=" + std::to_string(s.subtype) +
               " range=" + std::to_string(s.range) + " flags=" + std::to_string(s.flags) +
               " charList=" + Quoted(s.charList, RecognizerSetting::kCharListUnits) +
               " perCharOnly=" + std::to_string(s.perCharOnly) +
               " imageSelect=" + std::to_string(s.imageSelect) + "\n";
        // Rules are listed under their setting and numbered from 0 within it.
        for (size_t k = 0; k < s.rules.size(); ++k)
            out += sp + ".rule[" + std::to_string(k) + "] kind=" +
                   std::to_string(static_cast<int>(s.rules[k].kind)) + " aspect=" +
                   std::to_string(s.rules[k].aspect) + " chars=" +
                   Quoted(s.rules[k].chars, CandidateRule::kCharsUnits) + "\n";
    }
}

// Prints the field's header values, its edge slots and both readings' settings; keywords show only
// their count.
void Field(std::string &out, const std::string &p, const FieldRecord &f) {
    out += p + ".enabled " + std::to_string(f.enabled) + "\n";
    out += p + ".fieldType " + std::to_string(f.fieldType) + "\n";
    out += p + ".fieldName " + Quoted(f.fieldName, FieldRecord::kNameUnits) + "\n";
    out += p + ".scoreThreshold " + std::to_string(f.scoreThreshold) + "\n";
    out += p + ".maxLines " + std::to_string(f.maxLines) + "\n";
    // Each edge slot prints on one line, numbered by position.
    for (size_t i = 0; i < f.edgeSlots.size(); ++i) {
        const EdgeSlot &e = f.edgeSlots[i];
        out += p + ".edgeSlot[" + std::to_string(i) + "] isSet=" + std::to_string(e.isSet) +
               " value=" + std::to_string(e.value) + " kind=" + std::to_string(e.kind) +
               " order=" + std::to_string(e.order) + "\n";
    }
    out += p + ".keywords " + std::to_string(f.keywords.size()) + "\n";
    // Dereferenced without a check, so both readings' settings must be non-null, as
    // BuildFieldRecords leaves them.
    out += DumpLineSettings(*f.primaryLine.recognition.settings, p + ".primary");
    out += DumpLineSettings(*f.secondaryLine.recognition.settings, p + ".secondary");
}

}  // namespace

// A returning form of SettingsOfLine for callers outside this file.
std::string DumpLineSettings(const LineSettings &settings, const std::string &prefix) {
    std::string out;
    SettingsOfLine(out, prefix, settings);
    return out;
}

std::string DumpTemplate(const TemplateRecord &t, const std::string &p) {
    std::string out;
    // Header values carry p directly with no dot added, e.g. "t0.templateId 0".
    out += p + "templateId " + std::to_string(t.templateId) + "\n";
    out += p + "maxResultFields " + std::to_string(t.maxResultFields) + "\n";
    out += p + "scaled " + std::to_string(t.scaled) + "\n";
    out += p + "hasSecondaryGeneral " + std::to_string(t.hasSecondaryGeneral) + "\n";
    StepList(out, p + "steps", t.steps);

    const LayoutConfig &l = t.layout;
    const std::string lp = p + "layout.";
    // The layout uses the same scalar format as the line settings, under "layout.".
    auto put = [&](const char *name, long long v) {
        out += lp + name + " " + std::to_string(v) + "\n";
    };
    put("textDirections", l.textDirections);
    put("minLineCount", l.minLineCount);
    put("maxLineCount", l.maxLineCount);
    put("minLineHeight", l.minLineHeight);
    put("maxLineHeight", l.maxLineHeight);
    put("minLineWidth", l.minLineWidth);
    put("maxLineWidth", l.maxLineWidth);
    put("minColumnCount", l.minColumnCount);
    put("maxColumnCount", l.maxColumnCount);
    put("reservedLong1", l.reservedLong1);
    put("reservedLong2", l.reservedLong2);
    put("reservedShort1", l.reservedShort1);
    put("reservedShort2", l.reservedShort2);
    put("mergeOverlappingLines", l.mergeOverlappingLines);
    put("detectInvertedText", l.detectInvertedText);
    // Each layout method lists its normal and inverted step chains separately.
    for (size_t i = 0; i < l.methods.size(); ++i) {
        const std::string mp = lp + "method[" + std::to_string(i) + "]";
        out += mp + ".kind " + std::to_string(l.methods[i].kind) + "\n";
        StepList(out, mp + ".normalSteps", l.methods[i].normalSteps);
        StepList(out, mp + ".invertedSteps", l.methods[i].invertedSteps);
    }

    out += DumpLineSettings(*t.generalLine, p + "general");
    // Skipped when the template has no secondary general line, mirroring how it is built and
    // scaled.
    if (t.hasSecondaryGeneral)
        out += DumpLineSettings(*t.secondaryGeneralLine, p + "secondaryGeneral");
    // The count comes first, so a change in how many field types were built shows up as one line.
    out += p + "fieldRecords " + std::to_string(t.fieldRecords.size()) + "\n";
    for (size_t i = 0; i < t.fieldRecords.size(); ++i)
        Field(out, p + "field[" + std::to_string(i) + "]", t.fieldRecords[i]);
    return out;
}

std::string DumpTemplates(int captureSource) {
    std::vector<TemplateRecord> templates;
    // An unknown source yields an empty string, with no header line.
    if (CreateTemplatesForSource(captureSource, templates) != 0) return std::string();
    std::string out = "# capture source " + std::to_string(captureSource) + ": " +
                      BuilderName(captureSource) + "\n";
    for (const TemplateRecord &t : templates)
        out += DumpTemplate(t, "t" + std::to_string(t.templateId) + ".");
    return out;
}
