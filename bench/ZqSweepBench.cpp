// Sweeps and blends of the kernel against OCCT in the same run, interleaved size by size:
// - one rail: ZqI::Create1RailSweepSurface (rotation-minimising frame, exact at the sections) against
//   GeomFill_Sweep with GeomFill_CorrectedFrenet (approximation, C2, degree <= 10, <= 30 segments) on
//   the same planar rail and sections; target >= 2x.
// - two rails: ZqI::Create2RailSweepSurface with parallel on translated rails (a translation sweep)
//   against GeomFill_Sweep with a fixed trihedron along the first rail, each section placed where the
//   kernel places it (the rail point nearest its start); target >= 2x.
// Rails are gentle planar quarter arcs of 10, 100 and 1,000 control vertices with 1, 4 and 16 copies of
// one section (8 control vertices) placed along them. The counter diff on the kernel side is the
// largest distance of 21 x 21 of its points from the OCCT surface (the outputs agree when it is small).
// - N-sided: ZqI::CreateNSidedBlendSurface of 4 curve boundaries against GeomFill_ConstrainedFilling
//   called directly on the same boundaries (the kernel calls it: target <= 1.2x), boundaries of 4, 10
//   and 40 control vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "geom/TqGeMatrix3d.h"
#include "host/Tab.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqISweeps.h"
#include "kernel/ZqOcctBaseline.h"
#include "kernel/ZqOcctSweepBaseline.h"
#include "kernel/ZqSurface.h"

namespace {

constexpr double kRadius = 100.0;
constexpr double kQuarter = 1.5707963267948966;

ZqCVCurve Cubic(const std::vector<ZqControlVertex>& cvs) {
  const int n = static_cast<int>(cvs.size());
  std::vector<double> knots(4, 0.0);
  for (int i = 1; i < n - 3; ++i) knots.push_back(static_cast<double>(i) / (n - 3));
  knots.insert(knots.end(), 4, 1.0);
  return ZqCVCurve(3, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

// A quarter arc of radius 100 in z = 0 (z + lift), from (100, 0) counter-clockwise.
ZqCVCurve Rail(int poles, double lift = 0.0) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < poles; ++i) {
    const double a = kQuarter * i / (poles - 1);
    cvs.emplace_back(kRadius * std::cos(a), kRadius * std::sin(a), lift, 1.0);
  }
  return Cubic(cvs);
}

// One-rail sections: a hook of 8 control vertices in the plane through the z axis at the rail point of
// parameter t, about that point. Two-rail sections: one arch from the rail point up to the second rail
// 5 above it, bulging outwards, translated along (a translation sweep's sections).
ZqCVCurve Section(const ZqCurve& rail, double t, bool spanning) {
  TqGePoint3d o;
  rail.Evaluate(t, o);
  const double a = std::atan2(o.y, o.x);
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < 8; ++i) {
    const double s = i / 7.0;
    if (spanning) {
      const double r = 2.0 * std::sin(3.14159265358979 * s);
      cvs.emplace_back(o.x + r, o.y, 5.0 * s, 1.0);
    } else {
      const double r = 3.0 * std::cos(4.0 * s) - 1.0;
      cvs.emplace_back(o.x + r * std::cos(a), o.y + r * std::sin(a), 3.0 * std::sin(4.0 * s), 1.0);
    }
  }
  return Cubic(cvs);
}

struct SweepFixture {
  ZqCVCurve rail, rail2;
  std::vector<ZqCVCurve> sections;
  Tab<ZqCurve*> tab;
  std::vector<const ZqCurve*> list;
  SweepFixture(int poles, int count, bool twoRail) : rail(Rail(poles)), rail2(Rail(poles, 5.0)) {
    for (int k = 0; k < count; ++k)
      sections.push_back(Section(rail, count == 1 ? 0.0 : static_cast<double>(k) / (count - 1), twoRail));
    for (ZqCVCurve& c : sections) {
      ZqCurve* p = &c;
      tab.Append(1, &p);
      list.push_back(&c);
    }
  }
  ZqSurface* One() const {
    ZqSurface* out = nullptr;
    ZqI::Create1RailSweepSurface(&rail, tab, Tab<int>(), Tab<double>(), ZqI::kSweepDefault, TqGeVector3d(),
                                 out);
    return out;
  }
  ZqSurface* Two() const {
    ZqSurface* out = nullptr;
    ZqI::Create2RailSweepSurface(&rail, &rail2, 0, tab, Tab<int>(), Tab<double>(), 1, 1, out);
    return out;
  }
};

// Largest distance of 21 x 21 points of ours from theirs; -1 when either is missing.
double Diff(const ZqSurface* ours, const ZqSurface* theirs) {
  if (ours == nullptr || theirs == nullptr) return -1.0;
  double uLo, uHi, vLo, vHi;
  ours->ParameterRange(uLo, uHi, vLo, vHi);
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      TqGePoint3d p;
      ours->Evaluate(uLo + (uHi - uLo) * i / 20, vLo + (vHi - vLo) * j / 20, p);
      pts.append(p);
    }
  return ZqOcctSurfaceBaseline::LargestDistance(*theirs, pts);
}

// Largest distance of 11 points of every section from the surface; -1 without one.
double SectionDist(const ZqSurface* s, const std::vector<ZqCVCurve>& sections) {
  if (s == nullptr) return -1.0;
  TqArray<TqGePoint3d> pts;
  for (const ZqCVCurve& c : sections)
    for (int i = 0; i <= 10; ++i) {
      TqGePoint3d p;
      c.Evaluate(i / 10.0, p);
      pts.append(p);
    }
  return ZqOcctSurfaceBaseline::LargestDistance(*s, pts);
}

// One side's call: build the surface and drop it.
template <class Build>
auto Side(Build build) {
  return [build] {
    std::unique_ptr<ZqSurface> s(build());
    benchmark::DoNotOptimize(s.get());
  };
}

std::string SweepLabel(const char* what, int sections) {
  return std::string(what) + ", " + std::to_string(sections) + " section(s) (row: rail poles)";
}

void BM_OneRailVsOcct(benchmark::State& state) {
  const int poles = static_cast<int>(state.range(0)), sections = static_cast<int>(state.range(1));
  const SweepFixture f(poles, sections, false);
  {
    std::unique_ptr<ZqSurface> ours(f.One()), theirs(ZqOcctSweepBaseline::Sweep(f.rail, f.list, false));
    state.counters["diff"] = Diff(ours.get(), theirs.get());
    state.counters["sec_dist"] = SectionDist(ours.get(), f.sections);
    state.counters["occt_sec_dist"] = SectionDist(theirs.get(), f.sections);
  }
  kxbench::Interleave(state, SweepLabel("Create1RailSweepSurface / GeomFill_Sweep (corrected Frenet)", sections),
                      poles, Side([&] { return f.One(); }),
                      Side([&] { return ZqOcctSweepBaseline::Sweep(f.rail, f.list, false); }));
}

void BM_TwoRailVsOcct(benchmark::State& state) {
  const int poles = static_cast<int>(state.range(0)), sections = static_cast<int>(state.range(1));
  const SweepFixture f(poles, sections, true);
  {
    std::unique_ptr<ZqSurface> ours(f.Two()), theirs(ZqOcctSweepBaseline::Sweep(f.rail, f.list, true));
    state.counters["diff"] = Diff(ours.get(), theirs.get());
    state.counters["sec_dist"] = SectionDist(ours.get(), f.sections);
    state.counters["occt_sec_dist"] = SectionDist(theirs.get(), f.sections);
  }
  kxbench::Interleave(state, SweepLabel("Create2RailSweepSurface / GeomFill_Sweep (fixed trihedron)", sections),
                      poles, Side([&] { return f.Two(); }),
                      Side([&] { return ZqOcctSweepBaseline::Sweep(f.rail, f.list, true); }));
}

// Four wavy boundaries of a unit square, end to end, of n control vertices each.
struct BlendFixture {
  std::vector<ZqCVCurve> sides;
  explicit BlendFixture(int n) {
    const double corner[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int s = 0; s < 4; ++s) {
      std::vector<ZqControlVertex> cvs;
      for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        const double x = corner[s][0] + (corner[s + 1][0] - corner[s][0]) * t;
        const double y = corner[s][1] + (corner[s + 1][1] - corner[s][1]) * t;
        cvs.emplace_back(x, y, 0.2 * std::sin(3.14159 * t) * std::cos(2.0 * s + 5.0 * t), 1.0);
      }
      sides.push_back(Cubic(cvs));
    }
  }
  std::vector<const ZqCurve*> List() const { return {&sides[0], &sides[1], &sides[2], &sides[3]}; }
  ZqSurface* Kernel() const {
    Tab<ZqObject*> objects;
    Tab<ZqSurfaceEdgeId> edges;
    for (const ZqCVCurve& c : sides) {
      ZqObject* p = const_cast<ZqCVCurve*>(&c);
      objects.Append(1, &p);
      const ZqSurfaceEdgeId none;
      edges.Append(1, &none);
    }
    ZqSurface* out = nullptr;
    ZqI::CreateNSidedBlendSurface(objects, edges, out);
    return out;
  }
};

void BM_NSidedVsOcct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const BlendFixture f(n);
  const std::vector<const ZqCurve*> list = f.List();
  {
    std::unique_ptr<ZqSurface> ours(f.Kernel()), theirs(ZqOcctSweepBaseline::Fill(list));
    state.counters["diff"] = Diff(ours.get(), theirs.get());
  }
  kxbench::Interleave(state, "CreateNSidedBlendSurface / GeomFill_ConstrainedFilling (row: boundary poles)",
                      n, Side([&] { return f.Kernel(); }),
                      Side([&] { return ZqOcctSweepBaseline::Fill(list); }));
}

BENCHMARK(BM_OneRailVsOcct)->ArgsProduct({{10, 100, 1000}, {1, 4, 16}})->Apply(kxbench::Rounds);
BENCHMARK(BM_TwoRailVsOcct)->ArgsProduct({{10, 100, 1000}, {1, 4, 16}})->Apply(kxbench::Rounds);
BENCHMARK(BM_NSidedVsOcct)->Arg(4)->Arg(10)->Arg(40)->Apply(kxbench::Rounds);

}  // namespace

KX_BENCH_MAIN()
