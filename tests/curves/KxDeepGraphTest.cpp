// Deep dependency graphs of curves: trims of trims and blends of blends check their inputs for cycles
// in time that follows the objects (depth 64 builds in milliseconds, and a cycle is still found at the
// bottom); an edit of the root of a long chain reaches its tail; and chains thousands of levels deep
// build, follow an edit, undo, save, load and delete on a small stack, so nothing recurses per level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "curves/CurveTestObjects.h"
#include "curves/KxBlendCurve.h"
#include "curves/KxMirrorCurve.h"
#include "curves/KxTransformCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "geom/TqGeMatrix3d.h"
#include "host/AnimateMode.h"
#include "host/SceneFile.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqCurve.h"
#include "params/KxCV.h"
#include "params/KxCurveParameterPoint.h"
#include "params/KxTransform.h"
#include "support/BoundedStack.h"

namespace {

using curvetest::CurveFixture;

// Far below what a recursion per level needs at kDeep levels (hundreds of bytes a level in every
// build), far above what the work needs when it does not recurse.
constexpr size_t kSmallStack = 1u << 18;
constexpr int kDeep = 3000;

ZqCVCurve Cubic() {
  const ZqControlVertex cvs[4] = {{0, 0, 0, 1}, {1, 2, 0, 1}, {3, 1, 0, 1}, {4, 3, 0, 1}};
  const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  return ZqCVCurve(3, 4, cvs, 8, knots, false);
}

SetXFormPacket Translation(double dx) {
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(dx, 0, 0));
  return MakeAssignPacket(KxTransform::OvrexMat(m));
}

class KxDeepGraphTest : public CurveFixture {
 protected:
  KxDeepGraphTest() { root = new KxWholeCVCurve(model, Cubic()); }

  // The point at the middle of curve's parameter range at t, or NaNs when it cannot be built.
  static TqGePoint3d Middle(KxCurve* curve, int t = 0) {
    ZqCurve* c = CurveAt(curve, t);
    TqGePoint3d p(NAN, NAN, NAN);
    if (c != nullptr) c->Evaluate(0.5 * (Start(c) + End(c)), p);
    return p;
  }

  // Moves the root's second vertex up by dy.
  void LiftRoot(double dy) {
    auto* cv = dynamic_cast<KxCV*>(root->EditableCVId(1));
    ASSERT_NE(cv, nullptr);
    ASSERT_EQ(cv->SetCV(0, ZqControlVertex(1, 2 + dy, 0, 1)), Kx::Success);
  }

  KxWholeCVCurve* root = nullptr;
};

TEST_F(KxDeepGraphTest, TrimsOfTrimsStayCheapAndTheCycleAtTheBottomIsFound) {
  // Each point trims the piece the one before left: every piece is reached through its input and
  // through its trim point, so a check that walks every path doubles with each level.
  KxCurve* tail = root;
  std::vector<KxCurveParameterPoint*> points;
  for (int i = 0; i < 64; ++i) {
    auto* p = new KxCurveParameterPoint(model, tail, 0.99, KxOffsetXYZ, 0);
    ASSERT_EQ(p->TrimCurve(Kx::TrimKeep), Kx::Success) << i;
    ASSERT_NE(p->TrimmedCurve(), nullptr) << i;
    tail = p->TrimmedCurve();
    points.push_back(p);
  }
  // The last piece ends at the last point.
  ZqCurve* c = CurveAt(tail);
  ASSERT_NE(c, nullptr);
  Interval valid = InfiniteTimeInterval;
  TqGePoint3d* at = points.back()->GetPoint(0, valid);
  ASSERT_NE(at, nullptr);
  TqGePoint3d a, b;
  c->Evaluate(Start(c), a);
  c->Evaluate(End(c), b);
  EXPECT_LT(std::min(a.distanceTo(*at), b.distanceTo(*at)), 1e-6);
  // The first point put on the last piece would depend on itself, 64 levels down.
  EXPECT_EQ(points.front()->SetInputCurve(tail), Kx::Failure);
}

TEST_F(KxDeepGraphTest, BlendsOfBlendsStayCheapAndTheCycleAtTheBottomIsFound) {
  // Each blend joins the two before it: the graph is a ladder of diamonds.
  const ZqCVCurve first = curvetest::Line({0, 0, 0}, {1, 0, 0});
  const ZqCVCurve second = curvetest::Line({2, 1, 0}, {3, 1, 0});
  KxCurve* a = new KxWholeCVCurve(model, first);
  KxCurve* b = new KxWholeCVCurve(model, second);
  std::vector<KxWholeBlendCurve*> blends;
  for (int i = 0; i < 64; ++i) {
    auto* c = new KxWholeBlendCurve(model, b, 1.0, a, 0.0);
    blends.push_back(c);
    a = b;
    b = c;
  }
  KxWholeBlendCurve* last = blends.back();
  EXPECT_EQ(last->SetInputToCurve(a, ZqCurveEndId()), Kx::Success);
  // The last blend leaves the end of its from curve.
  ZqCurve* blend = CurveAt(last);
  ZqCurve* from = CurveAt(last->InputFromCurve());
  ASSERT_NE(blend, nullptr);
  ASSERT_NE(from, nullptr);
  TqGePoint3d p, q;
  blend->Evaluate(Start(blend), p);
  from->Evaluate(End(from), q);
  EXPECT_LT(p.distanceTo(q), 1e-9);
  EXPECT_EQ(blends.front()->SetInputToCurve(last, ZqCurveEndId()), Kx::Failure);
  EXPECT_EQ(blends.front()->SetInputFromCurve(blends[32], ZqCurveEndId()), Kx::Failure);
}

TEST_F(KxDeepGraphTest, AnEditOfTheRootReachesTheTailOfALongChain) {
  // Deeper than any nesting limit of messages would let through.
  constexpr int kLevels = 2000;
  KxCurve* tail = root;
  for (int i = 0; i < kLevels; ++i) tail = new KxWholeTransformCurve(model, tail, Translation(0.001));
  const TqGePoint3d before = Middle(tail);
  EXPECT_NEAR(before.x, Middle(root).x + kLevels * 0.001, 1e-5);
  theHold.Begin();
  LiftRoot(1.0);
  theHold.Accept(L"lift");
  const TqGePoint3d lifted = Middle(tail);
  EXPECT_NEAR(lifted.x, Middle(root).x + kLevels * 0.001, 1e-5);
  EXPECT_NEAR(lifted.y, Middle(root).y, 1e-9);
  EXPECT_GT(lifted.y, before.y + 0.1);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_NEAR(Middle(tail).y, before.y, 1e-9);
}

struct ChainKind {
  const char* name;
  std::function<KxCurve*(KxModel*, KxCurve*)> next;
  // Where the tail's middle lies for the root's middle p after kDeep levels.
  std::function<TqGePoint3d(TqGePoint3d)> tailOf;
};

TEST_F(KxDeepGraphTest, AChainOnAnAnimatedRootBuildsAtEachTimeAskedInAnyOrder) {
  // The root's vertex is keyed: each time asked builds the whole chain at that time, the tail first
  // or the root first.
  constexpr int kLevels = 200;
  auto* cv = dynamic_cast<KxCV*>(root->EditableCVId(1));
  ASSERT_NE(cv, nullptr);
  SetAnimateMode(true);
  cv->SetCV(10, ZqControlVertex(1, 2, 0, 1));
  cv->SetCV(20, ZqControlVertex(1, 6, 0, 1));
  SetAnimateMode(false);
  KxCurve* tail = root;
  for (int i = 0; i < kLevels; ++i) tail = new KxWholeTransformCurve(model, tail, Translation(0.001));
  for (bool tailFirst : {true, false}) {
    for (int t : {10, 20, 15, 10, 20}) {
      SCOPED_TRACE(testing::Message() << "t " << t << (tailFirst ? " tail first" : " root first"));
      const TqGePoint3d atTail = tailFirst ? Middle(tail, t) : TqGePoint3d();
      const TqGePoint3d atRoot = Middle(root, t);
      const TqGePoint3d tailPoint = tailFirst ? atTail : Middle(tail, t);
      EXPECT_LT(tailPoint.distanceTo(TqGePoint3d(atRoot.x + kLevels * 0.001, atRoot.y, atRoot.z)), 1e-6);
    }
  }
  EXPECT_GT(Middle(root, 20).y, Middle(root, 10).y + 1.0);
}

TEST_F(KxDeepGraphTest, DeepChainsBuildFollowUndoSaveLoadAndDeleteOnASmallStack) {
  static_assert(kDeep % 2 == 0, "an even number of mirrors in one plane is the identity");
  const ChainKind kinds[] = {
      {"transform",
       [](KxModel* m, KxCurve* c) -> KxCurve* { return new KxWholeTransformCurve(m, c, Translation(0.001)); },
       [](TqGePoint3d p) { return TqGePoint3d(p.x + kDeep * 0.001, p.y, p.z); }},
      {"mirror",
       [](KxModel* m, KxCurve* c) -> KxCurve* {
         return new KxWholeMirrorCurve(m, c, MakeAssignPacket(KxTransform::OvrexMat(TqGeMatrix3d())),
                                       KxMirrorX, 0.5);
       },
       [](TqGePoint3d p) { return p; }},
  };
  // The root's deletion makes its first dependent a free curve of its shape (the fixture takes the
  // maker away; it gives it back afterwards).
  KxCurve::SetFreeCurveMaker(&KxWholeCVCurve::MakeFreeCurve);
  for (const ChainKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    auto* chainModel = new KxModel();
    const int slot = holder.Add(chainModel);
    auto* base = new KxWholeCVCurve(chainModel, Cubic());
    KxCurve* tail = base;
    for (int i = 0; i < kDeep; ++i) tail = kind.next(chainModel, tail);
    ASSERT_TRUE(boundedstack::RunOnStack(kSmallStack, [&] {
      const TqGePoint3d expected = kind.tailOf(Middle(base));
      EXPECT_LT(Middle(tail).distanceTo(expected), 1e-6);

      theHold.Begin();
      auto* cv = dynamic_cast<KxCV*>(base->EditableCVId(1));
      ASSERT_NE(cv, nullptr);
      cv->SetCV(0, ZqControlVertex(1, 4, 0, 1));
      theHold.Accept(L"lift");
      EXPECT_LT(Middle(tail).distanceTo(kind.tailOf(Middle(base))), 1e-6);
      ASSERT_TRUE(theHold.Restore());
      EXPECT_LT(Middle(tail).distanceTo(expected), 1e-6);

      // The file holds the whole chain; its tail evaluates after loading.
      std::vector<uint8_t> bytes;
      std::string error;
      ASSERT_TRUE(SceneFile::Save(chainModel, bytes, {}, &error)) << error;
      ReferenceTarget* loaded = SceneFile::Load(bytes, &error);
      ASSERT_NE(loaded, nullptr) << error;
      const int loadedSlot = holder.Add(loaded);
      auto* loadedModel = dynamic_cast<KxModel*>(loaded);
      ASSERT_NE(loadedModel, nullptr);
      KxCurve* loadedTail = nullptr;
      for (int i = loadedModel->ObjectListCount() - 1; i >= 0 && loadedTail == nullptr; --i)
        loadedTail = dynamic_cast<KxCurve*>(loadedModel->ObjectListEntry(i));
      ASSERT_NE(loadedTail, nullptr);
      EXPECT_LT(Middle(loadedTail).distanceTo(expected), 1e-6);
      holder.Release(loadedSlot);

      // Deleting the root leaves the chain on a free copy of it; undo puts the root back.
      theHold.Begin();
      ASSERT_EQ(chainModel->DeleteObject(base, nullptr), Kx::Success);
      theHold.Accept(L"delete");
      EXPECT_LT(Middle(tail).distanceTo(expected), 1e-6);
      ASSERT_TRUE(theHold.Restore());
      EXPECT_LT(Middle(tail).distanceTo(expected), 1e-6);
      theHold.Flush();
      holder.Release(slot);
    }));
  }
}

}  // namespace
