// Out-of-line members of TqGeMatrix3d: products, determinant and inverse (full 4 x 4, by cofactors),
// and the standard placements.
#include "geom/TqGeMatrix3d.h"

#include <cmath>

#include "geom/TqGePlane.h"

namespace {

// Cofactor expansion of a 4 x 4 matrix: inv receives the adjugate, the result is the determinant.
double Adjugate(const double m[4][4], double inv[4][4]) {
  // The s values are 2 x 2 minors of rows 0 and 1, the c values those of rows 2 and 3. Minors
  // whose indices add up to 5 cover complementary columns: s0 uses columns 0 and 1, c5 uses 2 and
  // 3.
  const double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  const double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  const double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  const double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  const double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  const double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  const double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  const double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  const double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  const double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  const double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  const double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  // Already transposed: inv[r][c] is the signed cofactor of m[c][r], so dividing by the
  // determinant gives the inverse directly.
  inv[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
  inv[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
  inv[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
  inv[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;
  inv[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
  inv[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
  inv[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
  inv[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;
  inv[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
  inv[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
  inv[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
  inv[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;
  inv[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
  inv[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
  inv[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
  inv[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
  // Laplace expansion along the first two rows. With a last row of (0, 0, 0, 1), c0, c1 and c3
  // vanish and the sum is the determinant of the 3 x 3 linear part.
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

// Product of the lengths of the first n columns (rows when byRow) of the leading n x n block: the
// largest |det| a block of those columns can have (Hadamard), the scale a singularity threshold is
// measured against.
double HadamardBound(const double m[4][4], int n, bool byRow) {
  double bound = 1.0;
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += byRow ? m[i][k] * m[i][k] : m[k][i] * m[k][i];
    bound *= std::sqrt(s);
  }
  return bound;
}

}  // namespace

// Filled by a constructor that runs at load time, so a static initializer in another source file
// cannot count on it being set yet.
const TqGeMatrix3d TqGeMatrix3d::kIdentity;

TqGeMatrix3d::TqGeMatrix3d() { setToIdentity(); }

TqGeMatrix3d& TqGeMatrix3d::setToIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) entry[r][c] = r == c ? 1.0 : 0.0;
  return *this;
}

bool TqGeMatrix3d::isIdentity() const { return isEqualTo(kIdentity, 0.0); }

// The negated test makes a NaN entry unequal to everything, itself included; tol 0 demands equal
// values.
bool TqGeMatrix3d::isEqualTo(const TqGeMatrix3d& m, double tol) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(std::fabs(entry[r][c] - m.entry[r][c]) <= tol)) return false;
  return true;
}

TqGeMatrix3d TqGeMatrix3d::operator*(const TqGeMatrix3d& m) const {
  TqGeMatrix3d out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += entry[r][k] * m.entry[k][c];
      out.entry[r][c] = s;
    }
  return out;
}

// The product is complete before it is assigned, so m may be this same matrix.
TqGeMatrix3d& TqGeMatrix3d::postMultBy(const TqGeMatrix3d& m) {
  *this = *this * m;
  return *this;
}

TqGeMatrix3d& TqGeMatrix3d::preMultBy(const TqGeMatrix3d& m) {
  *this = m * *this;
  return *this;
}

double TqGeMatrix3d::det() const {
  double adj[4][4];
  return Adjugate(entry, adj);
}

bool TqGeMatrix3d::isSingular() const {
  // An affine matrix is invertible exactly when its linear part is, whatever its translation; measuring
  // against the whole matrix would call far-off placements singular.
  const bool affine = entry[3][0] == 0.0 && entry[3][1] == 0.0 && entry[3][2] == 0.0 && entry[3][3] == 1.0;
  const int n = affine ? 3 : 4;
  // Both products limit |det|, so the smaller one is the tighter scale. A uniform scaling by 1e-6
  // has det 1e-18 and bound 1e-18, ratio 1, and so counts as invertible.
  const double bound = std::fmin(HadamardBound(entry, n, false), HadamardBound(entry, n, true));
  // A zero row or column gives bound 0; NaN entries or overflow give a bound that is not finite.
  // All of these count as singular.
  if (!(bound > 0.0) || !std::isfinite(bound)) return true;
  // For an affine matrix the 4 x 4 determinant equals that of the linear part, so it matches the n
  // = 3 bound. A non-finite translation makes it NaN, which also ends as singular.
  return !(std::fabs(det()) > 1e-14 * bound);
}

TqGeMatrix3d TqGeMatrix3d::inverse() const {
  TqGeMatrix3d out(*this);
  // A failed invert leaves the copy as it was, so the identity has to be set here.
  if (!out.invert()) out.setToIdentity();
  return out;
}

bool TqGeMatrix3d::invert() {
  if (isSingular()) return false;
  // The cofactors need a separate array because each one reads several original entries;
  // isSingular has already ruled out d == 0.
  double adj[4][4];
  const double d = Adjugate(entry, adj);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) entry[r][c] = adj[r][c] / d;
  return true;
}

TqGeMatrix3d TqGeMatrix3d::transpose() const {
  TqGeMatrix3d out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.entry[r][c] = entry[c][r];
  return out;
}

TqGeMatrix3d& TqGeMatrix3d::setTranslation(const TqGeVector3d& v) {
  entry[0][3] = v.x;
  entry[1][3] = v.y;
  entry[2][3] = v.z;
  return *this;
}

TqGeMatrix3d& TqGeMatrix3d::setToTranslation(const TqGeVector3d& v) {
  // The reset must come first, as it would wipe the translation.
  setToIdentity();
  return setTranslation(v);
}

TqGeMatrix3d& TqGeMatrix3d::setToScaling(double factor, const TqGePoint3d& center) {
  setToIdentity();
  // Factor 2 about (1, 0, 0) gives translation -1 in x, so x = 3 goes to 6 - 1 = 5 and the center
  // stays put.
  for (int i = 0; i < 3; ++i) entry[i][i] = factor;
  // p' = c + f (p - c)
  return setTranslation(center.asVector() * (1.0 - factor));
}

TqGeMatrix3d& TqGeMatrix3d::setToMirroring(const TqGePlane& plane) {
  setToIdentity();
  TqGeVector3d n = plane.normal();
  // Works on a copy, so the plane keeps its normal; the formula below holds only for a unit n.
  if (!n.normalize(TqGeContext::gTol)) return *this;
  // p' = p - 2 ((p - P) . n) n
  const double nn[3] = {n.x, n.y, n.z};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) entry[r][c] = (r == c ? 1.0 : 0.0) - 2.0 * nn[r] * nn[c];
  // For the plane z = 5 with normal (0, 0, 2), n is (0, 0, 1), d is 5 and the translation is 10 in
  // z, so z = 7 goes to -7 + 10 = 3.
  const double d = plane.pointOnPlane().asVector().dotProduct(n);
  return setTranslation(n * (2.0 * d));
}

TqGeMatrix3d& TqGeMatrix3d::setCoordSystem(const TqGePoint3d& origin, const TqGeVector3d& xAxis,
                                           const TqGeVector3d& yAxis, const TqGeVector3d& zAxis) {
  // Supplies the last row (0, 0, 0, 1); the axes are stored unchecked, so scale or skew in them
  // stays.
  setToIdentity();
  const TqGeVector3d cols[4] = {xAxis, yAxis, zAxis, origin.asVector()};
  for (int c = 0; c < 4; ++c) {
    entry[0][c] = cols[c].x;
    entry[1][c] = cols[c].y;
    entry[2][c] = cols[c].z;
  }
  return *this;
}

void TqGeMatrix3d::getCoordSystem(TqGePoint3d& origin, TqGeVector3d& xAxis, TqGeVector3d& yAxis,
                                  TqGeVector3d& zAxis) const {
  // The last row is not read, so setCoordSystem rebuilds the same matrix only from an affine one.
  origin = TqGePoint3d(entry[0][3], entry[1][3], entry[2][3]);
  xAxis = TqGeVector3d(entry[0][0], entry[1][0], entry[2][0]);
  yAxis = TqGeVector3d(entry[0][1], entry[1][1], entry[2][1]);
  zAxis = TqGeVector3d(entry[0][2], entry[1][2], entry[2][2]);
}
