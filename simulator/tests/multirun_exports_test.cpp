// The multiple-run exports refuse bad model handles with neutral values.
#include <gtest/gtest.h>

#include "simulator/multirun/multirunexports.h"

// Calls the exported functions with model numbers that stand for no model, one negative and one
// far too large, and expects a neutral answer to suit each return type: -1, a null pointer or 0.0.
TEST(MultipleRunExports, BadHandlesGiveNeutralValues)
{
    for (int model : {-1, 987654}) {
        EXPECT_EQ(GetMulrunType(model), -1);
        EXPECT_EQ(GetMulrunResultVariable(model), nullptr);
        EXPECT_EQ(GetNthMulrunParameter(model, 0), nullptr);
        for (double (*f)(int) : {GetMulrunMinResultVariableValue, GetMulrunMaxResultVariableValue,
                                 GetMulrunOptimumResultVariableValue, GetMulrunMeanResultVariableValue,
                                 GetMulrunDeviationResultVariableValue})
            EXPECT_EQ(f(model), 0.0);
        for (double (*f)(int, int) : {GetNthMulrunMinResultParameterValue, GetNthMulrunMaxResultParameterValue,
                                      GetNthMulrunOptimumResultParameterValue, GetNthMulrunMeanResultParameterValue,
                                      GetNthMulrunDeviationResultParameterValue})
            EXPECT_EQ(f(model, 0), 0.0);
        CreateMultipleRunMatlabPlot(model);
        EXPECT_EQ(CreateHistogram(model), -1);
        // Nothing is compared after these two calls; the test is that they come back.
        SetHistogram(model, 0, 0);
        ClearHistogram(model, 0, 0);
    }
}
