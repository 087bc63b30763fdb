/* Runs model "%EXPERIMENT_NAME%" with fixed Euler steps and prints its
   outputs at every step as CSV. */
#include <stdio.h>
#include "model.h"

int main(void)
{
    double s[%FUNCTIONPREFIX%_STATE_COUNT];
    double rates[%FUNCTIONPREFIX%_STATE_COUNT];
    double outputs[%FUNCTIONPREFIX%_OUTPUT_COUNT];
    const double h = %FUNCTIONPREFIX%_STEP_SIZE;
    /* The added 0.5 rounds to the nearest count, so a quotient of 9.9999999 still gives 10 steps. */
    const long steps = (long)((%FUNCTIONPREFIX%_FINISH_TIME - %FUNCTIONPREFIX%_START_TIME) / h + 0.5);
    long k;
    int i;

    %FUNCTIONPREFIX%_%XX_INITIALIZE%(s);
    printf("time,%s\n", %FUNCTIONPREFIX%_OUTPUT_HEADER);
    for (k = 0;; ++k) {
        /* Computed from k instead of summed, so rounding errors do not pile up. */
        const double t = %FUNCTIONPREFIX%_START_TIME + k * h;
        %FUNCTIONPREFIX%_dynamic(t, s, rates);
        %FUNCTIONPREFIX%_outputs(t, s, outputs);
        printf("%.17g", t);
        for (i = 0; i < %FUNCTIONPREFIX%_OUTPUT_COUNT; ++i) printf(",%.17g", outputs[i]);
        printf("\n");
        /* Leaves after printing and before stepping: 10 steps print 11 rows, both ends included. */
        if (k == steps) break;
        for (i = 0; i < %FUNCTIONPREFIX%_STATE_COUNT; ++i) s[i] += h * rates[i];
    }
    return 0;
}
