// A client that loads the model saved in the file named by its first argument and prints the poly-line
// of each of its curves at time 0, one line of points per curve. Exits 0 when the scene's root is a
// model and every curve gave a line.
#include <cstdio>
#include <string>

#include "core/KxModel.h"
#include "host/PolyShape.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"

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
  auto* model = dynamic_cast<KxModel*>(root);
  if (model == nullptr) return 1;
  PolyLineArray lines;
  if (model->GetPolyLineArray(lines, 0) != Kx::Success || lines.Count() == 0) return 1;
  for (int i = 0; i < lines.Count(); ++i) {
    if (lines[i] == nullptr || lines[i]->NumPts() == 0) return 1;
    std::printf("curve %d:", i);
    for (int k = 0; k < lines[i]->NumPts(); ++k) {
      const Point3& p = lines[i]->Pt(k).p;
      std::printf(" (%g %g %g)", p.x, p.y, p.z);
    }
    std::printf("\n");
  }
  return 0;
}
