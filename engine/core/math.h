/*
 * Supplies small value types for vectors, rotations and colours, along with scalar helpers that
 * clamp, wrap and ease numbers. Methods return new values, apart from the compound assignments,
 * which change their object. Rotations are made by factories such as angleAxis and euler, chained
 * with the product, and applied by multiplying a vector; this expects unit quaternions.
 * Normalizing something too short falls back to the zero vector or the identity instead of
 * dividing by almost nothing.
 */
#pragma once
// The engine's one frame: y up, forward +z, right +x (left-handed, like most game tools).
// Euler angles are degrees and apply roll about z, then pitch about x, then yaw about y,
// so a positive pitch looks down and (90, yaw, 0) looks straight down. Angles read back
// from a rotation lie in 0..360.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;
// Cutoff for "practically zero". Some tests compare it with a length and others with a squared
// length, where it corresponds to a length of 0.001.
inline constexpr float kEpsilon = 1e-6f;

struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact comparison of each component, without tolerance; use a distance for computed values.
    constexpr bool operator==(const Vec2&) const = default;

    float length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when only comparing; the limit must then be squared as well.
    constexpr float lengthSquared() const { return x * x + y * y; }
    // Vectors no longer than kEpsilon give zero, so a caller that needs a direction must check for
    // that.
    Vec2 normalized() const {
        float l = length();
        return l > kEpsilon ? Vec2{x / l, y / l} : Vec2{};
    }
    static constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
    static constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return a + (b - a) * t;
    }
    // Shortens but never lengthens, keeping the direction: (3, 4) limited to 1 becomes (0.6, 0.8).
    static Vec2 clampMagnitude(Vec2 v, float maxLength) {
        float l = v.length();
        return l > maxLength && l > kEpsilon ? v * (maxLength / l) : v;
    }
};
constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 down() { return {0, -1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 back() { return {0, 0, -1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 left() { return {-1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    // 0 is x and 1 is y; any other index reads z, with no range check.
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float lengthSquared() const { return x * x + y * y + z * z; }
    Vec3 normalized() const {
        float l = length();
        return l > kEpsilon ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
    // False as soon as one component is NaN or infinite.
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    static constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters: cross(up, forward) is right, and swapping the two flips the sign.
    static constexpr Vec3 cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Multiplies component by component, unlike dot and cross.
    static constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
    static constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return a + (b - a) * t;
    }
    // t outside 0..1 extrapolates: 2 lands as far beyond b as b is from a.
    static constexpr Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
        Vec3 d = target - current;
        float l = d.length();
        // Returning `target` itself makes the arrival exact, so a later == against it holds, and
        // it avoids dividing by a zero distance. Steps of 3 toward 10 go 3, 6, 9, 10.
        if (l <= maxDelta || l < kEpsilon) return target;
        return current + d / l * maxDelta;
    }
    static Vec3 project(Vec3 v, Vec3 onNormal) {
        float s = dot(onNormal, onNormal);
        // Dividing by the squared length means onNormal need not be unit: (3, 4, 0) onto (2, 0, 0)
        // is 6 / 4 = 1.5 times it, or (3, 0, 0).
        return s < kEpsilon ? Vec3{} : onNormal * (dot(v, onNormal) / s);
    }
    // With a normal too short to project on, v comes back unchanged.
    static Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal) { return v - project(v, planeNormal); }
    static Vec3 clampMagnitude(Vec3 v, float maxLength) {
        float l = v.length();
        return l > maxLength && l > kEpsilon ? v * (maxLength / l) : v;
    }
    // Unsigned angle in degrees, 0..180.
    static float angle(Vec3 from, Vec3 to) {
        float d = std::sqrt(from.lengthSquared() * to.lengthSquared());
        // A zero vector has no direction; the answer is then 0 degrees.
        if (d < 1e-15f) return 0;
        // Rounding can bring the quotient of parallel vectors slightly above 1, where acos would
        // return NaN.
        return std::acos(std::clamp(dot(from, to) / d, -1.0f, 1.0f)) * kRadToDeg;
    }
    // Signed angle in degrees about `axis`, -180..180.
    static float signedAngle(Vec3 from, Vec3 to, Vec3 axis) {
        float a = angle(from, to);
        // `axis` decides only the sign, not the size. From forward to right about up the cross
        // product is up, so the result is +90.
        return dot(axis, cross(from, to)) < 0 ? -a : a;
    }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

// A rotation stored as axis * sin(half angle) in x, y, z and cos(half angle) in w. The default is
// no rotation.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {0, 0, 0, 1}; }

    static Quat angleAxis(float degrees, Vec3 axis) {
        Vec3 n = axis.normalized();
        // Half the angle, since applying a quaternion uses it twice: 90 degrees about y gives (0,
        // 0.7071, 0, 0.7071).
        float h = degrees * kDegToRad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    // Roll about z, then pitch about x, then yaw about y.
    static Quat euler(float pitchX, float yawY, float rollZ) {
        return angleAxis(yawY, Vec3::up()) * angleAxis(pitchX, Vec3::right()) * angleAxis(rollZ, Vec3::forward());
    }
    static Quat euler(Vec3 e) { return euler(e.x, e.y, e.z); }

    // The right operand acts first: for unit quaternions (a * b) * v matches a * (b * v). This is
    // why euler lists yaw, pitch, roll to apply them in the opposite order.
    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Rotates without building a matrix and is right for unit quaternions only. For 90 degrees
    // about y and v = (0, 0, 1), t is (1.414, 0, 0), t * w adds (1, 0, 0) and the last term adds
    // (0, 0, -1), leaving (1, 0, 0).
    constexpr Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Vec3::cross(u, v) * 2.0f;
        return v + t * w + Vec3::cross(u, t);
    }
    // Compares components, so q and -q differ here although they turn vectors alike; `angle`
    // treats them as equal.
    constexpr bool operator==(const Quat&) const = default;

    // Undoes the rotation only at unit length; `inverse` also divides by the squared length and so
    // handles others.
    constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
    Quat inverse() const {
        float n = x * x + y * y + z * z + w * w;
        if (n < kEpsilon) return identity();
        return {-x / n, -y / n, -z / n, w / n};
    }
    Quat normalized() const {
        float n = std::sqrt(x * x + y * y + z * z + w * w);
        // A NaN or infinite length ends here too, so bad components do not spread further.
        if (n < kEpsilon || !std::isfinite(n)) return identity();
        return {x / n, y / n, z / n, w / n};
    }
    // For unit quaternions this is the cosine of half the angle between them; a negative value
    // means one should be negated before blending.
    static constexpr float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    Vec3 forward() const { return *this * Vec3::forward(); }
    Vec3 up() const { return *this * Vec3::up(); }
    Vec3 right() const { return *this * Vec3::right(); }

    // Euler angles (pitch x, yaw y, roll z) in 0..360, the inverse of `euler`.
    Vec3 eulerAngles() const;

    // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
    static Quat fromToRotation(Vec3 from, Vec3 to);
    static Quat slerp(Quat a, Quat b, float t);
    // Does not clamp t, so values outside 0..1 continue the turn past either end.
    static Quat slerpUnclamped(Quat a, Quat b, float t);
    // Blends the components straight and normalizes: the same path as slerp, but with uneven speed
    // along a wide turn.
    static Quat lerp(Quat a, Quat b, float t);
    static Quat rotateTowards(Quat from, Quat to, float maxDegrees);
    // Angle in degrees between two rotations, 0..180.
    static float angle(Quat a, Quat b);
};

// Channels are floats with 1 as full strength. Nothing clamps them, so sums and products may leave
// 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color gray(float v, float a = 1) { return {v, v, v, a}; }
    // Maps 0..255 to 0..1: 255 gives 1 and 128 about 0.502.
    static constexpr Color rgb8(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }

    // Scales alpha along with the colour; follow with withAlpha to keep the old one.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr bool operator==(const Color&) const = default;
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr Color lerp(Color x, Color y, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
};

// Scalar helpers the gameplay code leans on.
namespace mathf {

// Needs lo <= hi. NaN fails both comparisons and comes back as NaN.
constexpr float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
constexpr int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Gives the t that lerp would need to reach v: 15 between 10 and 20 is 0.5. The ends may be in
// falling order; equal ends give 0.
constexpr float inverseLerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.0f; }
// floor rather than truncation makes negative input wrap upward: repeat(-30, 360) is 330. The
// clamp catches rounding at the edges.
inline float repeat(float t, float length) { return clamp(t - std::floor(t / length) * length, 0.0f, length); }
// Shortest difference between two angles in degrees, -180..180.
inline float deltaAngle(float current, float target) {
    // From 350 to 10 the difference -340 wraps to 20; from 10 to 350 it is 340 and becomes -20.
    // Exactly 180 stays positive.
    float d = repeat(target - current, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}
// The result is not wrapped: halfway from 350 to 10 is 360.
inline float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }
inline float moveTowards(float current, float target, float maxDelta) {
    // Returns the target itself within the last step, so repeated calls end exactly on it.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// Angle normalised to 0..360.
inline float wrapAngle360(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input, so -30 stays -30 and becomes 330 here.
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to 360 itself; turning that into 0 keeps the result
    // below 360.
    return a >= 360.0f ? 0.0f : a;
}
// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline float roundHalfEven(float v) { return std::nearbyint(v); }
// Same rounding as roundHalfEven; v must fit in an int.
inline int roundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
// Zero counts as positive, so the result is never 0.
constexpr float sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
// The tolerance grows with the larger magnitude but is at least 1e-6: around 1000 it is 0.001, and
// near zero it stays 1e-6.
inline bool approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
// Critically damped spring toward `target`; keeps `velocity` between calls.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = std::numeric_limits<float>::infinity());
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed = std::numeric_limits<float>::infinity());
// Damps each axis by itself, so maxSpeed limits the components and not the length of the motion.
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = std::numeric_limits<float>::infinity());

}  // namespace mathf

// Rotates `point` about `pivot` around `axis` by `degrees`.
inline Vec3 rotateAround(Vec3 point, Vec3 pivot, Vec3 axis, float degrees) {
    // Turns the offset from the pivot, then adds the pivot back: (1, 0, 1) about (1, 0, 0) by 90
    // degrees around up has offset (0, 0, 1), which turns to (1, 0, 0) and lands at (2, 0, 0).
    return pivot + Quat::angleAxis(degrees, axis) * (point - pivot);
}

}  // namespace engine
