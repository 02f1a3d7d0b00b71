#include "engine/core/Math.h"

#include "engine/core/Transform.h"

namespace engine {

namespace {
constexpr float kRadToDeg = 57.29577951308232f;
constexpr double kRadToDegD = 57.29577951308232;
float Wrap360(float d) {
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 359.9995f) d = 0;
  return d;
}
}  // namespace

Vector3 Quaternion::EulerAngles() const {
  // Inverse of Euler(): rotation = Ry * Rx * Rz, whose forward axis is
  // (cos x sin y, -sin x, cos x cos y). Worked in doubles on the normalized quaternion, so the
  // matrix terms hold to 1e-16 and y and z stay exact up to a hair from x = +-90 degrees; only
  // there (cos x < 1e-6, where y and z turn about one axis) is the turn about z folded into y.
  // x comes from atan2 of sin x and cos x: asin near +-90 degrees turns the float rounding of
  // the parts into hundredths of a degree.
  double qx = x, qy = y, qz = z, qw = w;
  const double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  if (n < 1e-12) return {};
  qx /= n, qy /= n, qz /= n, qw /= n;
  const double sinx = std::clamp(2.0 * (qw * qx - qy * qz), -1.0, 1.0);
  const double fy = 2.0 * (qw * qy + qx * qz), fz = 1.0 - 2.0 * (qx * qx + qy * qy);
  const double cosx = std::sqrt(fy * fy + fz * fz);
  const double ex = std::atan2(sinx, cosx);
  double ey, ez;
  if (cosx >= 1e-6) {
    ey = std::atan2(fy, fz);
    ez = std::atan2(2.0 * (qw * qz + qx * qy), 1.0 - 2.0 * (qx * qx + qz * qz));
  } else {
    ey = std::atan2(-2.0 * (qx * qz - qw * qy), 1.0 - 2.0 * (qy * qy + qz * qz));
    ez = 0;
  }
  return {Wrap360(static_cast<float>(ex * kRadToDegD)), Wrap360(static_cast<float>(ey * kRadToDegD)),
          Wrap360(static_cast<float>(ez * kRadToDegD))};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float wa, wb;
  if (d > 0.9995f) {
    wa = 1 - t;
    wb = t;
  } else {
    float th = std::acos(d), s = std::sin(th);
    wa = std::sin((1 - t) * th) / s;
    wb = std::sin(t * th) / s;
  }
  Quaternion r{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  return {r.x / n, r.y / n, r.z / n, r.w / n};
}

// The angles work in doubles: acos near 1 magnifies a float's rounding (two nearly parallel
// directions came out a few ten-thousandths of a degree off).
float Vector3::Angle(Vector3 from, Vector3 to) {
  const double ax = from.x, ay = from.y, az = from.z, bx = to.x, by = to.y, bz = to.z;
  const double m = std::sqrt((ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz));
  if (m < 1e-10) return 0;
  return static_cast<float>(std::acos(std::clamp((ax * bx + ay * by + az * bz) / m, -1.0, 1.0)) * kRadToDegD);
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float la = a.Magnitude(), lb = b.Magnitude();
  if (la < 1e-5f || lb < 1e-5f) return Lerp(a, b, t);
  Vector3 da = a / la, db = b / lb;
  float d = std::clamp(Dot(da, db), -1.0f, 1.0f);
  float th = std::acos(d);
  float len = la + (lb - la) * t;
  if (th < 1e-4f) return Lerp(da, db, t).normalized() * len;
  Vector3 axis = Cross(da, db);
  if (axis.Magnitude() < 1e-6f) {  // opposite: any axis at right angles
    axis = Cross(da, {1, 0, 0});
    if (axis.Magnitude() < 1e-6f) axis = Cross(da, {0, 1, 0});
  }
  return Quaternion::AngleAxis(th * t * kRadToDeg, axis) * da * len;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
  Vector3 f = forward.normalized();
  if (f == Vector3{}) return {};
  Vector3 r = Vector3::Cross(upwards, f).normalized();
  if (r == Vector3{}) {
    r = Vector3::Cross({0, 1, 0}, f).normalized();
    if (r == Vector3{}) r = Vector3::Cross({1, 0, 0}, f).normalized();
  }
  Vector3 u = Vector3::Cross(f, r);
  // The rotation matrix has the columns r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

// The dot product over the lengths: a float quaternion's length is 1 only to a few 1e-8, which
// acos would turn into hundredths of a degree between two readings of one rotation.
float Quaternion::Angle(Quaternion a, Quaternion b) {
  const double ax = a.x, ay = a.y, az = a.z, aw = a.w, bx = b.x, by = b.y, bz = b.z, bw = b.w;
  const double n = std::sqrt((ax * ax + ay * ay + az * az + aw * aw) * (bx * bx + by * by + bz * bz + bw * bw));
  const double d = n > 1e-12 ? std::fabs(ax * bx + ay * by + az * bz + aw * bw) / n : 0;
  return static_cast<float>(2.0 * std::acos(std::min(d, 1.0)) * kRadToDegD);
}

Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
  // The rotation's columns are the turned axes, each stretched by its scale.
  Vector3 ax = q * Vector3{1, 0, 0}, ay = q * Vector3{0, 1, 0}, az = q * Vector3{0, 0, 1};
  Matrix4x4 r;
  r.m[0][0] = ax.x * s.x, r.m[0][1] = ay.x * s.y, r.m[0][2] = az.x * s.z, r.m[0][3] = p.x;
  r.m[1][0] = ax.y * s.x, r.m[1][1] = ay.y * s.y, r.m[1][2] = az.y * s.z, r.m[1][3] = p.y;
  r.m[2][0] = ax.z * s.x, r.m[2][1] = ay.z * s.y, r.m[2][2] = az.z * s.z, r.m[2][3] = p.z;
  r.m[3][3] = 1;
  return r;
}

namespace {
// Cofactor expansion in doubles: the inverse of a UI transform (sizes in the hundreds, scales of
// a thousandth) keeps its digits.
double Det3(const double a[4][4], int r0, int r1, int r2, int c0, int c1, int c2) {
  return a[r0][c0] * (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) -
         a[r0][c1] * (a[r1][c0] * a[r2][c2] - a[r1][c2] * a[r2][c0]) +
         a[r0][c2] * (a[r1][c0] * a[r2][c1] - a[r1][c1] * a[r2][c0]);
}
void Cofactors(const Matrix4x4& src, double a[4][4], double cof[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = src.m[i][j];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      int r[3], c[3];
      for (int k = 0, n = 0; k < 4; ++k)
        if (k != i) r[n++] = k;
      for (int k = 0, n = 0; k < 4; ++k)
        if (k != j) c[n++] = k;
      double minor = Det3(a, r[0], r[1], r[2], c[0], c[1], c[2]);
      cof[i][j] = (i + j) % 2 ? -minor : minor;
    }
}
}  // namespace

float Matrix4x4::determinant() const {
  double a[4][4], cof[4][4];
  Cofactors(*this, a, cof);
  double d = 0;
  for (int j = 0; j < 4; ++j) d += a[0][j] * cof[0][j];
  return static_cast<float>(d);
}

Matrix4x4 Matrix4x4::inverse() const {
  double a[4][4], cof[4][4];
  Cofactors(*this, a, cof);
  double d = 0;
  for (int j = 0; j < 4; ++j) d += a[0][j] * cof[0][j];
  Matrix4x4 r;
  if (d == 0 || !std::isfinite(d)) return r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(cof[j][i] / d);
  return r;
}

// ---- the transform's matrices (declared in Transform.h; they follow TransformPoint and
// InverseTransformPoint: world = position + rotation * (lossy scale * local))

Matrix4x4 Transform::localToWorldMatrix() const { return Matrix4x4::TRS(position(), rotation(), lossyScale()); }

Matrix4x4 Transform::worldToLocalMatrix() const {
  // Built from the parts rather than inverted, so that a zero scale gives 0 on that axis (as
  // InverseTransformPoint does) instead of no matrix at all.
  Vector3 s = lossyScale();
  Vector3 inv{s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0};
  Quaternion back = rotation().Inverse();
  Matrix4x4 r = Matrix4x4::TRS({}, back, {1, 1, 1});
  for (int j = 0; j < 3; ++j) {
    r.m[0][j] *= inv.x;
    r.m[1][j] *= inv.y;
    r.m[2][j] *= inv.z;
  }
  Vector3 t = r.MultiplyVector(-position());
  r.m[0][3] = t.x, r.m[1][3] = t.y, r.m[2][3] = t.z;
  return r;
}

}  // namespace engine
