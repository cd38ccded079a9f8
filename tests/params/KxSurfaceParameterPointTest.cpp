// Surface parameter points: normalised storage over the surface's parameter box (corners, interior,
// a box far from the unit square), surface parameters both ways and their refusals, offsets along the
// axes, the normal and the two tangents checked against the surface, moving to another surface, the
// owners it tells itself, the surface's deletion for auto-created and client points, chunks (the older
// raw layout normalised on load, damaged chunks refused) and snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PointTestSupport.h"
#include "core/KxClassIds.h"
#include "core/KxValueIo.h"
#include "host/ChunkStream.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxReal.h"
#include "params/KxSurfaceParameterPoint.h"
#include "support/SceneRoundTrip.h"
#include "support/SurfacePointTestSupport.h"
#include "surfaces/SurfaceTestObjects.h"

namespace {

using surfacepointtest::Patch;

// Expected places come from SurfaceAt, which asks the kernel surface directly, while At goes
// through the point under test. A mistake in the point's own mapping therefore cannot cancel
// itself out in a comparison.
class KxSurfaceParameterPointTest : public surfacepointtest::ModelFixture {
 protected:
  // mode is a plain int so that a test can pass a value outside the enum, such as 7. With
  // normalize at 0, u and v are fractions of the parameter box. With 1 they are surface parameters
  // that the constructor converts.
  KxSurfaceParameterPoint* PointOn(KxSurface* s, double u, double v, int mode = 0, int normalize = 0) {
    return new KxSurfaceParameterPoint(model, s, u, v, static_cast<KxParameterPointType>(mode), normalize, 0);
  }
  // A null result becomes a NaN point. Comparisons with NaN are false, so the distance checks then
  // fail instead of the test dereferencing null.
  static TqGePoint3d At(KxPoint* p, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    TqGePoint3d* q = p->GetPoint(t, valid);
    return q != nullptr ? *q : TqGePoint3d(NAN, NAN, NAN);
  }
  static TqGePoint3d SurfaceAt(KxSurface* s, double u, double v) {
    TqGePoint3d q;
    EXPECT_EQ(KernelOf(s)->Evaluate(u, v, q), ZqI::eOk);
    return q;
  }
};

TEST_F(KxSurfaceParameterPointTest, NormalisedValuesMapOntoTheParameterBox) {
  // u in [0, 2], v in [10, 20].
  KxCVSurface* s = NewSurface(0, 2, 10, 20);
  struct Case {
    double u, v;  // normalised
    double pu, pv;
  };
  // Each value is low + fraction * (high - low). For the last case, u = 0 + 0.25 * 2 = 0.5 and v =
  // 10 + 0.9 * 10 = 19.
  for (const Case& c :
       {Case{0, 0, 0, 10}, Case{1, 1, 2, 20}, Case{0.5, 0.5, 1, 15}, Case{0.25, 0.9, 0.5, 19}}) {
    KxSurfaceParameterPoint* p = PointOn(s, c.u, c.v);
    EXPECT_NEAR(p->GetParameter(0, 0), c.pu, 1e-12);
    EXPECT_NEAR(p->GetParameter(0, 1), c.pv, 1e-12);
    EXPECT_LT(At(p).distanceTo(SurfaceAt(s, c.pu, c.pv)), 1e-12);
  }
  // Made from surface parameters: stored normalised.
  KxSurfaceParameterPoint* p = PointOn(s, 1.0, 15.0, 0, 1);
  // The conversion runs the other way here: (1 - 0) / 2 = 0.5 and (15 - 10) / 10 = 0.5.
  EXPECT_NEAR(p->GetNormalizedParameter(0, 0), 0.5, 1e-15);
  EXPECT_NEAR(p->GetNormalizedParameter(0, 1), 0.5, 1e-15);
  // Setting a surface parameter goes through the same conversion, so 12 is stored as (12 - 10) /
  // 10 = 0.2.
  ASSERT_EQ(p->SetParameter(0, 1, 12.0), Kx::Success);
  EXPECT_NEAR(p->GetNormalizedParameter(0, 1), 0.2, 1e-15);
  EXPECT_NEAR(p->GetParameter(0, 1), 12.0, 1e-12);
  // Other selectors change and read nothing.
  EXPECT_EQ(p->SetParameter(0, 2, 5.0), Kx::Success);
  // An unknown selector still reports Success, so the status alone does not tell a caller that
  // something was stored.
  EXPECT_EQ(p->SetNormalizedParameter(0, -1, 0.3), Kx::Success);
  EXPECT_EQ(p->GetParameter(0, 2), 0.0);
  EXPECT_EQ(p->GetNormalizedParameter(0, 7), 0.0);
  EXPECT_EQ(p->GetParameterId(2), nullptr);
  EXPECT_NE(p->GetParameterId(0), nullptr);
  // A parameter that is not finite has no normalised value.
  EXPECT_EQ(p->SetParameter(0, 0, NAN), Kx::Failure);
  // The refused NaN must leave the stored value alone, so u still has the 0.5 it was made with.
  EXPECT_NEAR(p->GetNormalizedParameter(0, 0), 0.5, 1e-15);
}

TEST_F(KxSurfaceParameterPointTest, KeepsItsRelativePlaceWhenTheSurfaceRangeChanges) {
  auto* s = new surfacetest::TestSurface(model, Patch(0, 2, 10, 20).get());
  KxSurfaceParameterPoint* p = PointOn(s, 0.3, 0.8);
  const TqGePoint3d before = At(p);
  s->SetShape(Patch(-5, 5, 0, 1).get());  // the same shape on another box
  // The stored fractions 0.3 and 0.8 are read against the new box: -5 + 0.3 * 10 = -2 and 0 + 0.8
  // * 1 = 0.8. Storing surface parameters instead would have left the point at 0.6 and 18, outside
  // the new box.
  EXPECT_NEAR(p->GetParameter(0, 0), -2.0, 1e-12);
  EXPECT_NEAR(p->GetParameter(0, 1), 0.8, 1e-12);
  EXPECT_LT(At(p).distanceTo(before), 1e-12);
}

TEST_F(KxSurfaceParameterPointTest, ASurfaceThatCannotBeBuiltRefusesSurfaceParameters) {
  auto* s = new surfacetest::TestSurface(model, Patch().get());
  KxSurfaceParameterPoint* p = PointOn(s, 0.4, 0.6);
  s->SetShape(nullptr);
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(p->GetPoint(0, valid), nullptr);
  // Normalising needs the surface's parameter range, which is gone along with the shape. The call
  // fails before it touches the stored 0.4.
  EXPECT_EQ(p->SetParameter(0, 0, 0.2), Kx::Failure);
  EXPECT_NEAR(p->GetNormalizedParameter(0, 0), 0.4, 1e-15);
  // A point made from parameters keeps them as given.
  KxSurfaceParameterPoint* q = PointOn(s, 0.7, 0.1, 0, 1);
  // The constructor was asked to normalise but has no range to do it with. It cannot return a
  // failure as SetParameter does, so it stores 0.7 unchanged.
  EXPECT_NEAR(q->GetNormalizedParameter(0, 0), 0.7, 1e-15);
}

TEST_F(KxSurfaceParameterPointTest, OffsetsFollowTheAxesTheNormalAndTheTangents) {
  KxCVSurface* s = NewSurface(0, 2, 10, 20);
  ZqSurface* k = KernelOf(s);
  const double d = 0.7;
  for (const auto& uv : {std::pair<double, double>{0.3, 0.4}, {0.8, 0.1}, {0.5, 0.95}}) {
    // The kernel takes surface parameters, so the fractions are expanded by hand first: {0.3, 0.4}
    // gives u = 0.6 and v = 14.
    const double u = 2 * uv.first, v = 10 + 10 * uv.second;
    TqGePoint3d on, on2;
    TqGeVector3d du, dv, n;
    ASSERT_EQ(k->EvaluatePartials(u, v, on, du, dv), ZqI::eOk);
    ASSERT_EQ(k->EvaluateNormal(u, v, on2, n), ZqI::eOk);
    // Tangent offsets are distances along unit directions. The raw partials change length with the
    // parameter range, so using them unnormalised would make the expected offset depend on the
    // box.
    du.normalize();
    dv.normalize();

    KxSurfaceParameterPoint* xyz = PointOn(s, uv.first, uv.second, KxOffsetXYZ);
    xyz->SetOffset(0, KxSurfaceParameterOffsetX, 1.0);
    xyz->SetOffset(0, KxSurfaceParameterOffsetY, -2.0);
    xyz->SetOffset(0, KxSurfaceParameterOffsetZ, 0.5);
    xyz->SetOffset(0, KxSurfaceParameterOffsetNormal, 9.0);  // not this mode's
    // Only the three axis offsets count in this mode. The 9.0 stored for the normal must not leak
    // into the position.
    EXPECT_LT(At(xyz).distanceTo(on + TqGeVector3d(1.0, -2.0, 0.5)), 1e-12);

    KxSurfaceParameterPoint* normal = PointOn(s, uv.first, uv.second, KxOffsetNormal);
    normal->SetOffset(0, KxSurfaceParameterOffsetNormal, d);
    const TqGeVector3d off = At(normal) - on;
    // The offset is checked by its length and by being perpendicular to both partials, which holds
    // whichever way the normal points.
    EXPECT_NEAR(off.length(), d, 1e-12);
    EXPECT_NEAR(off.dotProduct(du), 0.0, 1e-9);
    EXPECT_NEAR(off.dotProduct(dv), 0.0, 1e-9);

    KxSurfaceParameterPoint* tangent = PointOn(s, uv.first, uv.second, KxOffsetTangent);
    tangent->SetOffset(0, KxSurfaceParameterOffsetUTangent, d);
    tangent->SetOffset(0, KxSurfaceParameterOffsetVTangent, -0.5 * d);
    // The two tangents need not be perpendicular, so the whole sum is compared: 0.7 along u and
    // -0.35 along v.
    EXPECT_LT(At(tangent).distanceTo(on + du * d - dv * (0.5 * d)), 1e-12);
    EXPECT_NEAR(tangent->GetOffset(0, KxSurfaceParameterOffsetUTangent), d, 1e-15);

    // Another mode adds nothing.
    KxSurfaceParameterPoint* plain = PointOn(s, uv.first, uv.second, 7);
    plain->SetOffset(0, KxSurfaceParameterOffsetX, 3.0);
    EXPECT_LT(At(plain).distanceTo(on), 1e-12);
  }
  KxSurfaceParameterPoint* p = PointOn(s, 0.5, 0.5);
  // 6 matches none of the six offset selectors used above. Writing through it succeeds without
  // effect, reading gives 0, and there is no parameter object behind it.
  const auto bad = static_cast<KxSurfaceParameterPointOffsetParam>(6);
  EXPECT_EQ(p->SetOffset(0, bad, 1.0), Kx::Success);
  EXPECT_EQ(p->GetOffset(0, bad), 0.0);
  EXPECT_EQ(p->GetOffsetId(bad), nullptr);
}

TEST_F(KxSurfaceParameterPointTest, AnotherSurfaceKeepsTheNormalisedPlaceUnderUndo) {
  KxCVSurface* a = NewSurface(0, 2, 10, 20);
  KxCVSurface* b = NewSurface(-1, 1, 0, 4, 2.0);
  KxSurfaceParameterPoint* p = PointOn(a, 0.25, 0.75);
  const TqGePoint3d onA = At(p);
  // The hold has to be open before the surface is replaced, or there would be no record for
  // Restore and Redo to work from.
  theHold.Begin();
  ASSERT_EQ(p->SetInputSurface(b), Kx::Success);
  theHold.Accept(L"move");
  EXPECT_EQ(p->InputSurface(), b);
  EXPECT_NEAR(p->GetNormalizedParameter(0, 0), 0.25, 1e-15);
  // The fractions stay and the surface parameters follow b's box: -1 + 0.25 * 2 = -0.5 and 0 +
  // 0.75 * 4 = 3.
  EXPECT_NEAR(p->GetParameter(0, 0), -0.5, 1e-12);
  EXPECT_NEAR(p->GetParameter(0, 1), 3.0, 1e-12);
  EXPECT_LT(At(p).distanceTo(SurfaceAt(b, -0.5, 3.0)), 1e-12);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(p->InputSurface(), a);
  // The point was last evaluated on b, so this also shows that undo discards any position kept
  // from there.
  EXPECT_LT(At(p).distanceTo(onA), 1e-12);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(p->InputSurface(), b);
}

TEST_F(KxSurfaceParameterPointTest, TheSurfaceIsNoAnimationChildAndAnimatedRealsShowThePoint) {
  KxCVSurface* s = NewSurface();
  KxSurfaceParameterPoint* p = PointOn(s, 0.5, 0.5);
  // The count covers the surface in slot 0, the two parameters and the six offsets.
  EXPECT_EQ(p->ReferenceSlotCount(), 9);
  EXPECT_EQ(p->ReferenceSlotTarget(0), s);
  EXPECT_EQ(p->SubAnimAt(0), nullptr);
  EXPECT_EQ(std::wstring(p->SubAnimName(0).data()), L"Unknown");
  EXPECT_EQ(p->ShowAsSubAnim(), FALSE);
  auto* v = dynamic_cast<KxReal*>(p->GetParameterId(1));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::wstring(v->Name()), L"V Parameter");
  KxObjectIdSet converted;
  EXPECT_EQ(p->ConvertAlsoIdSet(converted), Kx::Success);
  // Converting the point takes in its eight other slots but leaves the surface as it is.
  // Transforming it, checked below, does include the surface, because the point's place is derived
  // from it.
  EXPECT_EQ(converted.Count(), 8);
  EXPECT_FALSE(converted.Contains(s->ObjectId()));
  KxObjectIdSet moved;
  EXPECT_EQ(p->AppendTransformAlsoIdSet(moved), Kx::Success);
  EXPECT_TRUE(moved.Contains(s->ObjectId()));
}

TEST_F(KxSurfaceParameterPointTest, EveryChangeInvalidatesTheOwnersThatHoldNoReference) {
  KxCVSurface* s = NewSurface();
  KxSurfaceParameterPoint* p = PointOn(s, 0.5, 0.5);
  auto* owner = new surfacetest::TestSurface(model, Patch().get());
  // This registration is the only link between the two objects, so ordinary reference messages
  // from the point would not reach the owner.
  p->AddOwner(owner->ObjectId());
  KernelOf(owner);
  // The first KernelOf call settles the owner, and the second proves that an unchanged owner is
  // not rebuilt. Each later increase can then be put down to the change made just before it.
  const int builds = owner->builds;
  KernelOf(owner);
  EXPECT_EQ(owner->builds, builds);
  p->SetNormalizedParameter(0, 0, 0.6);
  KernelOf(owner);
  EXPECT_EQ(owner->builds, builds + 1);
  p->SetType(KxOffsetNormal);
  KernelOf(owner);
  EXPECT_EQ(owner->builds, builds + 2);
}

TEST_F(KxSurfaceParameterPointTest, DeletingTheSurfaceFreesAClientPointAndMarksAnAutoCreatedOne) {
  KxCVSurface* s = NewSurface();
  KxSurfaceParameterPoint* client = PointOn(s, 0.3, 0.6);
  // The place is read while the surface still exists, since it cannot be evaluated after the
  // deletion.
  const TqGePoint3d place = At(client);
  ReferenceTarget* clientId = client->ObjectId();
  theHold.Begin();
  ASSERT_EQ(model->DeleteObject(s->ObjectId(), nullptr), Kx::Success);
  theHold.Accept(L"delete");
  EXPECT_FALSE(Listed(clientId));
  std::vector<KxNonDependentPoint*> free = sceneroundtrip::ObjectsOf<KxNonDependentPoint>(model);
  // Exactly one free point must replace the client. The assertion also guards the indexing on the
  // next line.
  ASSERT_EQ(free.size(), 1u);
  EXPECT_LT(At(free[0]).distanceTo(place), 1e-12);
  ASSERT_TRUE(theHold.Restore());
  // The same pointers are used again after undo, so the hold has to bring back the original
  // objects and not copies.
  EXPECT_TRUE(Listed(clientId));
  EXPECT_TRUE(Listed(s));
  EXPECT_LT(At(client).distanceTo(place), 1e-12);

  KxCVSurface* other = NewSurface();
  KxSurfaceParameterPoint* made = PointOn(other, 0.5, 0.5);
  made->SetAutoCreated(1);
  // The notification is sent by hand, with the surface itself left in place, to isolate the
  // point's reaction. An auto-created point only marks itself here and is still listed in the
  // model afterwards.
  made->DependentBeingDeleted(0, other->ObjectId());
  EXPECT_EQ(made->IsAboutToBeDeleted(), 1);
  EXPECT_TRUE(Listed(made));
}

TEST_F(KxSurfaceParameterPointTest, RoundTripsThroughTheSceneFile) {
  KxCVSurface* s = NewSurface(0, 2, 10, 20);
  KxSurfaceParameterPoint* p = PointOn(s, 0.2, 0.7, KxOffsetNormal);
  p->SetOffset(0, KxSurfaceParameterOffsetNormal, 0.4);
  const TqGePoint3d place = At(p);
  ReferenceHolder loadedHolder;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, loadedHolder);
  ASSERT_NE(loaded, nullptr);
  auto points = sceneroundtrip::ObjectsOf<KxSurfaceParameterPoint>(loaded);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0]->OffsetType(), KxOffsetNormal);
  EXPECT_NEAR(points[0]->GetNormalizedParameter(0, 1), 0.7, 1e-12);
  ASSERT_NE(points[0]->InputSurface(), nullptr);
  // The saved place includes the 0.4 normal offset, so this comparison fails if the mode, the
  // offset, the parameters or the surface link is lost.
  EXPECT_LT(At(points[0]).distanceTo(place), 1e-9);
}

// The hand-made bodies of the point tests.
struct Fixture : pointtest::PointFixture {
  using pointtest::PointFixture::Chunk;
  using pointtest::PointFixture::LoadPointBody;
};

// A point that writes the older chunk 1000, whose U and V are surface parameters.
class OlderSurfaceParameterPoint : public KxSurfaceParameterPoint {
 public:
  using KxSurfaceParameterPoint::KxSurfaceParameterPoint;
  // Calling KxPoint::Save skips the direct base's Save, so the current chunk is not written beside
  // the older one. The class id is not overridden, so loading creates an ordinary
  // KxSurfaceParameterPoint.
  IOResult Save(ISave* isave) override {
    KxPoint::Save(isave);
    return KxWriteInt32Chunk(isave, kKxSurfaceParameterPointRawChunk, OffsetType());
  }
};

TEST_F(KxSurfaceParameterPointTest, OlderFilesHaveTheirSurfaceParametersNormalised) {
  KxCVSurface* s = NewSurface(0, 2, 10, 20);
  auto* p = new OlderSurfaceParameterPoint(model, s, 0.0, 0.0, KxOffsetXYZ, 0, 0);
  // What such a file held: the real values were parameters of the surface.
  dynamic_cast<KxReal*>(p->GetParameterId(0))->Map(0.0, 1.0, 0.0, 2.0);
  // The reals are remapped from the unit range onto the surface's box so that they can carry raw
  // surface parameters such as 12.
  dynamic_cast<KxReal*>(p->GetParameterId(1))->Map(0.0, 1.0, 10.0, 20.0);
  // This setter stores its argument without conversion, which is how the raw 1.5 gets into the
  // real.
  p->SetNormalizedParameter(0, 0, 1.5);
  p->SetNormalizedParameter(0, 1, 12.0);
  // Loading builds new objects, so the point is found again by its persistent id.
  const unsigned long pid = p->PersistentId();
  ReferenceHolder loadedHolder;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, loadedHolder);
  ASSERT_NE(loaded, nullptr);
  auto* back = KxSurfaceParameterPoint::Cast(loaded->GetObject(pid));
  ASSERT_NE(back, nullptr);
  // The load divides by the box: 1.5 / 2 = 0.75 for u and (12 - 10) / 10 = 0.2 for v. Without that
  // step, v would be read as 10 + 12 * 10 = 130.
  EXPECT_NEAR(back->GetNormalizedParameter(0, 0), 0.75, 1e-12);
  EXPECT_NEAR(back->GetNormalizedParameter(0, 1), 0.2, 1e-12);
  EXPECT_NEAR(back->GetParameter(0, 1), 12.0, 1e-9);
}

TEST_F(KxSurfaceParameterPointTest, DamagedChunksFailTheLoadCleanly) {
  const HostClassId id = KxClassIdOf(Kx::KxSurfaceParameterPointType);
  std::string error;
  // Short, missing or unknown-only chunks fail; the current and older chunks load with empty slots.
  EXPECT_EQ(Fixture::LoadPointBody(id, 9, Fixture::Chunk(kKxSurfaceParameterPointChunk, {1, 0}), &error),
            nullptr);
  EXPECT_EQ(Fixture::LoadPointBody(id, 9, Fixture::Chunk(0x4242, std::vector<uint8_t>(4, 0)), &error),
            nullptr);
  EXPECT_EQ(Fixture::LoadPointBody(id, 9, {}, &error), nullptr);
  // Both chunk ids accept a four-byte body, unlike the two-byte one above. No surface is linked at
  // this stage, so the older chunk must also load when there is no range to normalise against.
  for (unsigned short chunk : {kKxSurfaceParameterPointChunk, kKxSurfaceParameterPointRawChunk}) {
    ReferenceTarget* loaded = Fixture::LoadPointBody(id, 9, Fixture::Chunk(chunk, {2, 0, 0, 0}), &error);
    EXPECT_NE(loaded, nullptr) << error;
    if (loaded != nullptr) holder.Add(loaded);
  }
}

TEST_F(KxSurfaceParameterPointTest, TheSnapshotCarriesTheOffsetMode) {
  KxCVSurface* s = NewSurface();
  KxSurfaceParameterPoint* p = PointOn(s, 0.5, 0.5, KxOffsetXYZ);
  theHold.Begin();
  // The mode is a plain value on the point and not one of its referenced reals, so undo depends on
  // the point's own snapshot.
  p->SetType(KxOffsetTangent);
  theHold.Accept(L"type");
  EXPECT_EQ(p->OffsetType(), KxOffsetTangent);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(p->OffsetType(), KxOffsetXYZ);
  // Redo works only if the tangent mode was captured as well as the XYZ mode that Restore put
  // back.
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(p->OffsetType(), KxOffsetTangent);
}

}  // namespace
