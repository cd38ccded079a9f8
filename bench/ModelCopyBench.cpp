// Copying a whole model, against saving and loading the same model, timed interleaved (BenchRatio.h),
// at 1,000, 10,000 and 100,000 free CV curves of degree 3, each with its four light vertices and its
// transform (six objects per curve, every vertex served by the master control).
// Ours: KxModel::DeepCopy of the model (copy, registration, re-pointing of every reference, cloning of
// every controller, the master control serving the copied vertices). Baseline: SceneFile::Save of the
// model into memory and SceneFile::Load of those bytes (no file I/O). Freeing the copy or the loaded
// model is timed on neither side. Before timing, the copy is checked to list objects of the same
// types, names and persistent ids as the source, its curves of the same shapes, its vertices served
// by its own master control. "per_object_us" is ours per curve: it stays flat as N grows when the copy
// is linear.
// Floor (BM_DeepCopyFloor): ours against the least any copy of these objects does to memory. Each
// listed object's bytes (sizeof its class; the transforms' controllers left out) duplicated into a heap
// block of its own, in list order, each pair put in an open-addressing map sized once, then every
// block given its object's reference targets as the map re-points them. It makes no objects, so no
// output is compared; its blocks are freed untimed, as the copies are. The floor grows from size to
// size as the memory the objects take leaves the caches: its growth is the part of ours that no
// change of the copy's own work removes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchFloor.h"
#include "BenchRatio.h"
#include "core/KxIdToIdMap.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "curves/KxWholeCVCurve.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "host/WStr.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurve.h"

namespace {

// A cubic of four vertices, moved along x so no two curves are alike.
ZqCVCurve Cubic(int i) {
  const double x = 0.01 * i;
  const ZqControlVertex cvs[4] = {{x, 0, 0, 1}, {x + 1, 2, 0, 1}, {x + 3, 2, 1, 1}, {x + 4, 0, 0, 1}};
  const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  return ZqCVCurve(3, 4, cvs, 8, knots, false);
}

// Whether copy lists what model lists: the same types, names and persistent ids, curves through the
// same points, every vertex served by the copy's master control.
bool SameModel(KxModel* model, KxModel* copy) {
  if (copy->ObjectListCount() != model->ObjectListCount()) return false;
  if (copy->MasterControl()->ControlledCVs().Count() != model->MasterControl()->ControlledCVs().Count())
    return false;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    auto* a = dynamic_cast<KxObject*>(model->ObjectListEntry(i));
    auto* b = dynamic_cast<KxObject*>(copy->ObjectListEntry(i));
    if (a == nullptr || b == nullptr || a == b || a->Type() != b->Type()) return false;
    if (a->PersistentId() != b->PersistentId() || WStr(a->Name()) != WStr(b->Name())) return false;
    KxCurve* ca = KxCurve::Cast(a);
    KxCurve* cb = KxCurve::Cast(b);
    if (ca == nullptr) continue;
    Interval va = InfiniteTimeInterval, vb = InfiniteTimeInterval;
    ZqCurve* ga = ca->GetCurve(0, va);
    ZqCurve* gb = cb != nullptr ? cb->GetCurve(0, vb) : nullptr;
    if (ga == nullptr || gb == nullptr) return false;
    for (double u : {0.0, 0.3, 0.7, 1.0}) {
      TqGePoint3d pa, pb;
      ga->Evaluate(u, pa);
      gb->Evaluate(u, pb);
      if (pa.distanceTo(pb) > 1e-12) return false;
    }
  }
  return true;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// A model of n cubics, held by holder.
KxModel* Build(ReferenceHolder& holder, int n) {
  auto* model = new KxModel();
  holder.Add(model);
  for (int i = 0; i < n; ++i) new KxWholeCVCurve(model, Cubic(i));
  return model;
}

// Ours: reps copies of model, each freed untimed once made; the seconds the copies took. ok goes false
// when one fails.
double TimeCopies(KxModel* model, ReferenceHolder& holder, int reps, bool& ok) {
  double total = 0.0;
  for (int k = 0; k < reps && ok; ++k) {
    KxIdToIdMap map;
    const auto start = std::chrono::steady_clock::now();
    KxModel* copy = model->DeepCopy(map);
    total += Seconds(start);
    ok = copy != nullptr;
    if (copy != nullptr) holder.Release(holder.Add(copy));  // frees the copy
  }
  return total;
}

void BM_DeepCopy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ReferenceHolder holder;
  KxModel* model = Build(holder, n);

  std::vector<uint8_t> bytes;
  std::string error;
  {  // the copy is the model
    KxIdToIdMap map;
    KxModel* copy = model->DeepCopy(map);
    const int slot = copy != nullptr ? holder.Add(copy) : -1;
    const bool same = copy != nullptr && SameModel(model, copy);
    if (slot >= 0) holder.Release(slot);
    if (!same) {
      state.SkipWithError("the copy is not the model");
      return;
    }
  }
  bool ok = true;
  kxbench::Interleave(
      state, "CV curves: deep copy / save + load", n,
      [&](int reps) { return TimeCopies(model, holder, reps, ok); },
      [&](int reps) {
        double total = 0.0;
        for (int k = 0; k < reps && ok; ++k) {
          const auto start = std::chrono::steady_clock::now();
          ok = SceneFile::Save(model, bytes, {}, &error);
          ReferenceTarget* loaded = ok ? SceneFile::Load(bytes, &error) : nullptr;
          total += Seconds(start);
          ok = ok && loaded != nullptr;
          if (loaded != nullptr) holder.Release(holder.Add(loaded));  // frees the loaded graph
        }
        return total;
      });
  if (!ok) state.SkipWithError(("a copy, save or load failed: " + error).c_str());
  state.counters["per_object_us"] = state.counters["ours_us"] / n;
  state.counters["base_per_object_us"] = state.counters["base_us"] / n;
}

void BM_DeepCopyFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ReferenceHolder holder;
  KxModel* model = Build(holder, n);
  std::vector<ReferenceTarget*> listed;
  std::vector<size_t> sizes;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    ReferenceTarget* object = model->ObjectListEntry(i);
    listed.push_back(object);
    sizes.push_back(kxbench::FloorSizeOf(object));
    if (sizes.back() < kxbench::kFloorSmallest) {
      state.SkipWithError("an object of a class the floor does not know");
      return;
    }
  }
  std::vector<void*> blocks;
  blocks.reserve(listed.size());
  auto freeBlocks = [&] {
    for (void* block : blocks) std::free(block);
    blocks.clear();
  };
  bool ok = true;
  kxbench::Interleave(
      state, "CV curves: deep copy / bytes copied and re-pointed", n,
      [&](int reps) { return TimeCopies(model, holder, reps, ok); },
      [&](int reps) {
        double total = 0.0;
        for (int k = 0; k < reps && ok; ++k) {
          const auto start = std::chrono::steady_clock::now();
          kxbench::FloorMap map(listed.size());
          for (size_t i = 0; i < listed.size(); ++i) {
            void* block = std::malloc(sizes[i]);
            ok = ok && block != nullptr;
            if (block == nullptr) break;
            std::memcpy(block, static_cast<const void*>(listed[i]), sizes[i]);
            blocks.push_back(block);
            map.Add(listed[i], block);
          }
          for (size_t i = 0; i < blocks.size(); ++i) {
            const void** targets = static_cast<const void**>(blocks[i]);
            const int slots = std::min(listed[i]->ReferenceSlotCount(), kxbench::kFloorSlots);
            for (int slot = 0; slot < slots; ++slot)
              targets[slot] = map.Map(listed[i]->ReferenceSlotTarget(slot));
          }
          total += Seconds(start);
          freeBlocks();
        }
        return total;
      });
  if (!ok) state.SkipWithError("a copy failed");
  state.counters["per_object_us"] = state.counters["ours_us"] / n;
  state.counters["floor_per_object_us"] = state.counters["base_us"] / n;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Apply(kxbench::Rounds)->Iterations(5)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DeepCopy)->Apply(Sizes);
BENCHMARK(BM_DeepCopyFloor)->Apply(Sizes);

}  // namespace

KX_BENCH_MAIN()
