// ZqI::CreateSurfaceDisplayCurves: the display curves of a trimmed surface (a sheet) for viewports:
// iso-lines clipped to the sheet's face and the face's trim boundaries, as 3-D poly-lines.
#pragma once

#include "geom/TqGePolyline3d.h"
#include "host/Tab.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"

class ZqSurface;

namespace ZqI {

// Appends to curves (the caller owns and frees every entry) the pieces inside the face of vCount lines
// of constant v and uCount lines of constant u, spaced evenly strictly inside the parameter box (the
// box's own edges are boundaries), then one poly-line per trim edge of every loop (the natural
// boundary of an untrimmed face included). A surface that is not a sheet is taken as its whole
// parameter box. Counts are clamped to 0..1000. Points per line follow the surface's control-vertex
// counts (5 per vertex along the line). eBadInput for a null or empty surface (nothing appended).
KX_KERNEL_API errCode CreateSurfaceDisplayCurves(const ZqSurface* surface, int vCount, int uCount,
                                                 Tab<TqGePolyline3d*>& curves);

}  // namespace ZqI
