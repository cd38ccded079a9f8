// Skinning through sections: the kernel's CreateULoftSurface (exact interpolation of the sections)
// against OCCT's GeomFill_AppSurf (approximation within 1e-6, after GeomFill_SectionGenerator made the
// sections compatible) on the same sections, at 4, 16 and 64 cubic sections of 20 control vertices.
// Each side's largest distance from the sections (nearest points of 31 samples per section) is shown as
// the counters max_dist_ours and max_dist_occt and after the table (where OCCT's approximation strays
// from the sections the two sides did not compute the same surface); the two sides are timed
// interleaved (BenchRatio.h). Target: the kernel at least
// 2x faster.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "host/Tab.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqILofts.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqSurface.h"

namespace {

constexpr int kCVs = 20;

// Wavy open cubics on one uniform knot vector, stacked along z, each shaped differently.
std::vector<ZqCVCurve> Sections(int count) {
  std::vector<double> knots;
  for (int i = 0; i < 4; ++i) knots.push_back(0.0);
  for (int i = 1; i < kCVs - 3; ++i) knots.push_back(static_cast<double>(i) / (kCVs - 3));
  for (int i = 0; i < 4; ++i) knots.push_back(1.0);
  std::vector<ZqCVCurve> sections;
  for (int k = 0; k < count; ++k) {
    std::vector<ZqControlVertex> cvs;
    for (int i = 0; i < kCVs; ++i) {
      const double a = 2.0 * M_PI * i / (kCVs - 1);
      const double r = 5.0 + std::sin(3.0 * a + 0.4 * k) + 0.3 * std::cos(0.7 * k);
      cvs.emplace_back(r * std::cos(a), r * std::sin(a) + 0.2 * i, 2.0 * k + 0.3 * std::sin(a * k), 1.0);
    }
    sections.emplace_back(3, kCVs, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
  }
  return sections;
}

struct Fixture {
  std::vector<ZqCVCurve> sections;
  Tab<ZqCurve*> curves;
  std::vector<const ZqCurve*> list;
  explicit Fixture(int count) : sections(Sections(count)) {
    for (ZqCVCurve& c : sections) {
      ZqCurve* p = &c;
      curves.Append(1, &p);
      list.push_back(&c);
    }
  }
  // The largest distance of 31 points of every section from the surface.
  double LargestDistance(const ZqSurface* s) const {
    if (s == nullptr) return -1.0;
    TqArray<TqGePoint3d> pts;
    for (const ZqCVCurve& c : sections)
      for (int i = 0; i <= 30; ++i) {
        TqGePoint3d p;
        c.Evaluate(i / 30.0, p);
        pts.append(p);
      }
    return ZqOcctSurfaceBaseline::LargestDistance(*s, pts);
  }
};

ZqSurface* KernelLoft(const Fixture& f) {
  const Tab<int> none;
  const Tab<double> noValues;
  ZqSurface* out = nullptr;
  ZqI::CreateULoftSurface(f.curves, none, noValues, none, none, noValues, 0.0, 0, 0, out);
  return out;
}

void BM_KernelULoftVsAppSurf(benchmark::State& state) {
  const Fixture f(static_cast<int>(state.range(0)));
  {
    std::unique_ptr<ZqSurface> ours(KernelLoft(f));
    std::unique_ptr<ZqSurface> occt(ZqOcctSurfaceBaseline::ApproximateSkin(f.list, 1e-6));
    const double dOurs = f.LargestDistance(ours.get()), dOcct = f.LargestDistance(occt.get());
    state.counters["max_dist_ours"] = dOurs;
    state.counters["max_dist_occt"] = dOcct;
    // Printed beside the table: a side that strays from the sections computed something else.
    char line[200];
    std::snprintf(line, sizeof(line), "sections %d: largest distance from the sections, ours %.3g, OCCT %.3g",
                  static_cast<int>(state.range(0)), dOurs, dOcct);
    kxbench::Note(line);
  }
  kxbench::Interleave(
      state, "CreateULoftSurface / GeomFill_AppSurf, sections", state.range(0),
      [&] {
        std::unique_ptr<ZqSurface> s(KernelLoft(f));
        benchmark::DoNotOptimize(s.get());
      },
      [&] {
        std::unique_ptr<ZqSurface> s(ZqOcctSurfaceBaseline::ApproximateSkin(f.list, 1e-6));
        benchmark::DoNotOptimize(s.get());
      });
}

BENCHMARK(BM_KernelULoftVsAppSurf)->Arg(4)->Arg(16)->Arg(64)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN()
