#pragma once
// Helpers of the tests of whole runs: a method owned by the test, the
// errors the run reported, a run to its end, and the models several tests
// run (with their closed forms).

#include <cmath>
#include <memory>
#include <string>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kerneltest.h"

namespace runcases {

struct Deleter {
    void operator()(IntegrationMethod* m) const { delete m; }
};
using Method = std::unique_ptr<IntegrationMethod, Deleter>;

inline bool Begins(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

inline bool AnErrorBegins(const char* prefix)
{
    for (const auto& o : kerneltest::Outputs())
        if (o.kind == 'e' && Begins(o.text, prefix)) return true;
    return false;
}

// The last error reported, or "".
inline std::string LastError()
{
    for (auto o = kerneltest::Outputs().rbegin(); o != kerneltest::Outputs().rend(); ++o)
        if (o->kind == 'e') return o->text;
    return "";
}

// The errors and warnings the run reported, a line each; "" for none.
inline std::string ErrorsAndWarnings()
{
    std::string errors;
    for (const auto& o : kerneltest::Outputs())
        if (o.kind == 'e' || o.kind == 'w') errors += o.text + "\n";
    return errors;
}

// Runs until the run ends, at most `limit` calls; the calls that went on.
inline int RunToEnd(Simulator& s, int limit = 2000000)
{
    int calls = 0;
    while (calls < limit && s.OneSimulationStep()) ++calls;
    return calls;
}

// The tolerances of a variable-step method, explicit or implicit.
inline void SetTolerances(IntegrationMethod& m, double relative, double absolute)
{
    if (auto* e = dynamic_cast<ExplicitVariableStep*>(&m)) {
        e->SetRelativeTolerance(relative);
        e->SetAbsoluteTolerance(absolute);
    } else if (auto* i = dynamic_cast<ImplicitMethod*>(&m)) {
        i->SetRelativeTolerance(relative);
        i->SetAbsoluteTolerance(absolute);
    }
}

// A maximum step of a variable-step method, explicit or implicit.
inline void SetMaximumStep(IntegrationMethod& m, double step)
{
    if (auto* e = dynamic_cast<ExplicitVariableStep*>(&m)) {
        e->SetUseMaximumStep(1);
        e->SetMaximumStepSize(step);
    } else if (auto* i = dynamic_cast<ImplicitVariableStep*>(&m)) {
        i->UseMaximumStepSize(1);
        i->SetMaximumStepSize(step);
    }
}

// Runs the model built in s with the named method from 0 to `finish`: its
// fixed step `step`, or for a method that chooses its steps the tolerance
// `tolerance` (0: its own). The run ends on its finish time without an
// error. The method stays set until the caller lets it go.
inline Method RunToFinish(Simulator& s, const char* name, double step, double tolerance, double finish, int limit)
{
    Method m(MethodFactory::Create(name, &s));
    if (MethodFactory::HasFixedStep(MethodFactory::KindOf(name))) MethodFactory::SetStep(*m, step);
    else if (tolerance > 0.0) SetTolerances(*m, tolerance, tolerance);
    s.SetIntegrationMethod(m.get());
    if (s.Initialize(0.0, finish) != 1) {
        ADD_FAILURE() << "the run does not start";
        return m;
    }
    RunToEnd(s, limit);
    EXPECT_EQ(s.time, finish);
    EXPECT_EQ(ErrorsAndWarnings(), "");
    return m;
}

// dT/dt = -k (T - Ta), T = 90 at the start, k = 0.5, Ta = 20:
// T(t0 + d) = 20 + 70 e^(-d/2).
struct Cooling {
    double ambient = 20.0, rate = -0.5, excess = 0.0;
    explicit Cooling(Simulator& s)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 90.0;
        s.AddDynamicInstruction("sub", &excess, s.GetKorvexIndepStates(), &ambient);
        s.AddDynamicInstruction("mul", s.GetKorvexIndepRates(), &excess, &rate);
    }
    static double At(double elapsed) { return 20.0 + 70.0 * std::exp(-0.5 * elapsed); }
};

// Robertson's chemical kinetics from y = (1, 0, 0).
struct Robertson {
    double k1 = 0.04, k2 = 3e7, k3 = 1e4, a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    explicit Robertson(Simulator& s)
    {
        s.AllocateStatesAndRates(3, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        double* y = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("mul", &a, &y[1], &y[2]);
        s.AddDynamicInstruction("mul", &a, &a, &k3);
        s.AddDynamicInstruction("mul", &b, &y[0], &k1);
        s.AddDynamicInstruction("pw2", &c, &y[1], nullptr);
        s.AddDynamicInstruction("mul", &c, &c, &k2);
        s.AddDynamicInstruction("sub", &f[0], &a, &b);
        s.AddDynamicInstruction("sub", &d, &b, &a);
        s.AddDynamicInstruction("sub", &f[1], &d, &c);
        s.AddDynamicInstruction("mov", &f[2], &c, nullptr);
    }
};

// y' = -y from y = 1.
struct Decay {
    explicit Decay(Simulator& s)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        s.AddDynamicInstruction("inv", s.GetKorvexIndepRates(), s.GetKorvexIndepStates(), nullptr);
    }
};

}  // namespace runcases
