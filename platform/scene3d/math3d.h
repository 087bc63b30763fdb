#pragma once
// 3D maths of the scene: vectors, 4x4 matrices for column vectors
// (indexed [row][column]), quaternions, Euler angles in the order codes of
// Shoemake's conversion (Graphics Gems IV) and axis-angle pairs.

#include "platform/scene3d/export.h"

namespace scene3d {

struct KVX_SCENE3D_API Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
    Vec3() = default;
    Vec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
};

KVX_SCENE3D_API double Dot(const Vec3& a, const Vec3& b);
KVX_SCENE3D_API Vec3 Cross(const Vec3& a, const Vec3& b);
// Overflow-safe length (scaled by the mean magnitude).
KVX_SCENE3D_API double Length(const Vec3& v);
// False for a zero (or non-finite) vector, which is left unchanged.
KVX_SCENE3D_API bool Normalize(Vec3& v);

// Single-precision vector of the scene's stored values.
struct Vector3f {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
KVX_SCENE3D_API float D3DVectorLength(const Vector3f& v);
// 1 when normalised, 0 for a zero vector (left unchanged).
KVX_SCENE3D_API int D3DVectorNormalize(Vector3f& v);
KVX_SCENE3D_API void D3DVectorCross(Vector3f& out, const Vector3f& a, const Vector3f& b);

struct KVX_SCENE3D_API Mat4 {
    double m[4][4];
    static Mat4 Identity();
    static Mat4 Translation(const Vec3& t);
    static Mat4 Scale(const Vec3& s);
    // Right-handed rotation about a unit axis by an angle in radians.
    static Mat4 Rotation(const Vec3& axis, double angle);
    Mat4 operator*(const Mat4& o) const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const;
    Vec3 Column(int c) const { return {m[0][c], m[1][c], m[2][c]}; }
    // Inverse of an affine matrix; false (and identity) when singular.
    bool InverseAffine(Mat4& out) const;
};

struct Quat {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

// Order codes: bit 0 frame (1 rotating axes), bit 1 repetition, bit 2 odd
// parity, bits 3-4 the inner axis.
constexpr int kOrderBryant = 21;  // Rx(a1)·Ry(a2)·Rz(a3)
constexpr int kOrderEuler = 3;    // Rx(a1)·Ry(a2)·Rx(a3)

struct EulerAngles {
    double a[3] = {0.0, 0.0, 0.0};
    int order = kOrderBryant;
};

KVX_SCENE3D_API Mat4 EulerToMatrix(const EulerAngles& e);
KVX_SCENE3D_API EulerAngles EulerFromMatrix(const Mat4& m, int order);
KVX_SCENE3D_API Quat EulerToQuaternion(const EulerAngles& e);
KVX_SCENE3D_API EulerAngles EulerFromQuaternion(const Quat& q, int order);

// A zero quaternion gives the identity.
KVX_SCENE3D_API Mat4 QuaternionToMatrix(const Quat& q);
// Unit quaternion of a rotation matrix, w >= 0.
KVX_SCENE3D_API Quat QuaternionFromMatrix(const Mat4& m);
// A zero axis gives the identity.
KVX_SCENE3D_API Quat QuaternionFromAxisAngle(const Vec3& axis, double angle);
// Angle in [0, pi]; the axis is (1, 0, 0) for the identity.
KVX_SCENE3D_API void QuaternionToAxisAngle(const Quat& q, Vec3& axis, double& angle);

// Rotation whose columns are the x axis, the up axis and the direction:
// x = up × dir, then up = dir × x. False when dir is zero or parallel to up.
KVX_SCENE3D_API bool OrientationFromDirectionUp(const Vec3& dir, const Vec3& up, Mat4& out);

}  // namespace scene3d
