/*
 * Builds extruded, revolved and offset surfaces with OCCT's geometry classes and hands them back
 * as kernel surfaces. Each method takes the input's B-spline form, sets up OCCT's exact surface on
 * it, turns that into a B-spline and passes it to Wrap. Missing input geometry ends the call early
 * with null.
 */
#include "kernel/ZqOcctDerivedBaseline.h"

#include <GeomConvert.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <algorithm>
#include <memory>

#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCurveSpline.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

// Passes a null result through as null. The unique_ptr owns the new surface until SetSurface has
// returned, so an exception there leaks nothing.
ZqSurface* Wrap(const Handle(Geom_BSplineSurface) & bs) {
  if (bs.IsNull()) return nullptr;
  std::unique_ptr<ZqCVSurface> s(new ZqCVSurface());
  ZqSurfaceAccess::SetSurface(*s, bs);
  return s.release();
}

}  // namespace

ZqSurface* ZqOcctDerivedBaseline::Extrude(const ZqCurve& profile, const TqGeVector3d& vector) {
  return ZqOcct::FenceValue<ZqSurface*>(nullptr, [&]() -> ZqSurface* {
    ZqCurveSpline c;
    if (!c.Load(profile)) return nullptr;
    const gp_Vec v = ZqOcct::ToGp(vector);
    // gp_Dir keeps only the direction, so the length must come back through the trim: vector (0,
    // 0, 5) gives direction (0, 0, 1) and V from 0 to 5.
    Handle(Geom_SurfaceOfLinearExtrusion) ext = new Geom_SurfaceOfLinearExtrusion(c.bs, gp_Dir(v));
    Handle(Geom_RectangularTrimmedSurface) trimmed =
        new Geom_RectangularTrimmedSurface(ext, c.first, c.last, 0.0, v.Magnitude());
    return Wrap(GeomConvert::SurfaceToBSplineSurface(trimmed));
  });
}

ZqSurface* ZqOcctDerivedBaseline::Revolve(const ZqCurve& profile, const TqGeRay3d& axis, double angle) {
  return ZqOcct::FenceValue<ZqSurface*>(nullptr, [&]() -> ZqSurface* {
    ZqCurveSpline c;
    if (!c.Load(profile)) return nullptr;
    const gp_Ax1 ax(ZqOcct::ToGp(axis.pointOnLine()), gp_Dir(ZqOcct::ToGp(axis.direction())));
    Handle(Geom_SurfaceOfRevolution) rev = new Geom_SurfaceOfRevolution(c.bs, ax);
    // Here U is the angle in radians and V runs along the profile, the reverse of Extrude.
    Handle(Geom_RectangularTrimmedSurface) trimmed =
        new Geom_RectangularTrimmedSurface(rev, 0.0, angle, c.first, c.last);
    return Wrap(GeomConvert::SurfaceToBSplineSurface(trimmed));
  });
}

ZqSurface* ZqOcctDerivedBaseline::Offset(const ZqSurface& surface, double d, double tolerance) {
  return ZqOcct::FenceValue<ZqSurface*>(nullptr, [&]() -> ZqSurface* {
    Handle(Geom_BSplineSurface) base = ZqSurfaceAccess::BSpline(surface);
    if (base.IsNull()) return nullptr;
    // Knot-rich input raises the limit: 30 U knots and 80 V knots give max(200, 120, 320) = 320.
    const int segments = std::max({200, 4 * base->NbUKnots(), 4 * base->NbVKnots()});
    // Standard_True skips OCCT's continuity check, which would otherwise reject a base that is
    // only C0.
    Handle(Geom_OffsetSurface) exact = new Geom_OffsetSurface(base, d, Standard_True);
    GeomConvert_ApproxSurface approx(exact, tolerance, GeomAbs_C0, GeomAbs_C0, 8, 8, segments, 0);
    if (!approx.HasResult()) return nullptr;
    return Wrap(approx.Surface());
  });
}
