// Swept and offset surfaces, the kernel against OCCT in the same run, each pair interleaved size by size:
// - extrusion of an open cubic profile of 10, 100 and 1,000 control vertices: CreateExtrudeSurface (the
//   exact surface from the profile's poles) against Geom_SurfaceOfLinearExtrusion, trimmed and converted
//   by GeomConvert::SurfaceToBSplineSurface;
// - revolution of the same profiles by 270 degrees: CreateLatheSurface (The NURBS Book's A8.1) against
//   Geom_SurfaceOfRevolution, trimmed and converted the same way;
// - offset of bicubic patches of 4 x 4, 16 x 16 and 64 x 64 control vertices: CreateOffsetSurface
//   (Geom_OffsetSurface approximated by GeomConvert_ApproxSurface, plus the fold test and the check of
//   the result) against the bare OCCT approximation at the same tolerance.
// The counter max_dist is the largest distance of 21 x 21 points of the kernel's swept surface from
// OCCT's (nearest points): 0 up to rounding. For the offsets max_gap is the largest distance between
// the two at the same parameters of a 41 x 41 grid: within twice the tolerance.
// Targets: extrusion and revolution at least 2x faster; offsets within 1.2x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqOcctDerivedBaseline.h"
#include "kernel/ZqSurface.h"

namespace {

// An open cubic in the xz plane, away from the z axis, on uniform knots.
ZqCVCurve Profile(int n) {
  std::vector<double> knots(4, 0.0);
  for (int i = 1; i < n - 3; ++i) knots.push_back(static_cast<double>(i) / (n - 3));
  knots.insert(knots.end(), 4, 1.0);
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / (n - 1);
    cvs.emplace_back(3.0 + std::sin(17.0 * t), 0.0, 10.0 * t + 0.3 * std::cos(23.0 * t), 1.0);
  }
  return ZqCVCurve(3, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

// A wavy bicubic patch of n x n control vertices on uniform knots.
std::unique_ptr<ZqSurface> Patch(int n) {
  std::vector<double> knots(4, 0.0);
  for (int i = 1; i < n - 3; ++i) knots.push_back(static_cast<double>(i) / (n - 3));
  knots.insert(knots.end(), 4, 1.0);
  std::vector<std::vector<ZqControlVertex>> rows(static_cast<size_t>(n));
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j)
      rows[i].emplace_back(10.0 * i / (n - 1), 10.0 * j / (n - 1),
                           0.4 * std::sin(0.8 * i * 10.0 / n) * std::cos(0.7 * j * 10.0 / n));
    ptrs.push_back(rows[i].data());
  }
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(n, n, ptrs.data(), 4, 4, static_cast<int>(knots.size()),
                                                  static_cast<int>(knots.size()), knots.data(), knots.data(),
                                                  0, 0, out);
  return std::unique_ptr<ZqSurface>(out);
}

double LargestDistance(const ZqSurface* ours, const ZqSurface* theirs) {
  if (ours == nullptr || theirs == nullptr) return -1.0;
  double u0, u1, v0, v1;
  ours->ParameterRange(u0, u1, v0, v1);
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      TqGePoint3d p;
      ours->Evaluate(u0 + (u1 - u0) * i / 20.0, v0 + (v1 - v0) * j / 20.0, p);
      pts.append(p);
    }
  return ZqOcctSurfaceBaseline::LargestDistance(*theirs, pts);
}

const TqGeVector3d kVector(0.5, 1.0, 4.0);
const TqGeRay3d kAxis(TqGePoint3d(0, 0, 0), TqGeVector3d(0, 0, 1));
const double kAngle = 1.5 * M_PI;
constexpr double kOffset = 0.2;

ZqSurface* KernelExtrude(const ZqCurve& c) {
  ZqSurface* out = nullptr;
  ZqI::CreateExtrudeSurface(kVector, &c, 0.0, out);
  return out;
}
ZqSurface* KernelLathe(const ZqCurve& c) {
  ZqSurface* out = nullptr;
  ZqI::CreateLatheSurface(&c, 0.0, kAxis, 0.0, kAngle, out);
  return out;
}
ZqSurface* KernelOffset(const ZqSurface& s) {
  ZqSurface* out = nullptr;
  ZqI::CreateOffsetSurface(&s, kOffset, out);
  return out;
}
constexpr double kOffsetTolerance = ZqI::kOffsetSurfaceTolerance;  // the patches are small

// The largest distance between the two offsets at the same parameters (both keep the input's).
double LargestGap(const ZqSurface* ours, const ZqSurface* theirs) {
  if (ours == nullptr || theirs == nullptr) return -1.0;
  double gap = 0.0;
  for (int i = 0; i <= 40; ++i)
    for (int j = 0; j <= 40; ++j) {
      TqGePoint3d p, q;
      ours->Evaluate(i / 40.0, j / 40.0, p);
      theirs->Evaluate(i / 40.0, j / 40.0, q);
      gap = std::max(gap, (p - q).length());
    }
  return gap;
}

template <class Ours, class Theirs>
void CheckCurvePair(benchmark::State& state, const ZqCurve& c, Ours ours, Theirs theirs) {
  std::unique_ptr<ZqSurface> a(ours(c)), b(theirs(c));
  state.counters["max_dist"] = LargestDistance(a.get(), b.get());
}

// One side's call: build the surface and drop it.
template <class Build>
auto Side(Build build) {
  return [build] {
    std::unique_ptr<ZqSurface> s(build());
    benchmark::DoNotOptimize(s.get());
  };
}

void BM_ExtrudeVsOcct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const ZqCVCurve c = Profile(n);
  CheckCurvePair(state, c, KernelExtrude,
                 [](const ZqCurve& p) { return ZqOcctDerivedBaseline::Extrude(p, kVector); });
  kxbench::Interleave(state, "CreateExtrudeSurface / linear extrusion + conversion (row: poles)", n,
                      Side([&] { return KernelExtrude(c); }),
                      Side([&] { return ZqOcctDerivedBaseline::Extrude(c, kVector); }));
}

void BM_LatheVsOcct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const ZqCVCurve c = Profile(n);
  CheckCurvePair(state, c, KernelLathe,
                 [](const ZqCurve& p) { return ZqOcctDerivedBaseline::Revolve(p, kAxis, kAngle); });
  kxbench::Interleave(state, "CreateLatheSurface / revolution + conversion (row: poles)", n,
                      Side([&] { return KernelLathe(c); }),
                      Side([&] { return ZqOcctDerivedBaseline::Revolve(c, kAxis, kAngle); }));
}

void BM_OffsetVsOcct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::unique_ptr<ZqSurface> input = Patch(n);
  {
    std::unique_ptr<ZqSurface> a(KernelOffset(*input));
    std::unique_ptr<ZqSurface> b(ZqOcctDerivedBaseline::Offset(*input, kOffset, kOffsetTolerance));
    state.counters["max_gap"] = LargestGap(a.get(), b.get());
  }
  kxbench::Interleave(
      state, "CreateOffsetSurface / Geom_OffsetSurface + ApproxSurface (row: poles a side)", n,
      Side([&] { return KernelOffset(*input); }),
      Side([&] { return ZqOcctDerivedBaseline::Offset(*input, kOffset, kOffsetTolerance); }));
}

BENCHMARK(BM_ExtrudeVsOcct)->Arg(10)->Arg(100)->Arg(1000)->Apply(kxbench::Rounds);
BENCHMARK(BM_LatheVsOcct)->Arg(10)->Arg(100)->Arg(1000)->Apply(kxbench::Rounds);
BENCHMARK(BM_OffsetVsOcct)->Arg(4)->Arg(16)->Arg(64)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN()
