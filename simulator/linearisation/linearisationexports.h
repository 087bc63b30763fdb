#pragma once
// The linearisation exports: a model linearised around an operating point
// into a single-input single-output state space (A, B, C, D).
//
// Sizes: n is the number of (independent) states, m of dependent states
// and k of algebraic-loop variables, N = n + m + k. A caller that builds
// the model knows them from ModelAllocateStatesAndRates; for a model read
// by LoadModel they are the entry counts of its #Dstate_ind, #DState_dept
// and #DAlgloop sections. point, initial and rates take N doubles; a is
// n x n row by row, b n x 1, c 1 x n, d 1 x 1.
//
// inputCell and outputCell are not buffers but the model's own cells of
// the input and the output variable, as GetMemorySpace(model, name) gives
// them (a parameter or a variable the instructions read, and a variable
// they write); the input cell is perturbed in place and restored.
// DetermineABCD refuses, with a log error saying what the cell is, an
// input cell that is a state, rate, initial value, loop or constraint
// variable or constant of the model, one no instruction names (a buffer),
// and one the instructions compute (an output).
//
// 0 for a bad or empty model handle, a model whose last load failed or
// (DetermineABCD) that has no instructions, with a log error
// naming the model, a missing array or cell, a refused
// step, a model that is running, and a linearisation that means nothing: an
// operating point, rate or output that is not a finite number (the log
// names the model's variables that hold one) or a result that is not (the
// log names the entry), or a singular loop or dependent-state elimination.
// Also 0 when StopSimulation of the model came meanwhile (from another
// thread, also while the call waited for the lock; the linearisation looks
// before its operating point and each state's or parameter's
// perturbation): the log says "Linearisation of the model stopped", and
// a, b, c, d and the sensitivities keep what they held.

#include "simulator/export.h"

// useCurrent 1: around the present states (copied to point and initial),
// else around the initial values. rates gets the rates at the point;
// inputValue and outputValue the input and output there. absoluteStep and
// relativeStep set the differences. The simulator's state is kept for
// AfterCalculationOfABCD once the arguments are accepted, also when the
// linearisation then fails on a value that is not finite. 1 on success.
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
// The output's sensitivities to the parameters: sensitivities receives one
// double per parameter, in the order the parameters were declared (central
// differences with the step 1e-8 |p| + 1e-5). output is an input: the
// model's cell of the output variable (GetMemorySpace), read after each
// evaluation; a result buffer there only reads back its own value, giving
// zero sensitivities. The two int arguments are not read. 0 also when the
// output, states or rates at the point or a sensitivity are not finite
// numbers (the log names the variable or the parameter).
KVX_SIMULATOR_API int DetermineS(int model, int useCurrent, double* sensitivities, int, int, double* output);
// Restores the simulator's state kept by DetermineABCD; the five int
// arguments are not read.
KVX_SIMULATOR_API void AfterCalculationOfABCD(int model, int, int, int, int, int);
