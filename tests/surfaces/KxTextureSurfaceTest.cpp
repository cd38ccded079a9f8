// Texture surfaces: the user-defined map (its identity default, control points that move the mesh's
// texture coordinates, animation keyed on a point, the grid edits and refusals), the projected map
// (a surface onto itself or a scaled copy, the conversion when its source goes), the channel's texture
// surface operations, chunks current and older with their post-load step, damage, undo and redo.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/KxValueIo.h"
#include "host/AnimateMode.h"
#include "host/ChunkStream.h"
#include "host/Control.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqTextureSurface.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/KxNonDependentTextureSurface.h"
#include "surfaces/KxProjectedTextureSurface.h"
#include "surfaces/SurfaceTestObjects.h"
#include "ui/KxUITextureSurface.h"

namespace {

using sceneroundtrip::ObjectsOf;
using surfacetest::SurfaceFixture;
using surfacetest::TestSurface;

// Shared steps for the tests below: UserMap puts a user-defined map on a surface, MapAt and Maps
// read a map directly, TextureAt reads its effect through the mesh, and LoadChunks feeds
// hand-written chunks to an object. Checking both the map and the mesh shows that an edit reaches
// the surface and does not stop at the map object.
class KxTextureSurfaceTest : public SurfaceFixture {
 protected:
  // Animate mode outlives a test body. A failed ASSERT returns before the body's own
  // SetAnimateMode(false), so the mode is cleared here, or edits in the next test could set keys.
  ~KxTextureSurfaceTest() override { SetAnimateMode(false); }

  // A user-defined texture surface on channel 0 of surface, in use.
  KxNonDependentTextureSurface* UserMap(KxSurface* surface) {
    auto* made =
        KxNonDependentTextureSurface::Cast(surface->GetTextureChannel(0)->CreateTextureSurface(surface));
    // The flag comes first and the channel second, the reverse of CreateDependentTextureSurface,
    // which takes the channel first. Creating the map does not replace this call in the tests that
    // look at the mesh.
    surface->SetUseTextureSurface(1, 0);
    return made;
  }
  // The target is the kernel surface being textured. A user-defined map can be asked with a null
  // target, while the projection tests pass the target's own surface. The validity collected here
  // is dropped, so tests about validity ask the surface itself.
  static const ZqTextureSurface* MapAt(KxTextureSurface* ts, const ZqSurface* target, int t = 0) {
    Interval valid = InfiniteTimeInterval;
    return ZqTextureSurface::Cast(ts->GetTextureSurface(t, target, valid));
  }
  static ::testing::AssertionResult Maps(const ZqTextureSurface* map, double u, double v, double s, double t,
                                         double tol) {
    double ms = NAN, mt = NAN;
    // A missing map and a kernel refusal are both reported as "no map". The null test must come
    // first because MapAt can return null, as it does for a projection whose source has no shape.
    if (map == nullptr || map->Map(u, v, ms, mt) != ZqI::eOk)
      return ::testing::AssertionFailure() << "no map";
    // The tolerance applies to the two coordinates separately, not to the distance between the
    // points.
    if (std::fabs(ms - s) > tol || std::fabs(mt - t) > tol)
      return ::testing::AssertionFailure() << "(" << u << ", " << v << ") maps to (" << ms << ", " << mt
                                           << "), not (" << s << ", " << t << ")";
    return ::testing::AssertionSuccess();
  }
  // The texture vertex of channel 0 at the mesh vertex placed at p.
  static bool TextureAt(const ZqMesh& mesh, const Point3& p, Point3& tv) {
    // The texture faces run parallel to the mesh faces: corner k of texture face f belongs to
    // corner k of mesh face f. The vertex numbers in the two lists need not agree, so the lookup
    // goes through the faces.
    const MeshTVFace* faces = mesh.MapFaces(0);
    const Point3* verts = mesh.MapVerts(0);
    // A mesh without texture coordinates on this channel counts as "not found", and tv is left
    // untouched.
    if (faces == nullptr || verts == nullptr) return false;
    for (int f = 0; f < mesh.NumFaces(); ++f)
      for (int k = 0; k < 3; ++k) {
        const Point3& v = mesh.Vert(mesh.Face(f).v[k]);
        // The three axis differences are summed, so a vertex off by 0.00005 on each axis (0.00015
        // in total) is not a match.
        if (std::fabs(v.x - p.x) + std::fabs(v.y - p.y) + std::fabs(v.z - p.z) < 1e-4f) {
          tv = verts[faces[f].t[k]];
          // The first matching corner wins. Where faces share a position but not a texture vertex,
          // the one from the lowest face number is returned.
          return true;
        }
      }
    return false;
  }
  // Loads chunks written by write into object as a scene load would, with references restored
  // (restore) before the post-load steps run.
  bool LoadChunks(
      ReferenceMaker* object, const std::function<void(ISave*)>& write,
      const std::function<void()>& restore = [] {}) {
    ChunkWriter w;
    // The model is written as reference 0 and is entry 0 of the reader's table below. The two must
    // agree for a saved link to the model to resolve.
    w.SetReferenceId(model, 0);
    write(&w);
    const std::vector<uint8_t> bytes = w.TakeBytes();
    ChunkReader r(bytes);
    r.SetReferenceTable({model});
    const IOResult loaded = object->Load(&r);
    // Refused data has to stop here. The damage cases expect false, but a failure in the fixups or
    // the post-load steps would also be recorded by the EXPECT lines below and fail the test.
    if (loaded != IOResultOk) return false;
    EXPECT_TRUE(r.RunPointerFixups());
    // This must stand between the fixups and the post-load steps, because those steps decide which
    // controllers an older chunk may keep and need to find them in their slots.
    restore();
    const bool ran = r.RunPostLoadCallbacks();
    EXPECT_TRUE(ran) << "post-load steps";
    return ran;
  }
};

// Checks the 2 by 2 default on a curved shape and on no shape. The map works on parameters, so the
// curvature must not show in it.
TEST_F(KxTextureSurfaceTest, TheDefaultUserDefinedMapIsTheIdentity) {
  auto shape = surfacetest::CurvedPatch();
  TestSurface* surface = NewSurface(shape.get());
  KxNonDependentTextureSurface* user = UserMap(surface);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(surface->TextureSurface(0), user);
  EXPECT_EQ(surface->TextureChannelSet()->TextureSurfaceType(0), Kx::TextureSurfaceUser);
  EXPECT_EQ(user->AutoCreated(), 1);
  EXPECT_EQ(user->IsOwnedBy(surface->GetTextureChannel(0)->ObjectId()), 1);
  EXPECT_EQ(user->UCVCount(), 2);
  EXPECT_EQ(user->VCVCount(), 2);
  EXPECT_EQ(user->ControlPointsOverUMinimum(), 0);
  EXPECT_EQ(user->CVsOverVMinimum(), 0);
  // Two slots for each control point, one for its position and one for its weight: 2 x 2 x 2 = 8.
  EXPECT_EQ(user->ReferenceSlotCount(), 8);
  EXPECT_NE(KxUITextureSurface::Cast(user->UIObject(3)), nullptr);
  // Nine parameter pairs covering corners, edges and the interior, since a map could be right at
  // its corners and still bend between them.
  for (double u : {0.0, 0.3, 1.0})
    for (double v : {0.0, 0.6, 1.0}) EXPECT_TRUE(Maps(MapAt(user, SurfaceAt(surface)), u, v, u, v, 1e-12));
  // A surface without a shape gives the same default.
  TestSurface* empty = NewSurface(nullptr);
  KxNonDependentTextureSurface* fallback = UserMap(empty);
  ASSERT_NE(fallback, nullptr);
  EXPECT_TRUE(Maps(MapAt(fallback, nullptr), 0.25, 0.75, 0.25, 0.75, 1e-12));
}

TEST_F(KxTextureSurfaceTest, MovingAControlPointMovesTheMeshTextureCoordinates) {
  auto shape = surfacetest::FlatPatch(10.0);
  TestSurface* surface = NewSurface(shape.get());
  KxNonDependentTextureSurface* user = UserMap(surface);
  // Rebuilding to 3 by 3 changes the number of points but must not change the map, which the next
  // checks confirm before anything is moved.
  ASSERT_EQ(user->Rebuild(0, 3, 3), Kx::Success);
  ASSERT_EQ(user->UCVCount(), 3);
  EXPECT_TRUE(Maps(MapAt(user, nullptr), 0.5, 0.5, 0.5, 0.5, 1e-9)) << "still the identity";
  Point3 tv;
  ASSERT_TRUE(TextureAt(*surface->GetMesh(0, KxMeshView), Point3(0, 0, 0), tv));
  EXPECT_NEAR(tv.x, 0.0f, 1e-5f);
  // The arguments are time, u index, v index and the new place. The map passes through its corner
  // point, so the mesh corner should read exactly 0.2 and 0.1, not a blend with neighbouring
  // points.
  Undoable([&] { EXPECT_EQ(user->SetControlPoint(0, 0, 0, TqGePoint2d(0.2, 0.1)), Kx::Success); });
  const ZqMesh* mesh = surface->GetMesh(0, KxMeshView);
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(TextureAt(*mesh, Point3(0, 0, 0), tv));
  EXPECT_NEAR(tv.x, 0.2f, 1e-5f);
  EXPECT_NEAR(tv.y, 0.1f, 1e-5f);
  ASSERT_TRUE(TextureAt(*mesh, Point3(10, 10, 0), tv));
  EXPECT_NEAR(tv.x, 1.0f, 1e-5f) << "the far corner keeps its place";
  // The mesh is fetched anew after undo and after redo, so these checks also cover the surface
  // noticing that its map changed.
  ASSERT_TRUE(theHold.Restore());
  ASSERT_TRUE(TextureAt(*surface->GetMesh(0, KxMeshView), Point3(0, 0, 0), tv));
  EXPECT_NEAR(tv.x, 0.0f, 1e-5f) << "undo";
  ASSERT_TRUE(theHold.Redo());
  ASSERT_TRUE(TextureAt(*surface->GetMesh(0, KxMeshView), Point3(0, 0, 0), tv));
  EXPECT_NEAR(tv.x, 0.2f, 1e-5f) << "redo";
  // With the use flag off the channel maps the plain square again.
  surface->SetUseTextureSurface(0, 0);
  // After the redo the control point still stands at 0.2, so reading 0 here shows that the map is
  // bypassed, not reset.
  ASSERT_TRUE(TextureAt(*surface->GetMesh(0, KxMeshView), Point3(0, 0, 0), tv));
  EXPECT_NEAR(tv.x, 0.0f, 1e-5f);
}

// Follows one keyed point through its controller slot, its values over time, the map, undo and
// redo, and finally the removal of its animation.
TEST_F(KxTextureSurfaceTest, APointKeyedAtTenReadsBackAtAndBetweenTheKeys) {
  TestSurface* surface = NewSurface(surfacetest::FlatPatch().get());
  KxNonDependentTextureSurface* user = UserMap(surface);
  SetAnimateMode(true);
  // Even with animate mode on, an edit at time 0 changes the plain value and creates no
  // controller.
  EXPECT_EQ(user->SetControlPoint(0, 0, 1, TqGePoint2d(0.0, 0.9)), Kx::Success);
  EXPECT_EQ(user->IsControlPointAnimated(0, 1), 0) << "time 0 never animates";
  // Point (1, 0) starts at its default place (1, 0) and is keyed to (1.5, 0.5) at time 10. The
  // edit at time 0 lies outside this undo step.
  Undoable([&] { EXPECT_EQ(user->SetControlPoint(10, 1, 0, TqGePoint2d(1.5, 0.5)), Kx::Success); });
  SetAnimateMode(false);
  EXPECT_EQ(user->IsControlPointAnimated(1, 0), 1);
  // Points are numbered with u running fastest, u + v * (points in u), so (1, 0) is point 1. Its
  // position controller sits in slot 2 * 1 = 2 and its weight controller in slot 3, which stays
  // empty.
  EXPECT_NE(user->ReferenceSlotTarget(2), nullptr) << "the point controller of point 1";
  EXPECT_EQ(user->ReferenceSlotTarget(3), nullptr);
  // The times jump back and forth and repeat, so a value kept from the previous time would be
  // caught.
  for (int t : {10, 0, 5, 10, 5, 0}) {
    SCOPED_TRACE(t);
    const TqGePoint2d p = user->GetControlPoint(t, 1, 0);
    if (t == 0) {
      EXPECT_NEAR(p.x, 1.0, 1e-6);
      EXPECT_NEAR(p.y, 0.0, 1e-6);
    } else if (t == 10) {
      EXPECT_NEAR(p.x, 1.5, 1e-6);
      EXPECT_NEAR(p.y, 0.5, 1e-6);
    } else {
      // Between the keys the test asks for a value strictly inside the range, not an exact one,
      // because the course between them belongs to the controller.
      EXPECT_GT(p.x, 1.0);
      EXPECT_LT(p.x, 1.5);
      EXPECT_GT(p.y, 0.0);
      EXPECT_LT(p.y, 0.5);
    }
    const ZqTextureSurface* map = MapAt(user, nullptr, t);
    // Parameter (1, 0) is a corner of the map, so the map there must equal the control point
    // itself at that time.
    EXPECT_TRUE(Maps(map, 1.0, 0.0, p.x, p.y, 1e-6)) << "the map follows the key";
  }
  // If the interval at time 5 reached time 10, a user of the map could go on showing the
  // in-between place at the key.
  EXPECT_FALSE(user->ValidityInterval(5).InInterval(10)) << "the animation limits the validity";
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(user->IsControlPointAnimated(1, 0), 0) << "undo takes the controller away";
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(user->IsControlPointAnimated(1, 0), 1);
  // Read before the removal: taking the animation away at time 5 freezes the point at its value
  // for that time. Reading at time 20 below shows that it no longer moves.
  const TqGePoint2d at5 = user->GetControlPoint(5, 1, 0);
  EXPECT_EQ(user->RemoveControlPointAnimation(5, 1, 0), Kx::Success);
  EXPECT_EQ(user->IsControlPointAnimated(1, 0), 0);
  const TqGePoint2d kept = user->GetControlPoint(20, 1, 0);
  EXPECT_NEAR(kept.x, at5.x, 1e-6);
  EXPECT_NEAR(kept.y, at5.y, 1e-6);
  // Removing animation that is not there counts as success, so callers need not ask first.
  EXPECT_EQ(user->RemoveControlPointAnimation(5, 1, 0), Kx::Success) << "no controller";
}

TEST_F(KxTextureSurfaceTest, GridEditsChangeTheGridAndRefuseWhatTheyCannotDo) {
  TestSurface* surface = NewSurface(surfacetest::FlatPatch().get());
  KxNonDependentTextureSurface* user = UserMap(surface);
  ASSERT_EQ(user->Rebuild(0, 4, 3), Kx::Success);
  // 4 x 3 points with two slots each give 24. Inserting in u below adds one more line of 3 points,
  // so the count becomes 5 x 3 x 2 = 30.
  EXPECT_EQ(user->ReferenceSlotCount(), 24);
  // Even slots hold positions and odd ones weights, so 4 and 5 both belong to point 2.
  EXPECT_EQ(std::wstring(user->ControllerSubAnimName(5).data()), L"Weight");
  EXPECT_EQ(std::wstring(user->ControllerSubAnimName(4).data()), L"Point");
  Undoable([&] { EXPECT_EQ(user->InsertUControlPoints(0, 0.5), Kx::Success); });
  EXPECT_EQ(user->UCVCount(), 5);
  EXPECT_EQ(user->ReferenceSlotCount(), 30);
  EXPECT_TRUE(Maps(MapAt(user, nullptr), 0.3, 0.7, 0.3, 0.7, 1e-9)) << "insertion keeps the map";
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(user->UCVCount(), 4);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(user->UCVCount(), 5);
  // V goes from 3 points to 2, the fewest it can have, so the next removal is refused although
  // index 0 exists.
  EXPECT_EQ(user->RemoveVControlPoints(0, 1), Kx::Success);
  EXPECT_EQ(user->VCVCount(), 2);
  EXPECT_EQ(user->RemoveVControlPoints(0, 0), Kx::Failure) << "below the order";
  // The refusals here have different causes: an index beyond the 5 points in u, a parameter
  // outside 0 to 1, and a grid with a single point in u.
  EXPECT_EQ(user->RemoveUControlPoints(0, 9), Kx::Failure);
  EXPECT_EQ(user->InsertVControlPoints(0, 2.0), Kx::Failure);
  EXPECT_EQ(user->Rebuild(0, 1, 3), Kx::Failure);
  // The grid now stands at 5 by 2. The counts are kept to show that a refused edit leaves it as it
  // was.
  const int nU = user->UCVCount(), nV = user->VCVCount();
  // The insert, refine and remove calls named for CVs fail even with valid arguments: InsertUCV(0,
  // 0.5) is refused where InsertUControlPoints(0, 0.5) succeeded above. The remaining entries use
  // indexes just outside the grid.
  for (auto edit : std::vector<std::function<Kx::Status()>>{
           [&] { return user->InsertUCV(0, 0.5); }, [&] { return user->InsertVCV(0, 0.5); },
           [&] { return user->RefineUCV(0, 0.5); }, [&] { return user->RefineVCV(0, 0.5); },
           [&] { return user->RemoveUCV(0, 0); }, [&] { return user->RemoveVCV(0, 0); },
           [&] { return user->SetControlPoint(0, nU, 0, TqGePoint2d(0, 0)); },
           [&] { return user->SetControlPoint(0, 0, -1, TqGePoint2d(0, 0)); },
           [&] { return user->RemoveCVAnimation(0, -1, 0); }}) {
    EXPECT_EQ(edit(), Kx::Failure);
  }
  EXPECT_EQ(user->UCVCount(), nU);
  EXPECT_EQ(user->VCVCount(), nV);
  // Questions about a point outside the grid get harmless answers, not animated and a zero place,
  // where edits return Failure.
  EXPECT_EQ(user->IsControlPointAnimated(nU, nV), 0);
  const TqGePoint2d outside = user->GetControlPoint(0, nU, nV);
  EXPECT_EQ(outside.x, 0.0);
  // A new map from a kernel surface: its net flattened into the unit square.
  auto other = surfacetest::FlatPatch(4.0);
  EXPECT_EQ(user->SetTextureSurface(other.get()), Kx::Success);
  // The count comes from the new net and replaces the 5 points in u that stood before.
  EXPECT_EQ(user->UCVCount(), 4);
  EXPECT_TRUE(Maps(MapAt(user, nullptr), 0.25, 0.5, 0.25, 0.5, 1e-9));
  EXPECT_EQ(user->SetTextureSurface(nullptr), Kx::Failure);
  // Resetting discards the net taken over above and returns to the 2 points of the default.
  user->ResetToCLP(0, 0, surface);
  EXPECT_EQ(user->UCVCount(), 2);
}

TEST_F(KxTextureSurfaceTest, AProjectionMapsATargetOntoTheNearestPointsOfItsSource) {
  auto shape = surfacetest::CurvedPatch();
  TestSurface* source = NewSurface(shape.get());
  TestSurface* target = NewSurface(shape.get());
  // The channel comes first, then the surface to project onto. Source and target are separate
  // objects that share a shape, so a nearest point has the same parameters on both.
  auto* projected = KxProjectedTextureSurface::Cast(target->CreateDependentTextureSurface(0, source));
  ASSERT_NE(projected, nullptr);
  target->SetUseTextureSurface(1, 0);
  EXPECT_EQ(target->TextureChannelSet()->TextureSurfaceType(0), Kx::TextureSurfaceProjected);
  EXPECT_EQ(KxTextureSurface::Cast(projected), projected);
  EXPECT_EQ(projected->UIObject(0), nullptr);
  EXPECT_EQ(projected->InputSurface(), source);
  for (double u : {0.0, 0.4, 1.0})
    for (double v : {0.1, 0.5, 1.0})
      EXPECT_TRUE(Maps(MapAt(projected, SurfaceAt(target)), u, v, u, v, 1e-6)) << "the same shape: identity";
  // A target covering the lower quarter of a flat source maps into that quarter.
  auto big = surfacetest::FlatPatch(10.0);
  auto small = surfacetest::FlatPatch(5.0);
  // The shapes are swapped under an existing projection, which has to follow both its source and
  // its target.
  source->SetShape(big.get());
  target->SetShape(small.get());
  // The target is 5 wide and the source 10. At u = 1 the target point lies at 5, which is 0.5 on
  // the source; v = 0.3 lies at 1.5, which is 0.15.
  for (double u : {0.0, 0.5, 1.0})
    EXPECT_TRUE(Maps(MapAt(projected, SurfaceAt(target)), u, 0.3, u / 2, 0.15, 1e-6));
  EXPECT_NE(target->GetMesh(0, KxMeshView), nullptr);
  // Without a source shape there is no map, and the kernel is not asked.
  source->SetShape(nullptr);
  EXPECT_EQ(MapAt(projected, SurfaceAt(target)), nullptr);
  EXPECT_EQ(target->CreateDependentTextureSurface(1, nullptr), nullptr);
  // A surface projecting its own texture meshes (the map does not ask for itself).
  TestSurface* self = NewSurface(shape.get());
  self->CreateDependentTextureSurface(0, self);
  self->SetUseTextureSurface(1, 0);
  EXPECT_NE(self->GetMesh(0, KxMeshView), nullptr);
}

TEST_F(KxTextureSurfaceTest, DeletingTheSourceLeavesAUserDefinedMapWithTheProjectionsName) {
  auto shape = surfacetest::CurvedPatch();
  TestSurface* source = NewSurface(shape.get());
  TestSurface* target = NewSurface(shape.get());
  auto* projected = KxProjectedTextureSurface::Cast(target->CreateDependentTextureSurface(0, source));
  ASSERT_NE(projected, nullptr);
  projected->SetName(L"Projection");
  target->SetUseTextureSurface(1, 0);
  const unsigned long pid = projected->PersistentId();
  // The projection is about to lose its place in the channel. Holding it here keeps the pointer
  // usable for the comparison after undo.
  holder.Add(projected);
  // Deleting the source makes the channel swap the projection for a user-defined map within the
  // same undo step, so a single Restore brings both back.
  Undoable([&] { model->DeleteObject(source->ObjectId(), nullptr); });
  auto* user = KxNonDependentTextureSurface::Cast(target->TextureSurface(0));
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(std::wstring(user->Name()), L"Projection");
  // The replacement takes over the persistent id as well as the name, so anything that finds the
  // map by that id still finds one.
  EXPECT_EQ(user->PersistentId(), pid);
  EXPECT_EQ(user->AutoCreated(), 1);
  // Source and target had the same shape, so the last projected map was the identity. It now
  // answers without a target or a source.
  EXPECT_TRUE(Maps(MapAt(user, nullptr), 0.4, 0.6, 0.4, 0.6, 1e-6)) << "the map it gave last";
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(target->TextureSurface(0), projected) << "undo brings the projection back";
  // The channel's own conversion does the same; a user-defined map stays as it is.
  EXPECT_EQ(target->ConvertToUserDefinedTextureSurface(0, 0), Kx::Success);
  KxNamedObject* converted = target->TextureSurface(0);
  EXPECT_NE(KxNonDependentTextureSurface::Cast(converted), nullptr);
  EXPECT_EQ(target->ConvertToUserDefinedTextureSurface(0, 0), Kx::Success);
  EXPECT_EQ(target->TextureSurface(0), converted);
  EXPECT_EQ(target->ConvertToUserDefinedTextureSurface(0, 2), Kx::Success) << "none: one is made";
  EXPECT_NE(KxNonDependentTextureSurface::Cast(target->TextureSurface(2)), nullptr);
}

TEST_F(KxTextureSurfaceTest, AConvertedSurfaceKeepsALinkedCopyOfItsProjection) {
  auto shape = surfacetest::CurvedPatch();
  TestSurface* source = NewSurface(shape.get());
  TestSurface* target = NewSurface(shape.get());
  target->CreateDependentTextureSurface(0, source);
  target->SetUseTextureSurface(1, 0);
  // The result is reached through a dynamic_cast because MakeNonDependent does not return a
  // KxObject pointer, which the surface cast needs.
  auto* free = KxSurface::Cast(dynamic_cast<KxObject*>(target->MakeNonDependent(0)));
  ASSERT_NE(free, nullptr);
  auto* copy = KxProjectedTextureSurface::Cast(free->TextureSurface(0));
  ASSERT_NE(copy, nullptr);
  // The surface is freed from its inputs but its projection is not: the copy points at the same
  // source object, not at a clone of it.
  EXPECT_EQ(copy->InputSurface(), source);
  EXPECT_EQ(copy->ReferenceSlotTarget(0), source->ObjectId());
  EXPECT_NE(free->GetMesh(0, KxMeshView), nullptr);
  // The copy hears of its source's deletion like the original would.
  model->DeleteObject(source->ObjectId(), nullptr);
  EXPECT_NE(KxNonDependentTextureSurface::Cast(free->TextureSurface(0)), nullptr);
  EXPECT_NE(free->GetMesh(0, KxMeshView), nullptr);
}

TEST_F(KxTextureSurfaceTest, ACopyIntoAnotherModelKeepsTheMapsAnimationAsItsOwn) {
  TestSurface* surface = NewSurface(surfacetest::FlatPatch().get());
  KxNonDependentTextureSurface* user = UserMap(surface);
  SetAnimateMode(true);
  ASSERT_EQ(user->SetControlPoint(10, 1, 1, TqGePoint2d(0.8, 0.7)), Kx::Success);
  // The tiling is keyed as well, so the copy is checked for the channel's animated parameters and
  // not just for those of the map.
  surface->SetTextureUTile(10, 2.0f, 0);
  SetAnimateMode(false);
  ASSERT_EQ(user->IsControlPointAnimated(1, 1), 1);
  KxModel* other = new KxModel();
  ReferenceHolder keeper;
  keeper.Add(other);
  KxTextureChannelSet* set = surface->TextureChannelSet()->CopyToModel(other);
  ASSERT_NE(set, nullptr);
  auto* copy = KxNonDependentTextureSurface::Cast(set->GetChannelByIndex(0)->TextureSurface());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Model(), other);
  ASSERT_EQ(copy->IsControlPointAnimated(1, 1), 1);
  // Point (1, 1) has number 1 + 1 * 2 = 3, so its position controller is in slot 2 * 3 = 6.
  ReferenceTarget* controller = copy->ReferenceSlotTarget(6);
  ASSERT_NE(controller, nullptr) << "the point controller of point 3";
  EXPECT_NE(controller, user->ReferenceSlotTarget(6)) << "a clone, not the source's";
  EXPECT_EQ(copy->LinkCountTo(controller), 1);
  const auto expectSame = [&](const char* what) {
    for (int t : {10, 0, 5, 10, 5, 0}) {
      SCOPED_TRACE(::testing::Message() << what << " at " << t);
      const TqGePoint2d a = copy->GetControlPoint(t, 1, 1), b = user->GetControlPoint(t, 1, 1);
      EXPECT_NEAR(a.x, b.x, 1e-9);
      EXPECT_NEAR(a.y, b.y, 1e-9);
      EXPECT_FLOAT_EQ(set->TextureParameter(t, KxTextureChannel::kUTile, 0), surface->TextureUTile(t, 0));
    }
  };
  expectSame("copied");
  // The copy's animation is its own: the source losing its keys leaves it moving.
  const TqGePoint2d before = copy->GetControlPoint(5, 1, 1);
  ASSERT_EQ(user->RemoveAnimation(0), Kx::Success);
  EXPECT_EQ(copy->IsControlPointAnimated(1, 1), 1);
  const TqGePoint2d after = copy->GetControlPoint(5, 1, 1);
  EXPECT_NEAR(after.x, before.x, 1e-9);
  EXPECT_NEAR(after.y, before.y, 1e-9);
  // The copied set and its map belong to this model, so it is let go after their last use.
  keeper.Release(0);
}

TEST_F(KxTextureSurfaceTest, ScenesKeepTheMapAndItsAnimation) {
  TestSurface* surface = NewSurface(surfacetest::FlatPatch().get());
  surface->SetName(L"Surface");
  KxNonDependentTextureSurface* user = UserMap(surface);
  user->SetName(L"Map");
  SetAnimateMode(true);
  user->SetControlPoint(10, 1, 1, TqGePoint2d(0.8, 0.7));
  SetAnimateMode(false);
  // The original stays in place beside the loaded model, so the two can be compared time by time.
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, holder);
  ASSERT_NE(loaded, nullptr);
  const std::vector<KxNonDependentTextureSurface*> maps = ObjectsOf<KxNonDependentTextureSurface>(loaded);
  // Exactly one: the scene must neither lose the map nor bring in a second one.
  ASSERT_EQ(maps.size(), 1u);
  EXPECT_EQ(maps[0]->IsControlPointAnimated(1, 1), 1);
  for (int t : {10, 0, 5}) {
    const TqGePoint2d a = maps[0]->GetControlPoint(t, 1, 1), b = user->GetControlPoint(t, 1, 1);
    EXPECT_NEAR(a.x, b.x, 1e-9) << t;
    EXPECT_NEAR(a.y, b.y, 1e-9) << t;
  }
}

TEST_F(KxTextureSurfaceTest, OlderChunksDropTheControllersTheirVersionCannotKeep) {
  TestSurface* surface = NewSurface(surfacetest::FlatPatch().get());
  // Not owned by a channel: its chunks then name no object outside the ones written.
  auto* saved = new KxNonDependentTextureSurface(model, surface, 0);
  ASSERT_EQ(saved->Rebuild(0, 3, 3), Kx::Success);
  // keepsPoint tells whether the position controller survives the load. The weight controller
  // survives with the current chunk alone, so it needs no field.
  struct Case {
    unsigned short chunk;
    bool keepsPoint;
  };
  for (const Case c : {Case{kKxTextureSurfaceOlderChunk, true}, Case{kKxTextureSurfaceCVChunk, false},
                       Case{kKxTextureSurfaceChunk, true}}) {
    SCOPED_TRACE(c.chunk);
    auto* loaded = new KxNonDependentTextureSurface();
    holder.Add(loaded);
    // Real controllers go into both slots of point 0 for each version, so an empty slot afterwards
    // means the post-load step dropped it.
    Control* point = NewDefaultPoint3Controller();
    Control* weight = NewDefaultPoint3Controller();
    ASSERT_TRUE(LoadChunks(
        loaded,
        [&](ISave* s) {
          // The qualified call writes just the named-object part, leaving the test free to write
          // the surface chunk in the layout of the version under test.
          saved->KxNamedObject::Save(s);
          s->StartChunk(c.chunk);
          if (c.chunk == kKxTextureSurfaceOlderChunk) {
            saved->DefiningSurface()->SaveOlderLayout(s);
          } else if (c.chunk == kKxTextureSurfaceCVChunk) {
            std::unique_ptr<ZqSurface> cv(ZqI::CreateCVSurfaceFromSurface(*saved->DefiningSurface()));
            cv->Save(s);
            // This chunk is nested: the version's own chunk is still open and is closed after the
            // branches.
            s->StartChunk(2000);
            KxWriteInt32(s, 3);
            KxWriteInt32(s, 3);
            s->FinishChunk();
          } else {
            saved->DefiningSurface()->Save(s);
          }
          s->FinishChunk();
        },
        [&] {
          loaded->ReplaceReference(0, point);
          loaded->ReplaceReference(1, weight);
        }));
    EXPECT_EQ(loaded->UCVCount(), 3);
    EXPECT_EQ(loaded->ReferenceSlotTarget(0) != nullptr, c.keepsPoint);
    EXPECT_EQ(loaded->ReferenceSlotTarget(1) != nullptr, c.chunk == kKxTextureSurfaceChunk);
    // Whatever happens to the controllers, the stored net must load in each layout and still give
    // the identity.
    EXPECT_TRUE(Maps(MapAt(loaded, nullptr), 0.5, 0.25, 0.5, 0.25, 1e-9));
  }
  // Damaged: a short record, an unknown chunk, nothing at all.
  for (int damage = 0; damage < 3; ++damage) {
    SCOPED_TRACE(damage);
    auto* loaded = new KxNonDependentTextureSurface();
    holder.Add(loaded);
    EXPECT_FALSE(LoadChunks(loaded, [&](ISave* s) {
      saved->KxNamedObject::Save(s);
      if (damage == 2) return;
      s->StartChunk(damage == 0 ? kKxTextureSurfaceChunk : 4242);
      s->StartChunk(0x5A00);
      KxWriteInt32(s, 1);
      s->FinishChunk();
      s->FinishChunk();
    }));
    // A refused load must not leave a half-read surface behind in the object.
    EXPECT_EQ(loaded->DefiningSurface(), nullptr);
  }
}

}  // namespace
