// Interpolation through fit points and the fit point a curve gains at a parameter. The interpolant is
// The NURBS Book's global interpolation with chord-length parameters: open curves on knots averaged
// from the parameters (a banded system, solved without pivoting: the collocation matrix is totally
// positive), closed curves periodic with their knots at the parameters (a cyclic tridiagonal system).
// Both are linear in the number of points. A system our elimination cannot take (a vanishing pivot
// from extreme spacings) goes to OCCT's interpolator on the same parameters.
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcct.h"

namespace {

// Distance under which a closing fit point is the first one again.
constexpr double kClosureDistance = 0.01;
// Pivots below this fraction of their row's largest entry count as vanishing.
constexpr double kPivotFloor = 1e-12;

// Fits beyond this many points release their work arrays afterwards (see Scratch).
constexpr int kKeepScratch = 200000;

struct Xyz {
  double v[3];
};

// Work arrays reused from call to call on one thread (capacity kept): a large fit then does not fault
// in fresh pages for its temporaries on every rebuild, which would dominate its time.
struct Scratch {
  std::vector<double> d[10];
  std::vector<int> mults;
  std::vector<Xyz> rhs;
  std::vector<TqGePoint3d> fit, distinct;
};

Scratch& Work() {
  thread_local Scratch scratch;
  return scratch;
}

// Solves the banded system in place (rows of 2 p + 1 entries, entry r * w + (c - r + p) for column c;
// the right-hand sides in rhs). False on a vanishing pivot.
bool SolveBanded(int n, int p, std::vector<double>& band, std::vector<Xyz>& rhs) {
  const int w = 2 * p + 1;
  auto at = [&](int r, int c) -> double& { return band[static_cast<size_t>(r) * w + (c - r + p)]; };
  for (int k = 0; k < n; ++k) {
    const double pivot = at(k, k);
    double rowMax = 0.0;
    for (int c = std::max(0, k - p); c <= std::min(n - 1, k + p); ++c)
      rowMax = std::max(rowMax, std::fabs(at(k, c)));
    if (!(std::fabs(pivot) > kPivotFloor * rowMax)) return false;
    for (int r = k + 1; r <= std::min(n - 1, k + p); ++r) {
      const double l = at(r, k) / pivot;
      if (l == 0.0) continue;
      for (int c = k + 1; c <= std::min(n - 1, k + p); ++c) at(r, c) -= l * at(k, c);
      for (int d = 0; d < 3; ++d) rhs[r].v[d] -= l * rhs[k].v[d];
    }
  }
  for (int k = n - 1; k >= 0; --k) {
    for (int c = k + 1; c <= std::min(n - 1, k + p); ++c)
      for (int d = 0; d < 3; ++d) rhs[k].v[d] -= at(k, c) * rhs[c].v[d];
    for (int d = 0; d < 3; ++d) rhs[k].v[d] /= at(k, k);
  }
  return true;
}

// Solves the cyclic tridiagonal system sub[i] x[i-1] + diag[i] x[i] + sup[i] x[i+1] = rhs[i] (indices
// mod n, n >= 3) by Sherman-Morrison on the Thomas algorithm. False on a vanishing pivot.
bool SolveCyclic(const std::vector<double>& sub, std::vector<double>& diag, const std::vector<double>& sup,
                 std::vector<Xyz>& rhs) {
  const int n = static_cast<int>(diag.size());
  const double corner = sup[n - 1], top = sub[0];  // A[n-1][0], A[0][n-1]
  const double gamma = -diag[0];
  diag[0] -= gamma;
  diag[n - 1] -= corner * top / gamma;
  // Factor once, apply to the three coordinates and to u = (gamma, 0, ..., 0, corner).
  std::vector<double>& cp = Work().d[5];
  std::vector<double>& den = Work().d[6];
  cp.assign(static_cast<size_t>(n), 0.0);
  den.assign(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    den[i] = diag[i] - (i > 0 ? sub[i] * cp[i - 1] : 0.0);
    const double scale = std::fabs(diag[i]) + std::fabs(sub[i]) + std::fabs(sup[i]);
    if (!(std::fabs(den[i]) > kPivotFloor * scale)) return false;
    cp[i] = i + 1 < n ? sup[i] / den[i] : 0.0;
  }
  auto solve = [&](auto get, auto set) {
    double prev = 0.0;
    for (int i = 0; i < n; ++i) {
      prev = (get(i) - (i > 0 ? sub[i] * prev : 0.0)) / den[i];
      set(i, prev);
    }
    for (int i = n - 2; i >= 0; --i) set(i, get(i) - cp[i] * get(i + 1));
  };
  std::vector<double>& z = Work().d[7];
  z.assign(static_cast<size_t>(n), 0.0);
  z[0] = gamma;
  z[n - 1] = corner;
  solve([&](int i) { return z[i]; }, [&](int i, double x) { z[i] = x; });
  const double denom = 1.0 + z[0] + top * z[n - 1] / gamma;
  if (!(std::fabs(denom) > kPivotFloor)) return false;
  for (int d = 0; d < 3; ++d) {
    solve([&](int i) { return rhs[i].v[d]; }, [&](int i, double x) { rhs[i].v[d] = x; });
    const double fact = (rhs[0].v[d] + top * rhs[n - 1].v[d] / gamma) / denom;
    for (int i = 0; i < n; ++i) rhs[i].v[d] -= fact * z[i];
  }
  return true;
}

// The B-spline on the distinct knots; pole i is solution (i - shift) mod n.
Handle(Geom_BSplineCurve)
    FromFlat(const std::vector<Xyz>& solution, int shift, const std::vector<double>& knots,
             const std::vector<int>& mults, int degree, bool periodic) {
  const int n = static_cast<int>(solution.size());
  TColgp_Array1OfPnt p(1, n);
  for (int i = 0; i < n; ++i) {
    const Xyz& x = solution[static_cast<size_t>(((i - shift) % n + n) % n)];
    p.SetValue(i + 1, gp_Pnt(x.v[0], x.v[1], x.v[2]));
  }
  TColStd_Array1OfReal k(1, static_cast<int>(knots.size()));
  TColStd_Array1OfInteger m(1, static_cast<int>(knots.size()));
  for (size_t i = 0; i < knots.size(); ++i) {
    k.SetValue(static_cast<int>(i) + 1, knots[i]);
    m.SetValue(static_cast<int>(i) + 1, mults[i]);
  }
  return new Geom_BSplineCurve(p, k, m, degree, periodic);
}

// Open interpolant through pts at the parameters t (increasing), degree min(3, n - 1).
Handle(Geom_BSplineCurve) InterpolateOpen(const std::vector<TqGePoint3d>& pts, const std::vector<double>& t) {
  const int n = static_cast<int>(pts.size()), p = std::min(3, n - 1);
  std::vector<double>& flat = Work().d[0];
  flat.assign(static_cast<size_t>(n + p + 1), 0.0);
  for (int i = 0; i <= p; ++i) flat[i] = t.front(), flat[n + i] = t.back();
  for (int j = 1; j <= n - 1 - p; ++j) {
    double s = 0.0;
    for (int i = j; i < j + p; ++i) s += t[i];
    flat[j + p] = s / p;
  }
  const int w = 2 * p + 1;
  std::vector<double>& band = Work().d[1];
  band.assign(static_cast<size_t>(n) * w, 0.0);
  std::vector<Xyz>& rhs = Work().rhs;
  rhs.resize(static_cast<size_t>(n));
  double basis[4];
  int span = p;  // walks forward with the increasing parameters
  for (int k = 0; k < n; ++k) {
    rhs[k] = {{pts[k].x, pts[k].y, pts[k].z}};
    if (k == 0 || k == n - 1) {
      band[static_cast<size_t>(k) * w + p] = 1.0;
      continue;
    }
    while (span < n - 1 && t[k] >= flat[span + 1]) ++span;
    ZqNurbsMath::BasisFunctions(span, t[k], p, flat.data(), basis);
    for (int r = 0; r <= p; ++r) {
      const int c = span - p + r;
      if (c - k < -p || c - k > p) return nullptr;
      band[static_cast<size_t>(k) * w + (c - k + p)] = basis[r];
    }
  }
  if (!SolveBanded(n, p, band, rhs)) return nullptr;
  std::vector<double>& values = Work().d[2];
  std::vector<int>& mults = Work().mults;
  ZqNurbsMath::FlatToUnique(flat.data(), static_cast<int>(flat.size()), 0.0, values, mults);
  return FromFlat(rhs, 0, values, mults, p, false);
}

// Periodic cubic through pts (n >= 4) at t[0..n-1], period t[n] - t[0], knots at the parameters.
Handle(Geom_BSplineCurve)
    InterpolatePeriodic(const std::vector<TqGePoint3d>& pts, const std::vector<double>& t) {
  const int n = static_cast<int>(pts.size()), p = 3;
  const double period = t[n] - t[0];
  // The flat knots of the n + p basis functions that one period is made of: t extended by p knots on
  // each side; pole j of them is pole j mod n.
  std::vector<double>& ext = Work().d[0];
  ext.resize(static_cast<size_t>(n + 2 * p + 1));
  for (int i = 0; i < n + 2 * p + 1; ++i) {
    const int m = i - p;
    ext[i] = m < 0 ? t[m + n] - period : m > n ? t[m - n] + period : t[m];
  }
  std::vector<double>&sub = Work().d[1], &diag = Work().d[2], &sup = Work().d[3];
  sub.resize(static_cast<size_t>(n));
  diag.resize(static_cast<size_t>(n));
  sup.resize(static_cast<size_t>(n));
  std::vector<Xyz>& rhs = Work().rhs;
  rhs.resize(static_cast<size_t>(n));
  double basis[4];
  for (int k = 0; k < n; ++k) {
    // At the knot t[k] = ext[k + p] the non-zero functions are those of poles k, k + 1, k + 2 (mod n);
    // unknown c stands for pole c + 1 (mod n), so row k reads c = k - 1, k, k + 1.
    ZqNurbsMath::BasisFunctions(k + p, t[k], p, ext.data(), basis);
    sub[k] = basis[0];
    diag[k] = basis[1];
    sup[k] = basis[2];
    rhs[k] = {{pts[k].x, pts[k].y, pts[k].z}};
  }
  if (!SolveCyclic(sub, diag, sup, rhs)) return nullptr;
  std::vector<double>& knots = Work().d[4];
  knots.assign(t.begin(), t.begin() + n + 1);
  std::vector<int>& mults = Work().mults;
  mults.assign(static_cast<size_t>(n + 1), 1);
  return FromFlat(rhs, 1, knots, mults, p, true);
}

// OCCT's interpolator on the same parameters, for the systems above it cannot take.
Handle(Geom_BSplineCurve)
    InterpolateOcct(const std::vector<TqGePoint3d>& pts, const std::vector<double>& t, bool periodic) {
  const int n = static_cast<int>(pts.size());
  Handle(TColgp_HArray1OfPnt) poles = new TColgp_HArray1OfPnt(1, n);
  Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, static_cast<int>(t.size()));
  for (int i = 0; i < n; ++i) poles->SetValue(i + 1, ZqOcct::ToGp(pts[i]));
  for (size_t i = 0; i < t.size(); ++i) params->SetValue(static_cast<int>(i) + 1, t[i]);
  GeomAPI_Interpolate interpolate(poles, params, periodic, 0.5 * TqGeContext::gTol.equalPoint);
  interpolate.Perform();
  return interpolate.IsDone() ? interpolate.Curve() : nullptr;
}

}  // namespace

namespace ZqI {

errCode CreateCurveFromFitPoints(const TqArray<TqGePoint3d>& positions, int closed, ZqCurve*& out) {
  out = nullptr;
  return ZqOcct::Fence([&]() {
    const bool periodic = closed != 0;
    // Fit data: every position (a repeat shares its predecessor's parameter, so fit indices stay the
    // caller's), without the one that closes a closed curve onto its first.
    Scratch& work = Work();
    std::vector<TqGePoint3d>& fit = work.fit;
    fit.clear();
    for (int i = 0; i < positions.length(); ++i) {
      const TqGePoint3d& q = positions[i];
      if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return eBadInput;
      fit.push_back(q);
    }
    // Only the last position can be the closure: positions closer together than the closing distance
    // before it are points of the curve.
    if (periodic && fit.size() > 1 && fit.back().distanceTo(fit.front()) <= kClosureDistance) fit.pop_back();
    // The distinct positions the curve passes through, at cumulative chord lengths (a periodic curve
    // also spans the closing chord).
    std::vector<double>&t = work.d[8], &fitParams = work.d[9];
    t.clear();
    fitParams.clear();
    std::vector<TqGePoint3d>& distinct = work.distinct;  // only filled when there are repeats
    distinct.clear();
    size_t last = 0;  // the latest distinct position
    for (size_t i = 0; i < fit.size(); ++i) {
      const bool repeat = i > 0 && fit[last].isEqualTo(fit[i]);
      if (repeat && distinct.empty()) distinct.assign(fit.begin(), fit.begin() + static_cast<long>(i));
      if (!repeat) {
        t.push_back(i == 0 ? 0.0 : t.back() + fit[i].distanceTo(fit[last]));
        if (!distinct.empty()) distinct.push_back(fit[i]);
        last = i;
      }
      fitParams.push_back(t.back());
    }
    const std::vector<TqGePoint3d>& pts = distinct.empty() ? fit : distinct;
    const size_t n = pts.size();
    if (n < (periodic ? 3u : 2u)) return eBadInput;
    if (periodic) t.push_back(t.back() + pts.front().distanceTo(pts.back()));
    if (!std::isfinite(t.back())) return eBadInput;

    Handle(Geom_BSplineCurve) bs;
    if (!periodic)
      bs = InterpolateOpen(pts, t);
    else if (n >= 4)
      bs = InterpolatePeriodic(pts, t);
    if (bs.IsNull()) bs = InterpolateOcct(pts, t, periodic);
    if (bs.IsNull()) return eNoResult;
    std::unique_ptr<ZqCVCurve> cv(ZqCurveAccess::NewCVCurve(bs));
    cv->SetFitData(fitParams, fit);
    out = cv.release();
    if (positions.length() > kKeepScratch) work = Scratch();
    return eOk;
  });
}

errCode GenerateAdditionalCurveFitPoint(double parameter, const ZqCurve* curve, TqGePoint3d& position,
                                        int& index) {
  const ZqCVCurve* cv = ZqCVCurve::Cast(curve);
  if (cv == nullptr || !cv->IsValid() || !cv->HasFitData() || !std::isfinite(parameter)) return eBadInput;
  return ZqOcct::Fence([&]() {
    double a = 0.0, b = 0.0;
    if (cv->ParameterRange(a, b) != eOk) return eNoResult;
    double u = parameter;
    if (cv->IsPeriodic()) {
      u = ZqCurveParam::IntoPeriod(u, a, b);
    } else {
      const double slack = ZqCurveParam::Slack(a, b);
      if (u < a - slack || u > b + slack) return eOutOfRange;
      u = std::min(std::max(u, a), b);
    }
    TqGePoint3d p;
    if (cv->Evaluate(u, p) != eOk) return eNoResult;
    const int n = cv->NumberOfFitPoints();
    int k = 0;
    while (k < n && cv->FitParameter(k) < u) ++k;
    // The fit points on either side (the first again past the last of a closed curve).
    const bool onPrevious = k > 0 && cv->FitPoint(k - 1).isEqualTo(p);
    const bool onNext = (k < n && cv->FitPoint(k).isEqualTo(p)) ||
                        (k == n && cv->IsPeriodic() && cv->FitPoint(0).isEqualTo(p));
    if (onPrevious || onNext) return eNoResult;
    position = p;
    index = k;
    return eOk;
  });
}

errCode GenerateCurveFitPointsUsingTolerance(const ZqCurve* curve, double tolerance,
                                             TqArray<TqGePoint3d>& positions) {
  positions = TqArray<TqGePoint3d>();
  if (curve == nullptr || !curve->IsValid() || !std::isfinite(tolerance) || tolerance <= 0.0)
    return eBadInput;
  return ZqOcct::Fence([&]() {
    Handle(Geom_Curve) c = ZqCurveAccess::Curve(*curve);
    // Kinds without an OCCT curve of their own (trimmed curves) are sampled through their exact CV form.
    std::unique_ptr<ZqCurve> exact;
    if (c.IsNull()) {
      exact.reset(CreateCVCurveFromCurve(*curve));
      if (exact != nullptr) c = ZqCurveAccess::Curve(*exact);
    }
    if (c.IsNull()) return eNoResult;
    GeomAdaptor_Curve adaptor(c);
    GCPnts_QuasiUniformDeflection sampler(adaptor, tolerance);
    if (!sampler.IsDone()) return eNoResult;
    TqArray<TqGePoint3d> out;
    for (int i = 1; i <= sampler.NbPoints(); ++i) {
      const gp_Pnt p = sampler.Value(i);
      out.append(TqGePoint3d(p.X(), p.Y(), p.Z()));
    }
    const bool closed = curve->IsClosed();
    if (closed && out.length() >= 2 && out.last().isEqualTo(out[0])) out.removeLast();
    if (out.length() < (closed ? 3 : 2)) return eNoResult;
    positions = out;
    return eOk;
  });
}

}  // namespace ZqI
