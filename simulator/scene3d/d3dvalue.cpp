/*
 * Stores scene numbers as text lines, binds some of them to recorded variables, and keeps an
 * orientation's parameters in step with its rotation matrix. Samples enter through TakeSample or
 * TakeLastSample, which change only the number; the orientation notices them when Update rebuilds
 * the matrix. Reading goes by position, one line per value, so the read order must match the write
 * order. Reading replaces the component objects, so pointers gathered by CollectVariables do not
 * survive a later ReadScenery.
 */
#include "simulator/scene3d/d3dvalue.h"

#include <cfloat>
#include <cmath>

#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"

using scene3d::Mat4;
using scene3d::Vec3;

int D3DValue::CollectVariables(D3DValueList& values)
{
    if (!IsVariable() && !IsAnimated()) return 0;
    values.push_back(this);
    return 1;
}

void D3DValue::WriteScenery(SceneryWriter& out) const { out.Number("value", value); }

// A number that fails to parse gives 0 and leaves the old value in place, because the text is
// parsed into a local first.
int D3DValue::ParseScenery(const std::string& rest)
{
    float v = 0.0f;
    if (!ParseFloat(rest, v)) return 0;
    value = v;
    return 1;
}

namespace {

// Whether the line is a value's as written: "value" and one number, or
// "variable", a name between quotes and one number; nothing after.
bool IsValueLine(const std::string& line)
{
    std::string rest;
    const std::string word = FirstWord(line, &rest);
    if (word == "variable") {
        const std::size_t a = rest.find('"');
        // With no opening quote, b takes over npos from a, so the one test below covers both a
        // missing opening and a missing closing quote.
        const std::size_t b = a == std::string::npos ? a : rest.find('"', a + 1);
        // The first non-blank character must be the opening quote itself; other text before the
        // name makes the line invalid.
        if (b == std::string::npos || rest.find_first_not_of(" \t") != a) return false;
        rest = rest.substr(b + 1);
    } else if (word != "value") {
        return false;
    }
    float v = 0.0f;
    std::size_t end = 0;
    return ParseFloat(rest, v, &end) && rest.find_first_not_of(" \t", end) == std::string::npos;
}

// Only a strict reader objects. The callers still go on to parse the line, so this reports and
// does not steer the result. At most 64 characters of the line are quoted.
void RefuseValueLine(SceneryReader& in, const std::string& line)
{
    if (in.strict && !IsValueLine(line)) in.Refuse("\"" + line.substr(0, 64) + "\" is not a value line");
}

}  // namespace

int D3DValue::ReadScenery(SceneryReader& in)
{
    std::string line, rest;
    if (!in.ReadLine(line)) return 0;
    RefuseValueLine(in, line);
    const std::string word = FirstWord(line, &rest);
    if (word.empty()) return 0;
    if (word == "value") return ParseScenery(rest);
    // A line with any other word counts as read but leaves the value unchanged.
    return 1;
}

D3DVariable::D3DVariable(VariableDataList* l, const std::string& n) : name(n) { Bind(l); }

D3DVariable::~D3DVariable()
{
    // Gives back what Bind acquired, so the list must still exist when a bound variable is
    // destroyed.
    if (data && list) list->Release(name.c_str());
}

void D3DVariable::AppendVariableName(std::string& text) const { text += data ? data->GetName() : name; }

// Uses run 0 only. With five samples the one at index 4 is taken; an unbound variable or an empty
// run keeps its present value.
void D3DVariable::TakeLastSample()
{
    const SampleArray* run = data ? data->GetRun(0) : nullptr;
    if (run && run->GetSize() > 0) value = static_cast<float>((*run)[run->GetSize() - 1]);
}

int D3DVariable::TakeSample(int run, int index)
{
    // A negative run is stopped here before it reaches GetRun. Each failure returns 0 with the
    // value unchanged, whereas a constant's TakeSample reports 1 for any index.
    const SampleArray* samples = data && run >= 0 ? data->GetRun(run) : nullptr;
    if (!samples || index < 0 || index >= samples->GetSize()) return 0;
    value = static_cast<float>((*samples)[index]);
    return 1;
}

// A variable keeps its own name when its plot has not bound it yet, so a
// scene saved before a run keeps its bindings.
void D3DVariable::WriteScenery(SceneryWriter& out) const
{
    std::string n;
    AppendVariableName(n);
    out.Line("variable\t\"" + n + "\"\t" + out.FormatFloat(value));
}

int D3DVariable::ParseScenery(const std::string& rest)
{
    const std::size_t a = rest.find('"');
    const std::size_t b = a == std::string::npos ? a : rest.find('"', a + 1);
    if (b == std::string::npos) return 0;
    // For the text "abc" 2.5, starting at its quote, a is 0 and b is 4, so the name is the three
    // characters from index 1. The name is taken, and bound if there is a list, before the number
    // is parsed.
    name = rest.substr(a + 1, b - a - 1);
    if (list) Bind(list);
    float v = 0.0f;
    if (!ParseFloat(rest.substr(b + 1), v)) return 0;
    value = v;
    return 1;
}

void D3DVariable::Bind(VariableDataList* newList)
{
    VariableData* old = data;
    // ParseScenery has already overwritten the name member when it calls Bind, so the name to
    // release must come from the old data. It is copied before the lists are touched.
    const std::string oldName = old ? old->GetName() : std::string();
    list = newList;
    // Acquiring before releasing means that rebinding to the same name in the same list never
    // passes through a moment without a hold on it. A null list leaves the variable unbound.
    data = list ? list->Acquire(name.c_str(), nullptr) : nullptr;
    if (old && list) list->Release(oldName.c_str());
}

std::unique_ptr<D3DValue> ReadSceneryValue(const std::string& line)
{
    std::string rest;
    const std::string word = FirstWord(line, &rest);
    std::unique_ptr<D3DValue> v;
    if (word == "variable")
        v = std::make_unique<D3DVariable>();
    else
        v = std::make_unique<D3DValue>(0.0f);
    // The parse result is dropped: a line without a usable number still yields an object, so the
    // pointer returned is never null. A variable made here has no list yet and needs a later Bind
    // to follow samples.
    if (word == "value" || word == "variable") v->ParseScenery(rest);
    return v;
}

std::unique_ptr<D3DValue> ReadSceneryValue(SceneryReader& in)
{
    std::string line;
    in.ReadLine(line);
    RefuseValueLine(in, line);
    std::unique_ptr<D3DValue> value = ReadSceneryValue(line);
    // A value bound to a name the model lacks would never move, and be
    // written back among the recorded variables.
    if (in.knows && value && value->IsVariable()) {
        std::string name;
        value->AppendVariableName(name);
        if (!in.knows(name)) in.Refuse("variable \"" + name.substr(0, 64) + "\" names no variable of the model");
    }
    return value;
}

D3DVector::D3DVector(float ax, float ay, float az) :
    x(std::make_unique<D3DValue>(ax)), y(std::make_unique<D3DValue>(ay)), z(std::make_unique<D3DValue>(az))
{}

int D3DVector::CollectVariables(D3DValueList& values)
{
    // All three calls are made before the results are combined; calling them inside the || would
    // stop at the first variable and leave the others out of the list.
    const int a = x->CollectVariables(values), b = y->CollectVariables(values), c = z->CollectVariables(values);
    return a || b || c;
}

void D3DVector::Set(float ax, float ay, float az)
{
    x->SetValue(ax);
    y->SetValue(ay);
    z->SetValue(az);
}

void D3DVector::Normalize()
{
    // The products are formed in double, so large float components do not overflow. A zero or
    // non-finite sum returns early, as dividing by it would give no direction. For (3, 0, 4) the
    // sum is 25, the length 5 and the result (0.6, 0, 0.8).
    const double sq = double(x->Get()) * x->Get() + double(y->Get()) * y->Get() + double(z->Get()) * z->Get();
    if (sq == 1.0 || sq == 0.0 || !std::isfinite(sq)) return;
    const double len = std::sqrt(sq);
    Set(float(x->Get() / len), float(y->Get() / len), float(z->Get() / len));
}

void D3DVector::WriteScenery(SceneryWriter& out) const
{
    x->WriteScenery(out);
    y->WriteScenery(out);
    z->WriteScenery(out);
}

int D3DVector::ReadScenery(SceneryReader& in)
{
    x = ReadSceneryValue(in);
    y = ReadSceneryValue(in);
    z = ReadSceneryValue(in);
    return 1;
}

D3DOrientation::D3DOrientation() = default;

// Direction, up and angles are collected whatever the type, the Euler parameters only while the
// type uses them. The |= form makes sure each call runs.
int D3DOrientation::CollectVariables(D3DValueList& values)
{
    int any = direction.CollectVariables(values);
    any |= up.CollectVariables(values);
    any |= angles.CollectVariables(values);
    if (type == EulerParameters) {
        any |= eulerVector.CollectVariables(values);
        any |= eulerFourth->CollectVariables(values);
    }
    return any;
}

Mat4 D3DOrientation::MatrixOfType() const
{
    Mat4 r = Mat4::Identity();
    switch (type) {
    case DirectX:
    case RotationMatrix: {
        // The x axis is up × direction: up (0, 1, 0) and direction (0, 0, 1) give (1, 0, 0).
        // Lengths are not corrected here; Update does that through NormalizeColumns.
        const Vec3 d = direction.Get(), u = up.Get(), x = scene3d::Cross(u, d);
        for (int i = 0; i < 3; ++i) {
            r.m[i][0] = x[i];
            r.m[i][1] = u[i];
            r.m[i][2] = d[i];
        }
        break;
    }
    case Bryant:
    case Euler: {
        scene3d::EulerAngles e;
        e.order = type == Bryant ? scene3d::kOrderBryant : scene3d::kOrderEuler;
        for (int i = 0; i < 3; ++i) e.a[i] = angles[i].Get();
        r = scene3d::EulerToMatrix(e);
        break;
    }
    case EulerParameters: {
        const Vec3 v = eulerVector.Get();
        const scene3d::Quat q{v.x, v.y, v.z, eulerFourth->Get()};
        // The quaternion, with its scalar part last, goes through Euler angles in the same order
        // that SetOrientationType uses for the way back.
        r = scene3d::EulerToMatrix(scene3d::EulerFromQuaternion(q, scene3d::kOrderEuler));
        break;
    }
    default:
        break;
    }
    return r;
}

int D3DOrientation::Update(int force)
{
    if (type < 0 || type > 4) return 0;
    // Any force other than 0 or 1 is handed back without recomputing.
    if (force != 0 && force != 1) return force;
    if (!force) {
        bool variable = false;
        if (type == DirectX || type == RotationMatrix) variable = direction.AnyVariable() || up.AnyVariable();
        if (type == Bryant || type == Euler) variable = angles.AnyVariable();
        if (type == EulerParameters) variable = eulerVector.AnyVariable() || eulerFourth->IsVariable();
        if (!variable) return 0;
    }
    const Mat4 r = MatrixOfType();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(r.m[i][j]);
    // The columns must be normalised before they are copied back, so that direction and up agree
    // with the matrix. Set changes numbers only, so a component bound to a variable stays bound.
    NormalizeColumns();
    direction.Set(m[0][2], m[1][2], m[2][2]);
    up.Set(m[0][1], m[1][1], m[2][1]);
    return 1;
}

void D3DOrientation::NormalizeColumns()
{
    // Each row here is one column of the matrix. The three fit together: up (0, 1, 0) × direction
    // (1, 0, 0) gives x = (0, 0, -1).
    static const float kFallback[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    for (int c = 0; c < 3; ++c) {
        scene3d::Vector3f v{m[0][c], m[1][c], m[2][c]};
        const float len = scene3d::D3DVectorLength(v);
        // A column that is a unit vector already stays as it is, so that
        // stored orientations read back and write the same numbers.
        if (std::fabs(len - 1.0f) <= 4 * FLT_EPSILON) continue;
        // A length that is zero or not a number fails the comparison and takes the fallback, which
        // avoids a division by zero.
        for (int i = 0; i < 3; ++i) m[i][c] = len > 0.0f ? m[i][c] / len : kFallback[c][i];
    }
}

// The x column is not normalised, so the two vectors need to be perpendicular for it to have unit
// length. Angles and Euler parameters stay as they were; until SetOrientationType derives them
// from the matrix, Update(1) on a type that uses them would bring back the old orientation.
void D3DOrientation::SetFromDirectionAndUp(const Vec3& dir, const Vec3& upVector)
{
    Vec3 d = dir, u = upVector;
    scene3d::Normalize(d);
    scene3d::Normalize(u);
    const Vec3 x = scene3d::Cross(u, d);
    for (int i = 0; i < 3; ++i) {
        m[i][0] = float(x[i]);
        m[i][1] = float(u[i]);
        m[i][2] = float(d[i]);
    }
    direction.Set(d);
    up.Set(u);
}

void D3DOrientation::GetColumns(Vec3& x, Vec3& y, Vec3& z) const
{
    x = {m[0][0], m[1][0], m[2][0]};
    y = {m[0][1], m[1][1], m[2][1]};
    z = {m[0][2], m[1][2], m[2][2]};
}

// The matrix itself does not change, only the parameters that describe it. RotationMatrix and
// unknown types get none rewritten, and Update ignores an unknown type.
void D3DOrientation::SetOrientationType(int t)
{
    type = t;
    Mat4 r = Mat4::Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][j];
    switch (t) {
    case DirectX:
        direction.Set(m[0][2], m[1][2], m[2][2]);
        up.Set(m[0][1], m[1][1], m[2][1]);
        break;
    case Bryant:
    case Euler: {
        const auto e = scene3d::EulerFromMatrix(r, t == Bryant ? scene3d::kOrderBryant : scene3d::kOrderEuler);
        angles.Set(float(e.a[0]), float(e.a[1]), float(e.a[2]));
        break;
    }
    case EulerParameters: {
        const auto q = scene3d::EulerToQuaternion(scene3d::EulerFromMatrix(r, scene3d::kOrderEuler));
        eulerVector.Set(float(q.x), float(q.y), float(q.z));
        eulerFourth->SetValue(float(q.w));
        break;
    }
    default:
        break;
    }
}

// All thirteen values are written whatever the type, since ReadScenery expects them in this order
// before the type line.
void D3DOrientation::WriteScenery(SceneryWriter& out) const
{
    direction.WriteScenery(out);
    up.WriteScenery(out);
    angles.WriteScenery(out);
    eulerVector.WriteScenery(out);
    eulerFourth->WriteScenery(out);
    out.Int("OrientationType", type);
}

int D3DOrientation::ReadScenery(SceneryReader& in)
{
    // Read aside and taken only whole: a block cut short must leave the
    // orientation as it was, not its parts replaced by the lines that
    // happened to follow while the matrix stays built from the old ones
    // (which wrote and read back as a different orientation).
    D3DOrientation read;
    read.direction.ReadScenery(in);
    read.up.ReadScenery(in);
    read.angles.ReadScenery(in);
    read.eulerVector.ReadScenery(in);
    read.eulerFourth = ReadSceneryValue(in);
    std::string line;
    int t = 0;
    if (!in.ReadLine(line) || FirstWord(line) != "OrientationType" || in.RefuseKeyLine(line) || !KeyInt(line, t))
        return 0;
    // Swapping leaves the old components in the local object, which destroys them on return; bound
    // variables among them release their data then.
    direction.Swap(read.direction);
    up.Swap(read.up);
    angles.Swap(read.angles);
    eulerVector.Swap(read.eulerVector);
    eulerFourth.swap(read.eulerFourth);
    // A type beyond the known ones keeps the one there was; the matrix
    // follows the parts read either way.
    if (t >= 0 && t <= 4) type = t;
    // Forced, because Update(0) would skip an orientation made of constants and keep the old
    // matrix.
    Update(1);
    return 1;
}
