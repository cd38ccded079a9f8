// The OCCT side of a kernel curve (private to the kernel): the bounded Geom_Curve, the GeomAdaptor_Curve
// that evaluates curves of other kinds, and for B-splines the kernel's own span evaluator (built on first
// use after a change), both reset whenever the curve changes. A kernel curve changes its OCCT curve by
// replacing it with an edited copy, so geometries may share one (Share); only an unshared one may be
// changed in place. And
// ZqCurveAccess, the kernel's way to reach and replace that geometry and to wrap OCCT curves into
// kernel objects; and the parameter rules every curve kind shares (range slack, periodic folding).
#pragma once

#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Curve.hxx>
#include <algorithm>
#include <cmath>
#include <memory>

#include "kernel/ZqCurve.h"
#include "kernel/ZqSpanEvaluator.h"

namespace ZqCurveParam {

// Parameters this close outside [a, b] still count as on the range (and evaluate at its end): rounding
// of callers' fractions of the range must not fail.
inline double Slack(double a, double b) { return 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// u itself when it lies on [a, b], else u moved by whole periods (b - a > 0) into [a, b). Exact for any
// finite u, where stepping one period at a time would never arrive.
inline double IntoPeriod(double u, double a, double b) {
  if (u >= a && u <= b) return u;
  const double period = b - a;
  double folded = a + std::fmod(u - a, period);
  if (folded < a) folded += period;
  return folded;
}

}  // namespace ZqCurveParam

struct ZqCurveGeom {
  explicit ZqCurveGeom(const Handle(Geom_Curve) & c) : curve(c) { adaptor.Load(c); }
  ZqCurveGeom(const ZqCurveGeom&) = delete;
  ZqCurveGeom& operator=(const ZqCurveGeom&) = delete;

  // Resets the evaluators after the curve was changed in place or replaced.
  void Reload() {
    adaptor.Load(curve);
    m_spanState = SpanState::kStale;
  }
  void Replace(const Handle(Geom_Curve) & c) {
    curve = c;
    m_sharers.reset();
    Reload();
  }
  // The curve as a B-spline, or null when it is another kind.
  Handle(Geom_BSplineCurve) BSpline() const { return Handle(Geom_BSplineCurve)::DownCast(curve); }
  // A deep copy with its own evaluator.
  std::unique_ptr<ZqCurveGeom> Clone() const {
    return std::make_unique<ZqCurveGeom>(Handle(Geom_Curve)::DownCast(curve->Copy()));
  }
  // A geometry on the same OCCT curve with its own evaluator: no copy of the curve, which from then on
  // is changed in place by neither (until one of them replaces it).
  std::unique_ptr<ZqCurveGeom> Share() const {
    auto shared = std::make_unique<ZqCurveGeom>(curve);
    if (m_sharers == nullptr) m_sharers = std::make_shared<char>();
    shared->m_sharers = m_sharers;
    return shared;
  }
  // No other geometry holds the curve: it may be changed in place (then Reload).
  bool Unshared() const { return m_sharers == nullptr || m_sharers.use_count() == 1; }
  // Whether this geometry still holds other's curve through a Share (neither replaced it since).
  bool SharesWith(const ZqCurveGeom& other) const {
    return m_sharers != nullptr && m_sharers == other.m_sharers && curve == other.curve;
  }
  // Stops counting as a holder of the curve, so that the others may change it in place: the geometry
  // must not be used again before a ShareFrom.
  void StopSharing() { m_sharers.reset(); }
  // Holds other's curve as a Share of it would, in this geometry's own evaluator storage.
  void ShareFrom(const ZqCurveGeom& other) {
    if (other.m_sharers == nullptr) other.m_sharers = std::make_shared<char>();
    curve = other.curve;
    m_sharers = other.m_sharers;
    Reload();
  }

  // The span evaluator of a B-spline curve; null for other kinds (they go through the adaptor). May
  // throw OCCT exceptions on first use: call inside a fence.
  ZqSpanEvaluator::CurveData* Span() const;

  Handle(Geom_Curve) curve;
  GeomAdaptor_Curve adaptor;

 private:
  enum class SpanState { kStale, kReady, kNone };
  mutable SpanState m_spanState = SpanState::kStale;
  mutable ZqSpanEvaluator::CurveData m_span;
  // One count shared by the geometries holding the same curve since a Share; null when never shared.
  mutable std::shared_ptr<char> m_sharers;
};

struct ZqCurveAccess {
  // The curve's geometry (built first from a loaded record), or null.
  static ZqCurveGeom* Geom(const ZqCurve& c) { return c.Geom(); }
  // The curve's OCCT curve, or null.
  static Handle(Geom_Curve) Curve(const ZqCurve& c) {
    const ZqCurveGeom* geom = c.Geom();
    return geom != nullptr ? geom->curve : nullptr;
  }
  // Replaces the geometry of c (null empties it); the kernel object takes the handle over.
  static void SetCurve(ZqCurve& c, const Handle(Geom_Curve) & curve) {
    c.SetGeom(curve.IsNull() ? nullptr : std::make_unique<ZqCurveGeom>(curve));
  }
  // A new general curve (kind 100) on the handle; null for a null handle.
  static ZqCurve* NewCurve(const Handle(Geom_Curve) & curve);
  // A new CV curve (kind 101) on the handle; null for a null handle.
  static ZqCVCurve* NewCVCurve(const Handle(Geom_BSplineCurve) & curve);
  // The exact B-spline of a curve (the curve itself when it is one: not a copy). Null when none.
  static Handle(Geom_BSplineCurve) ToBSpline(const Handle(Geom_Curve) & curve);
};
