// The master CV control: its sub-controllers stay with their vertices as vertices are added, keyed,
// lose their animation and are deleted, after save and load, and under undo and redo; its animation
// tree; copies that keep the master controller alive; and requests it must refuse.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "CVTestSupport.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoISave.h"
#include "params/KxReal.h"

namespace {

using cvtest::NearCV;

class KxMasterControlTest : public cvtest::CVFixture {
 protected:
  // Five free vertices at x = 0..4; vertices 0, 2 and 3 keyed at 10 and 20 with values of their own.
  void SetUp() override {
    CVFixture::SetUp();
    for (int k = 0; k < 5; ++k) m_cvs.push_back(new KxNonDependentCV(m_model, ZqControlVertex(k, 0, 0, 1)));
    SetAnimateMode(true);
    for (int k : {0, 2, 3}) {
      m_cvs[k]->SetCV(10, ZqControlVertex(KeyedX(k, 10), 1, 0, 1));
      m_cvs[k]->SetCV(20, ZqControlVertex(KeyedX(k, 20), 2, 0, 1));
    }
    SetAnimateMode(false);
  }

  static double KeyedX(int k, int t) { return 100.0 * t + k; }

  // Every sub-controller i is the point controller of set entry i.
  static void ExpectInStep(KxModel* model) {
    const KxObjectIdSet& set = model->MasterControl()->ControlledCVs();
    MasterPointControl* master = Master(model);
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(master->SubControllerCount(), set.Count());
    for (int i = 0; i < set.Count(); ++i) {
      KxCV* cv = KxCV::Cast(dynamic_cast<KxObject*>(set.GetIdByIndex(i)));
      ASSERT_NE(cv, nullptr) << i;
      EXPECT_EQ(master->SubControllerAt(i), cv->PointController()) << "sub-controller " << i;
    }
  }

  // Through the master's sub-controllers, each keyed vertex (by persistent id) reads its own keys.
  static void ExpectOwnTracks(KxModel* model, const std::map<unsigned long, int>& keyedByPid) {
    const KxObjectIdSet& set = model->MasterControl()->ControlledCVs();
    int keyed = 0;
    for (int i = 0; i < set.Count(); ++i) {
      auto* cv = dynamic_cast<KxObject*>(set.GetIdByIndex(i));
      auto found = keyedByPid.find(cv->PersistentId());
      Control* sub = Master(model)->SubControllerAt(i);
      if (found == keyedByPid.end()) {
        EXPECT_EQ(sub, nullptr) << i;
        continue;
      }
      ++keyed;
      ASSERT_NE(sub, nullptr) << i;
      for (int t : {10, 20}) {
        Point3 p;
        Interval valid = InfiniteTimeInterval;
        sub->EvalValue(t, &p, valid, ValueMethodAbsolute);
        EXPECT_FLOAT_EQ(p.x, static_cast<float>(KeyedX(found->second, t))) << "entry " << i << " at " << t;
      }
    }
    EXPECT_EQ(keyed, static_cast<int>(keyedByPid.size()));
  }

  std::map<unsigned long, int> KeyedByPid(std::initializer_list<int> ks) const {
    std::map<unsigned long, int> out;
    for (int k : ks) out[m_cvs[k]->PersistentId()] = k;
    return out;
  }

  // A model of its own holding n free vertices, vertex k keyed at 10 and 20 like the fixture's.
  KxModel* KeyedModel(int n, std::vector<KxNonDependentCV*>& cvs, std::map<unsigned long, int>& keyedByPid) {
    auto* model = new KxModel();
    m_holder->Add(model);
    SetAnimateMode(true);
    for (int k = 0; k < n; ++k) {
      cvs.push_back(new KxNonDependentCV(model, ZqControlVertex(k, 0, 0, 1)));
      cvs.back()->SetCV(10, ZqControlVertex(KeyedX(k, 10), 1, 0, 1));
      cvs.back()->SetCV(20, ZqControlVertex(KeyedX(k, 20), 2, 0, 1));
      keyedByPid[cvs.back()->PersistentId()] = k;
    }
    SetAnimateMode(false);
    return model;
  }

  // The fixture's model saved with a real beside it and taken apart into its records, for a test to
  // damage and compose again; the positions of the master controller's and the real's records.
  struct Records {
    std::vector<SceneFile::RawObject> objects;
    SceneFile::Options options;
    int32_t root = 0;
    int master = -1;
    int real = -1;
  };
  Records SavedRecordsWithAReal() {
    auto* real = new KxReal(m_model, L"R", 1.0, 0);
    Records out;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(SceneFile::Save(m_model, bytes));
    EXPECT_TRUE(SceneFile::Decompose(bytes, out.objects, &out.options, &out.root));
    for (size_t r = 0; r < out.objects.size(); ++r) {
      if (out.objects[r].classId == Master(m_model)->ClassID()) out.master = static_cast<int>(r);
      if (out.objects[r].classId == real->ClassID()) out.real = static_cast<int>(r);
    }
    return out;
  }

  std::vector<KxNonDependentCV*> m_cvs;
};

TEST_F(KxMasterControlTest, KeyedVerticesPlaceTheirControllersAtTheirOwnIndex) {
  const KxObjectIdSet& set = m_model->MasterControl()->ControlledCVs();
  ASSERT_EQ(set.Count(), 5);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(set.GetIdByIndex(k), m_cvs[k]->ObjectId());
  ExpectInStep(m_model);
  EXPECT_NE(Master(m_model)->SubControllerAt(0), nullptr);
  EXPECT_EQ(Master(m_model)->SubControllerAt(1), nullptr);
  ExpectOwnTracks(m_model, KeyedByPid({0, 2, 3}));
}

TEST_F(KxMasterControlTest, RemovingAnimationAndDeletingInTheMiddleKeepEveryTrackOnItsVertex) {
  m_cvs[2]->RemoveAnimation(15);
  // The vertex stays served, now last and without a sub-controller.
  EXPECT_EQ(m_model->MasterControl()->ControlledCVs().GetIdByIndex(4), m_cvs[2]->ObjectId());
  ExpectInStep(m_model);
  ExpectOwnTracks(m_model, KeyedByPid({0, 3}));

  ASSERT_EQ(m_model->DeleteObject(m_cvs[1], nullptr), Kx::Success);
  EXPECT_EQ(m_model->MasterControl()->ControlledCVs().Count(), 4);
  ExpectInStep(m_model);
  ExpectOwnTracks(m_model, KeyedByPid({0, 3}));

  ASSERT_EQ(m_model->DeleteObject(m_cvs[0], nullptr), Kx::Success);
  ExpectInStep(m_model);
  ExpectOwnTracks(m_model, KeyedByPid({3}));
}

TEST_F(KxMasterControlTest, SaveAndLoadBringBackEverySubControllerOnItsVertex) {
  m_cvs[2]->RemoveAnimation(15);
  m_model->DeleteObject(m_cvs[1], nullptr);
  const auto expected = KeyedByPid({0, 3});
  KxModel* loaded = SavedAndLoaded();
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->MasterControl(), nullptr);
  EXPECT_EQ(loaded->MasterControl()->ControlledCVs().Count(), 4);
  ExpectInStep(loaded);
  ExpectOwnTracks(loaded, expected);
  // The loaded vertices read their keys, between keys too.
  for (KxNonDependentCV* cv : ObjectsOf<KxNonDependentCV>(loaded)) {
    auto found = expected.find(cv->PersistentId());
    if (found == expected.end()) continue;
    EXPECT_TRUE(NearCV(At(cv, 15), ZqControlVertex(1500.0 + found->second, 1.5, 0, 1)));
  }
}

TEST_F(KxMasterControlTest, UndoAndRedoOfDeletionAndAnimationRemovalKeepTheListInStep) {
  Undoable([&] { m_cvs[2]->RemoveAnimation(15); });
  Undoable([&] { m_model->DeleteObject(m_cvs[1], nullptr); });
  ExpectInStep(m_model);

  ASSERT_TRUE(theHold.Restore());
  ASSERT_EQ(m_model->MasterControl()->ControlledCVs().Count(), 5);
  EXPECT_EQ(m_model->MasterControl()->ControlledCVs().GetIdByIndex(1), m_cvs[1]->ObjectId());
  ExpectInStep(m_model);
  ExpectOwnTracks(m_model, KeyedByPid({0, 3}));

  ASSERT_TRUE(theHold.Restore());
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(m_model->MasterControl()->ControlledCVs().GetIdByIndex(k), m_cvs[k]->ObjectId());
  ExpectInStep(m_model);
  ExpectOwnTracks(m_model, KeyedByPid({0, 2, 3}));

  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(m_model->MasterControl()->ControlledCVs().Count(), 4);
  ExpectInStep(m_model);
  ExpectOwnTracks(m_model, KeyedByPid({0, 3}));
}

TEST_F(KxMasterControlTest, UndoOfAFirstKeyedEditTakesTheSubControllerAway) {
  Undoable([&] {
    SetAnimateMode(true);
    m_cvs[4]->SetCV(30, ZqControlVertex(KeyedX(4, 10), 0, 0, 1));
    SetAnimateMode(false);
  });
  ExpectInStep(m_model);
  ASSERT_NE(Master(m_model)->SubControllerAt(4), nullptr);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(m_cvs[4]->PointController(), nullptr);
  ExpectInStep(m_model);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_NE(m_cvs[4]->PointController(), nullptr);
  ExpectInStep(m_model);
}

TEST_F(KxMasterControlTest, AnimationTreeOffersTheMasterAndNamesTheVertices) {
  KxMasterControl* control = m_model->MasterControl();
  EXPECT_EQ(control->SubAnimCount(), 1);
  EXPECT_EQ(control->SubAnimAt(0), control->MasterController());
  EXPECT_EQ(control->SubAnimAt(3), m_cvs[2]->PointController());
  EXPECT_EQ(control->SubAnimAt(2), nullptr);
  EXPECT_EQ(control->SubAnimName(0), WStr(L"Master CV Control"));
  EXPECT_EQ(control->ControllerSubAnimName(0), WStr(L"Point"));
  MakeCurve(L"Curve1", {m_cvs[0], m_cvs[1], m_cvs[2]});
  EXPECT_EQ(control->SubAnimName(3), WStr(L"Curve1(3)"));
  EXPECT_EQ(control->SubAnimName(5), WStr(L"Unowned CV"));
  EXPECT_TRUE(control->IsAnimated());
  EXPECT_EQ(control->HideOwnTreeLevel(), TRUE);
}

TEST_F(KxMasterControlTest, RequestsOutsideTheSetChangeNothing) {
  KxMasterControl* control = m_model->MasterControl();
  for (int i : {-1, 6, 1000}) {
    EXPECT_EQ(control->SubAnimAt(i), nullptr) << i;
    EXPECT_EQ(control->SubAnimName(i), WStr(L" ")) << i;
  }
  auto* stranger = Held(new KxNonDependentCV());
  Control* before = Master(m_model)->SubControllerAt(0);
  control->UpdateCVController(stranger, nullptr);
  control->RemoveControlledCV(stranger);
  auto* real = Held(new KxReal(nullptr, L"R", 1.0, 0));
  control->RemoveControlledCV(real);
  control->RemoveControlledCV(nullptr);
  control->AddControlledCV(nullptr);
  EXPECT_EQ(control->ControlledCVs().Count(), 5);
  EXPECT_EQ(Master(m_model)->SubControllerAt(0), before);
  ExpectInStep(m_model);
}

TEST_F(KxMasterControlTest, LightVerticesJoinAndLeaveLikeFreeOnes) {
  auto* lite = new KxNonDependentCVLite(m_model, ZqControlVertex(9, 9, 9, 1));
  EXPECT_EQ(m_model->MasterControl()->ControlledCVs().GetIdByIndex(5), lite->ObjectId());
  SetAnimateMode(true);
  lite->SetCV(10, ZqControlVertex(1, 1, 1, 1));
  SetAnimateMode(false);
  ExpectInStep(m_model);
  m_model->DeleteObject(m_cvs[0], nullptr);
  ExpectInStep(m_model);
  m_model->DeleteObject(lite, nullptr);
  EXPECT_EQ(m_model->MasterControl()->ControlledCVs().Count(), 4);
  ExpectInStep(m_model);
}

TEST_F(KxMasterControlTest, CopyHoldsItsOwnReferenceToTheMasterController) {
  auto* other = new KxModel();
  const int slot = m_holder->Add(other);
  auto* cv = new KxNonDependentCV(other, ZqControlVertex(1, 2, 3, 1));
  cv->CreateControllers();
  auto* copy = dynamic_cast<KxMasterControl*>(other->MasterControl()->Copy());
  ASSERT_NE(copy, nullptr);
  Held(copy);
  Control* controller = copy->MasterController();
  ASSERT_EQ(controller, other->MasterControl()->MasterController());
  EXPECT_EQ(copy->LinkCountTo(controller), 1);
  m_holder->Release(slot);
  // The source is gone; the copy's controller is still its own to use.
  EXPECT_EQ(copy->MasterController(), controller);
  EXPECT_NE(controller->SubControllerAt(0), nullptr);
}

// Deleting seven vertices in eight in one hold: every deletion leaves the same few undo records at
// any model size (none per later vertex), and undo and redo give every vertex its own track back.
TEST_F(KxMasterControlTest, DeletionsInOneHoldLeaveTheSameRecordsAtAnySizeAndUndo) {
  std::vector<int> recordsPerDeletion;
  for (int n : {24, 480}) {
    std::vector<KxNonDependentCV*> cvs;
    std::map<unsigned long, int> all;
    KxModel* model = KeyedModel(n, cvs, all);
    std::map<unsigned long, int> kept;
    std::set<int> counts;
    theHold.Begin();
    for (int k = 0; k < n; ++k) {
      if (k % 8 == 0) {
        kept[cvs[k]->PersistentId()] = k;
        continue;
      }
      const int before = theHold.OpenRecordCount();
      ASSERT_EQ(model->DeleteObject(cvs[k], nullptr), Kx::Success);
      // The first deletion also records the control and the model, once for the hold.
      if (k > 1) counts.insert(theHold.OpenRecordCount() - before);
    }
    theHold.Accept(L"delete");
    ASSERT_EQ(counts.size(), 1u) << n;
    recordsPerDeletion.push_back(*counts.begin());
    ExpectInStep(model);
    ExpectOwnTracks(model, kept);

    ASSERT_TRUE(theHold.Restore());
    ASSERT_EQ(model->MasterControl()->ControlledCVs().Count(), n);
    for (int k = 0; k < n; ++k)
      ASSERT_EQ(model->MasterControl()->ControlledCVs().GetIdByIndex(k), cvs[k]->ObjectId()) << k;
    ExpectInStep(model);
    ExpectOwnTracks(model, all);

    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(model->MasterControl()->ControlledCVs().Count(), static_cast<int>(kept.size()));
    ExpectInStep(model);
    ExpectOwnTracks(model, kept);
  }
  EXPECT_EQ(recordsPerDeletion[0], recordsPerDeletion[1]);
}

// An edit that adds vertices records the same at any model size: the model's snapshot holds nothing
// of the served set, and the set's change is a record of its own; undo takes the new vertices out of
// the set and redo puts them back in place, the sub-controllers in step.
TEST_F(KxMasterControlTest, AddingVerticesRecordsTheSameAtAnySizeAndUndoes) {
  std::vector<int> snapshotValues;
  std::vector<int> recordsPerEdit;
  for (int n : {8, 3000}) {
    SCOPED_TRACE(n);
    std::vector<KxNonDependentCV*> cvs;
    std::map<unsigned long, int> keyed;
    KxModel* model = KeyedModel(n, cvs, keyed);
    KxUndoBuffer snapshot;
    KxUndoISave save(&snapshot);
    ASSERT_EQ(model->SaveState(&save, TRUE), IOResultOk);
    snapshotValues.push_back(snapshot.WordCount() + snapshot.BlockCount() + snapshot.ObjectCount() +
                             snapshot.ChunkRecordCount());

    theHold.Begin();
    const int before = theHold.OpenRecordCount();
    auto* first = new KxNonDependentCV(model, ZqControlVertex(-1, 0, 0, 1));
    recordsPerEdit.push_back(theHold.OpenRecordCount() - before);
    auto* second = new KxNonDependentCV(model, ZqControlVertex(-2, 0, 0, 1));
    theHold.Accept(L"add");
    const KxObjectIdSet& set = model->MasterControl()->ControlledCVs();
    ASSERT_EQ(set.Count(), n + 2);
    EXPECT_EQ(set.GetIdByIndex(n), first->ObjectId());
    EXPECT_EQ(set.GetIdByIndex(n + 1), second->ObjectId());

    ASSERT_TRUE(theHold.Restore());
    ASSERT_EQ(set.Count(), n);
    for (int k = 0; k < n; ++k) ASSERT_EQ(set.GetIdByIndex(k), cvs[static_cast<size_t>(k)]->ObjectId()) << k;
    ExpectInStep(model);
    ExpectOwnTracks(model, keyed);

    ASSERT_TRUE(theHold.Redo());
    ASSERT_EQ(set.Count(), n + 2);
    EXPECT_EQ(set.GetIdByIndex(n), first->ObjectId());
    EXPECT_EQ(set.GetIdByIndex(n + 1), second->ObjectId());
    ExpectInStep(model);
    ExpectOwnTracks(model, keyed);
  }
  EXPECT_EQ(snapshotValues[0], snapshotValues[1]);
  EXPECT_EQ(recordsPerEdit[0], recordsPerEdit[1]);
}

// One hold that adds, deletes, re-places and deletes again (a vertex added in the same hold among
// them): a cancelled hold of it leaves the set as it was; undo brings back the set and the
// sub-controllers, redo the state after the edit, and every undo and every redo saves the same file.
// (Persistent ids are never given twice, so the file after undo keeps the advanced id counter.)
TEST_F(KxMasterControlTest, InterleavedAddsAndRemovalsInOneHoldUndoRedoAndCancel) {
  const auto saved = [&] {
    std::vector<uint8_t> bytes;
    std::string text;
    EXPECT_TRUE(SceneFile::Save(m_model, bytes, {}, &text)) << text;
    return bytes;
  };
  const auto ids = [&] {
    std::vector<ReferenceTarget*> out;
    const KxObjectIdSet& set = m_model->MasterControl()->ControlledCVs();
    for (int i = 0; i < set.Count(); ++i) out.push_back(set.GetIdByIndex(i));
    return out;
  };
  const auto edit = [&] {
    auto* added = new KxNonDependentCV(m_model, ZqControlVertex(-1, 0, 0, 1));
    SetAnimateMode(true);
    added->SetCV(10, ZqControlVertex(-10, 1, 0, 1));
    SetAnimateMode(false);
    ASSERT_EQ(m_model->DeleteObject(m_cvs[1], nullptr), Kx::Success);
    m_cvs[2]->RemoveAnimation(15);
    new KxNonDependentCV(m_model, ZqControlVertex(-2, 0, 0, 1));
    ASSERT_EQ(m_model->DeleteObject(m_cvs[0], nullptr), Kx::Success);
    ASSERT_EQ(m_model->DeleteObject(added, nullptr), Kx::Success);
  };
  const std::vector<ReferenceTarget*> idsBefore = ids();

  theHold.Begin();
  edit();
  theHold.Cancel();
  EXPECT_EQ(ids(), idsBefore);
  ExpectInStep(m_model);
  ExpectOwnTracks(m_model, KeyedByPid({0, 2, 3}));

  Undoable(edit);
  const std::vector<uint8_t> after = saved();
  const std::vector<ReferenceTarget*> idsAfter = ids();
  ASSERT_EQ(idsAfter.size(), 4u);
  ExpectInStep(m_model);
  std::vector<uint8_t> undone;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(theHold.Restore());
    EXPECT_EQ(ids(), idsBefore);
    ExpectInStep(m_model);
    ExpectOwnTracks(m_model, KeyedByPid({0, 2, 3}));
    if (round == 0) undone = saved();
    EXPECT_EQ(saved(), undone);
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(ids(), idsAfter);
    ExpectInStep(m_model);
    ExpectOwnTracks(m_model, KeyedByPid({3}));
    EXPECT_EQ(saved(), after);
  }
}

// Vertices losing their animation one after another move to the end in turn, each keeping its place
// in step with the sub-controllers, and the hold undoes them all.
TEST_F(KxMasterControlTest, ManyAnimationRemovalsInOneHoldKeepTheListInStepAndUndo) {
  std::vector<KxNonDependentCV*> cvs;
  std::map<unsigned long, int> all;
  KxModel* model = KeyedModel(300, cvs, all);
  std::map<unsigned long, int> stillKeyed = all;
  theHold.Begin();
  for (int k = 1; k < 300; k += 2) {
    ASSERT_EQ(cvs[k]->RemoveAnimation(15), Kx::Success);
    stillKeyed.erase(cvs[k]->PersistentId());
  }
  theHold.Accept(L"remove animation");
  const KxObjectIdSet& set = model->MasterControl()->ControlledCVs();
  ASSERT_EQ(set.Count(), 300);
  for (int j = 0; j < 150; ++j) {
    EXPECT_EQ(set.GetIdByIndex(j), cvs[2 * j]->ObjectId()) << j;
    EXPECT_EQ(set.GetIdByIndex(150 + j), cvs[2 * j + 1]->ObjectId()) << j;
  }
  ExpectInStep(model);
  ExpectOwnTracks(model, stillKeyed);
  ASSERT_TRUE(theHold.Restore());
  ExpectInStep(model);
  ExpectOwnTracks(model, all);
}

// A damaged file whose set lists the model, a real, the master controller, a repeated vertex and a
// null entry: after loading only the model's own vertices are served, in their order, so nothing that
// later dies is ever looked at through the set.
TEST_F(KxMasterControlTest, LoadedSetEntriesThatAreNoVerticesOfTheModelAreDropped) {
  Records records = SavedRecordsWithAReal();
  std::vector<SceneFile::RawObject>& objects = records.objects;
  const SceneFile::Options& options = records.options;
  const int32_t root = records.root, master = records.master, realId = records.real;
  int control = -1;
  std::vector<int32_t> cvIds;
  for (size_t r = 0; r < objects.size(); ++r) {
    const HostClassId id = objects[r].classId;
    if (id == KxClassIdOf(Kx::KxMasterControlType)) control = static_cast<int>(r);
    if (id == m_cvs[0]->ClassID()) cvIds.push_back(static_cast<int32_t>(r));
  }
  ASSERT_GE(control, 0);
  ASSERT_GE(master, 0);
  ASSERT_GE(realId, 0);
  ASSERT_EQ(cvIds.size(), 5u);
  const std::vector<int32_t> listed = {cvIds[0], realId, master, cvIds[0], -1, cvIds[3], root, control};
  ChunkWriter body;
  body.StartChunk(kKxMasterControlChunk);
  body.StartChunk(2410);
  body.StartChunk(2700);
  body.WriteInt32(static_cast<int32_t>(listed.size()));
  body.FinishChunk();
  for (int32_t id : listed) {
    body.StartChunk(2300);
    body.WriteInt32(id);
    body.FinishChunk();
  }
  body.FinishChunk();
  body.FinishChunk();
  objects[static_cast<size_t>(control)].body = body.TakeBytes();

  std::string error;
  ReferenceTarget* loadedRoot = SceneFile::Load(SceneFile::Compose(objects, options, root), &error);
  ASSERT_NE(loadedRoot, nullptr) << error;
  Held(loadedRoot);
  auto* loaded = dynamic_cast<KxModel*>(loadedRoot);
  ASSERT_NE(loaded, nullptr);
  const KxObjectIdSet& set = loaded->MasterControl()->ControlledCVs();
  ASSERT_EQ(set.Count(), 2);
  std::vector<KxNonDependentCV*> vertices = ObjectsOf<KxNonDependentCV>(loaded);
  ASSERT_EQ(vertices.size(), 5u);
  EXPECT_EQ(set.GetIdByIndex(0), vertices[0]->ObjectId());
  EXPECT_EQ(set.GetIdByIndex(1), vertices[3]->ObjectId());
  ExpectInStep(loaded);
  ExpectOwnTracks(loaded, {{vertices[0]->PersistentId(), 0}, {vertices[3]->PersistentId(), 3}});

  std::vector<KxReal*> reals = ObjectsOf<KxReal>(loaded);
  ASSERT_EQ(reals.size(), 1u);
  ASSERT_EQ(loaded->DeleteObject(reals[0], nullptr), Kx::Success);
  KxMasterControl* loadedControl = loaded->MasterControl();
  for (int i = 0; i < 9; ++i) {
    loadedControl->SubAnimAt(i);
    loadedControl->SubAnimName(i);
  }
  EXPECT_EQ(loadedControl->SubAnimAt(2), vertices[3]->PointController());
}

// A loaded master controller whose slot for a vertex without a point controller names something
// (another vertex's controller, an object that is no controller at all) has that slot emptied, as it
// would be when placing every vertex's controller anew.
TEST_F(KxMasterControlTest, LoadedSlotOfAnUnkeyedVertexIsEmptied) {
  const Records records = SavedRecordsWithAReal();
  ASSERT_GE(records.master, 0);
  ASSERT_GE(records.real, 0);
  const std::vector<int32_t> slots = records.objects[static_cast<size_t>(records.master)].slots;
  ASSERT_EQ(slots.size(), 5u);
  ASSERT_EQ(slots[1], -1);  // vertex 1 is not keyed
  for (int32_t stale : {slots[0], static_cast<int32_t>(records.real)}) {
    SCOPED_TRACE(stale);
    std::vector<SceneFile::RawObject> damaged = records.objects;
    damaged[static_cast<size_t>(records.master)].slots[1] = stale;
    std::string error;
    ReferenceTarget* loadedRoot =
        SceneFile::Load(SceneFile::Compose(damaged, records.options, records.root), &error);
    ASSERT_NE(loadedRoot, nullptr) << error;
    Held(loadedRoot);
    auto* loaded = dynamic_cast<KxModel*>(loadedRoot);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Master(loaded)->ReferenceSlotTarget(1), nullptr);
    ExpectInStep(loaded);
  }
}

TEST_F(KxMasterControlTest, DamagedSetFailsTheLoad) {
  ChunkWriter body;
  body.StartChunk(kKxMasterControlChunk);
  body.StartChunk(2410);
  body.StartChunk(2700);
  body.WriteInt32(1000000);
  body.FinishChunk();
  body.FinishChunk();
  body.FinishChunk();
  SceneFile::RawObject object;
  object.classId = KxClassIdOf(Kx::KxMasterControlType);
  object.superClass = kKxSuperClassId;
  object.body = body.TakeBytes();
  object.slots = {-1};
  std::string error;
  EXPECT_EQ(SceneFile::Load(SceneFile::Compose({object}), &error), nullptr);
}

}  // namespace
