// TqGeMatrix3d: a 4 x 4 placement matrix of the geometry primitives, acting on column vectors
// (p' = M p, translation in the last column, last row (0, 0, 0, 1) for affine placements). Products,
// inverse, the frame split (getCoordSystem) and the standard placements (translation, scaling,
// mirroring). The host's Matrix3 is the transpose of its upper 4 x 3 part; the conversion lives with
// the library's transform object, not here.
#pragma once

#include "geom/TqExport.h"
#include "geom/TqGeContext.h"
#include "geom/TqGePoint3d.h"
#include "geom/TqGeVector3d.h"

class TqGePlane;

class KX_GEOM_API TqGeMatrix3d {
 public:
  // entry[row][column].
  double entry[4][4];

  // The identity.
  TqGeMatrix3d();

  static const TqGeMatrix3d kIdentity;

  double operator()(int row, int column) const { return entry[row][column]; }
  double& operator()(int row, int column) { return entry[row][column]; }

  TqGeMatrix3d& setToIdentity();
  bool isIdentity() const;
  // Element-wise equality within tol (absolute, per entry).
  bool isEqualTo(const TqGeMatrix3d& m, double tol = 1e-12) const;

  // this * m: m applies first, then this.
  TqGeMatrix3d operator*(const TqGeMatrix3d& m) const;
  TqGeMatrix3d& operator*=(const TqGeMatrix3d& m) { return postMultBy(m); }
  // this := this * m.
  TqGeMatrix3d& postMultBy(const TqGeMatrix3d& m);
  // this := m * this.
  TqGeMatrix3d& preMultBy(const TqGeMatrix3d& m);

  double det() const;
  // True when the matrix has no inverse: |det| below 1e-14 of the product of its column (or row)
  // lengths, taken over the linear part for an affine matrix, so translation and scale do not matter.
  bool isSingular() const;
  // The inverse; a singular matrix gives the identity (test isSingular first).
  TqGeMatrix3d inverse() const;
  // Inverts in place; false (nothing changed) when singular.
  bool invert();
  TqGeMatrix3d transpose() const;

  // The translation part (last column).
  TqGeVector3d translation() const { return TqGeVector3d(entry[0][3], entry[1][3], entry[2][3]); }
  // Replaces the translation part, keeping the rest.
  TqGeMatrix3d& setTranslation(const TqGeVector3d& v);
  // The pure translation by v.
  TqGeMatrix3d& setToTranslation(const TqGeVector3d& v);
  // The uniform scaling by factor about center.
  TqGeMatrix3d& setToScaling(double factor, const TqGePoint3d& center = TqGePoint3d::kOrigin);
  // The reflection in plane. A plane whose normal is zero-length (gTol) gives the identity.
  TqGeMatrix3d& setToMirroring(const TqGePlane& plane);
  // The placement whose columns are the axes and the origin.
  TqGeMatrix3d& setCoordSystem(const TqGePoint3d& origin, const TqGeVector3d& xAxis,
                               const TqGeVector3d& yAxis, const TqGeVector3d& zAxis);
  // The frame of the placement: origin (last column) and the three axis columns, as stored.
  void getCoordSystem(TqGePoint3d& origin, TqGeVector3d& xAxis, TqGeVector3d& yAxis,
                      TqGeVector3d& zAxis) const;
};
