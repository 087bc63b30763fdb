#pragma once
// The linearisation exports: a model linearised around an operating point
// into a single-input single-output state space (A, B, C, D). N is the
// number of states, dependent states and loop variables of the model; n the
// number of states (a is n x n row by row, b n x 1, c 1 x n, d 1 x 1).
// inputCell and outputCell are the model's cells of the input and the
// output; a bad or empty model handle, or a missing array, gives 0.

#include "simulator/export.h"

// useCurrent 1: around the present states (copied to point and initial),
// else around the initial values. rates gets the rates at the point;
// inputValue and outputValue the input and output there. absoluteStep and
// relativeStep set the differences. The simulator's state is kept for
// AfterCalculationOfABCD. 1 on success.
KVX_SIMULATOR_API int DetermineABCD(int model, int useCurrent, double* point, double* initial, double* rates,
                                    double* a, double* b, double* c, double* d, double* inputCell,
                                    double* outputCell, double* inputValue, double* outputValue,
                                    double absoluteStep, double relativeStep);
// The same for the discrete system with that index (point holds its states).
KVX_SIMULATOR_API int DetermineDiscreteABCD(int model, int useCurrent, double* point, double* initial,
                                            double* rates, double* a, double* b, double* c, double* d,
                                            double* inputCell, double* outputCell, double* inputValue,
                                            double* outputValue, double absoluteStep, double relativeStep,
                                            int system);
// The output's sensitivities to the parameters, one per parameter; the two
// int arguments are not read.
KVX_SIMULATOR_API int DetermineS(int model, int useCurrent, double* sensitivities, int, int, double* output);
// Restores the simulator's state kept by DetermineABCD; the five int
// arguments are not read.
KVX_SIMULATOR_API void AfterCalculationOfABCD(int model, int, int, int, int, int);
