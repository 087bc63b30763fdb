#pragma once
// The profile wizard framework shared by the motion and the cam wizard: the
// model's common part, the four-page wizard sheet with its Help button, the
// page protocol, the Motion Type and Summary pages, the help launcher and
// the plug-in's module state behind its exports.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MaskDll/maskeditor.h"
#include "MaskDll/profilewizard/settingsblock.h"
#include "platform/ui/propertysheet.h"

namespace profiles {

// What both wizards keep; each derives its ProfileModel with its values.
class ProfileWizardModel {
public:
    virtual ~ProfileWizardModel();

    std::string typeText, headingText, implementationText;
    int motionType = 0;
    int profileType = 0;
    int showWizard = 1;  // 1 "Show this Wizard", 0 "Show Generated Code"

    virtual SettingsKeys Keys() = 0;
    // Reads the SettingsBlock at the head of the implementation text; the
    // places where it was read leniently go to settingsNotes.
    virtual void ReadSettingsBlock();
    std::vector<std::string> settingsNotes;
    // The block as the head of the implementation text; empty while the
    // generated code is shown instead of the wizard.
    std::string SettingsBlockText();
    virtual void GenerateImplementationText() = 0;
    virtual void GenerateTypeText() = 0;
    virtual std::string GetIconText() const = 0;
    virtual std::string GetSummaryText() const = 0;
};

class CSignalGeneratorEditor;

// A wizard page: the buttons it sets when it becomes active, its model
// exchange, and whether Back stores.
class WizardPage : public ui::CPropertyPage {
public:
    WizardPage(int templateId, const char* title, unsigned buttons, bool storesOnBack);

    void WizardPageSetSheetAndModel(CSignalGeneratorEditor* sheet, ProfileWizardModel* model);

    bool OnSetActive() override;
    // The pages do their own reading on Next and Back.
    bool OnKillActive() override { return true; }
    ui::LRESULT OnWizardNext() override;
    ui::LRESULT OnWizardBack() override;

    // Model to controls (then the data exchange).
    virtual void LoadFromModel() { UpdateData(false); }
    // Controls to model; false refuses (the page stays on Next).
    virtual bool SaveToModel() { return UpdateData(true); }
    // The pictures of the current choice.
    virtual void ShowPictures() {}

protected:
    CSignalGeneratorEditor* editor = nullptr;
    ProfileWizardModel* model = nullptr;

private:
    unsigned buttons_;
    bool storesOnBack_;
};

// What a wizard plug-in tells the framework about itself.
struct MotionTypeChoice {
    int radioId;
    const char* label;
    int pictureId;
};

struct WizardDescription {
    const char* applicationName;  // caption of the pages' message boxes
    const char* helpBook;
    const char* helpTopic;
    std::vector<MotionTypeChoice> motionTypes;
    bool generateEvents;  // the Summary page's "Generate Events" check
    std::function<std::unique_ptr<ProfileWizardModel>()> createModel;
    // The plug-in's own pages: Choose Profile and the parameter page.
    std::function<std::unique_ptr<WizardPage>()> createChooseProfilePage;
    std::function<std::unique_ptr<WizardPage>()> createParameterPage;
    bool chooseProfileFirst;  // the cam wizard's order
    // Generate-events flag of the model, when it has one.
    std::function<int*(ProfileWizardModel&)> generateEventsFlag;
    // While this holds, the Motion Type page shows the last choice and
    // disables the first.
    std::function<bool(const ProfileWizardModel&)> forceLastMotionType;
};

// The wizard sheet: four pages in the plug-in's order, wizard mode, Help.
class CSignalGeneratorEditor : public ui::CPropertySheet {
public:
    CSignalGeneratorEditor(const WizardDescription& description, MaskReadyMessage& ready);
    ~CSignalGeneratorEditor() override;

    void SetModel(ProfileWizardModel* model);
    void SetupPages();
    void ShowHelp();
    void PostReadyMessage() { ready_.Post(); }
    const WizardDescription& Description() const { return description_; }
    // A message box captioned with the plug-in's name.
    int Message(const std::string& text, unsigned style) const;

    enum : int { kHelpButtonId = 9 };

protected:
    bool OnInitDialog() override;
    ui::LRESULT WindowProc(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    const WizardDescription& description_;
    MaskReadyMessage& ready_;
    ProfileWizardModel* model_ = nullptr;
    std::vector<std::unique_ptr<WizardPage>> pages_;
};

// The book path and topic of the wizard's help: "<module folder>/../Help/<book>".
std::string HelpBookPath(const std::string& moduleFile, const char* book);

// Drawn pictures: owner-drawn frames that show a curve through points in a
// 30 by 30 box (the y axis downwards), as the block icons draw motions.
struct PictureCurve {
    std::vector<std::pair<double, double>> points;
};
void DeclarePicture(ui::CDialog& dialog, int id, ui::Rect rect, std::function<std::vector<PictureCurve>()> curves);
// Values over the rise as a curve across the box: scaled so that the
// largest magnitude spans span units up from the base line at y base;
// values that are no numbers are left out.
PictureCurve ScaledCurve(const std::vector<double>& values, double base, double span);
// The curve of a motion type, as its block icon draws it.
PictureCurve MotionTypeCurve(int motionTypeIcon);

// The Motion Type page (dialog 107).
class CMotionTypePage : public WizardPage {
public:
    explicit CMotionTypePage(const WizardDescription& description);
    void LoadFromModel() override;
    bool SaveToModel() override;
    void ShowPictures() override { ShowMotionPicture(); }
    void ShowMotionPicture();
    // The cam wizard disables the first choice while this says so.
    std::function<bool(const ProfileWizardModel&)> forceLastChoice;

private:
    void DoDataExchange(ui::CDataExchange* dx) override;
    const WizardDescription& description_;
    int choice_ = 0;
};

// The Summary page (dialog 108).
class CSummaryPage : public WizardPage {
public:
    explicit CSummaryPage(const WizardDescription& description);
    void LoadFromModel() override;
    bool SaveToModel() override;
    ui::LRESULT OnWizardBack() override;
    bool OnWizardFinish() override;

    enum : int { kShowWizardId = 1025, kShowCodeId = 1026, kDescriptionId = 1027, kGenerateEventsId = 1092 };

private:
    void DoDataExchange(ui::CDataExchange* dx) override;
    const WizardDescription& description_;
    std::string description_text_;
    int choice_ = 0;
    int generateEvents_ = 1;
};

// The module state of a wizard plug-in and what its nine exports do.
class WizardModule {
public:
    explicit WizardModule(WizardDescription description) : description_(std::move(description)) {}
    ~WizardModule() { CloseEditor(); }

    void RegisterReadyMessage(MaskWindow window, unsigned message, MaskWParam wParam, MaskLParam lParam);
    void SetImplementationText(const char* text);
    const char* GetImplementationText();
    const char* GetTypeText();
    const char* GetIconText();
    void SetHeadingText(const char* text);
    const char* GetHeadingText();
    int ShowEditor();
    void CloseEditor();

    ProfileWizardModel* Model() const { return model_.get(); }
    CSignalGeneratorEditor* Editor() const { return editor_.get(); }

private:
    ProfileWizardModel& EnsureModel();
    const char* Return(const std::string& text);

    WizardDescription description_;
    std::unique_ptr<ProfileWizardModel> model_;
    std::unique_ptr<CSignalGeneratorEditor> editor_;
    std::unique_ptr<char[]> buffer_;
    MaskReadyMessage ready_;
};

}  // namespace profiles
