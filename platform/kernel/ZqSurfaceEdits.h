// The numeric core of CV-surface editing: free functions that take a B-spline surface as its saved record
// (ZqSurfaceRecord) and answer a new record. No OCCT and no kernel objects: ZqCVSurface converts to and
// from OCCT around these. A surface edit in one direction is the curve edit of ZqCurveEdits run on every
// line of the control net across it (U edits on the columns j = const, V edits on the rows i = const):
// knot insertion, pole insertion and removal, degree change, closing and opening depend on the knots
// only, so every line gets the same new knots and the lines make a surface again (tensor-product knot
// insertion, The NURBS Book A5.3, is this). Fits solve the tensor least-squares problem one direction at
// a time on a sampled grid. Every function leaves out as it was when it refuses.
#pragma once

#include "kernel/ZqCurveEdits.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"
#include "kernel/ZqPersist.h"

namespace ZqSurfaceEdits {

// The direction an edit works along: kU changes the pole rows (index i), kV the columns (index j).
enum class Direction { kU, kV };

// Inserts the knot t once in the direction, keeping every point of the surface; one row (kU) or column
// (kV) more. Errors as ZqCurveEdits::InsertKnot (eOutOfRange for t off an open direction's inner domain,
// eNotSupported for a knot already of full multiplicity, eBadInput for a non-finite t).
KX_KERNEL_API ZqI::errCode InsertKnot(const ZqSurfaceRecord& in, Direction d, double t, ZqSurfaceRecord& out);

// Adds exactly one row (kU) or column (kV) at index, inserted at t: the knot t goes in and the middle one
// of the rows knot insertion would change is the new row; every old row keeps its poles and its order
// (row 0 first). The shape is kept away from t and changes near it. Errors as InsertKnot.
KX_KERNEL_API ZqI::errCode InsertControlPoints(const ZqSurfaceRecord& in, Direction d, double t,
                                               ZqSurfaceRecord& out, int& index);

// Removes exactly row (kU) or column (kV) index; the others keep their poles, the knots of that direction
// are made anew. eOutOfRange for a bad index, eNotSupported when fewer than order rows would remain.
KX_KERNEL_API ZqI::errCode RemoveControlPoints(const ZqSurfaceRecord& in, Direction d, int index,
                                               ZqSurfaceRecord& out);

// Gives the direction a new degree on the same poles (both counts kept, the range kept, the shape
// changes). eOutOfRange for a degree outside 1 .. min(count - 1, 25).
KX_KERNEL_API ZqI::errCode ChangeDegree(const ZqSurfaceRecord& in, Direction d, int degree,
                                        ZqSurfaceRecord& out);

// Closes the direction: its rows become periodic ones on uniform knots over the same range; when the
// first and last rows coincide within closeTol (weights too), the last is dropped. A periodic direction
// is copied unchanged.
KX_KERNEL_API ZqI::errCode ToPeriodic(const ZqSurfaceRecord& in, Direction d, double closeTol,
                                      ZqSurfaceRecord& out);

// Opens a periodic direction on the same rows (row 0 first) with clamped uniform knots on the same range;
// an open direction is copied unchanged.
KX_KERNEL_API ZqI::errCode ToOpen(const ZqSurfaceRecord& in, Direction d, ZqSurfaceRecord& out);

// Re-spaces the knots of both directions from the control net (parameters averaged over the lines,
// ZqCurveEdits::PolygonParameters; periodic directions uniform), every pole and both ranges kept.
KX_KERNEL_API ZqI::errCode RespaceKnots(const ZqSurfaceRecord& in, ZqCurveEdits::KnotSpacing spacing,
                                        ZqSurfaceRecord& out);

// Largest counts the fits make: per direction (the model keeps counts in 16 bits) and in all.
constexpr int kMaxFitPolesPerDirection = 32767;
constexpr int kMaxFitPoles = 250000;
// Largest count per direction the tolerance form searches up to.
constexpr int kMaxToleranceFitPoles = 256;

// A non-rational surface of the same degrees, closure and ranges with exactly nU x nV poles, fitted by
// least squares to a grid of points sampled over the surface, at averaged chord-length parameters (open
// edges fitted to the edge curves, corners kept). deviation receives the largest distance between a
// sample and the fit at its parameters. eOutOfRange for a count below the order or above the limits,
// eBadInput for a surface without extent, eNoResult when the fit cannot be solved.
KX_KERNEL_API ZqI::errCode FitControlPoints(const ZqSurfaceRecord& in, int nU, int nV, ZqSurfaceRecord& out,
                                            double& deviation);

// The fit of FitControlPoints whose deviation is at most tolerance, with counts found by doubling both
// and then bisecting each direction for the fewest that still meet it. eBadInput for a tolerance that is
// not a positive finite number, eNoResult when kMaxToleranceFitPoles per direction do not meet it.
KX_KERNEL_API ZqI::errCode FitToTolerance(const ZqSurfaceRecord& in, double tolerance, ZqSurfaceRecord& out);

// Extends an open direction at its end (atEnd) or start by distance: every line across the edge goes on
// straight along its direction at the edge for exactly distance (ZqCurveEdits::ExtendStraight), over one
// parameter length for all lines chosen from their mean speed there, so the join is tangent-continuous.
// The old region keeps its points and parameters; the range grows at that edge. eBadInput for a distance
// that is not positive and finite, eNotSupported for a periodic direction, eNoResult when the edge has no
// direction to go on in.
KX_KERNEL_API ZqI::errCode Extend(const ZqSurfaceRecord& in, Direction d, bool atEnd, double distance,
                                  ZqSurfaceRecord& out);

}  // namespace ZqSurfaceEdits
