// ZqI builders of surfaces made from other geometry: the extrusion of a profile along a vector, its
// revolution about an axis, the offset of a surface, the ruled surface between two curves, and the
// procedural wiggly sheet. Every builder returns eOk (0) on success, sets its output to null on entry
// and assigns it only on success; no exception leaves it. It copies what it needs and keeps no pointer
// to its inputs; the caller owns what it is handed.
#pragma once

#include "geom/TqGeLinearEnt3d.h"
#include "geom/TqGeVector3d.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"

class ZqCurve;
class ZqSurface;

namespace ZqI {

// The profile swept along vector, exactly: a CV surface whose U direction is the profile (its control
// vertices, weights, degree and knots, periodic when the profile is) and whose V direction is degree 1
// on [0, 1], the row at v = 1 being the profile's control vertices moved by vector. Any length and sign
// of vector (a negative amount times an axis extrudes the other way). On a closed profile the surface's
// seam (u at its start) is the profile's point at s, a parameter of the profile; s is ignored on an open
// profile and where it is not finite. eBadInput for a missing profile, one without geometry, or a
// vector that is not finite or has no length (TqGeContext::gTol.equalVector).
KX_KERNEL_API errCode CreateExtrudeSurface(const TqGeVector3d& vector, const ZqCurve* profile, double s,
                                           ZqSurface*& out);

// The profile turned about the axis (through axis.pointOnLine() along axis.direction(), right-handed),
// from startAngle to startAngle + angle (radians; angle 0 is the profile where it lies), exactly: the
// rational revolution of the profile's control vertices, U along the profile as for the extrusion
// (seam s), V on [0, 1] across the turn, rational quadratic with one arc per quarter turn or less. An
// |angle| at or above 2 pi - 1e-9 is a full closed turn (the row at v = 1 is the row at v = 0, so
// degrees times a slightly short constant still close); a negative angle turns the other way. eBadInput
// for a missing profile, one without geometry, an axis direction with no length, a non-finite value,
// or an |angle| at or below 1e-12.
KX_KERNEL_API errCode CreateLatheSurface(const ZqCurve* profile, double s, const TqGeRay3d& axis,
                                         double startAngle, double angle, ZqSurface*& out);

// Largest distance between an offset surface and the exact offset of its input: kOffsetSurfaceTolerance,
// or 1e-9 of the input's size (the diagonal of its control vertices' box) when that is more.
constexpr double kOffsetSurfaceTolerance = 1e-5;

// The surface at distance d from the input, on the side of the kernel normal (du x dv of the input,
// ZqSurface::EvaluateNormal) for d > 0 and on the other side for d < 0, with the input's parameter box:
// the point at (u, v) lies within the tolerance above of input(u, v) + d normal(u, v). The result is a
// B-spline of degree up to 8 whose pieces join with C0 continuity (their tangent planes agree within
// the tolerance's reach). d == 0 gives a copy of the input. A sheet (kind 216) gives a sheet whose base
// surface is the offset of its base, with the same trim loops. eBadInput for a missing or empty input or a
// non-finite d; eNoResult where the offset would fold over itself (|d| reaches a principal radius of
// curvature on the concave side) or cannot be approximated within the tolerance.
KX_KERNEL_API errCode CreateOffsetSurface(const ZqSurface* input, double d, ZqSurface*& out);

// The ruled surface between two curves: the straight segments from the from curve's point to the to
// curve's point at equal fractions of their ranges. Each curve is used as a copy: a closed one started
// at its parameter p0 (p1 for the to curve) when that is finite, then reversed when its reverse flag is
// non-zero. U runs along both curves over [0, 1] (the from curve is the iso-curve v = 0, the to curve
// v = 1), V across on [0, 1] with degree 1, so the point at (u, v) lies on the segment from the
// from curve's point at u to the to curve's point at u (at the fraction v of it for non-rational
// curves). eBadInput for a missing curve or one without geometry; eNoResult when the two cannot be
// brought onto one knot vector.
KX_KERNEL_API errCode CreateRuledSurface(const ZqCurve* from, const ZqCurve* to, int reverseFrom,
                                         int reverseTo, double p0, double p1, ZqSurface*& out);

// Largest distance between the wiggly sheet and its formula, relative to |wiggle|.
constexpr double kWigglyTolerance = 1e-5;

// The wiggly sheet over the parameter square [0, 1]^2:
//   P(u, v) = (width u, depth v, wiggle sin(2 pi u) sin(2 pi v)),
// one full wave across each direction. x and y are exact; z is the bicubic tensor-product interpolant
// of the formula at the control vertices' Greville abscissae, within kWigglyTolerance |wiggle| of it.
// Negative widths and depths mirror the sheet. eBadInput for non-finite values or a width or depth
// whose magnitude is at most TqGeContext::gTol.equalPoint (the sheet would have no area).
KX_KERNEL_API errCode CreateWigglySurface(double width, double depth, double wiggle, ZqSurface*& out);

// How many times the five builders above have been entered in this process, failures included (tests
// and benchmarks count the kernel work a model build did). CountDerivedSurfaceBuild is their tally.
KX_KERNEL_API long DerivedSurfaceBuilds();
KX_KERNEL_API void CountDerivedSurfaceBuild();

}  // namespace ZqI
