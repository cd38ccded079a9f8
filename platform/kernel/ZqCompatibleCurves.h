// Kernel-private (includes OCCT): the preparation that makes several curves into B-splines of one
// degree on one knot vector, so their poles can be combined pole by pole (lofts, ruled surfaces):
// clamped open copies on their own range or on [0, 1], the union of knot vectors, and the degree
// raise and knot refinement onto it.
#pragma once

#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <vector>

class ZqCurve;

namespace ZqCompatible {

// Knots closer than this (on the normalised range [0, 1]) are one knot when curves are merged.
constexpr double kKnotMerge = 1e-10;

using Curves = std::vector<Handle(Geom_BSplineCurve)>;

// A copy of the curve's exact B-spline, open and clamped at the ends of its range (OCCT opens a periodic
// curve with unclamped knots beyond the range). Null without geometry.
Handle(Geom_BSplineCurve) ClampedCopy(const ZqCurve& curve);
// ClampedCopy with its knots mapped onto [0, 1].
Handle(Geom_BSplineCurve) OpenNormalised(const ZqCurve& curve);

// Distinct values with the highest multiplicity any list gives them (values within kKnotMerge are one).
struct KnotUnion {
  std::vector<double> values;
  std::vector<int> mults;
  void Add(double x, int mult);
  // Whether the curve has exactly these knots already (refining it would change nothing).
  bool Matches(const Geom_BSplineCurve& c) const;
  void Arrays(TColStd_Array1OfReal& k, TColStd_Array1OfInteger& m) const;
};

// Raises the curves (all on [0, 1]) to their highest degree and refines them to the union of their
// knots. False when they do not end with the same number of poles.
bool MakeCompatible(Curves& curves);

}  // namespace ZqCompatible
