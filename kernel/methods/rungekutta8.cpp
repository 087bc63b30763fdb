/*
 * Integrates the states with an explicit twelve-stage scheme that controls its own step. Restart
 * copies time and states from the problem into x and y, checks the settings, sizes the stage
 * vectors and picks the first step; each Step then has AcceptedStep try lengths until one passes
 * or a code tells why none did. The model is reached through Evaluate, which overwrites the
 * problem's states, so during a step y alone holds the accepted point. Failures that end the run
 * free the stage vectors, and an empty k1 makes a later Step stop at once.
 */
#include "kernel/methods/rungekutta8.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "kernel/engineoutput.h"
#include "kernel/methods/experimentfields.h"
#include "kernel/run/stepprogress.h"
#include "platform/cnumbers.h"

namespace {

// The DOP853 tableau of Dormand and Prince: nodes, stage weights, the
// eighth-order weights and the two error estimators (orders 5 and 3).
constexpr double c2 = 0.526001519587677318785587544488e-01;
constexpr double c3 = 0.789002279381515978178381316732e-01;
constexpr double c4 = 0.118350341907227396726757197510e+00;
constexpr double c5 = 0.281649658092772603273242802490e+00;
constexpr double c6 = 0.333333333333333333333333333333e+00;
constexpr double c7 = 0.25e+00;
constexpr double c8 = 0.307692307692307692307692307692e+00;
constexpr double c9 = 0.651282051282051282051282051282e+00;
constexpr double c10 = 0.6e+00;
constexpr double c11 = 0.857142857142857142857142857142e+00;

// Stages 2 to 5 have no weight here, nor in the estimators below. AcceptedStep relies on this when
// it reuses their vectors. The weights add up to 1.
constexpr double b1 = 5.42937341165687622380535766363e-2;
constexpr double b6 = 4.45031289275240888144113950566e0;
constexpr double b7 = 1.89151789931450038304281599044e0;
constexpr double b8 = -5.8012039600105847814672114227e0;
constexpr double b9 = 3.1116436695781989440891606237e-1;
constexpr double b10 = -1.52160949662516078556178806805e-1;
constexpr double b11 = 2.01365400804030348374776537501e-1;
constexpr double b12 = 4.47106157277725905176885569043e-2;

// A second set of weights, for stages 1, 9 and 12 only, which also add up to 1. The error is read
// from its difference to the eighth-order slope.
constexpr double bhh1 = 0.244094488188976377952755905512e+00;
constexpr double bhh2 = 0.733846688281611857341361741547e+00;
constexpr double bhh3 = 0.220588235294117647058823529412e-01;

// These add up to 0, so equal slopes in all stages give no error.
constexpr double er1 = 0.1312004499419488073250102996e-01;
constexpr double er6 = -0.1225156446376204440720569753e+01;
constexpr double er7 = -0.4957589496572501915214079952e+00;
constexpr double er8 = 0.1664377182454986536961530415e+01;
constexpr double er9 = -0.3503288487499736816886487290e+00;
constexpr double er10 = 0.3341791187130174790297318841e+00;
constexpr double er11 = 0.8192320648511571246570742613e-01;
constexpr double er12 = -0.2235530786388629525884427845e-01;

// The first index (one or two digits) is the stage being built, the rest the slope it uses; a name
// left out is a zero. Each row adds up to its node: a31 + a32 = 0.0197 + 0.0592 = 0.0789 = c3.
constexpr double a21 = 5.26001519587677318785587544488e-2;
constexpr double a31 = 1.97250569845378994544595329183e-2;
constexpr double a32 = 5.91751709536136983633785987549e-2;
constexpr double a41 = 2.95875854768068491816892993775e-2;
constexpr double a43 = 8.87627564304205475450678981324e-2;
constexpr double a51 = 2.41365134159266685502369798665e-1;
constexpr double a53 = -8.84549479328286085344864962717e-1;
constexpr double a54 = 9.24834003261792003115737966543e-1;
constexpr double a61 = 3.7037037037037037037037037037e-2;
constexpr double a64 = 1.70828608729473871279604482173e-1;
constexpr double a65 = 1.25467687566822425016691814123e-1;
constexpr double a71 = 3.7109375e-2;
constexpr double a74 = 1.70252211019544039314978060272e-1;
constexpr double a75 = 6.02165389804559606850219397283e-2;
constexpr double a76 = -1.7578125e-2;
constexpr double a81 = 3.70920001185047927108779319836e-2;
constexpr double a84 = 1.70383925712239993810214054705e-1;
constexpr double a85 = 1.07262030446373284651809199168e-1;
constexpr double a86 = -1.53194377486244017527936158236e-2;
constexpr double a87 = 8.27378916381402288758473766002e-3;
constexpr double a91 = 6.24110958716075717114429577812e-1;
constexpr double a94 = -3.36089262944694129406857109825e0;
constexpr double a95 = -8.68219346841726006818189891453e-1;
constexpr double a96 = 2.75920996994467083049415600797e1;
constexpr double a97 = 2.01540675504778934086186788979e1;
constexpr double a98 = -4.34898841810699588477366255144e1;
constexpr double a101 = 4.77662536438264365890433908527e-1;
constexpr double a104 = -2.48811461997166764192642586468e0;
constexpr double a105 = -5.90290826836842996371446475743e-1;
constexpr double a106 = 2.12300514481811942347288949897e1;
constexpr double a107 = 1.52792336328824235832596922938e1;
constexpr double a108 = -3.32882109689848629194453265587e1;
constexpr double a109 = -2.03312017085086261358222928593e-2;
constexpr double a111 = -9.3714243008598732571704021658e-1;
constexpr double a114 = 5.18637242884406370830023853209e0;
constexpr double a115 = 1.09143734899672957818500254654e0;
constexpr double a116 = -8.14978701074692612513997267357e0;
constexpr double a117 = -1.85200656599969598641566180701e1;
constexpr double a118 = 2.27394870993505042818970056734e1;
constexpr double a119 = 2.49360555267965238987089396762e0;
constexpr double a1110 = -3.0467644718982195003823669022e0;
constexpr double a121 = 2.27331014751653820792359768449e0;
constexpr double a124 = -1.05344954667372501984066689879e1;
constexpr double a125 = -2.00087205822486249909675718444e0;
constexpr double a126 = -1.79589318631187989172765950534e1;
constexpr double a127 = 2.79488845294199600508499808837e1;
constexpr double a128 = -2.85899827713502369474065508674e0;
constexpr double a129 = -8.87285693353062954433549289258e0;
constexpr double a1210 = 1.23605671757943030647266201528e1;
constexpr double a1211 = 6.43392746015763530355970484046e-1;

// Used for the exponent in InitialStep; Restart writes the same 1/8 out for expo1, so the two
// belong together.
constexpr int order = 8;

void Report(const std::string& text) { kernel::ErrorOutput(text.c_str()); }

// A key line of the experiment block: the first word and the text after it.
bool SplitKeyLine(const std::string& line, std::string& key, const char*& rest)
{
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    const char* begin = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    // A blank line has no key, which ends the block for the reader.
    if (p == begin) return false;
    key.assign(begin, p);
    // Points into the line's own buffer, so it is valid only until the line is read anew.
    rest = p;
    return true;
}

// False at the end of the stream.
bool ReadLine(std::istream& in, std::string& line)
{
    line.clear();
    if (!std::getline(in, line)) return false;
    // getline leaves the carriage return of a file with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

RungeKutta8::RungeKutta8(Simulator* simulator) : ExplicitVariableStep(simulator)
{
    name = "Runge-Kutta Dormand Prince 8";
    // The table of MethodFactory holds the same text; change both together.
    experimentName = "RungeKutta8";
}

RungeKutta8::~RungeKutta8() = default;

double RungeKutta8::GetMinimumVersion() { return 3.1; }

double RungeKutta8::GetLastStepSize() { return lastStepSize; }

int RungeKutta8::Initialize()
{
    if (!ExplicitMethod::Initialize()) return 0;
    return ReInitialize(1, 1);
}

// The base class goes first because Restart takes its start point from the problem as that call
// leaves it.
int RungeKutta8::ReInitialize(int major, int evaluate)
{
    if (!ExplicitMethod::ReInitialize(major, evaluate)) return 0;
    return Restart();
}

// Gives up the stage vectors after a failure. y stays, as it holds the last accepted point. The -1
// matches no state count, so the next Restart allocates again.
void RungeKutta8::FreeWork()
{
    for (std::vector<double>* v : {&k1, &k2, &k3, &k4, &k5, &k6, &k7, &k8, &k9, &k10, &y1}) {
        v->clear();
        v->shrink_to_fit();
    }
    allocatedN = -1;
}

// Puts the point v at time s into the problem and evaluates the model there. With d it is a stage,
// and the rates are copied to d; with a null d it is the major evaluation of an accepted point,
// and the rates stay in the problem.
void RungeKutta8::Evaluate(double s, const double* v, double* d)
{
    IntegrationProblem& problem = Problem();
    double* states = problem.States();
    // v may be the problem's own array, which needs no copy.
    if (states != v) std::copy(v, v + n, states);
    problem.SetTime(s);
    problem.Evaluate(d ? 0 : 1);
    // The flag stands at 1 whenever Evaluate returns, after a stage too.
    problem.SetMajorStep(1);
    if (d) {
        const double* rates = problem.Rates();
        std::copy(rates, rates + n, d);
    }
}

// Starts the integration afresh from the problem's present time and states. Returns 1 when ready,
// and 0 after reporting a bad setting or a lack of memory, with the stage vectors freed.
int RungeKutta8::Restart()
{
    IntegrationProblem& problem = Problem();
    n = problem.StateCount();
    x = problem.Time();
    if (static_cast<int>(y.size()) != n) y.assign(static_cast<std::size_t>(n), 0.0);
    if (n > 0) std::copy(problem.States(), problem.States() + n, y.begin());
    // A 0 means "not given": h is then chosen by InitialStep, and hmax becomes the whole time left
    // to the finish.
    h = useInitialStep ? initialStepSize : 0.0;
    hmax = useMaximumStep ? maximumStepSize : 0.0;
    nfcn = nstep = naccpt = nrejct = 0;
    idid = 0;

    // A model without states is valid: it is stepped in time only.
    if (n == 0) return 1;

    // The defaults replace the stored settings, so the getters show them.
    const double finish = problem.FinishTime();
    uround = 2.3e-16;
    if (safetyFactor == 0.0) safetyFactor = 0.9;
    if (factorOne == 0.0) factorOne = 0.333;
    if (factorTwo == 0.0) factorTwo = 6.0;
    if (beta <= 0.0) beta = 0.0;
    if (hmax == 0.0) hmax = finish - x;
    if (maxNrSteps == 0) maxNrSteps = 100000;
    // A 0 takes the default interval, while a negative value switches the detection off.
    if (stiffnessDetectionValue == 0) stiffnessDetectionValue = 1000;
    else if (stiffnessDetectionValue < 0) stiffnessDetection = 0;

    // Every input error is reported before the restart gives up.
    bool inputOk = true;
    if (maxNrSteps < 0) {
        Report(platform::StringFormatC("Dopri8(5,3) reports : Wrong input, nmax = %li\r\n", maxNrSteps));
        inputOk = false;
    }
    // Negated so that a NaN is refused as well.
    if (!(safetyFactor > 1e-4 && safetyFactor < 1.0)) {
        Report(platform::StringFormatC("Dopri8(5,3) reports : Curious input for safety factor, safe = %.13lg\r\n",
                                       safetyFactor));
        inputOk = false;
    }
    // beta lowers the exponent expo1 = 1/8 - 0.2 * beta, so this limit keeps it at 0.085 or more,
    // and a larger error still means a shorter step.
    if (beta > 0.2) {
        Report(platform::StringFormatC("Dopri8(5,3) reports : Curious input for beta : beta = %.13lg\r\n", beta));
        inputOk = false;
    }
    if (!inputOk) {
        FreeWork();
        return 0;
    }

    // The vectors are kept as long as the number of states is the same. After FreeWork both tests
    // hold.
    if (allocatedN != n || k1.empty()) {
        try {
            const std::size_t size = static_cast<std::size_t>(n);
            for (std::vector<double>* v : {&k1, &k2, &k3, &k4, &k5, &k6, &k7, &k8, &k9, &k10, &y1})
                v->assign(size, 0.0);
            allocatedN = n;
        } catch (const std::bad_alloc&) {
            // Some of the vectors may have been sized before the failure; freeing them all leaves
            // k1 empty, which Step checks.
            FreeWork();
            Report("Dopri8(5,3) reports : Not enough free memory for the method\r\n");
            return 0;
        }
    }

    expo1 = 1.0 / 8.0 - beta * 0.2;
    // AcceptedStep divides h by its factor, so the limits are kept inverted: with 0.333 and 6 the
    // divisor stays between 0.167 and 3.003, and h changes to no less than a third and no more
    // than six times.
    facc1 = 1.0 / factorOne;
    facc2 = 1.0 / factorTwo;
    // The direction of time. Lengths are compared as magnitudes and multiplied by this sign, so
    // that one code serves runs in both directions.
    posneg = finish - x < 0.0 ? -1.0 : 1.0;
    // The same floor that an accepted step puts under its error.
    facold = 1e-4;
    hlamb = 0.0;
    iasti = 0;
    nonsti = 0;
    last = 0;
    reject = 0;
    hnew = 0.0;
    xph = x;
    hout = 1.0;

    // InitialStep reads the rates of the start from k1, so this must come before it.
    Evaluate(x, y.data(), k1.data());
    // finish - x is negative in a backward run, and InitialStep takes the minimum of magnitudes.
    hmax = std::fabs(hmax);
    if (h == 0.0) h = InitialStep();
    nfcn += 2;
    // The output call-back at the start point.
    Evaluate(x, y.data(), nullptr);
    return 1;
}

// The starting-step rule of DOP853: h^8 * max(|f|, |f'|) = 0.01 in the
// weighted norm, after a trial Euler step.
double RungeKutta8::InitialStep()
{
    const double atol = absoluteTolerance;
    const double rtol = relativeTolerance;
    double dnf = 0.0;
    double dny = 0.0;
    for (int i = 0; i < n; ++i) {
        // The error allowed for this state; dividing by it makes states of different size
        // comparable.
        const double sk = atol + rtol * std::fabs(y[i]);
        dnf += (k1[i] / sk) * (k1[i] / sk);
        dny += (y[i] / sk) * (y[i] / sk);
    }
    // Aims at an Euler step that changes the states by about a hundredth of their size: equal
    // norms give 0.01. States or rates near 0 say nothing about the scale, so a tiny fixed length
    // is used, which also avoids dividing by 0.
    double step = (dnf <= 1e-10 || dny <= 1e-10) ? 1.0e-6 : std::sqrt(dny / dnf) * 0.01;
    step = std::min(step, hmax);
    step = std::copysign(step, posneg);
    // k3 and k2 are only scratch here; the first step overwrites them.
    for (int i = 0; i < n; ++i) k3[i] = y[i] + step * k1[i];
    Evaluate(x + step, k3.data(), k2.data());
    double der2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double sk = atol + rtol * std::fabs(y[i]);
        const double d = (k2[i] - k1[i]) / sk;
        der2 += d * d;
    }
    // The change of the rates over the trial step estimates the second derivative. A negative step
    // makes it negative, hence the fabs that follows.
    der2 = std::sqrt(der2) / step;
    const double der12 = std::max(std::fabs(der2), std::sqrt(dnf));
    // With der12 = 1 this gives 0.01^(1/8) = 0.56. Where both derivatives are almost 0 the power
    // would be huge or divide by 0, so a length tied to the trial step is taken.
    const double h1 = der12 <= 1e-15 ? std::max(1.0e-6, std::fabs(step) * 1.0e-3)
                                     : std::pow(0.01 / der12, 1.0 / order);
    // At most a hundred times the trial step: after a trial of 1e-6 the run starts with 1e-4 or
    // less.
    return std::copysign(std::min({100.0 * std::fabs(step), h1, hmax}), posneg);
}

// Tries steps from x until one passes the error test, each shorter than the one rejected before
// it. Returns 0 after an accepted step and 1 when that step reached the finish time; -5 means a
// stop was requested, -2 too many steps, -3 a step too small and -4 a stiff problem. h is left as
// the proposal for the next call.
int RungeKutta8::AcceptedStep()
{
    const std::size_t size = static_cast<std::size_t>(n);
    double* Y = y.data();
    double* K1 = k1.data();
    double* K2 = k2.data();
    double* K3 = k3.data();
    double* K4 = k4.data();
    double* K5 = k5.data();
    double* K6 = k6.data();
    double* K7 = k7.data();
    double* K8 = k8.data();
    double* K9 = k9.data();
    double* K10 = k10.data();
    double* Y1 = y1.data();
    const double atol = absoluteTolerance;
    const double rtol = relativeTolerance;

    double rejectedHere = 0.0;  // the length of the attempt of this call rejected last
    for (;;) {
        // A stop (a model's "stop", an interruption) ends the attempts: the
        // model goes back to the last point accepted.
        if (Problem().StopRequested()) {
            Evaluate(x, Y, nullptr);
            return -5;
        }
        // Rejected attempts count too, as nstep rises with each attempt; Restart sets it back to
        // 0.
        if (useMaxNrSteps && nstep > maxNrSteps) {
            Report(platform::StringFormatC("Exit of Dopri8(5,3) at x = %.13lg, more than nmax = %li are needed\r\n", x,
                                           maxNrSteps));
            FreeWork();
            return -2;
        }
        // A step below the least this code takes at x (ten units of
        // rounding of x) is raised to it; the run ends only when a step of
        // that length was rejected.
        if (0.1 * std::fabs(h) <= std::fabs(x) * uround) {
            // At x = 1000 this is about 2.3e-12. The factor just above 1 lifts the step clear of
            // the test it has just failed. At x = 0 the least is 0, so a zero step there ends the
            // run.
            const double least = 10.0 * std::fabs(x) * uround * (1.0 + 1e-6);
            // reject tells whether the last attempt failed, and rejected how long it was; 1.01
            // lets a length that rounding moved slightly still count as the least.
            if ((reject && std::fabs(rejected) <= 1.01 * least) || !(least > 0.0)) {
                // The model goes back to the last point accepted, from the
                // stage of the step rejected.
                Evaluate(x, Y, nullptr);
                Report(platform::StringFormatC("Exit of Dopri8(5,3) at x = %.13lg, step size too small h = %.13lg\r\n",
                                               x, h));
                FreeWork();
                return -3;
            }
            h = posneg * least;
        }
        // No step reaches further than the model's time delays can be read.
        const double bound = Problem().StepBound();
        if (std::fabs(h) > bound) h = posneg * bound;
        // The finish time may have moved since the last step.
        const double xend = Problem().FinishTime();
        // A step that would leave less than a hundredth of itself is stretched to the end, so no
        // tiny step remains. From x = 0.9 with h = 0.1 and a finish of 1.0005, 0.9 + 0.101 lies
        // beyond it, and h becomes 0.1005.
        if ((x + 1.01 * h - xend) * posneg > 0.0) {
            h = xend - x;
            last = 1;
        } else {
            // The step the time makes, so that the states are integrated
            // over the time that passes, however far from 0.
            h = kernel::StepTheTimeMakes(x, h);
        }
        // After a rejection every attempt is shorter: one that is not (the
        // least step rounded up by the time) would be rejected again without
        // end.
        if (rejectedHere != 0.0 && std::fabs(h) >= std::fabs(rejectedHere)) {
            Evaluate(x, Y, nullptr);
            Report(platform::StringFormatC("Exit of Dopri8(5,3) at x = %.13lg, step size too small h = %.13lg\r\n", x,
                                           h));
            FreeWork();
            return -3;
        }
        ++nstep;

        // The twelve stages; stage 11 goes to k2 and stage 12 to k3.
        Evaluate(x, Y, K1);
        // Each stage builds its point in Y1 from y and the slopes so far, then evaluates at its
        // node. y is not touched before acceptance, so a rejected attempt needs nothing undone but
        // the length.
        for (std::size_t i = 0; i < size; ++i) Y1[i] = Y[i] + h * a21 * K1[i];
        Evaluate(x + c2 * h, Y1, K2);
        for (std::size_t i = 0; i < size; ++i) Y1[i] = Y[i] + h * (a31 * K1[i] + a32 * K2[i]);
        Evaluate(x + c3 * h, Y1, K3);
        for (std::size_t i = 0; i < size; ++i) Y1[i] = Y[i] + h * (a41 * K1[i] + a43 * K3[i]);
        Evaluate(x + c4 * h, Y1, K4);
        for (std::size_t i = 0; i < size; ++i) Y1[i] = Y[i] + h * (a51 * K1[i] + a53 * K3[i] + a54 * K4[i]);
        Evaluate(x + c5 * h, Y1, K5);
        for (std::size_t i = 0; i < size; ++i) Y1[i] = Y[i] + h * (a61 * K1[i] + a64 * K4[i] + a65 * K5[i]);
        Evaluate(x + c6 * h, Y1, K6);
        for (std::size_t i = 0; i < size; ++i)
            Y1[i] = Y[i] + h * (a71 * K1[i] + a74 * K4[i] + a75 * K5[i] + a76 * K6[i]);
        Evaluate(x + c7 * h, Y1, K7);
        for (std::size_t i = 0; i < size; ++i)
            Y1[i] = Y[i] + h * (a81 * K1[i] + a84 * K4[i] + a85 * K5[i] + a86 * K6[i] + a87 * K7[i]);
        Evaluate(x + c8 * h, Y1, K8);
        for (std::size_t i = 0; i < size; ++i)
            Y1[i] = Y[i] + h * (a91 * K1[i] + a94 * K4[i] + a95 * K5[i] + a96 * K6[i] + a97 * K7[i] + a98 * K8[i]);
        Evaluate(x + c9 * h, Y1, K9);
        for (std::size_t i = 0; i < size; ++i)
            Y1[i] = Y[i] + h * (a101 * K1[i] + a104 * K4[i] + a105 * K5[i] + a106 * K6[i] + a107 * K7[i] +
                                a108 * K8[i] + a109 * K9[i]);
        Evaluate(x + c10 * h, Y1, K10);
        for (std::size_t i = 0; i < size; ++i)
            Y1[i] = Y[i] + h * (a111 * K1[i] + a114 * K4[i] + a115 * K5[i] + a116 * K6[i] + a117 * K7[i] +
                                a118 * K8[i] + a119 * K9[i] + a1110 * K10[i]);
        // The second slope was last needed for stage 3 and the third for stage 5, so stages 11 and
        // 12 can take their places.
        Evaluate(x + c11 * h, Y1, K2);
        // The last step lands on the finish time itself, not on x + h
        // rounded, so that the run ends there.
        xph = last ? xend : x + h;
        for (std::size_t i = 0; i < size; ++i)
            Y1[i] = Y[i] + h * (a121 * K1[i] + a124 * K4[i] + a125 * K5[i] + a126 * K6[i] + a127 * K7[i] +
                                a128 * K8[i] + a129 * K9[i] + a1210 * K10[i] + a1211 * K2[i]);
        Evaluate(xph, Y1, K3);
        nfcn += 12;
        for (std::size_t i = 0; i < size; ++i) {
            // K4 and K5 are free after stage 12: K4 now takes the weighted slope of the whole step
            // and K5 the new point. K4 must keep that slope until the error sums below are done.
            K4[i] = b1 * K1[i] + b6 * K6[i] + b7 * K7[i] + b8 * K8[i] + b9 * K9[i] + b10 * K10[i] + b11 * K2[i] +
                    b12 * K3[i];
            K5[i] = Y[i] + h * K4[i];
        }

        // Error estimate: the fifth-order estimator corrected by the third.
        double err = 0.0;
        double err2 = 0.0;
        for (std::size_t i = 0; i < size; ++i) {
            // The larger of the old and new magnitudes sets the scale, so a state passing through
            // 0 is not held to the absolute tolerance alone.
            const double sk = atol + rtol * std::max(std::fabs(Y[i]), std::fabs(K5[i]));
            double erri = K4[i] - bhh1 * K1[i] - bhh2 * K9[i] - bhh3 * K3[i];
            err2 += (erri / sk) * (erri / sk);
            erri = er1 * K1[i] + er6 * K6[i] + er7 * K7[i] + er8 * K8[i] + er9 * K9[i] + er10 * K10[i] +
                   er11 * K2[i] + er12 * K3[i];
            err += (erri / sk) * (erri / sk);
        }
        // Blends both estimators: with n = 1, h = 0.1 and sums err = 4 and err2 = 500, deno is 9
        // and the error 0.1 * 4 / 3 = 0.13, which passes.
        double deno = err + 0.01 * err2;
        // Both sums are 0 when the estimators see no error; the 1 avoids 0 / 0 and leaves err at
        // 0.
        if (deno <= 0.0) deno = 1.0;
        err = std::fabs(h) * err * std::sqrt(1.0 / (n * deno));

        // Step-size factor with the stabilisation of the previous error.
        const double fac11 = std::pow(err, expo1);
        // With beta = 0 the division is by 1, and the previous error has no influence.
        double fac = fac11 / std::pow(facold, beta);
        // An error of 1/256 with beta = 0 gives fac11 = 0.5 and a divisor of 0.5 / 0.9 = 0.56, so
        // the next step is 1.8 times as long. An error of 0 ends at facc2, the largest growth.
        fac = std::max(facc2, std::min(facc1, fac / safetyFactor));
        hnew = h / fac;

        if (err <= 1.0) {
            // The floor keeps one almost exact step from dominating the next factor.
            facold = std::max(err, 1.0e-4);
            ++naccpt;
            // The rates at the new point replace the weighted slope in K4, which is no longer
            // needed; the stiffness test and K1 use them.
            Evaluate(xph, K5, K4);
            ++nfcn;
            // Tests at every stiffnessDetectionValue-th accepted step, and at each accepted step
            // while there is a suspicion (iasti above 0).
            if (stiffnessDetection && stiffnessDetectionValue > 0 &&
                (naccpt % stiffnessDetectionValue == 0 || iasti > 0)) {
                double stnum = 0.0;
                double stden = 0.0;
                for (std::size_t i = 0; i < size; ++i) {
                    // K4 and K3 are slopes at the same time xph but at two different points, K5
                    // and Y1. The ratio of their distances estimates how strongly the rates react
                    // to the states; times h it gives hlamb.
                    stnum += (K4[i] - K3[i]) * (K4[i] - K3[i]);
                    stden += (K5[i] - Y1[i]) * (K5[i] - Y1[i]);
                }
                // If the two points coincide there is no ratio, and the earlier hlamb stands.
                if (stden > 0.0) hlamb = std::fabs(h) * std::sqrt(stnum / stden);
                if (hlamb > 6.1) {
                    nonsti = 0;
                    ++iasti;
                    // Fifteen hits end the run, unless six tests in a row stay below the limit in
                    // between: each hit sets nonsti back to 0, and the sixth miss clears iasti.
                    if (iasti == 15) {
                        Report(platform::StringFormatC(
                            "Dopri8(5,3) reports : The problem seems to become stiff at x = %.13lg\r\n", x));
                        FreeWork();
                        return -4;
                    }
                } else {
                    ++nonsti;
                    if (nonsti == 6) iasti = 0;
                }
            }
            std::copy(K4, K4 + size, K1);
            // y and x move together here, once the step is accepted for good; a failure above
            // leaves both at the old point.
            std::copy(K5, K5 + size, Y);
            x = xph;
            // The stages left the problem at other points; this major evaluation puts it on the
            // accepted one, where Step reads the time.
            Evaluate(x, Y, nullptr);
            if (last) {
                h = hnew;
                return 1;
            }
            if (std::fabs(hnew) > hmax) hnew = posneg * hmax;
            // Right after a rejection the step may not grow, or the next attempt would likely fail
            // again.
            if (reject) hnew = posneg * std::min(std::fabs(hnew), std::fabs(h));
            reject = 0;
            h = hnew;
            return 0;
        }
        // Neither the previous error nor facc2 enters here. An error of 256 with beta = 0 gives 2
        // / 0.9 = 2.22, so h falls to 0.45 of its length. An error that is not a number fails the
        // test above as well; min then returns facc1, and the step shrinks to a third.
        hnew = h / std::min(facc1, fac11 / safetyFactor);
        // The member outlives this call and serves the least-step test; rejectedHere knows only
        // the attempts of this call.
        rejected = h;
        rejectedHere = h;
        reject = 1;
        if (naccpt >= 1) ++nrejct;
        // The shorter step may no longer reach the finish time; the next pass decides anew.
        last = 0;
        h = hnew;
    }
}

void RungeKutta8::Step()
{
    IntegrationProblem& problem = Problem();
    const double t0 = problem.Time();
    if (n == 0) {
        // Restart returns early without states, so there are no stage vectors and k1 is empty;
        // this case must be tested before the next.
        StepWithoutStates();
    } else if (k1.empty()) {
        // No stage vectors although there are states: the last restart failed, or an earlier step
        // ended the run.
        kernel::ErrorOutput("Dopri8(5,3) reports : Error in integration step.");
        problem.RequestStop();
    } else {
        idid = AcceptedStep();
        // Stays null for 0, 1 and -5; in the last case the stop has been requested already.
        const char* failure = nullptr;
        if (idid == -4) failure = "Dopri8(5,3) reports : The problem is probably stiff (interrupted).";
        else if (idid == -3) failure = "Dopri8(5,3) reports : Step size becomes too small.";
        else if (idid == -2) failure = "Dopri8(5,3) reports : larger number of evaluations is needed.";
        if (failure) {
            kernel::ErrorOutput(failure);
            // The solver's lines name neither the time as such nor a cause.
            if (idid == -3)
                kernel::ErrorOutput(
                    kernel::StepShrankMessage(GetName(), problem.Time(), h, problem.FinishTime() - problem.StartTime())
                        .c_str());
            problem.RequestStop();
        }
    }
    // Taken from the problem's time, since h already holds the proposal for the next step.
    lastStepSize = problem.Time() - t0;
}

// Keeps the solver's own point beside what the base class remembers, so that steps taken
// afterwards can be undone. x, y and h must go together, as AcceptedStep starts from them and not
// from the problem.
void RungeKutta8::RememberState()
{
    ExplicitVariableStep::RememberState();
    savedX = x;
    savedH = h;
    savedNstep = nstep;
    savedNfcn = nfcn;
    savedHnew = hnew;
    savedXph = xph;
    savedHlamb = hlamb;
    savedHout = hout;
    savedY = y;
    savedK1 = k1;
    saved = true;
}

void RungeKutta8::SetBackRememberedState()
{
    ExplicitVariableStep::SetBackRememberedState();
    // Without an earlier RememberState the saved values mean nothing, and the solver's own stay as
    // they are.
    if (!saved) return;
    x = savedX;
    h = savedH;
    nstep = savedNstep;
    nfcn = savedNfcn;
    hnew = savedHnew;
    xph = savedXph;
    hlamb = savedHlamb;
    hout = savedHout;
    // A vector whose size has changed since is left alone. After FreeWork k1 thus stays empty, and
    // Step still sees that the run has failed.
    if (savedY.size() == y.size()) y = savedY;
    if (savedK1.size() == k1.size()) k1 = savedK1;
}

int RungeKutta8::WriteExperimentData(std::ostream& out)
{
    ExplicitVariableStep::WriteExperimentData(out);
    // One key and value per line after the base class's fields. ReadExperimentData looks for these
    // same words, so a key renamed here must be renamed there.
    out << "SafetyFactor\t" << safetyFactor << '\n'
        << "Factor1\t" << factorOne << '\n'
        << "Factor2\t" << factorTwo << '\n'
        << "Beta\t" << beta << '\n'
        << "UseMaxNrSteps\t" << useMaxNrSteps << '\n'
        << "MaxNrSteps\t" << maxNrSteps << '\n'
        << "UseStiffnessDetection\t" << stiffnessDetection << '\n'
        << "MaxNrStiffnessSteps\t" << stiffnessDetectionValue << '\n'
        << "EndRungeKutta8\n";
    return 1;
}

// Reads the fields of the base class first, as they are written first, then the key lines of this
// class. Returns 0 at once if the first part fails.
int RungeKutta8::ReadExperimentData(std::istream& in)
{
    ExperimentFields fields(in, experimentName);
    ReadVariableStepFields(fields);
    if (fields.Failed()) return 0;
    std::string line;
    bool more = ReadLine(in, line);
    // One blank line before the keys is passed over; a second would end the block, as it has no
    // key.
    if (more && IsBlank(line)) more = ReadLine(in, line);

    struct DoubleKey {
        const char* key;
        double* value;
    };
    // Exactly one of the two pointers is set in each row: flag for a switch that may be 0 or 1,
    // value for a count of any size.
    struct WholeKey {
        const char* key;
        long* value;
        int* flag;
    };
    const DoubleKey doubles[] = {
        {"SafetyFactor", &safetyFactor}, {"Factor1", &factorOne}, {"Factor2", &factorTwo}, {"Beta", &beta}};
    const WholeKey wholes[] = {{"UseMaxNrSteps", nullptr, &useMaxNrSteps},
                               {"MaxNrSteps", &maxNrSteps, nullptr},
                               {"UseStiffnessDetection", nullptr, &stiffnessDetection},
                               {"MaxNrStiffnessSteps", &stiffnessDetectionValue, nullptr}};

    // Key lines in any order; the first other line ends the block. A key
    // with a value that is not one number, a key given twice and a file
    // that ends inside the block refuse it.
    std::vector<std::string> seen;
    for (;;) {
        if (!more) {
            fields.Fail("the experiment ends before EndRungeKutta8");
            break;
        }
        std::string key;
        const char* rest = nullptr;
        if (!SplitKeyLine(line, key, rest)) break;
        bool known = false;
        for (const DoubleKey& k : doubles)
            if (key == k.key) {
                known = true;
                fields.NumberText(k.key, rest, *k.value);
            }
        for (const WholeKey& k : wholes)
            if (key == k.key) {
                known = true;
                if (k.flag)
                    fields.WholeText(k.key, rest, *k.flag, 0, 1);
                else
                    fields.WholeText(k.key, rest, *k.value, LONG_MIN, LONG_MAX);
            }
        // EndRungeKutta8 ends the block this way, as any unknown word does. Nothing in the loop
        // asks that every key was present.
        if (!known) break;
        // The check follows the reading of the value, so a repeated key is refused even when its
        // text is a good number.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) fields.Fail("the key " + key + " is given twice");
        seen.push_back(key);
        if (fields.Failed()) break;
        more = ReadLine(in, line);
    }
    return fields.Commit();
}

void RungeKutta8::WriteExperimentStrings(MyCArray<MyCString*>& strings)
{
    ExplicitVariableStep::WriteExperimentStrings(strings);
    AppendString(strings, "Safety factor for step size prediction\t%lg", safetyFactor);
    AppendString(strings, "Parameters for step size selection : fac1 <= h_new/h_ld <= fac2");
    AppendString(strings, "\t\tFactor 1\t%lg", factorOne);
    AppendString(strings, "\t\tFactor 2\t%lg", factorTwo);
    AppendString(strings, "The \"beta\" for stabilized step size control\t%lg", beta);
    // The two limits are listed only while their switches are on, so the number of strings varies.
    if (useMaxNrSteps)
        AppendString(strings, platform::StringFormatC("Maximum number of steps allowd\t%ld", maxNrSteps).c_str());
    if (stiffnessDetection)
        AppendString(strings,
                     platform::StringFormatC("Maximum number of steps for stiffness detection allowed\t%ld",
                                             stiffnessDetectionValue)
                         .c_str());
}
