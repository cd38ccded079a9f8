// Kernel-private (includes OCCT): the OCCT side of a ZqSurface and the access the kernel's builders
// use to read and replace it. A surface holds one bounded Geom_Surface (normally a B-spline), the fit
// parameters of an interpolated surface, the kernel's own span evaluator for B-splines and a
// GeomAdaptor_Surface for other kinds, both reset whenever the geometry changes. Geometries may share
// one OCCT surface (a sharing copy); a shared one is copied before it is changed in place, so no
// surface ever sees another's edit.
#pragma once

#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Surface.hxx>
#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/ZqPersist.h"
#include "kernel/ZqSpanEvaluator.h"
#include "kernel/ZqSurface.h"

struct ZqSurfaceGeometry {
  Handle(Geom_Surface) surface;
  std::vector<double> fitU;  // fit parameters per direction; empty when none
  std::vector<double> fitV;

  // The evaluator on the current surface (loaded on first use after a change).
  GeomAdaptor_Surface& Adaptor() const;
  // The span evaluator when the surface is a B-spline (built on first use after a change), else null.
  // May throw OCCT exceptions: call inside a fence.
  ZqSpanEvaluator::SurfaceData* Span() const;
  void Changed() {
    m_loaded = false;
    m_spanState = SpanState::kStale;
    ++m_revision;
  }
  // The number of changes so far (ZqSurface::GeometryRevision).
  uint64_t Revision() const { return m_revision; }
  // Whether (u, v) lies in the box within a relative slack (periodic directions always do); uses the
  // box cached with the evaluator.
  bool InBox(double u, double v) const;
  // Holds other's OCCT surface and fit parameters without copying the surface (the evaluators stay
  // this geometry's own).
  void ShareFrom(const ZqSurfaceGeometry& other);
  // The surface now held is this geometry's alone (a new or replaced handle).
  void Unshare() { m_sharers.reset(); }
  // Makes the surface safe to change in place: a shared one is replaced by a copy of its own. May
  // throw OCCT exceptions: call inside a fence.
  void OwnForEdit();

 private:
  mutable GeomAdaptor_Surface m_adaptor;
  mutable bool m_loaded = false;
  mutable double m_box[4] = {0, 0, 0, 0};
  mutable double m_slack[2] = {0, 0};
  mutable bool m_periodic[2] = {false, false};
  enum class SpanState { kStale, kReady, kNone };
  mutable SpanState m_spanState = SpanState::kStale;
  mutable ZqSpanEvaluator::SurfaceData m_span;
  // One count shared by the geometries holding the same surface since a ShareFrom; null when never
  // shared.
  mutable std::shared_ptr<char> m_sharers;
  uint64_t m_revision = 0;
};

struct ZqSurfaceAccess {
  // The surface's geometry (null handle when empty).
  static const Handle(Geom_Surface) & Surface(const ZqSurface& s);
  // The B-spline form: the surface itself when it is one, else a conversion (null when impossible;
  // may throw OCCT exceptions: call inside a fence).
  static Handle(Geom_BSplineSurface) BSpline(const ZqSurface& s);
  // Replaces the geometry (the surface takes the handle; pass a copy when sharing matters).
  static void SetSurface(ZqSurface& s, const Handle(Geom_Surface) & surface);
  // Geometry changed in place through the handle: reload the evaluator, tell the kind.
  static void Touch(ZqSurface& s);
  // The surface's geometry ready to be changed in place (its own copy when it was shared), then Touch.
  // May throw OCCT exceptions: call inside a fence.
  static const Handle(Geom_Surface) & EditableSurface(ZqSurface& s);
  // Makes to hold from's geometry without copying it (see ZqSurfaceGeometry::ShareFrom).
  static void ShareGeometry(const ZqSurface& from, ZqSurface& to);
  static const GeomAdaptor_Surface& Adaptor(const ZqSurface& s);
  // The span evaluator of a B-spline surface (built on first use, kept until the geometry changes), else
  // null. May throw OCCT exceptions: call inside a fence.
  static ZqSpanEvaluator::SurfaceData* Span(const ZqSurface& s);
  // Partials up to order (0..2) at (u, v) through a span evaluator into out (as EvaluateSurface): periodic
  // directions folded into the period, others clamped onto the box.
  static void SpanDerivatives(ZqSpanEvaluator::SurfaceData& span, double u, double v, int order, double* out);
  static std::vector<double>& FitU(ZqSurface& s);
  static std::vector<double>& FitV(ZqSurface& s);
  static const std::vector<double>& FitU(const ZqSurface& s);
  static const std::vector<double>& FitV(const ZqSurface& s);
  // The surface body of the saved layout (B-spline record with fit parameters). ReadBody changes s only
  // when the whole record was read and accepted.
  static bool WriteBody(ZqWriter& out, const ZqSurface& s);
  static bool ReadBody(ZqReader& in, ZqSurface& s);
  // Sets the builder's flip-normal state.
  static void SetFlipNormalState(ZqSurface& s, bool flipped);
};
