// Kernel-private (includes OCCT): the uv curve of a curve on a surface and its owned surface, and the
// access builders use to make such curves.
#pragma once

#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <memory>
#include <vector>

#include "geom/TqGePoint2d.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqSurface.h"

struct ZqUVCurveGeom {
  Handle(Geom2d_Curve) curve;          // bounded uv curve
  std::vector<double> zs;              // per-CV z of a NURBS uv curve (empty: all 0)
  std::unique_ptr<ZqSurface> surface;  // own copy of the surface
  // Fit data of an interpolated uv curve: the (u, v) it passes through and their parameters, in order
  // (empty for other curves). Edits do not keep it up to date: readers check it against the curve.
  std::vector<double> fitParameters;
  std::vector<TqGePoint2d> fitPoints;
};

struct ZqUVCurveAccess {
  static ZqUVCurveGeom& Geom(const ZqCurveOnSurface& c) { return *c.m_uv; }
  // Fills c (empty) with a copy of the uv curve and of the surface. False when either copy fails.
  static bool Set(ZqCurveOnSurface& c, const Handle(Geom2d_Curve) & uv, const ZqSurface& surface,
                  const std::vector<double>& zs);
};
