#pragma once
// The containers of the integration-method kinds and the copy rules between
// each method and its page.

#include <memory>

#include "kernel/methods/adamsbashforth2.h"
#include "kernel/methods/backwardeuler.h"
#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/euler.h"
#include "kernel/methods/generalizedadamsmoulton.h"
#include "kernel/methods/mebdfimethod.h"
#include "kernel/methods/rungekutta2.h"
#include "kernel/methods/rungekutta4.h"
#include "kernel/methods/rungekutta8.h"
#include "kernel/methods/rungekuttafehlberg.h"
#include "kernel/methods/vodeadams.h"
#include "simulator/dialogs/runpages.h"
#include "simulator/model/intmethodcontainer.h"

// Fixed-step explicit methods: the step size; the method refuses a step not
// greater than 0 and keeps its own.
void FillPage(ExplicitFixedStep& method, CStepSizePage& page);
void ApplyToMethod(CStepSizePage& page, ExplicitFixedStep& method);

// Explicit variable-step methods: both tolerances, the initial and the
// maximum step with their use flags.
void FillPage(ExplicitVariableStep& method, CVariableStepPage& page);
void ApplyToMethod(CVariableStepPage& page, ExplicitVariableStep& method);

// Runge-Kutta 8: the six values above and its own eight.
void FillPage(RungeKutta8& method, CRungeKutta8Page& page);
void ApplyToMethod(CRungeKutta8Page& page, RungeKutta8& method);

// Implicit variable-step methods (BDF, modified BDF): the six values; on
// apply the algebraic tolerances follow the integration tolerances.
void FillPage(ImplicitVariableStep& method, CVariableStepPage& page);
void ApplyToMethod(CVariableStepPage& page, ImplicitVariableStep& method);

// Backward Euler: step size, relative tolerance and alpha.
void FillPage(BackwardEuler& method, CBackwardEulerPage& page);
void ApplyToMethod(CBackwardEulerPage& page, BackwardEuler& method);

// Vode Adams: the six values and the multistep and iteration choices.
void FillPage(VodeAdams& method, CVodeAdamsPage& page);
void ApplyToMethod(CVodeAdamsPage& page, VodeAdams& method);

// Generalized Adams-Moulton: nothing to copy.
void FillPage(GeneralizedAdamsMoulton& method, CGenAdamsMoultonPage& page);
void ApplyToMethod(CGenAdamsMoultonPage& page, GeneralizedAdamsMoulton& method);

// One container per kind; the copy rules above are all that differ.
using EulerMethodContainer = MethodContainerOf<EulerMethod, CEulerMethodPage>;
using AdamsBashforth2Container = MethodContainerOf<AdamsBashforth2, CAdamsBashforthPage>;
using RungeKutta2Container = MethodContainerOf<RungeKutta2, CRungeKutta2Page>;
using RungeKutta4Container = MethodContainerOf<RungeKutta4, CRungeKutta4Page>;
using RungeKutta8Container = MethodContainerOf<RungeKutta8, CRungeKutta8Page>;
using RungeKuttaFehlbergContainer = MethodContainerOf<RungeKuttaFehlberg, CRungeKuttaFehlbergPage>;
using GenAdamsMoultonContainer = MethodContainerOf<GeneralizedAdamsMoulton, CGenAdamsMoultonPage>;
using BackwardEulerContainer = MethodContainerOf<BackwardEuler, CBackwardEulerPage>;
using VodeAdamsMethodContainer = MethodContainerOf<VodeAdams, CVodeAdamsPage>;
using BDFMethodContainer = MethodContainerOf<BDFMethod, CBDFMethodPage>;
using MeBDFiMethodContainer = MethodContainerOf<MeBDFiMethod, CMeBDFiMethodPage>;

// The container of the made method's kind, owning it; null (the method
// deleted) for a null method or a class without a container.
IntMethodContainer* ContainMethod(std::unique_ptr<IntegrationMethod> made);
