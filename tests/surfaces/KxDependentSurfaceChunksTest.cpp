// Persistence of the dependent surfaces: a scene round trip and a deep copy of every kind with
// settings off their defaults (geometry compared at several times), the older chunks of the extrude, lathe, ruled and
// mirror surfaces, undo snapshots, and damaged scenes that fail or load something usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/KxIdToIdMap.h"
#include "core/KxValueIo.h"
#include "host/ChunkStream.h"
#include "host/Hold.h"
#include "host/PolyShape.h"
#include "params/KxRay.h"
#include "surfaces/DependentSurfaceTestSupport.h"
#include "surfaces/KxExtrudeSurface.h"
#include "surfaces/KxLatheSurface.h"
#include "surfaces/KxMirrorSurface.h"
#include "surfaces/KxOffsetSurface.h"
#include "surfaces/KxRuledSurface.h"
#include "surfaces/KxTransformSurface.h"
#include "surfaces/KxWiggleSurface.h"

namespace {

using namespace dependentsurfacetest;
using sceneroundtrip::ObjectsOf;

// Two loading routes are used: a whole scene through SceneFile, or one object's chunks through
// LoadChunks. Shapes are compared as lists of sampled points from Trace, so a test needs a surface
// that can be rebuilt, not equal kernel objects.
class KxDependentSurfaceChunksTest : public DependentSurfaceFixture {
 protected:
  // One surface of every kind, named after it, several animated, settings off their defaults.
  void Populate() {
    // Base feeds Offset and Transform, and Offset in turn feeds Mirror, so saving and copying must
    // also restore a dependent surface that is the input of another one.
    KxCVSurface* base = NewCVSurface(*cvsurfacetest::Wavy());
    base->SetName(L"Base");
    auto* offset = new KxOffsetSurface(model, base, 0.2);
    offset->SetName(L"Offset");
    // Trace samples at 0, 25, 50 and 80: time 25 falls between these two keys and 80 lies past the
    // last, so a lost key or controller changes the points.
    Key(As<KxReal>(offset->GetOffsetId()), {{0, 0.2}, {50, 0.4}});
    TqGeMatrix3d m;
    m.setToTranslation(TqGeVector3d(1, 2, 3));
    // Stretching x on top of the translation means that a matrix restored with only its offset
    // gives different points.
    m(0, 0) = 2.0;
    (new KxTransformSurface(model, base, Assign(m)))->SetName(L"Transform");
    // The parent is the keyed offset, so the mirrored points change over time although the
    // mirror's own settings are not keyed here.
    auto* mirror = new KxMirrorSurface(model, offset, Assign(m), KxMirrorYZ, 0.75);
    mirror->SetName(L"Mirror");
    KxWholeCVCurve* circle = NewCurve(Circle(1.5));
    circle->SetName(L"Circle");
    auto* extrude = new KxExtrudeSurface(model, circle, -2.0f);
    extrude->SetName(L"Extrude");
    extrude->SetInputStartParameter(0.25);
    TqGeMatrix3d tilt;
    // These four entries make a quarter turn about x, which takes the extrusion off the z axis. An
    // axis replaced by a default one would then show in the trace.
    tilt(1, 1) = 0.0;
    tilt(1, 2) = 1.0;
    tilt(2, 1) = -1.0;
    tilt(2, 2) = 0.0;
    extrude->SetTransform(0, Assign(tilt));
    KxWholeCVCurve* profile = NewCurve(Cubic({{1, 0, 0}, {2, 0, 1}, {1.5, 0, 2}, {2.5, 0, 3}}));
    TqGeMatrix3d shift;
    shift.setToTranslation(TqGeVector3d(-0.5, 0, 0));
    auto* lathe = new KxLatheSurface(model, profile, 270.0f, Assign(shift), shift);
    lathe->SetName(L"Lathe");
    lathe->SetInputStartParameter(0.75);
    // With keys at 0 and 40, the sample at 25 is an in-between angle, while 50 and 80 lie after
    // the last key.
    Key(As<KxReal>(lathe->GetAngleId()), {{0, 90.0}, {40, 300.0}});
    auto* ruled = new KxRuledSurface(model, profile, circle);
    ruled->SetName(L"Ruled");
    // Only input 1 is reversed, and the two start parameters differ (0.25 and 0.75), so values
    // swapped between the inputs or written to both are noticed.
    ruled->SetReverseInputDirection(1, 1);
    ruled->SetInputStartParameter(1, 0.75);
    ruled->SetInputStartParameter(0, 0.25);
    // The wiggle takes no input surface or curve, just three numbers, so it covers the case of a
    // kind without parents.
    auto* wiggle = new KxWiggleSurface(model, 3.0, 2.0, 0.5);
    wiggle->SetName(L"Wiggle");
  }

  // Returns the first match or null. Tests dereference the source's result without a check, so a
  // name looked up there must be one that Populate gives out, and it must stay unique among the
  // surfaces.
  static KxSurface* Named(KxModel* m, const wchar_t* name) {
    for (KxSurface* s : ObjectsOf<KxSurface>(m))
      if (std::wstring(s->Name()) == name) return s;
    return nullptr;
  }

  // The surface's points on a grid at several times (empty where it has none).
  static std::vector<TqGePoint3d> Trace(KxSurface* s) {
    std::vector<TqGePoint3d> points;
    for (int t : {0, 25, 50, 80}) {
      // The interval starts out infinite for each time, so the validity found at one sample does
      // not narrow the next request.
      Interval valid = InfiniteTimeInterval;
      ZqSurface* g = s->GetSurface(t, valid);
      // A time without a surface adds no points, so the list gets shorter. Callers therefore
      // compare the sizes before they compare point by point.
      if (g == nullptr) continue;
      ForGrid(g, 6, [&](double, double, double, double, const TqGePoint3d& p) { points.push_back(p); });
    }
    return points;
  }

  std::vector<uint8_t> SavedScene() {
    std::vector<uint8_t> bytes;
    std::string text;
    // EXPECT is used because ASSERT can't be used in a function that returns a value. After a
    // failed save the bytes are still returned, and the test is already marked as failed.
    EXPECT_TRUE(SceneFile::Save(model, bytes, {}, &text)) << text;
    return bytes;
  }

  // Loads bytes, written by write, into object as a scene load would (fix-ups, then callbacks).
  bool LoadChunks(ReferenceMaker* object, const std::function<void(ISave*)>& write) {
    ChunkWriter w;
    // Id 0 given to the model here must match its position in the reader's table below. That way a
    // saved reference to the model resolves to the live model, and no second one is loaded.
    w.SetReferenceId(model, 0);
    write(&w);
    const std::vector<uint8_t> bytes = w.TakeBytes();
    ChunkReader r(bytes);
    r.SetReferenceTable({model});
    // The order matters: Load reads the chunks, the fix-ups then turn ids into pointers, and only
    // after that may the callbacks use those pointers. A failure at any stage returns false and
    // skips the later ones.
    if (object->Load(&r) != IOResultOk || !r.RunPointerFixups()) return false;
    return r.RunPostLoadCallbacks();
  }
};

// Each name must match one set in Populate. The position in this array also pairs a surface with
// its recorded trace in the copy tests, so the order must not change between recording and
// comparing.
const wchar_t* const kKinds[] = {L"Offset", L"Transform", L"Mirror", L"Extrude",
                                 L"Lathe",  L"Ruled",     L"Wiggle"};

TEST_F(KxDependentSurfaceChunksTest, EveryKindRoundTripsThroughASceneWithItsSettingsAndShape) {
  Populate();
  ReferenceHolder keep;
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, keep);
  ASSERT_NE(loaded, nullptr);
  for (const wchar_t* name : kKinds) {
    KxSurface* before = Named(model, name);
    KxSurface* after = Named(loaded, name);
    // The wide name is narrowed character by character for the message, which works because the
    // names are plain ASCII.
    ASSERT_NE(after, nullptr) << std::string(name, name + wcslen(name));
    EXPECT_EQ(after->Type(), before->Type());
    EXPECT_EQ(after->ReferenceSlotCount(), before->ReferenceSlotCount());
    const std::vector<TqGePoint3d> a = Trace(before), b = Trace(after);
    // The size check protects the indexing of b below, and the check for an empty list keeps two
    // surfaces that both fail to build from counting as equal.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_LE(a[i].distanceTo(b[i]), 1e-9);
  }
  // The settings are also read back directly, since equal points alone don't prove that each field
  // was stored. Exact comparison is fine because 0.25 and 0.75 have exact binary forms.
  auto* mirror = KxMirrorSurface::Cast(Named(loaded, L"Mirror"));
  EXPECT_EQ(mirror->GetAxis(), KxMirrorYZ);
  EXPECT_EQ(KxExtrudeSurface::Cast(Named(loaded, L"Extrude"))->InputStartParameter(), 0.25);
  EXPECT_EQ(KxLatheSurface::Cast(Named(loaded, L"Lathe"))->InputStartParameter(), 0.75);
  auto* ruled = KxRuledSurface::Cast(Named(loaded, L"Ruled"));
  EXPECT_EQ(ruled->InputStartParameter(0), 0.25);
  EXPECT_EQ(ruled->InputStartParameter(1), 0.75);
  EXPECT_EQ(ruled->ReverseInputDirection(0), 0);
  EXPECT_EQ(ruled->ReverseInputDirection(1), 1);
}

TEST_F(KxDependentSurfaceChunksTest, EveryKindDeepCopiesIntoSurfacesOfItsOwn) {
  Populate();
  KxIdToIdMap map;
  ReferenceHolder keep;
  auto* copy = model->DeepCopy(map);
  ASSERT_NE(copy, nullptr);
  keep.Add(copy);
  std::vector<std::vector<TqGePoint3d>> traces;
  for (const wchar_t* name : kKinds) {
    KxSurface* before = Named(model, name);
    KxSurface* after = Named(copy, name);
    ASSERT_NE(after, nullptr) << std::string(name, name + wcslen(name));
    ReferenceTarget* mapped = nullptr;
    // The map must lead from the source object to the very object found by name in the copy,
    // because other code that remaps references relies on that pairing.
    ASSERT_EQ(map.Map(before->ObjectId(), mapped), Kx::Success);
    EXPECT_EQ(mapped, after->ObjectId());
    EXPECT_EQ(after->Type(), before->Type());
    // Every slot holds an object of the copy (or a controller of its own).
    for (int i = 0; i < after->ReferenceSlotCount(); ++i) {
      ReferenceTarget* target = after->ReferenceSlotTarget(i);
      // An empty slot is allowed and has nothing to compare. For the others, sharing the source's
      // target would let an edit of the source reach the copy.
      if (target == nullptr) continue;
      EXPECT_NE(target, before->ReferenceSlotTarget(i)) << "slot " << i;
      // Controllers and other targets that are not a KxObject have no model to ask for, so the
      // cast leaves them with the pointer check alone.
      if (auto* object = dynamic_cast<KxObject*>(target)) {
        EXPECT_EQ(object->Model(), copy) << "slot " << i;
      }
    }
    const std::vector<TqGePoint3d> a = Trace(before), b = Trace(after);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_LE(a[i].distanceTo(b[i]), 1e-9);
    traces.push_back(b);
  }
  // Editing and keying the source's inputs changes no copy.
  SetAnimateMode(true);
  // All control points go to one place at time 25, which is one of the times Trace samples. A copy
  // that still shared a source CV would collapse visibly there.
  for (KxCV* cv : ObjectsOf<KxCV>(model)) cv->SetCV(25, ZqControlVertex(0, 0, 9, 1));
  // Time 80 is sampled as well, so a shared distance, angle or other number would show up in the
  // copy's trace.
  for (KxReal* real : ObjectsOf<KxReal>(model)) real->SetReal(80, 0.1);
  SetAnimateMode(false);
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    // The copy is looked up again and measured against the trace taken before the edits, not
    // against the source, which has changed by now.
    const std::vector<TqGePoint3d> again = Trace(Named(copy, kKinds[k]));
    ASSERT_EQ(again.size(), traces[k].size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_LE(again[i].distanceTo(traces[k][i]), 1e-12);
  }
}

// A light copy of every kind builds its surfaces from its own inputs and goes without touching the
// source.
TEST_F(KxDependentSurfaceChunksTest, EveryKindShoalCopiesAndGoesAlone) {
  Populate();
  std::vector<std::vector<TqGePoint3d>> before;
  // Recorded before the copy exists, so the last loop can tell whether making or dropping the copy
  // changed the source.
  for (const wchar_t* name : kKinds) before.push_back(Trace(Named(model, name)));
  {
    KxIdToIdMap map;
    // The holder lives only inside this block. Leaving the block lets go of the copy, and the
    // source is traced again after that.
    ReferenceHolder keep;
    auto* copy = model->ShoalCopy(map);
    ASSERT_NE(copy, nullptr);
    keep.Add(copy);
    // These four must match the source point by point. Offset, Mirror and Lathe are only required
    // to produce points, in the loop that follows.
    for (const wchar_t* name : {L"Transform", L"Extrude", L"Ruled", L"Wiggle"}) {
      KxSurface* light = Named(copy, name);
      ASSERT_NE(light, nullptr);
      const std::vector<TqGePoint3d> a = Trace(Named(model, name)), b = Trace(light);
      ASSERT_EQ(a.size(), b.size());
      for (size_t i = 0; i < a.size(); ++i) EXPECT_LE(a[i].distanceTo(b[i]), 1e-9);
    }
    for (const wchar_t* name : kKinds) EXPECT_FALSE(Trace(Named(copy, name)).empty());
  }
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    const std::vector<TqGePoint3d> again = Trace(Named(model, kKinds[k]));
    ASSERT_EQ(again.size(), before[k].size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_LE(again[i].distanceTo(before[k][i]), 1e-12);
  }
}

TEST_F(KxDependentSurfaceChunksTest, AnOlderExtrusionGetsAnAxisAlongZAfterTheLoad) {
  KxWholeCVCurve* circle = NewCurve(Circle(1.0));
  auto* saved = new KxExtrudeSurface(model, circle, 1.0f);
  saved->SetInputStartParameter(0.5);
  auto* loaded = new KxExtrudeSurface();
  // The surface was created without a model, so the holder is what keeps it referenced during the
  // test.
  holder.Add(loaded);
  ASSERT_TRUE(LoadChunks(loaded, [&](ISave* s) {
    // The qualified call writes only the KxSurface part. The extrusion's own chunk is left out,
    // and the empty older chunk takes its place.
    saved->KxSurface::Save(s);
    KxWriteEmptyChunk(s, kKxExtrudeSurfaceOlderChunk);
  }));
  const int b = loaded->KxSurface::ReferenceSlotCount();
  // The slots of the extrusion itself follow those of KxSurface, and the axis is the third of
  // them, hence b + 2.
  auto* axis = As<KxRay>(loaded->ReferenceSlotTarget(b + 2));
  ASSERT_NE(axis, nullptr);
  Interval scratch = InfiniteTimeInterval;
  const TqGeRay3d ray = axis->GetRay(0, scratch);
  EXPECT_LE(ray.pointOnLine().distanceTo(TqGePoint3d(0, 0, 0)), 0.0);
  EXPECT_EQ(ray.direction().z, 1.0);
  EXPECT_EQ(std::wstring(axis->Name()), L"Axis");
  // The saved surface had 0.5, but the older chunk carries no start parameter, so the loaded one
  // must end up with the default.
  EXPECT_EQ(loaded->InputStartParameter(), 0.0);
  // The loaded object started without a model. It gets this one from the reference table set up in
  // LoadChunks.
  EXPECT_EQ(loaded->Model(), model);
}

TEST_F(KxDependentSurfaceChunksTest, AnOlderExtrusionInASceneExtrudesAlongZAfterTheLoad) {
  KxWholeCVCurve* circle = NewCurve(Circle(1.0));
  auto* saved = new KxExtrudeSurface(model, circle, 2.0f);
  saved->SetName(L"Old");
  // A value used nowhere else in this scene makes the chunk's bytes easy to find. The second
  // search below confirms that they occur just once.
  saved->SetInputStartParameter(0.375);
  TqGeMatrix3d tilt;
  // A quarter turn about y lays the saved extrusion along x. If the load kept this matrix, the
  // checks on radius and height at the end would fail.
  tilt(0, 0) = 0.0;
  tilt(0, 2) = 1.0;
  tilt(2, 0) = -1.0;
  tilt(2, 2) = 0.0;
  saved->SetTransform(0, Assign(tilt));
  std::vector<uint8_t> bytes = SavedScene();
  // The file's chunk 2000 {0.375} becomes the older chunk 1000 (whose data is not read).
  ChunkWriter w;
  // Writing the same chunk on its own gives the exact byte pattern, header and value, to look for
  // in the scene.
  KxWriteRawChunk(&w, kKxExtrudeSurfaceChunk, 0.375);
  const std::vector<uint8_t> chunk = w.TakeBytes();
  auto at = std::search(bytes.begin(), bytes.end(), chunk.begin(), chunk.end());
  ASSERT_NE(at, bytes.end());
  // With a second match the patch might change some other data, so the test stops here instead of
  // going on with a wrong file.
  ASSERT_EQ(std::search(at + 1, bytes.end(), chunk.begin(), chunk.end()), bytes.end());
  // The id is the first two bytes of the chunk, low byte first: 2000 is stored as D0 07 and
  // becomes E8 03 for 1000. The length stays the same, so the chunks around it remain valid.
  at[0] = kKxExtrudeSurfaceOlderChunk & 0xFF;
  at[1] = kKxExtrudeSurfaceOlderChunk >> 8;
  std::string text;
  ReferenceTarget* root = SceneFile::Load(bytes, &text);
  ASSERT_NE(root, nullptr) << text;
  ReferenceHolder keep;
  keep.Add(root);
  auto* loaded = dynamic_cast<KxModel*>(root);
  ASSERT_NE(loaded, nullptr);
  auto* old = KxExtrudeSurface::Cast(Named(loaded, L"Old"));
  ASSERT_NE(old, nullptr);
  // The 0.375 is still in the file, but the older chunk's data is skipped, so the default applies.
  EXPECT_EQ(old->InputStartParameter(), 0.0);
  auto* axis = As<KxRay>(old->GetTransformId());
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->Model(), loaded);
  ZqSurface* g = SurfaceAt(old);
  ASSERT_NE(g, nullptr);
  // The circle has radius 1 and the height is 2, so the second parameter b maps to z = 2b: b = 0.5
  // gives z = 1. The distance from the z axis stays 1 throughout.
  ForGrid(g, 8, [&](double, double b, double, double, const TqGePoint3d& p) {
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
    EXPECT_NEAR(p.z, 2.0 * b, 1e-12);
  });
  // The new axis is saved with the surface from now on.
  ReferenceHolder again;
  // Saving again writes the current chunk, so the axis made after the first load must now come
  // back from the file like any other reference.
  KxModel* resaved = sceneroundtrip::SavedAndLoaded(loaded, again);
  ASSERT_NE(resaved, nullptr);
  EXPECT_NE(As<KxRay>(KxExtrudeSurface::Cast(Named(resaved, L"Old"))->GetTransformId()), nullptr);
}

TEST_F(KxDependentSurfaceChunksTest, OlderLatheRuledAndMirrorChunksLoadWithTheirDefaults) {
  KxWholeCVCurve* line = NewCurve(Segment({1, 0, 0}, {1, 0, 1}));
  // The saved surfaces serve only as donors of the KxSurface chunks. Their own settings are not
  // written, because each case adds its own tail.
  auto* lathe = new KxLatheSurface(model, line, 90.0f, MakeIdentityPacket(), TqGeMatrix3d());
  auto* ruled = new KxRuledSurface(model, line, line);
  auto* mirror = new KxMirrorSurface(model, nullptr, MakeIdentityPacket(), KxMirrorZ, 0.0);
  // Each case loads the donor's KxSurface part plus tail into fresh, then check looks at the
  // fields. A value that the tail doesn't hold must come out as the default.
  struct Case {
    const char* name;
    KxSurface* saved;
    KxSurface* fresh;
    std::function<void(ISave*)> tail;
    std::function<void(KxSurface*)> check;
  } cases[] = {
      {"lathe 1000", lathe, new KxLatheSurface(), [](ISave* s) { KxWriteEmptyChunk(s, 1000); },
       [](KxSurface* s) { EXPECT_EQ(KxLatheSurface::Cast(s)->InputStartParameter(), 0.0); }},
      {"lathe 1500", lathe, new KxLatheSurface(), [](ISave* s) { KxWriteRawChunk(s, 1500, 0.625); },
       [](KxSurface* s) { EXPECT_EQ(KxLatheSurface::Cast(s)->InputStartParameter(), 0.625); }},
      {"lathe 1500 NaN", lathe, new KxLatheSurface(),
       [](ISave* s) { KxWriteRawChunk(s, 1500, std::nan("")); },
       [](KxSurface* s) { EXPECT_EQ(KxLatheSurface::Cast(s)->InputStartParameter(), 0.0); }},
      {"ruled 2000", ruled, new KxRuledSurface(),
       [](ISave* s) {
         // Chunk 2000 holds both reverse flags as 32-bit integers and then both start parameters
         // as doubles, so the order of these four values is part of the format.
         s->StartChunk(2000);
         KxWriteRaws(s, int32_t{1}, int32_t{0}, 0.25, 0.5);
         s->FinishChunk();
       },
       [](KxSurface* s) {
         auto* r = KxRuledSurface::Cast(s);
         EXPECT_EQ(r->ReverseInputDirection(0), 1);
         EXPECT_EQ(r->InputStartParameter(0), 0.25);
         EXPECT_EQ(r->InputStartParameter(1), 0.5);
       }},
      {"ruled 1000", ruled, new KxRuledSurface(), [](ISave* s) { KxWriteEmptyChunk(s, 1000); },
       [](KxSurface* s) {
         EXPECT_EQ(KxRuledSurface::Cast(s)->InputStartParameter(0), 0.0);
         EXPECT_EQ(KxRuledSurface::Cast(s)->ReverseInputDirection(1), 0);
       }},
      {"mirror axis 17", mirror, new KxMirrorSurface(), [](ISave* s) { KxWriteInt32Chunk(s, 1000, 17); },
       [](KxSurface* s) { EXPECT_EQ(KxMirrorSurface::Cast(s)->GetAxis(), KxMirrorX); }},
  };
  for (Case& k : cases) {
    holder.Add(k.fresh);
    ASSERT_TRUE(LoadChunks(k.fresh, [&](ISave* s) {
      k.saved->KxSurface::Save(s);
      k.tail(s);
    })) << k.name;
    // Complete chunks with odd values still load: a NaN start parameter becomes 0.0 and axis 17
    // becomes KxMirrorX. Only chunks that are missing or too short, tested next, fail.
    k.check(k.fresh);
  }
  // Short chunks fail the load.
  const struct {
    // The donor supplies nothing but KxSurface chunks, which is why the lathe can also stand in
    // for the extrusion. The lathe and extrude tails write 4 bytes where a double of 8 is read,
    // and the mirror's is empty where an integer is due.
    const char* name;
    KxSurface* saved;
    std::function<void(ISave*)> tail;
  } shortCases[] = {
      {"lathe", lathe, [](ISave* s) { KxWriteRawChunk(s, 1500, int32_t{1}); }},
      {"extrude", lathe, [](ISave* s) { KxWriteRawChunk(s, 2000, int32_t{1}); }},
      {"ruled", ruled, [](ISave* s) { KxWriteRawChunk(s, 2500, 0.5); }},
      {"mirror", mirror, [](ISave* s) { KxWriteEmptyChunk(s, 1000); }},
      {"ruled without its chunk", ruled, [](ISave*) {}},
  };
  for (const auto& k : shortCases) {
    // The name selects the class, and any other name ends up as a ruled surface, which covers both
    // ruled cases. A case for a further kind needs its own branch. The casts give the branches one
    // common type.
    KxSurface* fresh = std::string(k.name) == "lathe"     ? static_cast<KxSurface*>(new KxLatheSurface())
                       : std::string(k.name) == "extrude" ? static_cast<KxSurface*>(new KxExtrudeSurface())
                       : std::string(k.name) == "mirror"  ? static_cast<KxSurface*>(new KxMirrorSurface())
                                                          : static_cast<KxSurface*>(new KxRuledSurface());
    holder.Add(fresh);
    EXPECT_FALSE(LoadChunks(fresh, [&](ISave* s) {
      k.saved->KxSurface::Save(s);
      k.tail(s);
    })) << k.name;
  }
}

TEST_F(KxDependentSurfaceChunksTest, UndoSnapshotsGiveBackTheKindsOwnFields) {
  Populate();
  auto* ruled = KxRuledSurface::Cast(Named(model, L"Ruled"));
  auto* lathe = KxLatheSurface::Cast(Named(model, L"Lathe"));
  auto* mirror = KxMirrorSurface::Cast(Named(model, L"Mirror"));
  const std::vector<TqGePoint3d> before = Trace(ruled);
  // Clearing the earlier undo records first makes sure that Restore below acts on this one edit
  // and not on the work done in Populate.
  theHold.Flush();
  // One undo step spans three surfaces, so a single Restore has to bring back the fields of all of
  // them. Each new value differs from the one Populate set.
  Undoable([&] {
    ruled->SetInputStartParameter(0, 0.5);
    ruled->SetReverseInputDirection(0, 1);
    lathe->SetInputStartParameter(0.0);
    mirror->SetAxis(KxMirrorX);
  });
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(ruled->InputStartParameter(0), 0.25);
  EXPECT_EQ(ruled->ReverseInputDirection(0), 0);
  EXPECT_EQ(lathe->InputStartParameter(), 0.75);
  EXPECT_EQ(mirror->GetAxis(), KxMirrorYZ);
  const std::vector<TqGePoint3d> after = Trace(ruled);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_LE(before[i].distanceTo(after[i]), 1e-12);
}

TEST_F(KxDependentSurfaceChunksTest, ADamagedSceneFailsOrLoadsSomethingUsable) {
  Populate();
  const std::vector<uint8_t> bytes = SavedScene();
  std::string text;
  // Each shortened file must be refused outright, whatever object the cut falls in. Stepping by
  // 211 bytes samples the positions without trying each one.
  for (size_t cut = 8; cut < bytes.size(); cut += 211)
    EXPECT_EQ(SceneFile::Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), &text), nullptr)
        << cut;
  for (size_t at = 0; at < bytes.size(); at += 37) {
    std::vector<uint8_t> damaged = bytes;
    // The mask 0x5A has four bits set, so the byte is sure to change. One byte is damaged per
    // round, starting from a fresh copy.
    damaged[at] ^= 0x5A;
    ReferenceTarget* root = SceneFile::Load(damaged, &text);
    // Refusing the file is a valid outcome, and so is a root that isn't a model. The rest of the
    // loop applies to scenes that did load.
    if (root == nullptr) continue;
    ReferenceHolder keep;
    keep.Add(root);
    auto* loaded = dynamic_cast<KxModel*>(root);
    if (loaded == nullptr) continue;
    for (KxSurface* s : ObjectsOf<KxSurface>(loaded)) {
      // The results are ignored on purpose: null or empty answers are acceptable here, and the
      // test is that these calls return at all on odd data.
      Trace(s);
      s->GetMesh(0, KxMeshView);
      if (s->HasGizmo()) s->GetGizmoPolyShape(0, 5.0);
      s->InputCurveSet();
    }
    // One at a time: deleting an input replaces its dependents.
    for (int guard = 0; guard < 100; ++guard) {
      // The list is fetched anew after each deletion, since pointers from the previous round may
      // be gone. The limit of 100 ends the loop even if the deletions don't empty the list.
      const std::vector<KxSurface*> left = ObjectsOf<KxSurface>(loaded);
      if (left.empty()) break;
      loaded->DeleteObject(0, left.front()->ObjectId(), nullptr, 1);
    }
  }
}

TEST_F(KxDependentSurfaceChunksTest, CreatingEveryKindUndoesAndRedoes) {
  // The inputs are created outside the undoable step, so undoing a case removes the dependent
  // surface and leaves them in place.
  KxCVSurface* base = NewCVSurface(*surfacetest::FlatPatch());
  KxWholeCVCurve* circle = NewCurve(Circle(1.0));
  KxWholeCVCurve* line = NewCurve(Segment({2, 0, 0}, {2, 0, 1}));
  const struct {
    const char* name;
    Kx::Types type;
    std::function<void()> make;
  } cases[] = {
      {"offset", Kx::KxOffsetSurfaceType, [&] { new KxOffsetSurface(model, base, 1.0); }},
      {"transform", Kx::KxTransformSurfaceType,
       [&] { new KxTransformSurface(model, base, MakeIdentityPacket()); }},
      {"mirror", Kx::KxMirrorSurfaceType,
       [&] { new KxMirrorSurface(model, base, MakeIdentityPacket(), KxMirrorY, 1.0); }},
      {"extrude", Kx::KxExtrudeSurfaceType, [&] { new KxExtrudeSurface(model, circle, 1.0f); }},
      {"lathe", Kx::KxLatheSurfaceType,
       [&] { new KxLatheSurface(model, line, 90.0f, MakeIdentityPacket(), TqGeMatrix3d()); }},
      {"ruled", Kx::KxRuledSurfaceType, [&] { new KxRuledSurface(model, circle, line); }},
      {"wiggle", Kx::KxWiggleSurfaceType, [&] { new KxWiggleSurface(model, 1.0, 1.0, 0.5); }},
  };
  auto ofType = [&](Kx::Types type) {
    std::vector<KxSurface*> found;
    for (KxSurface* s : ObjectsOf<KxSurface>(model))
      if (s->Type() == type) found.push_back(s);
    return found;
  };
  for (const auto& k : cases) {
    // The redone surface of the previous case stays in the model, and flushing drops its record,
    // so Restore undoes only the current creation.
    theHold.Flush();
    // Counts all objects and not just surfaces, so a helper object that the constructor adds and
    // undo leaves behind is noticed too.
    const int objects = static_cast<int>(ObjectsOf<KxObject>(model).size());
    Undoable(k.make);
    ASSERT_EQ(ofType(k.type).size(), 1u) << k.name;
    ASSERT_TRUE(theHold.Restore()) << k.name;
    EXPECT_EQ(ofType(k.type).size(), 0u) << k.name;
    EXPECT_EQ(static_cast<int>(ObjectsOf<KxObject>(model).size()), objects) << k.name;
    ASSERT_TRUE(theHold.Redo()) << k.name;
    // The surface is looked up in the model again after the redo, so no pointer from before the
    // undo is used.
    const std::vector<KxSurface*> again = ofType(k.type);
    ASSERT_EQ(again.size(), 1u) << k.name;
    EXPECT_NE(SurfaceAt(again[0]), nullptr) << k.name;
  }
}

}  // namespace
