// Writing triangle meshes as one Wavefront OBJ file (vertices and faces, one named object per mesh),
// which any mesh viewer opens.
#pragma once

#include <string>
#include <vector>

class Mesh;

// Writes every non-null mesh of meshes to path, the i-th as object "<name>_<i>". False, with error set,
// when the file cannot be written.
bool WriteObjMeshes(const std::string& path, const std::vector<const Mesh*>& meshes, const std::string& name,
                    std::string* error);
