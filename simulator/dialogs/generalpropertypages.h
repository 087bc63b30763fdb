#pragma once
// The option pages of the "Korvex General Properties" sheet (except
// "Processing", processingpage.h). Every option lives in the application
// profile: a page reads its keys when it is first shown, "Restore Default"
// resets only the page, and a page that was shown writes all its keys when
// the sheet is closed with OK.

#include <string>
#include <vector>

#include "platform/ui/ddx.h"
#include "platform/ui/logfont.h"
#include "platform/ui/propertysheet.h"

// One direction of the exchange of a page's members with the profile.
class ProfileExchange {
public:
    explicit ProfileExchange(bool reading) : reading(reading) {}
    const bool reading;
    // Why the first write that failed failed; empty while all succeeded.
    mutable std::string failure;
    void NoteWrite(bool written) const;

    void Int(const char* section, const char* key, int& value) const;
    void Text(const char* section, const char* key, std::string& value) const;
    // A number kept as text; a stored text that starts with no finite
    // number leaves the member.
    void Number(const char* section, const char* key, double& value) const;
    // A choice of two radio buttons kept as a flag that is 1 when the first
    // (index 0) is chosen.
    void FirstChoiceFlag(const char* section, const char* key, int& index) const;
};

// Where every page of the sheet, "Processing" too, has its Help button
// (dialog units): at the foot of the tallest page, so that it stays put as
// the person goes from tab to tab.
inline constexpr ui::Rect kGeneralPageHelpPlace{242, 182, 292, 196};

// What the option pages share: the "Restore Default" and "Help" buttons,
// the first-show read and the write at OK, integer spins bound to their
// edits.
// Shows that the settings could not be saved, and why; the sheet then
// stays open, so that nothing the person chose is lost unsaid.
void ShowUnsavedSettings(const std::string& why);

class COptionPage : public ui::CPropertyPage {
public:
    COptionPage(int templateId, const char* title, const char* helpTopic);

    // The profile's values into the members (the members as fallback) and
    // the members into the profile.
    void ReadProfile();
    // False when a value could not be saved: then shown with the reason.
    bool WriteProfile();
    // The members back to their defaults.
    virtual void RestoreDefaults() = 0;

    bool OnApply() override;

protected:
    // Reads or writes each of the page's keys, listed once.
    virtual void ExchangeProfile(const ProfileExchange& io) = 0;
    bool OnInitDialog() override;
    // Called after the values were shown at initialisation and after
    // "Restore Default".
    virtual void AfterValuesShown() {}
    // A spin that steps the integer in its edit within lower..upper.
    void AddIntSpin(int spinId, int editId, int lower, int upper);
    // The page's buttons on its last row, Help at kGeneralPageHelpPlace.
    void DeclareButtons();

private:
    struct Spin {
        int spinId;
        int editId;
        int lower;
        int upper;
    };
    std::vector<Spin> spins_;
    std::string helpTopic_;
};

// Shared by the pages and their tests.
inline constexpr char kGraphEditorSection[] = "tools\\graph editor";
inline constexpr char kProcessingSection[] = "processing";
inline constexpr char kGenSimPropsSection[] = "GenSimProps";
inline constexpr char kLinearizationSection[] = "tools\\linearization";
inline constexpr char kCodeGenerationSection[] = "tools\\code generation";
inline constexpr char kToolsSimulatorSection[] = "tools\\simulator";

class CGraphEditorPropertyPage : public COptionPage {
public:
    CGraphEditorPropertyPage();

    int autoCausality = 1;
    int additionalWindowTitles = 1;
    int confirmDelete = 1;
    int showSelectionOnTop = 1;
    int synchronizeParameters = 0;  // 0 "Always", 1 "Ask When Different", 2 "Never"
    // Each font as a logical font and its size in tenths of a point.
    ui::LOGFONT graphFont;
    int graphFontSize = 160;
    ui::LOGFONT equationFont;
    int equationFontSize = 160;

    void RestoreDefaults() override;

protected:
    void ExchangeProfile(const ProfileExchange& io) override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void BuildFonts();
    void ChooseFont(ui::LOGFONT& font, int& size);
    std::string faceOfGraphFont_ = "Arial";
    std::string faceOfEquationFont_ = "Arial";
};

class CAutosavePropertyPage : public COptionPage {
public:
    CAutosavePropertyPage();

    int autoSaveTime = 10;  // minutes, 0: no auto recovery
    std::string autoSaveName = DefaultFileName();

    // "autorecovery.kv" in the user's state folder (a stored name stays as
    // the person set it).
    static std::string DefaultFileName();
    void RestoreDefaults() override;

protected:
    void ExchangeProfile(const ProfileExchange& io) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};

class CUnitPropertyPage : public COptionPage {
public:
    CUnitPropertyPage();

    int computeOnlyInSI = 1;
    int useNumericPrefixes = 1;
    int noUnitsInModelFile = 0;
    int drawPseudoBondsDashed = 1;

    void RestoreDefaults() override;

protected:
    void ExchangeProfile(const ProfileExchange& io) override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};

class CSimulatorPropertyPage : public COptionPage {
public:
    CSimulatorPropertyPage();

    int updateAfterNPoints = 15;
    int maxVarsToShow = 0;
    // The model's own fallback, so that showing the page and pressing OK
    // changes nothing the user did not touch.
    int clearVarsAtStart = 1;
    int bruteForceAlways = 0;
    int loop3DReplay = 0;
    unsigned progressIndicatorTimeInterval = 250;  // ms, 0: no progress bar
    int realtime = 1;  // radio index: 0 "On", 1 "Off"
    int catchUpInRealtime = 0;
    int maximumLagTime = 0;  // ms, 0: no maximum

    void RestoreDefaults() override;

protected:
    void ExchangeProfile(const ProfileExchange& io) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    void AfterValuesShown() override { EnableRealtimeOptions(); }

private:
    void EnableRealtimeOptions();
};

class CLinearizationPropertyPage : public COptionPage {
public:
    CLinearizationPropertyPage();

    double absoluteTolerance = 1e-6;
    double relativeTolerance = 0.001;
    int useStates = 1;  // 0 "Start of simulation", 1 "Current time (use states)"

    void RestoreDefaults() override;

protected:
    void ExchangeProfile(const ProfileExchange& io) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};

class CPlotPropertiesPage : public COptionPage {
public:
    CPlotPropertiesPage();

    int curveLineThickness = 1;
    int distributeCurvesAtEnd = 0;
    int defaultSharedYAxis = 1;
    double cameraTransitionTime = 2.0;  // seconds; the profile holds ms

    void RestoreDefaults() override;

protected:
    void ExchangeProfile(const ProfileExchange& io) override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};

class CCCodePropertiesPage : public COptionPage {
public:
    CCCodePropertiesPage();

    int iconSize = 1;  // radio index: 0 "&Small", 1 "&Large"
    std::string targetDescriptionFile;

    void RestoreDefaults() override;

    // The shipped targets file when it exists, else an empty text.
    static std::string DefaultTargetFile();

protected:
    void ExchangeProfile(const ProfileExchange& io) override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void Browse();
};

class CGeneralPropertiesPage : public COptionPage {
public:
    CGeneralPropertiesPage();

    int allowsZoomingOnMouseClick = 1;
    std::string matlabPath;
    std::string matlabArgs;  // not shown; carried unchanged
    int showExplorerAtStartup = 1;
    int showGrid = 1;
    int snapToGrid = 1;
    int showSubmodelNames = 1;
    int doubleClickFunction = 1;  // 0 "Attributes", 1 "Go Down", 2 "Nothing"

    void RestoreDefaults() override;

protected:
    void ExchangeProfile(const ProfileExchange& io) override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};

// The refusals of texts that name what code generation runs and where the
// engine link is loaded from.
inline constexpr char kMissingTargetFileMessage[] = "The target description file does not exist:\n%1";
inline constexpr char kMissingMatlabPathMessage[] = "The MATLAB path names no existing file or folder:\n%1";
inline constexpr char kNegativeAbsoluteTolerance[] = "The absolute tolerance value can not be negative";
inline constexpr char kNegativeRelativeTolerance[] = "The relative tolerance value can not be negative";
