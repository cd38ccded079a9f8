// Box3, Mesh and PolyShape: bounds, face flag packing, texture channels that follow the faces,
// copies that do not share data, and transformation.
#include <gtest/gtest.h>

#include "host/Box3.h"
#include "host/Matrix3.h"
#include "host/Mesh.h"
#include "host/PolyShape.h"

namespace {

// Makes a 2 by 1 rectangle of two triangles that share the diagonal from vertex 0 to vertex 2, the
// starting point for most of the mesh tests. The tests work on plain values: they change one
// object, then check its own state and that of copies taken earlier. Refused sizes and channel
// numbers are checked by their false result.
Mesh Quad() {
  Mesh m;
  m.SetNumVerts(4);
  m.SetVert(0, Point3(0, 0, 0));
  m.SetVert(1, Point3(2, 0, 0));
  m.SetVert(2, Point3(2, 1, 0));
  m.SetVert(3, Point3(0, 1, 0));
  m.SetNumFaces(2);
  m.Face(0).SetVerts(0, 1, 2);
  m.Face(1).SetVerts(0, 2, 3);
  return m;
}

TEST(Box3, StartsEmptyAndGrowsByPointsAndBoxes) {
  Box3 b;
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_FALSE(b.Contains(Point3()));
  EXPECT_EQ(b, Box3());
  // Adding an empty box must change nothing; the box stays empty.
  b += Box3();
  EXPECT_TRUE(b.IsEmpty());
  b += Point3(1, -2, 3);
  EXPECT_FALSE(b.IsEmpty());
  // One point makes a box of zero width that is still not empty, so width cannot serve as the test
  // for emptiness.
  EXPECT_EQ(b.Width(), Point3());
  // The corners are given with x out of order (4, then -1), yet the result must span both. In x,
  // the point at 1 joined with -1 to 4 gives -1 to 4.
  b += Box3(Point3(4, 0, 0), Point3(-1, 1, 5));
  EXPECT_EQ(b.pmin, Point3(-1, -2, 0));
  EXPECT_EQ(b.pmax, Point3(4, 1, 5));
  EXPECT_TRUE(b.Contains(Point3(4, 1, 5)));
  EXPECT_FALSE(b.Contains(Point3(4.5, 0, 0)));
  EXPECT_EQ(b.Center(), Point3(1.5, -0.5, 2.5));
  // A quarter turn takes (x, y) to (-y, x), so y from 0 to 1 becomes x from -1 to 0, and x from 0
  // to 2 becomes y from 0 to 2.
  const Box3 turned = Box3(Point3(0, 0, 0), Point3(2, 1, 1)).Transformed(RotateZMatrix(1.5707963f));
  EXPECT_NEAR(turned.pmin.x, -1, 1e-5);
  EXPECT_NEAR(turned.pmax.y, 2, 1e-5);
  EXPECT_TRUE(Box3().Transformed(TransMatrix(Point3(1, 1, 1))).IsEmpty());
}

TEST(Mesh, MaterialIndexAndEdgeVisibilityShareTheFlagsWord) {
  MeshFace f;
  f.SetEdgeVisFlags(true, false, true);
  f.SetMatID(0xABCD);
  // The material index fills the upper 16 bits and the edges the low ones: the first and third
  // edges give 1 + 4 = 5. Setting either part must leave the other alone.
  EXPECT_EQ(f.flags, 0xABCD0005u);
  f.SetEdgeVisFlags(false, true, false);
  EXPECT_EQ(f.GetMatID(), 0xABCD);
  EXPECT_FALSE(f.GetEdgeVis(0));
  EXPECT_TRUE(f.GetEdgeVis(1));
  EXPECT_FALSE(f.GetEdgeVis(3));
  f.SetMatID(0);
  EXPECT_EQ(f.flags, MeshFace::kEdgeVisB);
}

TEST(Mesh, TextureFacesFollowTheFaceCount) {
  Mesh m = Quad();
  ASSERT_TRUE(m.SetNumMapVerts(3, 4));
  EXPECT_TRUE(m.MapSupport(3));
  EXPECT_FALSE(m.MapSupport(0));
  m.MapFaces(3)[1].SetTVerts(0, 2, 3);
  ASSERT_TRUE(m.SetNumFaces(3, true));
  EXPECT_EQ(m.MapFaces(3)[1].t[2], 3u);
  // The face added by growing starts with texture indices of zero, while the earlier face keeps
  // its own.
  EXPECT_EQ(m.MapFaces(3)[2].t[0], 0u);
  m.Face(2).SetVerts(1, 2, 3);
  EXPECT_TRUE(m.IsValid());
  ASSERT_TRUE(m.SetMapSupport(7));
  EXPECT_NE(m.MapFaces(7), nullptr);
  // Turning a channel on gives it faces to match the mesh but no vertices yet.
  EXPECT_EQ(m.MapVerts(7), nullptr);
  EXPECT_EQ(m.MapChannels(), (std::vector<int>{3, 7}));
  EXPECT_FALSE(m.SetMapSupport(-1));
  EXPECT_FALSE(m.SetNumMapVerts(-2, 1));
  EXPECT_FALSE(m.SetNumFaces(-1));
  EXPECT_EQ(m.NumFaces(), 3);
  ASSERT_TRUE(m.SetMapSupport(3, false));
  EXPECT_EQ(m.NumMapVerts(3), 0);
  EXPECT_EQ(m.MapFaces(3), nullptr);
}

TEST(Mesh, IsValidCatchesIndicesPastTheArrays) {
  Mesh m = Quad();
  EXPECT_TRUE(m.IsValid());
  // With four vertices the last good index is 3, so 4 is the first one out of range.
  m.Face(1).v[2] = 4;
  EXPECT_FALSE(m.IsValid());
  m.Face(1).v[2] = 3;
  m.SetNumMapVerts(1, 2);
  m.MapFaces(1)[0].SetTVerts(0, 1, 1);
  // The channel has two vertices, so index 2 is one too far. The vertex indices were mended above,
  // which leaves the texture face as the only cause.
  m.MapFaces(1)[1].SetTVerts(0, 1, 2);
  EXPECT_FALSE(m.IsValid());
}

TEST(Mesh, CopyTransformAndBounds) {
  Mesh m = Quad();
  m.SetNumMapVerts(0, 1);
  m.MapVerts(0)[0] = Point3(0.5, 0.5, 0);
  Mesh copy;
  copy = m;
  m.Transform(TransMatrix(Point3(10, 0, 0)));
  EXPECT_EQ(m.Vert(1), Point3(12, 0, 0));
  // Texture vertices are not positions in space, so Transform leaves them as they were.
  EXPECT_EQ(m.MapVerts(0)[0], Point3(0.5, 0.5, 0));
  EXPECT_EQ(copy.Vert(1), Point3(2, 0, 0));
  EXPECT_EQ(copy.NumMapVerts(0), 1);
  const Box3 box = copy.BoundingBox();
  EXPECT_EQ(box.pmin, Point3(0, 0, 0));
  EXPECT_EQ(box.pmax, Point3(2, 1, 0));
  const Matrix3 scale = ScaleMatrix(Point3(1, 1, 1)) * TransMatrix(Point3(0, 0, 5));
  EXPECT_EQ(copy.BoundingBox(&scale).pmin, Point3(0, 0, 5));
  Mesh built(copy);
  EXPECT_EQ(built.NumFaces(), 2);
  copy.Clear();
  EXPECT_TRUE(copy.BoundingBox().IsEmpty());
  EXPECT_EQ(built.Face(1).v[2], 3u);
}

TEST(PolyShape, SetNumLinesZeroEmptiesAndAppendCopies) {
  PolyLine line;
  line.Append(PolyPt(Point3(0, 0, 0), 1024));
  line.Append(PolyPt(Point3(1, 0, 0), 1536, 2u << 16));
  line.Append(PolyPt(Point3(1, 1, 0), 1024));
  line.SetClosed(true);
  PolyShape shape;
  ASSERT_TRUE(shape.Append(line));
  // Changes the source after Append, to show that the shape holds its own points.
  line.Pt(0).p = Point3(9, 9, 9);
  EXPECT_EQ(shape.Line(0).Pt(0).p, Point3(0, 0, 0));
  EXPECT_TRUE(shape.Line(0).IsClosed());
  EXPECT_EQ(shape.Line(0).Pt(1).mtl, 2u << 16);

  PolyShape copy(shape);
  shape.Transform(TransMatrix(Point3(0, 0, 1)));
  EXPECT_EQ(shape.Line(0).Pt(2).p, Point3(1, 1, 1));
  EXPECT_EQ(copy.Line(0).Pt(2).p, Point3(1, 1, 0));
  EXPECT_EQ(copy.BoundingBox().pmax, Point3(1, 1, 0));

  ASSERT_TRUE(shape.SetNumLines(0, false));
  EXPECT_EQ(shape.NumLines(), 0);
  ASSERT_TRUE(copy.SetNumLines(3, true));
  EXPECT_EQ(copy.Line(0).NumPts(), 3);
  EXPECT_EQ(copy.Line(2).NumPts(), 0);
  ASSERT_TRUE(copy.SetNumLines(2, false));
  EXPECT_EQ(copy.Line(0).NumPts(), 0);
  EXPECT_FALSE(copy.SetNumLines(-1));
  shape = copy;
  EXPECT_EQ(shape, copy);
}

}  // namespace
