/*
 * Implements one template builder per capture source and the factory that picks one. Each
 * BuildTemplate only hands its source constant to InstallSourceChain. Every Set...Line forwards to
 * WriteLineSettings with a strategy set and, for two operations, a LineVariant. The scanner
 * builder writes with the Scanner set. The camera base class writes with the PhoneCamera set, the
 * desktop camera replaces five operations to use the DesktopCamera set, and the phone camera
 * replaces the title line. Department operations go through SetCompanyLine.
 */
#include "api/templates/SourceTemplates.h"

#include "image/steps/CaptureChains.h"

CTemplateBuilder::~CTemplateBuilder() = default;

// Fills only record.steps and record.layout, both from the source and templateId;
// record.templateId and the field settings are not touched here. It returns 0, so every
// BuildTemplate here returns 0.
int CTemplateBuilder::InstallSourceChain(int captureSource, TemplateRecord &record,
                                         int templateId) {
    BuildSourceChain(captureSource, templateId, record.steps);
    record.layout = DefaultLayoutConfig(captureSource, templateId);
    return 0;
}

// ---- Scanner ----------------------------------------------------------------

int CScannerTemplateBuilder::Write(LineKind kind, bool primary, int mode, LineSettings &settings) {
    // Passes no variant, so scanner lines never get the desktop mobile aspect or the bracket title
    // rule.
    WriteLineSettings(kind, StrategySet::Scanner, primary, mode, settings);
    return 0;
}

int CScannerTemplateBuilder::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourceScanner, record, templateId);
}
int CScannerTemplateBuilder::SetGeneralLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::General, primary, mode, settings);
}
int CScannerTemplateBuilder::SetNameLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Name, primary, mode, settings);
}
int CScannerTemplateBuilder::SetAddressLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Address, primary, mode, settings);
}
int CScannerTemplateBuilder::SetTitleLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Title, primary, mode, settings);
}
int CScannerTemplateBuilder::SetPhoneLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Phone, primary, mode, settings);
}
int CScannerTemplateBuilder::SetMobileLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Mobile, primary, mode, settings);
}
int CScannerTemplateBuilder::SetFaxLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Fax, primary, mode, settings);
}
int CScannerTemplateBuilder::SetWebsiteLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Website, primary, mode, settings);
}
int CScannerTemplateBuilder::SetCompanyLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Company, primary, mode, settings);
}
int CScannerTemplateBuilder::SetEmailLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Email, primary, mode, settings);
}
int CScannerTemplateBuilder::SetPostcodeLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Postcode, primary, mode, settings);
}
int CScannerTemplateBuilder::SetDepartmentLine(bool primary, int mode, LineSettings &settings) {
    // A virtual call, so a class that replaces the scanner's SetCompanyLine changes department
    // lines as well.
    return SetCompanyLine(primary, mode, settings);
}
int CScannerTemplateBuilder::SetDepartmentOrCompanyLine(bool primary, int mode,
                                                         LineSettings &settings) {
    return SetCompanyLine(primary, mode, settings);
}
int CScannerTemplateBuilder::SetOtherLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Other, primary, mode, settings);
}

// ---- Camera sources -----------------------------------------------------------

int CCameraTemplateBuilder::Write(LineKind kind, StrategySet set, bool primary, int mode,
                                  LineSettings &settings, const LineVariant &variant) {
    // Static and protected so the derived camera builders can write with their own set and
    // variant; it always returns 0.
    WriteLineSettings(kind, set, primary, mode, settings, variant);
    return 0;
}

int CCameraTemplateBuilder::SetGeneralLine(bool primary, int mode, LineSettings &settings) {
    // No camera builder replaces this, so general lines use the PhoneCamera rows even on the
    // desktop camera.
    return Write(LineKind::General, StrategySet::PhoneCamera, primary, mode, settings);
}
int CCameraTemplateBuilder::SetNameLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Name, StrategySet::PhoneCamera, primary, mode, settings);
}
int CCameraTemplateBuilder::SetAddressLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Address, StrategySet::PhoneCamera, primary, mode, settings);
}
int CCameraTemplateBuilder::SetTitleLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Title, StrategySet::PhoneCamera, primary, mode, settings);
}
int CCameraTemplateBuilder::SetPhoneLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Phone, StrategySet::PhoneCamera, primary, mode, settings);
}
int CCameraTemplateBuilder::SetMobileLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Mobile, StrategySet::PhoneCamera, primary, mode, settings);
}
int CCameraTemplateBuilder::SetFaxLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Fax, StrategySet::PhoneCamera, primary, mode, settings);
}
int CCameraTemplateBuilder::SetWebsiteLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Website, StrategySet::PhoneCamera, primary, mode, settings);
}
int CCameraTemplateBuilder::SetCompanyLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Company, StrategySet::PhoneCamera, primary, mode, settings);
}
int CCameraTemplateBuilder::SetEmailLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Email, StrategySet::PhoneCamera, primary, mode, settings);
}
int CCameraTemplateBuilder::SetPostcodeLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Postcode, StrategySet::PhoneCamera, primary, mode, settings);
}
// Virtual calls, so a builder with its own company line gets it here too.
int CCameraTemplateBuilder::SetDepartmentLine(bool primary, int mode, LineSettings &settings) {
    return SetCompanyLine(primary, mode, settings);
}
int CCameraTemplateBuilder::SetDepartmentOrCompanyLine(bool primary, int mode,
                                                        LineSettings &settings) {
    return SetCompanyLine(primary, mode, settings);
}
int CCameraTemplateBuilder::SetOtherLine(bool primary, int mode, LineSettings &settings) {
    // Other lines take the same PhoneCamera rows on every camera builder, since none replaces this
    // operation.
    return Write(LineKind::Other, StrategySet::PhoneCamera, primary, mode, settings);
}

// ---- Desktop camera -------------------------------------------------------------

int CDesktopCameraTemplateBuilder::BuildTemplate(TemplateRecord &record, int templateId) {
    // Only the source differs from the other camera builders; the line settings come from the
    // overrides below and the inherited operations.
    return InstallSourceChain(kSourceDesktopCamera, record, templateId);
}
int CDesktopCameraTemplateBuilder::SetPhoneLine(bool primary, int mode, LineSettings &settings) {
    // The desktop camera's own rows. General, name, address, title, website, email and other lines
    // still use the PhoneCamera rows inherited from CCameraTemplateBuilder.
    return Write(LineKind::Phone, StrategySet::DesktopCamera, primary, mode, settings);
}
int CDesktopCameraTemplateBuilder::SetMobileLine(bool primary, int mode, LineSettings &settings) {
    LineVariant variant;
    variant.desktopMobileAspect = true;
    // With this variant, an English first reading or any second reading gets maxAspect and
    // shapeAspect 105 instead of 110. A Chinese first reading keeps 140.
    return Write(LineKind::Mobile, StrategySet::DesktopCamera, primary, mode, settings, variant);
}
int CDesktopCameraTemplateBuilder::SetFaxLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Fax, StrategySet::DesktopCamera, primary, mode, settings);
}
int CDesktopCameraTemplateBuilder::SetCompanyLine(bool primary, int mode, LineSettings &settings) {
    // SetDepartmentLine and SetDepartmentOrCompanyLine call SetCompanyLine virtually, so desktop
    // department lines also use these rows.
    return Write(LineKind::Company, StrategySet::DesktopCamera, primary, mode, settings);
}
int CDesktopCameraTemplateBuilder::SetPostcodeLine(bool primary, int mode, LineSettings &settings) {
    return Write(LineKind::Postcode, StrategySet::DesktopCamera, primary, mode, settings);
}

// ---- Phone cameras and server -----------------------------------------------------

int CPhoneCameraTemplateBuilder::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourcePhoneCamera, record, templateId);
}
int CPhoneCameraTemplateBuilder::SetTitleLine(bool primary, int mode, LineSettings &settings) {
    LineVariant variant;
    variant.bracketTitleRule = true;
    // The bracket rule changes only Chinese modes 1 and 2, because the non-Chinese title plan uses
    // the letter rule.
    return Write(LineKind::Title, StrategySet::PhoneCamera, primary, mode, settings, variant);
}

int CGuideFrameTemplateBuilder::BuildTemplate(TemplateRecord &record, int templateId) {
    // The guide-frame and server builders inherit every line operation from
    // CCameraTemplateBuilder, including the title line without brackets.
    return InstallSourceChain(kSourceGuideFrame, record, templateId);
}

int CServerTemplateBuilder::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourceServer, record, templateId);
}

// The caller owns the returned builder. Any source not listed gives null, so the result must be
// checked before BuildTemplate.
std::unique_ptr<CTemplateBuilder> CreateTemplateBuilder(int captureSource) {
    switch (captureSource) {
        case kSourceScanner: return std::make_unique<CScannerTemplateBuilder>();
        case kSourceDesktopCamera: return std::make_unique<CDesktopCameraTemplateBuilder>();
        case kSourcePhoneCamera: return std::make_unique<CPhoneCameraTemplateBuilder>();
        case kSourceGuideFrame: return std::make_unique<CGuideFrameTemplateBuilder>();
        case kSourceServer: return std::make_unique<CServerTemplateBuilder>();
        default: return nullptr;
    }
}
