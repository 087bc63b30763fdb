// Resampling of the recorded results: under the idle lock the user picks
// the time range and sample time, and the newest run of every recorded
// variable that was recorded with the time is interpolated at the
// positions of those times, replacing that run or added as a new one.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/messagebox.h"
#include "platform/cnumbers.h"
#include "platform/simulationlock.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/resampledialog.h"
#include "simulator/export.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/modelplotexports.h"
#include "simulator/model/resampletimes.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/variabledata.h"

namespace {

constexpr double kQuestionAbove = 1000000;

bool Ascending(const std::vector<double>& t)
{
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!std::isfinite(t[i]) || (i > 0 && t[i] < t[i - 1])) return false;
    return true;
}

// A thousandth of the span, to three significant digits.
double ProposedSampleTime(double span)
{
    char text[32];
    platform::FormatC(text, sizeof text, "%.3lg", span * 0.001);
    return platform::ParseDoubleC(text, nullptr);
}

// The user's consent to a large result; false when declined or when the
// runs could not hold that many samples at all.
bool LargeResultAccepted(double count)
{
    if (count <= kQuestionAbove) return true;
    if (!(count <= INT_MAX)) {
        PostLogError("Resampling: too many samples for each curve");
        return false;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "The number of samples needed for each curve is %d, which is rather large.\nDo you wish to continue?",
                  static_cast<int>(count));
    return platform::MessageBox(text, "Korvex question",
                                platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_TOPMOST) ==
           platform::IDYES;
}

}  // namespace

int Model::ResampleData()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return 0;
    PlotManager* manager = boundPlotManager.Get();
    VariableDataList* list = manager ? &manager->GetVariableDataList() : nullptr;
    const VariableData* timeData = list ? list->Find(timeName.c_str()) : nullptr;
    const SampleArray* timeRun = timeData ? timeData->GetRun(0) : nullptr;
    if (!timeRun) return 0;
    const int n = timeRun->GetSize();
    if (n == 0) {
        PostLogError("No Time Data, not implemented yet");
        return 0;
    }
    // The dialog shows times as the time variable is shown; the positions
    // do not depend on the scale.
    int row = 0, column = 0;
    const Variable* timeVariable = FindVariable(timeName, row, column, 1);
    double factor = timeVariable ? timeVariable->GetFactor() : 1.0;
    if (!(factor > 0.0) || !std::isfinite(factor)) factor = 1.0;
    std::vector<double> times(timeRun->GetData(), timeRun->GetData() + n);
    for (double& t : times) t *= factor;
    if (!Ascending(times)) {
        PostLogError("Resampling: the recorded times are not ascending numbers");
        return 0;
    }

    CResampleDialog dialog;
    dialog.earliestStart = dialog.startTime = times.front();
    dialog.latestFinish = dialog.finishTime = times.back();
    dialog.sampleTime = ProposedSampleTime(times.back() - times.front());
    if (dialog.DoModal() != ui::IDOK) return 0;

    const double step = dialog.resample ? dialog.sampleTime : 0.0;
    if (step != 0.0 && !LargeResultAccepted(std::trunc((dialog.finishTime - dialog.startTime) / step) + 1)) return 0;
    std::vector<double> positions;
    ResampleTimes(times, positions, step, dialog.startTime, dialog.finishTime);

    // Variables recorded at other points than the time are left as they are.
    const int asNewRun = dialog.output != CResampleDialog::ReplaceLastRun;
    for (int i = 0; i < list->GetSize(); ++i) {
        VariableData* v = list->GetAt(i);
        const SampleArray* run = v->GetRun(0);
        if (run && run->GetSize() == n && !v->AddResampled(n, positions, asNewRun)) return 0;
    }
    return 1;
}

KVX_SIMULATOR_API int ResampleData(int model)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->ResampleData() : 0;
    });
}
