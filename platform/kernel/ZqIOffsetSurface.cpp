// CreateOffsetSurface: OCCT's exact offset (Geom_OffsetSurface) approximated by a B-spline on the input's
// parameter box (GeomConvert_ApproxSurface), then measured against the exact offset on a grid, so the
// stated tolerance is checked rather than trusted. Offsets that
// would fold over themselves (|d| reaching a principal radius of curvature on the concave side) are
// refused before approximating. A sheet keeps its loops on the offset of its base.
#include <BSplCLib.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geom/TqGeContext.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

using ZqI::eBadInput;
using ZqI::eNoResult;
using ZqI::eNotSupported;
using ZqI::eOk;
using ZqI::errCode;

// Samples per direction of the fold test: every knot, and more inside the spans up to at least this many.
constexpr int kMinSamples = 8;
// Cells per direction of the check grid (its cell centres are measured).
constexpr int kCheckCells = 8;
// The offset's stretch (1 - d kappa) below which it counts as folding.
constexpr double kMinStretch = 1e-6;
// The approximation's settings. It is asked for C0 joins only: asked for the C1 or C2 the offset of a
// C2 or C3 input has, it misses the offset of a 16 x 16 bicubic patch by 6e-3 and of a 64 x 64 one by
// 0.08 while reporting far smaller errors, and asked for more than the offset has (C2 on a C1 input)
// by 0.03 while reporting 3e-6. With C0 joins it meets 1e-5 on smooth inputs within about 4 segments
// per knot span of the input; a local feature (one control vertex of a 32 x 32 or 64 x 64 patch
// lifted by 0.02) needs several times that, and a budget of 200 left such offsets 6e-4 to 9e-3 off.
// The count is a budget the approximation cuts up to where it needs it, so a larger one costs nothing
// where fewer segments meet the tolerance.
constexpr int kMaxDegree = 8;
constexpr int kMinSegments = 1000;
constexpr int kSegmentsPerKnot = 16;

// Parameters over the knot spans of one direction of the surface's box, both ends included.
std::vector<double> Samples(const TColStd_Array1OfReal& knots, double lo, double hi) {
  std::vector<double> breaks;
  breaks.reserve(static_cast<size_t>(knots.Length()) + 2);
  breaks.push_back(lo);
  for (int i = knots.Lower(); i <= knots.Upper(); ++i)
    if (knots(i) > breaks.back() && knots(i) < hi) breaks.push_back(knots(i));
  breaks.push_back(hi);
  const int spans = static_cast<int>(breaks.size()) - 1;
  const int perSpan = std::max(1, (kMinSamples + spans - 1) / spans);
  return ZqNurbsMath::SpanSamples(breaks, std::vector<int>(static_cast<size_t>(spans), perSpan));
}

// The centres of n equal cells of [lo, hi].
std::vector<double> CellCentres(double lo, double hi, int n) {
  std::vector<double> t;
  t.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) t.push_back(lo + (hi - lo) * (i + 0.5) / n);
  return t;
}

// The unit normal du x dv, false where it is not defined.
bool Normal(const gp_Vec& du, const gp_Vec& dv, gp_Vec& n) {
  n = du.Crossed(dv);
  const double len = n.Magnitude();
  if (!(len > TqGeContext::gTol.equalVector * std::max(1.0, du.Magnitude() * dv.Magnitude()))) return false;
  n /= len;
  return true;
}

// Partials of the input's B-spline up to second order: through the input's own span evaluator when the
// input is that B-spline (it stays built across rebuilds from the same input), else through an adaptor.
class BaseEvaluator {
 public:
  BaseEvaluator(const ZqSurface& input, const Handle(Geom_BSplineSurface) & base)
      : m_span(ZqSurfaceAccess::Surface(input) == base ? ZqSurfaceAccess::Span(input) : nullptr) {
    if (m_span == nullptr) m_adaptor.Load(base);
  }
  void D1(double u, double v, gp_Pnt& p, gp_Vec& su, gp_Vec& sv) const {
    if (m_span == nullptr) return m_adaptor.D1(u, v, p, su, sv);
    double d[9];
    Span(u, v, 1, d);
    p.SetCoord(d[0], d[1], d[2]);
    su.SetCoord(d[3], d[4], d[5]);
    sv.SetCoord(d[6], d[7], d[8]);
  }
  void D2(double u, double v, gp_Pnt& p, gp_Vec& su, gp_Vec& sv, gp_Vec& suu, gp_Vec& svv,
          gp_Vec& suv) const {
    if (m_span == nullptr) return m_adaptor.D2(u, v, p, su, sv, suu, svv, suv);
    double d[18];
    Span(u, v, 2, d);
    p.SetCoord(d[0], d[1], d[2]);
    su.SetCoord(d[3], d[4], d[5]);
    sv.SetCoord(d[6], d[7], d[8]);
    suu.SetCoord(d[9], d[10], d[11]);
    suv.SetCoord(d[12], d[13], d[14]);
    svv.SetCoord(d[15], d[16], d[17]);
  }

 private:
  void Span(double u, double v, int order, double* out) const {
    ZqSurfaceAccess::SpanDerivatives(*m_span, u, v, order, out);
  }

  ZqSpanEvaluator::SurfaceData* m_span;
  GeomAdaptor_Surface m_adaptor;
};

// Whether P + d N stays regular at every sample: 1 - d kappa > 0 for both principal curvatures kappa
// (signed so that a surface curving away from its normal, a sphere with its normal outwards, has
// negative kappa). Samples without a normal are passed over.
bool DoesNotFold(const BaseEvaluator& s, double d, const std::vector<double>& us,
                 const std::vector<double>& vs) {
  for (double u : us)
    for (double v : vs) {
      gp_Pnt p;
      gp_Vec su, sv, suu, svv, suv, n;
      s.D2(u, v, p, su, sv, suu, svv, suv);
      if (!Normal(su, sv, n)) continue;
      const double e = su.Dot(su), f = su.Dot(sv), g = sv.Dot(sv);
      const double l = suu.Dot(n), m = suv.Dot(n), nn = svv.Dot(n);
      const double det = e * g - f * f;
      if (!(det > 0.0)) continue;
      const double k = (l * nn - m * m) / det, h = 0.5 * (e * nn - 2.0 * f * m + g * l) / det;
      const double root = std::sqrt(std::max(0.0, h * h - k));
      const double stretch = std::min(1.0 - d * (h + root), 1.0 - d * (h - root));
      if (!(stretch > kMinStretch)) return false;
    }
  return true;
}

double PoleDiagonal(const Handle(Geom_BSplineSurface) & s) {
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int i = 1; i <= s->NbUPoles(); ++i)
    for (int j = 1; j <= s->NbVPoles(); ++j) {
      const gp_Pnt& p = s->Pole(i, j);
      const double c[3] = {p.X(), p.Y(), p.Z()};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], c[k]);
        hi[k] = std::max(hi[k], c[k]);
      }
    }
  return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                   (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

// The surface's points on the grid us x vs (u-major, 3 doubles each), through the tensor-grid evaluator:
// each U sample reduces the net to one row once. False for a periodic surface or a net it cannot read.
bool GridPoints(const Handle(Geom_BSplineSurface) & s, const std::vector<double>& us,
                const std::vector<double>& vs, std::vector<double>& points) {
  if (s->IsUPeriodic() || s->IsVPeriodic()) return false;
  const int nU = s->NbUPoles(), nV = s->NbVPoles();
  TColStd_Array1OfReal ku(1, nU + s->UDegree() + 1), kv(1, nV + s->VDegree() + 1);
  s->UKnotSequence(ku);
  s->VKnotSequence(kv);
  std::vector<double> pw(static_cast<size_t>(nU) * static_cast<size_t>(nV) * 4);
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      const gp_Pnt& p = s->Pole(i + 1, j + 1);
      const double w = ZqOcct::SurfaceWeight(s, i + 1, j + 1);
      double* q = &pw[(static_cast<size_t>(i) * nV + j) * 4];
      q[0] = p.X() * w;
      q[1] = p.Y() * w;
      q[2] = p.Z() * w;
      q[3] = w;
    }
  ZqNurbsMath::GridBasis bu, bv;
  if (!bu.Build(s->UDegree(), &ku(1), ku.Length(), nU, us.data(), static_cast<int>(us.size())) ||
      !bv.Build(s->VDegree(), &kv(1), kv.Length(), nV, vs.data(), static_cast<int>(vs.size())))
    return false;
  points.resize(us.size() * vs.size() * 3);
  ZqNurbsMath::GridEvaluator grid;
  for (int i = 0; i < bu.Count(); ++i) grid.EvaluateRow(bu, bv, pw.data(), nV, i, &points[i * vs.size() * 3]);
  return true;
}

// Maps the surface's knots onto exactly [u0, u1] x [v0, v1] (the approximation may round its ends).
void SnapBox(const Handle(Geom_BSplineSurface) & s, double u0, double u1, double v0, double v1) {
  double a0, a1, b0, b1;
  s->Bounds(a0, a1, b0, b1);
  if (a0 != u0 || a1 != u1) {
    TColStd_Array1OfReal k(1, s->NbUKnots());
    s->UKnots(k);
    BSplCLib::Reparametrize(u0, u1, k);
    s->SetUKnots(k);
  }
  if (b0 != v0 || b1 != v1) {
    TColStd_Array1OfReal k(1, s->NbVKnots());
    s->VKnots(k);
    BSplCLib::Reparametrize(v0, v1, k);
    s->SetVKnots(k);
  }
}

}  // namespace

namespace ZqI {

errCode CreateOffsetSurface(const ZqSurface* input, double d, ZqSurface*& out) {
  CountDerivedSurfaceBuild();
  out = nullptr;
  if (input == nullptr || !input->IsValid() || !std::isfinite(d)) return eBadInput;
  ZqSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode {
    if (d == 0.0) {
      std::unique_ptr<ZqObject> copy(input->Copy());
      made = ZqSurface::Cast(copy.get());
      if (made == nullptr) return eNoResult;
      copy.release();
      return eOk;
    }
    Handle(Geom_BSplineSurface) base = ZqSurfaceAccess::BSpline(*input);
    if (base.IsNull()) return eNotSupported;
    const double tol = std::max(kOffsetSurfaceTolerance, 1e-9 * PoleDiagonal(base));
    double u0, u1, v0, v1;
    base->Bounds(u0, u1, v0, v1);
    const std::vector<double> us = Samples(base->UKnots(), u0, u1), vs = Samples(base->VKnots(), v0, v1);
    const BaseEvaluator exactBase(*input, base);
    if (!DoesNotFold(exactBase, d, us, vs)) return eNoResult;

    Handle(Geom_OffsetSurface) exact = new Geom_OffsetSurface(base, d, Standard_True);
    const int segments =
        std::max({kMinSegments, kSegmentsPerKnot * base->NbUKnots(), kSegmentsPerKnot * base->NbVKnots()});
    GeomConvert_ApproxSurface approx(exact, tol, GeomAbs_C0, GeomAbs_C0, kMaxDegree, kMaxDegree, segments, 0);
    if (!approx.HasResult() || !(approx.MaxError() <= tol)) return eNoResult;
    Handle(Geom_BSplineSurface) result = approx.Surface();
    if (result.IsNull()) return eNoResult;
    SnapBox(result, u0, u1, v0, v1);

    std::unique_ptr<ZqSurface> s;
    if (const ZqSheetSurface* sheet = ZqSheetSurface::Cast(input))
      s.reset(new ZqSheetSurface(*sheet));
    else
      s.reset(new ZqCVSurface());
    ZqSurfaceAccess::SetSurface(*s, result);

    // The approximation's own error estimate holds only for what it was asked (see above): measure.
    const std::vector<double> cellsU = CellCentres(u0, u1, kCheckCells),
                              cellsV = CellCentres(v0, v1, kCheckCells);
    std::vector<double> onGrid;
    const bool grid = GridPoints(result, cellsU, cellsV, onGrid);
    for (size_t i = 0; i < cellsU.size(); ++i)
      for (size_t j = 0; j < cellsV.size(); ++j) {
        gp_Pnt p;
        gp_Vec su, sv, n;
        exactBase.D1(cellsU[i], cellsV[j], p, su, sv);
        if (!Normal(su, sv, n)) continue;
        gp_Pnt q;
        if (grid) {
          const double* c = &onGrid[(i * cellsV.size() + j) * 3];
          q.SetCoord(c[0], c[1], c[2]);
        } else {
          TqGePoint3d e;
          if (s->Evaluate(cellsU[i], cellsV[j], e) != eOk) return eNoResult;
          q = ZqOcct::ToGp(e);
        }
        if (!(q.Distance(p.Translated(n * d)) <= tol)) return eNoResult;
      }
    made = s.release();
    return eOk;
  });
  if (code == eOk)
    out = made;
  else
    delete made;
  return code;
}

}  // namespace ZqI
