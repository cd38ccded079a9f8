// Saving and loading a whole model through a scene file, against plain buffered I/O of the same bytes,
// timed interleaved (BenchRatio.h), at 1,000, 10,000 and 100,000 objects:
// - CVCurves/N: N free CV curves of degree 3 with their four light vertices and their transforms (six
//   objects per curve, every vertex served by the master control);
// - Parameters/N: N parameters (KxReal).
// Ours: SceneFile::Save of the model into bytes, the bytes written to a temporary file and read back
// (stdio, one fwrite and one fread), SceneFile::Load of what was read; freeing the loaded graph is not
// timed, though what the allocator defers from it (merging the freed blocks) falls into the next save
// or load, as it would for a user loading after closing a scene. Baseline: the same bytes written to the same
// file and read back by the same two calls. Before timing, a loaded model is checked to save to the very
// bytes it was loaded from. "per_object_us" is ours per curve (or parameter): it stays flat as N grows when
// save and load are linear; "save_per_object_us" and "load_per_object_us" split it (the file I/O in neither);
// "bytes_per_object" is the file size per curve.
// Floor (BM_CVCurvesFloor): ours against the least any save and load of these objects does to memory
// (BenchFloor.h). Save: each listed object's bytes and the list positions of its reference targets
// appended to one buffer, in list order, positions found through a map sized once. The buffer written
// and read back as the baseline does. Load: each record's bytes duplicated into a heap block of its
// own, then each block given the blocks of its record's positions. It makes no objects, so no output
// is compared; its blocks are freed untimed, as the loaded graph is. Its buffer holds the objects'
// whole bytes, about twice the file's, so its write and read take longer than the baseline's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchFloor.h"
#include "BenchRatio.h"
#include "core/KxModel.h"
#include "curves/KxWholeCVCurve.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "kernel/ZqCVCurve.h"
#include "params/KxReal.h"

namespace {

enum class Side { kCVCurves, kParameters };

// A cubic of four vertices, moved along x so no two curves are alike.
ZqCVCurve Cubic(int i) {
  const double x = 0.01 * i;
  const ZqControlVertex cvs[4] = {{x, 0, 0, 1}, {x + 1, 2, 0, 1}, {x + 3, 2, 1, 1}, {x + 4, 0, 0, 1}};
  const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  return ZqCVCurve(3, 4, cvs, 8, knots, false);
}

ReferenceTarget* Build(Side side, int n) {
  auto* model = new KxModel();
  for (int i = 0; i < n; ++i) {
    if (side == Side::kCVCurves)
      new KxWholeCVCurve(model, Cubic(i));
    else
      new KxReal(model, L"Offset", 0.5 * i, 1);
  }
  return model;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The plain I/O both sides share: bytes out to path and back in, through stdio's buffers.
bool WriteAndRead(const std::string& path, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& back) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !wrote) return false;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  back.resize(bytes.size());
  const bool read = std::fread(back.data(), 1, back.size(), in) == back.size();
  std::fclose(in);
  return read;
}

// The floor's save, write, read and load of objects (sizes: each one's, from FloorSizeOf); blocks
// takes what the load made. False when the file I/O or an allocation fails.
bool FloorSaveAndLoad(const std::string& path, const std::vector<ReferenceTarget*>& objects,
                      const std::vector<size_t>& sizes, std::vector<uint8_t>& bytes,
                      std::vector<uint8_t>& back, std::vector<void*>& blocks) {
  kxbench::FloorMap positions(objects.size());
  for (size_t i = 0; i < objects.size(); ++i)
    positions.Add(objects[i], reinterpret_cast<void*>(static_cast<uintptr_t>(i)));
  bytes.clear();
  for (size_t i = 0; i < objects.size(); ++i) {
    const size_t at = bytes.size();
    const int slots = std::min(objects[i]->ReferenceSlotCount(), kxbench::kFloorSlots);
    bytes.resize(at + sizes[i] + sizeof(uint32_t) * (1 + static_cast<size_t>(slots)));
    std::memcpy(bytes.data() + at, static_cast<const void*>(objects[i]), sizes[i]);
    uint32_t* record = reinterpret_cast<uint32_t*>(bytes.data() + at + sizes[i]);
    record[0] = static_cast<uint32_t>(slots);
    for (int slot = 0; slot < slots; ++slot) {
      const auto position = reinterpret_cast<uintptr_t>(positions.Map(objects[i]->ReferenceSlotTarget(slot)));
      record[1 + slot] = position < objects.size() ? static_cast<uint32_t>(position) : UINT32_MAX;
    }
  }
  if (!WriteAndRead(path, bytes, back)) return false;
  std::vector<const uint32_t*> records;
  records.reserve(sizes.size());
  size_t at = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    void* block = std::malloc(sizes[i]);
    if (block == nullptr) return false;
    std::memcpy(block, back.data() + at, sizes[i]);
    blocks.push_back(block);
    records.push_back(reinterpret_cast<const uint32_t*>(back.data() + at + sizes[i]));
    at += sizes[i] + sizeof(uint32_t) * (1 + records.back()[0]);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    void** targets = static_cast<void**>(blocks[i]);
    for (uint32_t slot = 0; slot < records[i][0]; ++slot) {
      const uint32_t position = records[i][1 + slot];
      targets[slot] = position < blocks.size() ? blocks[position] : nullptr;
    }
  }
  return true;
}

enum class Baseline { kPlainIo, kFloor };

void SaveAndLoad(benchmark::State& state, Side side, const char* label,
                 Baseline baseline = Baseline::kPlainIo) {
  const int n = static_cast<int>(state.range(0));
  // The process id in the name, so runs at the same time do not write over each other's file.
  const std::string path =
      "/tmp/kx_bench_scene_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".kxs";
  ReferenceHolder holder;
  holder.Add(Build(side, n));
  std::vector<uint8_t> bytes, back, again;
  std::string error;
  if (!SceneFile::Save(holder.Get(0), bytes, {}, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  {  // the loaded model saves to the same bytes
    ReferenceTarget* loaded = SceneFile::Load(bytes, &error);
    const int slot = loaded != nullptr ? holder.Add(loaded) : -1;
    const bool same = loaded != nullptr && SceneFile::Save(loaded, again, {}, &error) && again == bytes;
    if (slot >= 0) holder.Release(slot);
    if (!same) {
      state.SkipWithError(("the loaded model is not the saved one: " + error).c_str());
      return;
    }
  }
  // The floor's objects: the model's list.
  std::vector<ReferenceTarget*> listed;
  std::vector<size_t> sizes;
  if (baseline == Baseline::kFloor) {
    auto* model = dynamic_cast<KxModel*>(holder.Get(0));
    for (int i = 0; model != nullptr && i < model->ObjectListCount(); ++i) {
      listed.push_back(model->ObjectListEntry(i));
      sizes.push_back(kxbench::FloorSizeOf(listed.back()));
      if (sizes.back() < kxbench::kFloorSmallest) {
        state.SkipWithError("an object of a class the floor does not know");
        return;
      }
    }
  }
  std::vector<uint8_t> floorBytes, floorBack;
  std::vector<void*> blocks;
  double saving = 0.0, loading = 0.0;
  long long passes = 0;
  bool ok = true;
  kxbench::Interleave(
      state, label, n,
      [&](int reps) {
        double total = 0.0;
        for (int k = 0; k < reps && ok; ++k) {
          auto start = std::chrono::steady_clock::now();
          ok = SceneFile::Save(holder.Get(0), bytes, {}, &error);
          const double save = Seconds(start);
          start = std::chrono::steady_clock::now();
          ok = ok && WriteAndRead(path, bytes, back);
          const double io = Seconds(start);
          start = std::chrono::steady_clock::now();
          ReferenceTarget* loaded = ok ? SceneFile::Load(back, &error) : nullptr;
          const double load = Seconds(start);
          ok = ok && loaded != nullptr;
          if (loaded != nullptr) holder.Release(holder.Add(loaded));  // frees the loaded graph
          saving += save;
          loading += load;
          ++passes;
          total += save + io + load;
        }
        return total;
      },
      [&](int reps) {
        if (baseline == Baseline::kPlainIo) {
          const auto start = std::chrono::steady_clock::now();
          for (int k = 0; k < reps && ok; ++k) ok = WriteAndRead(path, bytes, back);
          return Seconds(start);
        }
        double total = 0.0;
        for (int k = 0; k < reps && ok; ++k) {
          const auto start = std::chrono::steady_clock::now();
          ok = FloorSaveAndLoad(path, listed, sizes, floorBytes, floorBack, blocks);
          total += Seconds(start);
          for (void* block : blocks) std::free(block);
          blocks.clear();
        }
        return total;
      });
  std::remove(path.c_str());
  if (!ok) state.SkipWithError(("a save or load failed: " + error).c_str());
  state.counters["per_object_us"] = state.counters["ours_us"] / n;
  state.counters["save_per_object_us"] = saving / static_cast<double>(passes) / n * 1e6;
  state.counters["load_per_object_us"] = loading / static_cast<double>(passes) / n * 1e6;
  state.counters["bytes_per_object"] = static_cast<double>(bytes.size()) / n;
}

void BM_CVCurves(benchmark::State& state) {
  SaveAndLoad(state, Side::kCVCurves, "CV curves: save + write + read + load / write + read");
}
void BM_CVCurvesFloor(benchmark::State& state) {
  SaveAndLoad(state, Side::kCVCurves, "CV curves: save + write + read + load / floor of the same objects",
              Baseline::kFloor);
}
void BM_Parameters(benchmark::State& state) {
  SaveAndLoad(state, Side::kParameters, "parameters: save + write + read + load / write + read");
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Apply(kxbench::Rounds)->Iterations(5)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CVCurves)->Apply(Sizes);
BENCHMARK(BM_CVCurvesFloor)->Apply(Sizes);
BENCHMARK(BM_Parameters)->Apply(Sizes);

}  // namespace

KX_BENCH_MAIN()
