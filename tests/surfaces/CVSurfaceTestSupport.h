// Test support for the CV surfaces: known kernel surfaces, a fixture making CV surfaces, and a record of
// a surface's bookkeeping (grid ids, vertex positions, record) that undo and redo must give back. The
// fixture keeps every vertex it records alive, so ids of vertices the model let go can be compared.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/SceneFile.h"
#include "kernel/ZqCVSurface.h"
#include "params/KxCV.h"
#include "params/KxNonDependentCV.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace cvsurfacetest {

// A surface from NURBS data; vertex (i, j) at i * nV + j.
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

// A 6 x 5 surface of degrees 3 and 2 on non-uniform knots, bending in z, with one weight off 1.
inline std::unique_ptr<ZqSurface> Wavy() {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 5; ++j)
      cvs.emplace_back(2.0 * i, 1.5 * j + 0.2 * i, std::sin(0.9 * i) * std::cos(0.7 * j),
                       i == 2 && j == 2 ? 1.7 : 1.0);
  }
  return FromData(6, 5, cvs, 4, 3, {0, 0, 0, 0, 0.3, 0.45, 1, 1, 1, 1}, {0, 0, 0, 0.6, 0.8, 1, 1, 1});
}

// A bicubic surface of n x n vertices on clamped uniform knots (the benchmark's kind).
inline std::unique_ptr<ZqSurface> Bicubic(int n, double step = 1.0) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) cvs.emplace_back(step * i, step * j, std::sin(0.5 * i) + std::cos(0.3 * j));
  }
  std::vector<double> k;
  for (int m = 0; m < n + 4; ++m) k.push_back(m < 4 ? 0.0 : m >= n ? 1.0 : double(m - 3) / (n - 3));
  return FromData(n, n, cvs, 4, 4, k, k);
}

// What undo must restore: the grid ids, each vertex's position at 0, and the record.
struct SurfaceState {
  std::vector<ReferenceTarget*> ids;
  std::vector<ZqControlVertex> positions;
  int nU = 0, nV = 0, orderU = 0, orderV = 0, periodicU = 0, periodicV = 0, mode = 0;
  std::vector<double> knotsU, knotsV;
};

inline ::testing::AssertionResult SameState(const SurfaceState& a, const SurfaceState& b, double tol = 1e-9) {
  if (a.ids != b.ids) return ::testing::AssertionFailure() << "grid ids differ";
  if (a.nU != b.nU || a.nV != b.nV || a.orderU != b.orderU || a.orderV != b.orderV ||
      a.periodicU != b.periodicU || a.periodicV != b.periodicV || a.mode != b.mode)
    return ::testing::AssertionFailure() << "counts, orders, closure or mode differ";
  if (a.knotsU.size() != b.knotsU.size() || a.knotsV.size() != b.knotsV.size())
    return ::testing::AssertionFailure() << "knot counts differ";
  for (size_t k = 0; k < a.knotsU.size(); ++k)
    if (std::abs(a.knotsU[k] - b.knotsU[k]) > tol) return ::testing::AssertionFailure() << "u knot " << k;
  for (size_t k = 0; k < a.knotsV.size(); ++k)
    if (std::abs(a.knotsV[k] - b.knotsV[k]) > tol) return ::testing::AssertionFailure() << "v knot " << k;
  for (size_t k = 0; k < a.positions.size(); ++k) {
    const ZqControlVertex &p = a.positions[k], &q = b.positions[k];
    if (std::abs(p.x - q.x) > tol || std::abs(p.y - q.y) > tol || std::abs(p.z - q.z) > tol ||
        std::abs(p.w - q.w) > tol)
      return ::testing::AssertionFailure() << "vertex " << k;
  }
  return ::testing::AssertionSuccess();
}

class CVSurfaceFixture : public surfacetest::SurfaceFixture {
 protected:
  KxCVSurface* MakeSurface(const ZqSurface& shape, const wchar_t* name = L"Surf") {
    auto* s = new KxCVSurface(model, shape);
    s->SetName(name);
    return s;
  }

  KxCV* Vertex(KxCVSurface* s, int i, int j) { return KxCV::Cast(model->GetObject(s->CVIdAt(i, j))); }

  // Moves vertex (i, j) by (dx, dy, dz) at time 0.
  void MoveVertex(KxCVSurface* s, int i, int j, double dx, double dy, double dz) {
    KxCV* cv = Vertex(s, i, j);
    ASSERT_NE(cv, nullptr);
    Interval valid = InfiniteTimeInterval;
    const ZqControlVertex v = *cv->GetCV(0, valid);
    cv->SetCV(0, ZqControlVertex(v.x + dx, v.y + dy, v.z + dz, v.w));
  }

  struct Place {
    KxCVSurface* surface;
    int i, j;
  };
  // A new free vertex at the first place's position put at every place (as the model fuses: the old
  // vertex of each place released); its id.
  ReferenceTarget* Fuse(std::initializer_list<Place> places) {
    const Place& first = *places.begin();
    const TqGePoint3d p = first.surface->EditableCVPoint(0, first.i * first.surface->NumV() + first.j);
    auto* shared = new KxNonDependentCV(model, ZqControlVertex(p, 1.0));
    for (const Place& place : places) {
      ReferenceTarget* old = place.surface->CVIdAt(place.i, place.j);
      EXPECT_EQ(place.surface->FuseCV(old, shared->ObjectId()), Kx::Success);
      if (old != shared->ObjectId() && place.surface->CVUseCount(old) == 0)
        model->DeleteObject(old, place.surface);
    }
    return shared->ObjectId();
  }

  static TqGePoint3d PointAt(KxSurface* s, double u, double v) {
    TqGePoint3d p(NAN, NAN, NAN);
    if (ZqSurface* g = SurfaceAt(s)) g->Evaluate(u, v, p);
    return p;
  }

  // The surface's state at time 0; every vertex recorded is kept alive.
  SurfaceState Capture(KxCVSurface* s) {
    SurfaceState st;
    SurfaceAt(s);
    const NurbsSurfaceData* r = s->Record();
    st.nU = r->NumU();
    st.nV = r->NumV();
    st.orderU = r->OrderU();
    st.orderV = r->OrderV();
    st.periodicU = r->PeriodicU();
    st.periodicV = r->PeriodicV();
    st.knotsU = r->KnotsU();
    st.knotsV = r->KnotsV();
    st.mode = s->AutoReparameterize();
    for (int k = 0; k < s->GetCVArray().Ids().Count(); ++k) {
      ReferenceTarget* id = s->GetCVArray().Ids()[k];
      st.ids.push_back(id);
      if (id != nullptr && holder.Find(id) < 0) holder.Add(id);
      KxCV* cv = KxCV::Cast(model->GetObject(id));
      Interval valid = InfiniteTimeInterval;
      ZqControlVertex* v = cv != nullptr ? cv->GetCV(0, valid) : nullptr;
      st.positions.push_back(v != nullptr ? *v : ZqControlVertex(NAN, NAN, NAN, NAN));
    }
    return st;
  }

  // Saves the model through the scene file and loads it back; the loaded model is held.
  KxModel* SavedAndLoaded() { return sceneroundtrip::SavedAndLoaded(model, holder); }

  // The objects of model m of class T, in list order.
  template <class T>
  static std::vector<T*> ObjectsOf(KxModel* m) {
    return sceneroundtrip::ObjectsOf<T>(m);
  }
};

}  // namespace cvsurfacetest
