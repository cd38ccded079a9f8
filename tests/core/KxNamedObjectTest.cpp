// Named objects and the geometry base: invalidation and its cut-off at invalid objects, display-only
// changes told through the model, default names, owners, flags with undo records, the cached facade,
// copies, and the cached bounding box.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "CoreTestObjects.h"
#include "core/KxDefaultRestore.h"
#include "core/KxIdToIdMap.h"
#include "ui/KxUIObject.h"

using namespace coretest;

namespace {

// Checks how named objects behave by building small parent and child graphs in the fixture's
// model, acting on one object and reading the effect on the others. The effects are read from
// validity intervals, from the messages logged by the holder, or from counters in the test
// objects. Tests that count the model's messages clear the log before the steps they measure,
// since earlier setup calls may have logged some too. Undo tests must have a hold open before the
// edit, because the helper here looks only through the records of the open hold.
class KxNamedObjectTest : public ModelFixture {
 protected:
  // Number of KxDefaultRestore records of object in the open hold.
  static int HeldRecordsOf(ReferenceTarget* object) {
    int n = 0;
    for (int i = 0; i < theHold.OpenRecordCount(); ++i) {
      // Records of other kinds can sit in the same hold; the cast gives null for them and they add
      // 0 to the count.
      auto* record = dynamic_cast<const KxDefaultRestore*>(theHold.OpenRecord(i));
      n += record != nullptr && record->Object() == object;
    }
    return n;
  }
};

// A facade whose destructor adds one to a counter in the test, which shows when the owning object
// deletes it. The counter is only borrowed, so it has to outlive the facade and its copies.
class CountingFacade : public KxUIObject {
 public:
  explicit CountingFacade(KxObject* object, int* deaths) : KxUIObject(object), m_deaths(deaths) {}
  ~CountingFacade() override { ++*m_deaths; }
  CountingFacade* Copy() const override { return new CountingFacade(Object(), m_deaths); }

 private:
  int* m_deaths;
};

TEST_F(KxNamedObjectTest, InvalidationReachesDependentsAndStopsAtInvalidObjects) {
  auto* a = new TestNamed(model);
  auto* b = new TestNamed(model);
  auto* c = new TestNamed(model);
  b->AddParent(a);
  c->AddParent(b);
  // All three start out valid, because an object that is already invalid would end the walk before
  // it reached c.
  for (TestNamed* o : {a, b, c}) o->MakeValid();
  a->Invalidate(1);
  EXPECT_TRUE(a->ValidityInterval().Empty());
  EXPECT_TRUE(b->ValidityInterval().Empty());
  EXPECT_TRUE(c->ValidityInterval().Empty());

  // b is already invalid: the walk stops there and c keeps its validity.
  c->MakeValid(Interval(0, 10));
  holder.ClearLog();
  // With a itself already invalid, an argument of 1 sends nothing, while 0 below sends the message
  // anyway. The log is not cleared between the two, so the final count of 1 comes from the second
  // call alone.
  a->Invalidate(1);
  EXPECT_EQ(ModelSent(HostChangeMessage, 0), 0);
  a->Invalidate(0);
  EXPECT_EQ(c->ValidityInterval(), Interval(0, 10));
  EXPECT_EQ(ModelSent(HostChangeMessage, 0), 1);
}

TEST_F(KxNamedObjectTest, ObjectAboutToBeDeletedKeepsItsValidityButStillNotifies) {
  auto* a = new TestNamed(model);
  auto* b = new TestNamed(model);
  b->AddParent(a);
  a->MakeValid(Interval(1, 2));
  b->MakeValid();
  // The second argument is the new flag value. From here on a keeps its interval (1, 2) through an
  // invalidation, yet b must still lose its own, so notifying dependents cannot hang on a having
  // changed.
  a->SetAboutToBeDeleted(0, 1);
  a->Invalidate(1);
  EXPECT_EQ(a->ValidityInterval(), Interval(1, 2));
  EXPECT_TRUE(b->ValidityInterval().Empty());
}

TEST_F(KxNamedObjectTest, DisplayChangesAreToldToTheModelsDependentsOnly) {
  auto* a = new TestNamed(model);
  auto* b = new TestNamed(model);
  b->AddParent(a);
  b->MakeValid();
  // An invalid object says nothing.
  holder.ClearLog();
  a->InvalidateDisplay();
  EXPECT_TRUE(holder.Log().empty());

  a->MakeValid();
  a->InvalidateDisplay();
  // The second argument of ModelSent tells the two kinds of change apart: 1 for a display change,
  // 0 for a real invalidation.
  EXPECT_EQ(ModelSent(HostChangeMessage, 1), 1);
  // Although b depends on a, it stays valid and handles no message, so a display change costs no
  // recomputation further down.
  EXPECT_FALSE(b->ValidityInterval().Empty());
  EXPECT_TRUE(b->handled.empty());

  // Without a model nobody is told.
  auto* loose = new TestNamed(nullptr);
  ReferenceHolder watcher;
  watcher.Add(loose);
  loose->MakeValid();
  loose->InvalidateDisplay();
  EXPECT_EQ(watcher.CountOf(HostChangeMessage), 0);
  watcher.Release(0);
}

TEST_F(KxNamedObjectTest, DefaultNamesAreTheBaseNameAndTheId) {
  auto* a = new TestNamed(model);
  auto* b = new TestNamed(model);
  // The id is turned into a signed integer and written in decimal behind the base name, so two
  // live objects get different default names.
  const std::wstring expected = L"Obj" + std::to_wstring(reinterpret_cast<intptr_t>(a->ObjectId()));
  EXPECT_EQ(std::wstring(a->Name()), expected);
  EXPECT_NE(std::wstring(a->Name()), std::wstring(b->Name()));
  EXPECT_EQ(std::wstring(model->DefaultObjectBaseName().data()), L"Obj");

  auto* loose = new TestNamed(nullptr);
  // There is no model to supply a base name, so the name is the number alone.
  EXPECT_EQ(std::wstring(loose->Name()), std::to_wstring(reinterpret_cast<intptr_t>(loose->ObjectId())));
  loose->Kill();

  auto* given = new TestNamed(model, L"Wing");
  EXPECT_EQ(std::wstring(given->Name()), L"Wing");
  given->SetName(L"Tail");
  EXPECT_EQ(std::wstring(given->Name()), L"Tail");
  // The listener is attached after the plain SetName, so the single UpdateUI expected below
  // belongs to SvSetName; asking for the name or for permission to set it adds none.
  RecordingListener listener;
  model->EnableNotification(&listener);
  EXPECT_TRUE(given->SvCanSetName(nullptr, nullptr));
  EXPECT_TRUE(given->SvSetName(nullptr, nullptr, WStr(L"Fin")));
  EXPECT_EQ(std::wstring(given->SvGetName(nullptr, nullptr, false).data()), L"Fin");
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"UpdateUI"}));
  // The listener is a local variable, so it is detached before it goes out of scope and the model
  // is left with a dangling pointer.
  model->RemoveNotification(&listener);
}

TEST_F(KxNamedObjectTest, OwnersKeepInsertionOrderWithoutDuplicates) {
  auto* object = new TestNamed(model);
  auto* first = new TestNamed(model);
  auto* second = new TestNamed(model);
  EXPECT_EQ(object->IsOwnedBy(nullptr), 0);
  EXPECT_EQ(object->Creator(), nullptr);
  object->MakeValid();
  holder.ClearLog();
  object->AddOwner(first);
  object->AddOwner(second);
  object->AddOwner(first);
  EXPECT_EQ(object->OwnerCount(), 2);
  EXPECT_EQ(object->OwnerId(0), first);
  EXPECT_EQ(object->OwnerId(1), second);
  // Positions past the end and negative ones both give null here, whereas
  // KxObjectIdSet::GetIdByIndex throws on a negative position.
  EXPECT_EQ(object->OwnerId(2), nullptr);
  EXPECT_EQ(object->OwnerId(-1), nullptr);
  EXPECT_EQ(object->IsOwnedBy(second), 1);
  EXPECT_EQ(object->Creator(), first);
  // Each call, the repeated one included, refreshes the display.
  EXPECT_EQ(ModelSent(HostChangeMessage, 1), 3);
  // The creator is whichever owner stands first in the list, so removing the first one hands that
  // role to the second.
  object->RemoveOwner(first);
  EXPECT_EQ(object->OwnerCount(), 1);
  EXPECT_EQ(object->Creator(), second);

  auto* made = new TestNamed(model);
  // Passing an object sets the flag and also adds that object as an owner. Passing 0 later takes
  // the integer form, which clears the flag but leaves the owner in place.
  made->SetAutoCreated(object);
  EXPECT_EQ(made->AutoCreated(), 1);
  EXPECT_EQ(made->IsOwnedBy(object), 1);
  made->SetAutoCreated(0);
  EXPECT_EQ(made->AutoCreated(), 0);
  EXPECT_EQ(made->OwnerCount(), 1);
}

TEST_F(KxNamedObjectTest, EditsRecordOneSnapshotPerHoldUnlessForced) {
  auto* object = new TestNamed(model);
  auto* owner = new TestNamed(model);
  theHold.Begin();
  object->AddOwner(owner);
  object->SetVisible(0);
  object->SetRenderable(0);
  // Three edits give one record: the first edit takes the snapshot, and the later two find the
  // object already recorded in this hold.
  EXPECT_EQ(HeldRecordsOf(object), 1);
  // The second argument forces another snapshot although the hold already has one, which raises
  // the count from 1 to 2.
  object->HoldForUndo(0, 1);
  EXPECT_EQ(HeldRecordsOf(object), 2);
  theHold.Accept();
  // Host flag 0x1000 must not stay set on the object once the hold is accepted, while the edits
  // themselves remain.
  EXPECT_FALSE(object->TestHostFlag(0x1000));
  EXPECT_EQ(object->IsVisible(), 0);
  EXPECT_EQ(object->IsRenderable(), 0);

  // A flag set to what it already is records nothing.
  theHold.Begin();
  object->SetAboutToBeDeleted(0, 0);
  EXPECT_EQ(HeldRecordsOf(object), 0);
  object->SetAboutToBeDeleted(0, 1);
  // The object gave records in the previous hold too, so the limit of one snapshot starts over
  // with a new hold.
  EXPECT_EQ(HeldRecordsOf(object), 1);
  EXPECT_EQ(object->IsAboutToBeDeleted(), 1);
  theHold.Accept();
}

TEST_F(KxNamedObjectTest, TheCachedFacadeIsOwnedAndReplaced) {
  int deaths = 0;
  auto* object = new TestNamed(model);
  EXPECT_EQ(object->UIObject(0), nullptr);
  auto* first = new CountingFacade(object, &deaths);
  object->SetUIObject(first);
  EXPECT_EQ(object->UIObject(0), first);
  // While a facade is cached the argument makes no difference: 0 and 42 give the same pointer.
  EXPECT_EQ(object->UIObject(42), first);
  EXPECT_EQ(first->Object(), object);
  EXPECT_EQ(KxUIObject::Cast(first), first);
  // The object owns its facade, so storing a new one deletes the old one at once.
  object->SetUIObject(new CountingFacade(object, &deaths));
  EXPECT_EQ(deaths, 1);

  // Assignment drops the facade without leaking it.
  auto* other = new TestNamed(model, L"Other");
  object->AssignFrom(*other, FALSE);
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(object->UIObject(0), nullptr);
  EXPECT_EQ(std::wstring(object->Name()), L"Other");

  object->SetUIObject(new CountingFacade(object, &deaths));
  // Killing the object also deletes the facade it holds, which makes the third death.
  object->Kill();
  EXPECT_EQ(deaths, 3);
}

TEST_F(KxNamedObjectTest, CopiesTakeNameOwnersAndFlagsButNotRegistrationOrFacade) {
  int deaths = 0;
  auto* object = new TestNamed(model, L"Source");
  auto* owner = new TestNamed(model);
  object->AddOwner(owner);
  object->SetAutoCreated(1);
  object->SetVisible(0);
  object->MakeValid();
  object->SetUIObject(new CountingFacade(object, &deaths));
  // The static_cast checks nothing at run time; it holds because the copy of a TestNamed is a
  // TestNamed.
  auto* copy = static_cast<TestNamed*>(KxObject::Cast(object->Copy()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::wstring(copy->Name()), L"Source");
  EXPECT_EQ(copy->OwnerId(0), owner);
  EXPECT_EQ(copy->PersistentId(), object->PersistentId());
  EXPECT_EQ(copy->Model(), model);
  EXPECT_EQ(copy->AutoCreated(), 1);
  EXPECT_EQ(copy->IsVisible(), 0);
  EXPECT_EQ(copy->IsRenderable(), 1);
  // The source is valid but its copy is not, so the copy has to work out its own state before use.
  EXPECT_TRUE(copy->ValidityInterval().Empty());
  EXPECT_EQ(copy->UIObject(0), nullptr);
  // The model lists only object and owner. The copy knows its model without being registered
  // there, and the test kills it itself.
  EXPECT_EQ(model->ObjectListCount(), 2);
  copy->Kill();
  EXPECT_EQ(deaths, 0);
  // The object is not killed in this test and deaths is a local, so the facade has to go before
  // the function returns; its destructor would otherwise write to a dead counter.
  object->SetUIObject(nullptr);
  EXPECT_EQ(deaths, 1);
}

TEST_F(KxNamedObjectTest, RemapGivesMappedOwnersOrMakesTheObjectStandAlone) {
  auto* object = new TestNamed(model);
  auto* owner = new TestNamed(model);
  auto* otherOwner = new TestNamed(model);
  auto* newOwner = new TestNamed(model);
  object->SetAutoCreated(owner);
  object->AddOwner(otherOwner);
  KxIdToIdMap map;
  map.AddMapping(owner, newOwner);
  // The owners go from owner and otherOwner to newOwner alone: a mapped owner is exchanged and an
  // unmapped one is dropped. The auto-created flag is cleared even though an owner remains.
  object->RemapReferences(map, 0);
  EXPECT_EQ(object->OwnerCount(), 1);
  EXPECT_EQ(object->OwnerId(0), newOwner);
  EXPECT_EQ(object->AutoCreated(), 0);

  KxIdToIdMap empty;
  // The flag is set again so that its clearing can be seen. With an empty map newOwner has no
  // counterpart either, and the owner list ends up empty.
  object->SetAutoCreated(1);
  object->RemapReferences(empty, 0);
  EXPECT_EQ(object->OwnerCount(), 0);
  EXPECT_EQ(object->AutoCreated(), 0);
}

TEST_F(KxNamedObjectTest, ClosuresOfParents) {
  auto* grandparent = new TestNamed(model);
  auto* left = new TestNamed(model);
  auto* right = new TestNamed(model);
  auto* object = new TestNamed(model);
  auto* external = new TestNamed(model, Kx::KxWholeExternalCurveType, Kx::KxWholeExternalCurveType);
  left->AddParent(grandparent);
  right->AddParent(grandparent);
  object->AddParent(left);
  object->AddParent(right);
  object->AddParent(external);
  KxObjectIdSet closure;
  EXPECT_EQ(object->CopyAlsoIdSet(closure), Kx::Success);
  // The walk goes depth first: left, then its parent grandparent, then right, then external.
  // Grandparent is reached again through right but is listed once, and object itself is not in the
  // set.
  ASSERT_EQ(closure.Count(), 4);
  EXPECT_EQ(closure.GetIdByIndex(0), left);
  EXPECT_EQ(closure.GetIdByIndex(1), grandparent);
  EXPECT_EQ(closure.GetIdByIndex(2), right);
  EXPECT_EQ(closure.GetIdByIndex(3), external);

  // The three parents now differ: left is auto-created and owned by object, right is auto-created
  // without that owner, and external has both but is of an external type.
  left->SetAutoCreated(object);
  right->SetAutoCreated(1);
  external->SetAutoCreated(object);
  KxObjectIdSet alsoDelete;
  KxObjectIdSet owned;
  EXPECT_EQ(object->DeleteAlsoIdSet(alsoDelete, owned), Kx::Success);
  // The first set takes the auto-created parents, owned by object or not, but leaves out the
  // external one. The second takes the parents that object owns, external included. Grandparent is
  // neither and appears in no set.
  ASSERT_EQ(alsoDelete.Count(), 2);
  EXPECT_EQ(alsoDelete.GetIdByIndex(0), left);
  EXPECT_EQ(alsoDelete.GetIdByIndex(1), right);
  ASSERT_EQ(owned.Count(), 2);
  EXPECT_EQ(owned.GetIdByIndex(0), left);
  EXPECT_EQ(owned.GetIdByIndex(1), external);

  // Takes object out of the owner lists of its parents, so left and external, which had no other
  // owner, end with none.
  object->ReleaseOwnership(0, nullptr);
  EXPECT_EQ(left->OwnerCount(), 0);
  EXPECT_EQ(external->OwnerCount(), 0);
}

TEST_F(KxNamedObjectTest, TypingAnswersTheBaseChain) {
  auto* object = new TestNamed(model);
  EXPECT_EQ(object->Type(), Kx::KxNamedObjectType);
  for (Kx::Types code : {Kx::Types(0), Kx::KxObjectType, Kx::KxReferencedObjectType, Kx::KxNamedObjectType}) {
    EXPECT_EQ(object->IsKindOf(code), 1) << code;
  }
  EXPECT_EQ(object->IsKindOf(Kx::KxNonReferencedObjectType), 0);
  EXPECT_EQ(object->IsKindOf(Kx::KxGeometryType), 0);
  // IsKindOf accepts the base types and code 0, while IsA answers only for the exact type.
  EXPECT_EQ(object->IsA(Kx::KxObjectType), 0);
  const KxRuntimeTypeable* typeable = object;
  EXPECT_EQ(KxNamedObject::Cast(typeable), object);
  EXPECT_EQ(KxGeometry::Cast(typeable), nullptr);
  auto* cv = new TestCV(model, Kx::KxNonDependentCVType);
  EXPECT_EQ(cv->IsKindOf(Kx::KxNonReferencedObjectType), 1);
  // This object descends from the non-referenced branch, so the cast gives null; it still answers
  // the flag questions, as visible, renderable and not auto-created.
  EXPECT_EQ(KxNamedObject::Cast(cv), nullptr);
  EXPECT_EQ(cv->IsVisible(), 1);
  EXPECT_EQ(cv->IsRenderable(), 1);
  EXPECT_EQ(cv->AutoCreated(), 0);
}

TEST_F(KxNamedObjectTest, BoundingBoxIsCachedOverItsValidityAndDroppedOnInvalidation) {
  auto* surface = new TestSurface(model);
  // The interval given to each box that is built. It covers times 5 and 8, so one build serves
  // both, and leaves out 20, which forces a second.
  surface->rebuildValidity = Interval(0, 10);
  Box3 first = surface->GetBoundingBox(5);
  Box3 again = surface->GetBoundingBox(8);
  EXPECT_EQ(surface->generated, 1);
  // The box at time 20 has a pmax.x of 20, so it varies with time; equal values for 5 and 8 show
  // that the first box was handed out again.
  EXPECT_EQ(first.pmax.x, again.pmax.x);
  // Outside the interval the box is made anew for that time.
  Box3 later = surface->GetBoundingBox(20);
  EXPECT_EQ(surface->generated, 2);
  EXPECT_EQ(later.pmax.x, 20.0f);
  surface->Invalidate(1);
  EXPECT_FALSE(surface->HasCachedBoundingBox());
  surface->GetBoundingBox(3);
  EXPECT_EQ(surface->generated, 3);
  // Drops the cached box directly, without invalidating the surface.
  surface->ClearBoundingBox();
  EXPECT_FALSE(surface->HasCachedBoundingBox());
  EXPECT_EQ(KxSurface::Cast(surface), surface);
  EXPECT_EQ(surface->IsKindOf(Kx::KxGeometryType), 1);
}

}  // namespace
