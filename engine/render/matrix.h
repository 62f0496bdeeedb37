#pragma once
// 4x4 matrices for the renderer and camera projection. Column-major (the layout GL wants),
// in the engine's left-handed frame: view space looks down +z, clip space keeps GL's -1..1 depth.

#include "engine/core/math.h"

namespace engine {

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vec4(Vec3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr Vec3 xyz() const { return {x, y, z}; }
};

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[column * 4 + row]

    static constexpr Mat4 identity() { return {}; }
    constexpr float& at(int row, int col) { return m[col * 4 + row]; }
    constexpr float at(int row, int col) const { return m[col * 4 + row]; }

    constexpr Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c) {
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
                r.at(row, c) = s;
            }
        }
        return r;
    }
    constexpr Vec4 operator*(Vec4 v) const {
        return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
                at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
                at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
                at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
    }
    constexpr Vec3 transformPoint(Vec3 p) const { return (*this * Vec4(p, 1)).xyz(); }
    constexpr Vec3 transformDirection(Vec3 d) const { return (*this * Vec4(d, 0)).xyz(); }

    // Translation, rotation, scale applied scale first.
    static Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
    static Mat4 translation(Vec3 p);
    // Vertical field of view in degrees.
    static Mat4 perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
    // `halfHeight` is the orthographic size: half the view's height in world units.
    static Mat4 orthographic(float halfHeight, float aspect, float nearPlane, float farPlane);
    // Pixel space (origin bottom-left) to clip space.
    static Mat4 screen(float width, float height);
    // World to view for an eye at `position` with `rotation` (rigid, no scale).
    static Mat4 view(Vec3 position, Quat rotation);

    Mat4 inverse() const;
    Mat4 transposed() const;
    float determinant3x3() const;
};

}  // namespace engine
