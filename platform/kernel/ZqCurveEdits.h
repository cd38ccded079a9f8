// The numeric core of CV-curve editing: free functions that take a B-spline curve as its saved record
// (ZqCurveRecord: degree, closure, poles (x, y, z, w), flat knots) and answer a new record. No OCCT and
// no kernel objects: ZqCVCurve converts to and from OCCT around these. Every function leaves out as it
// was when it refuses, so callers can edit whole-or-nothing. Algorithms: knot insertion (The NURBS Book
// A5.1), knots by averaging (Eq. 9.8), least-squares fitting with fixed ends (Sec. 9.4.1), Bezier
// extrapolation of the last span for extensions. The knot, fit and spacing helpers also serve the
// CV-surface edits (ZqSurfaceEdits), which run them on every row or column of a control net. Periodic records
// keep OCCT's convention: one period of knots, the domain starting at the last copy of the first knot, pole 0
// the first of the period.
#pragma once

#include <cstddef>
#include <vector>

#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"
#include "kernel/ZqPersist.h"

namespace ZqCurveEdits {

// How knots are spaced from a control polygon: by leg length, by its square root, or evenly.
enum class KnotSpacing { kChordLength, kCentripetal, kUniform };

// The record's knots as those of an open B-spline that evaluates like it: count poles on count + degree + 1
// flat knots over the domain [a, b]. A periodic record is unwrapped (pole i of the open form is pole
// i mod n). False for a record that makes no curve.
KX_KERNEL_API bool UnwrappedKnots(const ZqCurveRecord& rec, std::vector<double>& knots, int& count, double& a,
                                  double& b);

// Knots for a least-squares fit of count poles of the given degree to data at the ascending parameters t
// (t.front() = a, t.back() = b): periodic ones uniform on one period [a, b]; open ones clamped and placed so
// that every span holds parameters (NB Eq. 9.68, 9.69).
KX_KERNEL_API std::vector<double> FitKnots(int degree, bool periodic, int count, const std::vector<double>& t,
                                           double a, double b);

// Least-squares poles of a non-rational B-spline (degree, periodic, the record's flat knots, count poles)
// through m points of dim values each (points[k * dim + c]) at the parameters t (NB Sec. 9.4.1): an open
// curve's end poles are the first and last points. poles receives count * dim values. False when the
// normal equations are singular (a span without data) or give non-finite values.
KX_KERNEL_API bool LeastSquares(int degree, bool periodic, const std::vector<double>& knots, int count,
                                const std::vector<double>& t, const std::vector<double>& points, int dim,
                                std::vector<double>& poles);

// Parameters in [0, 1] of count poles for the spacing, from the control polygons of lines: pole k of line l
// is (x, y, z, w) at poles + (l * lineStride + k * poleStride) * 4. Each line's cumulative legs are
// normalised, then averaged over the lines (NB Sec. 9.2.5); lines without length are skipped, and
// kUniform or no line with length gives even parameters.
KX_KERNEL_API std::vector<double> PolygonParameters(const double* poles, int count, int lines,
                                                    size_t lineStride, size_t poleStride,
                                                    KnotSpacing spacing);

// Knots for count = t.size() poles re-spaced over [a, b]: open ones by averaging the parameters t (kUniform:
// clamped with every span equally long, as also when averaging piles inner knots above the degree),
// periodic ones uniform.
KX_KERNEL_API std::vector<double> RespacedKnots(int degree, bool periodic, const std::vector<double>& t,
                                                double a, double b, KnotSpacing spacing);

// Knots by averaging (NB Eq. 9.8) of ascending parameters t[0] = 0 .. t[n] = 1, clamped, for degree p,
// mapped onto [a, b]: n + p + 2 flat knots.
KX_KERNEL_API std::vector<double> AveragedKnots(const std::vector<double>& t, int degree, double a, double b);

// Inserts the knot u once, keeping the curve's points (A5.1); the pole count grows by one. u closer than a
// small tolerance to a knot raises that knot's multiplicity. eOutOfRange for u outside the open domain (its
// ends included), eNotSupported when the knot would pass the degree. Periodic u is taken modulo the period.
KX_KERNEL_API ZqI::errCode InsertKnot(const ZqCurveRecord& in, double u, ZqCurveRecord& out);

// Inserts the knot u as InsertKnot does but keeps every old pole where it was: only the middle one of the
// poles the insertion changes is new, at index, and the old poles keep their order (pole 0 first). Exactly
// one pole more; the shape near u may change. At the seam of a periodic curve the knot goes into the middle
// of the first span.
KX_KERNEL_API ZqI::errCode InsertControlPoint(const ZqCurveRecord& in, double u, ZqCurveRecord& out,
                                              int& index);

// Removes pole i (0-based); the remaining poles keep their positions and weights, the knots are made anew:
// open curves by averaging the remaining poles' Greville abscissae, periodic ones uniform on the same range.
// eOutOfRange for a bad i, eNotSupported when fewer poles than degree + 1 would remain.
KX_KERNEL_API ZqI::errCode RemoveControlPoint(const ZqCurveRecord& in, int i, ZqCurveRecord& out);

// Gives the curve a new degree on the same poles and weights (the pole count is kept, the shape changes):
// open curves get clamped knots averaged from the old Greville abscissae, periodic ones keep their knots
// when no multiplicity passes the new degree, else uniform knots; the range is kept. eOutOfRange for a
// degree outside 1 .. min(poles - 1, 25). The same degree answers eOk with out a copy of in.
KX_KERNEL_API ZqI::errCode ChangeDegree(const ZqCurveRecord& in, int degree, ZqCurveRecord& out);

// Makes an open curve periodic on its poles with uniform knots on the same range; when its first and last
// poles coincide within closeTol (same weight), the last is dropped (not below degree + 1 poles). A periodic
// curve is copied unchanged.
KX_KERNEL_API ZqI::errCode ToPeriodic(const ZqCurveRecord& in, double closeTol, ZqCurveRecord& out);

// Makes a periodic curve open on the same poles (pole 0 first) with clamped uniform knots on the same
// range; an open curve is copied unchanged. eNotSupported when it has fewer poles than degree + 1.
KX_KERNEL_API ZqI::errCode ToOpen(const ZqCurveRecord& in, ZqCurveRecord& out);

// Moves the poles that act at u by the least total amount (minimum norm, weights kept) so that the curve
// passes through point with first derivative tangent at u. eBadInput for non-finite input or a zero
// tangent, eOutOfRange for u outside an open curve's range, eNoResult when the basis at u cannot give both.
KX_KERNEL_API ZqI::errCode MovePointAndTangent(const ZqCurveRecord& in, double u, const double point[3],
                                               const double tangent[3], ZqCurveRecord& out);

// Extends an open curve from its end (atEnd) or start to point: the last span's polynomial is continued
// over a parameter length matching the end speed and its far Bezier pole put on point, so the join keeps
// every derivative below the degree and the old part keeps its points and parameters (the range grows past
// b or before a). The join is left as a knot of multiplicity degree at joint, for the caller to reduce.
// eNotSupported for periodic curves, eBadInput for a non-finite point or one on the curve's end.
KX_KERNEL_API ZqI::errCode ExtendToPoint(const ZqCurveRecord& in, bool atEnd, const double point[3],
                                         ZqCurveRecord& out, double& joint);

// Length of the first derivative at the end (atEnd) or start of an open curve. eNotSupported for periodic
// curves.
KX_KERNEL_API ZqI::errCode EndSpeed(const ZqCurveRecord& in, bool atEnd, double& speed);

// Extends an open curve at its end (atEnd) or start over the parameter length h by a straight piece along
// the curve's direction there, distance long. Its first pole continues the first derivative in
// homogeneous form (so that blends of such curves, a surface's iso-lines, are C1 across the join too)
// where that stays short of distance, else the poles go evenly (G1; C0 at degree 1). The old part keeps
// its points and parameters; the join is a knot of multiplicity degree. eBadInput for h or distance not
// positive and finite, eNotSupported for periodic curves.
KX_KERNEL_API ZqI::errCode ExtendStraight(const ZqCurveRecord& in, bool atEnd, double h, double distance,
                                          ZqCurveRecord& out);

// Largest pole count the fits below make (the tolerance form searches up to the smaller bound).
constexpr int kMaxFitPoles = 100000;
constexpr int kMaxToleranceFitPoles = 10000;

// A non-rational curve of the same degree and range with exactly count poles, fitted by least squares to
// points sampled along the curve at chord-length parameters (ends kept on open curves; periodic curves stay
// periodic). deviation receives the largest distance between a sample and the fit at its parameter.
// eOutOfRange for count below degree + 1 or above kMaxFitPoles, eBadInput for a curve of no length,
// eNoResult when the fit cannot be solved.
KX_KERNEL_API ZqI::errCode FitControlPoints(const ZqCurveRecord& in, int count, ZqCurveRecord& out,
                                            double& deviation);

// The fit of FitControlPoints with the fewest poles found whose deviation is at most tolerance. eBadInput
// for a tolerance that is not a positive finite number, eNoResult when no fit up to kMaxToleranceFitPoles
// poles meets it.
KX_KERNEL_API ZqI::errCode FitToTolerance(const ZqCurveRecord& in, double tolerance, ZqCurveRecord& out);

}  // namespace ZqCurveEdits
