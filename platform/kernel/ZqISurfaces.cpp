// The surface builders and the curve-on-surface builders: input checks first (so OCCT never sees data
// that crashes it), then the OCCT construction inside the fence, the output assigned last.
#include "kernel/ZqISurfaces.h"

#include <Geom2dConvert.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_HArray1OfInteger.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqCurveOnSurfaceOcct.h"
#include "kernel/ZqLoftMath.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqPersist.h"
#include "kernel/ZqSurfaceOcct.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

bool Finite(const TqGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Neighbouring fit points closer than this are one point.
constexpr double kCoincident = 1e-12;
// The most points a fit takes (its work arrays are sized from the counts).
constexpr long long kMaxFitPoints = 4000000;

// Averaged chord-length parameters in [0, 1] for n points along a direction over m lines; point(l, k)
// is point k of line l. Lines without length do not count; false when no line has length.
template <class Point>
bool ChordParameters(int n, int m, Point point, std::vector<double>& params) {
  params.assign(static_cast<size_t>(n), 0.0);
  int lines = 0;
  std::vector<double> d(static_cast<size_t>(n), 0.0);
  for (int l = 0; l < m; ++l) {
    double total = 0.0;
    for (int k = 1; k < n; ++k)
      total += (d[static_cast<size_t>(k)] = point(l, k).distanceTo(point(l, k - 1)));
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

// Whether the n points of a line, point(k), can be interpolated: no two neighbours coincide, unless
// every point is one (a collapsed edge, whose poles are that point).
template <class Point>
bool Interpolable(int n, Point point) {
  bool constant = true, coincident = false;
  for (int k = 1; k < n; ++k) {
    const double d = point(k).distanceTo(point(k - 1));
    coincident = coincident || d <= kCoincident;
    constant = constant && point(k).distanceTo(point(0)) <= kCoincident;
  }
  return constant || !coincident;
}

// The knots that interpolation at params uses: from four points on a cubic with a knot at every
// parameter and the end tangents of the cubic through the first (last) four points, so two poles more
// than points; below four points the Bezier of degree n - 1. Flat for the solver, distinct with
// multiplicities for OCCT.
struct LineKnots {
  int degree = 0;
  int poles = 0;
  std::vector<double> flat;
  Handle(TColStd_HArray1OfReal) knots;
  Handle(TColStd_HArray1OfInteger) mults;
};

LineKnots InterpolationKnots(const std::vector<double>& params) {
  const int n = static_cast<int>(params.size());
  LineKnots k;
  k.degree = std::min(3, n - 1);
  const int interior = k.degree == 3 ? n - 2 : 0;
  k.poles = k.degree == 3 ? n + 2 : n;
  k.flat.assign(static_cast<size_t>(k.degree + 1), params.front());
  for (int m = 0; m < interior; ++m) k.flat.push_back(params[static_cast<size_t>(m + 1)]);
  k.flat.insert(k.flat.end(), static_cast<size_t>(k.degree + 1), params.back());
  k.knots = new TColStd_HArray1OfReal(1, interior + 2);
  k.mults = new TColStd_HArray1OfInteger(1, interior + 2);
  k.knots->SetValue(1, params.front());
  k.mults->SetValue(1, k.degree + 1);
  for (int m = 0; m < interior; ++m) {
    k.knots->SetValue(m + 2, params[static_cast<size_t>(m + 1)]);
    k.mults->SetValue(m + 2, 1);
  }
  k.knots->SetValue(interior + 2, params.back());
  k.mults->SetValue(interior + 2, k.degree + 1);
  return k;
}

// Weights w (four) of the derivative at x of the cubic through values at the four nodes t: the
// derivative is sum w[k] y[k] (Lagrange form).
void LagrangeSlopeWeights(const double* t, double x, double* w) {
  for (int k = 0; k < 4; ++k) {
    w[k] = 0.0;
    for (int l = 0; l < 4; ++l) {
      if (l == k) continue;
      double term = 1.0 / (t[k] - t[l]);
      for (int m = 0; m < 4; ++m)
        if (m != k && m != l) term *= (x - t[m]) / (t[k] - t[m]);
      w[k] += term;
    }
  }
}

// Interpolates every column of values (n rows of dim doubles, row k taken at params[k]) along one
// direction with the knots of InterpolationKnots: poles receives knots.poles rows of dim doubles. A
// cubic's end poles follow from the end points and tangents, the others from one tridiagonal system
// solved once for every column; a Bezier is one small collocation solve. False on a singular system.
bool InterpolateColumns(const std::vector<double>& params, const LineKnots& knots, const double* values,
                        int dim, std::vector<double>& poles) {
  const int n = static_cast<int>(params.size());
  const size_t width = static_cast<size_t>(dim);
  if (knots.degree < 3) {
    poles.assign(values, values + static_cast<size_t>(n) * width);
    return ZqLoftMath::SolveCollocation(knots.degree, knots.flat, n, params, poles.data(), dim);
  }
  const int m = knots.poles;
  poles.assign(static_cast<size_t>(m) * width, 0.0);
  auto in = [&](int k) { return values + static_cast<size_t>(k) * width; };
  auto out = [&](int k) { return poles.data() + static_cast<size_t>(k) * width; };
  double first[4], last[4];
  LagrangeSlopeWeights(params.data(), params[0], first);
  LagrangeSlopeWeights(params.data() + n - 4, params[static_cast<size_t>(n - 1)], last);
  const double h0 = (params[1] - params[0]) / 3.0;
  const double h1 = (params[static_cast<size_t>(n - 1)] - params[static_cast<size_t>(n - 2)]) / 3.0;
  for (size_t c = 0; c < width; ++c) {
    double d0 = 0.0, d1 = 0.0;
    for (int k = 0; k < 4; ++k) {
      d0 += first[k] * in(k)[c];
      d1 += last[k] * in(n - 4 + k)[c];
    }
    out(0)[c] = in(0)[c];
    out(1)[c] = in(0)[c] + h0 * d0;
    out(m - 1)[c] = in(n - 1)[c];
    out(m - 2)[c] = in(n - 1)[c] - h1 * d1;
  }
  // Row k (1 .. n - 2) of the value conditions holds poles k, k + 1 and k + 2; the unknowns are poles 2
  // to n - 1, poles 1 and n are known and go to the right-hand side.
  const int count = n - 2;
  std::vector<double> sub(static_cast<size_t>(count), 0.0), diag(sub), sup(sub);
  double basis[ZqNurbsMath::kMaxDegree + 1];
  for (int k = 1; k <= count; ++k) {
    const double t = params[static_cast<size_t>(k)];
    const int span = ZqNurbsMath::FindSpan(3, knots.flat.data(), m, t);
    ZqNurbsMath::BasisFunctions(span, t, 3, knots.flat.data(), basis);
    double coefficient[3] = {0.0, 0.0, 0.0};
    for (int r = 0; r <= 3; ++r) {
      const int at = span - 3 + r - k;
      if (at >= 0 && at < 3) {
        coefficient[at] = basis[r];
      } else if (basis[r] != 0.0) {
        return false;
      }
    }
    const size_t i = static_cast<size_t>(k - 1);
    sub[i] = coefficient[0];
    diag[i] = coefficient[1];
    sup[i] = coefficient[2];
    double* rhs = out(k + 1);
    for (size_t c = 0; c < width; ++c) {
      rhs[c] = in(k)[c];
      if (k == 1) rhs[c] -= coefficient[0] * out(1)[c];
      if (k == count) rhs[c] -= coefficient[2] * out(m - 2)[c];
    }
  }
  sub[0] = 0.0;
  sup[static_cast<size_t>(count - 1)] = 0.0;
  return ZqLoftMath::SolveTridiagonal(sub, diag, sup, out(2), count, dim);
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
  if (static_cast<long long>(nU) * nV > kMaxFitPoints) return eBadInput;
  for (int k = 0; k < positions.length(); ++k)
    if (!Finite(positions[k])) return eBadInput;
  auto at = [&](int i, int j) -> const TqGePoint3d& { return positions[i * nV + j]; };
  std::vector<double> pu, pv;
  if (!ChordParameters(
          nU, nV, [&](int l, int k) -> const TqGePoint3d& { return at(k, l); }, pu) ||
      !ChordParameters(
          nV, nU, [&](int l, int k) -> const TqGePoint3d& { return at(l, k); }, pv))
    return eBadInput;
  // A line with coincident neighbours cannot be interpolated (unless it is one point: a collapsed edge).
  for (int i = 0; i < nU; ++i)
    if (!Interpolable(nV, [&](int k) -> const TqGePoint3d& { return at(i, k); })) return eBadInput;
  for (int j = 0; j < nV; ++j)
    if (!Interpolable(nU, [&](int k) -> const TqGePoint3d& { return at(k, j); })) return eBadInput;
  const LineKnots ku = InterpolationKnots(pu), kv = InterpolationKnots(pv);
  // The tensor-product solve: each direction's system factored once, every line of the grid a
  // right-hand side. U first on the grid as given (row i holds its nV points), then V on the transposed
  // result (row j holds the poles of column j).
  const int mU = ku.poles, mV = kv.poles;
  std::vector<double> grid(static_cast<size_t>(nU) * nV * 3);
  for (int k = 0; k < nU * nV; ++k) {
    grid[static_cast<size_t>(k) * 3] = positions[k].x;
    grid[static_cast<size_t>(k) * 3 + 1] = positions[k].y;
    grid[static_cast<size_t>(k) * 3 + 2] = positions[k].z;
  }
  std::vector<double> alongU;
  if (!InterpolateColumns(pu, ku, grid.data(), 3 * nV, alongU)) return eBadInput;
  std::vector<double>& columns = grid;
  columns.resize(static_cast<size_t>(mU) * nV * 3);
  for (int i = 0; i < mU; ++i)
    for (int j = 0; j < nV; ++j)
      for (int c = 0; c < 3; ++c)
        columns[(static_cast<size_t>(j) * mU + i) * 3 + c] =
            alongU[(static_cast<size_t>(i) * nV + j) * 3 + c];
  std::vector<double> net;
  if (!InterpolateColumns(pv, kv, columns.data(), 3 * mU, net)) return eBadInput;
  for (double value : net)
    if (!std::isfinite(value) || std::fabs(value) > kZqMaxCoordinate) return eNoResult;
  ZqCVSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&] {
    TColgp_Array2OfPnt poles(1, mU, 1, mV);
    for (int i = 0; i < mU; ++i)
      for (int j = 0; j < mV; ++j) {
        const double* p = &net[(static_cast<size_t>(j) * mU + i) * 3];
        poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
      }
    Handle(Geom_BSplineSurface) bs =
        new Geom_BSplineSurface(poles, ku.knots->Array1(), kv.knots->Array1(), ku.mults->Array1(),
                                kv.mults->Array1(), ku.degree, kv.degree);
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
