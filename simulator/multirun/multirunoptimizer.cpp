/*
 * Uses simulation runs as the objective function of a numerical minimiser. RunOptimization can
 * first run a sweep or Monte Carlo series to pick a start point, then hands the parameter values
 * to the method. The method calls back through MultipleRunCriterion into EvaluateCriterion, which
 * makes one run per point. The parameters hold the point last evaluated, so the best one is run
 * again at the end.
 */
#include "simulator/multirun/multirunoptimizer.h"

#include <cmath>
#include <limits>

#include "platform/roundtripnumbers.h"
#include "simulator/model/runend.h"
#include "simulator/multirun/multiplerun.h"

void MultipleRunCriterion::Evaluate(double& f, OptVector& x, COptimizationMethod& method)
{
    if (!owner.EvaluateCriterion(f, x, 0)) {
        // EvaluateCriterion leaves 0 in f when a run fails, which a minimiser could take for a
        // good value.
        f = std::numeric_limits<double>::infinity();
        method.stop = 1;
    }
}

bool CMultipleRun::EvaluateCriterion(double& value, std::vector<double>& x, int keepRecordedRun)
{
    CMultipleRunSettings& s = *settings;
    if (!s.resultVariable || x.size() != s.parameters.size()) return true;
    for (std::size_t i = 0; i < x.size(); ++i) {
        s.parameters[i]->SetValue(x[i]);
        // SetValue clamps to the parameter's range, so the method gets back the point that was
        // really run: with a range of 0 to 10, an x of 12 returns as 10.
        x[i] = s.parameters[i]->GetValue();
    }
    ++runCounter;
    // A run that did not finish gives no result.
    if (!RunOnce(keepRecordedRun)) {
        value = 0.0;
        return false;
    }
    value = AppendResult();
    // The methods minimise, so a maximum is searched as the minimum of the negated result: 7
    // becomes -7.
    if (s.Minimize == 0) value = -value;
    return true;
}

int CMultipleRun::RunOptimization()
{
    CMultipleRunSettings& s = *settings;
    if (!s.resultVariable) return 0;
    delete method.exchange(nullptr);
    const int clearAfterRun = s.ClearAfterRun;
    // Overwritten for the length of the optimization; every return below has to put the saved
    // value back.
    s.ClearAfterRun = 1;
    if (s.ActionBeforeOptimization > 0) {
        int ok = 1;
        const int type = s.runType;
        // The pre-run counts and clears as the series it is.
        if (s.ActionBeforeOptimization == 1) {
            s.runType = SweepRun;
            ok = ParameterSweep();
        } else if (s.ActionBeforeOptimization == 2) {
            s.runType = MonteCarloRunType;
            ok = MonteCarloRun();
        }
        s.runType = type;
        // This stands before the check of ok, so even a pre-run that failed can move the
        // parameters to its best point; -1 leaves them as they are.
        const int best = IndexOfOptimumResult();
        if (best != -1)
            for (auto& p : s.parameters) p->SetValueFromHistory(best);
        if (!ok) {
            s.ClearAfterRun = clearAfterRun;
            return 0;
        }
    }
    // Written as a negated comparison so that NaN is refused along with 0 and negative values.
    if (!(s.Tolerance > 0) || !std::isfinite(s.Tolerance)) {
        host->LogError("The optimization tolerance must be a positive number");
        s.ClearAfterRun = clearAfterRun;
        return 0;
    }
    MultipleRunCriterion criterion(*this);
    COptimizationMethod* m = CreateOptimizationMethod(s.optimizationMethod, criterion).release();
    if (!m) {
        s.ClearAfterRun = clearAfterRun;
        return 0;
    }
    // From here the member holds the released pointer, and the exchange at the end deletes it
    // while criterion still exists.
    method = m;
    const std::size_t n = s.parameters.size();
    std::vector<double> x(n), scale(n), xOut;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = s.parameters[i]->GetValue();
        scale[i] = RangeScale(s.parameters[i]->GetMinimum(), s.parameters[i]->GetMaximum());
    }
    s.ClearAfterRun = 0;
    double start = 0;
    if (EvaluateCriterion(start, x, 1)) {
        s.ClearAfterRun = 1;
        double best = start;
        const int outcome = m->Optimize(xOut, best, x, scale, s.Tolerance, 0.1);
        // A run that did not finish ended the method and the series: no
        // final run follows it.
        double last = 0;
        s.ClearAfterRun = clearAfterRun;
        if (GetSeriesEnd() == 1) EvaluateCriterion(last, xOut, 1);
        // The best point found is kept for the person to see, but it is no
        // optimum: the series did not do what it was asked.
        if (outcome == COptimizationMethod::kNotConverged && GetSeriesEnd() == 1) {
            host->LogError("The optimization did not converge: its method found no minimum within the tolerance " +
                           platform::RoundTripText(s.Tolerance) + "; the final run is at the best point it found");
            seriesEnd = RunEndFailed;
        }
    }
    s.ClearAfterRun = clearAfterRun;
    delete method.exchange(nullptr);
    return GetSeriesEnd() == 1 ? 1 : 0;
}
