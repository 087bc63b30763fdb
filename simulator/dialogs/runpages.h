#pragma once
// The pages of the "Run Properties" sheet as value holders, and the sheet
// that shows them. The pages' look, data exchange and validation come with
// the simulator dialogs; what the sheet builder needs of them is here: the
// values a page is filled with and the values it gives back.
//
// A sheet is run by the installed sheet responder (tests script it: change
// page values, switch methods, answer OK or Cancel). Without one the sheet
// is answered as by a person who cancels, so nothing ever waits.

#include <functional>
#include <string>
#include <vector>

class DiscreteSystem;

class CPropertyPage {
public:
    CPropertyPage(int dialogId, const char* title) : dialogId_(dialogId), title_(title) {}
    virtual ~CPropertyPage() = default;
    CPropertyPage(const CPropertyPage&) = delete;
    CPropertyPage& operator=(const CPropertyPage&) = delete;

    int DialogId() const { return dialogId_; }
    const std::string& Title() const { return title_; }

private:
    int dialogId_;
    std::string title_;
};

// ---- Integration-method pages ----

// The four fixed-step explicit methods show their step size only.
class CStepSizePage : public CPropertyPage {
public:
    using CPropertyPage::CPropertyPage;
    double stepSize = 0.0;
};

class CEulerMethodPage : public CStepSizePage {
public:
    CEulerMethodPage() : CStepSizePage(110, "Euler") {}
};

class CAdamsBashforthPage : public CStepSizePage {
public:
    CAdamsBashforthPage() : CStepSizePage(104, "Adams Bashforth 2") {}
};

class CRungeKutta2Page : public CStepSizePage {
public:
    CRungeKutta2Page() : CStepSizePage(246, "Runge Kutta 2") {}
};

class CRungeKutta4Page : public CStepSizePage {
public:
    CRungeKutta4Page() : CStepSizePage(111, "Runge Kutta 4") {}
};

class CBackwardEulerPage : public CPropertyPage {
public:
    CBackwardEulerPage() : CPropertyPage(107, "Backward Euler") {}
    double stepSize = 0.0;
    double relativeTolerance = 0.0;
    double alpha = 0.0;
};

// Tolerances and the initial and maximum step with their use flags.
class CVariableStepPage : public CPropertyPage {
public:
    using CPropertyPage::CPropertyPage;
    double absoluteTolerance = 0.0;
    double relativeTolerance = 0.0;
    int useInitialStep = 0;
    double initialStepSize = 0.0;
    int useMaximumStep = 0;
    double maximumStepSize = 0.0;
};

class CBDFMethodPage : public CVariableStepPage {
public:
    CBDFMethodPage() : CVariableStepPage(109, "BDF Method") {}
};

class CMeBDFiMethodPage : public CVariableStepPage {
public:
    CMeBDFiMethodPage() : CVariableStepPage(193, "Modified BDF Method") {}
};

class CRungeKuttaFehlbergPage : public CVariableStepPage {
public:
    CRungeKuttaFehlbergPage() : CVariableStepPage(112, "Runge Kutta Fehlberg") {}
};

class CVodeAdamsPage : public CVariableStepPage {
public:
    CVodeAdamsPage() : CVariableStepPage(113, "Vode Adams") {}
    // Radio groups: 0 "&BDF (recommended for stiff)", 1 "A&dams";
    // 0 "&Newton (recommended for stiff)", 1 "&Functional".
    int multistepMethod = 0;
    int iterationType = 0;
};

class CRungeKutta8Page : public CVariableStepPage {
public:
    CRungeKutta8Page() : CVariableStepPage(181, "Runge Kutta Dormand Prince 8") {}
    double safetyFactor = 0.0;
    double beta = 0.0;
    double factorOne = 0.0;
    double factorTwo = 0.0;
    int useMaxNrSteps = 0;
    long maxNrSteps = 0;
    int stiffnessDetection = 0;
    long stiffnessDetectionValue = 0;
};

class CGenAdamsMoultonPage : public CPropertyPage {
public:
    CGenAdamsMoultonPage() : CPropertyPage(106, "Generalized Adams Moulton") {}
};

// ---- Discrete-system and solver pages ----

class CDiscreteSystemPage : public CPropertyPage {
public:
    CDiscreteSystemPage() : CPropertyPage(145, "Discrete System") {}

    DiscreteSystem* system = nullptr;
    double interval = 0.0;
    std::string name;
    int mode = 0;  // 0 "Standard", 1 "Advanced"

    // Takes the system's sample time and name; "Advanced" when the system
    // uses any advanced timing setting already.
    void SetDiscreteSystem(DiscreteSystem* discreteSystem);
    // Writes the sample time back; in "Standard" mode also resets the
    // advanced settings (the uniform flag stays).
    void ApplyToDiscreteSystem();
};

class CConstraintSolverPage : public CPropertyPage {
public:
    CConstraintSolverPage() : CPropertyPage(177, "Constraint Solver") {}
    double tolerance = 0.0;
};

class CAlgSolverPage : public CPropertyPage {
public:
    CAlgSolverPage() : CPropertyPage(180, "Algebraic Relations Solver") {}
    double tolerance = 0.0;
};

// ---- The sheet and its main page ----

class CSimulatorSheet;

class CSimulatorPage : public CPropertyPage {
public:
    explicit CSimulatorPage(CSimulatorSheet* sheet) : CPropertyPage(102, "Simulator"), sheet(sheet) {}

    CSimulatorSheet* sheet;
    std::vector<std::string> methodNames;
    int currentMethod = -1;
    int eventsPresent = 0;
    double startTime = 0.0;
    double finishTime = 0.0;
    int steadyStateAnalysis = 0;
    int outputAfterEach = 0;
    double outputInterval = 0.0;
    double eventDelta = 0.0;
    int endless = 0;

    // Appends a method name; its index, which becomes the current method
    // when current is 1.
    int AddMethod(const std::string& name, int current);
};

class CSimulatorSheet {
public:
    explicit CSimulatorSheet(const char* caption) : caption_(caption) {}
    CSimulatorSheet(const CSimulatorSheet&) = delete;
    CSimulatorSheet& operator=(const CSimulatorSheet&) = delete;

    const std::string& Caption() const { return caption_; }
    int model = -1;

    // Pages shown by the sheet, in tab order; not owned.
    void AddPage(CPropertyPage* page) { pages_.push_back(page); }
    const std::vector<CPropertyPage*>& Pages() const { return pages_; }
    // The method pages offered, in the order of the main page's list; not
    // owned (they belong to their method containers). Not shown until
    // chosen.
    void AddMethodPage(CPropertyPage* page) { methodPages_.push_back(page); }
    const std::vector<CPropertyPage*>& MethodPages() const { return methodPages_; }
    // Shows a method page as the last page (once); others do nothing.
    void ShowMethodPage(int index);
    // Removes the method page shown, which is always the last page.
    void RemoveMethodPage();

    // What the main page's method list does when the selection changes.
    void SelectMethod(int index);
    CSimulatorPage* MainPage() const;

    // Runs the sheet through the responder: IDOK (1) or IDCANCEL (2).
    int DoModal();

private:
    bool IsMethodPage(const CPropertyPage* page) const;

    std::string caption_;
    std::vector<CPropertyPage*> pages_;
    std::vector<CPropertyPage*> methodPages_;
};

// The scripted stand-in for a person at the sheet: it may change page values
// and select methods, and answers IDOK or IDCANCEL. The previous responder
// is returned; an empty one restores the default (Cancel).
using SheetResponder = std::function<int(CSimulatorSheet& sheet)>;
SheetResponder SetSheetResponder(SheetResponder responder);
