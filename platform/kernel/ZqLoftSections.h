// Kernel-private (includes OCCT): the section preparation the lofts and sweeps share. Sections become
// open, clamped B-spline copies on [0, 1], are raised to one degree and refined to one knot vector, and
// travel as homogeneous pole rows (w x, w y, w z, w); the rows a builder makes become a CV surface.
#pragma once

#include <Geom_BSplineCurve.hxx>
#include <vector>

#include "kernel/ZqCompatibleCurves.h"
#include "kernel/ZqPersist.h"

class ZqCurve;
class ZqSurface;

namespace ZqLoftSections {

// The curve compatibility the lofts and sweeps build on.
using ZqCompatible::ClampedCopy;
using ZqCompatible::Curves;
using ZqCompatible::MakeCompatible;
using ZqCompatible::OpenNormalised;

// Homogeneous poles of every curve, curve after curve.
std::vector<double> HomogeneousRows(const Curves& curves);
std::vector<double> FlatKnots(const Handle(Geom_BSplineCurve) & c);
// A surface record from homogeneous poles (nU * nV rows of 4), made in place in pw's storage (pass a
// net no longer needed by move); false when a weight is not positive.
bool RecordFromHomogeneous(std::vector<double> pw, int nU, int nV, int degreeU, int degreeV, bool periodicU,
                           std::vector<double> knotsU, std::vector<double> knotsV, ZqSurfaceRecord& rec);
// The kernel CV surface of a record, with its fit parameters; null when the record does not make one.
ZqSurface* NewSurface(const ZqSurfaceRecord& rec, std::vector<double> fitU, std::vector<double> fitV);

}  // namespace ZqLoftSections
