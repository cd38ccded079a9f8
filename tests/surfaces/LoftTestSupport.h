// Test support for the lofted surfaces: a fixture making free CV section curves in a model, lofts
// whose builds are counted, a curve that refers to a surface (a curve on the loft), sampling and
// nearest-point distances, and the scene round trip.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "curves/CurveTestObjects.h"
#include "curves/KxWholeCVCurve.h"
#include "geom/TqArray.h"
#include "host/Hold.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqSurface.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/KxULoftSurface.h"
#include "surfaces/KxUVLoftSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace lofttest {

// Counts the builds of a U-loft (each one that reaches two sections calls the kernel once).
class CountingULoft : public KxULoftSurface {
 public:
  explicit CountingULoft(KxModel* model) : KxULoftSurface(model) {}
  ZqSurface* ComputeSurface(int t, Interval& valid) override {
    ++builds;
    return KxULoftSurface::ComputeSurface(t, valid);
  }
  int builds = 0;
};

class CountingUVLoft : public KxUVLoftSurface {
 public:
  explicit CountingUVLoft(KxModel* model) : KxUVLoftSurface(model) {}
  ZqSurface* ComputeSurface(int t, Interval& valid) override {
    ++builds;
    return KxUVLoftSurface::ComputeSurface(t, valid);
  }
  int builds = 0;
};

// A test curve whose reference 0 may name any object (here: a surface it lies on).
class CurveOnObject : public curvetest::LineCurve {
 public:
  CurveOnObject(KxModel* model, const ZqCurve* shape) : curvetest::LineCurve(model, shape) {}
  void SetBase(ReferenceTarget* base) { ReplaceReferenceAndNotify(0, base); }
  ReferenceTarget* ReferenceSlotTarget(int i) override { return i == 0 ? m_base : nullptr; }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i == 0) m_base = target;
  }

 private:
  ReferenceTarget* m_base = nullptr;
};

inline TqGePoint3d At(const ZqCurve& c, double u) {
  TqGePoint3d p;
  EXPECT_EQ(c.Evaluate(u, p), ZqI::eOk) << u;
  return p;
}

inline TqGePoint3d At(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  EXPECT_EQ(s.Evaluate(u, v, p), ZqI::eOk) << u << ", " << v;
  return p;
}

inline TqGeVector3d Du(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  TqGeVector3d du, dv;
  EXPECT_EQ(s.EvaluatePartials(u, v, p, du, dv), ZqI::eOk);
  return du;
}

inline TqGeVector3d Dv(const ZqSurface& s, double u, double v) {
  TqGePoint3d p;
  TqGeVector3d du, dv;
  EXPECT_EQ(s.EvaluatePartials(u, v, p, du, dv), ZqI::eOk);
  return dv;
}

// count points along the curve's whole range.
inline TqArray<TqGePoint3d> Sampled(const ZqCurve& c, int count = 31) {
  double a = 0, b = 0;
  EXPECT_EQ(c.ParameterRange(a, b), ZqI::eOk);
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < count; ++i) pts.append(At(c, a + (b - a) * i / (count - 1)));
  return pts;
}

// The largest nearest-point distance from the curve's samples to the surface.
inline double LargestDistance(const ZqSurface& s, const ZqCurve& c) {
  const double d = ZqOcctSurfaceBaseline::LargestDistance(s, Sampled(c));
  EXPECT_GE(d, 0.0);
  return d;
}

// A kernel curve with its parameter range moved onto [a, b] (same shape).
inline ZqCVCurve OnRange(const ZqCVCurve& c, double a, double b) {
  int order = 0, rational = 0, n = 0, nk = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  EXPECT_EQ(c.NurbsCurveData(order, rational, n, cvs, nk, knots), ZqI::eOk);
  std::vector<double> k(static_cast<size_t>(nk));
  const double lo = knots[0], hi = knots[nk - 1];
  for (int i = 0; i < nk; ++i) k[static_cast<size_t>(i)] = a + (b - a) * (knots[i] - lo) / (hi - lo);
  std::vector<ZqControlVertex> v;
  for (int i = 0; i < cvs.length(); ++i) v.push_back(cvs[i]);
  return ZqCVCurve(order - 1, n, v.data(), nk, k.data(), false);
}

class LoftFixture : public surfacetest::SurfaceFixture {
 protected:
  KxWholeCVCurve* NewCurve(const ZqCurve& shape) { return new KxWholeCVCurve(model, shape); }
  // Circles of radius r about the z axis at the heights given.
  std::vector<KxCurve*> Circles(double r, const std::vector<double>& heights) {
    std::vector<KxCurve*> out;
    for (double z : heights) out.push_back(NewCurve(curvetest::Circle(TqGePoint3d(0, 0, z), r)));
    return out;
  }
  KxULoftSurface* NewULoft(const std::vector<KxCurve*>& curves) {
    auto* loft = new KxULoftSurface(model);
    for (KxCurve* c : curves) EXPECT_EQ(loft->AppendCurve(c), Kx::Success);
    return loft;
  }
  static ZqCurve* CurveAt(KxCurve* c, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return c->GetCurve(t, valid);
  }
};

}  // namespace lofttest
