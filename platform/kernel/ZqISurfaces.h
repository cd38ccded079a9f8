// ZqI builders of surfaces and of curves on surfaces: CV curves on surfaces from a curve on a surface
// or from NURBS data, CV surfaces from any surface, surfaces from NURBS data (periodic directions by
// their distinct CVs), and interpolating fit-point surfaces. Every builder returns ZqI::eOk on success,
// sets its output to null on entry and assigns it only on success; it copies what it needs and keeps no
// pointer to its inputs. The caller owns what it is handed.
#pragma once

#include "geom/TqArray.h"
#include "geom/TqGePoint3d.h"
#include "kernel/ZqControlVertex.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"

class ZqCurve;
class ZqCVCurveOnSurface;
class ZqCVSurface;
class ZqSurface;
class ZqSurfaceEdgeId;

namespace ZqI {

// A CV curve on a surface from a curve on a surface (kinds 105, 106) or a trimmed curve whose basis is
// one (the kept piece). eBadInput for null or any other curve.
KX_KERNEL_API errCode CreateCVCurveOnSurface(const ZqCurve* curve, ZqCVCurveOnSurface*& out);

// A CV curve on a copy of surface from NURBS data: order, CV count, CVs (u, v, z, w), knot count and
// flat knots as UVNurbsCurveData gives them. When knotCount == cvCount + order the curve is open
// whatever the flags; otherwise periodic must be non-zero and the knots are one period. eBadInput for
// inconsistent data or a missing surface.
KX_KERNEL_API errCode CreateCVCurveOnSurface(int order, int cvCount, const ZqControlVertex* cvs,
                                             int knotCount, const double* knots, int closed, int periodic,
                                             const ZqSurface* surface, ZqCurve*& out);

// A CV surface of the same shape (a sheet gives its base surface). eBadInput for an empty surface.
KX_KERNEL_API errCode CreateCVSurfaceFromSurface(const ZqSurface& surface, ZqCVSurface*& out);
// The same returning the surface (null on failure).
KX_KERNEL_API ZqSurface* CreateCVSurfaceFromSurface(const ZqSurface& surface);
KX_KERNEL_API ZqSurface* CreateCVSurfaceFromSurface(const ZqSurface* surface);

// A CV surface from NURBS data: nU rows of nV CVs, orders, knot counts and flat knots per direction (open:
// count + order values; periodic: one period, the CVs being the distinct ones), periodic flags.
// eBadInput for inconsistent data.
KX_KERNEL_API errCode CreateSurfaceFromNurbsDataWithOutHiddenCVs(int nU, int nV,
                                                                 const ZqControlVertex* const* rows,
                                                                 int orderU, int orderV, int knotCountU,
                                                                 int knotCountV, const double* knotsU,
                                                                 const double* knotsV, int periodicU,
                                                                 int periodicV, ZqSurface*& out);

// A CV surface interpolating nU x nV points (entry i * nV + j; i along U) at averaged chord-length
// parameters (kept as the surface's fit parameters): where a direction has 4 or more points, a cubic
// with a knot at every parameter whose end tangents are those of the cubic through the first (last)
// four points (n + 2 poles); below 4 points the Bezier of degree n - 1. The collocation system of each
// direction is solved once for every line of the grid. eBadInput for fewer than 2 points per
// direction, a count mismatch, non-finite points or lines that cannot be interpolated (coincident
// neighbours); eNoResult when a pole would leave the kernel's coordinate range.
KX_KERNEL_API errCode CreateFitPntSurface(int nU, int nV, const TqArray<TqGePoint3d>& positions,
                                          ZqSurface*& out);

// A new row of an interpolated surface's fit grid: the nV points s(u, v_j) at its stored V fit
// parameters, and the index of the row it goes before (the number of stored U fit parameters below u,
// so 0 < row < nU). eBadInput without a surface, fit data or a finite u; eOutOfRange for u outside the
// stored rows; eNoResult at a stored row parameter (the grid would hold a row twice). positions and
// row are unchanged on failure.
KX_KERNEL_API errCode GenerateAdditionalSurfaceUFitPoints(double u, const ZqSurface* s,
                                                          TqArray<TqGePoint3d>& positions, int& row);
// The same across V: the nU points s(u_i, v) and the index of the column they go before.
KX_KERNEL_API errCode GenerateAdditionalSurfaceVFitPoints(double v, const ZqSurface* s,
                                                          TqArray<TqGePoint3d>& positions, int& column);

// The fit grid of an interpolated surface grown by one row or column across edge (ZqSurfaceEdgeId 1
// u-low .. 4 v-high): the surface extended by distance there (ZqCVSurface::Extend), sampled at its fit
// parameters and at the new edge. nU x nV and positions (U-major, i * nV + j) receive the grid; the
// old points keep their places, shifted by one after a low edge. eBadInput without a surface or fit
// data, else the extension's code; the outputs are unchanged on failure.
KX_KERNEL_API errCode GenerateExtendedSurfaceFitPoints(const ZqSurface* s, const ZqSurfaceEdgeId& edge,
                                                       double distance, int& nU, int& nV,
                                                       TqArray<TqGePoint3d>& positions);

// The sample grid of s for a fit-point surface within tolerance of it: nU x nV positions (entry
// i * nV + j, i along U) evenly spaced over the parameter box, both ends included, whose interpolating
// surface (CreateFitPntSurface) lies within tolerance of s at every mid-cell point, by the distance to
// the nearest point of s. The spacing is halved per direction until it does (4 samples first, 257 at
// most). eBadInput without a surface or for a tolerance that is not a positive number, eNoResult when
// the grid cannot be fitted or 257 samples do not meet it; nU = nV = 0 and positions empty on failure.
KX_KERNEL_API errCode GenerateSurfaceFitPointsUsingTolerance(const ZqSurface* s, double tolerance, int& nU,
                                                             int& nV, TqArray<TqGePoint3d>& positions);

}  // namespace ZqI
