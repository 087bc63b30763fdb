#pragma once
// The normalised motion profiles shared by the profile wizards and their
// shape factors: for a stroke h and rise time T the maximum position is
// Fp*h, velocity Fv*h/T, acceleration Fa*h/T^2, jerk Fj*h/T^3, initial jerk
// Fi*h/T^3 and crossover jerk Fc*h/T^3.

namespace profiles {

// The motion-profile wizard's numbering (the cam wizard adds Crank-Rod).
enum MotionProfile : int {
    Ramp = 0,
    Trapezoidal,
    PartialTrapezoidal,
    GenevaMechanism,
    Sine,
    Cubic,
    PartialCubic,
    Cycloidal,
    ModSine,
    ModTrapezoidal,
    MSC50,
    GenModSine,
    Poly345,
    Poly13579,
    kMotionProfileCount
};

// The labels of a profile: its combo-box entry, its SettingsBlock name,
// its summary label and its picture's control id.
struct ProfileLabels {
    const char* combo;
    const char* settings;
    const char* summary;
    int picture;
};
// "Unknown" labels for a profile outside the table.
const ProfileLabels& Labels(int profile);

// An unbounded value; anything above kInfiniteShown is shown as "Infinite".
inline constexpr double kUnbounded = 1e300;
inline constexpr double kInfiniteShown = 1e250;

struct ShapeParameters {
    double cv = 0.2, ca = 0.2;     // constant-velocity / -acceleration fractions
    double alpha = 0.1, n = 0.3;   // general modified sine
    double bb = 0, bm = 0;         // 1-3-5-7-9 polynomial jerks
    int relation = 0;              // relations 4 and 5 of the modified sine tie n to 2*alpha
};

struct ShapeFactors {
    double fp = 1, fv = 0, fa = 0, fj = 0, fi = 0, fc = 0;
};

ShapeFactors ComputeShapeFactors(MotionProfile profile, const ShapeParameters& p);

// The profiles whose factors do not depend on shape parameters.
bool HasFixedFactors(MotionProfile profile);

}  // namespace profiles
