#include "api/templates/SourceTemplates.h"

#include "image/steps/CaptureChains.h"

CTemplateBuilder::~CTemplateBuilder() = default;

int CTemplateBuilder::InstallSourceChain(int captureSource, TemplateRecord &record,
                                         int templateId) {
    BuildSourceChain(captureSource, templateId, record.steps);
    record.layout = DefaultLayoutConfig(captureSource, templateId);
    return 0;
}

// ---- Scanner ----------------------------------------------------------------

int CScannerTemplateBuilder::Write(LineKind kind, bool primary, int mode, LineResult &line) {
    WriteLineSettings(kind, StrategySet::Scanner, primary, mode, line);
    return 0;
}

int CScannerTemplateBuilder::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourceScanner, record, templateId);
}
int CScannerTemplateBuilder::SetGeneralLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::General, primary, mode, line);
}
int CScannerTemplateBuilder::SetNameLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Name, primary, mode, line);
}
int CScannerTemplateBuilder::SetAddressLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Address, primary, mode, line);
}
int CScannerTemplateBuilder::SetTitleLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Title, primary, mode, line);
}
int CScannerTemplateBuilder::SetPhoneLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Phone, primary, mode, line);
}
int CScannerTemplateBuilder::SetMobileLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Mobile, primary, mode, line);
}
int CScannerTemplateBuilder::SetFaxLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Fax, primary, mode, line);
}
int CScannerTemplateBuilder::SetWebsiteLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Website, primary, mode, line);
}
int CScannerTemplateBuilder::SetCompanyLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Company, primary, mode, line);
}
int CScannerTemplateBuilder::SetEmailLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Email, primary, mode, line);
}
int CScannerTemplateBuilder::SetPostcodeLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Postcode, primary, mode, line);
}
int CScannerTemplateBuilder::SetDepartmentLine(bool primary, int mode, LineResult &line) {
    return SetCompanyLine(primary, mode, line);
}
int CScannerTemplateBuilder::SetDepartmentOrCompanyLine(bool primary, int mode,
                                                         LineResult &line) {
    return SetCompanyLine(primary, mode, line);
}
int CScannerTemplateBuilder::SetOtherLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Other, primary, mode, line);
}

// ---- Camera sources -----------------------------------------------------------

int CCameraTemplateBuilder::Write(LineKind kind, StrategySet set, bool primary, int mode,
                                  LineResult &line, const LineVariant &variant) {
    WriteLineSettings(kind, set, primary, mode, line, variant);
    return 0;
}

int CCameraTemplateBuilder::SetGeneralLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::General, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplateBuilder::SetNameLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Name, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplateBuilder::SetAddressLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Address, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplateBuilder::SetTitleLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Title, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplateBuilder::SetPhoneLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Phone, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplateBuilder::SetMobileLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Mobile, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplateBuilder::SetFaxLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Fax, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplateBuilder::SetWebsiteLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Website, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplateBuilder::SetCompanyLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Company, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplateBuilder::SetEmailLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Email, StrategySet::PhoneCamera, primary, mode, line);
}
int CCameraTemplateBuilder::SetPostcodeLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Postcode, StrategySet::PhoneCamera, primary, mode, line);
}
// Virtual calls, so a builder with its own company line gets it here too.
int CCameraTemplateBuilder::SetDepartmentLine(bool primary, int mode, LineResult &line) {
    return SetCompanyLine(primary, mode, line);
}
int CCameraTemplateBuilder::SetDepartmentOrCompanyLine(bool primary, int mode, LineResult &line) {
    return SetCompanyLine(primary, mode, line);
}
int CCameraTemplateBuilder::SetOtherLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Other, StrategySet::PhoneCamera, primary, mode, line);
}

// ---- Desktop camera -------------------------------------------------------------

int CDesktopCameraTemplateBuilder::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourceDesktopCamera, record, templateId);
}
int CDesktopCameraTemplateBuilder::SetPhoneLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Phone, StrategySet::DesktopCamera, primary, mode, line);
}
int CDesktopCameraTemplateBuilder::SetMobileLine(bool primary, int mode, LineResult &line) {
    LineVariant variant;
    variant.desktopMobileAspect = true;
    return Write(LineKind::Mobile, StrategySet::DesktopCamera, primary, mode, line, variant);
}
int CDesktopCameraTemplateBuilder::SetFaxLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Fax, StrategySet::DesktopCamera, primary, mode, line);
}
int CDesktopCameraTemplateBuilder::SetCompanyLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Company, StrategySet::DesktopCamera, primary, mode, line);
}
int CDesktopCameraTemplateBuilder::SetPostcodeLine(bool primary, int mode, LineResult &line) {
    return Write(LineKind::Postcode, StrategySet::DesktopCamera, primary, mode, line);
}

// ---- Phone cameras and server -----------------------------------------------------

int CPhoneCameraTemplateBuilder::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourcePhoneCamera, record, templateId);
}
int CPhoneCameraTemplateBuilder::SetTitleLine(bool primary, int mode, LineResult &line) {
    LineVariant variant;
    variant.bracketTitleRule = true;
    return Write(LineKind::Title, StrategySet::PhoneCamera, primary, mode, line, variant);
}

int CGuideFrameTemplateBuilder::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourceGuideFrame, record, templateId);
}

int CServerTemplateBuilder::BuildTemplate(TemplateRecord &record, int templateId) {
    return InstallSourceChain(kSourceServer, record, templateId);
}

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
