// ZqOcctBlendBaseline: OCCT's own services for the jobs of ZqIBlendSurfaces.h, run on kernel objects, so
// benchmarks can measure the kernel against them in the same run without seeing OCCT. Nothing else in
// the system uses them.
#pragma once

#include <memory>

#include "kernel/ZqExport.h"

class ZqCurve;
class ZqSurface;

// BRepFilletAPI_MakeFillet on the edge two faces share: the faces of the two surfaces (their whole
// parameter boxes) are sewn into a shell once, at construction; each Build fillets a fresh algorithm
// on that shell.
class KX_KERNEL_API ZqOcctFilletBaseline {
 public:
  ZqOcctFilletBaseline(const ZqSurface& a, const ZqSurface& b);
  ~ZqOcctFilletBaseline();
  ZqOcctFilletBaseline(const ZqOcctFilletBaseline&) = delete;
  ZqOcctFilletBaseline& operator=(const ZqOcctFilletBaseline&) = delete;

  // Whether the faces were sewn and share exactly one edge.
  bool Ready() const;
  // The fillet of radius r on the shared edge; false when OCCT fails.
  bool Build(double r) const;
  // The same, answering the fillet face's surface as a new kernel surface (null on failure).
  ZqSurface* Fillet(double r) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

class KX_KERNEL_API ZqOcctCapBaseline {
 public:
  // BRepBuilderAPI_MakeFace(wire, OnlyPlane) on the wire of one edge on the boundary: OCCT finds the
  // boundary's plane and bounds the face by it. area (when not null) receives the face's area
  // (BRepGProp). False when OCCT fails or the boundary is not planar.
  static bool PlanarFace(const ZqCurve& boundary, double* area);
};
