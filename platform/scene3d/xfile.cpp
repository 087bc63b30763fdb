/*
 * Loads X files and evaluates their animation keys into matrices. Loading runs in a fixed order:
 * read the bytes, have PrepareXFileData check and unpack them, then pass the plain data to the
 * importer module. For animation, Bracket finds the keys around a time, FrameAt blends them into a
 * frame's transform, and MotionAt and PartMotionAt express that as a motion relative to the
 * geometry as it was built.
 */
#include "platform/scene3d/xfile.h"

#include <algorithm>
#include <cmath>

#include "platform/inputfile.h"
#include "platform/scene3d/lazymodule.h"
#include "platform/scene3d/modules/entrypoints.h"
#include "platform/scene3d/xfilescan.h"

namespace scene3d {

bool LoadXFile(const std::string& path, XFileContents& contents, std::string* error)
{
    // Cleared first, so the caller's earlier contents are lost even when loading fails.
    contents = XFileContents();
    // Read once, bounded and without blocking on a pipe; the counts the file
    // declares are checked against its data (which also tells an X file by
    // its magic) before the importer sizes anything by them.
    std::string data, plain, why;
    if (!platform::ReadRegularFile(path, kMaxXFileBytes, data, why)) {
        if (error) *error = "The X file cannot be read: " + why;
        return false;
    }
    std::string place;
    if (!PrepareXFileData(data, plain, why, &place)) {
        if (error) *error = why + " (the X file \"" + path + "\"" + (place.empty() ? "" : " at " + place) + ")";
        return false;
    }
    // Frees the raw bytes before the import, which needs only the plain copy.
    data = std::string();
    // The importer is large: its module is opened on the first X file.
    static LazyModule module(KVX_SCENE3D_XFILE_MODULE, KVX_SCENE3D_XFILE_ENTRY);
    const auto read = reinterpret_cast<Kvx3dReadXFile>(module.Entry());
    if (!read) {
        if (error) *error = "The X file reader cannot be loaded.";
        return false;
    }
    std::string reason;
    if (read(&plain, &contents, &reason)) return true;
    // The reader may have filled part of the contents before it failed.
    contents = XFileContents();
    if (error) *error = reason + " (the X file \"" + path + "\")";
    return false;
}

namespace {

// The two keys around t and the fraction between them; false without keys.
template <class V>
bool Bracket(const std::vector<std::pair<double, V>>& keys, double t, const V*& a, const V*& b, double& f)
{
    if (keys.empty()) return false;
    a = b = &keys.front().second;
    f = 0.0;
    if (!(t > keys.front().first)) return true;  // also NaN
    if (t >= keys.back().first) {
        a = b = &keys.back().second;
        return true;
    }
    // Expects keys in ascending time. The scan stops at the last key at the latest, as t lies
    // before it. With keys at 0, 10 and 20, t = 15 gives i = 2 and f = 0.5.
    std::size_t i = 1;
    while (i < keys.size() && keys[i].first <= t) ++i;
    const double t0 = keys[i - 1].first, t1 = keys[i].first;
    a = &keys[i - 1].second;
    b = &keys[i].second;
    f = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0;
    return true;
}

Vec3 Lerp(const Vec3& a, const Vec3& b, double f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f}; }

Quat Slerp(Quat a, const Quat& b, double f)
{
    double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation, so flipping one changes only the path
    // between them.
    if (dot < 0) {  // the shorter way round
        a = {-a.x, -a.y, -a.z, -a.w};
        dot = -dot;
    }
    double wa = 1.0 - f, wb = f;
    // Nearly equal rotations keep the linear weights, because the sine to divide by approaches
    // zero; the normalization below restores unit length.
    if (dot < 0.9995) {
        const double angle = std::acos(std::min(dot, 1.0)), s = std::sin(angle);
        wa = std::sin((1.0 - f) * angle) / s;
        wb = std::sin(f * angle) / s;
    }
    Quat q{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0) q = {q.x / n, q.y / n, q.z / n, q.w / n};
    return q;
}

}  // namespace

Mat4 XFileAnimation::FrameAt(double t) const
{
    // Parts without keys keep the rest transform's.
    Mat4 linear = rest;
    linear.m[0][3] = linear.m[1][3] = linear.m[2][3] = 0.0;
    // Splits the rest transform into scale (column lengths) and rotation (columns divided by
    // them): a column (0, 2, 0) gives scale 2 and (0, 1, 0). A zero column takes the identity's,
    // avoiding a division by zero.
    Vec3 scale{Length(linear.Column(0)), Length(linear.Column(1)), Length(linear.Column(2))};
    Mat4 rotation = Mat4::Identity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) rotation.m[r][c] = scale[c] != 0.0 ? linear.m[r][c] / scale[c] : (r == c);
    Vec3 position = rest.Column(3);
    const Vec3 *pa, *pb;
    const Quat *qa, *qb;
    double f;
    if (Bracket(positions, t, pa, pb, f)) position = Lerp(*pa, *pb, f);
    if (Bracket(scales, t, pa, pb, f)) scale = Lerp(*pa, *pb, f);
    if (Bracket(rotations, t, qa, qb, f)) rotation = QuaternionToMatrix(Slerp(*qa, *qb, f));
    // Scales first, then rotates, then moves. Without any keys this rebuilds the rest transform,
    // up to rounding.
    return Mat4::Translation(position) * rotation * Mat4::Scale(scale);
}

Mat4 XFileAnimation::MotionAt(double t) const
{
    Mat4 back;
    // The geometry already carries the loaded transform, so it is undone before the new one
    // applies: a frame loaded at x = 5 and keyed to 8 moves by 3. If it cannot be inverted, the
    // geometry stays as loaded.
    if (!loaded.InverseAffine(back)) return Mat4::Identity();
    return above * FrameAt(t) * back;
}

Mat4 PartMotionAt(const XFileMovingPart& part, const std::vector<const XFileAnimation*>& keys, double t)
{
    Mat4 now = part.top, rest = part.top;
    for (std::size_t i = 0; i < part.rests.size(); ++i) {
        const XFileAnimation* k = i < keys.size() ? keys[i] : nullptr;
        // Parents multiply from the left, so the chain must run from the top down. A keys list
        // shorter than the chain counts as null for the remainder.
        now = now * (k ? k->FrameAt(t) : part.rests[i]);
        rest = rest * part.rests[i];
    }
    Mat4 back;
    if (!rest.InverseAffine(back)) return Mat4::Identity();
    // With no keys, now equals rest and the part does not move.
    return now * back;
}

}  // namespace scene3d
