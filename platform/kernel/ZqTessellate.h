// TessellateSurfaces: the tessellation entry that turns kernel surfaces into one host mesh. Untrimmed
// surfaces go through our own parametric grid tessellator (ZqGridTessellator), sheets through OCCT's
// mesher on the trimmed face. Each surface is meshed with the settings set on it.
//
// Meaning of the TessApprox fields here. The settings used for a surface are its own surface settings
// (ZqSurface::SetSurfApprox); when it has none, the settings argument; when that is null, TessApprox's
// defaults. "Diagonal" is the diagonal of the box of the surface's control vertices (sheets: see below).
//   type         0 parametric: every knot span gets uSteps + 1 intervals along U and vSteps + 1 along V
//                  (uSteps, vSteps >= 0; larger values are capped at 1023).
//                1 spatial: intervals from edge only; 2 curvature: from dist and angle;
//                3 and any other value: spatial and curvature together (dist, angle and edge).
//   dist         chordal deflection, per mille of the diagonal (<= 0: not used).
//   angle        largest turn of the tangent across one interval, degrees (<= 0: not used).
//   edge         longest interval, per mille of the diagonal (<= 0: not used).
//   minSub, maxSub  adaptive types: each knot span gets between 2^minSub and 2^maxSub intervals per
//                direction (both clamped to 0..10, maxSub raised to minSub).
//   maxTris      upper bound on one surface's triangles; counts are reduced uniformly to fit (<= 0: no
//                bound of its own). A grid never exceeds kMaxGridTriangles (ZqGridTessellator.h) whatever
//                the settings, unless one interval per knot span already does. Sheets: see below.
//   merge        weld distance, per mille of the diagonal (<= 0: no welding): vertices closer than it
//                become one (collapsed edges, closed seams); faces left without area are dropped.
//                Texture vertices are not welded, so seams keep their texture coordinates.
//   isoU, isoV   iso-line counts of display curves; not used for meshes.
//   subdivStyle, viewDep, aux   kept with the settings; no effect here (no view-dependent or alternative
//                subdivision in this kernel).
// Sheets: the diagonal is that of the trimmed face (the base surface sampled over the face's (u, v) box),
// not of the control vertices, so a small face of a large surface is meshed as finely as a whole one.
// dist and angle drive the mesher's deflection inside the face (type 0 included; unset: 1 per mille and
// 30 degrees), kept within 0.1 .. 1000 per mille and 1 .. 90 degrees; the trim boundaries use the
// surface's curve approximation settings (SetCurveApprox: dist, angle) when set, else the same values.
// The mesher's work is bounded whatever the sheet and its settings: the budget is maxTris when set, never
// above kMaxSheetTriangles; the triangle count is estimated before meshing and the settings coarsened
// until the estimate fits; no edge is made shorter than 1e-5 of the diagonal; the mesher is stopped once
// it has inserted about twice the budget's nodes; a mesh over the budget is made again coarser (at most
// 4 mesher calls). A sheet that cannot be meshed within kMaxSheetTriangles fails (eNoResult); one that
// cannot reach a smaller maxTris keeps its coarsest mesh. The displacement settings (SetDispApprox) are
// kept on the surface and have no effect: this kernel applies no displacement maps.
//
// Output per surface, appended to the target: vertices (through the transform; a surface whose control
// box, so moved, leaves half the range of the mesh's floats fails with eOutOfRange and adds nothing),
// faces of three vertices with edge visibility (grid: the cell diagonal hidden; sheets: only the boundary
// visible), smoothing group 1 and material index MaterialId() - 1; winding counter-clockwise about the
// surface normal du x dv, turned over when the reverse-normal flag is set. Every channel whose coordinates are on gets
// one texture vertex per vertex and texture faces parallel to the faces (see ZqTextureChannelState).
#pragma once

#include <cstdint>

#include "host/Matrix3.h"
#include "host/Mesh.h"
#include "host/TessApprox.h"
#include "kernel/ZqExport.h"

class ZqSurface;

// One entry of the list: the surface and two words the callers pass as 0.
struct KX_KERNEL_API ZqSurfaceEntry {
  ZqSurface* surface = nullptr;
  int32_t a = 0;
  int32_t b = 0;
};

// Hard bound on one sheet's triangles, whatever its settings (see above).
constexpr int kMaxSheetTriangles = 1 << 19;

// Clears target and fills it from the count surfaces of list. The five trailing integers are unused
// (callers pass 0). Returns 0 when every surface was meshed, else a non-zero ZqI::errCode (the mesh then
// holds the surfaces that could be meshed); eBadInput, with nothing meshed, for a transform with a
// non-finite entry. Never throws.
KX_KERNEL_API int TessellateSurfaces(const ZqSurfaceEntry* list, int count, const Matrix3& transform,
                                     Mesh* target, const TessApprox* settings, int, int, int, int, int);
