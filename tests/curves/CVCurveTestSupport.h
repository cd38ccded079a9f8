// Test support for the CV curves: known kernel curves, a fixture whose model makes dependent curves
// free as whole CV curves, and a record of a curve's bookkeeping (vertex ids, vertex positions and the
// template) that undo and redo must give back exactly. The fixture keeps every vertex it records alive,
// so ids of vertices the model has let go can still be compared.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curves/CurveTestObjects.h"
#include "curves/KxWholeCVCurve.h"
#include "host/SceneFile.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqNurbsMath.h"
#include "support/SceneRoundTrip.h"

namespace cvcurvetest {

// An open cubic of n vertices on clamped uniform knots, bending in all three axes.
inline ZqCVCurve Cubic(int n) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) cvs.emplace_back(i, std::sin(0.7 * i), 0.25 * std::cos(0.4 * i), 1.0);
  const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(3, n);
  return ZqCVCurve(3, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

// A periodic cubic of 8 vertices around the origin.
inline ZqCVCurve ClosedCubic() {
  ZqCVCurve curve = Cubic(8);
  for (int i = 0; i < 8; ++i) {
    const double a = 0.785398163 * i;
    const ZqControlVertex v(2 * std::cos(a), 2 * std::sin(a), 0.1 * i, 1.0);
    curve.SetControlVertexInner(i, &v);
  }
  curve.ChangeToPeriodic();
  return curve;
}

// What undo must restore: the vertex ids, each vertex's position and weight at 0, and the template.
struct CurveState {
  std::vector<ReferenceTarget*> ids;
  std::vector<ZqControlVertex> positions;
  int degree = 0;
  bool periodic = false;
  std::vector<double> knots;
  std::vector<ZqControlVertex> templateCVs;
  int autoReParam = 0;
};

inline ::testing::AssertionResult SameState(const CurveState& a, const CurveState& b, double tol = 1e-9) {
  if (a.ids != b.ids) return ::testing::AssertionFailure() << "vertex ids differ";
  if (a.degree != b.degree || a.periodic != b.periodic || a.autoReParam != b.autoReParam)
    return ::testing::AssertionFailure() << "degree, closure or knot mode differ";
  if (a.knots.size() != b.knots.size() || a.templateCVs.size() != b.templateCVs.size() ||
      a.positions.size() != b.positions.size())
    return ::testing::AssertionFailure() << "counts differ";
  for (size_t i = 0; i < a.knots.size(); ++i) {
    if (std::abs(a.knots[i] - b.knots[i]) > tol) return ::testing::AssertionFailure() << "knot " << i;
  }
  auto near = [tol](const ZqControlVertex& p, const ZqControlVertex& q) {
    return std::abs(p.x - q.x) <= tol && std::abs(p.y - q.y) <= tol && std::abs(p.z - q.z) <= tol &&
           std::abs(p.w - q.w) <= tol;
  };
  for (size_t i = 0; i < a.positions.size(); ++i) {
    if (!near(a.positions[i], b.positions[i])) return ::testing::AssertionFailure() << "vertex " << i;
    if (!near(a.templateCVs[i], b.templateCVs[i]))
      return ::testing::AssertionFailure() << "template cv " << i;
  }
  return ::testing::AssertionSuccess();
}

class CVCurveFixture : public curvetest::CurveFixture {
 protected:
  CVCurveFixture() { KxCurve::SetFreeCurveMaker(&KxWholeCVCurve::MakeFreeCurve); }

  KxWholeCVCurve* MakeCurve(const ZqCurve& shape, const wchar_t* name = L"Curve1") {
    auto* curve = new KxWholeCVCurve(model, shape);
    curve->SetName(name);
    return curve;
  }

  // The curve's state at time 0 (rebuilt first); every vertex recorded is kept alive.
  CurveState Capture(KxWholeCVCurve* curve) {
    CurveState s;
    CurveAt(curve);
    for (int i = 0; i < curve->EditableCVCount(); ++i) {
      ReferenceTarget* id = curve->EditableCVId(i);
      s.ids.push_back(id);
      if (id != nullptr && holder.Find(id) < 0) holder.Add(id);
      KxCV* cv = KxCV::Cast(model->GetObject(id));
      Interval valid = InfiniteTimeInterval;
      ZqControlVertex* v = cv != nullptr ? cv->GetCV(0, valid) : nullptr;
      s.positions.push_back(v != nullptr ? *v : ZqControlVertex(NAN, NAN, NAN, NAN));
    }
    const ZqCVCurve* t = curve->Template();
    s.degree = t->Degree();
    s.periodic = t->IsPeriodic();
    for (int i = 0; i < t->NumberOfKnots(); ++i) s.knots.push_back(t->Knot(i));
    for (int i = 0; i < t->NumberOfCV(); ++i) s.templateCVs.push_back(t->ControlVertex(i));
    s.autoReParam = curve->AutoReparameterize();
    return s;
  }

  // Moves vertex i of curve by (dx, dy, dz) at time t.
  void MoveVertex(KxCVCurve* curve, int i, double dx, double dy, double dz, int t = 0) {
    KxCV* cv = KxCV::Cast(model->GetObject(curve->EditableCVId(i)));
    ASSERT_NE(cv, nullptr);
    Interval valid = InfiniteTimeInterval;
    const ZqControlVertex v = *cv->GetCV(t, valid);
    cv->SetCV(t, ZqControlVertex(v.x + dx, v.y + dy, v.z + dz, v.w));
  }

  // The point of curve's kernel curve at parameter u (time 0).
  TqGePoint3d PointAt(KxCurve* curve, double u) {
    TqGePoint3d p(NAN, NAN, NAN);
    if (ZqCurve* c = CurveAt(curve)) c->Evaluate(u, p);
    return p;
  }

  template <class Edit>
  static void Undoable(Edit edit) {
    theHold.Begin();
    edit();
    theHold.Accept(L"edit");
  }

  // Saves the model through the scene file and loads it back; the loaded model is held.
  KxModel* SavedAndLoaded() { return sceneroundtrip::SavedAndLoaded(model, holder); }

  // The objects of model m of class T, in list order.
  template <class T>
  static std::vector<T*> ObjectsOf(KxModel* m) {
    return sceneroundtrip::ObjectsOf<T>(m);
  }
};

}  // namespace cvcurvetest
