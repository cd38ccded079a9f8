// The fillet surface in the model, on a floor and a wall meeting at a right angle: the constant fillet
// is the quarter cylinder of the radius, a variable one runs from r1 to r2 by the linear or the cubic
// law; trimming either input keeps the side asked (the trimmed areas lose or keep the strip) through
// the whole sequence of trims, retrims and untrims, and on a change of input; trims undo, redo and
// survive the scene file; deleting the fillet gives the inputs back; the setters' refusals; the walks
// and copy sets; damaged chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/KxIdToIdMap.h"
#include "host/ChunkStream.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/BlendSurfacesTestSupport.h"
#include "surfaces/KxBlendSurface.h"
#include "surfaces/KxCapSurface.h"
#include "surfaces/KxFilletSurface.h"
#include "surfaces/KxTrimmedSurface.h"
#include "surfaces/TrimSurfaceTestSupport.h"
#include "ui/KxUIFilletSurface.h"

namespace {

using blendtest::At;
using trimtest::ViewArea;

const TqGeVector3d kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

class KxFilletSurfaceTest : public blendtest::Fixture {
 protected:
  // The floor z = 0 and the wall x = 0, both 2 x 2, meeting along the y axis; seeds in their middles.
  KxFilletSurfaceTest() {
    floor = NewPlane(TqGePoint3d(0, 0, 0), kX, kY, 2.0);
    wall = NewPlane(TqGePoint3d(0, 0, 0), kY, kZ, 2.0);
    floor->SetName(L"Floor");
    wall->SetName(L"Wall");
  }
  KxFilletSurface* NewFillet(double r1, double r2) {
    return new KxFilletSurface(model, floor, TqGePoint2d(0.5, 0.5), r1, wall, TqGePoint2d(0.5, 0.5), r2);
  }
  // The fillet's touching point on the floor (v = 0) at u: its x is the radius there.
  std::vector<TqGePoint3d> FloorEdge(KxFilletSurface* f, int n = 9) {
    std::vector<TqGePoint3d> out;
    const ZqSurface* g = SurfaceAt(f);
    if (g == nullptr) return out;
    for (int k = 0; k <= n; ++k) out.push_back(At(*g, k / static_cast<double>(n), 0.0));
    return out;
  }
  int Listed(KxObject* o) const { return model->ObjectListPosition(o->ObjectId()) >= 0 ? 1 : 0; }
  // The model's trimmed surfaces cutting base.
  int TrimsOf(KxSurface* base) const {
    int n = 0;
    for (KxTrimmedSurface* t : sceneroundtrip::ObjectsOf<KxTrimmedSurface>(model))
      n += t->BaseSurface() == base;
    return n;
  }

  KxCVSurface* floor = nullptr;
  KxCVSurface* wall = nullptr;
};

TEST_F(KxFilletSurfaceTest, AConstantFilletOfPerpendicularPlanesIsTheQuarterCylinder) {
  const double r = 0.5;
  KxFilletSurface* f = NewFillet(r, r);
  f->SetCubic(1);  // equal radii: constant whatever the flag
  const ZqSurface* g = SurfaceAt(f);
  ASSERT_NE(g, nullptr);
  for (double u : {0.0, 0.3, 0.7, 1.0}) {
    for (double v : {0.0, 0.25, 0.5, 1.0}) {
      const TqGePoint3d p = At(*g, u, v);
      // The axis x = z = r lies at r from both planes.
      EXPECT_NEAR(std::hypot(p.x - r, p.z - r), r, 1e-9) << u << " " << v;
      EXPECT_LE(p.x, r + 1e-9);
      EXPECT_LE(p.z, r + 1e-9);
    }
    EXPECT_NEAR(At(*g, u, 0.0).z, 0.0, 1e-9);
    EXPECT_NEAR(At(*g, u, 1.0).x, 0.0, 1e-9);
    // Tangent to the floor and the wall along the touching lines.
    EXPECT_NEAR(blendtest::Dv(*g, u, 0.0).normal().dotProduct(kZ), 0.0, 1e-9);
    EXPECT_NEAR(blendtest::Dv(*g, u, 1.0).normal().dotProduct(kX), 0.0, 1e-9);
  }
  EXPECT_EQ(f->GetRadius(0, 0), r);
  ExpectSound();
}

TEST_F(KxFilletSurfaceTest, VariableFilletsRunFromR1ToR2ByTheirLaw) {
  const double r1 = 0.3, r2 = 0.6;
  for (int cubic = 0; cubic < 2; ++cubic) {
    SCOPED_TRACE(cubic ? "cubic" : "linear");
    KxFilletSurface* f = NewFillet(r1, r2);
    f->SetCubic(cubic);
    const std::vector<TqGePoint3d> edge = FloorEdge(f);
    ASSERT_FALSE(edge.empty());
    EXPECT_NEAR(edge.front().x, r1, 1e-6);
    EXPECT_NEAR(edge.back().x, r2, 1e-6);
    const double y0 = edge.front().y, length = edge.back().y - edge.front().y;
    EXPECT_NEAR(std::fabs(length), 2.0, 1e-6);
    for (const TqGePoint3d& p : edge) {
      const double s = (p.y - y0) / length;
      const double law = cubic ? 3 * s * s - 2 * s * s * s : s;
      EXPECT_NEAR(p.x, r1 + (r2 - r1) * law, 1e-4) << s;
    }
  }
}

// An input that cannot be built at some times: each kind's null holds only while that input fails, so
// times asked in either order get the answers of their own time.
TEST_F(KxFilletSurfaceTest, NullsOfAnInputFailingAtSomeTimesHoldOnlyThen) {
  auto* varying = NewSurface(blendtest::Plane(TqGePoint3d(0, 0, 0), kX, kY, 2.0).get());
  varying->period = 10;  // built in [0, 9], not in [10, 19]
  KxCurve* line = NewCurve(blendtest::Segment(TqGePoint3d(4, 0, 1), TqGePoint3d(4, 2, 1)));
  auto* fillet =
      new KxFilletSurface(model, varying, TqGePoint2d(0.5, 0.5), 0.5, wall, TqGePoint2d(0.5, 0.5), 0.5);
  auto* blend = new KxBlendSurface(model, line, varying, ZqSurfaceEdgeId(2));
  KxCurve* ring = NewCurve(blendtest::Circle(TqGePoint3d(0, 0, 0), 1.0));
  auto* tube = new KxBlendSurface(model, ring, varying, ZqSurfaceEdgeId(3));
  auto* cap = new KxCapSurface(model, tube, ZqSurfaceEdgeId(4));
  for (KxSurface* s : std::vector<KxSurface*>{fillet, blend, tube}) {
    for (int t : {15, 5, 12, 3, 19, 0})
      EXPECT_EQ(SurfaceAt(s, t) != nullptr, t < 10) << s->ClassName().data() << t;
  }
  // The cap's boundary is the tube's ring edge: built whenever the tube is.
  for (int t : {15, 5, 12, 3}) EXPECT_EQ(SurfaceAt(cap, t) != nullptr, t < 10) << t;
}

// A copy of the model holds a fillet that trims the copies of the floor and the wall, and blends and a
// cap on the copies of their inputs, each of the source's shape; a later trim change of the source
// leaves the copy's trims alone.
TEST_F(KxFilletSurfaceTest, ADeepCopyTrimsAndBlendsTheCopiedSurfaces) {
  KxFilletSurface* f = NewFillet(0.5, 0.5);
  ASSERT_EQ(f->TrimSurface(0, Kx::TrimKeep), Kx::Success);
  ASSERT_EQ(f->TrimSurface(1, Kx::TrimKeepOther), Kx::Success);
  KxCurve* line = NewCurve(blendtest::Segment(TqGePoint3d(4, 0, 1), TqGePoint3d(4, 2, 1)));
  auto* blend = new KxBlendSurface(model, line, wall, ZqSurfaceEdgeId(2));
  KxCurve* ring = NewCurve(blendtest::Circle(TqGePoint3d(0, 0, 3), 1.0));
  auto* tube = new KxBlendSurface(model, ring, floor, ZqSurfaceEdgeId(3));
  auto* cap = new KxCapSurface(model, tube, ZqSurfaceEdgeId(4));
  KxIdToIdMap map;
  ReferenceHolder keep;
  auto* copy = model->DeepCopy(map);
  ASSERT_NE(copy, nullptr);
  keep.Add(copy);
  auto copyOf = [&](KxObject* o) {
    ReferenceTarget* c = nullptr;
    map.Map(o->ObjectId(), c);
    return KxSurface::Cast(dynamic_cast<KxObject*>(c));
  };
  auto* fc = KxFilletSurface::Cast(copyOf(f));
  ASSERT_NE(fc, nullptr);
  for (int side : {0, 1}) {
    KxSurface* trimmed = fc->TrimmedSurface(side);
    ASSERT_NE(trimmed, nullptr) << side;
    EXPECT_EQ(trimmed, copyOf(f->TrimmedSurface(side)));
    EXPECT_EQ(trimmed->Model(), copy);
    EXPECT_EQ(fc->TrimType(side), f->TrimType(side));
    EXPECT_NEAR(ViewArea(trimmed), ViewArea(f->TrimmedSurface(side)), 1e-9);
  }
  EXPECT_EQ(wholemodel::OwnershipFaults(copy), std::vector<std::string>{});
  for (KxSurface* s : std::vector<KxSurface*>{f, blend, tube, cap}) {
    ZqSurface* a = SurfaceAt(s);
    ZqSurface* b = SurfaceAt(copyOf(s));
    ASSERT_TRUE(a != nullptr && b != nullptr) << s->ClassName().data();
    for (double u : {0.0, 0.3, 1.0})
      for (double v : {0.0, 0.6, 1.0}) EXPECT_LE(blendtest::Dist(At(*a, u, v), At(*b, u, v)), 1e-9);
  }
  ASSERT_EQ(f->TrimSurface(0, Kx::TrimNone), Kx::Success);
  EXPECT_NE(fc->TrimmedSurface(0), nullptr);
  EXPECT_EQ(fc->TrimType(0), Kx::TrimKeep);
}

TEST_F(KxFilletSurfaceTest, TrimsKeepTheSideAskedThroughTheWholeSequence) {
  KxFilletSurface* f = NewFillet(0.5, 0.5);
  ASSERT_EQ(f->TrimSurface(0, Kx::TrimKeep), Kx::Success);
  KxSurface* t0 = f->TrimmedSurface(0);
  ASSERT_NE(t0, nullptr);
  EXPECT_EQ(f->TrimType(0), Kx::TrimKeep);
  EXPECT_EQ(KxTrimmedSurface::Cast(t0)->BaseSurface(), floor);
  EXPECT_EQ(std::wstring(t0->Name()), L"Floor");
  EXPECT_EQ(floor->HasBeenTrimmed(), 1);
  // The floor loses the strip under the fillet, x in [0, 0.5].
  EXPECT_NEAR(ViewArea(t0), 3.0, 1e-6);
  const int count = model->ObjectListCount();
  EXPECT_EQ(f->TrimSurface(0, Kx::TrimKeep), Kx::Success);
  EXPECT_EQ(model->ObjectListCount(), count);
  ASSERT_EQ(f->TrimSurface(0, Kx::TrimKeepOther), Kx::Success);
  EXPECT_EQ(f->TrimmedSurface(0), t0);
  EXPECT_NEAR(ViewArea(t0), 1.0, 1e-6);
  ASSERT_EQ(f->TrimSurface(1, Kx::TrimKeep), Kx::Success);
  ASSERT_NE(f->TrimmedSurface(1), nullptr);
  EXPECT_NEAR(ViewArea(f->TrimmedSurface(1)), 3.0, 1e-6);
  ExpectSound();
  ASSERT_EQ(f->TrimSurface(0, Kx::TrimNone), Kx::Success);
  EXPECT_EQ(f->TrimmedSurface(0), nullptr);
  EXPECT_EQ(TrimsOf(floor), 0);
  EXPECT_EQ(floor->HasBeenTrimmed(), 0);
  EXPECT_EQ(Listed(floor), 1);
  EXPECT_NEAR(ViewArea(floor), 4.0, 1e-6);
  // The fillet answers only for its own inputs' chains.
  KxCVSurface* other = NewPlane(TqGePoint3d(5, 5, 5), kX, kY);
  int type = -1;
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(f->SurfaceTrimCurve(0, other->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(type, -1);
  ExpectSound();
}

TEST_F(KxFilletSurfaceTest, ANewInputOnATrimmedSideIsTrimmedTheSameWay) {
  KxFilletSurface* f = NewFillet(0.5, 0.5);
  ASSERT_EQ(f->TrimSurface(1, Kx::TrimKeepOther), Kx::Success);
  ASSERT_NE(f->TrimmedSurface(1), nullptr);
  // Another wall in the same place (a trim curve must cross its surface's box).
  KxCVSurface* other = NewPlane(TqGePoint3d(0, 0, 0), kY, kZ, 2.0);
  Undoable([&] { ASSERT_EQ(f->SetInputSurface(1, other), Kx::Success); });
  EXPECT_EQ(f->InputSurface(1), other);
  EXPECT_EQ(f->TrimType(1), Kx::TrimKeepOther);
  KxSurface* after = f->TrimmedSurface(1);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(KxTrimmedSurface::Cast(after)->BaseSurface(), other);
  EXPECT_EQ(TrimsOf(wall), 0);
  EXPECT_EQ(TrimsOf(other), 1);
  EXPECT_EQ(wall->HasBeenTrimmed(), 0);
  EXPECT_EQ(other->HasBeenTrimmed(), 1);
  // The strip under the fillet, z in [0, 0.5].
  EXPECT_NEAR(ViewArea(after), 1.0, 1e-6);
  ExpectSound();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(f->InputSurface(1), wall);
  ASSERT_NE(f->TrimmedSurface(1), nullptr);
  EXPECT_EQ(KxTrimmedSurface::Cast(f->TrimmedSurface(1))->BaseSurface(), wall);
  EXPECT_EQ(other->HasBeenTrimmed(), 0);
  EXPECT_NEAR(ViewArea(f->TrimmedSurface(1)), 1.0, 1e-6);
  ExpectSound();
}

TEST_F(KxFilletSurfaceTest, TrimsUndoAndRedo) {
  KxFilletSurface* f = NewFillet(0.5, 0.5);
  Undoable([&] { f->TrimSurface(0, Kx::TrimKeep); });
  Undoable([&] { f->TrimSurface(1, Kx::TrimKeep); });
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(f->TrimType(0), Kx::TrimNone);
  EXPECT_EQ(f->TrimmedSurface(0), nullptr);
  EXPECT_EQ(f->TrimmedSurface(1), nullptr);
  EXPECT_EQ(floor->HasBeenTrimmed(), 0);
  EXPECT_EQ(Listed(floor), 1);
  ExpectSound();
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  ASSERT_NE(f->TrimmedSurface(0), nullptr);
  ASSERT_NE(f->TrimmedSurface(1), nullptr);
  EXPECT_NEAR(ViewArea(f->TrimmedSurface(0)), 3.0, 1e-6);
  EXPECT_NEAR(ViewArea(f->TrimmedSurface(1)), 3.0, 1e-6);
  ExpectSound();
}

TEST_F(KxFilletSurfaceTest, DeletingTheFilletGivesTheInputsBack) {
  KxFilletSurface* f = NewFillet(0.5, 0.5);
  f->TrimSurface(0, Kx::TrimKeep);
  f->TrimSurface(1, Kx::TrimKeepOther);
  Undoable([&] { model->DeleteObject(0, f->ObjectId(), nullptr, 1); });
  EXPECT_EQ(Listed(floor), 1);
  EXPECT_EQ(Listed(wall), 1);
  EXPECT_EQ(floor->HasBeenTrimmed(), 0);
  EXPECT_TRUE(sceneroundtrip::ObjectsOf<KxTrimmedSurface>(model).empty());
  ExpectSound();
  ASSERT_TRUE(theHold.Restore());
  ASSERT_EQ(sceneroundtrip::ObjectsOf<KxFilletSurface>(model).size(), 1u);
  ASSERT_NE(f->TrimmedSurface(0), nullptr);
  EXPECT_NEAR(ViewArea(f->TrimmedSurface(0)), 3.0, 1e-6);
  ExpectSound();
}

TEST_F(KxFilletSurfaceTest, ATrimmedSurfaceDeletedByAnotherPathIsForgotten) {
  KxFilletSurface* f = NewFillet(0.5, 0.5);
  f->TrimSurface(0, Kx::TrimKeep);
  f->TrimSurface(1, Kx::TrimKeep);
  ReferenceTarget* t1 = f->TrimmedSurface(1)->ObjectId();
  ReferenceTarget* fillet = f->ObjectId();
  // The trimmed wall takes its hidden wall with it; the fillet, losing an input, becomes free.
  Undoable([&] { model->DeleteObject(0, t1, nullptr, 1); });
  EXPECT_TRUE(sceneroundtrip::ObjectsOf<KxFilletSurface>(model).empty());
  EXPECT_EQ(TrimsOf(floor), 0);
  EXPECT_EQ(Listed(floor), 1);
  ExpectSound();
  ASSERT_TRUE(theHold.Restore());
  ASSERT_EQ(sceneroundtrip::ObjectsOf<KxFilletSurface>(model).size(), 1u);
  EXPECT_EQ(sceneroundtrip::ObjectsOf<KxFilletSurface>(model)[0]->ObjectId(), fillet);
  ASSERT_NE(f->TrimmedSurface(0), nullptr);
  ASSERT_NE(f->TrimmedSurface(1), nullptr);
  EXPECT_NEAR(ViewArea(f->TrimmedSurface(1)), 3.0, 1e-6);
  ExpectSound();
}

TEST_F(KxFilletSurfaceTest, SettersRefuseOtherIndicesAndBadValues) {
  KxFilletSurface* f = NewFillet(0.5, 0.5);
  f->TrimSurface(1, Kx::TrimKeep);
  theHold.Begin();
  const int before = theHold.OpenRecordCount();
  EXPECT_EQ(f->SetRadius(0, 2, 1.0), Kx::Failure);
  EXPECT_EQ(f->SetRadius(0, 0, std::nan("")), Kx::Failure);
  EXPECT_EQ(f->SetSeedPoint(2, TqGePoint2d(0.1, 0.1)), Kx::Failure);
  EXPECT_EQ(f->SetSeedPoint(0, TqGePoint2d(std::nan(""), 0.1)), Kx::Failure);
  EXPECT_EQ(f->SetInputSurface(-1, wall), Kx::Failure);
  EXPECT_EQ(f->SetInputSurface(0, f), Kx::Failure);
  // The trimmed wall is built on the fillet: it would become its own input.
  EXPECT_EQ(f->SetInputSurface(0, f->TrimmedSurface(1)), Kx::Failure);
  EXPECT_EQ(f->TrimSurface(2, Kx::TrimKeep), Kx::Failure);
  EXPECT_EQ(theHold.OpenRecordCount(), before);
  theHold.Accept(L"refused");
  EXPECT_EQ(f->InputSurface(0), floor);
  EXPECT_EQ(f->GetRadius(0, 2), 0.0);
  EXPECT_EQ(f->GetRadiusId(2), nullptr);
  EXPECT_EQ(f->SeedPoint(2).x, 0.0);
  EXPECT_EQ(f->CanTrim(7), 1);
  EXPECT_EQ(f->TrimType(7), Kx::TrimNone);
  // A zero radius reads as the positive bound; the kernel refuses it.
  ASSERT_EQ(f->SetRadius(0, 0, 0.0), Kx::Success);
  EXPECT_EQ(f->GetRadius(0, 0), 1e-30);
  ExpectSound();
}

TEST_F(KxFilletSurfaceTest, WalksAndCopySetsReachTheTrimmedSurfaces) {
  KxFilletSurface* f = NewFillet(0.5, 0.5);
  f->TrimSurface(0, Kx::TrimKeep);
  f->TrimSurface(1, Kx::TrimKeep);
  KxSurface* t0 = f->TrimmedSurface(0);
  KxSurface* t1 = f->TrimmedSurface(1);
  KxObjectIdSet set;
  ASSERT_EQ(model->ConnectedSurfaces(t0->ObjectId(), set), Kx::Success);
  EXPECT_TRUE(set.Contains(f->ObjectId()));
  EXPECT_TRUE(set.Contains(t1->ObjectId()));
  EXPECT_FALSE(set.Contains(floor->ObjectId()));  // hidden under its trim
  KxObjectIdSet copies;
  ASSERT_EQ(f->CopyAlsoIdSet(copies), Kx::Success);
  EXPECT_TRUE(copies.Contains(t0->ObjectId()));
  EXPECT_TRUE(copies.Contains(t1->ObjectId()));
  TqGePoint3d p[4];
  ASSERT_EQ(f->GetCornerPoints(0, p[0], p[1], p[2], p[3]), 1);
  EXPECT_LT(blendtest::Dist(p[0], TqGePoint3d(1, 1, 0)), 1e-9);
  EXPECT_LT(blendtest::Dist(p[3], TqGePoint3d(0, 1, 1)), 1e-9);
}

TEST_F(KxFilletSurfaceTest, ASceneRoundTripRelinksBothTrimmedSides) {
  KxFilletSurface* f = NewFillet(0.4, 0.4);
  f->TrimSurface(0, Kx::TrimKeep);
  f->TrimSurface(1, Kx::TrimKeepOther);
  f->SetSeedPoint(1, TqGePoint2d(0.4, 0.6));
  ReferenceHolder keep;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, keep);
  ASSERT_NE(loaded, nullptr);
  const std::vector<KxFilletSurface*> fillets = sceneroundtrip::ObjectsOf<KxFilletSurface>(loaded);
  ASSERT_EQ(fillets.size(), 1u);
  KxFilletSurface* g = fillets[0];
  EXPECT_EQ(g->GetRadius(0, 1), 0.4);
  EXPECT_EQ(g->SeedPoint(1).y, 0.6);
  EXPECT_EQ(g->TrimType(1), Kx::TrimKeepOther);
  KxSurface* t0 = g->TrimmedSurface(0);
  KxSurface* t1 = g->TrimmedSurface(1);
  ASSERT_NE(t0, nullptr);
  ASSERT_NE(t1, nullptr);
  EXPECT_EQ(KxTrimmedSurface::Cast(t0)->BaseSurface(), g->InputSurface(0));
  EXPECT_NEAR(ViewArea(t0), 4.0 - 0.8, 1e-6);
  EXPECT_NEAR(ViewArea(t1), 0.8, 1e-6);
  EXPECT_EQ(wholemodel::OwnershipFaults(loaded), std::vector<std::string>{});
}

TEST_F(KxFilletSurfaceTest, DamagedScenesOfTheThreeKindsFailCleanly) {
  KxFilletSurface* f = NewFillet(0.5, 0.5);
  f->TrimSurface(0, Kx::TrimKeep);
  f->TrimSurface(1, Kx::TrimKeepOther);
  KxCurve* line = NewCurve(blendtest::Segment(TqGePoint3d(3, 0, 1), TqGePoint3d(3, 2, 1)));
  auto* bridge = new KxBlendSurface(model, floor, ZqSurfaceEdgeId(2), line);
  new KxCapSurface(model, bridge, ZqSurfaceEdgeId(3));
  std::vector<uint8_t> bytes;
  std::string text;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &text)) << text;
  // Cut short anywhere, or with a byte turned over: a load either fails or gives a sound model whose
  // surfaces all answer.
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t n = 0; n < bytes.size(); n += 193) damaged.emplace_back(bytes.begin(), bytes.begin() + n);
  for (size_t i = 0; i < bytes.size(); i += 157) {
    damaged.push_back(bytes);
    damaged.back()[i] ^= 0xFF;
  }
  for (const std::vector<uint8_t>& d : damaged) {
    ReferenceTarget* loaded = SceneFile::Load(d, &text);
    if (loaded == nullptr) continue;
    ReferenceHolder keep;
    keep.Add(loaded);
    auto* m = dynamic_cast<KxModel*>(loaded);
    if (m == nullptr) continue;
    for (KxSurface* s : sceneroundtrip::ObjectsOf<KxSurface>(m)) {
      Interval valid = InfiniteTimeInterval;
      s->GetSurface(0, valid);
      s->GetMesh(0, KxMeshView);
    }
  }
}

template <class Write>
std::vector<uint8_t> FilletChunks(Write write) {
  KxFilletSurface donor;
  donor.SetNeverHold();
  ChunkWriter w;
  EXPECT_EQ(donor.KxSurface::Save(&w), IOResultOk);
  write(w);
  return w.TakeBytes();
}

TEST_F(KxFilletSurfaceTest, TheChunkLoadsAndDamagedOnesFail) {
  const auto body = [](ChunkWriter& w, int32_t type0, bool shortened) {
    w.StartChunk(1000);
    for (double v : {0.1, 0.2, 0.3, 0.4}) w.WriteDouble(v);
    w.WriteInt32(type0);
    w.WriteInt32(0);
    w.WriteInt32(-1);
    w.WriteInt32(-1);
    if (!shortened) w.WriteInt32(1);
    w.FinishChunk();
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  const Case cases[] = {
      {"1000", FilletChunks([&](ChunkWriter& w) { body(w, 1, false); }), true},
      {"a trim type out of range", FilletChunks([&](ChunkWriter& w) { body(w, 5, false); }), false},
      {"short", FilletChunks([&](ChunkWriter& w) { body(w, 1, true); }), false},
      {"another id", FilletChunks([](ChunkWriter& w) {
         w.StartChunk(1001);
         w.WriteInt32(3);
         w.FinishChunk();
       }),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxFilletSurface loaded;
    loaded.SetNeverHold();
    ChunkReader r(c.bytes);
    const IOResult result = loaded.Load(&r);
    EXPECT_EQ(result == IOResultOk && r.ErrorCount() == 0, c.ok);
    if (c.ok && std::string(c.what) == "1000") {
      EXPECT_EQ(loaded.SeedPoint(1).y, 0.4);
      EXPECT_EQ(loaded.TrimType(0), Kx::TrimKeep);
      EXPECT_EQ(loaded.GetCubic(), 1);
    } else {
      EXPECT_EQ(loaded.TrimType(0), Kx::TrimNone);
    }
  }
}

TEST_F(KxFilletSurfaceTest, TheFacadeIsTheFilletsOwnAndCached) {
  KxFilletSurface* f = NewFillet(0.5, 0.5);
  auto* facade = KxUIFilletSurface::Cast(f->UIObject(0));
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(facade->Type(), Kx::KxUIFilletSurfaceType);
  EXPECT_EQ(facade->FilletSurface(), f);
  EXPECT_EQ(f->UIObject(0), facade);
  EXPECT_EQ(f->ClassID(), HostClassId(0x91919191u, 0x1DEB0768u));
}

}  // namespace
