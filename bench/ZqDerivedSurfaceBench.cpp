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

void BM_KernelExtrude(benchmark::State& state) {
  const ZqCVCurve c = Profile(static_cast<int>(state.range(0)));
  CheckCurvePair(state, c, KernelExtrude,
                 [](const ZqCurve& p) { return ZqOcctDerivedBaseline::Extrude(p, kVector); });
  for (auto _ : state) {
    std::unique_ptr<ZqSurface> s(KernelExtrude(c));
    benchmark::DoNotOptimize(s.get());
  }
}
void BM_OcctExtrude(benchmark::State& state) {
  const ZqCVCurve c = Profile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<ZqSurface> s(ZqOcctDerivedBaseline::Extrude(c, kVector));
    benchmark::DoNotOptimize(s.get());
  }
}

void BM_KernelLathe(benchmark::State& state) {
  const ZqCVCurve c = Profile(static_cast<int>(state.range(0)));
  CheckCurvePair(state, c, KernelLathe,
                 [](const ZqCurve& p) { return ZqOcctDerivedBaseline::Revolve(p, kAxis, kAngle); });
  for (auto _ : state) {
    std::unique_ptr<ZqSurface> s(KernelLathe(c));
    benchmark::DoNotOptimize(s.get());
  }
}
void BM_OcctRevolve(benchmark::State& state) {
  const ZqCVCurve c = Profile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<ZqSurface> s(ZqOcctDerivedBaseline::Revolve(c, kAxis, kAngle));
    benchmark::DoNotOptimize(s.get());
  }
}

void BM_KernelOffset(benchmark::State& state) {
  const std::unique_ptr<ZqSurface> input = Patch(static_cast<int>(state.range(0)));
  {
    std::unique_ptr<ZqSurface> a(KernelOffset(*input));
    std::unique_ptr<ZqSurface> b(ZqOcctDerivedBaseline::Offset(*input, kOffset, kOffsetTolerance));
    state.counters["max_gap"] = LargestGap(a.get(), b.get());
  }
  for (auto _ : state) {
    std::unique_ptr<ZqSurface> s(KernelOffset(*input));
    benchmark::DoNotOptimize(s.get());
  }
}
void BM_OcctOffset(benchmark::State& state) {
  const std::unique_ptr<ZqSurface> input = Patch(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<ZqSurface> s(ZqOcctDerivedBaseline::Offset(*input, kOffset, kOffsetTolerance));
    benchmark::DoNotOptimize(s.get());
  }
}

const bool registered = [] {
  for (int n : {10, 100, 1000}) {
    benchmark::RegisterBenchmark("BM_KernelExtrude", BM_KernelExtrude)->Arg(n)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_OcctExtrude", BM_OcctExtrude)->Arg(n)->Unit(benchmark::kMicrosecond);
  }
  for (int n : {10, 100, 1000}) {
    benchmark::RegisterBenchmark("BM_KernelLathe", BM_KernelLathe)->Arg(n)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_OcctRevolve", BM_OcctRevolve)->Arg(n)->Unit(benchmark::kMicrosecond);
  }
  for (int n : {4, 16, 64}) {
    benchmark::RegisterBenchmark("BM_KernelOffset", BM_KernelOffset)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OcctOffset", BM_OcctOffset)->Arg(n)->Unit(benchmark::kMillisecond);
  }
  kxbench::AddRatio("CreateExtrudeSurface / linear extrusion + conversion", "BM_KernelExtrude",
                    "BM_OcctExtrude");
  kxbench::AddRatio("CreateLatheSurface / revolution + conversion", "BM_KernelLathe", "BM_OcctRevolve");
  return kxbench::AddRatio("CreateOffsetSurface / Geom_OffsetSurface + ApproxSurface", "BM_KernelOffset",
                           "BM_OcctOffset");
}();

}  // namespace

KX_BENCH_MAIN()
