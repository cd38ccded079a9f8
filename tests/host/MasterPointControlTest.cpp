// The master point controller: sub-controllers as reference slots, resizing, placing, animated state
// and key search over the sub-controllers, refusal of cycles (in the slots and in a scene file), undo
// of list changes, and cloning.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "host/MasterPointControl.h"
#include "host/SceneFile.h"

namespace {

using controltest::ControlFixture;

// The tests build masters and sub-controllers through the fixture, whose holder keeps its own link
// to what it is given. That link explains why a sub-controller released by a master survives with
// a dependent count of 1. Link counts are checked beside slot contents, because a slot can read
// correctly while a link was leaked or dropped.
class MasterPointControlTest : public ControlFixture {
 protected:
  MasterPointControl* NewMaster() {
    return Held(static_cast<MasterPointControl*>(NewDefaultMasterPointController()));
  }
  // Stores the point (t, 0, 0) at each time with animating on, so the stores make keys. The track
  // may also gain a key at 0 that the caller did not list.
  KeyFramePoint3Control* KeyedPoint(std::initializer_list<int> times) {
    KeyFramePoint3Control* p = NewPoint3();
    AnimateOn();
    for (int t : times) {
      Point3 v(t, 0, 0);
      p->StoreValue(t, &v, 1, ValueMethodAbsolute);
    }
    // Animating covers only the stores above, so the mode does not carry over into the rest of the
    // test.
    AnimateOff();
    return p;
  }
};

TEST_F(MasterPointControlTest, SubControllersAreTheReferenceSlots) {
  MasterPointControl* m = NewMaster();
  EXPECT_EQ(m->ReferenceSlotCount(), 0);
  m->ResizeSubControllers(3, 0);
  ASSERT_EQ(m->ReferenceSlotCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m->SubControllerAt(i), nullptr);

  KeyFramePoint3Control* a = NewPoint3();
  KeyFramePoint3Control* b = NewPoint3();
  m->PlaceSubController(0, a);
  m->PlaceSubController(2, b);
  EXPECT_EQ(m->SubControllerAt(0), a);
  EXPECT_EQ(m->ReferenceSlotTarget(2), b);
  EXPECT_EQ(m->LinkCountTo(a), 1);
  // Reading outside the list gives null on both sides: with three slots, -1 and 3 are the nearest
  // bad indices.
  EXPECT_EQ(m->SubControllerAt(-1), nullptr);
  EXPECT_EQ(m->SubControllerAt(3), nullptr);

  // Placing past the end lengthens the list; a negative index is ignored.
  m->PlaceSubController(4, a);
  // Index 4 on a list of three gives five slots, with slot 3 left empty. Since a now sits in slots
  // 0 and 4, it counts as two links.
  EXPECT_EQ(m->ReferenceSlotCount(), 5);
  EXPECT_EQ(m->LinkCountTo(a), 2);
  m->PlaceSubController(-1, b);
  EXPECT_EQ(m->LinkCountTo(b), 1);

  // Shrinking keeps the entries below the count and releases the rest.
  m->ResizeSubControllers(2, 0);
  // Slots 2 to 4 go, which held b, nothing and the second a. Only the link for slot 0 remains.
  EXPECT_EQ(m->ReferenceSlotCount(), 2);
  EXPECT_EQ(m->SubControllerAt(0), a);
  EXPECT_EQ(m->LinkCountTo(a), 1);
  EXPECT_EQ(m->LinkCountTo(b), 0);
  EXPECT_EQ(b->DependentCount(), 1);  // only the fixture's holder is left
  // A negative count empties the list, just as 0 would.
  m->ResizeSubControllers(-4, 0);
  EXPECT_EQ(m->ReferenceSlotCount(), 0);
  EXPECT_EQ(a->DependentCount(), 1);
}

TEST_F(MasterPointControlTest, AReleasedSubControllerNobodyElseHoldsIsFreed) {
  MasterPointControl* m = NewMaster();
  m->ResizeSubControllers(1, 0);
  // This controller is not given to the fixture's holder, so the master's slot is its only link
  // and emptying the slot must free it.
  m->PlaceSubController(0, NewDefaultPoint3Controller());
  ASSERT_NE(m->SubControllerAt(0), nullptr);
  m->ResizeSubControllers(0, 0);  // the sanitizers would report a leak otherwise
  EXPECT_EQ(m->ReferenceSlotCount(), 0);
}

TEST_F(MasterPointControlTest, AnimatedAndKeyQueriesCombineTheSubControllers) {
  MasterPointControl* m = NewMaster();
  m->ResizeSubControllers(3, 0);
  int t = 0;
  // Three empty slots must be skipped by the queries, and the failed search reports false.
  EXPECT_FALSE(m->IsAnimated());
  EXPECT_FALSE(m->SeekNextKey(t, 0));

  m->PlaceSubController(0, NewPoint3());  // not animated
  EXPECT_FALSE(m->IsAnimated());
  m->PlaceSubController(1, KeyedPoint({5, 20}));
  m->PlaceSubController(2, KeyedPoint({-10, 12}));
  EXPECT_TRUE(m->IsAnimated());
  // Keys: first keys at 0 were added for the earlier value, so the union is {-10, 0, 5, 12, 20}.
  EXPECT_TRUE(m->IsKeyAtTime(12, 0));
  EXPECT_TRUE(m->IsKeyAtTime(5, 0));
  EXPECT_FALSE(m->IsKeyAtTime(6, 0));
  struct Case {
    int from, next;
  };
  // The time goes in and comes out through t, and the search is strictly later: from 5 the answer
  // is 12, which belongs to the other sub-controller. Past the last key, 20 and 50 wrap round to
  // the first, -10.
  for (const Case& k :
       {Case{-20, -10}, Case{0, 5}, Case{5, 12}, Case{12, 20}, Case{20, -10}, Case{50, -10}}) {
    t = k.from;
    ASSERT_TRUE(m->SeekNextKey(t, 0));
    EXPECT_EQ(t, k.next) << "from " << k.from;
  }
}

TEST_F(MasterPointControlTest, SubControllerChangesStopAtTheMaster) {
  MasterPointControl* m = NewMaster();
  auto* watcher = new ReferenceHolder();
  watcher->Add(m);
  KeyFramePoint3Control* p = NewPoint3();
  m->PlaceSubController(0, p);
  // Both logs are emptied after the links are made, so the counts below cover the one store alone.
  watcher->ClearLog();
  m_holder->ClearLog();
  Point3 v(1, 2, 3);
  p->StoreValue(0, &v, 1, ValueMethodAbsolute);
  EXPECT_EQ(m_holder->CountOf(HostChangeMessage), 1);  // the sub-controller's own holder hears it
  // The watcher links only the master, so a change message here would have to have passed through
  // it.
  EXPECT_EQ(watcher->CountOf(HostChangeMessage), 0);
  watcher->DeleteAllRefsFromMe();
  watcher->DestroySelf();
}

TEST_F(MasterPointControlTest, UndoRestoresTheSubControllerList) {
  MasterPointControl* m = NewMaster();
  KeyFramePoint3Control* a = NewPoint3();
  KeyFramePoint3Control* b = NewPoint3();
  m->ResizeSubControllers(1, 0);
  m->PlaceSubController(0, a);

  // One hold covers lengths 1, 3, 5 and 1 again, then slot 0 going from a to b. Undo has to bring
  // back both the length and the content, and leave no link to b from the slots it passed through.
  theHold.Begin();
  m->ResizeSubControllers(3, 0);
  m->PlaceSubController(2, b);
  m->PlaceSubController(4, b);
  m->ResizeSubControllers(1, 0);
  m->PlaceSubController(0, b);
  theHold.Accept();
  ASSERT_EQ(m->ReferenceSlotCount(), 1);
  EXPECT_EQ(m->SubControllerAt(0), b);

  ASSERT_TRUE(theHold.Restore());
  ASSERT_EQ(m->ReferenceSlotCount(), 1);
  EXPECT_EQ(m->SubControllerAt(0), a);
  EXPECT_EQ(m->LinkCountTo(b), 0);

  ASSERT_TRUE(theHold.Redo());
  ASSERT_EQ(m->ReferenceSlotCount(), 1);
  EXPECT_EQ(m->SubControllerAt(0), b);
  EXPECT_EQ(m->LinkCountTo(a), 0);
}

TEST_F(MasterPointControlTest, PlacingNothingPastTheEndLengthensTheListAndUndoesExactly) {
  MasterPointControl* m = NewMaster();
  m->ResizeSubControllers(2, 0);
  theHold.Begin();
  // Placing null makes no link, so the change of length has to be undoable by itself: 2 to 5, back
  // to 2, then 5 again.
  m->PlaceSubController(4, nullptr);
  theHold.Accept();
  EXPECT_EQ(m->ReferenceSlotCount(), 5);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(m->ReferenceSlotCount(), 2);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(m->ReferenceSlotCount(), 5);
}

// Erasing an entry in the middle moves the later ones down with one record of the master's own (and
// the release of the entry's sub-controller), whatever the length; undo and redo put both back.
TEST_F(MasterPointControlTest, ErasingAnEntryMovesTheLaterOnesDownAsOneUndoableStep) {
  MasterPointControl* m = NewMaster();
  std::vector<KeyFramePoint3Control*> subs;
  for (int i = 0; i < 300; ++i) {
    // Every third entry, from index 2 on, is empty, so erasing meets both filled and empty slots.
    subs.push_back(i % 3 == 2 ? nullptr : NewPoint3());
    m->PlaceSubController(i, subs.back());
  }
  // A failed ASSERT inside this lambda leaves only the lambda, and the test body carries on.
  const auto expectList = [&](const std::vector<KeyFramePoint3Control*>& want) {
    ASSERT_EQ(m->SubControllerCount(), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(m->SubControllerAt(static_cast<int>(i)), want[i]) << i;
  };
  std::vector<KeyFramePoint3Control*> after = subs;
  struct Case {
    int index;
    int records;
  };
  theHold.Begin();
  // Each index refers to the list as already shortened. Index 4 and the first 1 remove filled
  // entries, costing two records each. The second 1 meets the original entry 2 and 296 the
  // original 299, both empty, so one record is enough.
  for (Case c : {Case{4, 2}, Case{1, 2}, Case{1, 1}, Case{296, 1}}) {
    const int before = theHold.OpenRecordCount();
    m->EraseSubController(c.index);
    after.erase(after.begin() + c.index);
    EXPECT_EQ(theHold.OpenRecordCount() - before, c.records) << c.index;
  }
  // Four erasures leave 296 entries, so 296 is the first index past the end. These calls must
  // change nothing.
  for (int i : {-1, 296, 1000}) m->EraseSubController(i);
  theHold.Accept();
  expectList(after);
  EXPECT_EQ(m->LinkCountTo(subs[4]), 0);
  // Entry 6 has moved down to index 3, and the move must neither drop its link nor add a second.
  EXPECT_EQ(m->LinkCountTo(subs[6]), 1);

  ASSERT_TRUE(theHold.Restore());
  expectList(subs);
  EXPECT_EQ(m->LinkCountTo(subs[4]), 1);
  ASSERT_TRUE(theHold.Redo());
  expectList(after);
  EXPECT_EQ(m->LinkCountTo(subs[1]), 0);
}

TEST_F(MasterPointControlTest, ListLengthsPastTheLimitAreRefused) {
  MasterPointControl* m = NewMaster();
  KeyFramePoint3Control* p = NewPoint3();
  m->ResizeSubControllers(2, 0);
  // The limit is tried just past its edge and at the largest int. Index huge - 1 would need a list
  // of exactly huge entries, so resizing, placing and direct slot assignment all face the same
  // length.
  for (int huge : {kMaxMasterSubControllers + 1, INT_MAX}) {
    m->ResizeSubControllers(huge, 0);
    m->PlaceSubController(huge - 1, p);
    m->AssignReferenceSlot(huge - 1, p);
    EXPECT_EQ(m->ReferenceSlotCount(), 2) << huge;
  }
  EXPECT_EQ(m->LinkCountTo(p), 0);
}

TEST_F(MasterPointControlTest, ASubControllerThatWouldMakeACycleIsRefused) {
  MasterPointControl* m = NewMaster();
  MasterPointControl* inner = NewMaster();
  KeyFramePoint3Control* p = KeyedPoint({5, 9});
  m->PlaceSubController(0, m);
  EXPECT_EQ(m->SubControllerAt(0), nullptr);
  EXPECT_EQ(m->LinkCountTo(m), 0);

  m->PlaceSubController(0, inner);
  inner->PlaceSubController(0, p);
  inner->PlaceSubController(1, m);  // m gathers inner: a cycle through two masters
  // Null is also what an index past the end returns, so this shows that m was not stored, not how
  // long the list became.
  EXPECT_EQ(inner->SubControllerAt(1), nullptr);
  EXPECT_EQ(inner->LinkCountTo(m), 0);
  EXPECT_FALSE(m->ReplaceReference(0, m));  // the slot keeps what it held
  EXPECT_EQ(m->SubControllerAt(0), inner);

  // The queries end, and see through the nested master.
  EXPECT_TRUE(m->IsAnimated());
  EXPECT_TRUE(m->IsKeyAtTime(9, 0));
  // The keys at 5 and 9 lie two masters down, and the search from 5 must move on to 9.
  int t = 5;
  EXPECT_TRUE(m->SeekNextKey(t, 0));
  EXPECT_EQ(t, 9);
}

TEST_F(MasterPointControlTest, ASceneWhoseMasterGathersItselfIsRefused) {
  std::ifstream in(KX_TEST_DATA_DIR "/master-point-control-self-cycle.scene", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that failed to open would give no bytes, and the load could then fail for an unrelated
  // reason.
  ASSERT_EQ(bytes.size(), 112u);
  std::string error;
  ReferenceTarget* root = SceneFile::Load(bytes, &error);
  // Should the load wrongly succeed, the holder takes the root so that the failure below is not
  // joined by a leak.
  if (root != nullptr) Held(root);
  EXPECT_EQ(root, nullptr);
  // The message must name the cycle, so a refusal on other grounds does not pass.
  EXPECT_NE(error.find("cycle"), std::string::npos) << error;
}

TEST_F(MasterPointControlTest, CloneClonesSubControllersOnceAndIndependently) {
  MasterPointControl* m = NewMaster();
  KeyFramePoint3Control* shared = KeyedPoint({0, 10});
  m->ResizeSubControllers(3, 0);
  m->PlaceSubController(0, shared);
  m->PlaceSubController(2, shared);

  auto* copy = Held(dynamic_cast<MasterPointControl*>(CloneRefHierarchy(m)));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->ReferenceSlotCount(), 3);
  auto* c0 = dynamic_cast<KeyFramePoint3Control*>(copy->SubControllerAt(0));
  ASSERT_NE(c0, nullptr);
  EXPECT_NE(c0, shared);
  EXPECT_EQ(copy->SubControllerAt(2), c0);  // shared stays shared
  EXPECT_EQ(copy->SubControllerAt(1), nullptr);
  // The clone is a different object, so the tracks are compared by value.
  EXPECT_TRUE(c0->Track() == shared->Track());
  EXPECT_TRUE(copy->IsAnimated());

  // Emptying the original must leave the clone's slots as they were.
  m->ResizeSubControllers(0, 0);
  EXPECT_EQ(copy->SubControllerAt(0), c0);
  EXPECT_EQ(copy->ClassID(), kMasterPointControlClassId);
}

}  // namespace
