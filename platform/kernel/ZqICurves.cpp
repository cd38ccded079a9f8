// The curve builders of ZqI: CV conversion through each kind's exact B-spline form, trimmed curves,
// and the two linearisations (interpolation through fit points lives in ZqIFitPoints.cpp). Each entry runs
// inside the exception fence and leaves its output null on failure.
#include "kernel/ZqICurves.h"

#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Precision.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveGeom.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

// Upper bounds of samples per span and of points in all, so a hostile setting or a curve of very many
// spans cannot exhaust memory (the span ends are always kept).
constexpr int kMaxStepsPerSpan = 4096;
constexpr size_t kMaxPoints = size_t{1} << 20;

// The B-spline a linearisation walks: the curve's own when it has one, else its exact CV form.
Handle(Geom_BSplineCurve) WalkCurve(const ZqCurve& curve) {
  if (curve.Kind() == ZqKind::kCurve || curve.Kind() == ZqKind::kCVCurve) {
    Handle(Geom_BSplineCurve) bs = ZqCurveAccess::ToBSpline(ZqCurveAccess::Curve(curve));
    if (!bs.IsNull()) return bs;
  }
  std::unique_ptr<ZqCVCurve> cv(curve.ToCVCurve());
  return cv ? Handle(Geom_BSplineCurve)::DownCast(ZqCurveAccess::Curve(*cv)) : nullptr;
}

// Box of the control vertices.
Bnd_Box PoleBox(const Handle(Geom_BSplineCurve) & bs) {
  Bnd_Box box;
  for (int i = 1; i <= bs->NbPoles(); ++i) box.Add(bs->Pole(i));
  return box;
}

// Whether every coordinate of the non-void box lies within OCCT's infinity: past it the deflection
// sampler's squared distances overflow and it never finishes.
bool WithinInfinity(const Bnd_Box& box) {
  double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
  box.Get(x0, y0, z0, x1, y1, z1);
  const double reach = std::max({-x0, -y0, -z0, x1, y1, z1});
  return reach <= Precision::Infinite();
}

void Clear(Tab<double>& parameters, TqArray<TqGePoint3d>& points) {
  parameters.ZeroCount();
  points.removeAll();
}

// Appends (u, C(u)); false when the host table cannot grow.
bool Add(const GeomAdaptor_Curve& adaptor, double u, Tab<double>& parameters, TqArray<TqGePoint3d>& points) {
  if (parameters.Append(1, &u) < 0) return false;
  points.append(ZqOcct::ToGe(adaptor.Value(u)));
  return true;
}

// The closing point of a closed curve repeats the first exactly.
void CloseUp(const ZqCurve& curve, TqArray<TqGePoint3d>& points) {
  if (points.length() >= 3 && curve.IsClosed()) points[points.length() - 1] = points[0];
}

// Distinct knot values inside [a, b], both ends included.
std::vector<double> SpanBreaks(const Handle(Geom_BSplineCurve) & bs, double a, double b) {
  std::vector<double> breaks{a};
  for (int i = 1; i <= bs->NbKnots(); ++i) {
    const double k = bs->Knot(i);
    if (k > breaks.back() + Precision::PConfusion() && k < b - Precision::PConfusion()) breaks.push_back(k);
  }
  breaks.push_back(b);
  return breaks;
}

// Whether every sample is finite: a poly-line carrying NaN or infinity would reach every viewport.
bool FiniteSamples(const Tab<double>& parameters, const TqArray<TqGePoint3d>& points) {
  for (int i = 0; i < parameters.Count(); ++i)
    if (!std::isfinite(parameters[i])) return false;
  for (int i = 0; i < points.length(); ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
      return false;
  return true;
}

}  // namespace

namespace ZqI {

errCode CreateCVCurveFromCurve(const ZqCurve& curve, ZqCurve*& out) {
  out = nullptr;
  return ZqOcct::Fence([&]() {
    if (!curve.IsValid()) return eNoResult;
    std::unique_ptr<ZqCVCurve> cv(curve.ToCVCurve());
    if (!cv || !cv->IsValid()) return eNoResult;
    out = cv.release();
    return eOk;
  });
}

ZqCurve* CreateCVCurveFromCurve(const ZqCurve& curve) {
  ZqCurve* out = nullptr;
  CreateCVCurveFromCurve(curve, out);
  return out;
}

errCode CreateTrimmedCurve(const ZqCurve* g, ZqCurve*& working) {
  working = nullptr;
  if (g == nullptr || !g->IsValid()) return eBadInput;
  return ZqOcct::Fence([&]() {
    std::unique_ptr<ZqTrimmedCurve> trimmed(new ZqTrimmedCurve(*g));
    if (!trimmed->IsValid()) return eNoResult;
    working = trimmed.release();
    return eOk;
  });
}

ZqCurve* CreateTrimmedCurve(const ZqCurve* g) {
  ZqCurve* out = nullptr;
  CreateTrimmedCurve(g, out);
  return out;
}

errCode LinearizeCurve(const ZqCurve* curve, Tab<double>& parameters, TqArray<TqGePoint3d>& points) {
  Clear(parameters, points);
  if (curve == nullptr || !curve->IsValid()) return eBadInput;
  const errCode code = ZqOcct::Fence([&]() {
    Handle(Geom_BSplineCurve) bs = WalkCurve(*curve);
    if (bs.IsNull()) return eNoResult;
    const Bnd_Box box = PoleBox(bs);
    if (!WithinInfinity(box)) return eBadInput;
    GeomAdaptor_Curve adaptor(bs);
    const double diagonal = std::sqrt(box.SquareExtent());
    // Not below the coincidence tolerance: the sampler fails on deflections finer than that.
    const double chord = std::max(1e-3 * diagonal, Precision::Confusion());
    GCPnts_TangentialDeflection sampler(adaptor, 0.1, chord, 2, 1.0e-9, Precision::Confusion());
    if (sampler.NbPoints() < 2) return eNoResult;
    for (int i = 1; i <= sampler.NbPoints(); ++i) {
      const double u = sampler.Parameter(i);
      if (parameters.Append(1, &u) < 0) return eInternal;
      points.append(ZqOcct::ToGe(sampler.Value(i)));
    }
    CloseUp(*curve, points);
    return FiniteSamples(parameters, points) ? eOk : eNoResult;
  });
  if (code != eOk) Clear(parameters, points);
  return code;
}

errCode LinearizeCurve(const ZqCurve* curve, int steps, int mode, Tab<double>& parameters,
                       TqArray<TqGePoint3d>& points) {
  Clear(parameters, points);
  if (curve == nullptr || !curve->IsValid()) return eBadInput;
  steps = std::min(std::max(steps, 1), kMaxStepsPerSpan);
  const errCode code = ZqOcct::Fence([&]() {
    Handle(Geom_BSplineCurve) bs = WalkCurve(*curve);
    if (bs.IsNull()) return eNoResult;
    GeomAdaptor_Curve adaptor(bs);
    const std::vector<double> breaks = SpanBreaks(bs, bs->FirstParameter(), bs->LastParameter());
    const size_t spans = breaks.size() - 1;
    steps = static_cast<int>(
        std::min<size_t>(static_cast<size_t>(steps), std::max<size_t>(1, kMaxPoints / spans)));
    // Room for every point at once (a failed reservation leaves the appends to grow them).
    const int count = static_cast<int>(spans * static_cast<size_t>(steps) + 1);
    if (parameters.Capacity() < count) parameters.Resize(count);
    points.setPhysicalLength(count);
    if (!Add(adaptor, breaks.front(), parameters, points)) return eInternal;
    for (size_t s = 0; s + 1 < breaks.size(); ++s) {
      const double k0 = breaks[s], k1 = breaks[s + 1];
      const double length = mode == 1 ? GCPnts_AbscissaPoint::Length(adaptor, k0, k1) : 0.0;
      for (int j = 1; j < steps; ++j) {
        double u = k0 + (k1 - k0) * j / steps;
        if (mode == 1 && length > Precision::Confusion()) {
          GCPnts_AbscissaPoint at(adaptor, length * j / steps, k0);
          if (at.IsDone()) u = std::min(std::max(at.Parameter(), k0), k1);
        }
        if (!Add(adaptor, u, parameters, points)) return eInternal;
      }
      if (!Add(adaptor, k1, parameters, points)) return eInternal;
    }
    CloseUp(*curve, points);
    return FiniteSamples(parameters, points) ? eOk : eNoResult;
  });
  if (code != eOk) Clear(parameters, points);
  return code;
}

}  // namespace ZqI
