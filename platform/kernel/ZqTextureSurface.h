// ZqTextureSurface (kind 219): a 2-D map of the normalised parameter square, kept as a NURBS surface
// whose control vertices are (s, t, 0). The tessellator sends each vertex's normalised (u, v) through it
// to get the texture coordinates before the channel's bilinear corners, tiles, offsets and angle apply.
#pragma once

#include "geom/TqGePoint2d.h"
#include "kernel/ZqSurface.h"

class ZqTextureSurface : public ZqSurface {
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
  // (s, t) of the map at normalised (u, v) in [0, 1]^2; eNoResult when empty.
  ZqI::errCode Map(double u, double v, double& s, double& t) const;
};
