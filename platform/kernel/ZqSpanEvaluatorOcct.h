// Kernel-private (includes OCCT): fills the span evaluator's data from OCCT B-splines. Periodic
// directions are opened first (same shape on the same range) and marked, so the caller folds
// parameters into the range before evaluating.
#pragma once

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>

#include "kernel/ZqSpanEvaluator.h"

// False (data unbound) when the curve or surface cannot be taken, e.g. a degree beyond the numeric core's.
bool ZqLoadSpanCurve(const Handle(Geom_BSplineCurve) & curve, ZqSpanEvaluator::CurveData& data);
bool ZqLoadSpanSurface(const Handle(Geom_BSplineSurface) & surface, ZqSpanEvaluator::SurfaceData& data);
