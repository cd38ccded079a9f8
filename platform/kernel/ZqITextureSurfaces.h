// ZqI builders of texture surfaces (ZqTextureSurface, kind 219): a texture map with the shape of a
// surface, and the map that projects one surface's texture onto another. Each returns ZqI::eOk on
// success, sets its output to null on entry and assigns it only on success; the caller owns the result.
#pragma once

#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"

class ZqSurface;
class ZqTextureSurface;

namespace ZqI {

// A texture map with the shape of s: s's control net with (x, y) scaled into the unit square and z 0
// (a direction without extent keeps its offset only); a texture surface is copied. eBadInput for a
// missing or empty surface.
KX_KERNEL_API errCode CreateTextureSurface(const ZqSurface* s, ZqTextureSurface*& out);

// The map sending each normalised (u, v) of target to the normalised (u, v) of the nearest point of
// source: target is sampled on a 17 x 17 grid, each sample projected onto source, and the parameters
// interpolated (uniform parameters, cubic where there are enough samples). A surface mapped onto
// itself gives the identity. eBadInput when either surface is missing or empty, eNoResult when a
// sample finds no nearest point.
KX_KERNEL_API errCode CreateTextureSurfaceMapper(const ZqSurface* target, const ZqSurface* source,
                                                 ZqSurface*& out);

}  // namespace ZqI
