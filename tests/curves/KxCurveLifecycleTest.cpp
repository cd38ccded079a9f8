// A curve whose parent goes: made free through the registered free-curve maker (under undo), kept as
// it is when it cannot be made free, a hidden trim input deleted while its trimmed successor carries
// the shape on; the trimmed curve made free when its generator is replaced; deletion sets.
#include <gtest/gtest.h>

#include "core/KxObjectIdSet.h"
#include "curves/CurveTestObjects.h"
#include "kernel/ZqCurve.h"

namespace {

using curvetest::CurveFixture;
using curvetest::LineCurve;
using curvetest::TestGenerator;

// Hangs a child curve on a parent, then deletes or replaces what a curve depends on and checks
// which objects stay listed and where their shapes end. The free-curve maker decides the outcome:
// with one set, a dependent curve that can be built gives way to a new free curve; without one it
// is kept. The maker is set on the class and not on a curve, so it must be in place before the
// deletion. Free curves are found by their tag 99 or as the one curve that is neither parent nor
// child.
class KxCurveLifecycleTest : public CurveFixture {
 protected:
  KxCurveLifecycleTest() {
    parent = new LineCurve(model, &m_segment);
    child = new LineCurve(model, &m_segment);
    child->SetName(L"Child");
    child->SetParent(parent);
  }
  // The curve in the model's list that is neither parent nor child, when there is one.
  KxCurve* Newcomer() {
    // Takes the first match in list order, so it suits tests that add at most one further curve.
    for (int i = 0; i < model->ObjectListCount(); ++i) {
      KxCurve* c = KxCurve::Cast(model->GetObject(model->ObjectListEntry(i)));
      if (c != nullptr && c != parent && c != child) return c;
    }
    return nullptr;
  }
  static double EndX(KxCurve* curve) {
    ZqCurve* c = CurveAt(curve);
    TqGePoint3d p;
    // A missing curve or a failed evaluation gives -1, which cannot be mistaken for an end on the
    // segment, as that runs from x = 0 to 10.
    if (c == nullptr || c->Evaluate(End(c), p) != ZqI::eOk) return -1;
    return p.x;
  }

  const ZqCVCurve m_segment = curvetest::Segment();
  LineCurve* parent = nullptr;
  LineCurve* child = nullptr;
};

TEST_F(KxCurveLifecycleTest, WithoutAFreeCurveClassTheCurveIsKept) {
  ASSERT_EQ(model->DeleteObject(0, parent->ObjectId(), nullptr, 1), Kx::Success);
  EXPECT_TRUE(Listed(child));
  EXPECT_EQ(child->IsAboutToBeDeleted(), 0);
  // The reference to the deleted parent is emptied, while the child's own shape still ends at x =
  // 10.
  EXPECT_EQ(child->Parent(), nullptr);
  EXPECT_EQ(Newcomer(), nullptr);
  EXPECT_EQ(EndX(child), 10.0);
}

TEST_F(KxCurveLifecycleTest, ACurveThatCannotBeBuiltIsKept) {
  KxCurve::SetFreeCurveMaker(&curvetest::MakeFreeLine);
  // With the maker set, the missing kernel curve is all that stands in the way. The old curve may
  // go only once a free one exists to replace it.
  child->SetShape(nullptr);
  EXPECT_EQ(child->MakeNonDependent(0), nullptr);
  EXPECT_TRUE(Listed(child));
  EXPECT_EQ(child->IsAboutToBeDeleted(), 0);
  EXPECT_EQ(Newcomer(), nullptr);
}

TEST_F(KxCurveLifecycleTest, AParentsDeletionMakesTheCurveFreeUnderUndo) {
  KxCurve::SetFreeCurveMaker(&curvetest::MakeFreeLine);
  // Read while the child is still listed; the free curve is expected to take over this id along
  // with the name.
  const unsigned long persistentId = child->PersistentId();
  theHold.Begin();
  ASSERT_EQ(model->DeleteObject(0, parent->ObjectId(), nullptr, 1), Kx::Success);
  theHold.Accept(L"delete");
  EXPECT_FALSE(Listed(child));
  auto* free = dynamic_cast<LineCurve*>(Newcomer());
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->tag, 99);
  EXPECT_STREQ(free->Name(), L"Child");
  EXPECT_EQ(free->PersistentId(), persistentId);
  EXPECT_EQ(free->Parent(), nullptr);
  EXPECT_EQ(EndX(free), 10.0);

  // Undo has to bring back both curves and the link between them, clear the child's deletion mark
  // and take the free curve off the list. The old pointers are used again here, so deleted objects
  // must stay in memory while the undo step can reach them.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(Listed(child));
  EXPECT_TRUE(Listed(parent));
  EXPECT_EQ(child->Parent(), parent);
  EXPECT_EQ(child->IsAboutToBeDeleted(), 0);
  EXPECT_FALSE(Listed(free));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_FALSE(Listed(child));
  EXPECT_TRUE(Listed(free));
}

TEST_F(KxCurveLifecycleTest, AHiddenInputGoesAndItsTrimmedSuccessorKeepsTheShape) {
  for (const bool withMaker : {false, true}) {
    SCOPED_TRACE(withMaker ? "free curves can be made" : "no free curve class");
    KxCurve::SetFreeCurveMaker(withMaker ? &curvetest::MakeFreeLine : nullptr);
    auto* p = new LineCurve(model, &m_segment);
    auto* w = new LineCurve(model, &m_segment);
    w->SetParent(p);
    auto* g = new TestGenerator(model, w, 0.4);
    g->TrimCurve(Kx::TrimKeep);
    KxCurve* trimmed = g->Trimmed();
    ASSERT_EQ(model->DeleteObject(0, p->ObjectId(), nullptr, 1), Kx::Success);
    EXPECT_FALSE(Listed(w));
    if (withMaker) {
      EXPECT_FALSE(Listed(trimmed));
      ASSERT_EQ(g->Trimmed(), nullptr);
      KxCurve* free = nullptr;
      // Searched by tag, because p and w are also neither parent nor child and Newcomer would
      // return one of them.
      for (int i = 0; i < model->ObjectListCount(); ++i) {
        auto* c = dynamic_cast<LineCurve*>(model->GetObject(model->ObjectListEntry(i)));
        if (c != nullptr && c->tag == 99) free = c;
      }
      ASSERT_NE(free, nullptr);
      // Trimmed at 0.4 of a segment running to x = 10, the curve ends at 4; the untrimmed input
      // would give 10.
      EXPECT_EQ(EndX(free), 4.0) << "the trimmed shape";
      EXPECT_EQ(free->IsTopLevel(), 1);
    } else {
      EXPECT_TRUE(Listed(trimmed));
      EXPECT_EQ(trimmed->BaseCurve(), nullptr);
      // Drops what is cached first, as the request could otherwise return the shape built while
      // the input was still there.
      trimmed->Invalidate(0);
      EXPECT_EQ(CurveAt(trimmed), nullptr) << "without its input it has no shape, and does not crash";
    }
  }
}

TEST_F(KxCurveLifecycleTest, AReplacedGeneratorFreezesTheTrim) {
  KxCurve::SetFreeCurveMaker(&curvetest::MakeFreeLine);
  auto* g = new TestGenerator(model, child, 0.3);
  g->TrimCurve(Kx::TrimKeep);
  KxCurve* trimmed = g->Trimmed();
  // Trims at 0.9, so its result would end at 9. The 3.0 expected below can only come from the old
  // generator's 0.3.
  auto* successor = new TestGenerator(model, child, 0.9);
  ASSERT_EQ(model->ReplaceObject(0, g, successor), Kx::Success);
  EXPECT_FALSE(Listed(trimmed));
  KxCurve* free = nullptr;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    auto* c = dynamic_cast<LineCurve*>(model->GetObject(model->ObjectListEntry(i)));
    if (c != nullptr && c->tag == 99) free = c;
  }
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(EndX(free), 3.0);
}

TEST_F(KxCurveLifecycleTest, DeletingATrimmedCurveTakesItsInputAlong) {
  auto* g = new TestGenerator(model, child, 0.3);
  g->TrimCurve(Kx::TrimKeep);
  KxObjectIdSet alsoDelete, owned;
  ASSERT_EQ(g->Trimmed()->DeleteAlsoIdSet(alsoDelete, owned), Kx::Success);
  EXPECT_EQ(alsoDelete.Count(), 1);
  EXPECT_EQ(alsoDelete.Contains(child->ObjectId()), 1);
  // Fresh sets, so that the child entered by the first call is not counted again. The parent has a
  // dependent but no trim input, and its set stays empty.
  KxObjectIdSet none, ownedToo;
  parent->DeleteAlsoIdSet(none, ownedToo);
  EXPECT_EQ(none.Count(), 0);
}

}  // namespace
