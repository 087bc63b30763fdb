// The 3D maths against explicit rotation products, the published gimbal
// cases of the Euler conversions and closed forms.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/scene3d/math3d.h"

namespace scene3d {
namespace {

// Checks the rotation, quaternion, vector and matrix functions against products and values worked
// out by hand. One table of Euler cases drives three parameterised tests: angles to matrix, matrix
// back to angles, and the route through a quaternion, which must agree with both. The other tests
// stand alone and include degenerate input: zero quaternions and vectors, a singular scale and
// parallel directions.
constexpr double kPi = 3.14159265358979323846;

Mat4 Rx(double a) { return Mat4::Rotation({1, 0, 0}, a); }
Mat4 Ry(double a) { return Mat4::Rotation({0, 1, 0}, a); }
Mat4 Rz(double a) { return Mat4::Rotation({0, 0, 1}, a); }

void ExpectMatrixNear(const Mat4& a, const Mat4& b, double tol = 1e-12)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "[" << i << "][" << j << "]";
}

struct EulerCase {
    const char* name;
    int order;
    double in[3];
    // Differs from the input where another triple describes the same rotation. For x-y-x, a middle
    // angle of -0.7 becomes 0.7 when both outer angles move by pi. At a Bryant middle of pi/2 only
    // the sum counts, so 0.3 and 0.4 come back as 0 and 0.7; at -pi/2 only the difference does,
    // 0.4 - 0.3 = 0.1.
    double out[3];  // the angles the matrix gives back
};

// Angles back from the matrix: the conversion's canonical range, and the
// gimbal cases where only the sum or difference survives.
const EulerCase kEulerCases[] = {
    {"BryantGeneral", kOrderBryant, {0.3, -0.7, 1.1}, {0.3, -0.7, 1.1}},
    {"BryantGimbalUp", kOrderBryant, {0.3, kPi / 2, 0.4}, {0.0, kPi / 2, 0.7}},
    {"BryantGimbalDown", kOrderBryant, {0.3, -kPi / 2, 0.4}, {0.0, -kPi / 2, 0.1}},
    {"BryantIdentity", kOrderBryant, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
    {"EulerNegativeMiddle", kOrderEuler, {0.3, -0.7, 1.1}, {0.3 - kPi, 0.7, 1.1 - kPi}},
    {"EulerPositiveMiddle", kOrderEuler, {0.3, 0.7, 1.1}, {0.3, 0.7, 1.1}},
    {"EulerZeroMiddle", kOrderEuler, {0.3, 0.0, 1.1}, {0.0, 0.0, 1.4}},
};

class EulerTable : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerTable, MatrixIsTheProductOfElementaryRotations)
{
    const auto& c = GetParam();
    EulerAngles e;
    e.order = c.order;
    for (int i = 0; i < 3; ++i) e.a[i] = c.in[i];
    // Rotations do not commute, so the factors must stand in the order of the angles. The two
    // conventions differ only in the last axis, z or x.
    const Mat4 expected =
        c.order == kOrderBryant ? Rx(c.in[0]) * Ry(c.in[1]) * Rz(c.in[2]) : Rx(c.in[0]) * Ry(c.in[1]) * Rx(c.in[2]);
    ExpectMatrixNear(EulerToMatrix(e), expected);
}

TEST_P(EulerTable, MatrixGivesBackTheCanonicalAngles)
{
    const auto& c = GetParam();
    EulerAngles e;
    e.order = c.order;
    for (int i = 0; i < 3; ++i) e.a[i] = c.in[i];
    const EulerAngles back = EulerFromMatrix(EulerToMatrix(e), c.order);
    EXPECT_EQ(back.order, c.order);
    // Looser than the matrix tolerance: where a sine is close to 1, a rounding error of 1e-16 can
    // shift the angle by about 1e-8.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.a[i], c.out[i], 1e-6) << i;
}

TEST_P(EulerTable, QuaternionAgreesWithMatrix)
{
    const auto& c = GetParam();
    EulerAngles e;
    e.order = c.order;
    for (int i = 0; i < 3; ++i) e.a[i] = c.in[i];
    const Quat q = EulerToQuaternion(e);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-12);
    // Compares matrices and not quaternion components, because q and -q are the same rotation.
    ExpectMatrixNear(QuaternionToMatrix(q), EulerToMatrix(e));
    const EulerAngles back = EulerFromQuaternion(q, c.order);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.a[i], c.out[i], 1e-6) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, EulerTable, ::testing::ValuesIn(kEulerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Quaternion, ZeroGivesIdentity) { ExpectMatrixNear(QuaternionToMatrix({0, 0, 0, 0}), Mat4::Identity()); }

TEST(Quaternion, MatrixRoundTripIncludingHalfTurns)
{
    // The last two axes are not of unit length, so the rotation must normalise them.
    const Vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {-1, 0.5, 0.25}};
    // At pi the w component is 0 and the matrix is symmetric, so the axis cannot be read from
    // differences of its off-diagonal elements.
    const double angles[] = {0.0, 0.4, kPi / 2, 2.5, kPi};
    for (const Vec3& axis : axes)
        for (double angle : angles) {
            const Mat4 m = Mat4::Rotation(axis, angle);
            ExpectMatrixNear(QuaternionToMatrix(QuaternionFromMatrix(m)), m, 1e-12);
        }
}

TEST(AxisAngle, RoundTripAndKnownMatrix)
{
    // A quarter turn about z takes x to y.
    const Mat4 m = Mat4::Rotation({0, 0, 2}, kPi / 2);
    const Vec3 p = m.TransformPoint({1, 0, 0});
    EXPECT_NEAR(p.x, 0.0, 1e-15);
    EXPECT_NEAR(p.y, 1.0, 1e-15);
    Vec3 axis;
    double angle = 0.0;
    QuaternionToAxisAngle(QuaternionFromMatrix(Mat4::Rotation({1, 2, 3}, 2.0)), axis, angle);
    EXPECT_NEAR(angle, 2.0, 1e-12);
    const double n = std::sqrt(14.0);
    EXPECT_NEAR(axis.x, 1 / n, 1e-12);
    EXPECT_NEAR(axis.y, 2 / n, 1e-12);
    EXPECT_NEAR(axis.z, 3 / n, 1e-12);
    // A zero quaternion has no axis, so only the angle is checked.
    QuaternionToAxisAngle({0, 0, 0, 0}, axis, angle);
    EXPECT_EQ(angle, 0.0);
}

TEST(Vectors, LengthOfHugeComponentsDoesNotOverflow)
{
    // Each square is 1e60, far beyond the float range, although the length itself, about 1.73e30,
    // fits.
    EXPECT_FLOAT_EQ(D3DVectorLength({1e30f, 1e30f, 1e30f}), float(1e30 * std::sqrt(3.0)));
    EXPECT_FLOAT_EQ(D3DVectorLength({3e38f, 3e38f, 0.0f}), float(3e38 * std::sqrt(2.0)));
    EXPECT_DOUBLE_EQ(Length({3, 4, 12}), 13.0);
}

TEST(Vectors, NormalizeLeavesZeroUnchanged)
{
    Vector3f z{};
    EXPECT_EQ(D3DVectorNormalize(z), 0);
    EXPECT_EQ(z.x, 0.0f);
    Vector3f v{0, 3, 4};
    EXPECT_EQ(D3DVectorNormalize(v), 1);
    EXPECT_FLOAT_EQ(v.y, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    Vec3 nan{std::nan(""), 0, 0};
    // NaN compares unequal to everything, so a plain check for zero length would let this vector
    // through.
    EXPECT_FALSE(Normalize(nan));
}

TEST(Vectors, CrossOfAxes)
{
    Vector3f out;
    D3DVectorCross(out, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(out.z, 1.0f);
    // The output may alias an input.
    Vector3f a{0, 1, 0};
    D3DVectorCross(a, a, {0, 0, 1});
    EXPECT_EQ(a.x, 1.0f);
    // Catches a result written too early: with a.x already overwritten by 1, y would come out as 0
    // * 0 - 1 * 1 = -1.
    EXPECT_EQ(a.y, 0.0f);
}

TEST(Matrix, AffineInverse)
{
    const Mat4 m = Mat4::Translation({1, -2, 3}) * Mat4::Rotation({1, 1, 0}, 0.7) * Mat4::Scale({2, 3, 0.5});
    Mat4 inv;
    ASSERT_TRUE(m.InverseAffine(inv));
    ExpectMatrixNear(m * inv, Mat4::Identity());
    // A zero factor flattens y, which no inverse can restore.
    EXPECT_FALSE(Mat4::Scale({1, 0, 1}).InverseAffine(inv));
}

TEST(Orientation, DirectionUpColumns)
{
    Mat4 r;
    ASSERT_TRUE(OrientationFromDirectionUp({0, 0, 5}, {0, 2, 0}, r));
    ExpectMatrixNear(r, Mat4::Identity());
    // Up is made perpendicular to the direction.
    ASSERT_TRUE(OrientationFromDirectionUp({1, 0, 0}, {1, 1, 0}, r));
    EXPECT_NEAR(r.m[1][1], 1.0, 1e-15);
    EXPECT_NEAR(r.m[0][2], 1.0, 1e-15);
    // Column 0 is up × direction: (0, 1, 0) × (1, 0, 0) = (0, 0, -1).
    EXPECT_NEAR(r.m[2][0], -1.0, 1e-15);
    EXPECT_FALSE(OrientationFromDirectionUp({0, 1, 0}, {0, 2, 0}, r));
    EXPECT_FALSE(OrientationFromDirectionUp({0, 0, 0}, {0, 1, 0}, r));
}

}  // namespace
}  // namespace scene3d
