/*
 * Streams the meshes one after another into a single text file, each as a named object with its
 * vertices before its triangles, and checks for write errors once at the end.
 */
#include "ObjMeshFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/Mesh.h"

bool WriteObjMeshes(const std::string& path, const std::vector<const Mesh*>& meshes, const std::string& name,
                    std::string* error) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    if (error != nullptr) *error = path + ": " + std::strerror(errno);
    return false;
  }
  // OBJ numbers vertices from 1 across the whole file.
  long base = 1;
  for (size_t i = 0; i < meshes.size(); ++i) {
    const Mesh* mesh = meshes[i];
    if (mesh == nullptr) continue;
    std::fprintf(out, "o %s_%zu\n", name.c_str(), i);
    for (int v = 0; v < mesh->NumVerts(); ++v)
      std::fprintf(out, "v %g %g %g\n", mesh->Vert(v).x, mesh->Vert(v).y, mesh->Vert(v).z);
    for (int f = 0; f < mesh->NumFaces(); ++f) {
      const MeshFace& face = mesh->Face(f);
      std::fprintf(out, "f %ld %ld %ld\n", base + face.v[0], base + face.v[1], base + face.v[2]);
    }
    // A first mesh of 4 vertices moves base from 1 to 5, so face 0, 1, 2 of the next one is
    // written as 5 6 7.
    base += mesh->NumVerts();
  }
  const bool written = std::ferror(out) == 0;
  // fclose flushes what is still buffered, so it can fail even when ferror saw nothing.
  if (std::fclose(out) != 0 || !written) {
    if (error != nullptr) *error = path + ": write failed";
    return false;
  }
  return true;
}
