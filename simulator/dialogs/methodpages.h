#pragma once
// The settings pages of the integration methods. A page holds copies of
// its method's settings as plain members, which the method's container
// fills before the sheet opens and copies back after OK
// (simulator/model/methodkinds.h); the page never touches the method.

#include "simulator/dialogs/settingspage.h"

// The four fixed-step explicit methods show their step size only.
class CStepSizePage : public CSettingsPage {
public:
    CStepSizePage(int dialogId, const char* title, const char* helpTopic);
    double stepSize = 0.0;

protected:
    void DoDataExchange(ui::CDataExchange* dx) override;
};

class CEulerMethodPage : public CStepSizePage {
public:
    CEulerMethodPage() : CStepSizePage(110, "Euler", "Standard_Program_Features/Euler.htm") {}
};

class CAdamsBashforthPage : public CStepSizePage {
public:
    CAdamsBashforthPage() : CStepSizePage(104, "Adams Bashforth 2", "Standard_Program_Features/AdamsBashford.htm") {}
};

class CRungeKutta2Page : public CStepSizePage {
public:
    CRungeKutta2Page() : CStepSizePage(246, "Runge Kutta 2", "Standard_Program_Features/RungeKutta2.htm") {}
};

class CRungeKutta4Page : public CStepSizePage {
public:
    CRungeKutta4Page() : CStepSizePage(111, "Runge Kutta 4", "Standard_Program_Features/RungeKutta4.htm") {}
};

// Step size, relative tolerance and alpha on a slider from "Forward Euler"
// (0) over "Trapezoidal" to "Backward Euler" (100); alpha is read back from
// the slider only when it is moved.
class CBackwardEulerPage : public CSettingsPage {
public:
    CBackwardEulerPage();
    double stepSize = 0.0;
    double relativeTolerance = 0.0;
    double alpha = 0.0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void OnSlider(int code, int pos, ui::CWnd* control);
};

// Tolerances and the initial and maximum step with their use flags; each
// flag enables its step's edit and spin.
class CVariableStepPage : public CSettingsPage {
public:
    // withSpins: the four spins 1475 to 1478; limitInitial: the initial
    // step is held to 0 to 1e308.
    CVariableStepPage(int dialogId, const char* title, const char* helpTopic, bool withSpins = true,
                      bool limitInitial = true);
    double absoluteTolerance = 0.0;
    double relativeTolerance = 0.0;
    int useInitialStep = 0;
    double initialStepSize = 0.0;
    int useMaximumStep = 0;
    double maximumStepSize = 0.0;

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    // Reads the controls and enables the edits by their check boxes.
    virtual void EnableSteps();

private:
    bool limitInitial_;
};

class CBDFMethodPage : public CVariableStepPage {
public:
    CBDFMethodPage()
        : CVariableStepPage(109, "BDF Method", "Standard_Program_Features/BackwardDifferentiationFormulaBDF.htm")
    {
    }
};

class CMeBDFiMethodPage : public CVariableStepPage {
public:
    CMeBDFiMethodPage()
        : CVariableStepPage(193, "Modified BDF Method",
                            "Standard_Program_Features/ModifiedBackwardDifferentiationFormulaBDF.htm")
    {
    }
};

class CRungeKuttaFehlbergPage : public CVariableStepPage {
public:
    CRungeKuttaFehlbergPage()
        : CVariableStepPage(112, "Runge Kutta Fehlberg", "Standard_Program_Features/RungeKuttaFehlberg.htm")
    {
    }
};

class CVodeAdamsPage : public CVariableStepPage {
public:
    CVodeAdamsPage();
    // Radio groups: 0 "&BDF (recommended for stiff)", 1 "A&dams";
    // 0 "&Newton (recommended for stiff)", 1 "&Functional".
    int multistepMethod = 0;
    int iterationType = 0;

protected:
    void DoDataExchange(ui::CDataExchange* dx) override;
};

// The Dormand-Prince settings beyond the variable-step ones are on hidden
// controls: they pass through unchanged and take part in the factor check.
class CRungeKutta8Page : public CVariableStepPage {
public:
    CRungeKutta8Page();
    double safetyFactor = 0.0;
    double beta = 0.0;
    double factorOne = 0.0;
    double factorTwo = 0.0;
    int useMaxNrSteps = 0;
    long maxNrSteps = 0;
    int stiffnessDetection = 0;
    long stiffnessDetectionValue = 0;

protected:
    bool OnKillActive() override;
    void DoDataExchange(ui::CDataExchange* dx) override;
    void EnableSteps() override;
};

class CGenAdamsMoultonPage : public CSettingsPage {
public:
    CGenAdamsMoultonPage();
};
