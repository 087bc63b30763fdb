// The step response of a sub-system as a small simulation model of the
// linear-system model itself: x' = A x + B u (x[k+1] for a discrete system),
// y = C x + D u with u = 1 from time 0, built from variables and matrix
// instructions in the model's own simulator and run like any simulation, so
// that the recorded time and output feed the step-response plot.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "include/matrix.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/dialogs/abcdeditor.h"
#include "simulator/dialogs/transferfunctioneditor.h"
#include "simulator/dialogs/zerospoleseditor.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/tables.h"
#include "simulator/simulatorexports.h"

namespace {

constexpr double kStepTolerance = 1e-6;

// The method of the table as the simulator's current one, or null.
IntegrationMethod* CreateStepMethod(int sim, int method)
{
    IntegrationMethod* m = nullptr;
    switch (method) {
    case 0: m = reinterpret_cast<IntegrationMethod*>(CreateGetAndSetBDFMethod(sim)); break;
    case 1: m = reinterpret_cast<IntegrationMethod*>(CreateGetAndSetVodeAdams(sim)); break;
    case 2: m = reinterpret_cast<IntegrationMethod*>(CreateGetAndSetRungeFehlberg(sim)); break;
    case 3: m = reinterpret_cast<IntegrationMethod*>(CreateGetAndSetRungeKutta8(sim)); break;
    default: return nullptr;
    }
    if (auto* implicit = dynamic_cast<ImplicitMethod*>(m)) {
        implicit->SetAbsoluteTolerance(kStepTolerance);
        implicit->SetRelativeTolerance(kStepTolerance);
    } else if (auto* variable = dynamic_cast<ExplicitVariableStep*>(m)) {
        variable->absoluteTolerance = kStepTolerance;
        variable->relativeTolerance = kStepTolerance;
    }
    return m;
}

std::string Indexed(const char* name, int i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

}  // namespace

int LinearSystemModel::EnsureSimulator()
{
    if (GetBoundSimulator()) return 1;
    const int sim = CreateSimulator();
    if (sim < 0) return 0;
    if (!SetSimulatorAndPlotManager(sim, GetPlotManager())) {
        ClearSimulator(sim);
        return 0;
    }
    ownSimulator = sim;
    return 1;
}

int LinearSystemModel::BuildStepResponseSimulation(LinearSubSystem* sub, int method)
{
    if (!sub || method < 0 || method > 3) return 0;
    LinearSystem& system = sub->System();
    // Held for the whole build (the lock is recursive), so that a busy
    // model is refused at once instead of being half rebuilt.
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return 0;

    Simulator* s = GetBoundSimulator();
    if (s) {
        s->ClearInstructions();
        if (stepDiscreteSystem >= 0) {
            s->DeleteDiscreteSystem(stepDiscreteSystem);
            stepDiscreteSystem = -1;
        }
    } else {
        if (!EnsureSimulator()) return 0;
        s = GetBoundSimulator();
    }
    const int sim = GetSimulator();
    ClearIntegrationMethodsWithSimulator(sim);
    if (!CreateStepMethod(sim, method)) return 0;

    timeName = sub->GetName() + " time";
    {
        // The open editors survive the clearing of the model's data.
        auto abcd = std::move(abcdEditor);
        auto transfer = std::move(transferEditor);
        auto zerosPoles = std::move(zerosPolesEditor);
        ClearModelData(1);
        abcdEditor = std::move(abcd);
        transferEditor = std::move(transfer);
        zerosPolesEditor = std::move(zerosPoles);
    }
    // The data files' time column looks for "time": the time variable
    // answers to it, instead of the column adding a variable of its own.
    if (timeName != "time") {
        RemoveVariable("time");
        AddAliasName(timeName.c_str(), "time", 0);
        if (DataFileManager* files = GetDataFiles()) files->RebindColumns();
    }

    CMatrix* a = system.GetA();
    const int n = a && a->rows > 0 ? a->rows : 0;
    const bool discrete = system.IsDiscrete() != 0;
    for (auto& m : stepMatrices) m.reset();
    auto make = [this](StepMatrix which, int rows, int cols) {
        stepMatrices[which] = std::make_unique<CMatrix>(rows, cols);
        return stepMatrices[which].get();
    };
    CMatrix* u = make(kU, 1, 1);
    CMatrix* y = make(kY, 1, 1);
    CMatrix* ma = make(kA, n, n);
    CMatrix* mb = make(kB, n, 1);
    CMatrix* mc = make(kC, 1, n);
    CMatrix* md = make(kD, 1, 1);
    CMatrix* k = make(kK, 1, 1);
    CMatrix* l = make(kL, 1, 1);
    CMatrix* m = make(kM, n, 1);
    CMatrix* nb = make(kN, n, 1);

    // The vectors first, so that the variables below are bound as created.
    int allocated = 0;
    if (discrete) {
        if (AllocateStatesAndRates(0, 0, 0, 0)) {
            MyCString systemName("Discrete System");
            stepDiscreteSystem = s->CreateDiscreteSystem(systemName, 0);
            allocated = stepDiscreteSystem >= 0 && AllocateDiscreteStatesAndRates(stepDiscreteSystem, n);
        }
    } else {
        allocated = AllocateStatesAndRates(n, 0, 0, 0);
    }
    double* x0 = discrete ? s->GetInitialDiscreteStates(stepDiscreteSystem) : s->GetKorvexInitialStates();
    double* xs = discrete ? s->GetDiscreteStates(stepDiscreteSystem) : s->GetKorvexIndepStates();
    double* xr = discrete ? s->GetDiscreteRates(stepDiscreteSystem) : s->GetKorvexIndepRates();
    if (!allocated || (n > 0 && (!x0 || !xs || !xr))) {
        PostLogError("Error Allocating memory");
        return 0;
    }
    stepMatrices[kX] = std::make_unique<CMatrix>(xs, n, 1);
    stepMatrices[kXdot] = std::make_unique<CMatrix>(xr, n, 1);
    stepMatrices[kX0] = std::make_unique<CMatrix>(x0, n, 1);
    CMatrix* x = stepMatrices[kX].get();
    CMatrix* xdot = stepMatrices[kXdot].get();

    // Variables in the order of the lists; names are 1-based.
    for (int i = 0; i < n; ++i) {
        x0[i] = 0.0;
        AddVariable(Indexed("x_init", i + 1).c_str(), 'I', Variable::Real, 0, &x0[i], "", "");
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            char name[64];
            std::snprintf(name, sizeof name, "A[%d,%d]", i + 1, j + 1);
            AddVariable(name, 'P', Variable::Real, 0, &ma->data[static_cast<std::size_t>(i) * n + j], "", "");
        }
    for (int i = 0; i < n; ++i) AddVariable(Indexed("B", i + 1).c_str(), 'P', Variable::Real, 0, &mb->data[i], "", "");
    for (int i = 0; i < n; ++i) AddVariable(Indexed("C", i + 1).c_str(), 'P', Variable::Real, 0, &mc->data[i], "", "");
    AddVariable("D", 'P', Variable::Real, 0, md->data, "", "");
    AddVariable("u", 'V', Variable::Real, 0, u->data, "", "");
    AddVariable((sub->GetName() + " y").c_str(), 'V', Variable::Real, 0, y->data, "", "");
    for (int i = 0; i < n; ++i) AddVariable(Indexed("x", i + 1).c_str(), 's', Variable::Real, 0, &xs[i], "", "");
    for (int i = 0; i < n; ++i)
        AddVariable(Indexed(discrete ? "nextx" : "xdot", i + 1).c_str(), 'R', Variable::Real, 0, &xr[i], "", "");

    if (!system.GetABCD(ma->data, mb->data, mc->data, md->data)) return 0;

    // The step input: a constant cell that the model frees with its data.
    oldFormatConstants.push_back(std::make_unique<double>(1.0));
    double* one = oldFormatConstants.back().get();

    // A matrix operand is passed as its CMatrix, whose leading fields are
    // the record the matrix instructions read.
    auto op = [](CMatrix* c) { return reinterpret_cast<double*>(c); };
    const int ds = stepDiscreteSystem;
    auto add = [&](int list, const char* mnemonic, double* p, double* q, double* r) {
        if (discrete) return s->AddDiscreteInstruction(ds, mnemonic, p, q, r) != nullptr;
        switch (list) {
        case 0: return s->AddStaticInstruction(mnemonic, p, q, r) != nullptr;
        case 1: return s->AddDynamicInstruction(mnemonic, p, q, r) != nullptr;
        default: return s->AddOutputInstruction(mnemonic, p, q, r) != nullptr;
        }
    };
    enum { Static, Dynamic, Output };
    bool ok = add(Static, "mov", u->data, one, nullptr);
    if (n < 1) {
        ok = ok && add(Output, "mul", y->data, md->data, u->data);
    } else {
        ok = ok && add(Dynamic, "mmul", op(m), op(ma), op(x)) && add(Dynamic, "mmul", op(nb), op(mb), op(u)) &&
             add(Dynamic, "madd", op(xdot), op(m), op(nb)) && add(Output, "mmul", op(k), op(mc), op(x)) &&
             add(Output, "mul", l->data, md->data, u->data) && add(Output, "add", y->data, k->data, l->data);
    }
    if (!ok) return 0;
    if (discrete) s->SetDiscreteTimeInterval(ds, system.GetSampleTime());
    s->InitializeWarp();
    return 1;
}

int LinearSystemModel::RunStepResponseSimulation(double finish)
{
    Simulator* s = GetBoundSimulator();
    if (!s || !(finish > 0) || !std::isfinite(finish) || !InitializeSimulatorTime(GetSimulator(), 0.0, finish))
        return 0;
    bruteForce = 1;
    // The other sub-systems' analysis data live in the newest run that
    // Recalculate made: the step response records into it, not beside it.
    const int keepNewRun = newRunPerStart;
    newRunPerStart = 0;
    // Each step response is a run of its own: one stopped before is not
    // continued.
    if (runState == RunStopRequested) runState = RunFinished;
    OnStartSimulation();
    newRunPerStart = keepNewRun;
    // A run that could not start, or ended early, is no success either.
    const bool reached = s->time >= finish - 1e-9 * std::max(1.0, std::fabs(finish));
    return GetRunState() != RunStopRequested && s->IsEverythingOk() && reached ? 1 : 0;
}
