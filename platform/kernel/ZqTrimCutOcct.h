// Private to the kernel (includes OCCT): the region arithmetic behind surface trimming. A region of a
// surface's parameter box is held as trim loops in the unit square (the box mapped onto [0, 1]^2 so
// that one set of tolerances serves every surface); a cut by a closed loop or by an open path is applied
// to it with OCCT's planar booleans, and the one face left is read back as loops. Nothing here knows
// about kernel objects: ZqITrim.cpp maps surfaces and curves in and out.
#pragma once

#include <vector>

#include "kernel/ZqObject.h"
#include "kernel/ZqSheetFaceOcct.h"

// Distance in the unit square within which ends of cut curves count as one point and an open path's
// end counts as on the square's boundary (it is then carried just past it).
constexpr double kZqTrimJoinTolerance = 1e-4;
constexpr double kZqTrimBoundaryReach = 1e-3;

// Cuts region (loops in the unit square: exactly one outer loop, any holes; none for the whole square)
// by path, curves in order end to end in the unit square. closed: the path is a loop and the kept side is its inside; otherwise the
// kept side is the one left of the path's direction. keepOther keeps the complement within the region.
// result receives the loops of the one face left (outer first). eBadInput for a path that does not cut
// the unit square in two (an open path that does not run across it), eNoResult when nothing is left,
// eNotSupported when several separate pieces are left (a sheet has one face), eInternal when OCCT
// fails. Never throws.
ZqI::errCode ZqCutRegion(const std::vector<ZqOcctLoop>& region, const std::vector<Handle(Geom2d_Curve)>& path,
                         bool closed, bool keepOther, std::vector<ZqOcctLoop>& result);

// The four sides of the unit square as one counter-clockwise outer loop.
ZqOcctLoop ZqUnitSquareLoop();
