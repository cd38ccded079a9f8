// A model holding an object of every kind through scene files: round trips compared object by object
// (also in a fresh process) and saved again to the same bytes, the master control's sub-controllers in
// step with the vertices after a load, undo and redo around a save and a load, and damaged whole-model
// files (cut short, counts, chunk lengths, classes, reference ids, flipped bytes) that either fail the
// load cleanly or give a model that works.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CoreTestObjects.h"
#include "WholeModelSupport.h"
#include "host/ChunkStream.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"

namespace {

using namespace wholemodel;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Equal descriptions; on a difference, the first differing lines only.
::testing::AssertionResult SameModel(const std::vector<std::string>& got,
                                     const std::vector<std::string>& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << got.size() << " lines against " << expected.size();
  int shown = 0;
  for (size_t i = 0; i < std::max(got.size(), expected.size()) && shown < 4; ++i) {
    const std::string a = i < got.size() ? got[i] : "(none)";
    const std::string b = i < expected.size() ? expected[i] : "(none)";
    if (a == b) continue;
    ++shown;
    failure << "\nline " << i << "\n  got      " << a.substr(0, 400) << "\n  expected " << b.substr(0, 400);
  }
  return failure;
}

// The model's body holds the next persistent id after its chunk headers and the count.
constexpr size_t kNextIdAt = 24;

std::vector<uint8_t> WithoutNextId(const std::vector<uint8_t>& bytes) {
  std::vector<SceneFile::RawObject> objects;
  if (!SceneFile::Decompose(bytes, objects) || objects.empty() || objects[0].body.size() < kNextIdAt + 4)
    return bytes;
  std::fill_n(objects[0].body.begin() + kNextIdAt, 4, 0);
  return SceneFile::Compose(objects);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KxWholeModelSceneTest : public coretest::ModelFixture {
 protected:
  ~KxWholeModelSceneTest() override {
    SetAnimateMode(false);
    for (int slot : loadedSlots) holder.Release(slot);
  }

  KxModel* Load(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    std::string text;
    ReferenceTarget* root = SceneFile::Load(bytes, error != nullptr ? error : &text);
    if (root == nullptr) return nullptr;
    loadedSlots.push_back(holder.Add(root));
    return dynamic_cast<KxModel*>(root);
  }

  std::vector<int> loadedSlots;
};

TEST_F(KxWholeModelSceneTest, EveryKindComesBackObjectByObjectAndSavesAgainToTheSameBytes) {
  Populate(model);
  // Compacted as a load compacts, so the loaded model saves exactly as this one.
  model->CompactObjects();
  const std::vector<uint8_t> bytes = Saved(model);
  const std::vector<std::string> expected = Describe(model);
  KxModel* loaded = Load(bytes);
  ASSERT_NE(loaded, nullptr);
  // Saved before anything is read: a transform keeps the placement of its last read.
  EXPECT_EQ(Saved(loaded), bytes);
  EXPECT_TRUE(SameModel(Describe(loaded), expected));
  EXPECT_EQ(loaded->NextPersistentId(), model->NextPersistentId());
  // Seven lines are trimmed (by the crossing, the point on the slanted line, the fillet and the
  // chamfer), each trimmed curve in its input's place with the input hidden behind it.
  int trimmed = 0;
  for (int i = 0; i < loaded->ObjectListCount(); ++i)
    trimmed += dynamic_cast<KxTrimmedCVCurve*>(loaded->ObjectListEntry(i)) != nullptr;
  EXPECT_EQ(trimmed, 7);
}

TEST_F(KxWholeModelSceneTest, AnEmptyEntryIsCompactedAndTheSecondSaveIsStable) {
  Populate(model, true);
  const std::vector<uint8_t> first = Saved(model);
  const std::vector<std::string> expected = Compacted(Describe(model));
  KxModel* loaded = Load(first);
  ASSERT_NE(loaded, nullptr);
  const std::vector<uint8_t> second = Saved(loaded);
  EXPECT_NE(second, first);  // one entry fewer
  EXPECT_TRUE(SameModel(Describe(loaded), expected));
  KxModel* again = Load(second);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Saved(again), second);
  EXPECT_TRUE(SameModel(Describe(again), expected));
}

TEST_F(KxWholeModelSceneTest, EditsAfterALoadGoOnAsInTheSavedModel) {
  Populate(model);
  KxModel* loaded = Load(Saved(model));
  ASSERT_NE(loaded, nullptr);
  for (KxModel* m : {model, loaded}) {
    static_cast<KxNonDependentCV*>(Named(m, L"Unowned CV"))->SetCV(0, ZqControlVertex(5, 5, 5, 1));
    static_cast<KxNonDependentPoint*>(Named(m, L"Free point"))->SetPoint(0, TqGePoint3d(0, 0, 9));
    // The shared vertex moves both curves it stands in.
    auto* shared = dynamic_cast<KxCV*>(Named(m, L"Across(2)"));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->IsFused(), 1);
    shared->SetCV(0, ZqControlVertex(4, -1, 0, 1));
    new KxReal(m, L"Later", 3.0, 0);
    m->DeleteObject(Named(m, L"Upright"), nullptr);
    m->DeleteObject(Named(m, L"Hook"), nullptr);
  }
  EXPECT_TRUE(SameModel(Compacted(Describe(loaded)), Compacted(Describe(model))));
}

// Every class a saved model can hold has a loading factory that makes an empty object of that class.
TEST(KxWholeModelClasses, EveryClassOfAModelLoadsThroughTheRegistry) {
  const Kx::Types codes[] = {Kx::KxRealType,
                             Kx::KxTransformType,
                             Kx::KxRayType,
                             Kx::KxMasterControlType,
                             Kx::KxNonDependentCVType,
                             Kx::KxNonDependentCVLiteType,
                             Kx::KxNonDependentPointType,
                             Kx::KxPointOffsetPointType,
                             Kx::KxCurveParameterPointType,
                             Kx::KxCurveCurveIntersectionPointType,
                             Kx::KxWholeCVCurveType,
                             Kx::KxTrimmedCVCurveType,
                             Kx::KxWholeTransformCurveType,
                             Kx::KxTrimmedTransformCurveType,
                             Kx::KxWholeOffsetCurveType,
                             Kx::KxTrimmedOffsetCurveType,
                             Kx::KxWholeMirrorCurveType,
                             Kx::KxTrimmedMirrorCurveType,
                             Kx::KxWholeFitPointCurveType,
                             Kx::KxTrimmedFitPointCurveType,
                             Kx::KxWholeBlendCurveType,
                             Kx::KxTrimmedBlendCurveType,
                             Kx::KxWholeChamferCurveType,
                             Kx::KxTrimmedChamferCurveType,
                             Kx::KxWholeFilletCurveType,
                             Kx::KxTrimmedFilletCurveType};
  std::vector<std::pair<HostClassId, Kx::Types>> classes = {{kKxModelClassId, Kx::Types(0)}};
  for (Kx::Types code : codes) classes.emplace_back(KxClassIdOf(code), code);
  for (const auto& [id, code] : classes) {
    LoadFactory factory = ClassRegistry::Find(id, kKxSuperClassId);
    ASSERT_NE(factory, nullptr) << code;
    ReferenceTarget* made = factory();
    ASSERT_NE(made, nullptr) << code;
    EXPECT_EQ(made->ClassID(), id) << code;
    EXPECT_EQ(made->SuperClassID(), kKxSuperClassId) << code;
    if (auto* object = dynamic_cast<KxObject*>(made)) {
      EXPECT_EQ(object->Type(), code);
    }
    made->DestroySelf();
  }
}

// --- The master control after a load ----------------------------------------------------------------

TEST_F(KxWholeModelSceneTest, SubControllersFollowTheirVerticesAfterALoad) {
  Populate(model);
  KxModel* loaded = Load(Saved(model));
  ASSERT_NE(loaded, nullptr);
  KxMasterControl* master = loaded->MasterControl();
  ASSERT_NE(master, nullptr);
  const KxObjectIdSet& cvs = master->ControlledCVs();
  int listed = 0;
  for (int i = 0; i < loaded->ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(loaded->ObjectListEntry(i));
    listed += object != nullptr && object->IsKindOf(Kx::KxCVType);
  }
  ASSERT_EQ(cvs.Count(), listed);
  int keyed = 0;
  for (int i = 0; i < cvs.Count(); ++i) {
    auto* cv = dynamic_cast<KxCV*>(cvs.GetIdByIndex(i));
    ASSERT_NE(cv, nullptr);
    EXPECT_EQ(master->MasterController()->SubControllerAt(i), cv->PointController()) << i;
    keyed += cv->PointController() != nullptr;
  }
  EXPECT_EQ(keyed, 4);  // the free, light, shared and arch vertices
  EXPECT_TRUE(master->IsAnimated());

  // Sync puts back what the list lost, each controller at its vertex's index.
  master->MasterController()->ResizeSubControllers(0, 0);
  loaded->SyncMasterControllers();
  for (int i = 0; i < cvs.Count(); ++i)
    EXPECT_EQ(master->MasterController()->SubControllerAt(i),
              dynamic_cast<KxCV*>(cvs.GetIdByIndex(i))->PointController())
        << i;
}

TEST_F(KxWholeModelSceneTest, SyncGivesAModelWithoutAMasterControlOne) {
  ReferenceHolder keeper;
  auto* bare = new KxModel(0);
  keeper.Add(bare);
  ASSERT_EQ(bare->MasterControl(), nullptr);
  bare->SyncMasterControllers();
  ASSERT_NE(bare->MasterControl(), nullptr);
  EXPECT_EQ(bare->MasterControl()->Model(), bare);
  EXPECT_EQ(bare->ReferenceSlotTarget(0), bare->MasterControl());
  keeper.Release(0);
}

TEST_F(KxWholeModelSceneTest, AServedSetOfAnythingButTheModelsVerticesIsCutBackByTheLoad) {
  auto* cv = new KxNonDependentCV(model, ZqControlVertex(1, 2, 3, 1));
  SetAnimateMode(true);
  cv->SetCV(10, ZqControlVertex(0, 0, 0, 1));
  SetAnimateMode(false);
  auto* real = new KxReal(model, L"Served by mistake", 1.0, 0);
  // As a damaged file may list it.
  model->MasterControl()->AddControlledCV(real);
  KxModel* loaded = Load(Saved(model));
  ASSERT_NE(loaded, nullptr);
  KxMasterControl* master = loaded->MasterControl();
  ASSERT_EQ(master->ControlledCVs().Count(), 1);
  KxObject* loadedReal = Named(loaded, L"Served by mistake");
  ASSERT_NE(loadedReal, nullptr);
  EXPECT_FALSE(master->ControlledCVs().Contains(loadedReal->ObjectId()));
  // Once the parameter is gone, nothing the control answers reaches it.
  loaded->DeleteObject(loadedReal, nullptr);
  for (int i = 0; i < 3; ++i) (void)master->SubAnimName(i);
  EXPECT_EQ(master->MasterController()->SubControllerAt(0),
            dynamic_cast<KxCV*>(master->ControlledCVs().GetIdByIndex(0))->PointController());
}

TEST_F(KxWholeModelSceneTest, AVersion2040ModelGetsItsVerticesServedWithTheirControllers) {
  auto* keyed = new KxNonDependentCV(model, ZqControlVertex(1, 2, 3, 1));
  new KxNonDependentCVLite(model, ZqControlVertex(0, 1, 0, 1));
  SetAnimateMode(true);
  keyed->SetCV(10, ZqControlVertex(0, 0, 0, 1));
  SetAnimateMode(false);
  std::vector<SceneFile::RawObject> objects;
  ASSERT_TRUE(SceneFile::Decompose(Saved(model), objects));
  // The older version: the same model chunk under id 2040, a master control whose chunk holds no set
  // it reads.
  const uint16_t older = 2040;
  const uint16_t noSet = 1000;
  std::memcpy(objects[0].body.data(), &older, sizeof older);
  for (SceneFile::RawObject& object : objects)
    if (object.classId == KxClassIdOf(Kx::KxMasterControlType)) std::memcpy(object.body.data(), &noSet, 2);
  std::string error;
  KxModel* loaded = Load(SceneFile::Compose(objects), &error);
  ASSERT_NE(loaded, nullptr) << error;
  KxMasterControl* master = loaded->MasterControl();
  ASSERT_NE(master, nullptr);
  // The loaded control belongs to the loading model, though its chunk names none.
  EXPECT_EQ(master->Model(), loaded);
  ASSERT_EQ(master->ControlledCVs().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* cv = dynamic_cast<KxCV*>(master->ControlledCVs().GetIdByIndex(i));
    ASSERT_NE(cv, nullptr);
    EXPECT_EQ(master->MasterController()->SubControllerAt(i), cv->PointController()) << i;
  }
  EXPECT_NE(master->MasterController()->SubControllerAt(0), nullptr);
  // Served in list order.
  EXPECT_LT(loaded->ObjectListPosition(master->ControlledCVs().GetIdByIndex(0)),
            loaded->ObjectListPosition(master->ControlledCVs().GetIdByIndex(1)));
}

// A damaged file may list owners that do not hold what they own; nothing would tell the owned object
// when such an owner goes. The load keeps only owners that hold the object, whether the owner is small
// (its slots and grid looked through) or wide (checked through a table of the list's pairs).
TEST_F(KxWholeModelSceneTest, OwnersThatDoNotHoldWhatListsThemAreDroppedByTheLoad) {
  for (const int vertices : {2, 80}) {
    SCOPED_TRACE(vertices);
    auto* scene = new KxModel();
    holder.Add(scene);
    std::vector<TqGePoint3d> line;
    for (int i = 0; i < vertices; ++i) line.emplace_back(i, 0, 0);
    KxWholeCVCurve* a = NewCurve(scene, L"A", Polygon(line));
    KxWholeCVCurve* b = NewCurve(scene, L"B", Polygon(line));
    auto* real = new KxReal(scene, L"R", 1.0, 0);
    // As a damaged file may have them: a vertex of a listing b, a parameter listing a.
    auto* vertex = dynamic_cast<KxObject*>(a->EditableCVId(0));
    ASSERT_NE(vertex, nullptr);
    vertex->AddOwner(b->ObjectId());
    real->AddOwner(a->ObjectId());
    KxModel* loaded = Load(Saved(scene));
    ASSERT_NE(loaded, nullptr);
    KxObject* loadedA = Named(loaded, L"A");
    KxObject* loadedB = Named(loaded, L"B");
    KxObject* loadedReal = Named(loaded, L"R");
    auto* loadedVertex = dynamic_cast<KxCV*>(dynamic_cast<KxWholeCVCurve*>(loadedA)->EditableCVId(0));
    ASSERT_NE(loadedVertex, nullptr);
    ASSERT_EQ(loadedVertex->OwnerCount(), 1);
    EXPECT_EQ(loadedVertex->OwnerId(0), loadedA->ObjectId());
    EXPECT_EQ(loadedVertex->IsFused(), 0);
    EXPECT_EQ(loadedReal->OwnerCount(), 0);
    // Every other vertex keeps the curve that holds it.
    for (int i = 1; i < vertices; ++i) {
      auto* other = dynamic_cast<KxCV*>(dynamic_cast<KxWholeCVCurve*>(loadedB)->EditableCVId(i));
      ASSERT_NE(other, nullptr);
      EXPECT_NE(other->IsOwnedBy(loadedB->ObjectId()), 0) << i;
    }
    EXPECT_TRUE(OwnershipFaults(loaded).empty()) << Lines(OwnershipFaults(loaded));
    // With the strays gone, deleting the curves leaves nothing that points at them.
    loaded->DeleteObject(loadedB, nullptr);
    loadedVertex->SetCV(0, ZqControlVertex(0, 0, 1, 1));
    loaded->DeleteObject(loadedA, nullptr);
    EXPECT_EQ(loadedReal->OwnerCount(), 0);
    (void)Describe(loaded, {0});
  }
}

// The reverse damage: a grid holding a vertex whose owner set does not list the grid's curve. Deleting
// the vertex's listed owner would delete the vertex under the other curve; the load lists every grid
// that holds a vertex as its owner, as the fuse that shared it did.
TEST_F(KxWholeModelSceneTest, AVertexAGridHoldsListsThatGridsCurveAfterTheLoad) {
  KxWholeCVCurve* a = NewCurve(model, L"A", Polygon({{0, 0, 0}, {4, 0, 0}}));
  KxWholeCVCurve* b = NewCurve(model, L"B", Polygon({{4, 0, 0}, {6, 2, 0}}));
  auto* shared = new KxNonDependentCV(model, ZqControlVertex(4, 0, 0, 1));
  for (auto [curve, i] : {std::pair{a, 1}, std::pair{b, 0}}) {
    ReferenceTarget* old = curve->EditableCVId(i);
    ASSERT_EQ(curve->FuseCV(old, shared->ObjectId()), Kx::Success);
    model->DeleteObject(old, curve);
  }
  shared->SetFused(1);
  const unsigned long sharedId = shared->PersistentId();
  shared->RemoveOwner(a->ObjectId());  // as a damaged file has it
  ASSERT_EQ(shared->IsOwnedBy(a->ObjectId()), 0);
  std::string error;
  KxModel* loaded = Load(Saved(model), &error);
  ASSERT_NE(loaded, nullptr) << error;
  EXPECT_TRUE(OwnershipFaults(loaded).empty()) << Lines(OwnershipFaults(loaded));
  KxObject* loadedA = Named(loaded, L"A");
  KxObject* loadedB = Named(loaded, L"B");
  KxObject* loadedShared = loaded->GetObject(sharedId);
  ASSERT_NE(loadedShared, nullptr);
  EXPECT_NE(loadedShared->IsOwnedBy(loadedA->ObjectId()), 0);
  EXPECT_NE(loadedShared->IsOwnedBy(loadedB->ObjectId()), 0);
  // B's deletion leaves the vertex to A, which still builds through it, and the model saves.
  ASSERT_EQ(loaded->DeleteObject(loadedB, nullptr), Kx::Success);
  EXPECT_GE(loaded->ObjectListPosition(loadedShared->ObjectId()), 0);
  EXPECT_TRUE(OwnershipFaults(loaded).empty()) << Lines(OwnershipFaults(loaded));
  Interval valid = InfiniteTimeInterval;
  ZqCurve* left = dynamic_cast<KxCurve*>(loadedA)->GetCurve(0, valid);
  ASSERT_NE(left, nullptr);
  double start = 0, end = 0;
  left->ParameterRange(start, end);
  TqGePoint3d p;
  left->Evaluate(end, p);
  EXPECT_LT(p.distanceTo(TqGePoint3d(4, 0, 0)), 1e-9);
  std::vector<uint8_t> again;
  EXPECT_TRUE(SceneFile::Save(loaded, again, {}, &error)) << error;
}

// A list entry naming something that is not a model object (a damaged reference id naming a vertex's
// controller) fails the load with its reason: deleting every object would never reach it.
TEST_F(KxWholeModelSceneTest, AListEntryThatIsNoModelObjectFailsTheLoad) {
  auto* keyed = new KxNonDependentCV(model, ZqControlVertex(0, 0, 0, 1));
  SetAnimateMode(true);
  keyed->SetCV(10, ZqControlVertex(1, 0, 0, 1));
  SetAnimateMode(false);
  new KxNonDependentPoint(model, TqGePoint3d(1, 2, 3));
  std::vector<SceneFile::RawObject> objects;
  ASSERT_TRUE(SceneFile::Decompose(Saved(model), objects));
  int32_t controller = -1;
  for (size_t i = 0; i < objects.size() && controller < 0; ++i)
    if (objects[i].superClass == kPoint3ControlSuperClass) controller = static_cast<int32_t>(i);
  ASSERT_GE(controller, 0);
  ASSERT_GE(objects[0].slots.size(), 3u);  // the master control, then the list
  objects[0].slots.back() = controller;
  std::string error;
  EXPECT_EQ(Load(SceneFile::Compose(objects), &error), nullptr);
  EXPECT_NE(error.find("not a model object"), std::string::npos) << error;
}

// --- A fresh process --------------------------------------------------------------------------------

TEST_F(KxWholeModelSceneTest, AWholeModelLoadsInAFreshProcess) {
  Populate(model, true);
  char path[] = "/tmp/kx-whole-model-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string scene = path;
  const std::string expected = scene + ".expected";
  std::string error;
  ASSERT_TRUE(SceneFile::SaveFile(model, scene, {}, &error)) << error;
  std::FILE* out = std::fopen(expected.c_str(), "w");
  ASSERT_NE(out, nullptr);
  const std::string text = Joined(Compacted(Describe(model)));
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  char self[4096] = {0};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string log = scene + ".log";
  const std::string command = "KX_WHOLE_SCENE_TO_CHECK=" + scene + " '" + self +
                              "' --gtest_filter=KxWholeModelSceneChild.LoadsTheSceneItIsGiven > " + log +
                              " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  for (const std::string& file : {scene, expected, log}) std::remove(file.c_str());
}

// The loader of the fresh-process test; without a scene to check it has nothing to do.
TEST(KxWholeModelSceneChild, LoadsTheSceneItIsGiven) {
  const char* scene = std::getenv("KX_WHOLE_SCENE_TO_CHECK");
  if (scene == nullptr) GTEST_SKIP() << "run by AWholeModelLoadsInAFreshProcess";
  ReferenceHolder keeper;
  std::string error;
  auto* loaded = dynamic_cast<KxModel*>(SceneFile::LoadFile(scene, &error));
  ASSERT_NE(loaded, nullptr) << error;
  keeper.Add(loaded);
  const std::vector<uint8_t> expected = ReadFile(std::string(scene) + ".expected");
  EXPECT_EQ(Joined(Describe(loaded)), std::string(expected.begin(), expected.end()));
  keeper.Release(0);
}

// --- Undo around a save and a load ------------------------------------------------------------------

TEST_F(KxWholeModelSceneTest, SettingsCreationAndDeletionUndoAndRedoAroundASaveAndALoad) {
  Populate(model);
  // Edits of the model that is then saved: undone after the save, the file keeps them. (Reads place a
  // transform, which it saves: every save here follows the same reads.)
  theHold.Begin();
  model->SetRendPreset(KxTessPreset3);
  new KxNonDependentPoint(model, TqGePoint3d(7, 7, 7));
  model->DeleteObject(Named(model, L"Axis"), nullptr);
  theHold.Accept();
  const std::vector<std::string> edited = Compacted(Describe(model));
  const std::vector<uint8_t> editedBytes = Saved(model);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_NE(Compacted(Describe(model)), edited);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_TRUE(SameModel(Compacted(Describe(model)), edited));
  EXPECT_EQ(Saved(model), editedBytes);
  ASSERT_TRUE(theHold.Restore());
  // Taking the loaded model into a holder is a change: the redo entry goes, the undo entries stay.
  KxModel* loaded = Load(editedBytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(SameModel(Describe(loaded), edited));
  EXPECT_FALSE(theHold.Redo());

  // Edits of the loaded model: settings, a new vertex and point on a curve, a point and two trimmed
  // curves deleted with what depends on them; undone, the model is as loaded, redone as edited, and saved as
  // edited either way.
  const std::vector<std::string> asLoaded = Describe(loaded);
  const std::vector<uint8_t> asLoadedBytes = Saved(loaded);
  theHold.Begin();
  loaded->SetViewPreset(KxTessPreset2);
  KxZqCurveApprox kernel = loaded->GetZqCurveApprox();
  kernel.SetMode(1);
  loaded->SetZqCurveApprox(kernel);
  new KxNonDependentCV(loaded, ZqControlVertex(0, 9, 0, 1));
  auto* across = dynamic_cast<KxCurve*>(Named(loaded, L"Across"));
  ASSERT_NE(across, nullptr);
  new KxCurveParameterPoint(loaded, across, 0.1, KxOffsetTangent, 0);
  loaded->DeleteObject(Named(loaded, L"Free point"), nullptr);
  loaded->DeleteObject(Named(loaded, L"Slanted"), nullptr);
  loaded->DeleteObject(Named(loaded, L"Left"), nullptr);
  theHold.Accept();
  const std::vector<std::string> editedLoaded = Describe(loaded);
  const std::vector<uint8_t> editedLoadedBytes = Saved(loaded);
  ASSERT_NE(editedLoaded, asLoaded);

  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(SameModel(Describe(loaded), asLoaded));
  // Undo never lowers the next persistent id (no id is given twice): the rest is as loaded.
  EXPECT_EQ(WithoutNextId(Saved(loaded)), WithoutNextId(asLoadedBytes));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_TRUE(SameModel(Describe(loaded), editedLoaded));
  EXPECT_EQ(Saved(loaded), editedLoadedBytes);
  ASSERT_TRUE(theHold.Restore());
  KxModel* reloaded = Load(editedLoadedBytes);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_TRUE(SameModel(Describe(reloaded), Compacted(editedLoaded)));
  EXPECT_TRUE(SameModel(Describe(loaded), asLoaded));
}

// --- Damaged whole-model files ----------------------------------------------------------------------

// A model that loaded from damaged data must still work: every object answers at several times, the
// model saves and loads again, and every object can be deleted.
void ExerciseLoaded(KxModel* loaded) {
  (void)Describe(loaded, {0, 10});
  std::vector<uint8_t> bytes;
  std::string error;
  if (SceneFile::Save(loaded, bytes, {}, &error)) {
    ReferenceHolder keeper;
    if (ReferenceTarget* again = SceneFile::Load(bytes, &error)) {
      keeper.Add(again);
      keeper.Release(0);
    }
  }
  for (int i = loaded->ObjectListCount() - 1; i >= 0; --i) {
    if (ReferenceTarget* entry = loaded->ObjectListEntry(i)) loaded->DeleteObject(entry, nullptr);
  }
}

class KxWholeModelDamageTest : public KxWholeModelSceneTest {
 protected:
  void SetUp() override {
    Populate(model, true);
    good = Saved(model);
    ASSERT_TRUE(SceneFile::Decompose(good, objects));
  }
  // Loads bytes: either nothing (with a reason) or a model that works.
  void LoadsCleanly(const std::vector<uint8_t>& bytes, const std::string& what) {
    std::string error;
    ReferenceTarget* root = SceneFile::Load(bytes, &error);
    if (root == nullptr) {
      EXPECT_FALSE(error.empty()) << what;
      return;
    }
    ReferenceHolder keeper;
    keeper.Add(root);
    if (auto* loaded = dynamic_cast<KxModel*>(root)) ExerciseLoaded(loaded);
    keeper.Release(0);
  }
  int IndexOfClass(HostClassId id) const {
    for (size_t i = 0; i < objects.size(); ++i)
      if (objects[i].classId == id) return static_cast<int>(i);
    return -1;
  }
  std::vector<uint8_t> good;
  std::vector<SceneFile::RawObject> objects;
};

TEST_F(KxWholeModelDamageTest, CutShortAnywhereLoadsNothing) {
  // Every offset of the first kilobyte and of the last, a stride through the rest.
  for (size_t size = 0; size < good.size(); size += (size < 1024 || size + 1024 > good.size()) ? 1 : 13) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    std::string error;
    EXPECT_EQ(SceneFile::Load(cut, &error), nullptr) << size;
  }
}

TEST_F(KxWholeModelDamageTest, FlippedBytesFailOrGiveAWorkingModel) {
  // A fresh model's file (its default names hold addresses, so its bytes vary from run to run) and the
  // checked-in ones, whose faults replay the same way every time.
  std::vector<std::vector<uint8_t>> files = {good};
  for (const char* name : {"whole-model.scene", "small-model.scene"})
    files.push_back(ReadFile(std::string(KX_TEST_DATA_DIR) + "/" + name));
  for (const std::vector<uint8_t>& file : files) {
    ASSERT_FALSE(file.empty());
    for (size_t at = 0; at < file.size(); at += std::max<size_t>(7, file.size() / 400)) {
      std::vector<uint8_t> bad = file;
      bad[at] ^= (at % 2 == 0) ? 0xFF : 0x01;
      LoadsCleanly(bad, "byte " + std::to_string(at));
    }
  }
  // The places that showed faults: a curve's model reference, the first chunk id of a light vertex.
  const std::vector<uint8_t> saved = files[1];
  for (const auto& [at, mask] : {std::pair<size_t, uint8_t>{7752, 0x01}, {8620, 0x01}}) {
    std::vector<uint8_t> bad = saved;
    bad[at] ^= mask;
    LoadsCleanly(bad, "checked-in byte " + std::to_string(at));
  }
}

TEST_F(KxWholeModelDamageTest, DamagedRecordsFailTheLoadCleanly) {
  ASSERT_EQ(objects[0].classId, kKxModelClassId);
  const int master = IndexOfClass(KxClassIdOf(Kx::KxMasterControlType));
  const int real = IndexOfClass(KxClassIdOf(Kx::KxRealType));
  const int cv = IndexOfClass(KxClassIdOf(Kx::KxNonDependentCVType));
  ASSERT_GT(master, 0);
  ASSERT_GT(real, 0);
  ASSERT_GT(cv, 0);
  // The model's count sits after the 2045 and 2010 chunk headers.
  constexpr size_t kCountAt = 20;
  ASSERT_GE(objects[0].body.size(), kCountAt + 8);
  auto withCount = [&](uint32_t count) {
    std::vector<SceneFile::RawObject> changed = objects;
    std::memcpy(&changed[0].body[kCountAt], &count, 4);
    return changed;
  };
  auto with = [&](const std::function<void(std::vector<SceneFile::RawObject>&)>& change) {
    std::vector<SceneFile::RawObject> changed = objects;
    change(changed);
    return changed;
  };
  struct Row {
    const char* what;
    std::vector<SceneFile::RawObject> objects;
    bool loads;  // the damage is one a load may survive (the result must then work)
  };
  const std::vector<Row> rows = {
      {"negative count", withCount(0xFFFFFFFFu), false},
      {"most negative count", withCount(0x80000000u), false},
      {"huge count", withCount(0x7FFFFFFFu), true},
      {"a chunk length past the end of the model body", with([](auto& o) {
         const uint64_t length = 1u << 30;
         std::memcpy(&o[0].body[12], &length, 8);
       }),
       false},
      {"a chunk length past the end of a vertex body", with([&](auto& o) {
         const uint64_t length = o[static_cast<size_t>(cv)].body.size() + 1;
         std::memcpy(&o[static_cast<size_t>(cv)].body[2], &length, 8);
       }),
       false},
      {"no master control", with([&](auto& o) { o[0].slots[0] = -1; }), false},
      {"a real in the master control's slot", with([&](auto& o) { o[0].slots[0] = real; }), false},
      {"the model in its own slot", with([&](auto& o) { o[0].slots[1] = 0; }), false},
      {"an unknown class",
       with([&](auto& o) { o[static_cast<size_t>(real)].classId = HostClassId(0xBAD, 1); }), false},
      {"a known class of another super class",
       with([&](auto& o) { o[static_cast<size_t>(real)].superClass = 0x77; }), false},
      {"a vertex loaded as a real",
       with([&](auto& o) { o[static_cast<size_t>(cv)].classId = KxClassIdOf(Kx::KxRealType); }), true},
      {"a real loaded as a vertex",
       with([&](auto& o) { o[static_cast<size_t>(real)].classId = KxClassIdOf(Kx::KxNonDependentCVType); }),
       true},
      {"a reference id past the objects",
       with([&](auto& o) { o[0].slots[2] = static_cast<int32_t>(o.size()); }), false},
      {"a negative reference id other than null", with([&](auto& o) { o[0].slots[2] = -7; }), false},
      {"the same object in two slots of the model", with([&](auto& o) { o[0].slots[2] = o[0].slots[3]; }),
       true},
      {"every model slot the same object", with([&](auto& o) {
         for (size_t i = 1; i < o[0].slots.size(); ++i) o[0].slots[i] = o[0].slots[1];
       }),
       true},
      {"a vertex's slots pointing at the model", with([&](auto& o) {
         for (int32_t& slot : o[static_cast<size_t>(cv)].slots) slot = 0;
       }),
       false},
      {"no slots at all for the model", with([](auto& o) { o[0].slots.clear(); }), false},
      {"an empty model body", with([](auto& o) { o[0].body.clear(); }), false},
      {"an empty master control body", with([&](auto& o) { o[static_cast<size_t>(master)].body.clear(); }),
       true},
  };
  for (const Row& row : rows) {
    const std::vector<uint8_t> bytes = SceneFile::Compose(row.objects);
    std::string error;
    ReferenceTarget* root = SceneFile::Load(bytes, &error);
    if (!row.loads) {
      EXPECT_EQ(root, nullptr) << row.what;
      EXPECT_FALSE(error.empty()) << row.what;
    }
    if (root == nullptr) continue;
    ReferenceHolder keeper;
    keeper.Add(root);
    auto* loaded = dynamic_cast<KxModel*>(root);
    ASSERT_NE(loaded, nullptr) << row.what;
    ExerciseLoaded(loaded);
    keeper.Release(0);
  }
}

// The offset of the model reference in a named object's name chunk: chunks 2000 and 3000, then 4000
// whose first chunk is the name chunk.
size_t NameChunkModelReferenceAt(const std::vector<uint8_t>& body) {
  size_t at = 0;
  for (int skip = 0; skip < 2 && at + 10 <= body.size(); ++skip) {
    uint64_t length = 0;
    std::memcpy(&length, &body[at + 2], 8);
    at += static_cast<size_t>(length);
  }
  return at + 20;
}

TEST_F(KxWholeModelDamageTest, ObjectsNamingAnotherModelBelongToTheModelThatListsThem) {
  int patched = 0;
  for (SceneFile::RawObject& object : objects) {
    if (object.classId != KxClassIdOf(Kx::KxWholeCVCurveType)) continue;
    const size_t at = NameChunkModelReferenceAt(object.body);
    ASSERT_LT(at + 4, object.body.size());
    const int32_t notTheModel = 1;
    std::memcpy(&object.body[at], &notTheModel, 4);
    ++patched;
  }
  ASSERT_GT(patched, 0);
  std::string error;
  KxModel* loaded = Load(SceneFile::Compose(objects), &error);
  ASSERT_NE(loaded, nullptr) << error;
  for (int i = 0; i < loaded->ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(loaded->ObjectListEntry(i));
    if (object != nullptr) {
      EXPECT_EQ(object->Model(), loaded) << i;
    }
  }
  // Deleting the curves tells their vertices; nothing is left pointing at a deleted curve.
  ExerciseLoaded(loaded);
}

// The list's checks run a block of entries ahead of the owners' settling, which changes nothing before
// the whole list passed: damage far apart in a large list gives the answers it gives in a small one.
// The first curve's faults are settled in the first block; the second curve, the vertex both share and
// the last entry lie blocks later.
TEST_F(KxWholeModelSceneTest, DamageFarApartInALargeListGivesTheAnswersOfASmallOne) {
  enum class Fault { kForeignOwner, kSharedWithoutOwner };
  enum class Last { kNothing, kNotAnObject, kIdTwice };
  struct Row {
    const char* what;
    Fault fault;
    Last last;
    const char* error;  // part of the failure's text; null when the load succeeds
  };
  const std::vector<Row> rows = {
      {"an owner that does not hold its vertex", Fault::kForeignOwner, Last::kNothing, nullptr},
      {"a grid's vertex not owned by it", Fault::kSharedWithoutOwner, Last::kNothing, nullptr},
      {"an owner that does not hold, then no model object", Fault::kForeignOwner, Last::kNotAnObject,
       "not a model object"},
      {"a vertex not owned, then no model object", Fault::kSharedWithoutOwner, Last::kNotAnObject,
       "not a model object"},
      {"an owner that does not hold, then an id twice", Fault::kForeignOwner, Last::kIdTwice,
       "cannot be brought to the current form"},
      {"a vertex not owned, then an id twice", Fault::kSharedWithoutOwner, Last::kIdTwice,
       "cannot be brought to the current form"},
  };
  for (const Row& row : rows) {
    std::string errors[2];
    for (const int fillers : {0, 900}) {
      SCOPED_TRACE(std::string(row.what) + ", fillers " + std::to_string(fillers));
      auto* scene = new KxModel();
      holder.Add(scene);
      KxWholeCVCurve* a = NewCurve(scene, L"A", Polygon({{0, 0, 0}, {4, 0, 0}}));
      for (int i = 0; i < fillers; ++i)
        NewCurve(scene, L"Filler", Polygon({{1.0 * i, 1, 0}, {1.0 * i, 2, 0}}));
      KxWholeCVCurve* b = NewCurve(scene, L"B", Polygon({{4, 0, 0}, {6, 2, 0}}));
      ReferenceTarget* first = a->EditableCVId(0);
      unsigned long sharedId = 0;
      if (row.fault == Fault::kForeignOwner) {
        dynamic_cast<KxObject*>(first)->AddOwner(b->ObjectId());
      } else {
        auto* shared = new KxNonDependentCV(scene, ZqControlVertex(4, 0, 0, 1));
        for (auto [curve, i] : {std::pair{a, 1}, std::pair{b, 0}}) {
          ReferenceTarget* old = curve->EditableCVId(i);
          ASSERT_EQ(curve->FuseCV(old, shared->ObjectId()), Kx::Success);
          scene->DeleteObject(old, curve);
        }
        shared->RemoveOwner(a->ObjectId());
        sharedId = shared->PersistentId();
      }
      if (row.last == Last::kIdTwice) b->SetPersistentId(a->PersistentId());
      KxNonDependentCV* keyed = nullptr;
      if (row.last == Last::kNotAnObject) {
        keyed = new KxNonDependentCV(scene, ZqControlVertex(0, 0, 0, 1));
        SetAnimateMode(true);
        keyed->SetCV(10, ZqControlVertex(1, 0, 0, 1));
        SetAnimateMode(false);
      }
      std::vector<SceneFile::RawObject> objects;
      ASSERT_TRUE(SceneFile::Decompose(Saved(scene), objects));
      ASSERT_GT(objects[0].slots.size(), fillers > 0 ? 3000u : 0u);
      if (keyed != nullptr) {
        // The last list entry, the keyed vertex, names its controller instead.
        int32_t controller = -1;
        for (size_t i = 0; i < objects.size() && controller < 0; ++i)
          if (objects[i].superClass == kPoint3ControlSuperClass) controller = static_cast<int32_t>(i);
        ASSERT_GE(controller, 0);
        objects[0].slots.back() = controller;
      }
      std::string& error = errors[fillers > 0 ? 1 : 0];
      KxModel* loaded = Load(SceneFile::Compose(objects), &error);
      if (row.error != nullptr) {
        EXPECT_EQ(loaded, nullptr);
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        continue;
      }
      ASSERT_NE(loaded, nullptr) << error;
      EXPECT_TRUE(OwnershipFaults(loaded).empty()) << Lines(OwnershipFaults(loaded));
      KxObject* loadedA = Named(loaded, L"A");
      KxObject* loadedB = Named(loaded, L"B");
      ASSERT_NE(loadedA, nullptr);
      ASSERT_NE(loadedB, nullptr);
      if (row.fault == Fault::kForeignOwner) {
        auto* vertex = dynamic_cast<KxObject*>(dynamic_cast<KxWholeCVCurve*>(loadedA)->EditableCVId(0));
        ASSERT_NE(vertex, nullptr);
        ASSERT_EQ(vertex->OwnerCount(), 1);
        EXPECT_EQ(vertex->OwnerId(0), loadedA->ObjectId());
      } else {
        KxObject* shared = loaded->GetObject(sharedId);
        ASSERT_NE(shared, nullptr);
        EXPECT_NE(shared->IsOwnedBy(loadedA->ObjectId()), 0);
        EXPECT_NE(shared->IsOwnedBy(loadedB->ObjectId()), 0);
      }
      ExerciseLoaded(loaded);
    }
    EXPECT_EQ(errors[1], errors[0]) << row.what;
  }
}

TEST_F(KxWholeModelDamageTest, TheCheckedInModelsLoadAndTheirDamageFailsCleanly) {
  for (const char* name : {"whole-model.scene", "small-model.scene"}) {
    const std::vector<uint8_t> saved = ReadFile(std::string(KX_TEST_DATA_DIR) + "/" + name);
    ASSERT_FALSE(saved.empty()) << name;
    std::string error;
    KxModel* loaded = Load(saved, &error);
    ASSERT_NE(loaded, nullptr) << name << ": " << error;
    ExerciseLoaded(loaded);
    for (size_t size = 0; size < saved.size(); size += 11) {
      std::vector<uint8_t> cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(size));
      EXPECT_EQ(SceneFile::Load(cut), nullptr) << name << " cut at " << size;
    }
  }
}

// Damaged files found by fuzzing and by hand (data/damaged): each fails its load with the reason that
// names its fault, leaving nothing behind.
TEST_F(KxWholeModelDamageTest, TheCollectedDamagedFilesFailWithTheirReason) {
  struct Row {
    const char* file;
    const char* reason;  // a part of the load's error text
  };
  const Row rows[] = {
      // A point-controller slot naming a Matrix3 controller; a float and a Point3 controller swapped.
      {"controller-type-cv.scene", "refused object"},
      {"controller-type-swap-real-cv.scene", "refused object"},
      // A model chunk of no version this library reads, alone or with damage its checks would catch.
      {"model-unknown-version-only.scene", "which this library does not read"},
      {"model-unknown-version-curve-model-ref.scene", "which this library does not read"},
      {"model-unknown-version-lite-cv-chunk.scene", "which this library does not read"},
      {"model-unknown-version-stray-owners.scene", "which this library does not read"},
      {"scene-classes-resave-fails.scene", "which this library does not read"},
      {"scene-classes-resave-fails-2.scene", "which this library does not read"},
      // A version-2040 model with a vertex of persistent id 0.
      {"older-version-id0.scene", "cannot be brought to the current form"},
      // A CV curve whose vertex grid names an object the model does not list (found by fuzzing): the
      // load would free it under the curve. One of its light vertices (object 126) also holds a value
      // no setter stores, which the vertex's own load refuses first.
      {"cv-curve-grid-names-unlisted-object-1.scene", "object 126 of class (0x91919191, 0x1DEB0632)"},
      {"cv-curve-grid-names-unlisted-object-2.scene", "cannot be brought to the current form"},
      // A list entry naming a controller (found by fuzzing): no deletion would ever reach it.
      {"object-left-after-every-deletion-1.scene", "not a model object"},
      // A vertex grid naming a curve; a vertex's point controller keyed NaN (both found by fuzzing).
      {"cv-grid-holds-a-curve-1.scene", "cannot be brought to the current form"},
      {"vertex-controller-key-not-finite.scene", "super 0x4B580F02 failed to load"},
  };
  for (const Row& row : rows) {
    const std::vector<uint8_t> bytes = ReadFile(std::string(KX_TEST_DATA_DIR) + "/damaged/" + row.file);
    ASSERT_FALSE(bytes.empty()) << row.file;
    std::string error;
    ReferenceTarget* root = SceneFile::Load(bytes, &error);
    EXPECT_EQ(root, nullptr) << row.file;
    EXPECT_NE(error.find(row.reason), std::string::npos) << row.file << ": " << error;
    if (root != nullptr) LoadsCleanly(bytes, row.file);
  }
}

// A CV curve whose curve chunk is gone (its id changed) would load as a curve without geometry: the load
// fails naming the curve.
TEST_F(KxWholeModelDamageTest, ACVCurveWithoutItsCurveChunkFailsTheLoad) {
  const int curve = IndexOfClass(KxClassIdOf(Kx::KxWholeCVCurveType));
  ASSERT_GT(curve, 0);
  std::vector<uint8_t>& body = objects[static_cast<size_t>(curve)].body;
  // The curve chunk follows the curve base's chunks at the top level of the body.
  size_t at = 0;
  bool renamed = false;
  while (at + 10 <= body.size()) {
    uint16_t id = 0;
    uint64_t length = 0;
    std::memcpy(&id, &body[at], 2);
    std::memcpy(&length, &body[at + 2], 8);
    if (id == 1001) {
      const uint16_t other = 1777;
      std::memcpy(&body[at], &other, 2);
      renamed = true;
      break;
    }
    if (length < 10) break;
    at += static_cast<size_t>(length);
  }
  ASSERT_TRUE(renamed);
  std::string error;
  EXPECT_EQ(SceneFile::Load(SceneFile::Compose(objects), &error), nullptr);
  EXPECT_NE(error.find("has no curve chunk"), std::string::npos) << error;
  EXPECT_NE(error.find("object " + std::to_string(curve)), std::string::npos) << error;
}

// Writes the checked-in whole-model files again (run by hand after a format change):
// KX_WRITE_WHOLE_MODEL_SEEDS=<dir> kx_core_tests --gtest_filter=*WritesTheSeedFiles*
TEST_F(KxWholeModelSceneTest, WritesTheSeedFilesWhenAsked) {
  const char* dir = std::getenv("KX_WRITE_WHOLE_MODEL_SEEDS");
  if (dir == nullptr) GTEST_SKIP() << "set KX_WRITE_WHOLE_MODEL_SEEDS to a folder";
  Populate(model, true);
  std::string error;
  ASSERT_TRUE(SceneFile::SaveFile(model, std::string(dir) + "/whole-model.scene", {}, &error)) << error;
  ReferenceHolder keeper;
  auto* small = new KxModel();
  keeper.Add(small);
  PopulateSmall(small);
  ASSERT_TRUE(SceneFile::SaveFile(small, std::string(dir) + "/small-model.scene", {}, &error)) << error;
  keeper.Release(0);
}

}  // namespace
