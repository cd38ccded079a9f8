// The library's classes' own Load on a chunk reader: the first byte picks the class, the rest is its
// chunk data. Reference ids resolve against a small table (a live model, a real in it, the object itself),
// fix-ups and post-load callbacks run as a scene load runs them, and what loads is queried, saved and
// read back into a fresh object.
#include <functional>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "core/KxCurveApprox.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdArray.h"
#include "core/KxObjectIdArrayArray.h"
#include "core/KxObjectIdSet.h"
#include "core/KxSurfaceApprox.h"
#include "core/KxZqCurveApprox.h"
#include "host/ChunkStream.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxRay.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"

namespace kxfuzz {

namespace {

// The objects ids may name, and the writer that gives them the same ids again.
struct Table {
  KxModel* model;
  ReferenceTarget* real;
  ReferenceTarget* object;
  // The position in this list is the id: 0, 1 and 2, as in Bind. The two must be changed together,
  // or saved references would come back as other objects. Value loads have a null object, so place
  // 2 holds null and Bind leaves it out.
  std::vector<ReferenceTarget*> List() const { return {model, real, object}; }
  void Bind(ChunkWriter& w) const {
    w.SetReferenceId(model, 0);
    w.SetReferenceId(real, 1);
    if (object != nullptr) w.SetReferenceId(object, 2);
  }
};

// Reads bytes into object as a scene load would; false (fix-ups and callbacks dropped) on failure.
bool LoadInto(ReferenceMaker* object, const std::vector<uint8_t>& bytes, const Table& table) {
  ChunkReader r(bytes);
  // The table must be in place before Load, which may read ids that refer to it.
  r.SetReferenceTable(table.List());
  // The order matters: the object reads its chunks, then stored pointers are resolved, then
  // callbacks run on an object whose pointers are complete. A failed step stops the ones after it.
  if (object->Load(&r) != IOResultOk || !r.RunPointerFixups()) return false;
  return r.RunPostLoadCallbacks();
}

// Loads the input into a new object, queries it, saves it and loads that save into a second
// object. Input that is rejected ends the run quietly; once a save has succeeded, failing to read
// it back is an error.
template <class T>
void LoadTarget(const std::vector<uint8_t>& bytes, const std::function<T*()>& make) {
  ReferenceHolder holder;
  auto* model = new KxModel();
  holder.Add(model);
  auto* real = new KxReal(model, L"Other", 1.0, 1);
  holder.Add(real);
  T* object = make();
  holder.Add(object);
  const Table table{model, real, object};
  if (!LoadInto(object, bytes, table)) return;
  QueryObject(object);
  ChunkWriter w;
  table.Bind(w);
  if (object->Save(&w) != IOResultOk || w.HasError()) return;
  T* back = make();
  holder.Add(back);
  // The second object takes id 2 in the table, so a reference the first one held to itself
  // resolves to the new object and not to the old.
  Check(LoadInto(back, w.TakeBytes(), Table{model, real, back}), "a saved object loads again");
  QueryObject(back);
}

// The counterpart of LoadTarget for classes held by value: id 2 names nothing, the object is not
// queried, and no post-load callbacks run.
template <class T>
void LoadValue(const std::vector<uint8_t>& bytes, const std::function<T()>& make) {
  ReferenceHolder holder;
  auto* model = new KxModel();
  holder.Add(model);
  auto* real = new KxReal(model, L"Other", 1.0, 1);
  holder.Add(real);
  const Table table{model, real, nullptr};
  // Declared after the holder, so it is destroyed before the holder lets go of the model and the
  // real that its ids may name.
  T value = make();
  {
    // The inner scope ends this reader before the value is saved.
    ChunkReader r(bytes);
    r.SetReferenceTable(table.List());
    if (value.Load(&r) != IOResultOk || !r.RunPointerFixups()) return;
  }
  ChunkWriter w;
  table.Bind(w);
  if (value.Save(&w) != IOResultOk || w.HasError()) return;
  // A named vector keeps the bytes alive for as long as the second reader uses them.
  const std::vector<uint8_t> saved = w.TakeBytes();
  T back = make();
  ChunkReader r(saved);
  r.SetReferenceTable(table.List());
  Check(back.Load(&r) == IOResultOk && r.RunPointerFixups(), "a saved value loads again");
}

// The settings are part of a model, so the round trip goes through two models, the second one
// fresh. No reference table is set. Unlike the loaders above, a failed save is an error here too.
void LoadTessSettings(const std::vector<uint8_t>& bytes) {
  ReferenceHolder holder;
  auto* model = new KxModel();
  holder.Add(model);
  ChunkReader r(bytes);
  if (model->LoadTessSettings(&r) != IOResultOk) return;
  ChunkWriter w;
  Check(model->SaveTessSettings(&w) == IOResultOk, "loaded settings save");
  const std::vector<uint8_t> saved = w.TakeBytes();
  auto* back = new KxModel();
  holder.Add(back);
  ChunkReader again(saved);
  Check(back->LoadTessSettings(&again) == IOResultOk, "saved settings load again");
}

using Loader = void (*)(const std::vector<uint8_t>&);

// In ChunkClass order.
const Loader kLoaders[] = {
    [](const std::vector<uint8_t>& b) { LoadTarget<KxReal>(b, [] { return new KxReal(); }); },
    [](const std::vector<uint8_t>& b) { LoadTarget<KxTransform>(b, [] { return new KxTransform(); }); },
    [](const std::vector<uint8_t>& b) { LoadTarget<KxRay>(b, [] { return new KxRay(); }); },
    [](const std::vector<uint8_t>& b) {
      LoadTarget<KxNonDependentCV>(b, [] { return new KxNonDependentCV(); });
    },
    [](const std::vector<uint8_t>& b) {
      LoadTarget<KxNonDependentCVLite>(b, [] { return new KxNonDependentCVLite(); });
    },
    [](const std::vector<uint8_t>& b) {
      LoadTarget<KxMasterControl>(b, [] { return new KxMasterControl(); });
    },
    [](const std::vector<uint8_t>& b) { LoadValue<KxObjectIdArray>(b, [] { return KxObjectIdArray(); }); },
    [](const std::vector<uint8_t>& b) { LoadValue<KxObjectIdSet>(b, [] { return KxObjectIdSet(); }); },
    [](const std::vector<uint8_t>& b) {
      LoadValue<KxObjectId2dArray>(b, [] { return KxObjectId2dArray(); });
    },
    [](const std::vector<uint8_t>& b) {
      LoadValue<KxObjectIdArrayArray>(b, [] { return KxObjectIdArrayArray(); });
    },
    [](const std::vector<uint8_t>& b) { LoadValue<KxCurveApprox>(b, [] { return KxCurveApprox(); }); },
    [](const std::vector<uint8_t>& b) { LoadValue<KxSurfaceApprox>(b, [] { return KxSurfaceApprox(); }); },
    [](const std::vector<uint8_t>& b) { LoadValue<KxZqCurveApprox>(b, [] { return KxZqCurveApprox(); }); },
    &LoadTessSettings,
};

}  // namespace

// Catches a class added without a loader, but not two loaders in the wrong order, which would
// still compile.
static_assert(sizeof(kLoaders) / sizeof(kLoaders[0]) == static_cast<size_t>(ChunkClass::kCount),
              "one loader per class");

int ObjectChunks(const uint8_t* data, size_t size) {
  // Without a first byte there is no class to choose.
  if (size == 0) return 0;
  // The hold is global and outlives a call, so it is emptied first to keep one input from
  // affecting the next.
  theHold.Flush();
  const std::vector<uint8_t> bytes(data + 1, data + size);
  // The remainder makes every byte a valid choice: with 14 loaders, 200 gives 4, the lite CV. An
  // input of one byte runs its loader on empty data.
  kLoaders[data[0] % static_cast<int>(ChunkClass::kCount)](bytes);
  // Checked before the flush, so that it sees the depth the loader left.
  Check(theHold.BeginDepth() == 0, "a load leaves no hold open");
  theHold.Flush();
  return 0;
}

}  // namespace kxfuzz
