// The NURBS-data surface: the build that places a copy of the stored data by its transform (the stored
// data never moves), making it free (a plain surface becomes one CV surface; a trimmed sheet is not
// made free without its trims), the conversions that make it free first, the model's conversion into
// it, its chunks (current and older), the undo snapshot, damaged chunks, undo and redo.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/KxValueIo.h"
#include "curves/KxWhole2dSurfaceCurve.h"
#include "editing/EditingTestSupport.h"
#include "host/ChunkStream.h"
#include "host/SceneFile.h"
#include "kernel/ZqSheetSurface.h"
#include "support/SceneRoundTrip.h"
#include "surfaces/ConversionTestSupport.h"
#include "surfaces/DependentSurfaceTestSupport.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxFitPointSurface.h"
#include "surfaces/KxMultiTrimmedSurface.h"
#include "surfaces/KxNurbsDataSurface.h"
#include "surfaces/KxTrimmedSurface.h"
#include "surfaces/KxULoftSurface.h"
#include "surfaces/TrimSurfaceTestSupport.h"
#include "ui/KxUINurbsDataSurface.h"

namespace {

using editingtest::EditingFixture;
using editingtest::SameSamples;
using editingtest::Samples;
using sceneroundtrip::ObjectsOf;

// A sheet on base with a square hole of side s at (a, a) in the base's (u, v).
std::unique_ptr<ZqSheetSurface> SheetWithHole(const ZqSurface& base, double a, double s) {
  auto sheet = std::make_unique<ZqSheetSurface>(base);
  // The first corner is repeated as the fifth, so side k runs from c[k] to c[k + 1] without
  // wrapping. With a = 0.2 and s = 0.4 the corners are (0.2, 0.2), (0.2, 0.6), (0.6, 0.6), (0.6,
  // 0.2) and back to (0.2, 0.2).
  const double c[5][2] = {{a, a}, {a, a + s}, {a + s, a + s}, {a + s, a}, {a, a}};
  std::vector<ZqEdge> edges;
  for (int k = 0; k < 4; ++k)
    edges.emplace_back(
        1, false, std::vector<ZqControlVertex>{{c[k][0], c[k][1], 0, 1}, {c[k + 1][0], c[k + 1][1], 0, 1}},
        std::vector<double>{0, 0, 1, 1});
  // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function has to
  // return the sheet. The loop type 1 marks a hole; the outer boundary case further down passes 0.
  EXPECT_EQ(sheet->AddLoop(ZqLoop(1, edges)), ZqI::eOk);
  return sheet;
}

// Each test gets a fresh curved patch and wraps it, or a sheet built on it, in data surfaces of
// the fixture's model. Expected positions come from sampling the patch directly, so they do not
// depend on the surface under test.
class KxNurbsDataSurfaceTest : public EditingFixture {
 protected:
  KxNurbsDataSurfaceTest() : shape(surfacetest::CurvedPatch()) {}
  KxNurbsDataSurface* Data(const ZqSurface& s, const wchar_t* name = L"Data") {
    auto* d = new KxNurbsDataSurface(model, s);
    d->SetName(name);
    return d;
  }
  // Sends (x, y, z) to (2x + 1, y - 2, z + 3), so (1, 1, 1) lands on (3, -1, 4). The translation
  // is set first because setToTranslation writes the whole matrix and would undo the stretch.
  static TqGeMatrix3d Moved() {
    TqGeMatrix3d m;
    m.setToTranslation(TqGeVector3d(1, -2, 3));
    m(0, 0) = 2.0;  // and stretched along x: not a similarity
    return m;
  }
  // Walks the whole object list and counts the entries that cast to a CV surface. The conversion
  // test uses it to show that no intermediate CV surface is left in the model.
  int CVSurfacesListed() const {
    int n = 0;
    for (int i = 0; i < model->ObjectListCount(); ++i)
      n += KxCVSurface::Cast(Object(model->ObjectListEntry(i))) != nullptr ? 1 : 0;
    return n;
  }
  // Samples the unplaced surface and moves the points afterwards. An affine map of a NURBS surface
  // keeps its parameters, so these are the points a correctly placed build has at the same (u, v).
  static std::vector<TqGePoint3d> MovedSamples(const ZqSurface& s, const TqGeMatrix3d& m) {
    std::vector<TqGePoint3d> out = Samples(&s);
    for (TqGePoint3d& p : out) p.transformBy(m);
    return out;
  }

  std::unique_ptr<ZqSurface> shape;
};

TEST_F(KxNurbsDataSurfaceTest, TheTransformMovesTheBuildAndNeverTheStoredData) {
  KxNurbsDataSurface* data = Data(*shape);
  EXPECT_TRUE(SameSamples(Samples(SurfaceAt(data)), Samples(shape.get()), 1e-12)) << "identity at first";
  ASSERT_NE(data->GetTransformId(), nullptr);
  EXPECT_EQ(data->IsTransformable(KxObjectIdSet(0, 19)), 1);
  // The edit and its expectations are separate lambdas, so the helper can run the checks apart
  // from the edit. Values the checks need from the edit have to be captured by reference.
  UndoRedo([&] { EXPECT_EQ(data->SetTransform(0, dependentsurfacetest::Assign(Moved())), Kx::Success); },
           [&] {
             EXPECT_TRUE(SameSamples(Samples(SurfaceAt(data)), MovedSamples(*shape, Moved()), 1e-9));
             // The tolerance is exactly zero: the stored data must be untouched, not merely close.
             // The placed build above is allowed 1e-9 for the arithmetic of the matrix.
             EXPECT_TRUE(SameSamples(Samples(data->StoredSurface()), Samples(shape.get()), 0.0));
           });

  // The scene keeps the stored data as it came and the placement beside it.
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, holder);
  ASSERT_NE(loaded, nullptr);
  const std::vector<KxNurbsDataSurface*> found = ObjectsOf<KxNurbsDataSurface>(loaded);
  ASSERT_EQ(found.size(), 1u);
  // Both halves are checked after loading. If the placement were written into the stored data and
  // also kept beside it, this line would fail, and the build would be placed twice, taking x to
  // 2(2x + 1) + 1 = 4x + 3.
  EXPECT_TRUE(SameSamples(Samples(found[0]->StoredSurface()), Samples(shape.get()), 0.0));
  EXPECT_TRUE(SameSamples(Samples(SurfaceAt(found[0])), MovedSamples(*shape, Moved()), 1e-9));
  EXPECT_STREQ(found[0]->Name(), L"Data");
}

TEST_F(KxNurbsDataSurfaceTest, RescalingWorldUnitsScalesThePlacedSurface) {
  KxNurbsDataSurface* data = Data(*shape);
  data->SetTransform(0, dependentsurfacetest::Assign(Moved()));
  std::vector<TqGePoint3d> expected = Samples(SurfaceAt(data));
  // Scaling is about the world origin and covers the translation too: the point placed at (3, -1,
  // 4) is expected at (6, -2, 8). The samples are taken before the rescale, since the surface
  // itself changes with it.
  for (TqGePoint3d& p : expected) p = TqGePoint3d(2 * p.x, 2 * p.y, 2 * p.z);
  model->RescaleWorldUnits(2.0f);
  EXPECT_TRUE(SameSamples(Samples(SurfaceAt(data)), expected, 1e-9));
  KxUIObject* facade = data->UIObject(0);
  ASSERT_NE(KxUINurbsDataSurface::Cast(facade), nullptr);
  EXPECT_EQ(facade->IconIndex(), 25);
  EXPECT_EQ(data->UIObject(0), facade) << "cached";
}

TEST_F(KxNurbsDataSurfaceTest, APlainSurfaceBecomesOneCVSurfaceOfItsPlacedShape) {
  KxNurbsDataSurface* data = Data(*shape);
  data->SetTransform(0, dependentsurfacetest::Assign(Moved()));
  // A material, a name and a persistent id are all given or noted before the conversion, so the
  // check can tell that the new surface took them over from the old one.
  data->SetMaterialId(3);
  const unsigned long pid = data->PersistentId();
  const std::vector<TqGePoint3d> placed = Samples(SurfaceAt(data));
  // The check reads the id of data after the conversion has taken it off the model's list, so the
  // holder refers to it first and keeps it alive through undo and redo.
  holder.Add(data);
  ReferenceTarget* made = nullptr;
  UndoRedo([&] { made = model->MakeNonDependent(0, data->ObjectId()); },
           [&] {
             KxCVSurface* free = KxCVSurface::Cast(Object(made));
             ASSERT_NE(free, nullptr);
             EXPECT_FALSE(Listed(data->ObjectId()));
             EXPECT_EQ(free->NumU(), 4);
             EXPECT_EQ(free->NumV(), 4);
             // One control vertex object per grid position: 4 in u times 4 in v gives 16.
             EXPECT_EQ(free->GetCVArray().Ids().Count(), 16);
             EXPECT_EQ(free->PersistentId(), pid);
             EXPECT_STREQ(free->Name(), L"Data");
             EXPECT_EQ(free->MaterialId(), 3);
             // The new surface is compared with the placed samples and not with the patch, so the
             // transform must have gone into the shape of the control vertices' surface and not
             // been dropped.
             EXPECT_TRUE(SameSamples(Samples(SurfaceAt(free)), placed, 1e-9));
           });
}

// A hole loop through the (u, v) corners given, as one closed edge (one) or one edge per side.
ZqLoop HoleLoop(const std::vector<std::pair<double, double>>& corners, bool one, int loopType = 1) {
  std::vector<ZqEdge> edges;
  const size_t n = corners.size();
  if (one) {
    std::vector<ZqControlVertex> cvs;
    std::vector<double> knots = {0};
    // Runs to n inclusive and wraps with k % n, so the last vertex repeats the first and closes
    // the edge. Four corners give 5 vertices and the knots 0, 0, 1, 2, 3, 4, 4: two more knots
    // than vertices, as degree 1 needs, with side k on the interval from k to k + 1.
    for (size_t k = 0; k <= n; ++k) {
      cvs.emplace_back(corners[k % n].first, corners[k % n].second, 0, 1);
      knots.push_back(static_cast<double>(k));
    }
    knots.push_back(static_cast<double>(n));
    edges.emplace_back(1, false, cvs, knots);
  } else {
    for (size_t k = 0; k < n; ++k) {
      const auto& p = corners[k];
      // The wrap joins the last corner to the first, so n corners give n straight edges and the
      // loop closes: three for the triangle.
      const auto& q = corners[(k + 1) % n];
      edges.emplace_back(1, false,
                         std::vector<ZqControlVertex>{{p.first, p.second, 0, 1}, {q.first, q.second, 0, 1}},
                         std::vector<double>{0, 0, 1, 1});
    }
  }
  return ZqLoop(loopType, edges);
}

TEST_F(KxNurbsDataSurfaceTest, ASheetBecomesACVSurfaceUnderTheTrimsOfItsLoops) {
  using Corners = std::vector<std::pair<double, double>>;
  // The first corners of the two squares differ in u, 0.2 against 0.6. That is how the two-loop
  // case later tells which trim belongs to which loop.
  const Corners square = {{0.2, 0.2}, {0.2, 0.4}, {0.4, 0.4}, {0.4, 0.2}};
  const Corners other = {{0.6, 0.6}, {0.6, 0.8}, {0.8, 0.8}, {0.8, 0.6}};
  const Corners triangle = {{0.3, 0.3}, {0.7, 0.3}, {0.5, 0.7}};
  // One row per way the loops can map to trims. A loop of one edge gives a trimmed surface with a
  // single curve, a loop of several edges gives one multi-trimmed surface, and each further loop
  // adds a level around the ones before it.
  struct Case {
    const char* what;
    std::vector<ZqLoop> loops;
    std::vector<Kx::Types> stack;  // from the outermost surface down to the CV surface
    std::vector<int> curves;       // trim curves at each trimmed level, outermost first
    Kx::TrimType keep;             // a hole keeps what lies outside it, a boundary what lies inside
  };
  const Case cases[] = {
      {"one loop of one edge",
       {HoleLoop(square, true)},
       {Kx::KxTrimmedSurfaceType, Kx::KxCVSurfaceType},
       {1},
       Kx::TrimKeepOther},
      {"an outer boundary",
       {HoleLoop({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}, true, 0)},
       {Kx::KxTrimmedSurfaceType, Kx::KxCVSurfaceType},
       {1},
       Kx::TrimKeep},
      {"one loop of three edges",
       {HoleLoop(triangle, false)},
       {Kx::KxMultiTrimmedSurfaceType, Kx::KxCVSurfaceType},
       {3},
       Kx::TrimKeepOther},
      {"two loops",
       {HoleLoop(square, true), HoleLoop(other, true)},
       {Kx::KxTrimmedSurfaceType, Kx::KxTrimmedSurfaceType, Kx::KxCVSurfaceType},
       {1, 1},
       Kx::TrimKeepOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sheet = std::make_unique<ZqSheetSurface>(*shape);
    for (const ZqLoop& loop : c.loops) ASSERT_EQ(sheet->AddLoop(loop), ZqI::eOk);
    KxNurbsDataSurface* data = Data(*sheet);
    const double area = trimtest::ViewArea(data);
    // The untrimmed patch is the measure: a sheet whose loops were ignored would have the same
    // mesh area, and the area comparison after the conversion would then prove nothing about the
    // trims.
    EXPECT_LT(area, trimtest::ViewArea(Data(*shape, L"Whole"))) << "the loops cut the sheet";
    const unsigned long pid = data->PersistentId();
    holder.Add(data);
    ReferenceTarget* made = nullptr;
    UndoRedo([&] { made = model->MakeNonDependent(0, data->ObjectId()); },
             [&] {
               auto* top = KxSurface::Cast(Object(made));
               ASSERT_NE(top, nullptr);
               // Identity, name and top-level state belong to the outermost surface of the stack,
               // since that is the one that takes the place of the data surface. The levels below
               // it are its inputs.
               EXPECT_EQ(top->PersistentId(), pid);
               EXPECT_STREQ(top->Name(), L"Data");
               EXPECT_EQ(top->IsTopLevel(), 1);
               KxSurface* level = top;
               std::vector<double> firstU;  // the u of each trim curve's first vertex, outermost first
               // Walks down from the outermost surface, one expected type per step. A stack that
               // ends too early stops at the null check, because the branch for the CV surface
               // sets level to null.
               for (size_t k = 0; k < c.stack.size(); ++k) {
                 ASSERT_NE(level, nullptr) << "level " << k;
                 EXPECT_EQ(level->Type(), c.stack[k]) << "level " << k;
                 if (auto* trimmed = KxTrimmedSurface::Cast(level)) {
                   auto* curve = KxWhole2dSurfaceCurve::Cast(trimmed->TrimCurveGenerator());
                   ASSERT_NE(curve, nullptr);
                   EXPECT_EQ(curve->TrimType(), c.keep);
                   // A missing first vertex is recorded as -1, which matches neither 0.2 nor 0.6,
                   // so it shows up as a failed comparison and not as a null access.
                   firstU.push_back(curve->GetCV(0, 0) != nullptr ? curve->GetCV(0, 0)->x : -1.0);
                   // Holds at every trimmed level, the outer one of two included: whatever surface
                   // a trim curve lies on, the whole surface behind it is the CV surface at the
                   // root.
                   EXPECT_EQ(curve->InputSurface()->WholeSurface()->Type(), Kx::KxCVSurfaceType);
                   level = trimmed->BaseSurface();
                 } else if (auto* multi = KxMultiTrimmedSurface::Cast(level)) {
                   EXPECT_EQ(multi->TrimCurveGeneratorCount(), c.curves[k]);
                   EXPECT_EQ(multi->TrimType(), c.keep);
                   level = multi->BaseSurface();
                 } else {
                   EXPECT_EQ(level->HasBeenTrimmed(), 1) << "the CV surface is the hidden root";
                   level = nullptr;
                 }
               }
               // The tolerance is relative, 2 percent of the sheet's area, because the meshes of
               // two differently built surfaces are compared. It complements the type checks by
               // showing that the right side of each trim is kept.
               EXPECT_NEAR(trimtest::ViewArea(top), area, 0.02 * area) << "the sheet's mesh area";
               // Only the two-loop case has two single-curve levels. The walk collects 0.6 and
               // then 0.2, so the loop added second is the outer trim.
               if (firstU.size() == 2) {
                 EXPECT_DOUBLE_EQ(firstU[1], 0.2) << "the first loop's trim is the innermost";
                 EXPECT_DOUBLE_EQ(firstU[0], 0.6);
               }
             });
  }
  // A sheet whose only loop is its natural boundary becomes the CV surface alone.
  auto plain = std::make_unique<ZqSheetSurface>(*shape);
  KxNurbsDataSurface* untrimmed = Data(*plain, L"Untrimmed");
  EXPECT_NE(KxCVSurface::Cast(Object(model->MakeNonDependent(0, untrimmed->ObjectId()))), nullptr);
}

TEST_F(KxNurbsDataSurfaceTest, GridAndLoftConversionsMakeItFreeFirst) {
  struct Case {
    const char* what;
    std::function<ReferenceTarget*(KxNurbsDataSurface*)> convert;
    Kx::Types made;
  };
  const Case cases[] = {
      {"grid", [](KxNurbsDataSurface* d) { return d->ConvertToPointSurf(0, 9, 9); },
       Kx::KxFitPointSurfaceType},
      {"U-loft", [](KxNurbsDataSurface* d) { return d->ConvertToULoft(0, 7, 1, 0, 0); },
       Kx::KxULoftSurfaceType},
      {"UV-loft", [](KxNurbsDataSurface* d) { return d->ConvertToUVLoft(0, 7, 7, 0, 1, 0, 1); },
       Kx::KxUVLoftSurfaceType},
      {"tolerance", [](KxNurbsDataSurface* d) { return d->ConvertToPointSurf(0, 0.05f); },
       Kx::KxFitPointSurfaceType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxNurbsDataSurface* data = Data(*shape);
    data->SetTransform(0, dependentsurfacetest::Assign(Moved()));
    const unsigned long pid = data->PersistentId();
    // A copy is taken because the conversion replaces the data surface, and the surface it built
    // cannot be relied on afterwards. The copy holds the placed shape, which the result must
    // match.
    std::unique_ptr<ZqSurface> placed(ZqSurface::Cast(SurfaceAt(data)->Copy()));
    KxObject* result = Object(c.convert(data));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Type(), c.made);
    EXPECT_EQ(result->PersistentId(), pid);
    // The test itself makes no CV surfaces, so any that is counted was left behind by the step
    // that makes the data free. The persistent id checked above must likewise survive both steps.
    EXPECT_EQ(CVSurfacesListed(), 0) << "the free step was itself converted";
    // Grid and loft results are approximations of the placed shape, so the bound is 0.05 and not
    // rounding error. The last case asks for 0.05 as its own tolerance.
    EXPECT_LE(conversiontest::Deviation(*SurfaceAt(KxSurface::Cast(result)), *placed, 8), 0.05)
        << "of the placed shape";
  }
  // Refused arguments do not make it free either.
  KxNurbsDataSurface* data = Data(*shape);
  // The state of the model is recorded before the refused calls and compared after them. Returning
  // null is not enough: the arguments must be refused before the surface is made free, or the
  // model would already have changed.
  const std::vector<std::string> before = Bookkeeping();
  EXPECT_EQ(data->ConvertToPointSurf(0, 1, 3), nullptr);
  EXPECT_EQ(data->ConvertToULoft(0, 3, 5, 0, 0), nullptr);
  EXPECT_EQ(data->ConvertToUVLoft(0, 3, 1, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(Bookkeeping(), before);
}

TEST_F(KxNurbsDataSurfaceTest, TheModelConvertsSurfacesIntoNurbsData) {
  auto* patch = new KxCVSurface(model, *shape);
  patch->SetName(L"Patch");
  patch->SetShowNormals(1);
  const std::vector<TqGePoint3d> before = Samples(SurfaceAt(patch));
  holder.Add(patch);
  ReferenceTarget* made = nullptr;
  UndoRedo([&] { made = model->MakeNurbsDataSurface(0, patch->ObjectId()); },
           [&] {
             auto* data = KxNurbsDataSurface::Cast(Object(made));
             ASSERT_NE(data, nullptr);
             EXPECT_STREQ(data->Name(), L"Patch");
             EXPECT_EQ(data->ShowNormals(), 1);
             EXPECT_TRUE(SameSamples(Samples(SurfaceAt(data)), before, 1e-12));
             EXPECT_NE(KxUINurbsDataSurface::Cast(data->UIObject(0)), nullptr);
           });

  // The set form: every surface converted, one without a shape skipped and left unmarked.
  auto* a = new KxCVSurface(model, *shape);
  auto* b = new KxCVSurface(model, *shape);
  auto* empty = new surfacetest::TestSurface(model, nullptr);
  KxObjectIdSet set(0, 19);
  // The surface without a shape is added between the two good ones, so the conversion has to pass
  // over it and not stop there.
  for (KxSurface* s : std::vector<KxSurface*>{a, empty, b}) {
    set.Add(s->ObjectId());
    holder.Add(s);
  }
  UndoRedo([&] { EXPECT_EQ(model->MakeNurbsDataSurface(0, set), Kx::Success); },
           [&] {
             EXPECT_FALSE(Listed(a->ObjectId()));
             EXPECT_FALSE(Listed(b->ObjectId()));
             EXPECT_TRUE(Listed(empty->ObjectId()));
             EXPECT_EQ(empty->IsAboutToBeDeleted(), 0);
             // Three in all: the one made from the patch above plus those made from a and b. A
             // fourth would mean the empty surface was converted as well.
             EXPECT_EQ(ObjectsOf<KxNurbsDataSurface>(model).size(), 3u);
           });
}

// Loads chunks written by write into object as a scene load would.
bool LoadChunks(KxModel* model, ReferenceMaker* object, const std::function<void(ISave*)>& write) {
  ChunkWriter w;
  // The model is written as reference 0 and is entry 0 of the reader's table, so a reference to it
  // in the written chunks resolves to the same live model.
  w.SetReferenceId(model, 0);
  write(&w);
  const std::vector<uint8_t> bytes = w.TakeBytes();
  ChunkReader r(bytes);
  r.SetReferenceTable({model});
  // The order is that of a load: chunks first, then the pointers, then the callbacks that rely on
  // those pointers. A failure at any step returns false and skips the later ones.
  if (object->Load(&r) != IOResultOk || !r.RunPointerFixups()) return false;
  return r.RunPostLoadCallbacks();
}

TEST_F(KxNurbsDataSurfaceTest, OlderChunksSnapshotsAndDamage) {
  KxNurbsDataSurface* saved = Data(*shape);
  // The older chunk holds a kernel CV surface's record without a type.
  auto* older = new KxNurbsDataSurface();
  holder.Add(older);
  std::unique_ptr<ZqSurface> cv(ZqI::CreateCVSurfaceFromSurface(*shape));
  ASSERT_TRUE(LoadChunks(model, older, [&](ISave* s) {
    // The qualified call writes only the base class part. The data chunk that follows is then
    // written by hand, which lets each case below give it a different content.
    saved->KxSurface::Save(s);
    s->StartChunk(kKxNurbsDataSurfaceOlderChunk);
    cv->Save(s);
    s->FinishChunk();
  }));
  ASSERT_NE(older->StoredSurface(), nullptr);
  // With no type in the chunk, the reader has to take the record as a CV surface. That is why the
  // patch is turned into one before it is saved here.
  EXPECT_EQ(older->StoredSurface()->Kind(), ZqKind::kCVSurface);
  EXPECT_TRUE(SameSamples(Samples(older->StoredSurface()), Samples(shape.get()), 1e-12));

  // A type that makes no surface leaves it without a shape; a damaged record fails.
  auto* curveTyped = new KxNurbsDataSurface();
  holder.Add(curveTyped);
  EXPECT_TRUE(LoadChunks(model, curveTyped, [&](ISave* s) {
    saved->KxSurface::Save(s);
    s->StartChunk(kKxNurbsDataSurfaceChunk);
    // The type names a curve, and no record follows it. The load still succeeds, and the object
    // ends up with neither stored data nor a built surface.
    KxWriteInt32Chunk(s, kKxNurbsDataSurfaceTypeChunk, ZqKind::kCVCurve);
    s->FinishChunk();
  }));
  EXPECT_EQ(curveTyped->StoredSurface(), nullptr);
  EXPECT_EQ(SurfaceAt(curveTyped), nullptr);
  auto* damaged = new KxNurbsDataSurface();
  holder.Add(damaged);
  EXPECT_FALSE(LoadChunks(model, damaged, [&](ISave* s) {
    saved->KxSurface::Save(s);
    s->StartChunk(kKxNurbsDataSurfaceChunk);
    KxWriteInt32Chunk(s, kKxNurbsDataSurfaceTypeChunk, ZqKind::kCVSurface);
    // The type promises a CV surface, but the chunk inside holds a single integer. Unlike the case
    // above, this has to make the whole load fail.
    s->StartChunk(0x5A00);
    KxWriteInt32(s, 1);
    s->FinishChunk();
    s->FinishChunk();
  }));

  // The snapshot gives the stored data back.
  auto sheet = SheetWithHole(*shape, 0.2, 0.4);
  KxNurbsDataSurface* trimmed = Data(*sheet, L"Sheet");
  const double area = trimtest::ViewArea(trimmed);
  KxModel* loaded = sceneroundtrip::SavedAndLoaded(model, holder);
  ASSERT_NE(loaded, nullptr);
  for (KxNurbsDataSurface* d : ObjectsOf<KxNurbsDataSurface>(loaded)) {
    // The model also holds the surface named Data, so the sheet is picked by its name.
    if (std::wstring(d->Name()) != L"Sheet") continue;
    ASSERT_NE(d->StoredSurface(), nullptr);
    EXPECT_EQ(d->StoredSurface()->Kind(), ZqKind::kSheetSurface);
    // Much tighter than the 2 percent of the conversion test, because here the same stored sheet
    // is meshed again and not rebuilt from trims.
    EXPECT_NEAR(trimtest::ViewArea(d), area, 1e-9 * area);
  }
}

TEST_F(KxNurbsDataSurfaceTest, ADamagedSceneFailsOrLoadsSomethingUsable) {
  KxNurbsDataSurface* data = Data(*shape);
  data->SetTransform(0, dependentsurfacetest::Assign(Moved()));
  auto sheet = SheetWithHole(*shape, 0.3, 0.3);
  Data(*sheet, L"Sheet");
  std::vector<uint8_t> bytes;
  std::string text;
  ASSERT_TRUE(SceneFile::Save(model, bytes, {}, &text)) << text;
  // Tries prefixes of 8, 105, 202 and so on bytes. A shortened file is never complete, so each one
  // must give null.
  for (size_t cut = 8; cut < bytes.size(); cut += 97)
    EXPECT_EQ(SceneFile::Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), &text), nullptr)
        << cut;
  for (size_t at = 0; at < bytes.size(); at += 29) {
    std::vector<uint8_t> damaged = bytes;
    // XOR with a nonzero value always changes the byte, here in four of its bits. Sampling every
    // 29th byte keeps the number of loads down while reaching all stretches of the file.
    damaged[at] ^= 0x5A;
    ReferenceTarget* root = SceneFile::Load(damaged, &text);
    if (root == nullptr) continue;
    // The holder lives for one pass of the loop, so it keeps the loaded scene in use during the
    // calls below and lets go of it before the next damaged copy is loaded.
    ReferenceHolder keep;
    keep.Add(root);
    auto* loaded = dynamic_cast<KxModel*>(root);
    if (loaded == nullptr) continue;
    // The surfaces are gathered into a vector of their own first, so converting one, which changes
    // the model's object list, does not disturb the loop.
    for (KxNurbsDataSurface* d : ObjectsOf<KxNurbsDataSurface>(loaded)) {
      // The results are ignored on purpose: a changed byte may leave any shape or none. What
      // matters is that meshing and converting whatever was loaded completes.
      d->GetMesh(0, KxMeshView);
      loaded->MakeNonDependent(0, d->ObjectId());
    }
  }
}

}  // namespace
