// The surface builders and the curve-on-surface builders: input checks first (so OCCT never sees data
// that crashes it), then the OCCT construction inside the fence, the output assigned last.
#include "kernel/ZqISurfaces.h"

#include <Geom2dConvert.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqCurveOnSurfaceOcct.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqPersist.h"
#include "kernel/ZqSurfaceOcct.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

bool Finite(const TqGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Averaged chord-length parameters in [0, 1] for n points along a direction over m lines; point(l, k)
// is point k of line l. Lines without length do not count; false when no line has length.
template <class Point>
bool ChordParameters(int n, int m, Point point, std::vector<double>& params) {
  params.assign(static_cast<size_t>(n), 0.0);
  int lines = 0;
  for (int l = 0; l < m; ++l) {
    std::vector<double> d(static_cast<size_t>(n), 0.0);
    double total = 0.0;
    for (int k = 1; k < n; ++k) total += (d[static_cast<size_t>(k)] = point(l, k).Distance(point(l, k - 1)));
    if (!(total > 0.0)) continue;
    double run = 0.0;
    for (int k = 1; k < n; ++k) {
      run += d[static_cast<size_t>(k)];
      params[static_cast<size_t>(k)] += run / total;
    }
    ++lines;
  }
  if (lines == 0) return false;
  for (double& p : params) p /= lines;
  params.back() = 1.0;
  for (int k = 1; k < n; ++k)
    if (!(params[static_cast<size_t>(k)] > params[static_cast<size_t>(k - 1)])) return false;
  return true;
}

// Interpolates points at params with GeomAPI_Interpolate; a line whose points all coincide gives that
// point as every pole. Null when it cannot be interpolated.
Handle(Geom_BSplineCurve) InterpolateLine(const std::vector<gp_Pnt>& pts, const std::vector<double>& params,
                                          const Handle(Geom_BSplineCurve) & shape) {
  bool constant = true;
  for (const gp_Pnt& p : pts) constant = constant && p.Distance(pts.front()) <= 1e-12;
  if (constant && !shape.IsNull()) {
    Handle(Geom_BSplineCurve) c = Handle(Geom_BSplineCurve)::DownCast(shape->Copy());
    for (int i = 1; i <= c->NbPoles(); ++i) c->SetPole(i, pts.front());
    return c;
  }
  Handle(TColgp_HArray1OfPnt) hp = new TColgp_HArray1OfPnt(1, static_cast<int>(pts.size()));
  Handle(TColStd_HArray1OfReal) hu = new TColStd_HArray1OfReal(1, static_cast<int>(pts.size()));
  for (size_t k = 0; k < pts.size(); ++k) {
    hp->SetValue(static_cast<int>(k) + 1, pts[k]);
    hu->SetValue(static_cast<int>(k) + 1, params[k]);
  }
  GeomAPI_Interpolate interp(hp, hu, Standard_False, 1e-12);
  interp.Perform();
  if (!interp.IsDone()) return Handle(Geom_BSplineCurve)();
  return interp.Curve();
}

// The shape every line interpolation of these parameters gives (poles at the origin): the template for
// constant lines.
Handle(Geom_BSplineCurve) LineShape(const std::vector<double>& params) {
  std::vector<gp_Pnt> pts;
  for (double p : params) pts.emplace_back(p, 0.0, 0.0);
  return InterpolateLine(pts, params, Handle(Geom_BSplineCurve)());
}

}  // namespace

namespace ZqI {

errCode CreateCVCurveOnSurface(const ZqCurve* curve, ZqCVCurveOnSurface*& out) {
  out = nullptr;
  if (curve == nullptr) return eBadInput;
  ZqCVCurveOnSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&] {
    const ZqCurveOnSurface* cos = ZqCurveOnSurface::Cast(curve);
    Handle(Geom2d_Curve) uv;
    if (cos != nullptr) {
      if (!cos->IsValid()) return eBadInput;
      uv = ZqUVCurveAccess::Geom(*cos).curve;
    } else if (curve->Kind() == ZqKind::kTrimmedCurve) {
      const ZqTrimmedCurve* trimmed = static_cast<const ZqTrimmedCurve*>(curve);
      cos = ZqCurveOnSurface::Cast(trimmed->Basis());
      if (cos == nullptr || !cos->IsValid()) return eBadInput;
      double a = 0, b = 0;
      if (trimmed->ParameterRange(a, b) != eOk || !(a < b)) return eBadInput;
      uv = new Geom2d_TrimmedCurve(ZqUVCurveAccess::Geom(*cos).curve, a, b);
    } else {
      return eBadInput;
    }
    Handle(Geom2d_BSplineCurve) bs = Geom2dConvert::CurveToBSplineCurve(uv);
    if (bs.IsNull()) return eNoResult;
    const std::vector<double>& zs = ZqUVCurveAccess::Geom(*cos).zs;
    std::unique_ptr<ZqCVCurveOnSurface> result(new ZqCVCurveOnSurface());
    const std::vector<double> keepZ =
        zs.size() == static_cast<size_t>(bs->NbPoles()) ? zs : std::vector<double>();
    if (!ZqUVCurveAccess::Set(*result, bs, *cos->BaseSurface(), keepZ)) return eNoResult;
    made = result.release();
    return eOk;
  });
  if (code == eOk) out = made;
  return code;
}

errCode CreateCVCurveOnSurface(int order, int cvCount, const ZqControlVertex* cvs, int knotCount,
                               const double* knots, int closed, int periodic, const ZqSurface* surface,
                               ZqCurve*& out) {
  out = nullptr;
  if (surface == nullptr || !surface->IsValid() || cvs == nullptr || knots == nullptr) return eBadInput;
  ZqCVCurveOnSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&] {
    std::unique_ptr<ZqCVCurveOnSurface> c(
        new ZqCVCurveOnSurface(order, 0, cvCount, cvs, knotCount, knots, closed, periodic, surface));
    if (!c->IsValid()) return eBadInput;
    made = c.release();
    return eOk;
  });
  if (code == eOk) out = made;
  return code;
}

errCode CreateCVSurfaceFromSurface(const ZqSurface& surface, ZqCVSurface*& out) {
  out = nullptr;
  if (!surface.IsValid()) return eBadInput;
  ZqCVSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&] {
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(surface);
    if (bs.IsNull()) return eNotSupported;
    std::unique_ptr<ZqCVSurface> s(new ZqCVSurface());
    ZqSurfaceAccess::SetSurface(*s, Handle(Geom_Surface)::DownCast(bs->Copy()));
    ZqSurfaceAccess::FitU(*s) = ZqSurfaceAccess::FitU(surface);
    ZqSurfaceAccess::FitV(*s) = ZqSurfaceAccess::FitV(surface);
    made = s.release();
    return eOk;
  });
  if (code == eOk) out = made;
  return code;
}

ZqSurface* CreateCVSurfaceFromSurface(const ZqSurface& surface) {
  ZqCVSurface* out = nullptr;
  CreateCVSurfaceFromSurface(surface, out);
  return out;
}

ZqSurface* CreateCVSurfaceFromSurface(const ZqSurface* surface) {
  return surface == nullptr ? nullptr : CreateCVSurfaceFromSurface(*surface);
}

errCode CreateSurfaceFromNurbsDataWithOutHiddenCVs(int nU, int nV, const ZqControlVertex* const* rows,
                                                   int orderU, int orderV, int knotCountU, int knotCountV,
                                                   const double* knotsU, const double* knotsV, int periodicU,
                                                   int periodicV, ZqSurface*& out) {
  out = nullptr;
  if (rows == nullptr || knotsU == nullptr || knotsV == nullptr) return eBadInput;
  if (nU < 2 || nV < 2 || orderU < 2 || orderV < 2 || orderU > kZqMaxDegree + 1 || orderV > kZqMaxDegree + 1)
    return eBadInput;
  // Bound the counts before anything is allocated from them.
  if (static_cast<long long>(nU) * nV > 4000000 || knotCountU < 2 || knotCountV < 2 ||
      knotCountU > nU + 2 * orderU || knotCountV > nV + 2 * orderV)
    return eBadInput;
  ZqSurfaceRecord rec;
  rec.degreeU = orderU - 1;
  rec.degreeV = orderV - 1;
  rec.periodicU = periodicU != 0;
  rec.periodicV = periodicV != 0;
  rec.nU = nU;
  rec.nV = nV;
  rec.poles.reserve(static_cast<size_t>(nU) * nV * 4);
  for (int i = 0; i < nU; ++i) {
    if (rows[i] == nullptr) return eBadInput;
    for (int j = 0; j < nV; ++j) {
      const ZqControlVertex& cv = rows[i][j];
      if (!ZqCheckPole(cv.x, cv.y, cv.z, cv.w)) return eBadInput;
      rec.poles.insert(rec.poles.end(), {cv.x, cv.y, cv.z, cv.w});
      if (cv.w != 1.0) rec.rational = true;
    }
  }
  rec.knotsU.assign(knotsU, knotsU + knotCountU);
  rec.knotsV.assign(knotsV, knotsV + knotCountV);
  if (!ZqCheckKnots(rec.degreeU, rec.periodicU, nU, rec.knotsU) ||
      !ZqCheckKnots(rec.degreeV, rec.periodicV, nV, rec.knotsV))
    return eBadInput;
  ZqCVSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&] {
    Handle(Geom_BSplineSurface) bs = ZqOcct::SurfaceFromRecord(rec);
    if (bs.IsNull()) return eBadInput;
    std::unique_ptr<ZqCVSurface> s(new ZqCVSurface());
    ZqSurfaceAccess::SetSurface(*s, bs);
    made = s.release();
    return eOk;
  });
  if (code == eOk) out = made;
  return code;
}

errCode CreateFitPntSurface(int nU, int nV, const TqArray<TqGePoint3d>& positions, ZqSurface*& out) {
  out = nullptr;
  if (nU < 2 || nV < 2 || static_cast<long long>(nU) * nV != positions.length()) return eBadInput;
  for (int k = 0; k < positions.length(); ++k)
    if (!Finite(positions[k])) return eBadInput;
  ZqCVSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&] {
    auto at = [&](int i, int j) { return ZqOcct::ToGp(positions[i * nV + j]); };
    std::vector<double> pu, pv;
    if (!ChordParameters(
            nU, nV, [&](int l, int k) { return at(k, l); }, pu))
      return eBadInput;
    if (!ChordParameters(
            nV, nU, [&](int l, int k) { return at(l, k); }, pv))
      return eBadInput;
    // Rows along V first, then the columns of their poles along U (global tensor interpolation).
    const Handle(Geom_BSplineCurve) shapeV = LineShape(pv);
    const Handle(Geom_BSplineCurve) shapeU = LineShape(pu);
    if (shapeV.IsNull() || shapeU.IsNull()) return eBadInput;
    std::vector<Handle(Geom_BSplineCurve)> rowsV;
    for (int i = 0; i < nU; ++i) {
      std::vector<gp_Pnt> pts;
      for (int j = 0; j < nV; ++j) pts.push_back(at(i, j));
      Handle(Geom_BSplineCurve) c = InterpolateLine(pts, pv, shapeV);
      if (c.IsNull() || c->NbPoles() != shapeV->NbPoles()) return eBadInput;
      rowsV.push_back(c);
    }
    const int mV = shapeV->NbPoles();
    const int mU = shapeU->NbPoles();
    TColgp_Array2OfPnt poles(1, mU, 1, mV);
    for (int j = 1; j <= mV; ++j) {
      std::vector<gp_Pnt> pts;
      for (int i = 0; i < nU; ++i) pts.push_back(rowsV[static_cast<size_t>(i)]->Pole(j));
      Handle(Geom_BSplineCurve) c = InterpolateLine(pts, pu, shapeU);
      if (c.IsNull() || c->NbPoles() != mU) return eBadInput;
      for (int i = 1; i <= mU; ++i) poles(i, j) = c->Pole(i);
    }
    TColStd_Array1OfReal ku(1, shapeU->NbKnots()), kv(1, shapeV->NbKnots());
    TColStd_Array1OfInteger mu(1, shapeU->NbKnots()), mv(1, shapeV->NbKnots());
    shapeU->Knots(ku);
    shapeU->Multiplicities(mu);
    shapeV->Knots(kv);
    shapeV->Multiplicities(mv);
    Handle(Geom_BSplineSurface) bs =
        new Geom_BSplineSurface(poles, ku, kv, mu, mv, shapeU->Degree(), shapeV->Degree());
    std::unique_ptr<ZqCVSurface> s(new ZqCVSurface());
    ZqSurfaceAccess::SetSurface(*s, bs);
    ZqSurfaceAccess::FitU(*s) = pu;
    ZqSurfaceAccess::FitV(*s) = pv;
    made = s.release();
    return eOk;
  });
  if (code == eOk) out = made;
  return code;
}

}  // namespace ZqI
