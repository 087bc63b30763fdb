// The integration-method containers.

#include <functional>
#include <sstream>
#include <memory>
#include <string>

#include "kernel/constraints/constraintsolver.h"
#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"
#include "mycstring.h"
#include "platform/messagebox.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/methodkinds.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"

namespace {

using simtest::TablesTest;

// A method's settings and a page changed to other values, per kind: set on
// the page, after ApplyPage the method reads them back, and a new page
// shows them again.
struct KindCase {
    const char* name;
    // Returns the handle of the new method's container; the test takes a negative value as
    // failure.
    int (*create)(int sim);
    int dialogId;
    const char* title;
    // Gets the page as its base class and casts it by reference, so a container that makes the
    // wrong page class ends the test with std::bad_cast.
    std::function<void(CPropertyPage&)> change;
    std::function<void(IntegrationMethod&)> check;
};

std::vector<KindCase> Kinds()
{
    auto fixed = [](CPropertyPage& p) { dynamic_cast<CStepSizePage&>(p).stepSize = 0.0125; };
    // Exact comparison is intended here and in the other checks: the settings are expected to be
    // copied, not computed, so the same literal must come back.
    auto checkFixed = [](IntegrationMethod& m) { EXPECT_EQ(dynamic_cast<ExplicitFixedStep&>(m).GetStepSize(), 0.0125); };
    auto variable = [](CPropertyPage& p) {
        auto& v = dynamic_cast<CVariableStepPage&>(p);
        v.absoluteTolerance = 2e-7;
        v.relativeTolerance = 3e-6;
        v.useInitialStep = 1;
        v.initialStepSize = 4e-4;
        v.useMaximumStep = 1;
        v.maximumStepSize = 0.25;
    };
    auto checkVariable = [](IntegrationMethod& m) {
        auto& v = dynamic_cast<ExplicitVariableStep&>(m);
        EXPECT_EQ(v.GetAbsoluteTolerance(), 2e-7);
        EXPECT_EQ(v.GetRelativeTolerance(), 3e-6);
        EXPECT_EQ(v.GetUseInitialStep(), 1);
        EXPECT_EQ(v.GetInitialStepSize(), 4e-4);
        EXPECT_EQ(v.GetUseMaximumStep(), 1);
        EXPECT_EQ(v.GetMaximumStepSize(), 0.25);
    };
    // BDF-type pages also set the algebraic tolerances.
    auto implicitVariable = [](CPropertyPage& p) {
        auto& v = dynamic_cast<CVariableStepPage&>(p);
        v.absoluteTolerance = 1e-5;
        v.relativeTolerance = 1e-4;
        v.useInitialStep = 0;
        v.initialStepSize = 2e-3;
        v.useMaximumStep = 1;
        v.maximumStepSize = 0.5;
    };
    // The page was given one pair of tolerances, and the method must hold it twice: 1e-5 and 1e-4
    // both for the ordinary getters and for the algebraic ones.
    auto checkImplicitVariable = [](IntegrationMethod& m) {
        auto& v = dynamic_cast<ImplicitVariableStep&>(m);
        EXPECT_EQ(v.GetAbsoluteTolerance(), 1e-5);
        EXPECT_EQ(v.GetRelativeTolerance(), 1e-4);
        // Nothing in the page change names these two, so they show that applying the page passes
        // its tolerances on to the algebraic part.
        EXPECT_EQ(v.GetAlgAbsoluteTolerance(), 1e-5);
        EXPECT_EQ(v.GetAlgRelativeTolerance(), 1e-4);
        EXPECT_EQ(v.GetUseInitialStepSize(), 0);
        EXPECT_EQ(v.GetInitialStepSize(), 2e-3);
        EXPECT_EQ(v.GetUseMaximumStepSize(), 1);
        EXPECT_EQ(v.GetMaximumStepSize(), 0.5);
    };
    return {
        {"Euler", CreateEulerMethod, 110, "Euler", fixed, checkFixed},
        {"AdamsBashforth2", CreateAdamsBashforth2, 104, "Adams Bashforth 2", fixed, checkFixed},
        {"RungeKutta2", CreateRungeKutta2, 246, "Runge Kutta 2", fixed, checkFixed},
        {"RungeKutta4", CreateRungeKutta4, 111, "Runge Kutta 4", fixed, checkFixed},
        {"RungeKuttaFehlberg", CreateRungeKuttaFehlberg, 112, "Runge Kutta Fehlberg", variable, checkVariable},
        {"RungeKutta8", CreateRungeKutta8, 181, "Runge Kutta Dormand Prince 8",
         [variable](CPropertyPage& p) {
             // The shared variable-step settings come first, then those only this page has. The
             // lambda captures the helper by value because it is called after Kinds() has
             // returned, when a reference to the local would dangle.
             variable(p);
             auto& r = dynamic_cast<CRungeKutta8Page&>(p);
             r.safetyFactor = 0.8;
             r.beta = 0.04;
             r.factorOne = 0.25;
             r.factorTwo = 8.0;
             r.useMaxNrSteps = 1;
             r.maxNrSteps = 5000;
             r.stiffnessDetection = 1;
             r.stiffnessDetectionValue = 77;
         },
         [checkVariable](IntegrationMethod& m) {
             // The derived method must still take the settings of its variable-step base, so both
             // sets are checked on one object.
             checkVariable(m);
             auto& r = dynamic_cast<RungeKutta8&>(m);
             EXPECT_EQ(r.GetSafetyFactor(), 0.8);
             EXPECT_EQ(r.GetBeta(), 0.04);
             EXPECT_EQ(r.GetFactorOne(), 0.25);
             EXPECT_EQ(r.GetFactorTwo(), 8.0);
             EXPECT_EQ(r.GetUseMaxNrSteps(), 1);
             EXPECT_EQ(r.GetMaxNrSteps(), 5000);
             EXPECT_EQ(r.GetStiffnessDetection(), 1);
             EXPECT_EQ(r.GetStiffnessDetectionValue(), 77);
         }},
        {"BackwardEuler", CreateBackwardEuler, 107, "Backward Euler",
         [](CPropertyPage& p) {
             auto& b = dynamic_cast<CBackwardEulerPage&>(p);
             b.stepSize = 0.004;
             b.relativeTolerance = 5e-4;
             b.alpha = 0.5;
         },
         [](IntegrationMethod& m) {
             auto& b = dynamic_cast<BackwardEuler&>(m);
             EXPECT_EQ(b.GetStepSize(), 0.004);
             EXPECT_EQ(b.GetRelativeTolerance(), 5e-4);
             EXPECT_EQ(b.GetAlpha(), 0.5);
         }},
        {"BDFMethod", CreateBDFMethod, 109, "BDF Method", implicitVariable, checkImplicitVariable},
        {"MeBDFiMethod", CreateMeBDFiMethod, 193, "Modified BDF Method", implicitVariable, checkImplicitVariable},
        {"VodeAdams", CreateVodeAdams, 113, "Vode Adams",
         [variable](CPropertyPage& p) {
             variable(p);
             auto& v = dynamic_cast<CVodeAdamsPage&>(p);
             // The page holds the positions of the chosen radio buttons, while the method holds
             // flags with the opposite sense: position 1 must give GetUseBDF() 0, and position 0
             // must give GetUseNewton() 1.
             v.multistepMethod = 1;  // "A&dams"
             v.iterationType = 0;    // "&Newton (recommended for stiff)"
         },
         [checkVariable](IntegrationMethod& m) {
             checkVariable(m);
             auto& v = dynamic_cast<VodeAdams&>(m);
             EXPECT_EQ(v.GetUseBDF(), 0);
             EXPECT_EQ(v.GetUseNewton(), 1);
         }},
        {"GeneralizedAdamsMoulton", CreateGeneralizedAdamsMoulton, 106, "Generalized Adams Moulton",
         [](CPropertyPage&) {}, [](IntegrationMethod&) {}},
    };
}

TEST_F(TablesTest, EachKindCopiesItsSettingsFromMethodToPageAndBack)
{
    // One simulator serves all the kinds, so the methods are created one after another on the same
    // handle.
    const int sim = CreateSimulator();
    for (const auto& kind : Kinds()) {
        const int handle = kind.create(sim);
        ASSERT_GE(handle, 0) << kind.name;
        IntMethodContainer* container = MethodContainerFromIndex(handle);
        // The container keeps hold of the page it hands out, and ApplyPage later reads that same
        // object. The pointer here is only for editing in between.
        CPropertyPage* page = container->MakePage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->DialogId(), kind.dialogId) << kind.name;
        EXPECT_EQ(page->Title(), kind.title) << kind.name;
        kind.change(*page);
        // The page is deleted by this call, so the page pointer must not be used from here on.
        container->ApplyPage();
        EXPECT_EQ(container->GetPage(), nullptr) << kind.name << ": the page is deleted after applying";
        kind.check(*container->GetMethod());
        // Method -> page again: the new page holds what was applied, and
        // applying it unchanged changes nothing.
        CPropertyPage* again = container->MakePage();
        // The fresh page is left as MakePage filled it. If MakePage had skipped a setting, the
        // page's default would now overwrite the method's value and the second check would fail.
        container->ApplyPage();
        (void)again;
        kind.check(*container->GetMethod());
        // The page went with the previous call, so this one must cope with having none.
        container->ApplyPage();  // no page: nothing
    }
}

TEST_F(TablesTest, AFixedStepPageWithAStepOfZeroKeepsTheMethodsStep)
{
    const int sim = CreateSimulator();
    // The cast is unchecked and holds only because the handle comes from CreateEulerMethod. The
    // concrete type is needed to reach the method's step size directly.
    auto* c = static_cast<EulerMethodContainer*>(MethodContainerFromIndex(CreateEulerMethod(sim)));
    const double before = c->concrete->GetStepSize();
    // Zero is no usable step, so applying the page must leave the method's own step in place. The
    // value is compared with the one read before, so the test does not depend on what the default
    // is.
    static_cast<CStepSizePage*>(c->MakePage())->stepSize = 0.0;
    c->ApplyPage();
    EXPECT_EQ(c->concrete->GetStepSize(), before);
}

}  // namespace
