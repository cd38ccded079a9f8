// Inputs that change with time, and what is built on them: a fillet whose keyed radius is too large at
// first, a chamfer whose distance is, an animated offset, a point sliding along a curve it trims, a
// keyed vertex under a mirror curve, and two curves that meet only part of the time. A failed build
// holds only as long as its inputs stay as they were, like a good one: asked at the times in either
// order, every object answers what a fresh model asked once at each time answers.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/WholeModelSupport.h"
#include "curves/KxCornerCurve.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"

namespace {

using wholemodel::Polygon;

// Builds a case into a model and answers the objects to ask.
using Builder = std::function<std::vector<KxObject*>(KxModel*)>;

struct Case {
  const char* name;
  Builder build;
};

KxWholeCVCurve* Line(KxModel* model, const TqGePoint3d& a, const TqGePoint3d& b) {
  return new KxWholeCVCurve(model, Polygon({a, b}));
}

void Keyed(const std::function<void()>& edit) {
  SetAnimateMode(true);
  edit();
  SetAnimateMode(false);
}

// What an object shows at t: a curve's range and points along it, a point's position, or "none".
std::string Shown(KxObject* object, int t) {
  std::ostringstream out;
  out.precision(9);
  Interval valid = InfiniteTimeInterval;
  if (auto* curve = KxCurve::Cast(object)) {
    ZqCurve* kernel = curve->GetCurve(t, valid);
    if (kernel == nullptr) return "no curve";
    double start = 0, end = 0;
    kernel->ParameterRange(start, end);
    out << "range " << start << "," << end;
    for (int k = 0; k <= 4; ++k) {
      TqGePoint3d p;
      kernel->Evaluate(start + (end - start) * k / 4.0, p);
      out << " " << p.x << "," << p.y << "," << p.z;
    }
    PolyLine* line = curve->GetPolyLine(t);
    out << " poly " << (line != nullptr ? line->NumPts() : -1);
  } else if (auto* point = KxPoint::Cast(object)) {
    TqGePoint3d* p = point->GetPoint(t, valid);
    if (p == nullptr) return "no point";
    out << p->x << "," << p->y << "," << p->z;
  }
  return out.str();
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"a fillet too large at first trims both lines",
       [](KxModel* m) -> std::vector<KxObject*> {
         KxCurve* a = Line(m, {0, 0, 0}, {10, 0, 0});
         KxCurve* b = Line(m, {0, 0, 0}, {0, 10, 0});
         auto* fillet = new KxWholeFilletCurve(m, a, 0.9, b, 0.9, 50.0);
         Keyed([&] {
           fillet->SetRadius(10, 1.0);
           fillet->SetRadius(0, 50.0);
         });
         fillet->TrimFromCurve(Kx::TrimKeep);
         fillet->TrimToCurve(Kx::TrimKeep);
         auto* on = new KxCurveParameterPoint(m, fillet, 0.5, KxOffsetXYZ, 0);
         return {fillet, fillet->TrimmedFromCurve(), fillet->TrimmedToCurve(), on};
       }},
      {"a chamfer too long at first trims both lines",
       [](KxModel* m) -> std::vector<KxObject*> {
         KxCurve* a = Line(m, {0, 0, 0}, {10, 0, 0});
         KxCurve* b = Line(m, {0, 0, 0}, {0, 10, 0});
         auto* chamfer = new KxWholeChamferCurve(m, a, 0.9, b, 0.9);
         Keyed([&] {
           chamfer->SetDistance(0, 0, 40.0);
           chamfer->SetDistance(0, 1, 40.0);
           chamfer->SetDistance(10, 0, 1.0);
           chamfer->SetDistance(10, 1, 2.0);
         });
         chamfer->TrimFromCurve(Kx::TrimKeep);
         chamfer->TrimToCurve(Kx::TrimKeep);
         return {chamfer, chamfer->TrimmedFromCurve(), chamfer->TrimmedToCurve()};
       }},
      {"an animated offset with a point that trims it",
       [](KxModel* m) -> std::vector<KxObject*> {
         KxCurve* arch = new KxWholeCVCurve(m, Polygon({{0, 0, 0}, {2, 3, 0}, {5, -2, 0}, {8, 1, 0}}, 3));
         auto* offset = new KxWholeOffsetCurve(m, arch, 0.5);
         Keyed([&] {
           offset->SetOffset(10, 2.0);
           offset->SetOffset(20, -1.0);
         });
         auto* point = new KxCurveParameterPoint(m, offset, 0.4, KxOffsetXYZ, 0);
         point->TrimCurve(Kx::TrimKeepOther);
         return {offset, point, point->TrimmedCurve()};
       }},
      {"a point sliding along the curve it trims",
       [](KxModel* m) -> std::vector<KxObject*> {
         KxCurve* arch = new KxWholeCVCurve(m, Polygon({{0, 0, 0}, {2, 3, 0}, {5, -2, 0}, {8, 1, 0}}, 3));
         auto* point = new KxCurveParameterPoint(m, arch, 0.2, KxOffsetXYZ, 0);
         Keyed([&] { point->SetNormalizedParameter(20, 0.9); });
         point->TrimCurve(Kx::TrimKeep);
         auto* mirror = new KxWholeMirrorCurve(m, point->TrimmedCurve(), wholemodel::Assign(TqGeMatrix3d()),
                                               KxMirrorX, 1.0);
         return {point, point->TrimmedCurve(), mirror};
       }},
      {"a keyed vertex under a mirror curve and what is built on it",
       [](KxModel* m) -> std::vector<KxObject*> {
         auto* arch = new KxWholeCVCurve(m, Polygon({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 3, 0}}, 3));
         auto* cv = dynamic_cast<KxCV*>(arch->EditableCVId(1));
         Keyed([&] { cv->SetCV(10, ZqControlVertex(1, 8, 0, 1)); });
         auto* mirror = new KxWholeMirrorCurve(m, arch, wholemodel::Assign(TqGeMatrix3d()), KxMirrorY, 0.5);
         auto* moved = new KxWholeTransformCurve(m, mirror, wholemodel::Assign(TqGeMatrix3d()));
         auto* on = new KxCurveParameterPoint(m, mirror, 0.5, KxOffsetXYZ, 0);
         on->TrimCurve(Kx::TrimKeep);
         return {arch, mirror, moved, on, on->TrimmedCurve()};
       }},
      {"two curves that meet only part of the time",
       [](KxModel* m) -> std::vector<KxObject*> {
         KxCurve* across = Line(m, {0, 0, 0}, {10, 0, 0});
         auto* rising = Line(m, {5, 2, 0}, {5, 6, 0});
         auto* low = dynamic_cast<KxCV*>(rising->EditableCVId(0));
         Keyed([&] {
           low->SetCV(100, ZqControlVertex(5, -6, 0, 1));
           low->SetCV(0, ZqControlVertex(5, 2, 0, 1));
         });
         auto* crossing = new KxCurveCurveIntersectionPoint(m, across, 0.5, rising, 0.5);
         crossing->TrimCurve1(Kx::TrimKeep);
         auto* near = new KxPointOffsetPoint(m, crossing, KxOffsetXYZ);
         near->SetOffset(0, KxPointOffsetY, 1.0);
         auto* blend = new KxWholeBlendCurve(m, crossing->TrimmedCurve1(), 1.0, rising, 1.0);
         return {crossing, crossing->TrimmedCurve1(), near, blend};
       }},
  };
  return cases;
}

const std::vector<int> kTimes = {-10, 0, 5, 10, 15, 20, 50, 100, 150};

class KxTimeVaryingInputsTest : public ::testing::TestWithParam<size_t> {
 protected:
  KxTimeVaryingInputsTest() { theHold.Flush(); }
  ~KxTimeVaryingInputsTest() override {
    SetAnimateMode(false);
    for (int i = m_holder.ReferenceSlotCount() - 1; i >= 0; --i) m_holder.Release(i);
    theHold.Flush();
  }
  std::vector<KxObject*> Build() {
    auto* model = new KxModel();
    m_holder.Add(model);
    std::vector<KxObject*> objects = Cases()[GetParam()].build(model);
    for (KxObject* object : objects) EXPECT_NE(object, nullptr);
    return objects;
  }
  static std::vector<std::string> At(const std::vector<KxObject*>& objects, int t) {
    std::vector<std::string> shown;
    for (KxObject* object : objects) shown.push_back(object != nullptr ? Shown(object, t) : "-");
    return shown;
  }

  ReferenceHolder m_holder;
};

TEST_P(KxTimeVaryingInputsTest, EveryOrderOfTimesAnswersWhatAFreshModelAnswers) {
  SCOPED_TRACE(Cases()[GetParam()].name);
  std::vector<std::vector<std::string>> fresh;
  for (int t : kTimes) fresh.push_back(At(Build(), t));
  // Each order twice over, so every answer is also asked from a cache built at another time.
  const std::vector<KxObject*> forward = Build();
  const std::vector<KxObject*> backward = Build();
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < kTimes.size(); ++i) {
      EXPECT_EQ(At(forward, kTimes[i]), fresh[i]) << "forward, t = " << kTimes[i];
      const size_t j = kTimes.size() - 1 - i;
      EXPECT_EQ(At(backward, kTimes[j]), fresh[j]) << "backward, t = " << kTimes[j];
    }
  }
  // The cases are worth asking only when something changes with time: a failure, or a shape that moves.
  bool changes = false;
  for (size_t i = 1; i < fresh.size(); ++i) changes = changes || fresh[i] != fresh[0];
  EXPECT_TRUE(changes);
}

INSTANTIATE_TEST_SUITE_P(Cases, KxTimeVaryingInputsTest, ::testing::Range<size_t>(0, 6));

}  // namespace
