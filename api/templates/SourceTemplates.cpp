#include "api/templates/SourceTemplates.h"

#include "image/steps/CaptureChains.h"

CCreateTemplate::~CCreateTemplate() = default;

int CCreateTemplate::InstallSourceChain(int captureSource, TemplateRecord &record,
                                        int templateId) {
    BuildSourceChain(captureSource, templateId, record.steps);
    record.layout = DefaultLayoutConfig(captureSource, templateId);
    return 0;
}

// ---- Scanner ----------------------------------------------------------------

int CWindowsScannerTemplate::Write(LineKind kind, bool primary, int mode, LineResult &line) {
    WriteLineSettings(kind, StrategySet::Scanner, primary, mode, line);
    return 0;
}

int CWindowsScannerTemplate::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourceScanner, record, templateId);
}
int CWindowsScannerTemplate::SetGeneralLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::General, primary, mode, line);
}
int CWindowsScannerTemplate::SetNameLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Name, primary, mode, line);
}
int CWindowsScannerTemplate::SetAddressLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Address, primary, mode, line);
}
int CWindowsScannerTemplate::SetTitleLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Title, primary, mode, line);
}
int CWindowsScannerTemplate::SetPhoneLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Phone, primary, mode, line);
}
int CWindowsScannerTemplate::SetMobileLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Mobile, primary, mode, line);
}
int CWindowsScannerTemplate::SetFaxLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Fax, primary, mode, line);
}
int CWindowsScannerTemplate::SetWebsiteLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Website, primary, mode, line);
}
int CWindowsScannerTemplate::SetCompanyLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Company, primary, mode, line);
}
int CWindowsScannerTemplate::SetEmailLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Email, primary, mode, line);
}
int CWindowsScannerTemplate::SetPostcodeLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Postcode, primary, mode, line);
}
int CWindowsScannerTemplate::SetDepartmentLine(bool primary, int mode, LineResult &line) {
    return SetCompanyLine(primary, mode, line);
}
int CWindowsScannerTemplate::SetDepartmentOrCompanyLine(bool primary, int mode,
                                                        LineResult &line) {
    return SetCompanyLine(primary, mode, line);
}
int CWindowsScannerTemplate::SetOtherLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Other, primary, mode, line);
}

// ---- Camera sources -----------------------------------------------------------

int CCameraTemplate::Write(LineKind kind, StrategySet set, bool primary, int mode,
                           LineResult &line, const LineVariant &variant) {
    WriteLineSettings(kind, set, primary, mode, line, variant);
    return 0;
}

int CCameraTemplate::SetGeneralLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::General, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplate::SetNameLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Name, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplate::SetAddressLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Address, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplate::SetTitleLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Title, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplate::SetPhoneLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Phone, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplate::SetMobileLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Mobile, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplate::SetFaxLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Fax, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplate::SetWebsiteLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Website, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplate::SetCompanyLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Company, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplate::SetEmailLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Email, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplate::SetPostcodeLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Postcode, StrategySet::PhoneCamera, primary, mode, line);
}
// Virtual calls, so a builder with its own company line gets it here too.
int CCameraTemplate::SetDepartmentLine(bool primary, int mode, LineResult &line) {
    return SetCompanyLine(primary, mode, line);
}
int CCameraTemplate::SetDepartmentOrCompanyLine(bool primary, int mode, LineResult &line) {
    return SetCompanyLine(primary, mode, line);
}
int CCameraTemplate::SetOtherLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Other, StrategySet::PhoneCamera, primary, mode, line);
}

// ---- Desktop camera -------------------------------------------------------------

int CWindowsGrabTemplate::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourceDesktopCamera, record, templateId);
}
int CWindowsGrabTemplate::SetPhoneLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Phone, StrategySet::DesktopCamera, primary, mode, line);
}
int CWindowsGrabTemplate::SetMobileLine(bool primary, int mode, LineResult &line) {
    LineVariant variant;
    variant.desktopMobileAspect = true;
    return Write(LineKind::Mobile, StrategySet::DesktopCamera, primary, mode, line, variant);
}
int CWindowsGrabTemplate::SetFaxLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Fax, StrategySet::DesktopCamera, primary, mode, line);
}
int CWindowsGrabTemplate::SetCompanyLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Company, StrategySet::DesktopCamera, primary, mode, line);
}
int CWindowsGrabTemplate::SetPostcodeLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Postcode, StrategySet::DesktopCamera, primary, mode, line);
}

// ---- Phone cameras and server -----------------------------------------------------

int CAndroidGrabTemplate::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourcePhoneCamera, record, templateId);
}
int CAndroidGrabTemplate::SetTitleLine(bool primary, int mode, LineResult &line) {
    LineVariant variant;
    variant.bracketTitleRule = true;
    return Write(LineKind::Title, StrategySet::PhoneCamera, primary, mode, line, variant);
}

int CGuideLineGrabTemplate::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourceGuideFrame, record, templateId);
}

int CSeverTemplate::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourceServer, record, templateId);
}

std::unique_ptr<CCreateTemplate> CreateTemplateBuilder(int captureSource) {
    switch (captureSource) {
        case kSourceScanner: return std::make_unique<CWindowsScannerTemplate>();
        case kSourceDesktopCamera: return std::make_unique<CWindowsGrabTemplate>();
        case kSourcePhoneCamera: return std::make_unique<CAndroidGrabTemplate>();
        case kSourceGuideFrame: return std::make_unique<CGuideLineGrabTemplate>();
        case kSourceServer: return std::make_unique<CSeverTemplate>();
        default: return nullptr;
    }
}
