/*
 * Copies settings between integration methods and their pages, and wraps a made method in the
 * container of its kind. The overloads come in pairs: FillPage reads the method into the page,
 * ApplyToMethod writes the page back through the method's setters. Kinds built on the explicit
 * variable-step base call that base's pair first and then add their own values. ContainMethod
 * chooses the container by the method's exact class and hands the method over to it.
 */
#include "simulator/model/methodkinds.h"

#include <typeinfo>

#include "kernel/methods/integrationmethod.h"

Simulator* IntMethodContainer::GetSimulator() const { return method ? method->GetSimulator() : nullptr; }

void FillPage(ExplicitFixedStep& method, CStepSizePage& page) { page.stepSize = method.GetStepSize(); }

void ApplyToMethod(CStepSizePage& page, ExplicitFixedStep& method) { method.SetStepSize(page.stepSize); }

void FillPage(ExplicitVariableStep& method, CVariableStepPage& page)
{
    page.absoluteTolerance = method.GetAbsoluteTolerance();
    page.relativeTolerance = method.GetRelativeTolerance();
    page.useInitialStep = method.GetUseInitialStep();
    page.initialStepSize = method.GetInitialStepSize();
    page.useMaximumStep = method.GetUseMaximumStep();
    page.maximumStepSize = method.GetMaximumStepSize();
}

void ApplyToMethod(CVariableStepPage& page, ExplicitVariableStep& method)
{
    method.SetAbsoluteTolerance(page.absoluteTolerance);
    method.SetRelativeTolerance(page.relativeTolerance);
    method.SetUseInitialStep(page.useInitialStep);
    method.SetInitialStepSize(page.initialStepSize);
    method.SetUseMaximumStep(page.useMaximumStep);
    method.SetMaximumStepSize(page.maximumStepSize);
}

void FillPage(RungeKutta8& method, CRungeKutta8Page& page)
{
    // The casts choose the overload for the base class. Without them the arguments would match
    // this very function best, and it would call itself without end.
    FillPage(static_cast<ExplicitVariableStep&>(method), static_cast<CVariableStepPage&>(page));
    page.safetyFactor = method.GetSafetyFactor();
    page.factorOne = method.GetFactorOne();
    page.factorTwo = method.GetFactorTwo();
    page.beta = method.GetBeta();
    page.useMaxNrSteps = method.GetUseMaxNrSteps();
    page.maxNrSteps = method.GetMaxNrSteps();
    page.stiffnessDetection = method.GetStiffnessDetection();
    page.stiffnessDetectionValue = method.GetStiffnessDetectionValue();
}

void ApplyToMethod(CRungeKutta8Page& page, RungeKutta8& method)
{
    ApplyToMethod(static_cast<CVariableStepPage&>(page), static_cast<ExplicitVariableStep&>(method));
    method.SetSafetyFactor(page.safetyFactor);
    method.SetFactorOne(page.factorOne);
    method.SetFactorTwo(page.factorTwo);
    method.SetBeta(page.beta);
    method.SetUseMaxNrSteps(page.useMaxNrSteps);
    method.SetMaxNrSteps(page.maxNrSteps);
    method.SetStiffnessDetection(page.stiffnessDetection);
    method.SetStiffnessDetectionValue(page.stiffnessDetectionValue);
}

void FillPage(ImplicitVariableStep& method, CVariableStepPage& page)
{
    page.absoluteTolerance = method.GetAbsoluteTolerance();
    page.relativeTolerance = method.GetRelativeTolerance();
    page.useInitialStep = method.GetUseInitialStepSize();
    page.initialStepSize = method.GetInitialStepSize();
    page.useMaximumStep = method.GetUseMaximumStepSize();
    page.maximumStepSize = method.GetMaximumStepSize();
}

void ApplyToMethod(CVariableStepPage& page, ImplicitVariableStep& method)
{
    method.SetAbsoluteTolerance(page.absoluteTolerance);
    method.SetRelativeTolerance(page.relativeTolerance);
    // The page has one pair of tolerances, so an absolute tolerance of 1e-6 goes to both the
    // integration and the algebraic part. FillPage reads back the integration pair only; algebraic
    // tolerances set apart from it are overwritten here.
    method.SetAlgAbsoluteTolerance(page.absoluteTolerance);
    method.SetAlgRelativeTolerance(page.relativeTolerance);
    // SetInitialStepSize also turns the use flag on, so the flag comes last.
    method.SetInitialStepSize(page.initialStepSize);
    method.UseInitialStepSize(page.useInitialStep);
    method.SetMaximumStepSize(page.maximumStepSize);
    method.UseMaximumStepSize(page.useMaximumStep);
}

void FillPage(BackwardEuler& method, CBackwardEulerPage& page)
{
    page.stepSize = method.GetStepSize();
    page.relativeTolerance = method.GetRelativeTolerance();
    page.alpha = method.GetAlpha();
}

void ApplyToMethod(CBackwardEulerPage& page, BackwardEuler& method)
{
    method.SetStepSize(page.stepSize);
    method.SetRelativeTolerance(page.relativeTolerance);
    method.SetAlpha(page.alpha);
}

void FillPage(VodeAdams& method, CVodeAdamsPage& page)
{
    FillPage(static_cast<ExplicitVariableStep&>(method), static_cast<CVariableStepPage&>(page));
    // On the page 0 stands for BDF and 1 for Adams; in the line below 0 is Newton and 1 functional
    // iteration.
    page.multistepMethod = method.GetUseBDF() ? 0 : 1;
    page.iterationType = method.GetUseNewton() ? 0 : 1;
}

// Both choices are written either way, so that choosing "Adams" or
// "Functional" turns BDF or Newton off.
void ApplyToMethod(CVodeAdamsPage& page, VodeAdams& method)
{
    ApplyToMethod(static_cast<CVariableStepPage&>(page), static_cast<ExplicitVariableStep&>(method));
    method.SetUseBDF(page.multistepMethod == 0 ? 1 : 0);
    method.SetUseNewton(page.iterationType == 0 ? 1 : 0);
}

void FillPage(GeneralizedAdamsMoulton&, CGenAdamsMoultonPage&) {}

void ApplyToMethod(CGenAdamsMoultonPage&, GeneralizedAdamsMoulton&) {}

namespace {

// A container of the first kind whose class is exactly the made method's.
template <typename... Containers>
IntMethodContainer* ContainAsOneOf(std::unique_ptr<IntegrationMethod>& made)
{
    IntMethodContainer* container = nullptr;
    // typeid of the object, not of the pointer, gives the class the method was made as. The
    // comparison is exact, so a class derived from a listed one gets no container.
    const std::type_info& type = typeid(*made);
    auto tryKind = [&]<typename Container>() {
        using Method = typename Container::MethodType;
        // The fold below tries every kind in turn; once a container is made the remaining tries
        // return here.
        if (container || type != typeid(Method)) return;
        container = new Container(static_cast<Method*>(made.get()));
        // Released only after the container exists: if making it throws, the unique_ptr still owns
        // the method and deletes it.
        made.release();
    };
    (tryKind.template operator()<Containers>(), ...);
    return container;
}

}  // namespace

IntMethodContainer* ContainMethod(std::unique_ptr<IntegrationMethod> made)
{
    // Must come before the typeid in ContainAsOneOf, which throws std::bad_typeid for a null
    // pointer.
    if (!made) return nullptr;
    return ContainAsOneOf<EulerMethodContainer, AdamsBashforth2Container, RungeKutta2Container, RungeKutta4Container,
                          RungeKutta8Container, RungeKuttaFehlbergContainer, GenAdamsMoultonContainer,
                          BackwardEulerContainer, VodeAdamsMethodContainer, BDFMethodContainer,
                          MeBDFiMethodContainer>(made);
}
