// The host's small vector values: Point3 (three floats), Quat (a rotation quaternion) and AngleAxis.
// They are plain standard-layout data so they can sit inside packets whose bytes go to files; the
// matrix that transforms them is in Matrix3.h.
#pragma once

#include <cmath>
#include <type_traits>

#include "host/HostExport.h"

// A point or vector of three floats. Constructed from doubles (narrowed), so mixed int, float and
// double arguments all work without ambiguity.
class KX_HOST_API Point3 {
 public:
  float x;
  float y;
  float z;

  constexpr Point3() : x(0.0f), y(0.0f), z(0.0f) {}
  constexpr Point3(double px, double py, double pz)
      : x(static_cast<float>(px)), y(static_cast<float>(py)), z(static_cast<float>(pz)) {}

  // Component i (0 x, 1 y, 2 z); i must be in [0, 2].
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  Point3& operator+=(const Point3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Point3& operator-=(const Point3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Point3& operator*=(float f) {
    x *= f;
    y *= f;
    z *= f;
    return *this;
  }
  Point3& operator/=(float f) {
    x /= f;
    y /= f;
    z /= f;
    return *this;
  }

  constexpr Point3 operator-() const { return Point3(-x, -y, -z); }
  constexpr bool operator==(const Point3& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const Point3& o) const { return !(*this == o); }

  float LengthSquared() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(LengthSquared()); }
  // The vector scaled to unit length; the zero vector stays zero.
  Point3 Normalized() const {
    const float len = Length();
    return len > 0.0f ? Point3(x / len, y / len, z / len) : Point3();
  }
  // True when every component differs from o's by at most eps.
  bool Equals(const Point3& o, float eps) const {
    return std::fabs(x - o.x) <= eps && std::fabs(y - o.y) <= eps && std::fabs(z - o.z) <= eps;
  }
};

inline Point3 operator+(Point3 a, const Point3& b) { return a += b; }
inline Point3 operator-(Point3 a, const Point3& b) { return a -= b; }
inline Point3 operator*(Point3 a, float f) { return a *= f; }
inline Point3 operator*(float f, Point3 a) { return a *= f; }
inline Point3 operator/(Point3 a, float f) { return a /= f; }
inline float DotProd(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 CrossProd(const Point3& a, const Point3& b) {
  return Point3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A rotation quaternion (x, y, z vector part, w scalar part); identity (0, 0, 0, 1) by default.
class KX_HOST_API Quat {
 public:
  float x;
  float y;
  float z;
  float w;

  constexpr Quat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  constexpr Quat(double qx, double qy, double qz, double qw)
      : x(static_cast<float>(qx)),
        y(static_cast<float>(qy)),
        z(static_cast<float>(qz)),
        w(static_cast<float>(qw)) {}

  constexpr bool IsIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
  constexpr bool operator==(const Quat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  constexpr bool operator!=(const Quat& o) const { return !(*this == o); }
};
using Quaternion = Quat;

// A rotation as an axis and an angle in radians; all zero by default.
class KX_HOST_API AngleAxis {
 public:
  Point3 axis;
  float angle;

  constexpr AngleAxis() : axis(), angle(0.0f) {}
  constexpr AngleAxis(const Point3& a, double radians) : axis(a), angle(static_cast<float>(radians)) {}

  constexpr bool operator==(const AngleAxis& o) const { return axis == o.axis && angle == o.angle; }
  constexpr bool operator!=(const AngleAxis& o) const { return !(*this == o); }
};

static_assert(sizeof(Point3) == 12 && std::is_standard_layout<Point3>::value &&
                  std::is_trivially_copyable<Point3>::value,
              "Point3 is three packed floats");
static_assert(sizeof(Quat) == 16 && std::is_standard_layout<Quat>::value &&
                  std::is_trivially_copyable<Quat>::value,
              "Quat is four packed floats");
static_assert(sizeof(AngleAxis) == 16 && std::is_standard_layout<AngleAxis>::value &&
                  std::is_trivially_copyable<AngleAxis>::value,
              "AngleAxis is four packed floats");
