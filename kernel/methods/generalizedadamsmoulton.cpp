/*
 * Gives the method its names and refuses every run: Initialize reports an error and returns 0, and
 * the step and state calls are empty.
 */
#include "kernel/methods/generalizedadamsmoulton.h"

#include "kernel/engineoutput.h"

GeneralizedAdamsMoulton::GeneralizedAdamsMoulton(Simulator* simulator) : ImplicitVariableStep(simulator)
{
    name = "Generalized Adams-Moulton";
    experimentName = "GeneralizedAdamsMoulton";
}

GeneralizedAdamsMoulton::~GeneralizedAdamsMoulton() = default;

int GeneralizedAdamsMoulton::Initialize()
{
    kernel::ErrorOutput(
        "Integration method error: Generalized Adams-Moulton cannot integrate a model, choose another integration method.");
    return 0;
}

// Answers 1 without evaluating the model; the refusal rests on Initialize alone.
int GeneralizedAdamsMoulton::ReInitialize(int, int) { return 1; }

void GeneralizedAdamsMoulton::Step() {}

void GeneralizedAdamsMoulton::RememberState() {}

void GeneralizedAdamsMoulton::SetBackRememberedState() {}
