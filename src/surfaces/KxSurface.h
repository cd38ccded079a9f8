// KxSurface: the base of every surface kind (type 400, so IsKindOf(400) answers 1 for every surface).
// It keeps the surface's kernel surface and meshes in caches and builds them on demand.
//
// So far only what the model's own operations ask of a surface is here: the kind test and the mesh
// request. Building, caching, trimming and tessellation settings arrive with the surface base.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "core/KxGeometry.h"

class ZqMesh;

// The kind of mesh asked of a surface: viewport, renderer or control net. Any other value yields none.
enum KxMeshType : int32_t { KxMeshView = 1, KxMeshRender = 2, KxMeshControlNet = 3 };

class KX_API KxSurface : public KxGeometry {
  KX_RUNTIME_TYPE(KxSurface, KxGeometry, Kx::KxSurfaceType)

 public:
  // Loading form.
  KxSurface();
  // Registers with model under type (the named-object constructor).
  KxSurface(KxModel* model, Kx::Types type);
  KxSurface(const KxSurface& other);
  ~KxSurface() override;

  // The surface's mesh of that kind at t, owned by the surface; null when none can be built.
  ZqMesh* GetMesh(int t, KxMeshType type);
};
