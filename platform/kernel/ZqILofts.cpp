// The loft builders: sections and network curves are prepared here on OCCT B-splines (copies reversed
// and re-started, opened, reparametrised, raised to one degree and refined to one knot vector), then
// handed as homogeneous pole rows to the numeric core (ZqLoftMath), whose Hermite rows become the
// surface. Curve-network crossings come from the kernel's curve-curve intersection.
#include "kernel/ZqILofts.h"

#include <BSplCLib.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Precision.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "geom/TqGeContext.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCompatibleCurves.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqCurveSpline.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqLoftMath.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqLoftSections.h"
#include "kernel/ZqSurfaceOcct.h"

namespace ZqLoftSections {

using ZqCompatible::ClampedCopy;
using ZqCompatible::Curves;
using ZqCompatible::kKnotMerge;
using ZqCompatible::KnotUnion;
using ZqCompatible::MakeCompatible;
using ZqCompatible::OpenNormalised;

// Homogeneous poles (w x, w y, w z, w) of every curve, curve after curve.
std::vector<double> HomogeneousRows(const Curves& curves) {
  std::vector<double> rows;
  for (const auto& c : curves)
    for (int i = 1; i <= c->NbPoles(); ++i) {
      const gp_Pnt& p = c->Pole(i);
      const double w = c->Weight(i);
      rows.insert(rows.end(), {w * p.X(), w * p.Y(), w * p.Z(), w});
    }
  return rows;
}

std::vector<double> FlatKnots(const Handle(Geom_BSplineCurve) & c) {
  TColStd_Array1OfReal k(1, c->NbKnots());
  TColStd_Array1OfInteger m(1, c->NbKnots());
  c->Knots(k);
  c->Multiplicities(m);
  return ZqOcct::FlatKnots(k, m);
}

// A surface record from homogeneous poles (nU * nV rows of 4); false when a weight is not positive.
bool RecordFromHomogeneous(std::vector<double> pw, int nU, int nV, int degreeU, int degreeV, bool periodicU,
                           std::vector<double> knotsU, std::vector<double> knotsV, ZqSurfaceRecord& rec) {
  rec = ZqSurfaceRecord();
  rec.degreeU = degreeU;
  rec.degreeV = degreeV;
  rec.periodicU = periodicU;
  rec.nU = nU;
  rec.nV = nV;
  rec.knotsU = std::move(knotsU);
  rec.knotsV = std::move(knotsV);
  for (size_t i = 0; i + 3 < pw.size(); i += 4) {
    const double w = pw[i + 3];
    if (!(w > 0.0)) return false;
    if (w == 1.0) continue;  // the division would change nothing
    pw[i] /= w;
    pw[i + 1] /= w;
    pw[i + 2] /= w;
    rec.rational = true;
  }
  rec.poles = std::move(pw);
  return true;
}

// The kernel surface of a record, with its fit parameters; null when the record does not make one.
ZqSurface* NewSurface(const ZqSurfaceRecord& rec, std::vector<double> fitU, std::vector<double> fitV) {
  Handle(Geom_BSplineSurface) bs = ZqOcct::SurfaceFromRecord(rec);
  if (bs.IsNull()) return nullptr;
  std::unique_ptr<ZqCVSurface> s(new ZqCVSurface());
  ZqSurfaceAccess::SetSurface(*s, bs);
  ZqSurfaceAccess::FitU(*s) = std::move(fitU);
  ZqSurfaceAccess::FitV(*s) = std::move(fitV);
  return s.release();
}

}  // namespace ZqLoftSections

namespace {

using namespace ZqLoftSections;

template <class T>
T Entry(const Tab<T>& tab, int k, T fallback) {
  return k < tab.Count() ? tab[k] : fallback;
}

// ---- U-loft sections

// Sum of squared distances between equally spaced points of a candidate placement of a curve and the
// previous section (sampled at the same fractions).
struct AlignProbe {
  static constexpr int kSamples = 32;
  ZqCurveSpline curve;
  std::vector<gp_Pnt> previous;
  bool closed = false;

  double Fraction(int i) const { return closed ? double(i) / kSamples : double(i) / (kSamples - 1); }
  double Cost(double seam, bool reversed) const {
    const double a = curve.first, b = curve.last, len = b - a;
    double sum = 0.0;
    for (int i = 0; i < kSamples; ++i) {
      const double t = Fraction(i);
      double u =
          closed ? (reversed ? seam - t * len : seam + t * len) : (reversed ? b - t * len : a + t * len);
      if (closed) u = ZqCurveParam::IntoPeriod(u, a, b);
      sum += curve.Value(u).SquareDistance(previous[static_cast<size_t>(i)]);
    }
    return sum;
  }
};

// Golden-section search for the least f on [lo, hi]; x receives it.
template <class F>
void GoldenMinimum(F f, double lo, double hi, double& x) {
  const double g = 0.5 * (std::sqrt(5.0) - 1.0);
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = f(x1), f2 = f(x2);
  for (int it = 0; it < 60; ++it) {
    if (f1 < f2) {
      hi = x2, x2 = x1, f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = f(x1);
    } else {
      lo = x1, x1 = x2, f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = f(x2);
    }
  }
  x = 0.5 * (lo + hi);
}

// The reversal and seam of curve that best follow the previous prepared section.
void AutoAlign(const ZqCurve& curve, const Handle(Geom_BSplineCurve) & previous, bool& reversed,
               double& seam) {
  AlignProbe probe;
  reversed = false;
  seam = 0.0;
  if (!probe.curve.Load(curve)) return;
  probe.closed = curve.IsClosed();
  for (int i = 0; i < AlignProbe::kSamples; ++i) probe.previous.push_back(previous->Value(probe.Fraction(i)));
  const double a = probe.curve.first, len = probe.curve.last - probe.curve.first;
  seam = a;
  double best = probe.Cost(a, false);
  if (probe.Cost(a, true) < best) {
    best = probe.Cost(a, true);
    reversed = true;
  }
  if (!probe.closed) return;
  // Coarse seams, then a golden-section search around the best one for each direction.
  constexpr int kCoarse = 48;
  for (int dir = 0; dir < 2; ++dir) {
    double s0 = a, c0 = probe.Cost(a, dir == 1);
    for (int j = 1; j < kCoarse; ++j) {
      const double s = a + len * j / kCoarse;
      const double c = probe.Cost(s, dir == 1);
      if (c < c0) c0 = c, s0 = s;
    }
    double s = s0;
    GoldenMinimum([&](double x) { return probe.Cost(x, dir == 1); }, s0 - len / kCoarse, s0 + len / kCoarse,
                  s);
    const double c = std::min(c0, probe.Cost(s, dir == 1));
    if (c < best) {
      best = c;
      reversed = dir == 1;
      seam = c0 <= probe.Cost(s, dir == 1) ? s0 : s;
    }
  }
  // The seam then goes to the point nearest the previous section's start, near the seam found (the
  // least sum leans with an uneven parametrisation).
  const gp_Pnt target = probe.previous.front();
  auto dist = [&](double x) {
    return probe.curve.Value(ZqCurveParam::IntoPeriod(x, a, a + len)).SquareDistance(target);
  };
  GoldenMinimum(dist, seam - len / kCoarse, seam + len / kCoarse, seam);
  seam = ZqCurveParam::IntoPeriod(seam, probe.curve.first, probe.curve.last);
}

// One section: the curve copy placed as the loft uses it (seam and direction) and its B-spline on [0, 1].
struct Section {
  std::unique_ptr<ZqCurve> placed;
  Handle(Geom_BSplineCurve) bs;
};

// The unit normal and the unit tangent of a curve on a surface at parameter c of the curve; false
// where either is not defined.
bool SurfaceFrame(const ZqCurve& placed, double c, gp_Vec& normal, gp_Vec& tangent) {
  const ZqCurveOnSurface* cos = ZqCurveOnSurface::Cast(&placed);
  if (cos == nullptr || cos->BaseSurface() == nullptr) return false;
  const TqGePoint2d uv = cos->UVEvaluate(c);
  TqGePoint3d p;
  TqGeVector3d n, d;
  if (cos->BaseSurface()->EvaluateNormal(uv.x, uv.y, p, n) != ZqI::eOk) return false;
  if (placed.EvaluateDerivative(c, p, d) != ZqI::eOk) return false;
  normal = ZqOcct::ToGp(n);
  tangent = ZqOcct::ToGp(d);
  return normal.Magnitude() > 0.0 && tangent.Magnitude() > gp::Resolution();
}

// Replaces the slopes of a section on a surface by cross tangents in the surface's tangent plane,
// collocated at the Greville abscissae of the section's knots: at each, the direction across the curve
// (normal x tangent, turned to the side the default slope goes, or the other with flip) with the speed
// of the default slope, and no change of weight across. False (slopes kept) when the frame is missing.
bool SurfaceTangentSlopes(const Section& s, int degree, const std::vector<double>& knotsV, const double* row,
                          int m, bool flip, double* slopes) {
  double a = 0.0, b = 0.0;
  if (s.placed->ParameterRange(a, b) != ZqI::eOk) return false;
  const std::vector<double> g = ZqLoftMath::Greville(degree, knotsV, m);
  std::vector<double> target(static_cast<size_t>(m) * 4, 0.0);
  for (int j = 0; j < m; ++j) {
    const double t = g[static_cast<size_t>(j)];
    double pw[4], sw[4];
    ZqLoftMath::EvaluateRows(degree, knotsV, row, m, 4, t, false, pw);
    ZqLoftMath::EvaluateRows(degree, knotsV, slopes, m, 4, t, false, sw);
    gp_Vec cross((sw[0] - sw[3] * pw[0] / pw[3]) / pw[3], (sw[1] - sw[3] * pw[1] / pw[3]) / pw[3],
                 (sw[2] - sw[3] * pw[2] / pw[3]) / pw[3]);
    gp_Vec normal, tangent;
    if (!SurfaceFrame(*s.placed, a + t * (b - a), normal, tangent)) return false;
    gp_Vec dir = normal.Crossed(tangent);
    if (dir.Magnitude() <= gp::Resolution()) return false;
    dir.Normalize();
    if (dir.Dot(cross) < 0.0) dir.Reverse();
    if (flip) dir.Reverse();
    const gp_Vec want = dir * (cross.Magnitude() * pw[3]);
    target[static_cast<size_t>(j) * 4 + 0] = want.X();
    target[static_cast<size_t>(j) * 4 + 1] = want.Y();
    target[static_cast<size_t>(j) * 4 + 2] = want.Z();
  }
  if (!ZqLoftMath::SolveCollocation(degree, knotsV, m, g, target.data(), 4)) return false;
  std::copy(target.begin(), target.end(), slopes);
  return true;
}

// Largest distance between corresponding cartesian poles of two homogeneous rows of m poles.
double RowDistance(const double* a, const double* b, int m) {
  double d = 0.0;
  for (int j = 0; j < m; ++j) {
    const double* p = a + j * 4;
    const double* q = b + j * 4;
    d = std::max(d, gp_Pnt(p[0] / p[3], p[1] / p[3], p[2] / p[3])
                        .Distance(gp_Pnt(q[0] / q[3], q[1] / q[3], q[2] / q[3])));
  }
  return d;
}

// ---- Curve networks

// A network curve made to run from its first to its last crossing, with its crossings at the shared
// parameters: reversed when its crossings run backwards, cut at the outer crossings, and reparametrised
// piecewise linearly (crossing k at shared[k]; a knot of full multiplicity where the slope of the map
// changes). cross holds its crossing parameters in network order.
Handle(Geom_BSplineCurve)
    OnSharedParameters(const ZqCurve& curve, std::vector<double> cross, const std::vector<double>& shared) {
  Handle(Geom_BSplineCurve) bs = ClampedCopy(curve);
  if (bs.IsNull()) return nullptr;
  if (cross.back() < cross.front()) {
    const double sum = bs->FirstParameter() + bs->LastParameter();
    bs->Reverse();
    for (double& c : cross) c = sum - c;
  }
  const double slack = ZqCurveParam::Slack(bs->FirstParameter(), bs->LastParameter());
  if (cross.front() > bs->FirstParameter() + slack || cross.back() < bs->LastParameter() - slack)
    bs->Segment(cross.front(), cross.back());
  const size_t n = cross.size();
  std::vector<double> slope(n - 1);
  for (size_t k = 0; k + 1 < n; ++k) slope[k] = (shared[k + 1] - shared[k]) / (cross[k + 1] - cross[k]);
  for (size_t k = 1; k + 1 < n; ++k)
    if (std::fabs(slope[k] - slope[k - 1]) > 1e-12 * std::max(std::fabs(slope[k]), std::fabs(slope[k - 1])))
      bs->InsertKnot(cross[k], bs->Degree(), Precision::PConfusion(), Standard_False);
  ZqCurveRecord rec = ZqOcct::ToRecord(bs);
  const double lo = rec.knots[static_cast<size_t>(rec.degree)];
  const double hi = rec.knots[rec.knots.size() - 1 - static_cast<size_t>(rec.degree)];
  cross.front() = lo;
  cross.back() = hi;
  for (double& x : rec.knots) {
    size_t k = 0;
    while (k + 2 < n && x > cross[k + 1]) ++k;
    x = shared[k] + (x - cross[k]) * (shared[k + 1] - shared[k]) / (cross[k + 1] - cross[k]);
  }
  return ZqOcct::CurveFromRecord(rec);
}

// Shared parameters of one family: crossing k of each curve normalised over its first and last
// crossing, averaged over the curves (cross(curve, k)); 0 first, 1 last.
template <class Cross>
std::vector<double> SharedParameters(int curves, int crossings, Cross cross) {
  std::vector<double> shared(static_cast<size_t>(crossings), 0.0);
  for (int c = 0; c < curves; ++c) {
    const double a = cross(c, 0), b = cross(c, crossings - 1);
    for (int k = 0; k < crossings; ++k)
      shared[static_cast<size_t>(k)] += (cross(c, k) - a) / (b - a) / curves;
  }
  shared.front() = 0.0;
  shared.back() = 1.0;
  return shared;
}

// The skin of compatible network curves at the shared parameters with the builder's own slopes:
// Hermite rows (2 n rows of the curves' homogeneous poles) and their knots.
bool Skin(const std::vector<double>& rows, int n, int dim, const std::vector<double>& params,
          std::vector<double>& out, std::vector<double>& knots) {
  std::vector<double> slopes(rows.size());
  if (!ZqLoftMath::SplineSlopes(rows.data(), n, dim, params.data(), false, slopes.data())) return false;
  ZqLoftMath::HermiteRows(rows.data(), slopes.data(), n, dim, params.data(), false, out, knots);
  return true;
}

Handle(Geom_BSplineSurface) SurfaceOf(const std::vector<double>& pw, int nU, int nV, int degU, int degV,
                                      const std::vector<double>& ku, const std::vector<double>& kv) {
  ZqSurfaceRecord rec;
  if (!RecordFromHomogeneous(pw, nU, nV, degU, degV, false, ku, kv, rec)) return nullptr;
  return ZqOcct::SurfaceFromRecord(rec);
}

}  // namespace

namespace ZqI {

errCode CreateULoftSurface(const Tab<ZqCurve*>& curves, const Tab<int>& reverse, const Tab<double>& start,
                           const Tab<int>& useSurfaceTangents, const Tab<int>& flipTangents,
                           const Tab<double>& tension, double tolerance, int autoAlign, int closeLoft,
                           ZqSurface*& out) {
  out = nullptr;
  int n = curves.Count();
  if (n < 2) return eBadInput;
  for (int k = 0; k < n; ++k)
    if (curves[k] == nullptr || !curves[k]->IsValid()) return eBadInput;
  for (int k = 0; k < tension.Count(); ++k)
    if (!std::isfinite(tension[k])) return eBadInput;
  const double tol = tolerance > 0.0 ? tolerance : TqGeContext::gTol.equalPoint;
  ZqSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    std::vector<Section> sections(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      Section& s = sections[static_cast<size_t>(k)];
      s.placed.reset(ZqCurve::Cast(curves[k]->Copy()));
      if (!s.placed) return eBadInput;
      bool reversed = Entry(reverse, k, 0) != 0;
      bool moveSeam = k < start.Count();  // without an entry the seam stays where the curve starts
      double seam = Entry(start, k, 0.0);
      if (autoAlign != 0 && k > 0) {
        AutoAlign(*curves[k], sections[static_cast<size_t>(k) - 1].bs, reversed, seam);
        moveSeam = true;
      }
      if (moveSeam && std::isfinite(seam) && s.placed->IsClosed()) s.placed->MakeParameterStart(seam);
      if (reversed && s.placed->Reverse() != eOk) return eNoResult;
      s.bs = OpenNormalised(*s.placed);
      if (s.bs.IsNull()) return eBadInput;
    }
    Curves bs;
    for (const Section& s : sections) bs.push_back(s.bs);  // the sections are not read again
    if (!MakeCompatible(bs)) return eNoResult;
    const int m = bs.front()->NbPoles(), dim = m * 4, degV = bs.front()->Degree();
    const std::vector<double> knotsV = FlatKnots(bs.front());
    std::vector<double> rows = HomogeneousRows(bs);
    const bool periodic = closeLoft != 0;
    if (periodic && n > 2 &&
        RowDistance(rows.data(), rows.data() + static_cast<size_t>(n - 1) * dim, m) <= tol) {
      --n;
      rows.resize(static_cast<size_t>(n) * dim);
    }
    for (int k = 0; k + 1 < (periodic ? n + 1 : n); ++k)
      if (RowDistance(rows.data() + static_cast<size_t>(k) * dim,
                      rows.data() + static_cast<size_t>((k + 1) % n) * dim, m) <= tol)
        return eBadInput;
    std::vector<double> params;
    if (!ZqLoftMath::AveragedChordParameters(rows.data(), n, m, periodic, params)) return eBadInput;
    std::vector<double> slopes(rows.size());
    if (!ZqLoftMath::SplineSlopes(rows.data(), n, dim, params.data(), periodic, slopes.data()))
      return eNoResult;
    for (int k = 0; k < n; ++k) {
      double* sk = slopes.data() + static_cast<size_t>(k) * dim;
      if (Entry(useSurfaceTangents, k, 0) != 0)
        SurfaceTangentSlopes(sections[static_cast<size_t>(k)], degV, knotsV,
                             rows.data() + static_cast<size_t>(k) * dim, m, Entry(flipTangents, k, 0) != 0,
                             sk);
      const double t = Entry(tension, k, 1.0);
      if (t != 1.0)
        for (int c = 0; c < dim; ++c) sk[c] *= t;
    }
    std::vector<double> net, knotsU;
    ZqLoftMath::HermiteRows(rows.data(), slopes.data(), n, dim, params.data(), periodic, net, knotsU);
    ZqSurfaceRecord rec;
    if (!RecordFromHomogeneous(std::move(net), 2 * n, m, 3, degV, periodic, knotsU, knotsV, rec))
      return eNoResult;
    made = NewSurface(rec, std::vector<double>(params.begin(), params.begin() + n), {});
    return made != nullptr ? eOk : eNoResult;
  });
  if (code == eOk) out = made;
  return code;
}

errCode GenerateAdditionalLoftSurfaceCurve(double param, const ZqSurface* surface,
                                           const Tab<ZqCurve*>& curves, ZqCurve*& newCurve, int& index,
                                           ParamDir dir) {
  newCurve = nullptr;
  if (surface == nullptr || !surface->IsValid() || !std::isfinite(param)) return eBadInput;
  if (dir != kParamU && dir != kParamV) return eBadInput;
  double uLo = 0, uHi = 0, vLo = 0, vHi = 0;
  surface->ParameterRange(uLo, uHi, vLo, vHi);
  const double lo = dir == kParamU ? uLo : vLo, hi = dir == kParamU ? uHi : vHi;
  const bool periodic = dir == kParamU ? surface->IsPeriodicInU() : surface->IsPeriodicInV();
  if (periodic) {
    param = ZqCurveParam::IntoPeriod(param, lo, hi);
  } else {
    const double slack = ZqCurveParam::Slack(lo, hi);
    if (param < lo - slack || param > hi + slack) return eOutOfRange;
    param = std::clamp(param, lo, hi);
  }
  ZqCVCurve* made = nullptr;
  int at = 0;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    std::unique_ptr<ZqCVCurve> iso(new ZqCVCurve());
    const errCode c = dir == kParamU ? surface->UIsoCurve(param, *iso) : surface->VIsoCurve(param, *iso);
    if (c != eOk) return c;
    const std::vector<double>& fit = dir == kParamU ? surface->FitParametersU() : surface->FitParametersV();
    if (static_cast<int>(fit.size()) == curves.Count()) {
      at = static_cast<int>(std::count_if(fit.begin(), fit.end(), [&](double f) { return f < param; }));
    } else {
      // The loft keeps no parameter per curve: where each curve's middle lies on the surface.
      Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(*surface);
      if (bs.IsNull()) return eNoResult;
      GeomAPI_ProjectPointOnSurf project;
      project.Init(bs, uLo, uHi, vLo, vHi);
      for (int k = 0; k < curves.Count(); ++k) {
        double a = 0, b = 0;
        TqGePoint3d mid;
        if (curves[k] == nullptr || curves[k]->ParameterRange(a, b) != eOk ||
            curves[k]->Evaluate(a + 0.5 * (b - a), mid) != eOk)
          continue;
        project.Perform(ZqOcct::ToGp(mid));
        if (project.NbPoints() == 0) continue;
        double u = 0, v = 0;
        project.LowerDistanceParameters(u, v);
        if ((dir == kParamU ? u : v) < param) ++at;
      }
    }
    made = iso.release();
    return eOk;
  });
  if (code != eOk) return code;
  newCurve = made;
  index = at;
  return eOk;
}

errCode CreateUVLoftSurface(const Tab<ZqCurve*>& uCurves, const Tab<ZqCurve*>& vCurves, ZqSurface*& out) {
  out = nullptr;
  const int n = uCurves.Count(), m = vCurves.Count();
  if (n < 2 || m < 2) return eBadInput;
  for (int k = 0; k < n; ++k)
    if (uCurves[k] == nullptr || !uCurves[k]->IsValid()) return eBadInput;
  for (int l = 0; l < m; ++l)
    if (vCurves[l] == nullptr || !vCurves[l]->IsValid()) return eBadInput;
  ZqSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    // Crossings, seeded where an ordered network would have them: vOn[k][l] on U curve k, uOn[k][l] on
    // V curve l.
    std::vector<double> vOn(static_cast<size_t>(n) * m), uOn(static_cast<size_t>(n) * m);
    auto at = [&](std::vector<double>& t, int k, int l) -> double& {
      return t[static_cast<size_t>(k) * m + l];
    };
    for (int k = 0; k < n; ++k) {
      double a1 = 0, b1 = 0;
      uCurves[k]->ParameterRange(a1, b1);
      for (int l = 0; l < m; ++l) {
        double a2 = 0, b2 = 0;
        vCurves[l]->ParameterRange(a2, b2);
        const ZqCurveTrimPoint seed1(a1 + (b1 - a1) * l / (m - 1), ZqCurveTrimPoint::kUnset);
        const ZqCurveTrimPoint seed2(a2 + (b2 - a2) * k / (n - 1), ZqCurveTrimPoint::kUnset);
        ZqCurveTrimPoint r1, r2;
        if (CurveCurveIntersect(uCurves[k], vCurves[l], seed1, seed2, r1, r2) != eOk) return eBadInput;
        at(vOn, k, l) = r1.Parameter();
        at(uOn, k, l) = r2.Parameter();
      }
    }
    // Order: U curves along the first V curve, V curves along the first U curve.
    std::vector<int> ku(static_cast<size_t>(n)), lv(static_cast<size_t>(m));
    std::iota(ku.begin(), ku.end(), 0);
    std::iota(lv.begin(), lv.end(), 0);
    std::stable_sort(ku.begin(), ku.end(), [&](int x, int y) { return at(uOn, x, 0) < at(uOn, y, 0); });
    std::stable_sort(lv.begin(), lv.end(), [&](int x, int y) { return at(vOn, 0, x) < at(vOn, 0, y); });
    // Crossing l of U curve i and crossing k of V curve j, in network order.
    auto uCross = [&](int i, int l) {
      return at(vOn, ku[static_cast<size_t>(i)], lv[static_cast<size_t>(l)]);
    };
    auto vCross = [&](int j, int k) {
      return at(uOn, ku[static_cast<size_t>(k)], lv[static_cast<size_t>(j)]);
    };
    // Every curve must meet the other family in one order (either way along it).
    auto monotone = [](auto cross, int count) {
      const double sign = cross(count - 1) > cross(0) ? 1.0 : -1.0;
      for (int k = 1; k < count; ++k)
        if (!(sign * (cross(k) - cross(k - 1)) > 0.0)) return false;
      return true;
    };
    for (int i = 0; i < n; ++i)
      if (!monotone([&](int l) { return uCross(i, l); }, m)) return eBadInput;
    for (int j = 0; j < m; ++j)
      if (!monotone([&](int k) { return vCross(j, k); }, n)) return eBadInput;
    const std::vector<double> sv = SharedParameters(n, m, uCross);
    const std::vector<double> su = SharedParameters(m, n, vCross);

    Curves uc, vc;
    for (int i = 0; i < n; ++i) {
      std::vector<double> cross(static_cast<size_t>(m));
      for (int l = 0; l < m; ++l) cross[static_cast<size_t>(l)] = uCross(i, l);
      uc.push_back(OnSharedParameters(*uCurves[ku[static_cast<size_t>(i)]], cross, sv));
      if (uc.back().IsNull()) return eNoResult;
    }
    for (int j = 0; j < m; ++j) {
      std::vector<double> cross(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) cross[static_cast<size_t>(k)] = vCross(j, k);
      vc.push_back(OnSharedParameters(*vCurves[lv[static_cast<size_t>(j)]], cross, su));
      if (vc.back().IsNull()) return eNoResult;
    }
    if (!MakeCompatible(uc) || !MakeCompatible(vc)) return eNoResult;
    const int mu = uc.front()->NbPoles(), pu = uc.front()->Degree();  // U curves: along V
    const int mv = vc.front()->NbPoles(), pv = vc.front()->Degree();  // V curves: along U
    const std::vector<double> kvU = FlatKnots(uc.front()), kuV = FlatKnots(vc.front());
    const std::vector<double> rowsU = HomogeneousRows(uc), rowsV = HomogeneousRows(vc);

    // Skin of the U curves along U: 2 n x mu.
    std::vector<double> netU, knotsU, netV, knotsV;
    if (!Skin(rowsU, n, mu * 4, su, netU, knotsU)) return eNoResult;
    // Skin of the V curves along V (2 m rows of mv), transposed to mv x 2 m.
    std::vector<double> skinV;
    if (!Skin(rowsV, m, mv * 4, sv, skinV, knotsV)) return eNoResult;
    netV.resize(skinV.size());
    for (int r = 0; r < 2 * m; ++r)
      for (int i = 0; i < mv; ++i)
        for (int c = 0; c < 4; ++c)
          netV[(static_cast<size_t>(i) * 2 * m + r) * 4 + c] =
              skinV[(static_cast<size_t>(r) * mv + i) * 4 + c];
    // Tensor-product spline through the crossing points of the V curves at the shared U parameters.
    std::vector<double> crossRows;  // n rows of 2 m homogeneous poles
    std::vector<double> knotsTV;
    for (int k = 0; k < n; ++k) {
      std::vector<double> q(static_cast<size_t>(m) * 4), row;
      for (int l = 0; l < m; ++l)
        ZqLoftMath::EvaluateRows(pv, kuV, rowsV.data() + static_cast<size_t>(l) * mv * 4, mv, 4,
                                 su[static_cast<size_t>(k)], false, q.data() + static_cast<size_t>(l) * 4);
      if (!Skin(q, m, 4, sv, row, knotsTV)) return eNoResult;
      crossRows.insert(crossRows.end(), row.begin(), row.end());
    }
    std::vector<double> netT, knotsTU;
    if (!Skin(crossRows, n, 2 * m * 4, su, netT, knotsTU)) return eNoResult;

    Handle(Geom_BSplineSurface) parts[3] = {SurfaceOf(netU, 2 * n, mu, 3, pu, knotsU, kvU),
                                            SurfaceOf(netV, mv, 2 * m, pv, 3, kuV, knotsV),
                                            SurfaceOf(netT, 2 * n, 2 * m, 3, 3, knotsTU, knotsTV)};
    const int degU = std::max(3, pv), degV = std::max(3, pu);
    KnotUnion allU, allV;
    for (auto& s : parts) {
      if (s.IsNull()) return eNoResult;
      s->IncreaseDegree(degU, degV);
      for (int i = 1; i <= s->NbUKnots(); ++i) allU.Add(s->UKnot(i), s->UMultiplicity(i));
      for (int i = 1; i <= s->NbVKnots(); ++i) allV.Add(s->VKnot(i), s->VMultiplicity(i));
    }
    TColStd_Array1OfReal k(1, 1);
    TColStd_Array1OfInteger mult(1, 1);
    allU.Arrays(k, mult);
    for (auto& s : parts) s->InsertUKnots(k, mult, kKnotMerge, Standard_False);
    allV.Arrays(k, mult);
    for (auto& s : parts) s->InsertVKnots(k, mult, kKnotMerge, Standard_False);
    const int nu = parts[0]->NbUPoles(), nv = parts[0]->NbVPoles();
    for (const auto& s : parts)
      if (s->NbUPoles() != nu || s->NbVPoles() != nv) return eNoResult;
    // Gordon: skin U + skin V - tensor, control vertex by control vertex in homogeneous form.
    std::vector<double> pw(static_cast<size_t>(nu) * nv * 4, 0.0);
    const double sign[3] = {1.0, 1.0, -1.0};
    for (int p = 0; p < 3; ++p)
      for (int i = 1; i <= nu; ++i)
        for (int j = 1; j <= nv; ++j) {
          const gp_Pnt& q = parts[p]->Pole(i, j);
          const double w = ZqOcct::SurfaceWeight(parts[p], i, j);
          double* o = &pw[(static_cast<size_t>(i - 1) * nv + (j - 1)) * 4];
          o[0] += sign[p] * w * q.X();
          o[1] += sign[p] * w * q.Y();
          o[2] += sign[p] * w * q.Z();
          o[3] += sign[p] * w;
        }
    ZqSurfaceRecord rec = ZqOcct::ToRecord(parts[0]);
    if (!RecordFromHomogeneous(pw, nu, nv, degU, degV, false, rec.knotsU, rec.knotsV, rec)) return eNoResult;
    made = NewSurface(rec, su, sv);
    return made != nullptr ? eOk : eNoResult;
  });
  if (code == eOk) out = made;
  return code;
}

}  // namespace ZqI
