// A client that only loads: it calls SceneFile::LoadFile (libkxhost) and the host's virtual members,
// and names nothing of libkx, whose classes the load needs. Linked with -Wl,--as-needed, it loads the
// scene named by its first argument only while the package keeps libkx needed. Prints the classes of
// the objects the root references; exits 0 when the scene loaded and holds objects.
#include <cstdio>
#include <string>

#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "host/WStr.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string error;
  ReferenceTarget* root = SceneFile::LoadFile(argv[1], &error);
  if (root == nullptr) {
    std::printf("load failed: %s\n", error.c_str());
    return 1;
  }
  ReferenceHolder client;
  client.Add(root);
  std::printf("loaded:");
  int objects = 0;
  for (int i = 0; i < root->ReferenceSlotCount(); ++i) {
    if (ReferenceTarget* object = root->ReferenceSlotTarget(i)) {
      std::printf(" %ls", object->ClassName().data());
      ++objects;
    }
  }
  std::printf("\n");
  return objects > 0 ? 0 : 1;
}
