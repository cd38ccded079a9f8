// The kernel's curve builders and queries (ZqI): conversion of any curve into a CV curve, interpolation
// through fit points, trimmed curves, and linearisation into points for display. Every builder returns
// eOk (0) on success and hands a new object out, owned by the caller; on failure the output is null.
// Builders copy what they need from their inputs and keep no pointer to them.
#pragma once

#include "geom/TqArray.h"
#include "geom/TqGePoint3d.h"
#include "host/Tab.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "kernel/ZqExport.h"

namespace ZqI {

// A new CV curve (kind 101) of the same shape and parametrisation as curve, of any kind (trimmed
// curves give the exact kept piece). eNoResult when curve has no geometry or an empty range.
KX_KERNEL_API errCode CreateCVCurveFromCurve(const ZqCurve& curve, ZqCurve*& out);
// The same, returning the new curve or null.
KX_KERNEL_API ZqCurve* CreateCVCurveFromCurve(const ZqCurve& curve);

// A new CV curve interpolating positions in order (cubic where there are enough points) at their
// chord-length parameters, keeping every position and its parameter as fit data. Consecutive coincident
// positions count once (a repeat shares its predecessor's parameter); with closed non-zero the curve is
// periodic and a last position within 0.01 of the first is taken as the closure (and is no fit point);
// every other position is, however close to the first.
// Linear in the number of positions. eBadInput for fewer than 2 distinct positions (3 when closed) or
// non-finite ones.
KX_KERNEL_API errCode CreateCurveFromFitPoints(const TqArray<TqGePoint3d>& positions, int closed,
                                               ZqCurve*& out);

// A new trimmed curve (kind 108) on a copy of g with no trim point yet; a trimmed g is copied with its
// trim points. eBadInput for a null g or one without geometry.
KX_KERNEL_API errCode CreateTrimmedCurve(const ZqCurve* g, ZqCurve*& working);
// The same, returning the new curve or null.
KX_KERNEL_API ZqCurve* CreateTrimmedCurve(const ZqCurve* g);

// Points along the curve for display, by deflection (0.1 rad between tangents, chord error within
// 1/1000 of the diagonal of the control vertices' box, or the coincidence tolerance if that is more),
// with their parameters, in parameter order. Both lists are replaced. On a closed curve of 3 or more
// points the last point repeats the first. eBadInput for control vertices beyond 1e100.
KX_KERNEL_API errCode LinearizeCurve(const ZqCurve* curve, Tab<double>& parameters,
                                     TqArray<TqGePoint3d>& points);
// Points along the curve span by span: steps (>= 1; below 1 counts as 1) intervals per knot span,
// uniform in parameter (mode 0) or in arc length (mode 1) inside each span; steps is lowered as needed
// to keep the total near 2^20 points (the span ends always stay). Lists and closure as above.
KX_KERNEL_API errCode LinearizeCurve(const ZqCurve* curve, int steps, int mode, Tab<double>& parameters,
                                     TqArray<TqGePoint3d>& points);

// ---- Curve builders of the point and dependent-curve kinds: intersections, fit points, blends,
// chamfers and fillets, offsets. Every entry runs inside the exception fence; builders leave their
// output null on failure and value outputs unchanged unless stated.

// Where g1 and g2 meet nearest the seeds: of every meeting (points within the global tolerance
// TqGeContext::gTol, tangential contacts and end points included), the one nearest (seed1, seed2) in
// parameters measured as fractions of each range. result i receives the parameter on gi and a side:
// seed i's side when it has one, else 1 (keep before) when the seed parameter is at or before the
// result, else 2, so the side kept holds the seed. eBadInput for a missing curve or one without
// geometry, eNoResult when the curves do not meet; the results are unchanged on failure.
KX_KERNEL_API errCode CurveCurveIntersect(const ZqCurve* g1, const ZqCurve* g2, const ZqCurveTrimPoint& seed1,
                                          const ZqCurveTrimPoint& seed2, ZqCurveTrimPoint& result1,
                                          ZqCurveTrimPoint& result2);

// The point of an interpolated curve at parameter (folded into the period of a closed curve) and the
// index a new fit point there takes: the number of the curve's fit parameters below parameter.
// eBadInput without a curve or fit data, eOutOfRange for a parameter off an open curve's range,
// eNoResult when the point coincides with a fit point (it would add nothing); position and index are
// unchanged on failure.
KX_KERNEL_API errCode GenerateAdditionalCurveFitPoint(double parameter, const ZqCurve* curve,
                                                      TqGePoint3d& position, int& index);

// Positions along curve, in parameter order from its start to its end, such that the chord between
// consecutive positions stays within tolerance of the curve: fit points through which an interpolated
// curve retraces curve within about tolerance. A closed curve gives its start once (no repeated end).
// positions is emptied first and stays empty on failure: eBadInput for a missing curve, one without
// geometry or a tolerance that is not positive and finite, eNoResult when fewer than two positions (three
// on a closed curve) come out.
KX_KERNEL_API errCode GenerateCurveFitPointsUsingTolerance(const ZqCurve* curve, double tolerance,
                                                           TqArray<TqGePoint3d>& positions);

// A cubic from an end of from to an end of to, tangent to both (G1): it leaves from's end in the
// direction that continues from beyond it and enters to's end in the direction that continues into to.
// The end tangents are tension1 and tension2 times a third of the distance between the two ends
// (tensions are held within [1e-6, 1e6] so the ends keep their direction). eBadInput for a missing
// curve or a non-finite tension, eNoResult when the two ends coincide or an end has no tangent.
KX_KERNEL_API errCode CreateBlendCurve(const ZqCurve* from, const ZqCurve* to, const ZqCurveEndId& fromEnd,
                                       const ZqCurveEndId& toEnd, double tension1, double tension2,
                                       ZqCurve*& out);

// The corner of a chamfer or fillet is where from and to meet nearest the seeds (as CurveCurveIntersect).
// The side kept on each input is its seed's side, or for an unset side the side of the corner the seed
// lies on (the longer part when it lies on the corner); resultFrom and resultTo receive where the new
// curve meets each input and that side. Both are unchanged on failure.
//
// A straight segment from the point at arc length distance1 along from's kept side of the corner to the
// point at arc length distance2 along to's. eBadInput for a missing curve or distances that are not
// positive and finite, eNoResult when the curves do not meet near the seeds or a kept side is shorter
// than its distance.
KX_KERNEL_API errCode CreateChamferCurve(const ZqCurve* from, const ZqCurve* to, double distance1,
                                         double distance2, const ZqCurveTrimPoint& seedFrom,
                                         const ZqCurveTrimPoint& seedTo, ZqCurveTrimPoint& resultFrom,
                                         ZqCurveTrimPoint& resultTo, ZqCurve*& out);
// A circular arc of the radius tangent to both curves on their kept sides, inside the corner they make
// (an exact rational curve). The curves must lie in one plane. eBadInput for a missing curve, a radius
// that is not positive and finite or curves that are not coplanar, eNoResult when they do not meet near
// the seeds, meet tangentially, or no arc of that radius fits on the kept sides.
KX_KERNEL_API errCode CreateFilletCurve(const ZqCurve* from, const ZqCurve* to, double radius,
                                        const ZqCurveTrimPoint& seedFrom, const ZqCurveTrimPoint& seedTo,
                                        ZqCurveTrimPoint& resultFrom, ZqCurveTrimPoint& resultTo,
                                        ZqCurve*& out);

// The offset of a planar curve by distance d in its plane: each point moves by d along T x N (T the
// tangent, N the plane's normal as ZqCommonPlane orients it: towards +z for a curve in the xy plane,
// so a positive d moves to the right of the direction of travel seen from above). The result is a
// CV curve (kind 101) on the same parameter range, within kOffsetTolerance of the exact offset at
// every parameter (or 1e-9 of the curve's size when that is more). eBadInput for a missing curve or a
// non-finite d, eNotSupported for a curve that is not planar or has a corner, eNoResult where the
// offset would fold over itself (|d| reaches a radius of curvature on the inner side) or cannot be
// approximated within the tolerance.
constexpr double kOffsetTolerance = 1e-6;
KX_KERNEL_API errCode CreateOffsetCurve(const ZqCurve* g, double d, ZqCurve*& out);

}  // namespace ZqI
