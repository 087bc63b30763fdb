/*
 * Works out the missing quantities of a motion profile from the ones that were entered. A relation
 * says which quantities are given; its number is the row index in the profile's table, and the
 * checks and Derive branch on that same number, so rows cannot be reordered alone. Compute checks
 * the entered values, derives the rest on a copy of the model, refuses results that are not
 * numbers, stores the copy and then checks the order of the times. The label, input and output
 * functions describe the same relations by field ids, which lets a caller show and edit them
 * without knowing the profile.
 */
#include "MaskDll/motioncurve/relations.h"

#include <algorithm>
#include <cmath>

#include "platform/cnumbers.h"

namespace motioncurve {

using profiles::kInfiniteShown;
using profiles::kUnbounded;
namespace P = profiles;

namespace {

constexpr double kPi = 3.141592653589793;

// Indexed by the input ids, so the order must follow them. Ids start at 1, which leaves the first
// entry as a filler.
const char* const kInputLabels[] = {"",          "Start Time:",    "Stop Time:",          "Return Time:",
                                    "End Time:", "Period:",        "Amplitude:",          "Max. Velocity:",
                                    "Max. Acceleration:", "Max. Jerk", "CV(%):",          "CA(%):",
                                    "Alpha(%):", "n(%):",          "BB:",                 "BM:"};
// Indexed by the output ids in the same way. The order differs from the input labels, so the two
// kinds of id cannot be exchanged.
const char* const kOutputLabels[] = {"",           "Rise Time:",     "Stop Time:",  "End Time:",        "Max. Position:",
                                     "Max. Velocity:", "Max. Acceleration:", "Max. Jerk:", "Initial Jerk:",
                                     "Crossover Jerk:", "CV:",        "CA:",         "Alpha:",           "n:"};

// Groups the profiles by their free shape parameters. Fixed stands for a profile without any,
// which needs just the generic relations.
enum Family { Fixed, PartialTrapezoidalFamily, PartialCubicFamily, GenModSineFamily, Polynomial13579Family };

Family FamilyOf(int profile)
{
    switch (profile) {
    case P::PartialTrapezoidal: return PartialTrapezoidalFamily;
    case P::PartialCubic: return PartialCubicFamily;
    case P::GenModSine: return GenModSineFamily;
    case P::Poly13579: return Polynomial13579Family;
    default: return Fixed;
    }
}

// One way to specify a profile: the text offered for it, the ids to enter and the ids that follow
// from them. The inputs and outputs that depend on the motion type are added by RelationInputs and
// RelationOutputs.
struct RelationRow {
    const char* text;
    std::vector<int> inputs;
    std::vector<int> outputs;
};

// The outputs of the generic relations 0 to 3.
const std::vector<int> kOut0{OutRise, OutMaxPosition, OutVMax, OutAMax, OutJMax, OutInitialJerk, OutCrossoverJerk};
// When a limit is entered instead of the stop time, the stop time becomes an output and that limit
// leaves the list.
const std::vector<int> kOut1{OutRise, OutStop, OutMaxPosition, OutAMax, OutJMax, OutInitialJerk, OutCrossoverJerk};
const std::vector<int> kOut2{OutRise, OutStop, OutMaxPosition, OutVMax, OutJMax, OutInitialJerk, OutCrossoverJerk};
const std::vector<int> kOut3{OutRise, OutStop, OutMaxPosition, OutVMax, OutAMax, OutInitialJerk, OutCrossoverJerk};

// The tables are function statics, built on first use, so the returned reference stays valid.
// Profiles without a case of their own get the four generic relations.
const std::vector<RelationRow>& Rows(int profile)
{
    static const std::vector<RelationRow> ramp{{"stop_time", {InStop}, kOut0}, {"vMax", {InVMax}, kOut1}};
    static const std::vector<RelationRow> three{
        {"stop_time", {InStop}, kOut0}, {"vMax", {InVMax}, kOut1}, {"aMax", {InAMax}, kOut2}};
    static const std::vector<RelationRow> four{{"stop_time", {InStop}, kOut0},
                                               {"vMax", {InVMax}, kOut1},
                                               {"aMax", {InAMax}, kOut2},
                                               {"jMax", {InJMax}, kOut3}};
    // In the last three rows two of stop time, vMax and aMax are given. Together with the stroke
    // they fix the shape, so CV moves from the inputs to the outputs.
    static const std::vector<RelationRow> partialTrapezoidal{
        {"stop_time & CV", {InStop, InCV}, kOut0},
        {"vMax & CV", {InVMax, InCV}, kOut1},
        {"aMax & CV ", {InAMax, InCV}, kOut2},
        {"vMax & stop_time",
         {InStop, InVMax},
         {OutRise, OutMaxPosition, OutAMax, OutJMax, OutInitialJerk, OutCrossoverJerk, OutCV}},
        {"aMax & stop_time",
         {InStop, InAMax},
         {OutRise, OutMaxPosition, OutVMax, OutJMax, OutInitialJerk, OutCrossoverJerk, OutCV}},
        {"vMax & aMax",
         {InVMax, InAMax},
         {OutRise, OutStop, OutMaxPosition, OutJMax, OutInitialJerk, OutCrossoverJerk, OutCV}}};
    // The last row gives three quantities besides the stroke, which is enough to fix both CV and
    // CA.
    static const std::vector<RelationRow> partialCubic{
        {"stop_time & CA & CV", {InStop, InCV, InCA}, kOut0},
        {"vMax & CA & CV", {InVMax, InCV, InCA}, kOut1},
        {"aMax & CA & CV ", {InAMax, InCV, InCA}, kOut2},
        {"jMax & CA & CV ", {InJMax, InCV, InCA}, kOut3},
        {"vMax & aMax & stop_time",
         {InStop, InVMax, InAMax},
         {OutRise, OutMaxPosition, OutJMax, OutInitialJerk, OutCrossoverJerk, OutCV, OutCA}}};
    // The last two rows tie n to 2*alpha. That leaves one unknown shape parameter, so a single
    // limit together with the stop time determines it.
    static const std::vector<RelationRow> genModSine{
        {"stop_time & alpha & n", {InStop, InAlpha, InN}, kOut0},
        {"vMax & alpha & n", {InVMax, InAlpha, InN}, kOut1},
        {"aMax & alpha & n", {InAMax, InAlpha, InN}, kOut2},
        {"jMax & alpha & n", {InJMax, InAlpha, InN}, kOut3},
        {"(n=2*alpha): vMax & stop_time",
         {InStop, InVMax},
         {OutRise, OutMaxPosition, OutAMax, OutJMax, OutInitialJerk, OutCrossoverJerk, OutAlpha, OutN}},
        {"(n=2*alpha): aMax & stop_time",
         {InStop, InAMax},
         {OutRise, OutMaxPosition, OutVMax, OutJMax, OutInitialJerk, OutCrossoverJerk, OutAlpha, OutN}}};
    static const std::vector<RelationRow> poly13579{{"stop_time & BB & BM", {InStop, InBB, InBM}, kOut0},
                                                    {"vMax & BB & BM", {InVMax, InBB, InBM}, kOut1},
                                                    {"aMax & BB & BM", {InAMax, InBB, InBM}, kOut2},
                                                    {"jMax & BB & BM", {InJMax, InBB, InBM}, kOut3}};
    switch (profile) {
    case P::Ramp: return ramp;
    case P::Trapezoidal:
    case P::GenevaMechanism:
    case P::Sine: return three;
    case P::PartialTrapezoidal: return partialTrapezoidal;
    case P::PartialCubic: return partialCubic;
    case P::GenModSine: return genModSine;
    case P::Poly13579: return poly13579;
    default: return four;
    }
}

// b keeps its default for messages that show a single value.
std::string Format(const char* format, double a, double b = 0) { return platform::StringFormatC(format, a, b); }

// Zero counts as neither sign, so a zero stroke or limit gives false here and is left to the zero
// tests of the callers.
bool OppositeSigns(double a, double b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }

// ---- Elementary derivations (h stroke, T rise time) ----

struct Deriver {
    // Held by reference: the methods write their results straight into the model, and later ones
    // read what earlier ones wrote. Derive is responsible for calling them in an order where each
    // value is ready before it is used.
    ProfileModel& m;
    double h() const { return m.stroke; }
    // Returns a reference, so an assignment to T() sets riseTime in the model.
    double& T() { return m.riseTime; }
    const P::ShapeFactors& f() const { return m.factors; }

    // The factors depend on CV, CA, alpha, n, BB and BM, so this has to run after those are final
    // and before any method that uses f().
    void Factors() { m.factors = P::ComputeShapeFactors(m.Profile(), m.Shape()); }
    void TFromTimes() { T() = m.stopTime - m.startTime; }
    // Solves vMax = fv*h/T for T. With fv = 2, stroke 3 and vMax 4, T is 1.5. A zero vMax would
    // divide by zero: a real stroke then takes unbounded time and a zero stroke none.
    void TFromV() { T() = m.vMax == 0 ? (h() != 0 ? kUnbounded : 0) : f().fv * h() / m.vMax; }
    // Solves aMax = fa*h/T^2 for T. With fa = 4, stroke 9 and aMax 4, T is the root of 9, so 3.
    // The factor is tested first because an unbounded one allows no finite T.
    void TFromA()
    {
        if (f().fa > kInfiniteShown) T() = kUnbounded;
        else if (m.aMax == 0) T() = h() == 0 ? 0 : kUnbounded;
        else T() = std::sqrt(f().fa * h() / m.aMax);
    }
    // The same with a cube root, as jerk falls with T^3. With fj = 32, stroke 2 and jMax 8, T^3 is
    // 8 and T is 2.
    void TFromJ()
    {
        if (f().fj > kInfiniteShown) T() = kUnbounded;
        else if (m.jMax == 0) T() = h() == 0 ? 0 : kUnbounded;
        else T() = std::pow(f().fj * h() / m.jMax, 1.0 / 3.0);
    }
    void Stop() { m.stopTime = T() + m.startTime; }
    // Makes the fall as long as the rise. With T = 1.5 and a return time of 3 the end time becomes
    // 4.5. Motion types without a return keep their end time.
    void End()
    {
        if (m.IsPulse()) m.endTime = T() + m.returnTime;
    }
    void MaxPosition() { m.maxPosition = f().fp * h(); }
    // The inverse of TFromV, with the same treatment of a zero divisor.
    void VMax() { m.vMax = T() == 0 ? (h() != 0 ? kUnbounded : 0) : f().fv * h() / T(); }
    // aMax, initial and crossover jerk: unbounded factor, then T = 0.
    double Limit(double factor, int power)
    {
        // Computes factor*h/T^power. With factor 4, stroke 9, T = 3 and power 2 the result is 4,
        // which matches the example at TFromA.
        if (factor > kInfiniteShown) return kUnbounded;
        if (T() == 0) return h() == 0 ? 0 : kUnbounded;
        return factor * h() / std::pow(T(), power);
    }
    void AMax() { m.aMax = Limit(f().fa, 2); }
    // Differs from Limit in one case: an unbounded factor with a zero stroke gives 0 rather than
    // unbounded.
    void JMax()
    {
        if (f().fj > kInfiniteShown) m.jMax = h() != 0 ? kUnbounded : 0;
        else if (h() == 0 && T() == 0) m.jMax = 0;
        else m.jMax = f().fj * h() / (T() * T() * T());
    }
    void InitialJerk() { m.initialJerk = Limit(f().fi, 3); }
    void CrossoverJerk() { m.crossoverJerk = Limit(f().fc, 3); }
    void Tail()
    {
        InitialJerk();
        CrossoverJerk();
    }
    // CV is the share of T run at constant speed. The area under the velocity trapezoid is h =
    // vMax*T*(1 + CV)/2, solved here for CV. With h = 3, T = 2 and vMax = 2, CV is 6/4 - 1 = 0.5.
    void CvFromVTrapezoidal()
    {
        if (m.vMax == 0 || T() == 0) m.cv = h() == 0 && m.vMax == 0 && T() == 0 ? 0.1 : 1;
        else m.cv = 2 * h() / (m.vMax * T()) - 1;
    }
    // The same formula as for the trapezoid, but with stroke and vMax both zero it falls back to
    // 0.1 whatever T is.
    void CvFromVCubic()
    {
        if (m.vMax == 0 || T() == 0) m.cv = h() != 0 || m.vMax != 0 ? 1 : 0.1;
        else m.cv = 2 * h() / (m.vMax * T()) - 1;
    }
    // Equal to sqrt(1 - 4h/(aMax*T^2)) for a positive aMax. With h = 3, T = 2 and aMax = 4 that is
    // sqrt(1 - 12/16) = 0.5. PartialTrapezoidalCheck keeps the root from being taken of a negative
    // number.
    void CvFromA()
    {
        if ((m.aMax == 0 || T() == 0) && h() == 0) m.cv = 0.1;
        else m.cv = std::sqrt(m.aMax * (m.aMax * T() * T() - 4 * h())) / (m.aMax * T());
    }
    // The rise time of a trapezoid is h/vMax + vMax/aMax. With h = 3, vMax = 2 and aMax = 4 that
    // is 1.5 + 0.5 = 2, added to the start time.
    void StopFromVA()
    {
        if (m.vMax == 0 || m.aMax == 0) m.stopTime = m.startTime;
        else m.stopTime = h() / m.vMax + m.vMax / m.aMax + m.startTime;
    }
    // The constant part lasts h/vMax - vMax/aMax, here divided by T to give a share. The values of
    // the previous example give (1.5 - 0.5)/2 = 0.5.
    void CvFromVA()
    {
        if (m.vMax == 0 || m.aMax == 0 || T() == 0) m.cv = h() != 0 || m.vMax != 0 || m.aMax != 0 ? 1 : 0.1;
        else m.cv = (h() / m.vMax - m.vMax / m.aMax) / T();
    }
    // Uses m.cv, so CvFromVCubic must run first. With vMax 2, aMax 5, T = 2 and CV = 0.5, CA is
    // 0.4 - 0.25 = 0.15.
    void Ca()
    {
        if (m.aMax == 0 || T() == 0) m.ca = h() != 0 || m.aMax != 0 ? 1 : 0.1;
        else m.ca = 2 * m.vMax / (m.aMax * T()) - (1 - m.cv) * 0.5;
    }
    // Returns true when it has set alpha and n itself, because the limit or T is zero and the
    // formulas would divide by it. Both pairs keep n = 2*alpha, as these relations require.
    bool AlphaFallback(double vOrA)
    {
        if (vOrA != 0 && T() != 0) return false;
        m.alpha = h() != 0 ? 1.0 / 6 : 0.2;
        m.n = h() != 0 ? 1.0 / 3 : 0.4;
        return true;
    }
    // With h = 3, T = 2 and vMax = 2, alpha is (4 - 3)/8 = 0.125 and n is 0.25. Across the band
    // that GenModSineCheck allows, alpha runs from 0 at h/T to 0.25 at 2h/T, so n stays below 0.5.
    void AlphaFromV()
    {
        if (AlphaFallback(m.vMax)) return;
        m.alpha = (m.vMax * T() - h()) / (2 * m.vMax * T());
        m.n = 2 * m.alpha;
    }
    // Takes the smaller root of a quadratic. It gives at most alpha = 0.25 and n = 0.5; the larger
    // root would put n above 0.5.
    void AlphaFromA()
    {
        if (AlphaFallback(m.aMax)) return;
        m.alpha = (1 - std::sqrt(1 - 2 * kPi * h() / (m.aMax * T() * T()))) * 0.25;
        m.n = 2 * m.alpha;
    }
};

// The relations that derive a shape parameter come first, because they must find it before the
// factors can be computed. In the others the shape is entered or fixed, so the factors come first
// and T may follow from them. Entered limits are not recomputed.
void Derive(ProfileModel& m)
{
    Deriver d{m};
    const Family family = FamilyOf(m.profileType);
    const int r = m.relation;
    if (family == PartialTrapezoidalFamily && r >= 3) {
        // Relation 5 has no entered stop time. It must be derived before TFromTimes, which takes T
        // from the two times.
        if (r == 5) d.StopFromVA();
        d.TFromTimes();
        if (r == 3) d.CvFromVTrapezoidal();
        if (r == 4) d.CvFromA();
        if (r == 5) d.CvFromVA();
        d.Factors();
        d.End();
        d.MaxPosition();
        // Derives the limit that was not entered. In relation 5 both were, so neither is touched.
        if (r == 4) d.VMax();
        if (r == 3) d.AMax();
        d.JMax();
        d.Tail();
        return;
    }
    // vMax and aMax are both entered here, so just the jerk values remain to be derived once CV
    // and CA are known.
    if (family == PartialCubicFamily && r == 4) {
        d.TFromTimes();
        d.CvFromVCubic();
        d.Ca();
        d.Factors();
        d.End();
        d.MaxPosition();
        d.JMax();
        d.Tail();
        return;
    }
    if (family == GenModSineFamily && r >= 4) {
        d.TFromTimes();
        // The entered limit gives alpha and n; the other limit follows below from the new factors.
        if (r == 4) d.AlphaFromV();
        else d.AlphaFromA();
        d.Factors();
        d.End();
        d.MaxPosition();
        if (r == 4) d.AMax();
        else d.VMax();
        d.JMax();
        d.Tail();
        return;
    }
    d.Factors();
    switch (r) {
    case 0:
        // The times are entered. End is not called because with this relation the end time of a
        // pulse is an input as well.
        d.TFromTimes();
        d.MaxPosition();
        d.VMax();
        d.AMax();
        d.JMax();
        break;
    case 1:
        // From here on T comes from the entered limit, so the stop time and the end time of a
        // pulse have to be moved to fit it.
        d.TFromV();
        d.Stop();
        d.End();
        d.MaxPosition();
        d.AMax();
        d.JMax();
        break;
    case 2:
        d.TFromA();
        d.Stop();
        d.End();
        d.MaxPosition();
        d.VMax();
        d.JMax();
        break;
    default:
        d.TFromJ();
        d.Stop();
        d.End();
        d.MaxPosition();
        d.VMax();
        d.AMax();
        break;
    }
    d.Tail();
}

// ---- Checks ----

const char* const kStopMessage = "Stop Time should be larger than Start Time.";
const char* const kRiseMessage = "Rise time should be larger than zero";

// The value and sign checks of one limit against the stroke.
std::string LimitCheck(double h, double limit, const char* zeroMessage, const char* signMessage)
{
    // An empty result means that the check passed. A zero limit is accepted with a zero stroke,
    // since nothing has to move.
    if (limit == 0 && h != 0) return zeroMessage;
    if (OppositeSigns(h, limit)) return signMessage;
    return {};
}

std::string VelocityCheck(double h, double v)
{
    return LimitCheck(h, v, "Maximum Velocity should have a value larger than zero",
                      "Amplitude and Maximum Velocity should have the same sign.");
}
std::string AccelerationCheck(double h, double a)
{
    return LimitCheck(h, a, "Maximum Acceleration should have a value larger than zero",
                      "Amplitude and Maximum Acceleration should have the same sign.");
}

std::string GenericCheck(const ProfileModel& m, int relation)
{
    // Tests the entered quantity of the relation. The stop time is tested just for relation 0,
    // because in the others it is derived and its old value means nothing; TimeOrderCheck looks at
    // the new one.
    switch (relation) {
    case 0: return m.stopTime <= m.startTime ? kStopMessage : "";
    case 1: return VelocityCheck(m.stroke, m.vMax);
    case 2: return AccelerationCheck(m.stroke, m.aMax);
    default:
        return LimitCheck(m.stroke, m.jMax, "Maximum Jerk should have a value larger than zero",
                          "Amplitude and Maximum Jerk should have the same sign.");
    }
}

// vMax strictly between h/T and 2h/T (for T > 0).
std::string VelocityBandCheck(double h, double T, double v, const char* format)
{
    // The bounds are where the derived CV leaves its range: it is 1 at h/T and 0 at 2h/T. With h =
    // 3 and T = 2, vMax must lie between 1.5 and 3. The negated test also refuses a NaN.
    if (T > 0 && !(v > h / T && v < 2 * h / T)) return Format(format, h / T, 2 * h / T);
    return {};
}

std::string PartialTrapezoidalCheck(const ProfileModel& m)
{
    const double h = m.stroke, T = m.stopTime - m.startTime;
    const int r = m.relation;
    // In these relations CV is entered, so its own range is checked before the limit.
    if (r <= 2) {
        if (m.cv <= 0) return "CV should be larger than 0%.";
        if (m.cv >= 1) return "CV should be smaller than 100%.";
        return GenericCheck(m, r);
    }
    if (r == 3) {
        if (m.stopTime <= m.startTime) return kStopMessage;
        if (m.vMax == 0 && h != 0) return "Maximum Velocity should have a value larger than zero";
        if (T == 0 && m.vMax != 0) return kRiseMessage;
        if (OppositeSigns(h, m.vMax)) return "Amplitude and Maximum Velocity should have the same sign.";
        return VelocityBandCheck(h, T, m.vMax,
                                 "Maximum Velocity should be larger than %g and smaller than %g\namplitude/risetime < "
                                 "vMax < 2 * amplitude/risetime");
    }
    if (r == 4) {
        if (m.stopTime <= m.startTime) return kStopMessage;
        std::string message = AccelerationCheck(h, m.aMax);
        if (!message.empty()) return message;
        // Below 4h/T^2 the derived CV would be the root of a negative number.
        const double least = 4 * h / (T * T);
        // Equality is refused as well, since CV would then be 0. With h = 3 and T = 2 the bound is
        // 3. Magnitudes are compared so that a negative stroke with a negative aMax is judged
        // alike.
        if (h != 0 && std::fabs(m.aMax) <= std::fabs(least))
            return Format("Maximum Acceleration should be larger than %g\naMax > 4*amplitude/risetime^2", least);
        return {};
    }
    std::string message = VelocityCheck(h, m.vMax);
    if (message.empty()) message = AccelerationCheck(h, m.aMax);
    if (!message.empty()) return message;
    // At aMax = vMax^2/h the two terms in CvFromVA are equal and CV becomes 0. With h = 3 and vMax
    // = 2 this bound is about 1.33.
    const double e = m.vMax * m.vMax / h;
    if (m.aMax <= e) return Format("Maximum Acceleration should be larger than %g\naMax > vMax^2/amplitude", e);
    if (m.vMax >= std::sqrt(h * m.aMax))
        return Format("Maximum Velocity should be smaller than %g.\nvMax < sqrt(aMax*amplitude)", std::sqrt(h * m.aMax));
    return {};
}

std::string PartialCubicCheck(const ProfileModel& m)
{
    const double h = m.stroke, T = m.stopTime - m.startTime;
    if (m.relation <= 3) {
        if (m.cv <= 0) return "CV should be larger than 0%.";
        if (m.cv >= 1) return "CV should be smaller than 100%.";
        if (m.ca <= 0) return "CA should be larger than 0%.";
        if (m.ca >= 1) return "CA should be smaller than 100%.";
        // Rearranged from CV + 2*CA < 1. With CV = 0.2, CA has to stay below 0.4, which the
        // message shows as 40%.
        if (m.ca >= 0.5 - m.cv / 2) return Format("CA should be smaller than %g%%\nCV+2*CA < 100%%.", (0.5 - m.cv / 2) * 100);
        return GenericCheck(m, m.relation);
    }
    if (m.stopTime <= m.startTime) return kStopMessage;
    if (m.vMax == 0 && h != 0) return "Maximum Velocity should have a value larger than zero";
    if (T == 0 && m.vMax != 0) return kRiseMessage;
    if (OppositeSigns(h, m.vMax)) return "Amplitude and Maximum Velocity should have the same sign.";
    if (T > 0) {
        std::string message = VelocityBandCheck(h, T, m.vMax,
                                                "Maximum Velocity should be larger than %g and smaller than "
                                                "%g\namplitude/risetime < vMax < 2 * amplitude/risetime");
        if (!message.empty()) return message;
        // At or below the bound the derived CY = 0.25 - CA/2 - CV/4 is not
        // positive, and at or above twice it CA is not: no profile exists.
        const double l = m.vMax * m.vMax / (m.vMax * T - h);
        // The band check has already ensured vMax*T > h, so the divisor of l is positive. With h =
        // 3, T = 2 and vMax = 2, l is 4, and aMax has to lie between 4 and 8.
        if (m.aMax <= l)
            return Format("Maximum Acceleration should be larger than %g\naMax > vMax^2/(vMax*rise_time-amplitude)", l);
        if (m.aMax >= 2 * l)
            return Format("Maximum Acceleration should be smaller than %g\naMax < 2*vMax^2/(vMax*rise_time-amplitude)",
                          2 * l);
    }
    return {};
}

std::string GenModSineCheck(const ProfileModel& m)
{
    const double h = m.stroke, T = m.stopTime - m.startTime;
    if (m.relation <= 3) {
        if (m.alpha <= 0) return "Alpha should be larger than 0%.\n(0% < alpha < n < 50%).";
        if (m.alpha >= 0.5) return "Alpha should be smaller than 50%.\n(0% < alpha < n < 50%).";
        if (m.n <= 0) return "n should be larger than 0%.\n(0% < alpha < n < 50%).";
        if (m.n >= 0.5) return "n should be smaller than 50%.\n(0% < alpha < n < 50%).";
        // With the tests above, this completes 0 < alpha < n < 0.5 for entered values.
        if (m.alpha >= m.n) return "Alpha should be smaller than n.\n(0% < alpha < n < 50%).";
        return GenericCheck(m, m.relation);
    }
    if (m.stopTime <= m.startTime) return kStopMessage;
    if (m.relation == 4) {
        if (m.vMax == 0 && h != 0) return "Maximum Velocity should be larger than zero";
        if (T == 0 && m.vMax != 0) return kRiseMessage;
        if (OppositeSigns(h, m.vMax)) return "Amplitude and Maximum Velocity should have the same sign.";
        return VelocityBandCheck(h, T, m.vMax,
                                 "Maximum Velocity should be larger than %g and smaller than %g.\n(amplitude/risetime < "
                                 "vMax < 2*amplitude/risetime");
    }
    if (m.aMax == 0 && h != 0) return "Maximum Acceleration should have a value larger than zero";
    if (T == 0 && m.aMax != 0) return kRiseMessage;
    if (OppositeSigns(h, m.aMax)) return "Amplitude and Maximum Acceleration should have the same sign.";
    // With n = 2*alpha the acceleration factor is at least 2*pi: below
    // 2*pi*h/T^2 no alpha gives the value.
    const double least = 2 * kPi * h / (T * T);
    // Unlike the trapezoidal check this accepts the bound itself: the root in AlphaFromA is then 0
    // and alpha is 0.25.
    if (T > 0 && std::fabs(m.aMax) < std::fabs(least))
        return Format("Maximum Acceleration should be at least %g.\n(aMax >= 2*amplitude*pi/risetime^2)", least);
    return {};
}

// Runs before the derivation, so it may judge just the values that the relation takes as input;
// the other fields can still hold results of an earlier one.
std::string FamilyCheck(const ProfileModel& m)
{
    switch (FamilyOf(m.profileType)) {
    case PartialTrapezoidalFamily: return PartialTrapezoidalCheck(m);
    case PartialCubicFamily: return PartialCubicCheck(m);
    case GenModSineFamily: return GenModSineCheck(m);
    default: return GenericCheck(m, m.relation);
    }
}

std::string TimeOrderCheck(const ProfileModel& m)
{
    // Runs after the derivation, so derived stop and end times are covered too. The comparisons
    // are negated so that equal times and NaN fail.
    if (!(m.stopTime > m.startTime)) return kStopMessage;
    if (m.IsPulse()) {
        if (!(m.returnTime > m.stopTime)) return "Return Time should be larger than Stop Time.";
        if (!(m.endTime > m.returnTime)) return "End Time should be larger than Return Time.";
    }
    // The last move of a cycle has to finish before the next cycle begins: that is the stop time
    // for a step and the end time for a pulse.
    if (m.motionType == IntermittentStep && !(m.period > m.stopTime)) return "Period should be larger than Stop Time.";
    if (m.motionType == ContinuousPulse && !(m.period > m.endTime)) return "Period should be larger than End Time.";
    return {};
}

}  // namespace

const char* InputLabel(int input) { return input >= 1 && input <= InBM ? kInputLabels[input] : ""; }
const char* OutputLabel(int output) { return output >= 1 && output <= OutN ? kOutputLabels[output] : ""; }
// Relies on the ids of CV, CA, alpha and n being adjacent. These values are kept as fractions in
// the model, so a shown 20% is 0.2 there.
bool InputIsPercent(int input) { return input >= InCV && input <= InN; }
bool OutputIsPercent(int output) { return output >= OutCV; }

// The position of a text is its relation number, and the length of the list is the limit that
// ProfileModel::Keys gives for InputChoice.
std::vector<std::string> RelationTexts(int profile)
{
    std::vector<std::string> texts;
    for (const RelationRow& row : Rows(profile)) texts.push_back(row.text);
    return texts;
}

std::vector<int> RelationInputs(int profile, int relation, int motionType)
{
    const auto& rows = Rows(profile);
    // An unknown relation has no inputs. The test also protects the index below.
    if (relation < 0 || relation >= int(rows.size())) return {};
    const bool pulse = motionType == Pulse || motionType == ContinuousPulse;
    const bool periodic = motionType == IntermittentStep || motionType == ContinuousPulse;
    std::vector<int> inputs{InStart, InAmplitude};
    if (pulse) inputs.push_back(InReturn);
    if (periodic) inputs.push_back(InPeriod);
    // The end time is entered just with relation 0. In the others Deriver::End computes it, and
    // RelationOutputs lists it instead.
    if (pulse && relation == 0) inputs.push_back(InEnd);
    for (int i : rows[std::size_t(relation)].inputs) inputs.push_back(i);
    // Sorted by id, so fields appear in a fixed order whichever row they came from. A partial
    // trapezoidal pulse with relation 3 gives start, stop, return, amplitude and vMax.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

std::vector<int> RelationOutputs(int profile, int relation, int motionType)
{
    const auto& rows = Rows(profile);
    if (relation < 0 || relation >= int(rows.size())) return {};
    std::vector<int> outputs = rows[std::size_t(relation)].outputs;
    if ((motionType == Pulse || motionType == ContinuousPulse) && relation != 0) outputs.push_back(OutEnd);
    std::sort(outputs.begin(), outputs.end());
    return outputs;
}

// Returns a reference into the model, so a caller can write through it; it is valid as long as m
// exists. An id without a case gives bm.
double& InputValue(ProfileModel& m, int input)
{
    switch (input) {
    case InStart: return m.startTime;
    case InStop: return m.stopTime;
    case InReturn: return m.returnTime;
    case InEnd: return m.endTime;
    case InPeriod: return m.period;
    case InAmplitude: return m.stroke;
    case InVMax: return m.vMax;
    case InAMax: return m.aMax;
    case InJMax: return m.jMax;
    case InCV: return m.cv;
    case InCA: return m.ca;
    case InAlpha: return m.alpha;
    case InN: return m.n;
    case InBB: return m.bb;
    default: return m.bm;
    }
}

// Reads the field that Derive filled, so the value is up to date just after a successful Compute.
// An id without a case gives n.
double OutputValue(const ProfileModel& m, int output)
{
    switch (output) {
    case OutRise: return m.riseTime;
    case OutStop: return m.stopTime;
    case OutEnd: return m.endTime;
    case OutMaxPosition: return m.maxPosition;
    case OutVMax: return m.vMax;
    case OutAMax: return m.aMax;
    case OutJMax: return m.jMax;
    case OutInitialJerk: return m.initialJerk;
    case OutCrossoverJerk: return m.crossoverJerk;
    case OutCV: return m.cv;
    case OutCA: return m.ca;
    case OutAlpha: return m.alpha;
    default: return m.n;
    }
}

std::string OutputText(const ProfileModel& m, int output)
{
    const double v = OutputValue(m, output);
    if (OutputIsPercent(output)) return platform::StringFormatC("%g%%", v * 100);
    if (v > kInfiniteShown) return "Infinite";
    return platform::StringFormatC("%g", v);
}

// Returns a warning text and a valid flag. A failed family check or a NaN result leaves m as it
// was; a failed time order does not, because the derived values are stored before that check.
ComputeResult Compute(ProfileModel& m)
{
    ComputeResult result;
    result.warning = FamilyCheck(m);
    if (!result.warning.empty()) {
        result.valid = false;
        return result;
    }
    // The derivation works on a copy: a result that is no number anywhere
    // leaves the model as entered.
    ProfileModel derived = m;
    Derive(derived);
    // Tests the outputs of the chosen relation, the values that a caller would show. One NaN among
    // them is enough to discard the whole copy.
    for (int output : RelationOutputs(m.profileType, m.relation, m.motionType))
        if (std::isnan(OutputValue(derived, output))) {
            result.valid = false;
            result.warning = "The entered values give no valid profile.";
            return result;
        }
    // Stored before the time check, so the derived times that caused a warning can be seen in the
    // model.
    m = derived;
    result.warning = TimeOrderCheck(m);
    result.valid = result.warning.empty();
    return result;
}

}  // namespace motioncurve
