/* Equations of model "%EXPERIMENT_NAME%". */
#include <math.h>
#include "model.h"

/* Both arrays have file scope, so the three functions below share their values between calls. */
static double %XX_PARAMETER_ARRAY_NAME%[%PARAMETER_COUNT%] = {%PARAMETER_VALUES%};
static double %XX_UNNAMED_ARRAY_NAME%[%UNNAMED_COUNT%];

void %FUNCTIONPREFIX%_%XX_INITIALIZE%(double* %XX_STATE_ARRAY_NAME%)
{
    static const double initial[%STATE_COUNT%] = {%INITIAL_STATES%};
    /* Gives the initial code the time under the name that the other two functions take as a
       parameter. */
    const double %XX_TIME% = %START_TIME%;
    int i;
    (void)%XX_TIME%;
    /* Done before the initial code, which may read or overwrite these states. */
    for (i = 0; i < %STATE_COUNT%; ++i) %XX_STATE_ARRAY_NAME%[i] = initial[i];
%INITIAL_CODE%
}

void %FUNCTIONPREFIX%_dynamic(double %XX_TIME%, const double* %XX_STATE_ARRAY_NAME%, double* %XX_RATE_ARRAY_NAME%)
{
    (void)%XX_TIME%;
    /* A model may use neither array. */
    (void)%XX_PARAMETER_ARRAY_NAME%;
    (void)%XX_UNNAMED_ARRAY_NAME%;
%DYNAMIC_CODE%
}

void %FUNCTIONPREFIX%_outputs(double %XX_TIME%, const double* %XX_STATE_ARRAY_NAME%, double* %XX_VARIABLE_ARRAY_NAME%)
{
    (void)%XX_TIME%;
%OUTPUT_CODE%
}
