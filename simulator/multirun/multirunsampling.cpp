// Monte Carlo, sensitivity and tolerance runs of a multiple run.
#include "simulator/multirun/multiplerun.h"

namespace {

const char* const kNoResultVariable = kNoResultVariableChosen;

std::string CannotDraw(const std::string& name)
{
    return "Cannot find appropriate value for variable \"" + name + "\"";
}

}  // namespace

// Passing 0 lets each parameter draw from its own distribution, uniform or gaussian.
int CMultipleRun::MonteCarloRun()
{
    if (!settings->resultVariable) {
        host->LogError(kNoResultVariable);
        finished = 1;
        return 0;
    }
    return ToleranceSampling(0);
}

// Shared by the Monte Carlo run and two of the tolerance analyses. Steps of 0 makes no run and
// still succeeds.
int CMultipleRun::ToleranceSampling(int uniformOnly)
{
    // After a nominal run the count starts again here, so Steps of 100 means 100 sampled runs
    // besides the nominal one.
    runCounter = 0;
    // As a sweep: a series of more runs would grow its results until the
    // memory runs out.
    if (settings->Steps > kMaxSeriesRuns) {
        host->LogError(TooManyRuns("the steps"));
        finished = 1;
        return 0;
    }
    while (runCounter < settings->Steps) {
        for (auto& p : settings->parameters) {
            // All parameters are drawn before the run. If one fails, those before it have already
            // recorded a value for a run that is not made.
            if (!p->DrawValue(uniformOnly)) {
                host->LogError(CannotDraw(p->GetName()));
                finished = 1;
                return 0;
            }
        }
        host->RefreshEditors();
        if (!RunOnce(0)) {
            finished = 1;
            return 0;
        }
        AppendResult();
        if (resultHistogram) UpdateHistograms();
        // Counted only after success, so a series that breaks off leaves the number of completed
        // runs.
        ++runCounter;
    }
    finished = 1;
    return 1;
}

// Makes the nominal run first, as the reference for the variations, then branches on the run type.
// A failed nominal run skips them all, and finished is set either way.
int CMultipleRun::ToleranceAnalysis()
{
    if (!settings->resultVariable) {
        host->LogError(kNoResultVariable);
        finished = 1;
        return 0;
    }
    runCounter = 0;
    int result = RunOnce(1);
    if (result) {
        // Kept now, before the runs that follow can replace criterion.
        nominalResult = criterion;
        switch (settings->runType) {
        case SensitivityRun: result = SensitivityRuns(); break;
        case SingleToleranceRun: result = SingleParameterToleranceRows(); break;
        case ToleranceMonteCarloRun: result = ToleranceSampling(0); break;
        case ToleranceVarianceRun: result = ToleranceSampling(1); break;
        default: result = 1; break;
        }
    }
    finished = 1;
    return result;
}

// Makes two runs per parameter, down first and then up: 3 parameters give 6 runs. A failed run
// returns at once and leaves its parameter at the moved value.
int CMultipleRun::SensitivityRuns()
{
    // Each parameter moves up and down around the value of the nominal run
    // (its nominal value), the others staying at theirs.
    auto& params = settings->parameters;
    for (std::size_t i = 0; i < params.size(); ++i) {
        CMultipleRunParameter& p = *params[i];
        if (p.ToleranceStep() == 0)
            host->LogWarning("The sensitivity to \"" + p.GetName().substr(0, 200) +
                             "\" cannot be taken: its nominal value, mean, deviation and range are all 0, and no "
                             "percentage of 0 moves it; its two runs are made at 0: dy is 0 and the sensitivity "
                             "undetermined");
        for (int up = 0; up <= 1; ++up) {
            p.SetTolerancePoint(up);
            // The unmoved parameters record their values too, so that every history grows by one
            // entry per run and one index means the same run in all of them.
            for (std::size_t j = 0; j < params.size(); ++j)
                if (j != i) params[j]->RecordValue();
            ++runCounter;
            if (!RunOnce(0)) return 0;
            AppendResult();
        }
        // Without this the next parameter would be varied while this one still stood at its upper
        // point.
        p.ApplyNominal();
    }
    return 1;
}

int CMultipleRun::SingleParameterToleranceRows()
{
    for (auto& p : settings->parameters) {
        for (int k = 0; k < 2; ++k) {
            p->RecordValue();
            AppendResult();
        }
        p->RestoreValue();
    }
    return 1;
}
