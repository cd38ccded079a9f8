// ZqI builders of trimmed surfaces: a surface cut by one curve, or by several curves chained into one
// cut, answered as a sheet (ZqSheetSurface) on the surface. Like every builder they return eOk (0) on
// success, set the output to null on entry and assign it only on success, copy what they need and keep
// no pointer to their inputs; the caller owns the sheet.
//
// The cut. A cut curve is taken in the surface's (u, v) space: a curve on a surface (kinds 105, 106, or
// a trimmed curve whose basis is one) gives its uv curve directly, which must be in the parameters of
// this surface (in a trim chain, those of the whole surface all links share); any other curve is a
// 3-D curve lying on the surface, projected onto it (every point within 1e-4 of the surface's size).
// - A closed cut (its ends meet within 1e-4 of the parameter box) keeps what lies inside it; keepOther
//   keeps what lies outside.
// - An open cut must run across the parameter box, from boundary to boundary (an end within 1e-3 of the
//   box counts as on it; ends outside it are fine), and keeps what lies left of its direction in
//   (u, v), i.e. on the side of +v for a cut running in +u; keepOther keeps the right side.
// - When the surface is already a sheet, the cut applies to what the sheet keeps (its loops), so
//   successive cuts of a chain narrow the surface; otherwise to the whole parameter box.
// Failures (output null): eBadInput for a missing or empty surface or curve, a 3-D curve off the
// surface, a degenerate cut (no length, a loop enclosing no area, an open cut that does not run across
// the box) or curves of a list that do not chain into one; eNoResult when nothing is left;
// eNotSupported when the cut leaves several separate pieces (a sheet has one face); eInternal when the
// geometry kernel fails.
#pragma once

#include "host/Tab.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"

class ZqCurve;
class ZqSurface;

namespace ZqI {

// The sheet of w cut by c, as above; keepOther keeps the complement of what the cut keeps.
KX_KERNEL_API errCode CreateTrimmedSurface(const ZqSurface* w, const ZqCurve* c, bool keepOther,
                                           ZqSurface*& out);

// The sheet of w cut once by the curves chained end to end into one cut: the curves may come in any
// order and direction; each end must meet another curve's end within 1e-4 of the parameter box. The
// chain runs in the direction of curves[0]; a chain whose ends meet is a closed cut, otherwise an open
// one (as above). eBadInput for an empty list, a null entry or curves that do not form one chain.
KX_KERNEL_API errCode CreateTrimmedSurface(const ZqSurface* w, const Tab<ZqCurve*>& curves, bool keepOther,
                                           ZqSurface*& out);

}  // namespace ZqI
