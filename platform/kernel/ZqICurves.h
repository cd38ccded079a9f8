// The kernel's curve builders and queries (ZqI): conversion of any curve into a CV curve, interpolation
// through fit points, trimmed curves, and linearisation into points for display. Every builder returns
// eOk (0) on success and hands a new object out, owned by the caller; on failure the output is null.
// Builders copy what they need from their inputs and keep no pointer to them.
#pragma once

#include "geom/TqArray.h"
#include "geom/TqGePoint3d.h"
#include "host/Tab.h"
#include "kernel/ZqCurve.h"

namespace ZqI {

// A new CV curve (kind 101) of the same shape and parametrisation as curve, of any kind (trimmed
// curves give the exact kept piece). eNoResult when curve has no geometry or an empty range.
errCode CreateCVCurveFromCurve(const ZqCurve& curve, ZqCurve*& out);
// The same, returning the new curve or null.
ZqCurve* CreateCVCurveFromCurve(const ZqCurve& curve);

// A new CV curve interpolating positions in order (cubic where there are enough points), keeping the
// positions and their chord-length parameters as fit data. Consecutive coincident positions count once;
// with closed non-zero the curve is periodic and a last position within 0.01 of the first is taken as
// the closure. eBadInput for fewer than 2 distinct positions (3 when closed) or non-finite ones.
errCode CreateCurveFromFitPoints(const TqArray<TqGePoint3d>& positions, int closed, ZqCurve*& out);

// A new trimmed curve (kind 108) on a copy of g with no trim point yet; a trimmed g is copied with its
// trim points. eBadInput for a null g or one without geometry.
errCode CreateTrimmedCurve(const ZqCurve* g, ZqCurve*& working);
// The same, returning the new curve or null.
ZqCurve* CreateTrimmedCurve(const ZqCurve* g);

// Points along the curve for display, by deflection (0.1 rad between tangents, chord error within
// 1/1000 of the diagonal of the control vertices' box, or the coincidence tolerance if that is more),
// with their parameters, in parameter order. Both lists are replaced. On a closed curve of 3 or more
// points the last point repeats the first. eBadInput for control vertices beyond 1e100.
errCode LinearizeCurve(const ZqCurve* curve, Tab<double>& parameters, TqArray<TqGePoint3d>& points);
// Points along the curve span by span: steps (>= 1; below 1 counts as 1) intervals per knot span,
// uniform in parameter (mode 0) or in arc length (mode 1) inside each span; steps is lowered as needed
// to keep the total near 2^20 points (the span ends always stay). Lists and closure as above.
errCode LinearizeCurve(const ZqCurve* curve, int steps, int mode, Tab<double>& parameters,
                       TqArray<TqGePoint3d>& points);

}  // namespace ZqI
