// Test support for the fit-point surfaces: grids of positions, a fixture making surfaces from them,
// and what undo and redo must give back (the grid's point ids, the points' positions, both flags).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/WholeModelSupport.h"
#include "kernel/ZqOcctBaseline.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxPoint.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/KxFitPointSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace fitpointsurfacetest {

// An uneven curved grid, U-major (entry i * nV + j).
inline TqArray<TqGePoint3d> Grid(int nU, int nV, double z = 1.0) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j)
      pts.append(TqGePoint3d(2.0 * i + 0.1 * j * j, 1.5 * j + 0.05 * i * i,
                             z * std::sin(0.8 * i) * std::cos(0.6 * j)));
  return pts;
}

// A ring of nU rows around the z axis (for closing in U): row i at angle 2 pi i / nU, nV heights.
inline TqArray<TqGePoint3d> Ring(int nU, int nV) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      const double a = 2.0 * M_PI * i / nU, r = 3.0 + 0.3 * j;
      pts.append(TqGePoint3d(r * std::cos(a), r * std::sin(a), 1.2 * j));
    }
  return pts;
}

struct SurfaceState {
  std::vector<ReferenceTarget*> ids;
  std::vector<TqGePoint3d> positions;
  int nU = 0, nV = 0, closedU = 0, closedV = 0;
};

inline ::testing::AssertionResult SameState(const SurfaceState& a, const SurfaceState& b) {
  if (a.nU != b.nU || a.nV != b.nV || a.closedU != b.closedU || a.closedV != b.closedV)
    return ::testing::AssertionFailure()
           << "sizes or flags differ: " << a.nU << "x" << a.nV << " / " << b.nU << "x" << b.nV;
  if (a.ids != b.ids) return ::testing::AssertionFailure() << "grid ids differ";
  for (size_t k = 0; k < a.positions.size(); ++k)
    if (!(a.positions[k].distanceTo(b.positions[k]) < 1e-12))
      return ::testing::AssertionFailure() << "position " << k;
  return ::testing::AssertionSuccess();
}

class FitPointSurfaceFixture : public surfacetest::SurfaceFixture {
 protected:
  KxFitPointSurface* MakeSurface(int nU, int nV, const TqArray<TqGePoint3d>& positions) {
    return new KxFitPointSurface(model, nU, nV, positions);
  }

  KxPoint* PointAt(KxFitPointSurface* s, int i, int j) {
    return KxPoint::Cast(model->GetObject(s->PointIdAt(i, j)));
  }

  static TqGePoint3d PositionOf(KxPoint* p, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    TqGePoint3d* q = p != nullptr ? p->GetPoint(t, valid) : nullptr;
    return q != nullptr ? *q : TqGePoint3d(NAN, NAN, NAN);
  }

  // The points' positions at t, U-major.
  TqArray<TqGePoint3d> Positions(KxFitPointSurface* s, int t = 0) {
    TqArray<TqGePoint3d> out;
    for (int i = 0; i < s->NumU(); ++i)
      for (int j = 0; j < s->NumV(); ++j) out.append(PositionOf(PointAt(s, i, j), t));
    return out;
  }

  // The largest distance from the points (at t) to the surface at t; a negative value without one.
  double LargestDistance(KxFitPointSurface* s, const TqArray<TqGePoint3d>& pts, int t = 0) {
    ZqSurface* g = SurfaceAt(s, t);
    return g != nullptr ? ZqOcctSurfaceBaseline::LargestDistance(*g, pts) : -1.0;
  }

  // Moves a free point at time 0.
  void Move(KxPoint* p, const TqGePoint3d& to) {
    auto* free = KxNonDependentPoint::Cast(p);
    ASSERT_NE(free, nullptr);
    free->SetPoint(0, to);
  }

  SurfaceState Capture(KxFitPointSurface* s) {
    SurfaceState st;
    st.nU = s->NumU();
    st.nV = s->NumV();
    st.closedU = s->IsClosedInU();
    st.closedV = s->IsClosedInV();
    for (int k = 0; k < s->GetPointArray().Ids().Count(); ++k) {
      ReferenceTarget* id = s->GetPointArray().Ids()[k];
      st.ids.push_back(id);
      // Kept alive, so ids of points the model let go stay comparable.
      if (id != nullptr && holder.Find(id) < 0) holder.Add(id);
      st.positions.push_back(PositionOf(KxPoint::Cast(model->GetObject(id))));
    }
    return st;
  }

  void ExpectSoundOwnership(KxModel* m, const std::string& what) {
    const std::vector<std::string> faults = wholemodel::OwnershipFaults(m);
    EXPECT_TRUE(faults.empty()) << what << ": " << (faults.empty() ? "" : faults.front());
  }
};

}  // namespace fitpointsurfacetest
