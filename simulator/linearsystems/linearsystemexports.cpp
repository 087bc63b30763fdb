// The exports that create linear-system models and address their selected
// system, settings, plots and editors. A handle that names no linear-system
// model (or another kind of model) gives the neutral value.

#include <string>

#include "platform/messagebox.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/sampledialog.h"
#include "simulator/export.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"

namespace {

// Builds a model in a fixed order: thread, sub-systems, plot manager, and the table entry last, so
// a handle reaches a caller only when the model is complete. single 1 makes one system, 0 the
// eight of a control loop. Gives -1 when the thread does not start or the table takes no more
// models.
int CreateLinearModel(int single)
{
    // A function-local static is initialised once, so the listener is installed with the first
    // model of either kind and not again for later ones.
    static const bool listening = (InstallModelSimulatorListener(), true);
    (void)listening;
    // The raw pointer belongs to this function until the table has it; the two failing paths below
    // delete it.
    auto* m = new LinearSystemModel;
    // Without a running thread there is nothing to shut down, and no plot manager exists yet, so
    // deleting the model is enough.
    if (!m->Start(platform::ThreadPriority::Normal)) {
        delete m;
        return -1;
    }
    m->CreateSubSystems(single);
    const int plots = CreatePlotManager();
    // -1 stands for no simulator: the model calls EnsureSimulator when it first recalculates.
    m->SetSimulatorAndPlotManager(-1, plots);
    m->OwnPlotManager(plots);
    const int handle = ModelTable.Add(m);
    // The thread is running by now, so it must be shut down before the model it works on is
    // deleted.
    if (handle < 0) {
        m->Shutdown(kModelThreadShutdownWaitMs);
        delete m;
    }
    return handle;
}

// f(model) for a linear-system model, else bad.
template <class R, class F>
R WithModel(int model, R bad, F f)
{
    // bad serves twice: for a handle that gives no linear-system model and as the guard's own
    // fallback. Its type fixes R, so a getter of a double must pass 0.0; with a plain 0, R would
    // be int and a tolerance of 0.001 would come back as 0.
    return GuardedExport(bad, [&]() -> R {
        LinearSystemModel* m = LinearSystemModelFromIndex(model);
        return m ? f(*m) : bad;
    });
}

// Form for calls without a result, told apart by its two arguments. An unknown handle does
// nothing.
template <class F>
void WithModel(int model, F f)
{
    GuardedExport([&] {
        if (LinearSystemModel* m = LinearSystemModelFromIndex(model)) f(*m);
    });
}

// f(system) on the selected system, then the model recalculates; 0
// without one.
template <class F>
int OnSelectedSystem(int model, F f)
{
    return WithModel(model, 0, [&](LinearSystemModel& m) {
        // Set before f runs and kept until the return, so the change and its recalculation count
        // as one analysis: the mark made inside Recalculate finds this one and shares it.
        const LinearSystemModel::AnalysisMark mark(m, "change");
        LinearSystem* s = m.GetSelectedLinearSystem();
        if (!s) return 0;
        // The caller gets the result of f, not of the recalculation. The model recalculates even
        // when f gives 0.
        const int result = f(*s);
        m.Recalculate(1);
        return result;
    });
}

}  // namespace

// The one system lies in the plant slot, which CreateSubSystems also selects, so the other calls
// can address it at once.
KVX_SIMULATOR_API int CreateLinearSystemModel()
{
    return GuardedExport(-1, [&]() -> int {
        return CreateLinearModel(1);
    });
}
// Fills all eight slots; the plant is the one selected at first.
KVX_SIMULATOR_API int CreateControllerDesignModel()
{
    return GuardedExport(-1, [&]() -> int {
        return CreateLinearModel(0);
    });
}

// ---- Selection and the selected system ----

KVX_SIMULATOR_API void SetSelectedLinearSubSystem(int model, int slot)
{
    WithModel(model, [&](LinearSystemModel& m) { m.SetSelectedLinearSubSystem(slot); });
}

KVX_SIMULATOR_API int GetSelectedLinearSubSystem(int model)
{
    return WithModel(model, -1, [](LinearSystemModel& m) {
        const int slot = m.GetSelectedLinearSubSystem();
        // The model's internal mark for no selection is turned into -1, the same value an unknown
        // handle gives, so callers need only one test.
        return slot == LinearSystemModel::kNoSelection ? -1 : slot;
    });
}

// Only stores the tolerance in the selected system. Nothing is recalculated here, unlike in the
// setters that replace a system.
KVX_SIMULATOR_API void LinearSystemModelSetTolerance(int model, double tolerance)
{
    WithModel(model, [&](LinearSystemModel& m) { m.SetTolerance(tolerance); });
}

KVX_SIMULATOR_API double LinearSystemModelGetTolerance(int model)
{
    // 0.0 and not 0, so that the result type is double.
    return WithModel(model, 0.0, [](LinearSystemModel& m) { return m.GetTolerance(); });
}

KVX_SIMULATOR_API int SetLinearSystemModelTransferPolynoms(int model, double* num, double* den, int order)
{
    // The last 0 says the coefficients come from the user; the model's own polynomial algebra
    // passes 1.
    return WithModel(model, 0, [&](LinearSystemModel& m) { return m.SetTransferPolynoms(num, den, order, 0); });
}

KVX_SIMULATOR_API int GetLinearSystemModelTransferPolynoms(int model, double* num, double* den)
{
    return WithModel(model, 0, [&](LinearSystemModel& m) { return m.GetTransferPolynoms(num, den); });
}

KVX_SIMULATOR_API int SetLinearSystemModelABCD(int model, double* a, double* b, double* c, double* d, int n)
{
    return WithModel(model, 0, [&](LinearSystemModel& m) { return m.SetABCD(a, b, c, d, n); });
}

KVX_SIMULATOR_API int GetLinearSystemModelABCD(int model, double* a, double* b, double* c, double* d)
{
    return WithModel(model, 0, [&](LinearSystemModel& m) { return m.GetABCD(a, b, c, d); });
}

KVX_SIMULATOR_API int GetLinearSystemModelOrder(int model, int form)
{
    // -1 and not 0 as the neutral value, because 0 is a real order: that of a pure gain.
    return WithModel(model, -1, [&](LinearSystemModel& m) { return m.GetOrder(form); });
}

KVX_SIMULATOR_API int GetLinearSystemModelNrZeros(int model)
{
    return WithModel(model, 0, [](LinearSystemModel& m) { return m.GetNrZeros(); });
}

// Callers size the poles array from this count: 3 poles need 6 doubles.
KVX_SIMULATOR_API int GetLinearSystemModelNrPoles(int model)
{
    return WithModel(model, 0, [](LinearSystemModel& m) { return m.GetNrPoles(); });
}

// zeros and poles: (re, im) pairs, 2 GetLinearSystemModelNrZeros and
// 2 GetLinearSystemModelNrPoles doubles.
KVX_SIMULATOR_API int GetLinearSystemModelZerosPoles(int model, double* zeros, double* poles, double* systemGain,
                                                     double* rootLocusGain)
{
    return WithModel(model, 0, [&](LinearSystemModel& m) {
        return m.GetZerosPoles(zeros, poles, systemGain, rootLocusGain);
    });
}

KVX_SIMULATOR_API int LinearSystemModelBalanceABCD(int model)
{
    return WithModel(model, 0, [](LinearSystemModel& m) { return m.BalanceABCD(); });
}

// ---- Sample time and filters ----

KVX_SIMULATOR_API int LinearSystemIsDiscrete(int model)
{
    return WithModel(model, 0, [](LinearSystemModel& m) { return m.IsDiscrete(); });
}

KVX_SIMULATOR_API double LinearSystemGetSampleTime(int model)
{
    return WithModel(model, 0.0, [](LinearSystemModel& m) { return m.GetSampleTime(); });
}

KVX_SIMULATOR_API int LinearSystemSetSampleTime(int model, double h)
{
    // Once: a refused sample time leaves the system as it was and says why.
    return WithModel(model, 0, [&](LinearSystemModel& m) { return m.SetSampleTime(h); });
}

KVX_SIMULATOR_API int LinearSystemContinuous2Discrete(int model)
{
    // The dialog runs inside the guarded call, and the model is changed only after OK; Cancel
    // returns 0 with nothing touched.
    return WithModel(model, 0, [](LinearSystemModel& m) {
        CSampleDialog dialog;
        // The proposal is the plant's sample time when the model is discrete, else the last
        // positive one that was set.
        dialog.sampleTime = m.GetProposedSampleTime();
        dialog.SetTransformMethod(m.GetTransformMethod());
        if (dialog.DoModal() != ui::IDOK) return 0;
        const int result = m.SetAllSampleTimes(dialog.sampleTime, dialog.GetTransformMethod());
        // Needed even when the result is 0: SetAllSampleTimes goes on after a refusal, so some
        // systems may have been converted, and the loop functions and plots must follow them.
        m.Recalculate(1);
        return result;
    });
}

KVX_SIMULATOR_API int LinearSystemDiscrete2Continuous(int model)
{
    return WithModel(model, 0, [](LinearSystemModel& m) {
        // Sample time 0 makes the systems continuous. The recalculation follows whatever the
        // result, as in the conversion the other way.
        const int result = m.SetAllSampleTimes(0, c2dBilinear);
        m.Recalculate(1);
        return result;
    });
}

KVX_SIMULATOR_API int LinearSystemButterworthFilter(int model, int order, double w1, int type, double w2)
{
    // The filter is written straight into the selected system; OnSelectedSystem then refreshes the
    // loop functions and plots that depend on it. The other three filter designs go the same way.
    return OnSelectedSystem(model, [&](LinearSystem& s) { return s.ButterworthFilter(order, w1, type, w2); });
}

KVX_SIMULATOR_API int LinearSystemBesselFilter(int model, int order, double w1, int type, double w2)
{
    return OnSelectedSystem(model, [&](LinearSystem& s) { return s.BesselFilter(order, w1, type, w2); });
}

KVX_SIMULATOR_API int LinearSystemChebychev1Filter(int model, int order, double w1, int type, double w2,
                                                   double ripple)
{
    return OnSelectedSystem(model, [&](LinearSystem& s) { return s.Chebychev1Filter(order, w1, type, w2, ripple); });
}

KVX_SIMULATOR_API int LinearSystemChebychev2Filter(int model, int order, double w1, int type, double w2,
                                                   double attenuation)
{
    return OnSelectedSystem(model,
                            [&](LinearSystem& s) { return s.Chebychev2Filter(order, w1, type, w2, attenuation); });
}

KVX_SIMULATOR_API int LinearSystemApplyFilterSerial(int model, double* num, double* den, int order)
{
    // num and den are read by the library while the call runs; order 2 means three coefficients in
    // each.
    return OnSelectedSystem(model, [&](LinearSystem& s) { return s.ApplyFilterSerial(num, den, order); });
}

KVX_SIMULATOR_API int LinearSystemApplyFilterParallel(int model, double* num, double* den, int order)
{
    return OnSelectedSystem(model, [&](LinearSystem& s) { return s.ApplyFilterParallel(num, den, order); });
}

// ---- Settings ----

KVX_SIMULATOR_API int SetLinearSystemFrequencyRange(int model, int automatic, double minimum, double maximum,
                                                    int inHz)
{
    // Unlike the on/off flags below, this setter passes the model's result back to the caller.
    return WithModel(model, 0, [&](LinearSystemModel& m) {
        return m.SetFrequencyRange(automatic, minimum, maximum, inHz);
    });
}

// Makes one setter and one getter from a name. UseDecibels gives LinearSystemModelSetUseDecibels,
// which calls SetUseDecibels, and GetLinearSystemModelUseDecibels, which calls GetUseDecibels. A
// name listed below must therefore match a method pair of the model and two declarations in the
// header, and a text search for the full export name does not lead here.
#define KVX_LINEAR_SYSTEM_FLAG(Name)                                                          \
    KVX_SIMULATOR_API void LinearSystemModelSet##Name(int model, int on)                     \
    {                                                                                         \
        WithModel(model, [&](LinearSystemModel& m) { m.Set##Name(on); });                     \
    }                                                                                         \
    KVX_SIMULATOR_API int GetLinearSystemModel##Name(int model)                              \
    {                                                                                         \
        return WithModel(model, 0, [](LinearSystemModel& m) { return m.Get##Name(); });       \
    }

// A new flag needs a line in this list, before the macro is undefined.
KVX_LINEAR_SYSTEM_FLAG(UseRadPerSec)
KVX_LINEAR_SYSTEM_FLAG(UseDecibels)
KVX_LINEAR_SYSTEM_FLAG(UseDegrees)
KVX_LINEAR_SYSTEM_FLAG(CalculatePhaseGainMargin)
KVX_LINEAR_SYSTEM_FLAG(CalculateStabilityMargin)
KVX_LINEAR_SYSTEM_FLAG(CalculatePeakResponse)
KVX_LINEAR_SYSTEM_FLAG(CalculateStepResponseValues)
KVX_LINEAR_SYSTEM_FLAG(CalculateRootLocus)

#undef KVX_LINEAR_SYSTEM_FLAG

// ---- Plots and frequency data ----

#define KVX_LINEAR_SYSTEM_PLOT(Name)                                                          \
    KVX_SIMULATOR_API void LinearSystemModelSet##Name(int model, int plot)                   \
    {                                                                                         \
        WithModel(model, [&](LinearSystemModel& m) { m.Set##Name(plot); });                   \
    }

KVX_LINEAR_SYSTEM_PLOT(StepResponsePlot)
KVX_LINEAR_SYSTEM_PLOT(BodePlot)
KVX_LINEAR_SYSTEM_PLOT(NyquistPlot)
KVX_LINEAR_SYSTEM_PLOT(NicholsPlot)
KVX_LINEAR_SYSTEM_PLOT(PoleZeroPlot)

#undef KVX_LINEAR_SYSTEM_PLOT

// 0 also when the file cannot be read.
KVX_SIMULATOR_API int LinearSystemLoadFreqGainPhase(int model, const char* file)
{
    // A null path is turned away here, because the sub-system's loaders take a std::string, which
    // must not be built from a null pointer.
    return WithModel(model, 0, [&](LinearSystemModel& m) { return file ? m.LoadFreqGainPhase(file) : 0; });
}

KVX_SIMULATOR_API int LinearSystemLoadFreqRealImag(int model, const char* file)
{
    return WithModel(model, 0, [&](LinearSystemModel& m) { return file ? m.LoadFreqRealImag(file) : 0; });
}

KVX_SIMULATOR_API int GetLinearSystemModelCalculateMinimumBSplineWidth(int model)
{
    // The model asks its complementary sensitivity slot, whichever system is selected. A model
    // made with a single system has that slot empty, so it gets the failure text.
    return WithModel(model, 0, [](LinearSystemModel& m) {
        // Must be a real variable although only the report is shown: the model returns 0 for a
        // null width.
        double width = 0;
        std::string report;
        const int result = m.CalculateMinimumBSplineWidth(&width, report);
        // Only a result of exactly 1 shows the report; any other shows the fixed text.
        platform::MessageBox(result == 1 ? report.c_str() : "Cannot determine minimum B-Spline width",
                             "Korvex Message", platform::MB_OK);
        return result;
    });
}

// ---- Editors ----

KVX_SIMULATOR_API int LinearSystemModelABCDEditDialog(int model, platform::HWND window, unsigned message)
{
    // The editor is modeless, so this call returns while the editor is still open; the result
    // tells only whether it opened.
    return WithModel(model, 0, [&](LinearSystemModel& m) { return m.ABCDEditDialog(window, message); });
}

KVX_SIMULATOR_API int LinearSystemModelTransferFunctionEditDialog(int model, platform::HWND window,
                                                                  unsigned message)
{
    return WithModel(model, 0, [&](LinearSystemModel& m) { return m.TransferFunctionEditDialog(window, message); });
}

KVX_SIMULATOR_API int LinearSystemModelZerosPolesEditDialog(int model, platform::HWND window, unsigned message)
{
    return WithModel(model, 0, [&](LinearSystemModel& m) { return m.ZerosPolesEditDialog(window, message); });
}
