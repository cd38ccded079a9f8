// ZqI::CreateCapSurface: a planar boundary is capped exactly, by a bilinear patch over its box in its
// plane, trimmed by the boundary's own poles taken into the patch's (u, v) (an affine map keeps a NURBS
// curve exact); any other boundary by OCCT's plate surface through it, trimmed by the boundary's image
// on the plate.
#include <Geom2dConvert.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomPlate_BuildPlateSurface.hxx>
#include <GeomPlate_CurveConstraint.hxx>
#include <GeomPlate_MakeApprox.hxx>
#include <GeomPlate_Surface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TColGeom2d_HArray1OfCurve.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geom/TqGeContext.h"
#include "kernel/ZqCompatibleCurves.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqIBlendSurfaces.h"
#include "kernel/ZqLoftMath.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

using ZqI::errCode;

// How far a plate cap's trim may stray from the boundary, relative to the boundary's size.
constexpr double kPlateReach = 1e-3;

// A unit vector perpendicular to n (the world axis least aligned with it, made perpendicular).
gp_Vec Perpendicular(const gp_Vec& n) {
  const double ax = std::fabs(n.X()), ay = std::fabs(n.Y()), az = std::fabs(n.Z());
  const gp_Vec axis = ax <= ay && ax <= az ? gp_Vec(1, 0, 0) : (ay <= az ? gp_Vec(0, 1, 0) : gp_Vec(0, 0, 1));
  gp_Vec x = axis - n * axis.Dot(n);
  x.Normalize();
  return x;
}

// The sheet of base with the one outer loop of edge.
ZqSurface* SheetOf(const ZqSurface& base, const ZqEdge& edge) {
  std::unique_ptr<ZqSheetSurface> sheet(new ZqSheetSurface(base));
  if (!sheet->IsValid()) return nullptr;
  if (sheet->AddLoop(ZqLoop(0, {edge})) != ZqI::eOk) return nullptr;
  return sheet.release();
}

// The planar cap, or eNotSupported when the boundary is not planar.
errCode PlanarCap(const Handle(Geom_BSplineCurve) & bs, double size, ZqSurface*& made) {
  // The normal about which the boundary turns (Newell's sum over samples), and the plane's point.
  const int samples = std::max(32, 2 * bs->NbPoles());
  GeomAdaptor_Curve ac(bs);
  const double a = bs->FirstParameter(), b = bs->LastParameter();
  gp_Vec normal(0, 0, 0);
  gp_XYZ centre(0, 0, 0);
  gp_Pnt prev = ac.Value(a);
  for (int k = 1; k <= samples; ++k) {
    const gp_Pnt p = ac.Value(k == samples ? a : a + (b - a) * k / samples);
    normal += gp_Vec(prev.XYZ()).Crossed(gp_Vec(p.XYZ()));
    centre += p.XYZ();
    prev = p;
  }
  centre /= samples;
  // The sum is twice the enclosed area along the normal, so it is measured against size^2.
  if (!(normal.Magnitude() > 1e-12 * size * size)) return ZqI::eBadInput;
  normal.Normalize();
  const double flatness = std::max(1e-7 * size, TqGeContext::gTol.equalPoint);
  for (int i = 1; i <= bs->NbPoles(); ++i)
    if (std::fabs(gp_Vec(bs->Pole(i).XYZ() - centre).Dot(normal)) > flatness) return ZqI::eNotSupported;
  const gp_Vec x = Perpendicular(normal), y = normal.Crossed(x);
  std::vector<gp_Pnt2d> local;
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  for (int i = 1; i <= bs->NbPoles(); ++i) {
    const gp_Vec d(bs->Pole(i).XYZ() - centre);
    local.emplace_back(d.Dot(x), d.Dot(y));
    lo[0] = std::min(lo[0], local.back().X()), hi[0] = std::max(hi[0], local.back().X());
    lo[1] = std::min(lo[1], local.back().Y()), hi[1] = std::max(hi[1], local.back().Y());
  }
  const double w = hi[0] - lo[0], h = hi[1] - lo[1];
  if (!(w > 1e-12 * size) || !(h > 1e-12 * size)) return ZqI::eBadInput;
  // The bilinear patch over the box: (u, v) in [0, 1]^2 to centre + (lo + (w u, h v)) in (x, y).
  TColgp_Array2OfPnt poles(1, 2, 1, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      poles.SetValue(i + 1, j + 1, gp_Pnt(centre + (x * (lo[0] + w * i) + y * (lo[1] + h * j)).XYZ()));
  TColStd_Array1OfReal knots(1, 2);
  knots.SetValue(1, 0.0);
  knots.SetValue(2, 1.0);
  TColStd_Array1OfInteger mults(1, 2);
  mults.Init(2);
  Handle(Geom_BSplineSurface) patch = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 1, 1);
  std::vector<ZqControlVertex> cvs;
  for (int i = 1; i <= bs->NbPoles(); ++i) {
    const gp_Pnt2d& p = local[static_cast<size_t>(i) - 1];
    // Clamped into the box: the map is exact, only rounding may step out.
    cvs.emplace_back(std::clamp((p.X() - lo[0]) / w, 0.0, 1.0), std::clamp((p.Y() - lo[1]) / h, 0.0, 1.0),
                     0.0, bs->Weight(i));
  }
  TColStd_Array1OfReal k(1, bs->NbKnots());
  TColStd_Array1OfInteger m(1, bs->NbKnots());
  bs->Knots(k);
  bs->Multiplicities(m);
  const ZqEdge edge(bs->Degree(), false, std::move(cvs), ZqOcct::FlatKnots(k, m));
  ZqSurface base;
  ZqSurfaceAccess::SetSurface(base, patch);
  made = SheetOf(base, edge);
  return made != nullptr ? ZqI::eOk : ZqI::eBadInput;
}

// The plate cap: the plate through the boundary, approximated, trimmed by the boundary's uv curve on it.
errCode PlateCap(const Handle(Geom_BSplineCurve) & bs, double size, ZqSurface*& made) {
  const double tol3d = 1e-5 * size;
  Handle(GeomAdaptor_Curve) ac = new GeomAdaptor_Curve(bs);
  const int points = std::max(64, 8 * bs->NbPoles());
  GeomPlate_BuildPlateSurface plate(3, points, 3, 1e-5, tol3d);
  plate.Add(new GeomPlate_CurveConstraint(ac, 0, points, tol3d));
  plate.Perform();
  if (!plate.IsDone()) return ZqI::eNoResult;
  Handle(GeomPlate_Surface) ps = plate.Surface();
  GeomPlate_MakeApprox approx(ps, tol3d, 16, 8, 10.0 * tol3d, 0);
  Handle(Geom_BSplineSurface) surface = approx.Surface();
  Handle(TColGeom2d_HArray1OfCurve) uvs = plate.Curves2d();
  if (surface.IsNull() || uvs.IsNull() || uvs->Length() != 1) return ZqI::eNoResult;
  // The trim: a uv B-spline of the boundary's degree on its knots, through the nearest points of the
  // boundary's points at the Greville abscissae (seeded by the plate's own uv image); the knots are
  // refined until the trim stays on the boundary between them.
  const Handle(Geom2d_Curve) image = uvs->Value(uvs->Lower());
  ShapeAnalysis_Surface nearest(surface);
  Handle(Geom_BSplineCurve) work = Handle(Geom_BSplineCurve)::DownCast(bs->Copy());
  for (int round = 0; round < 3; ++round) {
    const int p = work->Degree(), m = work->NbPoles();
    TColStd_Array1OfReal k(1, work->NbKnots());
    TColStd_Array1OfInteger mu(1, work->NbKnots());
    work->Knots(k);
    work->Multiplicities(mu);
    const std::vector<double> knots = ZqOcct::FlatKnots(k, mu);
    const std::vector<double> g = ZqLoftMath::Greville(p, knots, m);
    std::vector<double> uvRows(static_cast<size_t>(m) * 2);
    for (int j = 0; j < m; ++j) {
      const double t = std::clamp(g[static_cast<size_t>(j)], image->FirstParameter(), image->LastParameter());
      const gp_Pnt2d uv =
          nearest.NextValueOfUV(image->Value(t), work->Value(g[static_cast<size_t>(j)]), tol3d);
      uvRows[static_cast<size_t>(j) * 2] = uv.X();
      uvRows[static_cast<size_t>(j) * 2 + 1] = uv.Y();
    }
    if (!ZqLoftMath::SolveCollocation(p, knots, m, g, uvRows.data(), 2)) return ZqI::eNoResult;
    std::vector<ZqControlVertex> cvs;
    for (int j = 0; j < m; ++j)
      cvs.emplace_back(uvRows[static_cast<size_t>(j) * 2], uvRows[static_cast<size_t>(j) * 2 + 1], 0.0, 1.0);
    // Between the collocation points: the trim's point on the surface against the boundary's.
    double worst = 0.0;
    std::vector<double> inserts;
    for (int i = 1; i < k.Length(); ++i)
      for (int q = 1; q <= 3; ++q) {
        const double t = k(i) + (k(i + 1) - k(i)) * q / 4.0;
        double pt[4];
        ZqLoftMath::EvaluateRows(p, knots, uvRows.data(), m, 2, t, false, pt);
        const double d = surface->Value(pt[0], pt[1]).Distance(work->Value(t));
        worst = std::max(worst, d);
        if (d > kPlateReach * size && q == 2) inserts.push_back(t);
      }
    if (worst <= kPlateReach * size) {
      ZqSurface base;
      ZqSurfaceAccess::SetSurface(base, surface);
      made = SheetOf(base, ZqEdge(p, false, std::move(cvs), knots));
      return made != nullptr ? ZqI::eOk : ZqI::eNoResult;
    }
    for (double t : inserts) work->InsertKnot(t, 1, 0.0, Standard_False);
    if (inserts.empty()) return ZqI::eNoResult;
  }
  return ZqI::eNoResult;
}
}  // namespace

namespace ZqI {

errCode CreateCapSurface(const ZqCurve* boundary, double s, ZqSurface*& out) {
  out = nullptr;
  if (boundary == nullptr || !boundary->IsValid() || !boundary->IsClosed()) return eBadInput;
  ZqSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    std::unique_ptr<ZqObject> copy(boundary->Copy());
    ZqCurve* placed = ZqCurve::Cast(copy.get());
    if (placed == nullptr) return eBadInput;
    double a = 0.0, b = 0.0;
    if (placed->ParameterRange(a, b) != eOk || !(b > a)) return eBadInput;
    if (std::isfinite(s) && s != a) placed->MakeParameterStart(s);
    Handle(Geom_BSplineCurve) bs = ZqCompatible::ClampedCopy(*placed);
    if (bs.IsNull()) return eBadInput;
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int i = 1; i <= bs->NbPoles(); ++i) {
      const gp_Pnt p = bs->Pole(i);
      const double c[3] = {p.X(), p.Y(), p.Z()};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    const double size = std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
    if (!(size > TqGeContext::gTol.equalPoint)) return eBadInput;
    const errCode planar = PlanarCap(bs, size, made);
    if (planar != eNotSupported) return planar;
    return PlateCap(bs, size, made);
  });
  if (code == eOk) out = made;
  return code;
}

}  // namespace ZqI
