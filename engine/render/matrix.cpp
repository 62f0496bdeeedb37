/*
 * Builds the transforms for placing objects, viewing and projecting, and inverts them. Points are
 * column vectors: m[0..2], m[4..6] and m[8..10] hold the images of the x, y and z axes, and
 * m[12..14] the translation. The camera looks along +z, and both projections map depth n to -1 and
 * f to 1.
 */
#include "engine/render/matrix.h"

namespace engine {

Mat4 Mat4::trs(Vec3 p, Quat q, Vec3 s) {
    // Scaling each axis before rotating it gives the column directly, so a point is scaled, then
    // rotated, then moved.
    Vec3 r = q * Vec3{s.x, 0, 0};
    Vec3 u = q * Vec3{0, s.y, 0};
    Vec3 f = q * Vec3{0, 0, s.z};
    Mat4 out;
    out.m[0] = r.x, out.m[1] = r.y, out.m[2] = r.z, out.m[3] = 0;
    out.m[4] = u.x, out.m[5] = u.y, out.m[6] = u.z, out.m[7] = 0;
    out.m[8] = f.x, out.m[9] = f.y, out.m[10] = f.z, out.m[11] = 0;
    out.m[12] = p.x, out.m[13] = p.y, out.m[14] = p.z, out.m[15] = 1;
    return out;
}

Mat4 Mat4::translation(Vec3 p) { return trs(p, Quat::identity(), Vec3::one()); }

Mat4 Mat4::perspective(float fovY, float aspect, float n, float f) {
    // This is the cotangent of half the angle: 90 degrees gives 1. The clamp keeps the angle away
    // from 0 and 180, where tan is 0 or unbounded.
    float t = 1.0f / std::tan(std::clamp(fovY, 0.01f, 179.0f) * kDegToRad * 0.5f);
    // Written as a negated test so that NaN is caught too.
    if (!(aspect > kEpsilon)) aspect = 1;
    Mat4 r;
    for (float& v : r.m) v = 0;
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    // Needs n and f to differ. With n = 1 and f = 3 the two depth entries are 2 and -3, so z = 1
    // gives -1 / 1 and z = 3 gives 3 / 3.
    r.at(2, 2) = (f + n) / (f - n);
    r.at(2, 3) = -2.0f * f * n / (f - n);
    // Copies z into w, so the later divide shrinks things with distance.
    r.at(3, 2) = 1;
    return r;
}

Mat4 Mat4::orthographic(float halfHeight, float aspect, float n, float f) {
    if (!(halfHeight > kEpsilon)) halfHeight = kEpsilon;
    if (!(aspect > kEpsilon)) aspect = 1;
    Mat4 r;
    // A half height of 5 with aspect 2 maps x from -10..10 to -1..1.
    r.at(0, 0) = 1.0f / (halfHeight * aspect);
    r.at(1, 1) = 1.0f / halfHeight;
    r.at(2, 2) = 2.0f / (f - n);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
}

Mat4 Mat4::screen(float width, float height) {
    Mat4 r;
    // At 800 wide, x = 0 gives -1, 400 gives 0 and 800 gives 1. Sizes below 1 count as 1, which
    // avoids dividing by zero.
    r.at(0, 0) = 2.0f / std::max(width, 1.0f);
    r.at(1, 1) = 2.0f / std::max(height, 1.0f);
    r.at(0, 3) = -1;
    r.at(1, 3) = -1;
    return r;
}

Mat4 Mat4::view(Vec3 position, Quat rotation) {
    // The conjugate equals the inverse only for a unit quaternion, hence normalized().
    Quat inv = rotation.normalized().conjugate();
    Mat4 r = trs(Vec3::zero(), inv, Vec3::one());
    // Undoing the move comes before undoing the rotation, so the negated position is rotated as
    // well; the camera's own position then maps to the origin.
    Vec3 t = inv * -position;
    r.m[12] = t.x, r.m[13] = t.y, r.m[14] = t.z;
    return r;
}

Mat4 Mat4::transposed() const {
    Mat4 r;
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 4; ++c) r.at(row, c) = at(c, row);
    }
    return r;
}

// Expands along the first row of the upper-left 3x3, so translation plays no part. Scales of 2, 3
// and 4 in trs give 24; mirroring one axis makes it negative.
float Mat4::determinant3x3() const {
    return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
           at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
           at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}

Mat4 Mat4::inverse() const {
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses the cofactors of a[0] to a[3] worked out above.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // A singular matrix gives identity, which callers can't tell from a real identity result. Tiny
    // scales end here too: 1e-7 on all three axes gives about 1e-21. NaN passes the first test and
    // is caught by isfinite.
    if (std::fabs(det) < 1e-20f || !std::isfinite(det)) return identity();
    float s = 1.0f / det;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * s;
    return r;
}

}  // namespace engine
