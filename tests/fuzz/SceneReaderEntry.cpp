// The scene reader on FuzzNode objects. Any input either loads or fails with a text; a failed load leaves
// no object and no callback alive; a loaded graph is freed by its holder alone (nothing else unlinks a
// leftover, so a node kept alive by its own links is found), saves again, and what it saves loads again.
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzNode.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"

namespace kxfuzz {

namespace {

void Release(ReferenceTarget* root) {
  ReferenceHolder holder;
  holder.Add(root);
}

}  // namespace

int SceneReader(const uint8_t* data, size_t size) {
  static const bool registered = (fuzz::RegisterClasses(), true);
  (void)registered;
  theHold.Flush();
  const std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  ReferenceTarget* root = SceneFile::Load(bytes, &error);
  if (root == nullptr) {
    Check(!error.empty(), "a failed load says why");
    Check(fuzz::LiveNodes().empty(), "a failed load leaves no object");
    Check(fuzz::LiveCallbacks() == 0, "a failed load leaves no callback");
    return 0;
  }
  Check(fuzz::LiveCallbacks() == 0, "a load runs or deletes every callback");
  std::vector<uint8_t> again;
  const bool saved = SceneFile::Save(root, again);
  Release(root);
  Check(fuzz::LiveNodes().empty(), "the holder's release frees the whole loaded graph");
  if (saved) {
    ReferenceTarget* reloaded = SceneFile::Load(again, &error);
    Check(reloaded != nullptr, "a saved scene loads again");
    Release(reloaded);
    Check(fuzz::LiveNodes().empty(), "the holder's release frees the whole reloaded graph");
  }
  return 0;
}

}  // namespace kxfuzz
