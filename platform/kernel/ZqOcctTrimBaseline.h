// ZqOcctTrimBaseline: OCCT's own way to make and mesh the face of a surface bounded by a known uv loop
// (BRepBuilderAPI_MakeFace on the loop's pcurves, BRepMesh_IncrementalMesh), run on kernel objects, so
// that benchmarks can measure the kernel's surface trimming and sheet meshing against it in the same run
// without seeing OCCT. Nothing else in the system uses it.
#pragma once

#include <memory>
#include <vector>

#include "kernel/ZqExport.h"

class ZqCurve;
class ZqSurface;
struct ZqOcctTrimFace;

class KX_KERNEL_API ZqOcctTrimBaseline {
 public:
  // Copies the surface and the loop's uv curves: curves on a surface (kinds 105, 106), end to end in
  // order, counter-clockwise in uv. Valid() is false when a curve is of another kind.
  ZqOcctTrimBaseline(const ZqSurface& surface, const std::vector<const ZqCurve*>& loop);
  ~ZqOcctTrimBaseline();
  ZqOcctTrimBaseline(const ZqOcctTrimBaseline&) = delete;
  ZqOcctTrimBaseline& operator=(const ZqOcctTrimBaseline&) = delete;

  bool Valid() const;
  // Builds a fresh face bounded by the loop (edges on the pcurves, their 3-D curves built). False when
  // OCCT fails.
  bool MakeFace() const;
  // Builds a fresh face and meshes it single-threaded at the absolute deflection and angle (radians),
  // the smallest edge minSize; the triangle count (0 on failure) and, in area, the mesh's area.
  int MakeFaceAndMesh(double deflection, double angle, double minSize, double& area) const;

 private:
  std::unique_ptr<ZqOcctTrimFace> m_data;
};
