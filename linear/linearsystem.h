#pragma once
// LinearSystem: one single-input single-output linear time-invariant system,
// kept at once as state space (A, B, C, D), transfer function (numerator and
// denominator, highest power first) and zeros, poles and gain. Setting one
// form recomputes the other two; a discrete system (sample time > 0) also
// keeps a continuous counterpart, its inverse bilinear transformation, which
// answers every frequency-domain question for it.
//
// Members that return int for success return 1 on success and 0 on failure.
// Numerical failures and missing data are shown as message boxes
// ("Korvex Message" for missing data, "Korvex Error" for numerical failures);
// nothing throws out of the library.
//
// Pointers handed out by the getters (GetA, GetZeros, ...) point into the
// object and are replaced by the next setting call.

#include <functional>

#include "linear/export.h"
#include "linear/polynom.h"
#include "matrix.h"
#include "mycarray.h"

// A complex number: one zero, pole or root-locus point. In every list of
// zeros or poles a complex root is directly followed by its conjugate.
struct Complex {
    double re;
    double im;
};

// Method of a continuous-to-discrete conversion.
enum c2dTransformMethod {
    c2dForwardDifference = 0,   // s = (z - 1)/h
    c2dBackwardDifference = 1,  // s = (z - 1)/(h z)
    c2dBilinear = 2,            // s = (2/h)(z - 1)/(z + 1)
    c2dZeroOrderHold = 3,       // not provided: refused
};

class KVX_LINEAR_API LinearSystem {
public:
    LinearSystem();
    LinearSystem(const LinearSystem&) = delete;
    LinearSystem& operator=(const LinearSystem&) = delete;
    ~LinearSystem();

    // Plain accessors.
    CMatrix* GetA();
    CMatrix* GetB();
    CMatrix* GetC();
    CMatrix* GetD();
    int GetMatrixUnreducedOrder();
    // Order of a form: 0 state space, 1 transfer function, 2 zeros/poles;
    // -1 when not computed or for any other index.
    int GetOrder(int which);
    int GetNrInputs();
    int GetNrOutputs();
    void SetNrInputs(int n);
    void SetNrOutputs(int n);
    double GetTolerance();
    void SetTolerance(double tol);
    c2dTransformMethod GetTransformMethod();
    int GetNrZeros();
    int GetNrPoles();
    MyCArray<Complex*>* GetZeros();
    MyCArray<Complex*>* GetPoles();
    int GetNrNumeratorCoefs();
    int GetNrDenominatorCoefs();
    int IsDiscrete();
    double GetSampleTime();

    // State space: row-major a (n x n), b (n x m), c (p x n), d (p x m).
    // The conversions use the path from the first input to the first output.
    int SetABCD(double* a, double* b, double* c, double* d, int n, int m, int p, int flag);
    int SetABCD(CMatrix& a, CMatrix& b, CMatrix& c, CMatrix& d, int flag);
    int GetABCD(double* a, double* b, double* c, double* d);

    // Transfer function: order + 1 coefficients each, highest power first.
    // A non-zero flag lets a reduced minimal realisation cancel common
    // factors of numerator and denominator.
    int SetTransferPolynoms(double* num, double* den, int order, int flag);
    int SetTransferPolynoms(Polynom& num, Polynom& den);
    int GetTransferPolynoms(double* num, double* den);

    // Zeros and poles with a gain: gain kind 1 means the system gain (ratio
    // of the lowest-order non-zero coefficients), any other value the
    // root-locus gain (ratio of the leading coefficients).
    int SetZerosPoles(double* zRe, double* zIm, double* pRe, double* pIm, int n, double gain,
                      int gainKind, int flag);
    int SetZerosPoles(MyCArray<Complex*>& newZeros, MyCArray<Complex*>& newPoles, double gain,
                      int gainKind, int flag);

    // Balancing and gains.
    int BalanceABCD();
    double GetSteadyStateGain();
    int GetSteadyStateInfinity();
    double GetSystemGain();
    double GetRootLocusGain();
    double GetAdjustedRootLocusGain();

    // Root locus of den + K num under unity negative feedback.
    int CalculateRootLocus(MyCArray<MyCArray<Complex*>*>& branches, MyCArray<double>& gains,
                           MyCArray<double>& realAxisCrossings);
    int ClearRootLocusArray(MyCArray<MyCArray<Complex*>*>& branches, MyCArray<double>& gains,
                            MyCArray<double>& realAxisCrossings);

    // Frequency data. lo and hi are decimal exponents of the angular
    // frequency in rad/s; lo == hi asks for the automatic range, and lo or
    // hi not finite is refused ("Invalid frequency range") by both.
    int GetRealImData(double* frequencies, double* re, double* im, double lo, double hi, int n,
                      int radPerSec, double warpSampleTime);
    int GetAmplPhaseData(double* frequencies, double* amplitudes, double* phases, double lo,
                         double hi, int n, int radPerSec, int decibels, int degrees);
    // A check asked every 64 frequencies while GetRealImData (and so
    // GetAmplPhaseData) fills its grid, from any thread's stop: once it
    // answers true the grid is left unfinished and the call returns 0
    // without a message, and WasStopped() is true until the next call. An
    // empty check (the default) lets every grid be filled.
    void SetStopCheck(std::function<bool()> check);
    bool WasStopped() const { return stopped; }
    void GetMinMaxFrequency(double& smallest, double& largest);
    void DetermineFrequencyRange(double& lo, double& hi);
    int GetSettlingTime(double& time);
    int GetMinimumDamping(double& value);

    // Sample time: 0 continuous, > 0 discrete, -1 a marker stored without
    // any conversion. A sample time refused (its conversion failed, or the
    // bilinear discrete system does not give the continuous one back, as
    // for one far beyond the system's time scales) leaves the system as it
    // was, with a message saying why.
    int SetSampleTime(double h, c2dTransformMethod method);

    // Normalised analogue low-pass prototypes (1 rad/s, steady-state gain 1).
    // Bessel up to order 25; a Chebyshev ripple or attenuation must be a
    // finite number of decibels above 0.
    int ButterworthNorm(int order);
    int BesselNorm(int order);
    int Chebychev1Norm(int order, double ripple);
    int Chebychev2Norm(int order, double attenuation);

    // Frequency transformations of the state space and filter design.
    // Filter type: 2 high-pass, 3 band-pass, 4 band-stop, other low-pass;
    // band filters take w1 as centre and w2 as bandwidth. A filter whose
    // coefficients cannot carry it (its forms do not give its prototype's
    // response at the transformed frequency to 1 %) is refused with "The
    // forms of the system do not agree ...".
    int LowPass2LowPass(double w);
    int LowPass2HighPass(double w);
    int LowPass2BandPass(double w0, double bw);
    int LowPass2BandStop(double w0, double bw);
    int ButterworthFilter(int order, double w1, int type, double w2);
    int BesselFilter(int order, double w1, int type, double w2);
    int Chebychev1Filter(int order, double w1, int type, double w2, double ripple);
    int Chebychev2Filter(int order, double w1, int type, double w2, double attenuation);
    // Series (product) and parallel (sum) connection with a filter given by
    // order + 1 numerator and denominator coefficients.
    int ApplyFilterSerial(double* num, double* den, int order);
    int ApplyFilterParallel(double* num, double* den, int order);

private:
    void Clear();
    void FreeMatrices();
    void FreePolynoms();
    void EmptyRootLists();
    int StoreTransferPolynoms(const double* num, const double* den, int count);

    // The conversions between the forms.
    int StateSpaceToZerosPoles();                        // TB04CD
    int ZerosPolesToTransferFunction(double k, int kind);  // polynomial product
    int TransferFunctionToStateSpace(int flag);            // TD04AD
    int StateSpaceToTransferFunction(int flag);            // TB04BD
    int UpdateContinuousCounterpart();
    // The forms are finite and agree with each other; otherwise the
    // failure is shown (RefuseSetting then decides what stays).
    int VerifyConversion();
    // A continuous system whose transfer function was made from its zeros
    // and poles: the transfer function's coefficients and the state space
    // both give the response of the roots, factor times the ratio of their
    // products; otherwise the failure is shown.
    int VerifyZerosPoles(double factor);
    // That factor, read from the coefficients just made from the roots.
    double ProductFactor() const;
    // The forms as they stood before a setting member changed them.
    struct HeldForms;
    HeldForms TakeForms() const;
    void RestoreForms(HeldForms& held);
    // Every form held, and every gain they give, is a finite number.
    bool FormsFinite();
    // Every form held is within the range the numerical routines take
    // (routinerange.h).
    bool FormsInRange() const;
    // The end of a setting member whose conversions failed: the given form
    // stays and the derived ones are dropped; when the given form's gains
    // are beyond the doubles (an overflow), or its values beyond the range
    // of the numerical routines, the setting is refused and the system is
    // as it was before. Returns 0.
    // given: 0 state space, 1 transfer function, 2 zeros/poles.
    int RefuseSetting(HeldForms& before, int given);
    void DropDerivedForms(int given);
    // Every form is held and the last conversion succeeded.
    bool FormsValid() const;

    // Sample time.
    // SetSampleTime's conversion once its arguments are accepted; on
    // failure SetSampleTime restores what it held.
    int ChangeSampleTime(double h, c2dTransformMethod method);
    int Discretize(double h, c2dTransformMethod method);
    int MakeContinuous();
    int DiscretizeForwardDifference(double h);
    int DiscretizeBackwardDifference(double h);
    int DiscretizeBilinear(double h);
    int ContinuousForwardDifference();
    int ContinuousBackwardDifference();
    int ContinuousBilinear();
    int CheckedDifference(bool backward, bool toDiscrete, double h);
    int ApplyFilter(double* num, double* den, int order, bool serial);
    int ApplyBandTransformation(int type, double w1, double w2);
    bool HasTransferFunction() const;

    int orders[3];
    int nrInputs;
    int nrOutputs;
    double gain;
    CMatrix* A;
    CMatrix* B;
    CMatrix* C;
    CMatrix* D;
    CMatrix* numerator;
    CMatrix* denominator;
    MyCArray<Complex*> zeros;
    MyCArray<Complex*> poles;
    double tolerance;
    double sampleTime;
    c2dTransformMethod transformMethod;
    LinearSystem* continuousCounterpart;
    std::function<bool()> stopCheck;
    bool stopped = false;
};
