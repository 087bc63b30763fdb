// Monte Carlo, sensitivity and tolerance runs of a multiple run.
#include "simulator/multirun/multiplerun.h"

namespace {

const char* const kNoResultVariable = kNoResultVariableChosen;

std::string CannotDraw(const std::string& name)
{
    return "Cannot find appropriate value for variable \"" + name + "\"";
}

}  // namespace

int CMultipleRun::MonteCarloRun()
{
    if (!settings->resultVariable) {
        host->LogError(kNoResultVariable);
        finished = 1;
        return 0;
    }
    return ToleranceSampling(0);
}

int CMultipleRun::ToleranceSampling(int uniformOnly)
{
    runCounter = 0;
    while (runCounter < settings->Steps) {
        for (auto& p : settings->parameters) {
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
        ++runCounter;
    }
    finished = 1;
    return 1;
}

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

int CMultipleRun::SensitivityRuns()
{
    auto& params = settings->parameters;
    for (std::size_t i = 0; i < params.size(); ++i) {
        for (int up = 0; up <= 1; ++up) {
            params[i]->SetTolerancePoint(up);
            for (std::size_t j = 0; j < params.size(); ++j)
                if (j != i) params[j]->RecordValue();
            ++runCounter;
            if (!RunOnce(0)) return 0;
            AppendResult();
        }
        params[i]->RestoreValue();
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
