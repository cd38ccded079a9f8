// The host's affine matrix: four rows of three floats (X axis, Y axis, Z axis, translation) and an
// int32 flag word, 52 bytes. Points are row vectors, p' = p * M, so A * B applies A first, then B.
// The raw 52-byte little-endian layout (rows in order, flag word last) is the matrix's save format.
// The flag word carries no meaning of its own here; it is kept and saved as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host/HostExport.h"
#include "host/HostTypes.h"
#include "host/Point3.h"

class ISave;
class ILoad;

class KX_HOST_API Matrix3 {
 public:
  // Bytes of the raw save layout.
  static constexpr size_t kRawBytes = 52;

  // The identity, flag word 0.
  constexpr Matrix3()
      : m_rows{Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(0, 0, 0)}, m_flags(0) {}
  // From the three axis rows and the translation row; flag word 0.
  constexpr Matrix3(const Point3& xAxis, const Point3& yAxis, const Point3& zAxis, const Point3& trans)
      : m_rows{xAxis, yAxis, zAxis, trans}, m_flags(0) {}

  static constexpr Matrix3 Identity() { return Matrix3(); }
  // Every entry and the flag word zero.
  static constexpr Matrix3 Zero() { return Matrix3(Point3(), Point3(), Point3(), Point3()); }

  void SetIdentity() { *this = Matrix3(); }
  // True when the twelve entries are those of the identity (the flag word is not looked at).
  bool IsIdentity() const;

  // Row i: 0-2 the axes, 3 the translation. i must be in [0, 3].
  const Point3& GetRow(int i) const { return m_rows[i]; }
  void SetRow(int i, const Point3& row) { m_rows[i] = row; }
  Point3& operator[](int i) { return m_rows[i]; }
  const Point3& operator[](int i) const { return m_rows[i]; }
  const Point3& GetTrans() const { return m_rows[3]; }
  void SetTrans(const Point3& t) { m_rows[3] = t; }
  // Adds t to the translation row (a translation applied after the matrix).
  void Translate(const Point3& t) { m_rows[3] += t; }

  int32_t GetFlags() const { return m_flags; }
  void SetFlags(int32_t flags) { m_flags = flags; }

  // Determinant of the 3x3 axis part; negative for a mirroring matrix.
  float Determinant() const;
  // Inverse of an affine matrix into out (flag word 0). False, out untouched, when the axis part
  // is singular or the inverse does not fit in floats.
  bool GetInverse(Matrix3& out) const;

  // p * M, translation included.
  Point3 PointTransform(const Point3& p) const;
  // p * M without the translation row (directions).
  Point3 VectorTransform(const Point3& v) const;

  // this := this * o (o applied after this). The flag word is kept.
  Matrix3& operator*=(const Matrix3& o);

  // Exact comparison of all twelve entries and the flag word.
  bool operator==(const Matrix3& o) const;
  bool operator!=(const Matrix3& o) const { return !(*this == o); }
  // True when every entry differs by at most eps (flag words ignored).
  bool Equals(const Matrix3& o, float eps) const;

  // Writes the raw 52-byte layout, little-endian, into out.
  void ToBytes(unsigned char out[kRawBytes]) const;
  // Reads the raw layout; false, this untouched, when fewer than 52 bytes are given.
  bool FromBytes(const unsigned char* in, size_t size);

  // Writes the raw layout into the current chunk of save.
  IOResult Save(ISave* save) const;
  // Reads the raw layout from the current chunk; on a short chunk the matrix is untouched and the
  // result is an error.
  IOResult Load(ILoad* load);

 private:
  Point3 m_rows[4];
  int32_t m_flags;
};

// a * b: a applied first, then b.
KX_HOST_API Matrix3 operator*(const Matrix3& a, const Matrix3& b);
// p * m, translation included.
inline Point3 operator*(const Point3& p, const Matrix3& m) { return m.PointTransform(p); }
// The inverse of m; the identity when m is singular (use GetInverse to tell).
KX_HOST_API Matrix3 Inverse(const Matrix3& m);

// Rotations about the coordinate axes by an angle in radians (counter-clockwise looking down the
// axis towards the origin), a scaling and a translation.
KX_HOST_API Matrix3 RotateXMatrix(float radians);
KX_HOST_API Matrix3 RotateYMatrix(float radians);
KX_HOST_API Matrix3 RotateZMatrix(float radians);
KX_HOST_API Matrix3 ScaleMatrix(const Point3& s);
KX_HOST_API Matrix3 TransMatrix(const Point3& t);

static_assert(sizeof(Matrix3) == Matrix3::kRawBytes, "Matrix3 is 12 floats and an int32");
static_assert(std::is_standard_layout<Matrix3>::value && std::is_trivially_copyable<Matrix3>::value,
              "Matrix3 goes raw into packets");
