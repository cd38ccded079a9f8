// ZqCVSurface (kind 201): the kernel's NURBS surface defined by its control-vertex grid, orders and
// knots (open or periodic per direction, rational or not). Control vertices are read by (i, j) with
// i along U and set in bulk (BeginCVMods / SetControlVertexInner / EndCVMods).
#pragma once

#include <utility>
#include <vector>

#include "kernel/ZqSurface.h"

class ZqCVSurface : public ZqSurface {
 public:
  // An empty CV surface (IsValid false) ready to Load or be filled by a builder.
  ZqCVSurface() = default;
  ZqCVSurface(const ZqCVSurface& o);

  static ZqCVSurface* Cast(ZqObject* object);
  static const ZqCVSurface* Cast(const ZqObject* object);

  int Kind() const override { return ZqKind::kCVSurface; }
  ZqObject* Copy() const override;
  // True when the surface holds a NURBS surface.
  bool IsValid() const override;

  // Distinct control vertex counts (periodic directions without their wrapped vertices); 0 when empty.
  int NumberOfCVInU() const;
  int NumberOfCVInV() const;
  // Degree + 1 per direction; 0 when empty.
  int OrderInU() const;
  int OrderInV() const;
  // Control vertex (i, j), 0-based; a default vertex outside the grid.
  ZqControlVertex ControlVertex(int i, int j) const;

  // Starts a bulk edit: SetControlVertexInner only records until EndCVMods applies all at once.
  void BeginCVMods();
  // Sets vertex (i, j) to cv (position and weight). eOutOfRange outside the grid, eBadInput for a null
  // cv, non-finite values or a weight <= 0. Outside a bulk edit the vertex is applied at once.
  ZqI::errCode SetControlVertexInner(int i, int j, const ZqControlVertex* cv);
  // Applies the recorded vertices and ends the bulk edit.
  ZqI::errCode EndCVMods();

 private:
  struct Pending {
    int i, j;
    ZqControlVertex cv;
  };
  std::vector<Pending> m_pending;
  bool m_inMods = false;
};
