// LinearSystem: life cycle and plain accessors.

#include "linear/linearsystem.h"

#include "linear/internal.h"

using linear_detail::ElementCount;

// An order of -1 marks a form as not computed. The null matrices let Clear and the destructor run
// on an object that was never given a system.
LinearSystem::LinearSystem()
    : orders{-1, -1, -1},
      nrInputs(1),
      nrOutputs(1),
      gain(1.0),
      A(nullptr),
      B(nullptr),
      C(nullptr),
      D(nullptr),
      numerator(nullptr),
      denominator(nullptr),
      tolerance(0.0),
      sampleTime(0.0),
      transformMethod(c2dBilinear),
      continuousCounterpart(nullptr)
{
    zeros.growBy = 1;
    poles.growBy = 1;
}

LinearSystem::~LinearSystem()
{
    // Clear leaves continuousCounterpart alone, so it is deleted separately here. The counterpart
    // is a LinearSystem too, and its own destructor runs in turn.
    Clear();
    delete continuousCounterpart;
}

void LinearSystem::FreeMatrices()
{
    delete A;
    delete B;
    delete C;
    delete D;
    // GetA to GetD hand out these pointers and GetMatrixUnreducedOrder tests A for null, so none
    // may keep a freed address. It also makes a second call harmless.
    A = B = C = D = nullptr;
}

void LinearSystem::FreePolynoms()
{
    delete numerator;
    delete denominator;
    numerator = denominator = nullptr;
}

void LinearSystem::EmptyRootLists()
{
    zeros.DeleteAll();
    poles.DeleteAll();
}

// Drops the data of all three forms but not orders, gain, sampleTime or the counterpart. A caller
// that keeps the object has to bring those into line itself.
void LinearSystem::Clear()
{
    FreeMatrices();
    FreePolynoms();
    EmptyRootLists();
}

CMatrix* LinearSystem::GetA() { return A; }
CMatrix* LinearSystem::GetB() { return B; }
CMatrix* LinearSystem::GetC() { return C; }
CMatrix* LinearSystem::GetD() { return D; }

// Without a state space this gives 0, whereas GetOrder(0) reads the stored order, which starts at
// -1.
int LinearSystem::GetMatrixUnreducedOrder() { return A ? A->rows : 0; }

int LinearSystem::GetOrder(int which)
{
    if (which < 0 || which > 2) return -1;
    return orders[which];
}

int LinearSystem::GetNrInputs() { return nrInputs; }
int LinearSystem::GetNrOutputs() { return nrOutputs; }
void LinearSystem::SetNrInputs(int n) { nrInputs = n; }
void LinearSystem::SetNrOutputs(int n) { nrOutputs = n; }
double LinearSystem::GetTolerance() { return tolerance; }
void LinearSystem::SetTolerance(double tol) { tolerance = tol; }
c2dTransformMethod LinearSystem::GetTransformMethod() { return transformMethod; }
int LinearSystem::GetNrZeros() { return zeros.GetSize(); }
int LinearSystem::GetNrPoles() { return poles.GetSize(); }
MyCArray<Complex*>* LinearSystem::GetZeros() { return &zeros; }
MyCArray<Complex*>* LinearSystem::GetPoles() { return &poles; }
int LinearSystem::GetNrNumeratorCoefs() { return ElementCount(numerator); }
int LinearSystem::GetNrDenominatorCoefs() { return ElementCount(denominator); }
// The marker -1 also counts as discrete, because the test is for non-zero and not for positive.
int LinearSystem::IsDiscrete() { return sampleTime != 0.0 ? 1 : 0; }
double LinearSystem::GetSampleTime() { return sampleTime; }

bool LinearSystem::HasTransferFunction() const
{
    return ElementCount(numerator) > 0 && ElementCount(denominator) > 0;
}
