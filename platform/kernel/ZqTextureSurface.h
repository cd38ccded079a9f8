// ZqTextureSurface (kind 219): a 2-D map of the normalised parameter square, kept as a NURBS surface
// whose control vertices are (s, t, 0). The tessellator sends each vertex's normalised (u, v) through it
// to get the texture coordinates before the channel's bilinear corners, tiles, offsets and angle apply.
#pragma once

#include "geom/TqGePoint2d.h"
#include "kernel/ZqControlVertex.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqSurface.h"

class KX_KERNEL_API ZqTextureSurface : public ZqSurface {
 public:
  // An empty texture surface ready to Load.
  ZqTextureSurface() = default;
  ZqTextureSurface(const ZqTextureSurface& o) = default;

  // The identity map of the unit square (a bilinear 2 x 2 surface); the caller owns it.
  static ZqTextureSurface* Identity();
  static ZqTextureSurface* Cast(ZqObject* object);
  static const ZqTextureSurface* Cast(const ZqObject* object);

  int Kind() const override { return ZqKind::kTextureSurface; }
  ZqObject* Copy() const override;

  int NumberOfTextureCVInU() const;
  int NumberOfTextureCVInV() const;
  // Fewest control vertices per direction the map keeps (its order).
  int MinimumTextureCVs() const;
  // Control vertex (i, j) as (s, t); (0, 0) outside the grid.
  TqGePoint2d TextureControlVertex(int i, int j) const;
  // Moves control vertex (i, j) to (s, t, 0); eOutOfRange outside the grid.
  ZqI::errCode SetTextureControlVertex(int i, int j, const TqGePoint2d& st);
  // Moves control vertex (i, j) to (x, y, z) with weight w (the full vertex setter); eOutOfRange outside
  // the grid, eBadInput for an unusable vertex.
  ZqI::errCode SetControlVertex(int i, int j, const ZqControlVertex& cv);
  // (s, t) of the map at normalised (u, v) in [0, 1]^2; eNoResult when empty.
  ZqI::errCode Map(double u, double v, double& s, double& t) const;

  // The grid edits; each leaves the map as it was when it refuses.
  // Refits the map with exactly nU x nV control vertices (least squares, same degrees); eOutOfRange for a
  // count below the order.
  ZqI::errCode RedistributeTextureControlPoints(int nU, int nV);
  // One more row (column) of control vertices inserted at u (v) of the map's parameter box, the map kept
  // away from it. eOutOfRange off the open range, eNotSupported at a knot of full multiplicity.
  ZqI::errCode InsertUTextureCVs(double u);
  ZqI::errCode InsertVTextureCVs(double v);
  // Removes row (column) index. eOutOfRange for a bad index, eNotSupported below the order.
  ZqI::errCode RemoveTextureControlPointsInU(int index);
  ZqI::errCode RemoveTextureControlPointsInV(int index);
  // Brings the map's evaluator up to date after its vertices were set; eNoResult when empty.
  ZqI::errCode RegenMappingSurface();

  // The older record of chunk 1100: the map's NURBS data without fit parameters, in a kernel record of
  // its own. LoadOlderLayout leaves the map unchanged on damaged data.
  IOResult SaveOlderLayout(ISave* isave) const;
  IOResult LoadOlderLayout(ILoad* iload);

 private:
  template <class Edit>
  ZqI::errCode EditRecord(Edit&& edit);
};
