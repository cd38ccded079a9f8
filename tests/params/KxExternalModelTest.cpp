// External-model links and their curve proxies: what a link makes, the proxies' geometry under the
// link's placement (fixed and animated), following edits of the other model, the lookups by
// persistent id and by index, the compatibility test, deletion of proxies and of the link, a source that
// goes, the copy re-pointing, undo, and scene and chunk round trips with the client's object present,
// without a model, and gone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/KxIdChunks.h"
#include "core/KxIdToIdMap.h"
#include "core/KxMasterControl.h"
#include "core/KxObjectIdSet.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "curves/KxTransformCurve.h"
#include "host/ChunkStream.h"
#include "host/SceneFile.h"
#include "params/ExternalModelTestSupport.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"
#include "support/SceneRoundTrip.h"

namespace {

using dependenttest::Assign;
using dependenttest::MapsPointByPoint;
using externaltest::ExternalFixture;
using externaltest::Ge;
using externaltest::SurfaceGap;
using externaltest::TestExternal;

// The fixture sets up two models. The other one holds two curves, a surface and a point; the
// client's object, external, hands that model out together with a placement; and Link() makes the
// link in host, where its proxies and its transform also live. A proxy keeps no geometry of its
// own: it asks its link for the source object in the other model and shows it moved by the link's
// transform.
class KxExternalModelTest : public ExternalFixture {};

TEST_F(KxExternalModelTest, ALinkMakesOneProxyPerCurveAndSurfaceAndAPlacingTransform) {
  KxExternalModel* link = Link();
  EXPECT_EQ(link->Type(), Kx::KxExternalModelType);
  EXPECT_EQ(link->ClassID(), HostClassId(0x91919191u, 0x1DEB05C8u));
  EXPECT_EQ(link->GetWnExternalObject(), external);
  // Reference 0 is the one slot of the link that counts as a controller, and it is the transform,
  // which other objects may share.
  EXPECT_TRUE(link->IsControllerRef(0));
  EXPECT_TRUE(link->IsSharedControllerRef(0));
  EXPECT_FALSE(link->IsControllerRef(1));

  const auto curves = Proxies<KxWholeExternalCurve>(link);
  const auto surfaces = Proxies<KxExternalSurface>(link);
  // Two curves and one surface make three proxies.
  EXPECT_EQ(link->ProxySet().Count(), 3) << "the point and the other model's vertices get none";
  ASSERT_EQ(curves.size(), 2u);
  ASSERT_EQ(surfaces.size(), 1u);
  EXPECT_EQ(link->CurveCount(), 2);
  EXPECT_EQ(link->SurfaceCount(), 1);
  for (KxObject* proxy : {static_cast<KxObject*>(curves[0]), static_cast<KxObject*>(curves[1]),
                          static_cast<KxObject*>(surfaces[0])}) {
    EXPECT_TRUE(Listed(host, proxy));
    // The auto-created mark matters later: deletion normally takes an auto-created input along
    // with its user, and proxies are exempt from that.
    EXPECT_EQ(proxy->AutoCreated(), 1);
  }
  EXPECT_EQ(curves[0]->ClassID(), HostClassId(0x91919191u, 0x1DEB06F6u));
  EXPECT_EQ(curves[0]->GetExternalModel(), link);
  EXPECT_NE(ProxyOf(link, arch), nullptr);
  EXPECT_NE(ProxyOf(link, circle), nullptr);

  auto* transform = dynamic_cast<KxTransform*>(link->GetTransformId());
  ASSERT_NE(transform, nullptr);
  EXPECT_STREQ(transform->Name(), L"Transform");
  EXPECT_TRUE(Listed(host, transform));
  Interval valid = InfiniteTimeInterval;
  // The link's transform starts out equal to the client's placement, but it is an object of its
  // own in the host model and can be edited there.
  EXPECT_TRUE(link->GetTransform(0, valid).isEqualTo(Ge(placement), 1e-6));
  EXPECT_STREQ(link->ControllerSubAnimName(0).data(), L"External Model");
  EXPECT_EQ(link->IsModelCompatable(0), 1);
}

TEST_F(KxExternalModelTest, AnExternalObjectWithoutAModelMakesALinkWithoutProxies) {
  auto* empty = new TestExternal(nullptr, placement);
  // The holder keeps a reference to the object for the length of the test.
  holder.Add(empty);
  const int before = host->ObjectListCount();
  auto* link = new KxExternalModel(host, empty);
  EXPECT_EQ(link->ProxySet().Count(), 0);
  EXPECT_EQ(link->CurveCount(), 0);
  EXPECT_EQ(link->SurfaceCount(), 0);
  // The transform is made even when there is nothing to place, so the link's slots look the same
  // with and without a model.
  EXPECT_EQ(host->ObjectListCount(), before + 2) << "the link and its transform";
  EXPECT_EQ(link->GetObjectByIndex(0, 1), nullptr);
  EXPECT_EQ(link->GetObjectByPersistentId(0, 1, Kx::KxCurveType), nullptr);
  EXPECT_EQ(link->IsModelCompatable(0), 0);

  // With no client's object at all, the lookups answer null and the compatibility test answers 0.
  // Nothing limits the link in time either, so its validity is infinite.
  auto* none = new KxExternalModel(host, nullptr);
  EXPECT_EQ(none->ProxySet().Count(), 0);
  EXPECT_EQ(none->GetObjectByIndex(0, 0), nullptr);
  EXPECT_EQ(none->IsModelCompatable(0), 0);
  EXPECT_TRUE(none->ValidityInterval(3) == InfiniteTimeInterval);
}

TEST_F(KxExternalModelTest, AModelLinkedToItselfGetsNoProxies) {
  // Proxies of its own objects would each be one more object to make a proxy of, without end.
  auto* self = new TestExternal(host, placement);
  holder.Add(self);
  // Gives the host a curve that would get a proxy if the link did not notice that both models are
  // the same.
  new KxWholeCVCurve(host, curvetest::Segment());
  const int before = host->ObjectListCount();
  auto* link = new KxExternalModel(host, self);
  EXPECT_EQ(link->ProxySet().Count(), 0);
  EXPECT_EQ(host->ObjectListCount(), before + 2) << "the link and its transform";
  // The model holds the link, the link holds the client's object, and that object holds the model.
  // Dropping the model breaks this ring, which would otherwise keep all three alive.
  self->DropModel();  // the client's object no longer keeps the model alive
}

TEST_F(KxExternalModelTest, ProxiesShowTheSourceMovedByTheLinksPlacement) {
  KxExternalModel* link = Link();
  for (KxCurve* source : {static_cast<KxCurve*>(arch), static_cast<KxCurve*>(circle)}) {
    KxWholeExternalCurve* proxy = ProxyOf(link, source);
    ASSERT_NE(proxy, nullptr);
    // The source is the other model's own curve, not a copy of it, which is why later edits there
    // can show through.
    EXPECT_EQ(proxy->GetSourceCurve(0), source);
    EXPECT_TRUE(MapsPointByPoint(CurveAt(source), CurveAt(proxy), Ge(placement), 1e-5));
  }
  KxExternalSurface* proxy = Proxies<KxExternalSurface>(link).at(0);
  // The surface is compared in the same way: the source moved by the placement against what the
  // proxy shows.
  EXPECT_LT(SurfaceGap(SurfaceAt(wiggle), SurfaceAt(proxy), Ge(placement)), 1e-5);
}

TEST_F(KxExternalModelTest, EditingTheOtherModelAndMovingThePlacementUpdateTheProxies) {
  KxExternalModel* link = Link();
  KxWholeExternalCurve* proxy = ProxyOf(link, arch);
  KxExternalSurface* sheet = Proxies<KxExternalSurface>(link).at(0);
  // Both proxies are evaluated before the edits, so they have shapes that would be out of date if
  // the change did not reach them.
  ASSERT_NE(CurveAt(proxy), nullptr);
  ASSERT_NE(SurfaceAt(sheet), nullptr);

  // An edit of the source in the other model reaches the proxies through the client's object.
  const Matrix3 moved = TransMatrix(Point3(0, 0, 7)) * RotateZMatrix(0.3f);
  // The curve and the surface are changed in different ways, one by a transform and one by its
  // width, and both changes must arrive through the client's object.
  ASSERT_EQ(arch->SetTransform(0, Assign(moved)), Kx::Success);
  wiggle->SetWidth(0, 14.0);
  EXPECT_TRUE(MapsPointByPoint(CurveAt(arch), CurveAt(proxy), Ge(placement), 1e-5));
  EXPECT_LT(SurfaceGap(SurfaceAt(wiggle), SurfaceAt(sheet), Ge(placement)), 1e-5);

  // Moving the link's placement moves every proxy.
  const Matrix3 next = ScaleMatrix(Point3(2, 2, 2)) * TransMatrix(Point3(-4, 1, 0));
  // The new transform replaces the first placement instead of adding to it, so the checks compare
  // against next alone.
  ASSERT_EQ(link->SetTransform(0, Assign(next)), Kx::Success);
  EXPECT_TRUE(MapsPointByPoint(CurveAt(arch), CurveAt(proxy), Ge(next), 1e-5));
  EXPECT_TRUE(MapsPointByPoint(CurveAt(circle), CurveAt(ProxyOf(link, circle)), Ge(next), 1e-5));
  EXPECT_LT(SurfaceGap(SurfaceAt(wiggle), SurfaceAt(sheet), Ge(next)), 1e-5);
}

TEST_F(KxExternalModelTest, AnAnimatedPlacementIsFollowedAtEveryTimeInEitherOrder) {
  KxExternalModel* link = Link();
  const Matrix3 late = TransMatrix(Point3(10, 0, 0));
  // Animate mode makes the call at time 10 set a key there instead of changing the placement for
  // all times. It is global state, so it is switched off again before anything else is edited.
  SetAnimateMode(true);
  ASSERT_EQ(link->SetTransform(10, Assign(late)), Kx::Success);
  SetAnimateMode(false);
  EXPECT_TRUE(link->IsAnimated());
  KxWholeExternalCurve* proxy = ProxyOf(link, circle);
  // Times go backwards and repeat, so a proxy that kept the shape of another time would fail.
  for (int t : {10, 0, 5, 10, 3, 0}) {
    SCOPED_TRACE(t);
    Interval valid = InfiniteTimeInterval;
    // The expected shape uses the link's transform at the same time t, so the test does not depend
    // on how the keys are interpolated.
    const TqGeMatrix3d m = link->GetTransform(t, valid);
    Interval curveValid = InfiniteTimeInterval;
    ZqCurve* shown = proxy->GetCurve(t, curveValid);
    EXPECT_TRUE(curveValid.InInterval(t));
    EXPECT_FALSE(curveValid == InfiniteTimeInterval) << "the placement's keys limit the proxy";
    EXPECT_TRUE(MapsPointByPoint(CurveAt(circle, t), shown, m, 1e-5));
  }
  // The movement belongs to the link's transform. The proxy has no animation of its own, though
  // its shape changes with time.
  EXPECT_FALSE(proxy->IsAnimated()) << "the proxy itself is not animated";
}

TEST_F(KxExternalModelTest, TheClientsHeldValidityLimitsTheProxies) {
  external->SetHeldValidity(Interval(0, 4));
  KxExternalModel* link = Link();
  // The client's limit of 0 to 4 passes up in steps: the link reports it, a proxy's curve narrows
  // the caller's interval to it, and the host model includes it in its own validity.
  EXPECT_TRUE(link->ValidityInterval(2) == Interval(0, 4));
  Interval valid = InfiniteTimeInterval;
  ASSERT_NE(ProxyOf(link, arch)->GetCurve(2, valid), nullptr);
  EXPECT_TRUE(valid == Interval(0, 4));
  EXPECT_TRUE(host->ValidityInterval(2) == Interval(0, 4)) << "the model counts its links";
}

TEST_F(KxExternalModelTest, LookupsFindObjectsByIndexAndByPersistentIdOfAKind) {
  KxExternalModel* link = Link();
  // An index counts the model's reference slots, and slot 0 is the master control, so an object's
  // slot is its list position plus 1.
  const int archSlot = other->ObjectListPosition(arch) + 1;
  EXPECT_EQ(link->GetObjectByIndex(0, archSlot), arch);
  EXPECT_EQ(link->GetObjectByIndex(0, 0), dynamic_cast<KxObject*>(other->MasterControl()));
  // The valid indexes run from 0 to the slot count minus 1; the values just outside both ends give
  // null.
  EXPECT_EQ(link->GetObjectByIndex(0, -1), nullptr);
  EXPECT_EQ(link->GetObjectByIndex(0, other->ReferenceSlotCount()), nullptr);
  EXPECT_EQ(link->GetObjectByPersistentId(0, arch->PersistentId(), Kx::KxCurveType), arch);
  // The kind acts as a filter: the id exists, but it belongs to a curve, so a search for a surface
  // finds nothing.
  EXPECT_EQ(link->GetObjectByPersistentId(0, arch->PersistentId(), Kx::KxSurfaceType), nullptr);
  EXPECT_EQ(link->GetObjectByPersistentId(0, 999999, Kx::KxCurveType), nullptr);

  // Made by index: the persistent id found there is kept; nothing there leaves it 0 (found by index).
  auto* byIndex = new KxWholeExternalCurve(host, link, archSlot);
  // The constructor looks the index up once and stores the persistent id it finds, so the proxy no
  // longer depends on the order of the other list.
  EXPECT_EQ(byIndex->SourcePersistentId(), arch->PersistentId());
  // Index 100000 is past the end of the list, so no persistent id can be taken and the stored one
  // stays 0.
  auto* byEmptyIndex = new KxWholeExternalCurve(host, link, 100000);
  EXPECT_EQ(byEmptyIndex->SourcePersistentId(), 0u);
  EXPECT_EQ(byEmptyIndex->GetSourceCurve(0), nullptr);
  // Here the index does lead to an object, but a point is not a curve, so the proxy ends up
  // without a source just as with an empty index.
  auto* byPointIndex = new KxWholeExternalCurve(host, link, other->ObjectListPosition(point) + 1);
  EXPECT_EQ(byPointIndex->GetSourceCurve(0), nullptr) << "a point is no source curve";
  EXPECT_EQ(CurveAt(byPointIndex), nullptr);
}

TEST_F(KxExternalModelTest, AProxyByPersistentIdFindsItsSourceAfterTheOtherListIsCompacted) {
  KxExternalModel* link = Link();
  KxWholeExternalCurve* proxy = ProxyOf(link, circle);
  // A proxy made by index follows whatever sits at that index.
  auto* byIndex = new KxWholeExternalCurve(host, link, other->ObjectListPosition(circle) + 1);
  ASSERT_EQ(other->DeleteObject(point->ObjectId(), nullptr), Kx::Success);
  // Compacting closes the gap left by the deleted point, so positions taken before it may now
  // belong to other objects. Both proxies still find the circle because they search by persistent
  // id.
  other->CompactObjects();
  EXPECT_EQ(proxy->GetSourceCurve(0), circle);
  EXPECT_TRUE(MapsPointByPoint(CurveAt(circle), CurveAt(proxy), Ge(placement), 1e-5));
  EXPECT_EQ(byIndex->GetSourceCurve(0), circle) << "its persistent id was taken when it was made";
}

TEST_F(KxExternalModelTest, CompatibilityFollowsTheOtherModelsCountsAndSources) {
  KxExternalModel* link = Link();
  EXPECT_EQ(link->IsModelCompatable(0), 1);
  auto* added = new KxWholeCVCurve(other, curvetest::Segment());
  // The link compares the number of curves in the other model now with the number stored when it
  // was made.
  EXPECT_EQ(link->IsModelCompatable(0), 0) << "3 curves against 2";
  ASSERT_EQ(other->DeleteObject(added->ObjectId(), nullptr), Kx::Success);
  // The answer is worked out on each call, so the link matches again as soon as the extra curve is
  // gone.
  EXPECT_EQ(link->IsModelCompatable(0), 1);

  // A source that goes: its proxy has no geometry and the link no longer matches.
  KxWholeExternalCurve* proxy = ProxyOf(link, arch);
  // The proxy has a shape before its source goes, so the null below shows that the old shape was
  // dropped.
  ASSERT_NE(CurveAt(proxy), nullptr);
  ASSERT_EQ(other->DeleteObject(arch->ObjectId(), nullptr), Kx::Success);
  EXPECT_EQ(CurveAt(proxy), nullptr);
  EXPECT_EQ(link->IsModelCompatable(0), 0);
  EXPECT_TRUE(Listed(host, proxy)) << "the proxy stays, without geometry";
  // Elsewhere a dependent curve whose input is deleted turns into a free curve. A proxy does not,
  // because it is still tied to its link.
  EXPECT_EQ(proxy->Type(), Kx::KxWholeExternalCurveType) << "not turned into a free curve";
  // The other model is back to two curves, so the counts alone would match. The link also asks
  // each proxy for its source, and the one for arch finds none.
  new KxWholeCVCurve(other, curvetest::Segment());
  EXPECT_EQ(link->IsModelCompatable(0), 0) << "the count matches again, the source does not";
}

TEST_F(KxExternalModelTest, DeletingProxiesShrinksTheLinkAndTheLastTakesItAndItsTransform) {
  KxExternalModel* link = Link();
  // The pointers are collected first, because the set that leads to them shrinks with each
  // deletion.
  ReferenceTarget* transform = link->GetTransformId();
  const auto curves = Proxies<KxWholeExternalCurve>(link);
  KxExternalSurface* sheet = Proxies<KxExternalSurface>(link).at(0);

  // Inside holds, so the deleted objects stay alive for the undo records and may be asked about.
  theHold.Begin();
  // Deleting one proxy takes its id out of the link's set. The link itself stays as long as the
  // set is not empty.
  ASSERT_EQ(host->DeleteObject(curves[0]->ObjectId(), nullptr), Kx::Success);
  EXPECT_TRUE(Listed(host, link));
  EXPECT_EQ(link->ProxySet().Count(), 2);
  EXPECT_TRUE(link->ProxySet().Contains(curves[1]->ObjectId()));
  EXPECT_TRUE(link->ProxySet().Contains(sheet->ObjectId()));
  ASSERT_EQ(host->DeleteObject(sheet->ObjectId(), nullptr), Kx::Success);
  EXPECT_EQ(link->ProxySet().Count(), 1);
  theHold.Accept(L"delete two proxies");

  // The last proxy is deleted in a hold of its own, so one Restore brings back this step and
  // leaves the first two proxies deleted.
  theHold.Begin();
  ASSERT_EQ(host->DeleteObject(curves[1]->ObjectId(), nullptr), Kx::Success);
  theHold.Accept(L"delete last proxy");
  EXPECT_FALSE(Listed(host, curves[1]));
  // A link without proxies has no use in the model, so removing the last one removes the link too.
  EXPECT_FALSE(Listed(host, link));
  EXPECT_FALSE(Listed(host, transform)) << "the link's own transform goes with it";

  // Undo brings back the proxy, the link with that proxy in its set, and its transform.
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(Listed(host, link));
  EXPECT_TRUE(Listed(host, curves[1]));
  EXPECT_TRUE(Listed(host, transform));
  // The set holds one proxy, not three: it returns to its state just before the last deletion.
  EXPECT_EQ(link->ProxySet().Count(), 1);
  EXPECT_TRUE(link->ProxySet().Contains(curves[1]->ObjectId()));
  // Either source is accepted, because the test does not rely on the order in which the proxies
  // are listed.
  EXPECT_TRUE(MapsPointByPoint(CurveAt(circle), CurveAt(curves[1]), Ge(placement), 1e-5) ||
              MapsPointByPoint(CurveAt(arch), CurveAt(curves[1]), Ge(placement), 1e-5));
  // Redo has to take away the link again and not just the proxy, since both went in the same step.
  ASSERT_TRUE(theHold.Redo());
  EXPECT_FALSE(Listed(host, link));
}

TEST_F(KxExternalModelTest, DeletingTheLinkDeletesItsProxiesAndTheirDependentsHearOfIt) {
  KxExternalModel* link = Link();
  KxWholeExternalCurve* proxy = ProxyOf(link, arch);
  // A curve built on a proxy, to see what happens to objects further down when the link goes.
  auto* copy = new KxWholeTransformCurve(host, proxy, Assign(TransMatrix(Point3(0, 1, 0))));
  ASSERT_NE(CurveAt(copy), nullptr);
  ASSERT_EQ(host->DeleteObject(link->ObjectId(), nullptr), Kx::Success);
  EXPECT_FALSE(Listed(host, link));
  EXPECT_FALSE(Listed(host, proxy));
  // The whole list is walked, skipping entries that hold no object, to make sure that no proxy or
  // link is left under any pointer.
  for (int i = 0; i < host->ObjectListCount(); ++i) {
    auto* o = dynamic_cast<KxObject*>(host->ObjectListEntry(i));
    if (o == nullptr) continue;
    EXPECT_FALSE(o->IsKindOf(Kx::KxWholeExternalCurveType) || o->IsKindOf(Kx::KxExternalSurfaceType));
    EXPECT_FALSE(o->IsKindOf(Kx::KxExternalModelType));
  }
  // The curve built on the proxy heard that its input goes and kept its shape as a free curve.
  EXPECT_FALSE(Listed(host, copy));
  // The dependent curve was replaced by another object, so it is found by its class and by having
  // geometry.
  bool freeCurveFound = false;
  for (KxWholeCVCurve* c : sceneroundtrip::ObjectsOf<KxWholeCVCurve>(host))
    freeCurveFound |= CurveAt(c) != nullptr;
  EXPECT_TRUE(freeCurveFound);
}

TEST_F(KxExternalModelTest, AnAutoCreatedProxyIsNeverDeletedAsAParentOfAnotherObject) {
  KxExternalModel* link = Link();
  KxWholeExternalCurve* proxy = ProxyOf(link, arch);
  // The rest of the test means something only if the proxy carries the same mark as the plain
  // curve below.
  ASSERT_EQ(proxy->AutoCreated(), 1);
  auto* onProxy = new KxWholeTransformCurve(host, proxy, Assign(Matrix3::Identity()));
  // The same shape with an auto-created input of another kind: that input goes with it.
  auto* plain = new KxWholeCVCurve(host, curvetest::Segment());
  // This curve now differs from the proxy in kind alone, which makes it the control case for the
  // two deletions.
  plain->SetAutoCreated(1);
  auto* onPlain = new KxWholeTransformCurve(host, plain, Assign(Matrix3::Identity()));

  ASSERT_EQ(host->DeleteObject(onProxy->ObjectId(), nullptr), Kx::Success);
  ASSERT_EQ(host->DeleteObject(onPlain->ObjectId(), nullptr), Kx::Success);
  EXPECT_TRUE(Listed(host, proxy));
  // The set still holds all three, so the link was not told of a deletion that did not happen.
  EXPECT_EQ(link->ProxySet().Count(), 3);
  EXPECT_FALSE(Listed(host, plain));
}

TEST_F(KxExternalModelTest, TrimmingAProxyMakesATrimmedExternalCurveOfTheSameLink) {
  KxExternalModel* link = Link();
  KxWholeExternalCurve* proxy = ProxyOf(link, circle);
  // Cuts the proxy at parameter 0.5.
  auto* generator = new curvetest::TestGenerator(host, proxy, 0.5);
  curvetest::TrimListener listener;
  // The listener is attached just for the trim, so its list holds the calls made by that step and
  // nothing from the setup.
  host->EnableNotification(&listener);
  ASSERT_EQ(generator->TrimCurve(Kx::TrimKeep), Kx::Success);
  host->RemoveNotification(&listener);
  KxCurve* trimmed = generator->Trimmed();
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->Type(), Kx::KxTrimmedExternalCurveType);
  EXPECT_EQ(trimmed->ClassID(), HostClassId(0x91919191u, 0x1DEB0EC5u));
  EXPECT_EQ(trimmed->BaseCurve(), proxy);
  // The number announced to the model differs from what Type() returns for the same object.
  // Listeners that go by the announced number see the fit-point type here.
  const std::vector<std::string> expected = {"Added " + std::to_string(Kx::KxTrimmedFitPointCurveType),
                                             "UnTrimReplaced"};
  EXPECT_EQ(listener.calls, expected) << "registered as 2301";

  auto* trimmedProxy = KxTrimmedExternalCurve::Cast(trimmed);
  ASSERT_NE(trimmedProxy, nullptr);
  EXPECT_EQ(trimmedProxy->GetExternalModel(), link);
  // A trimmed proxy cannot be moved by itself, since its place comes from the link; this holds
  // even with an empty set.
  EXPECT_EQ(trimmedProxy->IsTransformable(KxObjectIdSet()), 0);
  KxObjectIdSet set;
  set.Add(trimmed->ObjectId());
  EXPECT_EQ(trimmedProxy->ImplicitTransform(set), 0);
  EXPECT_EQ(trimmedProxy->AppendTransformAlsoIdSet(set), Kx::Success);
  // The trimmed proxy asks for nothing else to be transformed along with it, so the set still
  // holds just its own id.
  EXPECT_EQ(set.Count(), 1);
  EXPECT_NE(CurveAt(trimmed), nullptr);
  EXPECT_EQ(proxy->HasBeenTrimmed(), 1);
}

TEST_F(KxExternalModelTest, RemappingACopiedLinkKeepsOnlyTheProxiesThatWereCopied) {
  KxExternalModel* link = Link();
  auto* target = new KxModel();
  holder.Add(target);
  KxIdToIdMap map;
  // The copies are made and mapped by hand: the link, one of its three proxies and the transform.
  // The other two proxies get no entry in the map, as when a user copies part of a link.
  auto* linkCopy = dynamic_cast<KxExternalModel*>(static_cast<KxObject*>(link->Copy()));
  ASSERT_NE(linkCopy, nullptr);
  target->AddObject(linkCopy, linkCopy->Type());
  map.AddMapping(link->ObjectId(), linkCopy->ObjectId());
  KxWholeExternalCurve* proxy = ProxyOf(link, arch);
  auto* proxyCopy = dynamic_cast<KxWholeExternalCurve*>(static_cast<KxObject*>(proxy->Copy()));
  target->AddObject(proxyCopy, proxyCopy->Type());
  map.AddMapping(proxy->ObjectId(), proxyCopy->ObjectId());
  auto* transformCopy = dynamic_cast<KxTransform*>(
      static_cast<KxObject*>(dynamic_cast<KxObject*>(link->GetTransformId())->Copy()));
  target->AddObject(transformCopy, transformCopy->Type());
  map.AddMapping(link->GetTransformId(), transformCopy->ObjectId());

  // Until it is remapped, a copy still points at the originals. Each copy swaps the ids found in
  // the map, and the link's copy drops the proxies that have no entry, so its set goes from three
  // to one.
  EXPECT_EQ(linkCopy->RemapReferences(map, 1), 1);
  EXPECT_EQ(proxyCopy->RemapReferences(map, 1), 1);
  ASSERT_EQ(linkCopy->ProxySet().Count(), 1);
  EXPECT_EQ(linkCopy->ProxySet().GetIdByIndex(0), proxyCopy->ObjectId());
  EXPECT_EQ(linkCopy->GetTransformId(), transformCopy->ObjectId());
  EXPECT_EQ(linkCopy->GetWnExternalObject(), external) << "the client's object is shared";
  EXPECT_EQ(proxyCopy->GetExternalModel(), linkCopy);
  EXPECT_EQ(link->ProxySet().Count(), 3) << "the source link is untouched";
  // The copied proxy now works through the copied link: it finds the source through the shared
  // client's object and places it with the copied transform.
  EXPECT_TRUE(MapsPointByPoint(CurveAt(arch), CurveAt(proxyCopy), Ge(placement), 1e-5));

  // What a copy of a proxy brings along: its link and the link's transform, not the client's object.
  KxObjectIdSet needs;
  proxy->CopyAlsoIdSet(needs);
  EXPECT_TRUE(needs.Contains(link->ObjectId()));
  EXPECT_TRUE(needs.Contains(link->GetTransformId()));
  EXPECT_FALSE(needs.Contains(external));
}

TEST_F(KxExternalModelTest, SnapshotsRestoreTheProxySetAndTheIndex) {
  KxExternalModel* link = Link();
  KxWholeExternalCurve* proxy = ProxyOf(link, arch);
  KxUndoBuffer buffer;
  {
    // The link and the proxy are written to one buffer one after the other, so they have to be
    // loaded in the same order.
    KxUndoISave save(&buffer);
    ASSERT_EQ(link->SaveState(&save, TRUE), IOResultOk);
    ASSERT_EQ(proxy->SaveState(&save, TRUE), IOResultOk);
  }
  // Changes the link after the snapshot, so the load has something to undo.
  ASSERT_EQ(link->RemoveProxy(ProxyOf(link, circle)->ObjectId()), Kx::Success);
  ASSERT_EQ(link->ProxySet().Count(), 2);
  KxUndoILoad load(&buffer);
  ASSERT_EQ(link->LoadState(&load, TRUE), IOResultOk);
  ASSERT_EQ(proxy->LoadState(&load, TRUE), IOResultOk);
  EXPECT_EQ(link->ProxySet().Count(), 3);
  // Proxies made by the link find their source by persistent id and keep index 0.
  EXPECT_EQ(proxy->Index(), 0);
}

TEST_F(KxExternalModelTest, SlotsRefuseTargetsOfTheWrongKindAndKeepNoLink) {
  KxExternalModel* link = Link();
  auto* real = new KxReal(host, L"Distance", 1.0, 0);
  auto* transform = new KxTransform(host, L"Place", MakeIdentityPacket());
  struct Case {
    const char* name;
    // Each object is default-constructed, with its slots still empty, the state in which a loader
    // fills them.
    std::function<KxObject*()> make;  // an object in its loading form
    int slot;
    ReferenceTarget* wrong;
    ReferenceTarget* right;
  };
  const std::vector<Case> cases = {
      {"link: a real as the client's object", [] { return new KxExternalModel(); },
       KxExternalModel::kExternalSlot, real, external},
      {"link: a curve as its transform", [] { return new KxExternalModel(); },
       KxExternalModel::kTransformSlot, arch, transform},
      {"curve proxy: a transform as its link", [] { return new KxWholeExternalCurve(); },
       KxWholeExternalCurve::kExternalSlot, transform, link},
      {"surface proxy: a real as its link", [] { return new KxExternalSurface(); }, 1, real, link},
      {"trimmed proxy: another family's curve", [] { return new KxTrimmedExternalCurve(); },
       KxTrimmedExternalCurve::kInputSlot, arch, ProxyOf(link, arch)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxObject* object = c.make();
    holder.Add(object);
    // The count is taken beforehand, because a refused target must not be left with a link back to
    // the object that refused it.
    const int dependents = c.wrong->DependentCount();
    EXPECT_FALSE(object->ReplaceReference(c.slot, c.wrong));
    EXPECT_EQ(object->ReferenceSlotTarget(c.slot), nullptr);
    EXPECT_EQ(c.wrong->DependentCount(), dependents);
    // The right target shows that the slot does accept something; the wrong one is then tried
    // again to show that a refusal does not empty a filled slot.
    ASSERT_TRUE(object->ReplaceReference(c.slot, c.right));
    EXPECT_FALSE(object->ReplaceReference(c.slot, c.wrong));
    EXPECT_EQ(object->ReferenceSlotTarget(c.slot), c.right);
    EXPECT_EQ(object->LinkCountTo(c.wrong), 0);
  }
}

TEST_F(KxExternalModelTest, ALinkFromTheOlderChunkMatchesAnyCountWhileItsProxiesFindTheirSources) {
  KxExternalModel* link = Link();
  // The older chunk: the proxy set alone, pointing at this link's proxies.
  ChunkWriter writer;
  // The qualified call writes the base class's chunks alone, so the older chunk can be written by
  // hand after them in place of the link's current one.
  ASSERT_EQ(link->KxNamedObject::Save(&writer), IOResultOk);
  writer.StartChunk(kKxExternalModelOlderChunk);
  ASSERT_EQ(link->ProxySet().Save(&writer), IOResultOk);
  writer.FinishChunk();
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  ChunkReader reader(bytes);
  // The set's members are saved as references into this table and become objects when the pointer
  // fixups run, so the table must be set before loading and the fixups run before the set is used.
  reader.SetReferenceTable(writer.ReferenceTable());
  ASSERT_EQ(link->Load(&reader), IOResultOk);
  ASSERT_TRUE(reader.RunPointerFixups());
  ASSERT_EQ(link->Model(), host);
  // -1 stands for a count that was not saved. The compatibility test skips such a count and relies
  // on the proxies' sources.
  EXPECT_EQ(link->CurveCount(), -1);
  EXPECT_EQ(link->SurfaceCount(), -1);
  EXPECT_EQ(link->ProxySet().Count(), 3);
  // With stored counts this third curve would make the link incompatible, as three against two.
  new KxWholeCVCurve(other, curvetest::Segment());
  EXPECT_EQ(link->IsModelCompatable(0), 1) << "no stored count to differ from";
  ASSERT_EQ(other->DeleteObject(circle->ObjectId(), nullptr), Kx::Success);
  EXPECT_EQ(link->IsModelCompatable(0), 0) << "a proxy lost its source";
}

TEST_F(KxExternalModelTest, AProxyMadeFreeLeavesALinkThatStillAnswersAndSaves) {
  KxExternalModel* link = Link();
  KxWholeExternalCurve* proxy = ProxyOf(link, arch);
  // The proxy is replaced in the host model by a free curve with its shape, so the link has to let
  // go of the old object.
  ReferenceTarget* made = host->MakeNonDependent(0, proxy->ObjectId());
  ASSERT_NE(made, nullptr);
  EXPECT_NE(KxWholeCVCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(made)), nullptr);
  // The replaced proxy has left the link's set: it is no longer asked about, nor saved.
  EXPECT_EQ(link->ProxySet().Count(), 2);
  // The stored counts describe the other model, which still has two curves and one surface, so a
  // smaller proxy set does not break the match.
  EXPECT_EQ(link->IsModelCompatable(0), 1);
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(host, holder);
  ASSERT_NE(loaded, nullptr);
  KxExternalModel* back = sceneroundtrip::ObjectsOf<KxExternalModel>(loaded).at(0);
  EXPECT_EQ(back->ProxySet().Count(), 2);
  // Deleting the link leaves the free curve the proxy became.
  const int freeCurves = static_cast<int>(sceneroundtrip::ObjectsOf<KxWholeCVCurve>(host).size());
  // The count of free curves is taken before this, so the check shows that deleting the link takes
  // none of them.
  ASSERT_EQ(host->DeleteObject(link->ObjectId(), nullptr), Kx::Success);
  EXPECT_EQ(static_cast<int>(sceneroundtrip::ObjectsOf<KxWholeCVCurve>(host).size()), freeCurves);
}

TEST_F(KxExternalModelTest, ALinkWhoseSavedSetNamesOtherObjectsDeletesOnlyProxiesWithIt) {
  KxExternalModel* link = Link();
  auto* bystander = new KxWholeCVCurve(host, curvetest::Segment());
  // A damaged file's set: the link's proxies and a curve of this model that is no proxy.
  KxObjectIdSet damaged = link->ProxySet();
  // The bystander is an ordinary curve, put into the set as if it were a fourth proxy.
  damaged.Add(bystander->ObjectId());
  ChunkWriter writer;
  ASSERT_EQ(link->KxNamedObject::Save(&writer), IOResultOk);
  writer.StartChunk(kKxExternalModelOlderChunk);
  ASSERT_EQ(damaged.Save(&writer), IOResultOk);
  writer.FinishChunk();
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  ChunkReader reader(bytes);
  reader.SetReferenceTable(writer.ReferenceTable());
  ASSERT_EQ(link->Load(&reader), IOResultOk);
  ASSERT_TRUE(reader.RunPointerFixups());
  // Loading accepts the foreign id as it is, so the set holds four. The kind is checked later,
  // when the link deletes its members.
  ASSERT_EQ(link->ProxySet().Count(), 4);
  ASSERT_EQ(host->DeleteObject(link->ObjectId(), nullptr), Kx::Success);
  // Deleting the link goes through its set but takes away proxies alone. Without that check a
  // damaged file could make it delete the user's own curve.
  EXPECT_TRUE(Listed(host, bystander));
  EXPECT_TRUE(sceneroundtrip::ObjectsOf<KxWholeExternalCurve>(host).empty());
}

// --- Scenes and chunks. ---

TEST_F(KxExternalModelTest, AModelWithALinkSavesAndLoadsWithTheClientsObject) {
  KxExternalModel* link = Link();
  // The placement is changed first, so the loaded one can be told apart from the placement the
  // client's object supplies.
  ASSERT_EQ(link->SetTransform(0, Assign(TransMatrix(Point3(1, 2, 3)))), Kx::Success);
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(host, holder);
  ASSERT_NE(loaded, nullptr);
  const auto links = sceneroundtrip::ObjectsOf<KxExternalModel>(loaded);
  ASSERT_EQ(links.size(), 1u);
  KxExternalModel* back = links[0];
  EXPECT_EQ(back->ProxySet().Count(), 3);
  EXPECT_EQ(back->CurveCount(), 2);
  EXPECT_EQ(back->SurfaceCount(), 1);
  ASSERT_NE(back->GetWnExternalObject(), nullptr);
  KxModel* otherBack = back->GetWnExternalObject()->GetModel(0);
  ASSERT_NE(otherBack, nullptr);
  // The other model was saved along with the client's object, so the loaded link works on a new
  // copy of it and not on the model still in memory.
  EXPECT_NE(otherBack, other);
  EXPECT_EQ(back->IsModelCompatable(0), 1);
  Interval valid = InfiniteTimeInterval;
  const TqGeMatrix3d m = back->GetTransform(0, valid);
  EXPECT_TRUE(m.isEqualTo(Ge(TransMatrix(Point3(1, 2, 3))), 1e-6));
  for (KxWholeExternalCurve* proxy : Proxies<KxWholeExternalCurve>(back)) {
    EXPECT_EQ(proxy->GetExternalModel(), back);
    KxCurve* source = proxy->GetSourceCurve(0);
    ASSERT_NE(source, nullptr);
    // Each source must lie in the loaded copy of the other model; a pointer to the old one would
    // pass the shape check below just the same.
    EXPECT_EQ(source->Model(), otherBack);
    EXPECT_TRUE(MapsPointByPoint(CurveAt(source), CurveAt(proxy), m, 1e-5));
  }
  KxExternalSurface* sheet = Proxies<KxExternalSurface>(back).at(0);
  ASSERT_NE(sheet->DefiningSurface(0), nullptr);
  EXPECT_LT(SurfaceGap(SurfaceAt(sheet->DefiningSurface(0)), SurfaceAt(sheet), m), 1e-5);
  // The loaded link still goes with its last proxy.
  for (KxObject* proxy : Proxies<KxObject>(back))
    ASSERT_EQ(loaded->DeleteObject(proxy->ObjectId(), nullptr), Kx::Success);
  // -1 means that the object is not in the list. The loaded link has to go with its last proxy as
  // a newly made one does, which needs the proxies to know their link after loading.
  EXPECT_EQ(loaded->ObjectListPosition(back), -1);
}

TEST_F(KxExternalModelTest, AModelWithALinkSavesAndLoadsWhenTheClientsObjectIsGone) {
  KxExternalModel* link = Link();
  // Empties the slot, which leaves the link as it would be once the client's object is gone.
  ASSERT_TRUE(link->DeleteReference(KxExternalModel::kExternalSlot));
  ASSERT_EQ(link->GetWnExternalObject(), nullptr);
  for (KxWholeExternalCurve* c : Proxies<KxWholeExternalCurve>(link)) EXPECT_EQ(CurveAt(c), nullptr);

  KxModel* loaded = sceneroundtrip::SavedAndLoaded(host, holder);
  ASSERT_NE(loaded, nullptr);
  const auto links = sceneroundtrip::ObjectsOf<KxExternalModel>(loaded);
  ASSERT_EQ(links.size(), 1u);
  KxExternalModel* back = links[0];
  EXPECT_EQ(back->GetWnExternalObject(), nullptr);
  // The proxies are kept through the round trip although none can show anything, so the model does
  // not lose objects when its source cannot be reached.
  EXPECT_EQ(back->ProxySet().Count(), 3);
  EXPECT_EQ(back->IsModelCompatable(0), 0);
  EXPECT_TRUE(back->ValidityInterval(0) == InfiniteTimeInterval);
  for (KxWholeExternalCurve* c : Proxies<KxWholeExternalCurve>(back)) EXPECT_EQ(CurveAt(c), nullptr);
  KxExternalSurface* sheet = Proxies<KxExternalSurface>(back).at(0);
  EXPECT_EQ(SurfaceAt(sheet), nullptr);
  // The material id does not depend on geometry, so the proxy still answers it.
  EXPECT_EQ(sheet->MaterialId(), 1);
}

TEST_F(KxExternalModelTest, AClientObjectThatLetsGoOfItsModelLeavesProxiesWithoutGeometry) {
  KxExternalModel* link = Link();
  KxWholeExternalCurve* proxy = ProxyOf(link, arch);
  ASSERT_NE(CurveAt(proxy), nullptr);
  // The client's object itself stays; it just stops giving out a model. The proxies must drop the
  // shape they already had.
  external->DropModel();
  EXPECT_EQ(CurveAt(proxy), nullptr);
  EXPECT_EQ(link->IsModelCompatable(0), 0);
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(host, holder);
  ASSERT_NE(loaded, nullptr);
  KxExternalModel* back = sceneroundtrip::ObjectsOf<KxExternalModel>(loaded).at(0);
  // Unlike a link whose client's object is gone, this one gets its object back after loading, and
  // that object answers null for its model.
  ASSERT_NE(back->GetWnExternalObject(), nullptr);
  EXPECT_EQ(back->GetWnExternalObject()->GetModel(0), nullptr);
  for (KxWholeExternalCurve* c : Proxies<KxWholeExternalCurve>(back)) EXPECT_EQ(CurveAt(c), nullptr);
}

// The named-object chunks of a link without a model, then tail.
std::vector<uint8_t> LinkBody(const std::function<void(ChunkWriter&)>& tail) {
  // A link without a model supplies valid base chunks, so each case has to write nothing but the
  // part it tests.
  KxExternalModel donor;
  ChunkWriter writer;
  EXPECT_EQ(donor.KxNamedObject::Save(&writer), IOResultOk);
  tail(writer);
  return writer.TakeBytes();
}

// An id list of n null entries.
void WriteNullIds(ChunkWriter& w, int n) {
  // The nesting is a list chunk that holds a count chunk and then one entry chunk per id; -1 in an
  // entry is a null reference.
  w.StartChunk(kKxIdListChunk);
  w.StartChunk(kKxIdCountChunk);
  w.WriteInt32(n);
  w.FinishChunk();
  for (int i = 0; i < n; ++i) {
    w.StartChunk(kKxIdEntryChunk);
    w.WriteInt32(-1);
    w.FinishChunk();
  }
  w.FinishChunk();
}

TEST(KxExternalModelChunksTest, EachLayoutLoadsAsItSaysAndDamageFails) {
  struct Case {
    const char* name;
    // Writes the chunks that follow the base ones.
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    int curves;
    int surfaces;
    int proxies;
  };
  const Case cases[] = {
      {"1010 with counts",
       [](ChunkWriter& w) {
         // The current layout is the id list followed by a chunk with two numbers, curves first
         // and surfaces second, all inside 1010. Two chunks are open at the end, so two are
         // finished.
         w.StartChunk(1010), WriteNullIds(w, 2), w.StartChunk(2000), w.WriteInt32(4), w.WriteInt32(5);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultOk, 4, 5, 2},
      {"older 1000: no counts",
       [](ChunkWriter& w) { w.StartChunk(1000), WriteNullIds(w, 1), w.FinishChunk(); }, IOResultOk, -1, -1,
       1},
      {"counts chunk of another id",
       [](ChunkWriter& w) {
         // The reader takes the second inner chunk as the counts whatever its id: 77 is read just
         // like 2000 and gives 1 and 0.
         w.StartChunk(1010), WriteNullIds(w, 0), w.StartChunk(77), w.WriteInt32(1), w.WriteInt32(0);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultOk, 1, 0, 0},
      {"unknown id skipped", [](ChunkWriter& w) { w.StartChunk(4242), w.WriteInt32(1), w.FinishChunk(); },
       IOResultOk, -1, -1, 0},
      {"short counts",
       [](ChunkWriter& w) {
         // One number instead of two: the curve count is there but the chunk ends before the
         // surface count.
         w.StartChunk(1010), WriteNullIds(w, 0), w.StartChunk(2000), w.WriteInt32(4), w.FinishChunk();
         w.FinishChunk();
       },
       IOResultError, -1, -1, 0},
      {"counts missing", [](ChunkWriter& w) { w.StartChunk(1010), WriteNullIds(w, 0), w.FinishChunk(); },
       IOResultError, -1, -1, 0},
      {"negative counts",
       [](ChunkWriter& w) {
         // A negative number in the chunk is refused, although -1 is what the link itself reports
         // when no counts were saved.
         w.StartChunk(1010), WriteNullIds(w, 0), w.StartChunk(2000), w.WriteInt32(-7), w.WriteInt32(1);
         w.FinishChunk(), w.FinishChunk();
       },
       IOResultError, -1, -1, 0},
      {"id count beyond the chunk",
       [](ChunkWriter& w) {
         w.StartChunk(1010), w.StartChunk(kKxIdListChunk), w.StartChunk(kKxIdCountChunk);
         // The count claims 1 << 28, about 268 million ids, in a chunk with no entries. The load
         // has to fail instead of trusting that number.
         w.WriteInt32(1 << 28), w.FinishChunk(), w.FinishChunk(), w.FinishChunk();
       },
       IOResultError, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = LinkBody(c.tail);
    ChunkReader reader(bytes);
    KxExternalModel loaded;
    EXPECT_EQ(loaded.Load(&reader), c.result);
    // After a failed load the values are not compared, so the last three numbers of the failing
    // cases are just fillers.
    if (c.result != IOResultOk) continue;
    EXPECT_EQ(loaded.CurveCount(), c.curves);
    EXPECT_EQ(loaded.SurfaceCount(), c.surfaces);
    EXPECT_EQ(loaded.ProxySet().Count(), c.proxies);
  }
}

// The curve chunks of a proxy without a model, then tail.
std::vector<uint8_t> ProxyBody(const std::function<void(ChunkWriter&)>& tail) {
  // The same approach as for the link: a proxy without a model supplies valid curve chunks, and
  // the tail adds the part under test.
  KxWholeExternalCurve donor;
  ChunkWriter writer;
  EXPECT_EQ(donor.KxCurve::Save(&writer), IOResultOk);
  tail(writer);
  return writer.TakeBytes();
}

TEST(KxExternalCurveChunksTest, EachLayoutLoadsAsItSaysAndDamageFails) {
  struct Case {
    const char* name;
    std::function<void(ChunkWriter&)> tail;
    IOResult result;
    int index;
    // 0 means that no persistent id was saved, in which case the proxy looks for its source by
    // index.
    unsigned long persistentId;
  };
  const Case cases[] = {
      {"1010",
       [](ChunkWriter& w) { w.StartChunk(1010), w.WriteInt32(7), w.WriteUInt32(42), w.FinishChunk(); },
       IOResultOk, 7, 42},
      {"older 1000: by index", [](ChunkWriter& w) { w.StartChunk(1000), w.WriteInt32(9), w.FinishChunk(); },
       IOResultOk, 9, 0},
      {"unknown id skipped", [](ChunkWriter& w) { w.StartChunk(3), w.WriteInt32(9), w.FinishChunk(); },
       IOResultOk, -1, 0},
      {"short 1010", [](ChunkWriter& w) { w.StartChunk(1010), w.WriteInt32(7), w.FinishChunk(); },
       IOResultError, -1, 0},
      {"short 1000", [](ChunkWriter& w) { w.StartChunk(1000), w.FinishChunk(); }, IOResultError, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = ProxyBody(c.tail);
    ChunkReader reader(bytes);
    KxWholeExternalCurve loaded;
    EXPECT_EQ(loaded.Load(&reader), c.result);
    // These are checked after failures too. The short 1010 chunk holds a readable index of 7, yet
    // the proxy must still report -1 and 0, so a partial read leaves the constructed values alone.
    EXPECT_EQ(loaded.Index(), c.index);
    EXPECT_EQ(loaded.SourcePersistentId(), c.persistentId);
  }
  // A saved proxy reads back the same.
  KxWholeExternalCurve saved;
  {
    // The first proxy gets its index and persistent id by loading a hand-written body; after that
    // its own Save is what gets tested.
    ChunkWriter w;
    ASSERT_EQ(saved.KxCurve::Save(&w), IOResultOk);
    w.StartChunk(1010), w.WriteInt32(3), w.WriteUInt32(11), w.FinishChunk();
    const std::vector<uint8_t> in = w.TakeBytes();
    ChunkReader r(in);
    ASSERT_EQ(saved.Load(&r), IOResultOk);
  }
  ChunkWriter writer;
  ASSERT_EQ(saved.Save(&writer), IOResultOk);
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  ChunkReader reader(bytes);
  KxWholeExternalCurve loaded;
  ASSERT_EQ(loaded.Load(&reader), IOResultOk);
  // The values 3 and 11 differ from the constructed -1 and 0 and from each other, so a field that
  // was skipped or swapped would show.
  EXPECT_EQ(loaded.Index(), 3);
  EXPECT_EQ(loaded.SourcePersistentId(), 11u);
}

}  // namespace
