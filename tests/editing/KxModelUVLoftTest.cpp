// Rebuilding a surface as a UV-loft through the model: the networks of both forms (curve counts, kinds,
// shared crossings, curves lying on the old shape), name, flip-normal, the root of a trim chain, the
// input curves deleted on request, refusals, undo and redo.
#include <gtest/gtest.h>

#include "editing/EditingTestSupport.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxULoftSurface.h"
#include "surfaces/KxUVLoftSurface.h"
#include "surfaces/SurfaceTestObjects.h"
#include "surfaces/TrimSurfaceTestSupport.h"

namespace {

using editingtest::EditingFixture;

// Each test turns a surface made from one stored shape into a UV-loft through the model, then
// compares the resulting curves with points computed from that shape. The shape belongs to the
// fixture and not to the model, so it can still be asked for true positions after the source
// surface has been replaced. Surfaces and curves are looked up again from the id the request
// returned, and a failed cast shows which kind of curve was made.
class KxModelUVLoftTest : public EditingFixture {
 protected:
  KxModelUVLoftTest() : shape(surfacetest::CurvedPatch()) {}
  KxCVSurface* Patch(const wchar_t* name = L"Patch") {
    auto* s = new KxCVSurface(model, *shape);
    s->SetName(name);
    return s;
  }
  // The old shape at step (i of n - 1) in u and (j of m - 1) in v.
  TqGePoint3d On(int i, int n, int j, int m) const {
    double u0, u1, v0, v1;
    shape->ParameterRange(u0, u1, v0, v1);
    TqGePoint3d p;
    // Both n and m must be at least 2, since n - 1 and m - 1 are divisors. The product is already
    // a double when divided, so On(1, 3, 0, 2) lies halfway along u and at the start of v.
    shape->Evaluate(u0 + (u1 - u0) * i / (n - 1), v0 + (v1 - v0) * j / (m - 1), p);
    return p;
  }
  // Lofts and trimmed surfaces do not count here, so zero means the original control-vertex
  // surface has left the model's list.
  int CVSurfacesListed() const {
    int n = 0;
    for (int i = 0; i < model->ObjectListCount(); ++i)
      n += KxCVSurface::Cast(Object(model->ObjectListEntry(i))) != nullptr ? 1 : 0;
    return n;
  }
  static KxUVLoftSurface* Loft(ReferenceTarget* id) { return KxUVLoftSurface::Cast(Object(id)); }
  static KxWholeFitPointCurve* Fit(KxCurve* c) { return KxWholeFitPointCurve::Cast(c); }

  std::unique_ptr<ZqSurface> shape;
};

TEST_F(KxModelUVLoftTest, TheSharedGridFusesEveryCrossingIntoOneFreePoint) {
  struct Case {
    int uCount, vCount, between;
  };
  // With nothing between, every point is a crossing; the other two cases add points owned by a
  // single curve. The unequal 2 x 4 case would expose swapped directions.
  for (const Case c : {Case{2, 2, 0}, Case{3, 3, 2}, Case{2, 4, 1}}) {
    SCOPED_TRACE(testing::Message() << c.uCount << " x " << c.vCount << ", " << c.between << " between");
    KxCVSurface* source = Patch();
    source->SetFlipNormal(1);
    // Crossings sit step points apart along a curve. For 2 x 4 with 1 between, step is 2, so a U
    // curve has nu = 3 points and a V curve nv = 7.
    const int step = c.between + 1;
    const int nu = (c.uCount - 1) * step + 1, nv = (c.vCount - 1) * step + 1;
    ReferenceTarget* made = nullptr;
    // After the two counts come the flags: delete the inputs, use fit points, points between
    // crossings, shared grid. The result is captured by reference because the check needs the id
    // that the first function stores.
    UndoRedo([&] { made = model->MakeUVLoft(0, source->ObjectId(), c.uCount, c.vCount, 0, 1, c.between, 1); },
             [&] {
               KxUVLoftSurface* loft = Loft(made);
               ASSERT_NE(loft, nullptr);
               EXPECT_FALSE(Listed(source->ObjectId())) << "the loft took the surface's place";
               EXPECT_STREQ(loft->Name(), L"Patch");
               EXPECT_EQ(loft->FlipNormal(), 1) << "the shared grid keeps the side";
               // The U list runs along u, one curve per crossing v; the V list the other way.
               ASSERT_EQ(loft->UCurveCount(), c.vCount);
               ASSERT_EQ(loft->VCurveCount(), c.uCount);
               int shared = 0;
               for (int s = 0; s < c.vCount; ++s) {
                 KxWholeFitPointCurve* along = Fit(loft->GetUCurve(s));
                 ASSERT_NE(along, nullptr);
                 ASSERT_EQ(along->PointCount(), nu);
                 for (int i = 0; i < nu; ++i) {
                   auto* p = KxPoint::Cast(Object(along->PointId(i)));
                   EXPECT_LT(PointAt(p).distanceTo(On(i, nu, s * step, nv)), 1e-9);
                   const bool crossing = i % step == 0;
                   // A crossing is one point object held by both curves, hence two owners and the
                   // fused mark. A point between crossings belongs to its U curve alone.
                   EXPECT_EQ(p->OwnerCount(), crossing ? 2 : 1);
                   EXPECT_EQ(p->IsFused(), crossing ? 1 : 0);
                   if (crossing) {
                     // Equal ids prove it is the same object, not merely a point at the same
                     // place. In the 3 x 3 case with 2 between, point 6 of U curve 1 must be point
                     // 3 of V curve 2.
                     EXPECT_EQ(Fit(loft->GetVCurve(i / step))->PointId(s * step), p->ObjectId());
                     ++shared;
                   }
                 }
               }
               EXPECT_EQ(shared, c.uCount * c.vCount);
               for (int r = 0; r < c.uCount; ++r) EXPECT_EQ(Fit(loft->GetVCurve(r))->PointCount(), nv);
               EXPECT_NE(SurfaceAt(loft), nullptr);
             });
  }
}

TEST_F(KxModelUVLoftTest, TheIsoCurveFormLiesOnTheOldShapeAndFlipsTheNormal) {
  struct Case {
    int fitPoints, sharedGrid;
  };
  // The shared grid needs fit points: asking for it without them must give the same result as the
  // plain iso-curve form. Both flags together select the form tested above.
  for (const Case c : {Case{0, 0}, Case{0, 1}, Case{1, 0}}) {
    SCOPED_TRACE(testing::Message() << "fit points " << c.fitPoints << ", shared grid " << c.sharedGrid);
    KxCVSurface* source = Patch();
    ReferenceTarget* made = nullptr;
    UndoRedo([&] { made = model->MakeUVLoft(0, source->ObjectId(), 2, 3, 0, c.fitPoints, 0, c.sharedGrid); },
             [&] {
               KxUVLoftSurface* loft = Loft(made);
               ASSERT_NE(loft, nullptr);
               EXPECT_EQ(loft->FlipNormal(), 1) << "its lists run the other way round";
               // U curves at constant u (running along v), V curves at constant v.
               ASSERT_EQ(loft->UCurveCount(), 2);
               ASSERT_EQ(loft->VCurveCount(), 3);
               for (int k = 0; k < 5; ++k) {
                 // One index covers both lists: 0 and 1 are the U curves, 2 to 4 the V curves 0 to
                 // 2.
                 KxCurve* curve = k < 2 ? loft->GetUCurve(k) : loft->GetVCurve(k - 2);
                 EXPECT_EQ(Fit(curve) != nullptr, c.fitPoints != 0);
                 EXPECT_EQ(KxWholeCVCurve::Cast(curve) != nullptr, c.fitPoints == 0);
                 if (KxWholeFitPointCurve* fit = Fit(curve)) {
                   // Twice the iso-curve's four vertices, evenly over its range, both ends included.
                   ASSERT_EQ(fit->PointCount(), 8);
                   for (int a = 0; a < 8; ++a) {
                     // Eight points make seven equal steps, so point 7 is the far end of the
                     // range.
                     const TqGePoint3d truth = k < 2 ? On(k, 2, a, 8) : On(a, 8, k - 2, 3);
                     EXPECT_LT(PointAt(KxPoint::Cast(Object(fit->PointId(a)))).distanceTo(truth), 1e-9)
                         << k << " at " << a;
                   }
                   continue;
                 }
                 // Eight steps give nine samples, so sample 4 is compared with the middle of the
                 // old shape's range. Matching at equal steps checks the parametrisation as well
                 // as the position.
                 const std::vector<TqGePoint3d> along = editingtest::Samples(CurveAt(curve), 8);
                 ASSERT_EQ(along.size(), 9u);
                 for (int a = 0; a <= 8; ++a) {
                   const TqGePoint3d truth = k < 2 ? On(k, 2, a, 9) : On(a, 9, k - 2, 3);
                   EXPECT_LT(along[a].distanceTo(truth), 1e-9) << k << " at " << a;
                 }
               }
               // Exact iso-curves cross exactly: the network builds.
               if (c.fitPoints == 0) {
                 EXPECT_NE(SurfaceAt(loft), nullptr);
               }
             });
  }
}

TEST_F(KxModelUVLoftTest, ATrimmedSurfaceHasItsRootReplacedAndInputsGoOnRequest) {
  KxCVSurface* root = Patch(L"Root");
  auto* g = new trimtest::UVTrimCurve(model, root, trimtest::Shape::Line, 0.3, 0.0, 0.3, 1.0);
  ASSERT_EQ(g->TrimSurface(Kx::TrimKeep), Kx::Success);
  KxSurface* trimmed = g->TrimmedSurface();
  ASSERT_NE(trimmed, nullptr);
  // The later checks read this surface through its raw pointer, so the holder keeps it referenced.
  holder.Add(trimmed);
  // The request names the trimmed surface, yet the loft replaces the untrimmed one beneath it and
  // takes its name. The trimmed surface stays listed.
  ReferenceTarget* made = model->MakeUVLoft(0, trimmed->ObjectId(), 2, 2, 0, 0, 0, 0);
  ASSERT_NE(Loft(made), nullptr);
  EXPECT_EQ(CVSurfacesListed(), 0) << "the root went";
  EXPECT_TRUE(Listed(trimmed->ObjectId()));
  EXPECT_EQ(trimmed->WholeSurface(), Loft(made)) << "the trim now cuts the loft";
  EXPECT_STREQ(Loft(made)->Name(), L"Root");
  ExpectOwnershipSound("after the trimmed root");

  // A U-loft's sections are its input curves.
  auto* uloft = new KxULoftSurface(model);
  KxWholeCVCurve* a = Curve({{0, 0, 0}, {1, 0, 1}, {2, 0, 0}}, 2, L"A");
  KxWholeCVCurve* b = Curve({{0, 3, 0}, {1, 3, 2}, {2, 3, 0}}, 2, L"B");
  ASSERT_EQ(uloft->AppendCurve(a), Kx::Success);
  ASSERT_EQ(uloft->AppendCurve(b), Kx::Success);
  // The loft must have a shape before the request, because a surface without one is refused.
  ASSERT_NE(SurfaceAt(uloft), nullptr);
  // The request removes these three from the model, while the check still asks them for their ids.
  for (KxObject* kept : std::vector<KxObject*>{uloft, a, b}) holder.Add(kept);
  // Here the delete flag is 1, so both section curves must go along with the U-loft.
  UndoRedo([&] { made = model->MakeUVLoft(0, uloft->ObjectId(), 2, 2, 1, 0, 0, 0); },
           [&] {
             ASSERT_NE(Loft(made), nullptr);
             EXPECT_FALSE(Listed(uloft->ObjectId()));
             EXPECT_FALSE(Listed(a->ObjectId()));
             EXPECT_FALSE(Listed(b->ObjectId()));
           });
}

TEST_F(KxModelUVLoftTest, RefusedRequestsChangeNothing) {
  KxCVSurface* source = Patch();
  KxWholeCVCurve* curve = Line({0, 0, 0}, {1, 0, 0});
  auto* empty = new surfacetest::TestSurface(model, nullptr);
  KxModel other;
  auto* foreign = new KxCVSurface(&other, *shape);
  // The fields are not in call order: between comes before fitPoints here, but after it in the
  // call.
  struct Case {
    const char* what;
    ReferenceTarget* surface;
    int uCount, vCount, between, fitPoints, sharedGrid;
  };
  // Each row breaks one rule and keeps the other arguments acceptable, so the refusal can be
  // traced to that rule. A surface without a shape is tried in both forms.
  const Case cases[] = {
      {"null", nullptr, 2, 2, 0, 1, 1},
      {"a curve", curve->ObjectId(), 2, 2, 0, 1, 1},
      {"another model's surface", foreign->ObjectId(), 2, 2, 0, 1, 1},
      {"no shape", empty->ObjectId(), 2, 2, 0, 1, 1},
      {"no shape, iso-curves", empty->ObjectId(), 2, 2, 0, 0, 0},
      {"one u curve", source->ObjectId(), 1, 2, 0, 1, 1},
      {"no v curve", source->ObjectId(), 2, 0, 0, 0, 0},
      {"negative between", source->ObjectId(), 2, 2, -1, 1, 1},
  };
  // Taken after all the inputs exist, so that making them does not count as a change.
  const std::vector<std::string> before = Bookkeeping();
  for (const Case& c : cases) {
    // Deleting the inputs is requested in every row, so a refusal that came too late would show up
    // as missing objects.
    EXPECT_EQ(model->MakeUVLoft(0, c.surface, c.uCount, c.vCount, 1, c.fitPoints, c.between, c.sharedGrid),
              nullptr)
        << c.what;
    EXPECT_EQ(Bookkeeping(), before) << c.what;
  }
}

}  // namespace
