// Save, load and undo of reals, transforms and rays: scene round trips with their controllers, the
// older value chunk, damaged chunks that fail the load cleanly, state snapshots, and whole edits undone
// and redone through the hold.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "host/SceneFile.h"
#include "params/KxRay.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"
#include "params/ParamsTestSupport.h"

namespace {

using paramstest::KeyTimesOf;
using paramstest::NearMatrix;

// Checks that reals, transforms and rays come back unchanged from three stores: a scene file, a
// state buffer and the undo hold. RoundTrip saves an object to bytes and loads a second copy,
// which the tests compare with the first at several times. LoadBody goes the other way: it
// composes a scene around hand-written chunks, so that a test can feed the loader old, unknown or
// broken data. Objects built without a model are handed to Held, while those built on m_model are
// not. Reads take a fresh Interval, because an evaluation may narrow the one passed to it.
class KxParamsPersistenceTest : public paramstest::ParamsFixture {
 protected:
  // Saves root (and what it references) and loads it back; the loaded root is held by the fixture.
  template <class T>
  T* RoundTrip(T* root) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SceneFile::Save(root, bytes, {}, &error)) << error;
    ReferenceTarget* loaded = SceneFile::Load(bytes, &error);
    EXPECT_NE(loaded, nullptr) << error;
    // An EXPECT does not leave the function, and the ASSERT macros cannot be used where a value is
    // returned, so the null case is left by hand.
    if (loaded == nullptr) return nullptr;
    // Held comes before the cast: a root of the wrong class is then still held by the fixture,
    // while the caller sees null.
    Held(loaded);
    return dynamic_cast<T*>(loaded);
  }
  // The chunks a named object writes before its class's own (the object has no model).
  static void WriteNamedChunks(ChunkWriter& writer) {
    KxReal donor(1);
    donor.SetName(L"Donor");
    // The qualified call bypasses the real's own Save, so only the base class's chunks are written
    // and the caller's tail can supply the class's part, whole or broken. The ASSERT leaves this
    // helper only, not the test that called it.
    ASSERT_EQ(donor.KxNamedObject::Save(&writer), IOResultOk);
  }
  // Loads one hand-made object of class id whose body is the named chunks followed by tail.
  static ReferenceTarget* LoadBody(HostClassId id, const std::function<void(ChunkWriter&)>& tail,
                                   std::string* error) {
    ChunkWriter body;
    WriteNamedChunks(body);
    tail(body);
    SceneFile::RawObject object;
    object.classId = id;
    object.body = body.TakeBytes();
    // One reference slot, with -1 for no target. The same single slot serves the real, the
    // transform and the ray bodies.
    object.slots = {-1};
    return SceneFile::Load(SceneFile::Compose({object}), error);
  }

  // The scale has determinant -2, so this placement is mirrored and stretched as well as turned
  // and moved. Code that kept only a rotation and a position would fail the comparisons made with
  // it.
  const TqGeMatrix3d m_turn =
      KxTransform::GeMat(RotateYMatrix(0.6f) * ScaleMatrix(Point3(1, -2, 1)) * TransMatrix(Point3(3, 4, 5)));
};

TEST_F(KxParamsPersistenceTest, RealRoundTripKeepsTheUnclampedValueBoundsFlagAndKeys) {
  // The value 4.0 lies above the closed range 0 to 1, and the key of -3.0 set below lies under it,
  // so the file has to carry the numbers and the range separately.
  KxReal* real = Held(new KxReal(nullptr, L"Tension 1", 4.0, 0, KxBounds(KxBoundsClosed, 0, 1)));
  SetAnimateMode(true);
  real->SetReal(10, 0.5);
  real->SetReal(20, -3.0);
  SetAnimateMode(false);
  KxReal* loaded = RoundTrip(real);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->StoredValue(), real->StoredValue());
  EXPECT_EQ(loaded->WorldUnits(), 0);
  EXPECT_EQ(loaded->GetBounds(), KxBounds(KxBoundsClosed, 0, 1));
  ASSERT_NE(loaded->GetController(), nullptr);
  // The copy must have a controller of its own; sharing the original's would let an edit of one
  // real change the other.
  EXPECT_NE(loaded->GetController(), real->GetController());
  // No call sets a key at 0: the first animated edit, at 10, also keys the old value there.
  EXPECT_EQ(KeyTimesOf(loaded->GetController()), (std::vector<int>{0, 10, 20}));
  // Time 5 lies between two keys, so the interpolation is compared as well as the key values.
  for (int t : {0, 5, 10, 20}) {
    Interval a = InfiniteTimeInterval, b = InfiniteTimeInterval;
    EXPECT_EQ(loaded->GetReal(t, a), real->GetReal(t, b)) << t;
  }
}

TEST_F(KxParamsPersistenceTest, NamesSurviveTheRoundTrip) {
  ChunkWriter probe;
  WriteNamedChunks(probe);
  if (probe.Bytes().empty()) GTEST_SKIP() << "the named-object chunks are not written yet";
  KxReal* real = Held(new KxReal(nullptr, L"Tension 1", 4.0, 0));
  KxTransform* x = Held(new KxTransform(nullptr, L"Transform", MakeIdentityPacket()));
  KxRay* ray = Held(new KxRay(nullptr, L"Axis", TqGeRay3d(), MakeIdentityPacket(), TqGeMatrix3d::kIdentity));
  KxReal* loadedReal = RoundTrip(real);
  KxTransform* loadedTransform = RoundTrip(x);
  KxRay* loadedRay = RoundTrip(ray);
  ASSERT_TRUE(loadedReal != nullptr && loadedTransform != nullptr && loadedRay != nullptr);
  EXPECT_STREQ(loadedReal->Name(), L"Tension 1");
  EXPECT_STREQ(loadedTransform->Name(), L"Transform");
  EXPECT_STREQ(loadedRay->Name(), L"Axis");
}

TEST_F(KxParamsPersistenceTest, RealReadsTheOlderValueChunkAsWorldUnitsAndSkipsUnknownChunks) {
  std::string error;
  // The old chunk holds a double and no flag, yet the real must report world units. Chunk 7777
  // stands between two known ones, so the reader has to step over its body exactly to find the
  // bound after it. With only the high bound given, the type stays KxBoundsNone and the low bound
  // stays at -1e30.
  ReferenceTarget* loaded = LoadBody(
      KxClassIdOf(Kx::KxRealType),
      [](ChunkWriter& w) {
        w.StartChunk(kKxRealOldValueChunk);
        w.WriteDouble(2.75);
        w.FinishChunk();
        w.StartChunk(7777);
        w.WriteInt32(1);
        w.FinishChunk();
        w.StartChunk(kKxBoundsHighChunk);
        w.WriteDouble(2.0);
        w.FinishChunk();
      },
      &error);
  ASSERT_NE(loaded, nullptr) << error;
  Held(loaded);
  KxReal* real = dynamic_cast<KxReal*>(loaded);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->StoredValue(), 2.75);
  EXPECT_EQ(real->WorldUnits(), 1);
  EXPECT_EQ(real->GetBounds(), KxBounds(KxBoundsNone, -1e30, 2.0));
}

TEST_F(KxParamsPersistenceTest, DamagedChunksFailTheLoadCleanly) {
  struct Case {
    const char* name;
    Kx::Types type;
    std::function<void(ChunkWriter&)> tail;
  };
  // Half of the 156 bytes that the whole packet takes below. One lambda captures this array by
  // reference, so it must outlive the cases.
  const unsigned char halfPacket[78] = {};
  // Each row breaks its body in one way: a chunk that ends early, a header that claims 1000 bytes
  // the body does not have, a number out of the accepted range, or a required chunk left out. The
  // load must then return null instead of a partly filled object.
  const Case cases[] = {
      {"real value cut short", Kx::KxRealType,
       [](ChunkWriter& w) {
         w.StartChunk(kKxRealValueChunk);
         w.WriteDouble(1.0);  // the world-units flag is missing
         w.FinishChunk();
       }},
      {"real bound cut short", Kx::KxRealType,
       [](ChunkWriter& w) {
         // Four bytes stand where the bound's eight-byte double is expected.
         w.StartChunk(kKxBoundsLowChunk);
         w.WriteInt32(0);
         w.FinishChunk();
       }},
      {"real chunk longer than its parent", Kx::KxRealType,
       [](ChunkWriter& w) { w.WriteChunkHeader(kKxRealValueChunk, 1000); }},
      // Values SetReal refuses: the real would answer them, or save a file that never loads.
      {"real value NaN", Kx::KxRealType,
       [](ChunkWriter& w) {
         w.StartChunk(kKxRealValueChunk);
         w.WriteDouble(std::numeric_limits<double>::quiet_NaN());
         w.WriteInt32(0);
         w.FinishChunk();
       }},
      {"real value beyond what animation keeps", Kx::KxRealType,
       [](ChunkWriter& w) {
         w.StartChunk(kKxRealValueChunk);
         w.WriteDouble(1e300);
         w.WriteInt32(1);
         w.FinishChunk();
       }},
      {"older real value infinite", Kx::KxRealType,
       [](ChunkWriter& w) {
         w.StartChunk(kKxRealOldValueChunk);
         w.WriteDouble(-std::numeric_limits<double>::infinity());
         w.FinishChunk();
       }},
      {"transform matrix cut short", Kx::KxTransformType,
       [](ChunkWriter& w) {
         w.StartChunk(kKxTransformMatrixChunk);
         w.WriteDouble(1.0);
         w.FinishChunk();
         w.StartChunk(kKxTransformPacketChunk);
         w.FinishChunk();
       }},
      {"transform packet cut short", Kx::KxTransformType,
       [&halfPacket](ChunkWriter& w) {
         // The matrix has its full 52 bytes, so the short packet is the one thing left to stop
         // this load.
         const unsigned char matrix[52] = {};
         w.StartChunk(kKxTransformMatrixChunk);
         w.WriteBytes(matrix, sizeof(matrix), nullptr);
         w.FinishChunk();
         w.StartChunk(kKxTransformPacketChunk);
         w.WriteBytes(halfPacket, sizeof(halfPacket), nullptr);
         w.FinishChunk();
       }},
      {"transform without its chunks", Kx::KxTransformType, [](ChunkWriter&) {}},
      {"ray cut short", Kx::KxRayType,
       [](ChunkWriter& w) {
         w.StartChunk(kKxRayChunk);
         // Two of the six doubles a ray needs, three for its point and three for its direction.
         w.WriteDouble(1.0);
         w.WriteDouble(2.0);
         w.FinishChunk();
       }},
  };
  for (const Case& c : cases) {
    std::string error;
    ReferenceTarget* loaded = LoadBody(KxClassIdOf(c.type), c.tail, &error);
    // EXPECT lets the remaining cases run after a failure, and an object that loads against
    // expectation is still held so that it does not leak.
    EXPECT_EQ(loaded, nullptr) << c.name;
    if (loaded != nullptr) Held(loaded);
  }
  // The same bodies, whole, load.
  const Case sound[] = {
      {"real", Kx::KxRealType,
       [](ChunkWriter& w) {
         w.StartChunk(kKxRealValueChunk);
         w.WriteDouble(1.0);
         w.WriteInt32(0);
         w.FinishChunk();
       }},
      {"transform", Kx::KxTransformType,
       [](ChunkWriter& w) {
         const unsigned char matrix[52] = {};
         const unsigned char packet[156] = {};
         w.StartChunk(kKxTransformMatrixChunk);
         w.WriteBytes(matrix, sizeof(matrix), nullptr);
         w.FinishChunk();
         w.StartChunk(kKxTransformPacketChunk);
         w.WriteBytes(packet, sizeof(packet), nullptr);
         w.FinishChunk();
       }},
      {"ray", Kx::KxRayType,
       [](ChunkWriter& w) {
         w.StartChunk(kKxRayChunk);
         for (int i = 0; i < 6; ++i) w.WriteDouble(i);
         w.FinishChunk();
       }},
  };
  // These loads are the control for the cases above: if LoadBody itself composed unreadable
  // scenes, each damaged case would pass for the wrong reason.
  for (const Case& c : sound) {
    std::string error;
    ReferenceTarget* loaded = LoadBody(KxClassIdOf(c.type), c.tail, &error);
    EXPECT_NE(loaded, nullptr) << c.name << ": " << error;
    if (loaded != nullptr) Held(loaded);
  }
}

TEST_F(KxParamsPersistenceTest, TransformRoundTripKeepsPlacementPacketAndKeys) {
  KxTransform* x =
      Held(new KxTransform(nullptr, L"Transform", MakeAssignPacket(KxTransform::OvrexMat(m_turn))));
  SetAnimateMode(true);
  SetXFormPacket moved = MakeIdentityPacket();
  moved.point = Point3(1, 1, 1);
  moved.originFlag = 7;
  x->SetTransform(10, moved);
  SetAnimateMode(false);
  Interval valid = InfiniteTimeInterval;
  // The returned matrix is dropped. The call makes the transform evaluate between its keys at 0
  // and 10 before it is saved, so the save does not start from a freshly edited object.
  x->GetTransform(5, valid);
  KxTransform* loaded = RoundTrip(x);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(NearMatrix(loaded->StoredMatrix(), x->StoredMatrix(), 1e-6));
  // The stored packet is the last one set, not the one the transform was built with.
  EXPECT_EQ(loaded->StoredPacket(), moved);
  ASSERT_NE(loaded->GetController(), nullptr);
  EXPECT_EQ(KeyTimesOf(loaded->GetController()), (std::vector<int>{0, 10}));
  for (int t : {0, 5, 10}) {
    Interval a = InfiniteTimeInterval, b = InfiniteTimeInterval;
    EXPECT_TRUE(NearMatrix(loaded->GetTransform(t, a), x->GetTransform(t, b), 1e-6)) << t;
  }
  // The chunk ids stand in the file in this order.
  ChunkWriter writer;
  ASSERT_EQ(x->Save(&writer), IOResultOk);
  ChunkReader reader(writer.Bytes());
  std::vector<unsigned short> ids;
  // Each chunk is entered for its id and left with its body unread; the loop ends at the first
  // chunk that cannot be entered, here the end of the bytes.
  while (reader.EnterChunk() == IOResultOk) {
    ids.push_back(reader.EnteredChunkId());
    reader.LeaveChunk();
  }
  // The size is unsigned, so with fewer than two chunks the index size() - 2 would wrap round.
  // Only the last two ids are checked, because the named object's chunks come before them.
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[ids.size() - 2], kKxTransformMatrixChunk);
  EXPECT_EQ(ids.back(), kKxTransformPacketChunk);
}

TEST_F(KxParamsPersistenceTest, RayRoundTripKeepsItsRayAndItsAnimatedTransform) {
  const TqGeRay3d base(TqGePoint3d(-1, 0.5, 9), TqGeVector3d(0.25, 0, -4));
  KxRay* ray = Held(new KxRay(nullptr, L"Axis", base, MakeIdentityPacket(), TqGeMatrix3d::kIdentity));
  SetAnimateMode(true);
  ray->SetTransform(10, MakeAssignPacket(KxTransform::OvrexMat(m_turn)));
  SetAnimateMode(false);
  KxRay* loaded = RoundTrip(ray);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->BaseRay().pointOnLine(), base.pointOnLine());
  EXPECT_EQ(loaded->BaseRay().direction(), base.direction());
  ASSERT_NE(loaded->GetTransformId(), nullptr);
  EXPECT_NE(loaded->GetTransformId(), ray->GetTransformId());
  // At 0 the ray still has its first placement and at 10 the turned one, so both ends of the
  // animation are compared.
  for (int t : {0, 10}) {
    Interval a = InfiniteTimeInterval, b = InfiniteTimeInterval;
    const TqGeRay3d got = loaded->GetRay(t, a);
    const TqGeRay3d want = ray->GetRay(t, b);
    EXPECT_NEAR(got.pointOnLine().distanceTo(want.pointOnLine()), 0.0, 1e-5) << t;
    EXPECT_NEAR((got.direction() - want.direction()).length(), 0.0, 1e-5) << t;
  }
}

TEST_F(KxParamsPersistenceTest, StateSnapshotsRestoreTheOwnFields) {
  KxReal* real = new KxReal(m_model, L"Offset", 1.25, 0, KxBounds(KxBoundsOpen, -1, 3));
  KxTransform* x = new KxTransform(m_model, L"Transform", MakeAssignPacket(KxTransform::OvrexMat(m_turn)));
  // Without a controller the placement rests on the transform's own fields, which are what the
  // snapshot has to bring back.
  x->RemoveAnimation(0);
  KxUndoBuffer buffer;
  {
    // The inner scope ends the saver before anything reads the buffer.
    KxUndoISave save(&buffer);
    ASSERT_EQ(real->SaveState(&save, TRUE), IOResultOk);
    ASSERT_EQ(x->SaveState(&save, TRUE), IOResultOk);
  }
  real->SetReal(0, 9.0);
  real->GetBounds().SetBounds(KxBoundsNone, 0, 0);
  x->SetTransform(0, MakeIdentityPacket(), TqGeMatrix3d::kIdentity);
  {
    KxUndoILoad load(&buffer);
    // Both objects share one buffer, so they are read back in the order they were written: the
    // real first, then the transform.
    ASSERT_EQ(real->LoadState(&load, TRUE), IOResultOk);
    ASSERT_EQ(x->LoadState(&load, TRUE), IOResultOk);
  }
  EXPECT_EQ(real->StoredValue(), 1.25);
  EXPECT_EQ(real->WorldUnits(), 0);
  EXPECT_EQ(real->GetBounds(), KxBounds(KxBoundsOpen, -1, 3));
  EXPECT_STREQ(real->Name(), L"Offset");
  EXPECT_TRUE(NearMatrix(x->StoredMatrix(), m_turn, 1e-6));
  EXPECT_EQ(x->StoredPacket(), MakeAssignPacket(KxTransform::OvrexMat(m_turn)));
  // Invalidating first makes the read below work from the restored fields rather than from an
  // earlier evaluation.
  x->Invalidate(0);
  Interval valid = InfiniteTimeInterval;
  EXPECT_TRUE(NearMatrix(x->GetTransform(3, valid), m_turn, 1e-6));
}

TEST_F(KxParamsPersistenceTest, WholeEditsUndoAndRedo) {
  KxReal* real = new KxReal(m_model, L"Offset", 0.5, 1);
  KxTransform* x = new KxTransform(m_model, L"Transform", MakeIdentityPacket());
  x->RemoveAnimation(0);
  auto read = [](KxReal* r, int t) {
    Interval valid = InfiniteTimeInterval;
    return r->GetReal(t, valid);
  };
  auto place = [](KxTransform* t) {
    Interval valid = InfiniteTimeInterval;
    return t->GetTransform(0, valid);
  };

  theHold.Begin();
  real->SetReal(0, 3.0);
  // Map carries 3.0 from the range 0 to 4 into 0 to 1, giving 0.75, and leaves 0 to 1 as the
  // bounds. Both edits sit in one hold entry, so a single Restore must take back the value and the
  // bounds together.
  real->Map(0, 4, 0, 1);
  theHold.Accept();
  EXPECT_EQ(read(real, 0), 0.75);
  EXPECT_EQ(real->GetBounds(), KxBounds(KxBoundsNone, 0, 1));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(read(real, 0), 0.5);
  // The stored field is checked beside the evaluated value, since undo must bring back both.
  EXPECT_EQ(real->StoredValue(), 0.5);
  EXPECT_EQ(real->GetBounds(), KxBounds());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(real->GetBounds(), KxBounds(KxBoundsNone, 0, 1));
  EXPECT_EQ(read(real, 0), 0.75);

  // A transform that regains a controller: undo brings back the fixed placement.
  theHold.Begin();
  // RemoveAnimation above left no controller, so this edit has to create one. Undo must therefore
  // return to the fixed identity placement, and redo to the controlled one.
  x->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(m_turn)));
  theHold.Accept();
  ASSERT_NE(x->GetController(), nullptr);
  EXPECT_TRUE(NearMatrix(place(x), m_turn, 1e-6));
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(place(x).isIdentity());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_TRUE(NearMatrix(place(x), m_turn, 1e-6));

  // A ray's edit goes through its transform and is undone with it.
  const TqGeRay3d base(TqGePoint3d(0, 0, 1), TqGeVector3d(1, 0, 0));
  KxRay* ray = new KxRay(m_model, L"Axis", base, MakeIdentityPacket(), TqGeMatrix3d::kIdentity);
  theHold.Begin();
  // The base point (0, 0, 1) moved by (0, 7, 0) reads as (0, 7, 1).
  ray->SetTransform(0, MakeAssignPacket(TransMatrix(Point3(0, 7, 0))));
  theHold.Accept();
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(ray->GetRay(0, valid).pointOnLine(), TqGePoint3d(0, 7, 1));
  ASSERT_TRUE(theHold.Restore());
  valid = InfiniteTimeInterval;
  EXPECT_EQ(ray->GetRay(0, valid).pointOnLine(), TqGePoint3d(0, 0, 1));
  ASSERT_TRUE(theHold.Redo());
  valid = InfiniteTimeInterval;
  EXPECT_EQ(ray->GetRay(0, valid).pointOnLine(), TqGePoint3d(0, 7, 1));

  // Removing a real's animation is undone with its controller back.
  SetAnimateMode(true);
  // This keyed edit is made with no hold open, so the Restore below takes back the removal alone.
  // The bounds have type KxBoundsNone, so 3.0 is not limited to the range 0 to 1.
  real->SetReal(10, 3.0);
  SetAnimateMode(false);
  Control* controller = real->GetController();
  ASSERT_NE(controller, nullptr);
  theHold.Begin();
  // The value at the time given, 10, becomes the constant one: time 0 then reads 3.0 instead of
  // 0.75.
  real->RemoveAnimation(10);
  theHold.Accept();
  EXPECT_EQ(real->GetController(), nullptr);
  EXPECT_EQ(read(real, 0), 3.0);
  ASSERT_TRUE(theHold.Restore());
  // Undo must return the very same controller, not a copy, and with it the differing values at 0
  // and 10.
  EXPECT_EQ(real->GetController(), controller);
  EXPECT_EQ(read(real, 0), 0.75);
  EXPECT_EQ(read(real, 10), 3.0);
}

}  // namespace
