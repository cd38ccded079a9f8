// Test support for the surface-space CV curves: kernel curves in a surface's (u, v), a nearest-point
// search on a kernel surface (grid seed, then Gauss-Newton on the surface's partials), and a fixture
// whose model holds a curved CV surface and makes whole surface-space curves on it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "curves/KxWhole2dSurfaceCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "host/Hold.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqSurface.h"
#include "params/Kx2dCV.h"
#include "surfaces/CVSurfaceTestSupport.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxTrimmedSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace surfacecurvetest {

constexpr double kPi = 3.14159265358979323846;

// An open cubic of n vertices in (u, v) wandering across [0.1, 0.9]^2, on clamped uniform knots.
inline std::unique_ptr<ZqCVCurveOnSurface> OpenUV(const ZqSurface& s, int n = 6) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i)
    cvs.emplace_back(0.1 + 0.8 * i / (n - 1), 0.5 + 0.35 * std::sin(2.5 * i / (n - 1) * kPi / 2), 0.0, 1.0);
  const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(3, n);
  ZqCurve* out = nullptr;
  EXPECT_EQ(ZqI::CreateCVCurveOnSurface(4, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), 0, 0,
                                        &s, out),
            ZqI::eOk);
  return std::unique_ptr<ZqCVCurveOnSurface>(ZqCVCurveOnSurface::Cast(out));
}

// A periodic cubic of 8 vertices round (0.5, 0.5) of radius r in (u, v): a closed loop inside the box.
inline std::unique_ptr<ZqCVCurveOnSurface> LoopUV(const ZqSurface& s, double r = 0.25) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < 8; ++i)
    cvs.emplace_back(0.5 + r * std::cos(kPi * i / 4), 0.5 + r * std::sin(kPi * i / 4), 0.0, 1.0);
  std::vector<double> knots;
  for (int k = 0; k <= 8; ++k) knots.push_back(k / 8.0);
  ZqCurve* out = nullptr;
  EXPECT_EQ(ZqI::CreateCVCurveOnSurface(4, 8, cvs.data(), 9, knots.data(), 1, 1, &s, out), ZqI::eOk);
  return std::unique_ptr<ZqCVCurveOnSurface>(ZqCVCurveOnSurface::Cast(out));
}

// The distance from p to the nearest point of s: the best of a 41 x 41 grid over the parameter box,
// refined by Gauss-Newton steps on S(u, v) - p (clamped to the box).
inline double DistanceToSurface(const ZqSurface& s, const TqGePoint3d& p) {
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  s.ParameterRange(u0, u1, v0, v1);
  double bu = u0, bv = v0, best = std::numeric_limits<double>::max();
  for (int i = 0; i <= 40; ++i)
    for (int j = 0; j <= 40; ++j) {
      const double u = u0 + (u1 - u0) * i / 40.0, v = v0 + (v1 - v0) * j / 40.0;
      TqGePoint3d q;
      s.Evaluate(u, v, q);
      if (q.distanceTo(p) < best) best = q.distanceTo(p), bu = u, bv = v;
    }
  for (int step = 0; step < 30; ++step) {
    TqGePoint3d q;
    TqGeVector3d su, sv;
    if (s.EvaluatePartials(bu, bv, q, su, sv) != ZqI::eOk) break;
    const TqGeVector3d r(q.x - p.x, q.y - p.y, q.z - p.z);
    const double a = su.dotProduct(su), b = su.dotProduct(sv), c = sv.dotProduct(sv);
    const double e = su.dotProduct(r), f = sv.dotProduct(r);
    const double det = a * c - b * b;
    if (std::abs(det) < 1e-300) break;
    bu = std::clamp(bu - (c * e - b * f) / det, u0, u1);
    bv = std::clamp(bv - (a * f - b * e) / det, v0, v1);
  }
  TqGePoint3d q;
  s.Evaluate(bu, bv, q);
  return std::min(best, q.distanceTo(p));
}

class SurfaceCurveFixture : public surfacetest::SurfaceFixture {
 protected:
  SurfaceCurveFixture() {
    KxCurve::SetFreeCurveMaker(&KxWholeCVCurve::MakeFreeCurve);
    surface = new KxCVSurface(model, *surfacetest::CurvedPatch());
    surface->SetName(L"Patch");
  }

  ZqSurface* Kernel(KxSurface* s = nullptr) { return SurfaceAt(s != nullptr ? s : surface); }

  KxWhole2dSurfaceCurve* MakeCurve(const ZqCurve& shape, KxSurface* on = nullptr,
                                   const wchar_t* name = L"UV1") {
    auto* curve = new KxWhole2dSurfaceCurve(model, &shape, on != nullptr ? on : surface);
    curve->SetName(name);
    return curve;
  }
  KxWhole2dSurfaceCurve* MakeOpen(int n = 6) { return MakeCurve(*OpenUV(*Kernel(), n)); }
  KxWhole2dSurfaceCurve* MakeLoop() { return MakeCurve(*LoopUV(*Kernel())); }

  static ZqCurve* CurveAt(KxCurve* curve, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return curve->GetCurve(t, valid);
  }
  static TqGePoint3d PointAt(KxCurve* curve, double s, int t = 0) {
    ZqCurve* c = CurveAt(curve, t);
    double a = 0, b = 0;
    TqGePoint3d p(NAN, NAN, NAN);
    if (c == nullptr || c->ParameterRange(a, b) != ZqI::eOk) return p;
    c->Evaluate(a + (b - a) * s, p);
    return p;
  }
  Kx2dCV* Vertex(Kx2dSurfaceCurve* curve, int i) {
    return Kx2dCV::Cast(model->FindObject(curve->EditableCVId(i)));
  }
  std::vector<ReferenceTarget*> Ids(Kx2dSurfaceCurve* curve) {
    std::vector<ReferenceTarget*> ids;
    for (int i = 0; i < curve->EditableCVCount(); ++i) {
      ids.push_back(curve->EditableCVId(i));
      if (holder.Find(ids.back()) < 0) holder.Add(ids.back());
    }
    return ids;
  }
  // The number of records an edit puts, run in a hold of its own.
  template <class Edit>
  static int RecordsOf(Edit edit) {
    theHold.Begin();
    edit();
    const int n = theHold.OpenRecordCount();
    theHold.Accept(L"edit");
    return n;
  }
  template <class T>
  int CountOf() {
    int n = 0;
    for (int i = 0; i < model->ObjectListCount(); ++i)
      if (dynamic_cast<T*>(model->ObjectListEntry(i)) != nullptr) ++n;
    return n;
  }
  bool Listed(ReferenceTarget* id) { return model->FindObject(id) != nullptr; }

  KxCVSurface* surface = nullptr;
};

}  // namespace surfacecurvetest
