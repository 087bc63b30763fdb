#include "kernel/methods/methodfactory.h"

#include <cstring>
#include <iterator>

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

template <typename Method>
IntegrationMethod* Make(Simulator* simulator)
{
    return new Method(simulator);
}

struct Kind {
    const char* experimentName;
    IntegrationMethod* (*make)(Simulator*);
};

const Kind kinds[] = {
    {"Euler", Make<EulerMethod>},
    {"AdamsBashforth", Make<AdamsBashforth2>},
    {"RungeKutta2", Make<RungeKutta2>},
    {"RungeKutta4", Make<RungeKutta4>},
    {"RungeKutta8", Make<RungeKutta8>},
    {"RungeKuttaFehlberg", Make<RungeKuttaFehlberg>},
    {"BackwardEuler", Make<BackwardEuler>},
    {"VodeAdams", Make<VodeAdams>},
    {"BDFMethod", Make<BDFMethod>},
    {"MeBDFiMethod", Make<MeBDFiMethod>},
    {"GeneralizedAdamsMoulton", Make<GeneralizedAdamsMoulton>},
};

}  // namespace

int MethodFactory::KindCount() { return static_cast<int>(std::size(kinds)); }

const char* MethodFactory::ExperimentName(int kind)
{
    return kind >= 0 && kind < KindCount() ? kinds[kind].experimentName : nullptr;
}

IntegrationMethod* MethodFactory::Create(const char* experimentName, Simulator* simulator)
{
    if (!experimentName) return nullptr;
    for (const Kind& k : kinds)
        if (std::strcmp(k.experimentName, experimentName) == 0) return k.make(simulator);
    return nullptr;
}
