// Scene values: orientation forms converted both ways against products of
// elementary rotations, the fallbacks of degenerate orientations, and the
// binding of values to recorded variables by name.

#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "simulator/plots/variabledata.h"
#include "simulator/scene3d/d3dvalue.h"

namespace {

using scene3d::Mat4;
using scene3d::Vec3;

Mat4 Rx(double a) { return Mat4::Rotation({1, 0, 0}, a); }
Mat4 Ry(double a) { return Mat4::Rotation({0, 1, 0}, a); }
Mat4 Rz(double a) { return Mat4::Rotation({0, 0, 1}, a); }

// GetColumns gives columns while Mat4 is indexed row first, so c[j][i] is held against m.m[i][j].
void ExpectColumns(const D3DOrientation& o, const Mat4& m, double tolerance)
{
    Vec3 c[3];
    o.GetColumns(c[0], c[1], c[2]);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[j][i], m.m[i][j], tolerance) << "column " << j << " row " << i;
}

struct OrientationCase {
    const char* name;
    double a1, a2, a3;
};

class OrientationForms : public ::testing::TestWithParam<OrientationCase> {};

// Bryant angles give Rx·Ry·Rz; every other form reproduces that matrix,
// and the Euler form's own angles give Rx·Ry·Rx.
TEST_P(OrientationForms, ConvertBothWays)
{
    const auto& c = GetParam();
    D3DOrientation o;
    o.Angles().Set(float(c.a1), float(c.a2), float(c.a3));
    ASSERT_EQ(o.Update(1), 1);
    // The orientation was given floats, so the reference product uses the same rounded angles.
    const Mat4 bryant = Rx(float(c.a1)) * Ry(float(c.a2)) * Rz(float(c.a3));
    ExpectColumns(o, bryant, 2e-6);
    // Each form is converted from the one before it, not from the start, so errors can add up and
    // the tolerance is ten times wider. Ending with Bryant closes the circle.
    for (int type : {D3DOrientation::DirectX, D3DOrientation::Euler, D3DOrientation::EulerParameters,
                     D3DOrientation::RotationMatrix, D3DOrientation::Bryant}) {
        o.SetOrientationType(type);
        ASSERT_EQ(o.Update(1), 1);
        ExpectColumns(o, bryant, 2e-5);
    }
    // The loop ended in Bryant form, so the orientation must be converted again before its angles
    // can be read as Euler angles.
    o.SetOrientationType(D3DOrientation::Euler);
    const Vec3 e = o.Angles().Get();
    ExpectColumns(o, Rx(e.x) * Ry(e.y) * Rx(e.z), 2e-5);
    o.SetOrientationType(D3DOrientation::EulerParameters);
    const Vec3 q = o.EulerVector().Get();
    const double w = o.EulerFourth().Get();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + w * w, 1.0, 1e-5);
}

// When the middle angle is a quarter turn, the first and third Bryant turns share an axis and only
// their sum, 0.2 + 0.1 = 0.3, is determined. Zero is the like case for the Euler form, whose outer
// turns are both about x. This is why the test compares matrices and not angles.
INSTANTIATE_TEST_SUITE_P(Angles, OrientationForms,
                         ::testing::Values(OrientationCase{"Zero", 0, 0, 0}, OrientationCase{"General", 0.3, -0.7, 1.1},
                                           OrientationCase{"Large", 2.5, 0.4, -2.9},
                                           OrientationCase{"GimbalLock", 0.2, 1.5707963267948966, 0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Orientation, DegenerateDirectionAndUpFallBack)
{
    D3DOrientation o;
    o.SetOrientationType(D3DOrientation::DirectX);
    o.Direction().Set(0, 0, 0);
    o.Up().Set(0, 0, 0);
    ASSERT_EQ(o.Update(1), 1);
    Vec3 x, y, z;
    o.GetColumns(x, y, z);
    // The fallback is a quarter turn about y, with the columns (0, 0, -1), (0, 1, 0) and (1, 0,
    // 0).
    EXPECT_EQ(x.z, -1.0);
    EXPECT_EQ(y.y, 1.0);
    EXPECT_EQ(z.x, 1.0);
}

TEST(Orientation, UpdateFollowsForceAndVariables)
{
    D3DOrientation o;
    EXPECT_EQ(o.Update(0), 0);  // constants only
    EXPECT_EQ(o.Update(2), 2);  // neither 0 nor 1: no work
    // A variable may change between calls, so one such part makes even an unforced Update do the
    // work.
    o.Angles().SetY(std::make_unique<D3DVariable>());
    EXPECT_EQ(o.Update(0), 1);
    o.SetOrientationType(9);
    EXPECT_EQ(o.Update(1), 0);
}

TEST(Orientation, TextKeepsTypeForNumbersOutOfRange)
{
    D3DOrientation o;
    o.SetOrientationType(D3DOrientation::Euler);
    std::ostringstream text;
    SceneryWriter out(text);
    o.WriteScenery(out);
    std::string written = text.str();
    // 17 is the length of the key, the tab and one digit, so just the type changes, from 2 to 7.
    // Reading still succeeds, and the new orientation keeps the Bryant type it was made with.
    written.replace(written.rfind("OrientationType\t2"), 17, "OrientationType\t7");
    std::istringstream in(written);
    SceneryReader reader(in);
    D3DOrientation back;
    ASSERT_EQ(back.ReadScenery(reader), 1);
    EXPECT_EQ(back.GetOrientationType(), D3DOrientation::Bryant);
    // One value line is too few for an orientation, so this reading fails.
    std::istringstream missing("value\t0\n");
    SceneryReader bad(missing);
    EXPECT_EQ(back.ReadScenery(bad), 0);
}

TEST(SceneValues, ValueLines)
{
    struct Case {
        const char* line;
        bool variable;
        float value;
        const char* name;
    } cases[] = {{"value\t2.5", false, 2.5f, ""},
                 {"variable\t\"x[1]\"\t-3", true, -3.0f, "x[1]"},
                 {"variable\t\"nameless", true, 0.0f, ""},
                 {"valueless", false, 0.0f, ""},
                 {"value\tabc", false, 0.0f, ""},
                 {"value\t1e40", false, 0.0f, ""}};
    // A line that cannot be read still yields a value object: without the closing quote a variable
    // with no name, without the tab a constant 0, and for 1e40, too large for a float, also 0.
    for (const Case& c : cases) {
        auto v = ReadSceneryValue(c.line);
        EXPECT_EQ(v->IsVariable() != 0, c.variable) << c.line;
        EXPECT_EQ(v->Get(), c.value) << c.line;
        if (c.variable) {
            EXPECT_EQ(static_cast<D3DVariable*>(v.get())->GetName(), c.name) << c.line;
        }
    }
}

TEST(SceneValues, VariablesBindByNameAndTakeSamples)
{
    VariableDataList list;
    VariableData* theta = list.Acquire("theta", nullptr);
    theta->NewRun();
    for (double v : {1.0, 2.0, 3.0}) theta->Record(v);
    theta->NewRun();
    theta->Record(7.0);
    {
        D3DVariable v(&list, "theta");
        // One reference comes from Acquire above and one from the variable, which gives its own
        // back at the end of the block.
        EXPECT_EQ(theta->referenceCount, 2);
        v.Bind(&list);  // rebinding the same name keeps the count
        EXPECT_EQ(theta->referenceCount, 2);
        v.TakeLastSample();
        EXPECT_EQ(v.Get(), 7.0f);
        // Runs count back from the newest: 0 is the one holding 7, and 1 is the one before it with
        // 1, 2, 3, whose sample 2 is 3. Sample 3 and run 2 do not exist, so those calls return 0
        // and leave the value alone.
        EXPECT_EQ(v.TakeSample(1, 2), 1);
        EXPECT_EQ(v.Get(), 3.0f);
        EXPECT_EQ(v.TakeSample(1, 3), 0);
        EXPECT_EQ(v.TakeSample(2, 0), 0);
        EXPECT_EQ(v.Get(), 3.0f);
        std::ostringstream text;
        SceneryWriter out(text);
        v.WriteScenery(out);
        EXPECT_EQ(text.str(), "variable\t\"theta\"\t3\n");
    }
    EXPECT_EQ(theta->referenceCount, 1);

    // Not recorded: bound to new, empty data, the number stays.
    auto unknown = ReadSceneryValue("variable\t\"omega\"\t4");
    auto* omega = static_cast<D3DVariable*>(unknown.get());
    omega->Bind(&list);
    omega->TakeLastSample();
    EXPECT_EQ(omega->TakeSample(0, 0), 0);
    EXPECT_EQ(omega->Get(), 4.0f);

    // An unbound variable keeps its name in the text.
    auto unbound = ReadSceneryValue("variable\t\"phi\"\t0.5");
    std::ostringstream text;
    SceneryWriter out(text);
    unbound->WriteScenery(out);
    EXPECT_EQ(text.str(), "variable\t\"phi\"\t0.5\n");
}

}  // namespace
