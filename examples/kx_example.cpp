// The main example. First the library: a model with two parameters, an animated edit, a listener that
// hears of a deletion, and undo and redo of both. Then the host layer underneath: a position controller
// keyed inside an undo hold, undone, redone, saved to a scene file and loaded back. Prints each step.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/KxModel.h"
#include "core/KxNotify.h"
#include "host/AnimateMode.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/Point3.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "params/KxReal.h"

namespace {

// The scene's root: one slot holding the position controller. It has a class id of its own and is
// registered so that a scene file can recreate it.
class ExampleRoot : public ReferenceTarget {
 public:
  static constexpr HostClassId kClassId{0x4B580E00u, 1u};
  HostClassId ClassID() override { return kClassId; }
  uint32_t SuperClassID() override { return HostReferenceTargetSuperClass; }
  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override { return i == 0 ? m_position : nullptr; }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i == 0) m_position = target;
  }
  Control* Position() { return dynamic_cast<Control*>(m_position); }

 private:
  ReferenceTarget* m_position = nullptr;
};

ReferenceTarget* MakeExampleRoot() { return new ExampleRoot; }

Point3 PositionAt(Control* c, int t) {
  Point3 p;
  Interval valid = InfiniteTimeInterval;
  c->EvalValue(t, &p, valid, ValueMethodAbsolute);
  return p;
}

void Print(const char* label, Control* c) {
  const Point3 a = PositionAt(c, 0);
  const Point3 b = PositionAt(c, 50);
  const Point3 d = PositionAt(c, 100);
  std::printf("%-28s t=0 (%.2f, %.2f, %.2f)  t=50 (%.2f, %.2f, %.2f)  t=100 (%.2f, %.2f, %.2f)\n", label, a.x,
              a.y, a.z, b.x, b.y, b.z, d.x, d.y, d.z);
}

// A client listener: prints what the model tells it.
class PrintingListener : public KxNotify {
 public:
  void KxObjectAdded(KxModel*, ReferenceTarget*, Kx::Types type) override {
    std::printf("  listener: object of type %d added\n", static_cast<int>(type));
  }
  void KxObjectDeleted(KxModel*, ReferenceTarget*) override { std::printf("  listener: object deleted\n"); }
};

double ValueAt(KxReal* r, int t) {
  Interval valid = InfiniteTimeInterval;
  return r->GetReal(t, valid);
}

void LibraryPart() {
  std::printf("-- the model --\n");
  ReferenceHolder client;
  auto* model = new KxModel();
  client.Add(model);
  PrintingListener listener;
  model->EnableNotification(&listener);

  auto* radius = new KxReal(model, L"Radius", 2.0, 1);
  auto* tension = new KxReal(model, L"Tension", 0.5, 0);
  std::printf("objects in the model: %d (persistent ids %lu and %lu)\n", model->ObjectListCount(),
              radius->PersistentId(), tension->PersistentId());

  // Editing away from time 0 in animate mode animates the parameter: its old value stays at time 0.
  theHold.Begin();
  SetAnimateMode(true);
  radius->SetReal(100, 6.0);
  SetAnimateMode(false);
  theHold.Accept(L"Animate radius");
  std::printf("radius at 0, 50, 100: %.2f %.2f %.2f\n", ValueAt(radius, 0), ValueAt(radius, 50),
              ValueAt(radius, 100));
  theHold.Restore();
  std::printf("after undo:           %.2f %.2f %.2f\n", ValueAt(radius, 0), ValueAt(radius, 50),
              ValueAt(radius, 100));

  // Deleting through the model tells the listener; undo brings the object back.
  const unsigned long tensionId = tension->PersistentId();
  theHold.Begin();
  model->DeleteObject(tension, nullptr);
  theHold.Accept(L"Delete tension");
  std::printf("tension found after delete: %s\n", model->GetObject(tensionId) ? "yes" : "no");
  theHold.Restore();
  std::printf("tension found after undo:   %s\n", model->GetObject(tensionId) ? "yes" : "no");

  model->RemoveNotification(&listener);
  theHold.Flush();
}

}  // namespace

int main() {
  LibraryPart();
  std::printf("-- the host layer --\n");
  ClassRegistry::Register(ExampleRoot::kClassId, HostReferenceTargetSuperClass, &MakeExampleRoot);

  // The client keeps the scene root through a reference; the root references a position controller.
  ReferenceHolder client;
  auto* root = new ExampleRoot;
  client.Add(root);
  Control* position = NewDefaultPoint3Controller();
  root->ReplaceReference(0, position);
  Point3 start(1, 2, 3);
  position->StoreValue(0, &start);
  Print("created:", position);

  // An animated edit inside one undo hold: a key at 100 (the value at 0 is kept as a key there).
  theHold.Begin();
  SetAnimateMode(true);
  Point3 moved(10, 2, 3);
  position->StoreValue(100, &moved);
  SetAnimateMode(false);
  theHold.Accept(L"Move");
  Print("keyed at 100:", position);

  theHold.Restore();
  Print("after undo:", position);
  theHold.Redo();
  Print("after redo:", position);

  // Save to a file (atomically) and load it back into a fresh graph.
  const std::string path = "/tmp/kx_example_" + std::to_string(getpid()) + ".kxscene";
  std::string error;
  if (!SceneFile::SaveFile(root, path, {}, &error)) {
    std::printf("save failed: %s\n", error.c_str());
    return 1;
  }
  ReferenceTarget* loaded = SceneFile::LoadFile(path, &error);
  std::remove(path.c_str());
  if (!loaded) {
    std::printf("load failed: %s\n", error.c_str());
    return 1;
  }
  client.Add(loaded);
  auto* loadedRoot = dynamic_cast<ExampleRoot*>(loaded);
  Control* loadedPosition = loadedRoot ? loadedRoot->Position() : nullptr;
  if (!loadedPosition) {
    std::printf("loaded scene has no controller\n");
    return 1;
  }
  Print("loaded back:", loadedPosition);
  std::printf("keys survive the round trip: %s\n",
              loadedPosition->IsKeyAtTime(100, 0) && loadedPosition->IsKeyAtTime(0, 0) ? "yes" : "no");

  theHold.Flush();
  return 0;
}
