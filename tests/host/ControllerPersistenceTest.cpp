// Saving and loading controllers: round trips through memory chunk streams and through scene files,
// recreation by class id, and damaged data that must fail cleanly without touching the controller.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "host/ChunkStream.h"
#include "host/ClassRegistry.h"
#include "host/MasterPointControl.h"
#include "host/SceneFile.h"
#include "host/SetXFormPacket.h"

namespace {

using controltest::ControlFixture;

// The helpers make float, point and matrix controllers with known keys and turn them into bytes.
// The tests feed those bytes, or bytes written chunk by chunk, to another controller and compare
// the two tracks. A refused load is judged by its result and also by what the target holds
// afterwards. The scene tests put the same controllers under a master controller and go through
// SceneFile, which also has to bring the references back. Controllers made by the New helpers
// belong to the fixture's holder, so no test deletes them.
class ControllerPersistence : public ControlFixture {
 protected:
  KeyFrameFloatControl* KeyedFloat() {
    KeyFrameFloatControl* c = NewFloat();
    // SetUp left animate mode off, so this value goes to the track's constant; KeyFloat turns the
    // mode on only for the keys that follow.
    float constant = -1.25f;
    c->StoreValue(0, &constant, 1, ValueMethodAbsolute);
    KeyFloat(c, {{-30, 0.1f}, {7, 2.5f}, {100000, -3.0e8f}});
    return c;
  }
  KeyFramePoint3Control* KeyedPoint3() {
    KeyFramePoint3Control* c = NewPoint3();
    AnimateOn();
    for (int t : {0, 3, 40}) {
      // The thirds and tenths have no exact binary form, so the loaded track is equal only if the
      // floats keep their bits. At t = 3 the value is (0.3, -3, 1/6). Adding 3 keeps the divisor
      // from being zero at t = 0.
      Point3 v(t * 0.1, -t, 1.0 / (t + 3));
      c->StoreValue(t, &v, 1, ValueMethodAbsolute);
    }
    AnimateOff();
    return c;
  }
  KeyFrameMatrix3Control* KeyedMatrix3() {
    KeyFrameMatrix3Control* c = NewMatrix3();
    AnimateOn();
    Matrix3 m = RotateYMatrix(0.4f) * TransMatrix(Point3(1, 2, 3));
    m.SetFlags(0x15);
    SetXFormPacket a = MakeAssignPacket(m);
    // The scale mirrors (2 * -1 * 0.5 = -1), so a save that kept only a rotation and positive
    // scales would lose it.
    SetXFormPacket b = MakeAssignPacket(ScaleMatrix(Point3(2, -1, 0.5)));
    c->StoreValue(0, &a, 1, ValueMethodAbsolute);
    c->StoreValue(25, &b, 1, ValueMethodAbsolute);
    AnimateOff();
    return c;
  }

  // Uses EXPECT because the fatal ASSERT macros need a function that returns void. After a failed
  // save the test therefore goes on with whatever bytes were written.
  static std::vector<uint8_t> Saved(Control* c) {
    ChunkWriter w;
    EXPECT_EQ(c->Save(&w), IOResultOk);
    EXPECT_FALSE(w.HasError());
    return w.TakeBytes();
  }
};

// The loaded controller lives on the stack, outside the fixture's holder, and is gone when the
// helper returns. A failed ASSERT leaves only this helper, so the calling test carries on with its
// next kind.
template <class C>
void ExpectRoundTrip(C* source, const std::vector<uint8_t>& bytes) {
  C loaded;
  ChunkReader r(bytes);
  ASSERT_EQ(loaded.Load(&r), IOResultOk);
  EXPECT_TRUE(loaded.Track() == source->Track());
}

TEST_F(ControllerPersistence, KeysAndConstantRoundTripThroughChunkStreams) {
  KeyFrameFloatControl* f = KeyedFloat();
  ExpectRoundTrip(f, Saved(f));
  KeyFramePoint3Control* p = KeyedPoint3();
  ExpectRoundTrip(p, Saved(p));
  KeyFrameMatrix3Control* m = KeyedMatrix3();
  ExpectRoundTrip(m, Saved(m));
  // These are two separate new controllers; their tracks match because both are still in the
  // default state.
  ExpectRoundTrip(NewFloat(), Saved(NewFloat()));  // keyless, default constant
}

TEST_F(ControllerPersistence, RegisteredFactoriesRecreateEveryKind) {
  Control* kinds[] = {NewFloat(), NewPoint3(), NewMatrix3(),
                      Held(static_cast<Control*>(NewDefaultMasterPointController()))};
  for (Control* c : kinds) {
    LoadFactory make = ClassRegistry::Find(c->ClassID(), c->SuperClassID());
    // Stops here on a missing factory, since calling a null one would crash the run instead of
    // failing the test.
    ASSERT_NE(make, nullptr) << c->ClassID().b;
    ReferenceTarget* made = Held(make());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassID(), c->ClassID());
    EXPECT_EQ(made->SuperClassID(), c->SuperClassID());
  }
}

TEST_F(ControllerPersistence, EveryTruncatedSaveFailsAndLeavesTheControllerAlone) {
  const std::vector<uint8_t> bytes = Saved(KeyedMatrix3());
  KeyFrameMatrix3Control* target = KeyedMatrix3();
  // A copy, not a reference: a reference would follow any damage done by Load and the comparison
  // below would prove nothing.
  const KeyTrack<Matrix3> before = target->Track();
  // Runs from the empty stream up to one byte short of the whole. The same target takes every cut,
  // so harm done by one of them would also show in those after it.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    ChunkReader r(cut);
    EXPECT_NE(target->Load(&r), IOResultOk) << "cut at " << n;
    EXPECT_TRUE(target->Track() == before) << "cut at " << n;
  }
}

// A controller chunk holding a constant chunk and a hand-made key chunk.
std::vector<uint8_t> FloatChunkWithKeys(int32_t count, const std::vector<std::pair<int32_t, float>>& keys) {
  ChunkWriter w;
  w.StartChunk(kKeyFrameControlChunk);
  w.StartChunk(kKeyTrackConstantChunk);
  const float constant = 1.0f;
  w.WriteBytes(&constant, 4, nullptr);
  w.FinishChunk();
  w.StartChunk(kKeyTrackKeysChunk);
  // Writes the count as given, whatever the number of keys that follow, so that callers can make
  // the two disagree.
  w.WriteInt32(count);
  for (const auto& k : keys) {
    w.WriteInt32(k.first);
    w.WriteBytes(&k.second, 4, nullptr);
  }
  // Chunks close innermost first: this ends the key chunk, the next call the controller chunk
  // around it.
  w.FinishChunk();
  w.FinishChunk();
  return w.TakeBytes();
}

TEST_F(ControllerPersistence, DamagedKeyChunksFailCleanly) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    IOResult result;
  };
  // The controller chunk itself is complete here, so keys read from it must not reach the target
  // until the rest of the stream has proved readable.
  std::vector<uint8_t> soundThenTorn = FloatChunkWithKeys(2, {{0, 1.0f}, {5, 2.0f}});
  soundThenTorn.insert(soundThenTorn.end(), {0x00, 0x01, 0x02});  // a header cut short
  // A key takes 8 bytes, a 4-byte time and a 4-byte float. A count of 3 with two keys asks for 24
  // bytes where 16 follow, and 0x7FFFFFFF * 8 does not even fit in 32 bits. Two keys at time 5
  // fail just as descending times do, so times must strictly rise.
  const Case cases[] = {
      {"sound", FloatChunkWithKeys(2, {{0, 1.0f}, {5, 2.0f}}), IOResultOk},
      {"sound chunk, then a torn header", soundThenTorn, IOResultError},
      {"count beyond the chunk", FloatChunkWithKeys(0x7FFFFFFF, {{0, 1.0f}}), IOResultError},
      {"count one too many", FloatChunkWithKeys(3, {{0, 1.0f}, {5, 2.0f}}), IOResultError},
      {"negative count", FloatChunkWithKeys(-1, {}), IOResultError},
      {"times out of order", FloatChunkWithKeys(2, {{5, 1.0f}, {0, 2.0f}}), IOResultError},
      {"duplicate time", FloatChunkWithKeys(2, {{5, 1.0f}, {5, 2.0f}}), IOResultError},
      // Values no setter keys: the owner would read them and save a file that never loads.
      {"NaN key", FloatChunkWithKeys(2, {{0, 1.0f}, {5, std::nanf("")}}), IOResultError},
      {"infinite key", FloatChunkWithKeys(1, {{5, -std::numeric_limits<float>::infinity()}}), IOResultError},
      {"empty data", {}, IOResultError},
  };
  for (const Case& c : cases) {
    KeyFrameFloatControl* target = NewFloat();
    ChunkReader r(c.bytes);
    EXPECT_EQ(target->Load(&r), c.result) << c.what;
    // A new controller has no keys, so zero means nothing was taken from the damaged data. The
    // sound case is left out because it ends with two keys.
    if (c.result != IOResultOk) {
      EXPECT_EQ(target->Track().KeyCount(), 0) << c.what;
    }
  }
}

TEST_F(ControllerPersistence, MissingChunksFailAndUnknownChunksAreSkipped) {
  {
    ChunkWriter w;  // the controller chunk without its key chunk
    w.StartChunk(kKeyFrameControlChunk);
    w.StartChunk(kKeyTrackConstantChunk);
    const float constant = 3.0f;
    w.WriteBytes(&constant, 4, nullptr);
    w.FinishChunk();
    w.FinishChunk();
    const std::vector<uint8_t> bytes = w.TakeBytes();
    ChunkReader r(bytes);
    KeyFrameFloatControl* target = NewFloat();
    EXPECT_EQ(target->Load(&r), IOResultError);
    // The stream held 3.0, in a chunk before the point where the keys are missed. The target keeps
    // its default, so the constant may not be applied on its own.
    EXPECT_EQ(target->Track().Constant(), 0.0f);
  }
  {
    ChunkWriter w;  // unknown chunks before and inside the controller chunk
    w.StartChunk(0x7777);
    w.WriteInt32(42);
    w.FinishChunk();
    const std::vector<uint8_t> good = FloatChunkWithKeys(1, {{4, 6.0f}});
    // The finished controller chunk is appended as raw bytes while no other chunk is open, so it
    // follows the unknown one at the same level.
    w.WriteBytes(good.data(), good.size(), nullptr);
    const std::vector<uint8_t> bytes = w.TakeBytes();
    ChunkReader r(bytes);
    KeyFrameFloatControl* target = NewFloat();
    ASSERT_EQ(target->Load(&r), IOResultOk);
    EXPECT_TRUE(target->IsKeyAtTime(4, 0));
  }
}

TEST_F(ControllerPersistence, MasterSavesItsListLengthAndRejectsAbsurdOnes) {
  auto* m = Held(static_cast<MasterPointControl*>(NewDefaultMasterPointController()));
  m->ResizeSubControllers(4, 0);
  const std::vector<uint8_t> bytes = Saved(m);
  auto* loaded = Held(static_cast<MasterPointControl*>(NewDefaultMasterPointController()));
  {
    ChunkReader r(bytes);
    ASSERT_EQ(loaded->Load(&r), IOResultOk);
    EXPECT_EQ(loaded->ReferenceSlotCount(), 4);
  }
  // The nearest values outside the allowed range, one below zero and one above the largest length.
  for (int32_t n : {-1, kMaxMasterSubControllers + 1}) {
    ChunkWriter w;
    w.StartChunk(kMasterPointControlChunk);
    w.WriteInt32(n);
    w.FinishChunk();
    const std::vector<uint8_t> bad = w.TakeBytes();
    ChunkReader r(bad);
    auto* target = Held(static_cast<MasterPointControl*>(NewDefaultMasterPointController()));
    EXPECT_EQ(target->Load(&r), IOResultError) << n;
    EXPECT_EQ(target->ReferenceSlotCount(), 0);
  }
  // The length chunk alone would give 4 slots. The count must still be 0 at the end, so the list
  // may be resized only once the whole stream has been read.
  std::vector<uint8_t> torn = bytes;
  torn.insert(torn.end(), {0x00, 0x02});  // a sound length chunk, then a header cut short
  ChunkReader r(torn);
  auto* target = Held(static_cast<MasterPointControl*>(NewDefaultMasterPointController()));
  EXPECT_EQ(target->Load(&r), IOResultError);
  EXPECT_EQ(target->ReferenceSlotCount(), 0);
}

TEST_F(ControllerPersistence, SceneFileRoundTripRecreatesEveryControllerWithItsKeys) {
  auto* master = Held(static_cast<MasterPointControl*>(NewDefaultMasterPointController()));
  KeyFrameFloatControl* f = KeyedFloat();
  KeyFramePoint3Control* p = KeyedPoint3();
  KeyFrameMatrix3Control* m = KeyedMatrix3();
  master->ResizeSubControllers(5, 0);  // the last slot stays empty
  master->PlaceSubController(0, p);
  master->PlaceSubController(1, f);
  master->PlaceSubController(2, m);
  // The same controller sits in slots 0 and 3, so that the load can be seen to restore one shared
  // object and not two equal ones.
  master->PlaceSubController(3, p);

  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SceneFile::Save(master, bytes, {}, &error)) << error;
  ReferenceTarget* root = SceneFile::Load(bytes, &error);
  ASSERT_NE(root, nullptr) << error;
  // Held before the cast is checked, so that TearDown still lets the root go if an ASSERT below
  // ends the test.
  Held(root);
  auto* back = dynamic_cast<MasterPointControl*>(root);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->ReferenceSlotCount(), 5);
  auto* p2 = dynamic_cast<KeyFramePoint3Control*>(back->SubControllerAt(0));
  auto* f2 = dynamic_cast<KeyFrameFloatControl*>(back->SubControllerAt(1));
  auto* m2 = dynamic_cast<KeyFrameMatrix3Control*>(back->SubControllerAt(2));
  // A cast gives null if a slot came back as another class, so this must pass before the tracks
  // are read.
  ASSERT_TRUE(p2 && f2 && m2);
  EXPECT_EQ(back->SubControllerAt(3), p2);
  EXPECT_EQ(back->SubControllerAt(4), nullptr);
  EXPECT_TRUE(p2->Track() == p->Track());
  EXPECT_TRUE(f2->Track() == f->Track());
  EXPECT_TRUE(m2->Track() == m->Track());
  EXPECT_TRUE(back->IsAnimated());
}

TEST_F(ControllerPersistence, SceneWithADamagedControllerBodyDoesNotLoad) {
  // A scene whose float controller's key count runs past its chunk.
  SceneFile::RawObject master{kMasterPointControlClassId, kMasterPointControlSuperClass, {}, {1}};
  {
    ChunkWriter w;
    w.StartChunk(kMasterPointControlChunk);
    w.WriteInt32(1);
    w.FinishChunk();
    master.body = w.TakeBytes();
  }
  SceneFile::RawObject good{
      kKeyFrameFloatControlClassId, kFloatControlSuperClass, FloatChunkWithKeys(1, {{3, 2.0f}}), {}};
  SceneFile::RawObject bad = good;
  // Claims 1000 keys, or 8000 bytes, where only the 8 bytes of one key follow.
  bad.body = FloatChunkWithKeys(1000, {{3, 2.0f}});

  std::string error;
  // The sound scene goes first: it shows that the hand-made layout loads, so the failure below can
  // only come from the key count.
  ReferenceTarget* root = SceneFile::Load(SceneFile::Compose({master, good}), &error);
  ASSERT_NE(root, nullptr) << error;
  Held(root);
  EXPECT_EQ(SceneFile::Load(SceneFile::Compose({master, bad}), &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
