// ZqI builders of curves derived from surfaces: flow lines (iso-parameter lines), the edge nearest a
// seed, the curve running beside a curve within its surface, the meeting of two surfaces, the
// projections of a curve onto a surface along the surface's normals or along a direction, and the point
// where a curve pierces a surface.
//
// Every curve they answer is a curve on a surface (ZqCurveOnSurface::Cast succeeds; a CV curve on a
// surface, kind 106) lying on its own copy of the whole surface: for a sheet (a trimmed surface) that
// is the sheet's base surface, whose (u, v) every link of a trim chain shares, so the curve can trim
// any of them. Like every builder they return eOk (0) on success, set their output to null on entry and
// assign it only on success, throw nothing, copy what they need and keep no pointer to their inputs;
// the caller owns what it is handed.
#pragma once

#include "geom/TqArray.h"
#include "geom/TqGePoint2d.h"
#include "geom/TqGeVector3d.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"

class ZqCurve;
class ZqCurveOnSurface;
class ZqSurface;

namespace ZqI {

// The U flow line of surface at v = p (running along U, parameter t = u over the u range) or the V
// flow line at u = p (along V, t = v over the v range), exactly the surface's iso line there. On a
// sheet the line is the piece inside the sheet's trim loops that holds the seed (its u for a U line,
// its v for a V line; the piece nearest it when it lies outside every piece). eBadInput for a missing
// or empty surface or a non-finite p, eOutOfRange for p outside the range it lies in (periodic
// directions fold it into their period), eNoResult when the line misses a sheet's kept part.
KX_KERNEL_API errCode CreateUFlowLineCurve(const ZqSurface* surface, double p, const TqGePoint2d& seed,
                                           ZqCurve*& out);
KX_KERNEL_API errCode CreateVFlowLineCurve(const ZqSurface* surface, double p, const TqGePoint2d& seed,
                                           ZqCurve*& out);

// The boundary edge of the untrimmed parameter box nearest the seed (ZqSurface::NearestEdge) as a curve
// on the surface running along the edge over its whole length, so the middle of its uv range finds the
// same edge again. eBadInput for a missing or empty surface or a non-finite seed, eNotSupported for a
// surface closed both ways (it has no edge).
KX_KERNEL_API errCode CreateEdgeCurve(const ZqSurface* surface, const TqGePoint2d& seed, ZqCurve*& out);

// The curve beside curve (a curve on a surface, or a trimmed curve on one) at distance within that
// surface: each point moves from the input's point across it, along N x T (N the surface normal, T the
// curve's tangent: a positive distance goes to the left of the direction of travel seen from the
// normal's side), walking on the surface (on a plane, the parallel at that distance). The result lies
// on the same surface on the input's parameter range, within kSurfaceCurveTolerance (relative to the
// surface's size) at the samples it is fitted through. eBadInput for a missing curve, one that does not
// lie on a surface or a non-finite distance, eNoResult when an offset point leaves the surface's box.
KX_KERNEL_API errCode CreateOffsetCurveOnSurface(const ZqCurve* curve, double distance, ZqCurve*& out);

// Where curve g pierces surface s nearest the seed parameter on g (taken unclamped, as a distance
// between parameters; a sheet counts only the part it keeps): result receives the parameter on g and
// a side, the seed's side when it has one, else 1 (keep before) when the seed is at or before the
// result, else 2. Crossings and tangential contacts within TqGeContext::gTol count. eBadInput for a
// missing curve or surface or one without geometry or a non-finite seed, eNoResult when they do not
// meet; result unchanged on failure.
KX_KERNEL_API errCode CurveSurfaceIntersect(const ZqCurve* g, const ZqSurface* s,
                                            const ZqCurveTrimPoint& seed, ZqCurveTrimPoint& result);

// The branch of the meeting of s1 and s2 through the meeting point found from seed (u, v on s1): the
// kernel walks from s1's point at the seed onto both surfaces, then marches along the meeting both ways
// until it leaves either surface's box, closes on itself (a closed branch gives a closed curve) or
// reaches a place where the surfaces touch (their normals parallel: the branch ends there; a meeting
// that is tangential throughout, or at the start, gives eNoResult). first is the branch as a curve on
// s1, second the same branch as a curve on s2, with the same direction (along n1 x n2) and parameter
// (arc length from the branch's start); both lie on their surfaces and meet the other within
// kSurfaceCurveTolerance of the surfaces' size. seed2 is not used. eBadInput for a missing or empty
// surface or a non-finite seed, eNoResult when the surfaces do not meet near the seed. Both outputs
// are null on failure.
KX_KERNEL_API errCode SurfaceSurfaceIntersection(const ZqSurface* s1, const ZqSurface* s2,
                                                 const TqGePoint2d& seed, const TqGePoint2d& seed2,
                                                 ZqCurve*& first, ZqCurve*& second);

// The curve projected onto the surface along the surface's normals: each curve point goes to its
// nearest point on the surface (followed continuously along the curve), over the curve's parameter
// range (the result's parameter is the curve's). Where the nearest point would lie beyond the surface's
// box the projection breaks; of the pieces, the one whose points come nearest the seed (u, v) is kept.
// eBadInput for a missing curve or surface, eNoResult when no piece is left.
KX_KERNEL_API errCode ProjectCurveToSurfaceAlongNormalVectors(const ZqSurface* surface, const ZqCurve* curve,
                                                              const TqGePoint2d& seed, ZqCurve*& out);

// The curve projected onto the surface along direction: each curve point goes where the line through
// it along direction (both ways) meets the surface, followed continuously along the curve; where the
// line misses the surface the projection breaks, and the piece nearest the seed is kept, as above.
// eBadInput also for a direction without length, eNoResult when the lines miss the surface.
KX_KERNEL_API errCode ProjectCurveToSurfaceAlongVector(const ZqSurface* surface, const ZqCurve* curve,
                                                       const TqGeVector3d& direction, const TqGePoint2d& seed,
                                                       ZqCurve*& out);

// The curve on surface that passes through the (u, v) parameters of surface in order, interpolated in
// parameter space as CreateCurveFromFitPoints interpolates 3-D points (chord lengths in (u, v); when
// closed, a last (u, v) within 0.01 of the first is the closure; consecutive repeats share one
// parameter). The (u, v) and their parameters are kept as the curve's fit data. eBadInput for a
// missing or empty surface, non-finite values or fewer than two distinct (u, v) (three when closed),
// eNoResult when they cannot be interpolated.
KX_KERNEL_API errCode CreateFitPntCurveOnSurface(const TqArray<TqGePoint2d>& uv, int closed,
                                                 const ZqSurface* surface, ZqCurve*& out);

// The (u, v) of an interpolated curve on surface at parameter (folded into the period of a closed
// curve) and the index a new fit point there takes: the number of the curve's fit parameters below
// parameter. eBadInput without a curve, fit data, fit data the curve no longer passes through (it was
// edited) or a finite parameter, eOutOfRange for a parameter off an open curve's range, eNoResult when
// the point coincides with a fit point; uv and index are unchanged on failure.
KX_KERNEL_API errCode GenerateAdditionalCurveOnSurfaceFitPoint(double parameter,
                                                               const ZqCurveOnSurface* curve, TqGePoint2d& uv,
                                                               int& index);

// Relative accuracy of the fitted surface-derived curves (times the surface's size).
constexpr double kSurfaceCurveTolerance = 1e-7;

}  // namespace ZqI
