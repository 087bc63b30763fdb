/*
 * Looks up the model by its index and passes both plot numbers on to it; without a model the
 * result is -1.
 */
#include "simulator/signalanalysis/fftexports.h"

#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

KVX_SIMULATOR_API int DoFastFourierAnalysis(int model, int sourcePlot, int targetPlot)
{
    return GuardedExport(-1, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->DoFastFourierAnalysis(sourcePlot, targetPlot) : -1;
    });
}
