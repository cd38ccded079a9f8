// ZqMesh: the kernel's mesh class, the host Mesh as TessellateSurfaces fills it (and as the library
// fills it directly for control nets and error meshes). It adds nothing but its name and kind.
#pragma once

#include "host/Mesh.h"
#include "kernel/ZqExport.h"

class KX_KERNEL_API ZqMesh : public Mesh {
 public:
  ZqMesh() = default;
  ZqMesh(const ZqMesh& o) = default;
  ZqMesh& operator=(const ZqMesh& o) = default;
  ~ZqMesh() override = default;
};
