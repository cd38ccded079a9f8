// The texture-surface builders: a map with a surface's shape (its control net flattened into the unit
// square) and the projection map between two surfaces (samples of the target projected onto the
// source, their normalised parameters made a bilinear map on uniform knots).
#include "kernel/ZqITextureSurfaces.h"

#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>
#include <cmath>
#include <memory>

#include "kernel/ZqOcct.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceOcct.h"
#include "kernel/ZqTextureSurface.h"

namespace {

// Samples per direction of the projection map.
constexpr int kMapSamples = 9;

// Normalises value into [0, 1] over [lo, hi]; a range without extent keeps the offset only.
double Normalise(double value, double lo, double hi) {
  const double extent = hi - lo;
  return extent > 1e-12 * std::max(1.0, std::fabs(lo) + std::fabs(hi)) ? (value - lo) / extent : value - lo;
}

// A bilinear map on uniform knots over [0, 1]^2 through the (s, t, 0) samples.
Handle(Geom_BSplineSurface) BilinearMap(const TColgp_Array2OfPnt& poles) {
  const int n = poles.ColLength(), m = poles.RowLength();
  TColStd_Array1OfReal ku(1, n), kv(1, m);
  TColStd_Array1OfInteger mu(1, n), mv(1, m);
  for (int i = 1; i <= n; ++i) {
    ku(i) = static_cast<double>(i - 1) / (n - 1);
    mu(i) = i == 1 || i == n ? 2 : 1;
  }
  for (int j = 1; j <= m; ++j) {
    kv(j) = static_cast<double>(j - 1) / (m - 1);
    mv(j) = j == 1 || j == m ? 2 : 1;
  }
  return new Geom_BSplineSurface(poles, ku, kv, mu, mv, 1, 1);
}

}  // namespace

namespace ZqI {

errCode CreateTextureSurface(const ZqSurface* s, ZqTextureSurface*& out) {
  out = nullptr;
  if (s == nullptr || !s->IsValid()) return eBadInput;
  if (const ZqTextureSurface* texture = ZqTextureSurface::Cast(s)) {
    out = ZqTextureSurface::Cast(texture->Copy());
    return out != nullptr ? eOk : eInternal;
  }
  return ZqOcct::Fence([&]() {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*s);
    if (bs.IsNull()) return eNoResult;
    bs = Handle(Geom_BSplineSurface)::DownCast(bs->Copy());
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
    for (int i = 1; i <= bs->NbUPoles(); ++i)
      for (int j = 1; j <= bs->NbVPoles(); ++j) {
        const gp_Pnt p = bs->Pole(i, j);
        x0 = std::min(x0, p.X());
        x1 = std::max(x1, p.X());
        y0 = std::min(y0, p.Y());
        y1 = std::max(y1, p.Y());
      }
    for (int i = 1; i <= bs->NbUPoles(); ++i)
      for (int j = 1; j <= bs->NbVPoles(); ++j) {
        const gp_Pnt p = bs->Pole(i, j);
        bs->SetPole(i, j, gp_Pnt(Normalise(p.X(), x0, x1), Normalise(p.Y(), y0, y1), 0.0));
      }
    auto texture = std::make_unique<ZqTextureSurface>();
    ZqSurfaceAccess::SetSurface(*texture, bs);
    out = texture.release();
    return eOk;
  });
}

errCode CreateTextureSurfaceMapper(const ZqSurface* target, const ZqSurface* source, ZqSurface*& out) {
  out = nullptr;
  if (target == nullptr || source == nullptr || !target->IsValid() || !source->IsValid()) return eBadInput;
  return ZqOcct::Fence([&]() {
    double tu0, tu1, tv0, tv1, su0, su1, sv0, sv1;
    target->ParameterRange(tu0, tu1, tv0, tv1);
    source->ParameterRange(su0, su1, sv0, sv1);
    GeomAPI_ProjectPointOnSurf project;
    project.Init(ZqSurfaceAccess::Surface(*source), su0, su1, sv0, sv1);
    TColgp_Array2OfPnt poles(1, kMapSamples, 1, kMapSamples);
    for (int i = 0; i < kMapSamples; ++i)
      for (int j = 0; j < kMapSamples; ++j) {
        const double a = static_cast<double>(i) / (kMapSamples - 1),
                     b = static_cast<double>(j) / (kMapSamples - 1);
        TqGePoint3d p;
        if (target->Evaluate(tu0 + a * (tu1 - tu0), tv0 + b * (tv1 - tv0), p) != eOk) return eNoResult;
        double u = 0.0, v = 0.0;
        // Where the source passes through the sample at the same normalised parameters (a surface mapped
        // onto itself, or one sharing its parametrisation), those are the nearest point: no projection,
        // so a seam cannot send the sample to the other side.
        TqGePoint3d same;
        const double su = su0 + a * (su1 - su0), sv = sv0 + b * (sv1 - sv0);
        if (source->Evaluate(su, sv, same) == eOk &&
            same.distanceTo(p) <= 1e-9 * std::max(1.0, std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z))) {
          u = su;
          v = sv;
        } else {
          project.Perform(gp_Pnt(p.x, p.y, p.z));
          if (!project.IsDone() || project.NbPoints() == 0) return eNoResult;
          project.LowerDistanceParameters(u, v);
        }
        poles(i + 1, j + 1) = gp_Pnt(Normalise(u, su0, su1), Normalise(v, sv0, sv1), 0.0);
      }
    auto texture = std::make_unique<ZqTextureSurface>();
    ZqSurfaceAccess::SetSurface(*texture, BilinearMap(poles));
    out = texture.release();
    return eOk;
  });
}

}  // namespace ZqI
