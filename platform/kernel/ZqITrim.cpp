// ZqI::CreateTrimmedSurface: the cut curves brought into the surface's parameter box (uv curves taken
// as they are, 3-D curves projected by seeded nearest points and interpolated), mapped onto the unit
// square, chained into one path, applied to the sheet's current region (ZqTrimCutOcct.h) and the loops
// left written back into a new sheet on the same surface.
#include "kernel/ZqITrim.h"

#include <Geom2dAPI_Interpolate.hxx>
#include <Geom2dConvert.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "kernel/ZqCurve.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqCurveOnSurfaceOcct.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSheetFaceOcct.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurfaceOcct.h"
#include "kernel/ZqTrimCutOcct.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

using ZqI::errCode;
using Curve2d = Handle(Geom2d_BSplineCurve);

// The surface's parameter box and its affine map onto the unit square.
struct UnitMap {
  double u0 = 0, du = 1, v0 = 0, dv = 1;
  explicit UnitMap(const ZqSurface& s) {
    double u1 = 1, v1 = 1;
    s.ParameterRange(u0, u1, v0, v1);
    du = u1 - u0;
    dv = v1 - v0;
  }
  bool Usable() const { return du > 0 && dv > 0 && std::isfinite(du) && std::isfinite(dv); }
  gp_Pnt2d ToUnit(const gp_Pnt2d& p) const { return gp_Pnt2d((p.X() - u0) / du, (p.Y() - v0) / dv); }
  gp_Pnt2d FromUnit(const gp_Pnt2d& p) const { return gp_Pnt2d(u0 + p.X() * du, v0 + p.Y() * dv); }
};

// A non-periodic copy of c over its whole range with its ends at its end poles, which chaining moves.
Curve2d Clamped(const Handle(Geom2d_Curve) & c) {
  return Geom2dConvert::CurveToBSplineCurve(
      new Geom2d_TrimmedCurve(c, c->FirstParameter(), c->LastParameter()));
}

template <class Map>
Curve2d MapPoles(const Curve2d& c, const Map& map) {
  Curve2d mapped = Handle(Geom2d_BSplineCurve)::DownCast(c->Copy());
  for (int i = 1; i <= mapped->NbPoles(); ++i) mapped->SetPole(i, map(mapped->Pole(i)));
  return mapped;
}

// The diagonal of the box of the surface's control points: the scale of its 3-D tolerances.
double SurfaceSize(const ZqSurface& s) {
  Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(s);
  if (bs.IsNull()) return 1.0;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int i = 1; i <= bs->NbUPoles(); ++i)
    for (int j = 1; j <= bs->NbVPoles(); ++j) {
      const gp_Pnt p = bs->Pole(i, j);
      const double c[3] = {p.X(), p.Y(), p.Z()};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
  return std::max(1e-9, std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]));
}

// The uv curve of a 3-D curve lying on s: nearest points of samples, each seeded by the last, through
// which a uv spline is interpolated at the curve's own parameters (so it runs the same way); samples
// are doubled until the spline stays on the curve between them. eBadInput when a sample lies off the
// surface or the curve has no length.
errCode ProjectOntoSurface(const ZqCurve& c, const ZqSurface& s, Curve2d& uv) {
  double a = 0, b = 0;
  if (c.ParameterRange(a, b) != ZqI::eOk || !(b > a)) return ZqI::eBadInput;
  const Handle(Geom_Surface)& surface = ZqSurfaceAccess::Surface(s);
  const double size = SurfaceSize(s);
  const double onTol = 1e-4 * size, fitTol = 1e-6 * size;
  ShapeAnalysis_Surface nearest(surface);
  int n = std::clamp(8 * std::max(4, c.AllNumberOfCV()) + 1, 33, 1025);
  double worst = std::numeric_limits<double>::infinity();
  for (int attempt = 0; attempt < 4; ++attempt, n = 2 * n - 1) {
    std::vector<gp_Pnt2d> pts;
    std::vector<double> params;
    gp_Pnt2d prev;
    for (int k = 0; k < n; ++k) {
      const double t = k + 1 == n ? b : a + (b - a) * k / (n - 1);
      TqGePoint3d p;
      if (c.Evaluate(t, p) != ZqI::eOk) return ZqI::eBadInput;
      const gp_Pnt2d q = k == 0 ? nearest.ValueOfUV(ZqOcct::ToGp(p), onTol)
                                : nearest.NextValueOfUV(prev, ZqOcct::ToGp(p), onTol);
      if (!(nearest.Gap() <= onTol)) return ZqI::eBadInput;
      prev = q;
      // Samples on one uv point (a pause of the curve) would stop the interpolation.
      if (!pts.empty() && q.Distance(pts.back()) <= 1e-12) continue;
      pts.push_back(q);
      params.push_back(t);
    }
    if (pts.size() < 2) return ZqI::eBadInput;
    Handle(TColgp_HArray1OfPnt2d) hp = new TColgp_HArray1OfPnt2d(1, static_cast<int>(pts.size()));
    Handle(TColStd_HArray1OfReal) ht = new TColStd_HArray1OfReal(1, static_cast<int>(pts.size()));
    for (size_t k = 0; k < pts.size(); ++k) {
      hp->SetValue(static_cast<int>(k) + 1, pts[k]);
      ht->SetValue(static_cast<int>(k) + 1, params[k]);
    }
    Geom2dAPI_Interpolate interp(hp, ht, Standard_False, 1e-12);
    interp.Perform();
    if (!interp.IsDone()) return ZqI::eInternal;
    const Curve2d fit = interp.Curve();
    worst = 0.0;
    for (size_t k = 0; k + 1 < params.size(); ++k) {
      const double t = 0.5 * (params[k] + params[k + 1]);
      TqGePoint3d p;
      if (c.Evaluate(t, p) != ZqI::eOk) return ZqI::eBadInput;
      worst = std::max(worst, surface->Value(fit->Value(t).X(), fit->Value(t).Y()).Distance(ZqOcct::ToGp(p)));
    }
    uv = fit;
    if (worst <= fitTol) break;
  }
  return worst <= onTol ? ZqI::eOk : ZqI::eNoResult;
}

// The uv curve of a cut curve on s, in the surface's parameters.
errCode UVCurveOf(const ZqCurve& c, const ZqSurface& s, Curve2d& uv) {
  if (!c.IsValid()) return ZqI::eBadInput;
  const bool onSurface = ZqCurveOnSurface::Cast(&c) != nullptr ||
                         (c.Kind() == ZqKind::kTrimmedCurve &&
                          ZqCurveOnSurface::Cast(static_cast<const ZqTrimmedCurve&>(c).Basis()) != nullptr);
  if (!onSurface) return ProjectOntoSurface(c, s, uv);
  ZqCVCurveOnSurface* cv = nullptr;
  const errCode code = ZqI::CreateCVCurveOnSurface(&c, cv);
  if (code != ZqI::eOk) return code;
  std::unique_ptr<ZqCVCurveOnSurface> owned(cv);
  uv = Clamped(ZqUVCurveAccess::Geom(*owned).curve);
  return uv.IsNull() ? ZqI::eBadInput : ZqI::eOk;
}

double Length(const Curve2d& c) {
  double length = 0.0;
  const double a = c->FirstParameter(), b = c->LastParameter();
  gp_Pnt2d prev = c->Value(a);
  for (int k = 1; k <= 32; ++k) {
    const gp_Pnt2d q = c->Value(a + (b - a) * k / 32);
    length += prev.Distance(q);
    prev = q;
  }
  return length;
}

// Chains the curves (unit square) end to end into path, starting with curves[0] in its direction and
// adding at either end whichever remaining curve, either way round, has the nearest end; the joints
// (and a closed path's closure) are then made exact. eBadInput when some curve joins nothing.
errCode Chain(std::vector<Curve2d> curves, std::vector<Handle(Geom2d_Curve)>& path, bool& closed) {
  std::vector<Curve2d> chain = {curves.front()};
  std::vector<bool> used(curves.size(), false);
  used[0] = true;
  for (size_t added = 1; added < curves.size(); ++added) {
    const gp_Pnt2d tail = chain.back()->EndPoint(), head = chain.front()->StartPoint();
    double best = std::numeric_limits<double>::infinity();
    size_t pick = 0;
    bool atTail = true, reversed = false;
    for (size_t i = 0; i < curves.size(); ++i) {
      if (used[i]) continue;
      const gp_Pnt2d s = curves[i]->StartPoint(), e = curves[i]->EndPoint();
      const double d[4] = {tail.Distance(s), tail.Distance(e), head.Distance(e), head.Distance(s)};
      for (int k = 0; k < 4; ++k)
        if (d[k] < best) best = d[k], pick = i, atTail = k < 2, reversed = k == 1 || k == 3;
    }
    if (best > kZqTrimJoinTolerance) return ZqI::eBadInput;
    used[pick] = true;
    if (reversed) curves[pick]->Reverse();
    if (atTail)
      chain.push_back(curves[pick]);
    else
      chain.insert(chain.begin(), curves[pick]);
  }
  closed = chain.back()->EndPoint().Distance(chain.front()->StartPoint()) <= kZqTrimJoinTolerance;
  const size_t n = chain.size();
  for (size_t k = 0; k + (closed ? 0 : 1) < n; ++k) {
    const Curve2d& from = chain[k];
    const Curve2d& to = chain[(k + 1) % n];
    const gp_Pnt2d e = from->EndPoint(), s = to->StartPoint();
    const gp_Pnt2d joint((e.X() + s.X()) / 2, (e.Y() + s.Y()) / 2);
    from->SetPole(from->NbPoles(), joint);
    to->SetPole(1, joint);
  }
  path.assign(chain.begin(), chain.end());
  return ZqI::eOk;
}

// The region a surface keeps now, in the unit square: a sheet's trim loops (with the square as the
// outer loop when it has only holes); none when it keeps the whole square.
bool CurrentRegion(const ZqSurface& w, const UnitMap& map, std::vector<ZqOcctLoop>& region) {
  const ZqSheetSurface* sheet = ZqSheetSurface::Cast(&w);
  const ZqFace* face = sheet != nullptr ? sheet->GetFaceByIndex(0) : nullptr;
  bool outer = false;
  for (int l = 0; face != nullptr && l < face->NumberOfLoops(); ++l) {
    const ZqLoop* loop = face->GetLoopByIndex(l);
    ZqOcctLoop ol;
    ol.outer = loop->LoopType() == 0;
    if (ol.outer && (outer || loop->IsANaturalLoop())) continue;
    for (int k = 0; k < loop->NumberOfEdges(); ++k) {
      const Curve2d c = ZqSheetAccess::EdgeCurve(*loop->GetEdgeByIndex(k));
      if (c.IsNull()) return false;
      ol.edges.push_back(MapPoles(c, [&](const gp_Pnt2d& p) { return map.ToUnit(p); }));
    }
    outer = outer || ol.outer;
    region.push_back(std::move(ol));
  }
  if (!outer && !region.empty()) region.insert(region.begin(), ZqUnitSquareLoop());
  return true;
}

// A loop of the cut's result as a sheet loop in the surface's parameters; edges on the box's sides are
// natural edges. allNatural tells whether every edge is.
ZqLoop SheetLoop(const ZqOcctLoop& loop, const UnitMap& map, bool& allNatural) {
  std::vector<ZqEdge> edges;
  allNatural = true;
  for (const Handle(Geom2d_Curve) & c : loop.edges) {
    const Curve2d unit = Handle(Geom2d_BSplineCurve)::DownCast(c);
    bool onSide[4] = {true, true, true, true};
    for (int i = 1; i <= unit->NbPoles(); ++i) {
      const gp_Pnt2d p = unit->Pole(i);
      onSide[0] = onSide[0] && std::fabs(p.X()) < 1e-9;
      onSide[1] = onSide[1] && std::fabs(p.X() - 1.0) < 1e-9;
      onSide[2] = onSide[2] && std::fabs(p.Y()) < 1e-9;
      onSide[3] = onSide[3] && std::fabs(p.Y() - 1.0) < 1e-9;
    }
    const bool natural = onSide[0] || onSide[1] || onSide[2] || onSide[3];
    allNatural = allNatural && natural;
    const ZqCurveRecord rec =
        ZqOcct::ToRecord(MapPoles(unit, [&](const gp_Pnt2d& p) { return map.FromUnit(p); }), nullptr);
    std::vector<ZqControlVertex> cvs;
    for (size_t k = 0; k + 3 < rec.poles.size(); k += 4)
      cvs.emplace_back(rec.poles[k], rec.poles[k + 1], 0.0, rec.poles[k + 3]);
    edges.emplace_back(rec.degree, rec.periodic, std::move(cvs), rec.knots, natural);
  }
  return ZqLoop(loop.outer ? 0 : 1, std::move(edges));
}

errCode Trim(const ZqSurface* w, const std::vector<const ZqCurve*>& curves, bool keepOther, ZqSurface*& out) {
  out = nullptr;
  if (w == nullptr || !w->IsValid() || curves.empty()) return ZqI::eBadInput;
  for (const ZqCurve* c : curves)
    if (c == nullptr) return ZqI::eBadInput;
  ZqSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    const UnitMap map(*w);
    if (!map.Usable()) return ZqI::eBadInput;
    std::vector<Curve2d> unit;
    for (const ZqCurve* c : curves) {
      Curve2d uv;
      const errCode got = UVCurveOf(*c, *w, uv);
      if (got != ZqI::eOk) return got;
      unit.push_back(MapPoles(uv, [&](const gp_Pnt2d& p) { return map.ToUnit(p); }));
    }
    std::vector<Handle(Geom2d_Curve)> path;
    bool closed = false;
    const errCode chained = Chain(unit, path, closed);
    if (chained != ZqI::eOk) return chained;
    double length = 0.0;
    for (const Curve2d& c : unit) length += Length(c);
    if (!(length > 1e-9)) return ZqI::eBadInput;
    if (closed && !(std::fabs(ZqLoopSignedArea(path)) > 1e-10)) return ZqI::eBadInput;
    std::vector<ZqOcctLoop> region, result;
    if (!CurrentRegion(*w, map, region)) return ZqI::eBadInput;
    const errCode cut = ZqCutRegion(region, path, closed, keepOther, result);
    if (cut != ZqI::eOk) return cut;
    std::unique_ptr<ZqSheetSurface> sheet(new ZqSheetSurface(*w));
    sheet->RemoveTrimLoops();
    for (const ZqOcctLoop& loop : result) {
      bool allNatural = false;
      const ZqLoop sheetLoop = SheetLoop(loop, map, allNatural);
      if (loop.outer && allNatural) continue;  // the whole box: the natural boundary stays
      if (sheet->AddLoop(sheetLoop) != ZqI::eOk) return ZqI::eInternal;
    }
    made = sheet.release();
    return ZqI::eOk;
  });
  if (code == ZqI::eOk) out = made;
  return code;
}

}  // namespace

namespace ZqI {

errCode CreateTrimmedSurface(const ZqSurface* w, const ZqCurve* c, bool keepOther, ZqSurface*& out) {
  return Trim(w, {c}, keepOther, out);
}

errCode CreateTrimmedSurface(const ZqSurface* w, const Tab<ZqCurve*>& curves, bool keepOther,
                             ZqSurface*& out) {
  std::vector<const ZqCurve*> list;
  for (int k = 0; k < curves.Count(); ++k) list.push_back(curves[k]);
  return Trim(w, list, keepOther, out);
}

}  // namespace ZqI
