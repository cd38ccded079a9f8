// The CV surface: its shape against geometric truths, its vertices (moving, transforming, deleting,
// fusing), the model protocol, and its chunks in scenes, whole and damaged.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Kx.h"
#include "host/AnimateMode.h"
#include "host/ChunkStream.h"
#include "host/Hold.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqTessellate.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxTransform.h"
#include "surfaces/CVSurfaceTestSupport.h"
#include "surfaces/KxTransformSurface.h"
#include "ui/KxUICVSurface.h"

namespace {

using cvsurfacetest::CVSurfaceFixture;

// The class body is empty: model, holder, MakeSurface, MoveVertex, Fuse and the other unqualified
// helpers come from the shared fixture, and deriving merely gives these tests a suite name of
// their own.
class KxCVSurfaceTest : public CVSurfaceFixture {};

// Gives the cubic Bernstein weight c[i] * t^i * (1 - t)^(3 - i). The index goes straight into c,
// so i must lie in 0..3. For i = 1 and t = 0.5 it is 3 * 0.5 * 0.25 = 0.375. At t = 0, pow(0, 0)
// is 1, so weight 0 is exactly 1 and the others are 0, which makes the patch ends usable as
// samples.
double Bernstein3(int i, double t) {
  static const double c[4] = {1, 3, 3, 1};
  return c[i] * std::pow(t, i) * std::pow(1 - t, 3 - i);
}

// Both surfaces are evaluated at the same u and v, so a result with the right shape but another
// parameterization fails too.
TEST_F(KxCVSurfaceTest, AMadeSurfaceEqualsItsKernelSurfaceOnAGrid) {
  std::unique_ptr<ZqSurface> shapes[] = {cvsurfacetest::Wavy(), surfacetest::CurvedPatch()};
  for (auto& shape : shapes) {
    KxCVSurface* s = MakeSurface(*shape);
    ZqSurface* built = SurfaceAt(s);
    ASSERT_NE(built, nullptr);
    double u0, u1, v0, v1;
    shape->ParameterRange(u0, u1, v0, v1);
    for (int a = 0; a < 20; ++a) {
      for (int b = 0; b < 20; ++b) {
        // Dividing by 19 for 20 samples puts a = 0 on u0 and a = 19 on u1, so the borders of the
        // range are tested along with the interior.
        const double u = u0 + (u1 - u0) * a / 19.0, v = v0 + (v1 - v0) * b / 19.0;
        TqGePoint3d p, q;
        ASSERT_EQ(shape->Evaluate(u, v, p), ZqI::eOk);
        ASSERT_EQ(built->Evaluate(u, v, q), ZqI::eOk);
        EXPECT_LE(p.distanceTo(q), 1e-12) << u << " " << v;
      }
    }
  }
}

// The expected point is summed here from the control points, independently of the kernel's
// evaluator. The first test compares two kernel surfaces and so could not notice an error that
// both share.
TEST_F(KxCVSurfaceTest, ABicubicBezierPatchIsTheBernsteinTensorForm) {
  auto shape = surfacetest::CurvedPatch();
  KxCVSurface* s = MakeSurface(*shape);
  // The loops below address a 4 x 4 grid, so another count has to stop the test before they index
  // it.
  ASSERT_EQ(s->EditableCVCount(), 16);
  for (double u : {0.0, 0.13, 0.5, 0.77, 1.0}) {
    for (double v : {0.0, 0.29, 0.61, 1.0}) {
      TqGePoint3d expected(0, 0, 0);
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
          // Editable vertices are numbered with the V index running fastest: row i, column j is i
          // * 4 + j, so (1, 1) is vertex 5. Swapping the two would compare against the transposed
          // patch.
          const TqGePoint3d c = s->EditableCVPoint(0, i * 4 + j);
          // The products of the two weight sets sum to 1, so no division is needed as long as the
          // control points have weight 1. At u = v = 0 the corner point alone gets weight 1 and
          // expected is that corner.
          const double w = Bernstein3(i, u) * Bernstein3(j, v);
          expected = TqGePoint3d(expected.x + w * c.x, expected.y + w * c.y, expected.z + w * c.z);
        }
      }
      EXPECT_LE(PointAt(s, u, v).distanceTo(expected), 1e-12) << u << " " << v;
    }
  }
}

TEST_F(KxCVSurfaceTest, ARationalQuarterCylinderKeepsItsRadius) {
  // A quadratic arc over 90 degrees is exact when its middle weight is cos 45 = sqrt(0.5). Halfway
  // along, x = r * (0.25 + 0.5 * w) / (0.5 + 0.5 * w) = 0.7071 * r, and y is the same, so the
  // distance from the axis is r again.
  const double r = 2.5, w = std::sqrt(0.5);
  std::vector<ZqControlVertex> cvs;
  for (const ZqControlVertex& c :
       {ZqControlVertex(r, 0, 0, 1), ZqControlVertex(r, r, 0, w), ZqControlVertex(0, r, 0, 1)}) {
    // Each arc point is followed at once by its copy at z = 4, which gives three U rows of two V
    // vertices. The reference c points into the braced list and not into cvs, so it stays valid
    // when the vector grows.
    cvs.push_back(c);
    cvs.emplace_back(c.x, c.y, 4.0, c.w);
  }
  // The knot counts are 3 + 3 = 6 in U and 2 + 2 = 4 in V: one quadratic span around the arc and
  // one linear span along the height.
  auto shape = cvsurfacetest::FromData(3, 2, cvs, 3, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1});
  KxCVSurface* s = MakeSurface(*shape);
  // The last three arguments are an offset, here +1 in z. The distance from the axis depends on x,
  // y and the weights alone, so it has to stay r even though this lifts one top vertex and tilts
  // the rim.
  MoveVertex(s, 0, 1, 0, 0, 1);  // taller, still a cylinder
  for (int a = 0; a <= 10; ++a) {
    for (int b = 0; b <= 4; ++b) {
      const TqGePoint3d p = PointAt(s, a / 10.0, b / 4.0);
      EXPECT_NEAR(std::hypot(p.x, p.y), r, 1e-12) << a << " " << b;
    }
  }
}

TEST_F(KxCVSurfaceTest, MovingTheCornerVertexMovesTheCornerOfSurfaceAndMesh) {
  auto shape = surfacetest::FlatPatch();
  KxCVSurface* s = MakeSurface(*shape);
  // The mesh is asked for before the move so that a built one exists which the move has to
  // replace. Without this call the later mesh would be a first build and would prove nothing about
  // invalidation.
  ZqMesh* before = s->GetMesh(0, KxMeshView);
  ASSERT_NE(before, nullptr);
  // The corner starts at the origin, so this offset is also its new position.
  MoveVertex(s, 0, 0, -1, -2, 3);
  EXPECT_LE(PointAt(s, 0, 0).distanceTo(TqGePoint3d(-1, -2, 3)), 1e-12);
  EXPECT_LE(PointAt(s, 1, 1).distanceTo(TqGePoint3d(10, 10, 0)), 1e-12) << "the far corner stays";
  ZqMesh* after = s->GetMesh(0, KxMeshView);
  ASSERT_NE(after, nullptr);
  bool corner = false;
  for (int k = 0; k < after->NumVerts(); ++k) {
    const Point3& p = after->Vert(k);
    // The search accepts the corner at any vertex index, so it does not depend on the order in
    // which the tessellator emits vertices. Mesh positions get a tolerance of 1e-6, against 1e-12
    // for points evaluated on the surface.
    corner = corner || (std::abs(p.x + 1) < 1e-6 && std::abs(p.y + 2) < 1e-6 && std::abs(p.z - 3) < 1e-6);
  }
  EXPECT_TRUE(corner) << "the mesh reaches the moved corner";
}

// The surface of t made afresh from the record and every vertex's place at t, read from the vertices.
std::unique_ptr<ZqCVSurface> FreshBuild(KxModel* model, KxCVSurface* s, int t) {
  const int nU = s->NumU(), nV = s->NumV();
  // The counts are widened to size_t before they are multiplied. Places are filled as i * nV + j,
  // the order BuildSurface is given them in.
  std::vector<ZqControlVertex> vertices(static_cast<size_t>(nU) * nV);
  for (int i = 0; i < nU; ++i) {
    for (int j = 0; j < nV; ++j) {
      KxCV* cv = KxCV::Cast(model->GetObject(s->CVIdAt(i, j)));
      // The interval is an in-out argument, so it starts as forever for each vertex. What comes
      // back in it is not needed, since the surface made here is for the single time t.
      Interval valid = InfiniteTimeInterval;
      // An id that no longer resolves to a vertex ends the whole build with null, which the
      // callers assert against. The vertex behind a non-null result is copied by value before the
      // next one is asked.
      ZqControlVertex* v = cv != nullptr ? cv->GetCV(t, valid) : nullptr;
      if (v == nullptr) return nullptr;
      vertices[static_cast<size_t>(i) * nV + j] = *v;
    }
  }
  // The record builds a separate kernel surface that the caller owns. It bypasses the caches of s,
  // which is what makes it a fair reference for the cached path.
  return s->Record()->BuildSurface(vertices);
}

// Builds after a move re-read only the vertices that moved while nothing else changed: after every
// step of moves (one, several, the same twice, back), undo and redo, a transform, a fused vertex at two
// places and a keyed one asked at two times in both orders, the surface and mesh are the fresh build's.
TEST_F(KxCVSurfaceTest, EveryBuildAfterMovesUndoTransformAndKeysIsTheFreshBuild) {
  auto shape = cvsurfacetest::Bicubic(6);
  KxCVSurface* s = MakeSurface(*shape);
  // Each call compares the surface and the mesh and also leaves both built, so the next step
  // starts from filled caches, the state under test. A failed ASSERT returns from this lambda
  // alone; later steps still run, and the trace names the step that failed.
  auto expectFresh = [&](const char* step, int t = 0) {
    SCOPED_TRACE(step);
    Interval valid = InfiniteTimeInterval;
    ZqSurface* built = s->GetSurface(t, valid);
    std::unique_ptr<ZqCVSurface> fresh = FreshBuild(model, s, t);
    ASSERT_NE(built, nullptr);
    ASSERT_NE(fresh, nullptr);
    // Nine samples in each direction, from 0 to 1 inclusive, give 81 points. That covers the edges
    // and corners as well as the interior spans a single vertex influences.
    for (int a = 0; a <= 8; ++a) {
      for (int b = 0; b <= 8; ++b) {
        TqGePoint3d p, q;
        ASSERT_EQ(built->Evaluate(a / 8.0, b / 8.0, p), ZqI::eOk);
        ASSERT_EQ(fresh->Evaluate(a / 8.0, b / 8.0, q), ZqI::eOk);
        ASSERT_LE(p.distanceTo(q), 1e-12) << t << ": " << a << " " << b;
      }
    }
    ZqMesh* mesh = s->GetMesh(t, KxMeshView);
    ASSERT_NE(mesh, nullptr);
    // The grid mesh has a vertex at each corner of the surface.
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
      TqGePoint3d q;
      ASSERT_EQ(fresh->Evaluate(u, v, q), ZqI::eOk);
      bool found = false;
      for (int k = 0; k < mesh->NumVerts() && !found; ++k) {
        const Point3& m = mesh->Vert(k);
        found = std::abs(m.x - q.x) < 1e-5 && std::abs(m.y - q.y) < 1e-5 && std::abs(m.z - q.z) < 1e-5;
      }
      EXPECT_TRUE(found) << t << ": the mesh reaches the corner " << u << " " << v;
    }
  };
  expectFresh("first build");
  MoveVertex(s, 0, 0, 0, 0, 2);
  expectFresh("a corner");
  MoveVertex(s, 1, 1, 0, 0, 2);
  expectFresh("one vertex");
  // This is the second move of (1, 1), and two more vertices move before the next build. One build
  // therefore has to pick up several changed places.
  MoveVertex(s, 1, 1, 0, 1, 0);
  MoveVertex(s, 4, 2, 1, 0, -1);
  MoveVertex(s, 0, 5, 0, 0, 3);
  expectFresh("three vertices, one of them twice");
  // The opposite offset restores an earlier value. The vertex still counts as moved and must be
  // read again, or the surface would keep the raised corner.
  MoveVertex(s, 0, 5, 0, 0, -3);
  expectFresh("moved back");
  // The history is emptied first so that Restore below has just the move of (3, 3) to take back.
  theHold.Flush();
  Undoable([&] { MoveVertex(s, 3, 3, 0, 0, 5); });
  expectFresh("before undo");
  theHold.Restore();
  expectFresh("undone");
  theHold.Redo();
  expectFresh("redone");
  TqGeMatrix3d lift;
  lift.setToTranslation(TqGeVector3d(0, 0, 7));
  ASSERT_EQ(s->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(lift))), Kx::Success);
  expectFresh("transformed");
  // The vertices now sit in a frame lifted by 7, so a partial re-read of (2, 2) must land in the
  // same frame as the places that were kept.
  MoveVertex(s, 2, 2, 1, 1, 1);
  expectFresh("moved in the transformed frame");
  // One vertex now fills two grid places, (1, 2) and (5, 5).
  Fuse({{s, 1, 2}, {s, 5, 5}});
  expectFresh("fused at two places");
  // The move goes through (1, 2), but the same vertex also stands at (5, 5). An update that
  // refreshed just the named place would leave the other one stale, and the fresh build would
  // differ there.
  MoveVertex(s, 1, 2, 0, 0, 4);
  expectFresh("the fused vertex moved");
  KxCV* keyed = Vertex(s, 4, 4);
  ASSERT_NE(keyed, nullptr);
  // Animate mode is on while the two values are set so that they become keys at 0 and 100. It goes
  // off again before the later MoveVertex, which is meant as a plain edit.
  SetAnimateMode(true);
  keyed->SetCV(0, ZqControlVertex(12, 12, 0, 1));
  keyed->SetCV(100, ZqControlVertex(12, 12, 6, 1));
  SetAnimateMode(false);
  // No vertex is edited between these four calls, yet (4, 4) has another place at each new time.
  // Its value must be read again because the time changed, and the return to 0 catches a value
  // left over from 50.
  expectFresh("keyed, at 0", 0);
  expectFresh("keyed, at 100", 100);
  expectFresh("keyed, at 50", 50);
  expectFresh("keyed, at 0 again", 0);
  MoveVertex(s, 5, 0, 0, 0, 1);
  // The surface was last built at time 0. Here one vertex has moved and the keyed one differs
  // because of the time, so re-reading just the moved vertex would not be enough.
  expectFresh("another vertex moved beside the keyed one, at 100", 100);
  expectFresh("another vertex moved beside the keyed one, at 0", 0);
  theHold.Flush();
}

// A build after a move brings the kernel surface of the last build up to date in place. What it gives
// is still what a new build gives: the shape of the vertices even when someone changed the old kernel
// surface in place meanwhile, no display settings left from the last mesh, and a dependent surface,
// undo and redo all see the moves.
TEST_F(KxCVSurfaceTest, ABuildInPlaceGivesWhatANewBuildGives) {
  auto shape = cvsurfacetest::Bicubic(6);
  KxCVSurface* s = MakeSurface(*shape);
  TqGeMatrix3d lift;
  lift.setToTranslation(TqGeVector3d(0, 0, 3));
  // This surface depends on s and adds 3 in z. It is the probe for whether a change made in place
  // in the input's kernel surface still reaches what was built from it.
  auto* moved = new KxTransformSurface(model, s, MakeAssignPacket(KxTransform::OvrexMat(lift)));
  auto expectFresh = [&](const char* step, bool withDependent = true) {
    SCOPED_TRACE(step);
    Interval valid = InfiniteTimeInterval;
    ZqSurface* built = s->GetSurface(0, valid);
    // GetSurface takes the interval by reference and may narrow it, so it is set back to forever
    // before the second surface is asked.
    valid = InfiniteTimeInterval;
    ZqSurface* dependent = withDependent ? moved->GetSurface(0, valid) : built;
    std::unique_ptr<ZqCVSurface> fresh = FreshBuild(model, s, 0);
    ASSERT_NE(built, nullptr);
    ASSERT_NE(dependent, nullptr);
    ASSERT_NE(fresh, nullptr);
    for (int a = 0; a <= 6; ++a) {
      for (int b = 0; b <= 6; ++b) {
        TqGePoint3d p, q, d;
        ASSERT_EQ(built->Evaluate(a / 6.0, b / 6.0, p), ZqI::eOk);
        ASSERT_EQ(fresh->Evaluate(a / 6.0, b / 6.0, q), ZqI::eOk);
        ASSERT_EQ(dependent->Evaluate(a / 6.0, b / 6.0, d), ZqI::eOk);
        ASSERT_LE(p.distanceTo(q), 1e-12) << a << " " << b;
        if (withDependent) {
          ASSERT_LE(d.distanceTo(q + TqGeVector3d(0, 0, 3)), 1e-12) << "dependent " << a << " " << b;
        }
      }
    }
    // What the last mesh put on the kernel surface is gone until the next mesh puts it again.
    EXPECT_TRUE(built->TextureChannels().empty());
    // These checks must come before the GetMesh call below, because building the mesh puts texture
    // channels and approximations onto this same kernel surface again.
    EXPECT_EQ(built->SurfApprox(), nullptr);
    EXPECT_EQ(built->CurveApprox(), nullptr);
    EXPECT_EQ(built->MaterialId(), s->MaterialId());
    // Besides being checked, this mesh prepares the next step: it leaves display settings on the
    // kernel surface, which the next build has to clear.
    ZqMesh* mesh = s->GetMesh(0, KxMeshView);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->NumMapVerts(0), 0) << "channel 0 textures the mesh again";
  };
  expectFresh("first build");
  // The material changes together with a vertex, so a build that updates the old kernel surface
  // has to bring over the new material id as well as the new position.
  s->SetMaterialId(3);
  MoveVertex(s, 2, 3, 0, 0, 1.5);
  expectFresh("a vertex moved after a mesh");
  {
    // A caller moves the cached kernel surface itself: the next build does not start from it.
    Interval valid = InfiniteTimeInterval;
    ZqSurface* cached = s->GetSurface(0, valid);
    ASSERT_NE(cached, nullptr);
    TqGeMatrix3d away;
    away.setToTranslation(TqGeVector3d(5, 0, 0));
    // The transform shifts the whole cached surface by 5 in x without going through any vertex. It
    // stands for a caller that modifies what GetSurface handed out.
    ASSERT_EQ(cached->Transform(away), ZqI::eOk);
  }
  // One vertex moves after the shift. If the build re-read just that vertex, the remaining ones
  // would stay 5 units off in x, and the comparison with the fresh build would fail.
  MoveVertex(s, 1, 1, 0, 0, -1);
  expectFresh("a vertex moved after the cache itself was changed");
  theHold.Flush();
  Undoable([&] { MoveVertex(s, 4, 4, 0.5, 0, 2); });
  expectFresh("before undo");
  theHold.Restore();
  expectFresh("undone");
  theHold.Redo();
  expectFresh("redone");
  // Without a kept surface the build starts anew, and the move still reaches the dependent.
  s->ClearCaches();
  EXPECT_FALSE(s->HasCachedSurface());
  MoveVertex(s, 0, 0, 0, 0, 1);
  expectFresh("after the caches were cleared");
  // The counter is read just before a move and compared after a full round of checks. The
  // difference of one shows that the surface, the dependent and the mesh were all served by a
  // single build of s.
  const uint32_t builds = s->SurfaceBuilds();
  MoveVertex(s, 3, 2, 0, 0, -2);
  expectFresh("moved again after the build that started anew");
  EXPECT_EQ(s->SurfaceBuilds(), builds + 1);
  theHold.Flush();
}

// A mesh built after a change is tessellated in the storage of the mesh it replaces. It is still the
// mesh a new tessellation of the surface gives, field by field, whatever the last mesh was: another
// type, other counts (rows inserted and removed), another material or side, or at another time. A
// copy the caller made of the last mesh keeps what it held.
TEST_F(KxCVSurfaceTest, AMeshBuiltInTheStorageOfTheLastIsWhatANewTessellationGives) {
  auto shape = cvsurfacetest::Bicubic(6);
  KxCVSurface* s = MakeSurface(*shape);
  auto expectFresh = [&](const char* step, KxMeshType type = KxMeshView, int t = 0) {
    SCOPED_TRACE(step);
    // The mesh has to be asked first: it puts the channels and approximation settings on the
    // kernel surface, and the reference tessellation below reads them from g.
    const ZqMesh* mesh = s->GetMesh(t, type);
    ASSERT_NE(mesh, nullptr);
    Interval valid = InfiniteTimeInterval;
    ZqSurface* g = s->GetSurface(t, valid);
    ASSERT_NE(g, nullptr);
    // The kernel surface carries the settings the mesh put on it.
    ZqMesh fresh;
    const ZqSurfaceEntry list[1] = {{g, 0, 0}};
    // The render mesh has its own tessellation settings. Any other type falls to the view
    // settings, so this lambda is not suited to the control net.
    const KxApproxType kind = type == KxMeshRender ? KxApproxSurfRend : KxApproxSurfView;
    TessellateSurfaces(list, 1, Matrix3::Identity(), &fresh, model->GetTess(kind), 0, 0, 0, 0, 0);
    // An empty reference would make the loops below pass without comparing anything.
    ASSERT_GT(fresh.NumFaces(), 0);
    ASSERT_EQ(mesh->NumVerts(), fresh.NumVerts());
    ASSERT_EQ(mesh->NumFaces(), fresh.NumFaces());
    for (int k = 0; k < fresh.NumVerts(); ++k) {
      const Point3 &a = mesh->Vert(k), &b = fresh.Vert(k);
      // Positions are compared for exact equality on purpose. Both meshes come from the same
      // surface and settings, so a difference of even one bit means that something of the replaced
      // mesh got in.
      ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "vertex " << k;
    }
    for (int f = 0; f < fresh.NumFaces(); ++f) ASSERT_TRUE(mesh->Face(f) == fresh.Face(f)) << "face " << f;
    // The channel lists are compared before the loop so that each channel asked for below is
    // present in both meshes.
    ASSERT_EQ(mesh->MapChannels(), fresh.MapChannels());
    for (int c : fresh.MapChannels()) {
      ASSERT_EQ(mesh->NumMapVerts(c), fresh.NumMapVerts(c)) << "channel " << c;
      for (int k = 0; k < fresh.NumMapVerts(c); ++k) {
        const Point3 &a = mesh->MapVerts(c)[k], &b = fresh.MapVerts(c)[k];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "channel " << c << " vertex " << k;
      }
      for (int f = 0; f < fresh.NumFaces(); ++f)
        ASSERT_TRUE(mesh->MapFaces(c)[f] == fresh.MapFaces(c)[f]) << "channel " << c << " face " << f;
    }
    EXPECT_TRUE(mesh->IsValid());
  };
  expectFresh("first mesh");
  MoveVertex(s, 2, 3, 0, 0, 1.5);
  expectFresh("a vertex moved");
  // The copy is made by value while the cached mesh is current. If it shared storage with that
  // mesh, the next tessellation would overwrite its positions.
  const ZqMesh kept(*s->GetMesh(0, KxMeshView));
  MoveVertex(s, 3, 3, 0, 0, -2);
  expectFresh("another vertex moved");
  EXPECT_EQ(kept.NumVerts(), s->GetMesh(0, KxMeshView)->NumVerts());
  // The vertex is taken from the middle of the list because the surface's corners do not move with
  // (3, 3) and would compare equal. The equal counts checked before make the same index refer to
  // the same place in both meshes.
  EXPECT_FALSE(kept.Vert(kept.NumVerts() / 2) == s->GetMesh(0, KxMeshView)->Vert(kept.NumVerts() / 2))
      << "the caller's copy keeps the last mesh's positions";
  expectFresh("the render mesh in place of the view mesh", KxMeshRender);
  // The control net is not compared. It is asked for so that the last mesh is of another type when
  // the view mesh is built again.
  ASSERT_NE(s->GetMesh(0, KxMeshControlNet), nullptr);
  expectFresh("the view mesh in place of the control net");
  // Inserting a row makes the mesh grow and the removals below make it shrink. Together they cover
  // storage that is too small and storage with stale vertices or faces beyond the new end.
  ASSERT_EQ(s->InsertUCV(0, 0.37), Kx::Success);
  expectFresh("a row inserted: more vertices and faces");
  ASSERT_EQ(s->RemoveUCV(1), Kx::Success);
  ASSERT_EQ(s->RemoveVCV(2), Kx::Success);
  expectFresh("two lines removed: fewer");
  // The material, and after it the flipped side, change without a vertex moving. Face data kept
  // from the last mesh would show up in the face comparison.
  s->SetMaterialId(4);
  expectFresh("another material");
  s->SetFlipNormal(1);
  expectFresh("the other side");
  theHold.Flush();
  Undoable([&] { MoveVertex(s, 1, 1, 0.5, 0, 2); });
  expectFresh("before undo");
  theHold.Restore();
  expectFresh("undone");
  theHold.Redo();
  expectFresh("redone");
  KxCV* keyed = Vertex(s, 2, 2);
  ASSERT_NE(keyed, nullptr);
  SetAnimateMode(true);
  keyed->SetCV(0, ZqControlVertex(4, 4, 0, 1));
  keyed->SetCV(100, ZqControlVertex(4, 4, 6, 1));
  SetAnimateMode(false);
  // The times go forward, back and between the keys, so the storage being reused last held the
  // mesh of another time at each step.
  for (int t : {0, 100, 50, 0, 100}) expectFresh("keyed", KxMeshView, t);
  s->ClearCaches();
  expectFresh("after the caches were cleared");
  theHold.Flush();
}

TEST_F(KxCVSurfaceTest, TheTransformMovesSurfaceAndLightVerticesButNotFreeOnes) {
  auto shape = surfacetest::FlatPatch();
  KxCVSurface* s = MakeSurface(*shape);
  // This vertex is made at z = 5 where the patch corner has z = 0, so the fused corner can be told
  // apart from the one it replaces.
  auto* free = new KxNonDependentCV(model, ZqControlVertex(10, 10, 5, 1));
  ReferenceTarget* old = s->CVIdAt(3, 3);
  ASSERT_EQ(s->FuseCV(old, free->ObjectId()), Kx::Success);
  // After the fuse the grid place refers to the new vertex, and the old light one can be deleted
  // on behalf of s.
  model->DeleteObject(old, s);
  KxObjectIdSet also(0, 19);
  s->AppendTransformAlsoIdSet(also);
  // The 15 light vertices follow the surface's own transform and are not listed. The one full
  // vertex has to be transformed separately by whoever moves the surface, so it is the single
  // entry.
  EXPECT_EQ(also.Count(), 1);
  EXPECT_TRUE(also.Contains(free->ObjectId()));

  TqGeMatrix3d lift;
  lift.setToTranslation(TqGeVector3d(0, 0, 7));
  ASSERT_EQ(s->SetTransform(0, MakeAssignPacket(KxTransform::OvrexMat(lift))), Kx::Success);
  EXPECT_LE(PointAt(s, 0, 0).distanceTo(TqGePoint3d(0, 0, 7)), 1e-12);
  EXPECT_LE(PointAt(s, 1, 1).distanceTo(TqGePoint3d(10, 10, 5)), 1e-12) << "the free corner stays";
  EXPECT_LE(s->EditableCVPoint(0, 0).distanceTo(TqGePoint3d(0, 0, 7)), 1e-12);
  // Index 15 is 3 * 4 + 3, the fused corner. The vertex and the evaluated surface point must agree
  // that it stayed at z = 5.
  EXPECT_LE(s->EditableCVPoint(0, 15).distanceTo(TqGePoint3d(10, 10, 5)), 1e-12);
}

TEST_F(KxCVSurfaceTest, IdentityGridAndProtocol) {
  auto shape = surfacetest::CurvedPatch();
  KxCVSurface* s = MakeSurface(*shape);
  EXPECT_EQ(s->Type(), Kx::KxCVSurfaceType);
  EXPECT_TRUE(s->IsKindOf(Kx::KxSurfaceType));
  EXPECT_EQ(s->ClassID(), HostClassId(0x91919191u, 0x1DEB0767u));
  // Vertex 5 is row 1, column 1, since 1 * 4 + 1 = 5.
  EXPECT_EQ(s->EditableCVId(5), s->CVIdAt(1, 1));
  for (int k = 0; k < 16; ++k) {
    auto* lite = KxNonDependentCVLite::Cast(model->GetObject(s->EditableCVId(k)));
    ASSERT_NE(lite, nullptr);
    EXPECT_EQ(lite->OwnerId(0), s->ObjectId());
  }
  // A CV surface is already free, so there is nothing to convert and it answers with its own id.
  EXPECT_EQ(s->MakeNonDependent(0), s->ObjectId());
  EXPECT_EQ(s->MaximumDegreeInU(), 3);
  // The 16 vertices are animatable children on top of the reference slots. The transform takes the
  // last of those slots, as checked below.
  EXPECT_EQ(s->SubAnimCount(), s->ReferenceSlotCount() + 16);
  EXPECT_NE(s->GetTransformId(), nullptr);
  EXPECT_EQ(s->ReferenceSlotTarget(s->ReferenceSlotCount() - 1), s->GetTransformId());
  auto* facade = dynamic_cast<KxUICVSurface*>(s->UIObject(0));
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(facade->CVSurface(), s);
  EXPECT_EQ(s->UIObject(0), facade);

  // A surface from the factory has neither record nor vertices yet. Queries on it must give null
  // and zero, because loading starts from this state.
  std::unique_ptr<KxRuntimeTypeable> made(Kx::Factory(Kx::KxCVSurfaceType));
  auto* empty = KxCVSurface::Cast(made.get());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Record(), nullptr);
  EXPECT_EQ(empty->EditableCVCount(), 0);

  // The copy refers to the same vertices and transform but has a record of its own: equal knots at
  // another address. Editing the copy's knots therefore cannot change the original's.
  std::unique_ptr<KxCVSurface> copy(static_cast<KxCVSurface*>(s->Copy()));
  EXPECT_EQ(copy->EditableCVId(7), s->EditableCVId(7)) << "a copy shares the vertices";
  EXPECT_EQ(copy->GetTransformId(), s->GetTransformId());
  EXPECT_EQ(copy->Record()->KnotsU(), s->Record()->KnotsU());
  EXPECT_NE(copy->Record(), s->Record());
}

TEST_F(KxCVSurfaceTest, AVertexDeletedBehindTheSurfacesBackGivesANullBuildNotACrash) {
  auto shape = surfacetest::CurvedPatch();
  KxCVSurface* s = MakeSurface(*shape);
  // A surface cannot lose one vertex of its grid, so the model refuses the deletion outright.
  ReferenceTarget* cv = s->CVIdAt(2, 1);
  // With no owner named, the deletion is refused and the vertex keeps its place in the model's
  // list.
  EXPECT_EQ(model->DeleteObject(0, cv, nullptr, 1), Kx::Failure);
  EXPECT_GE(model->ObjectListPosition(cv), 0);
  ASSERT_NE(SurfaceAt(s), nullptr);
  // Let go by the surface's ownership alone, the vertex goes while the grid still holds its id.
  theHold.Begin();
  ASSERT_EQ(model->DeleteObject(0, cv, s, 1), Kx::Success);
  theHold.Accept(L"delete");
  // Nothing told the surface (it no longer owns the vertex); its next rebuild finds the id dead.
  s->Invalidate(0);
  EXPECT_EQ(SurfaceAt(s), nullptr);
  EXPECT_EQ(s->GetMesh(0, KxMeshView), nullptr);
  EXPECT_EQ(s->InsertUCV(0, 0.5), Kx::Failure);
  // Index 9 is 2 * 4 + 1, the deleted place. Asking for its point gives the default point instead
  // of following the dead id.
  EXPECT_EQ(s->EditableCVPoint(0, 9).distanceTo(TqGePoint3d()), 0.0);
  theHold.Restore();
  EXPECT_NE(SurfaceAt(s), nullptr) << "undo brings the vertex and the shape back";
  EXPECT_LE(PointAt(s, 1, 1).distanceTo(TqGePoint3d(10, 10, 0)), 1e-12);
}

TEST_F(KxCVSurfaceTest, DeletingTheSurfaceDeletesItsLightVerticesButKeepsAFusedOne) {
  auto shape = surfacetest::FlatPatch();
  KxCVSurface* a = MakeSurface(*shape, L"A");
  KxCVSurface* b = MakeSurface(*shape, L"B");
  ReferenceTarget* shared = Fuse({{a, 3, 3}, {b, 0, 0}});
  ReferenceTarget* light = a->CVIdAt(1, 1);
  // The holder's reference keeps the light vertex alive after the model lets go of it, so its
  // pointer can still be looked up below.
  holder.Add(light);
  ASSERT_EQ(model->DeleteObject(0, a->ObjectId(), nullptr, 1), Kx::Success);
  EXPECT_LT(model->ObjectListPosition(light), 0);
  ASSERT_GE(model->ObjectListPosition(shared), 0);
  KxCV* cv = KxCV::Cast(model->GetObject(shared));
  // The fused vertex had both surfaces as owners. Deleting a takes away one ownership, and the one
  // that b holds keeps the vertex in the model.
  EXPECT_EQ(cv->OwnerCount(), 1);
  EXPECT_EQ(cv->IsOwnedBy(b->ObjectId()), 1);
  EXPECT_NE(SurfaceAt(b), nullptr);
}

TEST_F(KxCVSurfaceTest, ConnectedSurfacesFollowFusedEdgesOnlyWhenTheWholeEdgeIsShared) {
  auto shape = surfacetest::FlatPatch();
  KxCVSurface* a = MakeSurface(*shape, L"A");
  KxCVSurface* b = MakeSurface(*shape, L"B");
  KxCVSurface* c = MakeSurface(*shape, L"C");
  // a's first row is b's last row; c shares a single vertex with a's last corner: not an edge.
  for (int j = 0; j < 4; ++j) Fuse({{a, 0, j}, {b, 3, j}});
  Fuse({{a, 3, 3}, {c, 0, 3}});
  // Edge 0 is the first row and edge 1 the last row, as the fused places show. All four vertices
  // of the edge are common to both surfaces, and the question gets the same answer from either
  // side.
  EXPECT_EQ(a->EdgeSharedWith(b->ObjectId(), 0), 1);
  EXPECT_EQ(b->EdgeSharedWith(a->ObjectId(), 1), 1);
  EXPECT_EQ(a->EdgeSharedWith(b->ObjectId(), 2), 0) << "one shared vertex does not make an edge";
  EXPECT_EQ(a->EdgeSharedWith(c->ObjectId(), 0), 0);
  EXPECT_EQ(c->EdgeSharedWith(a->ObjectId(), 3), 0);

  // The model's walk: the start surface in the set, every visit mark clear (fresh surfaces).
  KxObjectIdSet set(0, 19);
  set.Add(a->ObjectId());
  a->CollectConnectedSurfaces(set);
  EXPECT_TRUE(set.Contains(a->ObjectId()));
  EXPECT_TRUE(set.Contains(b->ObjectId()));
  EXPECT_FALSE(set.Contains(c->ObjectId()));
}

TEST_F(KxCVSurfaceTest, MakingADependentSurfaceFreeReplacesItByACVSurfaceOfItsShape) {
  auto shape = cvsurfacetest::Wavy();
  surfacetest::TestSurface* dependent = NewSurface(shape.get());
  dependent->SetName(L"Dep");
  // The name, side and material are set to values other than the defaults, so that the checks
  // below can tell whether the replacement took them over.
  dependent->SetFlipNormal(1);
  dependent->SetMaterialId(4);
  ReferenceTarget* id = dependent->MakeNonDependent(0);
  ASSERT_NE(id, nullptr);
  auto* free = KxCVSurface::Cast(model->GetObject(id));
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(std::wstring(free->Name()), L"Dep");
  EXPECT_EQ(free->FlipNormal(), 1);
  EXPECT_EQ(free->MaterialId(), 4);
  // The shape has 6 rows of 5 vertices, so 30 shows that its control grid was taken over rather
  // than refitted with another count.
  EXPECT_EQ(free->EditableCVCount(), 30);
  EXPECT_LE(PointAt(free, 0.37, 0.81).distanceTo([&] {
    TqGePoint3d p;
    shape->Evaluate(0.37, 0.81, p);
    return p;
  }()),
            1e-12);
  // The replacement must not leave the dependent surface behind in the model.
  EXPECT_EQ(ObjectsOf<surfacetest::TestSurface>(model).size(), 0u);
}

// --- Persistence -------------------------------------------------------------------------------------

TEST_F(KxCVSurfaceTest, FusedAndKeyedVerticesAndTheModeRoundTripThroughAScene) {
  auto shape = cvsurfacetest::Wavy();
  KxCVSurface* a = MakeSurface(*shape, L"A");
  KxCVSurface* b = MakeSurface(*surfacetest::FlatPatch(), L"B");
  // Set first: turning the mode on rebuilds every vertex.
  a->AutoReparameterize(0, Kx::AutoReParamChordLength);
  Fuse({{a, 5, 4}, {b, 0, 0}});
  KxCV* keyed = Vertex(b, 2, 2);
  keyed->CreateControllers();
  keyed->SetCV(0, ZqControlVertex(1, 2, 3, 1));
  // The reference points are taken after the fuse and the keyed edit, since both can change the
  // shapes. What is compared after loading is the state as saved.
  const TqGePoint3d aMid = PointAt(a, 0.4, 0.6), bMid = PointAt(b, 0.5, 0.5);
  const std::vector<double> knots = a->Record()->KnotsU();

  KxModel* loaded = SavedAndLoaded();
  ASSERT_NE(loaded, nullptr);
  auto surfaces = ObjectsOf<KxCVSurface>(loaded);
  ASSERT_EQ(surfaces.size(), 2u);
  // The surfaces are told apart by name because the order of objects in the loaded model is not
  // assumed.
  KxCVSurface* la = std::wstring(surfaces[0]->Name()) == L"A" ? surfaces[0] : surfaces[1];
  KxCVSurface* lb = la == surfaces[0] ? surfaces[1] : surfaces[0];
  EXPECT_EQ(la->AutoReparameterize(), Kx::AutoReParamChordLength) << "a stored 1 stays chord length";
  EXPECT_EQ(la->Record()->KnotsU(), knots);
  EXPECT_LE(PointAt(la, 0.4, 0.6).distanceTo(aMid), 1e-12);
  EXPECT_LE(PointAt(lb, 0.5, 0.5).distanceTo(bMid), 1e-12);
  // Equal ids mean that the vertex came back as one object with two users, not as two copies that
  // happen to coincide.
  EXPECT_EQ(la->CVIdAt(5, 4), lb->CVIdAt(0, 0));
  KxCV* shared = KxCV::Cast(loaded->GetObject(lb->CVIdAt(0, 0)));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->OwnerCount(), 2);
  KxCV* lkeyed = KxCV::Cast(loaded->GetObject(lb->CVIdAt(2, 2)));
  ASSERT_NE(lkeyed, nullptr);
  EXPECT_NE(lkeyed->PointController(), nullptr);
  // Moving the shared vertex checks that the loaded surface is told of the change. The point
  // checked just before left a built surface in its cache.
  shared->SetCV(0, ZqControlVertex(3, 3, 9, 1));
  EXPECT_LE(PointAt(lb, 0, 0).distanceTo(TqGePoint3d(3, 3, 9)), 1e-12);
  EXPECT_EQ(lb->InsertUCV(0, 0.5), Kx::Success) << "the loaded surface edits";
}

// A record chunk written by hand: nU, nV, has vertices, then (optional vertices) orders, knot counts,
// knots and periodic flags.
std::vector<uint8_t> RecordBytes(int32_t nU, int32_t nV, int32_t orderU, int32_t orderV,
                                 std::vector<double> ku, std::vector<double> kv, int32_t kuCount = -1,
                                 int32_t periodic = 0) {
  ChunkWriter w;
  w.StartChunk(kKxNurbsSurfaceDataChunk);
  w.WriteInt32(nU);
  w.WriteInt32(nV);
  // The flag says that no vertices follow, so the reader goes straight on to the orders.
  w.WriteInt32(0);
  w.WriteInt32(orderU);
  w.WriteInt32(orderV);
  // A kuCount of zero or more replaces the real size in the stream while the knots written stay
  // the same. With seven knots and a kuCount of 8, the record claims one knot more than was
  // written.
  w.WriteInt32(kuCount >= 0 ? kuCount : static_cast<int32_t>(ku.size()));
  w.WriteInt32(static_cast<int32_t>(kv.size()));
  for (double k : ku) w.WriteBytes(&k, sizeof k, nullptr);
  for (double k : kv) w.WriteBytes(&k, sizeof k, nullptr);
  w.WriteInt32(periodic);
  w.WriteInt32(0);
  w.FinishChunk();
  return w.TakeBytes();
}

TEST(NurbsSurfaceDataTest, DamagedRecordsFailAndLeaveTheRecordAsItWas) {
  const std::vector<double> k4 = {0, 0, 0, 0, 1, 1, 1, 1};
  {
    // The undamaged record is loaded first. If the helper wrote a wrong layout, the cases below
    // would be rejected for that reason and prove nothing.
    const std::vector<uint8_t> good = RecordBytes(4, 4, 4, 4, k4, k4);
    ChunkReader r(good);
    NurbsSurfaceData record;
    ASSERT_EQ(record.Load(&r), IOResultOk);
    EXPECT_EQ(record.NumU(), 4);
    EXPECT_EQ(record.KnotsV(), k4);
  }
  // Each case spoils one property of a valid 4 x 4 record of order 4, which needs 4 + 4 = 8 knots
  // in each direction. The fifth entry is replaced by its index below, so inserting or reordering
  // cases means adjusting that index.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"negative count", RecordBytes(-4, 4, 4, 4, k4, k4)},
      {"zero count", RecordBytes(4, 0, 4, 4, k4, k4)},
      {"count beyond 16 bits", RecordBytes(40000, 4, 4, 4, k4, k4)},
      {"huge knot count", RecordBytes(4, 4, 4, 4, k4, k4, 0x7FFFFFF0)},
      {"more knots than the chunk holds", RecordBytes(4, 4, 4, 4, k4, k4, 8 + 0)},
      {"knot count beyond count + order", RecordBytes(4, 4, 4, 4, {0, 0, 0, 0, 0, 1, 1, 1, 1}, k4)},
      {"order below 2", RecordBytes(4, 4, 1, 4, k4, k4)},
      {"decreasing knots", RecordBytes(4, 4, 4, 4, {0, 0, 0, 0, 1, 1, 0.5, 1}, k4)},
      {"non-finite knot", RecordBytes(4, 4, 4, 4, {0, 0, 0, 0, NAN, 1, 1, 1}, k4)},
      {"periodic flag 7", RecordBytes(4, 4, 4, 4, k4, k4, -1, 7)},
  };
  // The chunk-size case: the U knot count claims one more knot than written.
  cases[4].bytes = RecordBytes(4, 4, 4, 4, {0, 0, 0, 0, 1, 1, 1}, {}, 8);
  for (const Case& c : cases) {
    ChunkReader r(c.bytes);
    NurbsSurfaceData record;
    EXPECT_NE(record.Load(&r), IOResultOk) << c.what;
    // A newly made record has zero counts and no knots. Finding it like that after a failed load
    // shows that values read before the error were not stored.
    EXPECT_EQ(record.NumU(), 0) << c.what;
    EXPECT_TRUE(record.KnotsU().empty()) << c.what;
  }
}

// A scene whose grid does not match its record fails to load.
TEST_F(KxCVSurfaceTest, AGridOfOtherCountsThanTheRecordFailsTheLoad) {
  MakeSurface(*surfacetest::FlatPatch());
  std::vector<uint8_t> bytes;
  std::string text;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &text)) << text;
  // The grid chunk: id 1234, a 64-bit length, then int32 4 and int32 4; made 4 x 3.
  int patched = 0;
  // The pattern takes 2 + 8 + 4 + 4 = 18 bytes, so the bound keeps each index inside the data. The
  // id 1234 is 0x04D2, stored low byte first as D2 04, and the two counts follow at offsets 10 and
  // 14.
  for (size_t at = 0; at + 18 <= bytes.size(); ++at) {
    if (bytes[at] == 0xD2 && bytes[at + 1] == 0x04 && bytes[at + 10] == 4 && bytes[at + 11] == 0 &&
        bytes[at + 14] == 4 && bytes[at + 15] == 0) {
      bytes[at + 14] = 3;
      ++patched;
    }
  }
  // Exactly one match shows that the grid chunk was changed and nothing else. With none, the scene
  // would be undamaged; with more, the failed load could have another cause.
  ASSERT_EQ(patched, 1);
  EXPECT_EQ(SceneFile::Load(bytes, &text), nullptr);
}

// Damage at every few bytes of a scene of CV surfaces: the load fails, or what it gives builds, draws,
// edits and deletes without touching what is not there.
TEST_F(KxCVSurfaceTest, ADamagedSceneLoadsNothingBrokenOrNothingAtAll) {
  KxCVSurface* a = MakeSurface(*cvsurfacetest::Wavy(), L"A");
  MakeSurface(*surfacetest::FlatPatch(), L"B");
  a->AutoReparameterize(0, Kx::AutoReParamUniform);
  std::vector<uint8_t> bytes;
  std::string text;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &text)) << text;
  // Each cut is a proper prefix of the scene, and a scene that stops early must give null rather
  // than a partial model.
  for (size_t cut = 8; cut < bytes.size(); cut += 97)
    EXPECT_EQ(SceneFile::Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), &text), nullptr)
        << cut;
  for (size_t at = 0; at < bytes.size(); at += 7) {
    std::vector<uint8_t> damaged = bytes;
    // The mask is not zero, so the byte at this place is certain to change.
    damaged[at] ^= 0x5A;
    ReferenceTarget* root = SceneFile::Load(damaged, &text);
    // A refused load is a valid outcome. What follows applies to damage that the loader let
    // through.
    if (root == nullptr) continue;
    // The holder is local to the round: it keeps the loaded scene alive during the edits and lets
    // go of it before the next damaged copy is tried.
    ReferenceHolder keep;
    keep.Add(root);
    auto* loaded = dynamic_cast<KxModel*>(root);
    if (loaded == nullptr) continue;
    for (KxCVSurface* s : ObjectsOf<KxCVSurface>(loaded)) {
      // The results are ignored because a null surface or a refused edit is acceptable for damaged
      // data. The deletion comes last, since s must not be used after it.
      SurfaceAt(s);
      s->GetMesh(0, KxMeshView);
      for (int k = 0; k < s->EditableCVCount(); ++k) s->EditableCVPoint(0, k);
      s->InsertUCV(0, 0.5);
      s->SetClosedInV(1);
      loaded->DeleteObject(0, s->ObjectId(), nullptr, 1);
    }
  }
}

}  // namespace
