// A client's ClearCaches on a curve or a surface, free or built on another, static or with a keyed
// vertex: the next request at any time builds again, and a later change of a parent, its undo and its
// redo still reach everything built on the cleared object. Every answer, asked at several times in
// both orders, is what a fresh model asked once at that time answers.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/WholeModelSupport.h"
#include "host/AnimateMode.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxTransformSurface.h"

namespace {

using wholemodel::Assign;
using wholemodel::Polygon;

// A bicubic 5 x 5 patch over [0, 4]^2, gently curved.
ZqSurface* Patch() {
  std::vector<std::vector<ZqControlVertex>> rows(5);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) rows[i].emplace_back(i, j, 0.1 * i * j);
    ptrs.push_back(rows[i].data());
  }
  const double k[] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(5, 5, ptrs.data(), 4, 4, 9, 9, k, k, 0, 0, out),
            ZqI::eOk);
  return out;
}

TqGeMatrix3d Lift(double dz) {
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(0, 0, dz));
  return m;
}

// Two chains, each a free object under two transforms, and a point on the middle curve.
struct Scene {
  KxWholeCVCurve* curve = nullptr;
  KxCurve* movedCurve = nullptr;
  KxCurve* movedTwiceCurve = nullptr;
  KxPoint* onCurve = nullptr;
  KxCVSurface* surface = nullptr;
  KxSurface* movedSurface = nullptr;
  KxSurface* movedTwiceSurface = nullptr;
  KxCV* curveVertex = nullptr;
  KxCV* surfaceVertex = nullptr;

  std::vector<KxObject*> Objects() const {
    return {curve, movedCurve, movedTwiceCurve, onCurve, surface, movedSurface, movedTwiceSurface};
  }
};

// With animated, one vertex of each free object is keyed to move between 0 and 10.
Scene Build(KxModel* model, bool animated) {
  Scene s;
  s.curve = new KxWholeCVCurve(model, Polygon({{0, 0, 0}, {2, 3, 0}, {5, 3, 1}, {7, 0, 0}}, 3));
  s.movedCurve = new KxWholeTransformCurve(model, s.curve, Assign(Lift(2)));
  s.movedTwiceCurve = new KxWholeTransformCurve(model, s.movedCurve, Assign(Lift(3)));
  s.onCurve = new KxCurveParameterPoint(model, s.movedCurve, 0.4, KxOffsetXYZ, 0);
  ZqSurface* patch = Patch();
  s.surface = new KxCVSurface(model, *patch);
  delete patch;
  s.movedSurface = new KxTransformSurface(model, s.surface, Assign(Lift(2)));
  s.movedTwiceSurface = new KxTransformSurface(model, s.movedSurface, Assign(Lift(3)));
  s.curveVertex = dynamic_cast<KxCV*>(s.curve->EditableCVId(1));
  s.surfaceVertex = KxCV::Cast(model->GetObject(s.surface->CVIdAt(2, 2)));
  EXPECT_NE(s.curveVertex, nullptr);
  EXPECT_NE(s.surfaceVertex, nullptr);
  if (animated && s.curveVertex != nullptr && s.surfaceVertex != nullptr) {
    SetAnimateMode(true);
    s.curveVertex->SetCV(10, ZqControlVertex(2, 6, 2, 1));
    s.surfaceVertex->SetCV(10, ZqControlVertex(2, 2, 4, 1));
    SetAnimateMode(false);
  }
  return s;
}

// The parents' change: a vertex of each free object moved (at time 0, outside animate mode).
void Edit(const Scene& s) {
  s.curveVertex->SetCV(0, ZqControlVertex(1, 4, -1, 1));
  s.surfaceVertex->SetCV(0, ZqControlVertex(2, 2, -3, 1));
}

// What an object shows at t: a curve's points, validity and poly-line, points over a surface, a
// point's position, or "none".
std::string Shown(KxObject* object, int t) {
  std::ostringstream out;
  out.precision(9);
  if (auto* curve = KxCurve::Cast(object)) {
    wholemodel::DescribeCurve(out, curve, t);
    return out.str();
  }
  Interval valid = InfiniteTimeInterval;
  if (auto* surface = KxSurface::Cast(object)) {
    ZqSurface* g = surface->GetSurface(t, valid);
    if (g == nullptr) return "no surface";
    for (double u : {0.0, 0.3, 0.5, 1.0}) {
      for (double v : {0.0, 0.5, 0.8}) {
        TqGePoint3d p;
        g->Evaluate(u, v, p);
        out << p.x << "," << p.y << "," << p.z << " ";
      }
    }
    ZqMesh* mesh = surface->GetMesh(t, KxMeshView);
    out << "mesh " << (mesh != nullptr ? mesh->NumFaces() : -1);
  } else if (auto* point = KxPoint::Cast(object)) {
    TqGePoint3d* p = point->GetPoint(t, valid);
    if (p == nullptr) return "no point";
    out << p->x << "," << p->y << "," << p->z;
  }
  out << " [" << valid.Start() << "," << valid.End() << "]";
  return out.str();
}

std::vector<std::string> At(const Scene& s, int t) {
  std::vector<std::string> shown;
  for (KxObject* object : s.Objects()) shown.push_back(Shown(object, t));
  return shown;
}

// The object whose caches the client clears.
struct Case {
  const char* name;
  std::function<void(const Scene&)> clear;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"the free curve", [](const Scene& s) { s.curve->ClearCaches(); }},
      {"the curve built on it", [](const Scene& s) { s.movedCurve->ClearCaches(); }},
      {"the free surface", [](const Scene& s) { s.surface->ClearCaches(); }},
      {"the surface built on it", [](const Scene& s) { s.movedSurface->ClearCaches(); }},
  };
  return cases;
}

const std::vector<int> kTimes = {0, 5, 10, 15};
// What every object of a scene shows, for each time of kTimes.
using Shapes = std::vector<std::vector<std::string>>;

class KxClearedCachesTest : public ::testing::TestWithParam<std::tuple<size_t, bool>> {
 protected:
  KxClearedCachesTest() { theHold.Flush(); }
  ~KxClearedCachesTest() override {
    SetAnimateMode(false);
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    for (int i = m_holder.ReferenceSlotCount() - 1; i >= 0; --i) m_holder.Release(i);
    theHold.Flush();
  }
  const Case& Row() const { return Cases()[std::get<0>(GetParam())]; }
  bool Animated() const { return std::get<1>(GetParam()); }
  Scene NewScene(bool edited) {
    auto* model = new KxModel();
    m_holder.Add(model);
    Scene s = Build(model, Animated());
    if (edited) Edit(s);
    return s;
  }
  // What a fresh model shows at each time of kTimes, asked once.
  Shapes Fresh(bool edited) {
    Shapes shown;
    for (int t : kTimes) shown.push_back(At(NewScene(edited), t));
    return shown;
  }
  // Asks every object at every time, forward or backward.
  static void ExpectShows(const Scene& s, const Shapes& expected, bool forward, const char* step) {
    for (size_t k = 0; k < kTimes.size(); ++k) {
      const size_t i = forward ? k : kTimes.size() - 1 - k;
      EXPECT_EQ(At(s, kTimes[i]), expected[i]) << step << ", t = " << kTimes[i];
    }
  }

  ReferenceHolder m_holder;
};

TEST_P(KxClearedCachesTest, AfterClearingEveryRequestAndEveryLaterChangeShowTheCurrentShape) {
  SCOPED_TRACE(Row().name);
  const Shapes plain = Fresh(false);
  const Shapes edited = Fresh(true);
  ASSERT_NE(plain, edited);
  if (Animated()) {
    EXPECT_NE(plain[0], plain[1]) << "the keyed vertex moves the shapes";
  }

  Scene s = NewScene(false);
  Row().clear(s);
  ExpectShows(s, plain, true, "cleared");
  Row().clear(s);
  ExpectShows(s, plain, false, "cleared again");
  // Everything is cached now: clearing, then changing a parent, must still reach it all.
  Row().clear(s);
  theHold.Begin();
  Edit(s);
  theHold.Accept(L"move");
  ExpectShows(s, edited, true, "edited");
  Row().clear(s);
  ExpectShows(s, edited, false, "edited, cleared");
  Row().clear(s);
  theHold.Restore();
  ExpectShows(s, plain, false, "undone");
  Row().clear(s);
  theHold.Redo();
  ExpectShows(s, edited, true, "redone");
}

INSTANTIATE_TEST_SUITE_P(Cases, KxClearedCachesTest,
                         ::testing::Combine(::testing::Range<size_t>(0, 4), ::testing::Bool()));

}  // namespace
