// The linearisation exports: a bad or empty model handle gives 0.

#include "simulator/export.h"
#include "simulator/linearisation/linearisation.h"
#include "simulator/linearisation/linearisationexports.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

namespace {

// Gathers the flat argument list shared by the two state-space exports into one struct. Only the
// pointers are copied: the arrays and cells stay the caller's, and a null pointer passes through
// here unchecked.
linearisation::AbcdArguments Arguments(int useCurrent, double* point, double* initial, double* rates, double* a,
                                       double* b, double* c, double* d, double* inputCell, double* outputCell,
                                       double* inputValue, double* outputValue, double absoluteStep,
                                       double relativeStep)
{
    // The values are matched to the members of AbcdArguments by position. Nearly all of them are
    // double*, so swapping two, or reordering the struct, still compiles and would silently send
    // results to the wrong array.
    return {useCurrent, point,       initial,     rates,        a,           b,           c,
            d,          inputCell,   outputCell,  inputValue,   outputValue, absoluteStep, relativeStep};
}

}  // namespace

KVX_SIMULATOR_API int DetermineABCD(int model, int useCurrent, double* point, double* initial, double* rates,
                                    double* a, double* b, double* c, double* d, double* inputCell,
                                    double* outputCell, double* inputValue, double* outputValue,
                                    double absoluteStep, double relativeStep)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        // Must come before the call, which binds *m to a reference.
        if (!m) return 0;
        return linearisation::DetermineABCD(*m, Arguments(useCurrent, point, initial, rates, a, b, c, d, inputCell,
                                                          outputCell, inputValue, outputValue, absoluteStep,
                                                          relativeStep));
    });
}

// Takes the same arguments as the continuous export plus the index of the discrete system, which
// is handed on as it came, with no range test at this level.
KVX_SIMULATOR_API int DetermineDiscreteABCD(int model, int useCurrent, double* point, double* initial,
                                            double* rates, double* a, double* b, double* c, double* d,
                                            double* inputCell, double* outputCell, double* inputValue,
                                            double* outputValue, double absoluteStep, double relativeStep,
                                            int system)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        if (!m) return 0;
        return linearisation::DetermineDiscreteABCD(*m,
                                                    Arguments(useCurrent, point, initial, rates, a, b, c, d, inputCell,
                                                              outputCell, inputValue, outputValue, absoluteStep,
                                                              relativeStep),
                                                    system);
    });
}

// The two unnamed ints only hold their places in the signature; output must stay the sixth
// argument for existing callers.
KVX_SIMULATOR_API int DetermineS(int model, int useCurrent, double* sensitivities, int, int, double* output)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        // A handle without a model and a failed linearisation both come back as 0, so a caller
        // cannot tell them apart by the result.
        return m ? linearisation::DetermineS(*m, useCurrent, sensitivities, output) : 0;
    });
}

KVX_SIMULATOR_API void AfterCalculationOfABCD(int model, int, int, int, int, int)
{
    GuardedExport([&] {
        // The int result is dropped because the export returns void; a handle without a model does
        // nothing.
        if (Model* m = ModelFromIndex(model)) linearisation::AfterCalculationOfABCD(*m);
    });
}
