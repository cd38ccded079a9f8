// Whole models after the edits that used to leave them untrue: a trim of a piece of a trim chain, the
// deletion of a vertex a curve holds or of a trimmed curve, edits and undo under a mirror curve, and a
// fillet that cannot be built at first. After each, the owner bookkeeping is sound and the model saves
// and equals a fresh load of its own file, around undo too.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/WholeModelSupport.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"

namespace {

using wholemodel::Compacted;
using wholemodel::Describe;
using wholemodel::Lines;
using wholemodel::OwnershipFaults;
using wholemodel::Polygon;

class KxWholeModelEditsTest : public ::testing::Test {
 protected:
  KxWholeModelEditsTest() {
    theHold.Flush();
    model = new KxModel();
    holder.Add(model);
  }
  ~KxWholeModelEditsTest() override {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    SetAnimateMode(false);
    theHold.Flush();
    for (int i = holder.ReferenceSlotCount() - 1; i >= 0; --i) holder.Release(i);
  }

  KxWholeCVCurve* Curve(const std::vector<TqGePoint3d>& points, int degree = 1) {
    return new KxWholeCVCurve(model, Polygon(points, degree));
  }
  static void Held(const std::function<void()>& edit) {
    theHold.Begin();
    edit();
    theHold.Accept(L"edit");
  }

  // The model's owners are sound, it saves, and a fresh load of the file shows what it shows.
  ::testing::AssertionResult True(const char* when, const std::vector<int>& times = {0, 10, 20}) {
    const std::vector<std::string> faults = OwnershipFaults(model);
    if (!faults.empty()) return ::testing::AssertionFailure() << when << ":" << Lines(faults);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!SceneFile::Save(model, bytes, {}, &error))
      return ::testing::AssertionFailure() << when << ": " << error;
    auto* loaded = dynamic_cast<KxModel*>(SceneFile::Load(bytes, &error));
    if (loaded == nullptr)
      return ::testing::AssertionFailure() << when << ": the file does not load: " << error;
    const int slot = holder.Add(loaded);
    const std::vector<std::string> mine = Compacted(Describe(model, times));
    const std::vector<std::string> theirs = Compacted(Describe(loaded, times));
    const std::vector<std::string> loadedFaults = OwnershipFaults(loaded);
    holder.Release(slot);
    if (!loadedFaults.empty())
      return ::testing::AssertionFailure() << when << ", loaded:" << Lines(loadedFaults);
    for (size_t i = 0; i < std::max(mine.size(), theirs.size()); ++i) {
      const std::string a = i < mine.size() ? mine[i] : "(none)";
      const std::string b = i < theirs.size() ? theirs[i] : "(none)";
      if (a != b) return ::testing::AssertionFailure() << when << ":\n  model  " << a << "\n  loaded " << b;
    }
    return ::testing::AssertionSuccess();
  }

  ReferenceHolder holder;
  KxModel* model = nullptr;
};

// A curve cut by two points (a chain of two trims), then an intersection point between the two pieces
// cuts the inner one again: the trimmed curve that keeps the inner piece is no longer cut by its old
// successor's owner, and deleting that successor leaves a model that saves.
TEST_F(KxWholeModelEditsTest, TrimmingAPieceOfATrimChainLeavesEveryOwnerHoldingWhatListsIt) {
  KxWholeCVCurve* c = Curve({{0, 0, 0}, {2, 3, 0}, {5, -2, 0}, {8, 1, 0}}, 3);
  auto* p1 = new KxCurveParameterPoint(model, c, 0.8, KxOffsetXYZ, 0);
  ASSERT_EQ(p1->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* p2 = new KxCurveParameterPoint(model, c, 0.3, KxOffsetXYZ, 0);
  ASSERT_EQ(p2->TrimCurve(Kx::TrimKeepOther), Kx::Success);
  KxCurve* t1 = p1->TrimmedCurve();
  KxCurve* t2 = p2->TrimmedCurve();
  ASSERT_NE(t1, nullptr);
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t1->BaseCurve(), t2) << "the first trim now cuts the second";
  ASSERT_TRUE(True("a chain of two trims"));

  auto* x = new KxCurveCurveIntersectionPoint(model, t1, 0.3, t2, 0.99);
  Held([&] { EXPECT_EQ(x->TrimCurve2(Kx::TrimKeepOther), Kx::Success); });
  ASSERT_TRUE(True("the inner piece cut by the intersection"));
  EXPECT_EQ(t2->HasBeenTrimmed(), 1);

  Held([&] { EXPECT_EQ(model->DeleteObject(t1, nullptr), Kx::Success); });
  ASSERT_TRUE(True("the outer trim deleted"));
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(True("its deletion undone"));
  // (A check loads a model, which ends the redo of what was undone before it.)
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(True("the intersection's trim undone and redone"));
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(True("the intersection's trim undone"));
  Held([&] { EXPECT_EQ(x->TrimCurve2(Kx::TrimKeepOther), Kx::Success); });
  // Untrimming the intersection's piece leaves the other trim's input hidden: it still cuts it.
  Held([&] { EXPECT_EQ(x->TrimCurve2(Kx::TrimNone), Kx::Success); });
  EXPECT_EQ(t2->HasBeenTrimmed(), 1);
  ASSERT_TRUE(True("the intersection's trim removed"));
}

// Deleting a vertex that a curve holds: the vertex leaves the curve, whose shape stays finite, and the
// model saves and loads before and after undo.
TEST_F(KxWholeModelEditsTest, DeletingAVertexACurveHoldsLeavesAModelThatSavesAndLoads) {
  KxWholeCVCurve* c = Curve({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 3, 0}, {6, 0, 0}}, 3);
  new KxWholeOffsetCurve(model, c, 0.5);
  ReferenceTarget* cv = c->EditableCVId(1);
  Held([&] { EXPECT_EQ(model->DeleteObject(cv, nullptr), Kx::Success); });
  EXPECT_EQ(c->EditableCVCount(), 4);
  Interval valid = InfiniteTimeInterval;
  ZqCurve* kernel = c->GetCurve(0, valid);
  ASSERT_NE(kernel, nullptr);
  TqGePoint3d mid;
  double start = 0, end = 0;
  kernel->ParameterRange(start, end);
  kernel->Evaluate(0.5 * (start + end), mid);
  EXPECT_TRUE(std::isfinite(mid.x) && std::isfinite(mid.y));
  ASSERT_TRUE(True("the vertex deleted"));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(c->EditableCVId(1), cv);
  ASSERT_TRUE(True("its deletion undone"));
}

// Deleting the trimmed curve a point or an intersection made: the model saves, before and after undo.
TEST_F(KxWholeModelEditsTest, DeletingATrimmedCurveLeavesAModelThatSaves) {
  const char* names[] = {"cut by a curve parameter point", "curve 1 of an intersection",
                         "line 2 of an intersection"};
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(names[variant]);
    KxWholeCVCurve* c = Curve({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 3, 0}}, 3);
    KxWholeCVCurve* other = Curve({{2, -5, 0}, {2, 5, 0}});
    KxCurve* trimmed = nullptr;
    if (variant == 0) {
      auto* p = new KxCurveParameterPoint(model, c, 0.5, KxOffsetXYZ, 0);
      p->TrimCurve(Kx::TrimKeep);
      trimmed = p->TrimmedCurve();
    } else {
      auto* x = new KxCurveCurveIntersectionPoint(model, c, 0.5, other, 0.5);
      if (variant == 1) x->TrimCurve1(Kx::TrimKeep);
      if (variant == 2) x->TrimCurve2(Kx::TrimKeep);
      trimmed = variant == 1 ? x->TrimmedCurve1() : x->TrimmedCurve2();
    }
    ASSERT_NE(trimmed, nullptr);
    ASSERT_TRUE(True("trimmed"));
    Held([&] { EXPECT_EQ(model->DeleteObject(trimmed, nullptr), Kx::Success); });
    ASSERT_TRUE(True("the trimmed curve deleted"));
    ASSERT_TRUE(theHold.Restore());
    ASSERT_TRUE(True("its deletion undone"));
  }
}

// A mirror curve with an offset curve, a transform curve and a point on it: each edit of the input,
// the mirror and its trims, and each undo, leaves what a fresh load shows.
TEST_F(KxWholeModelEditsTest, WhatIsBuiltOnAMirrorCurveAgreesWithAFreshLoadThroughEditsAndUndo) {
  KxWholeCVCurve* c = Curve({{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 3, 0}}, 3);
  auto* mirror = new KxWholeMirrorCurve(model, c, wholemodel::Assign(TqGeMatrix3d()), KxMirrorX, 1.0);
  new KxWholeOffsetCurve(model, mirror, 0.2);
  new KxWholeTransformCurve(model, mirror, wholemodel::Assign(TqGeMatrix3d()));
  auto* on = new KxCurveParameterPoint(model, mirror, 0.5, KxOffsetXYZ, 0);
  ASSERT_TRUE(True("made"));
  SetAnimateMode(true);
  dynamic_cast<KxCV*>(c->EditableCVId(1))->SetCV(10, ZqControlVertex(1, 5, 0, 1));
  SetAnimateMode(false);
  ASSERT_TRUE(True("the input's vertex keyed at 10"));
  TqGeMatrix3d moved;
  moved.setToTranslation(TqGeVector3d(1, 2, 0));
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"a vertex moved",
       [&] { dynamic_cast<KxCV*>(c->EditableCVId(2))->SetCV(0, ZqControlVertex(3, -4, 0, 1)); }},
      {"the mirror's offset", [&] { mirror->SetOffset(0, 3.0); }},
      {"the mirror's axis", [&] { mirror->SetAxis(KxMirrorY); }},
      {"the mirror's transform", [&] { mirror->SetTransform(0, wholemodel::Assign(moved)); }},
      {"the point trims the mirror", [&] { on->TrimCurve(Kx::TrimKeep); }},
      {"a new input",
       [&] {
         mirror->SetInputCurve(Curve({{0, 0, 0}, {5, 5, 0}}));
       }},
      {"the input deleted", [&] { model->DeleteObject(c, nullptr); }},
  };
  // (A check loads a model, which ends the redo of what was undone before it: redo comes first.)
  for (const auto& [name, edit] : edits) {
    Held(edit);
    ASSERT_TRUE(True(name));
    ASSERT_TRUE(theHold.Restore());
    ASSERT_TRUE(theHold.Redo());
    ASSERT_TRUE(True((std::string(name) + ", undone and redone").c_str()));
    ASSERT_TRUE(theHold.Restore());
    ASSERT_TRUE(True((std::string(name) + ", undone").c_str()));
  }
}

// A fillet whose keyed radius is too large at 0 and right at 20: whichever time is asked first, the
// failure at 0 narrows the caller to where the radius stays as it is, and the fillet is there at 20.
TEST_F(KxWholeModelEditsTest, AFilletTooLargeAtFirstIsBuiltOnceItsRadiusComesRight) {
  for (const bool zeroFirst : {true, false}) {
    SCOPED_TRACE(zeroFirst ? "asked at 0 first" : "asked at 20 first");
    KxWholeCVCurve* a = Curve({{0, 0, 0}, {10, 0, 0}});
    KxWholeCVCurve* b = Curve({{0, 0, 0}, {0, 10, 0}});
    auto* fillet = new KxWholeFilletCurve(model, a, 0.9, b, 0.9, 100.0);
    SetAnimateMode(true);
    fillet->SetRadius(20, 1.0);
    SetAnimateMode(false);
    for (const int t : zeroFirst ? std::vector<int>{0, 20} : std::vector<int>{20, 0}) {
      Interval valid = InfiniteTimeInterval;
      ZqCurve* curve = fillet->GetCurve(t, valid);
      EXPECT_EQ(curve != nullptr, t == 20) << t;
      EXPECT_TRUE(valid.InInterval(t)) << t;
      EXPECT_FALSE(valid.InInterval(t == 0 ? 20 : 0)) << t;
    }
    ASSERT_TRUE(True("animated", {0, 10, 20}));
  }
}

// A point that has no position while an animated input narrows it (two lines that do not meet while
// one is keyed; a fillet too large until its radius key): when that input is deleted the point, which
// has nothing to be made free from, keeps nothing the input narrowed. It answers no point over all
// time, as a fresh load and an undo and redo of the deletion do (it once kept the interval of its last
// build, so the model, its undo and its file disagreed).
TEST_F(KxWholeModelEditsTest, APointWithoutPositionForgetsWhatADeletedInputNarrowed) {
  struct Case {
    const char* name;
    // Makes the point; answers the input to delete.
    std::function<KxCurve*(KxPoint*&)> make;
  };
  const Case cases[] = {
      {"intersection of lines that never meet, one keyed",
       [&](KxPoint*& point) -> KxCurve* {
         KxWholeCVCurve* still = Curve({{0, 0, 0}, {10, 0, 0}});
         KxWholeCVCurve* keyed = Curve({{0, 5, 0}, {10, 5, 0}});
         SetAnimateMode(true);
         dynamic_cast<KxCV*>(keyed->EditableCVId(1))->SetCV(10, ZqControlVertex(10, 6, 0, 1));
         SetAnimateMode(false);
         point = new KxCurveCurveIntersectionPoint(model, still, 0.5, keyed, 0.5);
         return keyed;
       }},
      {"parameter point on a fillet too large until its radius key",
       [&](KxPoint*& point) -> KxCurve* {
         KxWholeCVCurve* a = Curve({{0, 0, 0}, {10, 0, 0}});
         KxWholeCVCurve* b = Curve({{0, 0, 0}, {0, 10, 0}});
         auto* fillet = new KxWholeFilletCurve(model, a, 0.9, b, 0.9, 100.0);
         SetAnimateMode(true);
         fillet->SetRadius(20, 1.0);
         SetAnimateMode(false);
         point = new KxCurveParameterPoint(model, fillet, 0.5, KxOffsetXYZ, 0);
         return fillet;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxPoint* point = nullptr;
    KxCurve* input = c.make(point);
    Interval valid = InfiniteTimeInterval;
    ASSERT_EQ(point->GetPoint(0, valid), nullptr);
    ASSERT_FALSE(valid.InInterval(20)) << "the input narrows the point at 0";
    Held([&] { model->DeleteObject(input, nullptr); });
    ASSERT_GE(model->ObjectListPosition(point->ObjectId()), 0) << "the point stays";
    for (const int t : {0, 20, 10, 0}) {
      Interval after = InfiniteTimeInterval;
      EXPECT_EQ(point->GetPoint(t, after), nullptr) << t;
      EXPECT_EQ(after, InfiniteTimeInterval) << t;
    }
    ASSERT_TRUE(True("the input deleted"));
    ASSERT_TRUE(theHold.Restore());
    ASSERT_TRUE(theHold.Redo());
    ASSERT_TRUE(True("the deletion undone and redone"));
    ASSERT_TRUE(theHold.Restore());
    ASSERT_TRUE(True("the deletion undone"));
  }
}

}  // namespace
