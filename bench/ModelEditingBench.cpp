// The model's editing operations at growing sizes, each against a baseline timed interleaved in the same
// run (there is no OCCT service for these jobs):
//
// - Connected curves: KxModel::ConnectedCurves from the first curve of one chain of CV curves joined end
//   to end by fused vertices, in models of about 1,000, 10,000 and 100,000 objects (the chain is the
//   whole model). Baseline: a breadth-first walk over the same chain held as a plain adjacency list, the
//   least any walk can do. Both find every curve (checked). "per object" is ours divided by the
//   model's object count; it stays flat when the query costs the same per object at any size.
// - Fuse into many owners: one free vertex fused with KxModel::FuseCV into the first vertex of 10, 100
//   and 1,000 curves, one after the other. Baseline: the curves' own side of the same hand-over
//   (KxWholeCVCurve::FuseCV and the deletion of the replaced vertex), without the model's checks, undo
//   snapshot and fused flag. Both end with the vertex held by every curve (checked). Setting the curves
//   up is not timed.
// - Make free: KxModel::MakeNonDependent of a dependent surface whose shape is a bicubic surface of
//   4 x 4, 32 x 32 and 128 x 128 vertices (a new CV surface of that shape replaces it). Baseline:
//   building the same CV surface on its own (no replacement). Both give a surface of n x n vertices
//   (checked). Setting up is not timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "core/KxClassIds.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxWholeCVCurve.h"
#include "host/ReferenceHolder.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"
#include "params/KxCV.h"
#include "params/KxNonDependentCV.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxSurface.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ZqCVCurve Segment(double x0) {
  const ZqControlVertex cvs[2] = {{x0, 0, 0, 1}, {x0 + 1, 0, 0, 1}};
  const double knots[4] = {0, 0, 1, 1};
  return ZqCVCurve(1, 2, cvs, 4, knots, false);
}

// A model held alive by a holder of its own.
struct HeldModel {
  HeldModel() : model(new KxModel()) { holder.Add(model); }
  ~HeldModel() { holder.Release(0); }
  ReferenceHolder holder;
  KxModel* model;
};

// --- Connected curves -----------------------------------------------------------------------------

struct Chain {
  HeldModel held;
  std::vector<KxWholeCVCurve*> curves;
  // Curve k's neighbours along the chain, for the baseline.
  std::vector<std::vector<int>> next;
};

std::unique_ptr<Chain> MakeChain(int objects) {
  auto chain = std::make_unique<Chain>();
  KxModel* model = chain->held.model;
  while (model->ObjectListCount() < objects) {
    auto* curve = new KxWholeCVCurve(model, Segment(static_cast<double>(chain->curves.size())));
    if (!chain->curves.empty()) {
      KxWholeCVCurve* last = chain->curves.back();
      model->FuseCV(last->EditableCVId(1), curve->EditableCVId(0));
    }
    chain->curves.push_back(curve);
  }
  const int n = static_cast<int>(chain->curves.size());
  chain->next.resize(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    if (k > 0) chain->next[k].push_back(k - 1);
    if (k + 1 < n) chain->next[k].push_back(k + 1);
  }
  return chain;
}

void BM_ConnectedCurves(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  std::unique_ptr<Chain> chain = MakeChain(objects);
  KxModel* model = chain->held.model;
  const int n = static_cast<int>(chain->curves.size());
  int found = 0, walked = 0;
  auto ours = [&] {
    KxObjectIdSet set(0, 19);
    model->ConnectedCurves(chain->curves.front()->ObjectId(), set);
    found = set.Count();
  };
  auto baseline = [&] {
    std::vector<char> seen(static_cast<size_t>(n), 0);
    std::deque<int> queue{0};
    seen[0] = 1;
    int count = 0;
    while (!queue.empty()) {
      const int k = queue.front();
      queue.pop_front();
      ++count;
      for (int m : chain->next[static_cast<size_t>(k)]) {
        if (!seen[static_cast<size_t>(m)]) {
          seen[static_cast<size_t>(m)] = 1;
          queue.push_back(m);
        }
      }
    }
    walked = count;
  };
  kxbench::Interleave(state, "ConnectedCurves of a chain / BFS over its adjacency list",
                      model->ObjectListCount(), ours, baseline);
  if (found != n || walked != n) state.SkipWithError("the chain was not found whole");
  const double perObject = kxbench::Rows().back().ours / model->ObjectListCount();
  state.counters["per_object_ns"] = perObject * 1e9;
  kxbench::Note("ConnectedCurves, " + std::to_string(model->ObjectListCount()) + " objects (" +
                std::to_string(n) + " curves): " + std::to_string(perObject * 1e9) + " ns per object");
}

// --- Fuse into many owners ------------------------------------------------------------------------

struct Fan {
  HeldModel held;
  std::vector<KxWholeCVCurve*> curves;
  KxNonDependentCV* shared = nullptr;
};

std::unique_ptr<Fan> MakeFan(int owners) {
  auto fan = std::make_unique<Fan>();
  KxModel* model = fan->held.model;
  for (int k = 0; k < owners; ++k) fan->curves.push_back(new KxWholeCVCurve(model, Segment(3.0 * k)));
  fan->shared = new KxNonDependentCV(model, ZqControlVertex(0, 0, 0, 1));
  return fan;
}

void BM_FuseIntoManyOwners(benchmark::State& state) {
  const int owners = static_cast<int>(state.range(0));
  bool ok = true;
  auto ours = [&](int reps) {
    double seconds = 0.0;
    for (int r = 0; r < reps; ++r) {
      std::unique_ptr<Fan> fan = MakeFan(owners);
      KxModel* model = fan->held.model;
      const double start = Now();
      for (KxWholeCVCurve* curve : fan->curves)
        model->FuseCV(fan->shared->ObjectId(), curve->EditableCVId(0));
      seconds += Now() - start;
      ok = ok && fan->shared->OwnerCount() == owners;
    }
    return seconds;
  };
  auto baseline = [&](int reps) {
    double seconds = 0.0;
    for (int r = 0; r < reps; ++r) {
      std::unique_ptr<Fan> fan = MakeFan(owners);
      KxModel* model = fan->held.model;
      const double start = Now();
      for (KxWholeCVCurve* curve : fan->curves) {
        ReferenceTarget* old = curve->EditableCVId(0);
        curve->FuseCV(old, fan->shared->ObjectId());
        model->DeleteObject(old, curve);
      }
      seconds += Now() - start;
      ok = ok && fan->shared->OwnerCount() == owners;
    }
    return seconds;
  };
  kxbench::Interleave(state, "FuseCV into n curves / the curves' own hand-over", owners, ours, baseline);
  if (!ok) state.SkipWithError("the vertex is not held by every curve");
  const double perOwner = kxbench::Rows().back().ours / owners;
  state.counters["per_owner_us"] = perOwner * 1e6;
  kxbench::Note("FuseCV into " + std::to_string(owners) + " curves: " + std::to_string(perOwner * 1e6) +
                " us per owner");
}

// --- Make free ------------------------------------------------------------------------------------

// A dependent surface kind for the benchmark: its shape is a fixed kernel surface.
class BenchSurface : public KxSurface {
 public:
  BenchSurface(KxModel* model, const ZqSurface& shape)
      : KxSurface(model, Kx::KxSurfaceType), m_shape(ZqSurface::Cast(shape.Copy())) {}
  BenchSurface(const BenchSurface& other)
      : KxSurface(other), m_shape(ZqSurface::Cast(other.m_shape->Copy())) {}
  KxRuntimeTypeable* Copy() const override { return new BenchSurface(*this); }
  ZqSurface* ComputeSurface(int, Interval&) override { return ZqSurface::Cast(m_shape->Copy()); }
  HostClassId ClassID() override { return HostClassId(0x7E57B0B0u, 0x5EEF0401u); }
  uint32_t SuperClassID() override { return kKxSuperClassId; }

 private:
  std::unique_ptr<ZqSurface> m_shape;
};

std::unique_ptr<ZqSurface> Bicubic(int n) {
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) cvs.emplace_back(i, j, std::sin(0.5 * i) + std::cos(0.3 * j), 1.0);
  std::vector<const ZqControlVertex*> rows;
  for (int i = 0; i < n; ++i) rows.push_back(cvs.data() + static_cast<size_t>(i) * n);
  std::vector<double> k;
  for (int m = 0; m < n + 4; ++m) k.push_back(m < 4 ? 0.0 : m >= n ? 1.0 : double(m - 3) / (n - 3));
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(n, n, rows.data(), 4, 4, static_cast<int>(k.size()),
                                                  static_cast<int>(k.size()), k.data(), k.data(), 0, 0, out);
  return std::unique_ptr<ZqSurface>(out);
}

void BM_MakeSurfaceFree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::unique_ptr<ZqSurface> shape = Bicubic(n);
  bool ok = shape != nullptr;
  auto ours = [&](int reps) {
    double seconds = 0.0;
    for (int r = 0; r < reps && ok; ++r) {
      HeldModel held;
      auto* dependent = new BenchSurface(held.model, *shape);
      Interval valid = InfiniteTimeInterval;
      dependent->GetSurface(0, valid);
      const double start = Now();
      ReferenceTarget* free = held.model->MakeNonDependent(0, dependent->ObjectId());
      seconds += Now() - start;
      KxCVSurface* made = KxCVSurface::Cast(held.model->GetObject(free));
      ok = made != nullptr && made->EditableCVCount() == n * n;
    }
    return seconds;
  };
  auto baseline = [&](int reps) {
    double seconds = 0.0;
    for (int r = 0; r < reps && ok; ++r) {
      HeldModel held;
      const double start = Now();
      auto* made = new KxCVSurface(held.model, *shape);
      seconds += Now() - start;
      ok = made->EditableCVCount() == n * n;
    }
    return seconds;
  };
  kxbench::Interleave(state, "MakeNonDependent of an n x n surface / a new CV surface", n, ours, baseline);
  if (!ok) state.SkipWithError("no surface of n x n vertices");
  const double perVertex = kxbench::Rows().back().ours / (static_cast<double>(n) * n);
  state.counters["per_vertex_us"] = perVertex * 1e6;
  kxbench::Note("MakeNonDependent of " + std::to_string(n) + " x " + std::to_string(n) + ": " +
                std::to_string(perVertex * 1e6) + " us per vertex");
}

}  // namespace

BENCHMARK(BM_ConnectedCurves)->Arg(1000)->Arg(10000)->Arg(100000)->Apply(kxbench::Rounds);
BENCHMARK(BM_FuseIntoManyOwners)->Arg(10)->Arg(100)->Arg(1000)->Apply(kxbench::Rounds);
BENCHMARK(BM_MakeSurfaceFree)->Arg(4)->Arg(32)->Arg(128)->Apply(kxbench::Rounds);

KX_BENCH_MAIN();
