#pragma once
// The parameter editor's entries of parameters and initial values
// (TBoundsVariable, TParameter, TInitialValue) are entries of the editable
// variable tree.

#include "simulator/dialogs/variabletree.h"
