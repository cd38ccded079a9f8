// Kernel-private (includes OCCT): the section preparation the lofts and sweeps share. Sections become
// open, clamped B-spline copies on [0, 1], are raised to one degree and refined to one knot vector, and
// travel as homogeneous pole rows (w x, w y, w z, w); the rows a builder makes become a CV surface.
#pragma once

#include <Geom_BSplineCurve.hxx>
#include <vector>

#include "kernel/ZqPersist.h"

class ZqCurve;
class ZqSurface;

namespace ZqLoftSections {

using Curves = std::vector<Handle(Geom_BSplineCurve)>;

// A copy of the curve's exact B-spline, open and clamped at the ends of its range. Null without geometry.
Handle(Geom_BSplineCurve) ClampedCopy(const ZqCurve& curve);
// ClampedCopy with its knots mapped onto [0, 1].
Handle(Geom_BSplineCurve) OpenNormalised(const ZqCurve& curve);
// Raises the curves (all on [0, 1]) to their highest degree and refines them to the union of their
// knots. False when they do not end with the same number of poles.
bool MakeCompatible(Curves& curves);
// Homogeneous poles of every curve, curve after curve.
std::vector<double> HomogeneousRows(const Curves& curves);
std::vector<double> FlatKnots(const Handle(Geom_BSplineCurve) & c);
// A surface record from homogeneous poles (nU * nV rows of 4); false when a weight is not positive.
bool RecordFromHomogeneous(const std::vector<double>& pw, int nU, int nV, int degreeU, int degreeV,
                           bool periodicU, std::vector<double> knotsU, std::vector<double> knotsV,
                           ZqSurfaceRecord& rec);
// The kernel CV surface of a record, with its fit parameters; null when the record does not make one.
ZqSurface* NewSurface(const ZqSurfaceRecord& rec, std::vector<double> fitU, std::vector<double> fitV);

}  // namespace ZqLoftSections
