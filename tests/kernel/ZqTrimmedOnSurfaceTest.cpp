// A trimmed curve whose basis is a curve on a surface keeps behaving as that curve inside its kept
// interval: evaluation, conversion to a CV curve, transforms and save/load go through the basis.
#include <gtest/gtest.h>

#include <memory>

#include "ZqCurveTestUtil.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

using zqtest::ExpectNear;
using zqtest::Samples;

// A biquadratic dome over [0, 1] x [0, 1].
std::unique_ptr<ZqSurface> Dome() {
  ZqControlVertex grid[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) grid[i][j] = ZqControlVertex(i, j, (i == 1 && j == 1) ? 2.0 : 0.0, 1.0);
  const ZqControlVertex* rows[3] = {grid[0], grid[1], grid[2]};
  const double knots[6] = {0, 0, 0, 1, 1, 1};
  ZqSurface* out = nullptr;
  EXPECT_EQ(ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(3, 3, rows, 3, 3, 6, 6, knots, knots, 0, 0, out),
            ZqI::eOk);
  return std::unique_ptr<ZqSurface>(out);
}

std::unique_ptr<ZqCurve> DiagonalOn(const ZqSurface& s) {
  const ZqControlVertex cvs[2] = {{0.1, 0.2, 0, 1}, {0.9, 0.7, 0, 1}};
  const double knots[4] = {0, 0, 1, 1};
  ZqCurve* out = nullptr;
  EXPECT_EQ(ZqI::CreateCVCurveOnSurface(2, 2, cvs, 4, knots, 0, 0, &s, out), ZqI::eOk);
  return std::unique_ptr<ZqCurve>(out);
}

TEST(ZqTrimmedOnSurface, BehavesAsItsBasisInsideTheInterval) {
  std::unique_ptr<ZqSurface> dome = Dome();
  ASSERT_TRUE(dome);
  std::unique_ptr<ZqCurve> basis = DiagonalOn(*dome);
  ASSERT_TRUE(basis);
  std::unique_ptr<ZqCurve> trimmed(ZqI::CreateTrimmedCurve(basis.get()));
  ASSERT_TRUE(trimmed);
  ZqTrimmedCurve* t = ZqTrimmedCurve::Cast(trimmed.get());
  EXPECT_NE(ZqCurveOnSurface::Cast(const_cast<ZqCurve*>(t->Basis())), nullptr);
  t->AddATrimPoint(ZqCurveTrimPoint(0.25, ZqCurveTrimPoint::kKeepAfter));
  t->AddATrimPoint(ZqCurveTrimPoint(0.75, ZqCurveTrimPoint::kKeepBefore));
  for (double u : Samples(0.25, 0.75, 21)) {
    TqGePoint3d p, q;
    ASSERT_EQ(t->Evaluate(u, p), ZqI::eOk);
    ASSERT_EQ(basis->Evaluate(u, q), ZqI::eOk);
    EXPECT_EQ(p, q);
  }

  // Converted: the kept piece of the 3-D curve (the kernel approximates a curve on a surface).
  std::unique_ptr<ZqCurve> cv(ZqI::CreateCVCurveFromCurve(*t));
  ASSERT_TRUE(cv);
  double a = 0, b = 0;
  cv->ParameterRange(a, b);
  EXPECT_NEAR(a, 0.25, 1e-9);
  EXPECT_NEAR(b, 0.75, 1e-9);
  for (double u : Samples(a, b, 21)) {
    TqGePoint3d p, q;
    cv->Evaluate(u, p);
    t->Evaluate(u, q);
    ExpectNear(p, q, 1e-5);
  }

  // Saved with its basis of kind 106 and read back.
  std::unique_ptr<ZqObject> loaded(ZqI::Factory(ZqKind::kTrimmedCurve));
  ASSERT_EQ(zqtest::LoadFromBytes(zqtest::SaveToBytes(*t), *loaded), IOResultOk);
  zqtest::ExpectSameCurve(*ZqCurve::Cast(loaded.get()), *t, 1e-12);
  EXPECT_EQ(ZqTrimmedCurve::Cast(loaded.get())->Basis()->Kind(), basis->Kind());

  // Moved by a non-uniform scale through its basis.
  TqGeMatrix3d m;
  m(0, 0) = 3.0, m(2, 2) = 0.5;
  std::unique_ptr<ZqCurve> moved(ZqCurve::Cast(t->Copy()));
  ASSERT_EQ(moved->Transform(m), ZqI::eOk);
  for (double u : Samples(0.25, 0.75, 11)) {
    TqGePoint3d p, q;
    t->Evaluate(u, p);
    moved->Evaluate(u, q);
    ExpectNear(q, p.transformBy(m), 1e-9);
  }
}

}  // namespace
