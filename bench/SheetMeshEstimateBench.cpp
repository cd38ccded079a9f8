// The sheet mesher's work estimate against the meshing it plans, on the same sheet and settings:
//  - ours: ZqMeshEstimate over the sheet's base surface (one sampled grid) and its triangle count at
//    the deflection and angle the mesher gets;
//  - baseline: TessellateSurfaces of the sheet into a host mesh (the estimate, the coarsening and every
//    mesher call it makes).
// The two sides compute different things by design (the plan and the work), so no output is compared;
// both counts are reported as counters.
// Sheets s: 0, a bicubic 6 x 6 wave; 1, a rational 4 x 4 sheet with weights from 3e-5 to 1.25 and
// coordinates near 2.6e5 (the shape of an input whose estimate fell short, so the mesher ran its capped
// calls again and again). Settings k = 0, 1, 2: deflection 1, 0.3 and 0.1 per mille of the diagonal.
// The ratio printed is estimate / mesh: what planning costs of the work it plans.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "kernel/ZqGridTessellator.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqMeshEstimate.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqTessellate.h"

namespace {

const float kPerMille[3] = {1.0f, 0.3f, 0.1f};
constexpr double kDegToRad = 0.017453292519943295;

struct Sheet {
  int n = 0;
  std::vector<double> knots;
  std::vector<double> pw;  // homogeneous, as the tessellator's net
  std::unique_ptr<ZqSurface> base;
  std::unique_ptr<ZqSheetSurface> sheet;
  double diagonal = 0.0;

  explicit Sheet(int which) {
    n = which == 0 ? 6 : 4;
    knots = ZqNurbsMath::ClampedUniformKnots(3, n);
    std::vector<std::vector<ZqControlVertex>> rows(static_cast<size_t>(n));
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        ZqControlVertex cv(i, j, std::sin(1.3 * i) * std::cos(0.9 * j));
        if (which == 1) {
          cv = ZqControlVertex(2.6e5 + 37.0 * i + 11.0 * j * j, 2.6e5 - 23.0 * j + 5.0 * i * j,
                               40.0 * ((i + j) % 3),
                               (i * n + j) % 5 == 2 ? 3e-5 : 0.25 + 0.0625 * ((i * n + j) % 17));
        }
        rows[static_cast<size_t>(i)].push_back(cv);
        pw.insert(pw.end(), {cv.x * cv.w, cv.y * cv.w, cv.z * cv.w, cv.w});
        const double c[3] = {cv.x, cv.y, cv.z};
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], c[k]);
          hi[k] = std::max(hi[k], c[k]);
        }
      }
    diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                         (hi[2] - lo[2]) * (hi[2] - lo[2]));
    std::vector<const ZqControlVertex*> ptrs;
    for (const auto& row : rows) ptrs.push_back(row.data());
    ZqSurface* out = nullptr;
    const int nk = static_cast<int>(knots.size());
    ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(n, n, ptrs.data(), 4, 4, nk, nk, knots.data(),
                                                    knots.data(), 0, 0, out);
    base.reset(out);
    if (base) sheet = std::make_unique<ZqSheetSurface>(*base);
  }
  ZqNetView View() const { return {3, 3, n, n, knots.data(), knots.data(), pw.data()}; }
};

const Sheet& SheetOf(int which) {
  static const Sheet sheets[2] = {Sheet(0), Sheet(1)};
  return sheets[which];
}

// Planning (ours) against the meshing it plans (baseline), interleaved round by round.
void BM_SheetEstimateVsMesh(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const Sheet& s = SheetOf(which);
  if (!s.sheet) {
    state.SkipWithError("the sheet could not be built");
    return;
  }
  const double chord = kPerMille[state.range(1)] * 1e-3 * s.diagonal;
  TessApprox settings;
  settings.dist = kPerMille[state.range(1)];
  settings.angle = 30.0f;
  s.sheet->SetSurfApprox(&settings);
  ZqMesh mesh;
  ZqSurfaceEntry entry{s.sheet.get(), 0, 0};
  if (TessellateSurfaces(&entry, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0) != 0) {
    state.SkipWithError("the sheet did not mesh");
    return;
  }
  double triangles = 0.0;
  kxbench::Interleave(
      state, which == 0 ? "estimate / mesh, 6 x 6 wave (row: per mille x 10)"
                        : "estimate / mesh, rational 4 x 4 sheet (row: per mille x 10)",
      static_cast<long long>(std::lround(kPerMille[state.range(1)] * 10.0f)),
      [&] {
        const ZqMeshEstimate estimate(s.View(), 0.0, 1.0, 0.0, 1.0);
        triangles = estimate.Triangles(chord, 30.0 * kDegToRad);
        benchmark::DoNotOptimize(triangles);
      },
      [&] {
        TessellateSurfaces(&entry, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0);
        benchmark::DoNotOptimize(mesh.NumFaces());
      });
  state.counters["estimate"] = triangles;
  state.counters["triangles"] = mesh.NumFaces();
}

BENCHMARK(BM_SheetEstimateVsMesh)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond)
    ->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN();
