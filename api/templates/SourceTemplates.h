// Template builders, one per capture source. BuildTemplate installs the
// whole-image chain and the layout settings; the Set...Line operations write
// the recognition settings of one kind of line. Every Set...Line returns 0.
#pragma once

#include <memory>

#include "api/TemplateRecord.h"
#include "api/templates/FieldLineSettings.h"

class CTemplateBuilder {
public:
    virtual ~CTemplateBuilder();
    virtual int BuildTemplate(TemplateRecord &record, int templateId) = 0;
    virtual int SetGeneralLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetNameLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetAddressLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetTitleLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetPhoneLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetMobileLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetFaxLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetWebsiteLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetCompanyLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetEmailLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetPostcodeLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetDepartmentLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetDepartmentOrCompanyLine(bool primary, int mode, LineSettings &settings) = 0;
    virtual int SetOtherLine(bool primary, int mode, LineSettings &settings) = 0;

protected:
    // Chain and layout of a capture source, the same for every template id.
    static int InstallSourceChain(int captureSource, TemplateRecord &record, int templateId);
};

// Desktop scanner (source 0).
class CScannerTemplateBuilder : public CTemplateBuilder {
public:
    int BuildTemplate(TemplateRecord &record, int templateId) override;
    int SetGeneralLine(bool primary, int mode, LineSettings &settings) override;
    int SetNameLine(bool primary, int mode, LineSettings &settings) override;
    int SetAddressLine(bool primary, int mode, LineSettings &settings) override;
    int SetTitleLine(bool primary, int mode, LineSettings &settings) override;
    int SetPhoneLine(bool primary, int mode, LineSettings &settings) override;
    int SetMobileLine(bool primary, int mode, LineSettings &settings) override;
    int SetFaxLine(bool primary, int mode, LineSettings &settings) override;
    int SetWebsiteLine(bool primary, int mode, LineSettings &settings) override;
    int SetCompanyLine(bool primary, int mode, LineSettings &settings) override;
    int SetEmailLine(bool primary, int mode, LineSettings &settings) override;
    int SetPostcodeLine(bool primary, int mode, LineSettings &settings) override;
    // Department lines are read exactly like company lines.
    int SetDepartmentLine(bool primary, int mode, LineSettings &settings) override;
    int SetDepartmentOrCompanyLine(bool primary, int mode, LineSettings &settings) override;
    int SetOtherLine(bool primary, int mode, LineSettings &settings) override;

private:
    int Write(LineKind kind, bool primary, int mode, LineSettings &settings);
};

// The line operations shared by the camera sources; each camera builder adds
// its own chain and, for the desktop camera and the phone camera, a few
// operations of its own.
class CCameraTemplateBuilder : public CTemplateBuilder {
public:
    int SetGeneralLine(bool primary, int mode, LineSettings &settings) override;
    int SetNameLine(bool primary, int mode, LineSettings &settings) override;
    int SetAddressLine(bool primary, int mode, LineSettings &settings) override;
    int SetTitleLine(bool primary, int mode, LineSettings &settings) override;
    int SetPhoneLine(bool primary, int mode, LineSettings &settings) override;
    int SetMobileLine(bool primary, int mode, LineSettings &settings) override;
    int SetFaxLine(bool primary, int mode, LineSettings &settings) override;
    int SetWebsiteLine(bool primary, int mode, LineSettings &settings) override;
    int SetCompanyLine(bool primary, int mode, LineSettings &settings) override;
    int SetEmailLine(bool primary, int mode, LineSettings &settings) override;
    int SetPostcodeLine(bool primary, int mode, LineSettings &settings) override;
    int SetDepartmentLine(bool primary, int mode, LineSettings &settings) override;
    int SetDepartmentOrCompanyLine(bool primary, int mode, LineSettings &settings) override;
    int SetOtherLine(bool primary, int mode, LineSettings &settings) override;

protected:
    static int Write(LineKind kind, StrategySet set, bool primary, int mode, LineSettings &settings,
                     const LineVariant &variant = LineVariant());
};

// Desktop camera (source 1): its own telephone-like, company and postcode
// lines.
class CDesktopCameraTemplateBuilder : public CCameraTemplateBuilder {
public:
    int BuildTemplate(TemplateRecord &record, int templateId) override;
    int SetPhoneLine(bool primary, int mode, LineSettings &settings) override;
    int SetMobileLine(bool primary, int mode, LineSettings &settings) override;
    int SetFaxLine(bool primary, int mode, LineSettings &settings) override;
    int SetCompanyLine(bool primary, int mode, LineSettings &settings) override;
    int SetPostcodeLine(bool primary, int mode, LineSettings &settings) override;
};

// Phone camera (source 10): its own title line.
class CPhoneCameraTemplateBuilder : public CCameraTemplateBuilder {
public:
    int BuildTemplate(TemplateRecord &record, int templateId) override;
    int SetTitleLine(bool primary, int mode, LineSettings &settings) override;
};

// Phone camera with a guide frame (source 11).
class CGuideFrameTemplateBuilder : public CCameraTemplateBuilder {
public:
    int BuildTemplate(TemplateRecord &record, int templateId) override;
};

// Server receiving phone pictures (source 12).
class CServerTemplateBuilder : public CCameraTemplateBuilder {
public:
    int BuildTemplate(TemplateRecord &record, int templateId) override;
};

// The builder of a capture source; null for an unknown source.
std::unique_ptr<CTemplateBuilder> CreateTemplateBuilder(int captureSource);
