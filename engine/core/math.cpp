/*
 * Converts, builds and blends rotations and eases values toward a target. Euler angles and look
 * rotations go through a 3x3 matrix whose columns are the rotated right, up and forward axes,
 * while the blends work on quaternion components. rotateTowards rests on angle and slerpUnclamped,
 * and the angle and vector forms of smoothDamp reduce to the scalar one.
 */
#include "engine/core/math.h"

namespace engine {

namespace {

struct Mat3 {
    float m[3][3];
};

// Needs a unit quaternion. A turn of 90 degrees about y, (0, 0.7071, 0, 0.7071), gives the third
// column (1, 0, 0): forward becomes right.
Mat3 toMatrix(Quat q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {{{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
             {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
             {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}}};
}

// Each branch computes s as four times one component and divides by it, so the branch is chosen to
// keep that component well away from zero. A positive trace means w is above 0.5; otherwise the
// largest diagonal entry picks x, y or z. The identity has trace 3, so s = 4 and w = 1.
Quat fromMatrix(const Mat3& a) {
    const auto& m = a.m;
    float trace = m[0][0] + m[1][1] + m[2][2];
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s};
    }
    return q.normalized();
}

}  // namespace

Vec3 Quat::eulerAngles() const {
    Mat3 r = toMatrix(normalized());
    const auto& m = r.m;
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    float sp = std::clamp(-m[1][2], -1.0f, 1.0f);
    float pitch = std::asin(sp);
    float yaw, roll;
    // Beyond about 89.7 degrees of pitch the terms both atan2 calls need shrink toward zero with
    // its cosine.
    if (std::fabs(sp) < 0.99999f) {
        yaw = std::atan2(m[0][2], m[2][2]);
        roll = std::atan2(m[1][0], m[1][1]);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; keep it all in yaw.
        yaw = std::atan2(-m[2][0], m[0][0]);
        roll = 0;
    }
    return {mathf::wrapAngle360(pitch * kRadToDeg), mathf::wrapAngle360(yaw * kRadToDeg),
            mathf::wrapAngle360(roll * kRadToDeg)};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.lengthSquared() < kEpsilon) return identity();
    Vec3 r = Vec3::cross(up, f);
    if (r.lengthSquared() < 1e-10f) {
        // Forward parallel to up: keep yaw at 0, as if pitched straight up or down from +z.
        r = Vec3::cross(Vec3{0, 0, f.y > 0 ? -1.0f : 1.0f}, f);
        // Still zero when forward and up both lie along z.
        if (r.lengthSquared() < 1e-10f) r = Vec3::right();
    }
    r = r.normalized();
    // Already unit length, as f and r are unit and perpendicular.
    Vec3 u = Vec3::cross(f, r);
    Mat3 m{{{r.x, u.x, f.x}, {r.y, u.y, f.y}, {r.z, u.z, f.z}}};
    return fromMatrix(m);
}

// Lengths do not matter; a zero vector makes both d and c zero and so yields the identity.
Quat Quat::fromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    float d = Vec3::dot(a, b);
    if (d > 0.999999f) return identity();
    // Opposite directions have no usable cross product, so any axis perpendicular to `a` serves;
    // up steps in when `a` runs along x.
    if (d < -0.999999f) {
        Vec3 axis = Vec3::cross(Vec3::right(), a);
        if (axis.lengthSquared() < 1e-6f) axis = Vec3::cross(Vec3::up(), a);
        return angleAxis(180.0f, axis);
    }
    Vec3 c = Vec3::cross(a, b);
    // The cross product has length sin(angle) and 1 + d is 1 + cos(angle); their ratio is
    // tan(angle / 2), so normalizing gives the half-angle form without trigonometry.
    return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quat Quat::slerpUnclamped(Quat a, Quat b, float t) {
    float d = dot(a, b);
    // q and -q are the same rotation; flipping one makes the blend take the shorter way.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(theta) is too close to zero to divide by, and a straight
    // blend differs little.
    if (d > 0.9995f) {
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
            .normalized();
    }
    float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

Quat Quat::slerp(Quat a, Quat b, float t) { return slerpUnclamped(a, b, mathf::clamp01(t)); }

Quat Quat::lerp(Quat a, Quat b, float t) {
    t = mathf::clamp01(t);
    if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
}

float Quat::angle(Quat a, Quat b) {
    float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
    // The dot product is the cosine of half the angle, hence the doubling. Differences under about
    // 0.16 degrees read as 0, which makes rotateTowards snap to its target.
    return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * kRadToDeg;
}

Quat Quat::rotateTowards(Quat from, Quat to, float maxDegrees) {
    float a = angle(from, to);
    if (a < 1e-4f) return to;
    // 90 degrees apart with a step of 30 gives t = 1/3; the cap prevents overshoot.
    return slerpUnclamped(from, to, std::min(1.0f, maxDegrees / a));
}

namespace mathf {

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    if (deltaTime <= 0) return current;
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x): for x = 1 it gives 1 / 2.715, about 0.368.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the gap limits the speed. `target` is moved to match, so the real goal is kept in
    // originalTo for the overshoot test.
    change = clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float output = target + (change + temp) * e;
    // Going from 9 to 10 and reaching 10.2 makes both sides true: the value snaps to 10 and the
    // velocity becomes 0.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = (output - originalTo) / deltaTime;
    }
    return output;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    // Restates the target beside `current`, so 350 to 10 heads for 370 the short way; the result
    // is not wrapped.
    target = current + deltaAngle(current, target);
    return smoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    return {smoothDamp(current.x, target.x, velocity.x, smoothTime, deltaTime, maxSpeed),
            smoothDamp(current.y, target.y, velocity.y, smoothTime, deltaTime, maxSpeed),
            smoothDamp(current.z, target.z, velocity.z, smoothTime, deltaTime, maxSpeed)};
}

}  // namespace mathf
}  // namespace engine
