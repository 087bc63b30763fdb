/*
 * Declares the wizard pages as classes of one pattern: an enum with the control ids of the page,
 * public members holding what its controls show, and overrides of the page events. WriteSettings
 * is an override, so it can be called through the base class without knowing which page is meant.
 * The finish page differs: it declares neither ReadSettings nor WriteSettings and reacts to Finish
 * instead of Next.
 */
#pragma once
// Six pages of the multiple-run wizard: the kind of run, the kind of
// tolerance analysis, the optimisation method, the external library, the
// run properties and the finish page. Each reads the working copy when it
// becomes active and writes it when it is left.

#include <string>

#include "simulator/dialogs/multirunwizardpage.h"

// Kind 3 alone does not settle the analysis: CMulrunToleranceAnalysisPage holds the finer choice,
// 0 to 5, in a kind of its own.
class CMulrunTypePage : public CMulrunWizardPage {
public:
    // An id has to be unique within one page only; 1674 and 1023 return on other pages. The enum
    // is unscoped with int as its base, so the ids pass as int without a cast.
    enum : int { kFirstKindId = 1420, kDescriptionId = 1674, kHelpId = 1023 };
    CMulrunTypePage();

    int kind = 0;            // 0 sweep, 1 optimisation, 2 curve fit, 3 tolerance, 4 library
    int kindAtActivation = 0;
    std::string description;

    void ReadSettings();
    int WriteSettings() override;

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void ShowDescription();
};

class CMulrunToleranceAnalysisPage : public CMulrunWizardPage {
public:
    enum : int { kFirstKindId = 1430, kExplanationId = 1674, kHelpId = 1023 };
    CMulrunToleranceAnalysisPage();

    int kind = 3;  // 0 sensitivity ... 5 variation analysis
    std::string explanation;

    void ReadSettings();
    int WriteSettings() override;

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void ShowExplanation();
};

// Has an edit with a spin button, and so overrides OnInitDialog, which runs once when the controls
// exist, besides OnSetActive, which runs at every visit.
class CMultipleRunOptimizationPage : public CMulrunWizardPage {
public:
    enum : int {
        kToleranceId = 1050,
        kToleranceSpinId = 1052,
        kGroupId = 1055,
        kMethodId = 1060,
        kMinimizeId = 1672,
        kMaximizeId = 1673,
        kDescriptionId = 1674,
        kExplanationId = 1692,
        kHelpId = 1023,
    };
    CMultipleRunOptimizationPage();

    int maximize = 0;  // 0 Minimize, 1 Maximize
    int method = 0;
    double tolerance = 0.01;
    std::string description;
    std::string explanation;

    void ReadSettings();
    int WriteSettings() override;

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void ShowDescription();
};

class CMultipleRunDllPage : public CMulrunWizardPage {
public:
    enum : int { kPathId = 1065, kBrowseId = 1066, kSetupId = 1067, kHelpId = 1023 };
    CMultipleRunDllPage();

    std::string path;
    // Has no control id in the enum above, unlike path, which belongs to kPathId.
    std::string librarySettings;

    void ReadSettings();
    int WriteSettings() override;

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void Browse();
    void Setup();
};

class CMulrunPropertiesPage : public CMulrunWizardPage {
public:
    enum : int {
        kStepsId = 1049,
        kStepsSpinId = 1051,
        kCopyFromStatesId = 1053,
        kStepsLabelId = 1064,
        kJoinId = 1110,
        kClearId = 1179,
        kDrawId = 1180,
        kRedrawId = 1181,
        kActualLabelId = 1635,
        kActualId = 1636,
        kOptionsGroupId = 1675,
        kFirstStartId = 1676,
        kHelpId = 1023,
    };
    // The line breaks are part of the text and split it into three lines. As a static constexpr
    // member it needs no separate definition.
    static constexpr char kManyRunsQuestion[] =
        "A lot of runs are requested without clearing after every run,\nthis could result in memory allocation "
        "problems.\nDo you wish to continue?";
    CMulrunPropertiesPage();

    // These are int and not bool because check box exchange in the MFC style works on an int of 0
    // or 1.
    int copyFromStates = 0, join = 1, clear = 1, draw = 1, redraw = 0;
    int steps = 10;
    int startChoice = 0;
    int actualRuns = -1;
    std::string actualText;

    void ReadSettings();
    int WriteSettings() override;
    // Public, unlike the private Show helpers of the other pages, so code outside the class may
    // call it.
    void UpdateControls();

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};

class CMulrunFinishPage : public CMulrunWizardPage {
public:
    enum : int { kSummaryId = 1674, kHelpId = 1023 };
    CMulrunFinishPage();

    std::string summary;

protected:
    bool OnSetActive() override;
    bool OnWizardFinish() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
};
