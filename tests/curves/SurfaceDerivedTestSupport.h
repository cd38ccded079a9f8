// Test support for the curves and points derived from surfaces (edge, offset, intersection, projected
// and flow-line curves, curve-surface intersection points): a fixture holding a model with the free
// CV curve maker in place, known surfaces (the flat square, a tilted plane, a cylinder) as CV surfaces
// that save themselves or as test surfaces the test can reshape, and geometric checks made without
// the code under test (planes and cylinders by their equations).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/WholeModelSupport.h"
#include "curves/DependentCurveTestSupport.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaces.h"
#include "params/KxPoint.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/TrimSurfaceTestSupport.h"

namespace derivedtest {

// A surface from NURBS data, vertex (i, j) at i * nV + j.
inline std::unique_ptr<ZqSurface> FromData(int nU, int nV, const std::vector<ZqControlVertex>& cvs,
                                           int orderU, int orderV, const std::vector<double>& ku,
                                           const std::vector<double>& kv) {
  std::vector<const ZqControlVertex*> rows;
  for (int i = 0; i < nU; ++i) rows.push_back(cvs.data() + i * nV);
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(
                nU, nV, rows.data(), orderU, orderV, static_cast<int>(ku.size()), static_cast<int>(kv.size()),
                ku.data(), kv.data(), 0, 0, out),
            ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

// The bilinear plane patch through the four corners (u along c00 -> c10, v along c00 -> c01) over the
// parameter box [u0, u1] x [v0, v1].
inline std::unique_ptr<ZqSurface> Quad(const TqGePoint3d& c00, const TqGePoint3d& c10, const TqGePoint3d& c01,
                                       const TqGePoint3d& c11, double u0 = 0, double u1 = 1, double v0 = 0,
                                       double v1 = 1) {
  const std::vector<ZqControlVertex> cvs = {
      {c00.x, c00.y, c00.z, 1}, {c01.x, c01.y, c01.z, 1}, {c10.x, c10.y, c10.z, 1}, {c11.x, c11.y, c11.z, 1}};
  return FromData(2, 2, cvs, 2, 2, {u0, u0, u1, u1}, {v0, v0, v1, v1});
}

// The square [0, size]^2 in z = 0 (x = size u, y = size v over [0, 1]^2 unless another box is given).
inline std::unique_ptr<ZqSurface> Floor(double size = 10.0, double u0 = 0, double u1 = 1, double v0 = 0,
                                        double v1 = 1) {
  return Quad({0, 0, 0}, {size, 0, 0}, {0, size, 0}, {size, size, 0}, u0, u1, v0, v1);
}

// The cylinder x^2 + y^2 = r^2 for z in [z0, z1] as a rational quadratic surface (u around, v along z;
// closed in u, not periodic).
inline std::unique_ptr<ZqSurface> Cylinder(double r, double z0, double z1) {
  const double w = 0.70710678118654752;
  const double ring[9][3] = {{1, 0, 1},   {1, 1, w},  {0, 1, 1},  {-1, 1, w}, {-1, 0, 1},
                             {-1, -1, w}, {0, -1, 1}, {1, -1, w}, {1, 0, 1}};
  std::vector<ZqControlVertex> cvs;
  for (const auto& p : ring) {
    for (double z : {z0, z1}) cvs.emplace_back(r * p[0], r * p[1], z, p[2]);
  }
  return FromData(9, 2, cvs, 3, 2, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}, {0, 0, 1, 1});
}

// The points at n + 1 evenly spaced parameters of the curve.
using dependenttest::Samples;

// Worst distance of the curve's samples from the plane through p with unit normal n.
inline double WorstPlaneDistance(const ZqCurve* c, const TqGePoint3d& p, const TqGeVector3d& n,
                                 int count = 40) {
  double worst = 0.0;
  for (const TqGePoint3d& q : Samples(c, count)) worst = std::max(worst, std::fabs((q - p).dotProduct(n)));
  return worst;
}

// A model as a client holds it, with the free CV curve maker of the library in place and a listener.
class DerivedCurveFixture : public trimtest::TrimFixture {
 protected:
  KxCVSurface* NewCVSurface(const ZqSurface& shape, const wchar_t* name = L"S") {
    return NewWhole(shape, name);
  }
  static ZqCurve* CurveAt(KxCurve* curve, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return curve->GetCurve(t, valid);
  }
  static double Start(const ZqCurve* c) {
    double a = 0, b = 0;
    c->ParameterRange(a, b);
    return a;
  }
  static double End(const ZqCurve* c) {
    double a = 0, b = 0;
    c->ParameterRange(a, b);
    return b;
  }
  static TqGePoint3d* PointAt(KxPoint* point, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return point->GetPoint(t, valid);
  }
  // Every owner set and grid of the model agrees with the objects.
  void ExpectSound() { EXPECT_EQ(wholemodel::OwnershipFaults(model), std::vector<std::string>{}); }
  // The model's loaded copy, held by the fixture.
  KxModel* RoundTrip() { return sceneroundtrip::SavedAndLoaded(model, holder); }
};

}  // namespace derivedtest
