/*
 * Gives the peak factors of each normalised profile: constants where the shape is fixed, closed
 * formulas for three profiles with parameters, and a sampled search for the 1-3-5-7-9 polynomial.
 * ComputeShapeFactors picks the case and hands the parameters to a helper, which leaves factors at
 * kUnbounded where its formula has no finite result. The labels are a separate table indexed by
 * the same profile number. Nothing is kept between calls.
 */
#include "MaskDll/profilewizard/shapefactors.h"

#include <iterator>

namespace profiles {

namespace {

constexpr double kPi = 3.141592653589793;
// Pi squared, not half of pi, which the equation texts call pi2.
constexpr double kPi2 = 9.869604401089358;
constexpr double kPi3 = 31.006276680299816;
constexpr double U = kUnbounded;

// The position factor stays 1, since the rise ends at the full stroke whatever the other factors
// do.
ShapeFactors AllUnbounded() { return {1, U, U, U, U, U}; }

ShapeFactors PartialTrapezoidalFactors(double cv)
{
    ShapeFactors f{1, U, U, U, U, 0};
    // At cv = 1 both divisors are zero, so the range stops short of it. With cv = 0.25 the divisor
    // is 0.9375, giving fv = 1.5 / 0.9375 = 1.6 and fa = 4.267; cv = 0 gives the plain trapezoidal
    // 2 and 4.
    if (cv >= 0 && cv < 1) {
        f.fv = (2 - 2 * cv) / (1 - cv * cv);
        f.fa = 4 / (1 - cv * cv);
    }
    return f;
}

ShapeFactors PartialCubicFactors(double cv, double ca)
{
    // Written as a negated range so that a NaN parameter fails it too.
    if (!(cv > 0 && cv < 1 && ca > 0 && ca < 1)) return AllUnbounded();
    ShapeFactors f{1, 2 / (cv + 1), U, U, U, 0};
    const double d = 2 * ca * (cv + 1) + 1 - cv * cv;
    // The length of one acceleration ramp. With cv = ca = 0.2, d is 1.44 and e is 0.1, so fa =
    // 5.556 and fj = 55.56. With cv = 0.5 and ca = 0.25 the ramp has no length and the jerk stays
    // unbounded.
    const double e = 0.25 - ca / 2 - cv / 4;
    if (d != 0) f.fa = 8 / d;
    if (d != 0 && e != 0) f.fj = f.fi = 8 / d / e;
    return f;
}

ShapeFactors GeneralModifiedSineFactors(double alpha, double n, int relation)
{
    if (!(alpha > 0 && alpha < 1 && n > 0 && n < 1)) return AllUnbounded();
    ShapeFactors f{1, U, U, U, U, 0};
    // These relations tie n to 2 * alpha, so n is not read here. For alpha = 1/6, k is 1.5; at
    // alpha = 0.5 its divisor would be zero.
    if (relation == 4 || relation == 5) {
        if (alpha != 0.5) {
            const double k = 1 / (1 - 2 * alpha);
            f.fv = k;
            f.fa = k * kPi / (4 * alpha);
            f.fj = k * kPi2 / (8 * alpha * alpha);
        }
    } else {
        // The common divisor of the factors. For alpha = 0.1 and n = 0.3 it is 0.4 + 0.6 pi =
        // 2.285, so fv is about 1.375.
        const double c = 4 * n - 8 * alpha + kPi - 2 * kPi * n + 2 * kPi * alpha;
        if (c != 0) {
            f.fv = kPi / c;
            f.fa = kPi2 / (2 * n) / c;
            f.fj = n <= 2 * alpha ? kPi3 / (4 * (n * n - n * alpha)) / c : kPi3 / (4 * n * alpha) / c;
            // The jerk at the start; below n = 2 alpha the largest jerk is
            // the one at the end of the second segment instead.
            f.fi = kPi3 / (4 * n * alpha) / c;
        }
        // Returns here to keep the separate initial jerk, which the last lines would overwrite
        // with fj.
        return f;
    }
    f.fi = f.fj;
    return f;
}

// The largest signed values of the acceleration and jerk polynomials,
// sampled over the rise as the wizard always has.
ShapeFactors Polynomial13579Factors(double bb, double bm)
{
    ShapeFactors f{1, 1.640625 - bb / 768 - bm / 96, 0, 0, bb, bm};
    // Coefficients for t = u - 0.5, measured from the crossover: the acceleration is odd in t and
    // the jerk is its derivative. At t = 0 the jerk is bm, at either end it is bb.
    const double c2 = bb - 8 * bm - 252, c4 = 8 * bm - 2 * bb + 360, c6 = 3 * bb - 8 * bm - 420;
    for (int i = 1; i <= 10000; ++i) {
        const double t = -0.5 + 0.0001 * i, t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
        const double acc = t * (bm + 2.5 * t2 * c2 + 14 * t4 * c4 + 24 * t6 * c6);
        const double jerk = bm + 7.5 * t2 * c2 + 70 * t4 * c4 + 168 * t6 * c6;
        // The first sample is taken whatever its sign; otherwise the initial 0 would win over
        // values that are all negative.
        if (i == 1 || acc > f.fa) f.fa = acc;
        if (i == 1 || jerk > f.fj) f.fj = jerk;
    }
    return f;
}

// The row number is the MotionProfile value, so a row moved or left out shifts the labels after
// it. The second label must stay a single word, because the settings reader splits its lines at
// white space.
const ProfileLabels kLabels[] = {
    {"Ramp", "Ramp", "Ramp", 1021},
    {"Trapezoidal", "Trapezoidal", "Trapezoidal", 1031},
    {"Partial Trapezoidal", "PartialTrapezoidal", "Partial Trapezoidal", 1048},
    {"Geneva Mechanism", "GenevaMechanism", "Geneva Mechanism", 1024},
    {"Sine", "Sine", "Sine", 1025},
    {"Cubic", "Cubic", "Cubic", 1047},
    {"Partial Cubic", "PartialCubic", "Partial Cubic", 1023},
    {"Cycloidal", "Cycloidal", "Cycloidal", 1032},
    {"Standard Modified Sine", "ModSine", "Standard Modified Sine", 1033},
    {"Modified Trapezoidal", "ModTrapezoidal", "Modified Trapezoidal", 1034},
    {"Modified Sine with Constant Velocity (MSC50)", "ModSineConstVelocity", "Modified Sine Constant Velocity (MSC50)",
     1035},
    {"General Modified Sine with Constant Velcocity (MSC%)", "GenModSineConstVelocity",
     "General Modified Sine With Constant Velocity (MSC%)", 1044},
    {"3-4-5 Polynomial", "345Polynomial", "3-4-5 Polynomial", 1046},
    {"1-3-5-7-9 Polynomial", "13579Polynomial", "1-3-5-7-9 Polynomial", 1049},
};

const ProfileLabels kUnknown{"Unknown", "Unknown", "Unknown", 0};

}  // namespace

const ProfileLabels& Labels(int profile)
{
    return profile >= 0 && profile < int(std::size(kLabels)) ? kLabels[profile] : kUnknown;
}

bool HasFixedFactors(MotionProfile profile)
{
    // Names the profiles whose case in ComputeShapeFactors passes parameters to a helper; the two
    // must change together.
    return profile != PartialTrapezoidal && profile != PartialCubic && profile != GenModSine && profile != Poly13579;
}

ShapeFactors ComputeShapeFactors(MotionProfile profile, const ShapeParameters& p)
{
    switch (profile) {
    // The velocity jumps at both ends, so the acceleration and what follows from it have no bound.
    case Ramp: return {1, 1, U, U, U, 0};
    case Trapezoidal: return {1, 2, 4, U, U, U};
    // The acceleration steps from 4 to -4 at the middle, hence the unbounded crossover jerk.
    case PartialTrapezoidal: return PartialTrapezoidalFactors(p.cv);
    case GenevaMechanism: return {1, 2.414213562373095, 8.493265948123, U, U, -118.524};
    case Sine: return {1, 1.5707963267948966, 4.934802200544679, U, U, -15.503138340149908};
    case Cubic: return {1, 2, 8, 32, 32, -32};
    case PartialCubic: return PartialCubicFactors(p.cv, p.ca);
    case Cycloidal: return {1, 2, 6.283185307179586, 39.47841760435743, 39.47841760435743, -39.47841760435743};
    case ModSine:
        return {1, 1.7596033859537705, 5.52795707054409, 69.46635728872427, 69.46635728872427, -23.15545242957476};
    case ModTrapezoidal:
        return {1, 2, 4.888123762813258, 61.425974812367315, 61.425974812367315, -61.425974812367315};
    case MSC50: return {1, 1.2557636781522392, 9.207492413480612, 173.55714314504664, 173.55714314504664, 0};
    case GenModSine: return GeneralModifiedSineFactors(p.alpha, p.n, p.relation);
    case Poly345: return {1, 1.875, 5.773502691896257, 60, 60, -30};
    case Poly13579: return Polynomial13579Factors(p.bb, p.bm);
    default: return AllUnbounded();
    }
}

}  // namespace profiles
