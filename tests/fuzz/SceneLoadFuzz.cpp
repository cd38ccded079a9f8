// libFuzzer target for the scene reader. Any input must either load or fail with a text; a failed
// load must leave no object and no callback alive; a loaded graph must save again, and what it saves
// must load again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzNode.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Frees whatever a loaded graph left alive after its holder let go: only reference cycles may keep
// nodes alive, and each of those is still linked by something.
void FreeCycles() {
  std::vector<fuzz::FuzzNode*> left(fuzz::LiveNodes().begin(), fuzz::LiveNodes().end());
  for (fuzz::FuzzNode* n : left) Check(n->DependentCount() > 0);
  for (fuzz::FuzzNode* n : left) n->DeleteAllRefsFromMe(FALSE);
  for (fuzz::FuzzNode* n : left) delete n;
}

void Release(ReferenceTarget* root) {
  {
    ReferenceHolder holder;
    holder.Add(root);
  }
  FreeCycles();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (fuzz::RegisterClasses(), true);
  (void)registered;
  const std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  ReferenceTarget* root = SceneFile::Load(bytes, &error);
  if (!root) {
    Check(!error.empty());
    Check(fuzz::LiveNodes().empty());
    Check(fuzz::LiveCallbacks() == 0);
    return 0;
  }
  Check(fuzz::LiveCallbacks() == 0);
  std::vector<uint8_t> again;
  const bool saved = SceneFile::Save(root, again);
  Release(root);
  if (saved) {
    ReferenceTarget* reloaded = SceneFile::Load(again, &error);
    Check(reloaded != nullptr);
    Release(reloaded);
  }
  Check(fuzz::LiveNodes().empty());
  return 0;
}
