#pragma once
// The pages of the sampled discrete systems and of the two solvers, and the
// advanced discrete-system dialog.
//
// Nothing reaches a discrete system before the sheet's OK: the advanced
// dialog edits a copy that its page keeps, and the page writes it at
// ApplyToDiscreteSystem, so that Cancel on the sheet leaves the system as
// it was.

#include <memory>
#include <string>

#include "platform/ui/dialog.h"
#include "simulator/dialogs/settingspage.h"

class DiscreteSystem;

class CAdvancedDiscreteSystem : public ui::CDialog {
public:
    CAdvancedDiscreteSystem(ui::CWnd* parent, DiscreteSystem* system);

    int sampleEventFrom = 0;  // 0 "Global Time", 1 "Previous Sample Event Time"
    double sampleTime = 0.0;
    double startOffset = 0.0;
    double fixedDelay = 0.0;
    int useVariableDelay = 0;
    int distribution = 0;  // 0 "Uniform", 1 "Gauss"
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double deviation = 0.0;
    double holdDelay = 0.0;
    int missedSampleAction = 0;  // always "Error"
    int loadFromSystem = 0;

    // Copies the settings (not the window) of another dialog.
    void CopySettings(const CAdvancedDiscreteSystem& other);
    // The five checks in order, each failure shown in a "Korvex Message"
    // warning box; true when all pass.
    bool Validate();
    // Validates and writes the settings into the system; false (nothing
    // written) when a check fails.
    bool ValidateAndWrite();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void LoadFromSystem();
    void EnableControls();
    DiscreteSystem* system_;
};

class CDiscreteSystemPage : public CSettingsPage {
public:
    CDiscreteSystemPage();
    ~CDiscreteSystemPage() override;

    DiscreteSystem* system = nullptr;
    std::unique_ptr<CAdvancedDiscreteSystem> advancedDialog;  // the accepted settings, if any
    double interval = 0.0;
    double frequency = 0.0;
    double omega = 0.0;
    std::string name;
    int mode = 0;  // 0 "Standard", 1 "Advanced"

    // Takes the system's sample time and name; "Advanced" when the system
    // uses any advanced timing setting already.
    void SetDiscreteSystem(DiscreteSystem* discreteSystem);
    // After the sheet's OK: the sample time, then in "Advanced" mode the
    // accepted advanced settings, in "Standard" mode the advanced settings
    // reset (the uniform flag stays).
    void ApplyToDiscreteSystem();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    void EnableTiming();
    // Recomputes the other two from the field just left.
    void Convert(int editId);
    void ComputeFromInterval();
    void OpenAdvanced();
    bool converting_ = false;
};

class CConstraintSolverPage : public CSettingsPage {
public:
    CConstraintSolverPage();
    double tolerance = 0.0;

protected:
    void DoDataExchange(ui::CDataExchange* dx) override;
};

class CAlgSolverPage : public CSettingsPage {
public:
    CAlgSolverPage();
    double tolerance = 0.0;

protected:
    void DoDataExchange(ui::CDataExchange* dx) override;
};
