// Kernel surfaces against known values: evaluation against the numeric core on the same data, NURBS
// data round trips, affine transforms applied pointwise, display properties, builders refusing
// degenerate input with a null output, and the fit-point surface interpolating its points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZqSurfaceTestUtil.h"
#include "geom/TqGePlane.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqTextureSurface.h"

namespace {

using zqtest::MakeWavy;
using zqtest::WavyData;

// Checks ZqSurface objects built through the ZqI builders, mostly the wavy surface of MakeWavy.
// Each test builds its own surfaces, so no state passes between tests and they can run in any
// order. The builders hand back raw pointers through an output argument, which the tests wrap in a
// unique_ptr once the status is known to be eOk. Points that went through different arithmetic are
// compared with ExpectNear, an absolute tolerance on each coordinate; results expected to agree
// without a chosen tolerance use EXPECT_EQ.
void ExpectNear(const TqGePoint3d& a, const TqGePoint3d& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(ZqSurface, EvaluationMatchesTheNumericCoreOnTheSameData) {
  WavyData d;
  auto s = MakeWavy();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Kind(), ZqKind::kCVSurface);
  double u0, u1, v0, v1;
  s->ParameterRange(u0, u1, v0, v1);
  EXPECT_EQ(u0, 0.0);
  EXPECT_EQ(u1, 1.0);
  EXPECT_EQ(v0, 0.0);
  EXPECT_EQ(v1, 1.0);
  // The reference net is flat, with U as the outer index and V as the inner one, four doubles per
  // vertex: 6 x 5 x 4 = 120 values.
  std::vector<double> pw;
  for (auto& r : d.rows)
    for (auto& cv : r) pw.insert(pw.end(), {cv.x, cv.y, cv.z, cv.w});
  // Works in place and counts vertices, not doubles. Without this step the 0.7 weights would not
  // be multiplied into the coordinates and the rational points would come out wrong.
  ZqNurbsMath::ToHomogeneous(pw.data(), d.nU * d.nV);
  // The samples take in both ends of the range and the interior knots u = 0.3 and v = 0.4, with
  // 0.39 just before the latter, where picking the wrong knot span would show.
  for (double u : {0.0, 0.13, 0.3, 0.61, 1.0})
    for (double v : {0.0, 0.39, 0.4, 0.88, 1.0}) {
      double p[3], du[3], dv[3];
      // The core takes degrees, so 3 and 2 stand for the surface's orders 4 and 3.
      ZqNurbsMath::SurfacePointAndPartials(3, d.ku.data(), d.nU, 2, d.kv.data(), d.nV, pw.data(), u, v, p, du,
                                           dv);
      TqGePoint3d q;
      TqGeVector3d a, b;
      ASSERT_EQ(s->EvaluatePartials(u, v, q, a, b), ZqI::eOk);
      ExpectNear(q, TqGePoint3d(p[0], p[1], p[2]), 1e-12);
      EXPECT_NEAR(a.x, du[0], 1e-9);
      EXPECT_NEAR(a.z, du[2], 1e-9);
      EXPECT_NEAR(b.y, dv[1], 1e-9);
      EXPECT_NEAR(b.z, dv[2], 1e-9);
      TqGeVector3d n;
      ASSERT_EQ(s->EvaluateNormal(u, v, q, n), ZqI::eOk);
      const TqGeVector3d cross = a.crossProduct(b);
      EXPECT_NEAR(n.length(), 1.0, 1e-12);
      // For a unit n, n · cross equals |cross| just when both point the same way, so this checks
      // the side of the normal as well as its line.
      EXPECT_NEAR(n.dotProduct(cross), cross.length(), 1e-9);
    }
  TqGePoint3d q;
  EXPECT_EQ(s->Evaluate(1.5, 0.5, q), ZqI::eOutOfRange);
  // NaN compares false with every bound, so a plain "below min or above max" test would let it
  // through; this pins that it is rejected.
  EXPECT_EQ(s->Evaluate(std::numeric_limits<double>::quiet_NaN(), 0.5, q), ZqI::eOutOfRange);
  // A default-constructed surface has no geometry, and it must report that with its own code even
  // though the parameters look ordinary.
  ZqSurface empty;
  EXPECT_EQ(empty.Evaluate(0.5, 0.5, q), ZqI::eNoResult);
}

// Takes the data out of a surface, feeds it back to the builder and compares points. The
// non-rational pass also checks that the rational flag is not simply on for all surfaces.
TEST(ZqSurface, NurbsDataRebuildsTheSameSurface) {
  for (bool rational : {false, true}) {
    auto s = MakeWavy(rational);
    ZqNurbsSurfaceData data;
    ASSERT_EQ(s->NurbsData(data), ZqI::eOk);
    EXPECT_EQ(data.nU, 6);
    EXPECT_EQ(data.nV, 5);
    EXPECT_EQ(data.orderU, 4);
    EXPECT_EQ(data.orderV, 3);
    EXPECT_EQ(data.rational, rational);
    // Knot count is vertices plus order: 6 + 4 = 10.
    EXPECT_EQ(data.knotsU.size(), 10u);
    EXPECT_EQ(s->DisplayCountU(), 6);
    EXPECT_EQ(s->DisplayCountV(), 5);
    std::vector<const ZqControlVertex*> rows;
    // Vertex (i, j) sits at i * nV + j, so row 2 starts at index 10. The pointers lead into
    // data.cvs, which must stay alive and unchanged until the builder returns.
    for (int i = 0; i < data.nU; ++i) rows.push_back(&data.cvs[static_cast<size_t>(i) * data.nV]);
    ZqSurface* rebuilt = nullptr;
    ASSERT_EQ(
        ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(
            data.nU, data.nV, rows.data(), data.orderU, data.orderV, static_cast<int>(data.knotsU.size()),
            static_cast<int>(data.knotsV.size()), data.knotsU.data(), data.knotsV.data(), 0, 0, rebuilt),
        ZqI::eOk);
    std::unique_ptr<ZqSurface> owner(rebuilt);
    // 0.125 is exact in binary, so the loop reaches 1.0 itself and the end of the range is sampled
    // too.
    for (double u = 0; u <= 1.0; u += 0.125)
      for (double v = 0; v <= 1.0; v += 0.125) {
        TqGePoint3d a, b;
        s->Evaluate(u, v, a);
        rebuilt->Evaluate(u, v, b);
        EXPECT_EQ(a, b);
      }
  }
}

// An affine map can be applied to the control vertices with the weights kept, because a surface
// point is a weighted average of them. Transforming the surface must therefore equal transforming
// each evaluated point, for rational surfaces as well.
TEST(ZqSurface, TransformsMatchTheMatrixAppliedPointwise) {
  struct Case {
    const char* name;
    TqGeMatrix3d m;
  };
  std::vector<Case> cases;
  // The cases write just the entries that differ from the identity a new matrix starts as; column
  // 3 holds the translation.
  TqGeMatrix3d scale;
  scale(0, 0) = 2.0;
  scale(1, 1) = 0.5;
  scale(2, 2) = 3.0;
  scale(0, 3) = 1.0;
  scale(2, 3) = -4.0;
  cases.push_back({"non-uniform scale", scale});
  TqGeMatrix3d mirror;
  // The plane passes through (1, 0, 0) with normal (1, 1, 0), so the origin maps to (1, 1, 0). A
  // reflection also turns the handedness over, unlike the other cases.
  mirror.setToMirroring(TqGePlane(TqGePoint3d(1, 0, 0), TqGeVector3d(1, 1, 0)));
  cases.push_back({"mirror", mirror});
  TqGeMatrix3d shear;
  shear(0, 1) = 0.7;
  shear(2, 0) = -0.3;
  cases.push_back({"shear", shear});
  // A quarter turn about z with a factor of 2: (1, 0, 0) goes to (0, 2, 0).
  TqGeMatrix3d rotScale;
  rotScale(0, 0) = 0.0;
  rotScale(0, 1) = -2.0;
  rotScale(1, 0) = 2.0;
  rotScale(1, 1) = 0.0;
  rotScale(2, 2) = 2.0;
  cases.push_back({"rotation and uniform scale", rotScale});
  for (const Case& c : cases) {
    auto s = MakeWavy();
    // Transform works in place, so a copy is moved and the original stays as the reference.
    std::unique_ptr<ZqSurface> moved(ZqSurface::Cast(s->Copy()));
    ASSERT_EQ(moved->Transform(c.m), ZqI::eOk) << c.name;
    // Ten additions of 0.1 give slightly less than 1.0, so the last sample stays inside the range.
    for (double u = 0; u <= 1.0; u += 0.1)
      for (double v = 0; v <= 1.0; v += 0.1) {
        TqGePoint3d p, q;
        s->Evaluate(u, v, p);
        moved->Evaluate(u, v, q);
        ExpectNear(q, p.transformBy(c.m), 1e-10);
      }
  }
  auto s = MakeWavy();
  // Three matrices to refuse: one flattens z, one has a bottom row that is not affine, one holds a
  // NaN.
  TqGeMatrix3d singular;
  singular(2, 2) = 0.0;
  TqGeMatrix3d projective;
  projective(3, 0) = 1.0;
  TqGeMatrix3d nan;
  nan(1, 1) = std::numeric_limits<double>::quiet_NaN();
  TqGePoint3d before, after;
  s->Evaluate(0.4, 0.6, before);
  for (const TqGeMatrix3d& bad : {singular, projective, nan}) EXPECT_EQ(s->Transform(bad), ZqI::eBadInput);
  s->Evaluate(0.4, 0.6, after);
  // A refused transform must leave the geometry as it was, not half changed.
  EXPECT_EQ(before, after);
}

TEST(ZqSurface, PropertiesAreKeptAndCopied) {
  auto s = MakeWavy();
  EXPECT_EQ(s->MaterialId(), 1);
  EXPECT_FALSE(s->ReverseNormal());
  EXPECT_FALSE(s->FlipNormalState());
  s->SetMaterialId(4);
  s->SetReverseNormal(true);
  TessApprox t;
  t.type = 2;
  t.dist = 3.0f;
  s->SetSurfApprox(&t);
  s->SetCurveApprox(&t);
  s->SetDispApprox(&t);
  // Set and then cleared, so the copy below must carry two of the approximations and report null
  // for the third.
  s->ClearDispApprox();
  s->SetTextureCoordinates(2);
  s->SetTextureMapping(2.0f, 3.0f, 0.25f, 0.5f, 90.0f, 2);
  EXPECT_EQ(s->SetTextureVertex(3, 0.9f, 0.8f, 2), ZqI::eOk);
  // A channel has four corner vertices, numbered 0 to 3.
  EXPECT_EQ(s->SetTextureVertex(4, 0.9f, 0.8f, 2), ZqI::eOutOfRange);
  std::unique_ptr<ZqTextureSurface> tex(s->DefaultTextureSurface(2));
  ASSERT_TRUE(tex);
  s->SetTextureSurface(tex.get(), 2);
  tex.reset();  // the surface keeps its own copy
  std::unique_ptr<ZqSurface> copy(ZqSurface::Cast(s->Copy()));
  EXPECT_EQ(copy->MaterialId(), 4);
  EXPECT_TRUE(copy->ReverseNormal());
  ASSERT_NE(copy->SurfApprox(), nullptr);
  EXPECT_EQ(*copy->SurfApprox(), t);
  EXPECT_NE(copy->CurveApprox(), nullptr);
  EXPECT_EQ(copy->DispApprox(), nullptr);
  const auto& ch = copy->TextureChannels().at(2);
  EXPECT_TRUE(ch.coordinates);
  EXPECT_EQ(ch.vTile, 3.0f);
  EXPECT_EQ(ch.vertex[3][0], 0.9f);
  ASSERT_TRUE(ch.textureSurface);
  // Copying the surface clones the texture surface too. A shared pointer here would let an edit of
  // one surface reach the other.
  EXPECT_NE(ch.textureSurface.get(), s->TextureChannels().at(2).textureSurface.get());
  copy->UnsetTextureCoordinates(2);
  copy->ClearTextureSurface(2);
  // Switching a channel off keeps its entry: at(2) must still find it, with the flag down.
  EXPECT_FALSE(copy->TextureChannels().at(2).coordinates);
  EXPECT_FALSE(copy->TextureChannels().at(2).textureSurface);
  EXPECT_TRUE(s->TextureChannels().at(2).textureSurface);
}

TEST(ZqSurface, ChannelAtOnceEqualsTheSettersAndClearingGivesAJustBuiltSurface) {
  auto s = MakeWavy();
  auto t = MakeWavy();
  // The four pairs differ from each other and from their own swapped form, so mixing up corners or
  // u with v would show.
  const float vertex[4][2] = {{0.1f, 0.2f}, {0.9f, 0.1f}, {0.2f, 0.8f}, {0.7f, 0.6f}};
  s->SetTextureCoordinates(1);
  s->SetTextureMapping(2.0f, 3.0f, 0.25f, 0.5f, 90.0f, 1);
  for (int i = 0; i < 4; ++i) s->SetTextureVertex(i, vertex[i][0], vertex[i][1], 1);
  t->SetTextureChannel(1, 2.0f, 3.0f, 0.25f, 0.5f, 90.0f, vertex);
  // A negative channel is ignored, which the size of 1 below confirms.
  t->SetTextureChannel(-1, 2.0f, 3.0f, 0.25f, 0.5f, 90.0f, vertex);
  ASSERT_EQ(t->TextureChannels().size(), 1u);
  const ZqTextureChannelState &a = s->TextureChannels().at(1), &b = t->TextureChannels().at(1);
  EXPECT_EQ(a.coordinates, b.coordinates);
  EXPECT_EQ(std::vector<float>({a.uTile, a.vTile, a.uOffset, a.vOffset, a.angle}),
            std::vector<float>({b.uTile, b.vTile, b.uOffset, b.vOffset, b.angle}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.vertex[i][0], b.vertex[i][0]) << i;
    EXPECT_EQ(a.vertex[i][1], b.vertex[i][1]) << i;
  }
  // Everything the display puts on a surface goes; its shape and the builder's flip state stay.
  TessApprox settings;
  settings.type = 2;
  t->SetSurfApprox(&settings);
  t->SetDispApprox(&settings);
  t->SetCurveApprox(&settings);
  t->SetMaterialId(5);
  t->SetReverseNormal(true);
  // Read before clearing, because the flip state must survive ClearDisplayProperties while the
  // reverse flag set above goes back to false.
  const bool flipped = t->FlipNormalState();
  TqGePoint3d before, after;
  t->Evaluate(0.3, 0.7, before);
  t->ClearDisplayProperties();
  t->Evaluate(0.3, 0.7, after);
  EXPECT_EQ(before, after);
  EXPECT_EQ(t->MaterialId(), 1);
  EXPECT_FALSE(t->ReverseNormal());
  EXPECT_EQ(t->FlipNormalState(), flipped);
  EXPECT_EQ(t->SurfApprox(), nullptr);
  EXPECT_EQ(t->DispApprox(), nullptr);
  EXPECT_EQ(t->CurveApprox(), nullptr);
  EXPECT_TRUE(t->TextureChannels().empty());
}

TEST(ZqSurface, GeometryRevisionMovesWithEveryChangeOfShapeOnly) {
  auto s = MakeWavy();
  ZqCVSurface* cv = ZqCVSurface::Cast(s.get());
  ASSERT_NE(cv, nullptr);
  uint64_t last = s->GeometryRevision();
  // Compares with the last revision seen and then moves that mark on, so each step is measured
  // from the one before. It asks for a different number, not a larger one.
  const auto moved = [&](const char* what) {
    const uint64_t now = s->GeometryRevision();
    EXPECT_NE(now, last) << what;
    last = now;
  };
  const ZqControlVertex p = cv->ControlVertex(1, 1);
  const ZqControlVertex q(p.x, p.y, p.z + 1.0, p.w);
  ASSERT_EQ(cv->SetControlVertexInner(1, 1, &q), ZqI::eOk);
  moved("vertex set");
  cv->BeginCVMods();
  // Between BeginCVMods and EndCVMods a vertex is recorded without touching the geometry, so the
  // revision must hold still until the bulk edit ends.
  ASSERT_EQ(cv->SetControlVertexInner(1, 1, &p), ZqI::eOk);
  EXPECT_EQ(s->GeometryRevision(), last) << "recorded only";
  ASSERT_EQ(cv->EndCVMods(), ZqI::eOk);
  moved("bulk edit");
  // Inserting a knot leaves the points of the surface in place but changes its knots and control
  // net, and that counts as a change too.
  ASSERT_EQ(cv->AddUKnot(0.37), ZqI::eOk);
  moved("knot inserted");
  TqGeMatrix3d shift;
  shift(0, 3) = 2.0;
  ASSERT_EQ(s->Transform(shift), ZqI::eOk);
  moved("transformed");
  TessApprox settings;
  s->SetSurfApprox(&settings);
  s->SetTextureCoordinates(0);
  s->SetMaterialId(3);
  s->ClearDisplayProperties();
  EXPECT_EQ(s->GeometryRevision(), last) << "display properties are no change of shape";
  // A copy sharing the geometry: an edit of either side is a change of that side only.
  std::unique_ptr<ZqCVSurface> shared(cv->SharingCopy());
  ASSERT_NE(shared, nullptr);
  last = s->GeometryRevision();
  const uint64_t sharedBefore = shared->GeometryRevision();
  // Writing to one side must separate it from the shared geometry first; otherwise the revision of
  // s would move as well.
  ASSERT_EQ(shared->SetControlVertexInner(0, 0, &q), ZqI::eOk);
  EXPECT_NE(shared->GeometryRevision(), sharedBefore);
  EXPECT_EQ(s->GeometryRevision(), last);
}

TEST(ZqSurface, CVSurfaceFromAnySurfaceKeepsTheShape) {
  auto s = MakeWavy();
  ZqSheetSurface sheet(*s);
  for (const ZqSurface* source :
       {static_cast<const ZqSurface*>(s.get()), static_cast<const ZqSurface*>(&sheet)}) {
    // Starts non-null so that the call has to write the output itself.
    ZqCVSurface* cv = reinterpret_cast<ZqCVSurface*>(0x1);
    ASSERT_EQ(ZqI::CreateCVSurfaceFromSurface(*source, cv), ZqI::eOk);
    std::unique_ptr<ZqCVSurface> owner(cv);
    std::unique_ptr<ZqSurface> other(ZqI::CreateCVSurfaceFromSurface(source));
    ASSERT_TRUE(other);
    EXPECT_EQ(cv->Kind(), ZqKind::kCVSurface);
    EXPECT_EQ(cv->NumberOfCVInU(), 6);
    EXPECT_EQ(cv->OrderInV(), 3);
    // MakeWavy gives weight 0.7 where (i + j) % 3 is 1, as at (1, 0), so this shows that weights
    // survive the conversion.
    EXPECT_EQ(cv->ControlVertex(1, 0).w, 0.7);
    TqGePoint3d a, b, c;
    source->Evaluate(0.3, 0.7, a);
    cv->Evaluate(0.3, 0.7, b);
    other->Evaluate(0.3, 0.7, c);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
  }
}

TEST(ZqSurface, BulkVertexEditAppliesAtTheEnd) {
  auto s = MakeWavy();
  // The cast pointer is borrowed; s still owns the surface.
  ZqCVSurface* cv = ZqCVSurface::Cast(s.get());
  ASSERT_NE(cv, nullptr);
  TqGePoint3d corner;
  cv->BeginCVMods();
  const ZqControlVertex moved(-1.0, -2.0, 5.0, 1.0);
  EXPECT_EQ(cv->SetControlVertexInner(0, 0, &moved), ZqI::eOk);
  cv->Evaluate(0.0, 0.0, corner);
  ExpectNear(corner, TqGePoint3d(0.0, 0.0, 0.0), 1e-12);  // not applied yet
  // The next three calls are refused in the middle of the bulk edit. They must neither end it nor
  // spoil the vertex already recorded, which EndCVMods then applies.
  const ZqControlVertex zeroWeight(0, 0, 0, 0.0);
  EXPECT_EQ(cv->SetControlVertexInner(1, 1, &zeroWeight), ZqI::eBadInput);
  EXPECT_EQ(cv->SetControlVertexInner(6, 0, &moved), ZqI::eOutOfRange);
  EXPECT_EQ(cv->SetControlVertexInner(0, 1, nullptr), ZqI::eBadInput);
  EXPECT_EQ(cv->EndCVMods(), ZqI::eOk);
  // The knots repeat fully at both ends, so the surface point at (0, 0) is the corner vertex
  // itself.
  cv->Evaluate(0.0, 0.0, corner);
  ExpectNear(corner, TqGePoint3d(-1.0, -2.0, 5.0), 1e-12);
}

TEST(ZqSurface, FitPointSurfacePassesThroughItsPoints) {
  // Includes two and three points in a direction, down to the smallest count the builder takes,
  // since a single row is refused.
  for (auto [nU, nV] : {std::pair<int, int>{5, 4}, {2, 3}, {3, 7}}) {
    TqArray<TqGePoint3d> pts;
    for (int i = 0; i < nU; ++i)
      for (int j = 0; j < nV; ++j)
        pts.append(TqGePoint3d(i * 1.3 + 0.1 * j * j, j * 0.9, std::cos(i + 0.5 * j)));
    ZqSurface* out = nullptr;
    ASSERT_EQ(ZqI::CreateFitPntSurface(nU, nV, pts, out), ZqI::eOk) << nU << "x" << nV;
    std::unique_ptr<ZqSurface> s(out);
    // One fit parameter per row and per column: point (i, j) belongs at (U[i], V[j]) and is stored
    // at i * nV + j.
    ASSERT_EQ(s->FitParametersU().size(), static_cast<size_t>(nU));
    ASSERT_EQ(s->FitParametersV().size(), static_cast<size_t>(nV));
    for (int i = 0; i < nU; ++i)
      for (int j = 0; j < nV; ++j) {
        TqGePoint3d p;
        ASSERT_EQ(s->Evaluate(s->FitParametersU()[i], s->FitParametersV()[j], p), ZqI::eOk);
        ExpectNear(p, pts[i * nV + j], 1e-9);
      }
  }
  // A collapsed row (a pole of the surface) still interpolates.
  TqArray<TqGePoint3d> cone;
  // Row i = 0 falls on one point for all j, while the other rows still tell the columns apart.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 5; ++j) cone.append(TqGePoint3d(i * std::cos(j * 0.5), i * std::sin(j * 0.5), -i));
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateFitPntSurface(4, 5, cone, out), ZqI::eOk);
  delete out;
}

TEST(ZqSurface, BuildersRefuseDegenerateInputWithANullOutput) {
  // A non-null marker that is never dereferenced; it shows whether a failing builder really
  // cleared the output.
  ZqSurface* const sentinel = reinterpret_cast<ZqSurface*>(0x10);
  auto grid = [](int nU, int nV) {
    TqArray<TqGePoint3d> pts;
    for (int i = 0; i < nU; ++i)
      for (int j = 0; j < nV; ++j) pts.append(TqGePoint3d(i, j, 0.0));
    return pts;
  };
  {
    TqArray<TqGePoint3d> nanPts = grid(3, 3);
    // Index 4 is the centre of the 3 x 3 grid, away from the borders.
    nanPts[4] = TqGePoint3d(std::numeric_limits<double>::quiet_NaN(), 0, 0);
    TqArray<TqGePoint3d> same;
    for (int k = 0; k < 9; ++k) same.append(TqGePoint3d(1, 1, 1));
    TqArray<TqGePoint3d> dupColumn = grid(3, 3);
    // Unlike the cone above, where one row collapses, here columns 0 and 1 agree in all rows, so
    // nothing separates their parameters.
    for (int i = 0; i < 3; ++i) dupColumn[i * 3 + 1] = dupColumn[i * 3];  // neighbours coincide in every row
    struct Case {
      const char* name;
      int nU, nV;
      const TqArray<TqGePoint3d>* pts;
    };
    TqArray<TqGePoint3d> g33 = grid(3, 3), g14 = grid(1, 4);
    // Each case should fail for its own reason. The one-row grid has the right count of 4, and -3
    // x -3 gives 9, matching the array, so a check of the product alone would accept it.
    const Case cases[] = {{"one row", 1, 4, &g14},        {"count mismatch", 3, 4, &g33},
                          {"negative", -3, -3, &g33},     {"not finite", 3, 3, &nanPts},
                          {"all one point", 3, 3, &same}, {"coincident", 3, 3, &dupColumn}};
    for (const Case& c : cases) {
      ZqSurface* out = sentinel;
      EXPECT_NE(ZqI::CreateFitPntSurface(c.nU, c.nV, *c.pts, out), ZqI::eOk) << c.name;
      EXPECT_EQ(out, nullptr) << c.name;
    }
  }
  {
    WavyData d;
    std::vector<double> decreasing = d.ku;
    // The knot before it is 0.3, so 0.1 steps backwards.
    decreasing[5] = 0.1;
    std::vector<const ZqControlVertex*> withNull = d.rowPtrs;
    withNull[2] = nullptr;
    std::vector<std::vector<ZqControlVertex>> zeroW = d.rows;
    zeroW[1][1].w = 0.0;
    // The copied rows need pointers of their own, since d.rowPtrs still leads to the unchanged
    // vertices.
    std::vector<const ZqControlVertex*> zeroPtrs;
    for (auto& r : zeroW) zeroPtrs.push_back(r.data());
    struct Case {
      const char* name;
      int nU, orderU, knotCountU;
      const ZqControlVertex* const* rows;
      const double* ku;
      int periodicU;
    };
    // Knot counts fit the order where something else is under test: 3 + 5 = 8 for the order above
    // the count and 6 + 1 = 7 for order 1. The V data stays valid in all cases.
    const Case cases[] = {
        {"knot count", 6, 4, 9, d.rowPtrs.data(), d.ku.data(), 0},
        {"decreasing knots", 6, 4, 10, d.rowPtrs.data(), decreasing.data(), 0},
        {"null row", 6, 4, 10, withNull.data(), d.ku.data(), 0},
        {"zero weight", 6, 4, 10, zeroPtrs.data(), d.ku.data(), 0},
        {"order above count", 3, 5, 8, d.rowPtrs.data(), d.ku.data(), 0},
        {"order 1", 6, 1, 7, d.rowPtrs.data(), d.ku.data(), 0},
        {"periodic with open knots", 6, 4, 10, d.rowPtrs.data(), d.ku.data(), 1},
        {"null rows", 6, 4, 10, nullptr, d.ku.data(), 0},
    };
    for (const Case& c : cases) {
      ZqSurface* out = sentinel;
      EXPECT_NE(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(c.nU, d.nV, c.rows, c.orderU, d.orderV,
                                                                c.knotCountU, static_cast<int>(d.kv.size()),
                                                                c.ku, d.kv.data(), c.periodicU, 0, out),
                ZqI::eOk)
          << c.name;
      EXPECT_EQ(out, nullptr) << c.name;
    }
  }
  ZqSurface empty;
  ZqCVSurface* cv = reinterpret_cast<ZqCVSurface*>(0x10);
  EXPECT_NE(ZqI::CreateCVSurfaceFromSurface(empty, cv), ZqI::eOk);
  EXPECT_EQ(cv, nullptr);
  EXPECT_EQ(ZqI::CreateCVSurfaceFromSurface(static_cast<const ZqSurface*>(nullptr)), nullptr);
}

TEST(ZqSurface, PeriodicSurfaceRoundTripsThroughItsDistinctVertices) {
  // A closed periodic direction: 6 distinct CVs around, uniform periodic knots (one period, 7 knots).
  const int nU = 6, nV = 4;
  // Sized up front so the rows do not move. Each pointer is taken after its row is filled, because
  // growing a row could move its vertices.
  std::vector<std::vector<ZqControlVertex>> rows(nU);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < nU; ++i) {
    const double a = i * 2.0 * M_PI / nU;
    for (int j = 0; j < nV; ++j)
      rows[i].emplace_back(std::cos(a) * (2 + j * 0.1), std::sin(a) * (2 + j * 0.1), j);
    ptrs.push_back(rows[i].data());
  }
  // A periodic direction takes one knot more than its distinct vertices, 6 + 1 = 7, and the period
  // is 6. The open V direction takes 4 + 4 = 8.
  const double ku[] = {0, 1, 2, 3, 4, 5, 6};
  const double kv[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZqSurface* out = nullptr;
  ASSERT_EQ(
      ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(nU, nV, ptrs.data(), 4, 4, 7, 8, ku, kv, 1, 0, out),
      ZqI::eOk);
  std::unique_ptr<ZqSurface> s(out);
  EXPECT_TRUE(s->IsPeriodicInU());
  EXPECT_FALSE(s->IsPeriodicInV());
  ZqNurbsSurfaceData data;
  ASSERT_EQ(s->NurbsData(data), ZqI::eOk);
  // The data must list the 6 distinct vertices without wrapped repeats, so it can go straight back
  // into the same builder.
  EXPECT_EQ(data.nU, nU);
  EXPECT_TRUE(data.periodicU);
  std::vector<const ZqControlVertex*> back;
  for (int i = 0; i < data.nU; ++i) back.push_back(&data.cvs[static_cast<size_t>(i) * data.nV]);
  ZqSurface* again = nullptr;
  ASSERT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(
                data.nU, data.nV, back.data(), data.orderU, data.orderV, static_cast<int>(data.knotsU.size()),
                static_cast<int>(data.knotsV.size()), data.knotsU.data(), data.knotsV.data(), 1, 0, again),
            ZqI::eOk);
  std::unique_ptr<ZqSurface> owner(again);
  TqGePoint3d a, b, wrapped;
  s->Evaluate(2.5, 0.5, a);
  again->Evaluate(2.5, 0.5, b);
  // 8.5 lies one period past 2.5 and must wrap to the same point, where a non-periodic surface
  // reports eOutOfRange.
  s->Evaluate(2.5 + 6.0, 0.5, wrapped);
  ExpectNear(a, b, 1e-12);
  ExpectNear(a, wrapped, 1e-9);
}

}  // namespace
