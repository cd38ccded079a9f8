// Matrix3 arithmetic (product, inverse, point transforms), the axis rotation builders and the raw
// little-endian byte layout used to save a matrix.
#include "host/Matrix3.h"

#include <cfloat>
#include <cmath>

#include "host/ByteOrder.h"
#include "host/Streams.h"

// Treats points as row vectors throughout: VectorTransform combines the axis rows, PointTransform
// adds the translation row, and the in-place product pushes its own rows through those two. The
// free product and Inverse wrap the member versions, while the rotation, scale and translation
// builders fill the rows directly. Save and Load go through ToBytes and FromBytes, so that pair
// alone fixes the byte offsets. The flag word counts in operator== but not here or in Equals.
bool Matrix3::IsIdentity() const {
  const Matrix3 id;
  for (int r = 0; r < 4; ++r) {
    if (m_rows[r] != id.m_rows[r]) return false;
  }
  return true;
}

// Computed in floats, so it can round to zero where GetInverse, working in double, still succeeds:
// a scale of 1e-20 on each axis gives 0 here but 1e-60 there.
float Matrix3::Determinant() const { return DotProd(m_rows[0], CrossProd(m_rows[1], m_rows[2])); }

bool Matrix3::GetInverse(Matrix3& out) const {
  // Rows of the 3x3 inverse are the cofactor columns divided by the determinant; work in double
  // so near-singular but valid matrices keep their precision.
  const double a[3][3] = {{m_rows[0].x, m_rows[0].y, m_rows[0].z},
                          {m_rows[1].x, m_rows[1].y, m_rows[1].z},
                          {m_rows[2].x, m_rows[2].y, m_rows[2].z}};
  // These three cofactors serve twice: expanded along the first row they give the determinant, and
  // scaled they become the first column of the inverse.
  const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  // No tolerance is applied: a tiny determinant passes, and the range check further down decides
  // whether the result is usable.
  if (!std::isfinite(det) || det == 0.0) return false;
  const double s = 1.0 / det;
  double inv[3][3];
  inv[0][0] = c00 * s;
  inv[1][0] = c01 * s;
  inv[2][0] = c02 * s;
  inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * s;
  inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * s;
  inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * s;
  inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * s;
  inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * s;
  inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * s;
  // Translation of the inverse: -t * inv(A).
  const double t[3] = {m_rows[3].x, m_rows[3].y, m_rows[3].z};
  double it[3];
  // Undoing p * A + t means (p - t) * inv(A). With a scale of 2 and t.x = 4, x = 1 maps to 6, and
  // 6 * 0.5 - 2 gives 1 again.
  for (int c = 0; c < 3; ++c) it[c] = -(t[0] * inv[0][c] + t[1] * inv[1][c] + t[2] * inv[2][c]);
  // A nearly singular axis part can have an inverse no float holds: that is no inverse either.
  auto fits = [](double v) { return std::fabs(v) <= FLT_MAX; };
  for (int r = 0; r < 3; ++r) {
    // Must come before the Point3 constructor narrows the doubles to float. A NaN fails the
    // comparison too, so it is rejected as well.
    if (!fits(inv[r][0]) || !fits(inv[r][1]) || !fits(inv[r][2]) || !fits(it[r])) return false;
  }
  Matrix3 r(Point3(inv[0][0], inv[0][1], inv[0][2]), Point3(inv[1][0], inv[1][1], inv[1][2]),
            Point3(inv[2][0], inv[2][1], inv[2][2]), Point3(it[0], it[1], it[2]));
  // Written only after the last check, which keeps out unchanged on failure; out may also be this
  // matrix, as its rows are no longer read.
  out = r;
  return true;
}

Point3 Matrix3::PointTransform(const Point3& p) const {
  return Point3(p.x * m_rows[0].x + p.y * m_rows[1].x + p.z * m_rows[2].x + m_rows[3].x,
                p.x * m_rows[0].y + p.y * m_rows[1].y + p.z * m_rows[2].y + m_rows[3].y,
                p.x * m_rows[0].z + p.y * m_rows[1].z + p.z * m_rows[2].z + m_rows[3].z);
}

Point3 Matrix3::VectorTransform(const Point3& v) const {
  return Point3(v.x * m_rows[0].x + v.y * m_rows[1].x + v.z * m_rows[2].x,
                v.x * m_rows[0].y + v.y * m_rows[1].y + v.z * m_rows[2].y,
                v.x * m_rows[0].z + v.y * m_rows[1].z + v.z * m_rows[2].z);
}

// Row r of the product is row r of this matrix sent through o, the axes as directions and the
// translation as a point. The temporary rows keep m *= m correct, since o's rows must not change
// midway.
Matrix3& Matrix3::operator*=(const Matrix3& o) {
  Point3 rows[4];
  for (int r = 0; r < 3; ++r) rows[r] = o.VectorTransform(m_rows[r]);
  rows[3] = o.PointTransform(m_rows[3]);
  for (int r = 0; r < 4; ++r) m_rows[r] = rows[r];
  return *this;
}

bool Matrix3::operator==(const Matrix3& o) const {
  for (int r = 0; r < 4; ++r) {
    if (m_rows[r] != o.m_rows[r]) return false;
  }
  return m_flags == o.m_flags;
}

bool Matrix3::Equals(const Matrix3& o, float eps) const {
  for (int r = 0; r < 4; ++r) {
    if (!m_rows[r].Equals(o.m_rows[r], eps)) return false;
  }
  return true;
}

void Matrix3::ToBytes(unsigned char out[kRawBytes]) const {
  for (int r = 0; r < 4; ++r) {
    // Row 3, component 2 lands at (3 * 3 + 2) * 4 = 44, so the floats fill bytes 0 to 47 and the
    // flag word follows at 48.
    for (int c = 0; c < 3; ++c) PutF32LE(out + (r * 3 + c) * 4, m_rows[r][c]);
  }
  PutI32LE(out + 48, m_flags);
}

bool Matrix3::FromBytes(const unsigned char* in, size_t size) {
  // Checked before the first write, so a refusal leaves the matrix whole. Bytes beyond the first
  // 52 are ignored.
  if (in == nullptr || size < kRawBytes) return false;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) m_rows[r][c] = GetF32LE(in + (r * 3 + c) * 4);
  }
  m_flags = GetI32LE(in + 48);
  return true;
}

IOResult Matrix3::Save(ISave* save) const {
  if (save == nullptr) return IOResultError;
  unsigned char bytes[kRawBytes];
  ToBytes(bytes);
  unsigned long written = 0;
  const IOResult res = save->WriteBytes(bytes, kRawBytes, &written);
  if (res != IOResultOk) return res;
  // A call that reports success but wrote fewer bytes still counts as an error.
  return written == kRawBytes ? IOResultOk : IOResultError;
}

IOResult Matrix3::Load(ILoad* load) {
  if (load == nullptr) return IOResultError;
  unsigned char bytes[kRawBytes];
  unsigned long read = 0;
  const IOResult res = load->ReadBytes(bytes, kRawBytes, &read);
  if (res != IOResultOk) return res;
  if (read != kRawBytes) return IOResultError;
  // The result can be ignored because the buffer is exactly kRawBytes long; reading into it first
  // keeps the matrix intact on the failures above.
  FromBytes(bytes, kRawBytes);
  return IOResultOk;
}

// The result carries a's flag word, because r starts as a copy of a and the in-place product keeps
// it.
Matrix3 operator*(const Matrix3& a, const Matrix3& b) {
  Matrix3 r = a;
  r *= b;
  return r;
}

Matrix3 Inverse(const Matrix3& m) {
  Matrix3 r;
  if (!m.GetInverse(r)) return Matrix3();
  return r;
}

// Each row is the image of an axis: a quarter turn (c about 0, s = 1) sends Y to Z and Z to -Y.
Matrix3 RotateXMatrix(float radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return Matrix3(Point3(1, 0, 0), Point3(0, c, s), Point3(0, -s, c), Point3());
}

// The minus sign sits in the first row here, unlike the other two builders, because the positive
// turn about Y takes Z to X and X to -Z.
Matrix3 RotateYMatrix(float radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return Matrix3(Point3(c, 0, -s), Point3(0, 1, 0), Point3(s, 0, c), Point3());
}

Matrix3 RotateZMatrix(float radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return Matrix3(Point3(c, s, 0), Point3(-s, c, 0), Point3(0, 0, 1), Point3());
}

Matrix3 ScaleMatrix(const Point3& s) {
  return Matrix3(Point3(s.x, 0, 0), Point3(0, s.y, 0), Point3(0, 0, s.z), Point3());
}

Matrix3 TransMatrix(const Point3& t) { return Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), t); }
