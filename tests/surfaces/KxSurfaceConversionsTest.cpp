// The conversions every surface offers: a free CV surface, fit-point surfaces by grid and by tolerance,
// U-lofts and UV-lofts of its shape. What each keeps of the shape (measured as distances to the nearest
// point of the source), the order and counts of what it makes, which surface it replaces (the root of
// a trim chain), identity and surface properties passed on, input curves deleted on request, refusals
// that change nothing, undo and redo.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "curves/KxFitPointCurve.h"
#include "editing/EditingTestSupport.h"
#include "surfaces/ConversionTestSupport.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxFitPointSurface.h"
#include "surfaces/KxULoftSurface.h"
#include "surfaces/KxUVLoftSurface.h"
#include "surfaces/SurfaceTestObjects.h"
#include "surfaces/TrimSurfaceTestSupport.h"

namespace {

using conversiontest::Deviation;
using editingtest::EditingFixture;
using editingtest::SameSamples;
using editingtest::Samples;

class KxSurfaceConversionsTest : public EditingFixture {
 protected:
  // The name is set so that a test can check that it passes to the surface made in its place.
  KxCVSurface* Free(const ZqSurface& shape, const wchar_t* name = L"Source") {
    auto* s = new KxCVSurface(model, shape);
    s->SetName(name);
    return s;
  }
  template <class T>
  static T* As(ReferenceTarget* id) {
    // The result is null when the id's object is not a T, so callers assert on it before use.
    return T::Cast(Object(id));
  }
  // Takes fractions of the parameter range, not parameters: on a range of [0, 3], a = 0.5
  // evaluates at u = 1.5. Expected places can then be written as 0, 0.5 and 1 for any shape.
  static TqGePoint3d At(const ZqSurface& g, double a, double b) {
    double u0, u1, v0, v1;
    g.ParameterRange(u0, u1, v0, v1);
    TqGePoint3d p;
    g.Evaluate(u0 + (u1 - u0) * a, v0 + (v1 - v0) * b, p);
    return p;
  }
  TqGePoint3d PointOf(ReferenceTarget* id) { return PointAt(KxPoint::Cast(Object(id))); }
};

TEST_F(KxSurfaceConversionsTest, MakingASurfaceFreeKeepsItsShapeExactly) {
  auto shape = surfacetest::CurvedPatch();
  auto* dependent = new surfacetest::TestSurface(model, shape.get());
  dependent->SetName(L"Dependent");
  // Samples, id and name are noted before the conversion, since the dependent surface is replaced
  // by it.
  const std::vector<TqGePoint3d> before = Samples(SurfaceAt(dependent), 10);
  const unsigned long pid = dependent->PersistentId();
  holder.Add(dependent);
  // Declared outside both lambdas: the first stores the result and the second, which does the
  // checking, reads it.
  ReferenceTarget* made = nullptr;
  UndoRedo([&] { made = model->MakeNonDependent(0, dependent->ObjectId()); },
           [&] {
             KxCVSurface* free = As<KxCVSurface>(made);
             ASSERT_NE(free, nullptr);
             EXPECT_EQ(free->PersistentId(), pid);
             EXPECT_STREQ(free->Name(), L"Dependent");
             // The tolerance is rounding error alone. Making a surface free must carry the shape
             // over, not approximate it.
             EXPECT_TRUE(SameSamples(Samples(SurfaceAt(free), 10), before, 1e-12));
           });
}

TEST_F(KxSurfaceConversionsTest, TheGridFormSamplesTheCornersInItsOrderAndPassesIdentityOn) {
  auto shape = surfacetest::CurvedPatch();
  KxCVSurface* source = Free(*shape);
  // Each property is given a value other than its default, so one that is not passed on shows up
  // in the checks. The tile goes to channel 2 to cover a channel besides the first.
  source->SetFlipNormal(1);
  source->SetShowNormals(1);
  source->SetMaterialId(4);
  source->SetTextureUTile(0, 3.0f, 2);
  const unsigned long pid = source->PersistentId();
  // The conversion takes the source out of the model, yet the checks still read its id and channel
  // set, so the test holds a reference to it.
  holder.Add(source);
  ReferenceTarget* made = nullptr;
  UndoRedo([&] { made = model->MakePointSurf(0, source->ObjectId(), 3, 2); },
           [&] {
             KxFitPointSurface* fit = As<KxFitPointSurface>(made);
             ASSERT_NE(fit, nullptr);
             EXPECT_FALSE(Listed(source->ObjectId()));
             EXPECT_EQ(fit->PersistentId(), pid);
             EXPECT_STREQ(fit->Name(), L"Source");
             EXPECT_EQ(fit->FlipNormal(), 1);
             EXPECT_EQ(fit->ShowNormals(), 1);
             EXPECT_EQ(fit->MaterialId(), 4);
             EXPECT_FLOAT_EQ(fit->TextureUTile(0, 2), 3.0f);
             EXPECT_NE(fit->TextureChannelSet(), source->TextureChannelSet()) << "a copy of the channels";
             ASSERT_EQ(fit->NumU(), 3);
             ASSERT_EQ(fit->NumV(), 2);
             // (uLo, vLo), (uLo, vHi), (uMid, vLo), (uMid, vHi), (uHi, vLo), (uHi, vHi).
             const double expected[6][2] = {{0, 0}, {0, 1}, {0.5, 0}, {0.5, 1}, {1, 0}, {1, 1}};
             for (int k = 0; k < 6; ++k) {
               // Points run through v fastest. With two in v, position 3 is i = 1, j = 1, which is
               // the middle of u at the high end of v.
               const int i = k / 2, j = k % 2;
               EXPECT_LT(PointOf(fit->PointIdAt(i, j)).distanceTo(At(*shape, expected[k][0], expected[k][1])),
                         1e-12)
                   << "position " << k;
             }
           });
}

TEST_F(KxSurfaceConversionsTest, TheToleranceFormLiesWithinItsToleranceOfTheSource) {
  auto patch = surfacetest::CurvedPatch();
  auto cylinder = conversiontest::Cylinder(2.0, 5.0);
  struct Case {
    const char* what;
    const ZqSurface* shape;
    double tolerance;
  };
  // The patch is fitted twice, the second time 25 times tighter, so a result that ignores its
  // tolerance and suits the loose case is likely to fail the tight one.
  for (const Case c : {Case{"patch", patch.get(), 0.05}, Case{"patch", patch.get(), 0.002},
                       Case{"cylinder", cylinder.get(), 0.01}}) {
    SCOPED_TRACE(testing::Message() << c.what << " within " << c.tolerance);
    KxCVSurface* source = Free(*c.shape);
    // Without a fourth argument the call picks the tolerance form; two counts pick the grid form.
    ReferenceTarget* made = model->MakePointSurf(0, source->ObjectId(), c.tolerance);
    KxFitPointSurface* fit = As<KxFitPointSurface>(made);
    ASSERT_NE(fit, nullptr);
    // A lower limit on the grid, which holds for the loose tolerance too.
    EXPECT_GE(fit->NumU(), 4);
    const ZqSurface* g = SurfaceAt(fit);
    ASSERT_NE(g, nullptr);
    // Distance goes to the nearest point of the source, so a fit that runs over the same shape at
    // other parameters is not counted as an error.
    EXPECT_LE(Deviation(*g, *c.shape, 16), c.tolerance);
  }
}

TEST_F(KxSurfaceConversionsTest, LoftsOfACylinderAndAPatchLieOnTheirSource) {
  auto patch = surfacetest::CurvedPatch();
  auto cylinder = conversiontest::Cylinder(2.0, 5.0);
  // direction 1 places the sections across u and 2 across v. The UV rows leave it at 0, since that
  // call has no direction; their second count is fixed at 3 in the loop.
  struct Case {
    const char* what;
    const ZqSurface* shape;
    bool uv;
    int count, direction, fitPoints;
    double tolerance;
  };
  // Circles stacked along a cylinder's straight direction leave nothing to approximate between
  // them, hence 1e-6. Round the circle the shape has to be interpolated, which needs the much
  // wider 0.08.
  const Case cases[] = {
      // The loft interpolates its sections at its own parameters, not the patch's: it stays within a few
      // thousandths of the patch's size (10) where the sections lie exactly on it.
      {"patch, U-loft across u", patch.get(), false, 4, 1, 0, 0.02},
      {"patch, U-loft across v", patch.get(), false, 5, 2, 0, 0.01},
      {"patch, U-loft of fit-point curves", patch.get(), false, 4, 1, 1, 0.02},
      {"cylinder, U-loft of circles", cylinder.get(), false, 3, 2, 0, 1e-6},
      {"patch, UV-loft", patch.get(), true, 4, 0, 0, 1e-3},
      // Round the cylinder the network's lines are interpolated through 9 places of the circle.
      {"cylinder, UV-loft", cylinder.get(), true, 9, 0, 0, 0.08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxCVSurface* source = Free(*c.shape);
    ReferenceTarget* made = c.uv ? source->ConvertToUVLoft(0, c.count, 3, 0, c.fitPoints, 0, 0)
                                 : source->ConvertToULoft(0, c.count, c.direction, 0, c.fitPoints);
    // Cast to the common base, because the table makes both U-lofts and UV-lofts.
    auto* loft = As<KxSurface>(made);
    ASSERT_NE(loft, nullptr);
    const ZqSurface* g = SurfaceAt(loft);
    ASSERT_NE(g, nullptr);
    EXPECT_LE(Deviation(*g, *c.shape), c.tolerance);
  }
}

TEST_F(KxSurfaceConversionsTest, AULoftPlacesItsSectionsAndReversesThemAcrossU) {
  // u runs over [0, 3]: knots scaled from the unit patch.
  std::vector<std::vector<ZqControlVertex>> rows(4);
  std::vector<const ZqControlVertex*> ptrs;
  // x is i and y is j. Evenly spaced control points on a single cubic span make x equal to u and y
  // equal to 3v, while z varies so that the sections differ. Each row is complete before its data
  // pointer is taken; adding to it later could move the vertices.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) rows[i].emplace_back(i, j, (i * j) % 3);
    ptrs.push_back(rows[i].data());
  }
  // Four control points and order 4 need eight knots in each direction.
  const double ku[] = {0, 0, 0, 0, 3, 3, 3, 3}, kv[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZqSurface* raw = nullptr;
  ASSERT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, ptrs.data(), 4, 4, 8, 8, ku, kv, 0, 0, raw),
            ZqI::eOk);
  // Takes over the raw pointer, so the shape is deleted at the end of the test.
  std::unique_ptr<ZqSurface> shape(raw);
  for (int direction : {1, 2}) {
    for (int fitPoints : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "direction " << direction << ", fit points " << fitPoints);
      KxCVSurface* source = Free(*shape);
      KxULoftSurface* loft =
          As<KxULoftSurface>(model->MakeULoft(0, source->ObjectId(), 4, direction, 0, fitPoints));
      ASSERT_NE(loft, nullptr);
      ASSERT_EQ(loft->CurveCount(), 4);
      for (int i = 0; i < 4; ++i) {
        // Reversal across u is a flag on the loft. The curve itself is not turned round, as the
        // start check below shows: it still begins at the low end of v.
        EXPECT_EQ(loft->GetReverseFlag(i), direction == 1 ? 1 : 0);
        const ZqCurve* c = CurveAt(loft->GetCurve(i));
        ASSERT_NE(c, nullptr);
        // Curve i lies at u = i (direction 1) or v = i / 3: its start is the surface's point there.
        TqGePoint3d start, expected;
        double s0, s1;
        c->ParameterRange(s0, s1);
        c->Evaluate(s0, start);
        // For direction 2 and i = 2 the start is (0, 2/3). The division must be in floating point,
        // as an integer i / 3 would be 0 for the first three sections.
        shape->Evaluate(direction == 1 ? i : 0.0, direction == 1 ? 0.0 : i / 3.0, expected);
        EXPECT_LT(start.distanceTo(expected), 1e-12) << "section " << i;
        if (fitPoints != 0) {
          auto* fit = KxWholeFitPointCurve::Cast(loft->GetCurve(i));
          ASSERT_NE(fit, nullptr);
          // The iso-curve of this patch has four vertices, so eight points.
          EXPECT_EQ(fit->PointCount(), 2 * 4) << "two points per vertex of the iso-curve";
        } else {
          EXPECT_NE(KxWholeCVCurve::Cast(loft->GetCurve(i)), nullptr);
        }
      }
    }
  }
}

TEST_F(KxSurfaceConversionsTest, TheSharedGridSharesOnePointPerCrossing) {
  auto shape = surfacetest::CurvedPatch();
  KxCVSurface* source = Free(*shape);
  source->SetFlipNormal(1);
  ReferenceTarget* made = nullptr;
  // Two places in u, three in v, fit-point curves, one extra point between crossings and a shared
  // grid. The places in u become the V curves and those in v the U curves, so the counts below
  // appear swapped.
  UndoRedo([&] { made = source->ConvertToUVLoft(0, 2, 3, 0, 1, 1, 1); },
           [&] {
             KxUVLoftSurface* loft = As<KxUVLoftSurface>(made);
             ASSERT_NE(loft, nullptr);
             EXPECT_EQ(loft->FlipNormal(), 1) << "the copied flag";
             ASSERT_EQ(loft->UCurveCount(), 3);
             ASSERT_EQ(loft->VCurveCount(), 2);
             std::set<ReferenceTarget*> uPoints, vPoints;
             for (int s = 0; s < 3; ++s) {
               auto* c = KxWholeFitPointCurve::Cast(loft->GetUCurve(s));
               ASSERT_NE(c, nullptr);
               // A U curve meets two V curves and has one point between them: 3. A V curve meets
               // three U curves and has two gaps: 5.
               ASSERT_EQ(c->PointCount(), 3);
               for (int k = 0; k < 3; ++k) uPoints.insert(c->PointId(k));
             }
             for (int r = 0; r < 2; ++r) {
               auto* c = KxWholeFitPointCurve::Cast(loft->GetVCurve(r));
               ASSERT_NE(c, nullptr);
               ASSERT_EQ(c->PointCount(), 5);
               for (int k = 0; k < 5; ++k) vPoints.insert(c->PointId(k));
             }
             int shared = 0;
             for (ReferenceTarget* p : uPoints) shared += vPoints.count(p) != 0 ? 1 : 0;
             // Three U curves by two V curves give six crossings. The sets compare objects, not
             // positions, so two separate points at the same place would not count as shared.
             EXPECT_EQ(shared, 6);
           });
}

TEST_F(KxSurfaceConversionsTest, ATrimmedSurfaceConvertsItsRootAndTheTrimFollows) {
  auto shape = surfacetest::CurvedPatch();
  KxCVSurface* root = Free(*shape, L"Root");
  // The trim line runs from (0.3, 0) to (0.3, 1), cutting the surface across its full height in v.
  auto* g = new trimtest::UVTrimCurve(model, root, trimtest::Shape::Line, 0.3, 0.0, 0.3, 1.0);
  ASSERT_EQ(g->TrimSurface(Kx::TrimKeep), Kx::Success);
  KxSurface* trimmed = g->TrimmedSurface();
  ASSERT_NE(trimmed, nullptr);
  // Both are held: the root is replaced by the conversion, and its id is still needed to check
  // that it is no longer listed.
  holder.Add(trimmed);
  holder.Add(root);
  ReferenceTarget* made = nullptr;
  // The call is given the trimmed surface, but what it converts is the whole surface underneath.
  // The trimmed one stays in the model and is pointed at the replacement.
  UndoRedo([&] { made = model->MakePointSurf(0, trimmed->ObjectId(), 4, 4); },
           [&] {
             KxFitPointSurface* fit = As<KxFitPointSurface>(made);
             ASSERT_NE(fit, nullptr);
             EXPECT_FALSE(Listed(root->ObjectId()));
             EXPECT_TRUE(Listed(trimmed->ObjectId()));
             EXPECT_EQ(trimmed->WholeSurface(), fit) << "the trim now cuts the fit-point surface";
             EXPECT_EQ(fit->IsOwnedBy(trimmed->ObjectId()), 1) << "the root's owner";
             EXPECT_EQ(fit->HasBeenTrimmed(), 1);
             EXPECT_STREQ(fit->Name(), L"Root");
             // The trim must still evaluate on a surface whose control points differ from those it
             // was made with.
             EXPECT_NE(SurfaceAt(trimmed), nullptr);
           });
}

TEST_F(KxSurfaceConversionsTest, InputCurvesGoOnlyWhenAsked) {
  for (int deleteInputs : {0, 1}) {
    for (bool uv : {false, true}) {
      SCOPED_TRACE(testing::Message() << (uv ? "UV" : "U") << "-loft, delete inputs " << deleteInputs);
      auto* uloft = new KxULoftSurface(model);
      KxWholeCVCurve* a = Curve({{0, 0, 0}, {1, 0, 1}, {2, 0, 0}}, 2, L"A");
      KxWholeCVCurve* b = Curve({{0, 3, 0}, {1, 3, 2}, {2, 3, 0}}, 2, L"B");
      ASSERT_EQ(uloft->AppendCurve(a), Kx::Success);
      ASSERT_EQ(uloft->AppendCurve(b), Kx::Success);
      // The vector type is spelled out because a braced list of different pointer types has no
      // common type to deduce. The two curves may be deleted by the conversion, and their ids are
      // read afterwards.
      for (KxObject* kept : std::vector<KxObject*>{uloft, a, b}) holder.Add(kept);
      ReferenceTarget* made = nullptr;
      UndoRedo(
          [&] {
            made = uv ? model->MakeUVLoft(0, uloft->ObjectId(), 2, 2, deleteInputs, 0, 0, 0)
                      : model->MakeULoft(0, uloft->ObjectId(), 3, 2, deleteInputs, 0);
          },
          [&] {
            ASSERT_NE(made, nullptr);
            // The loft that was converted goes in both cases; the flag decides about its input
            // curves alone.
            EXPECT_FALSE(Listed(uloft->ObjectId()));
            EXPECT_EQ(Listed(a->ObjectId()), deleteInputs == 0);
            EXPECT_EQ(Listed(b->ObjectId()), deleteInputs == 0);
          });
    }
  }
}

TEST_F(KxSurfaceConversionsTest, RefusedConversionsChangeNothing) {
  auto shape = surfacetest::CurvedPatch();
  KxCVSurface* source = Free(*shape);
  // A surface with no shape, for the cases where the arguments are acceptable and the evaluation
  // has nothing to give.
  auto* empty = new surfacetest::TestSurface(model, nullptr);
  struct Case {
    const char* what;
    std::function<ReferenceTarget*()> convert;
  };
  // The counts sit just outside their limits: one row, one section or one curve is too few, and
  // directions other than 1 and 2 are refused. Two of the cases without a shape also ask for the
  // inputs to be deleted, so a refusal must come before any deletion.
  const Case cases[] = {
      {"grid of one row", [&] { return source->ConvertToPointSurf(0, 1, 3); }},
      {"grid of no column", [&] { return source->ConvertToPointSurf(0, 3, 0); }},
      {"no tolerance", [&] { return source->ConvertToPointSurf(0, 0.0f); }},
      {"negative tolerance", [&] { return source->ConvertToPointSurf(0, -1.0f); }},
      {"one section", [&] { return source->ConvertToULoft(0, 1, 1, 0, 0); }},
      {"direction 0", [&] { return source->ConvertToULoft(0, 3, 0, 0, 0); }},
      {"direction 3", [&] { return source->ConvertToULoft(0, 3, 3, 0, 1); }},
      {"one u curve", [&] { return source->ConvertToUVLoft(0, 1, 3, 0, 0, 0, 0); }},
      {"shared grid of one v curve", [&] { return source->ConvertToUVLoft(0, 3, 1, 0, 1, 2, 1); }},
      {"negative between", [&] { return source->ConvertToUVLoft(0, 3, 3, 0, 1, -1, 1); }},
      {"no shape, grid", [&] { return empty->ConvertToPointSurf(0, 3, 3); }},
      {"no shape, tolerance", [&] { return empty->ConvertToPointSurf(0, 0.1f); }},
      {"no shape, U-loft", [&] { return empty->ConvertToULoft(0, 3, 1, 1, 0); }},
      {"no shape, UV-loft", [&] { return empty->ConvertToUVLoft(0, 3, 3, 1, 1, 0, 1); }},
      {"no shape, made free", [&] { return empty->MakeNonDependent(0); }},
  };
  // Taken once, after both surfaces exist, and compared after each case, so a conversion that
  // leaves something behind is reported under its own name.
  const std::vector<std::string> before = Bookkeeping();
  for (const Case& c : cases) {
    EXPECT_EQ(c.convert(), nullptr) << c.what;
    EXPECT_EQ(Bookkeeping(), before) << c.what;
  }
  EXPECT_EQ(empty->IsAboutToBeDeleted(), 0) << "a surface without a shape is kept";
}

}  // namespace
