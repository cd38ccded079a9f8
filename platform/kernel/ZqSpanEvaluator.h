// The kernel's span-cached evaluator for B-spline curves and surfaces, on plain data beside ZqNurbsMath:
// points and derivatives up to second order. Consecutive parameters tend to stay in one knot span (a
// row of display samples, a tessellation cell), so the span's piece is kept as a polynomial in the
// local parameter, expanded about the span's middle, and each point costs one Horner pass. Every point
// of a cached degree goes through that polynomial, whatever was evaluated before: a result depends on
// the parameter alone, never on the cache's history. A point outside the cached span rebuilds the
// cache from the span's power basis, which CurveData and SurfaceData compute once per span when they
// are bound, so scattered parameters pay only the product with the span's control points.
// Degrees above kMaxCachedDegree are always evaluated directly (the power form loses accuracy there).
// No OCCT, no allocation: the caches are fixed-size and owned by the caller.
#pragma once

#include <vector>

#include "kernel/ZqExport.h"
#include "kernel/ZqNurbsMath.h"

namespace ZqSpanEvaluator {

constexpr int kMaxCachedDegree = 9;

// A non-periodic B-spline curve: flat knots (nCtrl + degree + 1 values) and homogeneous control
// points (w x, w y, w z, w). rational false promises every weight is 1.
struct KX_KERNEL_API CurveNet {
  int degree = 0;
  int nCtrl = 0;
  bool rational = false;
  const double* knots = nullptr;
  const double* pw = nullptr;
  // Optional: the power basis of every span (PowerBases), else computed at each cache rebuild.
  const double* power = nullptr;
};

// A non-periodic B-spline surface: flat knots per direction and the U-major homogeneous net
// (point (i, j) at i * nV + j).
struct KX_KERNEL_API SurfaceNet {
  int degU = 0, degV = 0;
  int nU = 0, nV = 0;
  bool rational = false;
  const double* knotsU = nullptr;
  const double* knotsV = nullptr;
  const double* pw = nullptr;
  const double* powerU = nullptr;  // optional, as CurveNet::power
  const double* powerV = nullptr;
};

// The power basis of one direction on each of its spans, for a cached degree (else empty): for span
// s (degree <= s < nCtrl), (degree + 1)^2 values at (s - degree) * (degree + 1)^2.
KX_KERNEL_API std::vector<double> PowerBases(int degree, const double* knots, int nCtrl);

// One direction's cached span: its knot index, bounds, and the map to the local parameter
// s = (u - mid) * scale in [-1, 1].
struct KX_KERNEL_API SpanKey {
  int span = -1;  // -1: nothing cached
  double lo = 0.0, hi = 0.0;
  bool closedHi = false;  // the last span of the domain also holds its end
  double mid = 0.0, scale = 0.0;
};

struct KX_KERNEL_API CurveCache {
  SpanKey key;
  double coef[(kMaxCachedDegree + 1) * 4];  // s^k coefficient at k * 4
};

struct KX_KERNEL_API SurfaceCache {
  SpanKey keyU, keyV;
  double coef[(kMaxCachedDegree + 1) * (kMaxCachedDegree + 1) * 4];  // s^i t^j at (i * (degV + 1) + j) * 4
};

// Derivatives of the curve at u up to order (0..2) into out: point, first, second derivative, 3 doubles
// each. A u outside the domain is evaluated on the first or last span's polynomial; a clamped end gives
// its end control point exactly.
KX_KERNEL_API void EvaluateCurve(const CurveNet& net, CurveCache& cache, double u, int order, double* out);

// Partials of the surface at (u, v) up to order (0..2) into out, 3 doubles each: order 0 the point;
// 1 adds du, dv; 2 adds duu, duv, dvv.
KX_KERNEL_API void EvaluateSurface(const SurfaceNet& net, SurfaceCache& cache, double u, double v, int order,
                                   double* out);

// A curve with its own storage: what a kernel object keeps beside its OCCT geometry. The net points into
// the vectors (so it is not copied); Bind refreshes it after they were filled.
struct KX_KERNEL_API CurveData {
  CurveData() = default;
  CurveData(const CurveData&) = delete;
  CurveData& operator=(const CurveData&) = delete;

  std::vector<double> knots;
  std::vector<double> pw;
  std::vector<double> power;  // filled by Bind
  CurveNet net;
  CurveCache cache;
  bool periodic = false;  // parameters are folded into [first, last]
  double first = 0.0, last = 0.0;

  // Points net at the storage and drops the cache; false (net empty) when the data is not a usable
  // B-spline.
  bool Bind(int degree, bool rational);
  bool Valid() const { return net.pw != nullptr; }
};

struct KX_KERNEL_API SurfaceData {
  SurfaceData() = default;
  SurfaceData(const SurfaceData&) = delete;
  SurfaceData& operator=(const SurfaceData&) = delete;

  std::vector<double> knotsU, knotsV;
  std::vector<double> pw;
  std::vector<double> powerU, powerV;  // filled by Bind
  SurfaceNet net;
  SurfaceCache cache;
  bool periodicU = false, periodicV = false;
  double box[4] = {0, 0, 0, 0};  // uLo, uHi, vLo, vHi

  bool Bind(int degU, int degV, int nU, int nV, bool rational);
  bool Valid() const { return net.pw != nullptr; }
};

}  // namespace ZqSpanEvaluator
