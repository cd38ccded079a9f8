// Scene files of the library's classes, used after load as a host uses them: key queries, the
// animation tree, evaluation at several times, then saved again and the saved bytes loaded again.
// Leaks (an object its holder's release does not free) are the sanitizer's to report.
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"

namespace kxfuzz {

int SceneClasses(const uint8_t* data, size_t size) {
  theHold.Flush();
  const std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  ReferenceTarget* root = SceneFile::Load(bytes, &error);
  if (root == nullptr) {
    Check(!error.empty(), "a failed load says why");
    return 0;
  }
  std::vector<uint8_t> again;
  bool saved = false;
  {
    ReferenceHolder holder;
    holder.Add(root);
    QueryGraph(root);
    saved = SceneFile::Save(root, again, {}, &error);
  }
  if (saved) {
    ReferenceTarget* reloaded = SceneFile::Load(again, &error);
    Check(reloaded != nullptr, "a saved scene loads again");
    ReferenceHolder holder;
    holder.Add(reloaded);
    QueryGraph(reloaded);
  }
  Check(theHold.BeginDepth() == 0, "a load leaves no hold open");
  theHold.Flush();
  return 0;
}

}  // namespace kxfuzz
