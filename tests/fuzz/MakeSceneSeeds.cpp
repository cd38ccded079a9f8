// Writes the seed corpus of the scene-load fuzzer into the folder given as the only argument: a few
// small scenes of FuzzNodes covering shared targets, null slots, fix-ups, callbacks (late ones and
// reference shifts), payloads, nesting and a cycle.
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FuzzNode.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"

namespace {

// Saves into memory and writes the file once the save has succeeded, reporting the outcome to
// main. The folder must exist already, because ofstream creates none.
bool Write(const std::string& dir, const std::string& name, const std::function<ReferenceTarget*()>& build) {
  ReferenceHolder holder;
  ReferenceTarget* root = build();
  holder.Add(root);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!SceneFile::Save(root, bytes, {}, &error)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return false;
  }
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return true;
}

fuzz::FuzzNode* Node(uint32_t kind, int32_t value) {
  auto* n = new fuzz::FuzzNode(kind);
  n->value = value;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  fuzz::RegisterClasses();
  const std::string dir = argv[1];
  bool ok = true;
  // The &= operator does not short-circuit, so the remaining seeds are still written after one
  // fails, and ok stays false from then on.
  ok &= Write(dir, "single", [] { return Node(1, 1); });
  ok &= Write(dir, "shared", [] {
    auto* root = Node(1, 10);
    auto* a = Node(1, 11);
    auto* b = Node(3, 12);
    auto* c = Node(1, 13);
    root->ReplaceReference(0, a);
    root->ReplaceReference(2, b);
    root->ReplaceReference(3, a);
    a->ReplaceReference(0, c);
    b->ReplaceReference(1, c);
    // Set directly and not as references, so these pointers add no cycle to the reference graph.
    c->backPtr = root;
    a->backPtr = b;
    root->callbackOrder = 5;
    b->callbackOrder = 3;
    c->callbackOrder = 5;
    c->lateOrder = 4;
    return root;
  });
  ok &= Write(dir, "shift", [] {
    auto* root = Node(2, 20);
    root->ReplaceReference(0, Node(1, 21));
    root->ReplaceReference(1, Node(1, 22));
    root->callbackOrder = 5;
    return root;
  });
  ok &= Write(dir, "shift_then_throw", [] {
    auto* root = Node(1, 50);
    auto* a = Node(2, 51);
    root->ReplaceReference(0, a);
    // The throwing node has a child of its own and a parent with ordinary callbacks.
    a->ReplaceReference(0, Node(1, 52));
    a->callbackOrder = fuzz::kThrowingOrder;
    root->callbackOrder = 5;
    root->lateOrder = 100;
    return root;
  });
  ok &= Write(dir, "payload_nest", [] {
    auto* root = Node(1, 30);
    root->payload = {1.0, 2.5, -3.0};
    root->nestDepth = 5;
    auto* child = Node(3, 31);
    child->nestDepth = 61;
    root->ReplaceReference(0, child);
    return root;
  });
  ok &= Write(dir, "cycle", [] {
    auto* root = Node(1, 40);
    auto* a = Node(1, 41);
    auto* b = Node(1, 42);
    root->ReplaceReference(0, a);
    // References run from root to a, from a to b and from b back to a. Since a and b hold each
    // other, letting go of the root does not release them.
    a->ReplaceReference(0, b);
    b->ReplaceReference(0, a);
    b->backPtr = root;
    return root;
  });
  // The cycle outlives its holder; free it by hand.
  {
    // Works on a copy, so the loops do not walk the live list while nodes are being deleted.
    std::vector<fuzz::FuzzNode*> left(fuzz::LiveNodes().begin(), fuzz::LiveNodes().end());
    // Every node drops its references before the first one is deleted; deleting in a single pass
    // would remove nodes that others in the cycle still refer to.
    for (fuzz::FuzzNode* n : left) n->DeleteAllRefsFromMe(FALSE);
    for (fuzz::FuzzNode* n : left) delete n;
  }
  return ok ? 0 : 1;
}
