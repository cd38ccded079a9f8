// OCCT's surface intersection, curve-surface intersection and normal projection on kernel objects, for
// the benchmarks.
#include "kernel/ZqOcctSurfaceCurveBaseline.h"

#include <Geom2d_Curve.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_Curve.hxx>
#include <ProjLib_CompProjectedCurve.hxx>
#include <algorithm>
#include <cmath>

#include "kernel/ZqCurveSpline.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

// Takes both ends of the curve's range: n = 4 over [0, 2] gives five points, at 0, 0.5, 1, 1.5 and
// 2. Since n is the divisor, it must be at least 1. The list is replaced, so earlier contents do
// not mix with the samples.
void Sample(const Handle(Geom_Curve) & c, int n, TqArray<TqGePoint3d>* points) {
  if (points == nullptr) return;
  *points = TqArray<TqGePoint3d>();
  const double a = c->FirstParameter(), b = c->LastParameter();
  for (int i = 0; i <= n; ++i) points->append(ZqOcct::ToGe(c->Value(a + (b - a) * i / n)));
}

}  // namespace

bool ZqOcctSurfaceCurveBaseline::IntersectSurfaces(const ZqSurface& a, const ZqSurface& b,
                                                   const TqGePoint2d& seed, double tolerance, int n,
                                                   TqArray<TqGePoint3d>* points) {
  return ZqOcct::FenceValue(false, [&] {
    GeomAPI_IntSS ss(ZqSurfaceAccess::Surface(a), ZqSurfaceAccess::Surface(b), tolerance);
    if (!ss.IsDone() || ss.NbLines() < 1) return false;
    // The seed is a uv pair on a, so it is turned into a space point first; each intersection line
    // is then measured against that point.
    const gp_Pnt at = ZqSurfaceAccess::Surface(a)->Value(seed.x, seed.y);
    Handle(Geom_Curve) best;
    double bestD = 1e300;
    for (int i = 1; i <= ss.NbLines(); ++i) {
      Handle(Geom_Curve) line = ss.Line(i);
      GeomAPI_ProjectPointOnCurve near(at, line);
      // A line on which the point finds no foot gets 1e300, which the strict comparison below
      // cannot accept. If that holds for every line, best stays null and the call returns false.
      const double d = near.NbPoints() > 0 ? near.LowerDistance() : 1e300;
      if (d < bestD) {
        bestD = d;
        best = line;
      }
    }
    if (best.IsNull()) return false;
    Sample(best, n, points);
    return true;
  });
}

bool ZqOcctSurfaceCurveBaseline::IntersectCurve(const ZqCurve& curve, const ZqSurface& surface, double seed,
                                                double& t) {
  return ZqOcct::FenceValue(false, [&] {
    ZqCurveSpline c;
    if (!c.Load(curve)) return false;
    GeomAPI_IntCS cs(c.bs, ZqSurfaceAccess::Surface(surface));
    if (!cs.IsDone() || cs.NbPoints() < 1) return false;
    double best = 0.0, bestD = 1e300;
    for (int i = 1; i <= cs.NbPoints(); ++i) {
      double u, v, w;
      // u and v lie on the surface and w on the curve, so w is what is compared with the seed.
      cs.Parameters(i, u, v, w);
      // Nearness is in the curve's parameter, not in space: with seed 0.4 and hits at 0.1 and 0.5,
      // the gaps are 0.3 and 0.1, so 0.5 wins. On a tie the earlier hit stays.
      if (std::fabs(w - seed) < bestD) {
        bestD = std::fabs(w - seed);
        best = w;
      }
    }
    // Written after a hit is chosen, so t keeps the caller's value when nothing is found.
    t = best;
    return true;
  });
}

bool ZqOcctSurfaceCurveBaseline::ProjectAlongNormals(const ZqCurve& curve, const ZqSurface& surface,
                                                     double tolerance, int n, TqArray<TqGePoint3d>* points) {
  return ZqOcct::FenceValue(false, [&] {
    ZqCurveSpline c;
    if (!c.Load(curve)) return false;
    const Handle(Geom_Surface)& s = ZqSurfaceAccess::Surface(surface);
    ProjLib_CompProjectedCurve proj(tolerance, new GeomAdaptor_Surface(s), new GeomAdaptor_Curve(c.bs));
    proj.SetProj2d(Standard_True);
    proj.SetProj3d(Standard_False);
    proj.Perform();
    // The longest piece.
    Handle(Geom2d_Curve) best;
    // Starts below zero so that even a piece with an empty parameter range is accepted as the
    // first candidate.
    double longest = -1.0;
    for (int i = 1; i <= proj.NbCurves(); ++i) {
      Handle(Geom2d_Curve) uv = proj.GetResult2dC(i);
      if (uv.IsNull()) continue;
      // Length here is the parameter range, not the arc length: a piece over [0.4, 1.0] beats one
      // over [0, 0.25].
      const double len = uv->LastParameter() - uv->FirstParameter();
      if (len > longest) {
        longest = len;
        best = uv;
      }
    }
    if (best.IsNull()) return false;
    if (points != nullptr) {
      *points = TqArray<TqGePoint3d>();
      const double a = best->FirstParameter(), b = best->LastParameter();
      for (int i = 0; i <= n; ++i) {
        // The samples are even in the uv curve's parameter and are lifted through the surface, so
        // they lie on the surface itself and not on an approximated 3-D curve.
        const gp_Pnt2d q = best->Value(a + (b - a) * i / n);
        points->append(ZqOcct::ToGe(s->Value(q.X(), q.Y())));
      }
    }
    return true;
  });
}

double ZqOcctSurfaceCurveBaseline::LargestDistance(const ZqCurve& curve, const TqArray<TqGePoint3d>& points) {
  return ZqOcct::FenceValue(-1.0, [&] {
    ZqCurveSpline c;
    if (!c.Load(curve)) return -1.0;
    GeomAPI_ProjectPointOnCurve near;
    // Limits the search to the curve's own range, so feet outside first..last do not count.
    near.Init(c.bs, c.first, c.last);
    double worst = 0.0;
    for (int i = 0; i < points.length(); ++i) {
      near.Perform(ZqOcct::ToGp(points[i]));
      // A real distance is at least 0, so -1 cannot be mistaken for one. An empty point list skips
      // the loop and gives 0.
      if (near.NbPoints() < 1) return -1.0;
      worst = std::max(worst, near.LowerDistance());
    }
    return worst;
  });
}
