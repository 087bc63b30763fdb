/*
 * Derives linear systems and parameter sensitivities from a model by central differences: a cell
 * is moved up and down, the model is evaluated at both points and the results are subtracted. The
 * three Determine functions each mark the call, take the simulation lock and then check the
 * simulator. The continuous one also eliminates dependent states and algebraic loops, and saves
 * the simulator's state for AfterCalculationOfABCD to put back. The discrete one saves nothing for
 * that call, and the sensitivity one restores the states itself before it returns.
 */
#include "simulator/linearisation/linearisation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/simulator.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/linearisation/densematrix.h"
#include "simulator/linearisation/linearisationinput.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/model/variable.h"

namespace linearisation {
namespace {

// The simulator's state before a linearisation, per model.
struct SavedState {
    double start = 0, time = 0, finish = 0;
    std::vector<double> states, rates, initial;
};
std::mutex savedMutex;
// One entry per model, guarded by savedMutex. A second DetermineABCD before the restore replaces
// the first entry, so the restore goes back to the state before the latest call.
std::map<const Model*, SavedState> savedStates;

bool ValidArguments(const AbcdArguments& io)
{
    if (!io.point || !io.initial || !io.rates || !io.a || !io.b || !io.c || !io.d || !io.inputCell ||
        !io.outputCell || !io.inputValue || !io.outputValue) {
        PostLogError("Linearisation: an array or cell is missing");
        return false;
    }
    // The finite tests are needed because NaN would pass the sign comparisons. One of the two
    // steps may be 0.
    if (!std::isfinite(io.absoluteStep) || !std::isfinite(io.relativeStep) || io.absoluteStep < 0 ||
        io.relativeStep < 0 || (io.absoluteStep == 0 && io.relativeStep == 0)) {
        PostLogError("Linearisation: the perturbation steps must be finite, not negative and not both 0");
        return false;
    }
    return true;
}

bool AllFinite(const double* v, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// A point, rate or output that is not finite makes every difference
// quotient meaningless (NaN spreads through the eliminations into every
// entry): the linearisation fails, naming the model's variables that hold
// such a value.
void ReportNotFinite(const Model& model, const char* what)
{
    std::string names;
    for (int id = 0; id < Model::ListCount; ++id) {
        for (const Variable* v : model.GetList(static_cast<Model::ListId>(id))) {
            if (!v->HasNonFiniteValue()) continue;
            names += (names.empty() ? "\"" : ", \"") + v->GetName() + "\"";
        }
    }
    std::string text = std::string("Linearisation: ") + what + " is not finite";
    if (!names.empty()) text += " (not a finite number: " + names + ")";
    PostLogError(text.c_str());
}

// The first entry of the n x n, n x 1, 1 x n, 1 x 1 matrices that is not
// finite, as "A(row,column)" (from 1), or empty.
std::string FirstNotFiniteEntry(const AbcdArguments& io, int n)
{
    // The arrays are row-major and the reported indices start at 1: for n = 3, element 5 of a is
    // row 1, column 2 from zero and is named "A(2,3)".
    const struct {
        const char* name;
        const double* values;
        int rows, cols;
    } matrices[] = {{"A", io.a, n, n}, {"B", io.b, n, 1}, {"C", io.c, 1, n}, {"D", io.d, 1, 1}};
    for (const auto& m : matrices)
        for (int r = 0; r < m.rows; ++r)
            for (int c = 0; c < m.cols; ++c)
                if (!std::isfinite(m.values[r * m.cols + c]))
                    return std::string(m.name) + "(" + std::to_string(r + 1) + "," + std::to_string(c + 1) + ")";
    return {};
}

bool ResultsFinite(const AbcdArguments& io, int n)
{
    const std::string entry = FirstNotFiniteEntry(io, n);
    if (entry.empty()) return true;
    PostLogError(("Linearisation: the entry " + entry + " of the linear system is not a finite number").c_str());
    return false;
}

// The effects of one perturbation: rates, dependent states, loop outputs
// and the output.
struct Effect {
    std::vector<double> xdot, z, g;
    double y = 0;
};

// Evaluates one simulator and measures how its results respond to a cell. n, m and k count the
// independent states, dependent states and algebraic loop variables; the combined arrays hold them
// in that order. The arguments are kept by reference and must outlive the object.
class Linearizer {
public:
    Linearizer(Simulator& s, const AbcdArguments& io)
        : sim(s), io(io), n(s.GetRealNrIndStates()), m(s.GetRealNrDepStates()),
          k(s.GetRealNrAlgLoop())
    {
    }

    void Evaluate() { SimulatorCalculateOnce(&sim); }

    Effect Observe()
    {
        // The results are copied out, because the next evaluation writes the same simulator
        // arrays.
        Effect e;
        e.xdot.assign(sim.GetRealIndepRates(), sim.GetRealIndepRates() + n);
        e.z.assign(sim.GetRealDepStates(), sim.GetRealDepStates() + m);
        e.g.assign(sim.GetRealAlgLoopOut(), sim.GetRealAlgLoopOut() + k);
        e.y = *io.outputCell;
        return e;
    }

    // Central difference of every observed quantity for the cell; a zero
    // step (0 with no absolute step) leaves the column zero.
    bool Perturb(double* cell, Effect& slope)
    {
        const double v = *cell;
        // With an absolute step of 0.001, a relative step of 0.01 and v = -2, h is 0.021: the
        // model is evaluated at -1.979 and -2.021 and the differences are divided by 0.042.
        const double h = io.absoluteStep + io.relativeStep * std::fabs(v);
        slope = Effect{std::vector<double>(n), std::vector<double>(m), std::vector<double>(k), 0.0};
        // The slope is already sized and zeroed here, so a column can be filled from it even when
        // no step is made.
        if (!(h > 0)) return true;
        *cell = v + h;
        Evaluate();
        // A cell the evaluation writes is computed by the model, no input.
        if (*cell != v + h) written = true;
        const Effect up = Observe();
        *cell = v - h;
        Evaluate();
        const Effect down = Observe();
        *cell = v;
        // The cell holds v again, but the model's computed values still belong to v - h. The
        // callers evaluate once after each group of cells to bring them back to the operating
        // point.
        auto diff = [h](const std::vector<double>& a, const std::vector<double>& b, std::vector<double>& out) {
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = (a[i] - b[i]) / (2 * h);
        };
        diff(up.xdot, down.xdot, slope.xdot);
        diff(up.z, down.z, slope.z);
        diff(up.g, down.g, slope.g);
        slope.y = (up.y - down.y) / (2 * h);
        return true;
    }

    Simulator& sim;
    const AbcdArguments& io;
    int n, m, k;
    bool written = false;
};

// Nothing to linearise: no simulator, a model whose load failed, or one
// without instructions (the log says which).
bool Linearisable(Model& model, Simulator* s, bool continuous = true)
{
    if (s) return ModelReady(model, *s, continuous);
    PostLogError(("Linearisation: the model \"" + model.GetName() + "\" has no simulator").c_str());
    return false;
}

// A stop asked for meanwhile (Model::StopSimulation) ends a linearisation
// between two perturbations, with the perturbed cell back in place and no
// result written: the caller's matrices keep the system they held.
int Stopped()
{
    PostLogError("Linearisation of the model stopped");
    return 0;
}

// The values must hold at least block.rows entries; a block without rows takes nothing.
void PutColumn(Dense& block, int column, const std::vector<double>& values)
{
    for (int r = 0; r < block.rows; ++r) block(r, column) = values[r];
}

}  // namespace

// Works in four stages: save the state and fix the operating point, evaluate a baseline there,
// perturb each independent state, dependent rate, loop input and the model input, then eliminate
// the dependent and loop quantities. The simulator is left at the operating point, so
// AfterCalculationOfABCD must follow to return to the earlier state.
int DetermineABCD(Model& model, const AbcdArguments& io)
{
    // Marked before the wait for the lock: a stop asked for from here on
    // ends the call.
    Model::CallMark mark(model);
    mark.Look("waiting");
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!model.TryLockIdle(lock)) return 0;
    if (!mark.Begin() || mark.Look("operating point")) return Stopped();
    Simulator* s = model.GetBoundSimulator();
    // The order matters: Linearisable turns away a null simulator before it is dereferenced for
    // the input check, and ValidArguments rules out null pointers before the cells and arrays are
    // used below.
    if (!Linearisable(model, s) || !ValidArguments(io) || !InputCellAccepted(model, *s, io.inputCell)) return 0;
    Linearizer lin(*s, io);
    const int n = lin.n, m = lin.m, k = lin.k, total = n + m + k;
    double* x = s->GetRealIndepStates();
    double* z = s->GetRealDepStates();
    double* zdot = s->GetRealDepRates();
    double* a = s->GetRealAlgLoopIn();
    double* g = s->GetRealAlgLoopOut();
    double* init = s->GetRealInitialStates();
    *io.inputValue = *io.inputCell;
    // Taken before the branches below, which may overwrite the simulator's initial values with the
    // current point.
    for (int i = 0; i < total; ++i) io.initial[i] = init[i];

    SavedState saved;
    saved.start = s->startTime;
    saved.time = s->time;
    saved.finish = s->finishTime;
    saved.states.assign(s->GetRealStates(), s->GetRealStates() + total);
    saved.rates.assign(s->GetRealRates(), s->GetRealRates() + total);
    saved.initial.assign(init, init + total);
    {
        std::lock_guard<std::mutex> guard(savedMutex);
        savedStates[&model] = std::move(saved);
    }

    // For a dependent state the initial slot holds its rate, not its value. The current point
    // therefore stores zdot there, while the other branch copies that slot to io.rates and leaves
    // the state itself to the evaluation.
    if (io.useCurrent == 1) {
        for (int i = 0; i < n; ++i) io.point[i] = init[i] = x[i];
        for (int i = 0; i < m; ++i) {
            io.point[n + i] = z[i];
            init[n + i] = zdot[i];
        }
        for (int i = 0; i < k; ++i) io.point[n + m + i] = init[n + m + i] = a[i];
    } else {
        for (int i = 0; i < n; ++i) io.point[i] = init[i];
        for (int i = 0; i < m; ++i) io.point[n + i] = z[i];
        for (int i = 0; i < k; ++i) io.point[n + m + i] = init[n + m + i];
        for (int i = 0; i < m; ++i) io.rates[n + i] = init[n + i];
        s->Initialize();
    }
    // The loop inputs take the last loop outputs before the baseline, which is then evaluated with
    // them.
    for (int i = 0; i < k; ++i) a[i] = g[i];
    // The baseline at the operating point.
    lin.Evaluate();
    const Effect base = lin.Observe();
    *io.outputValue = base.y;
    for (int i = 0; i < n; ++i) io.rates[i] = base.xdot[i];
    // Read after the baseline evaluation. In the other case these rates were already taken from
    // the initial values.
    if (io.useCurrent == 1)
        for (int i = 0; i < m; ++i) io.rates[n + i] = zdot[i];
    // Replaces the dependent states noted earlier with those the baseline computed, so that the
    // reported point is consistent.
    for (int i = 0; i < m; ++i) io.point[n + i] = base.z[i];
    for (int i = 0; i < k; ++i) io.rates[n + m + i] = base.g[i];
    // Checked before any perturbation, so a failure here leaves the caller's four matrices
    // untouched.
    if (!AllFinite(io.point, total) || !AllFinite(io.rates, total) || !std::isfinite(*io.outputValue) ||
        !std::isfinite(*io.inputValue)) {
        ReportNotFinite(model, "the operating point");
        return 0;
    }

    // Each line of blocks belongs to one perturbed group: independent states, dependent rates,
    // loop inputs and the model input. The rows are what was observed: X, S, O and W give the
    // rates, R, J and P the dependent states, Nx, Y, M and L the loop outputs, and V, Q, K and U
    // the output.
    Dense X(n, n), R(m, n), Nx(k, n), V(1, n);
    Dense S(n, m), Y(k, m), Q(1, m);
    Dense O(n, k), J(m, k), M(k, k), K(1, k);
    Dense W(n, 1), P(m, 1), L(k, 1), U(1, 1);
    Effect e;
    for (int i = 0; i < n; ++i) {
        if (mark.Look("perturbations")) return Stopped();
        lin.Perturb(&x[i], e);
        PutColumn(X, i, e.xdot);
        PutColumn(R, i, e.z);
        PutColumn(Nx, i, e.g);
        V(0, i) = e.y;
    }
    // Without this the next group would start from values computed for the last cell's lower
    // point.
    lin.Evaluate();
    for (int i = 0; i < m; ++i) {
        if (mark.Stopped()) return Stopped();
        // The response of the dependent states to their own rates is not kept, so the elimination
        // has no term for it.
        lin.Perturb(&zdot[i], e);
        PutColumn(S, i, e.xdot);
        PutColumn(Y, i, e.g);
        Q(0, i) = e.y;
    }
    lin.Evaluate();
    for (int i = 0; i < k; ++i) {
        if (mark.Stopped()) return Stopped();
        lin.Perturb(&a[i], e);
        PutColumn(O, i, e.xdot);
        PutColumn(J, i, e.z);
        PutColumn(M, i, e.g);
        K(0, i) = e.y;
    }
    lin.Evaluate();
    if (mark.Stopped()) return Stopped();
    lin.Perturb(io.inputCell, e);
    // If the evaluation overwrote the cell, the differences do not measure a response to it. One
    // more evaluation leaves the model consistent before the refusal.
    if (lin.written) {
        lin.Evaluate();
        ReportComputedInput();
        return 0;
    }
    PutColumn(W, 0, e.xdot);
    PutColumn(P, 0, e.z);
    PutColumn(L, 0, e.g);
    U(0, 0) = e.y;
    lin.Evaluate();
    if (mark.Stopped()) return Stopped();

    // The loop equation a = Nx x + Y zdot + M a + L u is solved for a, which needs the inverse of
    // I - M. F and E are then the loop variables' response to the states and the input. Without
    // loops the matrix is 0 x 0, which inverts successfully.
    Dense Mi = Dense::Identity(k) - M;
    bool singular = !Invert(Mi);
    const Dense F = Mi * Nx, E = Mi * L;
    // With the input held constant, z = R x + J a gives zdot = H xdot. Ao carries that on to the
    // loop variables, so both depend on xdot alone.
    const Dense H = R + J * F;
    const Dense Ao = Mi * (Y * H);
    // xdot now stands on both sides, and its terms are gathered on the left before the inversion.
    // Example with one state, one loop and no dependent state: X = -1, O = 2, Nx = 1 and M = 0.5
    // give F = 2, Dn = 1 and A = -1 + 2 * 2 = 3.
    Dense Dn = Dense::Identity(n) - S * H - O * Ao;
    // Invert stands first so that it runs even when the loop matrix was already singular. A
    // singular matrix stays uninverted and the calculation goes on: the caller's arrays are
    // filled, but the result is 0.
    singular = !Invert(Dn) || singular;
    if (singular) PostLogError("zero determinant in determining inverse matrix");
    const Dense A = Dn * (X + O * F), B = Dn * (W + O * E);
    // The output's dependence on xdot, through the dependent rates and the loops. Putting xdot = A
    // x + B u into it adds Ka * A to C and Ka * B to D.
    const Dense Ka = Q * H + K * Ao;
    const Dense C = V + K * F + Ka * A, D = K * E + U + Ka * B;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) io.a[i * n + j] = A(i, j);
        io.b[i] = B(i, 0);
        io.c[i] = C(0, i);
    }
    *io.d = D(0, 0);
    // The matrices have been written by now, so after this failure the caller holds the entries
    // the log refers to.
    if (!ResultsFinite(io, n)) return 0;
    return singular ? 0 : 1;
}

// Undoes DetermineABCD's changes to the times, states, rates and initial values. It needs an entry
// saved for the same model and gives 0 when there is none.
int AfterCalculationOfABCD(Model& model)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kCommandLockWaitMs)) return 0;
    SavedState saved;
    {
        std::lock_guard<std::mutex> guard(savedMutex);
        auto it = savedStates.find(&model);
        if (it == savedStates.end()) {
            PostLogError("no arrays to set back");
            return 0;
        }
        saved = std::move(it->second);
        // The entry is used up even if the restore fails further down, so a second call finds
        // nothing.
        savedStates.erase(it);
    }
    Simulator* s = model.GetBoundSimulator();
    if (!s) return 0;
    const std::size_t total =
        static_cast<std::size_t>(s->GetRealNrIndStates() + s->GetRealNrDepStates() + s->GetRealNrAlgLoop());
    // The model may have been rebuilt in between: a set of another size is
    // not copied.
    if (saved.states.size() != total) {
        PostLogError("no arrays to set back");
        return 0;
    }
    s->startTime = saved.start;
    s->time = saved.time;
    s->finishTime = saved.finish;
    std::copy(saved.states.begin(), saved.states.end(), s->GetRealStates());
    std::copy(saved.rates.begin(), saved.rates.end(), s->GetRealRates());
    std::copy(saved.initial.begin(), saved.initial.end(), s->GetRealInitialStates());
    // Recomputes the model's other values, which still belong to the linearisation's operating
    // point.
    SimulatorCalculateOnce(s);
    return 1;
}

int DetermineDiscreteABCD(Model& model, const AbcdArguments& io, int system)
{
    // Marked before the wait for the lock: a stop asked for from here on
    // ends the call.
    Model::CallMark mark(model);
    mark.Look("waiting");
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!model.TryLockIdle(lock)) return 0;
    if (!mark.Begin() || mark.Look("operating point")) return Stopped();
    Simulator* s = model.GetBoundSimulator();
    // The input cell is not put through InputCellAccepted here; a cell that is itself one of the
    // states is dealt with in the perturbation loop.
    if (!Linearisable(model, s, false) || !ValidArguments(io)) return 0;
    const int h = s->GetRealNrDiscreteStates(system);
    double* states = s->GetDiscreteStates(system);
    double* next = s->GetDiscreteRates(system);
    double* init = s->GetInitialDiscreteStates(system);
    if (h <= 0 || !states || !next || !init) {
        PostLogError("Linearisation: the discrete system has no states");
        return 0;
    }
    auto evaluate = [&] { SimulatorCalculateDiscreteOnce(s, system); };
    for (int i = 0; i < h; ++i) {
        // The chosen point goes into the live states as well as the caller's arrays, so the
        // evaluations start from it.
        io.point[i] = io.useCurrent == 1 ? states[i] : init[i];
        io.initial[i] = states[i] = io.point[i];
    }
    *io.inputCell = *io.inputValue;
    // The input goes the other way than in DetermineABCD: the caller supplies inputValue and it is
    // written to the cell. This follows the states, so it wins when the cell is one of them.
    evaluate();
    *io.outputValue = *io.outputCell;
    for (int i = 0; i < h; ++i) io.rates[i] = next[i];
    // Writes one column of slopes into a row-major matrix: for h = 3, column 1 starts at a.data()
    // + 1 and stride 3 fills elements 1, 4 and 7. The input's column uses stride 1. The cell is
    // put back, but the model is not evaluated again.
    auto difference = [&](double* cell, double* column, int stride, double* outputSlope) {
        const double v = *cell;
        const double step = io.absoluteStep + io.relativeStep * std::fabs(v);
        std::vector<double> up(h), down(h);
        double yUp = 0, yDown = 0;
        if (!(step > 0)) {
            for (int r = 0; r < h; ++r) column[r * stride] = 0;
            *outputSlope = 0;
            return;
        }
        *cell = v + step;
        evaluate();
        up.assign(next, next + h);
        yUp = *io.outputCell;
        *cell = v - step;
        evaluate();
        down.assign(next, next + h);
        yDown = *io.outputCell;
        *cell = v;
        for (int r = 0; r < h; ++r) column[r * stride] = (up[r] - down[r]) / (2 * step);
        *outputSlope = (yUp - yDown) / (2 * step);
    };
    // Made apart and copied whole, so that a stop leaves the caller's system.
    const std::size_t hh = static_cast<std::size_t>(h);
    std::vector<double> a(hh * hh), b(hh), c(hh);
    double d = 0;
    for (int i = 0; i < h; ++i) {
        if (mark.Look("perturbations")) return Stopped();
        // A state that serves as the input gets zero columns in A and C; its effect appears in B
        // and D instead.
        if (&states[i] == io.inputCell) {
            for (int r = 0; r < h; ++r) a[static_cast<std::size_t>(r) * hh + i] = 0;
            c[i] = 0;
            continue;
        }
        difference(&states[i], a.data() + i, h, c.data() + i);
    }
    if (mark.Stopped()) return Stopped();
    // Brings the results back to the operating point after the last state's lower evaluation.
    evaluate();
    difference(io.inputCell, b.data(), 1, &d);
    *io.inputCell = *io.inputValue;
    std::copy(a.begin(), a.end(), io.a);
    std::copy(b.begin(), b.end(), io.b);
    std::copy(c.begin(), c.end(), io.c);
    *io.d = d;
    // Tested after the copy, so a return of 0 from here on leaves the new numbers in the caller's
    // arrays.
    if (!AllFinite(io.point, h) || !AllFinite(io.rates, h) || !std::isfinite(*io.outputValue)) {
        ReportNotFinite(model, "the operating point");
        return 0;
    }
    return ResultsFinite(io, h) ? 1 : 0;
}

// Fills one slope of the output cell for each entry of the parameter list, in list order. The
// independent states may be set to their initial values for the duration and are put back before
// the return.
int DetermineS(Model& model, int useCurrent, double* sensitivities, double* outputCell)
{
    // Marked before the wait for the lock: a stop asked for from here on
    // ends the call.
    Model::CallMark mark(model);
    mark.Look("waiting");
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!model.TryLockIdle(lock)) return 0;
    if (!mark.Begin() || mark.Look("operating point")) return Stopped();
    Simulator* s = model.GetBoundSimulator();
    if (!Linearisable(model, s, false)) return 0;
    // A null array is accepted only when there are no parameters to write.
    if (!outputCell || (!sensitivities && !model.GetList(Model::Parameters).empty())) return 0;
    const int n = s->GetRealNrIndStates();
    double* x = s->GetRealIndepStates();
    const std::vector<double> kept(x, x + n);
    if (useCurrent != 1)
        for (int i = 0; i < n; ++i) x[i] = s->GetRealInitialStates()[i];
    SimulatorCalculateOnce(s);
    // Judged now, while the parameters are unchanged, but reported only after the states have been
    // restored.
    const bool pointFinite = std::isfinite(*outputCell) && AllFinite(x, n) && AllFinite(s->GetRealIndepRates(), n);
    // Made apart and copied whole, so that a stop leaves the caller's array.
    std::vector<double> slopes;
    slopes.reserve(model.GetList(Model::Parameters).size());
    bool stopped = false;
    for (Variable* p : model.GetList(Model::Parameters)) {
        if (mark.Look("perturbations")) {
            stopped = true;
            break;
        }
        double* cell = p->GetStorage();
        if (!cell) {
            // A parameter without storage keeps its place with 0, so the slopes stay aligned with
            // the list.
            slopes.push_back(0);
            continue;
        }
        const double v = *cell;
        // The fixed part keeps the step above zero for a parameter at 0. At v = 1000 the step is
        // 1e-5 + 1e-5 = 2e-5.
        const double step = 1e-8 * std::fabs(v) + 1e-5;
        *cell = v + step;
        SimulatorCalculateOnce(s);
        const double up = *outputCell;
        *cell = v - step;
        SimulatorCalculateOnce(s);
        const double down = *outputCell;
        *cell = v;
        slopes.push_back((up - down) / (2 * step));
    }
    // Reached after a stop as well, so a stopped call also leaves the states as it found them and
    // the model evaluated with them.
    std::copy(kept.begin(), kept.end(), x);
    SimulatorCalculateOnce(s);
    if (stopped) return Stopped();
    std::copy(slopes.begin(), slopes.end(), sensitivities);
    if (!pointFinite) {
        ReportNotFinite(model, "the operating point");
        return 0;
    }
    int i = 0;
    for (Variable* p : model.GetList(Model::Parameters)) {
        if (!std::isfinite(sensitivities[i])) {
            PostLogError(("Linearisation: the sensitivity to \"" + p->GetName() + "\" is not a finite number").c_str());
            return 0;
        }
        ++i;
    }
    return 1;
}

}  // namespace linearisation
