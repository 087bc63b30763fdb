/*
 * Keeps one constant table that ties the two names of each method to a function that builds it and
 * to two flags. A kind is the index of a row, so callers see the row order as numbers; KindAt
 * turns such a number into a row, or into null when it is out of range. Lookups by name scan the
 * table from the top. SetStep does not use the table: it asks the object itself for its base
 * class.
 */
#include "kernel/methods/methodfactory.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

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

namespace {

// Gives every class a builder of the same plain function type, so that the table can hold a
// pointer to it. Nothing here keeps the new object, so the caller owns it.
template <typename Method>
IntegrationMethod* Make(Simulator* simulator)
{
    return new Method(simulator);
}

struct Kind {
    const char* experimentName;
    const char* className;
    IntegrationMethod* (*make)(Simulator*);
    bool fixedStep;
    bool integrates;
};

// A row of the table; what a step means follows from the class.
template <typename Method>
constexpr Kind KindRow(const char* experimentName, const char* className, bool integrates = true)
{
    // The flag is computed from the base class, the same classes SetStep casts to, so the two
    // cannot drift apart.
    return {experimentName, className, Make<Method>,
            std::is_base_of_v<ExplicitFixedStep, Method> || std::is_base_of_v<ImplicitFixedStep, Method>, integrates};
}

// A row put in the middle renumbers all the kinds after it.
const Kind kinds[] = {
    KindRow<EulerMethod>("Euler", "EulerMethod"),
    KindRow<AdamsBashforth2>("AdamsBashforth", "AdamsBashforth2"),
    KindRow<RungeKutta2>("RungeKutta2", "RungeKutta2"),
    KindRow<RungeKutta4>("RungeKutta4", "RungeKutta4"),
    KindRow<RungeKutta8>("RungeKutta8", "RungeKutta8"),
    KindRow<RungeKuttaFehlberg>("RungeKuttaFehlberg", "RungeKuttaFehlberg"),
    KindRow<BackwardEuler>("BackwardEuler", "BackwardEuler"),
    KindRow<VodeAdams>("VodeAdams", "VodeAdams"),
    KindRow<BDFMethod>("BDFMethod", "BDFMethod"),
    KindRow<MeBDFiMethod>("MeBDFiMethod", "MeBDFiMethod"),
    KindRow<GeneralizedAdamsMoulton>("GeneralizedAdamsMoulton", "GeneralizedAdamsMoulton", false),
};

const Kind* KindAt(int kind) { return kind >= 0 && kind < MethodFactory::KindCount() ? &kinds[kind] : nullptr; }

}  // namespace

int MethodFactory::KindCount() { return static_cast<int>(std::size(kinds)); }

const char* MethodFactory::ExperimentName(int kind)
{
    const Kind* k = KindAt(kind);
    return k ? k->experimentName : nullptr;
}

int MethodFactory::KindOf(const char* name)
{
    if (!name) return -1;
    for (int i = 0; i < KindCount(); ++i)
        if (std::strcmp(kinds[i].experimentName, name) == 0 || std::strcmp(kinds[i].className, name) == 0) return i;
    return -1;
}

bool MethodFactory::CanIntegrate(int kind)
{
    const Kind* k = KindAt(kind);
    return k && k->integrates;
}

bool MethodFactory::HasFixedStep(int kind)
{
    const Kind* k = KindAt(kind);
    return k && k->fixedStep;
}

IntegrationMethod* MethodFactory::Create(const char* experimentName, Simulator* simulator)
{
    if (!experimentName) return nullptr;
    // Only the experiment name counts here: "AdamsBashforth2" gives null, though KindOf finds its
    // row.
    for (const Kind& k : kinds)
        if (std::strcmp(k.experimentName, experimentName) == 0) return k.make(simulator);
    return nullptr;
}

bool MethodFactory::SetStep(IntegrationMethod& method, double step)
{
    // Written as a negated comparison so that a NaN is refused too; isfinite then refuses
    // infinity.
    if (!(step > 0.0) || !std::isfinite(step)) return false;
    if (auto* m = dynamic_cast<ExplicitFixedStep*>(&method)) return m->SetStepSize(step) != 0;
    if (auto* m = dynamic_cast<ImplicitFixedStep*>(&method)) {
        m->SetStepSize(step);
        return true;
    }
    if (auto* m = dynamic_cast<ExplicitVariableStep*>(&method)) {
        m->SetInitialStepSize(step);
        // The size alone is not enough: RungeKutta8, for one, ignores it in Restart while its use
        // flag is 0.
        m->SetUseInitialStep(1);
        return true;
    }
    if (auto* m = dynamic_cast<ImplicitVariableStep*>(&method)) {
        // This also puts the initial step to use.
        m->SetInitialStepSize(step);
        return true;
    }
    return false;
}
