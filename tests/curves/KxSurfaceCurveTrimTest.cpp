// The surface-trim protocol of surface-space curves: trimming makes exactly one trimmed surface cut by
// the curve, re-trimming flips only the side, untrimming takes it away; the generator query answers
// only for surfaces of the same whole surface; a trim made by another curve is handed over on
// replacement and conversion; a curve moved to another surface takes its trim along; the trimmed form
// hands every family operation to its input but CVCount; a dangling trimmed surface is never touched.
#include <gtest/gtest.h>

#include "SurfaceCurveTestSupport.h"
#include "core/KxModel.h"
#include "curves/KxTrimmed2dSurfaceCurve.h"
#include "params/KxCurveParameterPoint.h"
#include "surfaces/TrimSurfaceTestSupport.h"

namespace {

using surfacecurvetest::DistanceToSurface;
using surfacecurvetest::SurfaceCurveFixture;

class KxSurfaceCurveTrimTest : public SurfaceCurveFixture {
 protected:
  KxTrimmedSurface* OnlyTrimmedSurface() {
    KxTrimmedSurface* found = nullptr;
    for (int i = 0; i < model->ObjectListCount(); ++i)
      if (auto* t = dynamic_cast<KxTrimmedSurface*>(model->ObjectListEntry(i))) found = t;
    return found;
  }
  double WholeArea() { return trimtest::ViewArea(surface); }
};

TEST_F(KxSurfaceCurveTrimTest, TrimRetrimAndUntrim) {
  KxWhole2dSurfaceCurve* loop = MakeLoop();
  trimtest::SetFineView(surface);
  const double whole = WholeArea();
  EXPECT_EQ(RecordsOf([&] { EXPECT_EQ(loop->TrimSurface(Kx::TrimNone), Kx::Success); }), 0);
  Undoable([&] { EXPECT_EQ(loop->TrimSurface(Kx::TrimKeep), Kx::Success); });
  EXPECT_EQ(CountOf<KxTrimmedSurface>(), 1);
  KxTrimmedSurface* trimmed = OnlyTrimmedSurface();
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(loop->TrimmedSurface(), trimmed);
  EXPECT_EQ(trimmed->TrimCurveGenerator(), loop);
  EXPECT_EQ(trimmed->BaseSurface(), surface);
  EXPECT_EQ(loop->TrimType(), Kx::TrimKeep);
  trimtest::SetFineView(trimmed);
  const double keep = trimtest::ViewArea(trimmed);
  EXPECT_GT(keep, 0.0);
  EXPECT_LT(keep, whole);
  // The other side: no new surface, the complement of the area.
  EXPECT_EQ(loop->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  EXPECT_EQ(CountOf<KxTrimmedSurface>(), 1);
  EXPECT_EQ(loop->TrimmedSurface(), trimmed);
  EXPECT_NEAR(trimtest::ViewArea(trimmed) + keep, whole, 0.02 * whole);
  EXPECT_EQ(RecordsOf([&] { EXPECT_EQ(loop->TrimSurface(Kx::TrimKeepOther), Kx::Success); }), 0);
  Undoable([&] { EXPECT_EQ(loop->TrimSurface(Kx::TrimNone), Kx::Success); });
  EXPECT_EQ(CountOf<KxTrimmedSurface>(), 0);
  EXPECT_EQ(loop->TrimmedSurface(), nullptr);
  EXPECT_EQ(surface->HasBeenTrimmed(), 0);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(loop->TrimType(), Kx::TrimKeepOther);
  EXPECT_EQ(loop->TrimmedSurface(), trimmed);
  EXPECT_EQ(loop->TrimSurface(static_cast<Kx::TrimType>(7)), Kx::Failure);
}

TEST_F(KxSurfaceCurveTrimTest, TheGeneratorQueryAnswersOnlyItsOwnWholeSurface) {
  KxWhole2dSurfaceCurve* loop = MakeLoop();
  ASSERT_EQ(loop->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  KxTrimmedSurface* trimmed = OnlyTrimmedSurface();
  auto* elsewhere = new KxCVSurface(model, *surfacetest::FlatPatch());
  int type = 99;
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(loop->SurfaceTrimCurve(0, elsewhere->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(type, 99);
  EXPECT_EQ(loop->SurfaceTrimCurve(0, loop->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(type, 99);
  EXPECT_EQ(loop->SurfaceTrimCurve(0, surface->ObjectId(), &type, valid), CurveAt(loop));
  EXPECT_EQ(type, Kx::TrimKeepOther);
  type = 99;
  EXPECT_NE(loop->SurfaceTrimCurve(0, trimmed->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(type, Kx::TrimKeepOther);
}

TEST_F(KxSurfaceCurveTrimTest, ATrimIsHandedToTheCurveThatReplacesItsGenerator) {
  auto* other = new trimtest::UVTrimCurve(model, surface, trimtest::Shape::Circle, 0.5, 0.5, 0.2);
  ASSERT_EQ(other->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  KxTrimmedSurface* trimmed = OnlyTrimmedSurface();
  ASSERT_NE(trimmed, nullptr);
  KxWhole2dSurfaceCurve* loop = MakeLoop();
  ASSERT_EQ(model->ReplaceObject(0, other, loop), Kx::Success);
  EXPECT_EQ(loop->TrimType(), Kx::TrimKeepOther);
  EXPECT_EQ(loop->TrimmedSurface(), trimmed);
  EXPECT_EQ(trimmed->TrimCurveGenerator(), loop);
  EXPECT_NE(SurfaceAt(trimmed), nullptr);
  // The handed-over trim goes as one the curve made itself.
  ASSERT_EQ(loop->TrimSurface(Kx::TrimNone), Kx::Success);
  EXPECT_EQ(CountOf<KxTrimmedSurface>(), 0);
}

TEST_F(KxSurfaceCurveTrimTest, ConversionKeepsTheTrimmedSurfaceAndType) {
  KxWhole2dSurfaceCurve* loop = MakeLoop();
  ASSERT_EQ(loop->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  KxTrimmedSurface* trimmed = OnlyTrimmedSurface();
  const unsigned long pid = loop->PersistentId();
  const TqGePoint3d mid = PointAt(loop, 0.4);
  ReferenceTarget* made = nullptr;
  Undoable([&] { made = loop->ConvertToSurfaceCVCurve(0, 12); });
  auto* converted = KxWhole2dSurfaceCurve::Cast(model->FindObject(made));
  ASSERT_NE(converted, nullptr);
  EXPECT_NE(converted, loop);
  EXPECT_EQ(converted->PersistentId(), pid);
  EXPECT_EQ(std::wstring(converted->Name()), L"UV1");
  EXPECT_EQ(converted->CVCount(), 12);
  EXPECT_EQ(converted->InputSurface(), surface);
  EXPECT_EQ(converted->TrimType(), Kx::TrimKeepOther);
  EXPECT_EQ(converted->TrimmedSurface(), trimmed);
  EXPECT_EQ(trimmed->TrimCurveGenerator(), converted);
  EXPECT_EQ(CountOf<KxTrimmedSurface>(), 1);
  EXPECT_LT(DistanceToSurface(*Kernel(), PointAt(converted, 0.4)), 1e-9);
  EXPECT_LT(PointAt(converted, 0.4).distanceTo(mid), 0.05);
  // With the kernel's own count the vertices are the source curve's.
  ReferenceTarget* again = converted->ConvertToSurfaceCVCurve(0, 0);
  EXPECT_EQ(KxWhole2dSurfaceCurve::Cast(model->FindObject(again))->CVCount(), 12);
  ASSERT_TRUE(theHold.Restore());
}

TEST_F(KxSurfaceCurveTrimTest, AnyCurveOnASurfaceConvertsWithItsTrim) {
  auto* other = new trimtest::UVTrimCurve(model, surface, trimtest::Shape::Circle, 0.5, 0.5, 0.2);
  other->SetName(L"Circle");
  ASSERT_EQ(other->TrimSurface(Kx::TrimKeep), Kx::Success);
  KxTrimmedSurface* trimmed = OnlyTrimmedSurface();
  ReferenceTarget* made = other->CreateSurfaceCVCurve(0, 0, surface, 1);
  auto* converted = KxWhole2dSurfaceCurve::Cast(model->FindObject(made));
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(std::wstring(converted->Name()), L"Circle");
  EXPECT_EQ(converted->TrimType(), Kx::TrimKeep);
  EXPECT_EQ(converted->TrimmedSurface(), trimmed);
  for (int k = 0; k < 8; ++k) {
    const TqGePoint3d p = PointAt(converted, k / 8.0);
    EXPECT_LT(DistanceToSurface(*Kernel(), p), 1e-9);
  }
  // A curve that cannot be built is kept rather than lost; one that is not on the surface gives none.
  auto* broken = new trimtest::UVTrimCurve(model, surface, trimtest::Shape::Line, 0.1, 0.1, 0.9, 0.9);
  broken->answersNull = true;
  EXPECT_EQ(broken->CreateSurfaceCVCurve(0, 0, surface, 1), nullptr);
  EXPECT_TRUE(Listed(broken->ObjectId()));
  EXPECT_EQ(broken->CreateSurfaceCVCurve(0, 0, nullptr, 1), nullptr);
}

TEST_F(KxSurfaceCurveTrimTest, AMovedCurveTakesItsTrimToTheNewSurface) {
  KxWhole2dSurfaceCurve* loop = MakeLoop();
  ASSERT_EQ(loop->TrimSurface(Kx::TrimKeep), Kx::Success);
  KxTrimmedSurface* first = OnlyTrimmedSurface();
  holder.Add(first);
  auto* other = new KxCVSurface(model, *surfacetest::FlatPatch());
  Undoable([&] { ASSERT_EQ(loop->SetInputSurface(other), Kx::Success); });
  EXPECT_FALSE(Listed(first->ObjectId()));
  EXPECT_EQ(CountOf<KxTrimmedSurface>(), 1);
  KxTrimmedSurface* second = OnlyTrimmedSurface();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->BaseSurface(), other);
  EXPECT_EQ(loop->TrimmedSurface(), second);
  EXPECT_EQ(loop->TrimType(), Kx::TrimKeep);
  EXPECT_EQ(surface->HasBeenTrimmed(), 0);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(loop->InputSurface(), surface);
  EXPECT_EQ(loop->TrimmedSurface(), first);
  // Its own trimmed surface is built on the curve: never an input of it.
  EXPECT_EQ(loop->SetInputSurface(first), Kx::Failure);
}

TEST_F(KxSurfaceCurveTrimTest, ATrimmedSurfaceRemovedByAnotherPathIsNeverTouched) {
  KxWhole2dSurfaceCurve* loop = MakeLoop();
  ASSERT_EQ(loop->TrimSurface(Kx::TrimKeep), Kx::Success);
  KxTrimmedSurface* trimmed = OnlyTrimmedSurface();
  holder.Add(trimmed);
  // The model takes the trim away behind the curve's back.
  ASSERT_EQ(model->TrimReplaceSurface(trimmed, 0), Kx::Success);
  EXPECT_FALSE(Listed(trimmed->ObjectId()));
  EXPECT_EQ(loop->TrimmedSurface(), nullptr);
  EXPECT_EQ(loop->TrimType(), Kx::TrimKeep);
  EXPECT_EQ(loop->TrimSurface(Kx::TrimNone), Kx::Success);
  EXPECT_EQ(loop->TrimType(), Kx::TrimNone);
}

TEST_F(KxSurfaceCurveTrimTest, TheTrimmedFormHandsEveryOperationToItsInputButCVCount) {
  KxWhole2dSurfaceCurve* whole = MakeOpen(6);
  auto* point = new KxCurveParameterPoint(model, whole, 0.6, KxOffsetXYZ, 0);
  ASSERT_EQ(point->TrimCurve(Kx::TrimKeep), Kx::Success);
  auto* trimmed = KxTrimmed2dSurfaceCurve::Cast(point->TrimmedCurve());
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->Type(), Kx::KxTrimmed2dSurfaceCurveType);
  EXPECT_EQ(trimmed->ClassID(), HostClassId(0x91919191u, 0x1DEB0ECFu));
  EXPECT_EQ(trimmed->IsKindOf(Kx::Kx2dSurfaceCurveType), 1);
  EXPECT_EQ(trimmed->Input(), whole);
  EXPECT_EQ(trimmed->CVCount(), 0);
  EXPECT_EQ(trimmed->EditableCVCount(), 6);
  EXPECT_EQ(trimmed->EditableCVId(2), whole->EditableCVId(2));
  EXPECT_EQ(trimmed->CVUseCount(whole->EditableCVId(2)), 1);
  EXPECT_EQ(trimmed->InputSurface(), surface);
  EXPECT_EQ(trimmed->BaseSurface(), surface);
  EXPECT_EQ(trimmed->CVsOverMinimum(), whole->CVsOverMinimum());
  EXPECT_EQ(&trimmed->GetCVArray(), &whole->GetCVArray());
  // The trimmed piece lies on the surface and is shorter than the whole.
  for (int k = 0; k <= 10; ++k) EXPECT_LT(DistanceToSurface(*Kernel(), PointAt(trimmed, k / 10.0)), 1e-9);
  // Edits go to the whole curve; the trimmed curve follows.
  ASSERT_EQ(trimmed->InsertCV(0, 0.3), Kx::Success);
  EXPECT_EQ(whole->CVCount(), 7);
  EXPECT_EQ(trimmed->EditableCVCount(), 7);
  EXPECT_LT(DistanceToSurface(*Kernel(), PointAt(trimmed, 0.5)), 1e-9);
  ASSERT_EQ(trimmed->AutoReparameterize(0, Kx::AutoReParamUniform), Kx::Success);
  EXPECT_EQ(whole->AutoReparameterize(), Kx::AutoReParamUniform);
  // The trim of the surface is the whole curve's: it becomes the generator; the trimmed piece cuts.
  ASSERT_EQ(trimmed->TrimSurface(Kx::TrimKeep), Kx::Success);
  EXPECT_EQ(whole->TrimType(), Kx::TrimKeep);
  EXPECT_EQ(trimmed->TrimType(), Kx::TrimKeep);
  KxTrimmedSurface* cut = OnlyTrimmedSurface();
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->TrimCurveGenerator(), whole);
  int type = 0;
  Interval valid = InfiniteTimeInterval;
  EXPECT_EQ(trimmed->SurfaceTrimCurve(0, cut->ObjectId(), &type, valid), CurveAt(trimmed));
  EXPECT_EQ(type, Kx::TrimKeep);
  // A second generator wraps the trimmed curve once more.
  auto* second = new KxCurveParameterPoint(model, trimmed, 0.2, KxOffsetXYZ, 0);
  ASSERT_EQ(second->TrimCurve(Kx::TrimKeepOther), Kx::Success);
  auto* outer = KxTrimmed2dSurfaceCurve::Cast(second->TrimmedCurve());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->Input(), trimmed);
  EXPECT_EQ(outer->EditableCVCount(), 7);
}

}  // namespace
