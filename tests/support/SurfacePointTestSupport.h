// Test support for points and curves on surfaces: a curved bicubic patch over any parameter box (as a
// kernel surface and as a CV surface of a model), the distance from a point to a kernel surface by a
// nearest-point search, and a fixture holding a model and an empty undo system.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/KxModel.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxCVSurface.h"

namespace surfacepointtest {

// A bicubic Bezier patch over [u0, u1] x [v0, v1] spanning [0, 10]^2 in x and y, curved in z (lift
// scales the bend).
inline std::unique_ptr<ZqSurface> Patch(double u0 = 0, double u1 = 1, double v0 = 0, double v1 = 1,
                                        double lift = 1.0) {
  std::vector<std::vector<ZqControlVertex>> rows(4);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j)
      rows[i].emplace_back(10.0 * i / 3.0, 10.0 * j / 3.0,
                           lift * (3.0 * std::sin(1.1 * i) * std::cos(0.9 * j)));
    ptrs.push_back(rows[i].data());
  }
  const double ku[] = {u0, u0, u0, u0, u1, u1, u1, u1};
  const double kv[] = {v0, v0, v0, v0, v1, v1, v1, v1};
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, ptrs.data(), 4, 4, 8, 8, ku, kv, 0, 0, out),
            ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

// The distance from p to s: the nearest of a grid of samples, refined by Newton steps on (u, v).
inline double DistanceToSurface(const ZqSurface& s, const TqGePoint3d& p) {
  double u0, u1, v0, v1;
  s.ParameterRange(u0, u1, v0, v1);
  double bu = u0, bv = v0, best = 1e300;
  const int n = 80;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const double u = u0 + (u1 - u0) * i / n, v = v0 + (v1 - v0) * j / n;
      TqGePoint3d q;
      s.Evaluate(u, v, q);
      if (q.distanceTo(p) < best) best = q.distanceTo(p), bu = u, bv = v;
    }
  }
  for (int k = 0; k < 40; ++k) {
    TqGePoint3d q;
    TqGeVector3d du, dv;
    s.EvaluatePartials(bu, bv, q, du, dv);
    const TqGeVector3d r = p - q;
    // Gauss-Newton on the tangent plane.
    const double a = du.dotProduct(du), b = du.dotProduct(dv), c = dv.dotProduct(dv);
    const double e = r.dotProduct(du), f = r.dotProduct(dv), det = a * c - b * b;
    if (std::fabs(det) < 1e-300) break;
    bu = std::min(u1, std::max(u0, bu + (c * e - b * f) / det));
    bv = std::min(v1, std::max(v0, bv + (a * f - b * e) / det));
  }
  TqGePoint3d q;
  s.Evaluate(bu, bv, q);
  return std::min(best, q.distanceTo(p));
}

class ModelFixture : public ::testing::Test {
 protected:
  ModelFixture() {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
  }
  ~ModelFixture() override {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    theHold.Flush();
    holder.Release(0);
  }
  KxCVSurface* NewSurface(double u0 = 0, double u1 = 1, double v0 = 0, double v1 = 1, double lift = 1.0) {
    return new KxCVSurface(model, *Patch(u0, u1, v0, v1, lift));
  }
  static ZqSurface* KernelOf(KxSurface* s, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return s->GetSurface(t, valid);
  }
  bool Listed(const ReferenceTarget* object) const {
    for (int i = 0; i < model->ObjectListCount(); ++i) {
      if (model->ObjectListEntry(i) == object) return true;
    }
    return false;
  }

  ReferenceHolder holder;
  KxModel* model = nullptr;
};

}  // namespace surfacepointtest
