// The UV-loft through the model: a network of iso-curves gives its patch back, the surface passes
// through every curve, a network that does not meet builds nothing and shows the error display; lazy
// rebuilds counted; list edits with their references, parent deletion, undo and redo; the refining
// curves in both directions; corner points; scene round trips and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LoftTestSupport.h"
#include "core/KxModel.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "params/KxCV.h"
#include "surfaces/CVSurfaceTestSupport.h"
#include "ui/KxUIUVLoftSurface.h"

namespace {

using namespace lofttest;

// Each test builds a network of curves from a known patch, hands it to a loft and compares the
// result with that patch. Network fills u and v, and NewUVLoft then appends them in the same
// order, so Network has to run first. List edits made on a loft do not touch these two vectors.
class KxUVLoftSurfaceTest : public LoftFixture {
 protected:
  // U curves: iso-curves of the patch at u = us (they run along V); V curves at v = vs.
  void Network(const ZqSurface& patch, const std::vector<double>& us, const std::vector<double>& vs) {
    // A test may call Network repeatedly, as the undo test does once per case; without clearing,
    // the next loft would also receive the curves of the earlier networks.
    u.clear();
    v.clear();
    for (double a : us) {
      ZqCVCurve c;
      EXPECT_EQ(patch.UIsoCurve(a, c), ZqI::eOk);
      u.push_back(NewCurve(c));
    }
    for (double b : vs) {
      ZqCVCurve c;
      EXPECT_EQ(patch.VIsoCurve(b, c), ZqI::eOk);
      v.push_back(NewCurve(c));
    }
  }
  // The type parameter lets a test put in a loft that counts its builds. The checks use EXPECT
  // because gtest's ASSERT macros cannot be used in a function that returns a value.
  template <class Loft = KxUVLoftSurface>
  Loft* NewUVLoft() {
    auto* loft = new Loft(model);
    for (KxCurve* c : u) EXPECT_EQ(loft->AppendUCurve(c), Kx::Success);
    for (KxCurve* c : v) EXPECT_EQ(loft->AppendVCurve(c), Kx::Success);
    return loft;
  }

  // In the order of the parameters given to Network: with us = {0.0, 0.5, 1.0}, u[1] is the
  // iso-curve at 0.5.
  std::vector<KxCurve*> u, v;
};

// A snapshot of both lists by pointer and order. Equality means the very same curve objects, so an
// undo that brought back equal copies would not pass.
struct Lists {
  std::vector<KxCurve*> u, v;
  bool operator==(const Lists& o) const { return u == o.u && v == o.v; }
};

Lists ListsOf(KxUVLoftSurface* s) {
  Lists l;
  for (int i = 0; i < s->UCurveCount(); ++i) l.u.push_back(s->GetUCurve(i));
  for (int i = 0; i < s->VCurveCount(); ++i) l.v.push_back(s->GetVCurve(i));
  return l;
}

// Checks the slot layout: the base class's slots first, then one per U curve, then one per V
// curve. With three U curves, V curve 0 sits at base + 3. The count is asserted first so that the
// loops do not ask for slots that are absent; that ASSERT leaves only this helper, and the calling
// test goes on.
void ExpectSlotsInStep(KxUVLoftSurface* s) {
  const int base = s->KxSurface::ReferenceSlotCount();
  ASSERT_EQ(s->ReferenceSlotCount(), base + s->UCurveCount() + s->VCurveCount());
  for (int i = 0; i < s->UCurveCount(); ++i)
    EXPECT_EQ(s->ReferenceSlotTarget(base + i), s->GetUCurve(i)->ObjectId());
  for (int i = 0; i < s->VCurveCount(); ++i)
    EXPECT_EQ(s->ReferenceSlotTarget(base + s->UCurveCount() + i), s->GetVCurve(i)->ObjectId());
}

TEST_F(KxUVLoftSurfaceTest, IsoCurvesOfABicubicPatchGiveThePatchBackAndTheSurfaceMeetsEveryCurve) {
  std::unique_ptr<ZqSurface> patch = surfacetest::CurvedPatch();
  Network(*patch, {0.0, 0.35, 0.7, 1.0}, {0.0, 0.25, 0.6, 1.0});
  KxUVLoftSurface* loft = NewUVLoft();
  ZqSurface* s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  // 441 points compared at equal parameters, so the loft must reproduce the patch's
  // parametrization as well as its shape, even though the curves are unevenly spaced.
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j)
      EXPECT_LT(At(*s, i / 20.0, j / 20.0).distanceTo(At(*patch, i / 20.0, j / 20.0)), 1e-9)
          << i << ", " << j;
  }
  for (KxCurve* c : u) EXPECT_LT(LargestDistance(*s, *CurveAt(c)), 1e-7);
  for (KxCurve* c : v) EXPECT_LT(LargestDistance(*s, *CurveAt(c)), 1e-7);
}

TEST_F(KxUVLoftSurfaceTest, BuildsLazilyAndFollowsAMovedCurve) {
  // Four spans each way: the first vertex of a boundary iso-curve reaches no crossing but the corner.
  std::unique_ptr<ZqSurface> patch = cvsurfacetest::Bicubic(7);
  // Every curve is crossed at 0, 0.5 and 1. If the vertex edit below also moved the point at 0.5,
  // a second crossing would come apart and matching the two corners would not restore the network.
  Network(*patch, {0.0, 0.5, 1.0}, {0.0, 0.5, 1.0});
  auto* loft = NewUVLoft<CountingUVLoft>();
  ASSERT_NE(SurfaceAt(loft), nullptr);
  // Asking again, for the surface or for the mesh, must reuse the first result: the count stays at
  // 1.
  SurfaceAt(loft);
  loft->GetMesh(0, KxMeshView);
  EXPECT_EQ(loft->builds, 1);
  // The corner vertex of the first U curve lifted: the network no longer meets there, until the first
  // V curve's corner follows.
  auto* first = dynamic_cast<KxCVCurve*>(u[0]);
  auto* cross = dynamic_cast<KxCVCurve*>(v[0]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(cross, nullptr);
  // Index 0 is the shared corner on both curves: u[0] starts at v = 0 and v[0] starts at u = 0,
  // which is the same point of the patch.
  KxCV* a = dynamic_cast<KxCV*>(first->EditableCVId(0));
  KxCV* b = dynamic_cast<KxCV*>(cross->EditableCVId(0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->SetCV(0, ZqControlVertex(0, 0, 2, 1));
  // Moving a vertex builds nothing by itself. The next request does, and a build that fails counts
  // too, which takes the count to 2.
  EXPECT_EQ(loft->builds, 1);
  EXPECT_EQ(SurfaceAt(loft), nullptr);
  EXPECT_EQ(loft->builds, 2);
  EXPECT_NE(loft->GetErrorMesh(0), nullptr);
  // The same position and weight as on the U curve, so the two curves meet again and the third
  // build succeeds.
  b->SetCV(0, ZqControlVertex(0, 0, 2, 1));
  ZqSurface* s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(loft->builds, 3);
  EXPECT_LT(LargestDistance(*s, *CurveAt(u[0])), 1e-7);
  EXPECT_LT(LargestDistance(*s, *CurveAt(v[0])), 1e-7);
}

TEST_F(KxUVLoftSurfaceTest, CurvesThatDoNotMeetOrTooFewCurvesBuildNothingAndShowTheErrorDisplay) {
  std::unique_ptr<ZqSurface> patch = surfacetest::CurvedPatch();
  // Two U curves but a single V curve: one direction is short, so there is no surface yet.
  Network(*patch, {0.0, 1.0}, {0.0});
  KxUVLoftSurface* loft = NewUVLoft();
  EXPECT_EQ(SurfaceAt(loft), nullptr);
  // A line above the patch's v = 1 edge meets neither U curve.
  loft->AppendVCurve(NewCurve(curvetest::Line(TqGePoint3d(0, 10, 5), TqGePoint3d(10, 10, 5))));
  EXPECT_EQ(SurfaceAt(loft), nullptr);
  EXPECT_NE(loft->GetErrorMesh(0), nullptr);
  // The stray line was appended after v[0], hence index 1. Replacing it with the real edge shows
  // that the same loft recovers from a failed build.
  loft->DeleteVCurve(1);
  ZqCVCurve edge;
  ASSERT_EQ(patch->VIsoCurve(1.0, edge), ZqI::eOk);
  loft->AppendVCurve(NewCurve(edge));
  EXPECT_NE(SurfaceAt(loft), nullptr);
}

TEST_F(KxUVLoftSurfaceTest, AppendingAUCurveMovesTheVReferencesAndKeepsTheVCurves) {
  std::unique_ptr<ZqSurface> patch = surfacetest::CurvedPatch();
  Network(*patch, {0.0, 1.0}, {0.0, 0.5, 1.0});
  KxUVLoftSurface* loft = NewUVLoft();
  const int base = loft->KxSurface::ReferenceSlotCount();
  // Two U curves take base + 0 and base + 1, so the first V curve starts at base + 2. Inserting a
  // third U curve must push it to base + 3 while it stays V curve 0.
  EXPECT_EQ(loft->ReferenceSlotTarget(base + 2), v[0]->ObjectId());
  ZqCVCurve middle;
  ASSERT_EQ(patch->UIsoCurve(0.5, middle), ZqI::eOk);
  KxCurve* added = NewCurve(middle);
  ASSERT_EQ(loft->InsertUCurve(added, 1), Kx::Success);
  EXPECT_EQ(loft->GetVCurve(0), v[0]);
  EXPECT_EQ(loft->ReferenceSlotTarget(base + 3), v[0]->ObjectId());
  EXPECT_EQ(loft->GetUCurve(1), added);
  ExpectSlotsInStep(loft);
  // Reading past either end of a list gives null: an index equal to the count is already outside,
  // as is -1.
  EXPECT_EQ(loft->GetUCurve(loft->UCurveCount()), nullptr);
  EXPECT_EQ(loft->GetVCurve(-1), nullptr);
  // Refusals change nothing.
  auto* onLoft = new CurveOnObject(model, nullptr);
  // This curve is based on the loft itself, so accepting it as an input would make the loft depend
  // on its own result.
  onLoft->SetBase(loft->ObjectId());
  const Lists before = ListsOf(loft);
  EXPECT_EQ(loft->AppendUCurve(nullptr), Kx::Failure);
  EXPECT_EQ(loft->AppendVCurve(onLoft), Kx::Failure);
  // With three V curves the last place to insert is 3, so 4 is refused. The curve itself is
  // already accepted as a U curve, which leaves the index as the reason. Likewise three U curves
  // end at index 2, so deleting 3 fails.
  EXPECT_EQ(loft->InsertVCurve(added, 4), Kx::Failure);
  EXPECT_EQ(loft->DeleteUCurve(3), Kx::Failure);
  EXPECT_TRUE(ListsOf(loft) == before);
}

TEST_F(KxUVLoftSurfaceTest, EveryListEditIsUndoneAndRedoneExactly) {
  struct Case {
    const char* what;
    std::function<void(KxUVLoftSurface*, const ZqSurface&, KxModel*)> edit;
  };
  // Each edit gets a loft with three curves each way, at 0, 0.5 and 1. Indices and expected
  // positions below rely on that.
  const std::vector<Case> cases = {
      {"append u",
       [](KxUVLoftSurface* s, const ZqSurface&, KxModel* m) {
         // This line need not fit the network, because the surface is only asked for after the
         // edit has been undone. The curve is created inside the edit, so its creation falls
         // within the undoable step too.
         s->AppendUCurve(new KxWholeCVCurve(m, curvetest::Line(TqGePoint3d(0, 0, 0), TqGePoint3d(1, 0, 0))));
       }},
      {"insert v",
       [](KxUVLoftSurface* s, const ZqSurface& p, KxModel* m) {
         ZqCVCurve c;
         p.VIsoCurve(0.3, c);
         s->InsertVCurve(new KxWholeCVCurve(m, c), 1);
       }},
      {"delete u", [](KxUVLoftSurface* s, const ZqSurface&, KxModel*) { s->DeleteUCurve(0); }},
      {"delete v", [](KxUVLoftSurface* s, const ZqSurface&, KxModel*) { s->DeleteVCurve(2); }},
      {"refine u",
       [](KxUVLoftSurface* s, const ZqSurface&, KxModel*) {
         int index = -1;
         // Nothing has asked for the surface yet, so refining has to obtain it by itself. The
         // parameter 0.25 falls between 0 and 0.5, which gives index 1.
         EXPECT_EQ(s->InsertRefineUCurve(0, 0.25, index), Kx::Success);
         EXPECT_EQ(index, 1);
       }},
      {"refine v",
       [](KxUVLoftSurface* s, const ZqSurface&, KxModel*) {
         int index = -1;
         // 0.75 falls between the curves at 0.5 and 1, so the new one becomes index 2.
         EXPECT_EQ(s->InsertRefineVCurve(0, 0.75, index), Kx::Success);
         EXPECT_EQ(index, 2);
       }},
      {"delete a curve from the model",
       [](KxUVLoftSurface* s, const ZqSurface&, KxModel* m) {
         // Here the loft is not called at all: it has to drop the curve, and record that for undo,
         // in response to the deletion.
         m->DeleteObject(s->GetVCurve(1)->ObjectId(), nullptr);
       }},
  };
  std::unique_ptr<ZqSurface> patch = surfacetest::CurvedPatch();
  for (const Case& k : cases) {
    theHold.Flush();
    Network(*patch, {0.0, 0.5, 1.0}, {0.0, 0.5, 1.0});
    KxUVLoftSurface* loft = NewUVLoft();
    // Drops whatever the set-up may have recorded, so that Restore below takes back the edit and
    // not the building of the network.
    theHold.Flush();
    const Lists before = ListsOf(loft);
    Undoable([&] { k.edit(loft, *patch, model); });
    const Lists after = ListsOf(loft);
    // An edit that did nothing would pass every undo comparison below, so a real change is
    // required first.
    EXPECT_FALSE(after == before) << k.what;
    ExpectSlotsInStep(loft);
    ASSERT_TRUE(theHold.Restore()) << k.what;
    EXPECT_TRUE(ListsOf(loft) == before) << k.what;
    ExpectSlotsInStep(loft);
    EXPECT_NE(SurfaceAt(loft), nullptr) << k.what;
    ASSERT_TRUE(theHold.Redo()) << k.what;
    EXPECT_TRUE(ListsOf(loft) == after) << k.what;
    ExpectSlotsInStep(loft);
    // A second undo after the redo shows that redoing leaves the step ready to be taken back
    // again.
    ASSERT_TRUE(theHold.Restore()) << k.what;
    EXPECT_TRUE(ListsOf(loft) == before) << k.what;
  }
}

TEST_F(KxUVLoftSurfaceTest, ARefiningCurveIsTheIsoCurveAtItsParameterInTheListOfItsDirection) {
  // A 4 x 4 network of iso-curves: the loft is the patch, so its iso-curves are the patch's.
  std::unique_ptr<ZqSurface> patch = surfacetest::CurvedPatch();
  Network(*patch, {0.0, 0.35, 0.7, 1.0}, {0.0, 0.25, 0.6, 1.0});
  KxUVLoftSurface* loft = NewUVLoft();
  ASSERT_NE(SurfaceAt(loft), nullptr);
  int index = -1;
  // The V curves lie at 0, 0.25, 0.6 and 1, so 0.8 goes between indices 2 and 3 and takes index 3,
  // moving the edge at 1 to index 4.
  ASSERT_EQ(loft->InsertRefineVCurve(0, 0.8, index), Kx::Success);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(loft->VCurveCount(), 5);
  EXPECT_EQ(loft->UCurveCount(), 4);
  ZqCVCurve expected;
  ASSERT_EQ(patch->VIsoCurve(0.8, expected), ZqI::eOk);
  ZqCurve* got = CurveAt(loft->GetVCurve(3));
  ASSERT_NE(got, nullptr);
  // Compared at equal parameters, so the new curve must run in the same direction and at the same
  // pace as the patch's iso-curve.
  for (int i = 0; i <= 10; ++i) EXPECT_LT(At(*got, i / 10.0).distanceTo(At(expected, i / 10.0)), 1e-9) << i;
  ZqSurface* s = SurfaceAt(loft);
  ASSERT_NE(s, nullptr);
  for (int k = 0; k < 4; ++k) EXPECT_LT(LargestDistance(*s, *CurveAt(loft->GetUCurve(k))), 1e-7);
  for (int k = 0; k < 5; ++k) EXPECT_LT(LargestDistance(*s, *CurveAt(loft->GetVCurve(k))), 1e-7);

  // 0.1 lies between 0 and 0.35, hence index 1. This refines a loft that already holds the added V
  // curve.
  ASSERT_EQ(loft->InsertRefineUCurve(0, 0.1, index), Kx::Success);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(loft->UCurveCount(), 5);
  EXPECT_LT(LargestDistance(*patch, *CurveAt(loft->GetUCurve(1))), 1e-9);
  // Outside the range nothing changes.
  const Lists before = ListsOf(loft);
  EXPECT_EQ(loft->InsertRefineUCurve(0, 7.0, index), Kx::Failure);
  EXPECT_TRUE(ListsOf(loft) == before);
}

TEST_F(KxUVLoftSurfaceTest, DeletingACurveFromTheModelRemovesItFromBothListsAndKeepsTheSurface) {
  std::unique_ptr<ZqSurface> patch = surfacetest::CurvedPatch();
  Network(*patch, {0.0, 1.0}, {0.0, 1.0});
  // Built by hand because NewUVLoft would put each curve in one list only. The V list becomes
  // v[0], u[1], v[1].
  auto* loft = new KxUVLoftSurface(model);
  loft->AppendUCurve(u[0]);
  loft->AppendUCurve(u[1]);
  loft->AppendVCurve(v[0]);
  loft->AppendVCurve(u[1]);  // a curve in both lists
  loft->AppendVCurve(v[1]);
  model->DeleteObject(u[1]->ObjectId(), nullptr);
  // Losing a parent must not delete the loft. Both uses of u[1] go, so v[1] moves from index 2 to
  // 1, and the one U curve left is too few for a surface.
  EXPECT_GE(model->ObjectListPosition(loft->ObjectId()), 0);
  EXPECT_EQ(loft->UCurveCount(), 1);
  EXPECT_EQ(loft->VCurveCount(), 2);
  EXPECT_EQ(loft->GetVCurve(1), v[1]);
  ExpectSlotsInStep(loft);
  EXPECT_EQ(SurfaceAt(loft), nullptr);
}

TEST_F(KxUVLoftSurfaceTest, CornerPointsComeFromTheUCurves) {
  auto* loft = new KxUVLoftSurface(model);
  TqGePoint3d p1, p2, p3, p4;
  EXPECT_EQ(loft->GetCornerPoints(0, p1, p2, p3, p4), 0);
  // A V curve alone gives no corners; the result stays 0 until there are U curves.
  loft->AppendVCurve(NewCurve(curvetest::Line(TqGePoint3d(0, 0, 0), TqGePoint3d(0, 5, 0))));
  EXPECT_EQ(loft->GetCornerPoints(0, p1, p2, p3, p4), 0);
  // The circle starts at (1, 0, 0) and also ends there, so taking its end for p4 would make p1 and
  // p4 coincide. Its middle is (-1, 0, 0).
  loft->AppendUCurve(NewCurve(curvetest::Circle(TqGePoint3d(0, 0, 0), 1.0)));
  loft->AppendUCurve(NewCurve(curvetest::Line(TqGePoint3d(0, 0, 3), TqGePoint3d(4, 0, 3))));
  ASSERT_EQ(loft->GetCornerPoints(0, p1, p2, p3, p4), 1);
  EXPECT_TRUE(p1.isEqualTo(TqGePoint3d(1, 0, 0)));
  // The first U curve is closed: p4 goes to its middle.
  EXPECT_TRUE(p4.isEqualTo(TqGePoint3d(-1, 0, 0)));
  EXPECT_TRUE(p2.isEqualTo(TqGePoint3d(0, 0, 3)));
  EXPECT_TRUE(p3.isEqualTo(TqGePoint3d(4, 0, 3)));
  // This third U curve turns the result back to 0, so looking at the first two U curves alone
  // would not be enough.
  loft->AppendUCurve(new curvetest::LineCurve(model, nullptr));
  EXPECT_EQ(loft->GetCornerPoints(0, p1, p2, p3, p4), 0);
}

TEST_F(KxUVLoftSurfaceTest, IdentityAndFacade) {
  auto* loft = new KxUVLoftSurface(model);
  EXPECT_EQ(loft->Type(), Kx::KxUVLoftSurfaceType);
  EXPECT_EQ(loft->ClassID(), HostClassId(0x91919191u, 0x1DEB0761u));
  KxUIObject* facade = loft->UIObject(42);
  ASSERT_NE(facade, nullptr);
  // The argument makes no difference: a second request returns the same facade object.
  EXPECT_EQ(loft->UIObject(0), facade);
  EXPECT_EQ(facade->Type(), Kx::KxUIUVLoftSurfaceType);
  EXPECT_EQ(KxUIUVLoftSurface::Cast(facade)->UVLoftSurface(), loft);
}

TEST_F(KxUVLoftSurfaceTest, ANetworkComesBackFromASceneAndDamagedFilesFailCleanly) {
  std::unique_ptr<ZqSurface> patch = surfacetest::CurvedPatch();
  Network(*patch, {0.0, 0.5, 1.0}, {0.0, 1.0});
  KxUVLoftSurface* loft = NewUVLoft();
  ZqSurface* original = SurfaceAt(loft);
  ASSERT_NE(original, nullptr);
  ReferenceHolder keep;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, keep);
  ASSERT_NE(loaded, nullptr);
  auto lofts = sceneroundtrip::ObjectsOf<KxUVLoftSurface>(loaded);
  ASSERT_EQ(lofts.size(), 1u);
  EXPECT_EQ(lofts[0]->UCurveCount(), 3);
  EXPECT_EQ(lofts[0]->VCurveCount(), 2);
  ZqSurface* again = SurfaceAt(lofts[0]);
  ASSERT_NE(again, nullptr);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j)
      EXPECT_LT(At(*original, i / 8.0, j / 8.0).distanceTo(At(*again, i / 8.0, j / 8.0)), 1e-12);

  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &error)) << error;
  std::vector<SceneFile::RawObject> objects;
  ASSERT_TRUE(SceneFile::Decompose(bytes, objects));
  // The size of the list stands for "not found", since no valid index can equal it; the assertion
  // after the loop relies on this for the loft.
  size_t loftAt = objects.size(), modelAt = objects.size();
  for (size_t k = 0; k < objects.size(); ++k) {
    if (objects[k].classId == KxClassIdOf(Kx::KxUVLoftSurfaceType)) loftAt = k;
    if (objects[k].classId == kKxModelClassId) modelAt = k;
  }
  ASSERT_LT(loftAt, objects.size());
  // A slot naming the model, and one slot more than the lists count: both refused.
  for (int damage = 0; damage < 2; ++damage) {
    // A fresh copy for each kind of damage, so that a refusal is due to that one change. Slots
    // refer to objects by their position in the file, which is why modelAt can be written into
    // one.
    std::vector<SceneFile::RawObject> damaged = objects;
    std::vector<int32_t>& slots = damaged[loftAt].slots;
    if (damage == 0) slots.back() = static_cast<int32_t>(modelAt);
    if (damage == 1) slots.push_back(slots.back());
    EXPECT_EQ(SceneFile::Load(SceneFile::Compose(damaged), &error), nullptr) << damage;
  }
  // Flipped bytes all over the loft's record: a failed load, or a loft that answers.
  const std::vector<uint8_t>& body = objects[loftAt].body;
  for (size_t at = 0; at < body.size(); ++at) {
    std::vector<SceneFile::RawObject> damaged = objects;
    // XOR with a nonzero value changes the byte whatever it was, and since the copy is new each
    // time, exactly one byte differs from the saved record.
    damaged[loftAt].body[at] ^= 0x5A;
    ReferenceHolder hold;
    ReferenceTarget* root = SceneFile::Load(SceneFile::Compose(damaged), &error);
    if (root == nullptr) continue;
    hold.Add(root);
    for (KxUVLoftSurface* l : sceneroundtrip::ObjectsOf<KxUVLoftSurface>(dynamic_cast<KxModel*>(root))) {
      // The results are ignored on purpose: a flipped byte may still leave a valid but different
      // loft. What is tested is that building, meshing, corner points and list reading all return.
      SurfaceAt(l);
      l->GetMesh(0, KxMeshView);
      TqGePoint3d p1, p2, p3, p4;
      l->GetCornerPoints(0, p1, p2, p3, p4);
      ListsOf(l);
    }
  }
}

}  // namespace
