// A whole model through scene files: round trips of a model with parameters, transforms and rays
// compared object by object (also in a fresh process) and saved again to the same bytes, hand-built
// files of the older versions brought to the current form, undo and redo around a save and a load, and
// a table of damaged files that fail the load cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestObjects.h"
#include "core/KxClassIds.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxNonReferencedObject.h"
#include "host/AnimateMode.h"
#include "host/ChunkStream.h"
#include "host/ClassRegistry.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "host/TessApprox.h"
#include "params/KxRay.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"

namespace {

// A control-vertex stand-in that a scene can hold: type 111, a class id of the tests' own.
class SceneCV : public KxNonReferencedObject {
 public:
  SceneCV() = default;
  explicit SceneCV(KxModel* model) : KxNonReferencedObject(model, Kx::KxNonDependentCVType) {}
  KxRuntimeTypeable* Copy() const override { return nullptr; }
  Kx::Types Type() const override { return Kx::KxNonDependentCVType; }
  HostClassId ClassID() override { return kClassId; }
  static constexpr HostClassId kClassId{0x7E570000u, 111u};
};

// An object of an older file version's class (the older free control vertex), which nothing converts.
class OlderCV : public KxNonReferencedObject {
 public:
  Kx::Types Type() const override { return Kx::Kx25NonDependentCVType; }
  int IsKindOf(Kx::Types c) const override {
    return c == Kx::Kx25NonDependentCVType || KxNonReferencedObject::IsKindOf(c) ? 1 : 0;
  }
  KxRuntimeTypeable* Copy() const override { return nullptr; }
  HostClassId ClassID() override { return kClassId; }
  static constexpr HostClassId kClassId{0x7E570000u, 101u};
};

struct TestClassRegistration {
  TestClassRegistration() {
    ClassRegistry::Register(SceneCV::kClassId, kKxSuperClassId,
                            [] { return static_cast<ReferenceTarget*>(new SceneCV()); });
    ClassRegistry::Register(OlderCV::kClassId, kKxSuperClassId,
                            [] { return static_cast<ReferenceTarget*>(new OlderCV()); });
  }
};
const TestClassRegistration g_testClasses;

std::string Text(const TessApprox* t) {
  if (t == nullptr) return "none";
  std::ostringstream out;
  out << t->type << "/" << t->dist << "/" << t->edge << "/" << t->angle << "/" << t->maxSub;
  return out.str();
}

// What a model is, object by object and sampled at several times: persistent ids, names, kinds,
// owners, flags, values, placements and rays, and the settings. The next persistent id is left out.
std::vector<std::string> Describe(KxModel* model) {
  std::vector<std::string> lines;
  for (int k = 0; k <= KxApproxSurfDisp; ++k)
    lines.push_back(Text(model->GetTess(static_cast<KxApproxType>(k))));
  lines.push_back("locks " + std::to_string(model->GetLockViewCurveTess()) +
                  std::to_string(model->GetLockRendCurveTess()) + " kernel " +
                  std::to_string(model->GetZqCurveApprox().Mode()));
  lines.push_back("master " + std::to_string(model->MasterControl() != nullptr) + " slots " +
                  std::to_string(model->ReferenceSlotCount()));
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(model->ObjectListEntry(i));
    if (object == nullptr) {
      lines.push_back("empty");
      continue;
    }
    std::ostringstream out;
    std::wstring name(object->Name());
    out << object->PersistentId() << " type " << object->Type() << " name "
        << std::string(name.begin(), name.end()) << " auto " << object->AutoCreated() << " owners "
        << object->OwnerCount() << " model " << (object->Model() == model) << " found "
        << (model->GetObject(object->PersistentId()) == object);
    for (int t : {-5, 0, 5, 10, 15, 20, 40}) {
      Interval valid = InfiniteTimeInterval;
      if (auto* real = dynamic_cast<KxReal*>(object)) out << " " << real->GetReal(t, valid);
      if (auto* transform = dynamic_cast<KxTransform*>(object)) {
        const TqGeMatrix3d m = transform->GetTransform(t, valid);
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 4; ++c) out << " " << m(r, c);
      }
      if (auto* ray = dynamic_cast<KxRay*>(object)) {
        const TqGeRay3d placed = ray->GetRay(t, valid);
        out << " " << placed.pointOnLine().x << "," << placed.pointOnLine().y << "," << placed.pointOnLine().z
            << " " << placed.direction().x << "," << placed.direction().y << "," << placed.direction().z;
      }
      out << " [" << valid.Start() << "," << valid.End() << "]";
    }
    lines.push_back(out.str());
  }
  return lines;
}

std::vector<uint8_t> Saved(KxModel* model) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(SceneFile::Save(model, bytes, {}, &error)) << error;
  return bytes;
}

SetXFormPacket Assign(const TqGeMatrix3d& m) { return MakeAssignPacket(KxTransform::OvrexMat(m)); }

class KxModelSceneTest : public coretest::ModelFixture {
 protected:
  ~KxModelSceneTest() override {
    SetAnimateMode(false);
    for (int slot : loadedSlots) holder.Release(slot);
  }

  // Parameters (one animated), a free transform with keys and a ray with its own transform; settings
  // changed from the defaults.
  void Populate(KxModel* into) {
    KxReal* offset = new KxReal(into, L"Offset", 1.5, 1);
    new KxReal(into, L"Tension 1", 0.25, 0, KxBounds(KxBoundsClosed, 0, 1));
    KxTransform* placed = new KxTransform(
        into, L"Transform", Assign(KxTransform::GeMat(RotateZMatrix(0.3f) * TransMatrix(Point3(1, 2, 3)))));
    new KxRay(into, L"Axis", TqGeRay3d(TqGePoint3d(1, 0, 2), TqGeVector3d(0, 1, 0)),
              Assign(KxTransform::GeMat(TransMatrix(Point3(-4, 0, 1)))), TqGeMatrix3d());
    SetAnimateMode(true);
    offset->SetReal(10, 4.0);
    offset->SetReal(20, -2.0);
    placed->SetTransform(10, Assign(KxTransform::GeMat(RotateXMatrix(1.0f) * TransMatrix(Point3(0, 5, 0)))));
    SetAnimateMode(false);
    into->SetViewPreset(KxTessPreset1);
    into->SetLockViewCurveTess(0);
    KxZqCurveApprox kernel = into->GetZqCurveApprox();
    kernel.SetMode(3);
    into->SetZqCurveApprox(kernel);
  }

  KxModel* Load(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    std::string text;
    ReferenceTarget* root = SceneFile::Load(bytes, error != nullptr ? error : &text);
    if (root == nullptr) return nullptr;
    loadedSlots.push_back(holder.Add(root));
    return dynamic_cast<KxModel*>(root);
  }

  // A model body of the given version chunk holding the counts chunk and the three settings chunks.
  static std::vector<uint8_t> ModelBody(unsigned short version, int32_t count, uint32_t next) {
    ChunkWriter w;
    w.StartChunk(version);
    w.StartChunk(2010);
    w.WriteInt32(count);
    w.WriteUInt32(next);
    w.FinishChunk();
    for (unsigned short id : {5000, 6000, 4000}) {
      w.StartChunk(id);
      w.FinishChunk();
    }
    w.FinishChunk();
    return w.TakeBytes();
  }
  // The body object writes for itself, as it would inside a file whose model is reference id 0.
  SceneFile::RawObject RawOf(KxObject* object, HostClassId classId) {
    ChunkWriter w;
    w.SetReferenceId(model, 0);
    EXPECT_EQ(object->Save(&w), IOResultOk);
    SceneFile::RawObject raw;
    raw.classId = classId;
    raw.body = w.TakeBytes();
    raw.slots.assign(static_cast<size_t>(object->ReferenceSlotCount()), -1);
    return raw;
  }
  SceneFile::RawObject RawModel(std::vector<uint8_t> body, std::vector<int32_t> slots) {
    SceneFile::RawObject raw;
    raw.classId = kKxModelClassId;
    raw.body = std::move(body);
    raw.slots = std::move(slots);
    return raw;
  }

  std::vector<int> loadedSlots;
};

TEST_F(KxModelSceneTest, RoundTripKeepsEveryObjectAndSavesAgainToTheSameBytes) {
  Populate(model);
  const std::vector<uint8_t> bytes = Saved(model);
  KxModel* loaded = Load(bytes);
  ASSERT_NE(loaded, nullptr);
  // Saved before anything is read: a transform keeps the placement of its last read.
  EXPECT_EQ(Saved(loaded), bytes);
  EXPECT_EQ(Describe(loaded), Describe(model));
  EXPECT_EQ(loaded->NextPersistentId(), model->NextPersistentId());
  ASSERT_NE(loaded->MasterControl(), nullptr);
  EXPECT_EQ(loaded->MasterControl()->Model(), loaded);
  // The loaded model goes on as the saved one would: the next object gets the next id.
  auto* later = new coretest::TestNamed(loaded);
  EXPECT_EQ(later->PersistentId(), model->NextPersistentId());
}

TEST_F(KxModelSceneTest, EmptyEntriesAreSavedCountedAndCompactedAway) {
  auto* kept = new KxReal(model, L"Kept", 1.0, 0);
  auto* gone = new KxReal(model, L"Gone", 2.0, 0);
  new KxReal(model, L"Last", 3.0, 0);
  model->DeleteObject(gone, nullptr);
  ASSERT_EQ(model->ObjectListCount(), 3);
  const std::vector<uint8_t> first = Saved(model);
  KxModel* loaded = Load(first);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->ObjectListCount(), 2);
  EXPECT_EQ(loaded->ReferenceSlotCount(), 3);
  EXPECT_EQ(dynamic_cast<KxObject*>(loaded->ObjectListEntry(0))->PersistentId(), kept->PersistentId());
  EXPECT_EQ(loaded->NextPersistentId(), model->NextPersistentId());
  const std::vector<uint8_t> second = Saved(loaded);
  KxModel* again = Load(second);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Saved(again), second);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST_F(KxModelSceneTest, ASavedModelLoadsInAFreshProcess) {
  Populate(model);
  char path[] = "/tmp/kx-model-scene-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string scene = path;
  const std::string expected = scene + ".expected";
  std::string error;
  ASSERT_TRUE(SceneFile::SaveFile(model, scene, {}, &error)) << error;
  std::FILE* out = std::fopen(expected.c_str(), "w");
  ASSERT_NE(out, nullptr);
  const std::string text = Joined(Describe(model));
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  // This test binary once more, running only the loader below, which knows nothing of this model.
  char self[4096] = {0};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string log = scene + ".log";
  const std::string command = "KX_SCENE_TO_CHECK=" + scene + " '" + self +
                              "' --gtest_filter=KxModelSceneChild.LoadsTheSceneItIsGiven > " + log + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  for (const std::string& file : {scene, expected, log}) std::remove(file.c_str());
}

// The loader of the fresh-process test; without a scene to check it has nothing to do.
TEST(KxModelSceneChild, LoadsTheSceneItIsGiven) {
  const char* scene = std::getenv("KX_SCENE_TO_CHECK");
  if (scene == nullptr) GTEST_SKIP() << "run by ASavedModelLoadsInAFreshProcess";
  ReferenceHolder keeper;
  std::string error;
  auto* loaded = dynamic_cast<KxModel*>(SceneFile::LoadFile(scene, &error));
  ASSERT_NE(loaded, nullptr) << error;
  keeper.Add(loaded);
  std::FILE* in = std::fopen((std::string(scene) + ".expected").c_str(), "r");
  ASSERT_NE(in, nullptr);
  std::string expected;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) expected.append(buffer, n);
  std::fclose(in);
  EXPECT_EQ(Joined(Describe(loaded)), expected);
  keeper.Release(0);
}

TEST_F(KxModelSceneTest, OlderVersionsComeBackInTheCurrentForm) {
  KxReal* a = new KxReal(model, L"A", 1.0, 0);
  KxReal* b = new KxReal(model, L"B", 2.0, 0);
  SceneCV* cv = new SceneCV(model);
  const HostClassId realClass = KxClassIdOf(Kx::KxRealType);
  struct Row {
    unsigned short version;
    bool keptSlotZero;  // the version kept its master control in slot 0 (objects from slot 1)
  };
  for (const Row& row : {Row{2040, true}, Row{2030, false}, Row{2020, false}}) {
    // Objects 1 to 3 in the model's slots, with an empty entry between them.
    std::vector<int32_t> slots = {1, -1, 2, 3};
    if (row.keptSlotZero) slots.insert(slots.begin(), -1);
    std::vector<SceneFile::RawObject> objects = {
        RawModel(ModelBody(row.version, static_cast<int32_t>(slots.size()) - (row.keptSlotZero ? 1 : 0), 9),
                 slots),
        RawOf(a, realClass), RawOf(b, realClass), RawOf(cv, SceneCV::kClassId)};
    std::string error;
    KxModel* loaded = Load(SceneFile::Compose(objects), &error);
    ASSERT_NE(loaded, nullptr) << row.version << ": " << error;
    ASSERT_NE(loaded->MasterControl(), nullptr) << row.version;
    EXPECT_EQ(loaded->MasterControl()->Model(), loaded) << row.version;
    ASSERT_EQ(loaded->ObjectListCount(), 3) << row.version;
    EXPECT_STREQ(dynamic_cast<KxObject*>(loaded->ObjectListEntry(0))->Name(), L"A") << row.version;
    EXPECT_STREQ(dynamic_cast<KxObject*>(loaded->ObjectListEntry(1))->Name(), L"B") << row.version;
    EXPECT_EQ(dynamic_cast<KxObject*>(loaded->ObjectListEntry(2))->Type(), Kx::KxNonDependentCVType);
    EXPECT_EQ(loaded->ReferenceSlotTarget(3), loaded->ObjectListEntry(2)) << row.version;
    EXPECT_EQ(loaded->NextPersistentId(), 9u) << row.version;
    // Only the version that had the master control without its set collects the control vertices.
    EXPECT_EQ(loaded->MasterControl()->ControlledCVs().Count(), row.version == 2040 ? 1 : 0) << row.version;
    // The settings chunks were empty: no record is made up for them.
    EXPECT_EQ(loaded->GetTess(KxApproxSurfView), nullptr) << row.version;
  }

  // The oldest version: counts only, the surface view record, the kernel curve record.
  for (unsigned short counts : {2000, 2010}) {
    ChunkWriter w;
    w.StartChunk(1000);
    w.StartChunk(counts);
    w.WriteInt32(2);
    if (counts == 2010) w.WriteUInt32(7);
    w.FinishChunk();
    w.StartChunk(1);
    TessApprox(5, 20, 20, 50, 0, 0, 3, 0).Save(&w);
    w.FinishChunk();
    w.StartChunk(4000);
    w.FinishChunk();
    w.FinishChunk();
    std::string error;
    KxModel* loaded =
        Load(SceneFile::Compose({RawModel(w.TakeBytes(), {1, 2}), RawOf(a, realClass), RawOf(b, realClass)}),
             &error);
    ASSERT_NE(loaded, nullptr) << counts << ": " << error;
    ASSERT_NE(loaded->MasterControl(), nullptr);
    EXPECT_EQ(loaded->ObjectListCount(), 2);
    EXPECT_EQ(loaded->ReferenceSlotTarget(2), loaded->ObjectListEntry(1));
    EXPECT_EQ(Text(loaded->GetTess(KxApproxSurfView)), "5/20/20/50/3");
    // The counter never hands out an id a loaded object has (b has 2).
    EXPECT_EQ(loaded->NextPersistentId(), counts == 2010 ? 7u : 3u);
  }
  // An empty oldest model keeps the next id at 1.
  ChunkWriter w;
  w.StartChunk(1000);
  w.StartChunk(2000);
  w.WriteInt32(0);
  w.FinishChunk();
  w.StartChunk(1);
  TessApprox().Save(&w);
  w.FinishChunk();
  w.StartChunk(4000);
  w.FinishChunk();
  w.FinishChunk();
  KxModel* empty = Load(SceneFile::Compose({RawModel(w.TakeBytes(), {})}));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->NextPersistentId(), 1u);
  EXPECT_EQ(empty->ReferenceSlotCount(), 1);
}

TEST_F(KxModelSceneTest, AModelChunkOfAVersionThisLibraryDoesNotReadFailsTheLoad) {
  KxReal* real = new KxReal(model, L"R", 1.0, 0);
  const SceneFile::RawObject master = RawOf(model->MasterControl(), KxClassIdOf(Kx::KxMasterControlType));
  for (unsigned short version : {2046, 2041, 2035, 1999, 1, 0xFFFF}) {
    std::string error;
    EXPECT_EQ(Load(SceneFile::Compose({RawModel(ModelBody(version, 1, 9), {1, 2}), master,
                                       RawOf(real, KxClassIdOf(Kx::KxRealType))}),
                   &error),
              nullptr)
        << version;
    EXPECT_NE(error.find("version " + std::to_string(version)), std::string::npos)
        << version << ": " << error;
  }
  // A newer scene format in the file's header fails the same way, before anything is made.
  std::vector<uint8_t> newer = Saved(model);
  ASSERT_GE(newer.size(), 12u);
  newer[8] += 1;
  std::string error;
  EXPECT_EQ(SceneFile::Load(newer, &error), nullptr);
  EXPECT_NE(error.find("format version"), std::string::npos) << error;
}

TEST_F(KxModelSceneTest, PersistentIdZeroFailsWhereTheVersionSavesIdsAndIsRenumberedInTheOldest) {
  KxReal* a = new KxReal(model, L"A", 1.0, 0);
  KxReal* b = new KxReal(model, L"B", 2.0, 0);
  const HostClassId realClass = KxClassIdOf(Kx::KxRealType);
  const uint32_t bId = static_cast<uint32_t>(b->PersistentId());
  a->SetPersistentId(0);
  for (unsigned short version : {2045, 2040, 2030, 2020}) {
    const bool keptSlotZero = version >= 2040;
    std::vector<int32_t> slots = {1, 2};
    std::vector<SceneFile::RawObject> objects = {RawModel(ModelBody(version, 2, 9), {}), RawOf(a, realClass),
                                                 RawOf(b, realClass)};
    if (keptSlotZero) {
      objects.push_back(RawOf(model->MasterControl(), KxClassIdOf(Kx::KxMasterControlType)));
      slots.insert(slots.begin(), 3);
    }
    objects[0].slots = slots;
    std::string error;
    EXPECT_EQ(Load(SceneFile::Compose(objects), &error), nullptr) << version;
    EXPECT_FALSE(error.empty()) << version;
  }
  // The oldest layout saves no persistent ids: its objects are numbered after the highest loaded id.
  ChunkWriter w;
  w.StartChunk(1000);
  w.StartChunk(2000);
  w.WriteInt32(2);
  w.FinishChunk();
  w.StartChunk(1);
  TessApprox().Save(&w);
  w.FinishChunk();
  w.StartChunk(4000);
  w.FinishChunk();
  w.FinishChunk();
  std::string error;
  KxModel* loaded =
      Load(SceneFile::Compose({RawModel(w.TakeBytes(), {1, 2}), RawOf(a, realClass), RawOf(b, realClass)}),
           &error);
  ASSERT_NE(loaded, nullptr) << error;
  auto* first = dynamic_cast<KxObject*>(loaded->ObjectListEntry(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->PersistentId(), bId + 1);
  EXPECT_EQ(loaded->GetObject(bId + 1), first);
  EXPECT_EQ(loaded->NextPersistentId(), bId + 2);
  // What it saves loads again, with the ids it was given.
  KxModel* again = Load(Saved(loaded), &error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(Describe(again), Describe(loaded));
}

TEST_F(KxModelSceneTest, AnIdGivenTwiceFailsTheLoadAndTheNextIdPassesTheLargestLoaded) {
  KxReal* a = new KxReal(model, L"A", 1.0, 0);
  KxReal* b = new KxReal(model, L"B", 2.0, 0);
  const HostClassId realClass = KxClassIdOf(Kx::KxRealType);
  const SceneFile::RawObject master = RawOf(model->MasterControl(), KxClassIdOf(Kx::KxMasterControlType));
  // Ids near their count and ids far beyond it are checked apart, so both kinds are here.
  struct Row {
    const char* what;
    uint32_t a, b;
    bool loads;
    uint32_t next;  // the loaded model's next id (the file's counter says 9)
  };
  const std::vector<Row> rows = {
      {"few and distinct", 3, 4, true, 9},
      {"few, one twice", 5, 5, false, 0},
      {"above the counter", 4, 12, true, 13},
      {"sparse and distinct", 7, 3000000000u, true, 3000000001u},
      {"sparse, one twice", 3000000000u, 3000000000u, false, 0},
      {"one that no counter passes", 7, UINT32_MAX, true, 9},
  };
  for (const Row& row : rows) {
    a->SetPersistentId(row.a);
    b->SetPersistentId(row.b);
    std::string error;
    KxModel* loaded = Load(
        SceneFile::Compose({RawModel(ModelBody(2045, 2, 9), {3, 1, 2}), RawOf(a, realClass), RawOf(b, realClass),
                            master}),
        &error);
    EXPECT_EQ(loaded != nullptr, row.loads) << row.what << ": " << error;
    if (loaded == nullptr) continue;
    EXPECT_EQ(loaded->NextPersistentId(), row.next) << row.what;
    EXPECT_NE(loaded->GetObject(row.b), nullptr) << row.what;
  }
}

TEST_F(KxModelSceneTest, UndoAndRedoAroundASaveAndALoad) {
  Populate(model);
  KxModel* loaded = Load(Saved(model));
  ASSERT_NE(loaded, nullptr);
  const std::vector<std::string> asLoaded = Describe(loaded);
  theHold.Begin();
  loaded->SetRendPreset(KxTessPreset3);
  loaded->SetViewPreset(KxTessPreset2);
  new KxReal(loaded, L"Added", 8.0, 1);
  loaded->DeleteObject(loaded->ObjectListEntry(1), nullptr);
  theHold.Accept();
  const std::vector<std::string> edited = Describe(loaded);
  const std::vector<uint8_t> editedBytes = Saved(loaded);
  ASSERT_NE(edited, asLoaded);

  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(Describe(loaded), asLoaded);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Describe(loaded), edited);
  EXPECT_EQ(Saved(loaded), editedBytes);
  // The file saved after the edits holds them, whatever the model did since.
  ASSERT_TRUE(theHold.Restore());
  KxModel* reloaded = Load(editedBytes);
  ASSERT_NE(reloaded, nullptr);
  std::vector<std::string> compacted = edited;
  EXPECT_EQ(Describe(reloaded).size(), compacted.size() - 1);  // the deleted entry is compacted away
}

TEST_F(KxModelSceneTest, DamagedFilesFailTheLoadCleanly) {
  Populate(model);
  const std::vector<uint8_t> good = Saved(model);
  // Cut short anywhere.
  for (size_t size = 0; size < good.size(); size += 7) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(SceneFile::Load(cut), nullptr) << size;
  }

  KxReal* real = new KxReal(model, L"R", 1.0, 0);
  const HostClassId realClass = KxClassIdOf(Kx::KxRealType);
  auto counts = [](int32_t count, int32_t bytes) {
    ChunkWriter w;
    w.StartChunk(2045);
    w.StartChunk(2010);
    if (bytes >= 4) w.WriteInt32(count);
    if (bytes >= 8) w.WriteUInt32(2);
    w.FinishChunk();
    for (unsigned short id : {5000, 6000, 4000}) {
      w.StartChunk(id);
      w.FinishChunk();
    }
    w.FinishChunk();
    return w.TakeBytes();
  };
  auto withoutSettings = [] {
    ChunkWriter w;
    w.StartChunk(2045);
    w.StartChunk(2010);
    w.WriteInt32(1);
    w.WriteUInt32(2);
    w.FinishChunk();
    w.StartChunk(5000);
    w.FinishChunk();
    w.FinishChunk();
    return w.TakeBytes();
  };
  auto lengthPastTheEnd = [] {
    ChunkWriter w;
    w.StartChunk(2045);
    w.WriteChunkHeader(2010, 4000);
    w.WriteInt32(1);
    w.FinishChunk();
    return w.TakeBytes();
  };
  SceneFile::RawObject master = RawOf(model->MasterControl(), KxClassIdOf(Kx::KxMasterControlType));
  SceneFile::RawObject unknown = RawOf(real, HostClassId(0x0BADC1A5u, 1u));
  OlderCV older;
  struct Row {
    const char* what;
    std::vector<SceneFile::RawObject> objects;
    const char* reason = nullptr;  // what the failure must say, where it says more than "damaged"
  };
  const std::vector<Row> rows = {
      {"negative count", {RawModel(counts(-1, 8), {1, 2}), master, RawOf(real, realClass)}},
      {"counts cut short", {RawModel(counts(1, 4), {1, 2}), master, RawOf(real, realClass)}},
      {"no counts at all", {RawModel(counts(1, 0), {1, 2}), master, RawOf(real, realClass)}},
      {"settings chunks missing", {RawModel(withoutSettings(), {1, 2}), master, RawOf(real, realClass)}},
      {"chunk length past the end", {RawModel(lengthPastTheEnd(), {1, 2}), master, RawOf(real, realClass)}},
      {"no master control", {RawModel(counts(1, 8), {-1, 1}), RawOf(real, realClass)}},
      {"a real in the master control's slot", {RawModel(counts(1, 8), {1, 1}), RawOf(real, realClass)}},
      {"unknown class", {RawModel(counts(1, 8), {1, 2}), master, unknown}},
      {"reference id past the objects", {RawModel(counts(1, 8), {1, 7}), master}},
      {"an older class nothing converts",
       {RawModel(
            [] {
              ChunkWriter w;
              w.StartChunk(1000);
              w.StartChunk(2000);
              w.WriteInt32(1);
              w.FinishChunk();
              w.StartChunk(1);
              TessApprox().Save(&w);
              w.FinishChunk();
              w.StartChunk(4000);
              w.FinishChunk();
              w.FinishChunk();
              return w.TakeBytes();
            }(),
            {1}),
        RawOf(&older, OlderCV::kClassId)},
       "the older class Kx25NonDependentCV, which is not converted yet"},
  };
  for (const Row& row : rows) {
    std::string error;
    EXPECT_EQ(SceneFile::Load(SceneFile::Compose(row.objects), &error), nullptr) << row.what;
    EXPECT_FALSE(error.empty()) << row.what;
    if (row.reason != nullptr) {
      EXPECT_NE(error.find(row.reason), std::string::npos) << row.what << ": " << error;
    }
  }

  // Listed twice, an object is kept once and the model holds one reference to it.
  std::string error;
  KxModel* twice =
      Load(SceneFile::Compose({RawModel(counts(2, 8), {1, 2, 2}), master, RawOf(real, realClass)}), &error);
  ASSERT_NE(twice, nullptr) << error;
  ASSERT_EQ(twice->ObjectListCount(), 1);
  EXPECT_EQ(twice->LinkCountTo(twice->ObjectListEntry(0)), 1);
  // A huge stored length allocates nothing: the list holds what the references restore.
  KxModel* huge = Load(
      SceneFile::Compose({RawModel(counts(0x7FFFFFFF, 8), {1, 2}), master, RawOf(real, realClass)}), &error);
  ASSERT_NE(huge, nullptr) << error;
  EXPECT_EQ(huge->ObjectListCount(), 1);
}

}  // namespace
