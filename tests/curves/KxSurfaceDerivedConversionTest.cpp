// The conversions of the curves derived from surfaces into surface-space CV curves: the new curve has
// the shape on the same surface and takes the old one's place and trims (a flow line's trim, both of a
// surface-intersection curve's, the second going to a curve on the second surface); an edge curve
// converts without a trim; a projected curve whose input curve is deleted lives on as a surface-space
// curve.
#include <gtest/gtest.h>

#include <cmath>

#include "curves/CurveTestObjects.h"
#include "curves/KxNormalProjectCurve.h"
#include "curves/KxSurfaceEdgeCurve.h"
#include "curves/KxSurfaceIntersectionCurve.h"
#include "curves/KxSurfaceParameterCurve.h"
#include "curves/KxWhole2dSurfaceCurve.h"
#include "curves/SurfaceDerivedTestSupport.h"
#include "surfaces/KxTrimmedSurface.h"

namespace {

using derivedtest::Floor;
using derivedtest::Quad;
using derivedtest::Samples;
using trimtest::ViewArea;

constexpr double kTol = 1e-5;

class KxSurfaceDerivedConversionTest : public derivedtest::DerivedCurveFixture {
 protected:
  // The surface-space curve the model holds under name, or null.
  KxWhole2dSurfaceCurve* Named(const wchar_t* name) {
    for (int i = 0; i < model->ObjectListCount(); ++i) {
      auto* c = KxWhole2dSurfaceCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(model->ObjectListEntry(i)));
      if (c != nullptr && std::wstring(c->Name()) == name) return c;
    }
    return nullptr;
  }
  // Worst distance between the samples of two curves over their own ranges.
  static double Apart(ZqCurve* a, ZqCurve* b) {
    if (a == nullptr || b == nullptr) return 1e9;
    return dependenttest::MaxDistance(Samples(a, 20), Samples(b, 20));
  }
};

TEST_F(KxSurfaceDerivedConversionTest, ATrimmingFlowLineBecomesASurfaceCurveThatKeepsTheTrim) {
  KxCVSurface* s = UnitSquare();
  auto* flow = new KxWholeSurfaceParameterCurve(model, Kx::SurfDirectionV, s, 0.25);
  flow->SetName(L"flow");
  ASSERT_EQ(flow->TrimSurface(Kx::TrimKeepOther), Kx::Success);
  KxSurface* trimmed = flow->TrimmedSurface();
  trimtest::SetFineView(trimmed);
  const double kept = ViewArea(trimmed);
  const std::vector<TqGePoint3d> shape = Samples(CurveAt(flow), 20);
  ReferenceTarget* id = flow->ConvertToSurfaceCVCurve(0, 0);
  ASSERT_NE(id, nullptr);
  KxWhole2dSurfaceCurve* curve = Named(L"flow");
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->ObjectId(), id);
  EXPECT_EQ(curve->InputSurface(), s);
  EXPECT_LE(dependenttest::MaxDistance(Samples(CurveAt(curve), 20), shape), kTol);
  EXPECT_EQ(curve->TrimType(), Kx::TrimKeepOther);
  auto* still = dynamic_cast<KxTrimmedSurface*>(trimmed);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(Listed(still->ObjectId()), 1);
  EXPECT_NEAR(ViewArea(still), kept, 1e-6);
  ExpectSound();
}

TEST_F(KxSurfaceDerivedConversionTest, AnEdgeCurveConvertsWithoutATrim) {
  KxCVSurface* s = NewCVSurface(*Floor());
  auto* edge = new KxWholeSurfaceEdgeCurve(model, Kx::SurfDirectionU, s, 0.0, TqGePoint2d(0.5, 0.0));
  edge->SetName(L"edge");
  const std::vector<TqGePoint3d> shape = Samples(CurveAt(edge), 20);
  ASSERT_NE(edge->ConvertToSurfaceCVCurve(0, 4), nullptr);
  KxWhole2dSurfaceCurve* curve = Named(L"edge");
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->CVCount(), 4);
  EXPECT_EQ(curve->TrimType(), Kx::TrimNone);
  EXPECT_LE(dependenttest::MaxDistance(Samples(CurveAt(curve), 20), shape), kTol);
  EXPECT_EQ(s->HasBeenTrimmed(), 0);
}

TEST_F(KxSurfaceDerivedConversionTest, AnIntersectionCurveHandsEachTrimToACurveOnItsSurface) {
  KxCVSurface* floor = NewCVSurface(*Floor());
  KxCVSurface* wall = NewCVSurface(*Quad({4, 0, -5}, {4, 10, -5}, {4, 0, 5}, {4, 10, 5}), L"W");
  auto* meet = new KxWholeSurfaceIntersectionCurve(model, floor, wall, {0.4, 0.5});
  meet->SetName(L"meet");
  ASSERT_EQ(meet->TrimSurface1(Kx::TrimKeep), Kx::Success);
  ASSERT_EQ(meet->TrimSurface2(Kx::TrimKeepOther), Kx::Success);
  auto* t1 = dynamic_cast<KxTrimmedSurface*>(meet->TrimmedSurface1());
  auto* t2 = dynamic_cast<KxTrimmedSurface*>(meet->TrimmedSurface2());
  ASSERT_NE(t1, nullptr);
  ASSERT_NE(t2, nullptr);
  trimtest::SetFineView(t1);
  trimtest::SetFineView(t2);
  const double kept1 = ViewArea(t1), kept2 = ViewArea(t2);
  ASSERT_NE(meet->ConvertToSurfaceCVCurve(0, 0), nullptr);
  // The curve on the floor took the meeting curve's place and its first trim.
  KxWhole2dSurfaceCurve* onFloor = Named(L"meet");
  ASSERT_NE(onFloor, nullptr);
  EXPECT_EQ(onFloor->InputSurface(), floor);
  EXPECT_EQ(onFloor->TrimType(), Kx::TrimKeep);
  EXPECT_EQ(t1->WholeSurface(), floor);
  EXPECT_NEAR(ViewArea(t1), kept1, 1e-4);
  // A curve on the wall took the second trim and cuts the wall the same way.
  KxWhole2dSurfaceCurve* onWall = nullptr;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    auto* c = KxWhole2dSurfaceCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(model->ObjectListEntry(i)));
    if (c != nullptr && c->InputSurface() == wall) onWall = c;
  }
  ASSERT_NE(onWall, nullptr);
  EXPECT_EQ(onWall->TrimType(), Kx::TrimKeepOther);
  int type = 0;
  Interval valid = InfiniteTimeInterval;
  EXPECT_NE(onWall->SurfaceTrimCurve(0, t2->ObjectId(), &type, valid), nullptr);
  EXPECT_EQ(type, Kx::TrimKeepOther);
  EXPECT_EQ(Listed(t2->ObjectId()), 1);
  EXPECT_NEAR(ViewArea(t2), kept2, 1e-4);
  for (const TqGePoint3d& p : Samples(CurveAt(onWall), 20)) {
    EXPECT_NEAR(p.x, 4.0, kTol);
    EXPECT_NEAR(p.z, 0.0, kTol);
  }
  ExpectSound();
}

TEST_F(KxSurfaceDerivedConversionTest, AProjectionWhoseCurveIsDeletedLivesOnAsASurfaceCurve) {
  KxCVSurface* floor = NewCVSurface(*Floor());
  const ZqCVCurve line = curvetest::Line({1, 2, 3}, {6, 5, 3});
  auto* input = new curvetest::LineCurve(model, &line);
  auto* projected = new KxWholeNormalProjectCurve(model, input, floor, {0.5, 0.5});
  projected->SetName(L"shadow");
  const std::vector<TqGePoint3d> shape = Samples(CurveAt(projected), 20);
  ASSERT_EQ(model->DeleteObject(input->ObjectId(), nullptr), Kx::Success);
  KxWhole2dSurfaceCurve* curve = Named(L"shadow");
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->InputSurface(), floor);
  EXPECT_LE(dependenttest::MaxDistance(Samples(CurveAt(curve), 20), shape), kTol);
  ExpectSound();
}

}  // namespace
