/*
 * Vector, matrix, quaternion and Euler-angle arithmetic for the scene. Matrices act on column
 * vectors, with the translation in the last column, and angles are in radians. Axis-angle
 * rotations become matrices by way of a quaternion, and quaternions become Euler angles by way of
 * a matrix. The Euler conversions share one decoding of the axis order, so their swaps and sign
 * changes must stay in step.
 */
#include "platform/scene3d/math3d.h"

#include <cmath>
#include <utility>

namespace scene3d {

double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Divides by the mean magnitude m before squaring, so that very large or very small components
// neither overflow nor vanish in the squares. For (3, 4, 0) m is 7/3, the scaled vector (9/7,
// 12/7, 0) has length 15/7, and 7/3 times that is 5.
double Length(const Vec3& v)
{
    const double m = (std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z)) / 3.0;
    if (m == 0.0) return 0.0;
    const double x = v.x / m, y = v.y / m, z = v.z / m;
    return m * std::sqrt(x * x + y * y + z * z);
}

bool Normalize(Vec3& v)
{
    const double l = Length(v);
    // A zero, infinite or NaN length leaves v as it was.
    if (l == 0.0 || !std::isfinite(l)) return false;
    v = v * (1.0 / l);
    return true;
}

float D3DVectorLength(const Vector3f& v)
{
    // Summed in double: the mean of three huge floats may overflow in float.
    const double m = (std::fabs(double(v.x)) + std::fabs(double(v.y)) + std::fabs(double(v.z))) / 3.0;
    if (m == 0.0) return 0.0f;
    const double x = v.x / m, y = v.y / m, z = v.z / m;
    return float(m * std::sqrt(x * x + y * y + z * z));
}

int D3DVectorNormalize(Vector3f& v)
{
    const float l = D3DVectorLength(v);
    if (l == 0.0f) return 0;
    v.x /= l;
    v.y /= l;
    v.z /= l;
    return 1;
}

void D3DVectorCross(Vector3f& out, const Vector3f& a, const Vector3f& b)
{
    // Built in a temporary so that out may be the same vector as a or b.
    const Vector3f r{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    out = r;
}

Mat4 Mat4::Identity()
{
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = i == j ? 1.0 : 0.0;
    return r;
}

Mat4 Mat4::Translation(const Vec3& t)
{
    Mat4 r = Identity();
    r.m[0][3] = t.x;
    r.m[1][3] = t.y;
    r.m[2][3] = t.z;
    return r;
}

Mat4 Mat4::Scale(const Vec3& s)
{
    Mat4 r = Identity();
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

Mat4 Mat4::Rotation(const Vec3& axis, double angle)
{
    return QuaternionToMatrix(QuaternionFromAxisAngle(axis, angle));
}

// The right-hand matrix acts first on a point: (A * B) applied to p is A applied to B applied to
// p.
Mat4 Mat4::operator*(const Mat4& o) const
{
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

// Takes the bottom row as 0 0 0 1: it is not read, and there is no division by w.
Vec3 Mat4::TransformPoint(const Vec3& p) const
{
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vec3 Mat4::TransformDirection(const Vec3& d) const
{
    return {m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z, m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z,
            m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z};
}

bool Mat4::InverseAffine(Mat4& out) const
{
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    out = Identity();
    if (det == 0.0 || !std::isfinite(det)) return false;
    const double inv = 1.0 / det;
    out.m[0][0] = (e * i - f * h) * inv;
    out.m[0][1] = (c * h - b * i) * inv;
    out.m[0][2] = (b * f - c * e) * inv;
    out.m[1][0] = (f * g - d * i) * inv;
    out.m[1][1] = (a * i - c * g) * inv;
    out.m[1][2] = (c * d - a * f) * inv;
    out.m[2][0] = (d * h - e * g) * inv;
    out.m[2][1] = (b * g - a * h) * inv;
    out.m[2][2] = (a * e - b * d) * inv;
    const Vec3 t = out.TransformDirection({m[0][3], m[1][3], m[2][3]});
    out.m[0][3] = -t.x;
    out.m[1][3] = -t.y;
    out.m[2][3] = -t.z;
    return true;
}

namespace {

// Shoemake's order decoding.
struct Order {
    int i, j, k;
    bool odd, repeat, rotating;
};

// Bit 0 marks rotating axes, bit 1 a first axis that is used again as the last, bit 2 an odd axis
// sequence, and bits 3 and 4 the first axis. Code 0 gives x, y, z; code 12 has first axis 1 and
// the odd bit, so i, j, k are 1, 0, 2: y, x, z. The masks keep the table indices in range for any
// code.
Order Decode(int code)
{
    static const int safe[4] = {0, 1, 2, 0};
    static const int next[4] = {1, 2, 0, 1};
    Order o{};
    o.rotating = (code & 1) != 0;
    o.repeat = ((code >> 1) & 1) != 0;
    o.odd = ((code >> 2) & 1) != 0;
    o.i = safe[(code >> 3) & 3];
    o.j = next[o.i + (o.odd ? 1 : 0)];
    o.k = next[o.i + 1 - (o.odd ? 1 : 0)];
    return o;
}

// 16 × single-precision epsilon.
constexpr double kGimbalThreshold = 1.0 / 524288.0;

}  // namespace

Mat4 EulerToMatrix(const EulerAngles& e)
{
    const Order o = Decode(e.order);
    double ti = e.a[0], tj = e.a[1], th = e.a[2];
    // Turns about rotating axes equal the same turns about fixed axes in reverse order, so
    // swapping the outer angles lets one set of formulas serve both.
    if (o.rotating) std::swap(ti, th);
    // An odd sequence makes i, j, k a left-handed set, in which each turn changes its sense.
    if (o.odd) {
        ti = -ti;
        tj = -tj;
        th = -th;
    }
    const double ci = std::cos(ti), cj = std::cos(tj), ch = std::cos(th);
    const double si = std::sin(ti), sj = std::sin(tj), sh = std::sin(th);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    Mat4 r = Mat4::Identity();
    double(&M)[4][4] = r.m;
    const int i = o.i, j = o.j, k = o.k;
    if (o.repeat) {
        M[i][i] = cj;
        M[i][j] = sj * si;
        M[i][k] = sj * ci;
        M[j][i] = sj * sh;
        M[j][j] = -cj * ss + cc;
        M[j][k] = -cj * cs - sc;
        M[k][i] = -sj * ch;
        M[k][j] = cj * sc + cs;
        M[k][k] = cj * cc - ss;
    } else {
        M[i][i] = cj * ch;
        M[i][j] = sj * sc - cs;
        M[i][k] = sj * cc + ss;
        M[j][i] = cj * sh;
        M[j][j] = sj * ss + cc;
        M[j][k] = sj * cs - sc;
        M[k][i] = -sj;
        M[k][j] = cj * si;
        M[k][k] = cj * ci;
    }
    return r;
}

// Reads the angles back from the entries that EulerToMatrix fills, and expects a pure rotation
// without scale. The angles may differ from those that made the matrix, but describe the same
// rotation.
EulerAngles EulerFromMatrix(const Mat4& mat, int order)
{
    const Order o = Decode(order);
    const auto& M = mat.m;
    const int i = o.i, j = o.j, k = o.k;
    EulerAngles e;
    e.order = order;
    if (o.repeat) {
        const double sy = std::sqrt(M[i][j] * M[i][j] + M[i][k] * M[i][k]);
        if (sy > kGimbalThreshold) {
            e.a[0] = std::atan2(M[i][j], M[i][k]);
            e.a[1] = std::atan2(sy, M[i][i]);
            e.a[2] = std::atan2(M[j][i], -M[k][i]);
        } else {
            e.a[0] = std::atan2(-M[j][k], M[j][j]);
            e.a[1] = std::atan2(sy, M[i][i]);
            e.a[2] = 0.0;
        }
    } else {
        const double cy = std::sqrt(M[i][i] * M[i][i] + M[j][i] * M[j][i]);
        if (cy > kGimbalThreshold) {
            e.a[0] = std::atan2(M[k][j], M[k][k]);
            e.a[1] = std::atan2(-M[k][i], cy);
            e.a[2] = std::atan2(M[j][i], M[i][i]);
        } else {
            // Here the first and last turns share one axis and only their combination can be told,
            // so the first angle takes all of it. With order 0, angles of 50, 90 and 20 degrees
            // come back as 30, 90 and 0.
            e.a[0] = std::atan2(-M[j][k], M[j][j]);
            e.a[1] = std::atan2(-M[k][i], cy);
            e.a[2] = 0.0;
        }
    }
    if (o.odd) {
        e.a[0] = -e.a[0];
        e.a[1] = -e.a[1];
        e.a[2] = -e.a[2];
    }
    if (o.rotating) std::swap(e.a[0], e.a[2]);
    return e;
}

Quat EulerToQuaternion(const EulerAngles& e)
{
    const Order o = Decode(e.order);
    double ti = e.a[0], tj = e.a[1], th = e.a[2];
    if (o.rotating) std::swap(ti, th);
    // Only the middle angle and, at the end, the j component change sign for an odd sequence; this
    // gives the same rotation as the three negated angles in EulerToMatrix.
    if (o.odd) tj = -tj;
    ti *= 0.5;
    tj *= 0.5;
    th *= 0.5;
    const double ci = std::cos(ti), cj = std::cos(tj), ch = std::cos(th);
    const double si = std::sin(ti), sj = std::sin(tj), sh = std::sin(th);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    double q[3];
    double w;
    if (o.repeat) {
        q[o.i] = cj * (cs + sc);
        q[o.j] = sj * (cc + ss);
        q[o.k] = sj * (cs - sc);
        w = cj * (cc - ss);
    } else {
        q[o.i] = cj * sc - sj * cs;
        q[o.j] = cj * ss + sj * cc;
        q[o.k] = cj * cs - sj * sc;
        w = cj * cc + sj * ss;
    }
    if (o.odd) q[o.j] = -q[o.j];
    return {q[0], q[1], q[2], w};
}

Mat4 QuaternionToMatrix(const Quat& q)
{
    const double n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Dividing by the squared length allows quaternions that are not of unit length; a zero one
    // gives the identity. For (0, 0, 1, 1) n is 2 and s is 1, which yields a quarter turn about z.
    const double s = n > 0.0 ? 2.0 / n : 0.0;
    const double xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const double wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const double xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const double yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    Mat4 r = Mat4::Identity();
    r.m[0][0] = 1.0 - (yy + zz);
    r.m[0][1] = xy - wz;
    r.m[0][2] = xz + wy;
    r.m[1][0] = xy + wz;
    r.m[1][1] = 1.0 - (xx + zz);
    r.m[1][2] = yz - wx;
    r.m[2][0] = xz - wy;
    r.m[2][1] = yz + wx;
    r.m[2][2] = 1.0 - (xx + yy);
    return r;
}

EulerAngles EulerFromQuaternion(const Quat& q, int order) { return EulerFromMatrix(QuaternionToMatrix(q), order); }

Quat QuaternionFromMatrix(const Mat4& mat)
{
    const auto& M = mat.m;
    const double trace = M[0][0] + M[1][1] + M[2][2];
    Quat q;
    // Each branch divides by four times the component it takes from the diagonal, so the case is
    // chosen to keep that component well away from zero. A half turn about z has the diagonal -1,
    // -1, 1: the trace is -1, the last branch gets s = 4, and z becomes 1 with w 0.
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        q.w = 0.25 * s;
        q.x = (M[2][1] - M[1][2]) / s;
        q.y = (M[0][2] - M[2][0]) / s;
        q.z = (M[1][0] - M[0][1]) / s;
    } else if (M[0][0] > M[1][1] && M[0][0] > M[2][2]) {
        const double s = std::sqrt(1.0 + M[0][0] - M[1][1] - M[2][2]) * 2.0;
        q.w = (M[2][1] - M[1][2]) / s;
        q.x = 0.25 * s;
        q.y = (M[0][1] + M[1][0]) / s;
        q.z = (M[0][2] + M[2][0]) / s;
    } else if (M[1][1] > M[2][2]) {
        const double s = std::sqrt(1.0 + M[1][1] - M[0][0] - M[2][2]) * 2.0;
        q.w = (M[0][2] - M[2][0]) / s;
        q.x = (M[0][1] + M[1][0]) / s;
        q.y = 0.25 * s;
        q.z = (M[1][2] + M[2][1]) / s;
    } else {
        const double s = std::sqrt(1.0 + M[2][2] - M[0][0] - M[1][1]) * 2.0;
        q.w = (M[1][0] - M[0][1]) / s;
        q.x = (M[0][2] + M[2][0]) / s;
        q.y = (M[1][2] + M[2][1]) / s;
        q.z = 0.25 * s;
    }
    // q and -q are the same rotation; the one with w not negative is returned.
    if (q.w < 0.0) q = {-q.x, -q.y, -q.z, -q.w};
    return q;
}

Quat QuaternionFromAxisAngle(const Vec3& axis, double angle)
{
    Vec3 a = axis;
    if (!Normalize(a)) return {};
    const double s = std::sin(angle * 0.5);
    return {a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5)};
}

void QuaternionToAxisAngle(const Quat& q, Vec3& axis, double& angle)
{
    Quat u = q;
    const double n = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z + u.w * u.w);
    if (n == 0.0 || !std::isfinite(n)) {
        axis = {1.0, 0.0, 0.0};
        angle = 0.0;
        return;
    }
    u = {u.x / n, u.y / n, u.z / n, u.w / n};
    // Keeps the angle within 0 to π: 270 degrees about z comes back as 90 degrees about -z.
    if (u.w < 0.0) u = {-u.x, -u.y, -u.z, -u.w};
    const double s = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    angle = 2.0 * std::atan2(s, u.w);
    // Without a turn there is no axis to find; x stands in, which also avoids dividing by zero.
    if (s == 0.0)
        axis = {1.0, 0.0, 0.0};
    else
        axis = {u.x / s, u.y / s, u.z / s};
}

bool OrientationFromDirectionUp(const Vec3& dir, const Vec3& up, Mat4& out)
{
    Vec3 d = dir;
    if (!Normalize(d)) return false;
    // up need not be perpendicular to dir, but a parallel or zero up makes this product zero and
    // is refused with out untouched. For dir z and up y, x comes out as (1, 0, 0) and the matrix
    // is the identity.
    Vec3 x = Cross(up, d);
    if (!Normalize(x)) return false;
    // Already of unit length, since d and x are perpendicular unit vectors; this is up without its
    // part along dir.
    const Vec3 y = Cross(d, x);
    out = Mat4::Identity();
    for (int r = 0; r < 3; ++r) {
        out.m[r][0] = x[r];
        out.m[r][1] = y[r];
        out.m[r][2] = d[r];
    }
    return true;
}

}  // namespace scene3d
