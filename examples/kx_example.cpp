// The main example: a small scene graph on the host layer, edited inside an undo hold, undone and
// redone, saved to a scene file and loaded back. Prints what happened at each step.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "host/AnimateMode.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/Hold.h"
#include "host/Point3.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"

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

}  // namespace

int main() {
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
